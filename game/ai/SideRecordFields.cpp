// The side record's field table and the one description of its layout that the writer, the reader, the sizes and the checks walk.
#include "game/ai/SideRecordFields.h"

#include "game/ai/ResumeRecord.h"
#include "game/world/Building.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <concepts>
#include <type_traits>

namespace SideRecord {

namespace {

// "MRDR" as a little-endian word.
constexpr uint32_t kMarker = 0x5244524Du;
constexpr uint16_t kVersion = 1;

constexpr Field::Kind kNumber = Field::Number;
constexpr Field::Kind kFloat = Field::Float;
constexpr const char* kNoNumber = "a number that is no number";
constexpr const char* kNoFlag = "a flag of #";

std::vector<uint64_t> valuesUpTo(uint64_t last)
{
    std::vector<uint64_t> values;
    for (uint64_t v = 0; v <= last; ++v)
        values.push_back(v);
    return values;
}

// The header, then the payload, then the seal: the record's own fingerprint.
const Field kMarkerField{"marker", 4, kNumber, {kMarker}, "it is not a side record"};
const Field kVersionField{"version", 2, kNumber, {kVersion}, "it is of another version"};
const Field kImageField{"image fingerprint", 8, kNumber, {}, ""};
const Field kLengthField{"payload length", 4, kNumber, {}, "its length is wrong"};
const Field kSealField{"record fingerprint", 8, kNumber, {}, "it is damaged"};

const Field kGameGenerator{"game generator", 2, kNumber, {}, ""};
const Field kShuffleGenerator{"shuffle generator", 2, kNumber, {}, ""};
const Field kPlayers{"players", 1, kNumber, {}, ""};
const Field kTotalStrength{"total army strength", 4, kFloat, {}, kNoNumber};
const Field kStrongestArmy{"strongest army", 4, kFloat, {}, kNoNumber};
const Field kOwnedCities{"owned cities", 1, kNumber, {}, ""};
const Field kCityIndex{"owned city", 1, kNumber, {}, ""};
const Field kLastSerial{"last army serial", 8, kNumber, {}, ""};
const Field kFieldArmies{"field armies", 2, kNumber, {}, ""};
const Field kGarrisons{"garrisons", 1, kNumber, {}, ""};
const Field kMovementLeft{"movement left", 1, kNumber, {}, ""};
const Field kArrivalCounter{"arrival counter", 1, kNumber, {}, ""};
const Field kArmyFlags{"army flags", 1, kNumber, {}, ""};
const Field kArmyStrength{"army strength", 4, kFloat, {}, kNoNumber};
const Field kArmyValue{"army value", 4, kFloat, {}, kNoNumber};
const Field kArmySerial{"army serial", 8, kNumber, {}, ""};
const Field kGroupNext{"next army of the group", 2, kNumber, {}, ""};
const Field kStrengthRanking{"strength ranking", 1, kNumber, {}, ""};
const Field kRankedPlayer{"ranked player", 1, kNumber, {}, ""};
const Field kStrengthSorted{"strength ranking sorted", 1, kNumber, {0, 1}, kNoFlag};
const Field kWealthRanking{"wealth ranking", 1, kNumber, {}, ""};
const Field kWealthSorted{"wealth ranking sorted", 1, kNumber, {0, 1}, kNoFlag};
const Field kCities{"cities", 1, kNumber, {}, ""};
const Field kCityThreat{"city threat", 4, kFloat, {}, kNoNumber};
const Field kOwnStrength{"city's own strength", 4, kFloat, {}, kNoNumber};
const Field kEnemyThreats{"enemy armies' threats", 2, kNumber, {}, ""};
const Field kOwnThreats{"own armies' threats", 2, kNumber, {}, ""};
const Field kThreatArmy{"threatening army", 2, kNumber, {}, ""};
const Field kThreat{"army's threat", 4, kFloat, {}, kNoNumber};
const Field kPointThreats{"point threats", 2, kNumber, {}, ""};
const Field kPointThreat{"point threat", 4, kFloat, {}, kNoNumber};
const Field kPlayerDistances{"player distances", 2, kNumber, {}, ""};
const Field kPlayerDistance{"player distance", 1, kNumber, {}, ""};
const Field kMaxPlayerDistance{"largest player distance", 1, kNumber, {}, ""};
const Field kMaxCityStrength{"largest city strength", 4, kFloat, {}, kNoNumber};
const Field kScriptSeeded{"script seeded", 1, kNumber, {0, 1}, kNoFlag};
const Field kScriptSeed{"script seed", 4, kNumber, {}, ""};
const Field kObjectives{"objectives", 1, kNumber, {}, ""};
const Field kObjectiveStatus{"objective's result", 1, kNumber, valuesUpTo(CampaignRules::TimeOver),
                             "the result #"};
const Field kObjectiveCounter{"objective's counter", 1, kNumber, {}, ""};
const Field kComputers{"computer players", 1, kNumber, {}, ""};
const Field kComputerId{"computer player", 1, kNumber, {}, ""};
const Field kAggressions{"aggressions", 1, kNumber, {}, ""};
const Field kAggression{"aggression", 4, kFloat, {}, kNoNumber};
const Field kNeighbours{"neighbours", 1, kNumber, {}, ""};
const Field kNeighbour{"neighbour", 1, kNumber, {}, ""};
const Field kMarkedCity{"marked city", 1, kNumber, {}, ""};
const Field kMarkedPlayer{"marked player", 1, kNumber, {}, ""};
const Field kBarracks{"barracks", 1, kNumber, {0, 1}, kNoFlag};
const Field kUnitCount{"unit count", 4, kNumber, {}, ""};
const Field kMaxUnitCount{"largest unit count", 4, kNumber, {}, ""};
const Field kPlanners{"city planners", 1, kNumber, {}, ""};
const Field kPlannerCity{"planner's city", 1, kNumber, {}, ""};
const Field kMilitaryOrder{"military order", 1, kNumber, valuesUpTo(3), "an order of # buildings"};
const Field kMilitaryBuilding{"military building", 1, kNumber, {KindArmoury, KindStables, KindPractiseRange},
                              "a building of kind #"};
// Saving, vault, done and restored, from the lowest bit.
const Field kPlannerFlags{"planner's flags", 1, kNumber, valuesUpTo(15), "the unknown flags #"};
const Field kBuildWeight{"build weight", 4, kFloat, {}, kNoNumber};
const Field kRecruitWeight{"recruit weight", 4, kFloat, {}, kNoNumber};

template <class A, class T>
concept Is = std::same_as<std::remove_const_t<A>, T>;

// The layout: each record part's fields in the order they are written. A visitor's `field` takes
// one value, `each` a fixed array of them, `list` a count field then the items (values of an
// element field, or parts), `items` parts counted by fields before them, `part` one part of its
// own, `bits` flags packed into one field from its lowest bit.

template <class V, Is<Header> H>
void describe(V& v, H& h)
{
    v.field(kMarkerField, h.marker);
    v.field(kVersionField, h.version);
    v.field(kImageField, h.image);
    v.field(kLengthField, h.length);
}

template <class V, Is<PlayerEntry> P>
void describe(V& v, P& p)
{
    v.field(kTotalStrength, p.totalStrength);
    v.field(kStrongestArmy, p.strongestArmy);
    v.list(kOwnedCities, p.cities, kCityIndex);
}

template <class V, Is<ArmyEntry> A>
void describe(V& v, A& a)
{
    v.field(kMovementLeft, a.state.movementLeft);
    v.field(kArrivalCounter, a.state.arrivalCounter);
    v.field(kArmyFlags, a.state.flags);
    v.field(kArmyStrength, a.state.strength);
    v.field(kArmyValue, a.state.value);
    v.field(kArmySerial, a.state.serial);
    v.field(kGroupNext, a.groupNext);
}

template <class V, Is<Contribution> C>
void describe(V& v, C& c)
{
    v.field(kThreatArmy, c.army);
    v.field(kThreat, c.value);
}

template <class V, Is<CityEntry> C>
void describe(V& v, C& c)
{
    v.field(kCityThreat, c.threat);
    v.field(kOwnStrength, c.ownStrength);
    v.list(kEnemyThreats, c.enemy);
    v.list(kOwnThreats, c.own);
}

template <class V, Is<CampaignRules::ObjectiveProgress> O>
void describe(V& v, O& o)
{
    v.field(kObjectiveStatus, o.status);
    v.field(kObjectiveCounter, o.counter);
}

template <class V, Is<PlannerEntry> P>
void describe(V& v, P& p)
{
    v.field(kPlannerCity, p.city);
    v.list(kMilitaryOrder, p.state.militaryOrder, kMilitaryBuilding);
    v.bits(kPlannerFlags, p.state.saving, p.state.vault, p.state.done, p.state.restored);
    v.field(kBuildWeight, p.state.buildWeight);
    v.field(kRecruitWeight, p.state.recruitWeight);
}

template <class V, Is<AIManager::WorkingState::Memory> M>
void describe(V& v, M& m)
{
    v.list(kPointThreats, m.pointThreats, kPointThreat);
    v.list(kPlayerDistances, m.playerDistances, kPlayerDistance);
    v.field(kMaxPlayerDistance, m.maxPlayerDistance);
    v.field(kMaxCityStrength, m.maxCityStrength);
    v.field(kScriptSeeded, m.scriptSeeded);
    v.field(kScriptSeed, m.scriptSeed);
}

template <class V, Is<ComputerEntry> C>
void describe(V& v, C& c)
{
    v.field(kComputerId, c.id);
    v.list(kAggressions, c.player.aggression, kAggression);
    v.list(kNeighbours, c.player.neighbours, kNeighbour);
    v.field(kMarkedCity, c.cityAI.markedCity);
    v.field(kMarkedPlayer, c.cityAI.markedPlayer);
    v.field(kBarracks, c.cityAI.barracks);
    v.each(kUnitCount, c.cityAI.unitCounts);
    v.field(kMaxUnitCount, c.cityAI.maxUnitCount);
    v.list(kPlanners, c.planners);
}

template <class V, Is<Payload> P>
void describe(V& v, P& p)
{
    v.each(kGameGenerator, p.random);
    v.each(kShuffleGenerator, p.shuffle);
    v.list(kPlayers, p.players);
    v.field(kLastSerial, p.lastSerial);
    v.field(kFieldArmies, p.fieldArmies);
    v.field(kGarrisons, p.garrisons);
    v.items(p.armies, size_t(p.fieldArmies) + p.garrisons);
    v.list(kStrengthRanking, p.strengthRanking, kRankedPlayer);
    v.field(kStrengthSorted, p.strengthSorted);
    v.list(kWealthRanking, p.wealthRanking, kRankedPlayer);
    v.field(kWealthSorted, p.wealthSorted);
    v.list(kCities, p.cities);
    v.part(p.ai);
    v.list(kObjectives, p.objectives);
    v.list(kComputers, p.computers);
}

// A value as the record keeps it, and back.
template <class T>
uint64_t wordOf(const T& value)
{
    if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<uint32_t>(value);
    else if constexpr (std::is_same_v<T, bool>)
        return value ? 1 : 0;
    else
        return uint64_t(value);
}

template <class T>
T valueOf(uint64_t word)
{
    if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<float>(uint32_t(word));
    else if constexpr (std::is_same_v<T, bool>)
        return word != 0;
    else
        return T(word);
}

// Counts the bytes a part takes.
class Sizer {
public:
    template <class T>
    void field(const Field& f, const T&)
    {
        bytes += f.bytes;
    }
    template <class T, size_t N>
    void each(const Field& f, const std::array<T, N>&)
    {
        bytes += f.bytes * N;
    }
    template <class T>
    void list(const Field& count, const std::vector<T>& items)
    {
        bytes += count.bytes;
        this->items(items, items.size());
    }
    template <class T>
    void list(const Field& count, const std::vector<T>& items, const Field& element)
    {
        bytes += count.bytes + element.bytes * items.size();
    }
    template <class T>
    void items(const std::vector<T>& items, size_t)
    {
        for (const T& item : items)
            describe(*this, item);
    }
    template <class T>
    void part(const T& p)
    {
        describe(*this, p);
    }
    template <class... B>
    void bits(const Field& f, const B&...)
    {
        bytes += f.bytes;
    }

    size_t bytes = 0;
};

template <class T>
size_t sizeOfPart(const T& part)
{
    Sizer sizer;
    describe(sizer, part);
    return sizer.bytes;
}

// The fewest bytes a part can take: every list in it empty.
template <class T>
size_t leastSizeOf()
{
    static const size_t least = sizeOfPart(T{});
    return least;
}

size_t headerSize()
{
    return sizeOfPart(Header{});
}

class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}

    template <class T>
    void field(const Field& f, const T& value)
    {
        put(f, wordOf(value));
    }
    template <class T, size_t N>
    void each(const Field& f, const std::array<T, N>& values)
    {
        for (const T& value : values)
            field(f, value);
    }
    template <class T>
    void list(const Field& count, const std::vector<T>& items)
    {
        put(count, items.size());
        this->items(items, items.size());
    }
    template <class T>
    void list(const Field& count, const std::vector<T>& items, const Field& element)
    {
        put(count, items.size());
        for (const T& value : items)
            field(element, value);
    }
    template <class T>
    void items(const std::vector<T>& items, size_t)
    {
        for (const T& item : items)
            describe(*this, item);
    }
    template <class T>
    void part(const T& p)
    {
        describe(*this, p);
    }
    template <class... B>
    void bits(const Field& f, const B&... flags)
    {
        uint64_t word = 0;
        unsigned bit = 0;
        ((word |= uint64_t(flags ? 1 : 0) << bit++), ...);
        put(f, word);
    }

private:
    void put(const Field& f, uint64_t word)
    {
        for (unsigned i = 0; i < f.bytes; ++i)
            out_.push_back(uint8_t(word >> (8 * i)));
    }

    std::vector<uint8_t>& out_;
};

// Reads a part, checking each count against the bytes left and each value against its field; the
// first fault stops it. `at` counts from `base`, the part's place in the record.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t size, size_t base, std::vector<Placed>* placed = nullptr)
        : bytes_(bytes), size_(size), base_(base), placed_(placed)
    {
    }

    template <class T>
    void field(const Field& f, T& value)
    {
        const uint64_t word = take(f);
        if (!failed())
            value = valueOf<T>(word);
    }
    template <class T, size_t N>
    void each(const Field& f, std::array<T, N>& values)
    {
        for (T& value : values)
            field(f, value);
    }
    template <class T>
    void list(const Field& count, std::vector<T>& items)
    {
        const uint64_t n = take(count);
        if (!failed() && fits(count.name, n, leastSizeOf<T>()))
            readParts(items, size_t(n));
    }
    template <class T>
    void list(const Field& count, std::vector<T>& items, const Field& element)
    {
        const uint64_t n = take(count);
        if (failed() || !fits(count.name, n, element.bytes))
            return;
        items.resize(size_t(n));
        for (T& value : items)
            field(element, value);
    }
    template <class T>
    void items(std::vector<T>& items, size_t n)
    {
        if (!failed() && fits("armies", n, leastSizeOf<T>()))
            readParts(items, n);
    }
    template <class T>
    void part(T& p)
    {
        describe(*this, p);
    }
    template <class... B>
    void bits(const Field& f, B&... flags)
    {
        const uint64_t word = take(f);
        unsigned bit = 0;
        if (!failed())
            ((flags = ((word >> bit++) & 1) != 0), ...);
    }

    bool failed() const { return !why_.empty(); }
    bool atEnd() const { return at_ == size_; }
    const std::string& why() const { return why_; }

private:
    // The field's word, when the part holds it and the field takes it.
    uint64_t take(const Field& f)
    {
        if (failed())
            return 0;
        if (f.bytes > size_ - at_) {
            why_ = "it ends inside its fields (" + std::string(f.name) + ")";
            return 0;
        }
        if (placed_)
            placed_->push_back({&f, base_ + at_});
        uint64_t word = 0;
        for (unsigned i = 0; i < f.bytes; ++i)
            word |= uint64_t(bytes_[at_++]) << (8 * i);
        if (!f.accepts(word))
            why_ = f.faultOf(word);
        return word;
    }
    // Whether `n` items of at least `least` bytes each fit in what is left.
    bool fits(const char* name, uint64_t n, size_t least)
    {
        if (n > (size_ - at_) / least)
            why_ = "it counts more than it holds (" + std::string(name) + ")";
        return !failed();
    }
    template <class T>
    void readParts(std::vector<T>& items, size_t n)
    {
        items.resize(n);
        for (T& item : items)
            describe(*this, item);
    }

    const uint8_t* bytes_;
    size_t size_;
    size_t base_;
    std::vector<Placed>* placed_;
    size_t at_ = 0;
    std::string why_;
};

uint64_t fingerprintOf(const std::vector<uint8_t>& bytes, size_t size)
{
    return ResumeRecord::fingerprint(bytes.data(), size);
}

// Writes the record's own fingerprint over its last bytes.
void seal(std::vector<uint8_t>& record)
{
    const size_t at = record.size() - kSealField.bytes;
    std::vector<uint8_t> word;
    Writer(word).field(kSealField, fingerprintOf(record, at));
    std::copy(word.begin(), word.end(), record.begin() + ptrdiff_t(at));
}

}  // namespace

bool Field::accepts(uint64_t value) const
{
    if (kind == Float)
        return std::isfinite(std::bit_cast<float>(uint32_t(value)));
    return valid.empty() || std::find(valid.begin(), valid.end(), value) != valid.end();
}

std::string Field::faultOf(uint64_t value) const
{
    std::string text = fault;
    if (const size_t at = text.find('#'); at != std::string::npos)
        text.replace(at, 1, std::to_string(value));
    return text + " (" + name + ")";
}

size_t sizeOf(const Payload& payload)
{
    return headerSize() + sizeOfPart(payload) + kSealField.bytes;
}

std::vector<uint8_t> write(uint64_t image, const Payload& payload)
{
    std::vector<uint8_t> record;
    record.reserve(sizeOf(payload));
    Writer out(record);
    const Header header{kMarker, kVersion, image, uint32_t(sizeOfPart(payload))};
    describe(out, header);
    describe(out, payload);
    out.field(kSealField, uint64_t(0));
    seal(record);
    return record;
}

bool readSealed(const std::vector<uint8_t>& record, uint64_t& image, std::string& why)
{
    const size_t header = headerSize();
    if (record.size() < header + kSealField.bytes) {
        why = "it is too short";
        return false;
    }
    Header h;
    Reader in(record.data(), header, 0);
    describe(in, h);
    if (in.failed()) {
        why = in.why();
        return false;
    }
    if (h.length != record.size() - header - kSealField.bytes) {
        why = kLengthField.faultOf(h.length);
        return false;
    }
    uint64_t own = 0;
    Reader(record.data() + record.size() - kSealField.bytes, kSealField.bytes, 0).field(kSealField, own);
    if (own != fingerprintOf(record, record.size() - kSealField.bytes)) {
        why = kSealField.faultOf(own);
        return false;
    }
    image = h.image;
    return true;
}

bool read(const std::vector<uint8_t>& record, uint64_t& image, Payload& payload, std::string& why)
{
    if (!readSealed(record, image, why))
        return false;
    const size_t header = headerSize();
    Reader in(record.data() + header, record.size() - header - kSealField.bytes, header);
    Payload parsed;
    describe(in, parsed);
    if (!in.failed() && !in.atEnd()) {
        why = "it holds more than its fields";
        return false;
    }
    if (in.failed()) {
        why = in.why();
        return false;
    }
    payload = std::move(parsed);
    return true;
}

std::vector<uint8_t> rebound(const std::vector<uint8_t>& record, uint64_t image)
{
    const size_t header = headerSize();
    if (record.size() < header + kSealField.bytes)
        return {};
    Header h;
    Reader in(record.data(), header, 0);
    describe(in, h);
    h.image = image;
    std::vector<uint8_t> bound;
    Writer out(bound);
    describe(out, h);
    bound.insert(bound.end(), record.begin() + ptrdiff_t(header), record.end());
    seal(bound);
    return bound;
}

std::vector<Placed> layout(const std::vector<uint8_t>& record)
{
    std::vector<Placed> placed;
    const size_t header = headerSize(), sealAt = record.size() - kSealField.bytes;
    if (record.size() < header + kSealField.bytes)
        return placed;
    Header h;
    Reader head(record.data(), header, 0, &placed);
    describe(head, h);
    Payload payload;
    Reader body(record.data() + header, sealAt - header, header, &placed);
    describe(body, payload);
    uint64_t own = 0;
    Reader(record.data() + sealAt, kSealField.bytes, sealAt, &placed).field(kSealField, own);
    return placed;
}

}  // namespace SideRecord
