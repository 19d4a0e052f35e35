// The turn timer as the game-state stack sees it: paused over every screen change.
#pragma once

// The game-mode settings keep the running campaign's turn timer; the stack reaches it through
// this interface so that it needs nothing else of them.
class ITurnTimer {
public:
    virtual ~ITurnTimer() = default;
    // True while the running game has a turn time limit.
    virtual bool hasTurnTimer() const = 0;
    virtual void pauseTurnTimer() = 0;
    virtual void resumeTurnTimer() = 0;
};
