// The game program's entry point.
#include "engine/startup/MainLoop.h"
#include "game/app/Game.h"

int main()
{
    return Kestra::runProgram([]() -> Kestra::IGame* { return new Game(); });
}
