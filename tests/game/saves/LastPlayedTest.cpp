// The slot last played, kept in a file of its own beside the list: "settings.sav" stays as a build that knows only its fields reads it, after a save, a start, a load and a continue; the mark outlasts a restart and a kill; a list of the build that kept the mark in it is read whole and the mark carried over.
#include "tests/game/framework/SavesFixture.h"

#include "tests/support/LogCapture.h"
#include "tests/support/OlderSettingsReader.h"
#include "tests/support/SavesPeer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace SaveTest;

namespace {

class LastPlayed : public SavesFixture {
protected:
    // The game started again: fresh services, the folder read.
    static void restart()
    {
        destroyServices();
        buildSmallCampaign();
        SavesManager::instance()->init();
    }
    // What the slot screen does as the player continues a slot's game.
    static SaveResult continueSlot(uint8_t slot)
    {
        GameModeSettings* settings = GameModeSettings::instance();
        settings->loadSlot(slot, true);
        settings->setCurrentSlot(slot);
        return SavesManager::instance()->saveSettings();
    }
    // A campaign begun in a slot and saved there, as the set-up screen and the autosave do.
    static void beginAndSave(uint8_t slot, int campaign, uint16_t year)
    {
        startSmallCampaign(campaign, year);
        GameModeSettings::instance()->setCurrentSlot(slot);
        ASSERT_TRUE(SavesManager::instance()->saveGame(slot, 0));
    }
    std::vector<uint8_t> lastPlayedFile(uint8_t slot) const
    {
        return {'M', 'V', 'L', '1', slot};
    }
};

}  // namespace

TEST_F(LastPlayed, TheListKeepsOnlyItsFieldsAndTheMarkOutlastsARestartAndAKill)
{
    restart();
    struct Step {
        const char* name;
        std::function<void()> act;
        uint8_t marked;
    };
    const std::vector<Step> steps = {
        {"a save", [] { beginAndSave(2, 0, 11); }, 2},
        {"another save", [] { beginAndSave(4, 9, 7); }, 4},
        {"a start", [] { restart(); }, 4},
        {"a continue", [] { ASSERT_TRUE(continueSlot(2)); }, 2},
        {"a load",
         [] {
             ASSERT_EQ(SavesManager::instance()->loadGame(2, beginMakingHumans()), SavesManager::LoadResult::Ok);
             ASSERT_TRUE(SavesManager::instance()->finishLoad());
         },
         2},
        {"a start after a continue killed at once",
         [] {
             std::fflush(nullptr);
             const pid_t child = ::fork();
             ASSERT_GE(child, 0);
             if (child == 0) {
                 continueSlot(4);
                 ::raise(SIGKILL);
             }
             int status = 0;
             ASSERT_EQ(::waitpid(child, &status, 0), child);
             ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
             restart();
         },
         4},
        {"a deletion", [] { ASSERT_TRUE(SavesManager::instance()->clearSlot(2)); }, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(TestSupport::olderBuildFault(bytesOf(SavesManager::kSettingsFile)), "");
        EXPECT_EQ(bytesOf(SavesManager::kLastPlayedFile), lastPlayedFile(step.marked));
        EXPECT_EQ(int(GameModeSettings::instance()->lastPlayedSlot()), int(step.marked));
    }
    restart();
    EXPECT_EQ(int(GameModeSettings::instance()->lastPlayedSlot()), 4) << "after a restart";
    EXPECT_FALSE(SavesPeer::settingsNotice(*SavesManager::instance()).damaged);
}

TEST_F(LastPlayed, AListThatKeptTheMarkInItIsReadWholeAndTheMarkCarriedOver)
{
    restart();
    beginAndSave(1, 0, 11);
    beginAndSave(3, 9, 7);
    const std::vector<uint8_t> list = bytesOf(SavesManager::kSettingsFile);
    ASSERT_EQ(TestSupport::olderBuildFault(list), "");
    // The build before kept the slot last played plus one in the three bits after the fields.
    for (const uint8_t slot : {uint8_t(1), uint8_t(3)}) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        std::vector<uint8_t> earlier = list;
        earlier[398 / 8] = uint8_t(earlier[398 / 8] | ((slot + 1) >> 1));
        earlier[399 / 8] = uint8_t(earlier[399 / 8] | (((slot + 1) & 1) << 7));
        ASSERT_NE(TestSupport::olderBuildFault(earlier), "");
        writeFile(SavesManager::kSettingsFile, earlier);
        std::filesystem::remove(file(SavesManager::kLastPlayedFile));
        TestSupport::LogCapture log;
        restart();
        EXPECT_FALSE(SavesManager::instance()->takeSettingsNotice().damaged) << "told as damage";
        EXPECT_FALSE(exists("settings.sav.damaged"));
        EXPECT_EQ(int(GameModeSettings::instance()->lastPlayedSlot()), int(slot));
        EXPECT_EQ(GameModeSettings::instance()->slot(1).campaignId, 0) << "the slots as the list gave them";
        EXPECT_EQ(GameModeSettings::instance()->slot(3).campaignId, 9) << "the slots as the list gave them";
        EXPECT_EQ(bytesOf(SavesManager::kSettingsFile), list) << "the list is not written back without the mark";
        EXPECT_EQ(bytesOf(SavesManager::kLastPlayedFile), lastPlayedFile(slot));
        restart();
        EXPECT_EQ(int(GameModeSettings::instance()->lastPlayedSlot()), int(slot)) << "after the next restart";
    }
}
