// The campaign map file "<campaign>.dsm": its records, the checked reader and the writer that share
// one description of the layout, the limits a map must keep, and the check both the game (before
// it builds anything) and the map tool (before it writes a file) run over a map.
//
// Layout, little-endian, no padding; a string is a length byte and that many bytes:
//   u16 name count N, u16 header A, u16 header B, N x {string, u8, u8}
//   u16 width W, u16 height H (only the low bytes count)
//   H rows of W hex records each, also on odd rows, whose last record lies off the map:
//     u8 terrain, u8 bits (0x01 army record follows, 0x02 city record follows, 0x04 opening,
//     0x08 closed), then the army record, then the city record:
//     army: string name, u8 owner, u8 flag, u8 n, n x {u8 type, u8 unused, u8 experience}
//     city: u8 owner, u16 gold, string name, u8 n, n x {u8 kind, u8 level},
//           u16 m, m x {u16 x, u16 y, u8 kind (0 territory, 1 strategic point)}
//   u16 start year, u16 end year, u8 K and K skipped bytes
//   u8 parameter count, records; u8 objective count, records (a code byte, then its data; a code
//   without data is one byte). Nothing after the objectives is read.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace CampaignMap {

// Limits of a map: the save keeps army positions in 6 bits, 28 city records, 4-bit owner ids and
// the year in 9 bits; the cities' treasuries and army lists exist for tribe keys 0 to 43.
inline constexpr int kMaxSide = 63;
inline constexpr size_t kMaxCities = 28;
inline constexpr size_t kMaxNations = 16;
inline constexpr size_t kMaxArmies = 84;
inline constexpr int kMaxTribeKey = 43;
inline constexpr int kMaxUnitType = 27;
inline constexpr int kMaxExperience = 20;
inline constexpr size_t kMaxUnits = 6;
inline constexpr size_t kSlotCount = 8;
inline constexpr size_t kOpenSlots = 6;  // slots 6 and 7 open with the TownHall's levels 1 and 2
inline constexpr int kMaxYearSpan = 511;
inline constexpr int kMaxGold = 32767;
inline constexpr int kBlockedTerrain = 5;
inline constexpr int kBuildingKinds = 24;
inline constexpr int kTownHall = 0;
inline constexpr int kVault = 7;

// Hex record bits and the node flags they become.
inline constexpr uint8_t kBitArmy = 0x01;
inline constexpr uint8_t kBitCity = 0x02;
inline constexpr uint8_t kBitOpening = 0x04;
inline constexpr uint8_t kBitClosed = 0x08;
inline constexpr uint8_t kFlagClosed = 0x01;
inline constexpr uint8_t kFlagOpening = 0x02;

// Hex entry kinds of a city record.
inline constexpr uint8_t kTerritoryEntry = 0;
inline constexpr uint8_t kPointEntry = 1;

// Objective codes (3, 5 and others carry no data).
enum ObjectiveCode : uint8_t {
    CityTaken = 0,
    ContinuouslyControlCities = 1,
    ControlTerritory = 2,
    DefeatTribe = 4,
    MostControlledHex = 6,
    Survive = 7,
};
// Parameter codes (others carry no data).
enum ParameterCode : uint8_t { ArmyAppearance = 0, CityConquered = 1, WageWar = 2 };

// A gold capacity of a city: 120 without a Vault, 300, 600 or 1000 with one of level 0, 1 or 2.
uint16_t goldCapacity(int vaultLevel);

// Packed hex position: column in the low byte, row in the high byte.
inline uint16_t pack(uint8_t x, uint8_t y) { return uint16_t(x | (y << 8)); }
// Whether (x, y) is a hex of a W x H map (odd rows hold one hex fewer).
inline bool onMap(int x, int y, int width, int height)
{
    return y >= 0 && y < height && x >= 0 && x < width - (y & 1);
}

}  // namespace CampaignMap

// One hex entry of a city: a territory hex or a strategic point; positions as the file's words.
struct MapHexEntry {
    uint16_t x = 0;
    uint16_t y = 0;
    uint8_t kind = CampaignMap::kTerritoryEntry;
    bool operator==(const MapHexEntry&) const = default;
};

struct MapArmyRecord {
    struct Unit {
        uint8_t type = 0;
        uint8_t unused = 0;
        uint8_t experience = 0;
        bool operator==(const Unit&) const = default;
    };
    uint8_t owner = 255;
    bool flag = false;
    std::vector<Unit> units;
    std::string name;
    bool operator==(const MapArmyRecord&) const = default;
};

struct MapCityRecord {
    struct Building {
        uint8_t kind = 0;
        uint8_t level = 0;
        bool operator==(const Building&) const = default;
    };
    uint8_t owner = 255;
    uint16_t gold = 0;
    std::string name;
    std::vector<Building> buildings;
    std::vector<MapHexEntry> hexEntries;

    void addHexEntry(uint16_t x, uint16_t y, uint8_t kind) { hexEntries.push_back({x, y, kind}); }
    void setHexEntries(std::vector<MapHexEntry> entries) { hexEntries = std::move(entries); }
    // Sorts the entries in place by y x 10000 + x (stable) and returns them.
    const std::vector<MapHexEntry>& sortedHexEntries();
    bool operator==(const MapCityRecord&) const = default;
};

// One hex as the file gives it.
struct MapHexRecord {
    uint8_t terrain = 0;
    bool hasArmy = false;
    bool hasCity = false;
    bool closed = false;
    bool opening = false;
    MapArmyRecord army;
    MapCityRecord city;

    // A new empty record in place of the army or the city, its bit cleared.
    void clearArmy();
    void clearCity();
    // Open: not closed, or closed and opening.
    bool isOpen() const { return !closed || opening; }
    bool operator==(const MapHexRecord&) const = default;
};

struct MapParameter {
    uint8_t code = 0;
    uint16_t value = 0;
    uint8_t a = 0;
    uint8_t b = 0;
    uint16_t x = 0;  // CityConquered only
    uint16_t y = 0;
    bool operator==(const MapParameter&) const = default;
};

struct MapObjective {
    struct Position {
        uint16_t x = 0;
        uint16_t y = 0;
        bool operator==(const Position&) const = default;
    };
    uint8_t code = 0;
    Position at;                       // CityTaken
    uint8_t turns = 0;                 // ContinuouslyControlCities
    uint8_t percent = 0;               // ControlTerritory
    std::vector<Position> positions;   // ContinuouslyControlCities, ControlTerritory
    uint16_t year = 0;                 // DefeatTribe, MostControlledHex, Survive
    uint8_t tribe = 0;                 // DefeatTribe
    bool operator==(const MapObjective&) const = default;
};

// A whole ".dsm" file.
struct CampaignMapFile {
    struct Name {
        std::string text;
        uint8_t a = 0;
        uint8_t b = 0;
        bool operator==(const Name&) const = default;
    };
    uint16_t headerA = 0;
    uint16_t headerB = 0;
    std::vector<Name> names;
    uint16_t widthWord = 0;
    uint16_t heightWord = 0;
    // height x width records, row by row, the odd rows' last record included.
    std::vector<MapHexRecord> hexes;
    uint16_t startYear = 0;
    uint16_t endYear = 0;
    std::vector<uint8_t> skipped;
    std::vector<MapParameter> parameters;
    std::vector<MapObjective> objectives;

    uint8_t width() const { return uint8_t(widthWord & 0xFF); }
    uint8_t height() const { return uint8_t(heightWord & 0xFF); }
    MapHexRecord& hex(int x, int y) { return hexes[size_t(y) * width() + size_t(x)]; }
    const MapHexRecord& hex(int x, int y) const { return hexes[size_t(y) * width() + size_t(x)]; }
    bool operator==(const CampaignMapFile&) const = default;
};

namespace CampaignMap {

// Reads a whole file. Every read is bounds-checked: a file that ends inside a record, or whose
// counts ask for more than it holds, is refused with the place it broke off in `error`.
bool read(const uint8_t* bytes, size_t size, CampaignMapFile& map, std::string& error);
std::vector<uint8_t> write(const CampaignMapFile& map);

// The corrections the reader makes to the records of campaign type 28 ("QBabylon") before they
// are built: (3, 1), (4, 4) and (10, 8) lose army and city; the city at (1, 1) holds columns 0-5;
// the one at (10, 3) holds columns 6 to W-1 and the point (11, 4), only its TownHall at level 0
// and one garrison unit of type 2. Other types are left alone.
void applyScenarioPatches(int campaignType, int x, int y, MapHexRecord& record, int width, int height);

// What a map is checked against.
struct CheckRules {
    int campaignType = -1;
    // A hot-seat game drops the file's objectives.
    bool hotSeat = false;
    // Level count of each building kind 0 to 23 (0 for a kind without levels).
    std::array<uint8_t, kBuildingKinds> levelCounts{};
    // The map tool's rules on top of the game's: no hex entry off the map, starting gold within
    // the caps, the Survive year at the end year, the hexes some types patch, the shape of
    // "QBabylon", each city's TownHall listed first and a strategic point off a city's hex.
    bool authoring = false;
};

// The faults of a map (empty when it keeps every rule), each one sentence naming the hex or
// record. The map is checked as the game builds it: after applyScenarioPatches.
std::vector<std::string> check(const CampaignMapFile& map, const CheckRules& rules);

// City positions in the order the cities manager numbers them (column first, then row).
std::vector<uint16_t> cityOrder(const CampaignMapFile& map);
// The strategic points of the distance tables in their order: every point entry on the map that
// is not its own city's hex, ordered column first, then row (a duplicate counts twice).
std::vector<uint16_t> pointOrder(const CampaignMapFile& map);

}  // namespace CampaignMap
