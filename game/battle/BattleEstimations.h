// The battle panel that compares the hovered enemy with the selected unit before an attack: for
// each a portrait, a caption over it saying whose column it heads (the selected unit's or the
// target's) and five figures (expected hits in melee and at range, men, melee and ranged attack
// with the terrain's modifier).
#pragma once
#include "game/battle/BattlePanel.h"
#include "generated/TextIds.h"

class BattleUnit;

class BattleEstimations final : public BattlePanel {
public:
    explicit BattleEstimations(const GameServices& services) : BattlePanel(services) {}
    static constexpr uint16_t kBodyFrame = 0;
    static constexpr uint16_t kTabContentFrame = 50;
    static constexpr TextId::Label kTitleLabel = TextId::Label::BattleOdds;
    // The captions over the columns: the selected unit's, the hovered target's.
    static constexpr TextId::Label kOwnColumnLabel = TextId::Label::OddsOwnColumn;
    static constexpr TextId::Label kTargetColumnLabel = TextId::Label::OddsTargetColumn;
    static constexpr int kRows = 5;
    enum Row { MeleeHits = 0, RangedHits = 1, Men = 2, MeleeAttack = 3, RangedAttack = 4 };

    ~BattleEstimations() override { clear(); }

    void build(uint8_t layer) override;
    void clear() override;
    void show() override;
    void hide() override;
    void attachTab();
    // A unit of side s writes column 1 - s; without a unit on both hexes the figures hide.
    void fill(const BattleHex* hovered, const BattleHex* reference) override;

    const PanelLabel& figure(int column, int row) const { return figures[size_t(column)][size_t(row)]; }
    SpriteHandle* portrait(int side) const { return portraits[size_t(side)].get(); }
    const PanelLabel& columnCaption(int column) const { return captions_[size_t(column)]; }

    // Expected hits of a shot: the chance times the ranged hit value with both hexes' terrains,
    // over 100.
    static int expectedRangedHits(const BattleUnit& shooter, const BattleUnit& target);
    // The unit could shoot at the other from where it stands: ammunition and range enough.
    static bool canShootAt(const BattleUnit& shooter, const BattleUnit& target);

protected:
    void layout(float offset) override;
    void shiftBy(float dx) override;

private:
    // Which of the exchange's figures the columns show: the melee's, the shot's.
    struct Exchanges {
        bool melee = false;
        bool ranged = false;
    };
    void fillColumn(const BattleUnit& unit, const BattleUnit& other, Exchanges shown);
    void setPortrait(int side, std::unique_ptr<SpriteHandle> sprite);
    void placePortraits(float offset);

    PanelLabel title_;
    std::array<PanelLabel, 2> captions_;
    std::array<std::array<PanelLabel, kRows>, 2> figures;
    std::array<std::unique_ptr<SpriteHandle>, 2> portraits;
};
