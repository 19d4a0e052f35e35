// The game-state stack: the screens of the game, the top one live, changed only by push and pop.
#pragma once
#include "engine/core/Singleton.h"
#include "game/framework/IGameState.h"

#include <cstddef>
#include <cstdint>
#include <deque>

class ITurnTimer;

// What the stack tells the services around the screens over each push and pop (the bottom bar
// hides and shows again; a shown card keeps the turn timer paused). They register with
// GameStateStack::addListener; the game registers its own when it is made.
class StackListener {
public:
    virtual ~StackListener() = default;
    // A push or pop begins: before the old top leaves.
    virtual void stackChangeBegins() {}
    // The screens have changed: after the new state's enter on a push, before the new top's enter
    // on a pop.
    virtual void stackChangeEnds() {}
    // While true, a push or pop leaves the turn timer paused.
    virtual bool holdsTurnTimer() const { return false; }
};

// The stack owns its states: whoever pushes one makes it with new, the stack deletes it when it
// is popped or cleared. Every push and pop tells its listeners (the bottom bar hides and shows
// again), pauses the turn timer and resumes it, marks the transition overlay busy meanwhile,
// resets the cursor to frame 10 and lifts the input lock before the new top enters. The new top
// is something new on the screen: input made before its first frame was presented does not reach
// it (GInputManager::showingSomethingNew).
//
// Changes asked for while changes are held (by Game::update and Game::render, through
// HeldChanges) wait until the hold ends and then run in the order asked; outside a hold they run
// at once. A change asked for while another runs (from a state's create, enter, leave or destroy)
// waits for it. So a screen that pops itself from its update, its input handling or a callback
// is deleted only after that call has returned.
class GameStateStack : public Kestra::Singleton<GameStateStack> {
public:
    // Holds the stack's changes while it lives.
    class HeldChanges {
    public:
        explicit HeldChanges(GameStateStack& stack) : stack(stack) { ++stack.holds; }
        ~HeldChanges() { stack.release(); }
        HeldChanges(const HeldChanges&) = delete;
        HeldChanges& operator=(const HeldChanges&) = delete;

    private:
        GameStateStack& stack;
    };

    // Clears what is left (without the bar, timer, overlay and cursor steps) and deletes the
    // states of pushes that never ran.
    ~GameStateStack();

    // The old top's leave, then the new state's create and enter. A null state is refused.
    void push(IGameState* state);
    // The top's leave, then destroy and delete for each of the n top states, then the new top's
    // enter. The stack is never emptied: n is cut to one less than the number of states.
    void pop(uint8_t n);
    // As pop for every state above the given one, which becomes the top. Nothing (logged) when
    // the state is not on the stack; a top state is left and entered again, as pop(0).
    void popTo(const IGameState* state);
    // The top's leave, then destroy and delete of every state from the top down; no bar, timer,
    // overlay or cursor step. Only the game's shutdown clears the stack.
    void clear();

    // Listeners are told of every push and pop from now on, in the order they registered, by
    // whichever stack is made; one registered already is not added again.
    static void addListener(StackListener* listener);
    static void removeListener(StackListener* listener);

    // The screen that leaving a game returns to (the main menu marks itself); null when none is
    // marked or the marked one has been deleted.
    void mark(const IGameState* state) { marked_ = state; }
    const IGameState* marked() const { return marked_; }

    // The top state, or null when the stack is empty.
    IGameState* current() const { return states.empty() ? nullptr : states.back(); }
    size_t size() const { return states.size(); }
    // The state at that depth from the bottom (0), or null past the top.
    IGameState* at(size_t index) const { return index < states.size() ? states[index] : nullptr; }
    bool empty() const { return states.empty(); }
    // True while changes wait for a hold to end.
    bool changesWaiting() const { return !waiting.empty(); }

    // While true, a push leaves the turn timer paused (screens that must stop it set it in their
    // create and clear it in their destroy).
    bool keepTimerPaused = false;
    // The running game's turn timer; none while null.
    ITurnTimer* turnTimer = nullptr;

    // While locked, the frame passes no input to the context menu, the bottom bar or the top
    // screen (the card dialog still gets it). Battle and campaign-map code lock it while the
    // player must wait. The lock belongs to the screen on top: every push and pop lifts it before
    // the new top enters, and a screen that must keep the player waiting locks it again there (the
    // campaign map in a computer's turn), so no screen left behind can lock out the one it
    // uncovers.
    bool inputLocked() const { return inputLocked_; }
    void lockInput(bool locked) { inputLocked_ = locked; }

private:
    struct Change {
        enum Kind { Push, Pop, PopTo, Clear } kind;
        IGameState* state;
        uint8_t count;
        // The state PopTo pops back to.
        const IGameState* target = nullptr;
    };

    void request(const Change& change);
    void release();
    void runWaiting();
    void carryOut(const Change& change);
    void doPush(IGameState* state);
    void doPop(uint8_t n);
    void doPopTo(const IGameState* state);
    // Destroys and deletes the state, forgetting it when it is the marked one.
    void destroyState(IGameState* state);
    void doClear();
    bool hasTurnTimer() const;
    static void tellChangeBegins();
    static void tellChangeEnds();
    static bool timerHeld();

    std::deque<IGameState*> states;
    std::deque<Change> waiting;
    int holds = 0;
    bool running = false;
    bool inputLocked_ = false;
    const IGameState* marked_ = nullptr;
};
