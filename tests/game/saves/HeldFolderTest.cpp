// The save folder's lock as the player meets it: another copy holding the folder past the wait, a folder that cannot be locked at all, and a slot file put back by hand with one copy running.
#include "tests/game/framework/SavesFixture.h"

#include "engine/files/FolderLock.h"
#include "game/ai/ResumeRecord.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SavesPeer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace SaveTest;
using Problem = SaveResult::Problem;

namespace {

class HeldFolder : public SavesFixture {
protected:
    // Every file of the game's folder but the lock, by name.
    std::map<std::string, std::vector<uint8_t>> folderFiles() const
    {
        std::map<std::string, std::vector<uint8_t>> files;
        for (const auto& entry : std::filesystem::directory_iterator(gameFolder))
            if (entry.path().filename() != SavesManager::kLockFile)
                files[entry.path().filename().string()] = TestSupport::readBytes(entry.path());
        return files;
    }
    // Made where every name fits: a game saved in slot 1 and the settings list with a hint seen;
    // `list` gets the list's bytes.
    void saveAGameAndAHint(std::vector<uint8_t>& list) const
    {
        buildSmallCampaign();
        SavesManager::instance()->init();
        startSmallCampaign(0, 5);
        ASSERT_TRUE(SavesManager::instance()->saveGame(1, 0));
        TutorialHintsManager::instance()->setShownFlags(TutorialHintsManager::Flags().set(3));
        ASSERT_TRUE(SavesManager::instance()->saveSettings());
        list = bytesOf(SavesManager::kSettingsFile);
    }
    // The list as it was, nothing kept aside as damaged, and no save written to slot 2.
    void expectTheListAsItWasAndNoSave(const std::vector<uint8_t>& list) const
    {
        EXPECT_EQ(bytesOf(SavesManager::kSettingsFile), list);
        EXPECT_FALSE(exists("settings.sav.damaged"));
        EXPECT_FALSE(exists("slot2.sav"));
    }
};

}  // namespace

TEST_F(HeldFolder, WhileAnotherCopyHoldsTheFolderEachChangeWaitsOnceWritesNothingAndSaysWhatIsKept)
{
    buildSmallCampaign();
    SavesManager* saves = SavesManager::instance();
    saves->init();
    startSmallCampaign(0, 5);
    ASSERT_TRUE(saves->saveGame(1, 0));
    startSmallCampaign(9, 7);
    ASSERT_TRUE(saves->saveGame(2, 0));
    const std::map<std::string, std::vector<uint8_t>> before = folderFiles();
    GameModeSettings* settings = GameModeSettings::instance();
    const GameModeSettings::Slot slot1 = settings->slot(1), slot2 = settings->slot(2);

    // Another copy holds the folder and does not let go.
    Kestra::FolderLock other;
    other.join((gameFolder / SavesManager::kLockFile).string());
    ASSERT_EQ(other.hold(0), Kestra::FolderLock::State::Held);

    struct Case {
        const char* name;
        std::function<SaveResult()> change;
        Problem problem;
        bool pending;
    };
    const std::vector<Case> cases = {
        {"a save over the campaign's own slot", [&] { return saves->saveGame(1, 0); }, Problem::FolderBusy, false},
        {"a save into an empty slot", [&] { return saves->saveGame(4, 0); }, Problem::FolderBusy, false},
        {"a deletion", [&] { return saves->clearSlot(2); }, Problem::FolderBusy, false},
        {"the options left",
         [&] {
             settings->setDifficulty(Difficulty::Hard);
             return saves->saveSettings();
         },
         Problem::FolderBusy, true},
        {"a slot corrected from its stamp",
         [&] {
             GameModeSettings::Slot shown = settings->slot(1);
             shown.record.year = 40;
             settings->setSlot(1, shown);
             EXPECT_TRUE(saves->correctFromStamp(1)) << "the row follows the stamp all the same";
             return SaveResult{};
         },
         Problem::None, false},
        {"a load, which reads on",
         [&] {
             EXPECT_EQ(saves->loadGame(1, {}), SavesManager::LoadResult::Ok);
             EXPECT_TRUE(saves->finishLoad());
             return SaveResult{};
         },
         Problem::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::LogCapture log;
        const SaveResult result = c.change();
        EXPECT_EQ(int(result.problem), int(c.problem));
        EXPECT_EQ(result.pending, c.pending);
        if (c.problem != Problem::None) {
            EXPECT_EQ(result.file, SavesManager::kLockFile);
        }
        // One wait at most, never one per step inside the change, as the log tells each.
        int waits = 0;
        for (size_t at = log.error.find("has held"); at != std::string::npos; at = log.error.find("has held", at + 1))
            ++waits;
        EXPECT_LE(waits, 1) << log.error;
        EXPECT_EQ(folderFiles(), before) << "nothing written without the folder";
    }
    EXPECT_EQ(settings->slot(2), slot2) << "the slot not deleted is still shown";
    EXPECT_EQ(settings->slot(1), slot1);

    // Let go: the next write takes what was kept.
    other.release();
    ASSERT_TRUE(saves->saveSettings());
    SaveTest::destroyServices();
    SavesManager::instance()->init();
    EXPECT_EQ(GameModeSettings::instance()->difficultyLevel(), Difficulty::Hard);
    EXPECT_EQ(GameModeSettings::instance()->slot(2), slot2);
}

TEST_F(HeldFolder, AFolderThatCannotBeLockedRefusesEveryWriteNamingTheLockAndWhy)
{
    // A data path whose game folder can be made but whose lock file's name is too long for the
    // system: no lock can be had there.
    std::string deep = folder.path().string();
    const std::string below = SavesManager::kFolderBelowDocuments;
    const size_t want = 4090 - (below.size() - 1);
    while (deep.size() < want)
        deep += "/" + std::string(std::min<size_t>(200, want - deep.size() - 1), 'd');
    ::setenv("XDG_DATA_HOME", deep.c_str(), 1);
    TestSupport::LogCapture log;
    buildSmallCampaign();
    SavesManager* saves = SavesManager::instance();
    saves->init();
    startSmallCampaign(0, 5);
    const SaveResult saved = saves->saveGame(1, 0);
    EXPECT_EQ(int(saved.problem), int(Problem::NoLock));
    EXPECT_EQ(saved.file, SavesManager::kLockFile);
    EXPECT_FALSE(saved.detail.empty());
    const SaveResult options = saves->saveSettings();
    EXPECT_EQ(int(options.problem), int(Problem::NoLock));
    EXPECT_TRUE(options.pending);
    EXPECT_EQ(int(saves->clearSlot(1).problem), int(Problem::NoLock));
}

TEST_F(HeldFolder, ACopyOfAnOlderBuildMarkingTheFolderSharedForItsLifeShutsNoSaveOut)
{
    buildSmallCampaign();
    SavesManager* saves = SavesManager::instance();
    saves->init();
    startSmallCampaign(0, 5);
    ASSERT_TRUE(saves->saveGame(1, 0));
    // A build from before the folder's own hold marks the folder running with a shared flock for
    // as long as it runs, and takes the lock file's byte for each change, as this build does.
    const int older = ::open(gameFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(older, 0);
    ASSERT_EQ(::flock(older, LOCK_SH | LOCK_NB), 0);
    TestSupport::LogCapture log;
    startSmallCampaign(0, 6);
    const SaveResult saved = saves->saveGame(1, 0);
    EXPECT_EQ(int(saved.problem), int(Problem::None)) << saved.file << ": " << saved.detail;
    EXPECT_EQ(saves->clearSlot(1).problem, Problem::None);
    // Another copy holding the folder meanwhile is still waited for, and the change refused.
    Kestra::FolderLock other;
    other.join((gameFolder / SavesManager::kLockFile).string());
    ASSERT_EQ(other.hold(0), Kestra::FolderLock::State::Held);
    EXPECT_EQ(int(saves->saveGame(1, 0).problem), int(Problem::FolderBusy));
    other.release();
    EXPECT_EQ(int(saves->saveGame(1, 0).problem), int(Problem::None));
    ::close(older);
}

TEST_F(HeldFolder, ANameTooLongForTheSystemIsToldAsSuchNeverAsDamageOrSomethingInTheWay)
{
    std::vector<uint8_t> list;
    ASSERT_NO_FATAL_FAILURE(saveAGameAndAHint(list));
    writeFile(SavesManager::kVolumesFile, {'M', 'V', 'V', '1', 0, 0, 0, 0x3F, 0, 0, 0, 0x3F});
    const std::string below = SavesManager::kFolderBelowDocuments;
    // The game folder's path in characters: at 4,083 and 4,084 "saves.lock" fits the system's
    // limit and "settings.sav" does not, but every file but the lock is reached through the folder
    // by its name alone; from 4,085 the lock does not fit either.
    struct Case {
        size_t length;
        bool lockFits;
    };
    for (const Case c : {Case{4083, true}, Case{4084, true}, Case{4085, false}}) {
        SCOPED_TRACE(c.length);
        SaveTest::destroyServices();
        std::string deep = (folder.path() / "deep").string();
        const size_t want = c.length - (below.size() - 1);
        while (deep.size() < want)
            deep += "/" + std::string(std::min<size_t>(200, want - deep.size() - 1), 'd');
        std::filesystem::create_directories(deep);
        std::filesystem::rename(folder.path() / "My Games", std::filesystem::path(deep) / "My Games");
        ::setenv("XDG_DATA_HOME", deep.c_str(), 1);
        TestSupport::LogCapture log;
        buildSmallCampaign();
        SavesManager* saves = SavesManager::instance();
        saves->init();
        EXPECT_FALSE(SavesPeer::settingsNotice(*saves).damaged) << log.error;
        startSmallCampaign(9, 7);
        const SaveResult saved = saves->saveGame(2, 0);
        TutorialHintsManager::instance()->setShownFlags(TutorialHintsManager::Flags().set(3).set(5));
        const SaveResult hint = saves->saveSettings();
        if (c.lockFits) {
            EXPECT_TRUE(saved) << saved.file << ": " << saved.detail;
            EXPECT_TRUE(hint) << hint.file << ": " << hint.detail;
        } else {
            EXPECT_NE(int(saved.problem), int(Problem::InTheWay)) << saved.file;
            EXPECT_NE(saved.detail.find("too long"), std::string::npos) << saved.file << ": " << saved.detail;
            EXPECT_NE(int(hint.problem), int(Problem::InTheWay)) << hint.file;
            EXPECT_NE(hint.detail.find("too long"), std::string::npos) << hint.file << ": " << hint.detail;
        }
        EXPECT_EQ(log.error.find("damaged"), std::string::npos) << log.error;
        EXPECT_EQ(log.error.find("not the game's"), std::string::npos) << log.error;
        // Back where every name fits: the save and the hint there, or the list as it was, nothing
        // kept aside and no save written.
        SaveTest::destroyServices();
        std::filesystem::rename(std::filesystem::path(deep) / "My Games", folder.path() / "My Games");
        std::filesystem::remove_all(folder.path() / "deep");
        ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
        if (c.lockFits) {
            buildSmallCampaign();
            SavesManager::instance()->init();
            EXPECT_EQ(GameModeSettings::instance()->slot(2).record.year, 7);
            EXPECT_TRUE(TutorialHintsManager::instance()->wasShown(5));
            SaveTest::destroyServices();
            std::filesystem::remove(file("slot2.sav"));
            writeFile(SavesManager::kSettingsFile, list);
        }
        expectTheListAsItWasAndNoSave(list);
    }
}

TEST_F(HeldFolder, AListThePlayerMayNotReadIsLeftAsItIsAndEveryWriteSaysSo)
{
    std::vector<uint8_t> list;
    ASSERT_NO_FATAL_FAILURE(saveAGameAndAHint(list));
    SaveTest::destroyServices();
    // The player may change the folder's files but not read the list (another user's, say).
    namespace fs = std::filesystem;
    for (const fs::path& open : {folder.path(), folder.path() / "My Games"})
        fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(gameFolder, fs::perms::all);
    fs::permissions(file(SavesManager::kLockFile), fs::perms::all);
    fs::permissions(file(SavesManager::kSettingsFile), fs::perms::none);
    std::fflush(nullptr);
    const pid_t player = ::fork();
    ASSERT_GE(player, 0);
    if (player == 0) {
        constexpr uid_t kNobody = 65534;
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(2);
        buildSmallCampaign();
        SavesManager* saves = SavesManager::instance();
        saves->init();
        if (SavesPeer::settingsNotice(*saves).damaged)
            ::_exit(3);
        startSmallCampaign(9, 7);
        const SaveResult saved = saves->saveGame(2, 0);
        if (saved.problem == Problem::InTheWay || saved.file != SavesManager::kSettingsFile ||
            saved.detail != std::strerror(EACCES))
            ::_exit(4);
        TutorialHintsManager::instance()->setShownFlags(TutorialHintsManager::Flags().set(5));
        const SaveResult hint = saves->saveSettings();
        if (hint.problem == Problem::InTheWay || hint.detail != std::strerror(EACCES))
            ::_exit(5);
        // The list taken away by hand: the next write writes a new one with the hint.
        const fs::path away = gameFolder / "unreadable";
        if (::rename(file(SavesManager::kSettingsFile).c_str(), away.c_str()) != 0 || !saves->saveSettings())
            ::_exit(6);
        SaveTest::destroyServices();
        TutorialHintsManager::instance()->setShownFlags({});
        buildSmallCampaign();
        SavesManager::instance()->init();
        const bool kept = TutorialHintsManager::instance()->wasShown(5);
        ::rename(away.c_str(), file(SavesManager::kSettingsFile).c_str());
        ::_exit(kept ? 0 : 7);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(player, &status, 0), player);
    // 3: called damaged; 4 and 5: a write not refused with the system's reason; 6 and 7: the hint
    // not kept for the next write.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the player's copy ended with " << status;
    fs::permissions(file(SavesManager::kSettingsFile), fs::perms::owner_read | fs::perms::owner_write);
    expectTheListAsItWasAndNoSave(list);
}

namespace {

// Runs `player` in a forked copy as the user nobody (a player whom permissions stop, where the test
// runs as root) and answers what it exits with; what it says on stderr goes to the test's log.
int asAnotherUser(const std::function<int()>& player)
{
    std::fflush(nullptr);
    const pid_t copy = ::fork();
    if (copy < 0)
        return -1;
    if (copy == 0) {
        constexpr uid_t kNobody = 65534;
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(2);
        const int answer = player();
        std::fflush(nullptr);
        ::_exit(answer);
    }
    int status = 0;
    if (::waitpid(copy, &status, 0) != copy || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The folders above the game's open to every user, the game's folder with `mode`, and its files
// (the lock and what is named) readable and writable by every user.
void openTheFolderTo(const std::filesystem::path& top, const std::filesystem::path& game, std::filesystem::perms mode,
                     const std::vector<std::string>& files)
{
    namespace fs = std::filesystem;
    for (const fs::path& open : {top, top / "My Games"})
        fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(game / SavesManager::kLockFile, fs::perms::all);
    for (const std::string& name : files)
        fs::permissions(game / name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                         fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    fs::permissions(game, mode);
}

}  // namespace

TEST_F(HeldFolder, InAFolderThePlayerMayWriteButNotListAWriteThatIsDoneIsToldDone)
{
    std::vector<uint8_t> list;
    ASSERT_NO_FATAL_FAILURE(saveAGameAndAHint(list));
    SaveTest::destroyServices();
    namespace fs = std::filesystem;
    openTheFolderTo(folder.path(), gameFolder, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                                                   fs::perms::group_exec | fs::perms::others_write | fs::perms::others_exec,
                    {SavesManager::kSettingsFile, "slot1.sav"});
    const int player = asAnotherUser([] {
        buildSmallCampaign();
        SavesManager* saves = SavesManager::instance();
        saves->init();
        TutorialHintsManager::instance()->setShownFlags(TutorialHintsManager::Flags().set(3).set(6));
        const SaveResult hint = saves->saveSettings();
        if (!hint) {
            std::fprintf(stderr, "the hint: %s: %s\n", hint.file.c_str(), hint.detail.c_str());
            return 3;
        }
        startSmallCampaign(9, 7);
        const SaveResult saved = saves->saveGame(2, 0);
        if (!saved) {
            std::fprintf(stderr, "the save: %s: %s\n", saved.file.c_str(), saved.detail.c_str());
            return 4;
        }
        return 0;
    });
    fs::permissions(gameFolder, fs::perms::owner_all);
    // 3: the hint told refused, 4: the save told refused, though each was written.
    EXPECT_EQ(player, 0);
    SaveTest::destroyServices();
    TutorialHintsManager::instance()->setShownFlags({});
    buildSmallCampaign();
    SavesManager::instance()->init();
    EXPECT_TRUE(TutorialHintsManager::instance()->wasShown(6)) << "the hint is in settings.sav";
    EXPECT_EQ(GameModeSettings::instance()->slot(2).record.year, 7) << "the game is saved and listed";
}

TEST_F(HeldFolder, ASlotFileThePlayerMayNotReadIsNeitherDeletedNorSavedOverAndEachSaysWhy)
{
    std::vector<uint8_t> list;
    ASSERT_NO_FATAL_FAILURE(saveAGameAndAHint(list));
    SavesManager::instance()->setSideRecord(&ResumeRecord::keeper());
    ASSERT_TRUE(SavesManager::instance()->saveGame(1, 0));
    SaveTest::destroyServices();
    ASSERT_TRUE(exists("slot1.ai"));
    namespace fs = std::filesystem;
    // Another user's game: its slot file only they may read; the list and the folder are shared.
    openTheFolderTo(folder.path(), gameFolder, fs::perms::all, {SavesManager::kSettingsFile, "slot1.ai"});
    fs::permissions(file("slot1.sav"), fs::perms::owner_read | fs::perms::owner_write);
    const std::map<std::string, std::vector<uint8_t>> before = folderFiles();
    const int player = asAnotherUser([] {
        buildSmallCampaign();
        SavesManager* saves = SavesManager::instance();
        saves->init();
        saves->setSideRecord(&ResumeRecord::keeper());
        const GameModeSettings::Slot shown = GameModeSettings::instance()->slot(1);
        if (shown.campaignId == GameModeSettings::kNoCampaign)
            return 3;
        const SaveResult deleted = saves->clearSlot(1);
        if (deleted.problem != Problem::NotAllowed || deleted.file != "slot1.sav" ||
            deleted.detail != std::strerror(EACCES)) {
            std::fprintf(stderr, "the deletion: %d %s: %s\n", int(deleted.problem), deleted.file.c_str(),
                         deleted.detail.c_str());
            return 4;
        }
        if (!(GameModeSettings::instance()->slot(1) == shown))
            return 5;
        startSmallCampaign(0, 8);
        const SaveResult saved = saves->saveGame(1, 0, {.replacingShown = true});
        if (saved.problem != Problem::NotAllowed || saved.file != "slot1.sav" || saved.detail != std::strerror(EACCES)) {
            std::fprintf(stderr, "the save: %d %s: %s\n", int(saved.problem), saved.file.c_str(), saved.detail.c_str());
            return 6;
        }
        return 0;
    });
    // 3: the game not listed; 4: the deletion not refused with the system's words; 5: the row
    // changed; 6: the save not refused so.
    EXPECT_EQ(player, 0);
    EXPECT_EQ(folderFiles(), before) << "nothing moved, removed or written";
}

namespace {

// Every path below `top` with what it is: a folder, a link, or a file with its bytes.
std::map<std::string, std::string> treeOf(const std::filesystem::path& top)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
        const std::string name = std::filesystem::relative(entry.path(), top).string();
        if (entry.is_symlink())
            tree[name] = "link";
        else if (entry.is_directory())
            tree[name] = "folder";
        else {
            const std::vector<uint8_t> bytes = TestSupport::readBytes(entry.path());
            tree[name] = std::string(bytes.begin(), bytes.end());
        }
    }
    return tree;
}

// A file system that refuses every lock of a byte of a file, as one without these locks does.
class NoByteLocks {
public:
    NoByteLocks() { Kestra::FolderLock::setByteLocks([](int, off_t, short) { return ENOLCK; }); }
    ~NoByteLocks() { Kestra::FolderLock::setByteLocks(nullptr); }
};

}  // namespace

TEST_F(HeldFolder, OnAFileSystemWithoutLocksNothingIsChangedAndEveryWriteIsRefused)
{
    struct Case {
        const char* name;
        std::function<void()> before;  // what the folder holds before the start
    };
    const std::vector<Case> cases = {
        {"no game folder yet", [] {}},
        {"an empty game folder", [&] { std::filesystem::create_directories(gameFolder); }},
        {"a folder at the lock file's name",
         [&] { std::filesystem::create_directories(gameFolder / SavesManager::kLockFile); }},
        {"a game folder with its files",
         [&] {
             writeFile(SavesManager::kLockFile, {});
             writeFile(SavesManager::kSettingsFile, {});
             writeFile("slot2.sav", std::vector<uint8_t>(SavesManager::kSlotSize, 0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder.path() / "My Games");
        c.before();
        const std::map<std::string, std::string> before = treeOf(folder.path());
        TestSupport::LogCapture log;
        {
            const NoByteLocks noLocks;
            SaveTest::destroyServices();
            buildSmallCampaign();
            SavesManager* saves = SavesManager::instance();
            saves->init();
            startSmallCampaign(0, 5);
            EXPECT_EQ(int(saves->saveGame(1, 0).problem), int(Problem::NoLock));
            EXPECT_EQ(int(saves->saveFromMenu(3, 0).problem), int(Problem::NoLock));
            const SaveResult options = saves->saveSettings();
            EXPECT_EQ(int(options.problem), int(Problem::NoLock));
            EXPECT_NE(options.detail.find("does not support file locks"), std::string::npos) << options.detail;
            EXPECT_EQ(int(saves->clearSlot(2).problem), int(Problem::NoLock));
            saves->refreshSlots();
        }
        EXPECT_EQ(treeOf(folder.path()), before) << "nothing of the folder changed";
    }
}

TEST_F(HeldFolder, AnOlderSlotFilePutBackWithOneCopyRunningIsKeptAndNotBlamedOnAnotherCopy)
{
    buildSmallCampaign();
    SavesManager* saves = SavesManager::instance();
    saves->init();
    GameModeSettings::instance()->setCurrentSlot(1);
    startSmallCampaign(0, 5);
    ASSERT_TRUE(saves->saveGame(1, 0));
    const std::vector<uint8_t> older = bytesOf("slot1.sav");
    startSmallCampaign(0, 6);
    ASSERT_TRUE(saves->saveGame(1, 0));
    // The player puts a backup back in place.
    writeFile("slot1.sav", older);
    startSmallCampaign(0, 7);
    TestSupport::LogCapture log;
    const SaveResult autosaved = saves->saveGame(1, 0);
    EXPECT_EQ(int(autosaved.problem), int(Problem::PutBack));
    EXPECT_EQ(autosaved.file, "slot1.sav");
    EXPECT_EQ(bytesOf("slot1.sav"), older);
    EXPECT_TRUE(saves->holdsAnotherGame(1)) << "the Save menu asks before replacing it";
    // The menu shows the game put back; agreed, the save replaces it.
    saves->refreshSlots();
    EXPECT_EQ(GameModeSettings::instance()->slot(1).record.year, 5);
    startSmallCampaign(0, 7);
    const SaveResult agreed = saves->saveFromMenu(1, 0, {.replacingShown = true});
    GameModeSettings::instance()->setCurrentSlot(agreed.campaignSlot);
    EXPECT_TRUE(agreed);
    EXPECT_FALSE(saves->holdsAnotherGame(1));
}

TEST_F(HeldFolder, ASaveThatDoesNotGoThroughGivesACampaignWithoutASlotNone)
{
    buildSmallCampaign();
    SavesManager* saves = SavesManager::instance();
    saves->init();
    GameModeSettings* settings = GameModeSettings::instance();
    // A kept copy continued with every slot used: the campaign has no slot of its own.
    startSmallCampaign(0, 5);
    settings->setCurrentSlot(GameModeSettings::kNoSlot);
    // Saves that do not go through: another copy holds the folder; the campaign does not fit.
    Kestra::FolderLock other;
    other.join((gameFolder / SavesManager::kLockFile).string());
    ASSERT_EQ(other.hold(0), Kestra::FolderLock::State::Held);
    {
        TestSupport::LogCapture log;
        // The campaign goes on where each save says, as the campaign map sets it.
        const SaveResult busy = saves->saveFromMenu(2, 0);
        settings->setCurrentSlot(busy.campaignSlot);
        EXPECT_EQ(int(busy.problem), int(Problem::FolderBusy));
        other.release();
        PlayersManager::instance()->aiPlayers()[0]->cityAI().deleteAllPlanners();
        const SaveResult unfit = saves->saveFromMenu(2, 0);
        settings->setCurrentSlot(unfit.campaignSlot);
        EXPECT_EQ(int(unfit.problem), int(Problem::DoesNotFit));
    }
    EXPECT_EQ(settings->currentSlot(), GameModeSettings::kNoSlot);
    // The end of a later turn, the campaign whole again: the autosave still has no slot to write.
    for (City* city : PlayersManager::instance()->aiPlayers()[0]->cities())
        PlayersManager::instance()->aiPlayers()[0]->cityAI().addRestoredPlanner(city, {});
    const uint8_t own = settings->currentSlot();
    if (own < GameModeSettings::kSlotCount)
        saves->saveGame(own, 0);
    EXPECT_FALSE(exists("slot2.sav")) << "the failed save's slot became the campaign's own";
}

TEST_F(HeldFolder, TheStartSweepsOnlyTheTemporariesOfTheSavesOwnFiles)
{
    // A copy killed half-way through a save leaves "<file>.<process id>.tmp" behind; the start
    // removes those of the files the saves write, never a file of the player's or another
    // program's that happens to be named alike.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const std::string id = "." + std::to_string(ended);
    std::filesystem::create_directories(gameFolder);
    const std::vector<std::string> gone = {"slot1.sav" + id + ".tmp", "settings.sav" + id + "-2.tmp",
                                           "slot4.ai2" + id + ".tmp", "volumes.sav" + id + ".tmp"};
    const std::vector<std::string> kept = {"game.log" + id + ".tmp", "my notes" + id + ".tmp",
                                           "slot1.sav.old" + id + ".tmp", "slot9.sav" + id + ".tmp"};
    for (const std::vector<std::string>* names : {&gone, &kept})
        for (const std::string& name : *names)
            writeFile(name, {1, 2, 3});
    buildSmallCampaign();
    SavesManager::instance()->init();
    for (const std::string& name : gone)
        EXPECT_FALSE(exists(name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(exists(name)) << name;
}

TEST_F(HeldFolder, AFolderThatCannotBeEnteredOrLeadsRoundInALoopIsRefusedInTheSystemsWordsNeverAsDamage)
{
    // Each case as the player meets it: the game started, a save tried. The test runs as root,
    // whom permissions do not stop: each case runs in a copy that has become the user nobody.
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* detail;
    };
    const std::filesystem::path myGames = gameFolder.parent_path();
    const std::vector<Case> cases = {
        {"the game's folder of mode 0000",
         [&] {
             std::filesystem::create_directories(gameFolder);
             std::filesystem::permissions(gameFolder, std::filesystem::perms::none);
         },
         "permission denied"},
        {"its parent of mode 0000",
         [&] {
             std::filesystem::create_directories(gameFolder);
             std::filesystem::permissions(myGames, std::filesystem::perms::none);
         },
         "permission denied"},
        {"the game's folder a link to itself",
         [&] {
             std::filesystem::create_directories(myGames);
             std::filesystem::create_directory_symlink(gameFolder.filename(), gameFolder);
         },
         "too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directories(myGames);
        for (const std::filesystem::path& open : {folder.path(), myGames})
            std::filesystem::permissions(open, std::filesystem::perms::all);
        c.make();
        std::fflush(nullptr);
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe[0]);
            std::string told;
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                told = "could not become nobody";
            } else {
                buildSmallCampaign();
                SavesManager* saves = SavesManager::instance();
                saves->init();
                startSmallCampaign(0, 5);
                const SaveResult saved = saves->saveGame(1, 0);
                told = std::to_string(int(saved.problem)) + "|" + saved.file + "|" + saved.detail + "|" +
                       (saves->takeSettingsNotice().damaged ? "damaged" : "not damaged");
            }
            const ssize_t wrote = ::write(pipe[1], told.data(), told.size());
            ::_exit(wrote == ssize_t(told.size()) ? 0 : 1);
        }
        ::close(pipe[1]);
        std::string told;
        char buffer[512];
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
            told.append(buffer, size_t(n));
        ::close(pipe[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        std::filesystem::permissions(myGames, std::filesystem::perms::all);
        std::error_code loops;
        if (!std::filesystem::is_symlink(gameFolder) && std::filesystem::is_directory(gameFolder, loops))
            std::filesystem::permissions(gameFolder, std::filesystem::perms::all);
        EXPECT_EQ(told, std::to_string(int(Problem::NoLock)) + "|" + SavesManager::kLockFile + "|" + c.detail +
                            "|not damaged");
        EXPECT_FALSE(std::filesystem::exists(myGames / "settings.sav.damaged"));
    }
}
