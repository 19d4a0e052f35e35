// The modal card dialog: while a card is shown it takes every frame's input before anything else.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/core/Singleton.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/render/Material.h"
#include "game/framework/GameServices.h"
#include "game/framework/InputAction.h"
#include "game/framework/SpritePanel.h"
#include "game/ui/HighlightPulse.h"
#include "game/ui/RUSureDialogCard.h"
#include "game/ui/TexButton.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>

class LayersManager;
class StackListener;

// One queued request: the card, its answers and how it is shown.
struct RUSureDialogRequest {
    using Callback = std::function<void()>;
    enum Mode : int32_t { OkOnly = 0, OkAndCancel = 1 };

    // The rectangle, in camera units, the card is laid out in.
    float boxX = 0.0f, boxY = 0.0f, boxWidth = 0.0f, boxHeight = 0.0f;
    // An opaque picture behind the box instead of the dimmed screen.
    bool opaqueBackdrop = false;
    // What OK and Cancel do, with the data they need captured; either may be empty.
    Callback okCallback;
    Callback cancelCallback;
    // Whose answers these are, for RUSureDialog::withdraw; never called through.
    const void* owner = nullptr;
    // Button captions, not owned.
    const wchar_t* okText = L"OK";
    const wchar_t* cancelText = L"Cancel";
    // The actions that answer OK and Cancel (Enter and Escape unless the caller chooses others);
    // Space answers OK beside Enter.
    InputAction okAction = InputAction::Enter;
    InputAction cancelAction = InputAction::Escape;
    // OK destroys a saved game: Space, pressed to get through cards, does not answer it.
    bool okDestroysSave = false;
    Mode mode = OkOnly;
    std::unique_ptr<RUSureDialogCard> card;

    // The box 40 design units in from the view's edges.
    void setDefaultBox(const LayersManager& layers);
};

// What a caller asks the dialog to show: a card (a plain text card when none is given), its buttons
// and what each answer does. Filled in with designated initializers.
struct CardRequest {
    std::wstring text{};
    std::unique_ptr<RUSureDialogCard> card{};
    RUSureDialogRequest::Mode buttons = RUSureDialogRequest::OkOnly;
    RUSureDialogRequest::Callback onOk{};
    RUSureDialogRequest::Callback onCancel{};
    // The screen or mode the answers belong to: withdraw(owner) drops the card when it goes away.
    const void* owner = nullptr;
    // The splash picture behind the box instead of the dimmed screen.
    bool opaqueBackdrop = false;
    // OK destroys a saved game: only Enter or a click answers it, not Space.
    bool okDestroysSave = false;
};

// Requests are shown one at a time, first in, first out: a grey translucent rectangle (or the
// splash picture) over the view, a frame sized to the card in the middle, the card's content and
// one or two green buttons under it.
class RUSureDialog : public Kestra::Singleton<RUSureDialog, CreateWithGameServices> {
    // The services the dialog draws with, sounds and reads the input from.
    GameServices services_;

public:
    explicit RUSureDialog(const GameServices& services);
    virtual ~RUSureDialog();

    // The dialog's part in the game-state stack's changes, for GameStateStack::addListener: while
    // a card is shown, a push or pop leaves the turn timer paused.
    static StackListener& stackListener();

    // Queues a card with OK only or OK and Cancel, with the default box, "OK" and "Cancel", Enter
    // and Escape; the dialog owns it from now. The tooltip is cleared.
    void showCard(CardRequest request);
    // Queues a request filled in by the caller (its own box, captions, actions).
    void enqueue(RUSureDialogRequest request);
    const std::deque<RUSureDialogRequest>& requests() const { return queue; }
    // Drops every request of the owner (a screen going away): a shown one closes without its
    // callbacks and the next comes up.
    void withdraw(const void* owner);

    // False when nothing is shown; otherwise the frame's input is the dialog's.
    bool handleInput();
    // The front card's per-frame update.
    void update();
    // While a card is shown, appends the dialog's layer to this frame's 2D layers, its buttons
    // greyed while it waits for the player to have read it (GInputManager::showingSomethingToRead).
    void render();

    // The services the dialog was made with, for the cards it is handed.
    const GameServices& services() const { return services_; }

    // A card is on the screen.
    bool shown = false;
    // Written by the screen under the dialog: true lets it go on updating while a card is shown.
    bool keepScreenUpdating = false;
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> layer;

    // The shown box and its parts, for whoever draws or tests over them.
    float boxX = 0.0f, boxY = 0.0f, boxWidth = 0.0f, boxHeight = 0.0f;
    RUSureDialogRequest::Mode mode = RUSureDialogRequest::OkAndCancel;
    HighlightPulse pulse{0.0f, 1.0f};
    SpritePanel* boxPanel() const { return boxPanel_.get(); }
    SpritePanel* backdropPanel() const { return backdropPanel_.get(); }
    TexButton* okButton() const { return okButton_.get(); }
    TexButton* cancelButton() const { return cancelButton_.get(); }
    Kestra::Material* backdropMaterial() const { return backdrop ? backdrop->material() : nullptr; }

private:
    void createVisuals();
    void showFront();
    void layoutBox();
    void updateButtonHover();
    // Green buttons once the card takes input, greyed until then.
    void lightButtons(bool lit);
    // Plays the answer's sound, runs its callback and closes the front card.
    void answer(bool ok);
    void closeFront();

    std::deque<RUSureDialogRequest> queue;
    std::unique_ptr<SpriteHandle> backdrop;
    std::unique_ptr<SpritePanel> boxPanel_;
    std::unique_ptr<SpritePanel> backdropPanel_;
    std::unique_ptr<TexButton> okButton_;
    std::unique_ptr<TexButton> cancelButton_;
    // A callback changed the screen while a card was shown: the stack left the turn timer paused.
    bool screenChanged = false;
};
