// The input manager: raw key, button, wheel and pointer state turned into per-frame events for listeners.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

struct SDL_Window;

namespace Kestra {

// Raw key and button states.
enum RawState : uint8_t { RawUp = 0, RawPressed = 1, RawReleased = 2, RawHeld = 3 };

// Raw codes of the mouse: button slot n is RawButtonFirst + n; the wheel has one code per direction.
// The key table never hands these codes to keys.
inline constexpr uint8_t RawButtonFirst = 212;
inline constexpr uint8_t RawWheelForward = 220;
inline constexpr uint8_t RawWheelBackward = 221;

// One notch of the wheel in the accumulator's units.
inline constexpr int32_t WheelNotch = 120;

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

// Raw codes to action codes, in layers; layer 1 translates.
class KeyMap {
public:
    static constexpr uint8_t keyLayer = 1;

    // Binds raw to action on the layer (made when missing), replacing raw's old binding there.
    void bind(uint8_t layer, uint8_t raw, uint8_t action);
    void bindKey(uint8_t raw, uint8_t action) { bind(keyLayer, raw, action); }
    // The action bound to raw on the layer, 0 when none.
    uint8_t lookup(uint8_t layer, uint8_t raw) const;
    uint8_t lookupKey(uint8_t raw) const { return lookup(keyLayer, raw); }

    // The layer the action was last bound on, -1 when unbound or never seen.
    int16_t actionLayer(uint8_t action) const;
    void setActionLayer(uint8_t action, int16_t layer);

    // Indexed by action code; -1 when unbound.
    std::vector<int16_t> actionLayers;
    std::vector<std::map<uint8_t, uint8_t>> layers;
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

    bool enabled = true;
    std::vector<InputDevice> devices;
    KeyMap* keyMap = nullptr;

private:
    void dispatchKey(uint8_t device, uint8_t raw, void (IKeyListener::*event)(uint8_t, PointerState&));
};

// The pointer as the window sees it.
struct PointerSample {
    bool focused = false;  // the window has the mouse focus
    float x = 0.0f;        // window pixels from the client area's top-left corner
    float y = 0.0f;
    int width = 0;  // client area size in the same pixels
    int height = 0;
};

// The keyboard and mouse of the game window: device 0. The window shell writes the raw state.
class InputManagerWin : public InputManager {
public:
    explicit InputManagerWin(SDL_Window* window);

    // Once per frame: the pointer, one wheel step, keys 0-255 and the button slots, in that order.
    void update() override;

    bool ready = false;
    uint8_t keys[256] = {};
    uint8_t buttons[8] = {};
    float rawX = 0.0f;  // last motion position, window pixels
    float rawY = 0.0f;
    float startX = 0.0f;  // screen position at construction
    float startY = 0.0f;
    int32_t wheel = 0;
    SDL_Window* window = nullptr;

protected:
    virtual PointerSample samplePointer() const;
};

}  // namespace Kestra
