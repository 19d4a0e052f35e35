// The battle board's selection and clicks: the hexes the player's clicks have chosen and where
// the clicks stand.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

struct BattleHex;
class BattleUnit;

// The cursor's hex, the selected unit's hex, the target and the targets to choose among after a
// move, the hex an attack started from, the unit dragged during deployment, the click state and
// the distance of the shot under way.
class BattleSelection {
public:
    // Nothing chosen, a unit chosen (its reach shown), or a unit that walked next to enemies
    // choosing which to attack.
    enum ClickState : int32_t { Idle = 0, UnitSelected = 1, ChoosingTarget = 2 };

    BattleHex* cursorHex() const { return cursorHex_; }
    void setCursorHex(BattleHex* hex) { cursorHex_ = hex; }
    BattleHex* selectedHex() const { return selectedHex_; }
    void setSelectedHex(BattleHex* hex) { selectedHex_ = hex; }
    BattleHex* targetHex() const { return targetHex_; }
    void setTargetHex(BattleHex* hex) { targetHex_ = hex; }
    BattleHex* attackOrigin() const { return attackOrigin_; }
    void setAttackOrigin(BattleHex* hex) { attackOrigin_ = hex; }
    BattleUnit* draggedUnit() const { return draggedUnit_; }
    void setDraggedUnit(BattleUnit* unit) { draggedUnit_ = unit; }
    ClickState clickState() const { return clickState_; }
    void setClickState(ClickState state) { clickState_ = state; }
    int shotDistance() const { return shotDistance_; }
    void setShotDistance(int distance) { shotDistance_ = distance; }

    const std::vector<BattleHex*>& targetHexes() const { return targetHexes_; }
    void addTarget(BattleHex* hex) { targetHexes_.push_back(hex); }
    void clearTargets() { targetHexes_.clear(); }
    bool isTarget(const BattleHex* hex) const
    {
        return std::find(targetHexes_.begin(), targetHexes_.end(), hex) != targetHexes_.end();
    }

private:
    std::vector<BattleHex*> targetHexes_;
    BattleHex* cursorHex_ = nullptr;
    BattleHex* selectedHex_ = nullptr;
    BattleHex* targetHex_ = nullptr;
    BattleHex* attackOrigin_ = nullptr;
    BattleUnit* draggedUnit_ = nullptr;
    ClickState clickState_ = Idle;
    int shotDistance_ = 0;
};
