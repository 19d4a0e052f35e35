// The input manager: raw key, button, wheel and pointer state turned into per-frame events for listeners.
#pragma once
#include "engine/input/KeyMap.h"
#include "engine/platform/RawInput.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Kestra {

// Raw codes of the mouse: button slot n is RawButtonFirst + n; the wheel has one code per direction.
// The key table never hands these codes to keys.
inline constexpr uint8_t RawButtonFirst = 212;
inline constexpr uint8_t RawWheelForward = 220;
inline constexpr uint8_t RawWheelBackward = 221;

// Where the pointer is, relative to the window centre in pixels, y growing downwards.
struct PointerState {
    bool inside = false;
    float x = 0.0f;
    float y = 0.0f;
};

class IKeyListener {
public:
    virtual ~IKeyListener() = default;
    virtual void onKeyDown(uint8_t /*action*/, PointerState& /*pointer*/) {}
    virtual void onKeyHeld(uint8_t /*action*/, PointerState& /*pointer*/) {}
    virtual void onKeyUp(uint8_t /*action*/, PointerState& /*pointer*/) {}
};

class IPointerListener {
public:
    virtual ~IPointerListener() = default;
    virtual void onPointerMove(PointerState& /*pointer*/) {}
    virtual void onPointerLeave() {}
};

// No device of ours reports analog input; the interface is kept for the ones that would.
class IAnalogListener {
public:
    virtual ~IAnalogListener() = default;
    virtual void onAnalog(uint8_t /*device*/, uint8_t /*control*/, float /*x*/, float /*y*/) {}
};

// One input device: its listeners and the pointer state they are handed.
struct InputDevice {
    std::map<uint8_t, std::vector<IKeyListener*>> keyListeners;
    std::vector<IPointerListener*> pointerListeners;
    PointerState pointer;
};

// Listeners are not owned. A listener may add or remove listeners while it is being called: those
// added are called from the next event on, those removed are not called again.
class InputManager {
public:
    explicit InputManager(uint8_t deviceCount = 0) : devices(deviceCount) {}
    virtual ~InputManager() = default;
    virtual void update() = 0;

    uint8_t deviceCount() const { return static_cast<uint8_t>(devices.size()); }

    // Also marks the action as bound on the key layer of the installed key map.
    void addKeyListener(uint8_t device, uint8_t action, IKeyListener* listener);
    void removeKeyListener(uint8_t device, uint8_t action, IKeyListener* listener);
    void addDeviceListener(uint8_t device, IPointerListener* listener);
    std::vector<IKeyListener*>& keyListeners(uint8_t device, uint8_t action);

    // Translate raw through the key map; unmapped codes, and every code while no key map is
    // installed, reach nobody.
    void dispatchKeyDown(uint8_t device, uint8_t raw);
    void dispatchKeyHeld(uint8_t device, uint8_t raw);
    void dispatchKeyUp(uint8_t device, uint8_t raw);
    void dispatchPointerMove(uint8_t device, float x, float y);
    // Reported once: only while the pointer was inside.
    void dispatchPointerLeave(uint8_t device);
    // While an event of the window is being dispatched (by whichever input manager), the frames
    // presented before it was made (Platform::framesPresented); NotFromTheWindow at every other
    // time (an event a caller dispatches itself, which nothing tells apart from one made now).
    static constexpr uint64_t NotFromTheWindow = UINT64_MAX;
    static uint64_t dispatchedEventMadeAfter() { return dispatchedMadeAfter; }

    bool enabled = true;
    std::vector<InputDevice> devices;
    KeyMap* keyMap = nullptr;

protected:
    static inline uint64_t dispatchedMadeAfter = NotFromTheWindow;

private:
    void dispatchKey(uint8_t device, uint8_t raw, void (IKeyListener::*event)(uint8_t, PointerState&));
};

using Platform::PointerSample;

// The keyboard and mouse of the game window: device 0. The window shell writes the raw state.
class InputManagerWin : public InputManager, public RawInput {
public:
    explicit InputManagerWin(SDL_Window* window);

    // Once per frame: the pointer, one wheel step, keys 0-255 and the button slots, in that order.
    void update() override;

    bool ready = false;
    float startX = 0.0f;  // screen position at construction
    float startY = 0.0f;
    SDL_Window* window = nullptr;

protected:
    virtual PointerSample samplePointer() const;
};

}  // namespace Kestra
