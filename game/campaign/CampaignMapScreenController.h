// What the campaign map offers its modes, actions and interactions: the controller (the screen)
// that switches screen modes and queues actions, the logics manager (the map's plain interaction)
// that switches the interaction mode, and the interaction mode that receives clicks on hexes.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class Army;
class CampaignAction;
class City;
class HexNode;

class CampaignMapScreenController {
public:
    virtual ~CampaignMapScreenController() = default;
    // The default mode with the plain interaction.
    virtual void enterDefaultMode() = 0;
    virtual void enterSplitArmiesMode(Army* army, uint8_t fromCity) = 0;
    virtual void enterPeekArmiesMode(Army* army) = 0;
    virtual void enterPeekArmiesModeWith(Army* army, uint8_t fromCity) = 0;
    virtual void enterMergeArmiesMode(Army* first, Army* second, uint8_t garrison) = 0;
    // The new army is the positioning mode's until it is placed or its units go back. False when
    // no neighbour was free: the units went back at once and the army is gone.
    virtual bool enterArmyPositioningMode(std::unique_ptr<Army> army, uint16_t origin) = 0;
    virtual void enterAttackMode(Army* attacker, Army* defender, HexNode* node) = 0;
    virtual void enterCityManagementMode(City* city, uint8_t viewOnly) = 0;
    // The node under the screen point is scrolled to and clicked; false when there is none.
    virtual bool focusNode(float x, float y) = 0;
    virtual void queueAction(std::unique_ptr<CampaignAction> action) = 0;
    virtual void selectNode(HexNode* node) = 0;
    virtual void scrollToAndSelect(uint16_t position) = 0;
    virtual void refreshMinimap() = 0;
    virtual void refreshNodeInfo() = 0;
};

class CampaignInteractionMode {
public:
    virtual ~CampaignInteractionMode() = default;
    virtual void onNodeClicked(HexNode* node, bool primary) = 0;
    // Back to the plain interaction.
    virtual void reset() = 0;
};

// How a city is selected: whether the player sees a foreign city, whether the menu offers spying
// on it, whether the menu opens at once.
struct CitySelection {
    bool visible = false;
    bool offerSpying = false;
    bool openMenu = false;
};

// Choosing the hex an army approaches a target from: the hexes offered (the first list, or the
// second), the target's hex among the targets, the army, and whether a merge with the target moves
// the units without the management screen.
struct AttackPositionChoice {
    bool useSecondList = false;
    std::vector<uint16_t> firstList;
    std::vector<uint16_t> secondList;
    std::vector<uint16_t> targets;
    uint16_t target = 0;
    Army* army = nullptr;
    bool mergeAll = false;
};

class CampaignInteractionsLogicsManager {
public:
    virtual ~CampaignInteractionsLogicsManager() = default;
    // The plain interaction again; a given node is then clicked with the secondary button.
    virtual void resetInteraction(HexNode* node) = 0;
    // The army interaction on the node (a blank node: on the selected hex when it holds an army);
    // with peek, the spy screen for the node's army.
    virtual void selectArmy(HexNode* node, bool peek, uint16_t value) = 0;
    virtual void selectCity(HexNode* node, CitySelection selection) = 0;
    virtual void openCity(HexNode* node) = 0;
    // The army approaches its target from one of the offered hexes, then attacks it or merges with it.
    virtual void chooseAttackPosition(const AttackPositionChoice& choice) = 0;
    // The follow-up after a move: the army may act on one of the hexes.
    virtual void chooseActionPosition(uint16_t value, const std::vector<uint16_t>& hexes, Army* army) = 0;
    virtual void selectNode(HexNode* node) = 0;
};
