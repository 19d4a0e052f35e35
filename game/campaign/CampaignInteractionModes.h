// The interactions that take hex clicks while an army or a city is selected, or while the player
// picks a hex to act on after a move or for a new army.
#pragma once
#include "game/campaign/CampaignMapScreenController.h"
#include "game/campaign/CampaignServices.h"
#include "game/campaign/CityInteractionMode.h"
#include "game/data/Tribes.h"
#include "game/world/CampaignPathExplorer.h"
#include "generated/TextIds.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class Army;
class ArmyCommandsImpl;
class City;
class HexMap;
class HexNode;
class Player;

// An own army is selected: its reachable hexes are marked. A primary click carries out the
// obvious order on the clicked hex (move to a marked empty hex, split or view the army itself,
// merge with a neighbouring own army or city, attack a neighbouring foreign one); a secondary
// click opens a menu of the orders valid there. Each order is kept under its id until the next
// click or reset, so a menu row or card answered late runs nothing.
class ArmyInteractionMode : public CampaignInteractionMode {
public:
    enum ActionId : int {
        Split = 0,
        Reinforce = 1,
        MergeThroughScreen = 2,
        Attack = 3,
        MergeAll = 9,
        MoveAndWait = 11,
        View = 12,
        // The order of a menu row on another hex: what a primary click there would do.
        ClickOrder = 100,
    };
    // Menu texts: title, cancel, move, own army (merge, or view / split on the army itself),
    // reinforce, own city, attack.
    static constexpr TextId::Ui kMenuTitle = TextId::Ui::Army, kCancelText = TextId::Ui::Cancel,
                                kMoveText = TextId::Ui::Move, kOwnArmyText = TextId::Ui::Manage,
                                kReinforceText = TextId::Ui::Reinforce, kOwnCityText = TextId::Ui::JoinGarrison,
                                kAttackText = TextId::Ui::Attack;
    // Beside the reinforce row, and its tooltip: what reinforcing costs.
    static constexpr TextId::Ui kReinforceCostText = TextId::Ui::NoGold;
    static constexpr TextId::Label kReinforceLabel = TextId::Label::ReinforceCost;
    static constexpr TextId::Message kWarMessage = TextId::Message::DeclareWarOn;
    static constexpr TextId::Tutorial kSelectionHint = TextId::Tutorial::MovingArmies,
                                      kAttackHint = TextId::Tutorial::WarAndDiplomacy,
                                      kHiddenCityHint = TextId::Tutorial::UnknownCities;

    ArmyInteractionMode(CampaignInteractionsLogicsManager& logics, CampaignMapScreenController& controller,
                        const CampaignServices& services)
        : logics_(logics), controller_(controller), services_(services)
    {
    }
    // With openMenu the army's own menu opens at once.
    void setSelection(HexNode* node, HexMap* map, ArmyCommandsImpl* commands, const Player* player, bool openMenu);
    void onNodeClicked(HexNode* node, bool primary) override;
    void reset() override;
    // The hexes around the target the army may act on once there: foreign armies and cities
    // (computers' only in a co-operative game), own cities and the nation's other armies.
    std::vector<uint16_t> interactionList(uint16_t target) const;
    // The selected army walks to the empty hex; false when nothing was queued.
    bool moveTo(HexNode& target);
    // Runs the order kept under the id; nothing when the table no longer holds it.
    void runAction(int id);
    bool hasAction(int id) const { return actions_.count(id) != 0; }
    // The ids of the rows of the last menu opened, in order (the cancel row not included).
    const std::vector<int>& menuActions() const { return menuActions_; }
    HexNode* selectedNode() const { return selected_; }
    Army* army() const;

private:
    using Action = std::function<void()>;
    void clearSelection();
    void clearActions();
    // A menu at the clicked node: the rows (text, order id), then cancel.
    void openMenu(HexNode& at, const std::vector<std::pair<TextId::Ui, int>>& rows);
    void openOwnArmyMenu(HexNode& at, Army& own);
    int storeClickOrder(HexNode& target);
    void ownObjectOrder(HexNode& target);
    void merge(HexNode& target);
    void attackOrder(HexNode& target);
    void foreignCityView(HexNode& target);
    void storeMove(HexNode& target);
    // The own army's orders on itself.
    void storeSplit();
    void storeView();
    void storeReinforce();

    CampaignInteractionsLogicsManager& logics_;
    CampaignMapScreenController& controller_;
    CampaignServices services_;
    HexNode* selected_ = nullptr;
    HexNode* clicked_ = nullptr;
    HexMap* map_ = nullptr;
    ArmyCommandsImpl* commands_ = nullptr;
    const Player* player_ = nullptr;
    std::map<int, Action> actions_;
    std::vector<int> menuActions_;
};

// Choosing the hex an army approaches a target from: the offered hexes are marked and the first is
// selected. A click on one of them moves the army there and then attacks the target or, when the
// target is the army's own army or city, merges with it; a click elsewhere withdraws the offer and
// selects the army again.
class AttackPositionInteractionMode : public CampaignInteractionMode {
public:
    AttackPositionInteractionMode(CampaignInteractionsLogicsManager& logics, const CampaignServices& services)
        : logics_(logics), services_(services)
    {
    }
    void start(const AttackPositionChoice& choice, HexMap* map, ArmyCommandsImpl* commands);
    void onNodeClicked(HexNode* node, bool primary) override;
    void reset() override;
    const std::vector<uint16_t>& hexes() const { return hexes_; }

private:
    Army* movingArmy() const;
    void cleanUp();

    CampaignInteractionsLogicsManager& logics_;
    CampaignServices services_;
    AttackPositionChoice choice_;
    HexMap* map_ = nullptr;
    ArmyCommandsImpl* commands_ = nullptr;
    std::vector<uint16_t> hexes_;
    ReachedList reachable_;
};

// The follow-up after a move: the listed neighbours of the hex the army reached are marked. A
// click on an own army or city there merges the army into it (directly when everything fits,
// else through the management screen), one on a foreign army or city attacks it; a secondary
// click offers the same as a menu row (whose merge always uses the screen). Any other click ends
// the follow-up and selects what stands on the clicked hex.
class ActionPositionInteractionMode : public CampaignInteractionMode {
public:
    static constexpr TextId::Ui kMenuTitle = TextId::Ui::Army, kCancelText = TextId::Ui::Cancel,
                                kOwnCityText = TextId::Ui::JoinGarrison, kOwnArmyText = TextId::Ui::Manage,
                                kAttackText = TextId::Ui::Attack;

    ActionPositionInteractionMode(CampaignInteractionsLogicsManager& logics, const CampaignServices& services)
        : logics_(logics), services_(services)
    {
    }
    void start(uint16_t target, const std::vector<uint16_t>& hexes, Army* army, HexMap* map,
               ArmyCommandsImpl* commands);
    void onNodeClicked(HexNode* node, bool primary) override;
    void reset() override;
    // The human's all-done check, then the interaction of the clicked hex (or of the army's).
    // Once: a second end after the clean-up only hands back to the plain interaction.
    void endFollowUp();
    const std::vector<uint16_t>& hexes() const { return hexes_; }
    // The army that moved, while it is still in the game.
    Army* army() const { return movedArmy(); }
    // The order of the open menu's row: merge through the screen, or attack.
    void runMenuOrder();
    // The army and the target fit in one army of six (a recruit in production then waits for room).
    static bool fitsDirectly(const Army& army, const Army& target);

private:
    Army* movedArmy() const;
    void openMenu(HexNode& at, TextId::Ui text);
    void mergeInto(HexNode& node, bool throughScreen);
    void attack(HexNode& node);
    void cleanUp();

    CampaignInteractionsLogicsManager& logics_;
    CampaignServices services_;
    Army* army_ = nullptr;
    HexMap* map_ = nullptr;
    ArmyCommandsImpl* commands_ = nullptr;
    uint16_t target_ = 0;
    std::vector<uint16_t> hexes_;
    HexNode* clicked_ = nullptr;
    bool menuIsMerge_ = false;
};
