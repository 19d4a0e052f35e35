// The main menu: campaign, two players, tutorials, options, credits and exit.
#pragma once
#include "game/framework/IGameState.h"
#include "game/campaign/CampaignServices.h"
#include "game/framework/SpritePanel.h"
#include "game/ui/MenuButton.h"
#include "game/ui/MenuWidgetGroup.h"
#include "generated/TextIds.h"

#include <array>
#include <memory>

namespace Kestra {
class IGame;
}

// Stays at the bottom of the stack over the logo screen; Escape does nothing here.
class MainMenuScreen : public IGameState {
public:
    static constexpr int kButtonCount = 6;
    // Left edge and tops of the buttons, in design units; the tops count from the reference line.
    static constexpr float kButtonLeft = 239.5f;
    static constexpr float kButtonTops[kButtonCount] = {30, 77, 124, 171, 218, 265};
    static constexpr TextId::Ui kButtonTexts[kButtonCount] = {TextId::Ui::OnePlayerCampaign, TextId::Ui::TwoPlayers,
                                                              TextId::Ui::Tutorials,         TextId::Ui::Options,
                                                              TextId::Ui::Credits,           TextId::Ui::Exit};
    static constexpr uint16_t kFaceFrame = 18;
    static constexpr uint16_t kFocusFrame = 19;

    // Reads "settings.sav" (once, after the logos), the group and the six buttons.
    // The screens it opens get the services too.
    explicit MainMenuScreen(const CampaignServices& services) : services_(services) {}

    void create() override;
    void destroy() override;
    // Layer, background "main", the buttons' visuals, the first tutorial hint, the menu music.
    void enter() override;
    void leave() override;
    void handleInput() override;
    void render() override;
    void update() override {}

    MenuButton* button(int index) const { return buttons[size_t(index)].get(); }
    MenuWidgetGroup* group() const { return group_.get(); }

    Kestra::IGame* game = nullptr;

private:
    CampaignServices services_;

    void openCampaign();
    void openTwoPlayers();
    void openTutorials();
    void openOptions();
    void openCredits();
    void exitGame();

    std::unique_ptr<SpritePanel> background;
    std::array<std::unique_ptr<MenuButton>, kButtonCount> buttons;
    std::unique_ptr<MenuWidgetGroup> group_;
    // Whether the player was told of another copy of the game running on the same saves.
    bool toldOfOtherCopy_ = false;
};
