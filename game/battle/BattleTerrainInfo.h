// The battle panel of the hovered hex's terrain: its picture and the six terrain modifiers of each
// of the five unit classes, coloured by sign, over a line that says what they mean.
#pragma once
#include "game/battle/BattlePanel.h"
#include "generated/TextIds.h"

class BattleTerrainInfo final : public BattlePanel {
public:
    explicit BattleTerrainInfo(const GameServices& services) : BattlePanel(services) {}
    static constexpr uint16_t kBodyFrame = 1;
    static constexpr TextId::Label kTitleLabel = TextId::Label::Terrain;
    static constexpr TextId::Label kLegendLabel = TextId::Label::TerrainLegend;
    static constexpr int kClasses = 5;
    static constexpr int kModifiers = 6;

    ~BattleTerrainInfo() override { clear(); }

    void build(uint8_t layer) override;
    void clear() override;
    void show() override;
    void hide() override;
    // The tab: a terrain 0 tile (the battle made the tab's draw before the generator), at the
    // right edge, hidden.
    void attachTab();
    // The terrain of the hovered hex (5 when impassable, 0 for a bridge) for every class; a
    // repeated pair changes nothing.
    void fill(const BattleHex* hovered, const BattleHex* reference) override;

    const PanelLabel& value(int unitClass, int modifier) const { return values[size_t(unitClass)][size_t(modifier)]; }
    const PanelLabel& title() const { return title_; }
    // The terrain last shown; -1 before the first fill.
    int shownTerrain() const { return shownTerrain_; }

protected:
    void layout(float offset) override;
    void shiftBy(float dx) override;

private:
    PanelLabel title_;
    std::array<std::array<PanelLabel, kModifiers>, kClasses> values;
    int shownTerrain_ = -1;
};
