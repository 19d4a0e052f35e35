// The game's view of the keyboard and mouse: action codes bound to keys, and what the actions,
// the buttons and the pointer did this frame.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/core/Singleton.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/Vec2.h"
#include "engine/input/InputManager.h"
#include "engine/input/KeyMap.h"

#include <cstdint>

// Action codes: 1-4 up, down, left, right; 5-8 Home, End, Page Up, Page Down; 9 and 10 the wheel
// forward and back; 11 Enter; 12 Escape; 66 and 67 the left and right mouse buttons.
//
// The cursor picture and its tooltip come with the sprites; until then the cursor layer is empty
// and the system pointer stays visible.
class GInputManager : public Kestra::Singleton<GInputManager>,
                      public Kestra::IKeyListener,
                      public Kestra::IPointerListener {
public:
    static constexpr uint8_t kDefaultCursorFrame = 10;

    // Leaves the engine's input manager: its listeners and its key map.
    ~GInputManager() override;

    // Binds the keys in the key map, installs it in the engine's input manager and listens there
    // to the game's actions and the pointer (device 0); makes the cursor layer with frame 10.
    void bindKeys();
    // Releases the cursor layer.
    void releaseCursor();

    // Forgets this frame's actions and button events; the positions stay.
    void clearFrameState();
    // Appends the cursor layer to this frame's 2D layers, last of all.
    void submitCursorLayer();

    bool isPressed(uint8_t action) const { return action < 16 && (pressed >> action & 1u); }
    bool isHeld(uint8_t action) const { return action < 16 && (held >> action & 1u); }
    bool anyPressed() const { return pressed != 0; }
    bool anyKeyActive() const { return (pressed | held) != 0; }
    bool leftPressed() const { return pointerFlags & 0x01; }
    bool leftHeld() const { return pointerFlags & 0x02; }
    bool leftReleased() const { return pointerFlags & 0x04; }
    bool rightPressed() const { return pointerFlags & 0x08; }
    bool rightHeld() const { return pointerFlags & 0x10; }
    bool rightReleased() const { return pointerFlags & 0x20; }

    // The frame of the Cursors atlas the cursor shows.
    void setCursor(uint8_t frame) { cursorFrame_ = frame; }
    uint8_t cursorFrame() const { return cursorFrame_; }
    Kestra::Graphics2D::Scene2D* cursorLayer() const { return cursorLayer_.get(); }

    void onKeyDown(uint8_t action, Kestra::PointerState& pointer) override;
    void onKeyHeld(uint8_t action, Kestra::PointerState& pointer) override;
    void onKeyUp(uint8_t action, Kestra::PointerState& pointer) override;
    void onPointerMove(Kestra::PointerState& pointer) override;

    // In camera units: where the last button event happened, and where the pointer last moved.
    Kestra::Vec2 buttonPosition;
    Kestra::Vec2 pointerPosition;

private:
    static Kestra::Vec2 toCamera(const Kestra::PointerState& pointer);
    void onKey(uint8_t action, const Kestra::PointerState& pointer, uint8_t leftBit, uint16_t& set);
    void leaveInputManager();

    Kestra::KeyMap keyMap;
    uint16_t pressed = 0;
    uint16_t held = 0;
    uint8_t pointerFlags = 0;
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> cursorLayer_;
    uint8_t cursorFrame_ = kDefaultCursorFrame;
    // The input manager this object listens to, while it does.
    Kestra::InputManager* listenedTo = nullptr;
};
