// The battle board's input beyond the primary click: the pointer's hover, the cycle keys and the
// secondary click's menus.
#pragma once
#include "generated/TextIds.h"

#include <cstdint>
#include <functional>

class BattleBoard;
struct BattleHex;

// Turns the pointer and the keys into the board's orders; the board owns it and hands its calls
// of the same names on.
class BattleBoardInput {
public:
    explicit BattleBoardInput(BattleBoard& board) : board_(board) {}
    BattleBoardInput(const BattleBoardInput&) = delete;
    BattleBoardInput& operator=(const BattleBoardInput&) = delete;

    // kind: the screen's state, 0 deployment, 1 play; any other does nothing.
    void onMouseClick(int kind, uint8_t side, float x, float y, bool primary);
    // The hex becomes the cursor; the context menu of what it holds opens there, or the click
    // ends or drops the selection.
    void onSecondaryClick(uint8_t side, float x, float y);
    // Every frame with the pointer: the cursor picture, the tooltip and the info panels (which
    // keep the unit or target the keys chose while the pointer rests).
    void onHover(float x, float y, bool unitPhase);
    void showHexTooltip(const BattleHex& hex);
    // Left and right cycle the side's units, or the targets after a move; true when a key was
    // taken.
    bool handleKeys(bool enabled, uint8_t side);
    // What the left (3) and right (4) keys do; the battle screen's cycle buttons too. The info
    // panels show the unit (or the target) chosen.
    void cycle(bool left, uint8_t side);

private:
    // The menu at the hex: the first entry runs the orders' performCursorAction, the second
    // (uiText 1) the given action or nothing. Only where the context menus exist.
    void openHexMenu(const BattleHex& hex, TextId::Ui firstText, std::function<void()> second);

    BattleBoard& board_;
    // Where the last hover was, and whether the panels show what the keys chose since then.
    float hoverX_ = -1e9f, hoverY_ = -1e9f;
    bool panelsByKeys_ = false;
};
