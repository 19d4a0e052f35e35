// The options screen: music and effect volumes, difficulty, how computer moves are shown, autosave
// and the battle move range, kept in "settings.sav" when the screen is left.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/IGameState.h"
#include "game/framework/SpritePanel.h"
#include "game/ui/MenuCheckbox.h"
#include "game/ui/MenuRadioButton.h"
#include "game/ui/MenuSoundSlider.h"
#include "game/ui/MenuWidgetGroup.h"
#include "game/ui/UiServices.h"

#include <array>
#include <cstdint>
#include <memory>

// Mode 0 is opened from the main menu, mode 1 from a campaign (no difficulty choice there, and the
// move-display row higher up). Every change applies at once; leaving writes the settings file, and
// a write that fails is said on a card.
class OptionsScreen : public IGameState {
public:
    static constexpr uint8_t kFromMainMenu = 0;
    static constexpr uint8_t kFromCampaign = 1;
    // What the card says when "settings.sav" could not be written.
    static constexpr const wchar_t* kNotSavedText = L"The options could not be saved.";
    static constexpr const wchar_t* kPendingText =
        L"Another copy of the game is busy with the saved games, or they cannot be locked: the options are kept and written with the next save.";
    // The move display each button stores, in screen order.
    static constexpr int kMoveDisplayOfButton[3] = {0, 2, 1};

    OptionsScreen(const UiServices& services, uint8_t mode);
    ~OptionsScreen() override;

    void create() override;
    void destroy() override;
    void enter() override;
    void leave() override;
    void handleInput() override;
    void render() override;
    void update() override { }

    uint8_t mode() const { return mode_; }
    MenuSoundSlider* musicSlider() const { return music_.get(); }
    MenuSoundSlider* effectsSlider() const { return effects_.get(); }
    // Null in mode 1.
    MenuRadioButton* difficultyButton(int i) const { return difficulty_[size_t(i)].get(); }
    MenuRadioButton* moveDisplayButton(int i) const { return moveDisplay_[size_t(i)].get(); }
    MenuCheckbox* autoSaveBox() const { return autoSave_.get(); }
    MenuCheckbox* moveRangeBox() const { return moveRange_.get(); }
    MenuWidgetGroup* group() const { return group_.get(); }
    Kestra::Graphics2D::String2D* difficultyHeading() const { return difficultyHeading_.get(); }
    Kestra::Graphics2D::String2D* moveDisplayHeading() const { return moveDisplayHeading_.get(); }

private:

    // The top of the move-display buttons for the mode, in camera units.
    float moveDisplayRow() const;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> heading(const wchar_t* text, float y) const;

    UiServices services_;
    uint8_t mode_;
    std::unique_ptr<SpritePanel> background_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> difficultyHeading_;
    std::array<std::unique_ptr<MenuRadioButton>, 3> difficulty_;
    std::unique_ptr<MenuRadioGroup> difficultyGroup_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> moveDisplayHeading_;
    std::array<std::unique_ptr<MenuRadioButton>, 3> moveDisplay_;
    std::unique_ptr<MenuRadioGroup> moveDisplayGroup_;
    std::unique_ptr<MenuCheckbox> autoSave_;
    std::unique_ptr<MenuCheckbox> moveRange_;
    std::unique_ptr<MenuSoundSlider> effects_;
    std::unique_ptr<MenuSoundSlider> music_;
    std::unique_ptr<MenuWidgetGroup> group_;
};
