// What the battle's three information panels share: the slide on and off the right edge of the
// screen, the hit test, the tab that never shows, and their labels with the colours they were given.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/GameServices.h"
#include "game/framework/SpriteHandle.h"
#include "game/ui/PanelFrame.h"
#include "game/ui/PanelInterfaces.h"
#include "generated/TextIds.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class ArmySpriteProvider;
struct BattleHex;
class BattleUnit;

// A label's colour as the panels give it: red below 0, white at 0, green above.
struct PanelColour {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const PanelColour&) const = default;
    static PanelColour bySign(int value);
};

// A text on a panel and the text and colour it was last given (read back by tests).
class PanelLabel {
public:
    // A label in the main font at the scale, white, empty, on the layer.
    void create(LayersManager& layers, uint8_t layer, float scale, float boxWidth, float boxHeight, uint32_t flags);
    // Off the layer and released; safe twice.
    void release();
    // Writes only what changed; true when the text changed.
    bool set(const std::wstring& text, PanelColour colour = {});
    void moveTo(float x, float y);
    void shift(float dx);
    void setVisible(bool visible);
    bool visible() const { return text_ && text_->visible; }
    const std::wstring& text() const { return current; }
    PanelColour colour() const { return colour_; }
    float x() const { return px; }
    float y() const { return py; }
    Kestra::Graphics2D::String2D* shape() const { return text_.get(); }
    // Text writes since creation (a fill that changes nothing writes none).
    int writes = 0;

private:
    Kestra::CountedRef<Kestra::Graphics2D::String2D> text_;
    std::wstring current;
    PanelColour colour_;
    uint8_t layer_ = 0;
    float px = 0.0f, py = 0.0f;
};

// A sliding battle panel. Its body rests at home when out; retracted it waits to the right of the
// screen, the tab's width plus the estimations body's width beyond home.
class BattlePanel : public IStats, public IHideable {
public:
    static constexpr float kSlideSpeed = 0.006f;  // camera units per millisecond
    static constexpr uint16_t kTabFrame = 48;
    // The unit type whose picture stands in for a portrait before a unit is shown.
    static constexpr unsigned kPlaceholderType = 10;

    explicit BattlePanel(const GameServices& services) : frame(services.atlases), services_(services)
    {
        frame.init(0.0f, 0.0f);
    }
    virtual ~BattlePanel() = default;

    bool isHidden() const override { return false; }
    void slideIn() override { slideState = SlidingIn; }
    void slideOut() override { slideState = SlidingOut; }
    void showNow() override {}
    void hideNow() override { frame.setVisible(false); }
    // The slide of one frame of the engine's frame time.
    void animate() override;
    void animate(float milliseconds);
    // A slide under way ends at once where it was going (the screen stops under a card).
    void settle();
    // False while sliding; retracted, the tab; out, the body (edges included).
    bool contains(float x, float y) const override;

    virtual void fill(const BattleHex* hovered, const BattleHex* reference) = 0;
    // The next fill computes again, whatever the pair (an exchange changed the men).
    void invalidate() { forget(); }
    void setSpriteProvider(ArmySpriteProvider* provider_) { provider = provider_; }

    // The body's x less home's: 0 when out, retractedOffset when in.
    float offset() const { return offset_; }
    float retractedOffset() const { return retractedOffset_; }
    float homeX() const { return homeX_; }
    float homeY() const { return homeY_; }
    SpriteHandle* body() const { return body_.get(); }
    // Home and the retracted offset (build measures them from the atlases), the panel laid out
    // retracted.
    void placeHome(float x, float y, float retractedOffset)
    {
        homeX_ = x;
        homeY_ = y;
        retractedOffset_ = retractedOffset;
        placeAt(retractedOffset);
    }
    float bodyWidth() const { return bodyWidth_; }
    // Under a tall body's figures: what their colours mean (the estimations have none).
    const PanelLabel& legend() const { return legend_; }

    bool retracted = true;
    int32_t slideState = Resting;
    PanelFrame frame;

protected:
    // The ends of the two slides: the body retracted past the right edge, or at home.
    void endSlideIn();
    void endSlideOut();
    // Reads the widths of the estimations body and the tab, and the home shared by the panels.
    void measure();
    // Every element at home plus the offset.
    void placeAt(float offset);
    void shift(float dx);
    virtual void layout(float offset) = 0;
    virtual void shiftBy(float dx) = 0;
    // A body sprite of BattleBG on the layer (null when the atlas has none).
    void makeBody(uint16_t frame);
    void dropBody();
    // The legend of a tall body: small lines centred in the strip under the figures, saying what
    // their colours mean; made with the label's text, and placed with the body at x.
    void makeLegend(TextId::Label label);
    void placeLegend(float x);
    // Forget the last filled pair.
    void forget()
    {
        shownHex = nullptr;
        shownReference = nullptr;
        shownUnit = nullptr;
        shownReferenceUnit = nullptr;
        filledOnce = false;
    }
    // True when the pair repeats the last fill with the same units standing on it; otherwise it
    // is kept. A unit that fell or left its hex is no longer the pair's.
    bool sameAsLast(const BattleHex* hovered, const BattleHex* reference);

public:
    // The unit standing on the hex with men left, or null: a fallen unit is never shown.
    static const BattleUnit* standingOn(const BattleHex* hex);

protected:

    GameServices services_;
    ArmySpriteProvider* provider = nullptr;
    std::unique_ptr<SpriteHandle> body_;
    PanelLabel legend_;
    uint8_t layer_ = 8;
    float homeX_ = 0.0f, homeY_ = 0.0f;
    float offset_ = 0.0f;
    float retractedOffset_ = 0.0f;
    float bodyWidth_ = 0.0f;
    float tabWidth_ = 0.0f;
    const BattleHex* shownHex = nullptr;
    const BattleHex* shownReference = nullptr;
    const BattleUnit* shownUnit = nullptr;
    const BattleUnit* shownReferenceUnit = nullptr;
    bool filledOnce = false;
};
