// The main loop with a scripted message pump, a recording game and recording services.
#include "tests/support/NullRenderer.h"

#include "engine/base/Base.h"
#include "engine/base/IGame.h"
#include "engine/base/Timer.h"
#include "engine/input/InputManager.h"
#include "engine/startup/MainLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The pump, game, input, renderer and clock all append to this one list, so a comparison checks
// their order relative to each other and not just the number of calls.
std::vector<std::string> log;

// One scripted turn: running is what pumpMessages() returns, active is what isActive() reports
// until the next pump.
struct Pass {
    bool running;
    bool active;
};

class ScriptedPump : public Kestra::MessagePump {
public:
    explicit ScriptedPump(std::vector<Pass> passes) : passes(std::move(passes)) {}
    bool pumpMessages() override
    {
        log.push_back("pump");
        // Once the script is used up each further pump reports a closed window, so a loop that
        // runs on still ends.
        current = next < passes.size() ? passes[next++] : Pass{false, true};
        return current.running;
    }
    bool isActive() const override { return current.active; }

private:
    std::vector<Pass> passes;
    size_t next = 0;
    Pass current{true, true};
};

class RecordingGame : public Kestra::IGame {
public:
    // The default of -1 means no quitting, because the update count starts at 1 and goes up. The
    // deleted flag lives outside the object so that a test can read it after the game is gone.
    explicit RecordingGame(int quitOnUpdate = -1, bool* deleted = nullptr) : quitOnUpdate(quitOnUpdate), deleted(deleted) {}
    ~RecordingGame() override
    {
        if (deleted)
            *deleted = true;
    }
    void init() override { log.push_back("init"); }
    void shutdown() override { log.push_back("shutdown"); }
    void update() override
    {
        log.push_back("update");
        // Counts before comparing, so a value of 2 quits with code 7 during the second update.
        if (++updates == quitOnUpdate)
            quit(7);
    }
    void render() override { log.push_back("render"); }

private:
    int quitOnUpdate;
    int updates = 0;
    bool* deleted;
};

class RecordingInput : public Kestra::InputManager {
public:
    void update() override { log.push_back("input"); }
};

class RecordingRenderer : public NullRenderer {
public:
    // Records whether inFrame is already set when the frame begins. The expected frame needs it to
    // be.
    void beginFrame() override { log.push_back(inFrame ? "begin(in frame)" : "begin"); }
    void present() override { log.push_back("present"); }
};

class FakeClock : public Kestra::Platform::Clock {
public:
    uint64_t counterFrequency() const override { return 1000; }
    uint64_t counter() const override
    {
        // Each counter read leaves an entry, and the expected frame holds a single "timer", so a
        // second read in one pass would fail the comparison.
        log.push_back("timer");
        return 0;
    }
    uint32_t tickCount() const override { return 0; }
};

class MainLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        log.clear();
        base = Kestra::getBase();
        // The record borrows pointers to fixture members. TearDown() sets them to null so that it
        // doesn't keep pointers to destroyed objects.
        base->input = &input;
        base->renderer = &renderer;
        base->timer = &timer;
    }
    void TearDown() override
    {
        base->input = nullptr;
        base->renderer = nullptr;
        base->timer = nullptr;
    }

    Kestra::Base* base = nullptr;
    RecordingInput input;
    RecordingRenderer renderer;
    // Declared before the timer, which is built from it, so it is constructed first and destroyed
    // last.
    FakeClock clock;
    Kestra::Timer timer{clock};
};

// The entries of one complete active pass after its pump, in the required order.
const std::vector<std::string> frame = {"timer", "input", "update", "begin(in frame)", "render", "present"};

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(MainLoop, MinimisedPassesDoNothingButPump)
{
    log.clear();
    // Passes two and three are minimised and leave only their pump. With the pump of the fourth
    // pass that makes three in a row before the second frame, and the fifth pump finds the script
    // used up and ends the loop.
    ScriptedPump pump({{true, true}, {true, false}, {true, false}, {true, true}});
    RecordingGame game;
    Kestra::runMainLoop(game, pump);
    EXPECT_EQ(log, concat({{"pump"}, frame, {"pump", "pump", "pump"}, frame, {"pump"}}));
    EXPECT_FALSE(renderer.inFrame);
}

TEST_F(MainLoop, QuitDuringUpdateStillRendersThatFrame)
{
    log.clear();
    ScriptedPump pump({{true, true}, {true, true}, {true, true}, {true, true}});
    // Quits in the second update, yet that frame still runs to "present". One more pump follows,
    // and then the loop ends although the script has running passes left.
    RecordingGame game(2);
    Kestra::runMainLoop(game, pump);
    EXPECT_EQ(log, concat({{"pump"}, frame, {"pump"}, frame, {"pump"}}));
    EXPECT_EQ(game.getExitCode(), 7);
}

TEST_F(MainLoop, ClosingTheWindowShutsTheGameDownOnce)
{
    log.clear();
    bool deleted = false;
    ScriptedPump pump({{true, true}, {false, true}});
    // runGame() deletes the game it is given, as the flag shows, so the test must not touch the
    // object afterwards. The closing pump leads straight to shutdown with no frame in between.
    const int code = Kestra::runGame(new RecordingGame(-1, &deleted), pump);
    EXPECT_EQ(log, concat({{"init", "pump"}, frame, {"pump", "shutdown"}}));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(base->gameObject, nullptr);
    EXPECT_EQ(code, 0);
}

TEST_F(MainLoop, GameStoredInTheRecordDuringItsLife)
{
    class Probe : public Kestra::IGame {
    public:
        void init() override { seenInInit = Kestra::getBase()->gameObject == this; }
        void update() override { quit(3); }
        bool seenInInit = false;
    };
    auto* probe = new Probe();
    bool seen = false;
    // Copies the probe's flag out on each pump, while the probe is still alive. Reading it after
    // runGame() would touch a deleted object.
    struct Check : Kestra::MessagePump {
        Probe* p;
        bool* seen;
        bool pumpMessages() override
        {
            *seen = p->seenInInit;
            // The window stays open throughout, so only quit(3) from the probe's update can end
            // the loop.
            return true;
        }
        bool isActive() const override { return true; }
    } pump;
    pump.p = probe;
    pump.seen = &seen;
    EXPECT_EQ(Kestra::runGame(probe, pump), 3);
    EXPECT_TRUE(seen);
}

}  // namespace
