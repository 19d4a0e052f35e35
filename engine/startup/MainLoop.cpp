// The main loop and the program's body.
#include "engine/startup/MainLoop.h"

#include "engine/base/Base.h"
#include "engine/base/IGame.h"
#include "engine/base/Timer.h"
#include "engine/core/GameRandom.h"
#include "engine/gui/GUIMessageBox.h"
#include "engine/input/InputManager.h"
#include "engine/platform/RunLog.h"
#include "engine/platform/WindowShell.h"
#include "engine/render/Renderer.h"
#include "engine/startup/BaseCreator.h"

#include <ctime>

namespace Kestra {

namespace {
class WindowPump final : public MessagePump {
public:
    bool pumpMessages() override { return Kestra::pumpMessages(); }
    bool isActive() const override { return windowState().active; }
};
}  // namespace

MessagePump& windowMessagePump()
{
    static WindowPump pump;
    return pump;
}

void runMainLoop(IGame& game, MessagePump& pump)
{
    Base* base = getBase();
    while (pump.pumpMessages() && game.isRunning()) {
        if (!pump.isActive())
            continue;
        base->timer->update();
        if (base->input)
            base->input->update();
        game.update();
        base->renderer->inFrame = true;
        base->renderer->beginFrame();
        game.render();
        // The engine's message box draws over whatever the game drew.
        GUIMessageBoxSingleton::instance()->update();
        base->renderer->endFrame();
    }
}

int runGame(IGame* game, MessagePump& pump)
{
    Base* base = getBase();
    base->gameObject = game;
    game->init();
    runMainLoop(*game, pump);
    game->shutdown();
    const int code = game->getExitCode();
    delete game;
    base->gameObject = nullptr;
    return code;
}

int runProgram(IGame* (*makeGame)())
{
    // The main thread is not pinned to one processor: on Linux every thread it starts afterwards
    // (OpenAL's mixer, the stream worker, the software renderer's) would inherit the pin and share
    // that one processor, and the monotonic clock the timer reads agrees across processors.
    Base* base = getBase();
    if (!base->initialised) {
        const bool created = base->creator->create();
        // Marked even on failure, so the deleter tears down what was made.
        base->initialised = true;
        if (!created) {
            base->deleter->destroy();
            return 1;
        }
    }
    // SDL's handlers of SIGTERM and SIGINT (a quit asked) are in place: the run's log notes them first.
    Platform::watchEndingSignals();
    GameRandom::seed(static_cast<uint32_t>(std::time(nullptr)));
    const int code = runGame(makeGame(), windowMessagePump());
    base->deleter->destroy();
    return code;
}

}  // namespace Kestra
