// Computer players: the save record of their cooldowns, peace-offer turns and city planners.
#include "game/ai/AIPlayer.h"

#include "engine/core/GameRandom.h"
#include "game/ai/BuildOrderTable.h"
#include "game/framework/TuningParams.h"
#include "game/world/Army.h"
#include "game/world/CampaignRules.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/PlayersManager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>

namespace {

// Takes the float's raw bits because the record's field check works on bits; the two saved planner
// weights are declared with the same 0 to 1 check.
bool isWeight(float w) { return BitRecord::floatWithin<0, 1>(std::bit_cast<uint32_t>(w)); }

}  // namespace

AIPlayer::AIPlayer(const AIServices& services, GameData::PlayerId id, GameData::TribeKey tribeKey)
    : Player(id, tribeKey), services_(services), cityAIManager_(this, services)
{
    // The lambda keeps this player's address and looks up the humans each time it is called, so
    // the answer follows the current state of the world.
    cityAIManager_.setStrikeCheck(
        [this] { return findStrikeTarget(services_.players.humanPlayers()).second != nullptr; });
}

void AIPlayer::initForCampaign(HexMap* map, CampaignRules* rules)
{
    hexMap_ = map;
    rules_ = rules;
    // Sized for this campaign's registry; AIManager releases them when a campaign ends.
    if (!targetRegistriesReady())
        initTargetRegistries(services_.players);
    groupWaitDone_ = 0;
    clearTurnLists();
    threatArmies_.clear();
    // All cooldowns start at 0, which cooldownOver reads as run out.
    warCooldown_.assign(services_.players.playerCount(), 0);
    aggression_.assign(services_.players.playerCount(), 0.0f);
    neighbours_.clear();
    // What the last bookkeeping found went with the lists just emptied.
    forgetBookkeeping();
    phase_ = 0;
    turnActive_ = 0;
    pendingOrderArmy_ = nullptr;
    pendingOrderHex_ = 0xFFFF;
    cityAIManager_.init(rules);
    peaceOfferTurn_[0] = peaceOfferTurn_[1] = 0;
}

AIPlayer::WorkingState AIPlayer::workingState() const
{
    WorkingState state;
    state.aggression = aggression_;
    // Neighbours are kept as ids, since pointers would mean nothing once the registry is rebuilt.
    for (const Player* neighbour : neighbours_)
        state.neighbours.push_back(neighbour->id());
    return state;
}

bool AIPlayer::restoreWorkingState(const WorkingState& state)
{
    const PlayersManager& players = services_.players;
    // Ids are resolved into a local list first, so an unknown one returns before any member has
    // been touched.
    std::vector<Player*> neighbours;
    for (uint8_t id : state.neighbours) {
        Player* neighbour = players.playerById(GameData::PlayerId(id));
        if (!neighbour)
            return false;
        neighbours.push_back(neighbour);
    }
    aggression_ = state.aggression;
    neighbours_ = std::move(neighbours);
    // Clearing the noted inputs makes the next phase 3 compute afresh instead of matching them
    // against lists that were just replaced.
    forgetBookkeeping();
    return true;
}

uint16_t AIPlayer::turnCount() const { return rules_ ? rules_->yearsElapsed() : 0; }

void AIPlayer::startWarCooldown(uint8_t id)
{
    const TuningParams& tuning = TuningParams::current();
    // At least 1, because the draw below is taken modulo this value.
    const uint32_t spread = std::max<uint32_t>(1, tuning.warCooldownSpread);
    if (id >= warCooldown_.size())
        warCooldown_.resize(size_t(id) + 1, 0);
    // With base 8 and spread 5, a draw of 13 gives 8 + 13 % 5 = 11. The save record has 4 bits per
    // cooldown, so base + spread - 1 has to stay at 15 or below.
    warCooldown_[id] = uint8_t(tuning.warCooldownBase + Kestra::GameRandom::next() % spread);
    clearPeaceOffer(id);
}

void AIPlayer::clearPeaceOffer(uint8_t id) { setPeaceOfferTurn(id, 0); }

void AIPlayer::notePeaceAccepted(uint8_t id) { setPeaceOfferTurn(id, TuningParams::current().DIP_HUMAN_PEACE_OFFER_OFFSET); }

void AIPlayer::setPeaceOfferTurn(uint8_t id, uint16_t turn)
{
    // There are two slots, for human indexes 0 and 1; a higher index is ignored here and reads as
    // 0 in peaceOfferTurn.
    const uint8_t index = services_.players.humanIndexOfId(id);
    if (index < 2)
        peaceOfferTurn_[index] = turn;
}

bool AIPlayer::hasPeaceOffer(uint8_t id) const
{
    return peaceOfferTurn(services_.players.humanIndexOfId(id)) != 0;
}

uint16_t AIPlayer::peaceOfferDeadline(uint8_t human) const
{
    const uint16_t t = peaceOfferTurn(services_.players.humanIndexOfId(human));
    if (t == 0)
        return 0;
    // A "params.cfg" offset of 0 counts as 1.
    const uint32_t offset = std::max<uint32_t>(1, TuningParams::current().DIP_HUMAN_PEACE_OFFER_OFFSET);
    const uint32_t cities = uint32_t(services_.cities.allCities().size());
    // The result lies between t and t + offset - 1. For t = 20, id 3, 10 cities and an offset of
    // 5, (20 + 3 + 10) % 5 = 3 gives turn 23. The city count is the whole map's, so the deadline
    // can shift if that number changes.
    return uint16_t(t + (t + id() + cities) % offset);
}

void AIPlayer::onArmyCreated(Army* army)
{
    if (army && army->ownerIndex() == id())
        noteArmyStrength(*army);
}

void AIPlayer::onArmyRemoved(Army* army)
{
    // Done whoever owned the army, because this player's lists may also hold it as a target.
    // During the turn, phase 2 then rebuilds the plans that were made with it.
    forgetRemovedArmy(army);
    if (turnActive_)
        phase_ = 2;
}

void AIPlayer::onCityOwnerChanged(City* city, uint8_t previousOwnerId)
{
    if (!services_.players.isAlive(this)) {
        cityAIManager_.deleteAllPlanners();
        return;
    }
    // The city already has its new owner when this runs, so the loss is recognised by the previous
    // id and the gain by the current one.
    if (previousOwnerId == id())
        cityAIManager_.removePlanner(city);
    else if (city && city->ownerIndex() == id())
        cityAIManager_.addPlanner(city);
    if (!turnActive_)
        return;
    if (CityTarget* target = city ? findCityTarget(*city, id()) : nullptr) {
        // The target must leave the work lists before it is deleted, or they would keep a dangling
        // pointer.
        forgetTarget(target);
        deleteCityTarget(*city, id());
    }
    phase_ = 2;
}

size_t AIPlayer::ownedCityCount() const
{
    return services_.cities.playerCities(tribeKey()).cities.size();
}

// A planner takes 84 bits, so with 3 cities this is (3 * 84 + 85) / 8 = 42 bytes. The size changes
// whenever a city is won or lost.
uint16_t AIPlayer::saveSize() const { return recordSize(ownedCityCount()); }

bool AIPlayer::decode(const uint8_t* bytes, size_t size, uint8_t ownId, uint8_t playerCount,
                      size_t cityCount, Record& record)
{
    // The own id and both list sizes must be set before reading: the field walk skips the own
    // cooldown and visits just the entries present, so a wrong value would shift every later
    // field.
    record.ownId = ownId;
    record.warCooldown.assign(playerCount, 0);
    record.planners.assign(cityCount, PlannerRecord{});
    return BitRecord::read(bytes, size, recordSize(cityCount), record);
}

std::vector<uint8_t> AIPlayer::encode(const Record& record)
{
    return BitRecord::write(record, recordSize(record.planners.size()));
}

bool AIPlayer::isValid(const Record& record, uint8_t ownId, const std::vector<uint8_t>& cityOwnerIds)
{
    // With city owners {2, 1, 2} and own id 2, planners for cities 0 and 2 pass; city 1 fails as
    // foreign, and a second planner for city 0 fails as a duplicate.
    std::set<uint8_t> seen;
    for (const PlannerRecord& planner : record.planners)
        if (planner.cityIndex >= cityOwnerIds.size() || cityOwnerIds[planner.cityIndex] != ownId ||
            !seen.insert(planner.cityIndex).second)
            return false;
    return BitRecord::fault(record).empty();
}

std::vector<uint8_t> AIPlayer::record() const
{
    const size_t cities = ownedCityCount();
    const auto& planners = cityAIManager_.planners();
    if (cities > 0 && planners.size() != cities)
        return {};
    Record record;
    record.ownId = id();
    // The own entry is included so that positions equal ids; the field walk leaves it out of the
    // bytes.
    for (uint8_t i = 0; i < services_.players.playerCount(); ++i)
        record.warCooldown.push_back(warCooldown(i));
    record.peaceOfferTurn[0] = peaceOfferTurn_[0];
    record.peaceOfferTurn[1] = peaceOfferTurn_[1];
    for (size_t i = 0; i < cities; ++i) {
        const CityBuildPlanner& planner = *planners[i];
        const uint8_t index = planner.city() ? planner.city()->index() : City::kNoIndex;
        // The index must also fit the 5 bits of its field: 31 >> 5 is 0 and passes, 32 >> 5 is 1
        // and gives an empty record.
        if (index >= services_.cities.allCities().size() || index >> kPlannerCity.width != 0)
            return {};
        PlannerRecord entry{index, planner.savedFields()};
        // The field is narrow, so a longer delay is saved as the maximum and comes back shorter
        // after loading.
        entry.fields.delay = std::min(entry.fields.delay, CityBuildPlanner::kMaxSavedDelay);
        record.planners.push_back(entry);
    }
    return encode(record);
}

bool AIPlayer::read(std::vector<uint8_t> buffer)
{
    const PlayersManager& players = services_.players;
    CitiesManager& citiesManager = services_.cities;
    Record record;
    // The record's length and planner count follow from the cities owned now, so city ownership
    // must be restored before this call. A failed decode leaves the player unchanged.
    if (!decode(buffer.data(), buffer.size(), id(), players.playerCount(), ownedCityCount(), record))
        return false;

    if (warCooldown_.size() < record.warCooldown.size())
        warCooldown_.resize(record.warCooldown.size(), 0);
    for (size_t i = 0; i < record.warCooldown.size(); ++i)
        if (i != id())
            warCooldown_[i] = record.warCooldown[i];
    peaceOfferTurn_[0] = record.peaceOfferTurn[0];
    peaceOfferTurn_[1] = record.peaceOfferTurn[1];
    // A planner whose city is missing, foreign or planned already is dropped; the owned cities
    // left without one get a new planner.
    cityAIManager_.deleteAllPlanners();
    for (const PlannerRecord& planner : record.planners) {
        City* city = citiesManager.cityAt(planner.cityIndex);
        if (!city || city->ownerIndex() != id() || cityAIManager_.findPlanner(city))
            continue;
        CityBuildPlanner::SavedFields fields = planner.fields;
        // An out-of-range field is replaced by its default, so one bad value doesn't cost the city
        // its whole planner.
        if (!isWeight(fields.valueWeight))
            fields.valueWeight = TuningParams::current().unitValueWeight;
        if (!isWeight(fields.rarityWeight))
            fields.rarityWeight = TuningParams::current().unitRarityWeight;
        if (fields.reservedUnit > 27)
            fields.reservedUnit = CityBuildPlanner::kNoUnit;
        // A plan the build orders do not hold would never build: it starts again from (0, 0, 0).
        if (fields.stage >= BuildOrderTable::instance().stageCount(fields.category, fields.variant))
            fields.category = fields.variant = fields.stage = 0;
        cityAIManager_.addRestoredPlanner(city, fields);
    }
    // This brings the planners back to one per owned city, the match that record() requires before
    // it writes anything.
    for (City* city : cities())
        if (!cityAIManager_.findPlanner(city))
            cityAIManager_.addPlanner(city, false);
    return true;
}
