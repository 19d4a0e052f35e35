// Save tests' ground: a private data folder, the engine's disk file system, fresh game services, a small campaign world, and records made from their fields.
#pragma once
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/framework/GameModeSettings.h"
#include "game/saves/SavesManager.h"
#include "game/framework/Serializable.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/saves/CampaignSaves.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/PlayersManager.h"
#include "tests/game/framework/RecordBits.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace SaveTest {

// Deletes every game service the save code builds, so each test starts from fresh ones.
inline void destroyServices()
{
    SavesManager::destroy();
    AIManager::destroy();
    ArmiesManager::destroy();
    PlayersManager::destroy();
    CitiesManager::destroy();
    destroySettings();
}

struct Unit {
    uint32_t type = 29, experience = 0, men = 0;
};

struct CityFields {
    uint32_t owner = 0, population = 20, captured = 0, taskType = 0, turnsDone = 0, taskSlot = 0,
             taskKind = 16, taskUnit = 29, aiRecruit = 0, repeat = 0;
    uint32_t spied[2] = {3, 3};
    uint32_t slots[8][2] = {{0, 1}, {15, 0}, {16, 0}, {16, 0}, {16, 0}, {16, 0}, {16, 0}, {16, 0}};
    Unit garrison[6];
    uint32_t fresh = 1;
};

// The records below are the game's own, from the fields given.
inline RecordBits::Unit unitOf(const Unit& u)
{
    return {uint8_t(u.type), uint8_t(u.experience), uint8_t(u.men)};
}

inline std::vector<uint8_t> cityRecord(const CityFields& c)
{
    City::Record r{.ownerId = uint8_t(c.owner), .population = uint8_t(c.population), .recentlyCaptured = c.captured != 0,
                   .taskType = uint8_t(c.taskType), .taskTurnsDone = uint8_t(c.turnsDone), .taskSlot = uint8_t(c.taskSlot),
                   .taskBuildingKind = uint8_t(c.taskKind), .taskUnitType = uint8_t(c.taskUnit),
                   .aiRecruit = c.aiRecruit != 0, .repeatRecruit = c.repeat != 0,
                   .spiedBy = {uint8_t(c.spied[0]), uint8_t(c.spied[1])}, .garrisonFresh = c.fresh != 0};
    for (size_t i = 0; i < City::kSlotCount; ++i)
        r.slots[i] = {uint8_t(c.slots[i][0]), uint8_t(c.slots[i][1])};
    for (size_t i = 0; i < City::kGarrisonRoom; ++i)
        r.garrison[i] = unitOf(c.garrison[i]);
    return City::encode(r);
}

struct ArmyFields {
    uint32_t owner = 0, refilled = 0, turnOver = 0, column = 0, row = 0;
    uint32_t spied[2] = {3, 3};
    Unit units[6];
};

inline std::vector<uint8_t> armyRecord(const ArmyFields& a)
{
    Army::Record r{.ownerId = uint8_t(a.owner), .refilled = a.refilled != 0, .turnOver = a.turnOver != 0,
                   .column = uint8_t(a.column), .row = uint8_t(a.row), .spiedBy = {uint8_t(a.spied[0]), uint8_t(a.spied[1])}};
    for (size_t i = 0; i < Army::kMaxUnits; ++i)
        r.units[i] = unitOf(a.units[i]);
    return Army::encode(r);
}

struct PlannerFields {
    uint32_t city = 0, mode = 3, reserved = 29;
    float value = 0.35f, rarity = 0.65f;
    uint32_t a = 0, b = 0, c = 0, delay = 0;
};

// A computer player's record: a cooldown for every other player, two offer turns, its planners.
inline std::vector<uint8_t> aiPlayerRecord(uint8_t ownId, const std::vector<uint32_t>& cooldowns,
                                           uint32_t offer0, uint32_t offer1,
                                           const std::vector<PlannerFields>& planners)
{
    AIPlayer::Record r{.ownId = ownId, .warCooldown = {}, .peaceOfferTurn = {uint16_t(offer0), uint16_t(offer1)}};
    for (uint32_t cooldown : cooldowns)
        r.warCooldown.push_back(uint8_t(cooldown));
    for (const PlannerFields& p : planners)
        r.planners.push_back({uint8_t(p.city),
                              {.mode = uint8_t(p.mode), .reservedUnit = uint8_t(p.reserved), .valueWeight = p.value,
                               .rarityWeight = p.rarity, .category = uint8_t(p.a), .variant = uint8_t(p.b),
                               .stage = uint8_t(p.c), .delay = uint8_t(p.delay)}});
    return AIPlayer::encode(r);
}

// Attitudes and war states of every pair, rows 1 to N-1 and partners 0 to i-1.
inline std::vector<uint8_t> aiManagerRecord(const std::vector<float>& attitudes, const std::vector<uint32_t>& states)
{
    AIManager::Record r{.attitudes = attitudes, .states = {}};
    for (uint32_t state : states)
        r.states.push_back(uint8_t(state));
    return AIManager::encode(r);
}

class SavesFixture : public ::testing::Test {
protected:
    SavesFixture()
    {
        destroyServices();
        // The world reports to the AI, as it does once the game has started.
        AIManager::observeWorld();
        // The campaign's records go into the slots, as a loaded campaign has them.
        SavesManager::setCampaignImage(&CampaignSaves::keeper());
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            oldDataHome_ = old;
        ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
        previousFiles_ = Kestra::getBase()->filesystem;
        Kestra::getBase()->filesystem = &files;
        gameFolder = folder.path() / "My Games" / "MERIDAN Velmo Dunmarrow Demo";
    }
    ~SavesFixture() override
    {
        destroyServices();
        Kestra::getBase()->filesystem = previousFiles_;
        if (oldDataHome_.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", oldDataHome_.c_str(), 1);
    }

    std::filesystem::path file(const std::string& name) const { return gameFolder / name; }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }
    std::vector<uint8_t> bytesOf(const std::string& name) const { return TestSupport::readBytes(file(name)); }
    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        TestSupport::writeBytes(file(name), bytes);
    }

    // Players with the given tribe keys (ids in that order); cities owned by the given player ids,
    // numbered in the order given. Nobody is human yet.
    static void buildMap(const std::vector<int>& keys, const std::vector<uint8_t>& cityOwners)
    {
        PlayersManager* players = PlayersManager::instance();
        for (int key : keys)
            players->addPlayer(key, true);
        CitiesManager* cities = CitiesManager::instance();
        for (size_t i = 0; i < cityOwners.size(); ++i) {
            int key = keys[cityOwners[i]];
            cities->addCity(key, std::make_unique<City>("City " + std::to_string(i), key),
                            uint16_t((i + 1) | ((i % 5) << 8)));
        }
        cities->indexCities();
    }

    // Players 12 and 8 with a city each; player 12 the human, a planner for the computer's city.
    static void buildSmallCampaign()
    {
        buildMap({12, 8}, {0, 1});
        makeHumans({0});
        for (AIPlayer* computer : PlayersManager::instance()->aiPlayers())
            for (City* city : computer->cities())
                computer->cityAI().addRestoredPlanner(city, {});
    }
    // The working copy of a one-player campaign of nation 12 ("Assyria" 0, "VictoryofDefeated" 9).
    static void startSmallCampaign(int campaign, uint16_t year)
    {
        GameModeSettings* settings = GameModeSettings::instance();
        settings->setCampaignId(campaign);
        settings->setCampaignMode(1);
        settings->setHumanPlayers(0, 0);
        settings->setYear(year);
    }

    static void makeHumans(const std::vector<uint8_t>& ids)
    {
        PlayersManager* players = PlayersManager::instance();
        for (uint8_t id : ids)
            players->makeHuman(players->playerById(GameData::PlayerId(id)));
    }

    // What the campaign map does when a save begins: the humans of the header become human.
    static SavesManager::BeginWithHumans beginMakingHumans()
    {
        return [](Player* first, Player* second, SavesManager::SavedHumans) {
            PlayersManager::instance()->makeHuman(first);
            PlayersManager::instance()->makeHuman(second);
        };
    }

    static void addArmy(const ArmyFields& fields)
    {
        auto army = std::make_unique<Army>(15, false, 0);
        ASSERT_TRUE(army->read(armyRecord(fields)));
        uint16_t position = army->position();
        ArmiesManager::instance()->addArmy(std::move(army), position);
    }

    TestSupport::TempFolder folder;
    Kestra::CompressedFilesystemManager files;
    std::filesystem::path gameFolder;

private:
    std::string oldDataHome_;
    Kestra::FilesystemManager* previousFiles_ = nullptr;
};

}  // namespace SaveTest
