// The busy banner: while shown, the game is working and the screens get no input.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/core/Singleton.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/GameServices.h"
#include "game/framework/SpriteHandle.h"
#include "game/framework/SpritePanel.h"

#include <cstdint>
#include <memory>
#include <string>

// A text line whose lower right corner sits 100 design units in from the view's bottom-right
// corner, with a spinning icon beside it, over the splash picture (state 1) or over the dimmed
// screen (state 2).
class BusyStateNotifier : public Kestra::Singleton<BusyStateNotifier, CreateWithGameServices> {
    // The services the banner draws with.
    GameServices services_;

public:
    enum State : int32_t {
        Hidden = 0,
        Picture = 1,
        Dimmed = 2,
        SuspendedHidden = 3,  // hidden while the screen that owns it is covered
        Suspended = 4,        // the state before the suspension is remembered; still drawn
    };
    static constexpr uint16_t kIconFrame = 16;
    // Radians per millisecond.
    static constexpr float kSpinSpeed = 0.005f;

    explicit BusyStateNotifier(const GameServices& services) : services_(services) {}
    virtual ~BusyStateNotifier();

    // Makes the layer and the text line, in the main font.
    void createVisuals();
    void releaseVisuals();

    // State 1: the splash picture, the icon and the text. From 0, or from 3 after the kept
    // visuals are taken away; in any other state nothing changes and the icon is freed.
    void showText(const wchar_t* text, std::unique_ptr<SpriteHandle> icon);
    // State 2: the view dimmed, the text and the icon; from the same states as showText.
    void showWithIcon(const wchar_t* text, std::unique_ptr<SpriteHandle> icon);
    // The computer players' progress text is shown from above the world, where the players of the
    // round are counted (game/campaign/BusyStateProgress.h).

    // From 3 or 4: 3, the visuals kept. Otherwise 0, the visuals taken away.
    void hide();
    // Remembers the state and keeps drawing (4); a banner already suspended stays as it is.
    void suspend();
    // From 3: back to the remembered state. Otherwise nothing.
    void resume();
    bool isSuspendedHidden() const { return state == SuspendedHidden; }
    bool isShown() const { return shown; }
    // Screens, the context menu and the bottom bar get input only while the banner is hidden.
    bool blocksInput() const { return state != Hidden && state != SuspendedHidden; }

    // Turns the icon while the banner is drawn.
    void spinIcon();
    // While drawn (any state but 0 and 3), appends the layer to this frame's 2D layers.
    void render();

    SpriteHandle* icon() const { return icon_.get(); }
    SpritePanel* backdrop() const { return backdrop_.get(); }

    int32_t state = Hidden;
    int32_t rememberedState = Hidden;
    // Radians, kept below 2π.
    float iconAngle = 0.0f;
    bool shown = false;
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> layer;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> text;

private:
    // True when a show may go on: from 0, or from 3 with the kept visuals taken away first.
    bool readyToShow();
    void placeIcon();
    void removeVisuals();

    std::unique_ptr<SpriteHandle> icon_;
    std::unique_ptr<SpritePanel> backdrop_;
};
