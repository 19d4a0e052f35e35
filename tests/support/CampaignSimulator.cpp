// The campaign simulator of computer players: the real campaign load and the map screen's turn loop without a window.
#include "tests/support/CampaignSimulator.h"

#include "engine/base/Base.h"
#include "engine/core/GameRandom.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/ResumeRecord.h"
#include "game/battle/BattleRandom.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/saves/SavesManager.h"
#include "game/saves/GameSaveParams.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CampaignRules.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/PlayersManager.h"
#include "tests/support/SavesPeer.h"

#include <chrono>
#include <cmath>
#include <sstream>

namespace Simulation {

namespace {

// Bytes between the start of the computer players' records and the start of the AI manager's block
// in a save slot. worldFaults() holds the sum of all computer players' saveSize() against it, as a
// larger sum would run into that block.
constexpr size_t kComputerRecordsRoom = SavesManager::kAIManagerOffset - SavesManager::kAIPlayersOffset;

}  // namespace

// Failed leaves the switch and shares the last return with any value outside the enumerators.
// There is no default label, so a compiler that warns of unhandled enumerators can point here when
// Stop gains one.
const char* describe(Stop stop)
{
    switch (stop) {
    case Stop::RoundCap: return "the round cap";
    case Stop::LastYear: return "the campaign's last year";
    case Stop::OneNationLeft: return "one nation left";
    case Stop::Failed: break;
    }
    return "a failure";
}

// Puts the simulator's own filesystem, renderer and timer into the engine's shared Base and keeps
// the pointers it found for the destructor. The order matters: the filesystem must be in place and
// pointed at its archive folder before the game data is loaded through it.
CampaignSimulator::CampaignSimulator()
{
    Kestra::Base* base = Kestra::getBase();
    previousFiles_ = base->filesystem;
    previousRenderer_ = base->renderer;
    previousTimer_ = base->timer;
    base->filesystem = &files_;
    base->renderer = &renderer_;
    base->timer = &timer_;
    files_.setArchiveFolder(MERIDAN_RUN_DIR);
    // The world reports to the AI, as the game's start-up arranges.
    AIManager::observeWorld();
    // A failed load is only remembered here; start() turns it into an error.
    dataLoaded_ = game_.loadGameData();
    services_.emplace(CampaignServices::fromSingletons());
}

// The campaign is closed first, while the simulator's services are still installed. The old
// pointers then go back, since files_, renderer_ and timer_ die with this object and Base would
// otherwise point at them. Simulators that overlap in time must end in reverse order of their
// creation, as each restores what it found.
CampaignSimulator::~CampaignSimulator()
{
    stop();
    SavesPeer::setComputersOnly(*SavesManager::instance(), false);
    Kestra::Base* base = Kestra::getBase();
    base->filesystem = previousFiles_;
    base->renderer = previousRenderer_;
    base->timer = previousTimer_;
}

// Records the card and drops the callback. At 256 cards the oldest 128 go before the new one is
// added, which leaves 129, so a long campaign cannot grow the list without end.
void CampaignSimulator::showCard(const std::wstring& text, int mode, Callback)
{
    // Nobody answers: an offer's OK is never pressed. Only the latest cards are kept.
    if (cards_.size() >= 256)
        cards_.erase(cards_.begin(), cards_.begin() + 128);
    cards_.push_back({text, mode});
}

// Shared by start(), with no loader and newGame true, and reloadThroughSave(), with a loader and
// newGame false. The screen is made before the world because the load needs its turns() as
// listener, and the world is handed to the screen before the first turn begins. firstId is the
// player whose turn opens. On false, error holds the reason and no screen is left.
bool CampaignSimulator::open(const std::function<bool()>& loadSave, uint8_t firstId, bool newGame, std::string& error)
{
    const std::string name = mapName();
    files_.setArchiveFolder(options_.mapFolder.empty() ? std::string(MERIDAN_RUN_DIR) : options_.mapFolder);
    screen_ = std::make_unique<CampaignMapScreen>(*services_, name, !newGame);
    CampaignLoadSetup setup;
    setup.turnListener = &screen_->turns();
    setup.loadSave = loadSave;
    if (!loadCampaignWorld(*services_, name, setup, world_, error)) {
        screen_.reset();
        return false;
    }
    // A save needs this second stage once the world is loaded; a new game skips it. From here on a
    // failure goes through close(), because there is now a world to unload as well as a screen.
    if (!newGame && !SavesManager::instance()->finishLoad()) {
        error = "the saved computer players could not be restored";
        close();
        return false;
    }
    GameModeSettings::instance()->setLoadingSave(false);
    ArmiesManager::instance()->setHexMap(world_.hexMap.get());
    screen_->setWorld(world_.rules.get(), world_.hexMap.get(), nullptr, nullptr);
    AIManager::instance()->setCardSink(this);
    Player* first = PlayersManager::instance()->playerById(GameData::PlayerId(firstId));
    if (!first) {
        error = "the campaign has no players";
        close();
        return false;
    }
    // A negative humanKey means that nobody is human. The key can be looked up only now, since the
    // players come with the loaded world.
    Player* human = options_.humanKey >= 0
                        ? PlayersManager::instance()->playerByKey(GameData::TribeKey(options_.humanKey))
                        : nullptr;
    if (options_.humanKey >= 0 && !human) {
        error = "the campaign has no nation " + std::to_string(options_.humanKey);
        close();
        return false;
    }
    if (human && newGame)
        screen_->turns().beginWithHumanPlayers(human, nullptr);
    else
        screen_->turns().beginWithComputerPlayers(first, newGame);
    return true;
}

// Takes the campaign down in the reverse of open(): the AI lets go of its sinks, the screen lets
// go of the world, the screen goes, then the world is unloaded. The steps are guarded, so it also
// serves a campaign that was only partly opened. Singletons are asked for with existing(), which
// lets the code cope with their absence.
void CampaignSimulator::close()
{
    if (AIManager* ai = AIManager::existing()) {
        ai->setCardSink(nullptr);
        ai->setTurnSink(nullptr);
    }
    // The address is kept because screen_ is null by the time the dialog is told whose cards to
    // withdraw. After the reset it only identifies the owner and must not be dereferenced.
    const void* screen = screen_.get();
    if (screen_)
        screen_->setWorld(nullptr, nullptr, nullptr, nullptr);
    screen_.reset();
    if (world_.rules)
        unloadCampaignWorld(*services_, world_);
    // Cards the map queued (none while nobody is human) go with the screen.
    if (RUSureDialog* dialog = RUSureDialog::existing())
        dialog->withdraw(screen);
}

// Ends any campaign still open, then resets every counter and the remembered city and war states,
// so one simulator can play many campaigns in turn. Missing data and an unknown campaign are
// refused before any game setting is touched.
bool CampaignSimulator::start(const Options& options, std::string& error)
{
    stop();
    options_ = options;
    lastPlayer_ = nullptr;
    turnsEnded_ = rounds_ = longestTurn_ = 0;
    slowestStep_ = 0.0;
    wars_ = captures_ = builds_ = 0;
    cards_.clear();
    cityOwners_.clear();
    warStates_.clear();
    cityTasks_.clear();
    if (!dataLoaded_) {
        error = "the game's data did not load";
        return false;
    }
    if (mapName().empty()) {
        error = "there is no campaign " + std::to_string(options.campaignType);
        return false;
    }
    GameModeSettings* settings = GameModeSettings::instance();
    settings->setCampaignId(options.campaignType);
    // The two-player maps are played as the game plays them, in hot seat (with no human here).
    const bool twoPlayer = GameData::isMultiCampaign(options.campaignType);
    twoPlayer ? settings->enableHotSeat() : settings->disableHotSeat();
    settings->setCampaignMode(twoPlayer ? 3 : 1);
    settings->setCooperative(options.cooperative);
    settings->setPlayOn(false);
    settings->setLoadingSave(false);
    settings->setAutoSave(false);
    settings->setTurnTimeLimit(0);
    settings->setBattleTimeLimit(0);
    settings->setActionLimit(0);
    settings->setMoveDisplay(2);  // computer armies jump
    SavesPeer::setComputersOnly(*SavesManager::instance(), true);
    // Seeded before the load: the city planners draw their weights as the AI is set up.
    const uint32_t seed = options.seed;
    // The seed is spread over 16-bit words: its low half, its high half and the low 16 bits of
    // seed * 7 + 1. Seed 40401 gives 40401, 0 and 20664 (282808 modulo 65536). The shuffle
    // generator takes the whole seed. Both must be set, or a campaign would depend on what was
    // played before it.
    Kestra::GameRandom::setState(uint16_t(seed), uint16_t(seed >> 16), uint16_t(seed * 7 + 1), 3);
    ShuffleRandom::shared().seed(seed);
    if (!open({}, 0, true, error))
        return false;
    if (options.seededAttitudes) {
        AIManager* ai = AIManager::instance();
        PlayersManager* players = PlayersManager::instance();
        for (uint8_t a = 1; a < players->playerCount(); ++a)
            for (uint8_t b = 0; b < a; ++b) {
                // The draw modulo 81 is 0 to 80, so the attitude is -50 to 30. It becomes an int
                // before 50 is taken off, which lets it go below zero. Draws 0 to 16 give -50 to
                // -34 and set the relation to 1; draw 17 gives exactly -33 and leaves it at 0.
                // Each pair takes one draw, so changing the loop order changes every seeded
                // campaign.
                const float attitude = float(int(Kestra::GameRandom::next() % 81) - 50);
                ai->setAttitude(a, b, attitude);
                ai->setRelationState(a, b, attitude < -33.0f ? 1 : 0);
            }
    }
    // This first call only sets the baseline. Wars and building tasks the map starts with would be
    // counted as new, so the counters are zeroed again after it.
    countEvents();
    wars_ = captures_ = builds_ = 0;
    return true;
}

// The options and counters stay readable after a stop; the next start() resets them.
void CampaignSimulator::stop()
{
    close();
    lastPlayer_ = nullptr;
}

// Null while no campaign is open, and also when the turn loop has no current player, which
// finished() takes as the end of the campaign.
Player* CampaignSimulator::current() const { return screen_ ? screen_->turns().currentPlayer() : nullptr; }

// Advances the simulated clock by a fixed kFrameMilliseconds, however long the frame really takes,
// then lets the map screen do one step. The real clock is read only to measure slowestStep_.
void CampaignSimulator::frame()
{
    clock_.micros += uint64_t(kFrameMilliseconds * 1000.0f);
    timer_.update();
    // With a person at the map a card holds the map until it is answered: Enter, as the player
    // answers it (a computer's attack is fought once its card is read).
    if (RUSureDialog* dialog = RUSureDialog::existing(); options_.humanKey >= 0 && dialog && dialog->shown &&
                                                           !dialog->requests().empty()) {
        // The key press is fed in, handled and cleared within this one frame, so the same Enter
        // does not carry over to a later card. The map does not step in a frame that answers a
        // card.
        Kestra::PointerState pointer{};
        GInputManager::instance()->onKeyDown(uint8_t(InputAction::Enter), pointer);
        dialog->handleInput();
        GInputManager::instance()->clearFrameState();
        return;
    }
    // The step count is compared across stepFrame() so that only frames in which the AI worked are
    // timed. The time is in microseconds and covers the whole frame, not the AI step alone.
    const unsigned steps = AIManager::instance()->aiSteps();
    const auto begin = std::chrono::steady_clock::now();
    screen_->stepFrame();
    if (AIManager::instance()->aiSteps() != steps) {
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - begin;
        slowestStep_ = std::max(slowestStep_, took.count());
    }
    // No camera and no walk here: once the queue has drained and no army moves, the world is idle.
    if (screen_->actionQueue().empty() && !world_.hexMap->movingArmy())
        AIManager::instance()->setWorldIdle(true);
}

std::string CampaignSimulator::mapName() const
{
    return options_.mapName.empty() ? GameData::campaignName(options_.campaignType) : options_.mapName;
}

// Opens the error messages with what is needed to replay the case. The round is the number of
// completed rounds, so a failure during the first one reads "round 0".
std::string CampaignSimulator::where() const
{
    std::ostringstream out;
    out << mapName() << " (type " << options_.campaignType << "), seed "
        << options_.seed << ", round " << rounds_;
    if (const Player* p = current())
        out << ", player " << int(p->id());
    return out.str();
}

// Steps frames until the turn passes to another player or the campaign has a pending result.
// Returns the AI steps taken, 0 for a human's turn, or -1 with error set; callers test for a
// negative value, as 0 is a valid count.
int CampaignSimulator::playTurn(std::string& error)
{
    Player* player = current();
    AIPlayer* ai = player ? PlayersManager::instance()->findAIPlayer(player) : nullptr;
    // A human nation without an AIPlayer does nothing: its turn is ended at once and frames run
    // until the next player is up. One that has an AIPlayer is played like any computer below.
    if (player && !ai && PlayersManager::instance()->isHumanKey(player->tribeKey())) {
        screen_->turns().endTurn();
        for (int frames = 0; current() == player && !screen_->turns().pendingResult(); ++frames) {
            if (frames > 1000) {
                error = where() + ": the human's turn did not end";
                return -1;
            }
            frame();
        }
        ++turnsEnded_;
        countEvents();
        return 0;
    }
    if (!ai) {
        error = where() + ": no computer player to play";
        return -1;
    }
    AIManager* manager = AIManager::instance();
    const unsigned before = manager->aiSteps();
    // A second bound beside the step limit: a turn that hangs without taking AI steps would never
    // reach stepLimit. It allows four frames a step and 1000 more, so a limit of 500 steps gives
    // 3000 frames.
    const long frameLimit = 4L * options_.stepLimit + 1000;
    for (long frames = 0; current() == player && !screen_->turns().pendingResult(); ++frames) {
        const int steps = int(manager->aiSteps() - before);
        if (steps > options_.stepLimit || frames > frameLimit) {
            error = where() + ": the turn took more than " +
                    (steps > options_.stepLimit ? std::to_string(options_.stepLimit) + " steps"
                                                : std::to_string(frameLimit) + " frames");
            return -1;
        }
        frame();
    }
    // Counted again because the value inside the loop was taken before the last frame, which may
    // have added a step.
    const int steps = int(manager->aiSteps() - before);
    longestTurn_ = std::max(longestTurn_, steps);
    lastPlayer_ = ai;
    ++turnsEnded_;
    countEvents();
    return steps;
}

// Plays turns until the next player up is the one who opens a round. The test comes after the
// turn, since at the start the opener is usually the current player and a test before it would end
// the round at once. A round cut short by a result still counts; one that fails does not.
bool CampaignSimulator::playRound(std::string& error)
{
    const PlayersManager* players = PlayersManager::instance();
    do {
        if (playTurn(error) < 0)
            return false;
    } while (current() && !screen_->turns().pendingResult() && !players->opensRound(current()));
    ++rounds_;
    return true;
}

// RoundCap here means only that nothing has ended the campaign; simulateCampaign() applies the
// real cap itself. The check for a current player comes first, so the screen and the rules are
// used only while a campaign is open.
Stop CampaignSimulator::finished() const
{
    const PlayersManager* players = PlayersManager::instance();
    if (!current() || players->livingAICount() + players->livingHumanCount() <= 1)
        return Stop::OneNationLeft;
    if (screen_->turns().pendingResult() || world_.rules->yearsRemaining() == 0)
        return Stop::LastYear;
    return Stop::RoundCap;
}

// Counts changes by comparing the world with what the previous call saw. It runs after each turn,
// so a city that changes hands twice within one turn counts at most once. Cities are matched by
// their index, which therefore has to stay the same through a campaign and its reloads.
void CampaignSimulator::countEvents()
{
    const std::vector<City*>& cities = CitiesManager::instance()->allCities();
    // New entries start at -1, so the first sight of a city's owner is not a capture.
    cityOwners_.resize(cities.size(), -1);
    for (size_t i = 0; i < cities.size(); ++i) {
        const int owner = cities[i]->ownerKey();
        if (cityOwners_[i] >= 0 && cityOwners_[i] != owner)
            ++captures_;
        cityOwners_[i] = owner;
    }
    const AIManager* ai = AIManager::instance();
    const uint8_t n = PlayersManager::instance()->playerCount();
    // A flat n by n table of which only the pairs with b < a are used: with 4 players, pair (3, 1)
    // sits at 13. A war counts when its state leaves 0, so a lasting war counts once and one
    // declared again after peace counts anew.
    warStates_.resize(size_t(n) * n, 0);
    for (uint8_t a = 1; a < n; ++a)
        for (uint8_t b = 0; b < a; ++b) {
            const uint8_t state = uint8_t(ai->relationState(a, b));
            if (state && !warStates_[a * n + b])
                ++wars_;
            warStates_[a * n + b] = state;
        }
    // A building is started when a city's task turns to another building or upgrade.
    cityTasks_.resize(cities.size(), 0);
    for (size_t i = 0; i < cities.size(); ++i) {
        const City::Task& task = cities[i]->task();
        const bool building = task.type == City::TaskBuild || task.type == City::TaskUpgrade;
        // Packs the task into one number to compare: type from bit 16, slot from bit 8, building
        // kind in the low byte. Type 2, slot 3 and kind 5 give 0x20305. Slot and kind must each
        // fit in 8 bits to stay apart. Other tasks store 0, so the same building started again
        // after a pause counts again.
        const uint32_t signature = building ? uint32_t(task.type) << 16 | uint32_t(task.slot) << 8 | task.buildingKind : 0;
        if (building && signature != cityTasks_[i])
            ++builds_;
        cityTasks_[i] = signature;
    }
}

// Saves the campaign, closes it, opens it from the slot and checks that saving it again would give
// the same bytes. On success play goes on in the loaded world. The slot image is compared first,
// then the side record that capture() makes for it.
bool CampaignSimulator::reloadThroughSave(std::string& error)
{
    SavesManager* saves = SavesManager::instance();
    const uint8_t slot = options_.saveSlot;
    const uint8_t currentId = current() ? current()->id() : 0;
    std::vector<uint8_t> before, after;
    if (!SavesPeer::buildSlotImage(*saves, currentId, before) || !saves->saveGame(slot, currentId)) {
        error = where() + ": the campaign could not be saved (" + saves->slotPath(slot) + ")";
        return false;
    }
    // The opener and the side record are read while the saved world is still open. The record must
    // also precede the beforeLoad hook, which may change the state it describes, such as the
    // random generators.
    const uint8_t opener = PlayersManager::instance()->roundStartPlayer();
    const std::vector<uint8_t> sideBefore = ResumeRecord::capture(before);
    if (options_.beforeLoad)
        options_.beforeLoad();
    close();
    GameModeSettings::instance()->setLoadingSave(true);
    SavesManager::LoadResult result = SavesManager::LoadResult::Ok;
    // The loader writes its result to a local of this function, because open() reports only
    // success and a text. If the load failed for a reason outside loadGame(), result still reads
    // Ok in the message.
    auto load = [saves, slot, &result] {
        result = saves->loadGame(slot, {});
        return result == SavesManager::LoadResult::Ok;
    };
    // Play goes on with the player whose turn was next, and the round still opens where it did
    // (a dead opener's round opens with the next living player).
    std::string loadError;
    if (!open(load, currentId, false, loadError)) {
        error = where() + ": the save did not load: " + loadError + " (" + SavesManager::describe(result) + ")";
        return false;
    }
    PlayersManager* players = PlayersManager::instance();
    // playRound() ends a round by asking who opens it, so without this a reloaded campaign could
    // split its turns into rounds differently from the straight run.
    players->setRoundStartPlayer(players->playerById(GameData::PlayerId(opener)));
    if (!SavesPeer::buildSlotImage(*saves, currentId, after)) {
        error = where() + ": the loaded campaign could not be saved";
        return false;
    }
    // The loop finds the first differing byte for the message only. The values are cast to int so
    // that they print as numbers, not characters.
    if (after != before) {
        size_t at = 0;
        while (at < before.size() && before[at] == after[at])
            ++at;
        std::ostringstream out;
        out << where() << ": saved again after loading, the image differs first at byte " << at << " (" << int(before[at])
            << " before, " << int(after[at]) << " after)";
        error = out.str();
        return false;
    }
    // Skipped when a beforeLoad hook is set, since the hook may have altered the record or the
    // state on purpose. The two records may differ in length; if one is the beginning of the
    // other, the reported byte is the shorter length.
    if (const std::vector<uint8_t> sideAfter = ResumeRecord::capture(after); !options_.beforeLoad && sideAfter != sideBefore) {
        size_t at = 0;
        while (at < sideBefore.size() && at < sideAfter.size() && sideBefore[at] == sideAfter[at])
            ++at;
        error = where() + ": saved again after loading, the side record differs first at byte " + std::to_string(at) +
                " of " + std::to_string(sideBefore.size());
        return false;
    }
    // The loaded world names its cities in the same order: the event counts go on.
    return true;
}

// Gathers every broken limit into one text, so a single failure shows them all; an empty text
// means none was found. It reads the game's singletons and needs a loaded world.
std::string CampaignSimulator::worldFaults()
{
    std::ostringstream out;
    const PlayersManager* players = PlayersManager::instance();
    CitiesManager* citiesManager = CitiesManager::instance();
    const AIManager* ai = AIManager::instance();
    for (uint8_t id = 0; id < players->playerCount(); ++id) {
        const Player* p = players->playerById(GameData::PlayerId(id));
        const uint16_t gold = p->gold();
        // A cap of 0 is not applied; only the save format's kMaxSavedGold then limits the gold.
        const uint16_t cap = citiesManager->playerCities(p->tribeKey()).goldCap;
        if (gold > GameSaveParams::kMaxSavedGold || (cap > 0 && gold > cap))
            out << "player " << int(id) << " holds " << gold << " gold (cap " << cap << "); ";
    }
    const std::vector<Army*>& armies = ArmiesManager::instance()->allArmies();
    if (armies.size() > ArmiesManager::kMaxArmies)
        out << armies.size() << " armies; ";
    for (const Army* army : armies)
        if (army->unitCount() > Army::kMaxUnits || army->unitCount() == 0)
            out << "an army of " << int(army->owner()) << " at " << army->position() << " has " << army->unitCount()
                << " units; ";
    const std::vector<City*>& cities = citiesManager->allCities();
    if (cities.size() > CitiesManager::kMaxCities)
        out << cities.size() << " cities; ";
    for (const City* city : cities) {
        if (!players->playerByKey(city->ownerKey()))
            out << city->name() << " is owned by unregistered nation " << city->ownerKey() << "; ";
        if (city->garrisonSize() > Army::kMaxUnits)
            out << city->name() << "'s garrison has " << city->garrisonSize() << " units; ";
    }
    for (uint8_t a = 1; a < players->playerCount(); ++a)
        for (uint8_t b = 0; b < a; ++b) {
            // The finiteness test is needed beside the range: a NaN compares false with both
            // bounds and would pass. Both -100 and 100 are allowed.
            const float attitude = ai->storedAttitude(a, b);
            if (!std::isfinite(attitude) || attitude < -100.0f || attitude > 100.0f)
                out << "attitude " << int(a) << "," << int(b) << " is " << attitude << "; ";
            const int state = ai->relationState(a, b);
            if (state != 0 && state != 1)
                out << "relation " << int(a) << "," << int(b) << " is " << state << "; ";
        }
    size_t records = 0;
    for (const AIPlayer* computer : players->aiPlayers()) {
        records += computer->saveSize();
        // Each computer player must have exactly as many city planners as cities, so a city won or
        // lost without its planner following shows up here.
        const size_t owned = computer->cities().size();
        if (computer->cityAI().planners().size() != owned)
            out << "computer " << int(computer->id()) << " has " << computer->cityAI().planners().size()
                << " planners for " << owned << " cities; ";
    }
    if (records > kComputerRecordsRoom)
        out << "the computer players' records take " << records << " bytes; ";
    return out.str();
}

// Folds the world into one number, byte by byte and in order, so the same cities or armies listed
// in another order give another hash. Raw memory of the values goes in, so hashes compare only
// between runs of the same kind of build. State that is not mixed in shows only once it changes
// something that is.
uint64_t CampaignSimulator::stateHash() const
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i)
            h = (h ^ bytes[i]) * 1099511628211ull;
    };
    const std::vector<uint8_t> record = AIManager::instance()->record();
    mix(record.data(), record.size());
    PlayersManager* players = PlayersManager::instance();
    for (AIPlayer* ai : players->aiPlayers()) {
        const std::vector<uint8_t> own = ai->record();
        if (!own.empty())
            mix(own.data(), own.size());
        const uint16_t gold = ai->gold();
        mix(&gold, sizeof gold);
    }
    for (const City* city : CitiesManager::instance()->allCities()) {
        const int owner = city->ownerKey();
        const size_t garrison = city->garrisonSize();
        mix(&owner, sizeof owner);
        mix(&garrison, sizeof garrison);
    }
    for (const Army* army : ArmiesManager::instance()->allArmies()) {
        const uint16_t at = army->position();
        // The float's bits are mixed, not a rounded value, so the smallest difference in strength
        // changes the hash.
        const float strength = army->strength();
        mix(&at, sizeof at);
        mix(&strength, sizeof strength);
    }
    if (world_.rules) {
        const uint16_t years = world_.rules->yearsElapsed();
        mix(&years, sizeof years);
    }
    const uint8_t id = current() ? current()->id() : 255;
    mix(&id, sizeof id);
    return h;
}

// Starts every large campaign in turn, as the counts are read from the loaded world. Most players
// wins, then most cities: 8 players with 25 cities beat 8 with 20, and a full tie keeps the
// earlier one. Campaigns that do not start are passed over; -1 means none did. Any campaign open
// before the call is ended.
int CampaignSimulator::largestType()
{
    int best = -1;
    size_t bestPlayers = 0, bestCities = 0;
    std::string error;
    for (int type : GameData::largeCampaignTypes()) {
        Options options;
        options.campaignType = type;
        if (!start(options, error))
            continue;
        const size_t players = PlayersManager::instance()->playerCount();
        const size_t cities = CitiesManager::instance()->allCities().size();
        if (players > bestPlayers || (players == bestPlayers && cities > bestCities)) {
            best = type;
            bestPlayers = players;
            bestCities = cities;
        }
    }
    stop();
    return best;
}

// Each pass plays a round, hashes it, checks the world, looks for an end and only then reloads.
// The exits on an error leave result.stop as Result sets it up, so callers should look at error
// too.
Result simulateCampaign(CampaignSimulator& simulator, const Options& options)
{
    Result result;
    if (!simulator.start(options, result.error)) {
        result.error = GameData::campaignName(options.campaignType) + ", seed " + std::to_string(options.seed) +
                       ": the campaign did not start: " + result.error;
        return result;
    }
    for (;;) {
        if (!simulator.playRound(result.error))
            break;
        // Taken before any reload, so what a reload after round 4 changes can first show in the
        // hash of round 5.
        result.hashes.push_back(simulator.stateHash());
        if (options.checkWorld) {
            std::string faults = CampaignSimulator::worldFaults();
            // Nobody is human: the map shows no card, the yearly verdict included.
            if (const RUSureDialog* dialog = RUSureDialog::existing(); dialog && !dialog->requests().empty())
                faults += std::to_string(dialog->requests().size()) + " cards were shown; ";
            if (!faults.empty()) {
                result.error = GameData::campaignName(options.campaignType) + " (type " +
                               std::to_string(options.campaignType) + "), seed " + std::to_string(options.seed) +
                               ", round " + std::to_string(simulator.roundsPlayed()) + ": " + faults;
                break;
            }
        }
        const Stop stop = simulator.finished();
        if (stop != Stop::RoundCap) {
            result.stop = stop;
            break;
        }
        // Tested after finished(), so a campaign that ends in its very last allowed round reports
        // the true reason. No reload follows the last round.
        if (simulator.roundsPlayed() >= options.rounds) {
            result.stop = Stop::RoundCap;
            break;
        }
        // A reloadAfterRound of 0 never matches, because at least one round has been played here.
        const bool reload = options.saveRoundTrip || simulator.roundsPlayed() == options.reloadAfterRound;
        if (reload && !simulator.reloadThroughSave(result.error))
            break;
    }
    // The results are read before stop() takes the world away. A failed reload may already have
    // closed the campaign, hence the running() test before the rules are used.
    result.rounds = simulator.roundsPlayed();
    if (simulator.running())
        result.yearsLeft = simulator.rules().yearsRemaining();
    result.wars = simulator.wars();
    result.captures = simulator.captures();
    result.builds = simulator.builds();
    simulator.stop();
    return result;
}

// Builds a simulator for this one campaign, which loads the game data each time; callers with many
// campaigns pass one simulator to the other overload.
Result simulateCampaign(const Options& options)
{
    CampaignSimulator simulator;
    return simulateCampaign(simulator, options);
}

}  // namespace Simulation
