// The schema builder of the running game.
#include "game/app/TamarokSchemaBuilder.h"

#include "game/data/RuleTables.h"
#include "game/battle/BattleGroundsManager.h"
#include "game/world/ArmiesManager.h"
#include "game/world/CitiesManager.h"

#include <memory>

namespace {

// Kinds a building record may have: the fifteen buildings and the seven wonders (15 is an empty
// slot, 16 none).
bool isBuildingKind(int kind)
{
    // Kinds 15 and 16 lie inside the range, so the range test alone would let them through; each
    // is ruled out by its constant.
    return kind >= 0 && kind < GameData::kBuildingKindCount && kind != GameData::kEmptySlot &&
           kind != GameData::kNoBuilding;
}

}  // namespace

void TamarokSchemaBuilder::refuse(std::string why)
{
    // The first reason stays and later ones are dropped. Reading goes on after a fault, and end()
    // is where it takes effect.
    if (fault_.empty())
        fault_ = std::move(why);
}

void TamarokSchemaBuilder::begin()
{
    // A fault left from an earlier reading would make end() refuse this one too.
    fault_.clear();
    RuleTablesBuilder::begin();
}

void TamarokSchemaBuilder::addBuilding(const SchemaBuilding& building)
{
    const std::string name = "building kind " + std::to_string(building.kind);
    // The test for a second record looks in buildingSpecs, so it has to run before the record goes
    // to the base class below.
    if (!isBuildingKind(building.kind))
        refuse(name + " is no kind of building");
    else if (buildingSpecs.count(building.kind))
        refuse(name + " comes twice");
    // A prerequisite is checked by number only, so it may name a kind whose own record has not
    // come yet. Levels count from 0: kMaxBuildingLevels itself is already out of range.
    for (const SchemaBuildingLevel& level : building.levels)
        for (const SchemaRequirement& r : level.requirements)
            if (!isBuildingKind(r.kind) || r.level >= GameData::kMaxBuildingLevels)
                refuse(name + " needs level " + std::to_string(r.level) + " of kind " + std::to_string(r.kind) +
                       ", which does not exist");
    RuleTablesBuilder::addBuilding(building);
}

void TamarokSchemaBuilder::addUnit(const SchemaUnit& unit)
{
    const std::string name = "unit type " + std::to_string(unit.type);
    if (unit.type >= GameData::kUnitTypeCount)
        refuse(name + " is no unit type");
    else if (unitStats.count(unit.type))
        refuse(name + " comes twice");
    RuleTablesBuilder::addUnit(unit);
}

void TamarokSchemaBuilder::addBattleGround(const SchemaBattleGround& battleGround)
{
    // The descriptor goes to its manager at once rather than waiting for end(), so a faulty one
    // has to be turned away here.
    if (const char* fault = battleGroundFault(battleGround)) {
        refuse("battleground " + std::to_string(battleGround.key) + " " + fault);
        return;
    }
    auto record = std::make_unique<BattleGroundRecord>();
    record->mode = battleGround.mode;
    record->rivers = battleGround.rivers != 0;
    for (const SchemaQuota& q : battleGround.quotas) {
        TerrainQuota quota;
        quota.terrain = q.terrain;
        quota.percent = q.percent;
        quota.flagA = q.flagA ? 1 : 0;
        quota.blocked = q.blocked ? 1 : 0;
        record->quotas.push_back(quota);
    }
    // After release() the builder no longer frees the record; the manager is handed the bare
    // pointer.
    battleGrounds.add(battleGround.key, record.release());
}

bool TamarokSchemaBuilder::end()
{
    if (!fault_.empty())
        return false;
    handOverBuildings();
    handOverUnits();
    return true;
}

void TamarokSchemaBuilder::handOverBuildings()
{
    // Indexing the map creates an empty record, so keys 0 to 43 exist even though the schema gives
    // them no treasury.
    std::map<int, PlayerCities> records;
    for (int key = 0; key < kTribeKeys; ++key)
        records[key];
    cities.adoptTables(std::move(records), std::move(buildingSpecs), std::move(unitCosts));
    // A moved-from map may hold anything, so both are cleared to start the next reading empty.
    buildingSpecs.clear();
    unitCosts.clear();
}

void TamarokSchemaBuilder::handOverUnits()
{
    // As with the treasuries, indexing alone creates the empty army list of each key from 0 to 43.
    std::map<int, std::vector<Army*>> nations;
    for (int key = 0; key < kTribeKeys; ++key)
        nations[key];
    armies.adoptLoaded(std::move(nations), std::move(unitStats));
    unitStats.clear();
}
