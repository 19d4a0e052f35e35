// Hands the game-data schema's records to the managers that keep them: the building and unit-cost
// tables to CitiesManager, the unit statistics to ArmiesManager, the battleground descriptors to
// BattleGroundsManager.
#pragma once
#include "game/data/RuleTables.h"

#include <string>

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

    // The game's own file is refused whole when a record fails the checks its compiler makes: a
    // building kind or unit type that does not exist or comes twice, a prerequisite of no kind
    // or level, a battleground that cannot be generated. fault() then says which.
    void begin() override;
    void addBuilding(const SchemaBuilding& building) override;
    void addUnit(const SchemaUnit& unit) override;
    // Each descriptor goes to BattleGroundsManager as it comes (a key already there keeps its
    // first).
    void addBattleGround(const SchemaBattleGround& battleGround) override;
    // handOverBuildings, then handOverUnits; the tables move to their managers. False, with
    // nothing handed over, after a fault.
    bool end() override;
    const std::string& fault() const { return fault_; }

private:
    void handOverBuildings();
    void handOverUnits();

    // Notes the first fault.
    void refuse(std::string why);

    CitiesManager& cities;
    ArmiesManager& armies;
    BattleGroundsManager& battleGrounds;
    std::string fault_;
};
