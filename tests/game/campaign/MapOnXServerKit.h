// A campaign map on the game's screen stack in the engine's window, its input coming from the X
// server as a player's does (xdotool's presses and keys), with the frames and the cards' answers
// the map's tests through the X server share.
#pragma once
#include "engine/render/RendererWin.h"
#include "game/app/Game.h"
#include "game/data/CampaignTypes.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/SoundsManager.h"
#include "game/saves/SavesManager.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"
#include "game/ui/TexButton.h"
#include "game/framework/SpriteHandle.h"
#include "tests/game/campaign/CampaignWindowKit.h"
#include "tests/game/framework/PlayerPointerKit.h"
#include "tests/support/Deadlines.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Processes.h"
#include "tests/support/Screen.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

// The map of the campaign begun as the nation, no card left standing over it; the saves go to a
// folder of the test's own.
class MapOnXServer : public TestSupport::ScreenTest {
protected:
    MapOnXServer(uint8_t campaign, int tribeKey) : campaign_(campaign), tribeKey_(tribeKey) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(startGameForMaps(screen(), game));
        const char* old = std::getenv("XDG_DATA_HOME");
        previousData = old ? old : "";
        ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
        SavesManager::instance()->init();
        ASSERT_TRUE(pushMapAs(screen(), campaign_, tribeKey_, map));
        pointer.emplace([this] { frames(1); });
        ASSERT_TRUE(pointer->ok());
        frames(2);
        answerCards();
        ASSERT_TRUE(RUSureDialog::instance()->requests().empty());
    }
    void TearDown() override
    {
        GameStateStack::destroy();
        ContextMenuManager::destroy();
        game.reset();
        // The sounds' channels are the window's engine's: a later suite's window makes its own.
        if (SoundsManager* sounds = SoundsManager::existing())
            sounds->releaseSounds();
        if (previousData.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", previousData.c_str(), 1);
    }
    TestSupport::Frame frames(int n) { return screen().run(*game, n); }
    static SDL_Point centreOf(const TexButton& button)
    {
        return windowPixelOf(button.face()->x() + button.width() / 2, button.face()->y() + button.height() / 2);
    }
    // xdotool's actions on the game's window, then the pointer to one of two resting places in
    // the map's middle: once the game has the pointer there, it has had everything before it.
    void act(const std::string& actions)
    {
        sentinel = sentinel.x == 400 ? SDL_Point{420, 330} : SDL_Point{400, 300};
        TestSupport::commandOutput("xdotool windowfocus " + pointer->window() + " " + actions);
        ASSERT_TRUE(pointer->moveTo(sentinel.x, sentinel.y)) << "the game never had the input: " << actions;
        // The frames that show what the input brought, before anything else is pressed.
        frames(2);
    }
    static std::string at(SDL_Point point) { return std::to_string(point.x) + " " + std::to_string(point.y); }
    void pressAt(SDL_Point point) { act("mousemove --window " + pointer->window() + " " + at(point) + " click 1"); }
    void key(const std::string& name) { act("key " + name); }
    // Return on every card that stands, one after another.
    void answerCards()
    {
        for (int i = 0; i < 20 && !RUSureDialog::instance()->requests().empty(); ++i)
            key("Return");
    }

    TestSupport::LogCapture log;
    TestSupport::TempFolder folder;
    std::string previousData;
    std::unique_ptr<Game> game;
    CampaignMapScreen* map = nullptr;
    // The X server's pointer over the engine's window.
    std::optional<PlayerPointer::Pointer> pointer;
    SDL_Point sentinel{400, 300};

private:
    uint8_t campaign_;
    int tribeKey_;
};
