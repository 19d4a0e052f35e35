// The "test.sch" layout, walked the same way to read and to write.
#include "game/data/DSSchemaSerializer.h"

#include "game/data/RuleTables.h"

#include <limits>

namespace {

// Smallest size of each record kind, so that a count the rest of the stream cannot hold is
// refused before anything is allocated for it.
constexpr size_t kMinBuilding = 2;
// Population 2, gold 2, turns 1 and the requirement count 1; the requirements themselves are left
// out because a level may have none.
constexpr size_t kMinLevel = 6;
constexpr size_t kRequirementSize = 2;
// A unit has no list, so this is its exact size: type 1, seven stats 7, gold 2, population 2,
// turns 1.
constexpr size_t kUnitSize = 13;
constexpr size_t kMinBattleGround = 4;
constexpr size_t kQuotaSize = 5;

// Moves each field between a record and the stream: reading fills the record, writing emits it.
// The record layouts below are written once against this, so reader and writer cannot differ.
class Fields {
public:
    Fields(SerializationUtils& stream, bool writing) : stream(stream), writing(writing) {}

    void byte(uint8_t& value)
    {
        if (writing)
            stream.writeByte(value);
        else
            value = stream.readByte();
    }
    void word(uint16_t& value)
    {
        if (writing)
            stream.writeWord(value);
        else
            value = stream.readWord();
    }
    // Two flags share one byte, value in bit 0 and other in bit 1: false and true make 2. The same
    // lines serve both directions: writing unpacks the byte it has just packed, which changes
    // nothing, and reading overwrites the packed byte before it is unpacked. Higher bits are
    // dropped on reading.
    void flag(bool& value, bool& other)
    {
        uint8_t flags = uint8_t((value ? 1 : 0) | (other ? 2 : 0));
        byte(flags);
        value = (flags & 1) != 0;
        other = (flags & 2) != 0;
    }
    // A list led by its count of type Count. Reading refuses a count whose items (each at least
    // minSize bytes) cannot fit in what is left.
    template <class Count, class T, class Each>
    bool list(std::vector<T>& items, size_t minSize, const char* what, Each each)
    {
        // Writing does not check the length: the cast keeps the low bits, so 256 items under a
        // uint8_t count would be written as 0 with 256 items after it. Callers keep lists within
        // Count.
        Count count = Count(items.size());
        if constexpr (sizeof(Count) == 1)
            byte(count);
        else
            word(count);
        if (!writing) {
            // Tested before the count is used, since a count taken from a stream that has run out
            // means nothing.
            if (stream.failed())
                return fail(std::string("ends before the ") + what + " count");
            // An exact fit passes: 3 units need 39 bytes, so 39 left is accepted and 38 refused.
            // The minimum size leaves out nested items, so a list that passes here can still run
            // out later, which the loop below catches.
            if (size_t(count) * minSize > stream.remaining())
                return fail(std::to_string(count) + " " + what + " cannot fit in the " +
                            std::to_string(stream.remaining()) + " bytes that follow");
            // Drops whatever the caller's vector held, so a reused record does not keep old items.
            items.assign(count, T{});
        }
        for (T& item : items) {
            each(item);
            // A nested list reports through error alone, because the item callbacks return
            // nothing. This test is what carries an inner failure outwards, and it lets the
            // layouts below ignore the results of their nested calls.
            if (!error.empty())
                return false;
            if (stream.failed())
                return fail(std::string("ends inside the ") + what);
        }
        return true;
    }

    // Keeps the first reason only, so the innermost list that failed names the problem while the
    // outer ones unwind. Always returns false so that callers can return it directly.
    bool fail(std::string why)
    {
        if (error.empty())
            error = std::move(why);
        return false;
    }

    SerializationUtils& stream;
    const bool writing;
    // Empty as long as no list has failed; list relies on that as its success test.
    std::string error;
};

// The kind is read without a check of its own: a stream that ends there also has no level count,
// and list reports that.
bool layoutBuilding(Fields& f, SchemaBuilding& building)
{
    f.byte(building.kind);
    return f.list<uint8_t>(building.levels, kMinLevel, "building levels", [&](SchemaBuildingLevel& level) {
        f.word(level.population);
        f.word(level.gold);
        f.byte(level.turns);
        f.list<uint8_t>(level.requirements, kRequirementSize, "requirements", [&](SchemaRequirement& r) {
            f.byte(r.kind);
            f.byte(r.level);
        });
    });
}

// With no list inside, nothing here sets f.error; only the result tells of a short stream, and the
// caller supplies the message.
bool layoutUnit(Fields& f, SchemaUnit& unit)
{
    f.byte(unit.type);
    for (uint8_t& stat : unit.stats)
        f.byte(stat);
    f.word(unit.gold);
    f.word(unit.population);
    f.byte(unit.turns);
    return !f.stream.failed();
}

bool layoutBattleGround(Fields& f, SchemaBattleGround& ground)
{
    f.byte(ground.key);
    f.byte(ground.mode);
    f.byte(ground.rivers);
    return f.list<uint8_t>(ground.quotas, kQuotaSize, "battleground entries", [&](SchemaQuota& q) {
        f.word(q.terrain);
        f.word(q.percent);
        f.flag(q.flagA, q.blocked);
    });
}

// The order of the three lists is the file's order, and && stops at the first that fails, so later
// sections are never read from a wrong position.
bool layoutSchema(Fields& f, SchemaData& schema)
{
    return f.list<uint16_t>(schema.buildings, kMinBuilding, "buildings",
                            [&](SchemaBuilding& b) { layoutBuilding(f, b); }) &&
           f.list<uint16_t>(schema.units, kUnitSize, "units", [&](SchemaUnit& u) { layoutUnit(f, u); }) &&
           f.list<uint8_t>(schema.battleGrounds, kMinBattleGround, "battlegrounds",
                           [&](SchemaBattleGround& g) { layoutBattleGround(f, g); });
}

}  // namespace

void DSSchemaSerializer::visitSchema(const SchemaData& schema)
{
    Fields f(stream, true);
    // The layouts take records they can modify because the same code also reads, so a const schema
    // has to be copied first. Writing leaves the values as they were.
    SchemaData copy = schema;
    layoutSchema(f, copy);
}

void DSSchemaSerializer::visitBattleGround(const SchemaBattleGround& battleGround)
{
    Fields f(stream, true);
    SchemaBattleGround copy = battleGround;
    layoutBattleGround(f, copy);
}

void DSSchemaSerializer::visitBuilding(const SchemaBuilding& building)
{
    Fields f(stream, true);
    SchemaBuilding copy = building;
    layoutBuilding(f, copy);
}

void DSSchemaSerializer::visitUnit(const SchemaUnit& unit)
{
    Fields f(stream, true);
    SchemaUnit copy = unit;
    layoutUnit(f, copy);
}

bool DSSchemaSerializer::readBuilding(SchemaBuilding& building)
{
    Fields f(stream, false);
    // The comma expression stores the reason and yields false. A successful read leaves error_
    // untouched, so error() may still hold an earlier failure and counts only after a false
    // result.
    return layoutBuilding(f, building) || (error_ = f.error, false);
}

bool DSSchemaSerializer::readUnit(SchemaUnit& unit)
{
    Fields f(stream, false);
    return layoutUnit(f, unit) || (error_ = "ends inside a unit record", false);
}

bool DSSchemaSerializer::readBattleGround(SchemaBattleGround& battleGround)
{
    Fields f(stream, false);
    return layoutBattleGround(f, battleGround) || (error_ = f.error, false);
}

// Decodes everything into a local schema first and calls the builder only once the layout and the
// end of the stream have been checked, so a builder never has to undo half a load. If the
// builder's own end returns false, error() stays empty.
bool DSSchemaSerializer::readSchema(SchemaBuilder& builder)
{
    error_.clear();
    Fields f(stream, false);
    SchemaData schema;
    if (!layoutSchema(f, schema)) {
        error_ = f.error;
        return false;
    }
    // Leftover bytes mean that the counts and the content disagree, even though each record could
    // be read.
    if (stream.remaining() != 0) {
        error_ = std::to_string(stream.remaining()) + " bytes follow the last battleground";
        return false;
    }
    builder.begin();
    for (const SchemaBuilding& building : schema.buildings)
        builder.addBuilding(building);
    for (const SchemaUnit& unit : schema.units)
        builder.addUnit(unit);
    for (const SchemaBattleGround& ground : schema.battleGrounds)
        builder.addBattleGround(ground);
    return builder.end();
}

namespace {

// Keeps the records as they come.
class CollectingBuilder : public SchemaBuilder {
public:
    explicit CollectingBuilder(SchemaData& schema) : schema(schema) {}
    // Clearing here rather than before the read keeps the caller's schema unchanged when the file
    // is damaged, since begin is then not reached.
    void begin() override { schema = {}; }
    bool end() override { return true; }
    void addUnit(const SchemaUnit& unit) override { schema.units.push_back(unit); }
    void addBuilding(const SchemaBuilding& building) override { schema.buildings.push_back(building); }
    void addBattleGround(const SchemaBattleGround& ground) override { schema.battleGrounds.push_back(ground); }

private:
    SchemaData& schema;
};

}  // namespace

// Writes without checking limits; run checkSchema first, or a list too long for its count gives
// bytes that do not read back.
std::vector<uint8_t> writeSchemaFile(const SchemaData& schema)
{
    BufferSerializationUtils stream;
    DSSchemaSerializer(stream).visitSchema(schema);
    return stream.bytes();
}

// On failure schema keeps its former content and error is set; on success error is not touched.
bool readSchemaFile(const std::vector<uint8_t>& bytes, SchemaData& schema, std::string& error)
{
    DSSerializationUtils stream(bytes);
    DSSchemaSerializer serializer(stream);
    CollectingBuilder builder(schema);
    if (serializer.readSchema(builder))
        return true;
    error = serializer.error();
    return false;
}

// Gathers every problem instead of stopping at the first, so one run can report them all. It
// changes nothing and does not prevent writing; the caller decides.
std::vector<std::string> checkSchema(const SchemaData& schema)
{
    std::vector<std::string> problems;
    auto tooMany = [&](size_t count, size_t limit, const std::string& what) {
        if (count > limit)
            problems.push_back(what + ": " + std::to_string(count) + ", more than the file holds (" +
                               std::to_string(limit) + ")");
    };
    constexpr size_t kByte = std::numeric_limits<uint8_t>::max();
    constexpr size_t kWord = std::numeric_limits<uint16_t>::max();
    tooMany(schema.buildings.size(), kWord, "buildings");
    tooMany(schema.units.size(), kWord, "units");
    tooMany(schema.battleGrounds.size(), kByte, "battlegrounds");
    for (const SchemaBuilding& b : schema.buildings) {
        const std::string name = "building kind " + std::to_string(b.kind);
        // The level count is a byte in the file, but this limit is lower, so no separate byte
        // check is needed.
        if (b.levels.size() > GameData::kMaxBuildingLevels)
            problems.push_back(name + " has " + std::to_string(b.levels.size()) +
                               " levels; the game keeps 3");
        for (const SchemaBuildingLevel& level : b.levels)
            tooMany(level.requirements.size(), kByte, name + " requirements");
    }
    for (const SchemaUnit& u : schema.units) {
        const std::string name = "unit type " + std::to_string(u.type);
        // The range test comes first so that unitClassOfType is asked only about types that exist.
        if (u.type >= GameData::kUnitTypeCount)
            problems.push_back(name + " is not a unit type (0 to 27)");
        else if (GameData::unitClassOfType(u.type) == 1 &&
                 (u.stats[StatMeleeAttack] == 255 || u.stats[StatSecondAttack] == 255))
            problems.push_back(name + " is of class 1, whose melee and second attack the game reads one "
                                      "higher: 255 would overflow");
    }
    for (const SchemaBattleGround& g : schema.battleGrounds) {
        const std::string name = "battleground " + std::to_string(g.key);
        if (g.quotas.empty())
            problems.push_back(name + " has no entries; no battlefield can be made from it");
        tooMany(g.quotas.size(), kByte, name + " entries");
    }
    return problems;
}
