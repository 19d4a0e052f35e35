// The tribute panel of the diplomacy screen: an amount of gold chosen on a slider and paid to another nation.
#pragma once
#include "game/campaign/CampaignServices.h"
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/SpriteHandle.h"

#include <cstdint>
#include <memory>

class DiplomacyScreen;
class MenuSoundSlider;
class Player;
class TexButton;
class TooltipRegistry;

// Centred on the view: a title, the amount "%d/%d", a slider from 0 to the most the payer may give
// with minus and plus buttons, OK and Cancel, and a red bar of the receiver's attitude that a green
// bar of the gain the amount would buy extends. While open it takes all of the screen's input.
class TributePanel {
public:
    static constexpr uint16_t kBackgroundFrame = 52, kButtonFrame = 30, kArrowFrame = 33;
    static constexpr uint16_t kTrackFrame = 45, kKnobFrame = 46;

    // Every visual on the render layer, then hidden.
    TributePanel(uint8_t layer, DiplomacyScreen* screen);
    ~TributePanel();
    TributePanel(const TributePanel&) = delete;
    TributePanel& operator=(const TributePanel&) = delete;

    // Amount 0; the most is the gold that lifts the receiver's attitude to 100, never more than the
    // payer holds.
    void open(Player* payer, Player* receiver);
    // False while closed; otherwise the frame's keys and pointer are the panel's.
    bool handleInput();
    void hide();
    // Pays the amount (the attitude rises by its gain), refreshes the screen and closes.
    void confirm();
    void increase();
    void decrease();
    void sliderChanged();
    void updateAmount();
    void updateHover(float x, float y);

    bool isOpen() const { return open_ != 0; }
    int amount() const { return amount_; }
    int maximum() const { return maximum_; }
    Player* payer() const { return payer_; }
    Player* receiver() const { return receiver_; }
    MenuSoundSlider* slider() const { return slider_.get(); }
    TexButton* plusButton() const { return plus_.get(); }
    TexButton* minusButton() const { return minus_.get(); }
    TexButton* okButton() const { return ok_.get(); }
    TexButton* cancelButton() const { return cancel_.get(); }
    SpriteHandle* background() const { return background_.get(); }
    SpriteHandle* attitudeBar() const { return attitudeBar_.get(); }
    SpriteHandle* gainBar() const { return gainBar_.get(); }
    Kestra::Graphics2D::String2D* titleText() const { return title_.get(); }
    Kestra::Graphics2D::String2D* amountText() const { return amountText_.get(); }
    // Beside the hearts: the attitude as the nation's row shows it now, and after the amount.
    Kestra::Graphics2D::String2D* previewText() const { return previewText_.get(); }

private:
    CampaignServices services_;
    // A pixel offset from the panel's top-left corner, in camera units.
    float atX(int pixels) const;
    float atY(int pixels) const;
    void setShown(bool shown);
    // A step of the slider by n, clamped to its range.
    void step(int n);

    Player* payer_ = nullptr;
    Player* receiver_ = nullptr;
    DiplomacyScreen* screen_;
    int maximum_ = 0;
    int amount_ = 0;
    std::unique_ptr<MenuSoundSlider> slider_;
    std::unique_ptr<TexButton> plus_;
    std::unique_ptr<TexButton> minus_;
    std::unique_ptr<TexButton> ok_;
    std::unique_ptr<TexButton> cancel_;
    std::unique_ptr<SpriteHandle> background_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> title_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> amountText_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> previewText_;
    float originX_ = 0.0f, originY_ = 0.0f;
    uint8_t open_ = 0;
    uint8_t layer_;
    std::unique_ptr<SpriteHandle> attitudeBar_;
    std::unique_ptr<SpriteHandle> gainBar_;
    // What the heart's bar and the amount are, under the pointer while the panel is open.
    std::unique_ptr<TooltipRegistry> tooltips_;
    float highlightAlpha_ = 0.1f;
    float highlightDirection_ = 1.0f;
};
