// The campaign action queue and the turn and move actions.
#include "game/campaign/CampaignAction.h"

#include "game/ai/AIManager.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/CampaignMapScreenController.h"
#include "game/campaign/MapScroller.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/ArmyCommands.h"
#include "game/world/CampaignRules.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/MapOverlay.h"
#include "game/world/PlayersManager.h"

#include <algorithm>

// Runs the campaign's queued actions one at a time, at most one step of the front action per pump.
// An action's execute is called again on later pumps until it returns true; after that isFinished
// is asked until the action can be dropped. Actions hold plain pointers to armies and cities that
// may vanish while they wait, so they look these up in the managers before using them. The
// player's follow-up screens are opened through the controller, and the attack and merge actions
// also bring the map up to date themselves.
void ActionQueue::pump()
{
    if (actions_.empty())
        return;
    ai_.setWorldIdle(false);
    CampaignAction& front = *actions_.front();
    if (!front.started) {
        // Even an action that is done at once takes two pumps: this one runs it and the next
        // removes it.
        front.started = front.execute();
        return;
    }
    if (!front.isFinished())
        return;
    actions_.pop_front();
    // The AI is told only when the last action has gone, not between two queued ones.
    if (actions_.empty())
        ai_.markReady(AIManager::kReadyQueueDrained);
}

bool ActionQueue::holdsEndOfTurn() const
{
    return std::any_of(actions_.begin(), actions_.end(), [](const auto& a) { return a->endsTurn(); });
}

bool isRegisteredArmy(const WorldServices& world, const Army* army)
{
    const std::vector<Army*>& armies = world.armies.allArmies();
    // Only addresses are compared and the army is not read, so the question may be asked about one
    // that has been deleted.
    return army && std::find(armies.begin(), armies.end(), army) != armies.end();
}

bool isLiveArmy(const WorldServices& world, const Army* army)
{
    if (!army)
        return false;
    if (isRegisteredArmy(world, army))
        return true;
    const std::vector<City*>& cities = world.cities.allCities();
    // A garrison is part of its city, so it is recognised by its address there. Merges need this,
    // as either side may be a garrison.
    return std::any_of(cities.begin(), cities.end(), [army](const City* c) { return &c->garrison() == army; });
}

namespace {

bool adjacentHexes(const HexMap& map, uint16_t a, uint16_t b)
{
    const std::vector<uint16_t> list = map.neighbours(a);
    return std::find(list.begin(), list.end(), b) != list.end();
}

}  // namespace

bool EndTurnAction::execute()
{
    turns_.runEndTurn();
    return true;
}

bool AutoSaveAction::execute()
{
    turns_.autoSave();
    return true;
}

bool MoveArmyAction::execute()
{
    if (isRegisteredArmy(services_, army_))
        map_.moveArmyAlongPath(army_, path_);
    return true;
}

// This asks whether any army is moving on the map, so a move skipped for a missing army ends on
// the next pump.
bool MoveArmyAction::isFinished() { return map_.movingArmy() == nullptr; }

bool AttackAction::execute()
{
    if (!isRegisteredArmy(services_, attacker_))
        return true;
    const GameData::TribeKey attackerKey = attacker_->owner();
    const bool attackerHuman = services_.players.isHumanKey(attackerKey);
    const MapPoint at = map_.nodeScreenPosition(target_);
    // The first call only scrolls to the target and returns false; the pump then calls again, and
    // the attacker is looked up anew before the attack is resolved.
    if (!scrolled_) {
        if (scroller_)
            scroller_->scrollToPoint(at.x, at.y, nullptr, attackerHuman);
        scrolled_ = true;
        return false;
    }
    // The movement is spent before the target is examined, so an attack dropped because the hex is
    // not adjacent costs it too.
    attacker_->clearMovementLeft();
    const uint16_t attackerHex = attacker_->position();
    HexNode* node = map_.nodeAtPos(target_);
    if (!node || !adjacentHexes(map_, attackerHex, target_))
        return true;
    bool humanInvolved = attackerHuman;
    Army* defender = nullptr;
    City* city = node->city();
    // A city of the attacker's own side is neither a defender nor a prize.
    if (city && city->ownerKey() == attackerKey)
        city = nullptr;
    // A hostile field army on the hex is fought before the city's garrison. The city is not
    // captured by this action in either case, since a fight returns before the capture below.
    if (Army* there = node->army(); there && !there->isGarrison() && there->owner() != attackerKey)
        defender = there;
    else if (city && !city->isGarrisonEmpty())
        defender = &city->garrison();
    if (defender) {
        humanInvolved = humanInvolved || services_.players.isHumanKey(defender->owner());
        controller_.enterAttackMode(attacker_, defender, node);
        // The attack may have removed the attacker: only its stored hex is used from here.
        const MapPoint from = map_.nodeScreenPosition(attackerHex);
        if (scroller_)
            scroller_->scrollToPoint(from.x, from.y, nullptr, humanInvolved);
        return true;
    }
    if (!city)
        return true;
    // The former owner is read before the capture, as the notices and the elimination check after
    // it still need it.
    const GameData::TribeKey formerOwner = city->ownerKey();
    humanInvolved = humanInvolved || services_.players.isHumanKey(formerOwner);
    if (!attackerHuman && services_.players.isHumanKey(formerOwner))
        screen_.announceAttack(attackerKey, formerOwner, city, CampaignMapScreen::AttackNotice::CityTaken);
    services_.cities.captureCity(attacker_, city);
    if (attackerHuman)
        screen_.announceCapture(attackerKey, formerOwner, *city);
    if (scroller_)
        scroller_->scrollToPoint(at.x, at.y, nullptr, humanInvolved);
    node->updateScreenPosition(map_.scrollOffset());
    if (CampaignRules* rules = screen_.rules())
        rules->checkElimination(attackerKey, formerOwner, &screen_.turns());
    if (MapOverlay* markers = map_.overlay())
        markers->refreshMarker(*node);
    return true;
}

bool MergeAction::execute()
{
    if (!isLiveArmy(services_, source_) || !isLiveArmy(services_, target_) || source_ == target_)
        return true;
    if (!direct_) {
        controller_.enterMergeArmiesMode(source_, target_, value_);
        return true;
    }
    // A direct merge is all or nothing: one unit over the limit and both armies stay as they are.
    if (source_->unitCount() + target_->unitCount() > ArmyCommands::kMaxUnits) {
        controller_.enterDefaultMode();
        return true;
    }
    for (auto& unit : source_->releaseUnits()) {
        unit->owner = target_->owner();
        target_->addUnit(std::move(unit), false);
    }
    // An emptied garrison stays with its city; an emptied field army is removed, and source_ is
    // not used after that.
    if (!source_->isGarrison())
        services_.armies.removeArmy(source_);
    target_->clearMovementLeft();
    target_->finishTurn();
    HexNode* node = map_.nodeAtPos(target_->position());
    if (node && map_.overlay())
        map_.overlay()->refreshMarker(*node);
    controller_.refreshMinimap();
    controller_.refreshNodeInfo();
    if (City* city = node ? node->city() : nullptr) {
        city->notifyMapChanged();
        city->setFlag(City::FlagGarrisonFresh, false);
    }
    controller_.enterDefaultMode();
    return true;
}

bool GoToGarrisonAction::execute()
{
    const std::vector<City*>& cities = services_.cities.allCities();
    // The city is searched for by address before its garrison is touched; if it is not listed, the
    // action simply ends.
    if (std::find(cities.begin(), cities.end(), city_) == cities.end())
        return true;
    if (peek_)
        controller_.enterPeekArmiesModeWith(&city_->garrison(), 1);
    else
        controller_.enterSplitArmiesMode(&city_->garrison(), 1);
    return true;
}

bool SetCityModeAction::execute()
{
    const std::vector<City*>& cities = services_.cities.allCities();
    if (std::find(cities.begin(), cities.end(), city_) != cities.end())
        controller_.enterCityManagementMode(city_, value_);
    return true;
}

bool Wait4DecisionAction::execute()
{
    if (!isRegisteredArmy(services_, army_))
        return true;
    // With hexes to act on, the choice among them is opened. Without any, a computer player's army
    // needs nothing more, while a human's is selected again and the player is checked for
    // remaining orders.
    if (!hexes_.empty()) {
        logics_.chooseActionPosition(value_, hexes_, army_);
        return true;
    }
    PlayersManager& players = services_.players;
    if (!players.isHumanKey(army_->owner()))
        return true;
    const int owner = army_->owner();
    // The army stays selected where it stopped, its reach marked; no menu opens under the pointer.
    logics_.selectArmy(&blankHexNode(), false, 0);
    players.checkNothingLeftToDo(players.playerByKey(GameData::TribeKey(owner)));
    return true;
}

HexNode& blankHexNode()
{
    // One node without a map is made on first use and shared by all callers, so its address stays
    // valid after the call and a change to it would be seen by everyone.
    static HexNode blank(nullptr, MapPoint{}, kBlankHexPosition);
    return blank;
}
