// The campaign map's input: the pointer's hover and clicks, dragging and edge scrolling, and the
// keys that scroll, cycle, leave and end the turn.
#pragma once
#include "engine/graphics2d/Vec2.h"
#include "game/campaign/CampaignServices.h"

#include <optional>

class CampaignMapScreen;

// Reads the frame's input for the map screen that owns it and hands clicks to its interaction.
class CampaignMapInput {
public:
    // How far (camera units) the pointer may move during a press that still counts as a click.
    static constexpr float kDragThreshold = 0.07f;
    static constexpr int kEdgeMarginX = 20;
    static constexpr int kEdgeMarginY = 15;
    // A long frame (a load, a hitch) scrolls no further than this many milliseconds' worth.
    static constexpr int kMaxScrollDelta = 100;
    // How long the pointer rests by an edge before the view starts to scroll: longer than a player
    // takes to click a hex there once the pointer has come onto it, so that the click lands on the
    // hex the player saw.
    static constexpr int kEdgeRestMs = 400;

    CampaignMapInput(CampaignMapScreen& screen, const CampaignServices& services) : screen_(screen), services_(services)
    {
    }
    CampaignMapInput(const CampaignMapInput&) = delete;
    CampaignMapInput& operator=(const CampaignMapInput&) = delete;

    // Nothing while the current player is not human. The hover cursor; a mode that takes the
    // pointer; edge scrolling once the pointer has rested by an edge for kEdgeRestMs, in the window
    // and with no button pressed, held or released; a left drag scrolls, a left click without a
    // drag and a right click go to the current interaction; held arrows scroll; Home, End, Page
    // Up and Down cycle cities and armies, Escape asks to leave, Enter to end the turn.
    void handleInput();
    // A left-button drag of this press has moved the map.
    bool dragMoved() const { return dragMoved_; }

private:
    void edgeScroll(const Kestra::Vec2& pointer, int delta);
    void clickAt(const Kestra::Vec2& at, bool primary);

    CampaignMapScreen& screen_;
    CampaignServices services_;
    bool dragMoved_ = false;
    Kestra::Vec2 lastPointer_{0.0f, 0.0f};
    // How long the pointer has rested by an edge, up to kEdgeRestMs.
    int edgeRestMs_ = 0;
    // Where the left button went down and where the pointer last was while it is held; none
    // between presses.
    std::optional<Kestra::Vec2> dragStart_;
    Kestra::Vec2 dragLast_{0.0f, 0.0f};
};
