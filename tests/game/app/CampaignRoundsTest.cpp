// Shipped campaigns played without a window by players who only pass: one year per round, each
// nation's armies moving again when its own turn ends, and each year's verdict.
#include "tests/game/ai/AIWorldFixture.h"

#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "game/ai/AIPlayer.h"
#include "game/app/Game.h"
#include "game/campaign/CampaignLoad.h"
#include "game/data/CampaignTypes.h"
#include "game/saves/SavesManager.h"
#include "game/world/CampaignRules.h"
#include "game/world/HexMap.h"
#include "tests/support/SavesPeer.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>

using namespace WorldTest;

namespace {

// "VictoryofDefeated": one human nation against computers, a calendar of 33 years.
constexpr int kVictoryOfTheDefeated = 9;

// Tests share one world and one human across the helpers: load() fills both, playRounds() reads
// both, so load() has to come first. A test that loads a second campaign unloads the first one
// before it.
class CampaignRoundsTest : public AIWorldFixture {
protected:
    CampaignRoundsTest()
    {
        // The base's filesystem is a plain pointer, so it is swapped for the member here, before
        // loadGameData(), and put back in the destructor. The result is kept in `loaded` because a
        // constructor cannot use ASSERT macros; each test checks it first.
        previous = Kestra::getBase()->filesystem;
        Kestra::getBase()->filesystem = &files;
        files.setArchiveFolder(MERIDAN_RUN_DIR);
        loaded = game.loadGameData();
    }
    ~CampaignRoundsTest() override
    {
        // Runs also after tests that have already unloaded the world themselves, and after those a
        // failed assertion ended early. The old filesystem must be back before `files` is
        // destroyed, or the base would keep a dangling pointer.
        unloadCampaignWorld(CampaignServices::fromSingletons(), world);
        Kestra::getBase()->filesystem = previous;
    }

    // Loads the campaign with its first playable nation as the one human, who opens the rounds.
    void load(int type)
    {
        GameModeSettings* settings = GameModeSettings::instance();
        settings->setCampaignId(type);
        settings->disableHotSeat();
        std::string error;
        ASSERT_TRUE(
            loadCampaignWorld(CampaignServices::fromSingletons(), GameData::campaignName(type), {}, world, error))
            << error;
        PlayersManager* players = PlayersManager::instance();
        // front() needs a campaign with at least one playable nation. The ASSERT macros return
        // from the enclosing function, which is why load() returns void and the world is handed on
        // through members.
        human = players->playerByKey(GameData::TribeKey(GameData::playableNations(type).front()));
        ASSERT_NE(human, nullptr);
        players->makeHuman(human);
        // playRounds() starts with the human, so making the same player the round's opener means a
        // year closes only after the others have passed too.
        players->setRoundStartPlayer(human);
        world.rules->createObjectivesProcessor(human);
    }

    // Every player passes in turn order; each round closes a year. Returns the verdict of each
    // year closed, stopping after the first that is not 0 or after `years`.
    std::vector<int> playRounds(size_t years)
    {
        // Expects a freshly loaded campaign: the count of verdicts starts at zero and is compared
        // with yearsElapsed(), so a second call on the same world would fail that check.
        PlayersManager* players = PlayersManager::instance();
        ArmiesManager* armies = ArmiesManager::instance();
        CampaignRules& rules = *world.rules;
        std::vector<int> verdicts;
        Player* current = human;
        // One pass is one player's turn, not one year: `verdicts` grows only when the next player
        // opens a round. With three living players, two years take six passes.
        while (verdicts.size() < years) {
            // With every army on the map spent, the player passes: only its own armies move again.
            for (Army* army : armies->allArmies())
                army->finishTurn();
            // Since the loop above has just spent all armies, any army that can move after this
            // call was released by it. That makes the check below exact: the current player's
            // armies with real units, and no others.
            rules.notifyTurnEnded(current->tribeKey());
            for (Army* army : armies->allArmies())
                EXPECT_EQ(army->canMove(), army->owner() == current->tribeKey() && army->hasRealUnits())
                    << "an army of " << army->owner() << " after the turn of " << current->tribeKey();
            Player* next = players->nextLivingPlayer(current);
            if (players->opensRound(next)) {
                // Read before endYear(), which moves the calendar. The sum is an int, so it is cut
                // back to 16 bits to compare in the width the year is kept in.
                const uint16_t before = rules.currentYear();
                verdicts.push_back(rules.endYear());
                EXPECT_EQ(rules.yearsElapsed(), verdicts.size());
                EXPECT_EQ(rules.currentYear(), uint16_t(rules.isCountingUp() ? before + 1 : before - 1));
                // The deciding verdict is pushed before the break, so it is the last element; the
                // ones in front of it are GoOn.
                if (verdicts.back() != CampaignRules::GoOn)
                    break;
            }
            current = next;
        }
        return verdicts;
    }

    // Declared before `game` and `world`, and therefore destroyed after them.
    Kestra::CompressedFilesystemManager files;
    Kestra::FilesystemManager* previous = nullptr;
    Game game;
    bool loaded = false;
    CampaignWorld world;
    // Not owned. Each load() sets it again, so it must not be used for a world loaded in another
    // way.
    Player* human = nullptr;
};

TEST_F(CampaignRoundsTest, EveryLargeCampaignRunsItsCalendarToAVerdictItsObjectivesGive)
{
    ASSERT_TRUE(loaded);
    for (int type : GameData::largeCampaignTypes()) {
        SCOPED_TRACE(GameData::campaignName(type));
        load(type);
        const CampaignRules& rules = *world.rules;
        // The year in progress is not among the remaining ones, hence the extra one: 32 remaining
        // years give 33 verdicts. Asking for one more than that lets a calendar that fails to stop
        // show up as a final GoOn, which lands in the default case.
        const size_t span = rules.yearsRemaining() + 1u;
        const std::vector<int> verdicts = playRounds(span + 1);
        ASSERT_FALSE(verdicts.empty());
        for (size_t i = 0; i + 1 < verdicts.size(); ++i)
            EXPECT_EQ(verdicts[i], 0) << "year " << i;
        // The last verdict is what the objectives' results say.
        std::vector<int> statuses;
        for (const auto& entry : rules.objectives())
            statuses.push_back(entry.status);
        // Status 2 counts as failed and 1 as met. Statuses 1, 0, 1 give neither flag, which is
        // what TimeOver requires; 1, 1, 1 gives allMet. The cast avoids comparing the signed count
        // with an unsigned size.
        const bool anyFailed = std::count(statuses.begin(), statuses.end(), 2) > 0;
        const bool allMet = std::count(statuses.begin(), statuses.end(), 1) == long(statuses.size());
        switch (verdicts.back()) {
        case CampaignRules::AllMet: EXPECT_TRUE(allMet); break;
        case CampaignRules::Failed: EXPECT_TRUE(anyFailed); break;
        // Only running out of time is tied to the length of the calendar; the other two verdicts
        // may come in an earlier year.
        case CampaignRules::TimeOver:
            EXPECT_EQ(verdicts.size(), span);
            EXPECT_FALSE(allMet || anyFailed);
            break;
        default: ADD_FAILURE() << "no verdict after " << verdicts.size() << " years";
        }
        unloadCampaignWorld(CampaignServices::fromSingletons(), world);
    }
}

TEST_F(CampaignRoundsTest, VictoryOfTheDefeatedRunsOutOfTimeUnlessPlayedOn)
{
    ASSERT_TRUE(loaded);
    load(kVictoryOfTheDefeated);
    ASSERT_EQ(world.rules->yearsRemaining(), 32);
    std::vector<int> expected(32, CampaignRules::GoOn);
    expected.push_back(CampaignRules::TimeOver);
    // 40 is more than the calendar holds, so equality with the 33 expected entries also proves
    // that play stopped by itself.
    EXPECT_EQ(playRounds(40), expected);
    unloadCampaignWorld(CampaignServices::fromSingletons(), world);

    load(kVictoryOfTheDefeated);
    GameModeSettings::instance()->setPlayOn(true);
    // 36 years go past the 33rd, where the first run ended, so a time limit still in force would
    // cut the list short.
    EXPECT_EQ(playRounds(36), std::vector<int>(36, CampaignRules::GoOn));
    EXPECT_EQ(GameModeSettings::instance()->year(), 36);
}

TEST_F(CampaignRoundsTest, ASavedCampaignLoadsBackIntoTheSameImage)
{
    ASSERT_TRUE(loaded);
    TestSupport::TempFolder folder;
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied at once, because setenv may invalidate the pointer getenv returned. An unset variable
    // becomes an empty string, which the end of the test turns back into unsetenv.
    const std::string oldDataHome = old ? old : "";
    ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    // The manager is a singleton, so an earlier instance is dropped and a new one initialised
    // after the data folder has been redirected.
    SavesManager::destroy();
    SavesManager* saves = SavesManager::instance();
    saves->init();
    GameModeSettings* settings = GameModeSettings::instance();

    load(kVictoryOfTheDefeated);
    playRounds(2);
    // Armies in every state the record keeps: moved part of the way, refilled, finished, spied on.
    ArmiesManager* armies = ArmiesManager::instance();
    const std::vector<Army*> own = armies->armiesOf(human->tribeKey());
    ASSERT_GE(own.size(), 1u);
    own[0]->spendMovement(1);
    own[0]->units()[0]->men = 6;
    own[0]->units()[0]->addExperience(3);
    Army* enemy = nullptr;
    for (Army* army : armies->allArmies())
        if (army->owner() != human->tribeKey())
            enemy = army;
    ASSERT_NE(enemy, nullptr);
    enemy->addSpiedBy(human);
    enemy->refill(false);
    if (own.size() > 1)
        own[1]->finishTurn();
    // The computer players' city planners come with their AI; a saved game needs one per city.
    for (AIPlayer* computer : PlayersManager::instance()->aiPlayers())
        for (City* city : computer->cities())
            computer->cityAI().addRestoredPlanner(city, {});
    ASSERT_TRUE(saves->saveGame(0, human->id()));
    std::vector<uint8_t> saved;
    // The image and the army count are taken before the world is unloaded, since both are compared
    // with the reloaded campaign.
    ASSERT_TRUE(SavesPeer::buildSlotImage(*saves, human->id(), saved));
    const size_t armyCount = armies->allArmies().size();
    unloadCampaignWorld(CampaignServices::fromSingletons(), world);

    settings->setCampaignId(kVictoryOfTheDefeated);
    settings->setLoadingSave(true);
    settings->setCurrentSlot(0);
    PlayersManager* players = PlayersManager::instance();
    CampaignLoadSetup setup;
    // Called from within loadCampaignWorld(), so the settings above must already be in place. With
    // a single human both arguments are the same player, who is then made human once.
    setup.loadSave = [&] {
        return saves->loadGame(0, [&](Player* first, Player* second, SavesManager::SavedHumans) {
                   players->makeHuman(first);
                   if (second != first)
                       players->makeHuman(second);
               }) == SavesManager::LoadResult::Ok;
    };
    std::string error;
    ASSERT_TRUE(loadCampaignWorld(CampaignServices::fromSingletons(), GameData::campaignName(kVictoryOfTheDefeated),
                                  setup, world, error))
        << error;
    ASSERT_TRUE(saves->finishLoad());
    EXPECT_EQ(world.rules->yearsElapsed(), 2);
    EXPECT_EQ(armies->allArmies().size(), armyCount);
    // Checks both directions of the link: the hex at an army's position must point back to that
    // very army.
    for (const Army* army : armies->allArmies())
        EXPECT_EQ(world.hexMap->nodeAtPos(army->position())->army(), army);
    // Building a second image and comparing bytes covers whatever the record holds without naming
    // its fields. The player is looked up again because `human` belongs to the world that was
    // unloaded.
    std::vector<uint8_t> reloaded;
    ASSERT_TRUE(SavesPeer::buildSlotImage(*saves, players->humanAt(0)->id(), reloaded));
    EXPECT_EQ(reloaded, saved);

    settings->setLoadingSave(false);
    SavesManager::destroy();
    oldDataHome.empty() ? ::unsetenv("XDG_DATA_HOME") : ::setenv("XDG_DATA_HOME", oldDataHome.c_str(), 1);
}

}  // namespace

namespace {

// Sets `width` bits at bit `bit` of the image (most significant first) to `value`.
void setBits(std::vector<uint8_t>& image, size_t bit, unsigned width, uint32_t value)
{
    // Bits outside the range keep their values, and bits of `value` above `width` are dropped, so
    // callers check the range first. Six bits at 744 * 8 + 6 fill the last two bits of byte 744
    // and the top four of byte 745.
    for (unsigned i = 0; i < width; ++i) {
        const size_t at = bit + i;
        const uint8_t mask = uint8_t(0x80 >> (at % 8));
        if (value & (1u << (width - 1 - i)))
            image[at / 8] |= mask;
        else
            image[at / 8] &= uint8_t(~mask);
    }
}

// Works on its own copy and needs at least 60 bytes. The content that follows, starting with the
// army count in byte 60, stays as it was.
std::vector<uint8_t> unstamped(std::vector<uint8_t> image)
{
    std::fill(image.begin(), image.begin() + 60, uint8_t(0));
    return image;
}

}  // namespace

TEST_F(CampaignRoundsTest, ASlotThatDoesNotFitItsCampaignIsRefusedBeforeThePlayGoesOn)
{
    ASSERT_TRUE(loaded);
    TestSupport::TempFolder folder;
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string oldDataHome = old ? old : "";
    ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    SavesManager::destroy();
    SavesManager* saves = SavesManager::instance();
    saves->init();
    GameModeSettings* settings = GameModeSettings::instance();

    // A save of VictoryofDefeated in slot 0 and one of Babylon (another map, another human) in slot 1.
    auto saveCampaign = [&](int type, uint8_t slot) {
        load(type);
        playRounds(1);
        for (AIPlayer* computer : PlayersManager::instance()->aiPlayers())
            for (City* city : computer->cities())
                computer->cityAI().addRestoredPlanner(city, {});
        settings->setCampaignMode(1);
        settings->setHumanPlayers(0, 0);
        ASSERT_TRUE(saves->saveGame(slot, human->id()));
        unloadCampaignWorld(CampaignServices::fromSingletons(), world);
    };
    saveCampaign(kVictoryOfTheDefeated, 0);
    // Loaded once more just to read the map's size, as saveCampaign() has already unloaded its
    // world.
    load(kVictoryOfTheDefeated);
    const uint8_t width = world.hexMap->width(), height = world.hexMap->height();
    unloadCampaignWorld(CampaignServices::fromSingletons(), world);
    saveCampaign(1, 1);
    const std::filesystem::path slotFile = folder.path() / "My Games/MERIDAN Velmo Dunmarrow Demo/slot0.sav";
    const std::vector<uint8_t> own = TestSupport::readBytes(slotFile);
    const std::vector<uint8_t> babylon =
        TestSupport::readBytes(folder.path() / "My Games/MERIDAN Velmo Dunmarrow Demo/slot1.sav");
    ASSERT_EQ(settings->slotCampaignId(0), kVictoryOfTheDefeated);

    std::vector<uint8_t> offTheMap = unstamped(own);
    ASSERT_LT(width, 64);
    // Columns count from 0, so `width` itself is the first one off the map. The unedited unstamped
    // save loads, so a refusal here comes from this one field.
    setBits(offTheMap, 744 * 8 + 6, 6, width);
    std::vector<uint8_t> belowTheMap = unstamped(own);
    ASSERT_LT(height, 64);
    setBits(belowTheMap, 744 * 8 + 12, 6, height);
    std::vector<uint8_t> raised = unstamped(own);
    // The count is the top seven bits of the byte; the lowest bit belongs to what follows and is
    // left alone. With 5 armies, 0000101x becomes 0001000x, which is 8.
    const size_t armies = own[60] >> 1;
    setBits(raised, 60 * 8, 7, uint32_t(armies + 3));
    // The good saves come last, so they also show that the refused loads before them left nothing
    // behind that spoils a later one.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        SavesManager::LoadResult result;
    } cases[] = {
        {"2,886 zero bytes", std::vector<uint8_t>(2886, 0), SavesManager::LoadResult::Damaged},
        {"another campaign's save", babylon, SavesManager::LoadResult::Damaged},
        {"another campaign's save without its stamp", unstamped(babylon), SavesManager::LoadResult::Damaged},
        {"an army right of the map", offTheMap, SavesManager::LoadResult::Damaged},
        {"an army below the map", belowTheMap, SavesManager::LoadResult::Damaged},
        {"three more armies than the records", raised, SavesManager::LoadResult::Damaged},
        {"the save without its stamp", unstamped(own), SavesManager::LoadResult::Ok},
        {"the save", own, SavesManager::LoadResult::Ok},
    };
    PlayersManager* players = PlayersManager::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::writeBytes(slotFile, c.bytes);
        settings->setCampaignId(kVictoryOfTheDefeated);
        settings->setLoadingSave(true);
        settings->setCurrentSlot(0);
        // No case expects Missing, so a load that never reaches the callback fails the comparison
        // below.
        SavesManager::LoadResult result = SavesManager::LoadResult::Missing;
        CampaignLoadSetup setup;
        setup.loadSave = [&] {
            result = saves->loadGame(0, [&](Player* first, Player* second, SavesManager::SavedHumans) {
                players->makeHuman(first);
                if (second != first)
                    players->makeHuman(second);
            });
            return result == SavesManager::LoadResult::Ok;
        };
        std::string error;
        const bool opened = loadCampaignWorld(CampaignServices::fromSingletons(),
                                              GameData::campaignName(kVictoryOfTheDefeated), setup, world, error);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(opened, c.result == SavesManager::LoadResult::Ok) << error;
        if (opened) {
            EXPECT_TRUE(saves->finishLoad());
            EXPECT_EQ(world.rules->yearsElapsed(), 1);
        }
        // Holds on both paths: a refused slot leaves no image behind, and an accepted one has let
        // go of it by the end of finishLoad().
        EXPECT_FALSE(SavesPeer::hasLoadedImage(*saves));
        // Needed after a refused load as well, so that the next case starts from an unloaded
        // world.
        unloadCampaignWorld(CampaignServices::fromSingletons(), world);
        settings->setLoadingSave(false);
    }
    SavesManager::destroy();
    oldDataHome.empty() ? ::unsetenv("XDG_DATA_HOME") : ::setenv("XDG_DATA_HOME", oldDataHome.c_str(), 1);
}
