// The interactions that take hex clicks while an army or a city is selected, or while the player
// picks a hex to act on after a move or for a new army.
#pragma once
#include "game/campaign/CampaignMapScreenController.h"
#include "game/campaign/CityInteractionMode.h"

#include <cstdint>
#include <vector>

class Army;
class ArmyCommandsImpl;
class HexMap;
class HexNode;
class Player;

// An own army is selected: its reachable hexes are marked; a primary click on a marked empty hex
// walks it there (then the player decides what it does next), one on the army itself splits or
// views it; any other click on another hex hands the selection back to the plain interaction,
// which takes the click.
class ArmyInteractionMode : public CampaignInteractionMode {
public:
    ArmyInteractionMode(CampaignInteractionsLogicsManager& logics, CampaignMapScreenController& controller,
                        CampaignInteractionMode& plain)
        : logics_(logics), controller_(controller), plain_(plain)
    {
    }
    void setSelection(HexNode* node, HexMap* map, ArmyCommandsImpl* commands, const Player* player, bool openMenu);
    void onNodeClicked(HexNode* node, bool primary) override;
    void reset() override;
    // The hexes around the target the army may act on once there: foreign armies and cities
    // (computers' only in a co-operative game), own cities and the nation's other armies.
    std::vector<uint16_t> interactionList(uint16_t target) const;
    // The selected army walks to the empty hex; false when nothing was queued.
    bool moveTo(HexNode& target);
    HexNode* selectedNode() const { return selected_; }
    Army* army() const;

private:
    void clearSelection();

    CampaignInteractionsLogicsManager& logics_;
    CampaignMapScreenController& controller_;
    CampaignInteractionMode& plain_;
    HexNode* selected_ = nullptr;
    HexNode* clicked_ = nullptr;
    HexMap* map_ = nullptr;
    ArmyCommandsImpl* commands_ = nullptr;
    const Player* player_ = nullptr;
};

// Choosing where a split or raised army attacks from: handed back to the plain interaction.
class AttackPositionInteractionMode : public CampaignInteractionMode {
public:
    explicit AttackPositionInteractionMode(CampaignInteractionsLogicsManager& logics) : logics_(logics) {}
    void onNodeClicked(HexNode* node, bool primary) override;
    void reset() override;

private:
    CampaignInteractionsLogicsManager& logics_;
};

// The follow-up after a move. For now it ends at once: the human's all-done check, then the
// interaction of the army's own hex (the army again, or the plain one).
class ActionPositionInteractionMode : public CampaignInteractionMode {
public:
    explicit ActionPositionInteractionMode(CampaignInteractionsLogicsManager& logics) : logics_(logics) {}
    void start(uint16_t value, const std::vector<uint16_t>& hexes, Army* army, HexMap* map);
    void onNodeClicked(HexNode* node, bool primary) override;
    void reset() override;
    void endFollowUp();

private:
    CampaignInteractionsLogicsManager& logics_;
    Army* army_ = nullptr;
    HexMap* map_ = nullptr;
    HexNode* clicked_ = nullptr;
};
