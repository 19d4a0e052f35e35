// The army registry, its map link and the unit-class tables.
#include "game/world/ArmiesManager.h"

#include "engine/core/GameRandom.h"
#include "game/ai/AIManager.h"
#include "game/campaign/CampaignMapMarkers.h"
#include "game/campaign/MapScroller.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TextsManager.h"
#include "game/world/Army.h"
#include "game/world/CostAlgorithm.h"
#include "game/world/HexMap.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"

#include <algorithm>

namespace {

// Waiting armies are placed within columns and rows 0 to 50.
constexpr int kPlacementLimit = 50;
constexpr int kPlacementTries = 1000;

}  // namespace

ArmiesManager::ArmiesManager() = default;
ArmiesManager::~ArmiesManager() { clear(); }

int ArmiesManager::unitClassOfType(int type)
{
    return GameData::unitClassOfType(type);
}

void ArmiesManager::adoptLoaded(std::map<int, std::vector<Army*>> nations, UnitStatsTable unitTypes)
{
    nations_ = std::move(nations);
    unitTypes_ = std::move(unitTypes);
    allArmies_.clear();
    for (const auto& [key, list] : nations_)
        allArmies_.insert(allArmies_.end(), list.begin(), list.end());
}

const UnitTypeStats* ArmiesManager::unitTypeStats(int type) const
{
    auto found = unitTypes_.find(type);
    return found == unitTypes_.end() ? nullptr : &found->second;
}

uint8_t ArmiesManager::movementOfClass(int unitClass)
{
    switch (unitClass) {
    case 0: case 4: return 8;
    case 1: return 6;
    case 2: case 3: return 12;
    default: return 255;
    }
}

int ArmiesManager::experienceTier(uint8_t experience)
{
    return experience >= 5 ? 2 : experience >= 2 ? 1 : 0;
}

void ArmiesManager::applyExperienceTier(UnitTypeStats& row, int tier)
{
    for (int step = 1; step <= tier; ++step) {
        if (step & 1) {
            ++row.meleeAttack;
            ++row.secondAttack;
            if (row.rangedAttack != 0)
                ++row.rangedAttack;
        } else {
            ++row.defence;
        }
    }
}

float ArmiesManager::unitValue(int type, int tier) const
{
    const UnitTypeStats* stats = unitTypeStats(type);
    if (!stats)
        return 0.0f;
    UnitTypeStats row = *stats;
    applyExperienceTier(row, tier);
    float value = float(row.meleeAttack) + float(row.secondAttack) + float(row.defence);
    if (row.ammunition != 0)
        value += float(row.rangedAttack) + float(row.range);
    return value;
}

Army* ArmiesManager::addArmy(std::unique_ptr<Army> army, uint16_t position, bool notify)
{
    Army* added = army.get();
    if (!added)
        return nullptr;
    added->setPosition(position);
    owned_.push_back(std::move(army));
    if (GameModeSettings::instance()->isSandboxMode() && added->arrivalCounter() < added->arrivalLimit()) {
        waitingArmies_.push_back(added);
        return added;
    }
    std::vector<Army*>& list = nations_[added->owner()];
    list.push_back(added);
    added->setName(TextsManager::ordinal(int(list.size())));
    allArmies_.push_back(added);
    placeOnMap(added);
    if (notify)
        AIManager::instance()->onArmyCreated(added);
    return added;
}

void ArmiesManager::placeOnMap(Army* army)
{
    if (!hexMap_)
        return;
    if (HexNode* node = hexMap_->nodeAtPos(army->position())) {
        node->attachRenderable(army);
        node->setArmy(army);
    }
}

void ArmiesManager::renameArmiesOf(int tribeKey)
{
    std::vector<Army*>& list = nations_[tribeKey];
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->setName(TextsManager::ordinal(int(i + 1)));
}

void ArmiesManager::removeArmy(Army* army)
{
    if (!army)
        return;
    if (lastFinishedFirstHuman_ == army)
        lastFinishedFirstHuman_ = nullptr;
    if (lastFinishedOthers_ == army)
        lastFinishedOthers_ = nullptr;
    if (HexNode* node = army->attachedNode()) {
        node->detachRenderable(army);
        if (node->army() == army)
            node->setArmy(nullptr);
    }
    auto inAll = std::find(allArmies_.begin(), allArmies_.end(), army);
    if (inAll == allArmies_.end())
        return;
    allArmies_.erase(inAll);
    std::vector<Army*>& list = nations_[army->owner()];
    list.erase(std::remove(list.begin(), list.end(), army), list.end());
    renameArmiesOf(army->owner());
    AIManager::instance()->onArmyRemoved(army);
    owned_.erase(std::remove_if(owned_.begin(), owned_.end(), [&](const auto& a) { return a.get() == army; }),
                 owned_.end());
    rankingSorted_ = false;
}

void ArmiesManager::deleteAllArmies()
{
    for (const auto& army : owned_)
        if (HexNode* node = army->attachedNode()) {
            node->detachRenderable(army.get());
            if (node->army() == army.get())
                node->setArmy(nullptr);
        }
    lastFinishedFirstHuman_ = nullptr;
    lastFinishedOthers_ = nullptr;
    allArmies_.clear();
    waitingArmies_.clear();
    for (auto& [key, list] : nations_)
        list.clear();
    owned_.clear();
}

void ArmiesManager::clear()
{
    deleteAllArmies();
    hexMap_ = nullptr;
    scroller_ = nullptr;
    strengthRanking_.clear();
    rankingSorted_ = false;
}

Army* ArmiesManager::armyAt(uint16_t position, int tribeKey) const
{
    if (tribeKey != kAnyOwner)
        if (auto list = nations_.find(tribeKey); list != nations_.end())
            for (Army* army : list->second)
                if (army->position() == position)
                    return army;
    for (Army* army : allArmies_)
        if (army->position() == position)
            return army;
    return nullptr;
}

const std::vector<Army*>& ArmiesManager::armiesOf(int tribeKey)
{
    return nations_[tribeKey];
}

bool ArmiesManager::hasArmyUnknownTo(int tribeKey, const Player* player)
{
    const std::vector<Army*>& list = armiesOf(tribeKey);
    return std::any_of(list.begin(), list.end(), [&](const Army* a) { return !a->isKnownTo(player); });
}

Army* ArmiesManager::lastFinishedArmy(int tribeKey) const
{
    const Player* first = PlayersManager::instance()->humanAt(0);
    return first && first->tribeKey() == tribeKey ? lastFinishedFirstHuman_ : lastFinishedOthers_;
}

void ArmiesManager::setLastFinishedArmy(int tribeKey, Army* army)
{
    const Player* first = PlayersManager::instance()->humanAt(0);
    (first && first->tribeKey() == tribeKey ? lastFinishedFirstHuman_ : lastFinishedOthers_) = army;
}

void ArmiesManager::setHexMap(HexMap* map, MapScroller* scroller)
{
    hexMap_ = map;
    scroller_ = scroller;
    linkArmiesToMap();
}

void ArmiesManager::linkArmiesToMap()
{
    for (Army* army : allArmies_)
        placeOnMap(army);
}

void ArmiesManager::unlinkArmiesFromMap()
{
    for (Army* army : allArmies_)
        if (HexNode* node = army->attachedNode()) {
            node->detachRenderable(army);
            if (node->army() == army)
                node->setArmy(nullptr);
        }
    hexMap_ = nullptr;
}

void ArmiesManager::moveArmy(Army* army, uint16_t position)
{
    if (!army)
        return;
    if (hexMap_) {
        const std::unique_ptr<CostAlgorithm> costs = hexMap_->createMovementCostAlg(*army);
        army->spendMovement(costs->costAt(position & 0xFF, position >> 8));
    }
    army->setPosition(position);
    if (hexMap_) {
        if (HexNode* node = army->attachedNode())
            node->detachRenderable(army);
        if (HexNode* node = hexMap_->nodeAtPos(position))
            node->attachRenderable(army);
    }
    if (scroller_ && hexMap_) {
        const MapPoint at = hexMap_->nodeScreenPosition(position);
        scroller_->scrollToPoint(at.x, at.y, army, false);
    }
}

void ArmiesManager::initStrengthRanking()
{
    strengthRanking_.clear();
    const PlayersManager* players = PlayersManager::instance();
    for (uint8_t id = 0; id < players->playerCount(); ++id)
        strengthRanking_.push_back(players->playerById(id));
    rankingSorted_ = false;
}

void ArmiesManager::processTurn(int tribeKey)
{
    CampaignMapMarkers* markers = hexMap_ ? hexMap_->overlay() : nullptr;
    auto refresh = [&](Army* army) {
        if (!markers || !hexMap_)
            return;
        if (HexNode* node = hexMap_->nodeAtPos(army->position()))
            markers->refreshMarker(*node);
    };
    for (Army* army : armiesOf(tribeKey)) {
        army->startTurn();
        refresh(army);
    }
    std::vector<Army*> arrived;
    for (Army* army : waitingArmies_) {
        if (army->owner() != tribeKey)
            continue;
        army->startTurn();
        refresh(army);
        if (army->flags() & Army::FlagArrived)
            arrived.push_back(army);
    }
    for (Army* army : arrived) {
        waitingArmies_.erase(std::remove(waitingArmies_.begin(), waitingArmies_.end(), army), waitingArmies_.end());
        int x = army->column(), y = army->row();
        for (int tries = 0; tries < kPlacementTries && armyAt(uint16_t(x | (y << 8)), kAnyOwner); ++tries) {
            const uint32_t draw = Kestra::GameRandom::next();
            const int step = int(draw % 3) - 1;
            int& coordinate = (draw & 1) ? y : x;
            if (coordinate + step >= 0 && coordinate + step <= kPlacementLimit)
                coordinate += step;
        }
        // The army is owned already: take it out of the owned list and add it again.
        auto owned = std::find_if(owned_.begin(), owned_.end(), [&](const auto& a) { return a.get() == army; });
        std::unique_ptr<Army> moving = std::move(*owned);
        owned_.erase(owned);
        addArmy(std::move(moving), uint16_t(x | (y << 8)), true);
    }
    rankingSorted_ = false;
}
