// The battle's information panels at the right edge (terrain, unit stats, estimations; one out at a
// time), the two nation plates with their cycle buttons at the top corners, and the tooltips over
// them.
#pragma once
#include "game/battle/BattleEstimations.h"
#include "game/battle/BattleTerrainInfo.h"
#include "game/battle/BattleUnitStats.h"
#include "game/data/Tribes.h"
#include "game/framework/TooltipRegistry.h"

#include <memory>

class ArmySpriteProvider;

// A nation's plate: the plate (Interface 51, mirrored on the left), the cycle button (Interface
// 57, mirrored on the right) and the nation's name.
class BattleSidePlate {
public:
    static constexpr uint16_t kPlateFrame = 51;
    static constexpr uint16_t kButtonFrame = 57;

    BattleSidePlate(const GameServices& services, bool left) : left(left), services_(services) {}
    void build(uint8_t layer);
    void release();
    // Inside the cycle button, edges included; false before build.
    bool hitButton(float x, float y) const;

    const bool left;
    int owner = GameData::kNoTribe;
    SpriteHandle* plate() const { return plate_.get(); }
    SpriteHandle* button() const { return button_.get(); }
    const PanelLabel& label() const { return label_; }

private:
    GameServices services_;
    uint8_t layer_ = 8;
    std::unique_ptr<SpriteHandle> plate_;
    std::unique_ptr<SpriteHandle> button_;
    PanelLabel label_;
};

class BattleInfoPanels {
public:
    enum Mode : uint8_t { TerrainMode = 0, UnitMode = 1, EstimationsMode = 2 };
    static constexpr int kTooltipAreas = 29;

    explicit BattleInfoPanels(const GameServices& services);
    ~BattleInfoPanels();
    BattleInfoPanels(const BattleInfoPanels&) = delete;
    BattleInfoPanels& operator=(const BattleInfoPanels&) = delete;

    // The plates (left: the owner of side 1, the left-hand zone's; right: side 0's), the panels
    // built and their tabs attached, the terrain panel sliding out, the tooltip areas.
    void build(uint8_t layer, int leftOwner, int rightOwner, ArmySpriteProvider* provider);
    // Every hover: the panels filled with the pair, then the panel the mode asks for slides out.
    // The mode: estimations when the hovered hex holds an enemy of the reference hex's unit that
    // is its ranged target, or its melee target with the melee flag; else the unit panel when
    // either hex holds a unit; else the terrain panel.
    void update(const BattleHex* hovered, const BattleHex* reference, bool melee);
    // The last hover again: a unit that fell since (or left its hex) is no longer shown, and the
    // panel the hexes now ask for slides out. Every frame, also while no input comes.
    void refresh();
    // One frame of the slides.
    void animate();
    void animate(float milliseconds);
    // Every slide under way ends at once where it was going.
    void settle();
    void updateTooltips(float x, float y);
    bool hitLeftCycleButton(float x, float y) const { return leftPlate.hitButton(x, y); }
    bool hitRightCycleButton(float x, float y) const { return rightPlate.hitButton(x, y); }
    // The panels never take a press or a drag.
    bool onPress(float, float) { return false; }
    bool onDrag(float, float) { return false; }
    // An exchange changed men and ammunition: the next hover fills again.
    void exchangeEnded();
    // Tooltips, plates and panels off the layer and freed; safe twice.
    void release();

    uint8_t mode() const { return mode_; }
    BattlePanel* current() const { return current_; }
    bool built() const { return built_; }
    int tooltipAreas() const { return tooltipAreas_; }

    BattleUnitStats unitStats;
    BattleTerrainInfo terrainInfo;
    BattleEstimations estimations;
    BattleSidePlate leftPlate;
    BattleSidePlate rightPlate;

private:
    void buildTooltips();

    GameServices services_;

    BattlePanel* current_ = nullptr;
    uint8_t mode_ = TerrainMode;
    const BattleHex* lastHovered_ = nullptr;
    const BattleHex* lastReference_ = nullptr;
    bool lastMelee_ = false;
    bool hasLast_ = false;
    bool built_ = false;
    int tooltipAreas_ = 0;
    std::unique_ptr<TooltipRegistry> tooltips;
};
