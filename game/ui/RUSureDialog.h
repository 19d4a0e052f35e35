// The modal card dialog: while a card is shown it takes every frame's input before anything else.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/core/Singleton.h"
#include "engine/graphics2d/Scene2D.h"
#include "game/ui/RUSureDialogCard.h"

#include <deque>
#include <memory>

// One queued request: the card, its answers and how it is shown.
struct RUSureDialogRequest {
    using Callback = void (*)(void* userData);
    enum Mode : int32_t { OkOnly = 0, OkAndCancel = 1 };

    std::unique_ptr<RUSureDialogCard> card;
    int32_t mode = OkOnly;
    void* okUserData = nullptr;
    Callback okCallback = nullptr;
    void* cancelUserData = nullptr;
    Callback cancelCallback = nullptr;
    // An opaque picture behind the box instead of the dimmed screen.
    bool opaqueBackdrop = false;
};

// Cards are queued first in, first out. Showing the front card (the box, the OK and Cancel
// buttons, the card's own drawing and input) comes with the toolkit; until then no card is ever
// shown, the queue only keeps the requests, and the dialog only answers for its state.
class RUSureDialog : public Kestra::Singleton<RUSureDialog> {
public:
    RUSureDialog();
    virtual ~RUSureDialog() = default;

    // Queues a card with OK only (mode 0) or OK and Cancel (mode 1); the dialog owns it from now.
    void showCard(std::unique_ptr<RUSureDialogCard> card, int32_t mode, void* okUserData,
                  RUSureDialogRequest::Callback okCallback, void* cancelUserData,
                  RUSureDialogRequest::Callback cancelCallback, bool opaqueBackdrop);
    const std::deque<RUSureDialogRequest>& requests() const { return queue; }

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

private:
    std::deque<RUSureDialogRequest> queue;
};
