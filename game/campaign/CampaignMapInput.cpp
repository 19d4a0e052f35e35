// The campaign map's input: hover, drag, clicks, edge and key scrolling, and the map's keys.
#include "game/campaign/CampaignMapInput.h"

#include "engine/base/Base.h"
#include "engine/base/Timer.h"
#include "game/campaign/CampaignMapPanels.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/MapScroller.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/ui/ContextMenuManager.h"
#include "game/world/HexMap.h"

#include <algorithm>
#include <cmath>

// Works through the frame as a chain of gates. Hover comes first and so still runs with a menu
// open; then a click-capturing mode, the minimap, an open context menu or the panels' menu can
// each end the frame before drags, clicks and keys are looked at.
void CampaignMapInput::handleInput()
{
    HexMap* map = screen_.hexMap();
    MapScroller* scroller = screen_.scroller();
    CampaignMapPanels* panels = screen_.panels();
    if (!map || !scroller || !screen_.turns().humanPlays())
        return;
    GInputManager& input = services_.input;
    const Kestra::Timer* timer = Kestra::getBase()->timer;
    // A 250 ms frame counts as 100. Without a timer delta is 0, which stops edge and key scrolling
    // but not dragging, as that follows the pointer.
    const int delta = timer ? std::min(int(timer->frameDelta()), kMaxScrollDelta) : 0;
    const Kestra::Vec2 pointer = input.pointerPosition;
    const MapPoint pointerPoint{pointer.x, pointer.y};
    if (HexNode* hovered = map->nodeAtScreenPoint(pointerPoint)) {
        CampaignMapScreenMode* mode = screen_.currentMode();
        if (mode && mode != &screen_.defaultMode())
            mode->nodeHover(hovered);
        else
            input.setCursor(screen_.interaction().cursorFor(*hovered));
    }
    // A mode that captures clicks (a new army being placed) has the press before the panels: a
    // press on the menu or the minimap gives the placing up before anything else can happen.
    if (CampaignMapScreenMode* mode = screen_.currentMode(); mode && mode->capturesClicks()) {
        mode->pointerHover(-1.0f, -1.0f);
        return;
    }
    const ContextMenuManager* menus = ContextMenuManager::existing();
    const bool menuOpen = menus && menus->isOpen();
    if (!menuOpen && panels && panels->minimapTakesInput())
        return;
    if (menuOpen)
        return;
    edgeScroll(pointer, delta);
    if (panels && panels->menuTakesInput())
        return;
    if (input.leftPressed()) {
        dragMoved_ = false;
        dragStart_ = dragLast_ = input.buttonPosition;
    }
    const bool dragging = dragStart_.has_value();
    if (input.leftHeld() && dragging) {
        const Kestra::Vec2 at = input.buttonPosition;
        const float dx = dragLast_.x - at.x, dy = dragLast_.y - at.y;
        const float fromStartX = at.x - dragStart_->x, fromStartY = at.y - dragStart_->y;
        // Measured from the press point, not along the path, and kept once set even if the pointer
        // returns. An offset of 0.05 on both axes gives about 0.071 and is a drag; 0.04 on both
        // gives about 0.057 and stays a click, though the map still scrolls by it.
        if (std::sqrt(fromStartX * fromStartX + fromStartY * fromStartY) > kDragThreshold)
            dragMoved_ = true;
        const LayersManager& layers = services_.layers;
        scroller->scrollBy(layers.toPixelsX(dx), layers.toPixelsY(dy), true);
        dragLast_ = at;
    }
    if (input.leftReleased() && dragging) {
        // The press state is cleared before clickAt hands control to the interaction, so the flag
        // is copied first.
        const bool moved = dragMoved_;
        dragStart_.reset();
        dragMoved_ = false;
        if (!moved)
            clickAt(input.buttonPosition, true);
    }
    if (input.rightReleased() && !input.rightPressed()) {
        // A right click during a held left press also drops that press, so releasing the left
        // button later is no click.
        dragStart_.reset();
        clickAt(input.buttonPosition, false);
    }
    const int dx = input.isHeld(InputAction::Left) ? -1 : input.isHeld(InputAction::Right) ? 1 : 0;
    const int dy = input.isHeld(InputAction::Up) ? -1 : input.isHeld(InputAction::Down) ? 1 : 0;
    // One pixel per millisecond: a 16 ms frame moves 16 pixels, and the cap of 100 keeps the cast
    // to int16_t in range.
    scroller->scrollBy(int16_t(delta * dx), int16_t(delta * dy), true);
    if (input.isPressed(InputAction::Home))
        screen_.interaction().cycleCity(true);
    else if (input.isPressed(InputAction::End))
        screen_.interaction().cycleCity(false);
    else if (input.isPressed(InputAction::PageUp))
        screen_.interaction().cycleArmy(true);
    else if (input.isPressed(InputAction::PageDown))
        screen_.interaction().cycleArmy(false);
    else if (input.isPressed(InputAction::Escape))
        screen_.turns().confirmLeave();
    else if (input.isPressed(InputAction::Enter))
        screen_.turns().confirmEndTurn();
}

void CampaignMapInput::edgeScroll(const Kestra::Vec2& pointer, int delta)
{
    // lastPointer_ is updated before any return, so each call compares with the previous call's
    // position and a single moved frame restarts the wait.
    const bool resting = pointer.x == lastPointer_.x && pointer.y == lastPointer_.y;
    lastPointer_ = pointer;
    const GInputManager& input = services_.input;
    // A click in progress, or a pointer gone from the window, moves nothing under it.
    const bool buttons = input.leftPressed() || input.leftHeld() || input.leftReleased() || input.rightPressed() ||
                         input.rightHeld() || input.rightReleased();
    if (!resting || buttons || !input.pointerInside) {
        edgeRestMs_ = 0;
        return;
    }
    const LayersManager& layers = services_.layers;
    const float marginX = layers.toCameraX(kEdgeMarginX), marginY = layers.toCameraY(kEdgeMarginY);
    const float left = layers.leftEdge(), right = layers.rightEdge();
    const float top = layers.topEdge(), bottom = layers.bottomEdge();
    const int hx = pointer.x <= left + marginX ? -1 : pointer.x >= right - marginX ? 1 : 0;
    // A pointer below the bottom edge does not scroll down, while one beyond the other three edges
    // still counts.
    const int vy = pointer.y <= top + marginY ? -1 : (pointer.y >= bottom - marginY && pointer.y <= bottom) ? 1 : 0;
    if (!hx && !vy) {
        edgeRestMs_ = 0;
        return;
    }
    // The pointer that has just come to rest by the edge is aiming at a hex there.
    if (edgeRestMs_ < kEdgeRestMs) {
        // The wait adds up per frame: at 16 ms, 25 frames reach 400 and the 26th scrolls. It is
        // not reset while scrolling, so the view keeps going until the pointer moves or a button
        // is used.
        edgeRestMs_ += delta;
        return;
    }
    screen_.scroller()->scrollBy(int16_t(delta * hx), int16_t(delta * vy), true);
}

// handleInput has checked that the map exists before it calls this.
void CampaignMapInput::clickAt(const Kestra::Vec2& at, bool primary)
{
    screen_.interaction().clickNode(screen_.hexMap()->nodeAtScreenPoint({at.x, at.y}), primary);
}
