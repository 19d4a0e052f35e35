// The first screen of the game: three logos fading in and out, then the main menu.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/Shapes.h"
#include "engine/render/Material.h"
#include "game/framework/IGameState.h"
#include "game/framework/SpriteHandle.h"
#include "game/campaign/CampaignServices.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Kestra {
class IGame;
}

// Each logo: 1 s fade in, 2 s hold, 1 s fade out, 1 s dark; a pressed action skips the rest of
// the logo on show. After the last one the main menu is pushed over this screen, which stays at
// the bottom of the stack.
class LogoScreen : public IGameState {
public:
    enum Phase : int32_t { Start = 0, FadeIn = 1, Hold = 2, FadeOut = 3, Dark = 4, Next = 5, Done = 6 };
    struct Logo {
        const char* file;
        int width;
        int height;
    };
    static constexpr Logo kLogos[3] = {
        {"logo_brannock.tex", 128, 256},
        {"logo_meridan.tex", 128, 128},
        {"logo_wexfold.tex", 256, 128},
    };

    // The main menu it opens gets the services too.
    LogoScreen(Kestra::IGame* game, const CampaignServices& services) : game(game), services_(services) {}

    // A new empty scene.
    void create() override;
    void destroy() override;
    // The three pictures, invisible and centred; the first in the scene; the menu music.
    void enter() override;
    void leave() override;
    // Any pressed action: the next update goes on to the next logo.
    void handleInput() override;
    // Clears the frame to black, then draws the scene.
    void render() override;
    // The phase machine.
    void update() override;

    int32_t phase() const { return phase_; }
    uint8_t currentLogo() const { return current_; }
    float phaseTimer() const { return timer_; }
    // The picture on show, or null.
    SpriteHandle* logo(size_t index) const { return index < logos_.size() ? logos_[index].get() : nullptr; }

private:
    void nextLogo();

    Kestra::IGame* game;
    CampaignServices services_;
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> scene;
    std::vector<std::unique_ptr<SpriteHandle>> logos_;
    float timer_ = 0.0f;
    int32_t phase_ = Start;
    uint8_t current_ = 0;
};
