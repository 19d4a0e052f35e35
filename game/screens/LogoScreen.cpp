// The first screen of the game.
#include "game/screens/LogoScreen.h"

#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/base/Timer.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureMaterial.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/screens/MainMenuScreen.h"
#include "game/ui/BottomMenu.h"

// Plays a row of logos one after another and then opens the main menu. create makes the scene,
// enter fills logos_ and puts the current picture into the scene, and leave empties both.
// handleInput only changes phase_; update does the timing, the fades and the step to the next
// logo. phase_ and current_ outlive leave, so entering again picks up at the same logo.
void LogoScreen::create()
{
    scene = new Kestra::Graphics2D::Scene2D();
}

void LogoScreen::destroy()
{
    scene = nullptr;
}

void LogoScreen::enter()
{
    LayersManager* layers = &services_.layers;
    Kestra::AssetLoader* loader = Kestra::getBase()->assetLoader;
    logos_.clear();
    for (const Logo& logo : kLogos) {
        Kestra::CountedRef<Kestra::BitmapTextureData> texture = loader ? loader->loadTexture(logo.file) : nullptr;
        const float width = layers->toCameraX(logo.width);
        const float height = layers->toCameraY(logo.height);
        // A missing picture still takes its turn, as an empty quad.
        const bool loaded = texture && texture->loaded;
        auto sprite = std::make_unique<SpriteHandle>(loaded ? texture.get() : nullptr,
                                                     Kestra::FrameRect{0.0f, 0.0f, 1.0f, 1.0f}, width, height);
        if (!loaded)
            sprite->setVisible(false);
        // Moved back by half its size on both axes, so the middle of the quad lies at (0, 0).
        sprite->moveTo(-width * 0.5f, -height * 0.5f);
        if (Kestra::TextureMaterial* textureMaterial = sprite->textureMaterial())
            textureMaterial->envMode = Kestra::TextureMaterial::EnvModulate;
        sprite->material()->blending = true;
        // Alpha starts at 0 and the fade raises it, so a picture does not flash up when it joins
        // the scene.
        sprite->material()->colour = {255, 255, 255, 0};
        logos_.push_back(std::move(sprite));
    }
    scene->addChild(logos_[current_ < logos_.size() ? current_ : 0]->node());
    services_.sounds.playMusic(1);
}

void LogoScreen::leave()
{
    // The scene keeps its own reference to the picture still in it.
    logos_.clear();
    scene->clearChildren();
}

void LogoScreen::handleInput()
{
    // Done is final: going from it to Next would push a second main menu.
    if (phase_ != Done && services_.input.anyPressed())
        phase_ = Next;
}

void LogoScreen::update()
{
    const Kestra::Timer* timer = Kestra::getBase()->timer;
    timer_ += (timer ? timer->frameDelta() : 0.0f) * 0.001f;
    switch (phase_) {
    case Start:
        services_.bottomMenu.reset();
        timer_ = 0.0f;
        phase_ = FadeIn;
        break;
    case FadeIn:
        if (timer_ > 1.0f) {
            timer_ = 0.0f;
            phase_ = Hold;
        }
        break;
    case Hold:
        if (timer_ > 2.0f) {
            timer_ = 0.0f;
            phase_ = FadeOut;
        }
        break;
    case FadeOut:
    case Dark:
        if (timer_ > 1.0f) {
            timer_ = 0.0f;
            phase_ = phase_ == FadeOut ? Dark : Next;
        }
        break;
    case Next:
        timer_ = 0.0f;
        nextLogo();
        break;
    default:
        break;
    }
    if ((phase_ == FadeIn || phase_ == FadeOut) && current_ < logos_.size()) {
        // The switch has already moved on any timer above 1, so shown stays within 0 to 1 and the
        // product fits a byte. Half a second into either fade gives int(127.5), an alpha of 127.
        // Hold and Dark write no alpha and keep the last one.
        const float shown = phase_ == FadeIn ? timer_ : 1.0f - timer_;
        logos_[current_]->material()->colour = {255, 255, 255, uint8_t(int(shown * 255.0f))};
    }
}

void LogoScreen::nextLogo()
{
    // With three logos current_ goes 0, 1, 2; at 2 the test 3 < 3 fails and the menu opens
    // instead.
    if (current_ + 1 < int(std::size(kLogos)) && current_ + 1 < int(logos_.size())) {
        scene->removeChild(logos_[current_]->node());
        ++current_;
        scene->addChild(logos_[current_]->node());
        phase_ = Start;
        return;
    }
    phase_ = Done;
    auto* menu = new MainMenuScreen(services_);
    // The menu's constructor leaves game null and its exit action calls through it, so it is set
    // before the push.
    menu->game = game;
    services_.stack.push(menu);
}

void LogoScreen::render()
{
    Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    renderer->clear();
    renderer->scenes2D.push_back(scene.get());
}
