// The scenario script: the grace period, opening attitudes, scripted armies and garrisons, and the preparation of the computer players' cities.
#include "game/ai/ScenarioAIScript.h"

#include "engine/core/GameRandom.h"
#include "engine/platform/LogSink.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/CityAIManager.h"
#include "game/ai/CityBuildPlanner.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TuningParams.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/Building.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"
#include "game/world/WorldReport.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr uint8_t kFullMen = 10;
// addRecruits caps its loop here, so a count of 8 makes six attempts and a scripted call for 4 or
// 5 is unaffected.
constexpr size_t kArmyRoom = 6;

// Each call advances the shared game generator by one value, so a call added, dropped or moved
// shifts every later draw from it.
uint32_t lowBit() { return Kestra::GameRandom::next() & 1u; }

void logSkipped(const ScenarioAIScript::ScriptedArmy& entry, int campaign, const char* why)
{
    Kestra::Platform::logf(Kestra::Platform::LogStream::Error,
                           "Scripted army of nation %d at (%d, %d) in campaign %d not placed: %s\n", int(entry.key),
                           int(entry.column), int(entry.row), campaign, why);
}

// A Fortification put into a free slot and raised once per difficulty step.
void addFortification(City& city, Difficulty difficulty)
{
    const uint8_t slot = city.randomEmptySlot();
    if (slot == City::kNoSlot)
        return;
    city.setBuildingInSlot(KindFortification, slot);
    // The step count follows the difficulty's number: no upgrade on easy, one on normal, two on
    // hard. The cap of 2 holds the raise there for a higher value.
    for (int step = 0; step < std::min(int(difficulty), 2); ++step)
        city.completeUpgrade(slot);
}

// A building of the kind put into a free slot unless the city has one (none without a free slot).
void ensureBuilding(City& city, int kind)
{
    if (city.hasBuilding(kind, 0) || !city.hasEmptySlot())
        return;
    const uint8_t slot = city.randomEmptySlot();
    if (slot != City::kNoSlot)
        city.setBuildingInSlot(kind, slot);
}

}  // namespace

ScenarioAIScript::ScenarioAIScript(const AIServices& services, AIManager& manager)
    : services_(services), manager_(manager)
{
}

int ScenarioAIScript::campaign() const { return services_.settings.campaignId(); }

Difficulty ScenarioAIScript::difficulty() const { return services_.settings.difficultyLevel(); }

uint32_t ScenarioAIScript::seed()
{
    // Drawn at first use and then kept, giving 0 to 3516. An optional marks the undrawn state
    // because 0 is a valid seed. The first use after a reset therefore also moves the game
    // generator on by one.
    if (!seed_)
        seed_ = Kestra::GameRandom::next() % 3517;
    return *seed_;
}

bool ScenarioAIScript::forbidsAttack(uint8_t playerId, uint16_t turnCount)
{
    const GameModeSettings& settings = services_.settings;
    // This returns before seed() is reached, so asking in this campaign draws nothing.
    if (settings.campaignId() == kQBabylon)
        return true;
    const TuningParams& tuning = TuningParams::current();
    // The product is taken first and then its remainder by 5, in 64 bits so that it cannot
    // overflow. Player 3 in campaign 6 with seed 7 gives 9 x 7 = 63, so v is 3 and the quiet time
    // runs three turns longer than the tuning value. Nations thus end their grace on different
    // turns, by 0 to 4.
    const int64_t v = (int64_t(playerId) + settings.campaignId()) * int64_t(seed()) % 5;
    int64_t quiet;
    switch (settings.difficultyLevel()) {
    case Difficulty::Easy: quiet = tuning.DIP_TURNS_WITHOUT_ATTACK_EASY; break;
    case Difficulty::Normal: quiet = tuning.DIP_TURNS_WITHOUT_ATTACK_NORMAL; break;
    default: quiet = tuning.DIP_TURNS_WITHOUT_ATTACK_HARD; break;
    }
    return int64_t(turnCount) < v + quiet;
}

int ScenarioAIScript::drawAttitude(int magnitude)
{
    const int size = std::abs(magnitude);
    // For -45 the size is 45 and the draw is taken mod 56, so the value runs from 45 to 100 and is
    // returned as -45 to -100. The magnitude must stay within -100 to 100: at 101 the divisor
    // would be zero.
    const int value = size + int(Kestra::GameRandom::next() % uint32_t(101 - size));
    return magnitude < 0 ? -value : value;
}

void ScenarioAIScript::setAttitudeRandom(int keyA, int keyB, int magnitude, Difficulty leastDifficulty)
{
    // Both this test and the player lookup come before the draw, so a call that sets nothing
    // leaves the generator untouched.
    if (difficulty() < leastDifficulty)
        return;
    const PlayersManager& players = services_.players;
    const uint8_t a = players.idOfKey(GameData::TribeKey(keyA)), b = players.idOfKey(GameData::TribeKey(keyB));
    if (a == PlayersManager::kNone || b == PlayersManager::kNone)
        return;
    // One value is drawn and handed over once, with keyA's player first and keyB's second.
    manager_.setAttitude(a, b, float(drawAttitude(magnitude)));
}

void ScenarioAIScript::setHumanAttitudes(int key, int magnitude, Difficulty leastDifficulty)
{
    if (difficulty() < leastDifficulty)
        return;
    const PlayersManager& players = services_.players;
    const uint8_t nation = players.idOfKey(GameData::TribeKey(key));
    if (nation == PlayersManager::kNone)
        return;
    // The loop walks a copy of the list, so its iterators stay valid whatever setAttitude does to
    // the players.
    for (const Player* human : std::vector<Player*>(players.humanPlayers())) {
        int value = drawAttitude(magnitude);
        // Pulls the extremes back after the draw, so the result does not rise evenly with it: 80
        // stays 80 but 81 becomes 61, and -90 stays while -91 becomes -76. With a magnitude of -45
        // the final values lie between -45 and -90.
        if (value > 80)
            value -= 20;
        else if (value < -90)
            value += 15;
        manager_.setAttitude(human->id(), nation, float(value));
    }
}

void ScenarioAIScript::scriptRelations()
{
    // The order of the calls is the order of the draws. On easy, campaign 3 skips its first call
    // and draws only for the two pairs that follow.
    switch (campaign()) {
    case 0:
        setHumanAttitudes(8, -45, Difficulty::Easy);
        setHumanAttitudes(10, -45, Difficulty::Easy);
        setAttitudeRandom(8, 10, 90, Difficulty::Easy);
        break;
    case 3:
        setHumanAttitudes(1, -45, Difficulty::Normal);
        setAttitudeRandom(1, 10, 85, Difficulty::Easy);
        setAttitudeRandom(15, 10, 85, Difficulty::Easy);
        break;
    default:
        break;
    }
}

int ScenarioAIScript::placeScriptedArmies(const HexMap* map)
{
    int placed = 0;
    const GameModeSettings& settings = services_.settings;
    // Entries are tried in table order, and each sees the hexes and the army quota as the earlier
    // ones left them. Reordering a list can change which of its armies get placed.
    for (const ScriptedArmy& entry : scriptedArmies(settings.campaignId(), settings.isCooperative()))
        placed += addScriptedArmy(entry, map) ? 1 : 0;
    services_.armies.markStrengthRankingUnsorted();
    return placed;
}

bool ScenarioAIScript::addScriptedArmy(const ScriptedArmy& entry, const HexMap* map)
{
    if (difficulty() < Difficulty(entry.leastDifficulty))
        return false;
    PlayersManager& players = services_.players;
    // The lookup by key is narrowed to computer players, so a nation that is absent or played by a
    // human ends in the same skip.
    AIPlayer* owner = players.findAIPlayer(players.playerByKey(GameData::TribeKey(entry.key)));
    if (!owner) {
        logSkipped(entry, campaign(), "no computer player");
        return false;
    }
    CityBuildPlanner* planner = owner->cityAI().plannerWithMostRecruits(true);
    if (!planner || !planner->city()) {
        logSkipped(entry, campaign(), "the nation has no city");
        return false;
    }
    // A missing map is treated like a hex that is taken. All the tests down to the quota run
    // before the first draw, so an entry they turn away does not disturb the generator.
    if (!map || !map->isFreeForArmy(entry.position())) {
        logSkipped(entry, campaign(), "the hex is not free");
        return false;
    }
    ArmiesManager& armies = services_.armies;
    if (!armies.canRaiseArmy(entry.key)) {
        logSkipped(entry, campaign(), "the nation may raise no more armies");
        return false;
    }
    auto army = std::make_unique<Army>(entry.key, false, 0);
    const int count = 4 + int(lowBit());
    // The army is still owned here and not yet in the world, so returning with no recruits simply
    // destroys it.
    if (addRecruits(*army, *planner, count) == 0) {
        logSkipped(entry, campaign(), "no unit to recruit");
        return false;
    }
    // Ownership passes to the armies manager, so from here on only the returned pointer may be
    // used, and it is tested for null first.
    Army* added = armies.addArmy(std::move(army), entry.position(), true);
    if (added)
        added->notifyMapChanged();
    return added != nullptr;
}

void ScenarioAIScript::placeScenarioUnits(HexMap* map)
{
    if (!map)
        return;
    CitiesManager& cities = services_.cities;
    for (const ScriptedCity& change : scriptedCities(campaign())) {
        const HexNode* node = map->nodeAtPos(change.position());
        // A position off the map has no node and gets no city lookup. Both failures end in the
        // same log line, and the loop goes on to the next entry.
        City* city = node ? cities.cityAtHex(change.position(), CitiesManager::kAnyOwner) : nullptr;
        if (!city) {
            Kestra::Platform::logf(Kestra::Platform::LogStream::Error,
                                   "Scripted city at (%d, %d) in campaign %d not found\n", int(change.column),
                                   int(change.row), campaign());
            continue;
        }
        if (change.ensureKind >= 0)
            ensureBuilding(*city, change.ensureKind);
        Army& garrison = city->garrison();
        if (change.clearGarrison) {
            // The loss is reported before the units are cleared, because the count is read from
            // the garrison itself.
            WorldReport::unitsChanged(city->ownerKey(), -int(garrison.realUnitCount()), WorldReport::Units::Scenario);
            garrison.clearUnits(true);
        }
        // Units join after the optional clearing, with no experience and full men. The pairs {3,
        // 3} and {1, 1} add three of type 3 and then one of type 1; a unit the garrison refuses is
        // not reported.
        for (const auto& [type, count] : change.units)
            for (int i = 0; i < count; ++i)
                if (garrison.addUnit(std::make_unique<UnitLite>(city->ownerKey(), type, 0, kFullMen), true))
                    WorldReport::unitsChanged(city->ownerKey(), 1, WorldReport::Units::Scenario);
        city->notifyMapChanged();
        // The units came quietly: the garrison's strength and the AI's account of the city follow.
        garrison.updateStrength();
        manager_.onArmyChanged(&garrison);
    }
    services_.armies.markStrengthRankingUnsorted();
}

void ScenarioAIScript::preparePlanner(CityBuildPlanner& planner)
{
    City* city = planner.city();
    if (!planner.enabled() || !city)
        return;
    Army& garrison = city->garrison();
    WorldReport::unitsChanged(city->ownerKey(), -int(garrison.realUnitCount()), WorldReport::Units::Scenario);
    garrison.clearUnits(false);
    // The old buildings go before the new plan is made, and the builds, boosts and recruits below
    // then work on the emptied city.
    planner.demolishAll();
    planner.randomPlan();
    if (campaign() != kQBabylon) {
        runExtraBuilds(planner, extraBuildCount());
        boostCities(planner);
        addRecruits(garrison, planner, recruitCount());
        // A fallback for campaign 0: if neither the extra builds nor boostCities left a
        // Fortification and a slot is still free, one is added without a chance roll.
        if (campaign() == 0 && !city->hasBuilding(KindFortification, 0) && city->hasEmptySlot())
            addFortification(*city, difficulty());
    } else {
        addRecruits(garrison, planner, 1);
        uint16_t& gold = services_.cities.playerCities(city->ownerKey()).gold;
        // Reported before the assignment, while the reference still holds the old amount. The gold
        // belongs to the owner, not the city, so preparing a second city sets it to 60 again and
        // does not add to it.
        WorldReport::goldChanged(city->ownerKey(), gold, 60, WorldReport::Gold::Scenario);
        gold = 60;
    }
    city->notifyMapChanged();
    services_.armies.markStrengthRankingUnsorted();
    // The garrison changed quietly: its cached strength and the city's threat record follow it.
    garrison.updateStrength();
    manager_.onArmyChanged(&garrison);
}

uint8_t ScenarioAIScript::extraBuildCount()
{
    // The bit is drawn ahead of the switch, so each difficulty uses exactly one draw. Hard in
    // campaign 0 with the bit set gives 4 + 1 + 1 = 6 builds.
    const uint8_t b = uint8_t(lowBit());
    const uint8_t z = campaign() == 0 ? 1 : 0;
    switch (difficulty()) {
    case Difficulty::Easy: return uint8_t(b + z);
    case Difficulty::Normal: return uint8_t(1 + b + z);
    default: return uint8_t(4 + b + z);
    }
}

uint8_t ScenarioAIScript::recruitCount()
{
    if (campaign() == 0)
        return 6;
    const uint8_t b = uint8_t(lowBit());
    switch (difficulty()) {
    case Difficulty::Easy: return uint8_t(2 + b);
    case Difficulty::Normal: return uint8_t(3 + b);
    default: return uint8_t(4 + b);
    }
}

int ScenarioAIScript::addRecruits(Army& army, CityBuildPlanner& planner, int count)
{
    City* city = planner.city();
    if (!planner.enabled() || !city || count <= 0)
        return 0;
    int added = 0;
    // The limit counts attempts, not successes: a refused unit is not tried again, so the returned
    // number can be lower than the count asked for.
    for (int i = 0; i < std::min<int>(count, int(kArmyRoom)); ++i) {
        uint8_t type = planner.chooseUnit(true);
        if (type == CityBuildPlanner::kNoUnit)
            type = 1;
        // The tier is read from the city at recruiting time, so in preparePlanner it is taken
        // after the builds and boosts.
        const uint8_t experience = UnitLite::experienceThreshold(city->recruitExperienceTier());
        if (army.addUnit(std::make_unique<UnitLite>(city->ownerKey(), type, experience, kFullMen), true)) {
            WorldReport::unitsChanged(city->ownerKey(), 1, WorldReport::Units::Scenario);
            ++added;
        }
    }
    return added;
}

void ScenarioAIScript::runExtraBuilds(CityBuildPlanner& planner, int count)
{
    if (!planner.enabled())
        return;
    // Instant: a build that stands at once leaves the city free for the next one.
    for (int i = 0; i < count; ++i)
        planner.decide(true);
}

void ScenarioAIScript::boostCities(CityBuildPlanner& planner)
{
    City* city = planner.city();
    // A full city leaves before either chance is rolled and draws nothing.
    if (!city || city->emptySlotCount() == 0)
        return;
    const std::vector<City*>& owned = services_.cities.playerCities(city->ownerKey()).cities;
    const bool anyVault = std::any_of(owned.begin(), owned.end(), [](const City* c) { return c->hasBuilding(KindVault, 0); });
    // The roll comes last in the condition, so it is drawn only for an owner with fewer than 3
    // cities and no Vault in them. Moving it forward would change the later draws.
    if (owned.size() < 3 && !anyVault && Kestra::GameRandom::next() % 3 == 0) {
        const uint8_t slot = city->randomEmptySlot();
        if (slot != City::kNoSlot)
            city->setBuildingInSlot(KindVault, slot);
    }
    // A Vault placed just above counts here, so the same city does not also get a Fortification
    // from this method.
    if (!city->hasBuilding(KindFortification, 0) && !city->hasBuilding(KindVault, 0)) {
        static constexpr uint32_t kChance[3] = {15, 30, 50};
        // The draw gives 0 to 99, so a bound of 15 passes for 15 of the 100 values. The clamp
        // keeps the index inside the three-entry table.
        if (Kestra::GameRandom::next() % 100 < kChance[std::clamp(int(difficulty()), 0, 2)])
            addFortification(*city, difficulty());
    }
    city->notifyMapChanged();
}
