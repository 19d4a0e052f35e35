// A shipped campaign played headless for many rounds: a human nation's seeded orders, the computer
// nations' production, captures now and then; the treasuries, cities and tasks checked after every
// turn, and the whole campaign saved, loaded into a fresh load and saved again each round; a save
// of it from before stamps, damaged in seeded ways, loads only what play can reach; such a save is
// found again from its records when "settings.sav" is lost, and every listed campaign is told so;
// saves folders that earlier builds wrote continue as the slot screen continues them.
#include "tests/game/ai/AIWorldFixture.h"

#include "engine/base/Base.h"
#include "engine/core/GameRandom.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "game/ai/AIPlayer.h"
#include "game/app/Game.h"
#include "game/campaign/CampaignLoad.h"
#include "game/data/CampaignTypes.h"
#include "game/saves/CampaignSaves.h"
#include "game/saves/SavesManager.h"
#include "game/saves/SlotStamp.h"
#include "game/world/ArmyCommands.h"
#include "game/world/Building.h"
#include "game/world/CampaignRules.h"
#include "tests/game/saves/RecordImages.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SavesPeer.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>

using namespace WorldTest;

namespace {

constexpr int kCampaignType = 9;
constexpr uint8_t kSlot = 1;

class CampaignEconomy : public AIWorldFixture {
protected:
    CampaignEconomy()
    {
        previous = Kestra::getBase()->filesystem;
        Kestra::getBase()->filesystem = &files;
        files.setArchiveFolder(MERIDAN_RUN_DIR);
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            oldDataHome = old;
        ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
        loaded = game.loadGameData();
    }
    ~CampaignEconomy() override
    {
        unloadCampaignWorld(CampaignServices::fromSingletons(), world);
        SavesManager::destroy();
        Kestra::getBase()->filesystem = previous;
        if (oldDataHome.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", oldDataHome.c_str(), 1);
    }

    // The campaign as a new game: its first playable nation human.
    void startCampaign()
    {
        GameModeSettings* settings = GameModeSettings::instance();
        settings->setCampaignId(kCampaignType);
        settings->setCampaignMode(1);
        settings->setDifficulty(1);
        std::string error;
        ASSERT_TRUE(loadCampaignWorld(CampaignServices::fromSingletons(), GameData::campaignName(kCampaignType), {},
                                      world, error))
            << error;
        PlayersManager* players = PlayersManager::instance();
        ASSERT_FALSE(players->playablePlayers().empty());
        players->makeHuman(players->playablePlayers().front());
        CitiesManager::instance()->setArmyCommands(&commands);
        SavesManager::instance()->init();
        // A new campaign goes into an empty slot, as the slot screen has it (an earlier play's
        // save there is deleted first).
        SavesManager::instance()->clearSlot(kSlot);
    }

    // Until the computer players plan their cities, each gets a planner of default fields for
    // every city it owns (their save records hold one per city).
    static void planComputerCities()
    {
        for (AIPlayer* computer : PlayersManager::instance()->aiPlayers()) {
            computer->cityAI().deleteAllPlanners();
            for (City* city : CitiesManager::instance()->playerCities(computer->tribeKey()).cities)
                computer->cityAI().addRestoredPlanner(city, {});
        }
    }

    // A new game of the campaign of that type, the playable nations at these places in their list
    // human (one place twice for one human), as the first saves it: the slot image, its stamp left
    // out. False when the campaign does not load or its image cannot be built.
    bool newGameImage(int type, size_t first, size_t second, std::vector<uint8_t>& image)
    {
        GameModeSettings* settings = GameModeSettings::instance();
        settings->setCampaignId(type);
        GameData::isMultiCampaign(type) ? settings->enableHotSeat() : settings->disableHotSeat();
        std::string error;
        if (!loadCampaignWorld(CampaignServices::fromSingletons(), GameData::campaignName(type), {}, world, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        const std::vector<Player*> playable = PlayersManager::instance()->playablePlayers();
        if (std::max(first, second) >= playable.size())
            return false;
        PlayersManager::instance()->makeHuman(playable[first]);
        if (second != first)
            PlayersManager::instance()->makeHuman(playable[second]);
        planComputerCities();
        if (!SavesPeer::buildSlotImage(*SavesManager::instance(), playable[first]->id(), image))
            return false;
        std::fill(image.begin(), image.begin() + SlotStamp::kRegion, uint8_t(0));
        return true;
    }

    // The campaign saved, unloaded, loaded back from the slot as the campaign map does it.
    std::vector<uint8_t> saveAndReload()
    {
        planComputerCities();
        SavesManager* saves = SavesManager::instance();
        const uint8_t saver = PlayersManager::instance()->humanPlayers().front()->id();
        EXPECT_TRUE(saves->saveGame(kSlot, saver));
        std::vector<uint8_t> image;
        EXPECT_TRUE(SavesPeer::buildSlotImage(*saves, saver, image));
        unloadCampaignWorld(CampaignServices::fromSingletons(), world);
        std::string error;
        EXPECT_TRUE(loadFromSlot(error)) << error;
        CitiesManager::instance()->setArmyCommands(&commands);
        return image;
    }

    // The campaign loaded from the slot as the slot screen's continue loads it; false when the
    // world or the save is refused.
    bool loadFromSlot(std::string& error, uint8_t slot = kSlot, int campaign = kCampaignType)
    {
        GameModeSettings* settings = GameModeSettings::instance();
        settings->setCurrentSlot(slot);
        settings->setLoadingSave(true);
        CampaignLoadSetup setup;
        SavesManager* saves = SavesManager::instance();
        setup.loadSave = [saves, slot] {
            return saves->loadGame(slot, [](Player* first, Player* second, SavesManager::SavedHumans) {
                PlayersManager::instance()->makeHuman(first);
                PlayersManager::instance()->makeHuman(second);
            }) == SavesManager::LoadResult::Ok;
        };
        const bool loadedWorld = loadCampaignWorld(CampaignServices::fromSingletons(),
                                                   GameData::campaignName(campaign), setup, world, error);
        settings->setLoadingSave(false);
        return loadedWorld && saves->finishLoad();
    }

    template <typename T>
    static T pick(std::mt19937& random, const std::vector<T>& from)
    {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
    }

    // One of the human's orders on one of its cities, checked first as its menus check them.
    static void humanOrder(std::mt19937& random, City& city)
    {
        CitiesManager* cities = CitiesManager::instance();
        const int order = std::uniform_int_distribution<int>(0, 5)(random);
        if (order == 3) {
            city.cancelTask();
            return;
        }
        if (city.hasTask() || city.isRecentlyCaptured())
            return;
        std::vector<uint8_t> slots;
        for (uint8_t s = 0; s < City::kSlotCount; ++s)
            if (city.buildingInSlot(s))
                slots.push_back(s);
        switch (order) {
        case 0: {
            std::vector<BuildingLevel> fresh;
            for (const BuildingLevel& b : city.buildableKinds(true))
                if (b.level == 0)
                    fresh.push_back(b);
            const uint8_t free = city.randomEmptySlot();
            if (!fresh.empty() && free != City::kNoSlot)
                city.startBuilding(pick(random, fresh).kind, free, false);
            break;
        }
        case 1: {
            Building* b = city.buildingInSlot(pick(random, slots));
            if (b && !b->isEmptySlot() && cities->canBuild(city, b->kind(), uint8_t(b->level() + 1), true))
                city.startUpgrade(*b, false);
            break;
        }
        case 2: {
            const std::set<int> types = city.recruitableUnits({.checkGold = true, .addBasic = true});
            if (!types.empty() && !city.isGarrisonFull())
                city.startRecruiting(pick(random, std::vector<int>(types.begin(), types.end())),
                                     {.repeat = true, .ai = false});
            break;
        }
        case 4: {
            const Building* b = city.buildingInSlot(pick(random, slots));
            if (b && !b->isEmptySlot() && b->kind() != KindWell && !isWonderKind(b->kind()) &&
                city.isUnneeded(b->kind(), b->level(), true))
                city.demolishSlot(b->slotIndex());
            break;
        }
        default: break;
        }
    }

    static void computerOrder(std::mt19937& random, City& city)
    {
        const int order = std::uniform_int_distribution<int>(0, 3)(random);
        const int kind = std::uniform_int_distribution<int>(0, 15)(random);
        const int building = kind == 15 ? wonderKindForNation(city.ownerKey()) : kind;
        switch (order) {
        case 0: city.aiBuild(building); break;
        case 1: city.aiUpgrade(building); break;
        case 2: city.aiRecruit(std::uniform_int_distribution<int>(0, 27)(random)); break;
        default: break;
        }
    }

    // A fresh army of another nation takes the city.
    static void capture(std::mt19937& random, City& city)
    {
        std::vector<int> others;
        for (uint8_t id = 0; id < PlayersManager::instance()->playerCount(); ++id)
            if (int key = PlayersManager::instance()->playerById(GameData::PlayerId(id))->tribeKey(); key != city.ownerKey())
                others.push_back(key);
        if (others.empty())
            return;
        const int taker = pick(random, others);
        auto army = std::make_unique<Army>(taker, false, 0);
        army->addUnit(std::make_unique<UnitLite>(taker, 0, 0, 10), true);
        army->addUnit(std::make_unique<UnitLite>(taker, 2, 3, 9), true);
        Army* added = ArmiesManager::instance()->addArmy(std::move(army), city.position());
        CitiesManager::instance()->captureCity(added, &city);
    }

    static void checkWorld(const std::string& when)
    {
        SCOPED_TRACE(when);
        CitiesManager* cities = CitiesManager::instance();
        PlayersManager* players = PlayersManager::instance();
        for (uint8_t id = 0; id < players->playerCount(); ++id) {
            const PlayerCities& record = cities->playerCities(players->playerById(GameData::PlayerId(id))->tribeKey());
            EXPECT_LE(record.gold, record.goldCap) << "player " << int(id);
            EXPECT_LE(record.goldCap, 28000) << "player " << int(id);
        }
        for (const City* city : cities->allCities()) {
            EXPECT_LE(city->populationCap(), 180);
            EXPECT_LE(city->garrisonSize(), 6u);
            for (const auto& unit : city->garrison().units()) {
                EXPECT_GE(unit->men, 1);
                EXPECT_LE(unit->men, 10);
            }
            const City::Task& task = city->task();
            if (task.type == City::TaskNone) {
                EXPECT_EQ(task.turnsDone, 0);
                EXPECT_FALSE(city->isRecruitWaiting());
                continue;
            }
            EXPECT_GE(task.turnsNeeded, 1);
            EXPECT_LE(task.turnsNeeded, City::kMaxTaskTurns);
            EXPECT_LE(task.turnsDone, task.turnsNeeded);
            EXPECT_TRUE(!city->isRecruitWaiting() || task.type == City::TaskRecruit);
            const Building* slot = city->buildingInSlot(task.slot);
            switch (task.type) {
            case City::TaskUpgrade:
                EXPECT_TRUE(slot && !slot->isEmptySlot() && slot->level() + 1 < cities->levelCount(slot->kind()));
                break;
            case City::TaskBuild: EXPECT_TRUE(slot && slot->isEmptySlot() && isBuildingKind(task.buildingKind)); break;
            default: EXPECT_LE(task.unitType, 27); break;
            }
        }
        std::set<uint8_t> ranks;
        for (uint8_t id = 0; id < players->playerCount(); ++id)
            ranks.insert(cities->wealthRank(players->playerById(GameData::PlayerId(id))));
        EXPECT_EQ(ranks.size(), players->playerCount());
        EXPECT_LT(*ranks.rbegin(), players->playerCount());
    }

    // Rounds of play from a new campaign; the treasuries at the end, by player id.
    std::vector<uint16_t> play(uint32_t seed, int rounds, bool reloadEachRound)
    {
        startCampaign();
        Kestra::GameRandom::setState(uint16_t(seed), 1, uint16_t(seed >> 16), 2);
        std::mt19937 random(seed);
        checkWorld("at the start");
        for (int round = 0; round < rounds && !::testing::Test::HasFailure(); ++round) {
            PlayersManager* players = PlayersManager::instance();
            CitiesManager* cities = CitiesManager::instance();
            for (uint8_t id = 0; id < players->playerCount(); ++id) {
                const int key = players->playerById(GameData::PlayerId(id))->tribeKey();
                const std::vector<City*> own = cities->playerCities(key).cities;
                for (City* city : own) {
                    if (players->isHumanKey(GameData::TribeKey(key)))
                        humanOrder(random, *city);
                    else
                        computerOrder(random, *city);
                }
                if (round % 9 == 4 && !cities->allCities().empty())
                    capture(random, *pick(random, cities->allCities()));
                // A cancelled recruit gives its citizens back, above the cap if need be; growth
                // never passes the cap.
                std::vector<uint8_t> before;
                for (const City* city : cities->allCities())
                    before.push_back(city->population());
                world.rules->notifyTurnEnded(key);
                for (size_t i = 0; i < before.size(); ++i) {
                    const City* city = cities->allCities()[i];
                    EXPECT_TRUE(city->population() <= city->populationCap() || city->population() <= before[i])
                        << city->name() << " grew past its cap";
                }
                checkWorld("round " + std::to_string(round) + ", player " + std::to_string(id));
            }
            if (reloadEachRound) {
                const std::vector<uint8_t> saved = saveAndReload();
                std::vector<uint8_t> again;
                EXPECT_TRUE(SavesPeer::buildSlotImage(*SavesManager::instance(), 
                    PlayersManager::instance()->humanPlayers().front()->id(), again));
                EXPECT_EQ(again, saved) << "round " << round;
                checkWorld("round " + std::to_string(round) + ", reloaded");
            }
        }
        std::vector<uint16_t> treasuries;
        for (uint8_t id = 0; id < PlayersManager::instance()->playerCount(); ++id)
            treasuries.push_back(PlayersManager::instance()->playerById(GameData::PlayerId(id))->gold());
        return treasuries;
    }

    Kestra::CompressedFilesystemManager files;
    Kestra::FilesystemManager* previous = nullptr;
    TestSupport::TempFolder folder;
    std::string oldDataHome;
    Game game;
    bool loaded = false;
    CampaignWorld world;
    ArmyCommands commands;
};

TEST_F(CampaignEconomy, AHundredRoundsKeepEveryTreasuryCityAndTaskSoundAndEverySaveLoadsBackTheSame)
{
    ASSERT_TRUE(loaded);
    const std::vector<uint16_t> first = play(20261215, 100, true);
    ASSERT_FALSE(HasFailure());
    unloadCampaignWorld(CampaignServices::fromSingletons(), world);
    const std::vector<uint16_t> second = play(20261215, 100, true);
    EXPECT_EQ(first, second);
}

}  // namespace

namespace {

// A save of the campaign as a build before stamps wrote it (its first 60 bytes zero, no side
// record), damaged in one seeded way or another.
struct Damage {
    enum Kind { Flip, Cut, Swap } kind = Flip;
    size_t at = 0, other = 0, length = 0;
    uint8_t mask = 0;
};

std::vector<Damage> seededDamages(uint32_t seed, size_t count, size_t imageSize)
{
    std::mt19937 random(seed);
    auto below = [&random](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    std::vector<Damage> damages;
    for (size_t i = 0; i < count; ++i) {
        Damage d;
        d.kind = Damage::Kind(i % 3);
        d.at = below(imageSize);
        d.mask = uint8_t(1 + below(255));
        d.length = 1 + below(24);
        d.other = below(imageSize - d.length);
        d.at = std::min(d.at, imageSize - d.length);
        damages.push_back(d);
    }
    return damages;
}

std::vector<uint8_t> damaged(std::vector<uint8_t> image, const Damage& d)
{
    switch (d.kind) {
    case Damage::Flip: image[d.at] ^= d.mask; break;
    case Damage::Cut: image.resize(d.at); break;
    case Damage::Swap:
        for (size_t i = 0; i < d.length; ++i)
            std::swap(image[d.at + i], image[d.other + i]);
        break;
    }
    return image;
}

}  // namespace

TEST_F(CampaignEconomy, ADamagedSaveFromBeforeStampsLoadsOnlyWhatPlayCanReach)
{
    ASSERT_TRUE(loaded);
    play(20261216, 12, false);
    ASSERT_FALSE(HasFailure());
    planComputerCities();
    const uint8_t saver = PlayersManager::instance()->humanPlayers().front()->id();
    ASSERT_TRUE(SavesManager::instance()->saveGame(kSlot, saver));
    const std::string slotFile = SavesManager::instance()->slotPath(kSlot);
    std::vector<uint8_t> original = TestSupport::readBytes(slotFile);
    ASSERT_EQ(original.size(), SavesManager::kSlotSize);
    std::fill(original.begin(), original.begin() + SlotStamp::kRegion, uint8_t(0));
    for (const std::string& side : SavesManager::instance()->sidePaths(kSlot))
        std::filesystem::remove(side);
    unloadCampaignWorld(CampaignServices::fromSingletons(), world);

    // Each damaged save loaded as the slot screen's continue loads it: refused whole (the world
    // unloaded, as the game was), or loaded holding only what play can reach.
    int refused = 0, unchanged = 0, loadedChanged = 0;
    for (const Damage& d : seededDamages(57, 2250, original.size())) {
        const std::vector<uint8_t> image = damaged(original, d);
        if (image == original) {
            ++unchanged;
            continue;
        }
        TestSupport::writeBytes(slotFile, image);
        std::string error;
        if (!loadFromSlot(error)) {
            ++refused;
        } else {
            ++loadedChanged;
            SCOPED_TRACE("damage " + std::to_string(int(d.kind)) + " at " + std::to_string(d.at) + " (mask " +
                         std::to_string(d.mask) + ", other " + std::to_string(d.other) + ", length " +
                         std::to_string(d.length) + ") loaded");
            EXPECT_EQ(CampaignSaves(CampaignSaveServices::fromSingletons()).unreachable(), "");
            // What loaded is what the file holds, read as nothing else.
            std::vector<uint8_t> again;
            EXPECT_TRUE(SavesPeer::buildSlotImage(*SavesManager::instance(), saver, again));
            EXPECT_TRUE(std::equal(image.begin() + long(SavesManager::kCitiesOffset), image.end(),
                                   again.begin() + long(SavesManager::kCitiesOffset)));
        }
        unloadCampaignWorld(CampaignServices::fromSingletons(), world);
    }
    // Damage that lands where play could have put the same value cannot be told without the stamp.
    std::printf("%d damaged saves refused, %d loaded holding values play can reach, %d left as they were\n", refused,
                loadedChanged, unchanged);
    EXPECT_EQ(refused + loadedChanged + unchanged, 2250);
}

TEST_F(CampaignEconomy, ASaveFromBeforeStampsIsFoundAgainFromItsRecordsWhenTheListTellsNothingOfIt)
{
    ASSERT_TRUE(loaded);
    play(20261217, 3, false);
    ASSERT_FALSE(HasFailure());
    planComputerCities();
    Player* human = PlayersManager::instance()->humanPlayers().front();
    ASSERT_TRUE(SavesManager::instance()->saveGame(kSlot, human->id()));
    const int humanNation = human->tribeKey();
    const std::string slotFile = SavesManager::instance()->slotPath(kSlot);
    std::vector<uint8_t> old = TestSupport::readBytes(slotFile);
    std::fill(old.begin(), old.begin() + SlotStamp::kRegion, uint8_t(0));
    for (const std::string& side : SavesManager::instance()->sidePaths(kSlot))
        std::filesystem::remove(side);
    unloadCampaignWorld(CampaignServices::fromSingletons(), world);

    // "settings.sav" damaged so that it tells nothing of the slot.
    std::vector<uint8_t> random(60);
    uint32_t seed = 99;
    for (uint8_t& b : random)
        b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"zeroed", std::vector<uint8_t>(60, 0)},
        {"cut to 40 bytes", std::vector<uint8_t>(40, 0xFF)},
        {"random bytes", random},
    };
    for (const auto& [name, settingsFile] : cases) {
        SCOPED_TRACE(name);
        TestSupport::writeBytes(slotFile, old);
        TestSupport::writeBytes(SavesManager::instance()->settingsPath(), settingsFile);
        SavesManager::destroy();
        GameModeSettings::destroy();
        SavesManager::instance()->init();
        const SavesManager::SettingsNotice notice = SavesPeer::settingsNotice(*SavesManager::instance());
        EXPECT_TRUE(notice.damaged);
        EXPECT_EQ(notice.slotsFound, 1) << "the card's count of saved games found again";
        GameModeSettings* settings = GameModeSettings::instance();
        EXPECT_EQ(settings->slotCampaignId(kSlot), kCampaignType);
        EXPECT_EQ(settings->slotCampaignMode(kSlot), GameModeSettings::kLargeCampaign);
        EXPECT_EQ(settings->slotHumanNation(kSlot), humanNation);

        // It continues as the slot screen continues it.
        settings->setCurrentSlot(kSlot);
        settings->setCampaignId(settings->slotCampaignId(kSlot));
        settings->loadSlot(kSlot, true);
        std::string error;
        EXPECT_TRUE(loadFromSlot(error)) << error;
        unloadCampaignWorld(CampaignServices::fromSingletons(), world);
    }
}

TEST_F(CampaignEconomy, EveryListedCampaignIsToldFromTheRecordsOfANewGameOfIt)
{
    ASSERT_TRUE(loaded);
    std::vector<int> types = GameData::largeCampaignTypes();
    types.insert(types.end(), GameData::multiCampaignTypes().begin(), GameData::multiCampaignTypes().end());
    for (int type : types) {
        SCOPED_TRACE(GameData::campaignName(type));
        // The last playable nations human: the description names them by their place in the list.
        const bool multi = GameData::isMultiCampaign(type);
        const size_t nations = GameData::playableNations(type).size();
        std::vector<uint8_t> image;
        ASSERT_TRUE(newGameImage(type, nations - 1, multi ? nations - 2 : nations - 1, image));
        const std::vector<Player*> playable = PlayersManager::instance()->playablePlayers();
        ASSERT_EQ(playable.size(), nations);
        const size_t first = nations - 1, second = multi ? nations - 2 : first;
        const std::optional<GameModeSettings::Slot> found = CampaignSaves::describe(image);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->campaignId, type);
        EXPECT_EQ(GameData::playableNations(type)[found->humans[0]], playable[first]->tribeKey());
        if (multi) {
            EXPECT_EQ(GameData::playableNations(type)[found->humans[1]], playable[second]->tribeKey());
        }
        unloadCampaignWorld(CampaignServices::fromSingletons(), world);
    }
}

// A new game of every listed campaign is written as it always was: each city, army, computer
// player and relation of its start, byte for byte.
TEST_F(CampaignEconomy, EveryCampaignsStartIsWrittenByteForByteAsItAlwaysWas)
{
    ASSERT_TRUE(loaded);
    std::vector<int> types = GameData::largeCampaignTypes();
    types.insert(types.end(), GameData::multiCampaignTypes().begin(), GameData::multiCampaignTypes().end());
    for (int type : types) {
        SCOPED_TRACE(GameData::campaignName(type));
        Kestra::GameRandom::setState(uint16_t(type), 1, 7, 2);
        const size_t nations = GameData::playableNations(type).size();
        std::vector<uint8_t> image;
        ASSERT_TRUE(newGameImage(type, 0, GameData::isMultiCampaign(type) ? nations - 1 : 0, image));
        RecordImages::expectKept("start-" + std::to_string(type), image);
        unloadCampaignWorld(CampaignServices::fromSingletons(), world);
    }
}

// Saves that earlier builds wrote after a few rounds of play (old-saves/README.md names the build
// of each): the saves folder as that build left it, continued as the slot screen continues a slot.
TEST_F(CampaignEconomy, SavesWrittenByEarlierBuildsLoad)
{
    ASSERT_TRUE(loaded);
    struct OldSave {
        const char* folder;
        uint8_t slot;
        int campaign;
        int mode;
    };
    const OldSave saves[] = {
        {"14c257c-c9-r12", 2, 9, GameModeSettings::kLargeCampaign},
        {"14c257c-c13-two-r4", 1, 13, GameModeSettings::kMultiCampaign},
        {"14c257c-ai-c10-two-r8", 4, 10, GameModeSettings::kMultiCampaign},
        {"14c257c-ai-c7-r20", 3, 7, GameModeSettings::kLargeCampaign},
        // An army on a closed hex (1, 3), where the computer players of that build had moved it.
        {"14c257c-ai-c1-r55", 2, 1, GameModeSettings::kLargeCampaign},
        {"6d19020-c9-r12", 2, 9, GameModeSettings::kLargeCampaign},
        {"6d19020-c10-two-r6", 4, 10, GameModeSettings::kMultiCampaign},
        {"6d19020-ai-c4-r8", 2, 4, GameModeSettings::kLargeCampaign},
        {"6d19020-ai-c7-r20", 3, 7, GameModeSettings::kLargeCampaign},
    };
    for (const OldSave& old : saves) {
        SCOPED_TRACE(old.folder);
        SavesManager::destroy();
        GameModeSettings::destroy();
        const std::filesystem::path into = folder.path().string() + SavesManager::kFolderBelowDocuments;
        std::filesystem::remove_all(into);
        std::filesystem::create_directories(into);
        std::filesystem::copy(std::filesystem::path(MERIDAN_OLD_SAVES_DIR) / old.folder, into);
        SavesManager* saves = SavesManager::instance();
        saves->init();
        GameModeSettings* settings = GameModeSettings::instance();
        EXPECT_FALSE(SavesPeer::settingsNotice(*saves).damaged);
        EXPECT_EQ(settings->slotCampaignId(old.slot), old.campaign);
        EXPECT_EQ(settings->slotCampaignMode(old.slot), old.mode);
        SavesManager::LoadResult file = SavesManager::LoadResult::Missing;
        EXPECT_FALSE(saves->correctFromStamp(old.slot, &file));
        EXPECT_EQ(file, SavesManager::LoadResult::Ok);
        // The two players' menu is the way to their slots.
        if (old.mode == GameModeSettings::kMultiCampaign)
            settings->enableHotSeat();
        settings->loadSlot(old.slot, true);
        settings->setCampaignId(old.campaign);
        std::string error;
        TestSupport::LogCapture log;
        EXPECT_TRUE(loadFromSlot(error, old.slot, old.campaign)) << error;
        EXPECT_EQ(PlayersManager::instance()->humanPlayers().size(),
                  old.mode == GameModeSettings::kMultiCampaign ? 2u : 1u);
        // The computer players go on from the side record a stamped save has beside it.
        EXPECT_EQ(log.error.find("left aside"), std::string::npos) << log.error;
        unloadCampaignWorld(CampaignServices::fromSingletons(), world);
    }
}
