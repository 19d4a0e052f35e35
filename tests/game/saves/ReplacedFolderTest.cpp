// A change of the save folder whose folder is replaced at each of its looks at the lock file and at the folder: each folder is left whole, the one it opened as it was unless the change was told done elsewhere.
#include "tests/game/framework/SavesFixture.h"

#include "engine/files/FolderLock.h"
#include "game/ai/ResumeRecord.h"
#include "game/saves/SlotStamp.h"
#include "tests/support/SavesPeer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace SaveTest;
using Problem = SaveResult::Problem;

namespace {

using Files = std::map<std::string, std::vector<uint8_t>>;
using Look = Kestra::FolderLock::Look;

// Every file of a folder but the lock, by name.
Files filesIn(const std::filesystem::path& folder)
{
    Files files;
    if (!std::filesystem::is_directory(folder))
        return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != SavesManager::kLockFile)
            files[entry.path().filename().string()] =
                entry.is_regular_file() ? TestSupport::readBytes(entry.path()) : std::vector<uint8_t>();
    return files;
}

std::string slotName(unsigned slot, const char* suffix)
{
    return "slot" + std::to_string(slot) + suffix;
}

// What is wrong with a folder's files taken together, empty when nothing: a list naming a slot
// whose file is not there, a slot file or a side record the list leaves out, a temporary left.
std::string faultOf(const Files& files)
{
    const auto list = files.find(SavesManager::kSettingsFile);
    std::vector<uint8_t> record = list == files.end() ? std::vector<uint8_t>() : list->second;
    if (!record.empty())
        record.resize(GameModeSettings::kRecordSize, 0);
    std::string fault;
    for (unsigned slot = 0; slot < GameModeSettings::kSlotCount; ++slot) {
        const bool listed =
            !record.empty() && GameModeSettings::slotInRecord(record, uint8_t(slot)).campaignId != GameModeSettings::kNoCampaign;
        const bool file = files.contains(slotName(slot, ".sav"));
        if (listed && !file)
            fault += "the list names slot " + std::to_string(slot) + ", whose file is gone; ";
        if (!listed && file)
            fault += slotName(slot, ".sav") + " is left out of the list; ";
        for (const char* side : {".ai", ".ai2"})
            if (!listed && files.contains(slotName(slot, side)))
                fault += slotName(slot, side) + " lies beside no listed game; ";
    }
    for (const auto& [name, bytes] : files)
        if (name.ends_with(".tmp"))
            fault += name + " is left; ";
    return fault;
}

class ReplacedFolder : public SavesFixture {
protected:
    ~ReplacedFolder() override { Kestra::FolderLock::setNetworkFileSystemOf(nullptr); }
    // Slot 1 the campaign's own (campaign 0), slot 3 a copy saved by hand (campaign 4), both with
    // their side records; the campaign goes on in slot 1, a year on.
    void saveBeforehand()
    {
        destroyServices();
        std::filesystem::remove_all(gameFolder);
        std::filesystem::remove_all(moved());
        buildSmallCampaign();
        SavesManager* saves = SavesManager::instance();
        saves->init();
        saves->setSideRecord(&ResumeRecord::keeper());
        startSmallCampaign(0, 11);
        ASSERT_TRUE(saves->saveGame(1, 0));
        startSmallCampaign(4, 13);
        ASSERT_TRUE(saves->saveFromMenu(3, 0));
        startSmallCampaign(0, 12);
        ASSERT_TRUE(exists("slot1.ai") && exists("slot3.ai"));
    }
    std::filesystem::path moved() const { return gameFolder.string() + " moved"; }
    // The game's folder moved away and another put in its place: made anew, or a copy of the
    // folder as it was before the change (a backup put back).
    void replaceFolder(const Files* backup) const
    {
        std::filesystem::rename(gameFolder, moved());
        std::filesystem::create_directory(gameFolder);
        if (backup)
            for (const auto& [name, bytes] : *backup)
                TestSupport::writeBytes(gameFolder / name, bytes);
    }
};

}  // namespace

TEST_F(ReplacedFolder, AChangeWhoseFolderIsReplacedAtAnyLookLeavesBothFoldersWhole)
{
    struct Case {
        const char* name;
        uint8_t slot;
        std::function<SaveResult()> change;
        bool deletes;
    };
    const std::vector<Case> cases = {
        {"a menu save into an empty slot", 2, [] { return SavesManager::instance()->saveFromMenu(2, 0); }, false},
        {"a menu save over a used slot", 3,
         [] { return SavesManager::instance()->saveFromMenu(3, 0, {.replacingShown = true}); }, false},
        {"a deletion", 3, [] { return SavesManager::instance()->clearSlot(3); }, true},
        {"an autosave", 1, [] { return SavesManager::instance()->saveGame(1, 0); }, false},
    };
    // Where the folder is put back from a backup, held with the folder itself locked or, as on a
    // network file system, through its lock file alone.
    struct Replacement {
        bool backup;
        bool network;
        const char* name;
    };
    const Replacement replacements[] = {
        {false, false, "made anew"},
        {true, false, "a backup put back"},
        {true, true, "a backup put back on a network folder"},
    };
    for (const Case& c : cases) {
        for (const Replacement& r : replacements) {
            if (r.network)
                Kestra::FolderLock::setNetworkFileSystemOf([](const std::string&) -> const char* { return "NFS"; });
            // The looks of the change when nothing happens to its folder.
            saveBeforehand();
            int looks = 0;
            SavesPeer::watchLooks(*SavesManager::instance(), [&](Look) { ++looks; });
            ASSERT_TRUE(c.change()) << c.name;
            SavesPeer::watchLooks(*SavesManager::instance(), {});
            ASSERT_GT(looks, 0) << c.name;
            int done = 0, refused = 0;
            for (int at = 1; at <= looks; ++at) {
                const std::string round = std::string(c.name) + ", " + r.name + ", at look " + std::to_string(at) +
                                          " of " + std::to_string(looks);
                SCOPED_TRACE(round);
                saveBeforehand();
                const Files before = filesIn(gameFolder);
                std::string lookedAt;
                int seen = 0;
                SavesPeer::watchLooks(*SavesManager::instance(), [&](Look what) {
                    if (++seen != at)
                        return;
                    lookedAt = what == Look::Folder ? "the folder" : "the lock file";
                    replaceFolder(r.backup ? &before : nullptr);
                });
                const SaveResult result = c.change();
                SavesPeer::watchLooks(*SavesManager::instance(), {});
                ASSERT_FALSE(lookedAt.empty()) << "the change looked fewer times";
                SCOPED_TRACE("replaced at a look at " + lookedAt);
                const Files opened = filesIn(moved()), now = filesIn(gameFolder);
                EXPECT_EQ(faultOf(opened), "") << "in the folder the change opened";
                EXPECT_EQ(faultOf(now), "") << "in the folder now at the game's path";
                // Done or not, what the change made in the folder it opened is undone there: the
                // game goes on in the folder at its path.
                EXPECT_TRUE(opened == before) << "the folder the change opened is not as it was";
                const std::string slotFile = slotName(c.slot, ".sav");
                if (result) {
                    ++done;
                    if (c.deletes) {
                        EXPECT_FALSE(now.contains(slotFile)) << "told deleted, the game is at the game's path";
                    } else {
                        SlotStamp stamp;
                        const bool saved = now.contains(slotFile) &&
                                           SlotStamp::read(now.at(slotFile), stamp) == SlotStamp::State::Valid &&
                                           stamp.slot.campaignId == 0 && stamp.slot.record.year == 12;
                        EXPECT_TRUE(saved) << "told saved, the game is not at the game's path";
                    }
                } else {
                    ++refused;
                    EXPECT_EQ(int(result.problem), int(Problem::NoLock)) << result.detail;
                    if (c.deletes && r.backup)
                        EXPECT_TRUE(now.contains(slotFile)) << "a refused deletion took the game";
                }
            }
            Kestra::FolderLock::setNetworkFileSystemOf(nullptr);
            std::printf("%s, %s: %d looks, %d done, %d refused\n", c.name, r.name, looks, done, refused);
        }
    }
}
