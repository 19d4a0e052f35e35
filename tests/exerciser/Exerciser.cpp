// meridan-exerciser: plays the real game in its own process with random input from a seed and checks the world's invariants after every frame.
#include "engine/base/Base.h"
#include "engine/base/IGame.h"
#include "engine/base/Timer.h"
#include "engine/core/GameRandom.h"
#include "engine/graphics2d/BoundingVolume.h"
#include "engine/graphics2d/IComponent2D.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Display.h"
#include "engine/platform/Presentation.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/WindowShell.h"
#include "engine/render/RendererWin.h"
#include "engine/startup/BaseCreator.h"
#include "engine/startup/MainLoop.h"
#include "game/app/Game.h"
#include "game/battle/BattleRandom.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/campaign/CampaignMapPanels.h"
#include "game/campaign/CampaignMenu.h"
#include "game/screens/ArmiesManagementScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/MultiCampaignSelectionScreen.h"
#include "game/screens/SlotSelectionScreen.h"
#include "game/ui/MenuButton.h"
#include "game/ui/TexButton.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "tests/exerciser/Coverage.h"
#include "tests/exerciser/PlayerIntent.h"
#include "tests/exerciser/Progress.h"
#include "tests/exerciser/RandomInput.h"
#include "tests/exerciser/WorldLedger.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/ContextMenuManager.h"
#include "game/screens/TributePanel.h"
#include "game/screens/ArmiesSpyScreen.h"
#include "game/screens/CityScreen.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/DiplomacyScreen.h"
#include "tests/support/LauncherIni.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cxxabi.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <random>
#include <map>
#include <string>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace {

using namespace Exerciser;

struct Options {
    uint32_t seed = 1;
    uint64_t frames = 2000;
    // A frame that takes longer than this (wall clock) is a fault: the game hung.
    int frameMs = 20000;
    // A rule broken on purpose by the exerciser itself, to show the checks catch it: "units" (a
    // unit deleted without its report) or "gold" (a treasury changed without its rule).
    std::string breakRule;
    bool verbose = false;
    // The table of what the run reached, before the last line.
    bool coverage = false;
    // What the run must reach (Coverage::notReached): a run that has not is a failed one.
    std::string mustReach;
};

constexpr size_t kMaxScreens = 12;
constexpr size_t kMaxCards = 24;
constexpr size_t kInputsKept = 24;
// A way back into a slot just saved that has not loaded it after this many frames is given up.
constexpr uint64_t kLoadBackFrames = 3000;
// The campaign menu's Exit, the last of its buttons.
constexpr size_t kMapExitButton = CampaignMenu::kButtonCount - 1;

// The clock the game's timer reads: one 60th of a second a frame, whatever the wall clock does.
class FrameClock : public Kestra::Platform::Clock {
public:
    uint64_t counterFrequency() const override { return 1000000; }
    uint64_t counter() const override { return micros; }
    uint32_t tickCount() const override { return static_cast<uint32_t>(micros / 1000); }
    void advance() { micros += 16667; }

private:
    uint64_t micros = 1000000;
};

// The player's hands: input made through the X server with XTest, on a connection of its own to
// the display the game's window is on, as a player's mouse and keyboard make it. The window sits
// at the screen's corner and has the keyboard; the server repeats no held key while the run goes
// on, so a held key is the same press and release whatever the frames take.
class PlayerHands {
public:
    ~PlayerHands()
    {
        if (!connection)
            return;
        if (repeatWasOn)
            XAutoRepeatOn(connection);
        XCloseDisplay(connection);
    }

    // An empty text once the window is placed, focused and under the pointer; else what failed.
    std::string reach(SDL_Window* window)
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
            return "the game window is not an X window";
        connection = XOpenDisplay(XDisplayString(info.info.x11.display));
        if (!connection)
            return "no second connection to the X display";
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(connection, &event, &error, &major, &minor))
            return "the X server has no XTest";
        XKeyboardState keyboard{};
        XGetKeyboardControl(connection, &keyboard);
        repeatWasOn = keyboard.global_auto_repeat == AutoRepeatModeOn;
        XAutoRepeatOff(connection);
        SDL_SetWindowPosition(window, 0, 0);
        Kestra::Platform::display().syncWithServer();
        XSetInputFocus(connection, info.info.x11.window, RevertToParent, CurrentTime);
        // The pointer in the middle of the window.
        move(512, 384);
        XSync(connection, False);
        for (int i = 0; i < 2000 && (SDL_GetMouseFocus() != window || SDL_GetKeyboardFocus() != window); ++i) {
            Kestra::Platform::display().syncWithServer();
            Kestra::pumpMessages();
            SDL_Delay(5);
        }
        int x = -1, y = -1;
        SDL_GetWindowPosition(window, &x, &y);
        if (x != 0 || y != 0)
            return "the game window is at (" + std::to_string(x) + ", " + std::to_string(y) + "), not at the corner";
        if (SDL_GetMouseFocus() != window || SDL_GetKeyboardFocus() != window)
            return "the game window has not got the pointer and the keyboard";
        return {};
    }

    // Makes a frame's strokes, then waits until the server has made them and sent them to the
    // game's own connection: the frame's pump finds them all in the queue, on a busy machine too.
    void make(const std::vector<Stroke>& strokes)
    {
        for (const Stroke& stroke : strokes)
            switch (stroke.kind) {
            case Stroke::Move:
                move(stroke.x, stroke.y);
                break;
            case Stroke::ButtonDown:
            case Stroke::ButtonUp:
                XTestFakeButtonEvent(connection, unsigned(stroke.code), stroke.kind == Stroke::ButtonDown, CurrentTime);
                break;
            case Stroke::Wheel: {
                // A notch is a click of button 4 (forward) or 5 (back).
                const unsigned button = stroke.code > 0 ? 4 : 5;
                XTestFakeButtonEvent(connection, button, True, CurrentTime);
                XTestFakeButtonEvent(connection, button, False, CurrentTime);
                break;
            }
            case Stroke::KeyDown:
            case Stroke::KeyUp:
                XTestFakeKeyEvent(connection, XKeysymToKeycode(connection, KeySym(stroke.code)),
                                  stroke.kind == Stroke::KeyDown, CurrentTime);
                break;
            }
        if (!strokes.empty())
            XSync(connection, False);
        // The server made the events before it answered the sync above: a round trip on the game's
        // connection reads them, and what else it made for the window by then, into its queue.
        Kestra::Platform::display().syncWithServer();
    }

private:
    void move(int x, int y) { XTestFakeMotionEvent(connection, DefaultScreen(connection), x, y, CurrentTime); }

    ::Display* connection = nullptr;
    bool repeatWasOn = false;
};

// The screens on the stack, bottom first, and the campaign map's mode.
std::string screensShown()
{
    std::string text = "screens:";
    GameStateStack* stack = GameStateStack::existing();
    for (size_t i = 0; stack && i < stack->size(); ++i) {
        IGameState* state = stack->at(i);
        text += " " + nameOf(*state);
        if (auto* map = dynamic_cast<CampaignMapScreen*>(state); map && map->currentMode())
            text += " [mode " + nameOf(*map->currentMode()) + "]";
    }
    return text;
}

// The run: the game, the input, the checks and what they found.
class Run {
public:
    explicit Run(const Options& options) : options(options), input(options.seed) {}

    int main();

    // For the crash handler.
    static inline Run* current = nullptr;
    void printReport(const std::string& verdict) const;

private:
    bool startGame();
    void stopGame();
    // Between two frames: the checks of the frame just made, then the next frame's input.
    bool betweenFrames();
    std::string checkFrame();
    void breakRuleOnPurpose();
    // After a save is written, the way back into its slot as a player takes it: the map's Exit,
    // the leave question's OK, the main menu's way to the slot's list, the slot (chosen, then
    // played); the ledger compares the world loaded with the one saved. Each step queues its
    // input after a person's pause; a screen off that way is left to the random input.
    void steerToSavedSlot();
    // The screen or card on top whose way out is Escape, watched as the frame's input presses it:
    // the fault when it stays after a few presses.
    std::string watchWayOut(const FrameInput& next);
    // Queues a click on a widget by its hit test; false when it shows nowhere.
    bool clickOn(const std::function<bool(float, float)>& hit);

    class Pump : public Kestra::MessagePump {
    public:
        explicit Pump(Run& run) : run(run) {}
        bool pumpMessages() override { return run.betweenFrames() && Kestra::pumpMessages(); }
        bool isActive() const override { return true; }

    private:
        Run& run;
    };

    Options options;
    InputMaker input;
    PlayerHands hands;
    WorldLedger ledger;
    // Made after the ledger: it passes every report on to it.
    Coverage coverage;
    PlayerIntent intent{input, coverage};
    FrameClock clock;
    std::unique_ptr<Game> game;
    uint64_t frame = 0;
    std::deque<std::string> lastInputs;
    std::string lastTop;
    std::string broken;
    std::string shownAtBreak;
    std::unique_ptr<Watchdog> watchdog;
    WayOutCheck wayOut;
    bool ruleBroken = false;
    int sessions = 0;
    // The slot being steered back into (-1: none), since which frame, and the saves and loads the
    // ledger had counted then.
    int loadBackSlot = -1;
    uint64_t loadBackSince = 0;
    int savesSeen = 0;
    int loadsSeen = 0;
    int loadBacksGivenUp = 0;
};

std::vector<std::string>& messageBoxes()
{
    static std::vector<std::string> boxes;
    return boxes;
}

void Run::printReport(const std::string& verdict) const
{
    if (!broken.empty() || verdict != "every invariant held") {
        std::printf("exerciser: broken at frame %llu of seed %u: %s\n", (unsigned long long)frame, options.seed,
                    verdict.c_str());
        std::printf("exerciser: %s\n", (shownAtBreak.empty() ? screensShown() : shownAtBreak).c_str());
        std::printf("exerciser: the last inputs, oldest first:\n");
        for (const std::string& line : lastInputs)
            std::printf("  %s\n", line.c_str());
        std::printf("exerciser: replay with --seed %u --frames %llu\n", options.seed, (unsigned long long)frame);
    }
    if (options.coverage)
        coverage.printTable();
    std::printf("exerciser: frames on top:");
    for (const auto& [name, count] : coverage.screens())
        std::printf(" %s %llu", name.c_str(), (unsigned long long)count);
    std::printf("\n");
    std::printf("exerciser: %d saves written, %d loaded back (%d saved again into the same bytes), %d ways back given up\n",
                ledger.savesWritten(), ledger.savesLoadedBack(), ledger.savesResavedSame(), loadBacksGivenUp);
    std::printf("exerciser: deals priced:");
    for (const auto& [deal, count] : ledger.goldBook().dealsChecked())
        std::printf(" %s %d;", deal.c_str(), count);
    std::printf(" battles checked against their result: %d; ways out by Escape seen: %d\n", ledger.battlesChecked(),
                wayOut.waysOutSeen());
    std::printf("exerciser: men's changes priced:");
    for (const auto& [kind, count] : ledger.menBook().checked())
        std::printf(" %s %d;", kind.c_str(), count);
    std::printf("\n");
    std::printf("exerciser: seed %u, %llu frames, %d turns ended, %d campaign battles (%d hot-seat), %d single "
                "battles, %d saves loaded back, %zu screens: %s\n",
                options.seed, (unsigned long long)frame, ledger.turnsEnded(), coverage.campaignBattles(),
                coverage.hotSeatBattles(), coverage.singleBattles(), ledger.savesLoadedBack(), coverage.screens().size(),
                verdict.c_str());
    std::fflush(stdout);
}

bool Run::startGame()
{
    game = std::make_unique<Game>();
    Kestra::getBase()->gameObject = game.get();
    game->init();
    if (game->initFailed)
        return false;
    // The game seeds its random numbers from the calendar at start-up: the seed (and the session,
    // when the game is started again after its Exit) takes their place.
    Kestra::GameRandom::seed(options.seed + uint32_t(sessions) * 7919u);
    ShuffleRandom::shared().seed(options.seed ^ (uint32_t(sessions) * 104729u));
    ++sessions;
    return true;
}

void Run::stopGame()
{
    if (!game)
        return;
    game->shutdown();
    Kestra::getBase()->gameObject = nullptr;
    game.reset();
}

std::string Run::checkFrame()
{
    if (!messageBoxes().empty())
        return "(v) a message box: " + messageBoxes().front();
    GameStateStack* stack = GameStateStack::existing();
    bool campaign = false, editing = false, whole = false;
    if (stack) {
        if (stack->size() > kMaxScreens)
            return "(v) " + std::to_string(stack->size()) + " screens on the stack";
        if (stack->current()) {
            coverage.lookAtFrame();
            const std::string name = Coverage::topName();
            if (options.verbose && name != lastTop)
                std::printf("frame %llu: %s on top\n", (unsigned long long)frame, name.c_str());
            lastTop = name;
        }
        for (size_t i = 0; i < stack->size(); ++i) {
            IGameState* state = stack->at(i);
            campaign = campaign || dynamic_cast<CampaignMapScreen*>(state);
            editing = editing || dynamic_cast<ArmiesManagementScreen*>(state);
            if (auto* map = dynamic_cast<CampaignMapScreen*>(state))
                whole = map != stack->current() || map->currentMode() == &map->defaultMode();
        }
    }
    if (RUSureDialog* dialog = RUSureDialog::existing(); dialog && dialog->requests().size() > kMaxCards)
        return "(v) " + std::to_string(dialog->requests().size()) + " cards queued";
    if (std::string twice = questionAskedTwice(); !twice.empty())
        return twice;
    return ledger.check(campaign, editing, whole);
}

void Run::breakRuleOnPurpose()
{
    // Once a campaign runs on its map: what a rule at fault would do.
    GameStateStack* stack = GameStateStack::existing();
    if (ruleBroken || !stack || !dynamic_cast<CampaignMapScreen*>(stack->current()))
        return;
    PlayersManager* players = PlayersManager::existing();
    Player* human = players ? players->humanAt(0) : nullptr;
    if (!human)
        return;
    if (options.breakRule == "units") {
        for (Army* army : human->armies())
            for (const auto& unit : army->units())
                if (UnitLite::isRealType(unit->type) && unit->men > 0) {
                    army->removeUnit(unit.get(), {.deleteIt = true, .notify = false});
                    ruleBroken = true;
                    std::printf("exerciser: frame %llu: a unit of tribe %d deleted without its report, on purpose\n",
                                (unsigned long long)frame, human->tribeKey().value);
                    return;
                }
    } else if (options.breakRule == "gold") {
        CitiesManager::instance()->playerCities(human->tribeKey().value).gold ^= 1;
        ruleBroken = true;
        std::printf("exerciser: frame %llu: the treasury of tribe %d changed without its rule, on purpose\n",
                    (unsigned long long)frame, human->tribeKey().value);
    }
}

bool Run::clickOn(const std::function<bool(float, float)>& hit)
{
    const std::optional<Point> p = pixelOn(hit, input.below(1 << 30));
    if (p)
        input.click(*p);
    return p.has_value();
}

void Run::steerToSavedSlot()
{
    // A save written, maybe on the way back to another: the way leads to the last one. Every save
    // from the Save menu is loaded back, an autosave one time in four (the way back costs the
    // turn's play), none while goals are still to reach.
    if (ledger.savesWritten() != savesSeen && !coverage.lastSaveFromMenu() &&
        (input.below(4) != 0 || !coverage.notReached(options.mustReach).empty()))
        savesSeen = ledger.savesWritten();
    if (ledger.savesWritten() != savesSeen) {
        savesSeen = ledger.savesWritten();
        if (loadBackSlot < 0)
            loadBackSince = frame;
        loadBackSlot = ledger.lastSlotWritten();
        loadsSeen = ledger.savesLoadedBack();
        if (options.verbose)
            std::printf("frame %llu: a save written to slot %d: the way back into it\n", (unsigned long long)frame,
                        loadBackSlot);
    }
    if (loadBackSlot < 0)
        return;
    const GameModeSettings* settings = GameModeSettings::instance();
    const int mode = settings ? settings->slot(uint8_t(loadBackSlot)).campaignMode : 0;
    const bool reachable = mode == GameModeSettings::kLargeCampaign || mode == GameModeSettings::kMultiCampaign;
    if (ledger.savesLoadedBack() != loadsSeen || !reachable || frame - loadBackSince > kLoadBackFrames) {
        if (ledger.savesLoadedBack() == loadsSeen) {
            ++loadBacksGivenUp;
            if (options.verbose)
                std::printf("frame %llu: the way back into slot %d given up\n", (unsigned long long)frame, loadBackSlot);
        }
        loadBackSlot = -1;
        return;
    }
    GameStateStack* stack = GameStateStack::existing();
    IGameState* top = stack ? stack->current() : nullptr;
    if (!top)
        return;
    const auto tex = [](TexButton& b) { return [&b](float x, float y) { return b.hitTest(x, y); }; };
    const auto menu = [](MenuButton* b) {
        return [b](float x, float y) { return b && b->hitTest(x, y); };
    };
    RUSureDialog* dialog = RUSureDialog::existing();
    const bool card = dialog && dialog->shown;
    if (!card && !dynamic_cast<CampaignMapScreen*>(top) && !dynamic_cast<MainMenuScreen*>(top) &&
        !dynamic_cast<MultiCampaignSelectionScreen*>(top) && !dynamic_cast<SlotSelectionScreen*>(top))
        return;
    input.pause(20 + input.below(20));
    if (card) {
        // The leave question (or a card on the way): its OK.
        input.press(XK_Return);
    } else if (auto* map = dynamic_cast<CampaignMapScreen*>(top)) {
        if (map->currentMode() && map->currentMode() != &map->defaultMode())
            input.press(XK_Escape);
        else if (map->panels())
            clickOn(tex(map->panels()->menu().button(kMapExitButton)));
    } else if (auto* main = dynamic_cast<MainMenuScreen*>(top)) {
        clickOn(menu(main->button(mode == GameModeSettings::kLargeCampaign ? 0 : 1)));
    } else if (auto* two = dynamic_cast<MultiCampaignSelectionScreen*>(top)) {
        if (mode == GameModeSettings::kMultiCampaign)
            clickOn(menu(two->button(1)));
        else
            input.press(XK_Escape);
    } else if (auto* slots = dynamic_cast<SlotSelectionScreen*>(top)) {
        if (slots->mode() != mode)
            input.press(XK_Escape);
        else if (slots->loadState() == SlotSelectionScreen::Idle)
            clickOn(menu(slots->button(loadBackSlot)));
    }
}

std::string Run::watchWayOut(const FrameInput& next)
{
    GameStateStack* stack = GameStateStack::existing();
    IGameState* top = stack ? stack->current() : nullptr;
    RUSureDialog* dialog = RUSureDialog::existing();
    const RUSureDialogRequest* request =
        dialog && dialog->shown && !dialog->requests().empty() ? &dialog->requests().front() : nullptr;
    const bool escape = std::any_of(next.strokes.begin(), next.strokes.end(), [](const Stroke& s) {
        return s.kind == Stroke::KeyDown && s.code == long(XK_Escape);
    });
    if (request) {
        const auto* text = dynamic_cast<const BasicTextCard*>(request->card.get());
        if (!text || !(request->mode == RUSureDialogRequest::OkOnly || request->cancelAction == InputAction::Escape))
            return wayOut.look(nullptr, "", escape);
        std::string name;
        for (wchar_t c : text->text())
            name += c < 128 && c != '\n' ? char(c) : ' ';
        return wayOut.look(request->card.get(), "the card \"" + name + "\"", escape);
    }
    const ContextMenuManager* menus = ContextMenuManager::existing();
    const auto* diplomacy = dynamic_cast<DiplomacyScreen*>(top);
    const bool over = (menus && menus->isOpen()) ||
                      (diplomacy && diplomacy->tributePanel() && diplomacy->tributePanel()->isOpen());
    if (!top || over ||
        !(diplomacy || dynamic_cast<ArmiesSpyScreen*>(top) || dynamic_cast<CreditsScreen*>(top) ||
          dynamic_cast<CityScreen*>(top) || dynamic_cast<SlotSelectionScreen*>(top) ||
          dynamic_cast<MultiCampaignSelectionScreen*>(top)))
        return wayOut.look(nullptr, "", escape);
    return wayOut.look(top, nameOf(*top), escape);
}

bool Run::betweenFrames()
{
    watchdog->frameEnds();
    watchdog->parkIfTaken();
    if (Watchdog::terminated()) {
        broken = "(v) stopped by SIGTERM at frame " + std::to_string(frame) + ", every invariant held until then";
        shownAtBreak = screensShown();
        return false;
    }
    if (frame > 0) {
        if (std::string fault = checkFrame(); !fault.empty()) {
            broken = fault;
            shownAtBreak = screensShown();
            return false;
        }
    }
    if (frame >= options.frames || !game->isRunning())
        return false;
    // Two runs of a seed compare these lines: the same world at the same frames.
    if (options.verbose && frame % 250 == 0)
        std::printf("frame %llu: world %016llx\n", (unsigned long long)frame,
                    (unsigned long long)WorldLedger::worldHash());
    if (!options.breakRule.empty())
        breakRuleOnPurpose();
    ++frame;
    if (input.idle())
        steerToSavedSlot();
    if (input.idle())
        intent.plan();
    const FrameInput next = input.next(targetsOnScreen(uint32_t(frame * 2654435761u)));
    if (!next.text.empty()) {
        lastInputs.push_back("frame " + std::to_string(frame) + ": " + next.text);
        if (lastInputs.size() > kInputsKept)
            lastInputs.pop_front();
        if (options.verbose)
            std::printf("%s\n", lastInputs.back().c_str());
    }
    if (std::string stuck = watchWayOut(next); !stuck.empty()) {
        broken = stuck;
        shownAtBreak = screensShown();
        return false;
    }
    hands.make(next.strokes);
    clock.advance();
    watchdog->frameBegins(frame);
    return true;
}

int Run::main()
{
    Kestra::Platform::setMessageBoxSink(
        [](const std::string& caption, const std::string& text) { messageBoxes().push_back(caption + ": " + text); });
    Kestra::Base* base = Kestra::getBase();
    const bool created = base->creator->create();
    base->initialised = true;
    if (!created || !base->renderer) {
        std::printf("exerciser: no window or OpenGL context (is DISPLAY set?)\n");
        return 2;
    }
    // SDL took SIGTERM for its own quit event; the run takes it back for its verdict.
    Watchdog::takeTermination();
    watchdog = std::make_unique<Watchdog>(options.frameMs, [this](const std::string& verdict) { printReport(verdict); });
    auto& timer = Kestra::Detail::ownedServices().timer;
    timer = std::make_unique<Kestra::Timer>(clock);
    // The time a card has been shown is counted in the same frames.
    Kestra::Platform::setPresentationClock(clock);
    base->timer = timer.get();
    auto* renderer = static_cast<Kestra::RendererWin*>(base->renderer);
    renderer->setFramePacing(false);
    renderer->setDisplayMode(1024, 768, false);

    // The game's folder is a fresh one of its own, with the launcher's file in it.
    std::string folder = (std::filesystem::temp_directory_path() / "meridan-exerciser.XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        std::printf("exerciser: no temporary folder\n");
        return 2;
    }
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    bool written = false;
    TestSupport::writeLauncherIni(folder + TestSupport::kSettingsSubfolder, written, TestSupport::launcherIniText(false, true));

    current = this;
    intent.aimAt(options.mustReach);
    ledger.setContext(screensShown);
    ledger.setCurrentPlayer([] {
        GameStateStack* stack = GameStateStack::existing();
        for (size_t i = 0; stack && i < stack->size(); ++i)
            if (auto* map = dynamic_cast<CampaignMapScreen*>(stack->at(i)); map && map->turns().currentPlayer())
                return int(map->turns().currentPlayer()->id());
        return -1;
    });
    const auto onCrash = [](int signal) {
        if (Run* run = Run::current)
            run->printReport(std::string("(v) the game crashed (signal ") + std::to_string(signal) + ")");
        std::_Exit(3);
    };
    for (int signal : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL})
        std::signal(signal, onCrash);

    // The window is shown and has the pointer and the keyboard before any input: the window
    // system's own first events come before the exerciser's.
    if (const std::string fault = hands.reach(Kestra::Platform::display().window()); !fault.empty()) {
        std::printf("exerciser: %s\n", fault.c_str());
        std::filesystem::remove_all(folder);
        return 2;
    }
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    int code = 0;
    while (frame < options.frames && broken.empty()) {
        if (!startGame()) {
            broken = "(v) the game did not start";
            break;
        }
        Pump pump(*this);
        Kestra::runMainLoop(*game, pump);
        const bool quit = !game->isRunning();
        stopGame();
        if (!broken.empty() || !quit)
            break;
        // The player chose Exit: the game starts again, as a player would start it.
        lastInputs.push_back("frame " + std::to_string(frame) + ": the game ended and starts again");
    }
    if (const std::string missing = coverage.notReached(options.mustReach); broken.empty() && !missing.empty())
        broken = "the run did not reach " + missing;
    printReport(broken.empty() ? "every invariant held" : broken);
    code = broken.empty() ? 0 : 1;
    current = nullptr;
    std::filesystem::remove_all(folder);
    base->deleter->destroy();
    return code;
}

int usage()
{
    std::printf("usage: meridan-exerciser --seed N --frames M [--frame-ms MS] [--break units|gold] [--verbose] [--coverage]\n"
                "       [--must-reach GOAL,...]\n"
                "Plays the game with random input from the seed for M frames and checks the world after each.\n"
                "With --must-reach the play leans toward each goal until it is reached, and the run fails when one\n"
                "is not; the goals: %s\n",
                Coverage::kGoals);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seed" && hasValue)
            options.seed = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--frames" && hasValue)
            options.frames = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--frame-ms" && hasValue)
            options.frameMs = std::atoi(argv[++i]);
        else if (arg == "--break" && hasValue)
            options.breakRule = argv[++i];
        else if (arg == "--verbose")
            options.verbose = true;
        else if (arg == "--coverage")
            options.coverage = true;
        else if (arg == "--must-reach" && hasValue)
            options.mustReach = argv[++i];
        else
            return usage();
    }
    if (!options.breakRule.empty() && options.breakRule != "units" && options.breakRule != "gold")
        return usage();
    if (!Coverage::knownGoals(options.mustReach))
        return usage();
    // Software drawing and silent sound unless the caller chose otherwise.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Run run(options);
    return run.main();
}
