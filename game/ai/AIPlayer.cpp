// Computer players: the save record of their cooldowns, peace-offer turns and city planners.
#include "game/ai/AIPlayer.h"

#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/PlayersManager.h"

#include <bit>
#include <cmath>
#include <set>

namespace {

constexpr unsigned kCooldownBits = 4;
constexpr unsigned kOfferTurnBits = 9;
constexpr unsigned kCityIndexBits = 5;
constexpr unsigned kModeBits = 2;
constexpr unsigned kUnitBits = 5;
constexpr unsigned kCategoryBits = 1;
constexpr unsigned kVariantBits = 3;
constexpr unsigned kStageBits = 2;
constexpr unsigned kDelayBits = 2;

bool isWeight(float w) { return std::isfinite(w) && w >= 0.0f && w <= 1.0f; }

}  // namespace

AIPlayer::AIPlayer(uint8_t id, int tribeKey) : Player(id, tribeKey), cityAIManager_(this) {}

size_t AIPlayer::ownedCityCount() const
{
    return CitiesManager::instance()->playerCities(tribeKey()).cities.size();
}

uint16_t AIPlayer::saveSize() const { return recordSize(ownedCityCount()); }

bool AIPlayer::decode(const uint8_t* bytes, size_t size, uint8_t ownId, uint8_t playerCount,
                      size_t cityCount, Record& record)
{
    uint16_t length = recordSize(cityCount);
    if (size < length)
        return false;
    BitReader in(bytes, length);
    record.warCooldown.assign(playerCount, 0);
    for (uint8_t i = 0; i < playerCount; ++i)
        if (i != ownId)
            record.warCooldown[i] = uint8_t(in.read(kCooldownBits));
    for (uint16_t& turn : record.peaceOfferTurn)
        turn = uint16_t(in.read(kOfferTurnBits));
    record.planners.assign(cityCount, PlannerRecord{});
    for (PlannerRecord& planner : record.planners) {
        CityBuildPlanner::SavedFields& f = planner.fields;
        planner.cityIndex = uint8_t(in.read(kCityIndexBits));
        f.mode = uint8_t(in.read(kModeBits));
        f.reservedUnit = uint8_t(in.read(kUnitBits));
        f.valueWeight = std::bit_cast<float>(in.read(32));
        f.rarityWeight = std::bit_cast<float>(in.read(32));
        f.category = uint8_t(in.read(kCategoryBits));
        f.variant = uint8_t(in.read(kVariantBits));
        f.stage = uint8_t(in.read(kStageBits));
        f.delay = uint8_t(in.read(kDelayBits));
    }
    return !in.failed();
}

bool AIPlayer::isValid(const Record& record, uint8_t ownId, const std::vector<uint8_t>& cityOwnerIds)
{
    std::set<uint8_t> seen;
    for (const PlannerRecord& planner : record.planners) {
        const CityBuildPlanner::SavedFields& f = planner.fields;
        if (planner.cityIndex >= cityOwnerIds.size() || cityOwnerIds[planner.cityIndex] != ownId ||
            !seen.insert(planner.cityIndex).second || (f.reservedUnit > 27 && f.reservedUnit != 29) ||
            !isWeight(f.valueWeight) || !isWeight(f.rarityWeight))
            return false;
    }
    return true;
}

const uint8_t* AIPlayer::write(uint16_t& length)
{
    const PlayersManager* players = PlayersManager::instance();
    const std::vector<City*>& allCities = CitiesManager::instance()->allCities();
    size_t cities = ownedCityCount();
    const auto& planners = cityAIManager_.planners();
    beginWrite(recordSize(cities));
    if (cities > 0 && planners.size() != cities) {
        length = 0;
        return nullptr;
    }
    for (uint8_t i = 0; i < players->playerCount(); ++i)
        if (i != id())
            writeBits(warCooldown(i), kCooldownBits);
    for (uint16_t turn : peaceOfferTurn_)
        writeBits(turn, kOfferTurnBits);
    if (cities > 0) {
        for (const auto& planner : planners) {
            const CityBuildPlanner::SavedFields& f = planner->savedFields();
            uint8_t index = planner->city() ? planner->city()->index() : City::kNoIndex;
            if (index >= allCities.size() || index >= (1u << kCityIndexBits)) {
                length = 0;
                return nullptr;
            }
            writeBits(index, kCityIndexBits);
            writeBits(f.mode, kModeBits);
            writeBits(f.reservedUnit, kUnitBits);
            writeBits(std::bit_cast<uint32_t>(f.valueWeight), 32);
            writeBits(std::bit_cast<uint32_t>(f.rarityWeight), 32);
            writeBits(f.category, kCategoryBits);
            writeBits(f.variant, kVariantBits);
            writeBits(f.stage, kStageBits);
            writeBits(f.delay, kDelayBits);
        }
    }
    return finishWrite(length);
}

bool AIPlayer::read(std::vector<uint8_t> buffer)
{
    const PlayersManager* players = PlayersManager::instance();
    CitiesManager* citiesManager = CitiesManager::instance();
    Record record;
    if (!decode(buffer.data(), buffer.size(), id(), players->playerCount(), ownedCityCount(), record))
        return false;
    std::vector<uint8_t> owners;
    for (const City* city : citiesManager->allCities())
        owners.push_back(players->idOfKey(city->ownerKey()));
    if (!isValid(record, id(), owners))
        return false;

    if (warCooldown_.size() < record.warCooldown.size())
        warCooldown_.resize(record.warCooldown.size(), 0);
    for (size_t i = 0; i < record.warCooldown.size(); ++i)
        if (i != id())
            warCooldown_[i] = record.warCooldown[i];
    peaceOfferTurn_[0] = record.peaceOfferTurn[0];
    peaceOfferTurn_[1] = record.peaceOfferTurn[1];
    cityAIManager_.deleteAllPlanners();
    for (const PlannerRecord& planner : record.planners)
        cityAIManager_.addRestoredPlanner(citiesManager->cityAt(planner.cityIndex), planner.fields);
    return true;
}
