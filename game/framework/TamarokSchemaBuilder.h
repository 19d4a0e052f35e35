// Hands the game-data schema's records to the managers that keep them: the building and unit-cost
// tables to CitiesManager, the unit statistics to ArmiesManager, the battleground descriptors to
// BattleGroundsManager.
#pragma once
#include "game/data/RuleTables.h"

class ArmiesManager;
class BattleGroundsManager;
class CitiesManager;

class TamarokSchemaBuilder : public RuleTablesBuilder {
public:
    // Tribe keys 0 to 43 each get an empty treasury record and an empty army list.
    static constexpr int kTribeKeys = 44;

    TamarokSchemaBuilder(CitiesManager& cities, ArmiesManager& armies, BattleGroundsManager& battleGrounds)
        : cities(cities), armies(armies), battleGrounds(battleGrounds)
    {
    }

    // Each descriptor goes to BattleGroundsManager as it comes (a key already there keeps its
    // first); one without entries is dropped, since no battlefield can be made from it.
    void addBattleGround(const SchemaBattleGround& battleGround) override;
    // handOverBuildings, then handOverUnits; the tables move to their managers.
    bool end() override;

private:
    void handOverBuildings();
    void handOverUnits();

    CitiesManager& cities;
    ArmiesManager& armies;
    BattleGroundsManager& battleGrounds;
};
