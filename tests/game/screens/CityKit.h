// What the city screen's tests share: the game started in the engine's window over the built run
// folder, a small rule table (every building 100/200/300 gold over 2/3/4 turns, every unit 100
// gold), a human and a computer nation, and cities made from slot lists.
#pragma once
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/screens/CityView.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/Army.h"
#include "game/world/Building.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"
#include "tests/game/screens/MenuScreensKit.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace CityScreens {

constexpr int kHuman = 1, kComputer = 2;

class Fixture : public MenuScreens::Fixture {
protected:
    void SetUp() override
    {
        MenuScreens::Fixture::SetUp();
        if (HasFatalFailure())
            return;
        GameModeSettings::instance()->setDifficulty(1);
        TutorialHintsManager::instance()->setEnabled(false);
        for (int kind = 0; kind < 24; ++kind) {
            if (kind == KindEmptySlot || kind == KindNone)
                continue;
            BuildingSpec& spec = specs[kind];
            spec.levelCount = 3;
            spec.gold = {100, 200, 300};
            spec.turns = {2, 3, 4};
        }
        for (int type = 0; type < 28; ++type)
            costs[type] = UnitCost{100, 5, 2};
        adopt();
        PlayersManager* players = PlayersManager::instance();
        players->addPlayer(kHuman, true);
        players->makeHuman(players->playerByKey(GameData::TribeKey(kHuman)));
        players->addPlayer(kComputer, true);
    }
    void TearDown() override
    {
        GameStateStack::instance()->clear();
        for (City* city : cities().allCities())
            CityView::of(services(), *city).setStatsController(nullptr);
        cities().clearCities();
        MenuScreens::Fixture::TearDown();
    }

    // The test's tables, without the run folder's cost overrides.
    void adopt()
    {
        TestSupport::TempFolder empty;
        auto* files = static_cast<Kestra::CompressedFilesystemManager*>(Kestra::getBase()->filesystem);
        files->setArchiveFolder(empty.path().string());
        cities().adoptTables({}, specs, costs);
        files->setArchiveFolder(MERIDAN_RUN_DIR);
    }

    static CitiesManager& cities() { return *CitiesManager::instance(); }

    // A city with the buildings {kind, level} in slots 0 on, the other slots free up to slot 5.
    City* cityWith(int owner, const std::vector<City::Slot>& buildings)
    {
        std::array<City::Slot, City::kSlotCount> slots;
        for (uint8_t i = 0; i < 6; ++i)
            slots[i] = {KindEmptySlot, 0};
        uint8_t i = 0;
        for (const City::Slot& b : buildings)
            slots[i++] = b;
        const uint16_t at = uint16_t(cities().allCities().size());
        City* city = cities().addCity(owner, std::make_unique<City>("City", owner, slots, std::vector<uint16_t>{}), at);
        city->setIndex(uint8_t(cities().allCities().size() - 1));
        cities().updateGoldCap(owner);
        return city;
    }
    static void setGold(int owner, uint16_t gold) { cities().playerCities(owner).gold = gold; }
    static void addUnit(City& city, int type) { city.garrison().addUnit(std::make_unique<UnitLite>(city.ownerKey(), type, 0, 10), true); }
    static RUSureDialog& dialog() { return *RUSureDialog::instance(); }

    // The city view's atlases and layers without the screen, for the panels alone.
    void viewLayers()
    {
        AtlasesManager::instance()->load(0);
        AtlasesManager::instance()->load(1);
        layers().createLayers(6);
    }
    // The layers drawn alone.
    TestSupport::Frame drawLayers()
    {
        Kestra::Renderer* renderer = Kestra::getBase()->renderer;
        return screen().run(
            [renderer] {
                renderer->clear();
                LayersManager::instance()->submitLayers();
            },
            1);
    }
    // The sum of the channel differences at a pixel of two frames.
    static int difference(const TestSupport::Frame& a, const TestSupport::Frame& b, int x, int y)
    {
        const TestSupport::Rgb p = a.at(x, y), q = b.at(x, y);
        return std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
    }

    BuildingSpecTable specs;
    UnitCostTable costs;
};

}  // namespace CityScreens
