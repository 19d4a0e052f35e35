// The exerciser's account of every unit's men against the rules' reports and its own figures.
#include "tests/exerciser/MenBook.h"

#include "game/data/RuleTables.h"
#include "game/framework/TuningParams.h"
#include "game/world/Army.h"
#include "game/world/Building.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"

#include <algorithm>

namespace {

std::string describe(const UnitLite& unit)
{
    return "a unit of type " + std::to_string(unit.type) + " of tribe " + std::to_string(unit.owner);
}

std::string describe(const Army& army)
{
    return "army " + army.name() + " of tribe " + std::to_string(army.owner().value);
}

// The city standing on the garrison's hex, whoever owns it (none for a field army).
const City* cityOfGarrison(const Army& army)
{
    CitiesManager* cities = CitiesManager::existing();
    if (!army.isGarrison() || !cities)
        return nullptr;
    // Matched by position alone, so a garrison is still found while its owner and the city's
    // differ.
    for (const City* city : cities->allCities())
        if (city->position() == army.position())
            return city;
    return nullptr;
}

// The men a garrison's unit of a class other than 2 and 3 takes into a battle above its own.
int startBonus(int fortification)
{
    const TuningParams& tuning = TuningParams::current();
    switch (fortification) {
    case 0: return tuning.FORT0_HP_BATTLE_START_BONUS;
    case 1: return tuning.FORT1_HP_BATTLE_START_BONUS;
    case 2: return tuning.FORT2_HP_BATTLE_START_BONUS;
    // Takes in -1, which onBattleFielded passes on when there is no Fortification.
    default: return tuning.NOFORT_HP_BATTLE_START_BONUS;
    }
}

}  // namespace

void MenBook::fault(const std::string& text)
{
    // Later faults do not replace the first one.
    if (fault_.empty())
        fault_ = "(i) " + text;
}

// The men the unit should have now. A report from this frame comes first, then the count at the
// last frame's end. A unit known to neither is taken at its own figure, so its first sight raises
// no fault.
int MenBook::explained(const UnitLite& unit) const
{
    if (const auto e = explained_.find(&unit); e != explained_.end())
        return e->second;
    if (const auto s = seen_.find(&unit); s != seen_.end())
        return s->second;
    return unit.men;
}

void MenBook::onUnitMade(const UnitLite& unit)
{
    // The maps are keyed by address, and a new unit may stand where an old one did. An old count
    // must not pass to it.
    seen_.erase(&unit);
    explained_[&unit] = unit.men;
    // Remembered for onRecruited, which is not told the unit and so has to follow its making
    // within the same frame.
    lastMade_ = &unit;
}

// Must be called for each unit that goes, or its entries would outlive it and be read for another
// unit made at the same address.
void MenBook::onUnitDeleted(const UnitLite& unit)
{
    seen_.erase(&unit);
    explained_.erase(&unit);
    fielded_.erase(&unit);
    if (lastMade_ == &unit)
        lastMade_ = nullptr;
}

void MenBook::onRecruited()
{
    if (!lastMade_)
        return;
    ++checked_["a recruit"];
    if (lastMade_->men != kFullUnit)
        fault(describe(*lastMade_) + " was recruited with " + std::to_string(lastMade_->men) + " men, a new unit has " +
              std::to_string(kFullUnit));
}

void MenBook::onMenChanged(const WorldReport::MenFacts& facts, bool bankrupt)
{
    if (!facts.army)
        return;
    const bool refill = facts.why == WorldReport::Men::Refilled;
    const std::string kind = refill ? "a refill" : "a bankrupt turn";
    int added = 0;
    for (const auto& unit : facts.army->units()) {
        // Starts from the explained count and not from the unit's own, so several reports in one
        // frame build on each other, and it does not matter whether the men have already been
        // changed.
        const int before = explained(*unit);
        // A bankruptcy takes one man from each unit but spares the last: units of 5, 1 and 3
        // become 4, 1 and 2, which adds -2. A refill brings each unit to kFullUnit.
        const int after = refill ? kFullUnit : before > 1 ? before - 1 : before;
        added += after - before;
        explained_[unit.get()] = after;
    }
    ++checked_[kind];
    if (!refill) {
        // The caller's own judgement is set against the report; facts.added is negative for a
        // loss, hence the sign.
        if (!bankrupt)
            fault(describe(*facts.army) + " lost " + std::to_string(-facts.added) +
                  " men to a bankruptcy, and its nation's treasury is not bankrupt by the exerciser's reckoning");
        // Settles what expectBankruptcy noted. That call has to come first: made after this
        // report, it would find units still above one man and wait for a second loss.
        owed_.erase(facts.army);
    }
    // Only the army's total is compared here. The single units are checked in endFrame against the
    // counts stored above.
    if (added != facts.added)
        fault(kind + " of " + describe(*facts.army) + " reports " + std::to_string(facts.added) +
              " men, the rules make " + std::to_string(added) +
              (refill ? " (every unit to " + std::to_string(kFullUnit) + ")" : " (one from each unit of more than one)"));
}

void MenBook::onBattleFielded(const Army* army, const std::vector<WorldReport::Fallen>& units)
{
    if (!army)
        return;
    const City* city = cityOfGarrison(*army);
    // -1 stands for no Fortification, and is used for a field army as well.
    const int fortification = city ? city->buildingLevel(KindFortification) : -1;
    for (const WorldReport::Fallen& f : units) {
        const UnitLite& unit = *f.unit;
        const int unitClass = GameData::unitClassOfType(unit.type);
        int start = unit.men;
        // The unit's men are held to kFullUnit before the bonus is added, so the start may exceed
        // a full unit. Units of class 2 or 3 and field armies go in with the men they have.
        if (city && unitClass != 2 && unitClass != 3)
            start = std::min<int>(unit.men, kFullUnit) + startBonus(fortification);
        // Keeps the reported figure, even if it proves wrong below, as the limit for
        // onBattleDecided.
        fielded_[f.unit] = f.men;
        if (f.men != start)
            fault(describe(unit) + " with " + std::to_string(unit.men) + " men went into a battle with " +
                  std::to_string(f.men) + ", the rules give " + std::to_string(start) +
                  (!city ? std::string(" (a field army)")
                   : fortification < 0
                       ? " (the garrison of " + city->name() + ", no Fortification)"
                       : " (the garrison of " + city->name() + ", Fortification level " +
                             std::to_string(fortification) + ")"));
    }
    ++checked_["a battle's start"];
}

void MenBook::onBattleDecided(const std::vector<WorldReport::Fallen>& units)
{
    for (const WorldReport::Fallen& f : units) {
        const auto fielded = fielded_.find(f.unit);
        // No unit comes back with more than it went in with, nor with more than kFullUnit, so men
        // from the garrison bonus do not swell it past full. A unit with no fielding noted this
        // frame is measured by its explained count.
        const int most = std::min(kFullUnit, fielded != fielded_.end() ? fielded->second : explained(*f.unit));
        if (f.men > most)
            fault("a battle left " + describe(*f.unit) + " " + std::to_string(f.men) + " men, more than the " +
                  std::to_string(most) + " it may come back with");
        // The outcome becomes the count endFrame expects, even after a fault, so the same men are
        // not questioned twice.
        explained_[f.unit] = f.men;
    }
    ++checked_["a battle's outcome"];
}

void MenBook::expectBankruptcy(int tribeKey)
{
    PlayersManager* players = PlayersManager::existing();
    const Player* player = players ? players->playerByKey(GameData::TribeKey(tribeKey)) : nullptr;
    // A tribe without a player has no armies to look through, so nothing is owed.
    if (!player)
        return;
    // An army whose units are all down to one man can lose nobody, so no report is awaited from
    // it. The description is stored with the entry, so endFrame can name the army without reading
    // it again.
    for (const Army* army : player->armies())
        if (std::any_of(army->units().begin(), army->units().end(), [&](const auto& u) { return explained(*u) > 1; }))
            owed_[army] = describe(*army);
}

std::string MenBook::endFrame(const std::unordered_set<const UnitLite*>& units)
{
    // Entries left here had no bankruptcy report within the frame.
    for (const auto& [army, name] : owed_)
        fault("a bankrupt turn left " + name + " every man");
    for (const UnitLite* unit : units) {
        const int now = unit->men;
        const int want = explained(*unit);
        // Catches a change of men that no report told of, and a reported change that did not
        // happen.
        if (now != want) {
            const auto before = seen_.find(unit);
            fault(describe(*unit) + " holds " + std::to_string(now) + " men, " +
                  (before != seen_.end() ? std::to_string(before->second) : std::string("?")) +
                  " at the last frame and " + std::to_string(want) + " by the rules' reports");
        }
        // Checked apart from the reports, since a count that they explain may still be too high.
        if (UnitLite::isRealType(unit->type) && now > kFullUnit)
            fault(describe(*unit) + " holds " + std::to_string(now) + " men, more than a full unit's " +
                  std::to_string(kFullUnit));
        // The actual count becomes the next frame's starting point, even after a mismatch, so one
        // unexplained change is not found again in each frame that follows.
        seen_[unit] = now;
    }
    // Reports explain men for one frame only. From here on seen_ alone carries the counts forward.
    explained_.clear();
    fielded_.clear();
    owed_.clear();
    lastMade_ = nullptr;
    return fault_;
}

void MenBook::forget()
{
    // The counts at the last frame go too, unlike in endFrame: they belong to units of the world
    // that was left, and their addresses may be used again.
    seen_.clear();
    explained_.clear();
    fielded_.clear();
    owed_.clear();
    lastMade_ = nullptr;
}
