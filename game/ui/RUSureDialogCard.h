// What the modal card dialog shows: a card is a piece of content it owns while it is queued.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/Scene2D.h"

#include <utility>

// The dialog calls size (to fit its box), then attach and layout when the card comes to the
// front; onInput every frame, then onPointer on the frame's left-button events; update every frame
// unless the screen under the card keeps updating; detach before it deletes the card.
class RUSureDialogCard {
public:
    using Layer = Kestra::CountedRef<Kestra::Graphics2D::Scene2D>;

    virtual ~RUSureDialogCard() = default;
    // Adds the card's shapes and widgets to the dialog's layer, or takes them off it.
    virtual void attach(Layer layer) = 0;
    virtual void detach(Layer layer) = 0;
    // A left-button event at (x, y) in camera units, held for a hold; true when the card took it.
    virtual bool onPointer(float x, float y, bool held) = 0;
    // Per-frame hover and keys; true when the card took the frame's input.
    virtual bool onInput() = 0;
    virtual void update() {}
    // Places the content in the rectangle (camera units).
    virtual void layout(float x, float y, float width, float height) = 0;
    // (width, height) in camera units.
    virtual std::pair<float, float> size() { return {1.0f, 1.0f}; }
};
