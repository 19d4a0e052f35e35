// "settings.sav" on disk: written whole and read back, created empty when missing, empty or odd files read without trusting them, and a damaged one set aside without losing a save; the volumes kept beside it.
#include "tests/game/framework/SavesFixture.h"

#include "game/framework/SoundsManager.h"
#include "tests/support/FileKinds.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SavesPeer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <set>
#include <utility>

using SaveTest::Record;
using SaveTest::SavesFixture;

namespace {

// One thing in a file's place: what it is, and how it is made there.
struct FileInPlace {
    std::string name;
    std::function<bool(const std::filesystem::path&)> make;
};

// A file of these bytes.
std::function<bool(const std::filesystem::path&)> fileOf(std::vector<uint8_t> content)
{
    return [content](const std::filesystem::path& p) {
        TestSupport::writeBytes(p, content);
        return true;
    };
}

class SettingsFile : public SavesFixture {
protected:
    // A record whose marker holds and whose six slots all name campaign 0 ("Assyria") of the
    // one-player campaigns.
    static std::vector<uint8_t> allSlotsUsed()
    {
        Record r(60);
        r(666, 18);
        for (int i = 0; i < 6; ++i)
            r(0, 5);
        for (int i = 0; i < 6; ++i)
            r(1, 2);
        return r.bytes();
    }
    static void expectAllSlotsEmpty()
    {
        for (uint8_t slot = 0; slot < 6; ++slot)
            EXPECT_EQ(GameModeSettings::instance()->slotCampaignId(slot), 31) << "slot " << int(slot);
    }
    static void setHintsSeenAndOff()
    {
        TutorialHintsManager::instance()->setEnabled(false);
        TutorialHintsManager::instance()->setShownFlags(TutorialHintsManager::Flags().set(7));
    }
    static void expectHintsReset()
    {
        EXPECT_TRUE(TutorialHintsManager::instance()->isEnabled());
        EXPECT_TRUE(TutorialHintsManager::instance()->shownFlags().none());
    }
};

}  // namespace

TEST_F(SettingsFile, SavedSettingsReadBackAndAMissingFileIsCreated)
{
    SavesManager::instance()->init();
    // The game's folder is made at start-up, and the missing file with it, empty.
    ASSERT_TRUE(exists("settings.sav"));
    ASSERT_TRUE(bytesOf("settings.sav").empty());
    GameModeSettings* s = GameModeSettings::instance();
    s->setCampaignId(16);
    s->setCampaignMode(2);
    s->setHumanPlayers(1, 0);
    s->setDifficulty(2);
    s->setCurrentSlot(5);
    s->commitSlotHeader();
    s->setAutoSave(false);
    TutorialHintsManager::instance()->setShownFlags(TutorialHintsManager::Flags().set(24));
    // The slot described holds a save (one from before stamps, which the list alone describes).
    writeFile("slot5.sav", std::vector<uint8_t>(SavesManager::kSlotSize, 0));
    ASSERT_TRUE(SavesManager::instance()->saveSettings());
    std::vector<uint8_t> saved = bytesOf("settings.sav");
    ASSERT_EQ(saved.size(), 60u);
    EXPECT_FALSE(exists("settings.sav." + std::to_string(::getpid()) + ".tmp"));

    SaveTest::destroyServices();
    SavesManager::instance()->init();
    s = GameModeSettings::instance();
    EXPECT_EQ(s->slotCampaignId(5), 16);
    EXPECT_EQ(s->slotCampaignMode(5), 2);
    EXPECT_EQ(s->slotHumanNation(5), 8);
    EXPECT_EQ(s->slotDifficulty(5), 2);
    EXPECT_FALSE(s->isAutoSave());
    EXPECT_TRUE(TutorialHintsManager::instance()->wasShown(24));
    ASSERT_TRUE(SavesManager::instance()->saveSettings());
    EXPECT_EQ(bytesOf("settings.sav"), saved);
}

TEST_F(SettingsFile, FreshSettingsWriteTheKnownRecord)
{
    SavesManager::instance()->init();
    ASSERT_TRUE(SavesManager::instance()->saveSettings());
    const std::vector<uint8_t> fresh = {
        0x00, 0xA6, 0xBF, 0xFF, 0xFF, 0xFF, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x01, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x28, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    EXPECT_EQ(bytesOf("settings.sav"), fresh);
}

TEST_F(SettingsFile, MissingEmptyShortAndOddFilesAreReadWithoutTrustingThem)
{
    struct Case {
        const char* name;
        bool present;
        std::vector<uint8_t> bytes;
        bool slotsUsed;   // every slot reads as Assyria (each holds a save from before stamps)
        bool damaged;     // kept aside, said on stderr and to the player
    };
    std::vector<uint8_t> used = allSlotsUsed();
    std::vector<uint8_t> longer = used;
    longer.resize(200, 0xFF);
    std::vector<uint8_t> justEnough(used.begin(), used.begin() + 50);
    // A file too short for the record is damaged rather than padded: its missing fields would
    // read as slots of campaign mode 0 that no screen can open.
    const Case cases[] = {
        {"missing", false, {}, false, false},
        {"empty", true, {}, false, false},
        {"3 bytes", true, std::vector<uint8_t>(used.begin(), used.begin() + 3), false, true},
        {"40 bytes", true, std::vector<uint8_t>(used.begin(), used.begin() + 40), false, true},
        {"49 bytes", true, std::vector<uint8_t>(used.begin(), used.begin() + 49), false, true},
        {"50 bytes", true, justEnough, true, false},
        {"200 bytes", true, longer, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveTest::destroyServices();
        std::filesystem::remove_all(gameFolder);
        if (c.present)
            writeFile("settings.sav", c.bytes);
        for (uint8_t slot = 0; c.slotsUsed && slot < 6; ++slot)
            writeFile("slot" + std::to_string(slot) + ".sav", std::vector<uint8_t>(SavesManager::kSlotSize, 0));
        setHintsSeenAndOff();
        GameModeSettings::instance()->setSlot(1, GameModeSettings::Slot{.campaignId = 3, .difficulty = 1});
        TestSupport::LogCapture log;
        SavesManager::instance()->init();
        if (c.slotsUsed) {
            for (uint8_t slot = 0; slot < 6; ++slot)
                EXPECT_EQ(GameModeSettings::instance()->slotCampaignId(slot), 0);
        } else {
            expectAllSlotsEmpty();
            expectHintsReset();
        }
        EXPECT_EQ(!log.error.empty(), c.damaged) << log.error;
        EXPECT_EQ(SavesPeer::settingsNotice(*SavesManager::instance()).damaged, c.damaged);
        if (c.damaged) {
            // Kept whole beside a fresh file.
            EXPECT_EQ(bytesOf("settings.sav.damaged"), c.bytes);
            EXPECT_EQ(bytesOf("settings.sav").size(), 60u);
        } else {
            // Reading a sound file changes nothing; a missing one is made empty, with the game's
            // folder, at start-up.
            EXPECT_TRUE(exists("settings.sav"));
            EXPECT_EQ(bytesOf("settings.sav"), c.bytes);
        }
    }
    // With the game's folder there, a missing file is created empty, never through a link.
    SaveTest::destroyServices();
    std::filesystem::remove_all(gameFolder);
    std::filesystem::create_directories(gameFolder);
    SavesManager::instance()->init();
    ASSERT_TRUE(exists("settings.sav"));
    EXPECT_TRUE(bytesOf("settings.sav").empty());
    EXPECT_FALSE(SavesPeer::settingsNotice(*SavesManager::instance()).damaged);
}

TEST_F(SettingsFile, AWrongMarkerKeepsTheOptions)
{
    std::vector<uint8_t> bytes = allSlotsUsed();
    bytes[0] = 0x80;
    writeFile("settings.sav", bytes);
    setHintsSeenAndOff();
    GameModeSettings::instance()->setAutoSave(false);
    GameModeSettings::instance()->setMoveDisplay(1);
    SavesManager::instance()->init();
    expectAllSlotsEmpty();
    expectHintsReset();
    EXPECT_FALSE(GameModeSettings::instance()->isAutoSave());
    EXPECT_EQ(GameModeSettings::instance()->moveDisplay(), 1);
}

TEST_F(SettingsFile, ClearingASlotRewritesTheSettingsAndLeavesTheSlotFile)
{
    SavesManager::instance()->init();
    GameModeSettings* s = GameModeSettings::instance();
    s->setSlot(2, GameModeSettings::Slot{.campaignId = 7, .campaignMode = 1, .difficulty = 1});
    ASSERT_TRUE(SavesManager::instance()->saveSettings());
    writeFile("slot2.sav", std::vector<uint8_t>(2886, 1));
    EXPECT_FALSE(SavesManager::instance()->clearSlot(6));
    ASSERT_TRUE(SavesManager::instance()->clearSlot(2));
    EXPECT_EQ(bytesOf("slot2.sav"), std::vector<uint8_t>(2886, 1));

    SaveTest::destroyServices();
    SavesManager::instance()->init();
    EXPECT_EQ(GameModeSettings::instance()->slotCampaignId(2), 31);
    EXPECT_EQ(GameModeSettings::instance()->slotCampaignMode(2), 0);
}

TEST_F(SettingsFile, AFolderInThePlaceOfTheFileIsNoSettingsAndIsKeptAside)
{
    std::filesystem::create_directories(file("settings.sav") / "something");
    TestSupport::LogCapture log;
    SavesManager::instance()->init();
    expectAllSlotsEmpty();
    EXPECT_TRUE(SavesPeer::settingsNotice(*SavesManager::instance()).damaged);
    EXPECT_TRUE(std::filesystem::is_directory(file("settings.sav.damaged") / "something"));
    EXPECT_TRUE(SavesManager::instance()->saveSettings());
    EXPECT_EQ(bytesOf("settings.sav").size(), 60u);
}

TEST_F(SettingsFile, TheVolumesAreKeptBesideTheSettingsAndAnOddFileGivesTheDefaults)
{
    // No sound device here: the volumes are the numbers the options set.
    SoundsManager::destroy();
    SoundsManager* sounds = SoundsManager::instance();
    SavesManager::instance()->init();
    sounds->setMusicVolume(0.8f);
    sounds->setEffectVolume(0.15f);
    ASSERT_TRUE(SavesManager::instance()->saveSettings());
    const std::vector<uint8_t> kept = bytesOf("volumes.sav");
    ASSERT_EQ(kept.size(), 12u);
    EXPECT_EQ(bytesOf("settings.sav").size(), 60u) << "the settings record stays as it is";

    auto restart = [](bool muted) {
        SaveTest::destroyServices();
        SoundsManager::destroy();
        SoundsManager::instance()->setMuted(muted);
        SavesManager::instance()->init();
        return std::pair(SoundsManager::instance()->musicVolume(), SoundsManager::instance()->effectVolume());
    };
    EXPECT_EQ(restart(false), std::pair(0.8f, 0.15f));
    // Without sound they are 0, and the file stays as it is when the options are left.
    EXPECT_EQ(restart(true), std::pair(0.0f, 0.0f));
    ASSERT_TRUE(SavesManager::instance()->saveSettings());
    EXPECT_EQ(bytesOf("volumes.sav"), kept);

    auto withVolume = [&](size_t at, float volume) {
        std::vector<uint8_t> bytes = kept;
        std::memcpy(bytes.data() + at, &volume, sizeof volume);
        return bytes;
    };
    std::vector<FileInPlace> cases = {
        {"empty", fileOf({})},
        {"cut to 11 bytes", fileOf(std::vector<uint8_t>(kept.begin(), kept.end() - 1))},
        {"a byte more", fileOf([&] { auto b = kept; b.push_back(0); return b; }())},
        {"another marker", fileOf([&] { auto b = kept; b[3] = '2'; return b; }())},
        {"a music volume of 2", fileOf(withVolume(4, 2.0f))},
        {"a negative effect volume", fileOf(withVolume(8, -0.5f))},
        {"an effect volume that is no number", fileOf(withVolume(8, std::numeric_limits<float>::quiet_NaN()))},
        {"a link to nothing", [](const std::filesystem::path& p) { return ::symlink("nowhere", p.c_str()) == 0; }},
    };
    for (const TestSupport::FileKind& kind : TestSupport::unreadableFileKinds(uint64_t(1) << 30))
        cases.push_back({kind.name, kind.make});
    for (const FileInPlace& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file("volumes.sav"));
        if (!c.make(file("volumes.sav")))
            continue;
        TestSupport::LogCapture log;
        {
            TestSupport::Watchdog watchdog("reading volumes.sav as " + c.name, 10);
            EXPECT_EQ(restart(false), std::pair(SoundsManager::kMusicVolume, SoundsManager::kEffectVolume));
        }
        EXPECT_NE(log.error.find("volumes.sav"), std::string::npos) << log.error;
    }
    SoundsManager::destroy();
}

namespace {

// Saves of a small campaign in slots 1 and 3 (stamped) and 4 (written before stamps), each
// described by "settings.sav"; then "settings.sav" damaged in one way or another.
class DamagedSettings : public SavesFixture {
protected:
    static void buildCampaign() { buildSmallCampaign(); }
    static void startCampaign(int campaign, uint16_t year) { startSmallCampaign(campaign, year); }
    void makeSaves()
    {
        SaveTest::destroyServices();
        std::filesystem::remove_all(gameFolder);
        buildCampaign();
        SavesManager::instance()->init();
        startCampaign(0, 11);
        ASSERT_TRUE(SavesManager::instance()->saveGame(1, 0));
        startCampaign(9, 13);
        ASSERT_TRUE(SavesManager::instance()->saveGame(3, 0));
        startCampaign(0, 14);
        ASSERT_TRUE(SavesManager::instance()->saveGame(4, 0));
        slot1 = bytesOf("slot1.sav");
        slot3 = bytesOf("slot3.sav");
        slot4 = bytesOf("slot4.sav");
        std::fill(slot4.begin(), slot4.begin() + 60, uint8_t(0));
        settings = bytesOf("settings.sav");
        described = {GameModeSettings::instance()->slot(1), GameModeSettings::instance()->slot(3),
                     GameModeSettings::instance()->slot(4)};
    }
    // The save folder as makeSaves left it, with another "settings.sav".
    void restoreSaves() const
    {
        SaveTest::destroyServices();
        std::filesystem::remove_all(gameFolder);
        writeFile("slot1.sav", slot1);
        writeFile("slot3.sav", slot3);
        writeFile("slot4.sav", slot4);
    }
    static std::vector<uint8_t> flipped(std::vector<uint8_t> bytes, std::initializer_list<unsigned> bits)
    {
        for (unsigned bit : bits)
            bytes[bit / 8] ^= uint8_t(0x80 >> (bit % 8));
        return bytes;
    }

    std::vector<uint8_t> slot1, slot3, slot4, settings;
    std::vector<GameModeSettings::Slot> described;
};

}  // namespace

TEST_F(DamagedSettings, NoKindOfDamageLosesASaveAndThePlayerIsTold)
{
    makeSaves();
    // Bit positions in the record: slot 1's mode at 50-51, its 51-bit block from 111.
    constexpr unsigned kSlot1Mode = 50, kSlot1Block = 60 + 51;
    std::vector<uint8_t> random(60);
    uint32_t seed = 12345;
    for (uint8_t& b : random)
        b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    std::vector<FileInPlace> cases = {
        {"cut to 40 bytes", fileOf(std::vector<uint8_t>(settings.begin(), settings.begin() + 40))},
        {"one marker bit flipped", fileOf(flipped(settings, {5}))},
        {"zeroed", fileOf(std::vector<uint8_t>(60, 0))},
        {"random bytes", fileOf(random)},
        {"campaign mode 0 in a used slot", fileOf(flipped(settings, {kSlot1Mode + 1}))},
        {"campaign mode 3 for a one-player save", fileOf(flipped(settings, {kSlot1Mode}))},
        {"a one-second turn limit", fileOf(flipped(settings, {kSlot1Block + 17}))},
        {"the sandbox bit", fileOf(flipped(settings, {kSlot1Block + 3}))},
        {"a human beyond the campaign's nations", fileOf(flipped(settings, {kSlot1Block + 43}))},
        {"a bit after the record", fileOf(flipped(settings, {420}))},
        {"a link to nothing", [](const std::filesystem::path& p) { return ::symlink("nowhere", p.c_str()) == 0; }},
    };
    for (const TestSupport::FileKind& kind : TestSupport::unreadableFileKinds(uint64_t(1) << 30))
        cases.push_back({kind.name, kind.make});

    // Where the damaged list still describes the save from before stamps whole (its marker holds,
    // another slot's values are at fault), that save is found again as it describes it.
    const std::set<std::string> olderStillDescribed = {
        "campaign mode 0 in a used slot", "campaign mode 3 for a one-player save", "a one-second turn limit",
        "the sandbox bit", "a human beyond the campaign's nations", "a bit after the record"};

    for (const FileInPlace& c : cases) {
        SCOPED_TRACE(c.name);
        restoreSaves();
        if (!c.make(file("settings.sav")))
            continue;
        TestSupport::LogCapture log;
        {
            TestSupport::Watchdog watchdog("reading settings.sav as " + c.name, 10);
            SavesManager::instance()->init();
        }
        const bool olderFound = olderStillDescribed.count(c.name) > 0;
        // Told, kept, and the stamped saves found again; the older one stays on disk.
        const SavesManager::SettingsNotice notice = SavesPeer::settingsNotice(*SavesManager::instance());
        EXPECT_TRUE(notice.damaged);
        EXPECT_EQ(notice.slotsFound, olderFound ? 3 : 2);
        EXPECT_EQ(notice.keptAs, file("settings.sav.damaged").string());
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(file("settings.sav.damaged"))));
        EXPECT_NE(log.error.find("settings.sav is damaged"), std::string::npos) << log.error;
        GameModeSettings* s = GameModeSettings::instance();
        EXPECT_EQ(s->slot(1), described[0]);
        EXPECT_EQ(s->slot(3), described[1]);
        if (olderFound) {
            EXPECT_EQ(s->slot(4), described[2]);
            buildCampaign();
            EXPECT_EQ(SavesManager::instance()->loadGame(4, beginMakingHumans()), SavesManager::LoadResult::Ok);
            EXPECT_TRUE(SavesManager::instance()->finishLoad());
            SaveTest::destroyServices();
            SavesManager::instance()->init();
        } else {
            EXPECT_EQ(s->slotCampaignId(4), 31);
        }

        // A new campaign in slot 4: shown empty, the save there before is kept; shown with the
        // older game, it is replaced only as the player agrees to. None is lost unasked.
        buildCampaign();
        startCampaign(9, 2);
        ASSERT_TRUE(SavesManager::instance()->saveGame(4, 0, {.replacingShown = olderFound}));
        if (!olderFound) {
            EXPECT_EQ(bytesOf("slot4.sav.bak"), slot4);
        }
        EXPECT_EQ(bytesOf("slot1.sav"), slot1);
        EXPECT_EQ(bytesOf("slot3.sav"), slot3);

        // The next run finds the three slots described, with nothing to tell.
        SaveTest::destroyServices();
        SavesManager::instance()->init();
        EXPECT_FALSE(SavesPeer::settingsNotice(*SavesManager::instance()).damaged);
        EXPECT_EQ(GameModeSettings::instance()->slotCampaignId(1), 0);
        EXPECT_EQ(GameModeSettings::instance()->slotCampaignId(3), 9);
        EXPECT_EQ(GameModeSettings::instance()->slotCampaignId(4), 9);
        EXPECT_EQ(SavesPeer::checkSlotFile(*SavesManager::instance(), 4), SavesManager::LoadResult::Ok);
    }
}

TEST_F(DamagedSettings, ASlotFileTheSettingsDoNotDescribeIsKeptAndPutBackWhenTheSaveFails)
{
    makeSaves();
    restoreSaves();
    writeFile("settings.sav", settings);
    buildCampaign();
    SavesManager::instance()->init();
    // Slot 3 emptied: its file is kept aside, where no rebuild of the list finds it; then a new
    // campaign saved there.
    ASSERT_TRUE(SavesManager::instance()->clearSlot(3));
    EXPECT_FALSE(exists("slot3.sav"));
    startCampaign(0, 1);
    ASSERT_TRUE(SavesManager::instance()->saveGame(3, 0));
    EXPECT_EQ(bytesOf("slot3.sav.bak"), slot3);
    // The same campaign's next save overwrites its own file and keeps no copy.
    const std::vector<uint8_t> first = bytesOf("slot3.sav");
    startCampaign(0, 2);
    ASSERT_TRUE(SavesManager::instance()->saveGame(3, 0));
    EXPECT_NE(bytesOf("slot3.sav"), first);
    EXPECT_EQ(bytesOf("slot3.sav.bak"), slot3);
    EXPECT_FALSE(exists("slot3.sav.bak2"));

    // Emptied again (the second save kept as the second copy), and the settings cannot be
    // written: the failed save leaves every file as it was.
    const std::vector<uint8_t> second = bytesOf("slot3.sav");
    ASSERT_TRUE(SavesManager::instance()->clearSlot(3));
    EXPECT_EQ(bytesOf("slot3.sav.bak2"), second);
    // A file of another kind stands at the slot's name again, as an older build's deletion left it.
    writeFile("slot3.sav", std::vector<uint8_t>(100, 7));
    const std::vector<uint8_t> settingsNow = bytesOf("settings.sav");
    // A folder with something in it in the settings' place, which no file replaces and which
    // cannot be kept aside (the nine names for that are taken by folders, which are never removed).
    std::filesystem::rename(file("settings.sav"), file("kept"));
    std::filesystem::create_directories(file("settings.sav") / "inside");
    for (const char* n : {"", "2", "3", "4", "5", "6", "7", "8", "9"})
        std::filesystem::create_directories(file(std::string("settings.sav.damaged") + n));
    TestSupport::LogCapture log;
    EXPECT_FALSE(SavesManager::instance()->saveGame(3, 0));
    std::filesystem::remove_all(file("settings.sav"));
    std::filesystem::rename(file("kept"), file("settings.sav"));
    EXPECT_EQ(bytesOf("slot3.sav"), std::vector<uint8_t>(100, 7)) << "the kept file back in its place";
    EXPECT_EQ(bytesOf("slot3.sav.bak"), slot3);
    EXPECT_EQ(bytesOf("slot3.sav.bak2"), second);
    EXPECT_FALSE(exists("slot3.sav.bak3"));
    EXPECT_EQ(bytesOf("settings.sav"), settingsNow);
    EXPECT_EQ(GameModeSettings::instance()->slotCampaignId(3), 31);
}

TEST_F(DamagedSettings, AnythingButASaveAtASlotsPlaceIsAnsweredAtOnceAndKeptWhenANewSaveGoesThere)
{
    makeSaves();
    for (const TestSupport::FileKind& kind : TestSupport::unreadableFileKinds(uint64_t(1) << 30)) {
        SCOPED_TRACE(kind.name);
        restoreSaves();
        writeFile("settings.sav", settings);
        std::filesystem::remove(file("slot3.sav"));
        if (!kind.make(file("slot3.sav")))
            continue;
        buildCampaign();
        SavesManager::instance()->init();
        TestSupport::LogCapture log;
        {
            TestSupport::Watchdog watchdog(std::string("reading slot3.sav as ") + kind.name, 10);
            EXPECT_NE(SavesPeer::checkSlotFile(*SavesManager::instance(), 3), SavesManager::LoadResult::Ok);
            EXPECT_NE(SavesManager::instance()->loadGame(3, beginMakingHumans()), SavesManager::LoadResult::Ok);
        }
        EXPECT_FALSE(SavesPeer::hasLoadedImage(*SavesManager::instance()));
        // Emptied and saved again: whatever stood there is kept, the new save takes its place.
        ASSERT_TRUE(SavesManager::instance()->clearSlot(3));
        startCampaign(0, 5);
        {
            TestSupport::Watchdog watchdog(std::string("saving over slot3.sav as ") + kind.name, 10);
            ASSERT_TRUE(SavesManager::instance()->saveGame(3, 0));
        }
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(file("slot3.sav.bak"))));
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file("slot3.sav"))));
        EXPECT_EQ(SavesPeer::checkSlotFile(*SavesManager::instance(), 3), SavesManager::LoadResult::Ok);
    }
}
