// The development entry to the campaign map (not shipped): the game started as the game's own
// program starts it, then a new campaign of the type named by the only argument (9,
// VictoryofDefeated, when none) pushed over its first screen: session 0, mode 1, slot 0, normal
// difficulty.
#include "engine/startup/MainLoop.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/Game.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int campaignType = 9;

class CampaignDevGame : public Game {
public:
    void init() override
    {
        Game::init();
        if (initFailed)
            return;
        GameModeSettings* settings = GameModeSettings::instance();
        settings->setSessionKind(0);
        settings->setCampaignId(campaignType);
        settings->setCampaignMode(1);
        settings->setCurrentSlot(0);
        settings->setDifficulty(1);
        GameStateStack::instance()->push(new CampaignMapScreen(GameData::campaignName(campaignType), false));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        char* end = nullptr;
        const long type = std::strtol(argv[1], &end, 10);
        if (*end != '\0' || GameData::campaignName(int(type)).empty()) {
            std::fprintf(stderr, "usage: campaign_dev [CAMPAIGN_TYPE]  (0 to %d; 9 when none)\n",
                         GameData::kCampaignTypeCount - 1);
            return 2;
        }
        campaignType = int(type);
    }
    return Kestra::runProgram([]() -> Kestra::IGame* { return new CampaignDevGame(); });
}
