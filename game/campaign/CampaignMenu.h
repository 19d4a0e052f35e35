// The fixed panel in the top right corner of the campaign map: previous and next city and army
// buttons, six action buttons the screen sets (end turn, diplomacy, objectives, options, save,
// leave), the pulsing highlight of the last button touched, and the status bar of the human
// player's population, treasury with its change per turn, and the year, each figure with a tooltip
// of its own.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/campaign/CampaignServices.h"
#include "game/framework/SoundEffect.h"
#include "game/ui/HighlightPulse.h"
#include "game/ui/TexButton.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class Army;
class SpriteHandle;
class TooltipRegistry;

class CampaignMenu {
public:
    // Who the four navigation buttons move through the player's cities and armies.
    class Navigation {
    public:
        virtual ~Navigation() = default;
        virtual void cycleCity(bool forward) = 0;
        virtual void cycleArmy(bool forward) = 0;
    };

    static constexpr size_t kButtonCount = 10;
    static constexpr uint8_t kFirstActionButton = 4;
    static constexpr uint8_t kEndTurnButton = 4;
    static constexpr uint8_t kPanelFrame = 40;
    // Screen pixels of the docked panel's left part that lie beyond the view's right edge.
    static constexpr int kDockedOverlap = 19;
    static constexpr uint8_t kArrowFrame = 1;
    static constexpr uint8_t kArrowHighlightFrame = 2;
    static constexpr uint8_t kActionFrame = 30;
    static constexpr uint8_t kCursorFrame = 10;
    // A status text holds at most this many characters less one (the rest is cut).
    static constexpr size_t kStatusBuffer = 20;
    static constexpr float kPulseHigh = HighlightPulse::kHigh;
    static constexpr float kPulseLow = HighlightPulse::kLow;
    // The effects the menu plays, as the effect player receives them.
    enum Effect : int {
        HoverEffect = effectIndex(SoundEffect::Hover),
        ConfirmEffect = effectIndex(SoundEffect::Confirm),
        ClickEffect = effectIndex(SoundEffect::Click),
    };

    CampaignMenu(const CampaignServices& services, Navigation* owner);
    virtual ~CampaignMenu();
    CampaignMenu(const CampaignMenu&) = delete;
    CampaignMenu& operator=(const CampaignMenu&) = delete;

    // The panel, the buttons' faces, the labels and the tooltips on the layer, docked.
    void attach(uint8_t layer);
    void detach();
    bool isAttached() const { return panel_ != nullptr; }
    void layout();
    // Action buttons 4 to 9: the caption and the action, and the button shown.
    void setButton(uint8_t index, const wchar_t* text, TexButton::Action action);
    void setButton4(const wchar_t* t, TexButton::Action a) { setButton(4, t, std::move(a)); }
    void setButton5(const wchar_t* t, TexButton::Action a) { setButton(5, t, std::move(a)); }
    void setButton6(const wchar_t* t, TexButton::Action a) { setButton(6, t, std::move(a)); }
    void setButton7(const wchar_t* t, TexButton::Action a) { setButton(7, t, std::move(a)); }
    void setButton8(const wchar_t* t, TexButton::Action a) { setButton(8, t, std::move(a)); }
    void setButton9(const wchar_t* t, TexButton::Action a) { setButton(9, t, std::move(a)); }

    // The hover, the pulse and the tooltips from the pointer; over the panel the input is taken
    // (true), and a left press there clicks the first button under (x, y) and nothing more: its
    // action may leave the screen and detach the menu.
    bool handleInput(float x, float y);
    // The pointer lies on the panel (edges included): the cursor becomes the menu's.
    bool containsPointer();
    // The year, and the population and treasury of the tribe's player; the change a turn counts
    // an army waiting to be placed as the army it is about to be.
    void updateStatusBar(uint16_t year, int tribeKey, const Army* waiting = nullptr);

    // The status texts, each cut to kStatusBuffer - 1 characters.
    static std::wstring yearText(uint16_t year);
    static std::wstring populationText(uint32_t population);
    static std::wstring treasuryText(uint16_t gold, uint16_t capacity, int16_t net);

    // Sound effects go here (the sound bank by default).
    void setEffectPlayer(std::function<void(int)> player) { playEffect_ = std::move(player); }
    TexButton& button(size_t i) { return *buttons_[i]; }
    uint8_t focusedButton() const { return focused_; }
    float pulseAlpha() const { return pulse_.alpha(); }
    SpriteHandle* panel() const { return panel_.get(); }
    Kestra::Graphics2D::String2D* yearLabel() const { return labels_[0].get(); }
    Kestra::Graphics2D::String2D* treasuryLabel() const { return labels_[1].get(); }
    Kestra::Graphics2D::String2D* populationLabel() const { return labels_[2].get(); }
    float x() const { return x_; }
    float y() const { return y_; }

private:
    void pulse();
    // Buttons 0 to 3: previous and next city, previous and next army.
    void navigate(int button);
    void effect(int e) const;
    static void setLabel(Kestra::Graphics2D::String2D* label, const std::wstring& text);

    CampaignServices services_;
    std::unique_ptr<TooltipRegistry> tooltips_;
    Navigation* owner_;
    uint8_t layer_ = 0;
    std::unique_ptr<SpriteHandle> panel_;
    uint8_t focused_ = kEndTurnButton;
    // Year, treasury, population.
    std::array<Kestra::CountedRef<Kestra::Graphics2D::String2D>, 3> labels_;
    std::array<std::unique_ptr<TexButton>, kButtonCount> buttons_;
    float x_ = 0.0f;
    float y_ = 0.0f;
    float dockedX_ = 0.0f;
    float dockedY_ = 0.0f;
    HighlightPulse pulse_{0.0f, 1.0f};
    std::function<void(int)> playEffect_;
};
