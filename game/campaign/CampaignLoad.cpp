// Loading and unloading a campaign's world.
#include "game/campaign/CampaignLoad.h"

#include "engine/base/Base.h"
#include "engine/files/FilesystemManager.h"
#include "game/ai/AIManager.h"
#include "game/ai/ResumeRecord.h"
#include "game/campaign/LayersGeometry.h"
#include "game/campaign/MapBackground.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/GameModeSettings.h"
#include "game/saves/SavesManager.h"
#include "game/saves/CampaignSaves.h"
#include "game/world/ArmiesManager.h"
#include "game/world/CampaignMapReader.h"
#include "game/world/CampaignRules.h"
#include "game/world/CitiesManager.h"
#include "game/world/DistanceTableReader.h"
#include "game/world/HexMap.h"
#include "game/world/HexMapBuilder.h"
#include "game/world/PlayersManager.h"
#include "game/world/WorldReport.h"

namespace {

// QBabylon: these hexes lie 10 from every city and from its two points, whatever the file says.
constexpr uint8_t kQBabylonDistance = 10;
constexpr uint16_t kQBabylonHexes[] = {0x0103, 0x0404, 0x080A};
constexpr uint16_t kQBabylonPoints[] = {0x0201, 0x040B};

// Overwrites distances already stored in the nodes, so it has to run after the distance file is
// read, and after the AI has its points, because pointIndex decides which of them are written. On
// a map with 12 cities each listed hex gets 12 city entries of 10 and at most two point entries.
void patchQBabylonDistances(const AIManager& ai, HexMap& map)
{
    for (uint16_t hex : kQBabylonHexes) {
        HexNode* node = map.nodeAtPos(hex);
        // A listed hex the map does not have is skipped.
        if (!node)
            continue;
        for (size_t i = 0; i < map.cityTableSize(); ++i)
            node->setCityDistance(i, kQBabylonDistance);
        for (uint16_t point : kQBabylonPoints)
            if (ai.pointIndex(point) != AIManager::kNoPoint)
                node->setPointDistanceFor(point, kQBabylonDistance);
    }
}

}  // namespace

// Defaulted here rather than in the header, where CampaignRules, HexMap and MapBackground are only
// declared: the unique_ptr members need the complete types to delete them.
CampaignWorld::CampaignWorld() = default;
CampaignWorld::~CampaignWorld() = default;
CampaignWorld::CampaignWorld(CampaignWorld&&) noexcept = default;
CampaignWorld& CampaignWorld::operator=(CampaignWorld&&) noexcept = default;

// The steps build on each other: the rules exist before the map is read, the map before the
// managers are linked to it, and the distances are read before the AI starts. Each failure path
// calls unloadCampaignWorld before it returns, so the caller gets either a loaded world or an
// emptied one.
bool loadCampaignWorld(const CampaignServices& services, const std::string& baseName, const CampaignLoadSetup& setup,
                       CampaignWorld& world, std::string& error)
{
    GameModeSettings& settings = services.settings;
    PlayersManager& players = services.players;
    CitiesManager& cities = services.cities;
    ArmiesManager& armies = services.armies;
    AIManager& ai = services.ai;
    // The campaign's saves write the world and the AI into the slot, and keep beside each slot
    // what the slot cannot hold.
    SavesManager::setCampaignImage(&CampaignSaves::keeper());
    services.saves.setSideRecord(&ResumeRecord::keeper());

    world.rules = std::make_unique<CampaignRules>(services);
    world.rules->addTurnListener(&armies);
    world.rules->addTurnListener(&cities);

    MapLoadContext context;
    context.fileName = baseName + ".dsm";
    context.loadSave = setup.loadSave;
    Kestra::FilesystemManager* files = Kestra::getBase()->filesystem;
    if (!files || !files->readWholeFile(context.fileName, context.bytes) || context.bytes.empty()) {
        error = context.fileName + " is missing";
        unloadCampaignWorld(services, world);
        return false;
    }
    {
        TamarokMapBuilder builder(baseName, world.hexMap, mapGeometryFromLayers(services.layers), players, cities,
                                  armies, *world.rules, world.points);
        if (!CampaignMapReader::read(context, builder, error)) {
            unloadCampaignWorld(services, world);
            return false;
        }
    }
    if (setup.backgroundFactory && world.hexMap)
        world.background = setup.backgroundFactory(world.hexMap->width(), world.hexMap->height());
    if (settings.isLoadingSave()) {
        settings.loadSlot(settings.currentSlot(), false);
        // The year is taken from the settings only after loadSlot has run on the current slot.
        world.rules->setYearsElapsed(settings.year());
        if (settings.isPlayOn())
            world.rules->setDefaultObjectives();
    }

    HexMap* map = world.hexMap.get();
    map->setScroller(setup.scroller);
    armies.setHexMap(map);
    cities.setHexMap(map);
    players.setTurnListener(setup.turnListener);
    world.rules->createParametersProcessor(map);
    world.rules->preprocessObjectives();

    // The table's dimensions come from the cities and points found while reading the map, so this
    // cannot move ahead of the map reader.
    DistanceTableReader distances(map, cities.allCities().size(), world.points.size());
    distances.read(baseName + ".dist");
    distances.detach();
    // Only a damage text stops the load; the outcome of read itself is not consulted here.
    if (!distances.damage().empty()) {
        error = distances.damage();
        unloadCampaignWorld(services, world);
        return false;
    }

    ai.initForCampaign(map, world.rules.get(), world.points);
    if (settings.campaignId() == GameData::kQBabylonType)
        patchQBabylonDistances(ai, *map);

    cities.updateWonderFlags();
    cities.setCampaignRules(world.rules.get());
    return true;
}

// Also the clean-up of a failed load, so it has to cope with a half-filled world: resetting an
// empty unique_ptr does nothing. The managers are cleared first because they were given plain
// pointers to the map and the rules, which would dangle once the world deletes those.
void unloadCampaignWorld(const CampaignServices& services, CampaignWorld& world)
{
    WorldReport::moment(WorldReport::Moment::CampaignLeft);
    services.ai.clear();
    services.armies.clear();
    services.cities.clearCities();
    services.players.clear();
    world.points.clear();
    world.hexMap.reset();
    world.background.reset();
    world.rules.reset();
}
