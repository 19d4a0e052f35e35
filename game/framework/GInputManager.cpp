// The game's input mapping.
#include "game/framework/GInputManager.h"

#include "engine/base/Base.h"
#include "engine/render/Renderer.h"
#include "game/framework/LayersManager.h"

#include <algorithm>

namespace {

// Raw key code and action, in binding order.
constexpr uint8_t kBindings[][2] = {
    {87, 1}, {83, 2}, {65, 3}, {68, 4},      // W, S, A, D
    {38, 1}, {40, 2}, {37, 3}, {39, 4},      // the arrows
    {36, 5}, {35, 6}, {33, 7}, {34, 8},      // Home, End, Page Up, Page Down
    {220, 9}, {221, 10},                     // the wheel
    {13, 11}, {27, 12},                      // Return, Escape
    {212, 66}, {213, 67},                    // the first and second mouse buttons
};
constexpr uint8_t kLeftButton = 66;
constexpr uint8_t kRightButton = 67;

}  // namespace

GInputManager::~GInputManager()
{
    leaveInputManager();
}

void GInputManager::leaveInputManager()
{
    if (!listenedTo)
        return;
    for (uint8_t action = 1; action <= 12; ++action)
        listenedTo->removeKeyListener(0, action, this);
    listenedTo->removeKeyListener(0, kLeftButton, this);
    listenedTo->removeKeyListener(0, kRightButton, this);
    auto& pointers = listenedTo->devices.at(0).pointerListeners;
    pointers.erase(std::remove(pointers.begin(), pointers.end(), this), pointers.end());
    if (listenedTo->keyMap == &keyMap)
        listenedTo->keyMap = nullptr;
    listenedTo = nullptr;
}

void GInputManager::bindKeys()
{
    for (const auto& binding : kBindings)
        keyMap.bindKey(binding[0], binding[1]);
    Kestra::InputManager* input = Kestra::getBase()->input;
    if (input && input->deviceCount() > 0 && !listenedTo) {
        input->keyMap = &keyMap;
        for (uint8_t action = 12; action >= 1; --action)
            input->addKeyListener(0, action, this);
        input->addKeyListener(0, kLeftButton, this);
        input->addKeyListener(0, kRightButton, this);
        input->addDeviceListener(0, this);
        listenedTo = input;
    }
    cursorLayer_ = new Kestra::Graphics2D::Scene2D();
    cursorFrame_ = kDefaultCursorFrame;
}

void GInputManager::releaseCursor()
{
    cursorLayer_ = nullptr;
}

void GInputManager::clearFrameState()
{
    pressed = 0;
    held = 0;
    pointerFlags = 0;
}

void GInputManager::submitCursorLayer()
{
    Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    if (cursorLayer_ && renderer)
        renderer->scenes2D.push_back(cursorLayer_.get());
}

Kestra::Vec2 GInputManager::toCamera(const Kestra::PointerState& pointer)
{
    const LayersManager* layers = LayersManager::instance();
    return {layers->toCameraX(int(pointer.x)), layers->toCameraY(int(pointer.y))};
}

void GInputManager::onKey(uint8_t action, const Kestra::PointerState& pointer, uint8_t leftBit, uint16_t& set)
{
    if (action == kLeftButton || action == kRightButton) {
        pointerFlags |= uint8_t(action == kLeftButton ? leftBit : leftBit << 3);
        buttonPosition = toCamera(pointer);
    } else if (action < 16) {
        set |= uint16_t(1u << action);
    }
}

void GInputManager::onKeyDown(uint8_t action, Kestra::PointerState& pointer)
{
    onKey(action, pointer, 0x01, pressed);
}

void GInputManager::onKeyHeld(uint8_t action, Kestra::PointerState& pointer)
{
    onKey(action, pointer, 0x02, held);
}

void GInputManager::onKeyUp(uint8_t action, Kestra::PointerState& pointer)
{
    // Key releases only matter for the buttons.
    if (action == kLeftButton || action == kRightButton) {
        uint16_t ignored = 0;
        onKey(action, pointer, 0x04, ignored);
    }
}

void GInputManager::onPointerMove(Kestra::PointerState& pointer)
{
    pointerPosition = toCamera(pointer);
}
