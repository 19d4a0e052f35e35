// The battle panel that describes one unit: name, class, portrait with experience markers and
// eight figures, the attacks and range with the hovered hex's terrain modifiers, coloured by sign,
// and a legend under them saying what the colours mean.
#pragma once
#include "game/battle/BattlePanel.h"
#include "generated/TextIds.h"

class BattleUnit;

class BattleUnitStats final : public BattlePanel {
public:
    explicit BattleUnitStats(const GameServices& services) : BattlePanel(services) {}
    static constexpr uint16_t kBodyFrame = 2;
    static constexpr uint16_t kMarkerFrame = 47;
    static constexpr TextId::Label kCaptionLabel = TextId::Label::Unit;
    static constexpr TextId::Label kLegendLabel = TextId::Label::UnitLegend;
    static constexpr int kLabels = 11;
    enum Label {
        Name = 0, Class = 1, Caption = 2, AttackVsFoot = 3, AttackVsMounted = 4, Men = 5, Defence = 6,
        MovementLeft = 7, RangedAttack = 8, Range = 9, Ammunition = 10
    };

    ~BattleUnitStats() override { clear(); }

    void build(uint8_t layer) override;
    void clear() override;
    void show() override;
    void hide() override;
    void attachTab();
    // The unit on the hovered hex, else the one on the reference hex, with the hovered hex's
    // terrain modifiers; no unit hides the panel's content.
    void fill(const BattleHex* hovered, const BattleHex* reference) override;

    const PanelLabel& label(int index) const { return labels[size_t(index)]; }
    SpriteHandle* portrait() const { return portrait_.get(); }
    SpriteHandle* marker(int index) const { return markers[size_t(index)].get(); }
    // Markers the last fill showed (0 to 2).
    int markersShown() const { return markersShown_; }

protected:
    void layout(float offset) override;
    void shiftBy(float dx) override;

private:
    void setPortrait(std::unique_ptr<SpriteHandle> sprite);
    void placeMarkers();

    std::array<PanelLabel, kLabels> labels;
    std::unique_ptr<SpriteHandle> portrait_;
    std::array<std::unique_ptr<SpriteHandle>, 2> markers;
    int markersShown_ = 0;
};
