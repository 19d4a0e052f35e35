// The world tests' ground with the strategic AI listening, as the game has it once started: its
// observer and its maker of computer players registered, and a fresh AI for every test.
#pragma once
#include "game/ai/AIManager.h"
#include "game/ui/RUSureDialog.h"
#include "tests/game/world/WorldFixture.h"

namespace WorldTest {

// The AI deleted, then the world's services and the dialog (which the world's own tests never
// bring up).
inline void destroyServicesAndAI()
{
    AIManager::destroy();
    destroyServices();
    RUSureDialog::destroy();
}

// A base put before the world's fixture: the AI registers before the fixture adds its players
// (so they are the AI's computer players), and goes when the test ends.
class WithTheAI {
protected:
    WithTheAI()
    {
        AIManager::destroy();
        AIManager::observeWorld();
    }
    ~WithTheAI() { AIManager::destroy(); }
};

// The world's fixture with the AI listening.
class AIWorldFixture : protected WithTheAI, public WorldFixture {};

}  // namespace WorldTest
