// The campaign map file: reader, writer, the QBabylon corrections and the map check.
#include "game/data/CampaignMapFormat.h"

#include "engine/files/BinaryReader.h"
#include "game/data/CampaignTypes.h"

#include <algorithm>
#include <map>
#include <set>

namespace CampaignMap {
namespace {

// Turns the bytes of a campaign map into records and back, checks the records, and lists cities
// and strategic points in a fixed order. read and write follow the same field order, so a change
// to one needs the same change in the other. Checker first gathers what stands on the map; its
// later steps read that summary and add their findings to one list of texts. applyScenarioPatches
// changes one hex record at a time, and checkQBabylon asks for the shape those changes produce.
std::string at(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// Orders by row, then by column: (12, 3) gives 30012. This holds while x is below 10000; the
// largest pair of words still fits in 32 bits.
uint32_t sortKey(const MapHexEntry& e) { return uint32_t(e.y) * 10000u + e.x; }

// Reads the file's basic values. The callers test failed() after a group of reads rather than
// after each one, so values must not be relied on before that test.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : in(bytes, size) {}

    bool failed() const { return in.failed(); }
    uint8_t byte() { return in.readByte(); }
    uint16_t word() { return in.readShort(); }
    std::string string()
    {
        // The length is a single byte, so a string has at most 255 characters and no terminator in
        // the file.
        uint8_t length = in.readByte();
        std::string text(length, '\0');
        in.readCharsInto(length, text.data());
        // A string cut off by the end of the file comes back empty, not half filled with zeros.
        return in.failed() ? std::string() : text;
    }
    size_t remaining() const { return in.remaining(); }

private:
    Kestra::BinaryReader in;
};

// Reads the fields in file order and returns nothing: the caller learns of a short file from
// in.failed().
void readArmy(Reader& in, MapArmyRecord& army)
{
    army.name = in.string();
    army.owner = in.byte();
    army.flag = in.byte() != 0;
    uint8_t count = in.byte();
    // Testing failed() here stops a short file at once instead of running through the whole
    // announced count.
    for (uint8_t i = 0; i < count && !in.failed(); ++i) {
        MapArmyRecord::Unit unit;
        unit.type = in.byte();
        unit.unused = in.byte();
        unit.experience = in.byte();
        // A unit is kept only if all three of its bytes were read.
        if (!in.failed())
            army.units.push_back(unit);
    }
}

// The order is owner, gold, name, buildings, hex entries. As in readArmy, a short file leaves the
// lists partly filled and the caller tests the reader.
void readCity(Reader& in, MapCityRecord& city)
{
    city.owner = in.byte();
    city.gold = in.word();
    city.name = in.string();
    uint8_t buildings = in.byte();
    for (uint8_t i = 0; i < buildings && !in.failed(); ++i) {
        MapCityRecord::Building b;
        b.kind = in.byte();
        b.level = in.byte();
        if (!in.failed())
            city.buildings.push_back(b);
    }
    // The entry count is a word, unlike the byte counts of units and buildings, so a territory can
    // list more than 255 hexes.
    uint16_t entries = in.word();
    for (uint32_t i = 0; i < entries && !in.failed(); ++i) {
        MapHexEntry e;
        e.x = in.word();
        e.y = in.word();
        e.kind = in.byte();
        if (!in.failed())
            city.hexEntries.push_back(e);
    }
}

// Shared by the two objective codes that carry a list of cities; each position is two words after
// a count byte.
void readPositions(Reader& in, std::vector<MapObjective::Position>& list)
{
    uint8_t count = in.byte();
    for (uint8_t i = 0; i < count && !in.failed(); ++i) {
        MapObjective::Position p;
        p.x = in.word();
        p.y = in.word();
        if (!in.failed())
            list.push_back(p);
    }
}

// Cuts the text to 255 bytes so that the length byte and the characters written agree; of 300
// bytes the last 45 are lost.
void writeString(std::vector<uint8_t>& out, const std::string& text)
{
    size_t length = std::min<size_t>(text.size(), 255);
    out.push_back(uint8_t(length));
    out.insert(out.end(), text.begin(), text.begin() + std::ptrdiff_t(length));
}

// The low byte goes first: 0x1234 is written as 0x34, 0x12.
void writeWord(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t(value >> 8));
}

// The map's hexes with what stands on them, for the checks.
struct Contents {
    // The pointer leads into the checked map's hexes, so it holds only while that vector is left
    // unchanged.
    struct Placed {
        int x, y;
        const MapHexRecord* hex;
    };
    std::vector<Placed> cities;
    std::vector<Placed> armies;     // field armies
    std::vector<Placed> garrisons;  // army records on a city hex
    // Owners of cities, field armies and garrisons together. Being a set, it counts a nation once
    // however much it owns.
    std::set<int> owners;
    // Keyed by the packed position, with x in the low byte and y in the high byte.
    std::map<uint16_t, const MapCityRecord*> cityAt;
};

// Looks at the terrain alone. A hex can also be closed by its flags, so callers ask isOpen as
// well.
bool blocked(const MapHexRecord& h) { return h.terrain == kBlockedTerrain; }

// Collects all the faults it finds instead of stopping at the first, so one run can show a map's
// author several. It keeps references to the map and the rules, which must outlive it, and run
// only adds to the list, so an object serves for one run.
class Checker {
public:
    Checker(const CampaignMapFile& map, const CheckRules& rules) : map(map), rules(rules), w(map.width()), h(map.height()) {}

    // The two size tests return early because everything after them depends on a sound grid; the
    // remaining checks each report on their own.
    std::vector<std::string> run()
    {
        if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
            fault("the map is " + std::to_string(w) + " x " + std::to_string(h) + "; each side must be 1 to " +
                  std::to_string(kMaxSide));
            return faults;
        }
        // The grid is stored with w records for every row, odd rows included. A wrong total would
        // make later map.hex lookups read the wrong record or run past the end.
        if (map.hexes.size() != size_t(w) * h) {
            fault("the map holds " + std::to_string(map.hexes.size()) + " hex records, not " + std::to_string(w) +
                  " x " + std::to_string(h));
            return faults;
        }
        // Must come before the checks below, which work from the lists it fills.
        gather();
        checkCounts();
        for (const Contents::Placed& c : s.cities)
            checkCity(c);
        for (const Contents::Placed& a : s.armies)
            checkArmy(a, "the army");
        for (const Contents::Placed& g : s.garrisons)
            checkGarrison(g);
        checkTerritories();
        checkPoints();
        checkNations();
        checkCalendarAndObjectives();
        checkParameters();
        // These rules are for maps being authored; a map that breaks only them passes when
        // authoring is off.
        if (rules.authoring) {
            checkGold();
            checkFixedHexes();
            if (rules.campaignType == GameData::kQBabylonType)
                checkQBabylon();
        }
        return faults;
    }

private:
    void fault(std::string text) { faults.push_back(std::move(text)); }

    // Visits the map once and sorts its cities and armies into lists, so that the checks need not
    // search the hexes again.
    void gather()
    {
        // Odd rows are one hex shorter: with w = 10, row 1 uses columns 0 to 8, and the record
        // stored for column 9 is passed over.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w - (y & 1); ++x) {
                const MapHexRecord& hex = map.hex(x, y);
                if (hex.hasCity) {
                    s.cities.push_back({x, y, &hex});
                    s.cityAt[pack(uint8_t(x), uint8_t(y))] = &hex.city;
                    s.owners.insert(hex.city.owner);
                }
                // An army record on a city's hex is that city's garrison, and different rules
                // apply to it than to a field army.
                if (hex.hasArmy) {
                    (hex.hasCity ? s.garrisons : s.armies).push_back({x, y, &hex});
                    s.owners.insert(hex.army.owner);
                }
            }
    }

    // Garrisons do not count towards the army limit, but their owners do count as nations.
    void checkCounts()
    {
        if (s.cities.size() > kMaxCities)
            fault(std::to_string(s.cities.size()) + " cities; a map holds at most " + std::to_string(kMaxCities));
        if (s.owners.size() > kMaxNations)
            fault(std::to_string(s.owners.size()) + " nations; a map holds at most " + std::to_string(kMaxNations));
        if (s.armies.size() > kMaxArmies)
            fault(std::to_string(s.armies.size()) + " armies; a map holds at most " + std::to_string(kMaxArmies));
    }

    // Gives at most one fault for a hex: when the terrain is blocked, the closed test is not
    // reached.
    bool checkStanding(const Contents::Placed& p, const std::string& what)
    {
        if (blocked(*p.hex)) {
            fault(what + " at " + at(p.x, p.y) + " stands on a blocked hex");
            return false;
        }
        if (!p.hex->isOpen()) {
            fault(what + " at " + at(p.x, p.y) + " stands on a closed hex");
            return false;
        }
        return true;
    }

    void checkOwner(int owner, const Contents::Placed& p, const std::string& what)
    {
        if (owner > kMaxTribeKey)
            fault(what + " at " + at(p.x, p.y) + " has owner " + std::to_string(owner) + "; tribe keys are 0 to " +
                  std::to_string(kMaxTribeKey));
    }

    // A wrong unit count does not end the check; every unit is still looked at, and one unit can
    // give a fault for its type and another for its experience.
    void checkUnits(const MapArmyRecord& army, const Contents::Placed& p, const std::string& what)
    {
        if (army.units.size() > kMaxUnits)
            fault(what + " at " + at(p.x, p.y) + " has " + std::to_string(army.units.size()) +
                  " units; an army holds at most " + std::to_string(kMaxUnits));
        for (const MapArmyRecord::Unit& u : army.units) {
            if (u.type > kMaxUnitType)
                fault(what + " at " + at(p.x, p.y) + " has a unit of type " + std::to_string(u.type) +
                      "; unit types are 0 to " + std::to_string(kMaxUnitType));
            if (u.experience > kMaxExperience)
                fault(what + " at " + at(p.x, p.y) + " has a unit of experience " + std::to_string(u.experience) +
                      "; experience is 0 to " + std::to_string(kMaxExperience));
        }
    }

    void checkArmy(const Contents::Placed& a, const std::string& what)
    {
        checkOwner(a.hex->army.owner, a, what);
        checkUnits(a.hex->army, a, what);
        checkStanding(a, what);
    }

    // Neither the hex nor the owner's range is tested here, because checkCity does both for the
    // same hex and a garrison must share the city's owner.
    void checkGarrison(const Contents::Placed& g)
    {
        checkUnits(g.hex->army, g, "the garrison");
        if (g.hex->army.owner != g.hex->city.owner)
            fault("the garrison at " + at(g.x, g.y) + " belongs to nation " + std::to_string(g.hex->army.owner) +
                  ", not to its city's owner " + std::to_string(g.hex->city.owner));
    }

    // Checks the city's owner, hex and gold, then its buildings against the level table and the
    // slots, and last its hex entries one by one. Rules that span several cities are left to
    // checkTerritories, checkPoints and checkGold.
    void checkCity(const Contents::Placed& c)
    {
        const MapCityRecord& city = c.hex->city;
        const std::string where = "the city at " + at(c.x, c.y);
        checkOwner(city.owner, c, "the city");
        checkStanding(c, "the city");
        if (city.gold > kMaxGold)
            fault(where + " starts with " + std::to_string(city.gold) + " gold; at most " + std::to_string(kMaxGold));
        // Every city has a TownHall: the prerequisite tables take its level 0 as met. Which slot
        // it stands in matters to no rule; our own sources list it first.
        const auto hall = std::find_if(city.buildings.begin(), city.buildings.end(),
                                       [](const MapCityRecord::Building& b) { return b.kind == kTownHall; });
        // A missing TownHall is a fault on any map; its place in the list matters only when
        // authoring.
        if (hall == city.buildings.end())
            fault(where + " has no TownHall");
        else if (rules.authoring && hall != city.buildings.begin())
            fault(where + " does not list its TownHall first");
        if (city.buildings.size() > kSlotCount)
            fault(where + " lists " + std::to_string(city.buildings.size()) + " buildings; a city has " +
                  std::to_string(kSlotCount) + " slots");
        // Without a TownHall the level counts as 0, so the slot test below treats the slots past
        // the open ones as closed.
        const int townHallLevel = hall == city.buildings.end() ? 0 : hall->level;
        std::set<int> kinds;
        for (size_t i = 0; i < city.buildings.size(); ++i) {
            const MapCityRecord::Building& b = city.buildings[i];
            // A kind outside the table gets 0 levels, which makes the next test fail at any level,
            // so unknown kinds are reported there too. A kind with 3 levels allows 0 to 2.
            uint8_t count = b.kind < kBuildingKinds ? rules.levelCounts[b.kind] : 0;
            if (b.level >= count)
                fault(where + " lists kind " + std::to_string(b.kind) + " at level " + std::to_string(b.level) +
                      "; that kind has " + std::to_string(count) + " level" + (count == 1 ? "" : "s"));
            // insert reports false when the kind is already in the set, which makes the second
            // listing a fault.
            if (!kinds.insert(b.kind).second)
                fault(where + " lists kind " + std::to_string(b.kind) + " twice");
            // The first slot past the open ones needs TownHall level 1, the next level 2, and so
            // on. Slots from kSlotCount on are left to the count test above.
            if (i >= kOpenSlots && i < kSlotCount && townHallLevel < int(i - kOpenSlots + 1))
                fault(where + " fills slot " + std::to_string(i) + ", which its TownHall at level " +
                      std::to_string(townHallLevel) + " keeps closed");
        }
        for (const MapHexEntry& e : city.hexEntries) {
            std::string entry = (e.kind == kPointEntry ? "its point " : "its territory hex ") + at(e.x, e.y);
            // The order of these tests matters: map.hex may be asked only once the position is
            // known to be on the map. An entry gets at most one fault, from the first test it
            // fails.
            if (e.kind != kTerritoryEntry && e.kind != kPointEntry)
                fault(where + " has a hex entry " + at(e.x, e.y) + " of kind " + std::to_string(e.kind) +
                      "; entries are 0 (territory) or 1 (strategic point)");
            else if (e.x > 0xFF || e.y > 0xFF)
                fault(where + ": " + entry + " has a position word above 255");
            else if (!onMap(e.x, e.y, w, h)) {
                // The game drops such an entry (the QBabylon correction makes some); a source
                // never means one.
                if (rules.authoring)
                    fault(where + ": " + entry + " lies off the map");
            } else if (blocked(map.hex(e.x, e.y)))
                fault(where + ": " + entry + " is a blocked hex");
            else if (!map.hex(e.x, e.y).isOpen())
                fault(where + ": " + entry + " is a closed hex");
        }
    }

    // Both words must fit in a byte before they are packed, or 300 would turn into 44 and stand
    // for another hex. The checks that use this skip such entries, as checkCity has already dealt
    // with them.
    static bool usable(const MapHexEntry& e, int w, int h) { return e.x <= 0xFF && e.y <= 0xFF && onMap(e.x, e.y, w, h); }

    // Makes sure that each passable hex belongs to one city. The first pass records which city
    // claims each hex; the second looks for hexes nobody claimed.
    void checkTerritories()
    {
        std::map<uint16_t, uint16_t> owner;  // hex -> city position
        for (const Contents::Placed& c : s.cities) {
            uint16_t self = pack(uint8_t(c.x), uint8_t(c.y));
            bool holdsOwnHex = false;
            for (const MapHexEntry& e : c.hex->city.hexEntries) {
                if (e.kind != kTerritoryEntry || !usable(e, w, h))
                    continue;
                uint16_t hex = pack(uint8_t(e.x), uint8_t(e.y));
                holdsOwnHex = holdsOwnHex || hex == self;
                // emplace keeps the first claim, so the fault can name both cities. A city that
                // lists the same hex twice is reported as well, with its own position given both
                // times.
                auto [it, added] = owner.emplace(hex, self);
                if (!added)
                    fault("the hex " + at(e.x, e.y) + " is in the territory of the city at " +
                          at(it->second & 0xFF, it->second >> 8) + " and again in that of the city at " + at(c.x, c.y));
            }
            // Also reported for a city with no territory entries at all.
            if (!holdsOwnHex)
                fault("the city at " + at(c.x, c.y) + " leaves its own hex out of its territory");
        }
        // Missing hexes are counted into one fault with the first position as a pointer; a
        // forgotten region would otherwise fill the list.
        int missing = 0;
        int firstX = 0, firstY = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w - (y & 1); ++x) {
                const MapHexRecord& hex = map.hex(x, y);
                // Blocked and closed hexes need no city, so they are not counted as missing.
                if (blocked(hex) || !hex.isOpen() || owner.count(pack(uint8_t(x), uint8_t(y))))
                    continue;
                // The count is tested before it is raised, so the position is stored for the first
                // missing hex alone.
                if (missing++ == 0)
                    firstX = x, firstY = y;
            }
        if (missing > 0)
            fault(std::to_string(missing) + " passable hex" + (missing == 1 ? " has" : "es have") +
                  " no territory, the first " + at(firstX, firstY));
    }

    // Looks at the points of all cities together, so a point listed by two cities counts as listed
    // twice.
    void checkPoints()
    {
        std::set<uint16_t> seen;
        size_t points = 0;
        for (const Contents::Placed& c : s.cities)
            for (const MapHexEntry& e : c.hex->city.hexEntries) {
                // A point on its city's own hex is passed over: it neither satisfies the need for
                // a point nor counts as a duplicate. pointOrder leaves out the same ones.
                if (e.kind != kPointEntry || !usable(e, w, h) || (e.x == c.x && e.y == c.y))
                    continue;
                ++points;
                if (!seen.insert(pack(uint8_t(e.x), uint8_t(e.y))).second)
                    fault("the strategic point " + at(e.x, e.y) + " is listed twice");
            }
        // The computers aim at their own cities when a map has no point: only our sources need one.
        if (points == 0 && rules.authoring)
            fault("the map has no strategic point off its own city's hex");
    }

    // Works from the gathered owners, so a nation with an army but no city is on the map.
    void checkNations()
    {
        if (s.owners.size() < 2)
            fault("the map holds " + std::to_string(s.owners.size()) + " nation" + (s.owners.size() == 1 ? "" : "s") +
                  "; a campaign needs two or more");
        for (int key : GameData::playableNations(rules.campaignType))
            if (!s.owners.count(key))
                fault("the playable nation " + std::to_string(key) + " owns nothing on the map");
    }

    // The range test comes first because packing would cut 257 to 1 and could find a city in
    // column 1.
    bool isCity(const MapObjective::Position& p) const
    {
        return p.x <= 0xFF && p.y <= 0xFF && s.cityAt.count(pack(uint8_t(p.x), uint8_t(p.y)));
    }

    // An empty list and each position without a city are separate faults; what names the objective
    // in the text.
    void checkCities(const MapObjective& o, const std::string& what)
    {
        if (o.positions.empty())
            fault(what + " lists no city");
        for (const MapObjective::Position& p : o.positions)
            if (!isCity(p))
                fault(what + " names " + at(p.x, p.y) + ", where no city stands");
    }

    void checkCalendarAndObjectives()
    {
        // The distance is taken without its sign, so years may run down as well as up: 330 to 300
        // spans 30 years. Only an equal start and end is refused outright.
        int span = std::abs(int(map.endYear) - int(map.startYear));
        if (span == 0)
            fault("the campaign starts and ends in the year " + std::to_string(map.startYear));
        else if (span > kMaxYearSpan)
            fault("the campaign spans " + std::to_string(span) + " years; at most " + std::to_string(kMaxYearSpan));
        // Hot-seat campaigns and the QBabylon type may have no objective.
        bool singlePlayer = !rules.hotSeat && rules.campaignType != GameData::kQBabylonType;
        if (singlePlayer && map.objectives.empty())
            fault("a single-player campaign needs an objective");
        // Each code tests the fields that read fills for it; codes without a case here pass
        // unchecked.
        for (const MapObjective& o : map.objectives) {
            switch (o.code) {
            case CityTaken:
                if (!isCity(o.at))
                    fault("the objective to take a city names " + at(o.at.x, o.at.y) + ", where no city stands");
                break;
            case ContinuouslyControlCities:
                checkCities(o, "the objective to hold cities");
                break;
            case ControlTerritory:
                checkCities(o, "the objective to control territory");
                if (o.percent > 100)
                    fault("the objective to control territory asks for " + std::to_string(o.percent) + " %");
                break;
            case DefeatTribe:
                // Any city, army or garrison of the tribe is enough for it to be on the map.
                if (!s.owners.count(o.tribe))
                    fault("the objective to defeat nation " + std::to_string(o.tribe) + " names a nation not on the map");
                break;
            case Survive:
                if (rules.authoring && o.year != map.endYear)
                    fault("the objective to survive names the year " + std::to_string(o.year) +
                          ", not the end year " + std::to_string(map.endYear));
                break;
            default:
                break;
            }
        }
    }

    // Only the CityConquered code carries a position in the file, so x and y of other codes are
    // not looked at.
    void checkParameters()
    {
        for (const MapParameter& p : map.parameters)
            if (p.code == CityConquered && (p.x > 0xFF || p.y > 0xFF))
                fault("a city-conquered parameter names " + at(p.x, p.y) + ", off the map");
    }

    // Compares gold by nation, not by city: one city may hold more than its own share if the
    // nation's others make up for it. With one city at vault level 0 and one without a vault the
    // cap is 300 + 120 = 420, so a sum of 421 is a fault.
    void checkGold()
    {
        std::map<int, int> gold, cap;
        for (const Contents::Placed& c : s.cities) {
            const MapCityRecord& city = c.hex->city;
            // -1 stands for no vault and makes goldCapacity return its default of 120.
            int vault = -1;
            for (const MapCityRecord::Building& b : city.buildings)
                if (b.kind == kVault)
                    vault = b.level;
            gold[city.owner] += city.gold;
            cap[city.owner] += goldCapacity(vault);
        }
        // Both maps were filled by the same loop, so each key in gold has its cap.
        for (const auto& [key, sum] : gold)
            if (sum > cap[key])
                fault("nation " + std::to_string(key) + " starts with " + std::to_string(sum) +
                      " gold, above the cap of its cities, " + std::to_string(cap[key]));
    }

    // Compares the map with the patches listed for the campaign type, so that the source already
    // shows what the game will make of it.
    void checkFixedHexes()
    {
        for (const GameData::FixedHexPatch& p : GameData::fixedHexPatches(rules.campaignType)) {
            // A patch outside a smaller map has no hex to compare with.
            if (!onMap(p.x, p.y, w, h))
                continue;
            const MapHexRecord& hex = map.hex(p.x, p.y);
            // A negative terrain means that the patch leaves the terrain alone.
            if (p.terrain >= 0 && hex.terrain != p.terrain)
                fault("the hex " + at(p.x, p.y) + " must have terrain " + std::to_string(p.terrain) +
                      ", which the game gives it on this campaign");
            if ((p.setFlags & kFlagOpening) && !hex.opening)
                fault("the hex " + at(p.x, p.y) + " must be opening, which the game makes it on this campaign");
        }
    }

    // The shape the corrections of type 28 give, so that they change nothing.
    void checkQBabylon()
    {
        const std::string name = "QBabylon";
        // The lookups and the point below reach column 11 and row 8, so a smaller map must stop
        // here.
        if (w < 12 || h < 9) {
            fault(name + " must be at least 12 x 9");
            return;
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w - (y & 1); ++x)
                if (blocked(map.hex(x, y)) || map.hex(x, y).closed)
                    fault(name + " is all open land, but " + at(x, y) + " is blocked or closed");
        if (map.startYear > kMaxYearSpan)
            fault(name + " starts in " + std::to_string(map.startYear) + "; it counts from at most " +
                  std::to_string(kMaxYearSpan));
        // The same three hexes that applyScenarioPatches empties.
        for (auto [x, y] : {std::pair{3, 1}, {4, 4}, {10, 8}})
            if (map.hex(x, y).hasCity || map.hex(x, y).hasArmy)
                fault(name + " holds nothing at " + at(x, y));
        const MapHexRecord& west = map.hex(1, 1);
        const MapHexRecord& east = map.hex(10, 3);
        if (!west.hasCity || west.city.owner != 8)
            fault(name + " has a city of nation 8 at (1, 1)");
        if (!east.hasCity)
            fault(name + " has a city at (10, 3)");
        // Sets are compared so that neither the order of the entries nor a repeated one makes a
        // difference here; checkTerritories reports repeats.
        auto territory = [&](const MapCityRecord& city) {
            std::set<uint16_t> hexes;
            for (const MapHexEntry& e : city.hexEntries)
                if (e.kind == kTerritoryEntry)
                    hexes.insert(pack(uint8_t(e.x), uint8_t(e.y)));
            return hexes;
        };
        // Builds the expected territory from whole columns. onMap leaves out positions the map
        // does not have, such as the last column of an odd row.
        auto columns = [&](int first, int last) {
            std::set<uint16_t> hexes;
            for (int i = first; i <= last; ++i)
                for (int j = 0; j < h; ++j)
                    if (onMap(i, j, w, h))
                        hexes.insert(pack(uint8_t(i), uint8_t(j)));
            return hexes;
        };
        auto holdsPoint = [](const MapCityRecord& city, int x, int y) {
            return std::any_of(city.hexEntries.begin(), city.hexEntries.end(),
                               [&](const MapHexEntry& e) { return e.kind == kPointEntry && e.x == x && e.y == y; });
        };
        // A missing city was reported above; its empty record would only add misleading faults.
        if (west.hasCity) {
            if (territory(west.city) != columns(0, 5))
                fault(name + ": the city at (1, 1) holds columns 0 to 5");
            if (!holdsPoint(west.city, 1, 2))
                fault(name + ": the city at (1, 1) has the strategic point (1, 2)");
        }
        if (east.hasCity) {
            // With columns 0 to 5 in the west this divides the whole map between the two cities.
            if (territory(east.city) != columns(6, w - 1))
                fault(name + ": the city at (10, 3) holds columns 6 to " + std::to_string(w - 1));
            // Counts every entry that is not territory, so together with holdsPoint it proves that
            // (11, 4) is the sole one.
            size_t others = std::count_if(east.city.hexEntries.begin(), east.city.hexEntries.end(),
                                          [](const MapHexEntry& e) { return e.kind != kTerritoryEntry; });
            if (others != 1 || !holdsPoint(east.city, 11, 4))
                fault(name + ": the city at (10, 3) has the strategic point (11, 4) and no other");
            // The whole list is compared: a second building or a higher level is a fault.
            if (east.city.buildings != std::vector<MapCityRecord::Building>{{0, 0}})
                fault(name + ": the city at (10, 3) has only its TownHall, at level 0");
            // The size is tested first, so units[0] is read only when there is exactly one unit.
            // The unused byte is not compared.
            if (east.hasArmy && (east.army.units.size() != 1 || east.army.units[0].type != 2 ||
                                 east.army.units[0].experience != 0))
                fault(name + ": the garrison at (10, 3) is at most one unit of type 2");
        }
    }

    const CampaignMapFile& map;
    // Held by reference, so the rules passed to the constructor must live until run returns.
    const CheckRules& rules;
    int w, h;
    Contents s;
    std::vector<std::string> faults;
};

}  // namespace
}  // namespace CampaignMap

// Sorts the city's own list in place, so the order changes for later users too, write included.
// The sort is stable: a territory entry and a point on the same hex keep their order.
const std::vector<MapHexEntry>& MapCityRecord::sortedHexEntries()
{
    std::stable_sort(hexEntries.begin(), hexEntries.end(), [](const MapHexEntry& a, const MapHexEntry& b) {
        return CampaignMap::sortKey(a) < CampaignMap::sortKey(b);
    });
    return hexEntries;
}

// The whole record is replaced along with the flag, so no old name or units stay behind for code
// that fills it again.
void MapHexRecord::clearArmy()
{
    army = MapArmyRecord{};
    hasArmy = false;
}

// Drops the buildings and hex entries too, so the city's territory goes with it.
void MapHexRecord::clearCity()
{
    city = MapCityRecord{};
    hasCity = false;
}

namespace CampaignMap {

// Any level outside 0 to 2 gets 120, which covers the -1 that checkGold passes for a city without
// a vault.
uint16_t goldCapacity(int vaultLevel)
{
    switch (vaultLevel) {
    case 0: return 300;
    case 1: return 600;
    case 2: return 1000;
    default: return 120;
    }
}

// Reads the sections in file order and tests the reader after each, so the error can name the
// section where the bytes ran out. On false the map holds whatever was read up to then and must
// not be used.
bool read(const uint8_t* bytes, size_t size, CampaignMapFile& map, std::string& error)
{
    // Clears what an earlier read left, since the loops below only append.
    map = CampaignMapFile{};
    Reader in(bytes, size);
    // Returns false itself, so a failing section can set the error and leave in one statement.
    auto broke = [&](const std::string& where) {
        error = "the file ends inside " + where;
        return false;
    };
    // The number of names stands before the two header words, while the names themselves follow
    // them.
    uint16_t names = in.word();
    map.headerA = in.word();
    map.headerB = in.word();
    for (uint32_t i = 0; i < names && !in.failed(); ++i) {
        CampaignMapFile::Name name;
        name.text = in.string();
        name.a = in.byte();
        name.b = in.byte();
        if (!in.failed())
            map.names.push_back(name);
    }
    if (in.failed())
        return broke("the name table");
    map.widthWord = in.word();
    map.heightWord = in.word();
    if (in.failed())
        return broke("the map size");
    const int w = map.width(), h = map.height();
    // Tested before the hexes are read, so that a damaged size cannot start a huge loop. A side of
    // 0 passes here and gives no hexes; check reports it.
    if (w > kMaxSide || h > kMaxSide) {
        error = "the map is " + std::to_string(w) + " x " + std::to_string(h) + "; each side must be at most " +
                std::to_string(kMaxSide);
        return false;
    }
    // Every row has w records in the file, even the odd rows whose last one is not on the map.
    // Skipping it would shift all the bytes that follow.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            MapHexRecord hex;
            hex.terrain = in.byte();
            uint8_t bits = in.byte();
            // Only these four bits are kept; write builds the byte again from the flags, so any
            // others are not carried over.
            hex.hasArmy = bits & kBitArmy;
            hex.hasCity = bits & kBitCity;
            hex.opening = bits & kBitOpening;
            hex.closed = bits & kBitClosed;
            // On a hex with both, the army comes before the city, and write must keep that order.
            if (hex.hasArmy)
                readArmy(in, hex.army);
            if (hex.hasCity)
                readCity(in, hex.city);
            if (in.failed())
                return broke("the hex record at " + at(x, y));
            map.hexes.push_back(std::move(hex));
        }
    map.startYear = in.word();
    map.endYear = in.word();
    // These bytes are stored as they are, so that write can put them back.
    uint8_t skipped = in.byte();
    for (uint8_t i = 0; i < skipped && !in.failed(); ++i)
        map.skipped.push_back(in.byte());
    if (in.failed())
        return broke("the calendar");
    uint8_t parameters = in.byte();
    for (uint8_t i = 0; i < parameters && !in.failed(); ++i) {
        MapParameter p;
        p.code = in.byte();
        // The code decides how many bytes follow. A code not named here has none, so the next
        // parameter starts right after it.
        if (p.code == ArmyAppearance || p.code == WageWar) {
            p.value = in.word();
            p.a = in.byte();
            p.b = in.byte();
        } else if (p.code == CityConquered) {
            p.value = in.word();
            p.a = in.byte();
            p.x = in.word();
            p.y = in.word();
        }
        if (!in.failed())
            map.parameters.push_back(p);
    }
    if (in.failed())
        return broke("the parameters");
    uint8_t objectives = in.byte();
    for (uint8_t i = 0; i < objectives && !in.failed(); ++i) {
        MapObjective o;
        o.code = in.byte();
        // As with the parameters, the code sets the length: CityTaken has two words, DefeatTribe a
        // word and a byte, an unlisted code nothing.
        switch (o.code) {
        case CityTaken:
            o.at.x = in.word();
            o.at.y = in.word();
            break;
        case ContinuouslyControlCities:
            o.turns = in.byte();
            readPositions(in, o.positions);
            break;
        case ControlTerritory:
            o.percent = in.byte();
            readPositions(in, o.positions);
            break;
        case DefeatTribe:
            o.year = in.word();
            o.tribe = in.byte();
            break;
        case MostControlledHex:
        case Survive:
            o.year = in.word();
            break;
        default:
            break;
        }
        if (!in.failed())
            map.objectives.push_back(std::move(o));
    }
    if (in.failed())
        return broke("the objectives");
    // Success means that the bytes sufficed and the sides are within the limit. Whether the
    // contents make sense is for check to tell.
    return true;
}

// Mirrors read field by field and takes the hexes in stored order, so map.hexes must hold one
// record for each position of the size words.
std::vector<uint8_t> write(const CampaignMapFile& map)
{
    std::vector<uint8_t> out;
    writeWord(out, uint16_t(map.names.size()));
    writeWord(out, map.headerA);
    writeWord(out, map.headerB);
    for (const CampaignMapFile::Name& name : map.names) {
        writeString(out, name.text);
        out.push_back(name.a);
        out.push_back(name.b);
    }
    writeWord(out, map.widthWord);
    writeWord(out, map.heightWord);
    for (const MapHexRecord& hex : map.hexes) {
        out.push_back(hex.terrain);
        // The flags decide what follows: an army or city record whose flag is off is not written,
        // whatever it contains.
        out.push_back(uint8_t((hex.hasArmy ? kBitArmy : 0) | (hex.hasCity ? kBitCity : 0) |
                              (hex.opening ? kBitOpening : 0) | (hex.closed ? kBitClosed : 0)));
        if (hex.hasArmy) {
            writeString(out, hex.army.name);
            out.push_back(hex.army.owner);
            out.push_back(hex.army.flag ? 1 : 0);
            // The count and the loop below share the limit of 255; if they differed, a reader
            // would take leftover units for the next field.
            out.push_back(uint8_t(std::min<size_t>(hex.army.units.size(), 255)));
            for (size_t i = 0; i < hex.army.units.size() && i < 255; ++i) {
                out.push_back(hex.army.units[i].type);
                out.push_back(hex.army.units[i].unused);
                out.push_back(hex.army.units[i].experience);
            }
        }
        if (hex.hasCity) {
            out.push_back(hex.city.owner);
            writeWord(out, hex.city.gold);
            writeString(out, hex.city.name);
            out.push_back(uint8_t(std::min<size_t>(hex.city.buildings.size(), 255)));
            for (size_t i = 0; i < hex.city.buildings.size() && i < 255; ++i) {
                out.push_back(hex.city.buildings[i].kind);
                out.push_back(hex.city.buildings[i].level);
            }
            // The count is a word here, so the limit is 65535 entries.
            writeWord(out, uint16_t(std::min<size_t>(hex.city.hexEntries.size(), 0xFFFF)));
            for (size_t i = 0; i < hex.city.hexEntries.size() && i < 0xFFFF; ++i) {
                writeWord(out, hex.city.hexEntries[i].x);
                writeWord(out, hex.city.hexEntries[i].y);
                out.push_back(hex.city.hexEntries[i].kind);
            }
        }
    }
    writeWord(out, map.startYear);
    writeWord(out, map.endYear);
    out.push_back(uint8_t(map.skipped.size()));
    out.insert(out.end(), map.skipped.begin(), map.skipped.begin() + std::ptrdiff_t(std::min<size_t>(map.skipped.size(), 255)));
    out.push_back(uint8_t(map.parameters.size()));
    for (const MapParameter& p : map.parameters) {
        out.push_back(p.code);
        // The same codes as in read must carry the same fields, or everything after this parameter
        // would be read from the wrong place.
        if (p.code == ArmyAppearance || p.code == WageWar) {
            writeWord(out, p.value);
            out.push_back(p.a);
            out.push_back(p.b);
        } else if (p.code == CityConquered) {
            writeWord(out, p.value);
            out.push_back(p.a);
            writeWord(out, p.x);
            writeWord(out, p.y);
        }
    }
    out.push_back(uint8_t(map.objectives.size()));
    for (const MapObjective& o : map.objectives) {
        out.push_back(o.code);
        auto positions = [&] {
            out.push_back(uint8_t(o.positions.size()));
            for (const MapObjective::Position& p : o.positions) {
                writeWord(out, p.x);
                writeWord(out, p.y);
            }
        };
        // Each case matches its counterpart in read; a code without one is written as the code
        // byte alone.
        switch (o.code) {
        case CityTaken:
            writeWord(out, o.at.x);
            writeWord(out, o.at.y);
            break;
        case ContinuouslyControlCities:
            out.push_back(o.turns);
            positions();
            break;
        case ControlTerritory:
            out.push_back(o.percent);
            positions();
            break;
        case DefeatTribe:
            writeWord(out, o.year);
            out.push_back(o.tribe);
            break;
        case MostControlledHex:
        case Survive:
            writeWord(out, o.year);
            break;
        default:
            break;
        }
    }
    return out;
}

// Meant to be called for a hex with its own position. It does nothing for other campaign types,
// and for QBabylon it changes just five hexes; the size is needed to spread the territories over
// the map.
void applyScenarioPatches(int campaignType, int x, int y, MapHexRecord& record, int width, int height)
{
    if (campaignType != GameData::kQBabylonType)
        return;
    if ((x == 3 && y == 1) || (x == 4 && y == 4) || (x == 10 && y == 8)) {
        record.clearArmy();
        record.clearCity();
    }
    if (x == 1 && y == 1) {
        std::vector<MapHexEntry>& entries = record.city.hexEntries;
        // Only territory goes, so the strategic points of this city survive, unlike those of the
        // city at (10, 3).
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const MapHexEntry& e) { return e.kind == kTerritoryEntry; }),
                      entries.end());
        // Rows run to the full height, so the short odd rows need no special case here; columns 0
        // to 5 lie inside any map at least 12 wide.
        for (int i = 0; i <= 5; ++i)
            for (int j = 0; j < height; ++j)
                record.city.addHexEntry(uint16_t(i), uint16_t(j), kTerritoryEntry);
    }
    if (x == 10 && y == 3) {
        // Sets the garrison to one unit of type 2 with experience 0, whatever it was. hasArmy is
        // not touched, so a hex without an army does not gain one.
        record.army.units = {MapArmyRecord::Unit{2, 10, 0}};
        // Everything is cleared, points included, which leaves (11, 4) as the city's single
        // strategic point.
        record.city.hexEntries.clear();
        record.city.addHexEntry(11, 4, kPointEntry);
        // Starts where the western city's columns end, so the two territories do not overlap.
        for (int i = 6; i < width; ++i)
            for (int j = 0; j < height; ++j)
                record.city.addHexEntry(uint16_t(i), uint16_t(j), kTerritoryEntry);
        record.city.buildings = {MapCityRecord::Building{0, 0}};
    }
}

// An empty result means that no rule was broken. The Checker lives only for this call, so its
// references stay valid.
std::vector<std::string> check(const CampaignMapFile& map, const CheckRules& rules)
{
    return Checker(map, rules).run();
}

// Lists the cities column by column, from top to bottom in each, which differs from the row order
// of the file. A map whose records do not match its size gives an empty list.
std::vector<uint16_t> cityOrder(const CampaignMapFile& map)
{
    std::vector<uint16_t> order;
    const int w = map.width(), h = map.height();
    if (map.hexes.size() != size_t(w) * h)
        return order;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (onMap(x, y, w, h) && map.hex(x, y).hasCity)
                order.push_back(pack(uint8_t(x), uint8_t(y)));
    return order;
}

// Collects the points city by city, then sorts them by column and row, so the result does not
// depend on which city lists a point. A point listed twice stays in twice.
std::vector<uint16_t> pointOrder(const CampaignMapFile& map)
{
    std::vector<uint16_t> points;
    const int w = map.width(), h = map.height();
    if (map.hexes.size() != size_t(w) * h)
        return points;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w - (y & 1); ++x) {
            const MapHexRecord& hex = map.hex(x, y);
            if (!hex.hasCity)
                continue;
            // Takes the same entries that checkPoints counts: on the map, and not on the city's
            // own hex.
            for (const MapHexEntry& e : hex.city.hexEntries)
                if (e.kind == kPointEntry && e.x <= 0xFF && e.y <= 0xFF && onMap(e.x, e.y, w, h) &&
                    !(e.x == x && e.y == y))
                    points.push_back(pack(uint8_t(e.x), uint8_t(e.y)));
        }
    // Comparing the packed values directly would put rows first, as y is in the high byte: (3, 1)
    // is 0x0103 and (2, 5) is 0x0502, yet (2, 5) must come first.
    std::stable_sort(points.begin(), points.end(), [](uint16_t a, uint16_t b) {
        if ((a & 0xFF) != (b & 0xFF))
            return (a & 0xFF) < (b & 0xFF);
        return (a >> 8) < (b >> 8);
    });
    return points;
}

}  // namespace CampaignMap
