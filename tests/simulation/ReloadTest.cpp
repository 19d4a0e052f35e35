// A campaign saved and loaded goes on as the one never saved: a reloaded run of computer players gives the straight run's hashes round for round, and a side record that is missing, damaged or another save's leaves the slot loading as it always did.
#include "engine/core/GameRandom.h"
#include "game/ai/ResumeRecord.h"
#include "game/ai/SideRecordFields.h"
#include "game/battle/BattleRandom.h"
#include "game/data/CampaignTypes.h"
#include "game/saves/SavesManager.h"
#include "game/world/CampaignRules.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "tests/support/CampaignSimulator.h"
#include "tests/support/SimulatorFixture.h"
#include "tests/support/DiskFaults.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/SavesPeer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace Simulation;

namespace {

class ReloadTest : public TestSupport::SimulatorFixture {};

#ifdef MERIDAN_SOAK_SANITIZED
// Under the sanitizers: every shipped map once, shorter.
constexpr size_t kPasses = 1;
constexpr int kRounds = 24;
#else
constexpr size_t kPasses = 2;
constexpr int kRounds = 45;
#endif

// The table: every shipped map in turn, each time with its own seed and round of the reload (the
// later rounds in the second pass); some cases reload after every round instead.
struct ReloadCase {
    int type;
    uint32_t seed;
    int reloadAfter;  // 0: after every round
};

std::vector<ReloadCase> reloadCases()
{
    std::vector<int> types = GameData::largeCampaignTypes();
    for (int type : GameData::multiCampaignTypes())
        types.push_back(type);
    std::vector<ReloadCase> cases;
    const int rounds[] = {1, 4, 9, 17, 0, 30};
    for (size_t n = 0; n < kPasses * types.size(); ++n) {
        const int after = rounds[n % std::size(rounds)];
        cases.push_back({types[n % types.size()], 40401u + uint32_t(n) * 7919u, after < kRounds - 1 ? after : 0});
    }
    return cases;
}

std::string describe(const ReloadCase& c)
{
    return GameData::campaignName(c.type) + " (type " + std::to_string(c.type) + "), seed " + std::to_string(c.seed) +
           (c.reloadAfter > 0 ? ", reloaded after round " + std::to_string(c.reloadAfter) : ", reloaded every round");
}

class ReloadCampaign : public ReloadTest, public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(ReloadCampaign, GoesOnWithTheHashesOfTheCampaignNeverSaved)
{
    ASSERT_TRUE(simulator->dataLoaded());
    const ReloadCase& c = GetParam();
    Options options;
    options.campaignType = c.type;
    options.seed = c.seed;
    options.rounds = kRounds;
    const Result straight = simulateCampaign(*simulator, options);
    ASSERT_TRUE(straight.error.empty()) << straight.error;
    options.reloadAfterRound = c.reloadAfter;
    options.saveRoundTrip = c.reloadAfter == 0;
    const Result reloaded = simulateCampaign(*simulator, options);
    ASSERT_TRUE(reloaded.error.empty()) << reloaded.error;
    // The reload happened with rounds left to play.
    ASSERT_GT(straight.hashes.size(), size_t(c.reloadAfter) + 1) << describe(c);
    ASSERT_EQ(reloaded.hashes.size(), straight.hashes.size()) << describe(c);
    for (size_t round = 0; round < straight.hashes.size(); ++round)
        ASSERT_EQ(reloaded.hashes[round], straight.hashes[round]) << describe(c) << ": round " << round + 1 << " differs";
    EXPECT_EQ(reloaded.stop, straight.stop) << describe(c);
    EXPECT_EQ(reloaded.wars, straight.wars) << describe(c);
    EXPECT_EQ(reloaded.captures, straight.captures) << describe(c);
    EXPECT_EQ(reloaded.builds, straight.builds) << describe(c);
}

INSTANTIATE_TEST_SUITE_P(Campaigns, ReloadCampaign, ::testing::ValuesIn(reloadCases()),
                         [](const ::testing::TestParamInfo<ReloadCase>& info) {
                             return GameData::campaignName(info.param.type) + "_seed" +
                                    std::to_string(info.param.seed) + "_after" +
                                    (info.param.reloadAfter > 0 ? std::to_string(info.param.reloadAfter) : "Every");
                         });

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The record's own fingerprint written again, as a record made by hand would have it.
void reseal(std::vector<uint8_t>& side)
{
    const uint64_t own = ResumeRecord::fingerprint(side.data(), side.size() - 8);
    for (size_t i = 0; i < 8; ++i)
        side[side.size() - 8 + i] = uint8_t(own >> (8 * i));
}

bool sameGenerators(const ResumeRecord::Generators& a, const ResumeRecord::Generators& b)
{
    return a.game == b.game && a.shuffle == b.shuffle;
}

// What the side record beside slot 0 is turned into before the load, and whether the load then
// restores it.
enum class Side {
    Intact, Missing, Empty, Truncated, FlippedPayloadBit, OtherVersion, OtherSave, CraftedNaN, CraftedFlag
};

struct SideCase {
    const char* name;
    Side side;
    bool applied;
    const char* logged;  // what stderr says of the record, empty when nothing
};

TEST_F(ReloadTest, ASideRecordMissingDamagedOrOfAnotherSaveLeavesTheSlotLoadingAlone)
{
    ASSERT_TRUE(simulator->dataLoaded());
    const SideCase cases[] = {
        {"intact", Side::Intact, true, ""},
        {"missing", Side::Missing, false, ""},
        {"empty", Side::Empty, false, ""},
        {"truncated", Side::Truncated, false, "slot0.ai is left aside: its length is wrong"},
        {"a payload bit flipped", Side::FlippedPayloadBit, false, "slot0.ai is left aside: it is damaged"},
        {"another version", Side::OtherVersion, false, "slot0.ai is left aside: it is of another version"},
        {"another save's", Side::OtherSave, false, "slot0.ai is left aside: it was written with another save"},
        // Made by hand with its fingerprint right: the first player's army strength is no number.
        {"a crafted NaN", Side::CraftedNaN, false, "slot0.ai is left aside: a number that is no number"},
        // Likewise a flag the game writes as 0 or 1 holding 2.
        {"a crafted flag", Side::CraftedFlag, false, "is left aside: a flag of 2 (strength ranking sorted)"},
    };
    SavesManager* saves = SavesManager::instance();
    for (const SideCase& c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        options.campaignType = GameData::listedTypeOfName("VictoryofDefeated");
        // A seed of each case's own: a crafted record left beside the slot would belong to the
        // next case's save were its campaign the same.
        options.seed = 2024 + uint32_t(&c - cases);
        std::string error;
        ASSERT_TRUE(simulator->start(options, error)) << error;
        ASSERT_TRUE(simulator->playRound(error)) << error;
        const uint8_t id = simulator->current()->id();
        // Another save of the same campaign a round earlier, in slot 1.
        ASSERT_TRUE(saves->saveGame(1, id));
        ASSERT_TRUE(simulator->playRound(error)) << error;

        ResumeRecord::Generators saved, beforeLoad;
        std::vector<uint8_t> savedSide;
        simulator->setBeforeLoad([&] {
            saved = ResumeRecord::generators();
            const std::string path = SavesPeer::sidePath(*saves, 0);
            savedSide = readFile(path);
            std::vector<uint8_t> side = savedSide;
            switch (c.side) {
            case Side::Intact: break;
            case Side::Missing: std::filesystem::remove(path); break;
            case Side::Empty: side.clear(); break;
            case Side::Truncated: side.resize(side.size() - 9); break;
            case Side::FlippedPayloadBit: side[40] ^= 0x10; break;
            case Side::OtherVersion: side[4] = 2; break;
            case Side::OtherSave: side = readFile(SavesPeer::sidePath(*saves, 1)); break;
            case Side::CraftedNaN: {
                // The header (18 bytes), the generators (16) and the player count come before the
                // strengths.
                const uint32_t nan = 0x7FC00000u;
                for (size_t i = 0; i < 4; ++i)
                    side[35 + i] = uint8_t(nan >> (8 * i));
                reseal(side);
                break;
            }
            case Side::CraftedFlag:
                for (const SideRecord::Placed& p : SideRecord::layout(side))
                    if (std::string(p.field.name) == "strength ranking sorted")
                        side[p.from / 8] = 2;
                reseal(side);
                break;
            }
            if (c.side != Side::Missing)
                writeFile(path, side);
            // Draws that the save did not see: a record put back undoes them.
            Kestra::GameRandom::next();
            ShuffleRandom::shared().next();
            beforeLoad = ResumeRecord::generators();
        });
        TestSupport::LogCapture log;
        ASSERT_TRUE(simulator->reloadThroughSave(error)) << error;
        simulator->setBeforeLoad({});
        ASSERT_FALSE(savedSide.empty());
        // The slot loads either way; only the record's own state is put back or not, and the load
        // itself leaves the generators as they were.
        EXPECT_TRUE(sameGenerators(ResumeRecord::generators(), c.applied ? saved : beforeLoad));
        if (*c.logged)
            EXPECT_NE(log.error.find(c.logged), std::string::npos) << log.error;
        else
            EXPECT_EQ(log.error.find(".ai"), std::string::npos) << log.error;
        ASSERT_TRUE(simulator->playRound(error)) << error;
        simulator->stop();
    }
}

TEST_F(ReloadTest, TheObjectivesLastResultsComeBackWithTheSave)
{
    ASSERT_TRUE(simulator->dataLoaded());
    Options options;
    options.campaignType = GameData::listedTypeOfName("VictoryofDefeated");
    options.seed = 5;
    std::string error;
    ASSERT_TRUE(simulator->start(options, error)) << error;
    ASSERT_TRUE(simulator->playRound(error)) << error;
    std::vector<CampaignRules::ObjectiveProgress> progress = simulator->rules().objectiveProgress();
    ASSERT_GE(progress.size(), 2u);
    progress[0].status = CampaignRules::AllMet;
    progress[1].status = CampaignRules::Failed;
    ASSERT_TRUE(simulator->rules().restoreObjectiveProgress(progress));
    ASSERT_TRUE(simulator->reloadThroughSave(error)) << error;
    EXPECT_EQ(simulator->rules().objectiveProgress(), progress);
    simulator->stop();
}

TEST_F(ReloadTest, ASaveThatFailsHalfWayLeavesTheSlotAndItsSideRecordAsTheyWere)
{
    ASSERT_TRUE(simulator->dataLoaded());
    Options options;
    options.campaignType = GameData::listedTypeOfName("VictoryofDefeated");
    options.seed = 77;
    std::string error;
    ASSERT_TRUE(simulator->start(options, error)) << error;
    ASSERT_TRUE(simulator->playRound(error)) << error;
    SavesManager* saves = SavesManager::instance();
    ASSERT_TRUE(saves->saveGame(3, simulator->current()->id()));
    const std::vector<uint8_t> slot = readFile(saves->slotPath(3));
    const std::vector<uint8_t> side = readFile(SavesPeer::sidePath(*saves, 3));
    ASSERT_EQ(slot.size(), SavesManager::kSlotSize);
    // The side record is the smaller file: a limit between the two fails the slot after it.
    ASSERT_LT(side.size() * 2, SavesManager::kSlotSize);

    ASSERT_TRUE(simulator->playRound(error)) << error;
    TestSupport::LogCapture log;
    for (rlim_t limit : {rlim_t(0), rlim_t(SavesManager::kSlotSize - 1)}) {
        SCOPED_TRACE(limit);
        bool saved;
        {
            TestSupport::FileSizeLimit full(limit);
            saved = bool(saves->saveGame(3, simulator->current()->id()));
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(readFile(saves->slotPath(3)), slot);
        EXPECT_EQ(readFile(SavesPeer::sidePath(*saves, 3)), side);
    }
    // With room the pair is replaced together.
    ASSERT_TRUE(saves->saveGame(3, simulator->current()->id()));
    const std::vector<uint8_t> newSide = readFile(SavesPeer::sidePath(*saves, 3));
    EXPECT_NE(readFile(saves->slotPath(3)), slot);
    EXPECT_NE(newSide, side);
    EXPECT_EQ(ResumeRecord::capture(readFile(saves->slotPath(3))), newSide);
    simulator->stop();
}

}  // namespace
