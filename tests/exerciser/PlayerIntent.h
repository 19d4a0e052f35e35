// The exerciser's player with a purpose: steps chosen at random from the seed among what a player would do on the screen shown (start a campaign, march on an enemy, attack, fight the battle or have it resolved, build, recruit, raise and place armies, save into another slot, deal with the other nations, end the turn), made as input through the same hands as the random base.
#pragma once
#include "tests/exerciser/RandomInput.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class BattleScreen;
class CampaignMapScreen;
class ContextMenuManager;
class Coverage;
class HexMap;
class IListItemCollection;
class Player;
class RUSureDialog;

namespace Exerciser {

// Looks at the screen once the input of the last step is spent and queues the next step with a
// purpose, or nothing: the random base then plays the next gesture. Every step is input queued on
// the InputMaker (a click where a widget or a hex shows, a key), never a call into the rules; its
// choices come from the InputMaker's random numbers, so a seed plays the same game again.
class PlayerIntent {
public:
    PlayerIntent(InputMaker& input, Coverage& coverage) : input(input), coverage(coverage) {}

    // True when a step was queued.
    bool plan();

    // The goals the run must reach (Coverage::notReached's names, separated by commas): until
    // each is reached the steps lean toward those not yet reached, still chosen with the seed's
    // numbers and made as input, so any seed reaches them however the screens change.
    void aimAt(const std::string& goals) { goals_ = goals; }

private:
    bool answerCard(RUSureDialog& dialog);
    bool chooseMenuRow(ContextMenuManager& menus);
    bool onMap(CampaignMapScreen& map);
    bool placing(CampaignMapScreen& map);
    // A march or an attack by an army of the player's; on the other human's armies and cities
    // only when rivalOnly.
    bool moveOrAttack(CampaignMapScreen& map, Player& player, bool rivalOnly);
    // A step on the map toward a goal not reached yet; false when none fits now.
    bool towardGoal(CampaignMapScreen& map, Player& player);
    bool menuButton(CampaignMapScreen& map, uint8_t index, const std::string& name);
    bool endTurn(CampaignMapScreen& map);
    bool saveIntoAnotherSlot(CampaignMapScreen& map);
    // A city of the player's on the screen (with a garrison when asked), or none when the keys
    // bring one into view first.
    std::optional<Point> cityShown(CampaignMapScreen& map, const Player& player, bool withGarrison);
    // A city of the player's, on the screen, with its orders opened (rows wanted: those given).
    bool cityOrders(CampaignMapScreen& map, Player& player, std::vector<std::wstring> rows);
    // The first goal not reached yet ("" for none).
    std::string goal() const;
    // The goal is one of the run's, not reached yet.
    bool stillToReach(const std::string& name) const;
    bool inBattle(BattleScreen& battle);
    bool onSlots();
    bool onListScreen(IListItemCollection& rows, int preferred);
    bool clickBar();

    // Queues a click on the widget by its hit test (camera units); false when it shows nowhere.
    bool clickOn(const std::function<bool(float, float)>& hit, long button = kLeftButton);
    // The pixel of a hex's middle, when it shows in the view and no panel covers it.
    std::optional<Point> hexPoint(CampaignMapScreen& map, uint16_t position) const;
    // A person's pause before acting on what just came up: a card or menu takes nothing sooner.
    void settle() { input.pause(31 + input.below(5)); }
    // A look at the screen before a step that opens nothing to read.
    void glance() { input.pause(2 + input.below(5)); }
    bool chance(int percent) { return input.below(100) < percent; }
    void order(const std::string& name);

    InputMaker& input;
    Coverage& coverage;
    // Menu rows the last step was after, by caption (the first found is chosen).
    std::vector<std::wstring> wantedRows;
    // The Save menu's row the last step was after (-1: none).
    int wantedSlot = -1;
    std::string goals_;
    // Two humans at the machine against each other: this turn's marches and attacks are on the
    // other human (chosen again each turn), and the player whose turn it was last.
    bool rivalry = false;
    const Player* turnOf = nullptr;
    int turnNumber = -1;
    // The placing goal has raised an army in this turn.
    bool placingTried = false;
    // The screen on top when the last step was planned, and how many steps it has taken there.
    std::string lastTop;
    int stepsHere = 0;
};

}  // namespace Exerciser
