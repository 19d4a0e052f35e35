// "settings.sav" on disk: written whole and read back, created when missing, and missing, empty, short or odd files read without trusting them.
#include "tests/game/framework/SavesFixture.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using SaveTest::Record;
using SaveTest::SavesFixture;

namespace {

class SettingsFile : public SavesFixture {
protected:
    // A record whose marker holds and whose six slots all name campaign 0 ("Assyria").
    static std::vector<uint8_t> allSlotsUsed()
    {
        Record r(60);
        r(666, 18);
        for (int i = 0; i < 6; ++i)
            r(0, 5);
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
    ASSERT_FALSE(exists("settings.sav"));
    GameModeSettings* s = GameModeSettings::instance();
    s->setCampaignId(16);
    s->setCampaignMode(2);
    s->setHumanPlayers(1, 0);
    s->setDifficulty(2);
    s->setCurrentSlot(5);
    s->commitSlotHeader();
    s->setAutoSave(false);
    TutorialHintsManager::instance()->setShownFlags(TutorialHintsManager::Flags().set(24));
    ASSERT_TRUE(SavesManager::instance()->saveSettings());
    std::vector<uint8_t> saved = bytesOf("settings.sav");
    ASSERT_EQ(saved.size(), 60u);
    EXPECT_FALSE(exists("settings.sav.tmp"));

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
        bool slotsUsed;   // every slot reads as Assyria
        bool logged;
    };
    std::vector<uint8_t> used = allSlotsUsed();
    std::vector<uint8_t> longer = used;
    longer.resize(200, 0xFF);
    std::vector<uint8_t> justEnough(used.begin(), used.begin() + 50);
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
        EXPECT_EQ(!log.error.empty(), c.logged) << log.error;
        // Reading never makes the file, nor changes one that is there.
        EXPECT_EQ(exists("settings.sav"), c.present);
        if (c.present) {
            EXPECT_EQ(bytesOf("settings.sav"), c.bytes);
        }
    }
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

TEST_F(SettingsFile, AFolderInThePlaceOfTheFileIsNoSettings)
{
    std::filesystem::create_directories(file("settings.sav"));
    TestSupport::LogCapture log;
    SavesManager::instance()->init();
    expectAllSlotsEmpty();
    EXPECT_FALSE(SavesManager::instance()->saveSettings());
    EXPECT_TRUE(std::filesystem::is_directory(file("settings.sav")));
}
