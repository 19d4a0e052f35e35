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
// The reader accepts only this number, so a change to the fields, their widths or their order
// below needs a new one; otherwise records in the old layout would be read as if they had the new
// one.
constexpr uint16_t kVersion = 1;

using BitRecord::oneOf;
using BitRecord::upTo;

constexpr const char* kNoNumber = "a number that is no number";
constexpr const char* kNoFlag = "a flag of #";

// The header, then the payload, then the seal: the record's own fingerprint.
const Field kMarkerField{"marker", 32, &oneOf<kMarker>, 0, "it is not a side record"};
const Field kVersionField{"version", 16, &oneOf<kVersion>, 0, "it is of another version"};
const Field kImageField{"image fingerprint", 64};
// There is no check function here, because the right length depends on the size of the record at
// hand. readSealed makes the comparison itself and takes only the wording from this field; the
// seal field below works the same way.
const Field kLengthField{"payload length", 32, nullptr, 0, "its length is wrong"};
const Field kSealField{"record fingerprint", 64, nullptr, 0, "it is damaged"};

const Field kGameGenerator{"game generator", 16};
const Field kShuffleGenerator{"shuffle generator", 16};
const Field kPlayers{"players", 8};
const Field kTotalStrength{"total army strength", 32, &BitRecord::finite, 0, kNoNumber};
const Field kStrongestArmy{"strongest army", 32, &BitRecord::finite, 0, kNoNumber};
const Field kOwnedCities{"owned cities", 8};
// A city index is checked for its width alone. Whether a city of that index exists is not tested
// by this table, so the user of the payload has to know the range.
const Field kCityIndex{"owned city", 8};
const Field kLastSerial{"last army serial", 64};
const Field kFieldArmies{"field armies", 16};
const Field kGarrisons{"garrisons", 8};
const Field kMovementLeft{"movement left", 8};
const Field kArrivalCounter{"arrival counter", 8};
const Field kArmyFlags{"army flags", 8};
const Field kArmyStrength{"army strength", 32, &BitRecord::finite, 0, kNoNumber};
const Field kArmyValue{"army value", 32, &BitRecord::finite, 0, kNoNumber};
const Field kArmySerial{"army serial", 64};
// Holds an army's name as the header defines it: a place in the list of all armies, a city index
// with kGarrisonBit, or kNoArmy. The garrison of city 5 is 0x8005.
const Field kGroupNext{"next army of the group", 16};
const Field kStrengthRanking{"strength ranking", 8};
const Field kRankedPlayer{"ranked player", 8};
const Field kStrengthSorted{"strength ranking sorted", 8, &upTo<1>, 0, kNoFlag};
const Field kWealthRanking{"wealth ranking", 8};
const Field kWealthSorted{"wealth ranking sorted", 8, &upTo<1>, 0, kNoFlag};
const Field kCities{"cities", 8};
const Field kCityThreat{"city threat", 32, &BitRecord::finite, 0, kNoNumber};
const Field kOwnStrength{"city's own strength", 32, &BitRecord::finite, 0, kNoNumber};
const Field kEnemyThreats{"enemy armies' threats", 16};
const Field kOwnThreats{"own armies' threats", 16};
const Field kThreatArmy{"threatening army", 16};
const Field kThreat{"army's threat", 32, &BitRecord::finite, 0, kNoNumber};
const Field kPointThreats{"point threats", 16};
const Field kPointThreat{"point threat", 32, &BitRecord::finite, 0, kNoNumber};
const Field kPlayerDistances{"player distances", 16};
const Field kPlayerDistance{"player distance", 8};
const Field kMaxPlayerDistance{"largest player distance", 8};
const Field kMaxCityStrength{"largest city strength", 32, &BitRecord::finite, 0, kNoNumber};
const Field kScriptSeeded{"script seeded", 8, &upTo<1>, 0, kNoFlag};
const Field kScriptSeed{"script seed", 32};
const Field kObjectives{"objectives", 8};
// Accepts results from 0 to TimeOver, so a result added to the enum after TimeOver is refused
// until this limit moves with it.
const Field kObjectiveStatus{"objective's result", 8, &upTo<CampaignRules::TimeOver>, 0, "the result #"};
const Field kObjectiveCounter{"objective's counter", 8};
const Field kComputers{"computer players", 8};
const Field kComputerId{"computer player", 8};
const Field kAggressions{"aggressions", 8};
const Field kAggression{"aggression", 32, &BitRecord::finite, 0, kNoNumber};
const Field kNeighbours{"neighbours", 8};
const Field kNeighbour{"neighbour", 8};
const Field kMarkedCity{"marked city", 8};
const Field kMarkedPlayer{"marked player", 8};
const Field kBarracks{"barracks", 8, &upTo<1>, 0, kNoFlag};
const Field kUnitCount{"unit count", 32};
const Field kMaxUnitCount{"largest unit count", 32};
const Field kPlanners{"city planners", 8};
const Field kPlannerCity{"planner's city", 8};
// This is the count of the list of military buildings, not a building itself, so an order holds
// from none to three.
const Field kMilitaryOrder{"military order", 8, &upTo<3>, 0, "an order of # buildings"};
const Field kMilitaryBuilding{"military building", 8, &oneOf<KindArmoury, KindStables, KindPractiseRange>, 0,
                              "a building of kind #"};
// Saving, vault, done and restored, from the lowest bit.
const Field kPlannerFlags{"planner's flags", 8, &upTo<15>, 0, "the unknown flags #"};
const Field kBuildWeight{"build weight", 32, &BitRecord::finite, 0, kNoNumber};
const Field kRecruitWeight{"recruit weight", 32, &BitRecord::finite, 0, kNoNumber};

// Removing const lets one layout function serve both directions: the writer and the sizer pass
// const parts, the reader passes parts it fills. The exact type match also picks the right
// overload, since the functions below differ in nothing but this constraint.
template <class A, class T>
concept Is = std::same_as<std::remove_const_t<A>, T>;

// The layout: each record part's fields in the order they are written, as the record walk of
// BitRecordFields.h takes them.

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
    // A list is its count, in the first field, followed by the items, each in the second field.
    // The count's width limits the list: 8 bits allow at most 255 cities.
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
    // With no item field given, each entry is walked through its own layout, here that of
    // Contribution.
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
    // The first argument takes the lowest bit, so the order of the arguments is part of the
    // format. A planner that is saving and done, and nothing else, gives 1 + 4 = 5.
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
    // The generators are arrays of fixed length, so no count is stored: four words of 16 bits
    // each.
    v.each(kGameGenerator, p.random);
    v.each(kShuffleGenerator, p.shuffle);
    v.list(kPlayers, p.players);
    v.field(kLastSerial, p.lastSerial);
    v.field(kFieldArmies, p.fieldArmies);
    v.field(kGarrisons, p.garrisons);
    // The armies have no count of their own; their number is the sum of the two fields just
    // before, which must therefore be walked first. With 12 field armies and 3 garrisons there are
    // 15 entries, and the first garrison is at index 12. Whoever fills a payload must keep the
    // list at exactly that sum.
    v.items("armies", p.armies, size_t(p.fieldArmies) + p.garrisons);
    v.list(kStrengthRanking, p.strengthRanking, kRankedPlayer);
    v.field(kStrengthSorted, p.strengthSorted);
    v.list(kWealthRanking, p.wealthRanking, kRankedPlayer);
    v.field(kWealthSorted, p.wealthSorted);
    v.list(kCities, p.cities);
    v.part(p.ai);
    v.list(kObjectives, p.objectives);
    v.list(kComputers, p.computers);
}

// Where the walk finds each part's layout: the functions above.
struct Layout {
    template <class V, class P>
    static void describe(V& v, P& part)
    {
        // The qualified name is needed because a plain describe would find this member itself. It
        // also means that overloads are looked up at this point only, so the layout function of a
        // new part must stand above this struct.
        SideRecord::describe(v, part);
    }
};

using Writer = BitRecord::Writer<BitRecord::Encoding::Words, Layout>;
using Reader = BitRecord::Reader<BitRecord::Encoding::Words, Layout>;

template <class T>
size_t sizeOfPart(const T& part)
{
    // The sizer runs the same walk as the writer and adds up bits, so a size cannot drift from the
    // layout. Field widths are multiples of 8, which makes the division exact.
    BitRecord::Sizer<Layout> sizer;
    sizer.part(part);
    return sizer.size / 8;
}

size_t headerSize()
{
    // The header has no lists, so its size is constant: 32 + 16 + 64 + 32 bits, or 18 bytes.
    return sizeOfPart(Header{});
}

size_t sealSize()
{
    return kSealField.width / 8;
}

// A reader of `size` bytes from `bytes` that checks every value, placing what it reads from `base`
// bytes into the record when asked.
Reader checkedReader(const uint8_t* bytes, size_t size, size_t base = 0, BitRecord::Places* places = nullptr)
{
    // The base comes in bytes but places are kept in bits: the payload, at byte 18, starts at bit
    // 144.
    return Reader(bytes, size, true, base * 8, places);
}

uint64_t fingerprintOf(const std::vector<uint8_t>& bytes, size_t size)
{
    return ResumeRecord::fingerprint(bytes.data(), size);
}

// Writes the record's own fingerprint over its last bytes.
void seal(std::vector<uint8_t>& record)
{
    // The record must already end in room for the seal. Those 8 bytes are left out of the
    // fingerprint, so what they held before does not matter and a record can be sealed again.
    const size_t at = record.size() - sealSize();
    std::vector<uint8_t> word;
    Writer(word).field(kSealField, fingerprintOf(record, at));
    std::copy(word.begin(), word.end(), record.begin() + ptrdiff_t(at));
}

}  // namespace

std::string faultOf(const Field& field, uint64_t value)
{
    return field.faultOf(value) + " (" + field.name + ")";
}

size_t sizeOf(const Payload& payload)
{
    return headerSize() + sizeOfPart(payload) + sealSize();
}

std::vector<uint8_t> write(uint64_t image, const Payload& payload)
{
    std::vector<uint8_t> record;
    record.reserve(sizeOf(payload));
    Writer out(record);
    // The length counts the payload alone: a payload of 100 bytes makes a record of 18 + 100 + 8 =
    // 126 bytes.
    const Header header{kMarker, kVersion, image, uint32_t(sizeOfPart(payload))};
    out.part(header);
    out.part(payload);
    // Only makes room; seal replaces the zero once the bytes before it are final.
    out.field(kSealField, uint64_t(0));
    seal(record);
    return record;
}

bool readSealed(const std::vector<uint8_t>& record, uint64_t& image, std::string& why)
{
    const size_t header = headerSize();
    // This check comes first because the subtractions below are unsigned and would wrap on a
    // record shorter than 26 bytes.
    if (record.size() < header + sealSize()) {
        why = "it is too short";
        return false;
    }
    Header h;
    Reader in = checkedReader(record.data(), header);
    in.part(h);
    // The header is judged before the seal, so a file of another kind or version is reported as
    // that and not as damaged.
    if (in.failed()) {
        why = in.why();
        return false;
    }
    if (h.length != record.size() - header - sealSize()) {
        why = faultOf(kLengthField, h.length);
        return false;
    }
    uint64_t own = 0;
    checkedReader(record.data() + record.size() - sealSize(), sealSize()).field(kSealField, own);
    if (own != fingerprintOf(record, record.size() - sealSize())) {
        why = faultOf(kSealField, own);
        return false;
    }
    // Set only on success; a refused record leaves the caller's value alone.
    image = h.image;
    return true;
}

bool read(const std::vector<uint8_t>& record, uint64_t& image, Payload& payload, std::string& why)
{
    // From here on image is set, even if the payload is refused below.
    if (!readSealed(record, image, why))
        return false;
    const size_t header = headerSize();
    Reader in = checkedReader(record.data() + header, record.size() - header - sealSize(), header);
    // Parsed into a local, so that a refusal halfway leaves the caller's payload as it was.
    Payload parsed;
    in.part(parsed);
    // Bytes left over after a walk without faults mean that the payload is longer than its counts
    // account for.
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
    if (record.size() < header + sealSize())
        return {};
    Header h;
    // The result of this read is not examined, and the new seal is made without comparing the old
    // one. The record must therefore be known to be whole before it is passed in; one that is too
    // short gives an empty result.
    checkedReader(record.data(), header).part(h);
    h.image = image;
    std::vector<uint8_t> bound;
    Writer out(bound);
    out.part(h);
    // Copies the payload together with the old seal, whose bytes then serve as the room that seal
    // writes over.
    bound.insert(bound.end(), record.begin() + ptrdiff_t(header), record.end());
    seal(bound);
    return bound;
}

std::vector<Placed> layout(const std::vector<uint8_t>& record)
{
    BitRecord::Places places;
    // On a record shorter than the seal, sealAt wraps, so it may be used only after the size check
    // that follows.
    const size_t header = headerSize(), sealAt = record.size() - sealSize();
    if (record.size() < header + sealSize())
        return places.placed;
    Header h;
    checkedReader(record.data(), header, 0, &places).part(h);
    Payload payload;
    checkedReader(record.data() + header, sealAt - header, header, &places).part(payload);
    uint64_t own = 0;
    // The seal's place is counted from the end of the record, so it does not depend on how far the
    // walk of the payload came.
    checkedReader(record.data() + sealAt, sealSize(), sealAt, &places).field(kSealField, own);
    return places.placed;
}

}  // namespace SideRecord
