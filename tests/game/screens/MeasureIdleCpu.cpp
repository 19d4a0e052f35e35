// Measures the real game at rest: started over the built run folder under the X server of
// DISPLAY, taken by keys and clicks to the main menu and then to the campaign map of the first
// campaign, and left alone there (on the main menu also with the pointer resting on a button, whose
// highlight pulses meanwhile); on each screen it prints the CPU time the whole process and its
// main thread used over the measured seconds (as a share of one core) and the resident memory.
// Run by tools/measure-idle-cpu.sh under a private Xvfb with Mesa's software renderer.
#include "tests/game/screens/ProgramKit.h"
#include "tests/support/LauncherIni.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace ProgramKit;

namespace {

// User and system clock ticks of a /proc stat file (the process or one of its threads).
long long cpuTicks(const std::string& statPath)
{
    std::ifstream in(statPath);
    std::string line;
    if (!std::getline(in, line))
        return -1;
    // The command name may hold blanks: the fields are counted from its closing parenthesis.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoll(field);
        if (i == 15)
            stime = std::stoll(field);
    }
    return utime + stime;
}

// VmRSS of the process in megabytes (of 2^20 bytes).
double residentMegabytes(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return -1.0;
}

bool measure(pid_t pid, const std::string& screen, int seconds)
{
    const std::string process = "/proc/" + std::to_string(pid) + "/stat";
    const std::string mainThread = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat";
    const long long process0 = cpuTicks(process), main0 = cpuTicks(mainThread);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long process1 = cpuTicks(process), main1 = cpuTicks(mainThread);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (process0 < 0 || process1 < 0 || main0 < 0 || main1 < 0) {
        std::fprintf(stderr, "the game ended while %s was measured\n", screen.c_str());
        return false;
    }
    const double ticks = double(sysconf(_SC_CLK_TCK)) * elapsed;
    std::printf("%-31s process %5.1f %%  main thread %5.1f %%  resident %6.1f MB  (%.1f s)\n", screen.c_str(),
                100.0 * double(process1 - process0) / ticks, 100.0 * double(main1 - main0) / ticks,
                residentMegabytes(pid), elapsed);
    std::fflush(stdout);
    return true;
}

// Waits for the probes; says which step failed when they do not hold.
bool reach(const GameWindow& window, const std::vector<Probe>& probes, const std::string& step, int seconds = 60)
{
    if (window.waitFor(probes, step, seconds))
        return true;
    std::fprintf(stderr, "the game did not reach %s (its window is in %s)\n", step.c_str(),
                 (window.folder / (step + ".png")).c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const fs::path runDir = argc > 2 ? fs::path(argv[2]) : fs::path(RUN_DIR);
    const int settle = 3;
    GameRun session(runDir);
    bool created = false;
    if (!TestSupport::writeLauncherIni(session.gameFolder().string(), created)) {
        std::fprintf(stderr, "could not write LAUNCHER.INI\n");
        return 1;
    }
    const pid_t game = session.startGame();
    const std::string id = GameRun::gameWindow();
    if (game <= 0 || id.empty()) {
        std::fprintf(stderr, "the game showed no window\n");
        return 1;
    }
    GameWindow window(id, session.work.Path() / "steps");
    bool ok = false;
    [&] {
        window.skipLogos();
        if (!reach(window, kHint, "main-menu-hint"))
            return;
        window.click(511, 515);
        if (!reach(window, kMainMenu, "main-menu"))
            return;
        window.park();
        std::this_thread::sleep_for(std::chrono::seconds(settle));
        if (!measure(game, "main menu", seconds))
            return;
        // The pointer left on a button: its highlight pulses as long as it stays there.
        TestSupport::commandOutput("xdotool mousemove --window " + id + " 710 171");
        std::this_thread::sleep_for(std::chrono::seconds(settle));
        if (!measure(game, "main menu, pointer on a button", seconds))
            return;

        window.click(710, 171);
        if (!reach(window, kSlots, "slots"))
            return;
        window.click(512, 125);
        if (!reach(window, kCampaignList, "campaign-list"))
            return;
        window.click(275, 162);
        for (const char* step : {"hint-choosing-a-nation", "hint-objectives"}) {
            if (!reach(window, kCampaignHint, step))
                return;
            window.key("Return");
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        if (!reach(window, kChoiceCard, "player-choice-card"))
            return;
        window.key("Return");
        if (!reach(window, kIntroCard, "intro-card"))
            return;
        window.key("Return");
        if (!reach(window, kCampaignHint, "hint-campaign-map"))
            return;
        window.key("Return");
        if (!reach(window, kNoCard, "campaign-map"))
            return;
        window.park();
        std::this_thread::sleep_for(std::chrono::seconds(settle));
        ok = measure(game, "campaign map", seconds);
    }();
    kill(game, SIGTERM);
    if (waitForExit(game, 10) < 0) {
        kill(game, SIGKILL);
        waitForExit(game, 10);
    }
    return ok ? 0 : 1;
}
