// A shipped campaign loaded without a window and played by computer players only, through the all-computer simulator: a seeded opening of relations, whole AI turns through the map's turn loop and a hash of the state they leave.
#pragma once
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/GameModeSettings.h"
#include "game/world/ArmiesManager.h"
#include "game/world/CampaignRules.h"
#include "game/world/CitiesManager.h"
#include "game/world/PlayersManager.h"
#include "tests/support/CampaignSimulator.h"

#include <string>

namespace AITest {

class ComputerCampaign : public Simulation::CampaignSimulator {
public:
    // A new game of the campaign from the seed, every pair of nations opening at an attitude
    // drawn in -50..30 (at war below -33).
    bool load(int type, uint32_t seed, std::string& error, bool cooperative = false)
    {
        Simulation::Options options;
        options.campaignType = type;
        options.seed = seed;
        options.cooperative = cooperative;
        return start(options, error);
    }
    void unload() { stop(); }
};

}  // namespace AITest
