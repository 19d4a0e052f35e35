// The screen interface: every screen of the game is a state on the game-state stack.
#pragma once

// The stack calls create once after the push, enter after it and again whenever the states above
// are popped, leave before a state is pushed over it and before it is popped, destroy once before
// deleting it. Only the top state gets handleInput, render and update, once a frame.
class IGameState {
public:
    virtual void create() = 0;
    virtual void destroy() = 0;
    virtual void enter() = 0;
    virtual void leave() = 0;
    virtual void handleInput() = 0;
    virtual void render() = 0;
    virtual void update() = 0;
    virtual ~IGameState() = default;
};
