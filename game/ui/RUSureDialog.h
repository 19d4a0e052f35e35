// The modal card dialog: while a card is shown it takes every frame's input before anything else.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/core/Singleton.h"
#include "engine/graphics2d/Scene2D.h"

// The cards, their queue, the box and the OK and Cancel buttons come with the toolkit; until
// then no card is ever shown and the dialog only answers for its state.
class RUSureDialog : public Kestra::Singleton<RUSureDialog> {
public:
    RUSureDialog();
    virtual ~RUSureDialog() = default;

    // True while a card is shown: the frame's input is the dialog's.
    bool handleInput() { return shown; }
    // Runs the front card's per-frame update; there is no card to update yet.
    void update() {}
    // While a card is shown, appends the dialog's layer to this frame's 2D layers.
    void render();

    // A card is on the screen.
    bool shown = false;
    // Written by the screen under the dialog: true lets it go on updating while a card is shown.
    bool keepScreenUpdating = false;
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> layer;
};
