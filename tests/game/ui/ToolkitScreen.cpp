// The toolkit's test screen.
#include "tests/game/ui/ToolkitScreen.h"

#include "engine/base/Base.h"
#include "engine/platform/RawInput.h"
#include "engine/render/Renderer.h"
#include "game/app/Game.h"
#include "game/campaign/ChooseHumanPlayerCard.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextsManager.h"
#include "game/screens/ChooseToSpyCard.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/BusyStateNotifier.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/PagedTextCard.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"

namespace {

using L = ToolkitLayout;
// Indexes into the layers made by enter(), which creates three; a further layer here needs a
// higher count there.
constexpr uint8_t kWidgetLayer = 0, kListLayer = 1, kUnitLayer = 2;

// Turns a distance in design units from the view's left edge into a camera position. It needs the
// camera, so ToolkitGame::init creates that before the screen.
float atX(float design)
{
    return layers().leftEdge() + layers().designX(design);
}

float atY(float design)
{
    return layers().topEdge() + layers().designY(design);
}

// The caller owns the sprite and hands it on to the widget it is made for.
std::unique_ptr<SpriteHandle> sprite(uint16_t frame)
{
    return AtlasesManager::instance()->createSprite(AtlasesManager::kInterface, frame);
}

// A highlight of the frame, modulated and blended, for the owner to hand over.
std::unique_ptr<SpriteHandle> highlightSprite(uint16_t frame)
{
    std::unique_ptr<SpriteHandle> highlight = sprite(frame);
    Toolkit::modulate(*highlight);
    return highlight;
}

}  // namespace

ToolkitScreen::ToolkitScreen() = default;

ToolkitScreen::~ToolkitScreen() = default;

// Hands out the rows as raw pointers; ownedPlayerRows keeps them alive, so the two vectors are
// filled and cleared together.
std::vector<ListItem*>& ToolkitScreen::items()
{
    return playerRows;
}

// Builds the widgets and wires their callbacks to counters, without any sprites; enter() adds
// those. Players, texts and the camera must be set up first, because rows are made from players
// and positions come from the view's edges.
void ToolkitScreen::create()
{
    PlayersManager* registry = PlayersManager::instance();
    playerRows.clear();
    ownedPlayerRows.clear();
    // Ids without a player are skipped, so there can be fewer rows than kPlayerCount, and a row's
    // index need not be the player's id.
    for (uint8_t id = 0; id < L::kPlayerCount; ++id)
        if (const Player* player = registry->playerById(GameData::PlayerId(id))) {
            ownedPlayerRows.push_back(std::make_unique<PlayerRow>(*TextsManager::instance(), *player));
            playerRows.push_back(ownedPlayerRows.back().get());
        }
    // The window is kPlayerWindow rows high, measured by the first row. With no rows the height is
    // zero, which also avoids reading playerRows[0] from an empty vector.
    players_ = std::make_unique<List>(GameServices::fromSingletons(), this, atX(L::kPlayersX), atY(L::kPlayersY),
                                      float(L::kPlayerWindow) * (playerRows.empty() ? 0.0f : playerRows[0]->h));

    army_ = std::make_unique<Army>(registry->playerById(GameData::PlayerId(0)) ? registry->playerById(GameData::PlayerId(0))->tribeKey() : 0, false, 0);
    // The last argument varies with the type and stays between 4 and 10: type 0 gives 4, type 12
    // gives 4 + 5 = 9, type 27 gives 4 + 6 = 10.
    for (int type : {0, 5, 12, 15, 20, 27})
        army_->restoreUnit(std::make_unique<UnitLite>(army_->owner(), type, 3, uint8_t(4 + type % 7)));
    // The unit list is given a plain pointer to the army, so destroy() drops the list before the
    // army.
    units_ = std::make_unique<UnitList>(GameServices::fromSingletons(), army_.get(), atX(L::kUnitsX), atY(L::kUnitsY));
    armies = std::make_unique<ArmySpriteProvider>();
    armies->setSideA(PlayersManager::instance()->armySideOfKey(army_->owner()));

    // Two buttons with the same caption and column, made to be attached in different ways in
    // enter(): one to the card group, one to a render layer.
    groupButton_ = std::make_unique<TexButton>(GameServices::fromSingletons(), atX(L::kTexButtonX), atY(L::kGroupButtonY), L"OK", nullptr);
    layerButton_ = std::make_unique<TexButton>(GameServices::fromSingletons(), atX(L::kTexButtonX), atY(L::kLayerButtonY), L"OK", nullptr);

    // The group gets its widgets as plain pointers while the screen's members own them, which is
    // why destroy() resets the group before the widgets.
    group_ = std::make_unique<MenuWidgetGroup>(GameServices::fromSingletons());
    group_->setBackCallback([this] { ++backCalls; });
    for (int i = 0; i < 3; ++i) {
        // i is captured by value so that each button counts its clicks in its own slot; a
        // reference would outlive the loop variable.
        buttons_[size_t(i)] = std::make_unique<MenuButton>(GameServices::fromSingletons(),
                                                           atX(L::kMenuX), atY(L::kButtonY[i]),
                                                           [this, i] { ++buttonCalls[i]; });
        group_->add(buttons_[size_t(i)].get());
    }
    buttons_[0]->setMarked(true);
    checkbox_ = std::make_unique<MenuCheckbox>(GameServices::fromSingletons(),
                                               atX(L::kMenuX), atY(L::kCheckboxY), [this] { ++checkboxCalls; });
    checkbox_->setChecked(true);
    group_->add(checkbox_.get());
    radioGroup = std::make_unique<MenuRadioGroup>(false);
    for (int i = 0; i < 3; ++i) {
        radios_[size_t(i)] = std::make_unique<MenuRadioButton>(GameServices::fromSingletons(),
                                                               atX(L::kMenuX), atY(L::kRadioY[i]),
                                                               [this] { ++radioCalls; });
        radios_[size_t(i)]->joinGroup(radioGroup.get());
        group_->add(radios_[size_t(i)].get());
    }
    radios_[1]->setChecked(true);
    // The frame's corner is a position, so it goes through atX and atY. The track's insets and
    // size are lengths, so they are only scaled and then added to that corner.
    const float frameX = atX(L::kMenuX), frameY = atY(L::kSliderY);
    slider_ = std::make_unique<MenuSoundSlider>(GameServices::fromSingletons(), MenuSoundSlider::Setup{
        .frameX = frameX,
        .frameY = frameY,
        .x = frameX + layers().toCameraX(L::kTrackInsetX),
        .y = frameY + layers().toCameraY(L::kTrackInsetY),
        .w = layers().toCameraX(L::kTrackWidth),
        .h = layers().toCameraY(L::kTrackHeight),
        .minimum = 0.0f,
        .maximum = 1.0f,
        .step = 0.1f,
        .value = 0.5f,
        .onChange = [this] { ++sliderCalls; }});
    group_->add(slider_.get());
    icon_ = std::make_unique<MenuTexButton>(GameServices::fromSingletons(),
                                            atX(L::kIconX), atY(L::kIconY), [this] { ++iconCalls; });
    group_->add(icon_.get());
    // Unlike the player rows, these vectors are not emptied first: a second create() without
    // destroy() in between would append the campaigns again.
    for (int id = 0; id < L::kCampaignCount; ++id) {
        campaignRows.push_back(std::make_unique<CampaignListItem>(GameServices::fromSingletons(), id));
        campaignCollection.rows.push_back(campaignRows.back().get());
    }
    // The window height is read from the first row, so kCampaignCount has to be at least 1.
    campaigns_ = std::make_unique<MenuList>(GameServices::fromSingletons(),
                                            &campaignCollection, atX(L::kMenuX), atY(L::kCampaignsY),
                                            float(L::kCampaignWindow) * campaignRows.front()->h);
    group_->add(campaigns_.get());
}

// Runs after leave(), and goes from users to what they use: the group before its widgets, the
// lists before their rows, the radio buttons before their radio group, the unit list before the
// army.
void ToolkitScreen::destroy()
{
    group_.reset();
    campaigns_.reset();
    campaignCollection.rows.clear();
    campaignRows.clear();
    icon_.reset();
    slider_.reset();
    for (auto& radio : radios_)
        radio.reset();
    radioGroup.reset();
    checkbox_.reset();
    for (auto& button : buttons_)
        button.reset();
    layerButton_.reset();
    groupButton_.reset();
    // The side's army data is let go through the provider, so this comes before the provider
    // itself is reset.
    armies->unloadSideA();
    armies.reset();
    units_.reset();
    army_.reset();
    players_.reset();
    playerRows.clear();
    ownedPlayerRows.clear();
}

// Gives the widgets built by create() their sprites and puts them on the layers or in the card
// group. It can follow a leave(), since leave() keeps the widgets.
void ToolkitScreen::enter()
{
    // The layers have to exist before anything is attached to them.
    layers().createLayers(3);
    cardGroup_ = new Kestra::Graphics2D::Scene2D();
    Kestra::Font* font = layers().mainFont().get();

    players_->attachToGroup(cardGroup_, highlightSprite(26), nullptr);
    players_->select(L::kSelectedPlayer);
    std::unique_ptr<SpriteHandle> selection = highlightSprite(19), hover = highlightSprite(19);
    // Both markers are sized to a unit row and made faint (alpha 60 of 255, about 24%). This must
    // happen before the call below, which moves them away and leaves the two pointers null.
    for (SpriteHandle* marker : {selection.get(), hover.get()}) {
        marker->setSize(units_->row(0)->w, units_->row(0)->h);
        Toolkit::setColour(*marker, 255, 255, 255, 60);
    }
    units_->addToRenderLayer(kUnitLayer, armies.get(), std::move(selection), std::move(hover), nullptr);

    groupButton_->attachToGroup(cardGroup_, sprite(30), font, 0.7f, 0.7f);
    layerButton_->attachToRenderLayer(kWidgetLayer, sprite(30), font);
    // Lit by hand: this button is not in the widget group and handleInput() never touches it, so
    // the highlight stays on as set here.
    layerButton_->showHighlight(0.5f);

    const wchar_t* captions[3] = {L"New campaign", L"Load", L"Options"};
    for (int i = 0; i < 3; ++i)
        buttons_[size_t(i)]->createVisuals(kWidgetLayer, sprite(18), sprite(19), captions[i], 1.0f);
    // The sprites go in as box, highlight, tick, so the frame numbers run 7, 9, 8. The radio
    // buttons below follow the same pattern with 35, 37, 36.
    checkbox_->createVisuals(kWidgetLayer, L"Hints", sprite(7), sprite(9), sprite(8));
    const wchar_t* levels[3] = {L"Easy", L"Normal", L"Hard"};
    for (int i = 0; i < 3; ++i)
        radios_[size_t(i)]->createVisuals(kWidgetLayer, levels[i], sprite(35), sprite(37), sprite(36));
    slider_->attach(kWidgetLayer, sprite(50), sprite(51), sprite(52));
    icon_->attach(kWidgetLayer, sprite(30), sprite(31), sprite(12));
    campaigns_->createVisuals(kListLayer, sprite(19), nullptr, [this](ListItem*) { ++campaignCalls; });
    campaigns_->select(0);
}

// Takes the visuals off again but keeps the widgets for destroy() or another enter(). Each widget
// lets go of its own shapes before the layers are cleared.
void ToolkitScreen::leave()
{
    campaigns_->releaseVisuals();
    icon_->releaseVisuals();
    slider_->releaseVisuals();
    for (auto& radio : radios_)
        radio->releaseVisuals();
    checkbox_->releaseVisuals();
    for (auto& button : buttons_)
        button->releaseVisuals();
    layerButton_->detach();
    groupButton_->detach();
    units_->removeFromRenderLayer();
    // The list needs the group to detach from, so the reference is dropped only afterwards. From
    // then on render() skips the group.
    players_->detachFromGroup(cardGroup_);
    cardGroup_ = nullptr;
    layers().clearLayers();
}

// Call this once per frame, before rawKeyPressed(). A second call in the same frame would find the
// key already down and wipe out its press.
void ToolkitScreen::pollRawKeys()
{
    // The engine's input has moved a key just pressed on to held by the time the game runs: a key
    // went down when it is down now and was not last frame.
    const auto* raw = dynamic_cast<const Kestra::RawInput*>(Kestra::getBase()->input);
    // Without raw input every key reads as up. For a key held over two frames the first gives down
    // and not down before, so true; the second gives false. The old state has to be compared
    // before it is overwritten.
    for (size_t code = 0; code < keysDown.size(); ++code) {
        const uint8_t state = raw ? raw->keys[code] : uint8_t(Kestra::RawUp);
        const bool down = state == Kestra::RawPressed || state == Kestra::RawHeld;
        keysWentDown[code] = down && !keysDown[code];
        keysDown[code] = down;
    }
}

// Keys are looked up by character code; the cast keeps a negative char from becoming a huge index.
bool ToolkitScreen::rawKeyPressed(char key)
{
    return keysWentDown[uint8_t(key)];
}

// Opens the card, menu, bar or banner that belongs to a digit key and returns true, so that
// handleInput() does nothing more in that frame. If several digits go down together, the lowest
// wins.
bool ToolkitScreen::openOnKey()
{
    RUSureDialog* dialog = RUSureDialog::instance();
    Player* first = PlayersManager::instance()->playerById(GameData::PlayerId(0));
    if (rawKeyPressed('1')) {
        dialog->showCard({.card = std::make_unique<BasicTextCard>(GameServices::fromSingletons(),
                                                                  L"End Turn?"), .buttons = RUSureDialogRequest::OkAndCancel, .onOk = [this] { onCardOk(&cardAnswers); }, .owner = &cardAnswers});
    } else if (rawKeyPressed('2')) {
        static const wchar_t* const pages[] = {L"The first page.", L"The second page.", L"The third page."};
        dialog->showCard({.card = std::make_unique<PagedTextCard>(GameServices::fromSingletons(),
                                                                  L"Armies", std::vector<const wchar_t*>(pages, pages + 3)), .onOk = [this] { onCardOk(&cardAnswers); }, .owner = &cardAnswers});
    } else if (rawKeyPressed('3')) {
        // The card is given the address of spiedCity for its answer, so the screen has to outlive
        // it: shutdown() destroys the dialog first.
        dialog->showCard({.card = std::make_unique<ChooseCityToSpyCard>(BattleServices::fromSingletons(), 1, first, &spiedCity), .buttons = RUSureDialogRequest::OkAndCancel, .onOk = [this] { onCardOk(&cardAnswers); }, .owner = &cardAnswers});
    } else if (rawKeyPressed('4')) {
        dialog->showCard({.card = std::make_unique<ChooseHumanPlayerCard>(CampaignServices::fromSingletons(), &chosen[0]), .onOk = [this] { onCardOk(&cardAnswers); }, .owner = &cardAnswers});
    } else if (rawKeyPressed('5')) {
        dialog->showCard({.card = std::make_unique<ChooseMultiHumanPlayerCard>(CampaignServices::fromSingletons(), &chosen[0], &chosen[1]), .onOk = [this] { onCardOk(&cardAnswers); }, .owner = &cardAnswers});
    } else if (rawKeyPressed('6')) {
        const Kestra::Vec2 at = GInputManager::instance()->pointerPosition;
        ContextMenuManager* menus = ContextMenuManager::instance();
        ContextMenuLevel* level = menus->open(at.x, at.y, L"", 0);
        // Choosing this option opens a submenu, so the menu is told to stay open.
        level->addOption(menus->makeOption({.text = L"Recruit", .choice = [this] { onRecruit(this); }, .keepOpen = true}));
        level->addOption(menus->makeGreyedOption({.text = L"Disband"}));
        level->addOption(menus->makeLabel({.text = L"Garrison"}));
        menus->show();
    } else if (rawKeyPressed('7')) {
        BottomMenu* bar = BottomMenu::instance();
        // A bar button counts in the slot one below its number: button 1 in barCalls[0], button 3
        // in barCalls[2]. Button 2 is left unset.
        bar->setButton1(L"Finances", [this] { onBarButton(&barCalls[0]); });
        bar->setButton3(L"End Turn", [this] { onBarButton(&barCalls[2]); });
        bar->showButton1();
        bar->showButton3();
        bar->show();
    } else if (rawKeyPressed('8')) {
        BusyStateNotifier* banner = BusyStateNotifier::instance();
        // The visuals are made on the first use and kept for later ones. Once the banner blocks
        // input, ToolkitGame::update handles the next press of 8 and hides it.
        if (!banner->layer)
            banner->createVisuals();
        banner->showWithIcon(L"Loading...", AtlasesManager::instance()->createSprite(
                                                AtlasesManager::kInterface, BusyStateNotifier::kIconFrame, 0));
    } else {
        return false;
    }
    return true;
}

// Adds one to the int it is pointed at. The cards pass cardAnswers and the Archers option passes
// recruits, so the pointer must refer to an int that outlives the card or menu.
void ToolkitScreen::onCardOk(void* answers)
{
    ++*static_cast<int*>(answers);
}

void ToolkitScreen::onBarButton(void* calls)
{
    ++*static_cast<int*>(calls);
}

// The pointer must have been a ToolkitScreen* when it became void*, because the cast back makes no
// adjustment for a base class.
void ToolkitScreen::onRecruit(void* screen)
{
    ContextMenuManager* menus = ContextMenuManager::instance();
    ContextMenuLevel* level = menus->openSubmenu(0);
    // The option captures the counter's address, which lies inside the screen, so the menus are
    // reset before the screen goes.
    int* recruits = &static_cast<ToolkitScreen*>(screen)->recruits;
    level->addOption(menus->makeOption({.text = L"Archers", .choice = [recruits] { onCardOk(recruits); }}));
    level->addOption(menus->makeGreyedOption({.text = L"Elephants", .secondText = L"500"}));
    menus->show();
}

// Digit keys come first, then the widget group's keys; either one ends the frame's input.
// Otherwise the pointer goes to the group and to both lists.
void ToolkitScreen::handleInput()
{
    if (openOnKey())
        return;
    if (group_->handleKeys())
        return;
    group_->handlePointer();
    const GInputManager* input = GInputManager::instance();
    // Hovering follows where the pointer is now, while presses, drags and releases use the
    // position recorded for the button.
    const Kestra::Vec2 pointer = input->pointerPosition, at = input->buttonPosition;
    players_->onHover(pointer.x, pointer.y);
    // The player list gets its onPress on release and is dragged while the button is held; the
    // unit list below reacts as soon as the button goes down.
    if (input->leftReleased())
        players_->onPress(at.x, at.y, false);
    else if (input->leftHeld())
        players_->onDrag(at.x, at.y);
    units_->onHover(pointer.x, pointer.y);
    if (input->leftPressed())
        units_->onPress(at.x, at.y);
}

// The card group is not on a layer, so it is queued as a scene of its own after the layers.
void ToolkitScreen::render()
{
    Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    if (!renderer)
        return;
    renderer->clear();
    layers().submitLayers();
    if (cardGroup_)
        renderer->scenes2D.push_back(cardGroup_.get());
}

void ToolkitScreen::update()
{
    players_->update();
}

// The order matters: the camera before any position is worked out, the language before its texts
// are loaded, the players before the rows made from them, and create() before enter().
void ToolkitGame::init()
{
    PlayersManager::setComputerPlayerMaker(nullptr);  // plain computer players: no AI runs here
    LayersManager::instance()->createCamera();
    AtlasesManager::instance()->reset();
    TextsManager::instance()->setLanguage(2);
    TextsManager::instance()->loadSections();
    GInputManager::instance()->bindKeys();
    for (int key = 0; key < ToolkitLayout::kPlayerCount; ++key)
        PlayersManager::instance()->addPlayer(key, true);
    // Three cities of player 1 for the spy card.
    for (const char* name : {"Ardmore", "Belcaster", "Corvane"})
        CitiesManager::instance()->addCity(1, std::make_unique<City>(name, 1), 0);
    ContextMenuManager::instance()->setFont(LayersManager::instance()->mainFont());
    screen.create();
    screen.enter();
}

// Dialog, menus and bar go first because their callbacks point into the screen. The screen then
// gives up its sprites before the atlases are unloaded, and the services go last because the steps
// above still reach them through instance().
void ToolkitGame::shutdown()
{
    RUSureDialog::destroy();
    ContextMenuManager::instance()->reset();
    BottomMenu::instance()->reset();
    screen.leave();
    screen.destroy();
    GInputManager::instance()->releaseCursor();
    AtlasesManager::instance()->unloadAll();
    for (const Game::ServiceRank& service : Game::serviceRanks())
        service.destroy();
}

void ToolkitGame::update()
{
    // The order of the game's frame: a card, then (while the banner lets input through) a context
    // menu, the bottom bar, a menu's skip-screen flag, and the screen.
    RUSureDialog* dialog = RUSureDialog::instance();
    ContextMenuManager* menus = ContextMenuManager::instance();
    BusyStateNotifier* banner = BusyStateNotifier::instance();
    // Polled even when a card or menu takes the input, so a digit pressed meanwhile is not
    // mistaken for a new press once the screen gets input again.
    ToolkitScreen::pollRawKeys();
    // While the banner blocks input the screen never sees the 8 key, so closing is handled here.
    // Being the first branch, it also keeps the same press from opening the banner again.
    if (banner->blocksInput() && ToolkitScreen::rawKeyPressed('8'))
        banner->hide();
    else if (!dialog->handleInput() && !banner->blocksInput())
        if (!menus->handleInput() && !BottomMenu::instance()->handleInput() && !menus->takeOpenFlag())
            screen.handleInput();
    menus->pulseHighlight();
    // Comes after the last reader of this frame's input; otherwise a press would be handled again
    // in the next frame.
    GInputManager::instance()->clearFrameState();
    banner->spinIcon();
    // A shown card freezes the screen unless it asks to keep it updating; in that case the screen
    // is updated and the dialog is not.
    if (dialog->shown && !dialog->keepScreenUpdating)
        dialog->update();
    else
        screen.update();
}

// The screen goes first because its render clears the renderer, and the cursor is submitted last.
void ToolkitGame::render()
{
    screen.render();
    ContextMenuManager::instance()->render();
    BottomMenu::instance()->render();
    BusyStateNotifier::instance()->render();
    RUSureDialog::instance()->render();
    GInputManager::instance()->submitCursorLayer();
}
