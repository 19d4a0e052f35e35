// The fixtures that the world's tests share with the tests of the layers above that take some of
// their cases (the AI's reports, battle units, the campaign's cards): armies, army moves, the
// player registry and the campaign's rules, with the recorders they use.
#pragma once
#include "game/world/CampaignObjectivesProcessor.h"
#include "game/world/CampaignRules.h"
#include "game/world/HexNode.h"
#include "game/world/MapCamera.h"
#include "game/world/MapOverlay.h"
#include "game/world/WorldObserver.h"
#include "tests/game/world/WorldFixture.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace WorldTest {

// Every type: value (melee attack) 1 unless set, no ranged attack.
inline UnitStatsTable unitTable(std::map<int, UnitTypeStats> overrides = {})
{
    UnitStatsTable table = plainUnitTable(1, 0);
    for (auto& [type, row] : table)
        if (overrides.count(type))
            row = overrides[type];
    return table;
}

inline void adoptUnits(std::map<int, UnitTypeStats> overrides = {}) { adoptUnitTable(unitTable(std::move(overrides))); }

struct Types {
    std::vector<int> types;
    std::vector<std::pair<int, uint8_t>> unitsOf(const Army& army) const
    {
        std::vector<std::pair<int, uint8_t>> out;
        for (const auto& u : army.units())
            out.push_back({u->type, u->men});
        return out;
    }
};

class ArmiesFixture : public WorldFixture {
protected:
    ArmiesFixture() { adoptUnits(); }

    // Keys 1, 2 and 3 get ids 0, 1 and 2; key 1 (and key 2 when asked) plays as a human.
    void registerPlayers(bool twoHumans = false)
    {
        for (int key : {1, 2, 3})
            addPlayer(key);
        PlayersManager::instance()->makeHuman(PlayersManager::instance()->playerByKey(GameData::TribeKey(1)));
        if (twoHumans)
            PlayersManager::instance()->makeHuman(PlayersManager::instance()->playerByKey(GameData::TribeKey(2)));
    }
};

// Moves: the walk steps at a fixed frame time, the jump of a computer army ends as the walk does.
class ArmyMoveFixture : public WorldFixture {
protected:
    ArmyMoveFixture()
    {
        // 0.1 camera units a hex: 100 ms of walking at 0.001 units a millisecond.
        makeMap(5, 2, {0.1f, 0.1f, -0.5f, -0.5f, 1.0f, 1.0f});
        human = addPlayer(1);
        computer = addPlayer(2);
        PlayersManager::instance()->makeHuman(human);
    }
    Player* human = nullptr;
    Player* computer = nullptr;
};

class PlayersFixture : public WorldFixture {
protected:
    static PlayersManager& players() { return *PlayersManager::instance(); }
    // Players of keys 10, 11, ... with the given ones alive (a city each).
    void registry(const std::vector<bool>& alive)
    {
        makeMap(16, 2);
        for (size_t i = 0; i < alive.size(); ++i) {
            addPlayer(int(10 + i));
            if (alive[i])
                addCity(int(10 + i), hex(int(i), 0));
        }
    }
    static Player* id(uint8_t n) { return players().playerById(GameData::PlayerId(n)); }
};

// Key 1 is the human; keys 2 and 3 are computer players. Cities: (1, 1) and (3, 1) of key 1,
// (5, 1) of key 2, (1, 3) of key 3.
class CampaignRulesFixture : public WorldFixture {
protected:
    CampaignRulesFixture()
    {
        makeMap(8, 6);
        for (int key : {1, 2, 3})
            addPlayer(key);
        PlayersManager::instance()->makeHuman(PlayersManager::instance()->playerByKey(GameData::TribeKey(1)));
        human = PlayersManager::instance()->playerByKey(GameData::TribeKey(1));
        addCity(1, hex(1, 1));
        addCity(1, hex(3, 1));
        addCity(2, hex(5, 1));
        addCity(3, hex(1, 3));
        rules.setYears(900, 600);
        rules.createObjectivesProcessor(human);
    }

    // The result of judging one objective for the human at the current year.
    int judge(CampaignObjective& objective)
    {
        CampaignObjectivesProcessor processor(WorldServices::fromSingletons(), rules, human);
        objective.accept(processor);
        return processor.result();
    }

    void give(uint16_t position, int key)
    {
        City* city = CitiesManager::instance()->cityAtHex(position, CitiesManager::kAnyOwner);
        CitiesManager::instance()->transferCity(key, city);
    }

    CampaignRules rules;
    Player* human = nullptr;
};

// The markers over the map, recording which hexes were told to refresh.
class RecordingMarkers : public MapOverlay {
public:
    void addMarker(HexNode&) override {}
    void removeMarker(HexNode&) override {}
    void refreshMarker(HexNode& node) override { refreshed.push_back(node.position()); }
    void animate() override {}
    std::vector<uint16_t> refreshed;
};

// Counts the camera's calls.
class CountingScroller : public MapCamera {
public:
    void scrollToPoint(float, float, Army*, bool) override { ++calls; }
    int calls = 0;
};

// Stands in for the AI: what the world reports, in order.
class RecordingObserver : public WorldObserver {
public:
    RecordingObserver() : previous_(current()) { setCurrent(this); }
    ~RecordingObserver() override { setCurrent(previous_); }
    void onArmyPlaced(Army*, const std::vector<uint16_t>& hexes) override
    {
        events.push_back("placed over " + std::to_string(hexes.size()));
    }
    void onArmyMoveEnded() override { events.push_back("move ended"); }
    void onArmyMoveStarted() override { events.push_back("move started"); }
    void onCityOwnerChanged(City*, uint8_t oldOwnerId) override
    {
        events.push_back("city taken from " + std::to_string(oldOwnerId));
    }
    void onArmyCreated(Army*) override { events.push_back("created"); }
    void onArmyRemoved(Army*) override { events.push_back("removed"); }
    void onArmyChanged(Army*) override { events.push_back("garrison changed"); }
    void onArmyUnitsChanged(Army*) override { events.push_back("units changed"); }
    std::vector<std::string> events;

private:
    WorldObserver* previous_;
};

}  // namespace WorldTest
