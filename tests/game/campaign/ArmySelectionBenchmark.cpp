// Benchmark of selecting an army (not a test): ArmyInteractionMode::setSelection on a 63 x 63 map,
// the army's reach searched and marked. build/tests/game/campaign/bench_army_selection
#include "engine/base/Base.h"
#include "game/ai/AIManager.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/MapBackground.h"
#include "game/campaign/MapScroller.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/LayersManager.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CampaignRules.h"
#include "game/world/CitiesManager.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"
#include "tests/support/NullRenderer.h"

#include <benchmark/benchmark.h>

// Times one repeated call that selects an army on a populated map. The managers are process-wide
// singletons, so the function points them at its own local map, fills them with players and
// armies, and takes them down again at the end. Only the loop over the state is timed; building
// the world and the screen is not.
static void ArmySelection(benchmark::State& state)
{
    NullRenderer renderer{1024, 768};
    Kestra::getBase()->renderer = &renderer;
    LayersManager::instance()->createCamera();
    HexMap map(63, 63, {76.0f, 66.0f, -512.0f, -384.0f, 1024.0f, 768.0f});
    CitiesManager::instance()->setHexMap(&map);
    ArmiesManager::instance()->setHexMap(&map);
    for (int key = 0; key < 4; ++key)
        PlayersManager::instance()->addPlayer(key, true);
    AIManager::instance()->resetRelationTables();
    // Armies of every nation scattered over the map, the selected one in the middle.
    for (int i = 0; i < 84; ++i) {
        // Keys 0 to 3 match the players added above, giving each 21 of the 84 armies.
        auto army = std::make_unique<Army>(i % 4, false, 0);
        army->addUnit(std::make_unique<UnitLite>(i % 4, 0, 0, 10), true);
        // The column goes in the low byte and the row in the high one: i = 10 gives 7 | (30 << 8)
        // = 7687. Columns here are multiples of 7, so none of these armies lands on column 31,
        // kept for the selected one.
        ArmiesManager::instance()->addArmy(std::move(army), uint16_t((i * 7 % 63) | ((i * 3 % 63) << 8)))->startTurn();
    }
    auto selected = std::make_unique<Army>(0, false, 0);
    for (int i = 0; i < 6; ++i)
        selected->addUnit(std::make_unique<UnitLite>(0, 0, 0, 10), true);
    Army* army = ArmiesManager::instance()->addArmy(std::move(selected), uint16_t(31 | (32 << 8)));
    army->startTurn();
    CampaignRules rules;
    MapBackground background(63, 63, 9);
    MapScroller scroller(CampaignServices::fromSingletons(), 1024, 768, &map, &background, [] { return nullptr; });
    {
        // The inner block ends the screen's life before the singletons are destroyed.
        CampaignMapScreen screen(CampaignServices::fromSingletons());
        screen.setWorld(&rules, &map, nullptr, &scroller);
        HexNode* node = map.nodeAtPos(army->position());
        const Player* player = PlayersManager::instance()->playerById(GameData::PlayerId(0));
        for (auto _ : state)
            screen.interaction().armyInteraction().setSelection(node, &map, screen.armyCommands(), player, false);
        // Read after the loop, so it counts the records left by the last selection.
        state.counters["marked"] = double(map.markedRecords().size());
    }
    ArmiesManager::destroy();
    CitiesManager::destroy();
    PlayersManager::destroy();
    AIManager::destroy();
    GameModeSettings::destroy();
    LayersManager::destroy();
    // The renderer is a local, so the global pointer must not outlive it.
    Kestra::getBase()->renderer = nullptr;
}
BENCHMARK(ArmySelection)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
