// Campaign map tests' ground: the world's fresh services and small maps, a display of 1024 x 768
// that draws nothing, the frame timer moved by hand, and the scroll step size reset.
#pragma once
#include "game/ai/AIManager.h"
#include "game/app/Game.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/MapBackground.h"
#include "game/campaign/MapScroller.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/saves/SavesManager.h"
#include "game/saves/CampaignSaves.h"
#include "game/ui/RUSureDialog.h"
#include "tests/game/framework/PresentationFixture.h"
#include "tests/game/ai/AIWorldFixture.h"

#include <initializer_list>
#include <memory>

namespace CampaignTest {

class CampaignFixture : public WorldTest::AIWorldFixture {
protected:
    CampaignFixture()
    {
        Kestra::getBase()->timer = timer.get();
        Kestra::getBase()->renderer = &renderer;
        LayersManager::instance()->createCamera();
        SmoothScrollMode::resetStepSize();
        // The campaign's records go into the slots, as a loaded campaign has them.
        SavesManager::setCampaignImage(&CampaignSaves::keeper());
    }
    ~CampaignFixture() override
    {
        map.reset();
        GameStateStack::destroy();
        for (const Game::ServiceRank& service : Game::serviceRanks())
            service.destroy();
        Kestra::getBase()->renderer = nullptr;
        Kestra::getBase()->timer = nullptr;
    }
    static LayersManager& layers() { return *LayersManager::instance(); }
    // Every card dropped unanswered, the dialog itself kept: a map screen holds it among its
    // services for as long as it lives.
    static void dropCards()
    {
        RUSureDialog& dialog = *RUSureDialog::instance();
        while (!dialog.requests().empty())
            dialog.withdraw(dialog.requests().front().owner);
    }
    // A campaign map screen over the fixture's map (whose size it is given), its background and
    // scroller, rules of 600 to 590, campaign type 9, no autosave. The caller owns them all.
    void openMapScreen(uint8_t width, uint8_t height, CampaignRules& rules, std::unique_ptr<CampaignMapScreen>& screen,
                       std::unique_ptr<MapBackground>& background, std::unique_ptr<MapScroller>& scroller)
    {
        rules.setYears(600, 590);
        screen = std::make_unique<CampaignMapScreen>(CampaignServices::fromSingletons());
        background = std::make_unique<MapBackground>(width, height, 9, 1024, 768);
        scroller =
            std::make_unique<MapScroller>(CampaignServices::fromSingletons(), 1024, 768, map.get(), background.get(),
                                          [&screen] { return screen->turns().currentPlayer(); });
        screen->setWorld(&rules, map.get(), nullptr, scroller.get());
        GameModeSettings::instance()->setCampaignId(9);
        GameModeSettings::instance()->setAutoSave(false);
    }

    // The usual ground of the map screen's tests: input unlocked, an 8 x 6 map, the nations of the
    // keys in registry order, fresh relation tables and the map screen opened over it all.
    void openNationsMap(std::initializer_list<int> keys, CampaignRules& rules, std::unique_ptr<CampaignMapScreen>& screen,
                        std::unique_ptr<MapBackground>& background, std::unique_ptr<MapScroller>& scroller)
    {
        GameStateStack::instance()->lockInput(false);
        makeMap(8, 6);
        for (int key : keys)
            addPlayer(key);
        AIManager::instance()->resetRelationTables();
        openMapScreen(8, 6, rules, screen, background, scroller);
    }

    TestSupport::LogCapture log;
    NullRenderer renderer{1024, 768};
    Presentation::HandTimer timer;
};

}  // namespace CampaignTest
