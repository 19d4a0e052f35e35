// A test screen that shows a generated battle board: tiles and a river, both sides' units with
// their men, a selected unit with its reachable hexes and a path to a hex of its reach; and a small
// game that runs it.
#pragma once
#include "engine/base/IGame.h"
#include "game/battle/BattleController.h"
#include "game/battle/BattleSprites.h"
#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/IGameState.h"
#include "game/framework/SpritePanel.h"

#include <memory>

struct BattleBoardLayout {
    // Tribe keys of the two sides' players (registry ids 0 and 1: atlases Army0 and Army1).
    static constexpr int kSideAKey = 3, kSideBKey = 7;
    static constexpr uint32_t kSeed = 7;
    static constexpr int kUnitsPerSide = 5;
};

class BattleBoardScreen : public IGameState {
public:
    void create() override;
    void destroy() override;
    // Paints the battleground, deploys both armies, starts the battle and selects a unit with a
    // path shown.
    void enter() override;
    void leave() override;
    void handleInput() override {}
    void render() override;
    void update() override;

    BattleController& controller() const { return *controller_; }
    BattleUnit* selected() const { return selected_; }
    BattleHex* destination() const { return destination_; }
    BattleSprites* boardSprites() const { return sprites.get(); }

private:
    std::unique_ptr<ArmySpriteProvider> armies;
    std::unique_ptr<SpritePanel> background;
    std::unique_ptr<BattleGroundRecord> record;
    std::unique_ptr<BattleController> controller_;
    std::unique_ptr<BattleSprites> sprites;
    BattleUnit* selected_ = nullptr;
    BattleHex* destination_ = nullptr;
};

// Camera, atlases, keys and cursor, two players; the screen each frame, then the cursor.
class BattleBoardGame : public Kestra::IGame {
public:
    void init() override;
    void shutdown() override;
    void update() override;
    void render() override;

    BattleBoardScreen screen;
};
