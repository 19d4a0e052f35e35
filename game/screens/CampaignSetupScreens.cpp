// The campaign set-up screens.
#include "game/screens/CampaignSetupScreens.h"

#include "engine/base/Base.h"
#include "engine/files/FilesystemManager.h"

#include "engine/graphics2d/TextLayout.h"
#include "engine/render/TextureMaterial.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextBacking.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/screens/MultiCampaignSelectionScreen.h"
#include "game/screens/ScreenRenders.h"
#include "game/screens/SlotSelectionScreen.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/BusyStateNotifier.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Runs the campaign set-up screens: a shared base holds the list, the description and the start,
// and three variants add their positions, titles and options. create() makes the widgets and
// enter() their visuals; leave() and destroy() undo these in turn. A start from the list or a
// button passes through startCampaign(), which checks the files, writes the settings and shows a
// notice. update() then pushes the campaign map after a further update has gone by.
Kestra::CountedRef<Kestra::Graphics2D::String2D> whiteText(Kestra::Font* font)
{
    Kestra::CountedRef<Kestra::Graphics2D::String2D> text(new Kestra::Graphics2D::String2D());
    text->setFont(font);
    text->setColour(255, 255, 255, 255);
    return text;
}

}  // namespace

CampaignSetupScreen::CampaignSetupScreen(const CampaignServices& services, int mode, std::vector<int> campaignIds)
    : services_(services), mode_(mode), campaignIds_(std::move(campaignIds))
{
}

CampaignSetupScreen::~CampaignSetupScreen() = default;

// Makes what lasts across visits to other screens; sprites and texts on the layers wait for
// enter().
void CampaignSetupScreen::create()
{
    group_ = std::make_unique<MenuWidgetGroup>(services_);
    group_->setBackCallback(popsTopScreen(services_.stack));
    for (int id : campaignIds_)
        rows_.push_back(std::make_unique<CampaignListItem>(services_, id));
    // A view of raw pointers into rows_, which owns the rows; it has to be rebuilt whenever the
    // rows change and must not outlive them.
    rowView_.clear();
    for (auto& row : rows_)
        rowView_.push_back(row.get());
    list_ = std::make_unique<MenuList>(services_, this, listX(), listY(), listHeight());
    // The list joins the group first, and the variants' own widgets follow in createExtras().
    group_->add(list_.get());
    // The pointer leaving the check boxes and buttons hands the focus back to the list, whose lit
    // row is the campaign described and started.
    group_->setHome(list_.get());
    createExtras(*group_);
}

float CampaignSetupScreen::listHeight() const
{
    return ScreenLayout::py(kListHeightPixels);
}

// Runs from user to used: the group refers to the list and the extra widgets by raw pointer and so
// goes first, and the view of the rows is emptied before the rows are freed.
void CampaignSetupScreen::destroy()
{
    group_.reset();
    list_.reset();
    destroyExtras();
    rowView_.clear();
    rows_.clear();
}

// Also serves the return from a campaign map, so it must set up all that leave() took down.
void CampaignSetupScreen::enter()
{
    BottomMenu* bar = &services_.bottomMenu;
    bar->setButton3(services_.texts.uiText(TextId::Ui::Back), popsTopScreen(services_.stack));
    bar->showButton3();
    // A campaign map that refused its files has popped back: its "Loading..." must not stay.
    if (loadState_ != Idle)
        services_.busy.hide();
    // startCampaign() and the list keys work only in Idle; without this reset a returning player
    // could not start again.
    loadState_ = Idle;
    services_.settings.setSessionKind(sessionKind());
    LayersManager* layers = &services_.layers;
    AtlasesManager* atlases = &services_.atlases;
    // Layer 0 has to exist before the extras, the list and the texts are put on it.
    layers->createLayers(1);
    background = atlases->createBackground(3, AtlasesManager::kNoVariant);
    layers->setBackground(background->item(0), background->item(1));
    enterExtras();
    std::unique_ptr<SpriteHandle> highlight = atlases->createSprite(AtlasesManager::kInterface, 19);
    if (Kestra::TextureMaterial* texture = highlight->textureMaterial())
        texture->envMode = Kestra::TextureMaterial::EnvModulate;
    if (Kestra::Material* material = highlight->material()) {
        // Blending with an alpha of 127 out of 255 lets the row show through the highlight at
        // about half strength.
        material->blending = true;
        material->colour = {255, 255, 255, 127};
    }
    // The first callback describes a row and puts up with null; the second starts whatever row is
    // selected at that moment, not the one it is handed.
    list_->createVisuals(
        0, std::move(highlight),
        [this](ListItem* row) {
            if (row)
                showDescription(*static_cast<CampaignListItem*>(row));
        },
        [this](ListItem*) { startCampaign(); });
    // Made before select(0), because showDescription() returns at once while there is no
    // description text, and the first row would then go undescribed.
    description_ = makeDescription();
    if (description_) {
        keepClearOfTheList(*description_);
        // Has no size and stays hidden until showDescription() has laid out a text to fit it to.
        descriptionBacking_ = std::make_unique<SpriteHandle>(0.0f, 0.0f, 0.0f, 0.0f);
        descriptionBacking_->material()->colour = TextBacking::kColour;
        descriptionBacking_->setVisible(false);
        layers->addSprite(0, descriptionBacking_.get());
        layers->addShape(0, description_.get());
    }
    list_->select(0);
    title_ = makeTitle();
    layers->addShape(0, title_.get());
    services_.sounds.playMusic(1);
}

// Undoes enter() while the layers still exist; clearing them comes after the texts, the backing,
// the list and the extras have been taken off.
void CampaignSetupScreen::leave()
{
    LayersManager* layers = &services_.layers;
    // Covers both texts by pointer so that the members themselves are set to null. A variant
    // without a description has a null one here, which is skipped.
    for (auto* text : {&title_, &description_}) {
        if (*text)
            layers->removeShape(0, text->get());
        *text = nullptr;
    }
    if (descriptionBacking_)
        layers->removeSprite(0, descriptionBacking_.get());
    descriptionBacking_.reset();
    background.reset();
    list_->releaseVisuals();
    leaveExtras();
    layers->releaseBackground();
    layers->clearLayers();
    services_.atlases.unload(43);
}

void CampaignSetupScreen::handleInput()
{
    // A key the list has used ends the handling, so the group does not act on the same press. The
    // pointer gets its turn only when the group used no key either.
    if (handleListKeys())
        return;
    if (!group_->handleKeys())
        group_->handlePointer();
}

bool CampaignSetupScreen::handleListKeys()
{
    // Once a start is under way, or while another widget has the focus, the arrow keys are left to
    // the group.
    if (group_->focused() != list_.get() || loadState_ != Idle)
        return false;
    const GInputManager& input = services_.input;
    const bool up = input.isPressed(InputAction::Up), down = input.isPressed(InputAction::Down);
    const bool left = input.isPressed(InputAction::Left), right = input.isPressed(InputAction::Right);
    if (!up && !down && !left && !right)
        return false;
    // Up wins when both are pressed. stepSelection() tells whether the selection moved, which
    // decides if the focus leaves the list instead.
    const bool stepped = (up || down) && list_->stepSelection(up ? -1 : 1);
    // Off the list's ends, or across: the check boxes and buttons beside it, round the group.
    const bool across = !stepped && group_->widgets().size() > 1;
    // Up on the first row, or left on any row, goes to the previous widget; down on the last row,
    // or right, goes to the next. With the list alone in the group nothing moves.
    if (across)
        (up || left) ? group_->focusPrevious() : group_->focusNext();
    // Silent when neither the selection nor the focus moved.
    if (stepped || across)
        services_.sounds.playEffect(SoundEffect::Hover);
    // The press counts as used even if nothing moved, which keeps the group from handling it a
    // second time.
    return true;
}

void CampaignSetupScreen::render()
{
    renderScreen(services_.layers);
}

// Spreads the start over two calls: the first turns NoticeShown into Starting, the second pushes
// the map. The gap gives the notice a chance to be drawn before the map is built.
void CampaignSetupScreen::update()
{
    if (loadState_ == NoticeShown) {
        loadState_ = Starting;
    } else if (loadState_ == Starting && !startPushed_) {
        // The state stays at Starting after the push, so this flag is what stops further updates
        // from pushing a second map. startCampaign() clears it.
        startPushed_ = true;
        GameModeSettings* settings = &services_.settings;
        // The mode is written just before the map is made, while the campaign's number is read
        // back from what startCampaign() stored.
        settings->setCampaignMode(mode_);
        services_.stack.push(
            new CampaignMapScreen(services_, GameModeSettings::campaignName(settings->campaignId()), false));
    }
}

void CampaignSetupScreen::showDescription(const CampaignListItem& row)
{
    if (!description_)
        return;
    const wchar_t* text = services_.texts.campaignDescription(uint8_t(row.campaignId()));
    // A campaign without a description clears the text, so that the previous row's lines do not
    // stay.
    description_->setText(text ? text : L"");
    // The backing reaches a margin beyond the lines, so that they read over the shelves.
    if (!descriptionBacking_)
        return;
    // The order of the tests matters: a null or empty text is never laid out, and the width and
    // height used below are read only after layout() has succeeded.
    const bool shown = text && *text && description_->layout();
    descriptionBacking_->setVisible(shown);
    if (!shown)
        return;
    const LayersManager& layers = services_.layers;
    const float mx = layers.toCameraX(kDescriptionMargin), my = layers.toCameraY(kDescriptionMargin);
    const Kestra::Vec2 at = description_->position();
    // With a margin of 10, a text at (500, 100) measuring 200 by 80 gets a backing at (490, 90) of
    // 220 by 100: one margin off the corner, two on the size.
    descriptionBacking_->moveTo(at.x - mx, at.y - my);
    descriptionBacking_->setSize(description_->width() + 2.0f * mx, description_->height() + 2.0f * my);
}

// Needs the list in place, as it measures from its right edge. The text can move only to the right
// and its box can only get narrower; the height is kept.
void CampaignSetupScreen::keepClearOfTheList(Kestra::Graphics2D::String2D& text) const
{
    const LayersManager& layers = services_.layers;
    Kestra::Vec2 at = text.position();
    // With the list ending at 480 and a gap of 10, a text at 470 moves to 490 while one at 510
    // stays.
    at.x = std::max(at.x, list_->right() + layers.toCameraX(kDescriptionGap));
    text.setPosition(at);
    const Kestra::Vec2 box = text.boxSize();
    // Taken from the moved position: with the screen ending at 640 and a gap of 10, a text at 490
    // has 640 - 10 - 490 = 140 left, so a box of 200 shrinks to 140.
    const float room = layers.rightEdge() - layers.toCameraX(kDescriptionGap) - at.x;
    text.setBoxSize(std::min(box.x, room), box.y);
}

void CampaignSetupScreen::startCampaign()
{
    const auto* row = static_cast<const CampaignListItem*>(list_->selectedItem());
    // Nothing selected means nothing to start, and a second press during the loading notice is
    // ignored.
    if (!row || loadState_ != Idle)
        return;
    std::string missing;
    // Checked before any setting is written, so a campaign with a missing file leaves the settings
    // and the state as they were and the player can pick another.
    if (!SlotSelectionScreen::campaignFilesPresent(row->campaignId(), missing)) {
        Kestra::FilesystemManager* files = Kestra::getBase()->filesystem;
        // Without a file system the name reported by the check is shown as it is.
        const std::wstring text = SlotSelectionScreen::missingFileText(services_, files ? files->faultyFileName(missing) : missing);
        services_.dialog.showCard({.text = text});
        return;
    }
    GameModeSettings* settings = &services_.settings;
    // Comes before the choices and the campaign's number are written, so that starting afresh
    // cannot wipe them; commitSlot() follows once all of them are in.
    if (resetsWorkingCopy())
        settings->startNewGame();
    applyChoices();
    settings->setCampaignId(row->campaignId());
    settings->commitSlot();
    SlotSelectionScreen::showLoadingNotice(services_);
    // Hands over to update(), which does the actual push; the flag is cleared for this new start.
    loadState_ = NoticeShown;
    startPushed_ = false;
}

// The campaigns for one player.

LargeCampaignScreen::LargeCampaignScreen(const CampaignServices& services)
    : CampaignSetupScreen(services, GameModeSettings::kLargeCampaign, std::vector<int>(std::begin(kCampaigns), std::end(kCampaigns)))
{
}

float LargeCampaignScreen::listX() const
{
    return ScreenLayout::left() + ScreenLayout::dx(35);
}

float LargeCampaignScreen::listY() const
{
    return ScreenLayout::referenceLine() + ScreenLayout::dy(25);
}

void LargeCampaignScreen::enterExtras()
{
    // Called from enter(), so it takes effect on each visit, whatever another screen had set.
    services_.settings.disableHotSeat();
}

Kestra::CountedRef<Kestra::Graphics2D::String2D> LargeCampaignScreen::makeDescription() const
{
    auto text = whiteText(services_.layers.secondFont().get());
    // A starting position only: enter() passes the text through keepClearOfTheList(), which may
    // move it right and narrow its box.
    text->setPosition(ScreenLayout::left() + ScreenLayout::px(510), ScreenLayout::referenceLine() + ScreenLayout::py(30));
    text->setBoxSize(ScreenLayout::dx(200), ScreenLayout::dy(200));
    text->setFlags(0x49);
    return text;
}

Kestra::CountedRef<Kestra::Graphics2D::String2D> LargeCampaignScreen::makeTitle() const
{
    auto text = whiteText(services_.layers.mainFont().get());
    const wchar_t* title = services_.texts.screenTitle(TextId::ScreenTitle::ChooseCampaign);
    text->setText(title ? title : L"");
    text->setPosition(ScreenLayout::left() + ScreenLayout::dx(35), ScreenLayout::referenceLine() + ScreenLayout::dy(5));
    text->setBoxSize(ScreenLayout::dx(200), ScreenLayout::dy(20));
    text->setFlags(Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically);
    return text;
}

// The two-player campaigns.

MultiCampaignScreen::MultiCampaignScreen(const CampaignServices& services)
    : CampaignSetupScreen(services, GameModeSettings::kMultiCampaign, std::vector<int>(std::begin(kCampaigns), std::end(kCampaigns)))
{
}

float MultiCampaignScreen::listX() const
{
    return ScreenLayout::left() + ScreenLayout::dx(35);
}

float MultiCampaignScreen::listY() const
{
    return ScreenLayout::top() + ScreenLayout::dy(45);
}

void MultiCampaignScreen::createExtras(MenuWidgetGroup& group)
{
    const float x = ScreenLayout::left() + ScreenLayout::dx(250);
    // The empty callbacks are enough because nothing reacts to a click; applyChoices() reads both
    // boxes when the campaign starts.
    cooperative_ = std::make_unique<MenuCheckbox>(services_, x, ScreenLayout::top() + ScreenLayout::dy(212), [] {});
    secondOption_ = std::make_unique<MenuCheckbox>(services_, x, ScreenLayout::top() + ScreenLayout::dy(242), [] {});
    group.add(cooperative_.get());
    group.add(secondOption_.get());
}

// The group has already been freed by destroy() at this point, so no pointer to the boxes is left
// in it.
void MultiCampaignScreen::destroyExtras()
{
    cooperative_.reset();
    secondOption_.reset();
}

// Gives the boxes made in createExtras() their label and pictures again on each visit, since
// leaveExtras() releases them.
void MultiCampaignScreen::enterExtras()
{
    AtlasesManager* atlases = &services_.atlases;
    const TextsManager* texts = &services_.texts;
    const std::pair<MenuCheckbox*, TextId::Ui> boxes[] = {{cooperative_.get(), TextId::Ui::PlayAsAllies},
                                                          {secondOption_.get(), TextId::Ui::ReservedOption}};
    for (const auto& [box, text] : boxes)
        box->createVisuals(0, texts->uiText(text), atlases->createSprite(AtlasesManager::kInterface, 7),
                           atlases->createSprite(AtlasesManager::kInterface, 9),
                           atlases->createSprite(AtlasesManager::kInterface, 8));
}

void MultiCampaignScreen::leaveExtras()
{
    cooperative_->releaseVisuals();
    secondOption_->releaseVisuals();
}

Kestra::CountedRef<Kestra::Graphics2D::String2D> MultiCampaignScreen::makeDescription() const
{
    auto text = whiteText(services_.layers.secondFont().get());
    text->setPosition(ScreenLayout::left() + ScreenLayout::dx(250), ScreenLayout::top() + ScreenLayout::dy(40));
    text->setBoxSize(ScreenLayout::dx(200), ScreenLayout::dy(200));
    text->setFlags(0x49);
    return text;
}

Kestra::CountedRef<Kestra::Graphics2D::String2D> MultiCampaignScreen::makeTitle() const
{
    return makeScreenTitle(services_, TextId::ScreenTitle::CampaignForTwo);
}

// startCampaign() calls this between the fresh start and the commit, so the boxes' state becomes
// part of what is committed.
void MultiCampaignScreen::applyChoices()
{
    GameModeSettings* settings = &services_.settings;
    settings->setCooperative(cooperative_->isChecked());
    settings->setMultiCampaignOption2(secondOption_->isChecked());
}

// The quick campaigns.

namespace {

// Not sorted by value: valueText() picks the entries by fixed index, 30 seconds being entry 3, so
// the order here and the indices there must change together.
constexpr const wchar_t* kSecondsTexts[] = {L"60s", L"100s", L"200s", L"30s", L"45s"};

}  // namespace

QuickCampaignScreen::QuickCampaignScreen(const CampaignServices& services)
    : CampaignSetupScreen(services, GameModeSettings::kQuickCampaign, std::vector<int>(std::begin(kCampaigns), std::end(kCampaigns)))
{
}

float QuickCampaignScreen::listX() const
{
    return ScreenLayout::left() + ScreenLayout::dx(35);
}

float QuickCampaignScreen::listY() const
{
    return ScreenLayout::top() + ScreenLayout::dy(45);
}

float QuickCampaignScreen::listHeight() const
{
    return ScreenLayout::dy(150);
}

// Returns null for a value that the given choice does not offer. Callers rely on this: choose()
// then keeps the button's text and openMenu() shows an empty row.
const wchar_t* QuickCampaignScreen::valueText(Choice choice, uint16_t value) const
{
    const TextsManager* texts = &services_.texts;
    // Zero means no limit for all three choices, so it is settled before they part.
    if (value == 0)
        return texts->uiText(TextId::Ui::Unlimited);
    if (choice == Actions)
        {
        static constexpr TextId::Ui kActionTexts[3] = {TextId::Ui::ThreeActions, TextId::Ui::FourActions,
                                                       TextId::Ui::FiveActions};
        // Three actions map to entry 0 and five to entry 2; the range test keeps the index inside
        // the table.
        return value >= 3 && value <= 5 ? texts->uiText(kActionTexts[value - 3]) : nullptr;
    }
    // Only the two time limits get here. 60 seconds is common to both, 100 and 200 belong to the
    // turn, 30 and 45 to the battle.
    switch (value) {
    case 60:
        return kSecondsTexts[0];
    case 100:
        return choice == TurnTime ? kSecondsTexts[1] : nullptr;
    case 200:
        return choice == TurnTime ? kSecondsTexts[2] : nullptr;
    case 30:
        return choice == BattleTime ? kSecondsTexts[3] : nullptr;
    case 45:
        return choice == BattleTime ? kSecondsTexts[4] : nullptr;
    default:
        return nullptr;
    }
}

// Writes the value to the settings at once, not at the start of the campaign, and puts its text on
// the button.
void QuickCampaignScreen::choose(Choice choice, uint8_t index)
{
    // There are four values to a choice, so a higher index would read past the row.
    if (index >= 4)
        return;
    const uint16_t value = kValues[choice][index];
    GameModeSettings* settings = &services_.settings;
    if (choice == TurnTime)
        settings->setTurnTimeLimit(value);
    else if (choice == BattleTime)
        settings->setBattleTimeLimit(value);
    else
        settings->setActionLimit(uint8_t(value));
    if (const wchar_t* text = valueText(choice, value))
        buttons_[choice]->setText(text);
}

void QuickCampaignScreen::openMenu(Choice choice)
{
    ContextMenuManager* menus = &services_.menus;
    // The menu opens at the button's left edge plus half of 165, that is 265 + 82.5 = 347.5, and
    // 15 below the button's top.
    ContextMenuLevel* level = menus->open(ScreenLayout::left() + ScreenLayout::dx(265.0f + 165.0f / 2.0f),
                                          ScreenLayout::top() + ScreenLayout::dy(kButtonTops[choice] + 15.0f), L"", 0);
    for (uint8_t i = 0; i < 4; ++i) {
        const wchar_t* text = valueText(choice, kValues[choice][i]);
        // The choice and the index are captured by value because the option runs long after this
        // loop has ended. The screen itself is captured by pointer, so the menus must be reset
        // before it goes.
        level->addOption(
            menus->makeOption({.text = text ? text : L"", .choice = [this, choice, i] { this->choose(choice, i); }}));
    }
    menus->show();
}

void QuickCampaignScreen::createExtras(MenuWidgetGroup& group)
{
    // This order has to match the enum's values 0 to 2: the buttons are stored here by position
    // but looked up by choice in choose(), and the tops are read both ways too.
    const Choice choices[3] = {TurnTime, BattleTime, Actions};
    for (int i = 0; i < 3; ++i) {
        // The callback copies its choice, since the local array is gone by the time the button is
        // pressed.
        buttons_[size_t(i)] = std::make_unique<MenuButton>(services_, ScreenLayout::left() + ScreenLayout::dx(265),
                                                           ScreenLayout::top() + ScreenLayout::dy(kButtonTops[i]),
                                                           [this, choice = choices[i]] { openMenu(choice); });
        group.add(buttons_[size_t(i)].get());
    }
    autoCities_ = std::make_unique<MenuCheckbox>(services_, ScreenLayout::left() + ScreenLayout::dx(210),
                                                 ScreenLayout::top() + ScreenLayout::dy(235), [] {});
    group.add(autoCities_.get());
}

void QuickCampaignScreen::destroyExtras()
{
    autoCities_.reset();
    for (auto& button : buttons_)
        button.reset();
}

void QuickCampaignScreen::enterExtras()
{
    // A second way to start, beside activating a list row; both end in startCampaign() with its
    // guards.
    services_.bottomMenu.setButton1(services_.texts.uiText(TextId::Ui::Start), [this] { startCampaign(); });
    services_.bottomMenu.showButton1();
    LayersManager* layers = &services_.layers;
    services_.menus.setFont(layers->mainFont());
    AtlasesManager* atlases = &services_.atlases;
    const TextsManager* texts = &services_.texts;
    autoCities_->createVisuals(0, texts->uiText(TextId::Ui::CitiesRunThemselves), atlases->createSprite(AtlasesManager::kInterface, 7),
                               atlases->createSprite(AtlasesManager::kInterface, 9),
                               atlases->createSprite(AtlasesManager::kInterface, 8));
    // The buttons need their visuals before the loop below, in which choose() sets their texts.
    // They begin as Unlimited, which stays where no value matches.
    for (auto& button : buttons_)
        button->createVisuals(0, atlases->createSprite(AtlasesManager::kInterface, 18),
                              atlases->createSprite(AtlasesManager::kInterface, 19), texts->uiText(TextId::Ui::Unlimited), 1.0f);
    // The settings as they stand; a value the menus do not offer leaves Unlimited.
    GameModeSettings* settings = &services_.settings;
    // Restarted before turnTimeLeft() is read, so that the comparison sees the whole limit and not
    // what an earlier turn left of it.
    settings->restartTurnTimer();
    // Milliseconds cut down to whole seconds: 60000 gives 60 and matches a menu value, while 59999
    // would give 59 and match none. The entries are in the order of the choices, as the loop
    // indexes them by choice.
    const uint16_t current[3] = {uint16_t(settings->turnTimeLeft() / 1000.0f), uint16_t(settings->battleTimeLeft() / 1000.0f),
                                 settings->actionsLeft()};
    // A match goes through choose(), which writes the same value back and updates the button.
    // Without a match the setting itself is left untouched.
    for (uint8_t choice = 0; choice < 3; ++choice)
        for (uint8_t i = 0; i < 4; ++i)
            if (kValues[choice][i] == current[choice])
                choose(Choice(choice), i);
    const TextId::Ui labelTexts[3] = {TextId::Ui::Campaign, TextId::Ui::BattleTime, TextId::Ui::ActionsPerTurn};
    for (int i = 0; i < 3; ++i) {
        auto text = whiteText(layers->mainFont().get());
        text->setText(texts->uiText(labelTexts[i]) ? texts->uiText(labelTexts[i]) : L"");
        // The label starts 20 above its button and is 20 high, so it ends just where the button
        // begins.
        text->setPosition(ScreenLayout::left() + ScreenLayout::dx(265),
                          ScreenLayout::top() + ScreenLayout::dy(kButtonTops[i] - 20.0f));
        text->setBoxSize(ScreenLayout::dx(190), ScreenLayout::dy(20));
        text->setFlags(Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically);
        layers->addShape(0, text.get());
        // Kept so that leaveExtras() can take exactly these texts off the layer again.
        labels_[size_t(i)] = text;
    }
}

void QuickCampaignScreen::leaveExtras()
{
    LayersManager* layers = &services_.layers;
    for (auto& label : labels_) {
        if (label)
            layers->removeShape(0, label.get());
        label = nullptr;
    }
    // The options of an open menu hold callbacks into this screen, so they are dropped on leaving
    // it.
    services_.menus.reset();
    autoCities_->releaseVisuals();
    for (auto& button : buttons_)
        button->releaseVisuals();
}

Kestra::CountedRef<Kestra::Graphics2D::String2D> QuickCampaignScreen::makeTitle() const
{
    return makeScreenTitle(services_, TextId::ScreenTitle::CampaignForTwo);
}

// Replaces the shared rendering because openMenu() puts up context menus, which have to be drawn
// as well.
void QuickCampaignScreen::render()
{
    renderScreenWithContextMenus(services_);
}

// Covers the check box alone; the time and action limits were already written by choose() when
// they were picked.
void QuickCampaignScreen::applyChoices()
{
    services_.settings.setAutoCityManagement(autoCities_->isChecked());
}
