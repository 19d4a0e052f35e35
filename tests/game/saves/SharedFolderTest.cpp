// Two copies of the game on one save folder (forked processes, each with its own settings read at its start): saves, deletions, options and hints in every order leave every save listed and loadable, and two saves of one slot at once leave one whole game there with each copy told the truth.
#include "tests/game/framework/SavesFixture.h"

#include "game/ai/ResumeRecord.h"
#include "game/saves/SlotStamp.h"
#include "engine/platform/LogSink.h"
#include "tests/support/ForkedCopy.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SavesPeer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/wait.h>
#include <utility>

using namespace SaveTest;
using TestSupport::ForkedCopy;
using Problem = SaveResult::Problem;

namespace {

// A save as the list describes it: the campaign and the year.
struct Listed {
    int campaign;
    uint16_t year;
    bool operator==(const Listed&) const = default;
};

// A step of one of two copies, 'A' or 'B', and the answer it is to give.
struct Step {
    char copy;
    ForkedCopy::Step run;
    int result;
};

// The folders of copies forked while this lives are taken to be on a network file system, whose
// folders' own locks are each computer's alone, when asked.
class OnNetwork {
public:
    explicit OnNetwork(bool network)
    {
        if (network)
            Kestra::FolderLock::setNetworkFileSystemOf([](const std::string&) -> const char* { return "NFS"; });
    }
    ~OnNetwork() { Kestra::FolderLock::setNetworkFileSystemOf(nullptr); }
    OnNetwork(const OnNetwork&) = delete;
    OnNetwork& operator=(const OnNetwork&) = delete;
};

class SharedFolder : public SavesFixture {
protected:
    // A copy of the game starting: its own world and the settings as they are on disk now.
    static int start()
    {
        destroyServices();
        buildSmallCampaign();
        SavesManager::instance()->init();
        return SavesManager::instance()->otherCopyRunning();
    }
    // A save of campaign `campaign` at `year` into a slot; the problem, 0 when saved.
    static ForkedCopy::Step save(uint8_t slot, int campaign, uint16_t year, SaveIntent intent = {})
    {
        return [=] {
            startSmallCampaign(campaign, year);
            return int(SavesManager::instance()->saveGame(slot, 0, intent).problem);
        };
    }
    // The slot continued: its game loaded over the copy's world.
    static ForkedCopy::Step load(uint8_t slot)
    {
        return [=] {
            if (SavesManager::instance()->loadGame(slot, {}) != SavesManager::LoadResult::Ok)
                return 1;
            return SavesManager::instance()->finishLoad() ? 0 : 2;
        };
    }
    // The slot's file as a build before stamps wrote it.
    ForkedCopy::Step unstamp(uint8_t slot) const
    {
        return [path = file("slot" + std::to_string(slot) + ".sav")] {
            std::vector<uint8_t> image = TestSupport::readBytes(path);
            std::fill(image.begin(), image.begin() + SlotStamp::kRegion, uint8_t(0));
            TestSupport::writeBytes(path, image);
            return 0;
        };
    }
    static ForkedCopy::Step refresh()
    {
        return [] {
            SavesManager::instance()->refreshSlots();
            return 0;
        };
    }
    static ForkedCopy::Step deleteSlot(uint8_t slot)
    {
        return [=] { return SavesManager::instance()->clearSlot(slot) ? 0 : 1; };
    }
    // The options left with Hard chosen.
    static ForkedCopy::Step chooseHard()
    {
        return [] {
            GameModeSettings::instance()->setDifficulty(Difficulty::Hard);
            return SavesManager::instance()->saveSettings() ? 0 : 1;
        };
    }
    // A hint read (the game writes the settings then).
    static ForkedCopy::Step readHint(unsigned topic)
    {
        return [=] {
            TutorialHintsManager* hints = TutorialHintsManager::instance();
            hints->setShownFlags(hints->shownFlags().set(topic));
            return SavesManager::instance()->saveSettings() ? 0 : 1;
        };
    }

    // A save of campaign 0 at year 5 in slot 3, made before either copy starts; with its side
    // record when asked.
    void saveBeforehand(bool sideRecord = false)
    {
        destroyServices();
        std::filesystem::remove_all(gameFolder);
        buildSmallCampaign();
        SavesManager::instance()->init();
        if (sideRecord)
            SavesManager::instance()->setSideRecord(&ResumeRecord::keeper());
        startSmallCampaign(0, 5);
        ASSERT_TRUE(SavesManager::instance()->saveGame(3, 0));
        destroyServices();
    }

    // Two copies started, A first, taking the steps in the order given, each step's answer checked.
    static void runInTurns(const std::vector<Step>& turns)
    {
        std::vector<ForkedCopy::Step> stepsOfA = {start}, stepsOfB = {start};
        std::vector<std::pair<char, size_t>> order;
        for (const Step& step : turns) {
            std::vector<ForkedCopy::Step>& steps = step.copy == 'A' ? stepsOfA : stepsOfB;
            order.emplace_back(step.copy, steps.size());
            steps.push_back(step.run);
        }
        ForkedCopy copyA(stepsOfA), copyB(stepsOfB);
        ASSERT_TRUE(copyA.ok() && copyB.ok());
        EXPECT_EQ(copyA.run(0), 0) << "A starts alone";
        EXPECT_EQ(copyB.run(0), 1) << "B is told of A";
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ((order[i].first == 'A' ? copyA : copyB).run(order[i].second), turns[i].result)
                << "step " << i + 1 << " of " << order[i].first;
    }

    // What a third copy started afterwards lists, each listed save loaded into a fresh world.
    void expectListedAndLoadable(const std::map<uint8_t, Listed>& expected)
    {
        destroyServices();
        buildSmallCampaign();
        SavesManager::instance()->init();
        std::map<uint8_t, Listed> listed;
        for (uint8_t slot = 0; slot < GameModeSettings::kSlotCount; ++slot) {
            const GameModeSettings::Slot s = GameModeSettings::instance()->slot(slot);
            if (s.campaignId != GameModeSettings::kNoCampaign)
                listed[slot] = {s.campaignId, s.record.year};
        }
        EXPECT_EQ(listed, expected);
        for (const auto& [slot, save] : listed) {
            SCOPED_TRACE(testing::Message() << "slot " << int(slot));
            destroyServices();
            buildSmallCampaign();
            SavesManager::instance()->init();
            ASSERT_EQ(SavesManager::instance()->loadGame(slot, {}), SavesManager::LoadResult::Ok);
            EXPECT_TRUE(SavesManager::instance()->finishLoad());
            EXPECT_EQ(GameModeSettings::instance()->slot(slot).record.year, save.year) << "the game the list names";
        }
    }
};

void PrintTo(const Listed& l, std::ostream* out)
{
    *out << "campaign " << l.campaign << " year " << l.year;
}

}  // namespace

TEST_F(SharedFolder, SavesDeletionsOptionsAndHintsOfTwoCopiesInEveryOrderKeepEverySaveListed)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::map<uint8_t, Listed> listed;
    };
    const int saved = int(Problem::None), refused = int(Problem::OtherCopySaved);
    const Listed older{0, 5}, a{0, 11}, b{9, 13};
    const std::vector<Case> cases = {
        {"A saves, then B", {{'A', save(1, 0, 11), saved}, {'B', save(2, 9, 13), saved}}, {{1, a}, {2, b}, {3, older}}},
        {"B saves, then A", {{'B', save(2, 9, 13), saved}, {'A', save(1, 0, 11), saved}}, {{1, a}, {2, b}, {3, older}}},
        {"A saves, then B leaves its options", {{'A', save(1, 0, 11), saved}, {'B', chooseHard(), 0}},
         {{1, a}, {3, older}}},
        {"A saves, then B reads a hint", {{'A', save(1, 0, 11), saved}, {'B', readHint(4), 0}}, {{1, a}, {3, older}}},
        {"A saves, then B deletes the older save", {{'A', save(1, 0, 11), saved}, {'B', deleteSlot(3), 0}}, {{1, a}}},
        {"B deletes the older save, then A saves", {{'B', deleteSlot(3), 0}, {'A', save(1, 0, 11), saved}}, {{1, a}}},
        // B still lists the slot empty: its save there is refused, A's game stays.
        {"A saves in a slot B lists empty, then B saves there", {{'A', save(1, 0, 11), saved}, {'B', save(1, 9, 13), refused}},
         {{1, a}, {3, older}}},
        // B's list read again shows A's game, which B's player agrees to replace.
        {"B replaces A's save knowingly",
         {{'A', save(1, 0, 11), saved}, {'B', refresh(), 0}, {'B', save(1, 9, 13, {.replacingShown = true}), saved}},
         {{1, b}, {3, older}}},
        // B agreed to replace what it listed there, the older game, but A saved in between.
        {"B replaces a game that A replaced meanwhile",
         {{'B', refresh(), 0}, {'A', load(3), 0}, {'A', save(3, 0, 11), saved},
          {'B', save(3, 9, 13, {.replacingShown = true}), refused}},
         {{3, a}}},
        // Both go on with the older game; the first to save keeps the slot.
        {"both continue one save, A saves, then B", {{'A', load(3), 0}, {'B', load(3), 0}, {'A', save(3, 0, 11), saved},
                                                    {'B', save(3, 0, 13), refused}},
         {{3, a}}},
        // Stamped as it loads, the save is still the one A continued.
        {"A continues a save from before stamps and saves it",
         {{'A', unstamp(3), 0}, {'A', load(3), 0}, {'A', save(3, 0, 11), saved}}, {{3, a}}},
        {"both continue one save, B saves, then A", {{'A', load(3), 0}, {'B', load(3), 0}, {'B', save(3, 9, 13), saved},
                                                    {'A', save(3, 0, 11), refused}},
         {{3, b}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saveBeforehand();
        ASSERT_NO_FATAL_FAILURE(runInTurns(c.steps));
        expectListedAndLoadable(c.listed);
    }
}

TEST_F(SharedFolder, TwoSavesOfOneSlotAtOnceLeaveOneWholeGameAndTellEachCopyTheTruth)
{
    // Round by round both copies save at the same moment: into a slot both list empty, and into
    // the slot both continued. One is saved and its game is in the slot; the other is told
    // another copy saved there, or, when the winner's write outlasts its wait for the folder (a
    // slow machine), that another copy is using the folder: both are true whatever the timing.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        saveBeforehand();
        const bool intoEmpty = round % 2 == 0;
        const uint8_t slot = intoEmpty ? 1 : 3;
        ForkedCopy copyA({start, load(3), save(slot, 0, 11)}), copyB({start, load(3), save(slot, 9, 13)});
        ASSERT_TRUE(copyA.ok() && copyB.ok());
        copyA.run(0);
        copyB.run(0);
        if (!intoEmpty) {
            ASSERT_EQ(copyA.run(1), 0);
            ASSERT_EQ(copyB.run(1), 0);
        }
        copyA.start(2);
        copyB.start(2);
        const int resultA = copyA.result(), resultB = copyB.result();
        EXPECT_TRUE((resultA == 0) != (resultB == 0)) << "A " << resultA << ", B " << resultB;
        const int other = resultA == 0 ? resultB : resultA;
        EXPECT_TRUE(other == int(Problem::OtherCopySaved) || other == int(Problem::FolderBusy)) << "told " << other;
        const Listed winner = resultA == 0 ? Listed{0, 11} : Listed{9, 13};
        std::map<uint8_t, Listed> listed = {{slot, winner}};
        if (intoEmpty)
            listed[3] = {0, 5};
        expectListedAndLoadable(listed);
    }
}

namespace {

// The faults two copies met on one folder, each as a run of steps: the results each copy is told
// and what a later start lists (every listed save loaded).
class SharedFolderFaults : public SharedFolder {
protected:
    // The slot continued and made the campaign's own, where the autosave writes.
    static ForkedCopy::Step continueIn(uint8_t slot)
    {
        return [=] {
            GameModeSettings::instance()->setCurrentSlot(slot);
            return load(slot)();
        };
    }
    // A new campaign set up in a slot shown empty.
    static ForkedCopy::Step beginIn(uint8_t slot)
    {
        return [=] {
            GameModeSettings::instance()->setCurrentSlot(slot);
            return 0;
        };
    }
    // The end of a turn: the campaign's own slot saved.
    static ForkedCopy::Step autosave(int campaign, uint16_t year)
    {
        return [=] {
            startSmallCampaign(campaign, year);
            return int(SavesManager::instance()->saveGame(GameModeSettings::instance()->currentSlot(), 0).problem);
        };
    }
    // The Save menu, opened (the list read again) and a row chosen; "Replace?" answered yes when
    // the menu asks it.
    static ForkedCopy::Step menuSave(uint8_t slot, int campaign, uint16_t year)
    {
        return [=] {
            startSmallCampaign(campaign, year);
            SavesManager* saves = SavesManager::instance();
            saves->refreshSlots();
            GameModeSettings* settings = GameModeSettings::instance();
            const bool asks = (slot != settings->currentSlot() && settings->slotCampaignId(slot) != 31) ||
                              (slot == settings->currentSlot() && saves->holdsAnotherGame(slot));
            const SaveResult saved = saves->saveFromMenu(slot, 0, {.replacingShown = asks});
            // The campaign goes on where the save says, as the campaign map sets it.
            settings->setCurrentSlot(saved.campaignSlot);
            return int(saved.problem);
        };
    }
    // "settings.sav" overwritten with bytes no game wrote.
    ForkedCopy::Step damageList() const
    {
        return [path = file("settings.sav")] {
            TestSupport::writeBytes(path, std::vector<uint8_t>(60, 0x5A));
            return 0;
        };
    }
    // A slot's file removed by hand (or lost with its disk), its list left as it was.
    ForkedCopy::Step removeFileOf(uint8_t slot) const
    {
        return [path = file("slot" + std::to_string(slot) + ".sav")] { return std::filesystem::remove(path) ? 0 : 1; };
    }
    static ForkedCopy::Step deleteShown(uint8_t slot)
    {
        return [=] { return int(SavesManager::instance()->clearSlot(slot).problem); };
    }
    // A save whose write of "settings.sav" is lost: the list goes back to what it was (a kill
    // between the slot file and the list, or an older build writing the list it had read).
    ForkedCopy::Step saveListLost(uint8_t slot, int campaign, uint16_t year) const
    {
        return [=, path = file("settings.sav")] {
            const std::vector<uint8_t> list = TestSupport::readBytes(path);
            const int problem = save(slot, campaign, year)();
            TestSupport::writeBytes(path, list);
            return problem;
        };
    }
    // The year this copy shows in the slot's row, -1 for a row shown empty.
    static ForkedCopy::Step shownYear(uint8_t slot)
    {
        return [=] {
            const GameModeSettings::Slot shown = GameModeSettings::instance()->slot(slot);
            return shown.campaignId == GameModeSettings::kNoCampaign ? -1 : int(shown.record.year);
        };
    }
    static ForkedCopy::Step toldListDamaged()
    {
        return [] { return SavesManager::instance()->takeSettingsNotice().damaged ? 0 : 1; };
    }
    // Side records written beside this copy's saves from now on.
    static ForkedCopy::Step withSideRecords()
    {
        return [] {
            SavesManager::instance()->setSideRecord(&ResumeRecord::keeper());
            return 0;
        };
    }
    // The copy stops itself once, just before the file (by its path in the game) takes its place
    // in a write, after every check of its hold.
    static ForkedCopy::Step stopBeforeRenameOf(std::function<std::string()> file)
    {
        return [=] {
            SavesPeer::beforeRename([path = file(), stopped = false](const std::string& renamed) mutable {
                if (renamed == path && !std::exchange(stopped, true))
                    ::raise(SIGSTOP);
            });
            return 0;
        };
    }
    // The copy stops itself once as it logs a line holding `text` (the line is still written).
    static ForkedCopy::Step stopAtLog(const char* text)
    {
        return [=] {
            Kestra::Platform::setLogSink(
                [text, stopped = false](Kestra::Platform::LogStream, const std::string& line) mutable {
                    std::fputs(line.c_str(), stderr);
                    if (line.find(text) != std::string::npos && !std::exchange(stopped, true))
                        ::raise(SIGSTOP);
                });
            return 0;
        };
    }
    // The copy stops itself once as its next save builds its image: after its decision, before
    // it changes anything of the folder.
    static ForkedCopy::Step stopInNextBuild()
    {
        return [] {
            static StoppingImage image;
            image.armed = true;
            SavesManager::setCampaignImage(&image);
            return 0;
        };
    }
    // The copy takes the folder with a lock of its own and keeps it.
    ForkedCopy::Step holdFolder() const
    {
        return [lock = file(SavesManager::kLockFile).string(), held = std::make_shared<Kestra::FolderLock>()] {
            held->join(lock);
            return int(held->hold(0));
        };
    }
    // Every file of a folder but the lock, by name.
    static std::map<std::string, std::vector<uint8_t>> filesIn(const std::filesystem::path& folder)
    {
        std::map<std::string, std::vector<uint8_t>> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename() != SavesManager::kLockFile)
                files[entry.path().filename().string()] =
                    entry.is_regular_file() ? TestSupport::readBytes(entry.path()) : std::vector<uint8_t>();
        return files;
    }

private:
    // The campaign's records as the game writes them, the copy stopped first when armed.
    class StoppingImage : public CampaignSlotImage {
    public:
        bool write(uint8_t player, bool computersOnly, std::vector<uint8_t>& image) override
        {
            if (std::exchange(armed, false))
                ::raise(SIGSTOP);
            return CampaignSaves::keeper().write(player, computersOnly, image);
        }
        bool check(const std::vector<uint8_t>& image, uint8_t slot, bool computersOnly) const override
        {
            return CampaignSaves::keeper().check(image, slot, computersOnly);
        }
        bool restore(const std::vector<uint8_t>& image, const BeginWithHumans& begin, bool computersOnly,
                     const std::string& slotPath) override
        {
            return CampaignSaves::keeper().restore(image, begin, computersOnly, slotPath);
        }
        bool finish(const std::vector<uint8_t>& image) override { return CampaignSaves::keeper().finish(image); }
        bool armed = false;
    };
};

}  // namespace

TEST_F(SharedFolderFaults, NoSaveIsHiddenNoDeletionTakesAnUnshownGameAndTheAutosaveFindsASlotAgain)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::map<uint8_t, Listed> listed;
        std::vector<std::string> kept;  // files kept aside that must be there
    };
    const int saved = int(Problem::None), refused = int(Problem::OtherCopySaved),
              changed = int(Problem::SlotChanged), putBack = int(Problem::PutBack);
    const Listed older{0, 5}, a{0, 11}, a2{0, 12}, b{9, 13};
    const std::vector<Case> cases = {
        // Once another copy saved the campaign's own slot, a save into another slot takes its
        // place: the autosave writes there from then on.
        {"A's autosave after B saved A's own slot, then A saves elsewhere",
         {{'A', continueIn(3), 0}, {'B', load(3), 0}, {'B', save(3, 9, 13), saved}, {'A', autosave(0, 11), refused},
          {'A', menuSave(4, 0, 11), saved}, {'A', autosave(0, 12), saved}},
         {{3, b}, {4, a2}},
         {}},
        // The own row, showing B's game, asks "Replace?": agreed, A's game goes there.
        {"A saves its own row over B's game knowingly",
         {{'A', continueIn(3), 0}, {'B', load(3), 0}, {'B', save(3, 9, 13), saved}, {'A', autosave(0, 11), refused},
          {'A', menuSave(3, 0, 11), saved}, {'A', autosave(0, 12), saved}},
         {{3, a2}},
         {}},
        // Two new campaigns begun in one empty slot: the second goes on elsewhere.
        {"two campaigns begun in one empty slot",
         {{'A', beginIn(1), 0}, {'B', beginIn(1), 0}, {'A', autosave(0, 11), saved},
          {'B', autosave(9, 13), refused}, {'B', menuSave(2, 9, 13), saved}, {'B', autosave(9, 14), saved}},
         {{1, a}, {2, {9, 14}}, {3, older}},
         {}},
        // A shows the older game in slot 3; B replaces it knowingly; A's deletion is refused.
        {"A deletes a slot B replaced knowingly",
         {{'A', refresh(), 0}, {'B', refresh(), 0}, {'B', save(3, 9, 13, {.replacingShown = true}), saved},
          {'A', deleteShown(3), changed}},
         {{3, b}},
         {}},
        // The same deletion with the list read again: B's game is what A deletes now.
        {"A deletes B's game once shown it",
         {{'B', save(3, 9, 13, {.replacingShown = true}), saved}, {'A', refresh(), 0}, {'A', deleteShown(3), saved}},
         {},
         {"slot3.sav.bak"}},
        // A save over a damaged list keeps it aside and lists B's stamped save all the same.
        {"A saves over a damaged list after B saved",
         {{'B', save(4, 9, 13), saved}, {'B', damageList(), 0}, {'A', save(1, 0, 11), saved},
          {'A', toldListDamaged(), 0}},
         {{1, a}, {3, older}, {4, b}},
         {"settings.sav.damaged"}},
        // The slot files' stamps are what the list shows, whatever "settings.sav" lost.
        {"B's save into an empty slot without its list",
         {{'A', refresh(), 0}, {'B', saveListLost(1, 9, 13), saved}, {'A', refresh(), 0}, {'A', shownYear(1), 13}},
         {{1, b}, {3, older}},
         {}},
        {"B's save over the older game without its list",
         {{'A', refresh(), 0}, {'B', load(3), 0}, {'B', saveListLost(3, 0, 12), saved}, {'A', refresh(), 0},
          {'A', shownYear(3), 12}},
         {{3, {0, 12}}},
         {}},
        // A's load takes B's newer save of the slot from its stamp; B then deletes it, and A's
        // next write of the list (an option left) does not list it again.
        {"A continues B's newer save, B deletes it, A leaves its options",
         {{'B', load(3), 0}, {'B', save(3, 0, 12), saved}, {'A', load(3), 0}, {'B', deleteShown(3), saved},
          {'A', chooseHard(), 0}},
         {},
         {"slot3.sav.bak"}},
        // A list that names a game whose file is gone shows and passes on an empty row.
        {"B's save removed by hand, then A shows the list and leaves its options",
         {{'B', save(1, 9, 13), saved}, {'B', removeFileOf(1), 0}, {'A', refresh(), 0}, {'A', shownYear(1), -1},
          {'A', chooseHard(), 0}, {'B', refresh(), 0}, {'B', shownYear(1), -1}},
         {{3, older}},
         {}},
        // Shown B's game in its own row, A's autosave does not write over it.
        {"A's autosave where B saved without its list",
         {{'A', beginIn(1), 0}, {'B', saveListLost(1, 9, 13), saved}, {'A', refresh(), 0},
          {'A', autosave(0, 11), putBack}},
         {{1, b}, {3, older}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saveBeforehand();
        ASSERT_NO_FATAL_FAILURE(runInTurns(c.steps));
        for (const std::string& name : c.kept)
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(file(name)))) << name;
        expectListedAndLoadable(c.listed);
    }
}

TEST_F(SharedFolderFaults, CopiesStartedOnAFirstRunAreToldOfEachOther)
{
    destroyServices();
    std::filesystem::remove_all(gameFolder);
    ForkedCopy copyA({start}), copyB({start});
    ASSERT_TRUE(copyA.ok() && copyB.ok());
    EXPECT_EQ(copyA.run(0), 0) << "A starts alone";
    EXPECT_EQ(copyB.run(0), 1) << "B is told of A";
}

TEST_F(SharedFolderFaults, ALockFileReplacedWhileTwoCopiesSaveOneSlotNeverLetsBothBelieveTheySaved)
{
    // Round after round both copies continue the game in slot 3 and save it at the same moment,
    // while a third process replaces "saves.lock": removed and made again, or another file moved
    // over it, every half millisecond. One copy is told its game is saved and the slot holds it;
    // the other is refused, told that another copy saved there or, when that copy held the folder
    // past its wait, that another copy is using it: both true however long anything took.
    constexpr int kRounds = 60;
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode == 0 ? "removed and made again" : "another file moved over it");
        saveBeforehand();
        std::vector<ForkedCopy::Step> stepsA = {start}, stepsB = {start};
        for (int round = 0; round < kRounds; ++round) {
            stepsA.push_back(load(3));
            stepsA.push_back(save(3, 0, uint16_t(100 + round)));
            stepsB.push_back(load(3));
            stepsB.push_back(save(3, 0, uint16_t(300 + round)));
        }
        ForkedCopy copyA(stepsA), copyB(stepsB);
        ASSERT_TRUE(copyA.ok() && copyB.ok());
        copyA.run(0);
        copyB.run(0);
        const std::string lock = file(SavesManager::kLockFile).string();
        const pid_t replacer = ::fork();
        ASSERT_GE(replacer, 0);
        if (replacer == 0) {
            const std::string other = lock + ".other";
            for (;;) {
                if (mode == 0) {
                    ::unlink(lock.c_str());
                    ::close(::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
                } else {
                    ::close(::open(other.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
                    ::rename(other.c_str(), lock.c_str());
                }
                ::usleep(500);
            }
        }
        int bothSaved = 0, noneSaved = 0, notInSlot = 0, loserMisled = 0;
        for (int round = 0; round < kRounds; ++round) {
            const size_t loadStep = 1 + 2 * size_t(round);
            if (copyA.run(loadStep) != 0 || copyB.run(loadStep) != 0) {
                ADD_FAILURE() << "round " << round << ": the slot did not load";
                break;
            }
            copyA.start(loadStep + 1);
            copyB.start(loadStep + 1);
            const int resultA = copyA.result(), resultB = copyB.result();
            bothSaved += resultA == 0 && resultB == 0;
            noneSaved += resultA != 0 && resultB != 0;
            SlotStamp stamp;
            const bool read = SlotStamp::read(bytesOf("slot3.sav"), stamp) == SlotStamp::State::Valid;
            const int winnerYear = resultA == 0 ? 100 + round : 300 + round;
            notInSlot += (resultA == 0) != (resultB == 0) && (!read || stamp.slot.record.year != winnerYear);
            // The loser's card says another copy saved here or was using the folder, never that an
            // older file was put back, nor that the folder cannot be locked.
            const int loser = resultA == 0 ? resultB : resultA;
            loserMisled += (resultA == 0) != (resultB == 0) && loser != int(Problem::OtherCopySaved) &&
                           loser != int(Problem::FolderBusy);
        }
        ::kill(replacer, SIGKILL);
        ::waitpid(replacer, nullptr, 0);
        EXPECT_EQ(bothSaved, 0) << "rounds of " << kRounds << " where both copies were told the game is saved";
        EXPECT_EQ(noneSaved, 0) << "rounds where neither copy saved";
        EXPECT_EQ(notInSlot, 0) << "rounds where the slot does not hold the game of the copy told it is saved";
        EXPECT_EQ(loserMisled, 0) << "rounds where the copy refused was not told that another copy saved there or used the folder";
    }
}

TEST_F(SharedFolderFaults, ACopyStoppedBetweenItsLastCheckAndItsRenameNeverLetsAnotherSaveAndBothBeToldSaved)
{
    // Both copies continue the game in slot 3. A saves and stops itself just before its slot file
    // takes its place, after every check of its hold, and stays stopped for longer than any wait
    // of B's: meanwhile B replaces "saves.lock" and saves the slot. Then A goes on. Never are both
    // told the game is saved; the slot holds the game of the one that is, and the other is told
    // that another copy saved there or was using the folder. The same on a network folder, where
    // the lock file alone holds the folder.
    for (int round = 0; round < 4; ++round) {
        const int mode = round % 2;
        const bool network = round >= 2;
        SCOPED_TRACE(mode == 0 ? "removed and made again" : "another file moved over it");
        SCOPED_TRACE(network ? "a network folder" : "a local folder");
        const OnNetwork onNetwork(network);
        saveBeforehand();
        const std::string lock = file(SavesManager::kLockFile).string();
        const ForkedCopy::Step stopBeforeRename = [] {
            SavesPeer::beforeRename([slot = SavesManager::instance()->slotPath(3), stopped = false](
                                        const std::string& path) mutable {
                if (path == slot && !std::exchange(stopped, true))
                    ::raise(SIGSTOP);
            });
            return 0;
        };
        const ForkedCopy::Step replaceLock = [=] {
            if (mode == 0)
                return ::unlink(lock.c_str()) == 0 ? ::close(::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) : 1;
            const std::string other = lock + ".other";
            ::close(::open(other.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
            return ::rename(other.c_str(), lock.c_str());
        };
        ForkedCopy copyA({start, load(3), stopBeforeRename, save(3, 0, 11)}),
            copyB({start, load(3), replaceLock, save(3, 9, 13)});
        ASSERT_TRUE(copyA.ok() && copyB.ok());
        copyA.run(0);
        copyB.run(0);
        ASSERT_EQ(copyA.run(1), 0);
        ASSERT_EQ(copyB.run(1), 0);
        ASSERT_EQ(copyA.run(2), 0);
        copyA.start(3);
        ASSERT_TRUE(copyA.waitStopped()) << "A did not reach its rename";
        ASSERT_EQ(copyB.run(2), 0) << "the lock file replaced";
        const int resultB = copyB.run(3);
        copyA.resume();
        const int resultA = copyA.result();
        EXPECT_FALSE(resultA == 0 && resultB == 0) << "both told the game is saved";
        if ((resultA == 0) == (resultB == 0))
            continue;
        SlotStamp stamp;
        ASSERT_EQ(SlotStamp::read(bytesOf("slot3.sav"), stamp), SlotStamp::State::Valid);
        EXPECT_EQ(stamp.slot.record.year, resultA == 0 ? 11 : 13) << "the slot holds the game of the copy told saved";
        const int loser = resultA == 0 ? resultB : resultA;
        EXPECT_TRUE(loser == int(Problem::OtherCopySaved) || loser == int(Problem::FolderBusy)) << "told " << loser;
    }
}

TEST_F(SharedFolderFaults, AnUndoOfACopyThatLostTheFolderLeavesWhatAnotherCopySavedThere)
{
    // A saves into an empty slot and stops itself just before "settings.sav" takes its place.
    // Meanwhile the game's folder is moved away (a folder put at "settings.sav" in it, so that A's
    // list is not written) and B, started then, makes it anew, saves its own game into that slot
    // and holds the folder. A goes on: its save fails and is undone, and the undo, which must take
    // the folder as every write does, leaves B's save where A's slot file stood.
    saveBeforehand();
    const std::filesystem::path moved = gameFolder.string() + " moved";
    const ForkedCopy::Step stopBeforeList = [] {
        SavesPeer::beforeRename([list = SavesManager::instance()->settingsPath(), stopped = false](
                                    const std::string& path) mutable {
            if (path == list && !std::exchange(stopped, true))
                ::raise(SIGSTOP);
        });
        return 0;
    };
    const ForkedCopy::Step holdFolder = [lock = file(SavesManager::kLockFile).string(),
                                         held = std::make_shared<Kestra::FolderLock>()] {
        held->join(lock);
        return int(held->hold(0));
    };
    ForkedCopy copyA({start, stopBeforeList, save(1, 0, 11)}), copyB({start, save(1, 9, 13), holdFolder});
    ASSERT_TRUE(copyA.ok() && copyB.ok());
    copyA.run(0);
    ASSERT_EQ(copyA.run(1), 0);
    copyA.start(2);
    ASSERT_TRUE(copyA.waitStopped()) << "A did not reach its list";
    std::filesystem::rename(gameFolder, moved);
    std::filesystem::remove(moved / "settings.sav");
    std::filesystem::create_directories(moved / "settings.sav" / "in the way");
    copyB.run(0);
    ASSERT_EQ(copyB.run(1), int(Problem::None)) << "B saves in the folder made anew";
    ASSERT_EQ(copyB.run(2), int(Kestra::FolderLock::State::Held));
    copyA.resume();
    EXPECT_NE(copyA.result(), int(Problem::None)) << "A's list was not written";
    SlotStamp stamp;
    ASSERT_TRUE(exists("slot1.sav")) << "B's save was removed by A's undo";
    ASSERT_EQ(SlotStamp::read(bytesOf("slot1.sav"), stamp), SlotStamp::State::Valid);
    EXPECT_EQ(stamp.slot.record.year, 13);
}

TEST_F(SharedFolderFaults, AFolderEmptiedOrRemovedWhileACopyRunsStillTellsTheNextCopyAndTakesTheNextSave)
{
    destroyServices();
    std::filesystem::remove_all(gameFolder);
    // The game's folder emptied by hand while A runs: B, started then, is told of A.
    ForkedCopy copyA({start, save(1, 0, 11)}), copyB({start});
    ASSERT_TRUE(copyA.ok() && copyB.ok());
    EXPECT_EQ(copyA.run(0), 0) << "A starts alone";
    for (const auto& entry : std::filesystem::directory_iterator(gameFolder))
        std::filesystem::remove_all(entry.path());
    EXPECT_EQ(copyB.run(0), 1) << "B is told of A";
    // The folder itself removed: A's next save makes it again.
    std::filesystem::remove_all(gameFolder);
    EXPECT_EQ(copyA.run(1), int(Problem::None));
    EXPECT_TRUE(exists("slot1.sav"));
}

TEST_F(SharedFolderFaults, ACopyWhoseFolderWasReplacedInTheMiddleOfAChangeLeavesTheNewFolderAlone)
{
    // A stops itself in the middle of a change. Meanwhile the game's folder is moved away and B,
    // started then, makes it anew, saves its game with its side record in the slot A changes, and
    // holds the folder. A goes on: no step of its change touches B's folder.
    struct Case {
        const char* name;
        uint8_t slot;
        std::function<void()> before;  // the folder before A starts
        std::vector<ForkedCopy::Step> stepsOfA;  // the last one is the change, which stops itself
    };
    const std::vector<Case> cases = {
        // What stands at the slot's name is no save: the save keeps it aside, once decided.
        {"a save's move aside", 2, [&] { writeFile("slot2.sav", {1, 2, 3}); },
         {start, stopInNextBuild(), save(2, 0, 11)}},
        // The list written, the deletion removes the deleted game's side records.
        {"a deletion's removals", 3, [] {},
         {start, stopBeforeRenameOf([] { return SavesManager::instance()->settingsPath(); }), deleteShown(3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saveBeforehand();
        c.before();
        const std::filesystem::path moved = gameFolder.string() + " moved";
        std::filesystem::remove_all(moved);
        ForkedCopy copyA(c.stepsOfA), copyB({start, withSideRecords(), save(c.slot, 9, 13), holdFolder()});
        ASSERT_TRUE(copyA.ok() && copyB.ok());
        for (size_t step = 0; step + 1 < c.stepsOfA.size(); ++step)
            copyA.run(step);
        copyA.start(c.stepsOfA.size() - 1);
        ASSERT_TRUE(copyA.waitStopped()) << "A did not stop in its change";
        std::filesystem::rename(gameFolder, moved);
        copyB.run(0);
        copyB.run(1);
        ASSERT_EQ(copyB.run(2), int(Problem::None)) << "B saves in the folder made anew";
        ASSERT_EQ(copyB.run(3), int(Kestra::FolderLock::State::Held));
        const std::map<std::string, std::vector<uint8_t>> ofB = filesIn(gameFolder);
        ASSERT_TRUE(ofB.contains("slot" + std::to_string(c.slot) + ".ai")) << "B's side record";
        copyA.resume();
        copyA.result();
        EXPECT_EQ(filesIn(gameFolder), ofB) << "A changed the folder B holds";
    }
}

TEST_F(SharedFolderFaults, AChangeRefusedAfterItsFolderWasReplacedIsUndoneInTheFolderItChanged)
{
    // A continues the game in slot 3 and saves it, stopping itself just before its slot file takes
    // its place. Meanwhile the game's folder is moved away and B, started then, makes it anew and
    // saves its own game in slot 3, then lets the folder go or keeps it. A goes on: its slot file
    // takes its place in the folder A opened, the one moved away, and the save cannot go on in the
    // folder now at the game's path. It is refused and undone where it was made: the folder moved
    // away holds its previous save and list again, the new one B's.
    for (const bool bHolds : {false, true}) {
        SCOPED_TRACE(bHolds ? "B holds the folder" : "B has let the folder go");
        saveBeforehand();
        const std::filesystem::path moved = gameFolder.string() + " moved";
        std::filesystem::remove_all(moved);
        const std::map<std::string, std::vector<uint8_t>> previous = filesIn(gameFolder);
        std::vector<ForkedCopy::Step> stepsOfB = {start, save(3, 9, 13)};
        if (bHolds)
            stepsOfB.push_back(holdFolder());
        ForkedCopy copyA({start, continueIn(3),
                          stopBeforeRenameOf([] { return SavesManager::instance()->slotPath(3); }), save(3, 0, 11)}),
            copyB(stepsOfB);
        ASSERT_TRUE(copyA.ok() && copyB.ok());
        copyA.run(0);
        ASSERT_EQ(copyA.run(1), 0);
        copyA.run(2);
        copyA.start(3);
        ASSERT_TRUE(copyA.waitStopped()) << "A did not reach its slot file's rename";
        std::filesystem::rename(gameFolder, moved);
        copyB.run(0);
        ASSERT_EQ(copyB.run(1), int(Problem::None)) << "B saves in the folder made anew";
        if (bHolds)
            ASSERT_EQ(copyB.run(2), int(Kestra::FolderLock::State::Held));
        const std::map<std::string, std::vector<uint8_t>> ofB = filesIn(gameFolder);
        copyA.resume();
        EXPECT_EQ(copyA.result(), int(Problem::NoLock)) << "A is not told that its folder was moved away";
        EXPECT_EQ(filesIn(moved), previous) << "the folder A changed is not as it was";
        EXPECT_EQ(filesIn(gameFolder), ofB) << "A changed the folder made anew";
    }
}

TEST_F(SharedFolderFaults, ASaveOrDeletionRefusedAfterItsFolderWasReplacedLeavesThatFolderAsItWas)
{
    // A saves or deletes slot 3 (its game saved with its side record) and stops itself late in the
    // change. Meanwhile the game's folder is moved away and B, started then, makes it anew and saves
    // its own game in slot 3. A goes on: its change is refused and undone where it was made, the
    // list with the slot file, so that the folder moved away lists and holds what it did before;
    // or, told done, it left nothing of the deleted game there.
    struct Case {
        const char* name;
        std::vector<ForkedCopy::Step> stepsOfA;  // the last one is the change, which stops itself
    };
    const auto list = [] { return SavesManager::instance()->settingsPath(); };
    const std::vector<Case> cases = {
        {"a save stopped just before its list takes its place",
         {start, withSideRecords(), continueIn(3), stopBeforeRenameOf(list), save(3, 0, 11)}},
        {"a deletion stopped just before its list takes its place",
         {start, withSideRecords(), stopBeforeRenameOf(list), deleteShown(3)}},
        {"a deletion stopped just after its last check", {start, withSideRecords(), stopAtLog("is deleted"), deleteShown(3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saveBeforehand(true);
        ASSERT_TRUE(exists("slot3.ai"));
        const std::filesystem::path moved = gameFolder.string() + " moved";
        std::filesystem::remove_all(moved);
        const std::map<std::string, std::vector<uint8_t>> previous = filesIn(gameFolder);
        ForkedCopy copyA(c.stepsOfA), copyB({start, save(3, 9, 13)});
        ASSERT_TRUE(copyA.ok() && copyB.ok());
        for (size_t step = 0; step + 1 < c.stepsOfA.size(); ++step)
            ASSERT_EQ(copyA.run(step), 0);
        copyA.start(c.stepsOfA.size() - 1);
        ASSERT_TRUE(copyA.waitStopped()) << "A did not stop in its change";
        std::filesystem::rename(gameFolder, moved);
        copyB.run(0);
        ASSERT_EQ(copyB.run(1), int(Problem::None)) << "B saves in the folder made anew";
        const std::map<std::string, std::vector<uint8_t>> ofB = filesIn(gameFolder);
        copyA.resume();
        const int resultA = copyA.result();
        if (resultA == int(Problem::None)) {
            EXPECT_FALSE(filesIn(moved).contains("slot3.ai")) << "told deleted, the game's side record is left";
        } else {
            EXPECT_EQ(resultA, int(Problem::NoLock)) << "A is not told that its folder was moved away";
            EXPECT_EQ(filesIn(moved), previous) << "the folder A changed is not as it was";
        }
        EXPECT_EQ(filesIn(gameFolder), ofB) << "A changed the folder made anew";
    }
}
