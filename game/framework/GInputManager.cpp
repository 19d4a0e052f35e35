// The game's input mapping, cursor and tooltip.
#include "game/framework/GInputManager.h"

#include "engine/base/Base.h"
#include "engine/platform/Presentation.h"
#include "engine/platform/WindowShell.h"
#include "engine/render/Renderer.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextBacking.h"

#include <algorithm>
#include <cassert>
#include <string_view>

namespace {

// The tooltip: parchment letters on dark bronze, a little see-through.
constexpr Kestra::ColourRGBA kTooltipText{250, 244, 226, 255};

// One row of the table below. Several raw codes may share an action: 87 and 38 both report Up, and
// the rest of the class then sees only the action.
struct KeyBinding {
    uint8_t raw;
    InputAction action;
};

using enum InputAction;

// Raw key code and action, in binding order.
constexpr KeyBinding kKeyBindings[] = {
    {87, Up}, {83, Down}, {65, Left}, {68, Right},         // W, S, A, D
    {38, Up}, {40, Down}, {37, Left}, {39, Right},         // the arrows
    {36, Home}, {35, End}, {33, PageUp}, {34, PageDown},   // Home, End, Page Up, Page Down
    {220, WheelForward}, {221, WheelBack},                 // the wheel
    {13, Enter}, {32, Space}, {27, Escape},                // Return (the keypad's too), Space, Escape
    {212, LeftButton}, {213, RightButton},
};

// Checks at compile time that each action bound or listened to can be recorded: either its code is
// a bit number below 16, or it is one of the two buttons, which go into pointerFlags instead. An
// action with code 20 added to either table stops the build here, where at run time bitOf would
// give it no bit.
constexpr bool actionsFitTheSets()
{
    const auto fits = [](InputAction action) {
        return actionCode(action) < 16 || action == LeftButton || action == RightButton;
    };
    for (const KeyBinding& b : kKeyBindings)
        if (!fits(b.action))
            return false;
    for (uint8_t action : GInputManager::kListenedActions)
        if (!fits(InputAction(action)))
            return false;
    return true;
}
static_assert(actionsFitTheSets(), "key actions are bits of 16-bit sets");

bool isButton(uint8_t action)
{
    return action == GInputManager::kLeftButton || action == GInputManager::kRightButton;
}

}  // namespace

// Action 3 gives 1 << 3 = 8. A code of 16 or more trips the assert in debug builds and otherwise
// gives 0, a bit in no set, so onKey sorts out the buttons (66 and 67) before it asks.
uint16_t GInputManager::bitOf(uint8_t action)
{
    assert(action < 16 && "action codes used as bits must be below 16");
    return action < 16 ? uint16_t(1u << action) : 0;
}

GInputManager::~GInputManager()
{
    // The engine's input manager holds pointers to this object and to its key map, so both are
    // withdrawn before the members go.
    leaveInputManager();
    releaseCursor();
}

// Undoes the registration of bindKeys on the very manager it was made with, which listenedTo
// remembers. A second call finds listenedTo null and does nothing.
void GInputManager::leaveInputManager()
{
    if (!listenedTo)
        return;
    for (uint8_t action : kListenedActions)
        listenedTo->removeKeyListener(0, action, this);
    // Device 0 exists here, since bindKeys registers only when the manager has a device; at()
    // would throw otherwise.
    auto& pointers = listenedTo->devices.at(0).pointerListeners;
    pointers.erase(std::remove(pointers.begin(), pointers.end(), this), pointers.end());
    // A key map that someone else has installed since is left in place.
    if (listenedTo->keyMap == &keyMap)
        listenedTo->keyMap = nullptr;
    listenedTo = nullptr;
}

// Can be called again: the listeners are registered once, as long as listenedTo is set, while the
// cursor layer is released and built anew each time.
void GInputManager::bindKeys()
{
    for (const KeyBinding& binding : kKeyBindings)
        keyMap.bindKey(binding.raw, actionCode(binding.action));
    Kestra::InputManager* input = Kestra::getBase()->input;
    // With no input manager or no device the keys are still bound in keyMap, but listenedTo stays
    // null, so a later call can register.
    if (input && input->deviceCount() > 0 && !listenedTo) {
        input->keyMap = &keyMap;
        for (uint8_t action : kListenedActions)
            input->addKeyListener(0, action, this);
        input->addDeviceListener(0, this);
        listenedTo = input;
    }

    releaseCursor();
    cursorLayer_ = new Kestra::Graphics2D::Scene2D();
    cursorFrame_ = kDefaultCursorFrame;
    cursorSprite_ = AtlasesManager::instance()->createSprite(kCursorAtlas, kDefaultCursorFrame, 0);
    cursorSprite_->moveTo(pointerPosition.x, pointerPosition.y);
    // The order of the children is the order of drawing: cursor, backdrop, then text. setCursor
    // has to restore it whenever it replaces the cursor.
    cursorLayer_->addChild(cursorSprite_->node());
    tooltipBackdrop_ = std::make_unique<SpriteHandle>(0.0f, 0.0f, 0.0f, 0.0f);
    tooltipBackdrop_->material()->colour = TextBacking::kColour;
    tooltipBackdrop_->setVisible(false);
    cursorLayer_->addChild(tooltipBackdrop_->node());
    tooltip_ = new Kestra::Graphics2D::String2D();
    tooltip_->setFont(LayersManager::instance()->secondFont().get());
    tooltip_->setColour(kTooltipText.r, kTooltipText.g, kTooltipText.b, kTooltipText.a);
    // A single blank is the hidden state: placeTooltip shows the backdrop only for text that has
    // something besides blanks.
    tooltip_->setText(L" ");
    tooltip_->setScale(kTooltipScale, kTooltipScale);
    cursorLayer_->addChild(tooltip_.get());
}

// The layer lets go of its children before the sprites that own the nodes are destroyed.
// Afterwards all four pointers are null, which setCursor, placeTooltip, submitCursorLayer and
// onPointerMove test, so they can still be called, and so can this.
void GInputManager::releaseCursor()
{
    if (cursorLayer_)
        cursorLayer_->clearChildren();
    cursorSprite_.reset();
    tooltipBackdrop_.reset();
    tooltip_ = nullptr;
    cursorLayer_ = nullptr;
}

// Game::update calls this once the input handlers have run. The times in buttonMadeAfter_ may
// stay, because they count only together with flags, and those are now 0.
void GInputManager::clearFrameState()
{
    frameKeys_.clear();
    pointerFlags = 0;
    followReadingTime();
}

void GInputManager::submitCursorLayer()
{
    Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    if (cursorLayer_ && renderer)
        renderer->scenes2D.push_back(cursorLayer_.get());
}

void GInputManager::setCursor(uint8_t frame)
{
    if (cursorSprite_ && frame == cursorFrame_)
        return;
    cursorFrame_ = frame;
    if (!cursorLayer_)
        return;
    // The old node leaves the layer before the assignment below destroys the sprite it belongs to.
    if (cursorSprite_)
        cursorLayer_->removeChild(cursorSprite_->node());
    cursorSprite_ = AtlasesManager::instance()->createSprite(kCursorAtlas, frame, 0);
    cursorSprite_->moveTo(pointerPosition.x, pointerPosition.y);
    cursorLayer_->addChild(cursorSprite_->node());
    // Back on top of the new cursor, the text over its backdrop.
    if (tooltipBackdrop_) {
        cursorLayer_->removeChild(tooltipBackdrop_->node());
        cursorLayer_->addChild(tooltipBackdrop_->node());
    }
    if (tooltip_) {
        cursorLayer_->removeChild(tooltip_.get());
        cursorLayer_->addChild(tooltip_.get());
    }
}

// Compares the contents, not the pointers, so a caller may pass the same text every frame without
// causing a new layout. The place is worked out even for unchanged text, since the spot may have
// changed.
void GInputManager::setTooltip(const wchar_t* text, std::optional<TooltipSpot> explains)
{
    if (!tooltip_)
        return;
    // A wstring_view must not be made from a null pointer, so null becomes an empty view.
    const std::wstring_view wanted = text ? std::wstring_view(text) : std::wstring_view();
    if (wanted != tooltip_->text())
        tooltip_->setText(wanted);
    tooltipSpot_ = explains;
    placeTooltip();
}

// Measures the text, picks a place beside the pointer or by the spot, then pushes it back inside
// the view. The position worked out is the text's top left corner; the backdrop starts one margin
// further out.
void GInputManager::placeTooltip()
{
    if (!tooltip_)
        return;
    if (tooltip_->layoutPending())
        tooltip_->layout();
    const LayersManager* layers = LayersManager::instance();
    // The string's size is multiplied by the tooltip's scale: a width of 200 counts as 150.
    const float width = kTooltipScale * tooltip_->width(), height = kTooltipScale * tooltip_->height();
    const float mx = layers->toCameraX(kTooltipMargin), my = layers->toCameraY(kTooltipMargin);
    // Beside the pointer: right of it, a little above.
    Kestra::Vec2 at{pointerPosition.x + layers->toCameraX(10), pointerPosition.y + layers->toCameraY(-15)};
    if (tooltipSpot_) {
        // The backdrop's top just below the spot; where that would leave the view, its bottom just
        // above the spot.
        at.y = tooltipSpot_->bottom + 2 * my;
        // With a spot from 100 to 140, a height of 20 and a margin of 4, the text starts at 148
        // and its backdrop covers 144 to 172. If the view ends at 160, the text moves to 100 - 20
        // - 8 = 72 and the backdrop covers 68 to 96, one margin clear of the spot either way.
        if (at.y + height + my > layers->bottomEdge())
            at.y = tooltipSpot_->top - height - 2 * my;
    }
    // The backdrop, a margin beyond the text, stays inside all four edges (right and top last, so
    // that a text wider or higher than the view starts at its left and top).
    if (at.y + height + my > layers->bottomEdge())
        at.y = layers->bottomEdge() - height - my;
    if (at.x - mx < layers->leftEdge())
        at.x = layers->leftEdge() + mx;
    if (at.x + width + mx > layers->rightEdge())
        at.x = layers->rightEdge() - width - mx;
    if (at.y - my < layers->topEdge())
        at.y = layers->topEdge() + my;
    tooltip_->setPosition(at);
    if (tooltipBackdrop_) {
        tooltipBackdrop_->moveTo(at.x - mx, at.y - my);
        tooltipBackdrop_->setSize(width + 2 * mx, height + 2 * my);
        tooltipBackdrop_->setVisible(tooltip_->text().find_first_not_of(L' ') != std::wstring::npos);
    }
}

Kestra::Vec2 GInputManager::toCamera(const Kestra::PointerState& pointer)
{
    const LayersManager* layers = LayersManager::instance();
    return {layers->toCameraX(int(pointer.x)), layers->toCameraY(int(pointer.y))};
}

// Only records the event with its time; whether it acts is decided on reading, in actingKeys and
// pointerFlagSet. An event already recorded therefore stops counting when something new is shown
// later in the same frame.
void GInputManager::onKey(uint8_t action, const Kestra::PointerState& pointer, KeyChange change)
{
    const uint64_t madeAfter = Kestra::InputManager::dispatchedEventMadeAfter();
    if (isButton(action)) {
        // Relies on the order of KeyChange: pressed, held and released give 1, 2 and 4 for the
        // left button, and three bits higher for the right. A right release is 4 << 3 = 0x20, the
        // bit rightReleased tests.
        const uint8_t leftBit = uint8_t(1u << change);
        pointerFlags |= uint8_t(action == kLeftButton ? leftBit : leftBit << 3);
        buttonMadeAfter_[action == kLeftButton ? 0 : 1] = madeAfter;
        buttonPosition = toCamera(pointer);
    } else if (change != KeyReleased && bitOf(action) != 0) {
        frameKeys_.push_back({action, change, madeAfter});
    }
}

// Each event is judged by itself before its bit is added. With actsAfter_ at 42, an Up made after
// 41 frames is left out, but a W made after 42 still sets the bit of Up.
uint16_t GInputManager::actingKeys(KeyChange change) const
{
    uint16_t acting = 0;
    for (const KeyEvent& key : frameKeys_)
        if (key.change == change && acts(key.madeAfter))
            acting |= bitOf(key.action);
    return acting;
}

uint8_t GInputManager::pointerFlagSet() const
{
    // Masks a copy, so the recorded flags stay as they are: 0x07 covers the left button's three
    // bits, 0x38 the right's.
    uint8_t flags = pointerFlags;
    if (!acts(buttonMadeAfter_[0]))
        flags &= uint8_t(~0x07);
    if (!acts(buttonMadeAfter_[1]))
        flags &= uint8_t(~0x38);
    return flags;
}

// Besides holding back input, takes the pointer as resting where it is, so hoverPoint gives
// nothing until onPointerMove reports another place.
void GInputManager::showingSomethingNew()
{
    actOnInputFromTheNextFrame();
    restingAt_ = pointerPosition;
    pointerRests_ = true;
}

void GInputManager::actOnInputFromTheNextFrame()
{
    // The frame being made is the next to be presented: with 41 presented it is number 42, and
    // acts() then wants input made after at least 42.
    actsAfter_ = Kestra::Platform::framesPresented() + 1;
    Kestra::Platform::frameShowsSomethingNew();
}

uint32_t GInputManager::reactionIntervalMs()
{
    return Kestra::Platform::doubleClickTimeMs();
}

void GInputManager::showingSomethingToRead(const void* owner, uint32_t intervalMs)
{
    // Goes first because it sets actsAfter_, the number of the frame stored in the reading below.
    // An interval of 0 leaves only this part.
    showingSomethingNew();
    shownNoLonger(owner);
    if (intervalMs > 0)
        readings_.push_back({.owner = owner, .frame = actsAfter_, .intervalMs = intervalMs});
}

// Unlike a wait that runs out, this does not move actsAfter_ on: if no other owner waits, input
// made since the card's first frame acts at once. The owner is only compared, never dereferenced.
void GInputManager::shownNoLonger(const void* owner)
{
    std::erase_if(readings_, [owner](const Reading& reading) { return reading.owner == owner; });
}

void GInputManager::followReadingTime()
{
    // Without this return the test at the end would move actsAfter_ on at every frame, and input
    // made before the next presentation would be lost each time.
    if (readings_.empty())
        return;
    namespace Platform = Kestra::Platform;
    const uint64_t presented = Platform::framesPresented();
    std::erase_if(readings_, [presented](Reading& reading) {
        // The first frame is not on the screen yet, so its interval has not begun.
        if (presented < reading.frame)
            return false;
        // Timed from its first frame's presentation, or from now when that frame went by unseen
        // by this (later, never earlier).
        if (!reading.presentedAtMs)
            reading.presentedAtMs = presented == reading.frame ? Platform::lastFramePresentedAtMs() : Platform::nowMs();
        // The unsigned 32-bit difference stays right when the clock wraps: from 4294967200 to 100
        // is 196 ms.
        return uint32_t(Platform::nowMs() - *reading.presentedAtMs) >= reading.intervalMs;
    });
    // The next frame is the first to show it taking input: only what is made once it is on the
    // screen acts. The pointer is another matter: moved while the player read, it was moved for
    // this, and marks what it is on; left resting, it still rests.
    if (readings_.empty())
        actOnInputFromTheNextFrame();
}

void GInputManager::onKeyDown(uint8_t action, Kestra::PointerState& pointer)
{
    onKey(action, pointer, KeyPressed);
}

void GInputManager::onKeyHeld(uint8_t action, Kestra::PointerState& pointer)
{
    onKey(action, pointer, KeyHeld);
}

void GInputManager::onKeyUp(uint8_t action, Kestra::PointerState& pointer)
{
    // Releases only matter for the buttons.
    onKey(action, pointer, KeyReleased);
}

void GInputManager::onPointerMove(Kestra::PointerState& pointer)
{
    if (Kestra::Cursor* cursor = Kestra::getBase()->cursor)
        cursor->setVisible(false);
    pointerPosition = toCamera(pointer);
    // A move event that reports the same place leaves the pointer resting. Once it has moved,
    // coming back to that place does not make it rest again.
    if (pointerPosition.x != restingAt_.x || pointerPosition.y != restingAt_.y)
        pointerRests_ = false;
    pointerInside = true;
    if (cursorSprite_)
        cursorSprite_->moveTo(pointerPosition.x, pointerPosition.y);
    placeTooltip();
}

// pointerPosition keeps the last place inside the window; readers that care must look at
// pointerInside.
void GInputManager::onPointerLeave()
{
    pointerInside = false;
    if (Kestra::Cursor* cursor = Kestra::getBase()->cursor)
        cursor->setVisible(true);
}
