// The input manager and the game window's keyboard and mouse.
#include "engine/input/InputManager.h"

#include <algorithm>

namespace Kestra {

namespace {

// Calls each listener of the list as it stands now; one removed meanwhile is skipped, one added
// meanwhile waits for the next event.
template <class Listener, class Call>
void callEach(const std::vector<Listener*>& live, Call call)
{
    const std::vector<Listener*> snapshot = live;
    for (Listener* listener : snapshot) {
        if (std::find(live.begin(), live.end(), listener) != live.end())
            call(listener);
    }
}

}  // namespace

void InputManager::addKeyListener(uint8_t device, uint8_t action, IKeyListener* listener)
{
    keyListeners(device, action).push_back(listener);
    if (keyMap)
        keyMap->setActionLayer(action, KeyMap::keyLayer);
}

void InputManager::removeKeyListener(uint8_t device, uint8_t action, IKeyListener* listener)
{
    auto& list = keyListeners(device, action);
    if (const auto found = std::find(list.begin(), list.end(), listener); found != list.end())
        list.erase(found);
}

void InputManager::addDeviceListener(uint8_t device, IPointerListener* listener)
{
    devices.at(device).pointerListeners.push_back(listener);
}

std::vector<IKeyListener*>& InputManager::keyListeners(uint8_t device, uint8_t action)
{
    return devices.at(device).keyListeners[action];
}

void InputManager::dispatchKey(uint8_t device, uint8_t raw, void (IKeyListener::*event)(uint8_t, PointerState&))
{
    if (!keyMap)
        return;
    const uint8_t action = keyMap->lookupKey(raw);
    if (action == 0)
        return;
    InputDevice& d = devices.at(device);
    const auto found = d.keyListeners.find(action);
    if (found == d.keyListeners.end())
        return;
    callEach(found->second, [&](IKeyListener* listener) { (listener->*event)(action, d.pointer); });
}

void InputManager::dispatchKeyDown(uint8_t device, uint8_t raw)
{
    dispatchKey(device, raw, &IKeyListener::onKeyDown);
}

void InputManager::dispatchKeyHeld(uint8_t device, uint8_t raw)
{
    dispatchKey(device, raw, &IKeyListener::onKeyHeld);
}

void InputManager::dispatchKeyUp(uint8_t device, uint8_t raw)
{
    dispatchKey(device, raw, &IKeyListener::onKeyUp);
}

void InputManager::dispatchPointerMove(uint8_t device, float x, float y)
{
    InputDevice& d = devices.at(device);
    d.pointer.x = x;
    d.pointer.y = y;
    d.pointer.inside = true;
    callEach(d.pointerListeners, [&](IPointerListener* listener) { listener->onPointerMove(d.pointer); });
}

void InputManager::dispatchPointerLeave(uint8_t device)
{
    InputDevice& d = devices.at(device);
    if (!d.pointer.inside)
        return;
    d.pointer.inside = false;
    callEach(d.pointerListeners, [](IPointerListener* listener) { listener->onPointerLeave(); });
}

InputManagerWin::InputManagerWin(SDL_Window* w) : InputManager(1), window(w)
{
    Platform::desktopPointer(startX, startY);
    rawX = startX;
    rawY = startY;
    ready = true;
}

PointerSample InputManagerWin::samplePointer() const
{
    PointerSample sample = Platform::samplePointer(window);
    // Where the events this frame handled left the pointer, not where the mouse is by now: the
    // event pump holds back what came after a button event, and a click goes where it was made.
    if (sample.focused && pointerKnown) {
        sample.x = rawX;
        sample.y = rawY;
    }
    return sample;
}

void InputManagerWin::update()
{
    if (!enabled || !ready)
        return;

    const PointerSample p = samplePointer();
    if (!p.focused || p.x < 0.0f || p.y < 0.0f || p.x >= static_cast<float>(p.width) || p.y >= static_cast<float>(p.height))
        dispatchPointerLeave(0);
    else
        dispatchPointerMove(0, p.x - static_cast<float>(p.width) * 0.5f, p.y - static_cast<float>(p.height) * 0.5f);

    // At most one step a frame, the oldest notch, with its own label; a whole notch is enough.
    uint64_t notchMadeAfter = 0;
    if (const int notch = takeWheelNotch(notchMadeAfter)) {
        dispatchedMadeAfter = notchMadeAfter;
        dispatchKeyDown(0, notch > 0 ? RawWheelForward : RawWheelBackward);
    }

    // A key held is as old as its press.
    const auto advance = [this](uint8_t& state, uint8_t raw, uint64_t madeAfter) {
        dispatchedMadeAfter = madeAfter;
        if (state == RawPressed) {
            dispatchKeyDown(0, raw);
            state = RawHeld;
        } else if (state == RawHeld) {
            dispatchKeyHeld(0, raw);
        } else if (state == RawReleased) {
            dispatchKeyUp(0, raw);
            state = RawUp;
        }
    };
    for (int code = 0; code < 256; ++code)
        advance(keys[code], static_cast<uint8_t>(code), keyMadeAfter[code]);
    for (int slot = 0; slot < 8; ++slot)
        advance(buttons[slot], static_cast<uint8_t>(RawButtonFirst + slot), buttonMadeAfter[slot]);
    dispatchedMadeAfter = NotFromTheWindow;
}

}  // namespace Kestra
