// The save slot screen.
#include "game/screens/SlotSelectionScreen.h"

#include "engine/base/Base.h"
#include "engine/files/FilesystemManager.h"
#include "engine/text/WideString.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/data/CampaignMapFormat.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/saves/SaveFailureText.h"
#include "game/saves/SavesManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/screens/CampaignSetupScreens.h"
#include "game/screens/MultiCampaignSelectionScreen.h"
#include "game/screens/ScreenRenders.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/BusyStateNotifier.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"

#include <optional>
#include <vector>

namespace {

// The value slotCampaignId gives for a slot without a game. It has to be tested before the id is
// used as a campaign, as slotText, play and showSlotInfo do.
constexpr int kEmpty = 31;
constexpr size_t kSlotTextLength = 128;
constexpr size_t kInfoLength = 256;

// A negative code stands for no nation and gives an empty text. The test comes before the cast,
// since -1 as uint8_t would ask for nation 255.
const wchar_t* nationOfCode(const TextsManager& texts, int code)
{
    return code < 0 ? L"" : orEmpty(texts.nationName(uint8_t(code)));
}

// Only the text is set, so the card keeps the request's default buttons and has no callback of
// this screen to run.
void showOkCard(RUSureDialog& dialog, const std::wstring& text)
{
    dialog.showCard({.text = text});
}

// The arguments go straight to the formatter, so their types and order must suit the message's
// placeholders. The result is copied out of the local buffer, which bounds it to kInfoLength
// characters with the terminator.
template <typename... Args>
std::wstring message(const TextsManager& texts, TextId::Message id, Args... arguments)
{
    wchar_t buffer[kInfoLength];
    texts.formatMessage(buffer, kInfoLength, id, arguments...);
    return buffer;
}

}  // namespace

// The mode goes into the shared settings as soon as the screen is constructed, before create or
// enter. The selection is made here and not in enter, so coming back from another screen keeps the
// slot the player had marked.
SlotSelectionScreen::SlotSelectionScreen(const CampaignServices& services, int mode) : services_(services), mode_(mode)
{
    services_.settings.setCampaignMode(mode);
    selected_ = firstChosen(services_.settings, mode);
}

// Example: the last played slot is 4 but holds a mode 2 game. For mode 1 it is passed over and the
// scan from slot 0 takes the first mode 1 game; with none, slot 0 is selected whatever it holds.
uint8_t SlotSelectionScreen::firstChosen(const GameModeSettings& settings, int mode)
{
    // The range test comes first so that a last played number outside the six slots is never used
    // as an index.
    const auto savedInMode = [&](uint8_t slot) {
        return slot < kSlotCount && settings.slotCampaignId(slot) != kEmpty && settings.slotCampaignMode(slot) == mode;
    };
    if (savedInMode(settings.lastPlayedSlot()))
        return settings.lastPlayedSlot();
    for (uint8_t slot = 0; slot < kSlotCount; ++slot)
        if (savedInMode(slot))
            return slot;
    return 0;
}

SlotSelectionScreen::~SlotSelectionScreen() = default;

// Builds the buttons and the focus group, which last until destroy. Sprites and texts are added in
// enter, so the buttons have no visuals yet.
void SlotSelectionScreen::create()
{
    group_ = std::make_unique<MenuWidgetGroup>(services_);
    const LayersManager* layers = &services_.layers;
    const float centre = (layers->leftEdge() + layers->rightEdge()) * 0.5f;
    const float width = services_.atlases.frameSize(AtlasesManager::kInterface, 18).x;
    // Each button is centred by its own frame width: with edges at 0 and 480 and a frame 200 wide,
    // the left side is at 240 - 100 = 140. The callback captures the index by value, as the loop
    // variable is gone when it runs.
    for (int i = 0; i < kSlotCount; ++i)
        buttons[size_t(i)] = std::make_unique<MenuButton>(services_, centre - width * 0.5f,
                                                          ScreenLayout::top() + ScreenLayout::dy(kSlotTops[i]),
                                                          [this, i] { selectSlot(i); });
    group_->setBackCallback(popsTopScreen(services_.stack));
    // The group gets plain pointers while the array keeps ownership, so the buttons must outlive
    // the group.
    for (auto& button : buttons)
        group_->add(button.get());
}

// The group goes first because it points at the buttons. After this markedSlot finds no button and
// returns kNone.
void SlotSelectionScreen::destroy()
{
    group_.reset();
    for (auto& button : buttons)
        button.reset();
}

// Reads the campaign's map through slotYear for each used slot, so building the list can read up
// to six map files. An unreadable map only leaves the year out of the row.
std::wstring SlotSelectionScreen::slotText(const GameServices& services, uint8_t slot)
{
    const GameModeSettings* settings = &services.settings;
    const TextsManager* texts = &services.texts;
    wchar_t buffer[kSlotTextLength];
    const int id = settings->slotCampaignId(slot);
    if (id == kEmpty) {
        TextsManager::formatText(buffer, kSlotTextLength, L"%ls", orEmpty(texts->uiText(TextId::Ui::EmptySlot)));
    } else {
        // Quick and two-player campaigns share label 40; the large campaign has 41.
        const uint8_t label = settings->slotCampaignMode(slot) == GameModeSettings::kLargeCampaign ? 41 : 40;
        TextsManager::formatText(buffer, kSlotTextLength, L"%ls: %ls", orEmpty(texts->labelText(label)),
                                 orEmpty(texts->campaignTitle(uint8_t(id))));
        // Two saves of one campaign read apart: by their year, and by which is the campaign's own
        // slot, where its autosave writes, rather than a copy saved there by hand.
        std::wstring row = buffer;
        if (const std::optional<int> year = slotYear(services, slot))
            row += L", " + std::to_wstring(*year) + L" B.C.";
        if (!services.saves.isKeptCopy(slot))
            row += L" (" + std::wstring(orEmpty(texts->uiText(TextId::Ui::Autosave))) + L")";
        // The additions were made outside the buffer, so the row is cut again to the 127
        // characters that the buffer holds beside its terminator.
        return row.substr(0, kSlotTextLength - 1);
    }
    return buffer;
}

// The slot must be a used one, since its campaign id selects the map file. Callers have to handle
// an empty result: slotText drops the year and slotTurnText names the turn alone.
std::optional<int> SlotSelectionScreen::slotYear(const GameServices& services, uint8_t slot)
{
    const GameModeSettings* settings = &services.settings;
    // The record's year is a count from the campaign's start, not a calendar year; slotTurnText
    // uses the same field to number the turn.
    const uint16_t elapsed = settings->slot(slot).record.year;
    // The year comes from the campaign's calendar, kept in its map.
    Kestra::FilesystemManager* files = Kestra::getBase() ? Kestra::getBase()->filesystem : nullptr;
    const std::string name = GameModeSettings::campaignName(settings->slotCampaignId(slot));
    std::vector<uint8_t> bytes;
    CampaignMapFile map;
    std::string error;
    // The order matters: the name and the filesystem are tested before the read, and the map is
    // parsed only once the read has filled the bytes.
    if (name.empty() || !files || !files->readWholeFile(name + ".dsm", bytes) ||
        !CampaignMap::read(bytes.data(), bytes.size(), map, error))
        return std::nullopt;
    // A calendar whose start is the larger number counts down. With 3 years elapsed, a map from
    // 300 to 200 gives 297, and one from 100 to 150 gives 103.
    return map.startYear < map.endYear ? map.startYear + elapsed : map.startYear - elapsed;
}

// Runs each time the screen comes to the top, so it has to reset what the last visit left: the
// load state and the chosen flag. The slots are refreshed before the rows are made, because
// slotText reads them from the settings.
void SlotSelectionScreen::enter()
{
    BottomMenu* bar = &services_.bottomMenu;
    TextsManager* texts = &services_.texts;
    bar->setButton1(texts->uiText(TextId::Ui::Details), [this] { showSlotInfo(); });
    bar->setButton2(texts->uiText(TextId::Ui::Delete), [this] { requestDelete(); });
    bar->setButton3(texts->uiText(TextId::Ui::Back), popsTopScreen(services_.stack));
    bar->showButton1();
    bar->showButton2();
    bar->showButton3();
    if (mode_ == GameModeSettings::kLargeCampaign)
        services_.settings.disableHotSeat();
    // A campaign map that refused its files has popped back: its "Loading..." must not stay.
    if (loadState_ != Idle)
        services_.busy.hide();
    loadState_ = Idle;
    // Another copy of the game may have saved or deleted since the list was read.
    services_.saves.refreshSlots();
    LayersManager* layers = &services_.layers;
    AtlasesManager* atlases = &services_.atlases;
    services_.menus.setFont(layers->mainFont());
    layers->createLayers(1);
    background = atlases->createBackground(1, AtlasesManager::kNoVariant);
    layers->setBackground(background->item(0), background->item(1));
    for (int i = 0; i < kSlotCount; ++i)
        buttons[size_t(i)]->createVisuals(0, atlases->createSprite(AtlasesManager::kInterface, 18),
                                          atlases->createSprite(AtlasesManager::kInterface, 19),
                                          slotText(services_, uint8_t(i)).c_str(), 0.85f);
    services_.sounds.playMusic(1);
    // What is drawn marked is what Details, Delete and the next activation take.
    chosen_ = false;
    markSelected();
    group_->focus(buttons[selected_].get());
    title_ = makeScreenTitle(services_, TextId::ScreenTitle::ChooseSaveSlot);
    layers->addShape(0, title_.get());
    showSlotCommands();
    showSettingsNotice(services_);
    services_.hints.showOnce(TextId::Tutorial::Saving, false);
}

// Slots of all modes count here, not just this screen's, so a game of another mode also keeps both
// commands on. It must be called again after a change to the slots, as play and deleteMarkedSlot
// do.
void SlotSelectionScreen::showSlotCommands()
{
    const GameModeSettings& settings = services_.settings;
    bool anyUsed = false;
    for (uint8_t slot = 0; slot < kSlotCount; ++slot)
        anyUsed |= settings.slotCampaignId(slot) != kEmpty;
    services_.bottomMenu.setActive(0, anyUsed);
    services_.bottomMenu.setActive(1, anyUsed);
}

// Taking the notice also uses it up, so a later visit does not repeat it. With no notice the loop
// shows nothing.
void SlotSelectionScreen::showSettingsNotice(const UiServices& services)
{
    for (const std::wstring& text : noticeTexts(services.texts, services.saves.takeSettingsNotice()))
        showOkCard(services.dialog, text);
}

// The selected slot is left as it is, which is how the mark is still in place when enter runs
// again.
void SlotSelectionScreen::leave()
{
    releaseTitledScreen(services_, title_, background, buttons);
    services_.menus.closeAll();
    services_.menus.reset();
}

void SlotSelectionScreen::handleInput()
{
    // An open context menu has the input to itself; otherwise the same key press would also move
    // the mark or play a slot behind it.
    if (services_.menus.isOpen())
        return;
    // The keys act on the slot drawn marked, wherever the pointer rests: Enter or Space activates
    // it, and the direction keys move the mark itself (and the focus with it), round the six.
    const GInputManager& input = services_.input;
    // Taken before the group sees any key. The group would act on the focused button, and the
    // pointer can have moved the focus away from the marked slot.
    if (input.choosePressed()) {
        services_.sounds.playEffect(SoundEffect::Confirm);
        selectSlot(selected_);
        return;
    }
    // Up and Left win when keys of both directions are pressed together.
    const bool back = input.isPressed(InputAction::Up) || input.isPressed(InputAction::Left);
    if (back || input.isPressed(InputAction::Down) || input.isPressed(InputAction::Right)) {
        services_.sounds.playEffect(SoundEffect::Hover);
        // A step back is 5 forward, because the remainder of a negative number would be negative:
        // from slot 0, (0 + 5) % 6 is 5, while (0 - 1) % 6 is -1.
        moveMark(back ? kSlotCount - 1 : 1);
        return;
    }
    if (!group_->handleKeys())
        group_->handlePointer();
}

// Does nothing once loading has begun: update takes the campaign's name from the selected slot, so
// a moved mark would start another campaign than the one play has loaded.
void SlotSelectionScreen::moveMark(int step)
{
    if (loadState_ != Idle)
        return;
    selected_ = uint8_t((selected_ + step) % kSlotCount);
    chosen_ = false;
    markSelected();
    group_->focus(buttons[selected_].get());
}

void SlotSelectionScreen::render()
{
    renderScreenWithContextMenus(services_);
}

// Two updates pass between play and the push: the first only turns NoticeShown into Starting,
// which leaves a frame for the banner, and the second pushes the map. The flag stops further
// pushes while the state is still Starting.
void SlotSelectionScreen::update()
{
    if (loadState_ == NoticeShown) {
        loadState_ = Starting;
    } else if (loadState_ == Starting && !startPushed_) {
        startPushed_ = true;
        const std::string name = GameModeSettings::campaignName(services_.settings.slotCampaignId(selected_));
        services_.stack.push(new CampaignMapScreen(services_, name, true));
    }
}

// Asks the buttons rather than the selection, so callers can check that what is drawn and what is
// selected agree. Before create and after destroy there are no buttons, and the result is kNone.
uint8_t SlotSelectionScreen::markedSlot() const
{
    for (int i = 0; i < kSlotCount; ++i)
        if (buttons[size_t(i)] && buttons[size_t(i)]->isMarked())
            return uint8_t(i);
    return kNone;
}

// Clearing every mark first keeps exactly one slot marked. It needs the buttons and the group that
// create makes.
void SlotSelectionScreen::markSelected()
{
    for (auto& button : buttons)
        button->setMarked(false);
    buttons[selected_]->setMarked(true);
    group_->setHome(buttons[selected_].get());
}

// Example: with slot 2 marked but not chosen, activating 2 chooses it and activating it again
// plays it; activating a used slot 4 in between moves the choice there, and 2 needs two
// activations again.
void SlotSelectionScreen::selectSlot(uint8_t slot)
{
    if (slot >= kSlotCount || loadState_ != Idle)
        return;
    // Must be worked out before the two assignments below, which would make it true for every
    // slot.
    const bool chosenBefore = slot == selected_ && chosen_;
    selected_ = slot;
    chosen_ = true;
    markSelected();
    if (chosenBefore || services_.settings.slotCampaignId(slot) == kEmpty)
        play();
}

// The ".dsm" is tried first, so it is the one named when both are gone. Both are looked for in the
// packs only.
bool SlotSelectionScreen::campaignFilesPresent(int campaignId, std::string& missing)
{
    const std::string name = GameModeSettings::campaignName(campaignId);
    // An id without a name has no files to look for; the card then gets a text such as "campaign
    // 40" in place of a file name.
    if (name.empty()) {
        missing = "campaign " + std::to_string(campaignId);
        return false;
    }
    Kestra::FilesystemManager* files = Kestra::getBase()->filesystem;
    for (const char* extension : {".dsm", ".dist"}) {
        const std::string file = name + extension;
        if (!files || !files->open(file, Kestra::ModeRead, Kestra::SourcePack)) {
            missing = file;
            return false;
        }
    }
    return true;
}

std::wstring SlotSelectionScreen::missingFileText(const GameServices& services, const std::string& file)
{
    // The converted name is a temporary that lives until the whole expression ends, by which time
    // the text has been copied into the result.
    return message(services.texts, kMissingFileMessage, Kestra::wideFromUtf8(file).c_str());
}

// Does not read the save itself: the caller passes the result it already has. The text is written
// only on failure and only when asked for, so a caller may leave the pointer out.
bool SlotSelectionScreen::isPlayable(const GameServices& services, uint8_t slot, SavesManager::LoadResult file,
                                     std::wstring* why)
{
    const int id = services.settings.slotCampaignId(slot);
    std::string missing;
    // A missing campaign file is named: the save itself may be whole.
    if (id >= 0 && id < GameData::kCampaignTypeCount && !campaignFilesPresent(id, missing)) {
        if (why) {
            Kestra::FilesystemManager* files = Kestra::getBase()->filesystem;
            *why = missingFileText(services, files ? files->faultyFileName(missing) : missing);
        }
        return false;
    }
    // An id outside the known campaigns skipped the file test above and ends here, reported as a
    // damaged save.
    if (id < 0 || id >= GameData::kCampaignTypeCount || file != SavesManager::LoadResult::Ok) {
        if (why)
            *why = message(services.texts, kDamagedMessage);
        return false;
    }
    return true;
}

// The checks run in order, each with its own card and return: a row that no longer matches its
// file, a slot of another mode, an empty slot, then an unplayable save. Nothing of the session is
// changed until they have passed. After a card the slot stays chosen, so the next activation tries
// again.
void SlotSelectionScreen::play()
{
    GameModeSettings* settings = &services_.settings;
    const uint8_t slot = selected_;
    // The row as shown and the file as it is, read once.
    SavesManager::LoadResult file = SavesManager::LoadResult::Missing;
    // Also fills in the state of the slot's file, which isPlayable is given further down. It must
    // come before the campaign id is read, as it can change what the slot is said to hold.
    if (services_.saves.correctFromStamp(slot, &file)) {
        buttons[slot]->setText(slotText(services_, slot).c_str());
        showSlotCommands();
        showOkCard(services_.dialog, message(services_.texts, kSettingsCorrectedMessage, 1));
        return;
    }
    const int id = settings->slotCampaignId(slot);
    if (id != kEmpty && settings->slotCampaignMode(slot) != mode_) {
        const bool twoPlayers = settings->slotCampaignMode(slot) == GameModeSettings::kMultiCampaign;
        showOkCard(services_.dialog, message(services_.texts, twoPlayers ? TextId::Message::OpensWithTwoPlayers
                                                                         : TextId::Message::OpensWithOnePlayer));
        return;
    }
    if (id == kEmpty) {
        IGameState* setup = nullptr;
        if (mode_ == GameModeSettings::kLargeCampaign)
            setup = new LargeCampaignScreen(services_);
        else if (mode_ == GameModeSettings::kQuickCampaign)
            setup = new QuickCampaignScreen(services_);
        else if (mode_ == GameModeSettings::kMultiCampaign)
            setup = new MultiCampaignScreen(services_);
        // A mode other than the three has no set-up screen, and the activation then has no effect.
        if (!setup)
            return;
        // Set before the push, so the set-up screen already finds a new game and the slot it
        // belongs to.
        settings->setLoadingSave(false);
        settings->setCurrentSlot(slot);
        services_.stack.push(setup);
        return;
    }
    std::wstring why;
    if (!isPlayable(services_, slot, file, &why)) {
        showOkCard(services_.dialog, why);
        return;
    }
    // Only the quick campaign has a session kind of its own; campaign and two-player campaign
    // share the other.
    settings->setSessionKind(mode_ == GameModeSettings::kQuickCampaign ? GameModeSettings::kQuickCampaignSession
                                                                   : GameModeSettings::kCampaignSession);
    settings->loadSlot(slot, true);
    settings->setLoadingSave(true);
    settings->setCurrentSlot(slot);
    // The slot last played is marked on the next run, even one that never saves: a write refused
    // now (another copy holds the folder) goes with the next.
    (void)services_.saves.saveSettings();
    settings->setCampaignId(id);
    showLoadingNotice(services_);
    // From here selectSlot and moveMark refuse input and update carries the start on. If the map
    // screen comes back, enter sees this state and takes the banner down.
    loadState_ = NoticeShown;
    startPushed_ = false;
}

void SlotSelectionScreen::showLoadingNotice(const UiServices& services)
{
    services.busy.showText(kLoadingText,
                                            services.atlases.createSprite(AtlasesManager::kInterface, 16));
}

void SlotSelectionScreen::showSlotInfo()
{
    const GameModeSettings* settings = &services_.settings;
    const TextsManager* texts = &services_.texts;
    const uint8_t slot = markedSlot();
    // The card describes a slot only when the marked and the selected one agree. The test for
    // kNone comes first because 255 is no valid slot to ask the settings about.
    if (slot == kNone || slot != selected_ || settings->slotCampaignMode(slot) == GameModeSettings::kNoCampaignMode ||
        settings->slotCampaignId(slot) == kEmpty) {
        showOkCard(services_.dialog, message(services_.texts, TextId::Message::ChooseSavedGame));
        return;
    }
    const wchar_t* title = orEmpty(texts->campaignTitle(uint8_t(settings->slotCampaignId(slot))));
    const std::wstring modeText = texts->slotModeText(slot);
    const wchar_t* difficulty = orEmpty(texts->slotDifficultyText(slot));
    const std::wstring turn = slotTurnText(services_, slot);
    wchar_t buffer[kInfoLength];
    // A large campaign has one human nation to show; the other modes list two. The mode and turn
    // texts are held in strings above so that their characters stay valid for the call.
    if (settings->slotCampaignMode(slot) == GameModeSettings::kLargeCampaign)
        TextsManager::formatText(buffer, kInfoLength, L"%ls\n\t%ls: %ls\n%ls: %ls\n%ls: %ls\n%ls\n", title,
                                 orEmpty(texts->labelText(TextId::Label::Nation)),
                                 nationOfCode(services_.texts, settings->slotHumanNation(slot)),
                                 orEmpty(texts->labelText(TextId::Label::Mode)), modeText.c_str(),
                                 orEmpty(texts->labelText(TextId::Label::Difficulty)), difficulty, turn.c_str());
    else
        TextsManager::formatText(
            buffer, kInfoLength, L"%ls\n\t%ls %ls, %ls\n%ls: %ls\n%ls: %ls\n%ls\n", title,
            orEmpty(texts->labelText(TextId::Label::Nations)), nationOfCode(services_.texts, settings->slotHumanNation(slot)),
            nationOfCode(services_.texts, settings->slotSecondHumanNation(slot)), orEmpty(texts->labelText(TextId::Label::Mode)),
            modeText.c_str(), orEmpty(texts->labelText(TextId::Label::Difficulty)), difficulty, turn.c_str());
    showOkCard(services_.dialog, buffer);
}

std::wstring SlotSelectionScreen::slotTurnText(const GameServices& services, uint8_t slot)
{
    // The record counts elapsed years from 0 while turns are counted from 1: a save with 12 years
    // elapsed was made in turn 13.
    const int turn = services.settings.slot(slot).record.year + 1;
    const std::optional<int> year = slotYear(services, slot);
    if (!year)
        return message(services.texts, TextId::Message::SavedTurn, turn);
    return message(services.texts, TextId::Message::SavedTurnAndYear, turn, *year);
}

void SlotSelectionScreen::requestDelete()
{
    const uint8_t slot = markedSlot();
    if (slot == kNone || slot != selected_ || services_.settings.slotCampaignId(slot) == kEmpty) {
        showOkCard(services_.dialog, message(services_.texts, TextId::Message::ChooseSavedGame));
        return;
    }
    // From here on this array hides the message() helper of the same name, so the text is
    // formatted directly.
    wchar_t message[kInfoLength];
    services_.texts.formatMessage(message, kInfoLength, TextId::Message::DeleteSavedGame);
    // The question names the game it deletes, as its row does.
    services_.dialog.showCard({.text = std::wstring(message) + L"\n" + slotText(services_, slot),
                               .buttons = RUSureDialogRequest::OkAndCancel,
                               .onOk = [this] { deleteMarkedSlot(); },
                               .owner = this,
                               .okDestroysSave = true});
}

// Looks the marked slot up again when OK is pressed instead of keeping the number from the
// question.
void SlotSelectionScreen::deleteMarkedSlot()
{
    const uint8_t slot = markedSlot();
    if (slot == kNone)
        return;
    // Refused when the slot holds another game than the row showed; the row then shows it.
    if (const SavesManager::SaveResult deleted = services_.saves.clearSlot(slot); !deleted)
        showOkCard(services_.dialog, deleteFailedText(services_.texts, deleted));
    // Done after success and failure alike, so the row shows what the slot holds now. Emptying the
    // last used slot also greys Details and Delete through the call below.
    buttons[slot]->setText(slotText(services_, slot).c_str());
    showSlotCommands();
}
