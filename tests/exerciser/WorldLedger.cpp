// The exerciser's account of the world's units, treasuries, held armies and saves.
#include "tests/exerciser/WorldLedger.h"

#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"
#include "game/saves/SavesManager.h"
#include "game/saves/SlotStamp.h"
#include "tests/exerciser/WorldPicture.h"
#include "tests/support/SavesPeer.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace {

// Balances the live world against what the rules report. Callbacks add up signed changes per tribe
// between checks; check() counts the world, expects the last baseline plus those changes, and then
// takes the new count as the baseline. Saves are pictured as they are written and compared once
// their slot is loaded, before the baseline is dropped. The first fault found is kept in fault_
// and returned by every later check. Units count only with a real type and men left.
bool isCounted(const UnitLite& unit) { return UnitLite::isRealType(unit.type) && unit.men > 0; }

uint64_t mixIn(uint64_t hash, const std::vector<uint8_t>& bytes)
{
    for (uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    // Closes each record with an extra byte, so that {1, 2}, {3} and {1}, {2, 3} feed different
    // sequences into the hash.
    return (hash ^ 0xFF) * 1099511628211ull;
}

const char* momentName(WorldReport::Moment moment)
{
    switch (moment) {
    case WorldReport::Moment::TurnEnded: return "a turn ended";
    case WorldReport::Moment::SaveWritten: return "a save was written";
    case WorldReport::Moment::CampaignLeft: return "the campaign was left";
    }
    return "?";
}

}  // namespace

WorldLedger::WorldLedger()
{
    WorldReport::setCurrent(this);
}

WorldLedger::~WorldLedger()
{
    // Another listener may have been set since; it must stay registered.
    if (WorldReport::current() == this)
        WorldReport::setCurrent(nullptr);
}

void WorldLedger::onUnitsChanged(int tribeKey, int count, Units why)
{
    unitChanges_[tribeKey] += count;
    if (why == Units::Recruited)
        menBook_.onRecruited();
}

// The gold book takes the deal first, so that its verdict on bankruptcy, read right after, can
// count this deal.
void WorldLedger::onDeal(const DealFacts& facts)
{
    goldBook_.onDeal(facts);
    if (facts.deal == Deal::TurnNet && goldBook_.judgedBankrupt(facts.tribeKey))
        menBook_.expectBankruptcy(facts.tribeKey);
}

void WorldLedger::onMenChanged(const MenFacts& facts)
{
    // A change without an army is passed on as not bankrupt, and the null army is never read.
    menBook_.onMenChanged(facts, facts.army && goldBook_.judgedBankrupt(facts.army->owner().value));
}

void WorldLedger::onGoldChanged(int tribeKey, uint16_t from, uint16_t to, Gold why)
{
    // Widened to int before subtracting, so a fall from 100 to 40 adds -60.
    goldChanges_[tribeKey] += int(to) - int(from);
    goldBook_.onGoldChanged(tribeKey, from, to, why);
}

void WorldLedger::onBattleFought()
{
    ++battles_;
    // The battle book is told of each battle even when a fault is already held; only the storing
    // of its answer depends on fault_ being empty, which keeps the first fault.
    if (std::string fault = battleBook_.onWritten(); !fault.empty() && fault_.empty())
        fault_ = fault + (context_ ? " (" + context_() + ")" : std::string());
}

// A tribe with no counted units has no entry at all, so callers must read a missing key as 0.
std::map<int, int> WorldLedger::unitsAlive() const
{
    std::map<int, int> counts;
    for (const UnitLite* unit : alive_)
        if (isCounted(*unit))
            ++counts[unit->owner];
    return counts;
}

// Gathers the units held by armies, waiting armies and garrisons, then looks for counted live
// units that are in none of them. The comparison is by address, so a copy of a unit does not stand
// in for the original.
std::string WorldLedger::unitsOutsideWorld() const
{
    std::unordered_set<const UnitLite*> inWorld;
    const auto take = [&](const Army& army) {
        for (const auto& unit : army.units())
            inWorld.insert(unit.get());
    };
    if (ArmiesManager* armies = ArmiesManager::existing()) {
        for (const Army* army : armies->allArmies())
            take(*army);
        // Waiting armies belong to the world too; without them their units would be reported as
        // outside.
        for (const Army* army : armies->waitingArmies())
            take(*army);
    }
    if (CitiesManager* cities = CitiesManager::existing())
        for (const City* city : cities->allCities())
            take(city->garrison());
    std::map<int, int> outside;
    for (const UnitLite* unit : alive_)
        if (isCounted(*unit) && !inWorld.count(unit))
            ++outside[unit->owner];
    std::ostringstream text;
    for (const auto& [owner, count] : outside)
        text << (text.tellp() > 0 ? ", " : "") << count << " of tribe " << owner;
    return text.str();
}

void WorldLedger::onMoment(Moment moment, uint8_t slot)
{
    if (moment == Moment::TurnEnded)
        ++turns_;
    // Runs at every moment, before the books and saved pictures are touched, so the world is
    // judged as it stood when the moment was reported.
    if (const std::string outside = unitsOutsideWorld(); !outside.empty() && fault_.empty())
        fault_ = std::string("(iii) an army was held outside the world when ") + momentName(moment) + ": " + outside +
                 " unit(s) in no army or garrison" + (context_ ? " (" + context_() + ")" : std::string());
    if (moment == Moment::CampaignLeft)
        goldBook_.forget();
    if (moment == Moment::SaveWritten) {
        // Taken at once, while the world is still the one just written; check() compares against
        // it if this slot is loaded later.
        savedPictures_[slot] = pictureWithTurn();
        std::vector<uint8_t> bytes;
        SavesManager* saves = SavesManager::existing();
        if (saves && currentPlayer_ && SavesPeer::readSlotFile(*saves, slot, bytes))
            savedBytes_[slot] = {currentPlayer_(), std::move(bytes)};
        else
            savedBytes_.erase(slot);
        ++written_;
        lastWritten_ = slot;
    }
}

std::vector<std::string> WorldLedger::pictureWithTurn() const
{
    std::vector<std::string> picture = pictureOfWorld();
    picture.insert(picture.begin(), "turn of player " + std::to_string(currentPlayer_ ? currentPlayer_() : -1));
    return picture;
}

// Players go in by id and are hashed first; cities, garrisons and armies follow as one sorted
// list. The same world therefore gives the same hash however the managers order their lists.
uint64_t WorldLedger::worldHash()
{
    uint64_t hash = 14695981039346656037ull;
    std::vector<std::vector<uint8_t>> records;
    if (PlayersManager* players = PlayersManager::existing())
        for (uint8_t id = 0; id < players->playerCount(); ++id) {
            const Player* p = players->playerById(GameData::PlayerId(id));
            const uint16_t gold = p->gold();
            // Gold is split into low and high byte: 300 becomes 44 and 1.
            records.push_back({id, uint8_t(p->tribeKey().value), uint8_t(gold & 0xFF), uint8_t(gold >> 8),
                               uint8_t(players->isHumanId(id))});
        }
    for (const auto& r : records)
        hash = mixIn(hash, r);
    // The player records are already hashed and must not be sorted in among the others.
    records.clear();
    if (CitiesManager* cities = CitiesManager::existing())
        for (const City* city : cities->allCities()) {
            records.push_back(city->record());
            records.push_back(city->garrison().record());
        }
    if (ArmiesManager* armies = ArmiesManager::existing())
        for (const Army* army : armies->allArmies())
            records.push_back(army->record());
    // The lists may come back in another order: the records are taken as a set.
    std::sort(records.begin(), records.end());
    for (const auto& r : records)
        hash = mixIn(hash, r);
    return hash;
}

// The set of live units stays, since those units still exist and are reported only when made or
// deleted. The kept fault and the saved pictures and bytes stay as well.
void WorldLedger::reset()
{
    counted_ = false;
    menBook_.forget();
    units_.clear();
    unitChanges_.clear();
    gold_.clear();
    goldChanges_.clear();
}

// The order matters: a kept fault first, then a loaded save, then the end of a campaign, then the
// books, and last the counts. A return with a fault leaves the baseline as it was.
std::string WorldLedger::check(bool campaign, bool editing, bool whole)
{
    if (!fault_.empty())
        return fault_;
    if (loadedSlot_ >= 0) {
        const auto saved = savedPictures_.find(uint8_t(loadedSlot_));
        if (saved != savedPictures_.end()) {
            ++loadedBack_;
            if (const std::string diff = firstDifference(saved->second, pictureWithTurn()); !diff.empty())
                return fault_ = "(iv) the save of slot " + std::to_string(loadedSlot_) +
                                " loaded into another world: " + diff;
            // Saved again as it was loaded, the same player saving: the same bytes.
            const auto bytes = savedBytes_.find(uint8_t(loadedSlot_));
            SavesManager* saves = SavesManager::existing();
            std::vector<uint8_t> again;
            // The image is built for the player who made the save, not for the one whose turn it
            // is now. Without kept bytes or a known player this comparison is skipped, and only
            // the pictures are compared.
            if (bytes != savedBytes_.end() && saves && bytes->second.first >= 0 &&
                SavesPeer::buildSlotImage(*saves, uint8_t(bytes->second.first), again)) {
                ++resavedSame_;
                // The stamp describes the slot the campaign goes on in; the records after it are the world.
                const size_t from = SlotStamp::kRegion;
                // The sizes are compared first, so the byte comparison cannot run past the shorter
                // image.
                if (again.size() != bytes->second.second.size() ||
                    !std::equal(again.begin() + long(from), again.end(), bytes->second.second.begin() + long(from))) {
                    size_t at = from;
                    while (at < again.size() && at < bytes->second.second.size() && again[at] == bytes->second.second[at])
                        ++at;
                    return fault_ = "(iv) the save of slot " + std::to_string(loadedSlot_) +
                                    " loaded and saved again differs from the file first written, from byte " +
                                    std::to_string(at) + " of " + std::to_string(again.size());
                }
            }
        }
        // Cleared so that one load is judged once.
        loadedSlot_ = -1;
        // The world was read anew: its counts start here.
        reset();
    }
    // Outside a campaign nothing is compared, and changes reported meanwhile are thrown away.
    if (!campaign) {
        reset();
        return "";
    }
    if (std::string fault = goldBook_.endFrame(); !fault.empty())
        return fault_ = fault + (context_ ? " (" + context_() + ")" : std::string());
    if (std::string fault = menBook_.endFrame(alive_); !fault.empty())
        return fault_ = fault + (context_ ? " (" + context_() + ")" : std::string());
    // Skipped while a screen edits, since its working copies may be alive in no army of the world.
    if (whole && !editing)
        if (const std::string outside = unitsOutsideWorld(); !outside.empty())
            return fault_ = "(iii) an army was held outside the world with the map left or in its default mode: " +
                            outside + " unit(s) in no army or garrison";
    const std::map<int, int> units = unitsAlive();
    std::map<int, uint16_t> gold;
    if (PlayersManager* players = PlayersManager::existing())
        for (uint8_t id = 0; id < players->playerCount(); ++id) {
            const Player* p = players->playerById(GameData::PlayerId(id));
            gold[p->tribeKey().value] = p->gold();
        }
    if (counted_) {
        std::ostringstream text;
        // Naming a key adds it with 0 if it is new. A tribe that had 3 units and now has none is
        // thus still compared, although the live count has no entry for it.
        std::map<int, int> keys = unitChanges_;
        for (const auto& [key, n] : units)
            keys[key];
        for (const auto& [key, n] : units_)
            keys[key];
        // Units in a screen's working copies are counted once it closes.
        if (!editing) {
            for (const auto& [key, ignored] : keys) {
                const int before = units_.count(key) ? units_.at(key) : 0;
                const int now = units.count(key) ? units.at(key) : 0;
                const int reported = unitChanges_.count(key) ? unitChanges_.at(key) : 0;
                // With 5 units before and 2 reported as recruited, exactly 7 must be alive.
                if (now != before + reported) {
                    text << "(i) tribe " << key << " has " << now << " units, " << before << " before and " << reported
                         << " by the rules' reports";
                    return fault_ = text.str();
                }
            }
        }
        for (const auto& [key, now] : gold) {
            // A tribe not in the last baseline has nothing to be compared with yet.
            if (!gold_.count(key))
                continue;
            const int reported = goldChanges_.count(key) ? goldChanges_.at(key) : 0;
            if (int(now) != int(gold_.at(key)) + reported) {
                text << "(ii) tribe " << key << " holds " << now << " gold, " << gold_.at(key) << " before and "
                     << reported << " by the rules' reports";
                return fault_ = text.str();
            }
        }
    }
    const bool first = !counted_;
    counted_ = true;
    // While a screen edits, the unit baseline and the reports are both held back: with 10 units at
    // the opening and +1 and -3 reported since, 8 are expected at the close. The first frame sets
    // a baseline even then, or there would be none to compare with.
    if (!editing || first) {
        units_ = units;
        unitChanges_.clear();
    }
    // Gold has no working copies here, so its baseline moves on with every check that passes,
    // editing or not.
    gold_ = gold;
    goldChanges_.clear();
    return "";
}
