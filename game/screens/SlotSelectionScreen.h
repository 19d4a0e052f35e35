// The save slot screen: six slots of one campaign mode, to start a new campaign in an empty one or
// continue the campaign kept in a used one; a slot can be described or emptied.
#pragma once
#include "game/campaign/CampaignServices.h"
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/IGameState.h"
#include "game/saves/SavesManager.h"
#include "game/framework/SpritePanel.h"
#include "game/ui/MenuButton.h"
#include "game/ui/MenuWidgetGroup.h"
#include "generated/TextIds.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

// Modes: 1 campaign, 2 quick campaign, 3 two-player campaign. The selected slot (at first the slot
// last played or saved when it holds a game of the screen's mode, else the first that does, else
// slot 0; kept while the screen is left for another) is the one drawn marked, from the moment the screen
// is shown, and the one Details and Delete take; the focus rests on it whenever the pointer is off
// the slots. The keys act on that slot wherever the pointer rests: the direction keys move the
// mark, Enter or Space activates the slot drawn marked. An activation of a used slot chooses it
// (it becomes the selected slot), and the next activation of the same slot plays it: the first
// activation after the screen is shown only chooses, even the slot marked from the start, and so
// does the first Enter after the mark has moved. An empty slot plays at once. A slot of another
// mode is not played: a card says where it opens. Before "Loading..." a used slot is checked: a
// campaign the game knows and its map files in the archives (a card names the missing file), and
// a slot file that holds together (a card says the save is damaged); the screen then stays. While
// every slot is empty, Details and Delete are greyed and take no click. The
// rows are the slot files' stamps as they stand when the screen is shown (SavesManager::refreshSlots).
// On entering, a card tells of a damaged "settings.sav" that the start of the run found and set
// aside, and of a "saves.lock" the game could not lock that it set aside (at the start or since);
// a row whose file holds another game when it is played than when it was shown (another copy of
// the game saved there since) shows that game, says so and waits for the next click.
class SlotSelectionScreen : public IGameState {
public:
    static constexpr int kSlotCount = 6;
    static constexpr float kSlotTops[kSlotCount] = {50, 92, 134, 176, 218, 260};
    static constexpr uint8_t kNone = 255;
    static constexpr const wchar_t* kLoadingText = L"Loading...";
    // Messages: a damaged save, a missing campaign file, and a row described anew from its stamp as
    // it is played (the notices of a damaged "settings.sav" or "saves.lock" are the save service's).
    static constexpr TextId::Message kDamagedMessage = TextId::Message::SavedGameDamaged,
                                     kMissingFileMessage = TextId::Message::CampaignFileMissing,
                                     kSettingsCorrectedMessage = TextId::Message::SlotListCorrected;
    enum LoadState : uint8_t { Idle = 0, NoticeShown = 1, Starting = 2 };

    // Sets the game's campaign mode at once.
    SlotSelectionScreen(const CampaignServices& services, int mode);
    ~SlotSelectionScreen() override;

    void create() override;
    void destroy() override;
    // The bar (details, delete, back), hot seat off in mode 1, the slots' texts, the selected slot
    // marked with the focus on it, the title.
    void enter() override;
    void leave() override;
    // Nothing while a context menu is open.
    void handleInput() override;
    void render() override;
    // "Loading..." drawn for one frame, then the campaign map is pushed, once.
    void update() override;

    // A slot's activation: select and mark it, or play it when it is empty or was chosen by the
    // activation before.
    void selectSlot(uint8_t slot);
    // Plays the selected slot; a game of another mode's list is not played, and a card says where
    // it opens.
    void play();
    // The OK card with the selected slot's description (its turn and year among it), when it is
    // the marked slot and used; otherwise ChooseSavedGame.
    void showSlotInfo();
    // The delete question for the marked slot, when it is selected and used; otherwise
    // ChooseSavedGame.
    void requestDelete();
    // SavedTurnAndYear: the turn the slot was saved in and its year by the campaign's calendar
    // (SavedTurn, the turn alone, when the campaign's map cannot be read).
    static std::wstring slotTurnText(const GameServices& services, uint8_t slot);
    // Empties the marked slot's description and rewrites "settings.sav"; a failed write is said.
    void deleteMarkedSlot();
    // The busy banner with "Loading..." and the spinning icon.
    static void showLoadingNotice(const UiServices& services);
    // Whether a used slot can be continued: a known campaign with its map files and a slot file
    // that holds together (`file`, as SavesManager::correctFromStamp finds it); otherwise the card
    // that says why.
    static bool isPlayable(const GameServices& services, uint8_t slot, SavesManager::LoadResult file,
                           std::wstring* why = nullptr);
    // Whether the archives hold a campaign's ".dsm" and ".dist"; the missing file's name is put in
    // `missing` otherwise.
    static bool campaignFilesPresent(int campaignId, std::string& missing);
    // Message 75 naming a missing campaign file.
    static std::wstring missingFileText(const GameServices& services, const std::string& file);
    // The card of a damaged "settings.sav", when the start of the run found one (once).
    static void showSettingsNotice(const UiServices& services);
    // The text of a slot's button: its campaign, and for a used slot its year and, unless it is a
    // copy saved by hand, "(Autosave)".
    static std::wstring slotText(const GameServices& services, uint8_t slot);
    // A used slot's year by its campaign's calendar; none when the campaign's map cannot be read.
    static std::optional<int> slotYear(const GameServices& services, uint8_t slot);

    int mode() const { return mode_; }
    uint8_t loadState() const { return loadState_; }
    uint8_t selectedSlot() const { return selected_; }
    // The first marked slot, or kNone.
    uint8_t markedSlot() const;
    MenuButton* button(int slot) const { return buttons[size_t(slot)].get(); }
    MenuWidgetGroup* group() const { return group_.get(); }
    Kestra::Graphics2D::String2D* title() const { return title_.get(); }

    // The slot a new screen starts with selected: the slot last played (kept across runs) when it
    // holds a game of `mode`, else the first slot that does, else slot 0.
    static uint8_t firstChosen(const GameModeSettings& settings, int mode);

private:
    // Details and Delete on while a slot holds a game, greyed and off while every slot is empty.
    void showSlotCommands();
    // The marker and the focus's home on the selected slot only.
    void markSelected();
    // The mark (the selected slot, not yet chosen) and the focus step slots on, round the six.
    void moveMark(int step);

    CampaignServices services_;
    int mode_;
    std::unique_ptr<SpritePanel> background;
    uint8_t loadState_ = Idle;
    uint8_t selected_ = 0;
    // The selected slot was chosen by an activation since the screen was last shown.
    bool chosen_ = false;
    bool startPushed_ = false;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> title_;
    std::array<std::unique_ptr<MenuButton>, kSlotCount> buttons;
    std::unique_ptr<MenuWidgetGroup> group_;
};
