// The "schema.cfg" loaders and writer.
#include "game/data/CostsFile.h"

#include "engine/files/FilesystemManager.h"
#include "engine/files/XmlReader.h"
#include "engine/platform/LogSink.h"
#include "game/data/XmlNumbers.h"

#include <cstring>
#include <functional>
#include <memory>

using Kestra::XmlReader;

namespace GameData::Costs {

namespace {

// Overlays building and unit costs from an XML document onto tables the caller already holds, and
// writes such a document back. The two load functions share one routine that reads the file, hands
// its bytes to an apply function and turns the outcome into a FileResult. Each apply function
// checks the document, then walks it once with a small state machine, so that an element counts
// only inside its proper section. Entries for kinds the tables lack are skipped.
bool named(const XmlReader& reader, const char* name)
{
    return std::strcmp(reader.nodeName(), name) == 0;
}

// A reader over a document whose markup is sound, or null with the reason. The whole document is
// checked before anything is read from it, so a damaged one applies nothing.
std::unique_ptr<XmlReader> openDocument(const uint8_t* data, size_t size, std::string& error)
{
    // The nesting check must come first: the apply functions write into the tables while they
    // read, and have no way to undo a half-read document.
    if (!Kestra::xmlElementsNest(data, size, error))
        return nullptr;
    return XmlReader::create(data, size, &error);
}

// One level element of a building ("level0" to "level2"; other names do nothing): the last one
// read sets the level count.
void readBuildingLevel(BuildingSpec& spec, const XmlReader& reader)
{
    // The casts keep only the low bits: a cost of 65537 becomes 1, and a time of 260 becomes 4.
    const uint16_t cost = uint16_t(attributeInteger(reader, "cost"));
    const uint8_t time = uint8_t(attributeInteger(reader, "time"));
    const uint8_t population = uint8_t(attributeInteger(reader, "population"));
    static const char* const kLevels[] = {"level0", "level1", "level2"};
    for (uint8_t level = 0; level < 3; ++level) {
        if (!named(reader, kLevels[level]))
            continue;
        // Order matters: level0, level1, level2 leave a count of 3, while a list ending with
        // level1 leaves 2, whatever came before.
        spec.levelCount = uint8_t(level + 1);
        spec.gold[level] = cost;
        spec.turns[level] = time;
        // The population lives in the level's requirements; a level without that record drops the
        // value.
        if (spec.requirements[level])
            spec.requirements[level]->population = population;
    }
}

// Both loaders come through here, and each call reads the file again. An absent file system, an
// unreadable file and an empty one all count as Missing. The text in what only words the log
// lines.
FileResult load(Kestra::FilesystemManager* files, const char* what,
                const std::function<bool(const uint8_t*, size_t, std::string&)>& apply)
{
    if (!files)
        return FileResult::Missing;
    std::vector<uint8_t> bytes;
    if (!files->readWholeFile(kFile, bytes) || bytes.empty()) {
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error, "%s is missing: the %s of test.sch stand\n",
                               files->faultyFileName(kFile).c_str(), what);
        return FileResult::Missing;
    }
    std::string error;
    // Both apply functions return false only before their first write, so Damaged means the tables
    // still hold their earlier values.
    if (!apply(bytes.data(), bytes.size(), error)) {
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error,
                               "%s is damaged (%s): its %s are not applied\n", kFile, error.c_str(), what);
        return FileResult::Damaged;
    }
    return FileResult::Applied;
}

}  // namespace

bool applyBuildingCosts(const uint8_t* data, size_t size, BuildingSpecTable& specs, std::string& error)
{
    std::unique_ptr<XmlReader> reader = openDocument(data, size, error);
    if (!reader)
        return false;
    // The states keep apart two uses of "building": inside "units" the same element names a
    // requirement, and there this walk is still Outside and ignores it.
    enum { Outside, InBuildings, InBuilding } state = Outside;
    int id = 0;
    while (reader->read()) {
        const XmlReader::NodeType type = reader->nodeType();
        if (type == XmlReader::Element) {
            if (state == Outside && named(*reader, "buildings")) {
                // An empty element brings no end element to step the state back, so it must not be
                // entered.
                if (!reader->isEmptyElement())
                    state = InBuildings;
            } else if (state == InBuildings && named(*reader, "building")) {
                id = uint8_t(attributeInteger(*reader, "id"));
                if (!reader->isEmptyElement())
                    state = InBuilding;
            } else if (state == InBuilding) {
                // The id kWonders stands for a whole range of kinds: each level element under it
                // is written to every kind from kFirstWonder to kLastWonder. Any other id makes a
                // range of one.
                const int first = id == kWonders ? kFirstWonder : id;
                const int last = id == kWonders ? kLastWonder : id;
                for (int kind = first; kind <= last; ++kind) {
                    auto spec = specs.find(kind);
                    if (spec != specs.end())
                        readBuildingLevel(spec->second, *reader);
                }
            }
        } else if (type == XmlReader::ElementEnd) {
            if (state == InBuilding && named(*reader, "building"))
                state = InBuildings;
            else if (state == InBuildings && named(*reader, "buildings"))
                state = Outside;
        }
    }
    return true;
}

bool applyUnitCosts(const uint8_t* data, size_t size, UnitCostTable& costs, UnitRequirementsTable& requirements,
                    const BuildingSpecTable& specs, std::string& error)
{
    std::unique_ptr<XmlReader> reader = openDocument(data, size, error);
    if (!reader)
        return false;
    enum { Outside, InUnits, InUnit } state = Outside;
    // Points into costs for the unit being read, and is null when the table has no such id. No row
    // is added to or removed from costs during the walk, so the pointer stays good.
    UnitCost* row = nullptr;
    int id = 0;
    UnitRequirements fresh;
    // Runs once at the close of each unit. try_emplace keeps an entry that is already there, so
    // when an id appears twice the later costs stand but the earlier requirements do.
    auto finishUnit = [&] {
        // A type without a cost row is not in the schema: its requirements go with it.
        if (row)
            requirements.try_emplace(id, std::move(fresh));
        // The reset is needed in each case: the record may have been moved from, or may still hold
        // needs that were not stored and would leak into the next unit.
        fresh = UnitRequirements();
        row = nullptr;
    };
    while (reader->read()) {
        const XmlReader::NodeType type = reader->nodeType();
        if (type == XmlReader::Element) {
            if (state == Outside && named(*reader, "units")) {
                if (!reader->isEmptyElement())
                    state = InUnits;
            } else if (state == InUnits && named(*reader, "unit")) {
                id = uint8_t(attributeInteger(*reader, "id"));
                auto found = costs.find(id);
                row = found == costs.end() ? nullptr : &found->second;
                if (row) {
                    row->gold = uint16_t(attributeInteger(*reader, "cost"));
                    row->population = uint8_t(attributeInteger(*reader, "population"));
                    row->turns = uint8_t(attributeInteger(*reader, "time"));
                }
                // A unit written as an empty element gets no end element, so it is finished here
                // and still receives a requirements entry with no buildings.
                if (reader->isEmptyElement())
                    finishUnit();
                else
                    state = InUnit;
            } else if (state == InUnit && named(*reader, "building")) {
                // Needs are gathered even when the unit has no cost row; finishUnit then discards
                // them.
                fresh.add(BuildingLevel{int32_t(uint8_t(attributeInteger(*reader, "id"))),
                                        uint8_t(attributeInteger(*reader, "lvl"))},
                          specs);
            }
        } else if (type == XmlReader::ElementEnd) {
            if (state == InUnit && named(*reader, "unit")) {
                finishUnit();
                state = InUnits;
            } else if (state == InUnits && named(*reader, "units")) {
                state = Outside;
            }
        }
    }
    return true;
}

FileResult loadUnitCosts(Kestra::FilesystemManager* files, UnitCostTable& costs,
                         UnitRequirementsTable& requirements, const BuildingSpecTable& specs)
{
    return load(files, "unit costs and requirements", [&](const uint8_t* data, size_t size, std::string& error) {
        return applyUnitCosts(data, size, costs, requirements, specs, error);
    });
}

FileResult loadBuildingCosts(Kestra::FilesystemManager* files, BuildingSpecTable& specs)
{
    return load(files, "building costs", [&](const uint8_t* data, size_t size, std::string& error) {
        return applyBuildingCosts(data, size, specs, error);
    });
}

// Uses the element and attribute names that the apply functions look for. Only numbers are
// inserted, so nothing needs escaping.
std::string writeCostsXml(const std::vector<BuildingCosts>& buildings, const std::vector<UnitEntry>& units)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<schema>\n  <buildings>\n";
    for (const BuildingCosts& b : buildings) {
        xml += "    <building id=\"" + std::to_string(b.id) + "\">\n";
        // Levels go out in ascending order, which the reader relies on for the count: two entries
        // give level0 and level1, read back as a count of 2. An entry past the third would be
        // written but ignored on reading.
        for (size_t level = 0; level < b.levels.size(); ++level) {
            const LevelCosts& l = b.levels[level];
            xml += "      <level" + std::to_string(level) + " cost=\"" + std::to_string(l.gold) + "\" time=\"" +
                   std::to_string(l.turns) + "\" population=\"" + std::to_string(l.population) + "\"/>\n";
        }
        xml += "    </building>\n";
    }
    xml += "  </buildings>\n  <units>\n";
    for (const UnitEntry& u : units) {
        // The unit gets a separate end tag even without needs, so the reader finishes it at that
        // tag.
        xml += "    <unit id=\"" + std::to_string(u.id) + "\" cost=\"" + std::to_string(u.gold) + "\" population=\"" +
               std::to_string(u.population) + "\" time=\"" + std::to_string(u.turns) + "\">\n";
        for (const BuildingLevel& need : u.needs)
            xml += "      <building id=\"" + std::to_string(need.kind) + "\" lvl=\"" + std::to_string(need.level) +
                   "\"/>\n";
        xml += "    </unit>\n";
    }
    xml += "  </units>\n</schema>\n";
    return xml;
}

}  // namespace GameData::Costs
