// Save slots: the 2,886-byte image, its regions and its stamp, save and load in two stages, room limits, damaged slot files, saves that fail half way, and placeholder units.
#include "tests/game/framework/SavesFixture.h"

#include "game/ai/ResumeRecord.h"
#include "game/saves/GameSaveParams.h"
#include "game/saves/SlotStamp.h"
#include "tests/game/saves/RecordImages.h"
#include "tests/support/DiskFaults.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SavesPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <sys/stat.h>

using namespace SaveTest;

namespace {

// Tribe keys of players 0 to 4, and the map owner (player id) of each city.
const std::vector<int> kKeys = {12, 8, 10, 3, 15};
const std::vector<uint8_t> kMapOwners = {0, 1, 1, 2, 3, 3, 3, 4};

// A campaign of five players and eight cities with something in every record: city 2 was
// taken by player 4 since the map was made; four armies; computer players with a planner for
// each of their cities; relations between every pair.
struct Campaign {
    std::vector<uint8_t> humans;
    std::vector<std::vector<uint8_t>> cities;
    std::vector<std::vector<uint8_t>> armies;
    std::vector<std::vector<uint8_t>> aiPlayers;  // in id order, humans left out
    std::vector<uint8_t> relations;
    std::vector<uint16_t> gold = {100, 2500, 40000, 0, 32767};
};

Campaign campaignWith(const std::vector<uint8_t>& humans)
{
    Campaign c;
    c.humans = humans;
    uint32_t secondSpy = humans.size() > 1 ? 1 : 3;
    const uint8_t cityOwners[] = {0, 1, 4, 2, 3, 3, 3, 4};  // city 2 is player 4's now
    for (uint8_t i = 0; i < kMapOwners.size(); ++i) {
        CityFields f;
        f.owner = cityOwners[i];
        f.population = 10 + i * 7;
        f.captured = i == 2;
        f.fresh = i != 2;
        // Tasks as play leaves them: an upgrade of the TownHall, a building in the free slot 1.
        f.taskType = i % 4;
        f.turnsDone = f.taskType == 0 ? 0 : i % 3;
        f.taskSlot = f.taskType == 1 ? 0 : f.taskType == 2 ? 1 : i % 8;
        f.taskKind = i % 4 == 2 ? 5 + i : 16;
        f.taskUnit = i % 4 == 3 ? 2 + i : 29;
        f.aiRecruit = i % 4 == 3;
        f.repeat = i == 7;
        f.spied[0] = i % 2 ? 0 : 3;
        f.spied[1] = i == 5 ? secondSpy : 3;
        f.slots[2][0] = 8;
        f.slots[2][1] = i % 3;
        // A TownHall of level 1 opens slot 6: the cities with slot 6 closed have one of level 0.
        f.slots[0][1] = i > 4 ? 1 : 0;
        f.slots[6][0] = i > 4 ? 15 : 16;
        for (uint8_t u = 0; u < (i == 6 ? 6 : i % 4); ++u)
            f.garrison[u] = {uint32_t(u * 5 % 28), uint32_t(u * 4), uint32_t(10 - u)};
        c.cities.push_back(cityRecord(f));
    }
    const ArmyFields armies[] = {
        {.owner = 0, .refilled = 0, .turnOver = 0, .column = 3, .row = 4, .spied = {3, 3},
         .units = {{1, 2, 10}, {13, 20, 9}, {22, 0, 1}}},
        {.owner = 1, .refilled = 1, .turnOver = 0, .column = 63, .row = 63, .spied = {0, 3},
         .units = {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {27, 19, 10}}},
        {.owner = 3, .refilled = 0, .turnOver = 1, .column = 10, .row = 0, .spied = {0, secondSpy},
         .units = {{0, 0, 1}}},
        {.owner = 4, .refilled = 0, .turnOver = 1, .column = 0, .row = 30, .spied = {3, 3}, .units = {}},
    };
    for (const ArmyFields& a : armies)
        c.armies.push_back(armyRecord(a));
    // Planners name cities by index, each one a city of the planning player, and follow plans
    // the build orders hold (one variant of category 0 with three stages; three of category 1).
    const std::vector<std::vector<uint8_t>> ownedCities = {{0}, {1}, {3}, {4, 5, 6}, {2, 7}};
    for (uint8_t id = 0; id < kKeys.size(); ++id) {
        if (std::find(humans.begin(), humans.end(), id) != humans.end())
            continue;
        std::vector<PlannerFields> planners;
        for (uint8_t city : ownedCities[id]) {
            const uint32_t a = city % 2u;
            const uint32_t b = a == 0 ? 0 : city % 3u;
            const uint32_t c = a == 0 || b == 2 ? city % 3u : city % 2u;
            planners.push_back({.city = city, .mode = uint32_t(city % 4), .reserved = city == 4 ? 29u : city,
                                .value = 0.1f * city, .rarity = 1.0f - 0.1f * city, .a = a, .b = b, .c = c,
                                .delay = 3});
        }
        std::vector<uint32_t> cooldowns = {uint32_t(id), 12, 0, 15, 1};
        c.aiPlayers.push_back(aiPlayerRecord(id, cooldowns, 7u * id, 511, planners));
    }
    std::vector<float> attitudes = {-100.0f, 100.0f, 0.0f, -33.76f, 12.5f, 66.75f, -0.0f, 1e-6f, -52.44f, 99.9f};
    std::vector<uint32_t> states = {1, 0, 0, 1, 1, 0, 0, 0, 1, 0};
    c.relations = aiManagerRecord(attitudes, states);
    return c;
}

// The header of the campaign.
std::vector<uint8_t> headerOf(const Campaign& c, uint8_t saver)
{
    GameSaveParams::Record r{.armyCount = uint8_t(c.armies.size()), .firstPlayerId = c.humans.front(),
                             .secondPlayerId = c.humans.back(), .savedByFirst = c.humans.front() == saver};
    for (uint8_t id = 0; id < kKeys.size(); ++id) {
        const uint8_t cities = id == 1 ? 1 : 0, armies = id == 3 ? (c.humans.size() > 1 ? 3 : 1) : 0;
        r.players.push_back({std::min<uint16_t>(c.gold[id], 32767), cities, armies});
    }
    return GameSaveParams::encode(r);
}

class SaveSlots : public SavesFixture {
protected:
    // The map as its file would build it: players, cities in their first owners' hands.
    static void buildCampaignMap() { buildMap(kKeys, kMapOwners); }

    // The map, then the campaign's state put over it.
    static void buildCampaign(const Campaign& c)
    {
        buildCampaignMap();
        makeHumans(c.humans);
        PlayersManager* players = PlayersManager::instance();
        const std::vector<City*>& cities = CitiesManager::instance()->allCities();
        for (size_t i = 0; i < cities.size(); ++i)
            ASSERT_TRUE(cities[i]->read(c.cities[i])) << "city " << i;
        for (const std::vector<uint8_t>& record : c.armies) {
            auto army = std::make_unique<Army>(15, false, 0);
            ASSERT_TRUE(army->read(record));
            uint16_t position = army->position();
            ArmiesManager::instance()->addArmy(std::move(army), position);
        }
        const std::vector<AIPlayer*>& computers = players->aiPlayers();
        ASSERT_EQ(computers.size(), c.aiPlayers.size());
        for (size_t i = 0; i < computers.size(); ++i)
            ASSERT_TRUE(computers[i]->read(c.aiPlayers[i])) << "computer player " << i;
        ASSERT_TRUE(AIManager::instance()->read(c.relations));
        for (uint8_t id = 0; id < kKeys.size(); ++id)
            players->playerById(GameData::PlayerId(id))->setGold(c.gold[id]);
        Player* first = players->humanAt(0);
        Player* second = players->humanAt(uint8_t(c.humans.size() - 1));
        players->playerById(GameData::PlayerId(1))->revealCitiesTo(first);
        players->playerById(GameData::PlayerId(3))->revealArmiesTo(first);
        players->playerById(GameData::PlayerId(3))->revealArmiesTo(second);
    }

    static std::vector<uint8_t> image(uint8_t saver = 0)
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(SavesPeer::buildSlotImage(*SavesManager::instance(), saver, bytes));
        return bytes;
    }

    static std::vector<uint8_t> region(const std::vector<uint8_t>& bytes, size_t from, size_t length)
    {
        return std::vector<uint8_t>(bytes.begin() + long(from), bytes.begin() + long(from + length));
    }

    // Two players with 28 cities between them and 84 armies: the computer player's planners, one
    // for each of its cities, are returned.
    static std::vector<PlannerFields> buildFullCampaign()
    {
        std::vector<uint8_t> owners;
        for (int i = 0; i < 28; ++i)
            owners.push_back(uint8_t(i % 2));
        buildMap({12, 8}, owners);
        makeHumans({0});
        std::vector<PlannerFields> planners;
        for (uint32_t city = 1; city < 28; city += 2)
            planners.push_back({.city = city, .delay = 0});
        EXPECT_TRUE(PlayersManager::instance()->aiPlayers()[0]->read(aiPlayerRecord(1, {0, 0}, 0, 0, planners)));
        for (uint32_t i = 0; i < 84; ++i)
            addArmy({.owner = i % 2, .column = i % 64, .row = i / 64, .units = {{i % 28, 0, 10}}});
        return planners;
    }
};

}  // namespace

TEST_F(SaveSlots, TheImagePutsEveryRecordInItsRegionAndLoadingGivesItBackByteForByte)
{
    for (const std::vector<uint8_t>& humans : {std::vector<uint8_t>{0}, std::vector<uint8_t>{0, 2}}) {
        SCOPED_TRACE(humans.size() == 1 ? "one human" : "two humans");
        destroyServices();
        std::filesystem::remove_all(gameFolder);
        Campaign c = campaignWith(humans);
        // Treasuries within their caps (120 a city without a Vault), as play leaves them.
        c.gold = {100, 120, 97, 0, 240};
        buildCampaign(c);
        SavesManager::instance()->init();
        GameModeSettings::instance()->setCampaignId(humans.size() == 1 ? 4 : 10);
        GameModeSettings::instance()->setCampaignMode(humans.size() == 1 ? 1 : 3);
        GameModeSettings::instance()->setHumanPlayers(0, 1);
        if (humans.size() == 1)
            GameModeSettings::instance()->setHumanPlayers(0, 0);
        ASSERT_TRUE(SavesManager::instance()->saveGame(2, 0));
        std::vector<uint8_t> saved = bytesOf("slot2.sav");
        ASSERT_EQ(saved.size(), 2886u);
        // The first 60 bytes hold the stamp: the slot's description, sealed with the image.
        SlotStamp stamp;
        ASSERT_EQ(SlotStamp::read(saved, stamp), SlotStamp::State::Valid);
        EXPECT_EQ(stamp.slot, GameModeSettings::instance()->slot(2));

        // Every region where the format puts it, zeros around them.
        std::vector<uint8_t> expected(2886, 0);
        auto place = [&](const std::vector<uint8_t>& record, size_t offset) {
            std::copy(record.begin(), record.end(), expected.begin() + long(offset));
            return offset + record.size();
        };
        place(headerOf(c, 0), 60);
        size_t offset = 100;
        for (const auto& city : c.cities)
            offset = place(city, offset);
        offset = 744;
        for (const auto& army : c.armies)
            offset = place(army, offset);
        offset = 1920;
        for (const auto& player : c.aiPlayers)
            offset = place(player, offset);
        place(c.relations, 2390);
        EXPECT_EQ(region(saved, 60, 2826), region(expected, 60, 2826));

        // A fresh run: the map file first, then the image; the computer players and relations
        // only once the campaign map has finished setting up.
        destroyServices();
        buildCampaignMap();
        SavesManager::instance()->init();
        std::vector<Player*> begun;
        auto begin = [&](Player* first, Player* second, SavesManager::SavedHumans saved) {
            EXPECT_TRUE(saved.loaded);
            EXPECT_TRUE(saved.savedByFirst);
            begun = {first, second};
            beginMakingHumans()(first, second, saved);
        };
        ASSERT_EQ(SavesManager::instance()->loadGame(2, begin), SavesManager::LoadResult::Ok);
        PlayersManager* players = PlayersManager::instance();
        EXPECT_EQ(begun, (std::vector<Player*>{players->playerById(GameData::PlayerId(humans.front())), players->playerById(GameData::PlayerId(humans.back()))}));
        EXPECT_EQ(CitiesManager::instance()->cityAt(2)->ownerKey(), 15);
        EXPECT_EQ(CitiesManager::instance()->playerCities(15).cities.size(), 2u);
        EXPECT_EQ(players->playerById(GameData::PlayerId(2))->gold(), 97);
        EXPECT_EQ(players->playerById(GameData::PlayerId(1))->gold(), 120);
        EXPECT_EQ(players->playerById(GameData::PlayerId(4))->gold(), 240);
        EXPECT_TRUE(players->playerById(GameData::PlayerId(1))->revealsCitiesTo(players->playerById(GameData::PlayerId(0))));
        EXPECT_EQ(ArmiesManager::instance()->allArmies().size(), 4u);
        EXPECT_EQ(ArmiesManager::instance()->armiesOf(8).size(), 1u);
        EXPECT_EQ(ArmiesManager::instance()->allArmies()[1]->units().size(), 6u);
        EXPECT_TRUE(players->aiPlayers().front()->cityAI().planners().empty());
        EXPECT_FALSE(AIManager::instance()->isSetupDone());
        EXPECT_TRUE(SavesPeer::hasLoadedImage(*SavesManager::instance()));

        ASSERT_TRUE(SavesManager::instance()->finishLoad());
        EXPECT_FALSE(SavesPeer::hasLoadedImage(*SavesManager::instance()));
        EXPECT_FALSE(SavesManager::instance()->finishLoad());
        EXPECT_TRUE(AIManager::instance()->isSetupDone());
        EXPECT_EQ(AIManager::instance()->relationState(0, 1), 1);
        EXPECT_EQ(AIManager::instance()->storedAttitude(4, 3), 99.9f);
        // The working copy as the slot screen and the campaign map set it for a continued game.
        GameModeSettings* settings = GameModeSettings::instance();
        settings->setCampaignId(settings->slotCampaignId(2));
        settings->setCampaignMode(settings->slotCampaignMode(2));
        settings->setHumanPlayers(settings->slot(2).humans[0], settings->slot(2).humans[1]);
        ASSERT_TRUE(SavesManager::instance()->saveGame(2, 0));
        EXPECT_EQ(bytesOf("slot2.sav"), saved);
    }
}

// Every record of the image (header, cities, armies, computer players, relations) with values at
// the ends of their fields, written as the game has always written them.
TEST_F(SaveSlots, EveryRecordIsWrittenByteForByteAsItAlwaysWas)
{
    struct Scene {
        const char* name;
        std::function<void()> build;
        uint8_t saver;
    };
    // A record's trailing fields set over what the test's records leave zero.
    auto setBits = [](std::vector<uint8_t>& record, size_t from, size_t width, uint32_t value) {
        for (size_t i = 0; i < width; ++i)
            if (value >> (width - 1 - i) & 1)
                record[(from + i) / 8] = uint8_t(record[(from + i) / 8] | (0x80 >> ((from + i) % 8)));
    };
    const Scene scenes[] = {
        {"one-human", [&] {
             Campaign c = campaignWith({0});
             // City 3 recruits and waits, 29 turns done: the two low bits in the task, the rest
             // in the record's trailing bits.
             setBits(c.cities[3], 16, 2, 29 & 3);
             setBits(c.cities[3], 178, 1, 1);
             setBits(c.cities[3], 179, 3, 29 >> 2);
             buildCampaign(c);
         }, 0},
        {"two-humans", [&] { buildCampaign(campaignWith({0, 2})); }, 2},
        {"full", [&] { buildFullCampaign(); }, 0},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        destroyServices();
        scene.build();
        std::vector<uint8_t> written = image(scene.saver);
        ASSERT_EQ(written.size(), 2886u);
        // The stamp is the saves' own, not a record's.
        std::fill(written.begin(), written.begin() + SlotStamp::kRegion, uint8_t(0));
        RecordImages::expectKept(std::string("records-") + scene.name, written);
    }
}

TEST_F(SaveSlots, GoldIsClippedOnceEveryCityIsReadSoAVaultBuiltInPlayCounts)
{
    Campaign c = campaignWith({0});
    // City 1 (player 1's only city) has a Vault of level 2 in its record, not on the map.
    CityFields vaulted;
    vaulted.owner = 1;
    vaulted.slots[3][0] = 7;
    vaulted.slots[3][1] = 2;
    c.cities[1] = cityRecord(vaulted);
    c.gold = {100, 900, 500, 0, 240};
    buildCampaign(c);
    SavesManager::instance()->init();
    ASSERT_TRUE(SavesManager::instance()->saveGame(2, 0));

    destroyServices();
    buildCampaignMap();
    SavesManager::instance()->init();
    ASSERT_EQ(SavesManager::instance()->loadGame(2, beginMakingHumans()), SavesManager::LoadResult::Ok);
    PlayersManager* players = PlayersManager::instance();
    EXPECT_EQ(players->playerById(GameData::PlayerId(1))->gold(), 900);  // under the saved Vault's 1000
    EXPECT_EQ(players->playerById(GameData::PlayerId(2))->gold(), 120);  // above its one city's 120
    EXPECT_EQ(players->playerById(GameData::PlayerId(4))->gold(), 240);
}

TEST_F(SaveSlots, GoldAboveFifteenBitsIsSavedAsTheMostItHolds)
{
    Campaign c = campaignWith({0});
    buildCampaign(c);
    std::vector<uint8_t> header = region(image(), 60, 40);
    EXPECT_EQ(header, headerOf(c, 0));
    // The header of the known example: three armies, one human (id 0) saving, player 0 with
    // 100 gold, player 1 with 7,232 revealing its cities to the human.
    destroyServices();
    buildMap({12, 8}, {});
    makeHumans({0});
    PlayersManager* players = PlayersManager::instance();
    players->playerById(GameData::PlayerId(0))->setGold(100);
    players->playerById(GameData::PlayerId(1))->setGold(7232);
    players->playerById(GameData::PlayerId(1))->revealCitiesTo(players->playerById(GameData::PlayerId(0)));
    for (int i = 0; i < 3; ++i)
        addArmy({.owner = 0, .column = uint32_t(i), .units = {}});
    std::vector<uint8_t> example = region(image(0), 60, 8);
    EXPECT_EQ(example, (std::vector<uint8_t>{0x06, 0x01, 0x00, 0xC8, 0x07, 0x10, 0x10, 0x00}));
    players->playerById(GameData::PlayerId(1))->setGold(40000);
    EXPECT_EQ(region(image(0), 63, 3), (std::vector<uint8_t>{0xC8, 0x1F, 0xFF}));
}

TEST_F(SaveSlots, TwentyEightCitiesAndEightyFourArmiesFillTheirRegionsAndNoMoreAreSaved)
{
    const std::vector<PlannerFields> planners = buildFullCampaign();
    SavesManager::instance()->init();

    std::vector<uint8_t> full = image();
    ASSERT_EQ(full.size(), 2886u);
    EXPECT_EQ(region(full, 1906, 14), armyRecord({.owner = 1, .column = 19, .row = 1, .units = {{83 % 28, 0, 10}}}));
    EXPECT_EQ(region(full, 1920, (14 * 84 + 85) / 8), aiPlayerRecord(1, {0, 0}, 0, 0, planners));
    EXPECT_EQ(region(full, 100 + 27 * 23, 23), [&] {
        CityFields f;
        f.owner = 1;
        f.slots[0][0] = 16;
        f.slots[0][1] = 0;
        f.slots[1][0] = 16;
        return cityRecord(f);
    }());
    ASSERT_TRUE(SavesManager::instance()->saveGame(0, 0));
    std::vector<uint8_t> saved = bytesOf("slot0.sav");
    std::vector<uint8_t> settings = bytesOf("settings.sav");

    TestSupport::LogCapture log;
    addArmy({.owner = 0, .column = 40, .row = 40, .units = {}});
    EXPECT_FALSE(SavesManager::instance()->saveGame(0, 0));
    EXPECT_NE(log.error.find("85 armies"), std::string::npos) << log.error;
    ArmiesManager::instance()->deleteAllArmies();
    CitiesManager::instance()->addCity(12, std::make_unique<City>("One too many", 12), 0x0A3F);
    EXPECT_FALSE(SavesManager::instance()->saveGame(0, 0));
    EXPECT_NE(log.error.find("29 cities"), std::string::npos) << log.error;
    EXPECT_EQ(bytesOf("slot0.sav"), saved);
    EXPECT_EQ(bytesOf("settings.sav"), settings);
}

TEST_F(SaveSlots, RecordsThatCannotBeWrittenStopTheSave)
{
    Campaign c = campaignWith({0});
    buildCampaign(c);
    SavesManager::instance()->init();
    GameModeSettings::instance()->setCampaignId(4);
    TestSupport::LogCapture log;
    // A computer player whose planners do not match its cities.
    PlayersManager::instance()->aiPlayers()[3]->cityAI().deleteAllPlanners();
    EXPECT_FALSE(SavesManager::instance()->saveGame(1, 0));
    EXPECT_FALSE(exists("slot1.sav"));
    EXPECT_TRUE(bytesOf("settings.sav").empty()) << "as the start made it, empty";
    EXPECT_EQ(GameModeSettings::instance()->slotCampaignId(1), 31);

    // Nobody human: no header can be written.
    destroyServices();
    buildCampaignMap();
    SavesManager::instance()->init();
    EXPECT_FALSE(SavesManager::instance()->saveGame(1, 0));
    EXPECT_FALSE(SavesManager::instance()->saveGame(6, 0));
    EXPECT_FALSE(exists("slot1.sav"));
}

TEST_F(SaveSlots, DamagedSlotFilesAreRefusedBeforeAnythingIsApplied)
{
    Campaign c = campaignWith({0});
    buildCampaign(c);
    SavesManager::instance()->init();
    GameModeSettings::instance()->setCampaignId(4);
    GameModeSettings::instance()->setCampaignMode(1);
    ASSERT_TRUE(SavesManager::instance()->saveGame(1, 0));
    ASSERT_TRUE(SavesManager::instance()->saveGame(3, 0));
    const std::vector<uint8_t> stamped = bytesOf("slot3.sav");
    // The records are checked on their own in a slot of before stamps (its first 60 bytes zero);
    // in a stamped one any change breaks the seal first.
    std::vector<uint8_t> good = stamped;
    std::fill(good.begin(), good.begin() + 60, uint8_t(0));
    const std::vector<uint8_t> otherSlot = bytesOf("slot1.sav");
    const std::vector<uint8_t> settings = bytesOf("settings.sav");

    // The world the damaged files are loaded into: a different state from the saved one.
    destroyServices();
    Campaign other = campaignWith({0});
    other.gold = {1, 2, 3, 4, 5};
    other.armies.pop_back();
    buildCampaign(other);
    SavesManager::instance()->init();
    const std::vector<uint8_t> world = image();

    auto withBits = [&](size_t byte, std::vector<uint8_t> record) {
        std::vector<uint8_t> bytes = good;
        std::copy(record.begin(), record.end(), bytes.begin() + long(byte));
        return bytes;
    };
    const std::vector<uint8_t> manyArmies = GameSaveParams::encode({.armyCount = 85});
    const std::vector<uint8_t> unknownHuman =
        GameSaveParams::encode({.armyCount = 4, .firstPlayerId = 9, .secondPlayerId = 0, .savedByFirst = true});
    CityFields foreignOwner;
    foreignOwner.owner = 7;
    CityFields badSlot;
    badSlot.slots[4][0] = 24;
    ArmyFields tooManyMen{.owner = 1, .units = {{3, 0, 11}}};
    ArmyFields foreignArmy{.owner = 7, .units = {{3, 0, 5}}};
    std::vector<float> nan(10, 0.0f);
    nan[4] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> beyond(10, 0.0f);
    beyond[9] = 150.0f;
    std::vector<PlannerFields> wrongCity = {{.city = 0, .delay = 0}};  // player 1 plans player 0's city
    std::vector<uint8_t> raised = good;
    raised[60] = uint8_t(raised[60] + 2 * 3);  // three more armies than the records hold (7 bits from the top)
    std::vector<uint8_t> stray = good;
    stray[744 + 14 * 5] = 0x10;  // a record past the header's four armies
    std::vector<uint8_t> flipped = stamped;
    flipped[1000] ^= 0x08;
    std::vector<uint8_t> otherCampaign = stamped;
    {
        // Sealed, but for another campaign than the slot's.
        SlotStamp stamp;
        ASSERT_EQ(SlotStamp::read(stamped, stamp), SlotStamp::State::Valid);
        stamp.slot.campaignId = 5;
        stamp.place(otherCampaign);
    }
    std::vector<uint8_t> notAStamp = good;
    notAStamp[10] = 1;
    ArmyFields noMen{.owner = 1, .column = 9, .row = 9, .units = {{3, 0, 0}}};
    // Values the reader could read as something else, which play never writes.
    ArmyFields type28{.owner = 1, .column = 9, .row = 9, .units = {{28, 0, 5}}};
    ArmyFields emptyWithMen{.owner = 1, .column = 9, .row = 9, .units = {{3, 0, 5}, {29, 0, 4}}};
    ArmyFields gap{.owner = 1, .column = 9, .row = 9, .units = {{3, 0, 5}, {29, 0, 0}, {3, 0, 5}}};
    ArmyFields nobodysSpy{.owner = 1, .column = 9, .row = 9, .spied = {2, 3}, .units = {{3, 0, 5}}};
    CityFields upgradeOfNothing;
    upgradeOfNothing.owner = 1;
    upgradeOfNothing.taskType = 1;
    upgradeOfNothing.taskSlot = 1;  // the free slot

    struct Case {
        const char* name;
        bool present;
        std::vector<uint8_t> bytes;
        SavesManager::LoadResult result;
    };
    const Case cases[] = {
        {"missing", false, {}, SavesManager::LoadResult::Missing},
        {"empty", true, {}, SavesManager::LoadResult::WrongSize},
        {"2,885 bytes", true, std::vector<uint8_t>(good.begin(), good.end() - 1), SavesManager::LoadResult::WrongSize},
        {"2,887 bytes", true, [&] { auto b = good; b.push_back(0); return b; }(), SavesManager::LoadResult::WrongSize},
        {"85 armies", true, [&] { auto b = good; b[60] = uint8_t((manyArmies[0] & 0xFE) | (b[60] & 1)); return b; }(),
         SavesManager::LoadResult::Damaged},
        {"a human nobody is", true, withBits(60, {unknownHuman.begin(), unknownHuman.begin() + 2}), SavesManager::LoadResult::Damaged},
        {"a city of player 7", true, withBits(100, cityRecord(foreignOwner)), SavesManager::LoadResult::Damaged},
        {"building kind 24", true, withBits(123, cityRecord(badSlot)), SavesManager::LoadResult::Damaged},
        {"eleven men", true, withBits(744 + 14, armyRecord(tooManyMen)), SavesManager::LoadResult::Damaged},
        {"an army of player 7", true, withBits(744, armyRecord(foreignArmy)), SavesManager::LoadResult::Damaged},
        {"a planner for another's city", true, withBits(1920, aiPlayerRecord(1, {0, 0, 0, 0, 0}, 0, 0, wrongCity)),
         SavesManager::LoadResult::Damaged},
        {"an attitude that is no number", true, withBits(2390, aiManagerRecord(nan, {})), SavesManager::LoadResult::Damaged},
        {"an attitude of 150", true, withBits(2390, aiManagerRecord(beyond, {})), SavesManager::LoadResult::Damaged},
        {"2,886 zero bytes", true, std::vector<uint8_t>(2886, 0), SavesManager::LoadResult::Damaged},
        {"a raised army count", true, raised, SavesManager::LoadResult::Damaged},
        {"a record past the army count", true, stray, SavesManager::LoadResult::Damaged},
        {"a unit without men", true, withBits(744 + 14, armyRecord(noMen)), SavesManager::LoadResult::Damaged},
        {"a unit of type 28", true, withBits(744 + 14, armyRecord(type28)), SavesManager::LoadResult::Damaged},
        {"an empty place with men", true, withBits(744 + 14, armyRecord(emptyWithMen)), SavesManager::LoadResult::Damaged},
        {"a unit after an empty place", true, withBits(744 + 14, armyRecord(gap)), SavesManager::LoadResult::Damaged},
        {"a spy of a second human in a one-human game", true, withBits(744 + 14, armyRecord(nobodysSpy)),
         SavesManager::LoadResult::Damaged},
        {"an upgrade of a free slot", true, withBits(123, cityRecord(upgradeOfNothing)), SavesManager::LoadResult::Damaged},
        {"one bit flipped in a stamped save", true, flipped, SavesManager::LoadResult::Damaged},
        {"another campaign's stamp", true, otherCampaign, SavesManager::LoadResult::Damaged},
        {"a first byte that is no stamp", true, notAStamp, SavesManager::LoadResult::Damaged},
    };
    int called = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::filesystem::remove(file("slot3.sav"));
        if (k.present)
            writeFile("slot3.sav", k.bytes);
        TestSupport::LogCapture log;
        EXPECT_EQ(SavesManager::instance()->loadGame(3, [&](Player*, Player*, SavesManager::SavedHumans) { ++called; }),
                  k.result);
        EXPECT_NE(log.error.find("slot3.sav"), std::string::npos) << log.error;
        if (k.result != SavesManager::LoadResult::Damaged) {
            EXPECT_EQ(SavesPeer::checkSlotFile(*SavesManager::instance(), 3), k.result);
        }
        if (k.bytes == flipped || k.bytes == otherCampaign || k.bytes == notAStamp) {
            EXPECT_EQ(SavesPeer::checkSlotFile(*SavesManager::instance(), 3), SavesManager::LoadResult::Damaged)
                << "the slot screen refuses it before the map is read";
        }
        EXPECT_FALSE(SavesPeer::hasLoadedImage(*SavesManager::instance()));
        EXPECT_FALSE(SavesManager::instance()->finishLoad());
        EXPECT_EQ(called, 0);
        EXPECT_EQ(image(), world);
        EXPECT_EQ(bytesOf("slot1.sav"), otherSlot);
        EXPECT_EQ(bytesOf("settings.sav"), settings);
    }
    EXPECT_EQ(SavesManager::instance()->loadGame(6, {}), SavesManager::LoadResult::NoSuchSlot);

    // The intact files, with and without their stamp, still load into that world.
    for (const std::vector<uint8_t>& intact : {good, stamped}) {
        destroyServices();
        buildCampaign(other);
        SavesManager::instance()->init();
        writeFile("slot3.sav", intact);
        EXPECT_EQ(SavesPeer::checkSlotFile(*SavesManager::instance(), 3), SavesManager::LoadResult::Ok);
        EXPECT_EQ(SavesManager::instance()->loadGame(3, {}), SavesManager::LoadResult::Ok);
        EXPECT_TRUE(SavesManager::instance()->finishLoad());
        EXPECT_NE(image(), world);
    }
}

using TestSupport::FileSizeLimit;
using Problem = SaveResult::Problem;

TEST_F(SaveSlots, ASaveThatFailsHalfWayLeavesThePreviousSaveWhole)
{
    Campaign c = campaignWith({0});
    buildCampaign(c);
    SavesManager::instance()->init();
    GameModeSettings* settings = GameModeSettings::instance();
    settings->setCampaignId(4);
    settings->setCampaignMode(1);
    settings->setYear(3);
    ASSERT_TRUE(SavesManager::instance()->saveGame(2, 0));
    const std::vector<uint8_t> slot = bytesOf("slot2.sav");
    const std::vector<uint8_t> settingsFile = bytesOf("settings.sav");
    const GameModeSettings::Slot described = settings->slot(2);

    // The campaign moves on, and the next save runs out of room at every stage of its writes.
    settings->setYear(4);
    settings->setCampaignId(6);
    PlayersManager::instance()->playerById(GameData::PlayerId(0))->setGold(999);
    TestSupport::LogCapture log;
    for (rlim_t limit : {rlim_t(0), rlim_t(1), rlim_t(40), rlim_t(60), rlim_t(1443), rlim_t(2885)}) {
        SCOPED_TRACE(limit);
        bool saved;
        {
            FileSizeLimit full(limit);
            saved = bool(SavesManager::instance()->saveGame(2, 0));
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(bytesOf("slot2.sav"), slot);
        EXPECT_EQ(bytesOf("settings.sav"), settingsFile);
        EXPECT_FALSE(exists("slot2.sav." + std::to_string(::getpid()) + ".tmp"));
        EXPECT_EQ(settings->slot(2), described);
    }
    EXPECT_NE(log.error.find("slot2.sav"), std::string::npos);

    // The slot is written but the settings cannot follow (a folder with something in it stands
    // in their place, and cannot be kept aside: the nine names for that are taken by folders with
    // something in them, which are never removed): the slot goes back to what it was.
    std::filesystem::rename(file("settings.sav"), file("kept"));
    std::filesystem::create_directories(file("settings.sav") / "inside");
    for (const char* n : {"", "2", "3", "4", "5", "6", "7", "8", "9"})
        std::filesystem::create_directories(file(std::string("settings.sav.damaged") + n) / "inside");
    EXPECT_FALSE(SavesManager::instance()->saveGame(2, 0));
    // Into an empty slot, it leaves no file there that the list would show.
    EXPECT_FALSE(SavesManager::instance()->saveGame(5, 0));
    EXPECT_FALSE(exists("slot5.sav"));
    EXPECT_EQ(settings->slotCampaignId(5), GameModeSettings::kNoCampaign);
    std::filesystem::remove_all(file("settings.sav"));
    std::filesystem::rename(file("kept"), file("settings.sav"));
    EXPECT_EQ(bytesOf("slot2.sav"), slot);
    EXPECT_EQ(bytesOf("settings.sav"), settingsFile);
    EXPECT_EQ(settings->slot(2), described);

    // Room again: the save goes through, and a deleted settings file comes back with it.
    std::filesystem::remove(file("settings.sav"));
    ASSERT_TRUE(SavesManager::instance()->saveGame(2, 0));
    EXPECT_NE(bytesOf("slot2.sav"), slot);
    destroyServices();
    SavesManager::instance()->init();
    EXPECT_EQ(GameModeSettings::instance()->slotCampaignId(2), 6);
    EXPECT_EQ(GameModeSettings::instance()->slot(2).record.year, 4);
}

TEST_F(SaveSlots, NothingBesideASlotBlocksItsSavesForGoodAndWhatDoesIsNamed)
{
    // Slot 1 of a campaign saved with its side record, where the settings describe no save and
    // an earlier file stands; beside it what used to refuse every save of the slot.
    const std::vector<uint8_t> earlier(SavesManager::kSlotSize, 7);
    auto keptCopy = [this](int n) { return file("slot1.sav.bak" + (n == 1 ? std::string() : std::to_string(n))); };
    // Nine copies kept already, the fourth the oldest.
    auto nineKept = [&] {
        const auto now = std::filesystem::file_time_type::clock::now();
        for (int n = 1; n <= 9; ++n) {
            writeFile(keptCopy(n).filename().string(), {uint8_t(n)});
            std::filesystem::last_write_time(keptCopy(n), now - std::chrono::hours(n == 4 ? 50 : n));
        }
    };
    struct Case {
        const char* name;
        std::function<void()> make;
        Problem problem;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"nine kept copies", nineKept, Problem::None,
         [&] {
             EXPECT_EQ(bytesOf("slot1.sav.bak4"), earlier) << "the oldest copy goes";
             for (int n : {1, 2, 3, 5, 6, 7, 8, 9})
                 EXPECT_EQ(TestSupport::readBytes(keptCopy(n)), std::vector<uint8_t>{uint8_t(n)});
         }},
        {"a folder named like the side record", [&] { std::filesystem::create_directories(file("slot1.ai")); },
         Problem::None,
         [&] {
             // The slot loads as one without its side record.
             destroyServices();
             buildCampaignMap();
             SavesManager::instance()->init();
             SavesManager::instance()->setSideRecord(&ResumeRecord::keeper());
             TestSupport::LogCapture log;
             EXPECT_EQ(SavesManager::instance()->loadGame(1, beginMakingHumans()), SavesManager::LoadResult::Ok);
             EXPECT_TRUE(SavesManager::instance()->finishLoad());
             EXPECT_TRUE(std::filesystem::is_directory(file("slot1.ai")));
         }},
        {"a folder with something in it named like the temporary file",
         [&] { std::filesystem::create_directories(file("slot1.sav.tmp") / "inside"); }, Problem::None,
         [&] { EXPECT_TRUE(std::filesystem::exists(file("slot1.sav.tmp") / "inside")); }},
        // No save of another's at the slot's name, though the settings describe one: kept aside.
        {"a folder where the settings describe a save",
         [&] {
             GameModeSettings::Slot used;
             used.campaignId = 4;
             used.campaignMode = 1;
             GameModeSettings::instance()->setSlot(1, used);
             ASSERT_TRUE(SavesManager::instance()->saveSettings());
             std::filesystem::remove(file("slot1.sav"));
             std::filesystem::create_directories(file("slot1.sav") / "inside");
         },
         Problem::None, [&] { EXPECT_TRUE(std::filesystem::exists(file("slot1.sav.bak") / "inside")); }},
        // Refused, and named: the earlier file cannot be kept, every copy's name a folder.
        {"nine folders where the copies go",
         [&] {
             for (int n = 1; n <= 9; ++n)
                 std::filesystem::create_directories(keptCopy(n) / "inside");
         },
         Problem::InTheWay, [&] { EXPECT_EQ(bytesOf("slot1.sav"), earlier); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        destroyServices();
        std::filesystem::remove_all(gameFolder);
        buildCampaign(campaignWith({0}));
        SavesManager::instance()->init();
        SavesManager::instance()->setSideRecord(&ResumeRecord::keeper());
        GameModeSettings::instance()->setCampaignId(4);
        GameModeSettings::instance()->setCampaignMode(1);
        writeFile("slot1.sav", earlier);
        c.make();
        TestSupport::LogCapture log;
        const SaveResult result = SavesManager::instance()->saveGame(1, 0);
        EXPECT_EQ(int(result.problem), int(c.problem)) << log.error;
        if (c.problem != Problem::None) {
            EXPECT_EQ(result.file, "slot1.sav");
            EXPECT_NE(log.error.find("slot1.sav"), std::string::npos) << log.error;
        } else {
            EXPECT_EQ(SavesPeer::checkSlotFile(*SavesManager::instance(), 1), SavesManager::LoadResult::Ok);
        }
        c.check();
    }
}

TEST_F(SaveSlots, ANameWithNoReadableFileBehindItIsAnEmptyRowAsAMissingFileIs)
{
    // Slot 1 holds a saved game, then its name is given something else; the list still names the
    // game there.
    const std::filesystem::path elsewhere = gameFolder / "elsewhere";
    struct Case {
        const char* name;
        std::function<void()> make;
        bool listed;  // the row still shows the game
    };
    const Case cases[] = {
        {"no file", [&] { std::filesystem::remove(file("slot1.sav")); }, false},
        {"a link to nothing",
         [&] {
             std::filesystem::remove(file("slot1.sav"));
             std::filesystem::create_symlink(elsewhere, file("slot1.sav"));
         },
         false},
        {"a folder",
         [&] {
             std::filesystem::remove(file("slot1.sav"));
             std::filesystem::create_directories(file("slot1.sav") / "inside");
         },
         false},
        {"a link to a folder",
         [&] {
             std::filesystem::remove(file("slot1.sav"));
             std::filesystem::create_directories(elsewhere);
             std::filesystem::create_symlink(elsewhere, file("slot1.sav"));
         },
         false},
        {"a pipe",
         [&] {
             std::filesystem::remove(file("slot1.sav"));
             ASSERT_EQ(::mkfifo(file("slot1.sav").c_str(), 0644), 0);
         },
         false},
        // A file is behind these: the row keeps its game, which a load then checks.
        {"a link to the save",
         [&] {
             std::filesystem::rename(file("slot1.sav"), elsewhere);
             std::filesystem::create_symlink(elsewhere, file("slot1.sav"));
         },
         true},
        {"a file cut short", [&] { writeFile("slot1.sav", std::vector<uint8_t>(100, 1)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        destroyServices();
        std::filesystem::remove_all(gameFolder);
        buildCampaign(campaignWith({0}));
        SavesManager::instance()->init();
        GameModeSettings::instance()->setCampaignId(4);
        GameModeSettings::instance()->setCampaignMode(1);
        ASSERT_TRUE(SavesManager::instance()->saveGame(1, 0));
        c.make();
        TestSupport::LogCapture log;
        // The list shown by the copy that saved, then by a copy started afterwards.
        SavesManager::instance()->refreshSlots();
        EXPECT_EQ(GameModeSettings::instance()->slotCampaignId(1) != GameModeSettings::kNoCampaign, c.listed)
            << "as shown";
        destroyServices();
        buildCampaign(campaignWith({0}));
        SavesManager::instance()->init();
        EXPECT_EQ(GameModeSettings::instance()->slotCampaignId(1) != GameModeSettings::kNoCampaign, c.listed)
            << "at the next start";
    }
}

TEST_F(SaveSlots, PlaceholderUnitsSurviveSaveAndLoad)
{
    Campaign c = campaignWith({0});
    c.armies.push_back(armyRecord({.owner = 2, .column = 20, .row = 20, .units = {{3, 1, 7}, {30, 0, 0}, {30, 2, 0}}}));
    buildCampaign(c);
    // A garrison's placeholder too.
    CitiesManager::instance()->cityAt(0)->garrison().addUnit(std::make_unique<UnitLite>(12, UnitLite::kPlaceholder, 0, 0),
                                                             true);
    SavesManager::instance()->init();
    ASSERT_TRUE(SavesManager::instance()->saveGame(2, 0));

    destroyServices();
    buildCampaignMap();
    SavesManager::instance()->init();
    ASSERT_EQ(SavesManager::instance()->loadGame(2, beginMakingHumans()), SavesManager::LoadResult::Ok);
    ASSERT_TRUE(SavesManager::instance()->finishLoad());
    const Army* army = ArmiesManager::instance()->allArmies().back();
    ASSERT_EQ(army->units().size(), 3u);
    EXPECT_EQ(army->units()[1]->type, UnitLite::kPlaceholder);
    EXPECT_EQ(army->units()[2]->type, UnitLite::kPlaceholder);
    EXPECT_EQ(army->units()[2]->experience, 2);
    const std::vector<std::unique_ptr<UnitLite>>& garrison = CitiesManager::instance()->cityAt(0)->garrison().units();
    ASSERT_FALSE(garrison.empty());
    EXPECT_EQ(garrison.back()->type, UnitLite::kPlaceholder);
}
