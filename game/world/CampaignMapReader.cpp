// The campaign map reader.
#include "game/world/CampaignMapReader.h"

#include "engine/platform/LogSink.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/GameModeSettings.h"
#include "game/world/CitiesManager.h"
#include "game/world/HexMapBuilder.h"

#include <algorithm>

using Kestra::Platform::LogStream;
using Kestra::Platform::logf;

namespace {

// Turns the bytes of a campaign map into a built campaign. read() parses them, applies the
// scenario patches and checks the result. Only then does it feed the builder, in a fixed order:
// header, map size, hexes, city index, campaign rules, finish. The map's parameter and objective
// records become objects on the way, and the game mode decides which objectives are kept, added or
// replaced. A saved game is restored last, on top of the finished build. The mode comes from the
// GameModeSettings singleton, so that has to be set up before a load starts.
uint16_t positionOf(uint16_t x, uint16_t y) { return CampaignMap::pack(uint8_t(x & 0xFF), uint8_t(y & 0xFF)); }

// Keeps list order and duplicates. An empty list gives an empty vector, which the objectives
// accept.
std::vector<uint16_t> positionsOf(const std::vector<MapObjective::Position>& list)
{
    std::vector<uint16_t> out;
    for (const MapObjective::Position& p : list)
        out.push_back(positionOf(p.x, p.y));
    return out;
}

}  // namespace

// Reads both singletons, so the settings and the cities manager must exist before a map is
// checked.
CampaignMap::CheckRules CampaignMapReader::gameRules()
{
    const GameModeSettings* settings = GameModeSettings::instance();
    CampaignMap::CheckRules rules;
    rules.campaignType = settings->campaignId();
    // A co-operative game is checked under the hot-seat rules as well.
    rules.hotSeat = settings->isHotSeat() || settings->isCooperative();
    const CitiesManager* cities = CitiesManager::instance();
    for (int kind = 0; kind < CampaignMap::kBuildingKinds; ++kind)
        rules.levelCounts[size_t(kind)] = cities->levelCount(kind);
    return rules;
}

// The meaning of a record's fields hangs on its code: the city parameter uses x and y as a hex
// position, the other two pass on a and b.
std::unique_ptr<CampaignParameter> CampaignMapReader::parameterOf(const MapParameter& p)
{
    switch (p.code) {
    case CampaignMap::ArmyAppearance: return std::make_unique<ArmyAppearanceParam>(p.value, p.a, p.b);
    case CampaignMap::CityConquered: return std::make_unique<CityConqueredParam>(p.value, p.a, positionOf(p.x, p.y));
    case CampaignMap::WageWar: return std::make_unique<WageWarParam>(p.value, p.a, p.b);
    default: return nullptr;
    }
}

// Each code reads its own fields of the record. CityTaken takes the single position `at`, while
// the two control objectives take the whole `positions` list.
std::unique_ptr<CampaignObjective> CampaignMapReader::objectiveOf(const MapObjective& o)
{
    switch (o.code) {
    case CampaignMap::CityTaken: return std::make_unique<CityTakenObjective>(positionOf(o.at.x, o.at.y));
    case CampaignMap::ContinuouslyControlCities:
        return std::make_unique<ContinuouslyControlCitiesObjective>(o.turns, positionsOf(o.positions));
    case CampaignMap::ControlTerritory: return std::make_unique<ControlTerritoryObjective>(o.percent, positionsOf(o.positions));
    case CampaignMap::DefeatTribe: return std::make_unique<DefeatTribeObjective>(o.year, o.tribe);
    case CampaignMap::MostControlledHex: return std::make_unique<MostControlledHexObjective>(o.year);
    case CampaignMap::Survive: return std::make_unique<SurviveObjective>(o.year);
    default: return nullptr;
    }
}

void CampaignMapReader::addGameModeObjective(int campaignType, std::vector<std::unique_ptr<CampaignObjective>>& objectives,
                                             const std::set<int>& playable)
{
    if (campaignType != GameData::kQBabylonType)
        return;
    // Clearing also drops the conquer-all objective that read() adds for two humans, so this type
    // ends with exactly one. That is why read() calls this after all other objectives are in.
    objectives.clear();
    objectives.push_back(
        std::make_unique<ConquerAllCitiesAndArmiesObjective>(playable, GameModeSettings::instance()->isCooperative()));
}

bool CampaignMapReader::read(MapLoadContext& context, HexMapBuilder& builder, std::string& error)
{
    const GameModeSettings* settings = GameModeSettings::instance();
    const int type = settings->campaignId();
    CampaignMapFile map;
    std::string why;
    if (!CampaignMap::read(context.bytes.data(), context.bytes.size(), map, why)) {
        error = context.fileName + " is damaged: " + why;
        logf(LogStream::Error, "%s\n", error.c_str());
        return false;
    }
    const int w = map.width(), h = map.height();
    // The patches must run before check(), so that the rules judge the hexes that will really be
    // built.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            CampaignMap::applyScenarioPatches(type, x, y, map.hex(x, y), w, h);
    const std::vector<std::string> faults = CampaignMap::check(map, gameRules());
    if (!faults.empty()) {
        // Every fault goes to the log, but the caller's error text carries just the first. The
        // builder is still untouched here, so a refused map leaves no half-built campaign.
        for (const std::string& fault : faults)
            logf(LogStream::Error, "%s: %s\n", context.fileName.c_str(), fault.c_str());
        error = context.fileName + " is refused: " + faults.front();
        return false;
    }

    builder.begin();
    builder.setNameTableHeader(map.headerA, map.headerB);
    builder.createMap(uint8_t(w), uint8_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            builder.addHex(uint8_t(x), uint8_t(y), map.hex(x, y));
    // The index is made once all hexes have been added and before the campaign rules are set.
    CitiesManager::instance()->indexCities();

    std::vector<std::unique_ptr<CampaignParameter>> parameters;
    // A record whose code has no class yields null and is dropped without failing the load.
    for (const MapParameter& record : map.parameters)
        if (auto parameter = parameterOf(record))
            parameters.push_back(std::move(parameter));
    // Two humans play for themselves or together: the map's own objectives are not theirs. A
    // co-operative game gets the conquer-all objective too, so it never runs without one.
    const bool twoHumans = settings->isHotSeat() || settings->isCooperative();
    std::vector<std::unique_ptr<CampaignObjective>> objectives;
    if (!twoHumans)
        for (const MapObjective& record : map.objectives)
            if (auto objective = objectiveOf(record))
                objectives.push_back(std::move(objective));
    const std::vector<int>& nations = GameData::playableNations(type);
    // The set sorts the nations and removes duplicates, so *playable.begin() below is the lowest
    // key: nations 3, 1, 3 give 1.
    const std::set<int> playable(nations.begin(), nations.end());
    // The emptiness test guards the dereference of begin(), which is undefined on an empty set.
    if (settings->isSandboxMode() && !playable.empty())
        objectives.push_back(std::make_unique<FixedArmySurviveObjective>(*playable.begin()));
    if (twoHumans)
        objectives.push_back(std::make_unique<ConquerAllCitiesAndArmiesObjective>(playable, settings->isCooperative()));
    addGameModeObjective(type, objectives, playable);
    const uint16_t endYear = type == GameData::kQBabylonType ? 0 : map.endYear;
    builder.setCampaignRules(map.startYear, endYear, playable, std::move(parameters), std::move(objectives));
    builder.finish();

    // Runs after finish(), because the save is restored into a campaign that already stands. An
    // empty callback is skipped, as calling an empty std::function throws. On failure the builder
    // has already been given the whole map.
    if (settings->isLoadingSave() && context.loadSave && !context.loadSave()) {
        error = "the saved game of " + context.fileName + " could not be restored";
        logf(LogStream::Error, "%s\n", error.c_str());
        return false;
    }
    // The bytes go only after a successful load, so the same context can't be read a second time.
    context.bytes.clear();
    return true;
}
