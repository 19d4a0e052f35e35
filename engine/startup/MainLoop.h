// The program's body: engine start-up, the game's life around the main loop, and teardown.
#pragma once

namespace Kestra {

class IGame;

// Where the loop takes its messages and the window's active flag from.
class MessagePump {
public:
    virtual ~MessagePump() = default;
    // Handles waiting messages; false once the window is gone.
    virtual bool pumpMessages() = 0;
    // False while the window is minimised: the loop neither updates nor draws.
    virtual bool isActive() const = 0;
};

// The window shell's pump.
MessagePump& windowMessagePump();

// Each pass: messages, then (while the window is active) timer, input, the game's update and
// its render between the renderer's begin and end of frame.
void runMainLoop(IGame& game, MessagePump& pump);

// Stores the game in the engine record, runs init, the loop and shutdown, then deletes it.
// Returns the game's exit code.
int runGame(IGame* game, MessagePump& pump);

// The whole program: start-up, seeding of the random generator, the game made by makeGame,
// and the engine's teardown. Non-zero when start-up failed.
int runProgram(IGame* (*makeGame)());

}  // namespace Kestra
