// The game-data schema "test.sch": its one layout description, read by the game and written by
// the content compiler, and the interface of what receives its records.
//
// Layout (all numbers unsigned, 16-bit values little-endian, nothing between fields):
//   building count u16; per building: kind u8, level count u8, per level: population u16,
//     gold u16, turns u8, requirement count u8, per requirement: kind u8, level u8
//   unit count u16; per unit (13 bytes): type u8, seven stats u8 (movement, melee attack, second
//     attack, defence, ranged attack, range, ammunition), gold u16, population u16, turns u8
//   battleground count u8; per battleground: key u8, mode u8, rivers u8, entry count u8, per
//     entry: terrain u16, percent u16, flags u8 (bit 0 flagA, bit 1 blocked)
// The file ends right after the last battleground.
#pragma once
#include "game/data/SchemaRecords.h"
#include "game/data/SerializationUtils.h"

#include <string>
#include <vector>

// Receives the records of a schema in file order, between begin and end.
class SchemaBuilder {
public:
    virtual ~SchemaBuilder() = default;
    virtual void begin() = 0;
    // The outcome of the whole load.
    virtual bool end() = 0;
    virtual void addUnit(const SchemaUnit& unit) = 0;
    virtual void addBuilding(const SchemaBuilding& building) = 0;
    virtual void addBattleGround(const SchemaBattleGround& battleGround) = 0;
};

// The write side of the schema.
class DSSchemaVisitor {
public:
    virtual ~DSSchemaVisitor() = default;
    virtual void visitSchema(const SchemaData& schema) = 0;
    virtual void visitBattleGround(const SchemaBattleGround& battleGround) = 0;
    virtual void visitBuilding(const SchemaBuilding& building) = 0;
    virtual void visitUnit(const SchemaUnit& unit) = 0;
};

class DSSchemaSerializer : public DSSchemaVisitor {
public:
    explicit DSSchemaSerializer(SerializationUtils& stream) : stream(stream) {}

    // Writers: exactly the layout above. Counts and lists must fit their fields (checkSchema).
    void visitSchema(const SchemaData& schema) override;
    void visitBattleGround(const SchemaBattleGround& battleGround) override;
    void visitBuilding(const SchemaBuilding& building) override;
    void visitUnit(const SchemaUnit& unit) override;

    // Reads the whole stream and checks it against the layout: every count must fit in what is
    // left of the stream and the stream must end right after the last battleground. Only a sound
    // file reaches the builder (begin, each record in file order, end); the result is then
    // builder's end. On a damaged file the builder is not called, the result is false and
    // error() says what is wrong.
    bool readSchema(SchemaBuilder& builder);
    // Each reads one record; false when the stream ran out inside it.
    bool readBuilding(SchemaBuilding& building);
    bool readUnit(SchemaUnit& unit);
    bool readBattleGround(SchemaBattleGround& battleGround);

    const std::string& error() const { return error_; }

private:
    SerializationUtils& stream;
    std::string error_;
};

// A schema as "test.sch" bytes, written through DSSchemaSerializer.
std::vector<uint8_t> writeSchemaFile(const SchemaData& schema);
// Reads "test.sch" bytes into records, as DSSchemaSerializer::readSchema checks them.
bool readSchemaFile(const std::vector<uint8_t>& bytes, SchemaData& schema, std::string& error);

// What a schema holds that its file cannot carry or the game would misread: counts or lists
// longer than their fields, more than three levels, a class-1 unit (see unitClassOfType) whose
// melee or second attack is 255 (the reader adds 1), unit types above 27, a battleground without
// entries. Empty when there is nothing.
std::vector<std::string> checkSchema(const SchemaData& schema);
