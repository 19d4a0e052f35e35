// The army spy screen: the units of a foreign army or garrison, or of a city seen view-only, in a
// read-only grid of three columns, with the unit under the pointer on the unit card.
#pragma once
#include "game/battle/BattleServices.h"
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/IGameState.h"
#include "game/framework/SpriteHandle.h"
#include "game/framework/SpritePanel.h"

#include <cstdint>
#include <memory>
#include <vector>

class Army;
class ArmySpriteProvider;
class UnitStatsCard;

// One unit's figure, men bar (px 33 x men / 10, dark red) and men badge.
struct SpyCell {
    std::unique_ptr<SpriteHandle> figure;
    std::unique_ptr<SpriteHandle> bar;
    std::unique_ptr<SpriteHandle> badge;
    void release();
};

// The cells are built in enter and live until destroy: nothing is pushed over this screen.
class ArmiesSpyScreen : public IGameState {
public:
    static constexpr uint8_t kBackground = 13;
    static constexpr uint16_t kMarkerFrame = 54;
    static constexpr uint16_t kBadgeFrame = 4;
    static constexpr int kColumnStep = 123, kRowStep = 138;

    // Without the bare-title flag the title is the army's name, a blank and "army" (a garrison's
    // title ends in "garrison" instead).
    ArmiesSpyScreen(const BattleServices& services, Army* army, uint8_t bareTitle);
    ~ArmiesSpyScreen() override;

    void create() override;
    void destroy() override;
    void enter() override;
    void leave() override;
    void handleInput() override;
    void render() override;
    void update() override;

    // Marks cell i (row i / 3, column i mod 3) and shows its unit, or hides the card past the units.
    void selectCell(size_t i);
    // The card follows the pointer; the first figure under it is selected, with effect 0 when the
    // marked cell changes. Over no figure, or while the pointer has no hover point
    // (GInputManager::hoverPoint), nothing changes.
    void pointerMove(float x, float y);

    size_t currentCell() const { return size_t(row_) * 3 + column_; }
    const std::vector<SpyCell>& cells() const { return cells_; }
    SpriteHandle* marker() const { return marker_.get(); }
    UnitStatsCard* card() const { return card_.get(); }
    Kestra::Graphics2D::String2D* title() const { return title_.get(); }
    Kestra::Graphics2D::String2D* description() const { return description_.get(); }
    float gridX() const { return gridX_; }
    float gridY() const { return gridY_; }

private:
    BattleServices services_;
    float gridX_;
    float gridY_;
    std::unique_ptr<UnitStatsCard> card_;
    Army* army_;
    std::unique_ptr<ArmySpriteProvider> provider_;
    std::vector<SpyCell> cells_;
    std::unique_ptr<SpriteHandle> marker_;
    std::unique_ptr<SpritePanel> background_;
    uint8_t row_ = 0;
    uint8_t column_ = 0;
    uint8_t bareTitle_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> title_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> description_;
};
