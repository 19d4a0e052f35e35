// campaign_sim: plays a shipped campaign with every nation a computer player from a seed and prints a state hash per round.
#include "game/data/CampaignTypes.h"
#include "game/saves/SavesManager.h"
#include "game/world/PlayersManager.h"
#include "tests/support/CampaignSimulator.h"
#include "tests/support/TempFolder.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Checks the arguments, starts a campaign from the seed and plays it round by round, printing the
// round number and state hash after each. Lines starting with # carry the remarks, so the hash
// lines of two runs can be compared directly. Bad arguments give status 2, a failure to load,
// start, play or reload gives 1, and a finished run gives 0.
int usage()
{
    std::fprintf(stderr,
                 "usage: campaign_sim CAMPAIGN SEED ROUNDS [RELOAD]\n"
                 "  CAMPAIGN  a campaign type (0 to 28) or a map's base name, e.g. 9 or VictoryofDefeated\n"
                 "  SEED      any number below 2^32; the same seed plays the same campaign\n"
                 "  ROUNDS    rounds played at most (the campaign's last year or one nation left ends it sooner)\n"
                 "  RELOAD    after this round the campaign is saved and loaded into a fresh world once (in a\n"
                 "            temporary folder), then played on\n");
    return 2;
}

// Accepts text only if strtoull consumes all of it, so "12x" and an empty string fail. A leading
// minus is refused because strtoull would wrap it to a large positive value. Overflow yields the
// largest unsigned long long, which is above the limits used here. The value is overwritten even
// on failure.
bool number(const char* text, unsigned long long limit, unsigned long long& value)
{
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return *text && *end == '\0' && text[0] != '-' && value <= limit;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5)
        return usage();
    unsigned long long type = 0, seed = 0, rounds = 0, reload = 0;
    // Text that is no number within range is tried as a map name, so 99 is looked up as a name
    // before it is refused.
    if (!number(argv[1], GameData::kCampaignTypeCount - 1, type)) {
        const int named = GameData::listedTypeOfName(argv[1]);
        if (named < 0) {
            std::fprintf(stderr, "campaign_sim: no campaign \"%s\"\n", argv[1]);
            return usage();
        }
        type = unsigned(named);
    }
    // Zero is refused for RELOAD because 0 internally means that no reload was asked for.
    if (!number(argv[2], 0xFFFFFFFFull, seed) || !number(argv[3], 100000, rounds) || rounds == 0 ||
        (argc == 5 && (!number(argv[4], 100000, reload) || reload == 0)))
        return usage();
    // A reload saves into a folder of its own, removed at the end.
    std::unique_ptr<TestSupport::TempFolder> saves;
    if (reload > 0) {
        // The variable is set before the saves manager is initialised and the simulator built. The
        // folder is declared ahead of the simulator, so it is destroyed after it.
        saves = std::make_unique<TestSupport::TempFolder>();
        ::setenv("XDG_DATA_HOME", saves->path().c_str(), 1);
        SavesManager::instance()->init();
    }

    Simulation::CampaignSimulator simulator;
    if (!simulator.dataLoaded()) {
        std::fprintf(stderr, "campaign_sim: the game's data did not load from %s\n", MERIDAN_RUN_DIR);
        return 1;
    }
    // The limits checked above let these values fit their narrower types unchanged.
    Simulation::Options options;
    options.campaignType = int(type);
    options.seed = uint32_t(seed);
    options.rounds = int(rounds);
    std::string error;
    if (!simulator.start(options, error)) {
        std::fprintf(stderr, "campaign_sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("# %s (type %d), seed %u, %d nations\n", GameData::campaignName(int(type)).c_str(), int(type),
                unsigned(seed), int(PlayersManager::instance()->playerCount()));
    // RoundCap also means "not finished yet": the loop goes on while finished() returns it, and it
    // remains the reason given when the rounds run out.
    Simulation::Stop stop = Simulation::Stop::RoundCap;
    while (simulator.roundsPlayed() < options.rounds) {
        if (!simulator.playRound(error)) {
            std::fprintf(stderr, "campaign_sim: %s\n", error.c_str());
            return 1;
        }
        std::printf("%d %016" PRIx64 "\n", simulator.roundsPlayed(), simulator.stateHash());
        stop = simulator.finished();
        if (stop != Simulation::Stop::RoundCap)
            break;
        // With ROUNDS 10 and RELOAD 4, round 4's hash is printed first and rounds 5 to 10 are
        // played in the loaded world. With RELOAD 10 nothing is reloaded, as no round would follow
        // to show a difference.
        if (simulator.roundsPlayed() == int(reload) && simulator.roundsPlayed() < options.rounds) {
            if (!simulator.reloadThroughSave(error)) {
                std::fprintf(stderr, "campaign_sim: %s\n", error.c_str());
                return 1;
            }
            std::printf("# saved and loaded after round %d\n", simulator.roundsPlayed());
        }
    }
    std::printf("# stopped at %s after %d rounds: %u wars declared, %u cities captured, %u buildings started, "
                "longest turn %d steps\n",
                Simulation::describe(stop), simulator.roundsPlayed(), simulator.wars(), simulator.captures(),
                simulator.builds(), simulator.longestTurn());
    return 0;
}
