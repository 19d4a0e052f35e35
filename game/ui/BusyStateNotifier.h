// The busy banner: while shown, the game is working and the screens get no input.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/core/Singleton.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/String2D.h"

#include <cstdint>

// The shows (a picture or a dimmed screen, with a text and a spinning icon) come with the
// toolkit; here are the banner's states, its layer and its text.
class BusyStateNotifier : public Kestra::Singleton<BusyStateNotifier> {
public:
    enum State : int32_t {
        Hidden = 0,
        Picture = 1,
        Dimmed = 2,
        SuspendedHidden = 3,  // hidden while the screen that owns it is covered
        Suspended = 4,        // the state before the suspension is remembered; still drawn
    };

    virtual ~BusyStateNotifier() = default;

    // Makes the layer and the text line, in the main font, whose lower right corner sits 100
    // design units left of the view's right edge and above its bottom edge.
    void createVisuals();
    void releaseVisuals();

    // From 3 or 4: 3, the visuals kept. Otherwise 0, the text taken off the layer.
    void hide();
    void suspend();
    // From 3: back to the remembered state. Otherwise nothing.
    void resume();
    bool isSuspendedHidden() const { return state == SuspendedHidden; }
    bool isShown() const { return shown; }
    // Screens, the context menu and the bottom bar get input only while the banner is hidden.
    bool blocksInput() const { return state != Hidden && state != SuspendedHidden; }

    // Turns the icon; there is no icon until the shows exist.
    void spinIcon() {}
    // While drawn (any state but 0 and 3), appends the layer to this frame's 2D layers.
    void render();

    int32_t state = Hidden;
    int32_t rememberedState = Hidden;
    bool shown = false;
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> layer;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> text;
};
