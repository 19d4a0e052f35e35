// The game's view of the keyboard and mouse: action codes bound to keys, what the actions, the
// buttons and the pointer did this frame, and the game's own cursor with its tooltip.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/core/Singleton.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/String2D.h"
#include "engine/graphics2d/Vec2.h"
#include "engine/input/InputManager.h"
#include "engine/input/KeyMap.h"
#include "game/framework/InputAction.h"
#include "game/framework/SpriteHandle.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// A rectangle of the view in camera units (y grows downward): what a tooltip explains.
struct TooltipSpot {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// Action codes: 1-4 up, down, left, right; 5-8 Home, End, Page Up, Page Down; 9 and 10 the wheel
// forward and back; 11 Enter; 12 Escape; 13 Space; 66 and 67 the left and right mouse buttons. The
// key actions are bits of 16-bit sets; the buttons are pointer flags.
//
// A press and a release that fall between two frames reach the game in two frames (the engine's
// event pump holds the release back a frame): a quick click is a press one frame and a release the
// next, so widgets that arm on the press and fire on the release see it.
class GInputManager : public Kestra::Singleton<GInputManager>,
                      public Kestra::IKeyListener,
                      public Kestra::IAnalogListener,
                      public Kestra::IPointerListener {
public:
    static constexpr uint8_t kDefaultCursorFrame = 10;
    static constexpr uint8_t kCursorAtlas = 7;
    static constexpr uint8_t kLeftButton = actionCode(InputAction::LeftButton);
    static constexpr uint8_t kRightButton = actionCode(InputAction::RightButton);
    static constexpr float kTooltipScale = 0.75f;
    // The tooltip's backdrop reaches this many pixels beyond its text on every side.
    static constexpr int kTooltipMargin = 4;
    // The actions listened to on device 0, in the order bindKeys registers them.
    static constexpr uint8_t kListenedActions[] = {
        actionCode(InputAction::Space), actionCode(InputAction::Escape), actionCode(InputAction::Enter),
        actionCode(InputAction::WheelBack), actionCode(InputAction::WheelForward), actionCode(InputAction::PageDown),
        actionCode(InputAction::PageUp), actionCode(InputAction::End), actionCode(InputAction::Home),
        actionCode(InputAction::Right), actionCode(InputAction::Left), actionCode(InputAction::Down),
        actionCode(InputAction::Up), kLeftButton, kRightButton};

    // Leaves the engine's input manager (its listeners and its key map) and releases the cursor.
    ~GInputManager() override;

    // Binds the keys in the key map, installs it in the engine's input manager and listens there
    // to actions 13 down to 1, then 66 and 67, and to the pointer (device 0); makes the cursor
    // layer with the cursor (Cursors frame 10) and, over it, the tooltip (second font, scale 0.75).
    void bindKeys();
    // Frees the cursor sprite and releases the tooltip and the cursor layer.
    void releaseCursor();

    // Forgets this frame's actions and button events; the positions stay.
    void clearFrameState();
    // Appends the cursor layer to this frame's 2D layers, last of all.
    void submitCursorLayer();

    // What the keys, buttons and wheel did this frame. Every card, screen and widget reads it here,
    // and here an action made before the last new thing was on the screen (showingSomethingNew)
    // is not seen: the player made it at what the screen showed before.
    bool isPressed(InputAction action) const { return (pressedSet() & bitOf(actionCode(action))) != 0; }
    bool isHeld(InputAction action) const { return (heldSet() & bitOf(actionCode(action))) != 0; }
    // Enter or Space went down: the keys that choose.
    bool choosePressed() const { return isPressed(InputAction::Enter) || isPressed(InputAction::Space); }
    bool anyPressed() const { return pressedSet() != 0; }
    bool anyKeyActive() const { return (pressedSet() | heldSet()) != 0; }
    bool leftPressed() const { return pointerFlagSet() & 0x01; }
    bool leftHeld() const { return pointerFlagSet() & 0x02; }
    bool leftReleased() const { return pointerFlagSet() & 0x04; }
    bool rightPressed() const { return pointerFlagSet() & 0x08; }
    bool rightHeld() const { return pointerFlagSet() & 0x10; }
    bool rightReleased() const { return pointerFlagSet() & 0x20; }
    uint16_t pressedSet() const { return actingKeys(KeyPressed); }
    uint16_t heldSet() const { return actingKeys(KeyHeld); }
    uint8_t pointerFlagSet() const;

    // Something new that takes input is shown from the frame being made on (a card, a screen, a
    // screen uncovered): the keys, buttons and wheel made before that frame was presented act on
    // nothing from now on, however long the frame takes. Events that do not come from the window
    // (given to onKeyDown and the like by their caller) always act.
    void showingSomethingNew();

    // How long something that came up on the screen by itself must have been there before a key or
    // click can have been meant for it: a person needs a few hundred milliseconds to notice a
    // change, let alone read it, and a double press comes well within it. The desktop's
    // double-click time (Platform::doubleClickTimeMs, 500 ms unless set): the interval within
    // which two presses are taken for one gesture is the one within which the second press was
    // not made at what the first brought up, as browsers treat their permission dialogs.
    static uint32_t reactionIntervalMs();
    // A card or a pop-up menu comes up from the frame being made on: as showingSomethingNew, and
    // besides nothing acts (keys, buttons, wheel) until it has been on the screen for that many
    // milliseconds, measured from when its first frame was presented; what is pressed meanwhile
    // does nothing and is not kept. The frame that first shows it taking input is something new
    // in its turn, so that only input made once the player could see that acts.
    // The owner (the card dialog, the menus) is whose wait it is: each owner has its own, which
    // its next call replaces, and input waits for them all.
    void showingSomethingToRead(const void* owner, uint32_t intervalMs = reactionIntervalMs());
    // The owner's card or menu went (closed unanswered): its wait ends with it.
    void shownNoLonger(const void* owner);
    // False while what showingSomethingToRead shows waits for its interval: it shows so (a card's
    // buttons greyed until they take input).
    bool takingInput() const { return readings_.empty(); }

    // Shows that frame of the Cursors atlas at the pointer, under the tooltip; the frame already
    // shown changes nothing. Before bindKeys only the frame is remembered.
    void setCursor(uint8_t frame);
    uint8_t cursorFrame() const { return cursorFrame_; }
    // The tooltip's text (" " hides it; null or empty empties it), light on a dark backdrop that
    // shows while the text has more than blanks; text and backdrop are kept inside the view. With
    // a spot (the figure or area the text explains) it stands just below the spot, or above it
    // when the view has no room below, beside the pointer across: never over the spot. Without
    // one it stands beside the pointer.
    void setTooltip(const wchar_t* text, std::optional<TooltipSpot> explains = std::nullopt);

    Kestra::Graphics2D::Scene2D* cursorLayer() const { return cursorLayer_.get(); }
    SpriteHandle* cursorSprite() const { return cursorSprite_.get(); }
    Kestra::Graphics2D::String2D* tooltip() const { return tooltip_.get(); }
    SpriteHandle* tooltipBackdrop() const { return tooltipBackdrop_.get(); }

    void onKeyDown(uint8_t action, Kestra::PointerState& pointer) override;
    void onKeyHeld(uint8_t action, Kestra::PointerState& pointer) override;
    void onKeyUp(uint8_t action, Kestra::PointerState& pointer) override;
    // Hides the system pointer and moves the cursor and the tooltip to the pointer.
    void onPointerMove(Kestra::PointerState& pointer) override;
    // Shows the system pointer again.
    void onPointerLeave() override;

    // In camera units: where the last button event happened, and where the pointer last moved.
    Kestra::Vec2 buttonPosition;
    Kestra::Vec2 pointerPosition;
    // False from the pointer leaving the window until it moves in it again.
    bool pointerInside = true;
    // Where the pointer marks what is under it (lights a button, marks a row, takes the focus):
    // where it is, or nothing while it has not moved since the last new thing was shown
    // (showingSomethingNew), for such a pointer was left where it was for what the screen showed
    // before. A pointer moved while a card or menu waits to be read marks what it is on once that
    // takes input. Every widget that hovers reads it here.
    std::optional<Kestra::Vec2> hoverPoint() const
    {
        return pointerRests_ ? std::nullopt : std::optional<Kestra::Vec2>(pointerPosition);
    }

private:
    // The action's bit in the 16-bit sets; only codes below 16 have one.
    static uint16_t bitOf(uint8_t action);
    // Whether an event made after that many frames were presented acts now.
    bool acts(uint64_t madeAfter) const
    {
        return madeAfter == Kestra::InputManager::NotFromTheWindow || (readings_.empty() && madeAfter >= actsAfter_);
    }
    // At each frame's end: once every owner's interval has passed, input is taken from the next
    // frame on.
    void followReadingTime();
    // Only input made once the frame being made was presented acts.
    void actOnInputFromTheNextFrame();
    enum KeyChange : uint8_t { KeyPressed, KeyHeld, KeyReleased };
    // The bits of the actions one of whose keys changed so this frame and acts now.
    uint16_t actingKeys(KeyChange change) const;
    static Kestra::Vec2 toCamera(const Kestra::PointerState& pointer);
    void onKey(uint8_t action, const Kestra::PointerState& pointer, KeyChange change);
    void placeTooltip();
    void leaveInputManager();

    Kestra::KeyMap keyMap;
    // This frame's presses and holds of keys (and wheel steps), each with the frames presented
    // before its own key was pressed: two keys of one action (W and Up) keep a label each.
    struct KeyEvent {
        uint8_t action;
        KeyChange change;
        uint64_t madeAfter;
    };
    std::vector<KeyEvent> frameKeys_;
    // For the left and right buttons: the frames presented before this frame's press, hold or
    // release of it was made.
    uint64_t buttonMadeAfter_[2] = {};
    uint64_t actsAfter_ = 0;
    // What showingSomethingToRead shows, while it waits, one for each owner: its first frame,
    // when that frame was presented (once it was), and its interval.
    struct Reading {
        const void* owner = nullptr;
        uint64_t frame = 0;
        std::optional<uint32_t> presentedAtMs;
        uint32_t intervalMs = 0;
    };
    std::vector<Reading> readings_;
    uint8_t pointerFlags = 0;
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> cursorLayer_;
    std::unique_ptr<SpriteHandle> cursorSprite_;
    uint8_t cursorFrame_ = kDefaultCursorFrame;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> tooltip_;
    std::unique_ptr<SpriteHandle> tooltipBackdrop_;
    std::optional<TooltipSpot> tooltipSpot_;
    // Where the pointer stood when the last new thing was shown, and whether it stands there still.
    Kestra::Vec2 restingAt_;
    bool pointerRests_ = true;
    // The input manager this object listens to, while it does.
    Kestra::InputManager* listenedTo = nullptr;
};
