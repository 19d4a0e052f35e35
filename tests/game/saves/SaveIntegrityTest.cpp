// A save folder met by faults and kills: whatever "settings.sav" says of a stamped save, an old save loaded once, a kill between a save's files or a side record that play cannot have written, every save stays listed and loads as it was saved.
#include "tests/game/framework/SavesFixture.h"

#include "engine/core/GameRandom.h"
#include "engine/files/FolderLock.h"
#include "game/ai/ResumeRecord.h"
#include "game/battle/BattleRandom.h"
#include "game/saves/SlotStamp.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SavesPeer.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using SaveTest::SavesFixture;

namespace {

// A save as the player made it: which campaign, which year, and the random generators it was
// made with (its side record puts them back).
struct MadeSave {
    int campaign = GameModeSettings::kNoCampaign;
    uint16_t year = 0;
    ResumeRecord::Generators generators;
};

// The file system of a save that is killed once it has replaced `files` files: each replacement
// ends with the folder's sync, and the kill comes right after it.
class KilledAfterReplacing : public Kestra::CompressedFilesystemManager {
public:
    explicit KilledAfterReplacing(int files) : left_(files) {}
    bool syncOpenFolder(int folder) override
    {
        const bool synced = CompressedFilesystemManager::syncOpenFolder(folder);
        if (--left_ == 0)
            std::raise(SIGKILL);
        return synced;
    }

private:
    int left_;
};

// Saves in slots 1 (Assyria, one nation), 3 (Main, four nations, the player the first) and 4 (a
// save from before stamps, with its side record), each with its side record; the save from
// before stamps loaded once since. The world: players 12 and 8 with a city each, 12 the human.
class SaveIntegrity : public SavesFixture {
protected:
    void restart()
    {
        SaveTest::destroyServices();
        buildMap({12, 8}, {0, 1});
        makeHumans({0});
        for (AIPlayer* computer : PlayersManager::instance()->aiPlayers())
            for (City* city : computer->cities())
                computer->cityAI().addRestoredPlanner(city, {});
        SavesManager::instance()->init();
        SavesManager::instance()->setSideRecord(&ResumeRecord::keeper());
    }
    // The running game: a campaign of this slot at this year, its generators somewhere new.
    MadeSave play(int campaign, uint16_t year)
    {
        GameModeSettings* settings = GameModeSettings::instance();
        settings->setCampaignId(campaign);
        settings->setCampaignMode(GameModeSettings::kLargeCampaign);
        settings->setHumanPlayers(0, 0);
        settings->setYear(year);
        Kestra::GameRandom::setState(uint16_t(year * 7 + 1), 3, uint16_t(year * 11 + 2), 5);
        ShuffleRandom::shared().setState({uint16_t(year), 1, 2, uint16_t(year + 3)});
        return {campaign, year, ResumeRecord::generators()};
    }
    void save(uint8_t slot, int campaign, uint16_t year)
    {
        saves[slot] = play(campaign, year);
        ASSERT_TRUE(SavesManager::instance()->saveGame(slot, 0));
    }
    void makeSaves()
    {
        restart();
        save(1, 0, 11);
        save(3, 4, 13);
        save(4, 9, 14);
        // Slot 4 as a build before stamps wrote it: no stamp, a side record of that image.
        std::vector<uint8_t> old = bytesOf("slot4.sav");
        std::fill(old.begin(), old.begin() + SlotStamp::kRegion, uint8_t(0));
        writeFile("slot4.sav", old);
        Kestra::GameRandom::setState(saves[4].generators.game[0], saves[4].generators.game[1],
                                     saves[4].generators.game[2], saves[4].generators.game[3]);
        ShuffleRandom::shared().setState(saves[4].generators.shuffle);
        writeFile("slot4.ai", ResumeRecord::capture(old));
        // Since then continued once, with "settings.sav" describing it.
        restart();
        ASSERT_TRUE(loads(4, true));
        settingsFile = bytesOf("settings.sav");
    }
    // Loads a slot as the campaign map does, in a world built afresh; true when it loaded whole
    // with the side record that was saved with it (`ownRecord`) or without one.
    ::testing::AssertionResult loads(uint8_t slot, bool ownRecord)
    {
        GameModeSettings* settings = GameModeSettings::instance();
        settings->setCurrentSlot(slot);
        settings->setCampaignId(settings->slotCampaignId(slot));
        settings->setCampaignMode(settings->slotCampaignMode(slot));
        settings->loadSlot(slot, true);
        Kestra::GameRandom::next();
        const ResumeRecord::Generators before = ResumeRecord::generators();
        const SavesManager::LoadResult result = SavesManager::instance()->loadGame(slot, beginMakingHumans());
        if (result != SavesManager::LoadResult::Ok)
            return ::testing::AssertionFailure() << "slot " << int(slot) << ": " << SavesManager::describe(result);
        if (!SavesManager::instance()->finishLoad())
            return ::testing::AssertionFailure() << "slot " << int(slot) << ": its computer players did not load";
        const ResumeRecord::Generators after = ResumeRecord::generators();
        const ResumeRecord::Generators& expected = ownRecord ? saves[slot].generators : before;
        if (after.game != expected.game || after.shuffle != expected.shuffle)
            return ::testing::AssertionFailure() << "slot " << int(slot) << (ownRecord ? ": its side record was not applied" : ": a side record was applied");
        return ::testing::AssertionSuccess();
    }
    // Replaces a bit of the settings file as makeSaves left it (bit 0 the first byte's highest).
    std::vector<uint8_t> settingsWithBitFlipped(unsigned bit) const
    {
        std::vector<uint8_t> bytes = settingsFile;
        bytes[bit / 8] ^= uint8_t(0x80 >> (bit % 8));
        return bytes;
    }
    // Slot 1's next save (the game continued from it), the game killed once `files` files of it
    // are in place.
    void saveKilledAfter(int files)
    {
        restart();
        ASSERT_TRUE(loads(1, true));
        const MadeSave next = play(0, 12);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KilledAfterReplacing killer(files);
            Kestra::getBase()->filesystem = &killer;
            SavesManager::instance()->saveGame(1, 0);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save ended before its kill";
        if (files > 1)
            saves[1] = next;
    }
    // Slot 1's side record with a change made to it, sealed again as a writer would.
    void resealSideRecord(const std::function<void(std::vector<uint8_t>&)>& change)
    {
        const std::string path = SavesPeer::sidePath(*SavesManager::instance(), 1);
        std::vector<uint8_t> record = TestSupport::readBytes(path);
        ASSERT_GT(record.size(), 60u);
        change(record);
        const uint64_t own = ResumeRecord::fingerprint(record.data(), record.size() - 8);
        for (size_t i = 0; i < 8; ++i)
            record[record.size() - 8 + i] = uint8_t(own >> (8 * i));
        TestSupport::writeBytes(path, record);
    }

    std::map<uint8_t, MadeSave> saves;
    std::vector<uint8_t> settingsFile;
};

// Where the record's fields lie: a header of 18 bytes, the two generators' eight words, the
// player count, then each player's total and strongest army strength.
constexpr size_t kSideGenerators = 18;
constexpr size_t kSideFirstStrength = 35;

}  // namespace

TEST_F(SaveIntegrity, EverySaveStaysListedAndLoadsAsItWasSaved)
{
    // Bits of the settings record: slot 1's campaign id at 23-27 and its mode at 50-51; slot 3's
    // block at 213, its first human at 43-45 of it.
    constexpr unsigned kSlot1IdLowBit = 27, kSlot1ModeLowBit = 51, kSlot3FirstHumanLowBit = 213 + 45;
    // What the player is told on the slot screen: "settings.sav" was damaged and set aside, the
    // saves found again. A list that only describes a slot otherwise than its stamp is followed
    // by the list shown, and told nothing.
    struct Told {
        bool damaged = false;
    };
    constexpr Told kNothing{}, kCorrected{}, kFoundAgain{.damaged = true};
    struct Case {
        const char* fault;
        std::function<void()> act;
        Told told;
        bool slot1OwnRecord;  // slot 1 loads with the side record saved with it
    };
    const Case cases[] = {
        {"slot 1's campaign named Babylon in settings.sav",
         [this] { writeFile("settings.sav", settingsWithBitFlipped(kSlot1IdLowBit)); }, kCorrected, true},
        {"slot 3's player named Babylon in settings.sav",
         [this] { writeFile("settings.sav", settingsWithBitFlipped(kSlot3FirstHumanLowBit)); }, kCorrected, true},
        {"slot 1's campaign mode 0 in settings.sav",
         [this] { writeFile("settings.sav", settingsWithBitFlipped(kSlot1ModeLowBit)); }, kFoundAgain, true},
        {"a bit after the settings record",
         [this] { writeFile("settings.sav", settingsWithBitFlipped(440)); }, kFoundAgain, true},
        {"killed once the side record of slot 1's next save is written", [this] { saveKilledAfter(1); }, kNothing,
         true},
        // "settings.sav" is one save behind the slot.
        {"killed once slot 1's next save is written", [this] { saveKilledAfter(2); }, kCorrected, true},
        {"killed once settings.sav follows slot 1's next save", [this] { saveKilledAfter(3); }, kNothing, true},
        {"slot 1's side record resealed with both generators at zero",
         [this] {
             restart();
             resealSideRecord([](std::vector<uint8_t>& r) {
                 std::fill(r.begin() + kSideGenerators, r.begin() + kSideGenerators + 16, uint8_t(0));
             });
         },
         kNothing, false},
        {"slot 1's side record resealed with a strength of -3.4e38",
         [this] {
             restart();
             resealSideRecord([](std::vector<uint8_t>& r) {
                 const uint32_t lowest = std::bit_cast<uint32_t>(-3.4e38f);
                 for (size_t i = 0; i < 4; ++i)
                     r[kSideFirstStrength + i] = uint8_t(lowest >> (8 * i));
             });
         },
         kNothing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        std::filesystem::remove_all(gameFolder);
        saves.clear();
        makeSaves();
        TutorialHintsManager::instance()->setEnabled(false);
        TutorialHintsManager::instance()->setShownFlags(TutorialHintsManager::Flags().set(7));
        GameModeSettings::instance()->setAutoSave(false);
        ASSERT_TRUE(SavesManager::instance()->saveSettings());
        settingsFile = bytesOf("settings.sav");
        c.act();

        TestSupport::LogCapture log;
        restart();
        const SavesManager::SettingsNotice notice = SavesPeer::settingsNotice(*SavesManager::instance());
        EXPECT_EQ(notice.damaged, c.told.damaged);
        EXPECT_EQ(notice.slotsFound, c.told.damaged ? 3 : 0);
        // Listed as saved, and so in "settings.sav" again, the hints and options as the player
        // left them.
        GameModeSettings* settings = GameModeSettings::instance();
        for (const auto& [slot, made] : saves) {
            EXPECT_EQ(settings->slotCampaignId(slot), made.campaign) << "slot " << int(slot);
            EXPECT_EQ(settings->slot(slot).record.year, made.year) << "slot " << int(slot);
            EXPECT_EQ(settings->slotHumanNation(slot), 12) << "slot " << int(slot);
            EXPECT_EQ(GameModeSettings::slotInRecord(bytesOf("settings.sav"), slot), settings->slot(slot))
                << "slot " << int(slot);
        }
        EXPECT_FALSE(TutorialHintsManager::instance()->isEnabled());
        EXPECT_TRUE(TutorialHintsManager::instance()->wasShown(7));
        EXPECT_FALSE(settings->isAutoSave());
        // Each loads whole, with its own side record.
        for (const auto& [slot, made] : saves) {
            restart();
            // "settings.sav" was written as it now stands: nothing more to tell.
            EXPECT_FALSE(SavesPeer::settingsNotice(*SavesManager::instance()).damaged);
            EXPECT_EQ(SavesPeer::checkSlotFile(*SavesManager::instance(), slot), SavesManager::LoadResult::Ok) << "slot " << int(slot);
            EXPECT_TRUE(loads(slot, slot != 1 || c.slot1OwnRecord));
        }
        if (!c.slot1OwnRecord) {
            EXPECT_NE(log.error.find("slot1.ai is left aside"), std::string::npos) << log.error;
        }
    }
}

TEST_F(SaveIntegrity, ASaveRefusedAtTheListsWriteLeavesTheSlotAndItsSideRecordsAsTheyWere)
{
    // The slot file and its side record are written, then the list's write fails (its temporary
    // file lost just before its rename, as an I/O error fails it): the save is refused, and the
    // slot keeps what it had, its own side record beside it and nothing else.
    makeSaves();
    restart();
    struct Case {
        const char* name;
        uint8_t slot;
        bool savedFirst;  // the slot holds this copy's own save, with its side record
    };
    const Case cases[] = {{"into an empty slot", 2, false}, {"over this copy's own save", 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavesManager* saves = SavesManager::instance();
        if (c.savedFirst)
            ASSERT_NO_FATAL_FAILURE(save(c.slot, 0, 30));
        const std::string slotFile = "slot" + std::to_string(c.slot) + ".sav";
        const bool hadSave = exists(slotFile);
        const std::vector<uint8_t> before = hadSave ? bytesOf(slotFile) : std::vector<uint8_t>();
        std::map<std::string, std::vector<uint8_t>> sidesBefore;
        for (const std::string& side : saves->sidePaths(c.slot))
            if (std::filesystem::exists(side))
                sidesBefore[side] = TestSupport::readBytes(side);
        SavesPeer::beforeRename([list = saves->settingsPath()](const std::string& path) {
            if (path == list)
                std::remove((path + "." + std::to_string(::getpid()) + ".tmp").c_str());
        });
        play(0, 40);
        TestSupport::LogCapture log;
        const SaveResult refused = saves->saveGame(c.slot, 0);
        SavesPeer::beforeRename({});
        EXPECT_EQ(int(refused.problem), int(SaveResult::Problem::Failed)) << log.error;
        EXPECT_EQ(refused.file, "settings.sav");
        EXPECT_EQ(exists(slotFile), hadSave);
        if (hadSave) {
            EXPECT_EQ(bytesOf(slotFile), before);
        }
        std::map<std::string, std::vector<uint8_t>> sidesAfter;
        for (const std::string& side : saves->sidePaths(c.slot))
            if (std::filesystem::exists(std::filesystem::symlink_status(side)))
                sidesAfter[side] = TestSupport::readBytes(side);
        EXPECT_EQ(sidesAfter, sidesBefore) << "the side records beside the slot";
    }
}

TEST_F(SaveIntegrity, ADeletedSlotsSideRecordsGoWithItAndALaterSaveThereLoadsWithItsOwn)
{
    makeSaves();
    restart();
    SavesManager* saves = SavesManager::instance();
    // A deletion the folder refuses (another copy holds it) leaves the save and its record.
    {
        Kestra::FolderLock other;
        other.join(file(SavesManager::kLockFile).string());
        ASSERT_EQ(other.hold(0), Kestra::FolderLock::State::Held);
        TestSupport::LogCapture log;
        EXPECT_FALSE(saves->clearSlot(1));
        EXPECT_TRUE(exists("slot1.ai") || exists("slot1.ai2"));
    }
    const struct {
        const char* name;
        uint8_t slot;
        bool strayBeside;  // a record of another image under the other name, as a stop between a save's writes leaves
    } cases[] = {
        {"a save with its record", 1, false},
        {"a save with its record and another beside it", 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::array<std::string, 2> paths = saves->sidePaths(c.slot);
        const std::string own = SavesPeer::sidePath(*saves, c.slot);
        ASSERT_TRUE(std::filesystem::is_regular_file(own));
        if (c.strayBeside)
            TestSupport::writeBytes(own == paths[0] ? paths[1] : paths[0], TestSupport::readBytes(own));
        TestSupport::LogCapture log;
        ASSERT_TRUE(saves->clearSlot(c.slot));
        for (const std::string& path : paths)
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path))) << path << " left beside the deleted slot";
        // A later save there loads with its own record, and only that one lies beside it.
        save(c.slot, 4, 20);
        EXPECT_TRUE(loads(c.slot, true));
        EXPECT_EQ(int(std::filesystem::exists(paths[0])) + int(std::filesystem::exists(paths[1])), 1);
    }
}

TEST_F(SaveIntegrity, NoNumberOfDamagedListsKeptAsideStopsAChangeAndTheCountToldIsTheRowsShown)
{
    makeSaves();
    // Nine damaged lists kept already, the fourth the oldest; then the list is damaged again
    // (its marker gone) before the start and before each change.
    auto kept = [](int n) { return "settings.sav.damaged" + (n == 1 ? std::string() : std::to_string(n)); };
    const auto now = std::filesystem::file_time_type::clock::now();
    for (int n = 1; n <= 9; ++n) {
        writeFile(kept(n), {uint8_t(n)});
        std::filesystem::last_write_time(file(kept(n)), now - std::chrono::hours(n == 4 ? 50 : 10 + n));
    }
    auto damage = [this] { writeFile("settings.sav", settingsWithBitFlipped(0)); };
    // The rows the slot screen shows.
    auto rowsShown = [] {
        SavesManager::instance()->refreshSlots();
        int rows = 0;
        for (uint8_t slot = 0; slot < GameModeSettings::kSlotCount; ++slot)
            rows += GameModeSettings::instance()->slotCampaignId(slot) != GameModeSettings::kNoCampaign;
        return rows;
    };
    damage();
    TestSupport::LogCapture log;
    restart();
    SavesManager::SettingsNotice notice = SavesManager::instance()->takeSettingsNotice();
    EXPECT_TRUE(notice.damaged);
    EXPECT_EQ(notice.keptAs, file(kept(4)).string()) << "the oldest goes";
    EXPECT_EQ(notice.slotsFound, rowsShown());
    EXPECT_EQ(rowsShown(), 3);
    struct Case {
        const char* name;
        std::function<SaveResult()> change;
    };
    const Case cases[] = {
        {"a save into an empty slot", [this] {
             play(4, 30);
             return SavesManager::instance()->saveGame(0, 0);
         }},
        {"a save over this copy's own", [this] {
             play(4, 31);
             return SavesManager::instance()->saveGame(0, 0);
         }},
        {"a deletion", [] { return SavesManager::instance()->clearSlot(3); }},
        {"the options left", [] {
             GameModeSettings::instance()->setAutoSave(true);
             return SavesManager::instance()->saveSettings();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        damage();
        const SaveResult result = c.change();
        EXPECT_EQ(int(result.problem), int(SaveResult::Problem::None)) << result.file << ": " << result.detail;
        notice = SavesManager::instance()->takeSettingsNotice();
        EXPECT_TRUE(notice.damaged);
        EXPECT_FALSE(notice.keptAs.empty());
        EXPECT_EQ(notice.slotsFound, rowsShown());
        EXPECT_EQ(bytesOf("settings.sav").size(), GameModeSettings::kRecordSize) << "a whole list written";
    }
    for (int n = 1; n <= 9; ++n)
        EXPECT_TRUE(std::filesystem::is_regular_file(file(kept(n)))) << kept(n);
}
