// The main menu.
#include "game/screens/MainMenuScreen.h"

#include "engine/base/IGame.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/saves/SavesManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/MultiCampaignSelectionScreen.h"
#include "game/screens/OptionsScreen.h"
#include "game/screens/ScreenRenders.h"
#include "game/screens/SlotSelectionScreen.h"
#include "game/screens/TutorialsScreen.h"
#include "game/ui/RUSureDialog.h"

namespace {

// Runs the main menu, whose buttons push further screens onto the shared stack or quit the game.
// create makes the buttons and their group without pictures; enter gives them sprites and texts on
// a new layer, and leave takes these away again. The same buttons therefore serve every visit
// until destroy. Input goes to the group, and each button carries the action to run.
constexpr size_t kNoticeLength = 256;

}  // namespace

void MainMenuScreen::create()
{
    // Leaving a campaign comes back here.
    services_.stack.mark(this);
    services_.saves.init();
    group_ = std::make_unique<MenuWidgetGroup>(services_);
    group_->setBackCallback([] {});  // Escape leaves the main menu where it is
    using Action = void (MainMenuScreen::*)();
    // The order must match kButtonTops and kButtonTexts, since one index picks from all three:
    // index 1 is openTwoPlayers, at top 77, with the TwoPlayers text.
    const Action actions[kButtonCount] = {&MainMenuScreen::openCampaign, &MainMenuScreen::openTwoPlayers,
                                          &MainMenuScreen::openTutorials, &MainMenuScreen::openOptions,
                                          &MainMenuScreen::openCredits, &MainMenuScreen::exitGame};
    for (int i = 0; i < kButtonCount; ++i) {
        // The lambda keeps its own copy of the member pointer, because the actions array is gone
        // once create returns.
        buttons[size_t(i)] = std::make_unique<MenuButton>(services_,
                                                          ScreenLayout::left() + ScreenLayout::dx(kButtonLeft),
                                                          ScreenLayout::referenceLine() + ScreenLayout::dy(kButtonTops[i]),
                                                          [this, action = actions[i]] { (this->*action)(); });
        group_->add(buttons[size_t(i)].get());
    }
}

void MainMenuScreen::destroy()
{
    // The group was handed plain pointers to the buttons, so it goes before they do.
    group_.reset();
    for (auto& button : buttons)
        button.reset();
}

void MainMenuScreen::enter()
{
    LayersManager* layers = &services_.layers;
    AtlasesManager* atlases = &services_.atlases;
    // The layer has to exist before the buttons place their visuals on layer 0.
    layers->createLayers(1);
    background = atlases->createBackground(0, AtlasesManager::kNoVariant);
    layers->setBackground(background->item(0), background->item(1));
    for (int i = 0; i < kButtonCount; ++i)
        buttons[size_t(i)]->createVisuals(0, atlases->createSprite(AtlasesManager::kInterface, kFaceFrame),
                                          atlases->createSprite(AtlasesManager::kInterface, kFocusFrame),
                                          services_.texts.uiText(kButtonTexts[i]), 1.0f);
    services_.hints.showOnce(TextId::Tutorial::Welcome, false);
    services_.sounds.playMusic(1);
    // The flag lasts as long as the screen object, so coming back from another screen does not
    // show the notice again.
    if (services_.saves.otherCopyRunning() && !toldOfOtherCopy_) {
        toldOfOtherCopy_ = true;
        wchar_t text[kNoticeLength];
        services_.texts.formatMessage(text, kNoticeLength, TextId::Message::AnotherCopyRunning);
        services_.dialog.showCard({.text = text});
    }
}

void MainMenuScreen::leave()
{
    // Everything drawn from the atlas is let go first, and the atlas is unloaded last.
    background.reset();
    for (auto& button : buttons)
        button->releaseVisuals();
    services_.layers.releaseBackground();
    services_.layers.clearLayers();
    services_.atlases.unload(39);
}

void MainMenuScreen::handleInput()
{
    // The pointer gets its turn only when the keys did nothing in this call.
    if (!group_->handleKeys())
        group_->handlePointer();
}

void MainMenuScreen::render()
{
    renderScreen(services_.layers);
}

void MainMenuScreen::openCampaign()
{
    services_.stack.push(new SlotSelectionScreen(services_, GameModeSettings::kLargeCampaign));
}

void MainMenuScreen::openTwoPlayers()
{
    services_.stack.push(new MultiCampaignSelectionScreen(services_));
}

void MainMenuScreen::openTutorials()
{
    services_.stack.push(new TutorialsScreen(services_));
}

void MainMenuScreen::openOptions()
{
    // This mode makes the options screen add its difficulty row, which it otherwise leaves out.
    services_.stack.push(new OptionsScreen(services_, OptionsScreen::kFromMainMenu));
}

void MainMenuScreen::openCredits()
{
    services_.stack.push(new CreditsScreen(services_));
}

void MainMenuScreen::exitGame()
{
#include "game/framework/GameModeSettings.h"
        game->quit(0);
}
