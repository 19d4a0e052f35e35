// Loading a campaign's world without a window: every shipped campaign; the builder's rules; the
// game mode's objectives; missing, damaged and refused files, which leave nothing built.
#include "tests/game/ai/AIWorldFixture.h"

#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "game/app/Game.h"
#include "game/campaign/CampaignLoad.h"
#include "game/data/CampaignTypes.h"
#include "game/data/DistanceTablesFormat.h"
#include "game/framework/TextsManager.h"
#include "game/world/CampaignRules.h"
#include "game/world/PlayersManager.h"
#include "game/world/HexMapBuilder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "tools/content/ContentCompiler.h"

#include <fstream>
#include <set>

using namespace WorldTest;

namespace {

// Swaps a private filesystem into the engine for the life of a test, so a load reads either the
// shipped archives or whatever serve() packed. The test's own CampaignWorld and the singleton
// managers together hold what a load builds. Both outlast a single load, so a test that loads
// twice must unload in between.
class CampaignLoadTest : public AIWorldFixture {
protected:
    // The swap comes before loadGameData(), so the game data is read through `files` from the run
    // folder. The result is kept in `loaded` because a gtest constructor cannot use ASSERT; a test
    // that depends on the game data asserts it first.
    CampaignLoadTest()
    {
        previous = Kestra::getBase()->filesystem;
        Kestra::getBase()->filesystem = &files;
        files.setArchiveFolder(MERIDAN_RUN_DIR);
        loaded = game.loadGameData();
    }
    ~CampaignLoadTest() override
    {
        // Unloading runs while `game` and the replacement filesystem are still in place, since
        // members are destroyed only after this body. It also covers a test that stopped at a
        // failed ASSERT with a world still built.
        unloadCampaignWorld(CampaignServices::fromSingletons(), world);
        // The engine holds a bare pointer to `files`, which dies with this fixture, so the old
        // pointer has to go back first.
        Kestra::getBase()->filesystem = previous;
    }

    // The game reads these files (and nothing else) from now on.
    void serve(const std::vector<Content::ContentFile>& served)
    {
        std::map<std::string, std::vector<uint8_t>> archives;
        Content::Report report(false);
        ASSERT_TRUE(Content::packArchives(served, archives, report));
        // A new number for each call (1, 2, ...) keeps archives of an earlier call from mixing
        // with the new ones.
        const std::filesystem::path folder = scratch.path() / std::to_string(++serves);
        for (const auto& [name, bytes] : archives)
            TestSupport::writeBytes(folder / name, bytes);
        files.setArchiveFolder(folder.string());
    }

    // Reads through a manager of its own, so the result comes from the run folder whatever serve()
    // has done to `files`.
    static std::vector<uint8_t> runFile(const std::string& name)
    {
        std::vector<uint8_t> bytes;
        Kestra::CompressedFilesystemManager run;
        run.setArchiveFolder(MERIDAN_RUN_DIR);
        run.readWholeFile(name, bytes);
        return bytes;
    }

    // A 6 x 4 open map: nation 1 at (1, 1) holding columns 0-2 with the point (2, 2), nation 2 at
    // (4, 1) holding columns 3-5 with the point (4, 2); one objective, to take (4, 1).
    static CampaignMapFile smallMap()
    {
        CampaignMapFile map;
        map.widthWord = 6;
        map.heightWord = 4;
        // Storage is the full 6 x 4 = 24 rectangle, though odd rows are one hex shorter: 6 + 5 + 6
        // + 5 = 22 hexes are on the map. The onMap() test below keeps the two spare places, (5, 1)
        // and (5, 3), out of the territory.
        map.hexes.resize(24);
        map.startYear = 800;
        map.endYear = 790;
        // Adds a city with one building, one strategic point at (px, py) and the on-map hexes of
        // columns first to last as territory. Nation 1 gets 3 x 4 = 12 hexes and nation 2 gets 3 +
        // 2 + 3 + 2 = 10, so the two together cover all 22.
        auto city = [&](int x, int y, uint8_t owner, int first, int last, int px, int py) {
            MapHexRecord& hex = map.hex(x, y);
            hex.hasCity = true;
            hex.city.owner = owner;
            hex.city.name = "City";
            hex.city.buildings = {{0, 0}};
            hex.city.addHexEntry(uint16_t(px), uint16_t(py), CampaignMap::kPointEntry);
            for (int i = first; i <= last; ++i)
                for (int j = 0; j < 4; ++j)
                    if (CampaignMap::onMap(i, j, 6, 4))
                        hex.city.addHexEntry(uint16_t(i), uint16_t(j), CampaignMap::kTerritoryEntry);
        };
        city(1, 1, 1, 0, 2, 2, 2);
        city(4, 1, 2, 3, 5, 4, 2);
        MapObjective take;
        take.code = CampaignMap::CityTaken;
        take.at = {4, 1};
        map.objectives.push_back(take);
        return map;
    }

    // Checks both places a load leaves things: the world's own map, rules and points, and the
    // players, cities and armies in the singletons. A refused load that cleaned up only one side
    // would fail here.
    static bool nothingBuilt(const CampaignWorld& w)
    {
        return !w.hexMap && !w.rules && w.points.empty() && PlayersManager::instance()->playerCount() == 0 &&
               CitiesManager::instance()->allCities().empty() && ArmiesManager::instance()->allArmies().empty();
    }

    Kestra::CompressedFilesystemManager files;
    Kestra::FilesystemManager* previous = nullptr;
    TestSupport::TempFolder scratch;
    int serves = 0;
    Game game;
    bool loaded = false;
    // Declared last, so it is destroyed first, ahead of `game` and `files`.
    CampaignWorld world;
};

}  // namespace

TEST_F(CampaignLoadTest, EveryShippedCampaignLoadsWithItsPlayersCitiesArmiesCalendarAndDistances)
{
    ASSERT_TRUE(loaded);
    GameModeSettings* settings = GameModeSettings::instance();
    std::vector<int> types = GameData::largeCampaignTypes();
    types.insert(types.end(), GameData::multiCampaignTypes().begin(), GameData::multiCampaignTypes().end());
    for (int type : types) {
        const std::string name = GameData::campaignName(type);
        SCOPED_TRACE(name);
        settings->setCampaignId(type);
        const bool multi = GameData::isMultiCampaign(type);
        // The settings are a singleton and keep the last pass's mode, so hot-seat is set or
        // cleared explicitly each time.
        multi ? settings->enableHotSeat() : settings->disableHotSeat();
        TestSupport::LogCapture log;
        std::string error;
        ASSERT_TRUE(loadCampaignWorld(CampaignServices::fromSingletons(), name, {}, world, error)) << error;
        // A load can succeed and still log a problem: a missing .dist file is logged and its
        // distances stay unknown. An empty log rules that out for shipped data.
        EXPECT_TRUE(log.error.empty()) << log.error;

        const std::vector<uint8_t> file = runFile(name + ".dsm");
        CampaignMapFile map;
        std::string why;
        ASSERT_TRUE(CampaignMap::read(file.data(), file.size(), map, why)) << why;
        const HexMap& hexMap = *world.hexMap;
        ASSERT_EQ(hexMap.width(), map.width());
        // The tool's order of cities and points is the game's.
        const std::vector<City*>& cities = CitiesManager::instance()->allCities();
        std::vector<uint16_t> gameCities, gamePoints;
        for (const City* c : cities)
            gameCities.push_back(c->position());
        for (const StrategicPoint& p : world.points)
            gamePoints.push_back(p.position);
        // Cities and points are looked up by index in the distance tables, so the order itself
        // matters. If the tool and the game disagreed, a hex would hold the distance to some other
        // city.
        EXPECT_EQ(gameCities, CampaignMap::cityOrder(map));
        EXPECT_EQ(gamePoints, CampaignMap::pointOrder(map));
        EXPECT_GE(world.points.size(), 2u);
        // The AI's index for a position must be the point's place in world.points, so that both
        // sides mean the same point by the same number.
        for (size_t i = 0; i < world.points.size(); ++i)
            EXPECT_EQ(AIManager::instance()->pointIndex(world.points[i].position), i);

        // Players: every playable nation owns a city; one computer nation or more.
        const PlayersManager* players = PlayersManager::instance();
        EXPECT_GE(players->playerCount(), 2);
        size_t computers = 0;
        for (uint8_t id = 0; id < players->playerCount(); ++id) {
            const Player* p = players->playerById(GameData::PlayerId(id));
            const auto& playable = GameData::playableNations(type);
            const bool isPlayable = std::find(playable.begin(), playable.end(), p->tribeKey()) != playable.end();
            // A nation outside the campaign's playable list counts as a computer nation.
            computers += isPlayable ? 0 : 1;
            if (isPlayable) {
                EXPECT_FALSE(p->cities().empty()) << p->tribeKey();
            }
            EXPECT_TRUE(players->isAlive(p));
        }
        EXPECT_GE(computers, 1u);
        // The loop above looks only at nations that are present. Comparing the counts also catches
        // a playable nation that never became a player.
        EXPECT_EQ(players->playablePlayers().size(), GameData::playableNations(type).size());

        // Cities and armies stand on their nodes; every passable hex has a territory.
        for (const City* c : cities) {
            const HexNode* node = hexMap.nodeAtPos(c->position());
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->city(), c);
            // A node's territory is the index of the city that holds it, not the id of the owning
            // player.
            EXPECT_EQ(node->territory(), c->index());
            EXPECT_EQ(node->cityDistanceAt(c->index()), 0);
            EXPECT_LE(c->garrison().units().size(), 6u);
            // Treasuries are cut to what the owner's cities can hold, so even the starting gold
            // may not exceed the cap.
            EXPECT_LE(players->playerByKey(c->ownerKey())->gold(), CitiesManager::instance()->playerCities(c->ownerKey()).goldCap);
        }
        // The link between army and node is kept on both sides, and both must agree from the
        // start.
        for (const Army* a : ArmiesManager::instance()->allArmies()) {
            EXPECT_EQ(hexMap.nodeAtPos(a->position())->army(), a);
            EXPECT_EQ(a->attachedNode(), hexMap.nodeAtPos(a->position()));
            EXPECT_FALSE(a->name().empty());
        }
        std::set<int> terrains;
        bool blocked = false, closed = false;
        for (int y = 0; y < hexMap.height(); ++y)
            for (int x = 0; x < hexMap.width() - (y & 1); ++x) {
                const HexNode* node = hexMap.nodeAt(x, y);
                terrains.insert(node->terrain());
                blocked = blocked || node->terrain() == 5;
                closed = closed || !node->isOpen();
                // Territory is demanded only of hexes that are open and not of terrain 5; the
                // others may have none.
                if (node->terrain() != 5 && node->isOpen()) {
                    EXPECT_NE(node->territory(), HexNode::kNoTerritory) << x << "," << y;
                }
            }
        // Terrains 0 to 4 must each occur somewhere on every campaign's map. Terrain 5 is checked
        // apart because one campaign type has none.
        for (int t = 0; t < 5; ++t)
            EXPECT_TRUE(terrains.count(t)) << "terrain " << t;
        EXPECT_EQ(blocked, type != GameData::kQBabylonType);
        EXPECT_EQ(closed, type != GameData::kQBabylonType);

        // Calendar and objectives by game mode.
        const CampaignRules& rules = *world.rules;
        EXPECT_EQ(rules.startYear(), map.startYear);
        EXPECT_EQ(rules.turnListeners().size(), 2u);
        // These modes replace the objectives in the map file by a single conquest objective.
        if (type == GameData::kQBabylonType || multi) {
            ASSERT_EQ(rules.objectiveCount(), 1u);
            EXPECT_NE(dynamic_cast<ConquerAllCitiesAndArmiesObjective*>(rules.objectives()[0].objective.get()), nullptr);
        } else {
            // An objective with an unknown code is dropped by the loader, so equal counts also
            // show that the shipped maps use only codes the game knows.
            EXPECT_EQ(rules.objectiveCount(), map.objectives.size());
            EXPECT_GE(rules.objectiveCount(), 1u);
        }
        if (type == GameData::kQBabylonType) {
            EXPECT_EQ(rules.lastYear(), 0);
            // For this type the three hexes must read 10 to city 0 and to the points at (1, 2) and
            // (11, 4), whatever a count of steps would give.
            for (uint16_t patched : {hex(3, 1), hex(4, 4), hex(10, 8)}) {
                const HexNode* node = hexMap.nodeAtPos(patched);
                EXPECT_EQ(node->cityDistanceAt(0), 10);
                EXPECT_EQ(node->pointDistance(hex(1, 2)), 10);
                EXPECT_EQ(node->pointDistance(hex(11, 4)), 10);
            }
            EXPECT_EQ(players->playerByKey(GameData::TribeKey(8))->cities().front()->position(), hex(1, 1));
        }
        // Empties the singletons as well as `world`, which the next pass fills again.
        unloadCampaignWorld(CampaignServices::fromSingletons(), world);
        EXPECT_TRUE(nothingBuilt(world));
    }
}

TEST_F(CampaignLoadTest, TheScriptedSetUpsNationsAreOnTheirMaps)
{
    ASSERT_TRUE(loaded);
    const struct {
        int type;
        std::vector<int> keys;
    } cases[] = {{0, {8, 10}}, {3, {1, 10, 15}}};
    for (const auto& c : cases) {
        GameModeSettings::instance()->setCampaignId(c.type);
        std::string error;
        ASSERT_TRUE(
            loadCampaignWorld(CampaignServices::fromSingletons(), GameData::campaignName(c.type), {}, world, error))
            << error;
        // idOfKey() gives kNone for a nation that is not in the game, so this asks for presence
        // only, not for cities or armies.
        for (int key : c.keys)
            EXPECT_NE(PlayersManager::instance()->idOfKey(GameData::TribeKey(key)), PlayersManager::kNone) << c.type << ": " << key;
        unloadCampaignWorld(CampaignServices::fromSingletons(), world);
    }
    GameModeSettings::instance()->setCampaignId(15);  // no map: refused
    std::string error;
    EXPECT_FALSE(loadCampaignWorld(CampaignServices::fromSingletons(), GameData::campaignName(15), {}, world, error));
    EXPECT_EQ(error, "UPersian.dsm is missing");
    EXPECT_TRUE(nothingBuilt(world));
}

// What the campaign list says of a campaign matches its map: every nation a description names is
// on the map, and a description that sets out who holds the land names every nation there.
TEST_F(CampaignLoadTest, EachCampaignsDescriptionNamesOnlyNationsOfItsMapAndAWholeCastWhole)
{
    ASSERT_TRUE(loaded);
    TextsManager& texts = *TextsManager::instance();
    texts.setLanguage(2);
    texts.loadSections();
    // Narrows a name for the failure messages only; the search in the description uses the wide
    // text.
    const auto ascii = [](const wchar_t* text) {
        std::string out;
        for (; *text; ++text)
            out += char(*text);
        return out;
    };
    // Four Crowns: "... share the land between the rivers: ...".
    const std::set<int> wholeCast = {4};
    std::vector<int> types = GameData::largeCampaignTypes();
    types.insert(types.end(), GameData::multiCampaignTypes().begin(), GameData::multiCampaignTypes().end());
    for (int type : types) {
        const std::string name = GameData::campaignName(type);
        SCOPED_TRACE(name);
        GameModeSettings::instance()->setCampaignId(type);
        GameData::isMultiCampaign(type) ? GameModeSettings::instance()->enableHotSeat()
                                        : GameModeSettings::instance()->disableHotSeat();
        std::string error;
        ASSERT_TRUE(loadCampaignWorld(CampaignServices::fromSingletons(), name, {}, world, error)) << error;
        const wchar_t* described = texts.campaignDescription(uint8_t(type));
        ASSERT_NE(described, nullptr);
        const std::wstring description = described;
        const PlayersManager& players = *PlayersManager::instance();
        for (int key = 0; key < 44; ++key) {
            const wchar_t* nation = texts.nationName(uint8_t(key));
            // Keys without a name are skipped. An empty name would also be found in any
            // description and count as named.
            if (!nation || !*nation)
                continue;
            // A plain substring search: a nation counts as named even where its name is part of a
            // longer word.
            const bool named = description.find(nation) != std::wstring::npos;
            const bool onMap = players.idOfKey(GameData::TribeKey(key)) != PlayersManager::kNone;
            if (named)
                EXPECT_TRUE(onMap) << "the description names " << ascii(nation) << ", not on the map";
            // The reverse check applies only to the types in wholeCast, since other descriptions
            // may leave nations out.
            if (onMap && wholeCast.count(type))
                EXPECT_TRUE(named) << "the description of the land leaves out " << ascii(nation)
                                   << ", on the map and in diplomacy";
        }
        unloadCampaignWorld(CampaignServices::fromSingletons(), world);
    }
}

// Drives the builder by hand, without a file, to pin rules that shipped maps may not exercise. The
// first part looks at building slots alone; the second builds an 8 x 3 map from four hex records,
// one of them off the map.
TEST_F(CampaignLoadTest, TheBuilderFillsSlotsGarrisonsPointsPlayersAndTreasuries)
{
    ASSERT_TRUE(loaded);
    std::unique_ptr<HexMap> hexMap;
    CampaignRules rules;
    std::vector<StrategicPoint> points;
    // The builder works on these locals and the singletons by reference, so the results are read
    // from them directly, with no CampaignWorld involved.
    TamarokMapBuilder builder("test", hexMap, MapGeometry::reference(), *PlayersManager::instance(),
                              *CitiesManager::instance(), *ArmiesManager::instance(), rules, points);
    builder.createMap(8, 3);
    auto slotKinds = [](const City& c) {
        std::vector<int> kinds;
        for (uint8_t i = 0; i < City::kSlotCount; ++i)
            kinds.push_back(c.slot(i).kind);
        return kinds;
    };
    const struct {
        std::vector<MapCityRecord::Building> buildings;
        std::vector<int> kinds;
    } slots[] = {
        {{{0, 2}, {1, 0}, {2, 0}}, {0, 1, 2, 15, 15, 15, 15, 15}},
        {{{0, 0}, {1, 0}, {2, 0}}, {0, 1, 2, 15, 15, 15, 16, 16}},
        {{{0, 1}}, {0, 15, 15, 15, 15, 15, 15, 16}},
        {{{0, 2}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}}, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto& s : slots) {
        MapCityRecord record;
        record.owner = 3;
        record.buildings = s.buildings;
        EXPECT_EQ(slotKinds(*builder.createCity(record)), s.kinds);
    }
    // The points counted below must come only from the hexes added next.
    points.clear();

    // Nations 12, 3 and 8; a garrison of 8 units fills the city to 6 and makes no field army;
    // points: one on its own city's hex (dropped), one on another city's (kept), others in column
    // order whatever the file's.
    AIManager* ai = AIManager::instance();
    MapHexRecord first;
    first.hasCity = first.hasArmy = true;
    first.city.owner = 12;
    first.city.gold = 500;
    first.city.buildings = {{0, 0}};
    // Of these five, (0, 0) is this city's own hex and goes, while (2, 0) stays although the
    // second city stands there. Sorted by column before row, the rest become (1, 2), (2, 0), (3,
    // 1), (5, 0).
    for (auto [x, y] : {std::pair{5, 0}, {0, 0}, {1, 2}, {3, 1}, {2, 0}})
        first.city.addHexEntry(uint16_t(x), uint16_t(y), CampaignMap::kPointEntry);
    first.army.owner = 12;
    first.army.units.assign(8, MapArmyRecord::Unit{0, 0, 0});
    builder.addHex(0, 0, first);
    MapHexRecord second;
    second.hasCity = true;
    second.city.owner = 8;
    second.city.buildings = {{0, 0}};
    builder.addHex(2, 0, second);
    MapHexRecord field;
    field.hasArmy = true;
    field.army.owner = 3;
    // The second unit carries 4 as its third number, which must come back as its experience.
    field.army.units = {{0, 0, 0}, {13, 0, 4}};
    builder.addHex(4, 1, field);
    MapHexRecord phantom = field;
    // Row 1 is odd and has 7 hexes, columns 0 to 6, so column 7 is just past its end. The army
    // count of 1 below shows that the record added nothing.
    builder.addHex(7, 1, phantom);  // off the map: nothing
    builder.setCampaignRules(900, 880, {8}, {}, {});
    CitiesManager::instance()->indexCities();
    builder.finish();

    const City* garrisoned = CitiesManager::instance()->cityAtHex(hex(0, 0), 12);
    ASSERT_NE(garrisoned, nullptr);
    EXPECT_EQ(garrisoned->garrison().units().size(), 6u);
    EXPECT_EQ(ArmiesManager::instance()->allArmies().size(), 1u);
    // Placing armies while building must not reach the AI as changes. The counters are summed
    // because a zero total needs all three at zero.
    EXPECT_EQ(ai->hookCalls().armyUnitsChanged + ai->hookCalls().armyChanged + ai->hookCalls().armyCreated, 0u);
    std::vector<uint16_t> order;
    for (const StrategicPoint& p : points)
        order.push_back(p.position);
    EXPECT_EQ(order, (std::vector<uint16_t>{hex(1, 2), hex(2, 0), hex(3, 1), hex(5, 0)}));
    const PlayersManager* players = PlayersManager::instance();
    ASSERT_EQ(players->playerCount(), 3);
    // Ids follow the nation keys in ascending order, not the order of the hexes: 12 was added
    // first and 3 last, yet 3 gets id 0.
    EXPECT_EQ(players->idOfKey(GameData::TribeKey(3)), 0);
    EXPECT_EQ(players->idOfKey(GameData::TribeKey(8)), 1);
    EXPECT_EQ(players->idOfKey(GameData::TribeKey(12)), 2);
    // Nation 8 is playable but still listed among the AI players at this stage, so the two lists
    // overlap.
    EXPECT_EQ(players->aiPlayers().size(), 3u);
    EXPECT_EQ(players->playablePlayers(), std::vector<Player*>{players->playerByKey(GameData::TribeKey(8))});
    EXPECT_EQ(players->playerByKey(GameData::TribeKey(12))->gold(), 120);  // 500 without a Vault
    EXPECT_EQ(hexMap->cityTableSize(), 2u);
    // The table is sized after the city's own point has been dropped: four points, not the five in
    // the record.
    EXPECT_EQ(hexMap->pointTableSize(), 4u);
    const Army* army = ArmiesManager::instance()->allArmies().front();
    EXPECT_EQ(army->units().back()->experience, 4);
    EXPECT_EQ(army->units().back()->men, 10);
    EXPECT_EQ(army->movementLeft(), army->movementAllowance());
    EXPECT_EQ(army->name(), "1st ");
    EXPECT_EQ(rules.startYear(), 900);
}

// In sandbox mode the number after the underscore, less one, becomes the arrival limit: "Army_3"
// gives 2. A name with no number there gives 0, and outside sandbox mode the name has no effect.
// No map is created, as createArmy() needs none for this.
TEST_F(CampaignLoadTest, InSandboxModeArmyNamesSetTheirArrival)
{
    std::unique_ptr<HexMap> hexMap;
    CampaignRules rules;
    std::vector<StrategicPoint> points;
    TamarokMapBuilder builder("test", hexMap, MapGeometry::reference(), *PlayersManager::instance(),
                              *CitiesManager::instance(), *ArmiesManager::instance(), rules, points);
    const struct {
        const char* name;
        bool sandbox;
        uint8_t limit;
    } cases[] = {{"Army_3", true, 2}, {"Army_", true, 0}, {"Army_x", true, 0}, {"Army_3", false, 0}};
    for (const auto& c : cases) {
        GameModeSettings* settings = GameModeSettings::instance();
        GameModeSettings::Slot slot;
        slot.record.sandbox = c.sandbox;
        settings->setSlot(0, slot);
        // The sandbox flag sits in the slot's record and has to be loaded from there; the ASSERT
        // below makes sure it took effect before the army is built.
        settings->loadSlot(0, false);
        ASSERT_EQ(settings->isSandboxMode(), c.sandbox);
        MapArmyRecord record;
        record.owner = 1;
        record.name = c.name;
        EXPECT_EQ(builder.createArmy(record)->arrivalLimit(), c.limit) << c.name;
    }
}

TEST_F(CampaignLoadTest, TheGameModeDecidesTheObjectives)
{
    ASSERT_TRUE(loaded);
    CampaignMapFile map = smallMap();
    MapObjective survive;
    survive.code = CampaignMap::Survive;
    survive.year = 790;
    MapObjective unknown;
    unknown.code = 3;
    // The unknown objective stands between two known ones on purpose. If the reader took the wrong
    // length for it, the survive objective after it would be misread. The stray parameter before
    // the WageWar one serves the same end.
    map.objectives = {map.objectives[0], unknown, survive};
    MapParameter stray;
    stray.code = 9;
    MapParameter war;
    war.code = CampaignMap::WageWar;
    war.value = 7;
    map.parameters = {stray, war};
    const std::vector<uint8_t> dsm = CampaignMap::write(map);
    // No Small.dist is served, which does not stop a load; the distances merely stay unknown.
    serve({{"Small.dsm", dsm}});
    GameModeSettings* settings = GameModeSettings::instance();

    std::string error;
    ASSERT_TRUE(loadCampaignWorld(CampaignServices::fromSingletons(), "Small", {}, world, error)) << error;
    ASSERT_EQ(world.rules->objectiveCount(), 2u);  // code 3 is one byte and no objective
    EXPECT_NE(dynamic_cast<CityTakenObjective*>(world.rules->objectives()[0].objective.get()), nullptr);
    EXPECT_NE(dynamic_cast<SurviveObjective*>(world.rules->objectives()[1].objective.get()), nullptr);
    ASSERT_EQ(world.rules->parameters().size(), 1u);
    EXPECT_EQ(dynamic_cast<WageWarParam*>(world.rules->parameters()[0].get())->value, 7);
    EXPECT_EQ(world.rules->lastYear(), 790);
    unloadCampaignWorld(CampaignServices::fromSingletons(), world);

    // The same file is loaded again and only the mode differs, so the change in objectives comes
    // from the settings and not from the map.
    settings->enableHotSeat();
    ASSERT_TRUE(loadCampaignWorld(CampaignServices::fromSingletons(), "Small", {}, world, error)) << error;
    ASSERT_EQ(world.rules->objectiveCount(), 1u);
    EXPECT_NE(dynamic_cast<ConquerAllCitiesAndArmiesObjective*>(world.rules->objectives()[0].objective.get()), nullptr);
    unloadCampaignWorld(CampaignServices::fromSingletons(), world);
    settings->disableHotSeat();

    settings->setCooperative(true);  // co-operative without hot-seat still has an objective
    ASSERT_TRUE(loadCampaignWorld(CampaignServices::fromSingletons(), "Small", {}, world, error)) << error;
    EXPECT_EQ(world.rules->objectiveCount(), 1u);
    unloadCampaignWorld(CampaignServices::fromSingletons(), world);
    // The settings outlive the world, so each mode is switched off again after use.
    settings->setCooperative(false);
}

TEST_F(CampaignLoadTest, MissingDamagedAndRefusedMapsLeaveNothingBuilt)
{
    ASSERT_TRUE(loaded);
    const std::vector<uint8_t> good = CampaignMap::write(smallMap());
    // Makes a damaged file by changing one thing in a fresh small map and writing it out again, so
    // the other values stay those of the good file.
    auto with = [](auto change) {
        CampaignMapFile map = smallMap();
        change(map);
        return CampaignMap::write(map);
    };
    // Where each record kind begins, to cut inside it.
    const size_t header = 6 + 4;
    // 10 + 14 + 2 = 26. The seven plain records are the six of row 0 and the one at (0, 1), so the
    // next is (1, 1), and a cut 6 bytes further on falls inside its city.
    const size_t cityStart = header + 2 * 7 + 2;  // after (0,0)..(6,0) and the terrain byte pair of (1,1)
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"cut in the name table", std::vector<uint8_t>(good.begin(), good.begin() + 4), "the name table"},
        {"cut in a hex record", std::vector<uint8_t>(good.begin(), good.begin() + header + 3), "hex record at (1, 0)"},
        {"cut in a city record", std::vector<uint8_t>(good.begin(), good.begin() + cityStart + 6), "hex record at (1, 1)"},
        {"cut in the calendar", std::vector<uint8_t>(good.begin(), good.end() - 11), "the calendar"},
        {"cut in the objectives", std::vector<uint8_t>(good.begin(), good.end() - 2), "the objectives"},
        {"owner 60", with([](CampaignMapFile& m) { m.hex(1, 1).city.owner = 60; }), "owner 60"},
        {"unit type 40", with([](CampaignMapFile& m) {
             m.hex(2, 2).hasArmy = true;
             m.hex(2, 2).army.owner = 1;
             m.hex(2, 2).army.units = {{40, 0, 0}};
         }), "type 40"},
        {"building kind 30", with([](CampaignMapFile& m) { m.hex(1, 1).city.buildings.push_back({30, 0}); }), "kind 30"},
        {"width 70", with([](CampaignMapFile& m) { m.widthWord = 70; }), "70 x 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve({{"Small.dsm", c.bytes}});
        TestSupport::LogCapture log;
        std::string error;
        EXPECT_FALSE(loadCampaignWorld(CampaignServices::fromSingletons(), "Small", {}, world, error));
        // The message must begin with the file name and, below, also say which part or value was
        // refused.
        EXPECT_EQ(error.rfind("Small.dsm", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_TRUE(nothingBuilt(world));
    }
    // A saved game that cannot be restored undoes the load too.
    serve({{"Small.dsm", good}});
    // Here the map itself is good and the failure comes from the loadSave callback, so the loader
    // has to take down a world it had already built.
    GameModeSettings::instance()->setLoadingSave(true);
    CampaignLoadSetup setup;
    setup.loadSave = [] { return false; };
    std::string error;
    EXPECT_FALSE(loadCampaignWorld(CampaignServices::fromSingletons(), "Small", setup, world, error));
    EXPECT_TRUE(nothingBuilt(world));
}

TEST_F(CampaignLoadTest, AMissingDistanceFileLeavesUnknownDistancesAndADamagedOneIsRefused)
{
    ASSERT_TRUE(loaded);
    const std::vector<uint8_t> dsm = CampaignMap::write(smallMap());
    // Tables as the map tool counts them: steps over the hexes, here from hexes (0, 0) to (3, 0)
    // for the two cities and two points.
    DistanceTables::Tables tables;
    // nA counts the cities and nB the points, so each hex has 2 + 2 = 4 distances.
    tables.width = 6;
    tables.height = 4;
    tables.nA = 2;
    tables.nB = 2;
    auto onMap = [](int x, int y) { return y >= 0 && y < 4 && x >= 0 && x < 6 - (y & 1); };
    std::vector<std::vector<uint8_t>> steps;
    // A breadth-first search from (from, 0) fills one table of steps; `from` serves directly as
    // the index because row 0 comes first. The two places past the ends of the odd rows are never
    // reached and keep kNoDistance.
    for (int from = 0; from < 4; ++from) {
        std::vector<uint8_t> d(6 * 4, DistanceTables::kNoDistance);
        std::vector<std::pair<int, int>> queue{{from, 0}};
        d[size_t(from)] = 0;
        for (size_t next = 0; next < queue.size(); ++next) {
            // The pair is copied, not referenced, since push_back() below may move the queue's
            // storage.
            const auto [x, y] = queue[next];
            // Rows are staggered, so the columns of the diagonal neighbours depend on the row: x -
            // 1 and x from an even row, x and x + 1 from an odd one. For example (1, 0) touches
            // (0, 1) and (1, 1).
            const int e = (y & 1) ? 0 : 1, o = 1 - e;
            for (const auto& [ax, ay] : {std::pair{x - e, y + 1}, {x - e, y - 1}, {x - 1, y}, {x + 1, y}, {x + o, y + 1}, {x + o, y - 1}})
                if (onMap(ax, ay) && d[size_t(ay * 6 + ax)] == DistanceTables::kNoDistance) {
                    d[size_t(ay * 6 + ax)] = uint8_t(d[size_t(y * 6 + x)] + 1);
                    queue.push_back({ax, ay});
                }
        }
        steps.push_back(d);
    }
    // Entries run row by row over the 22 hexes on the map, each holding city 0, city 1, point 0,
    // point 1. Written out, that is 2 bytes ahead of 22 x 4 = 88, the 90 named in the message for
    // the short file.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6 - (y & 1); ++x)
            tables.entries.push_back({steps[0][size_t(y * 6 + x)], steps[1][size_t(y * 6 + x)], steps[2][size_t(y * 6 + x)],
                                      steps[3][size_t(y * 6 + x)]});
    const std::vector<uint8_t> dist = DistanceTables::write(tables);
    std::vector<uint8_t> flipped = dist;
    // Entry 7 is hex (1, 1), after six hexes of row 0 and (0, 1). Its distance to city 1, counted
    // from (1, 0), is 1, and the flip makes it 5 although the length of the file stays right.
    flipped[2 + 4 * 7 + 1] ^= 0x04;  // one bit of a distance to city 1
    const struct {
        const char* name;
        std::vector<Content::ContentFile> files;
        const char* says;  // in the log, or in the error of a refused load
        bool loads;
    } cases[] = {
        {"whole", {{"Small.dsm", dsm}, {"Small.dist", dist}}, "", true},
        {"missing", {{"Small.dsm", dsm}}, "Small.dist is missing", true},
        {"short", {{"Small.dsm", dsm}, {"Small.dist", std::vector<uint8_t>(dist.begin(), dist.end() - 5)}},
         "Small.dist is damaged: 85 bytes where the map's tables take 90", false},
        {"one bit flipped", {{"Small.dsm", dsm}, {"Small.dist", flipped}}, "Small.dist is damaged: ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.files);
        TestSupport::LogCapture log;
        std::string error;
        ASSERT_EQ(loadCampaignWorld(CampaignServices::fromSingletons(), "Small", {}, world, error), c.loads) << error;
        // A refused load reports through `error` and must leave nothing behind; one that goes
        // through reports a missing table only in the log.
        if (!c.loads) {
            EXPECT_EQ(error.find(c.says), 0u) << error;
            EXPECT_TRUE(nothingBuilt(world));
            continue;
        }
        EXPECT_NE(log.error.find(c.says), std::string::npos) << log.error;
        const bool whole = std::string(c.name) == "whole";
        // In the whole case this is 6: three steps down from (0, 0) reach (1, 3) and three more
        // along the row reach (4, 3). Without the file the distance reads 255.
        EXPECT_EQ(world.hexMap->nodeAt(4, 3)->cityDistanceAt(0), whole ? steps[0][3 * 6 + 4] : 255);
        // Point 1 is the fourth table, counted from (3, 0), hence 3 steps to (0, 0).
        EXPECT_EQ(world.hexMap->nodeAt(0, 0)->pointDistanceAt(1), whole ? 3 : 255);
        unloadCampaignWorld(CampaignServices::fromSingletons(), world);
    }
}
