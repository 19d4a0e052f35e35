// Whole campaigns played without a window by computer players (and at most one person who only ends turns and answers cards), from one seed: the map screen's own turn loop at a fixed frame time, the save round trip and the checks a long run makes after each round.
#pragma once
#include "engine/base/Timer.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/platform/Clock.h"
#include "game/ai/AIManager.h"
#include "game/app/Game.h"
#include "game/campaign/CampaignLoad.h"
#include "game/campaign/CampaignServices.h"
#include "tests/support/NullRenderer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AIPlayer;
class CampaignMapScreen;
class Player;

namespace Simulation {

struct Options {
    int campaignType = 0;
    // Another map played as the campaign type: its base name and the folder of the archives
    // holding its ".dsm" and ".dist" (the run folder when empty).
    std::string mapName;
    std::string mapFolder;
    uint32_t seed = 1;
    // Rounds played at most.
    int rounds = 150;
    // Every pair of nations opens at an attitude drawn in -50..30 (at war below -33): without a
    // human they would all stay friends and never fight.
    bool seededAttitudes = true;
    // A co-operative campaign: the computer players leave each other alone and play their
    // co-operative scripted lists.
    bool cooperative = false;
    // A nation played by a person who only ends its turns, and who plays first (none when
    // negative): the computers meet a human as they do in the game, and their battles with it are
    // fought out at once (the simulated map binds no battleground).
    int humanKey = -1;
    // Think steps one computer turn may take before the run fails as stalled.
    int stepLimit = 5000;
    // After every round the campaign is saved, loaded into a fresh world and saved again; the two
    // images must match, and play goes on from the loaded world.
    bool saveRoundTrip = false;
    // After this round (when above 0) the campaign is saved and loaded once, the same way.
    int reloadAfterRound = 0;
    uint8_t saveSlot = 0;
    // Called between the save and the load of a reload (a test damages the files there). Without
    // it the slot's side record is also checked to come back byte for byte.
    std::function<void()> beforeLoad;
    // After every round the world's limits are checked (see CampaignSimulator::worldFaults) and that
    // the map showed no card.
    bool checkWorld = false;
};

enum class Stop { RoundCap, LastYear, OneNationLeft, Failed };
const char* describe(Stop stop);

struct Result {
    Stop stop = Stop::Failed;
    int rounds = 0;
    // The state hash after each round.
    std::vector<uint64_t> hashes;
    // Why the run failed, naming the campaign, the seed and the round.
    std::string error;
    // Years of the campaign left when it stopped.
    int yearsLeft = -1;
    // The war declarations, captures and buildings started over the run.
    unsigned wars = 0, captures = 0, builds = 0;
};

// A card of the AI, as it would have been shown.
struct Card {
    std::wstring text;
    int mode = 0;
};

// One campaign at a time on the game's singletons; the game's data is loaded once.
class CampaignSimulator : public AICardSink {
public:
    // A simulated frame lasts this long.
    static constexpr float kFrameMilliseconds = 16.0f;

    CampaignSimulator();
    ~CampaignSimulator() override;
    CampaignSimulator(const CampaignSimulator&) = delete;
    CampaignSimulator& operator=(const CampaignSimulator&) = delete;

    bool dataLoaded() const { return dataLoaded_; }

    // A new game of the campaign with every nation a computer player, seeded. False with the
    // reason when the campaign does not load.
    bool start(const Options& options, std::string& error);
    // Leaves the running campaign (also done by start and the destructor).
    void stop();
    bool running() const { return screen_ != nullptr; }

    // The current computer player takes its turn and the turn passes on through the map's end
    // of turn; a human's turn is ended at once. The think steps it took (0 for a human); -1 when
    // it stalled (the reason in error).
    int playTurn(std::string& error);
    // Turns until the next round opens. False with the reason when a turn stalled.
    bool playRound(std::string& error);
    // Why the campaign is over after a round, or RoundCap when it goes on.
    Stop finished() const;

    // Saves into the options' slot, loads that save into a fresh world through SavesManager and
    // saves again; false when a step fails or the two images (or, unless the options' beforeLoad
    // touched the files, the two side records) differ. Play goes on from the loaded world.
    bool reloadThroughSave(std::string& error);
    // Sets the options' beforeLoad of the running campaign.
    void setBeforeLoad(std::function<void()> beforeLoad) { options_.beforeLoad = std::move(beforeLoad); }

    // The limits every world must keep: gold, armies and units, cities and their owners,
    // relations, planners and the computer players' save room. Empty when all hold.
    static std::string worldFaults();
    // The AI's records, every treasury, city owner and army's place and strength, the year and
    // the current player, hashed.
    uint64_t stateHash() const;

    // Of the large campaigns, the one with the most nations, then the most cities; -1 when none
    // loads. Leaves no campaign running.
    int largestType();

    Player* current() const;
    // The player whose turn ended last.
    AIPlayer* lastPlayer() const { return lastPlayer_; }
    int turnsEnded() const { return turnsEnded_; }
    int roundsPlayed() const { return rounds_; }
    CampaignRules& rules() { return *world_.rules; }
    const Options& options() const { return options_; }
    const std::vector<Card>& cards() const { return cards_; }
    // The most think steps any turn took so far.
    int longestTurn() const { return longestTurn_; }
    // The longest frame in which a computer player took a think step (with the orders it ran in
    // that frame), in microseconds, since the start or the last reset.
    double slowestStep() const { return slowestStep_; }
    void resetSlowestStep() { slowestStep_ = 0.0; }
    unsigned wars() const { return wars_; }
    unsigned captures() const { return captures_; }
    unsigned builds() const { return builds_; }

    void showCard(const std::wstring& text, int mode, Callback ok) override;

private:
    class FrameClock : public Kestra::Platform::Clock {
    public:
        uint64_t counterFrequency() const override { return 1000000; }
        uint64_t counter() const override { return micros; }
        uint32_t tickCount() const override { return uint32_t(micros / 1000); }
        uint64_t micros = 1000000;
    };

    // Loads the campaign's map (a saved game's when loadSave is given) and opens the map's turn
    // loop with the player of this id first.
    bool open(const std::function<bool()>& loadSave, uint8_t firstId, bool newGame, std::string& error);
    void close();
    void frame();
    std::string where() const;
    std::string mapName() const;
    void countEvents();

    Kestra::CompressedFilesystemManager files_;
    Kestra::FilesystemManager* previousFiles_ = nullptr;
    Kestra::Renderer* previousRenderer_ = nullptr;
    Kestra::Timer* previousTimer_ = nullptr;
    NullRenderer renderer_;
    FrameClock clock_;
    Kestra::Timer timer_{clock_};
    Game game_;
    bool dataLoaded_ = false;

    Options options_;
    // The services the map screen and the load are handed, as their classes give them.
    std::optional<CampaignServices> services_;
    CampaignWorld world_;
    std::unique_ptr<CampaignMapScreen> screen_;
    AIPlayer* lastPlayer_ = nullptr;
    int turnsEnded_ = 0;
    int rounds_ = 0;
    int longestTurn_ = 0;
    double slowestStep_ = 0.0;
    std::vector<Card> cards_;
    std::vector<int> cityOwners_;
    std::vector<uint8_t> warStates_;
    std::vector<uint32_t> cityTasks_;
    unsigned wars_ = 0, captures_ = 0, builds_ = 0;
};

// A whole run: started, played round after round until the campaign is over, the round cap or a
// failure, with the options' checks after every round; each round's hash recorded.
Result simulateCampaign(const Options& options);
// The same on a simulator already holding the game's data.
Result simulateCampaign(CampaignSimulator& simulator, const Options& options);

}  // namespace Simulation
