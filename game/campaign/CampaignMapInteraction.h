// The campaign map's plain interaction: the selected hex, the clicks that select cities and armies,
// the interaction that takes the next click, spying on foreign armies and cycling through one's own.
#pragma once
#include "game/campaign/CampaignInteractionModes.h"
#include "game/campaign/CampaignMapScreenController.h"
#include "game/campaign/CampaignServices.h"
#include "game/campaign/CityInteractionMode.h"

#include <cstdint>
#include <vector>

class Army;
class CampaignMapScreen;
class HexNode;
class Player;

// The interaction with nothing selected for orders, and the switch between the interactions that
// take the map's clicks; the map screen owns it.
class CampaignMapInteraction : public CampaignInteractionMode, public CampaignInteractionsLogicsManager {
public:
    CampaignMapInteraction(CampaignMapScreen& screen, const CampaignServices& services);
    CampaignMapInteraction(const CampaignMapInteraction&) = delete;
    CampaignMapInteraction& operator=(const CampaignMapInteraction&) = delete;

    // The plain interaction's click: an own army is selected; a foreign army is remembered for
    // spying (a second left click peeks at a visible one or offers the mission on a hidden one, a
    // right click opens the spy menu); a city is selected.
    void onNodeClicked(HexNode* node, bool primary) override;
    void reset() override;
    // A click on the hex as the pointer gives it: the current interaction takes it, and a hex with
    // an army or a city becomes the selected one.
    void clickNode(HexNode* node, bool primary);
    void selectNodeAt(HexNode* node);
    // The interactions' switch.
    void resetInteraction(HexNode* node) override;
    void selectArmy(HexNode* node, bool peek, uint16_t value) override;
    void selectCity(HexNode* node, CitySelection selection) override;
    void openCity(HexNode* node) override;
    void chooseAttackPosition(const AttackPositionChoice& choice) override;
    void chooseActionPosition(uint16_t value, const std::vector<uint16_t>& hexes, Army* army) override;
    void selectNode(HexNode* node) override { selectNodeAt(node); }
    // The node under the screen point is scrolled to and clicked; false when there is none.
    bool focusNode(float x, float y);
    void scrollToAndSelect(uint16_t position);
    // Re-selects what the selected hex holds after the scene was rebuilt.
    void reselect();
    // Every interaction hands back to the plain one, the map's marks cleared.
    void backToPlain();
    // Forgets the interactions' state when the map goes.
    void clear();
    // The marked hexes of an army selection go.
    void resetArmySelection();

    // Cycling through the current player's armies and cities.
    void cycleArmy(bool next);
    void cycleCity(bool next);

    // Spy missions on the remembered foreign army (75 gold, success below 75) and on all armies of
    // its owner (500 gold, success below 60); the gold is checked again when the mission starts.
    void onSpyMissionResult();
    void spyOnAllArmies();
    void openSpiedArmy();
    // The remembered foreign army, while it is still on the map.
    Army* spyTarget() const;
    void forgetSpyTarget() { spyTarget_ = nullptr; }

    HexNode* selectedNode() const { return selectedNode_; }
    // The army of the army interaction, while it is the current one.
    Army* selectedArmy() const;
    // The army the player is giving orders to: the selected one, or the one choosing its next step
    // after a move.
    Army* orderedArmy() const;
    // The cursor the hover rules give over the node.
    uint8_t cursorFor(const HexNode& node) const;

    CampaignInteractionMode* currentInteraction() const { return currentInteraction_; }
    ArmyInteractionMode& armyInteraction() { return armyInteraction_; }
    CityInteractionMode& cityInteraction() { return cityInteraction_; }
    ActionPositionInteractionMode& actionPositionInteraction() { return actionPositionInteraction_; }
    AttackPositionInteractionMode& attackPositionInteraction() { return attackPositionInteraction_; }

private:
    // The hex holds an army, or else a city, of another nation than the current player's: only
    // such a hex, offered by a follow-up, is drawn as the target of an attack.
    bool holdsForeignTarget(const HexNode& node) const;

    void scrollToHex(uint16_t position);
    void spyMission(bool allArmies);
    void openSpyMenu(HexNode& node, Army& army, bool visible);
    Player* player() const;

    CampaignMapScreen& screen_;
    CampaignServices services_;
    HexNode* selectedNode_ = nullptr;
    Army* spyTarget_ = nullptr;
    ArmyInteractionMode armyInteraction_;
    CityInteractionMode cityInteraction_;
    AttackPositionInteractionMode attackPositionInteraction_;
    ActionPositionInteractionMode actionPositionInteraction_;
    CampaignInteractionMode* currentInteraction_;
};
