// The game-state stack.
#include "game/framework/GameStateStack.h"

#include "engine/platform/LogSink.h"
#include "game/framework/GInputManager.h"
#include "game/framework/TransitionOverlay.h"
#include "game/framework/TurnTimer.h"

#include <algorithm>
#include <vector>

namespace {

// Turns requests to change the screens into queued changes and carries them out one at a time. The
// public calls hand a Change to request, which runs the queue at once unless a hold is open or
// another change is running; runWaiting then passes each change to the matching do-method. Pushes
// and pops wrap the switch of screens in listener, turn timer, overlay and input steps, while a
// clear skips them. The listeners sit in one function-local list shared by all stacks and made on
// first use, so they can register before any stack exists.
std::vector<StackListener*>& listeners()
{
    static std::vector<StackListener*> registered;
    return registered;
}

}  // namespace

void GameStateStack::addListener(StackListener* listener)
{
    std::vector<StackListener*>& all = listeners();
    // Null and repeated listeners are dropped, so a listener hears of each change once.
    if (listener && std::find(all.begin(), all.end(), listener) == all.end())
        all.push_back(listener);
}

void GameStateStack::removeListener(StackListener* listener)
{
    // Erasing one that is not registered does nothing. The list holds bare pointers, so a listener
    // must be removed before it is deleted.
    std::erase(listeners(), listener);
}

void GameStateStack::tellChangeBegins()
{
    // The loop walks the shared list itself, so a listener must not add or remove listeners from
    // inside this call.
    for (StackListener* listener : listeners())
        listener->stackChangeBegins();
}

void GameStateStack::tellChangeEnds()
{
    for (StackListener* listener : listeners())
        listener->stackChangeEnds();
}

bool GameStateStack::timerHeld()
{
    // One holding listener is enough to keep the timer paused; with no listeners the answer is
    // false.
    const std::vector<StackListener*>& all = listeners();
    return std::any_of(all.begin(), all.end(), [](const StackListener* listener) { return listener->holdsTurnTimer(); });
}

GameStateStack::~GameStateStack()
{
    // States of pushes that never ran were never created: they are only deleted.
    for (const Change& change : waiting)
        if (change.kind == Change::Push)
            delete change.state;
    // Emptied here so that the second loop below does not delete the same states again.
    waiting.clear();
    // This hold is never released: changes asked for by a leave or destroy during doClear stay in
    // the queue instead of running on a dying stack, and the loop after it deletes the states they
    // would have pushed.
    ++holds;
    doClear();
    for (const Change& change : waiting)
        if (change.kind == Change::Push)
            delete change.state;
}

void GameStateStack::push(IGameState* state)
{
    if (!state) {
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error, "A null screen cannot be pushed\n");
        return;
    }
    // From here the queue holds the state, and its create has not been called until doPush runs.
    request({Change::Push, state, 0});
}

void GameStateStack::pop(uint8_t n)
{
    request({Change::Pop, nullptr, n});
}

void GameStateStack::popTo(const IGameState* state)
{
    // The target is looked up when the change runs, not now. It is only compared by address, so a
    // state deleted in the meantime is not dereferenced.
    request({Change::PopTo, nullptr, 0, state});
}

void GameStateStack::clear()
{
    request({Change::Clear, nullptr, 0});
}

void GameStateStack::request(const Change& change)
{
    waiting.push_back(change);
    // While a change is running the new one is left in the queue, and the loop in runWaiting picks
    // it up after the current one finishes.
    if (holds == 0 && !running)
        runWaiting();
}

void GameStateStack::release()
{
    // Holds nest: with two open, the first release brings the count from 2 to 1 and runs nothing,
    // the second brings it to 0 and runs the queue.
    if (--holds == 0 && !running)
        runWaiting();
}

void GameStateStack::runWaiting()
{
    running = true;
    // The hold count is tested again before every change, so a hold still open after one change
    // stops the rest.
    while (holds == 0 && !waiting.empty()) {
        // Copied and taken off the queue before it runs, since carrying it out may append further
        // changes to the same queue.
        const Change change = waiting.front();
        waiting.pop_front();
        carryOut(change);
    }
    running = false;
}

void GameStateStack::carryOut(const Change& change)
{
    switch (change.kind) {
    case Change::Push:
        doPush(change.state);
        break;
    case Change::Pop:
        doPop(change.count);
        break;
    case Change::PopTo:
        doPopTo(change.target);
        break;
    case Change::Clear:
        doClear();
        break;
    }
}

bool GameStateStack::hasTurnTimer() const
{
    return turnTimer && turnTimer->hasTurnTimer();
}

void GameStateStack::doPush(IGameState* state)
{
    tellChangeBegins();
    if (hasTurnTimer())
        turnTimer->pauseTurnTimer();
    TransitionOverlay::instance()->setBusy(true);
    if (!states.empty())
        states.back()->leave();
    // Lifted before create and enter, so a lock that either of them sets stays in force.
    inputLocked_ = false;
    // On the stack before its create runs, so current() already returns the new state there and in
    // enter.
    states.push_back(state);
    state->create();
    state->enter();
    // Tested after create and enter, because the new state may set keepTimerPaused in them. doPop
    // does not consult that flag.
    if (hasTurnTimer() && !timerHeld() && !keepTimerPaused)
        turnTimer->resumeTurnTimer();
    TransitionOverlay::instance()->setBusy(false);
    tellChangeEnds();
    GInputManager::instance()->setCursor(GInputManager::kDefaultCursorFrame);
    GInputManager::instance()->showingSomethingNew();
}

void GameStateStack::doPop(uint8_t n)
{
    if (states.empty()) {
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error, "No screen to pop\n");
        return;
    }
    // With 3 states, a pop of 5 is cut to 2 and the bottom one stays. With a single state, a pop
    // of 1 becomes 0, which leaves and enters that state again. The cast fits, as the size here is
    // at most n.
    if (n >= states.size()) {
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error,
                               "Popping %u of %zu screens would leave none: %zu popped\n", unsigned(n),
                               states.size(), states.size() - 1);
        n = uint8_t(states.size() - 1);
    }
    tellChangeBegins();
    if (hasTurnTimer())
        turnTimer->pauseTurnTimer();
    TransitionOverlay::instance()->setBusy(true);
    // Only the top is left: the states under it had their leave when something was pushed over
    // them.
    states.back()->leave();
    for (uint8_t i = 0; i < n; ++i) {
        IGameState* state = states.back();
        // Taken off first, so current() no longer returns the state while its destroy runs.
        states.pop_back();
        destroyState(state);
    }
    tellChangeEnds();
    GInputManager::instance()->setCursor(GInputManager::kDefaultCursorFrame);
    GInputManager::instance()->showingSomethingNew();
    // Lifted before the enter below, so the uncovered screen can lock the input again for itself.
    inputLocked_ = false;
    if (!states.empty())
        states.back()->enter();
    if (hasTurnTimer() && !timerHeld())
        turnTimer->resumeTurnTimer();
    TransitionOverlay::instance()->setBusy(false);
}

void GameStateStack::doPopTo(const IGameState* state)
{
    const auto at = std::find(states.begin(), states.end(), state);
    if (!state || at == states.end()) {
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error, "The screen to pop back to is not on the stack\n");
        return;
    }
    // Counts the states above the target: with 4 states and the target at index 1, end minus at is
    // 3, less one gives 2 to pop. A target already on top gives 0.
    doPop(uint8_t(states.end() - at - 1));
}

void GameStateStack::destroyState(IGameState* state)
{
    // Forgotten before the delete, so marked() does not hand out a dangling pointer.
    if (state == marked_)
        marked_ = nullptr;
    state->destroy();
    delete state;
}

void GameStateStack::doClear()
{
    if (!states.empty())
        states.back()->leave();
    while (!states.empty()) {
        IGameState* state = states.back();
        states.pop_back();
        destroyState(state);
    }
    // Swapping with an empty deque also gives back the storage that the old one held.
    std::deque<IGameState*>().swap(states);
}
