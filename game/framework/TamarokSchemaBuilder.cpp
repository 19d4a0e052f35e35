// The schema builder of the running game.
#include "game/framework/TamarokSchemaBuilder.h"

#include "engine/platform/LogSink.h"
#include "game/data/RuleTables.h"
#include "game/battle/BattleGroundsManager.h"
#include "game/world/ArmiesManager.h"
#include "game/world/CitiesManager.h"

#include <memory>

// Passes rule records on to the managers that keep them. Battlegrounds are checked, converted and
// handed over one at a time, and a faulty one is logged and skipped. The building, unit-cost and
// unit-stat tables wait until end, which moves them out together with empty per-tribe records.
void TamarokSchemaBuilder::addBattleGround(const SchemaBattleGround& battleGround)
{
    if (const char* fault = battleGroundFault(battleGround)) {
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error, "test.sch: battleground %d %s and is left out\n",
                               battleGround.key, fault);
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
    // release gives up ownership, so nothing here frees the record after this call.
    battleGrounds.add(battleGround.key, record.release());
}

bool TamarokSchemaBuilder::end()
{
    handOverBuildings();
    handOverUnits();
    return true;
}

void TamarokSchemaBuilder::handOverBuildings()
{
    std::map<int, PlayerCities> records;
    // Indexing a map inserts a default value for a new key, so this bare expression is what
    // creates the records for keys 0 to 43.
    for (int key = 0; key < kTribeKeys; ++key)
        records[key];
    cities.adoptTables(std::move(records), std::move(buildingSpecs), std::move(unitCosts));
    // The clears leave both tables empty whatever state the move left them in.
    buildingSpecs.clear();
    unitCosts.clear();
}

void TamarokSchemaBuilder::handOverUnits()
{
    std::map<int, std::vector<Army*>> nations;
    for (int key = 0; key < kTribeKeys; ++key)
        nations[key];
    armies.adoptLoaded(std::move(nations), std::move(unitStats));
    unitStats.clear();
}
