// Fuzz target: the game-data schema "test.sch", its checked reader and the builder of the rule tables.
#include "game/data/DSSchemaSerializer.h"
#include "game/data/RuleTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    DSSerializationUtils stream(bytes);
    DSSchemaSerializer serializer(stream);
    RuleTablesBuilder builder;
    if (!serializer.readSchema(builder))
        return 0;
    // A file read whole holds no more records than its bytes can carry, and no building keeps
    // more than three levels.
    if (builder.buildingSpecs.size() > size / 2 || builder.unitStats.size() > size / 13 ||
        builder.battleGrounds.size() > size / 4)
        __builtin_trap();
    for (const auto& [kind, spec] : builder.buildingSpecs)
        if (spec.levelCount > 3)
            __builtin_trap();
    // Written again and read back, the records are the same: reader and writer share the layout.
    SchemaData first, second;
    std::string error;
    if (!readSchemaFile(bytes, first, error) || !readSchemaFile(writeSchemaFile(first), second, error) ||
        !(first == second))
        __builtin_trap();
    return 0;
}
