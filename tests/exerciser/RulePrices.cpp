// The economy's rules as the exerciser reads them, from the rule tables' rows and the world's state.
#include "tests/exerciser/RulePrices.h"

#include "game/framework/GameModeSettings.h"
#include "game/framework/TuningParams.h"
#include "game/world/Army.h"
#include "game/world/Building.h"
#include "game/world/CampaignRules.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"

#include <algorithm>
#include <cmath>

namespace RulePrices {

namespace {

// Works out what things cost, give back or bring in, from rule rows looked up on each call and the
// state of a city or army, and changes neither. A listed price is looked up first, then
// discounted, then scaled for a computer owner, and last raised to at least one coin. The result
// is cut to whole coins after each factor, so the order of the steps changes the figure. Where a
// manager or row is absent the lookups fall back to 0.
constexpr float kRefund = 0.7f;
constexpr float kIronMineOff[3] = {0.15f, 0.3f, 0.5f};
constexpr uint32_t kSpyCost[4] = {150, 400, 75, 500};

// Levels 0, 1 and 2 pick multipliers below; another value leaves a computer's price unscaled.
int difficulty() { return int(GameModeSettings::instance()->difficultyLevel()); }

uint32_t atLeastOne(uint32_t gold) { return gold == 0 ? 1 : gold; }

}  // namespace

// Without a players manager the answer is false, so the owner is charged as a human.
bool isComputer(int tribeKey)
{
    PlayersManager* players = PlayersManager::existing();
    return players && players->isAIId(players->idOfKey(GameData::TribeKey(tribeKey)));
}

// The factor is widened, not rounded again: 0.7f lies just under 0.7, so 10 gold gives 6, not 7.
// The factor must not be negative.
uint32_t times(uint32_t gold, float factor) { return uint32_t(double(gold) * double(factor)); }

uint32_t computerPrice(uint32_t listed)
{
    const TuningParams& tuning = TuningParams::current();
    const int level = difficulty();
    uint32_t gold = listed;
    CitiesManager* cities = CitiesManager::existing();
    if (const CampaignRules* rules = cities ? cities->campaignRules() : nullptr) {
        // Read as a signed 16-bit number, so 65535 counts as -1.
        const int years = int16_t(rules->yearsElapsed());
        const int first = tuning.CS_BPCR_START_TURN, last = tuning.CS_BPCR_END_TURN;
        const float end = level == 0   ? tuning.CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_EASY
                          : level == 1 ? tuning.CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_NORMAL
                          : level == 2 ? tuning.CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_HARD
                                       : 1.0f;
        // Testing the last turn first means the division runs only with first < years < last,
        // never by zero. With first 10, last 30 and an end multiplier of 0.5, year 20 gives 1 - 10
        // * 0.5 / 20 = 0.75, and 200 gold becomes 150. Up to the first turn the price stays whole.
        if (years >= last)
            gold = times(gold, end);
        else if (years > first)
            gold = times(gold, float(1.0 - double(years - first) * double(1.0f - end) / double(last - first)));
    }
    if (level == 0)
        gold = times(gold, tuning.CS_CFLOAT_BUILDING_COST_MULTIPLIER_EASY);
    else if (level == 1)
        gold = times(gold, tuning.CS_CFLOAT_BUILDING_COST_MULTIPLIER_NORMAL);
    else if (level == 2)
        gold = times(gold, tuning.CS_CFLOAT_BUILDING_COST_MULTIPLIER_HARD);
    // Wraps rather than caps: 65536 would become 0.
    return gold & 0xFFFF;
}

uint32_t listedBuilding(int kind, int level)
{
    // Comes before the lookup, so a negative or too high level gives 65535 even for a kind without
    // a row.
    if (level < 0 || level > 2)
        return 65535;
    CitiesManager* cities = CitiesManager::existing();
    const BuildingSpec* spec = cities ? cities->buildingSpec(kind) : nullptr;
    return spec ? spec->gold[size_t(level)] : 0;
}

uint32_t buildingPrice(const City& city, int kind, int level)
{
    uint32_t gold = listedBuilding(kind, level);
    if (isComputer(city.ownerKey()))
        gold = computerPrice(gold);
    // The floor comes last, so a kind without a row costs 1 and not 0.
    return atLeastOne(gold);
}

uint32_t listedUnit(int type)
{
    CitiesManager* cities = CitiesManager::existing();
    const UnitCost* row = cities ? cities->unitCostRow(type) : nullptr;
    return row ? row->gold : 0;
}

uint32_t recruitPrice(const City& city, int type)
{
    uint32_t gold = listedUnit(type);
    const int mine = city.buildingLevel(KindIronMine);
    // A level outside 0 to 2 gives no discount and must not index the table.
    if (mine >= 0 && mine <= 2) {
        // The discount is the product rounded to single precision, then up to a whole coin.
        const float off = float(double(gold) * double(kIronMineOff[mine]));
        const uint32_t whole = uint32_t(std::ceil(off));
        // At level 2, 75 gold gives 37.5 off, rounded up to 38, leaving 37. For 1 gold the
        // discount is the whole coin; the test keeps the unsigned result from going below 0.
        gold = gold > whole ? gold - whole : 0;
    }
    if (isComputer(city.ownerKey()))
        gold = computerPrice(gold);
    return atLeastOne(gold);
}

// After the first turn the number of turns no longer matters: 100 paid gives back 69, as 0.7f is
// slightly under 0.7.
uint32_t refund(uint32_t paid, int turnsDone) { return turnsDone == 0 ? paid : times(paid, kRefund); }

uint32_t demolitionRefund(int kind, int level)
{
    uint32_t sum = 0;
    // Each level is raised to one coin before it is added. Listed 100 and 200 for levels 0 and 1
    // sum to 300 and give back 209.
    for (int l = 0; l <= level; ++l)
        sum = (sum + atLeastOne(listedBuilding(kind, l))) & 0xFFFF;
    return times(sum, kRefund);
}

uint32_t spyCost(int mission) { return mission >= 0 && mission < 4 ? kSpyCost[mission] : 0; }

uint32_t armyUpkeepBase(const Army& army)
{
    uint32_t sum = 0;
    for (const auto& unit : army.units())
        sum += listedUnit(unit->type);
    // Unlike buildings, a unit without a row adds 0, not 1.
    return sum & 0xFFFF;
}

uint32_t buildingUpkeepBase(const City& city)
{
    if (isComputer(city.ownerKey()))
        return 0;
    uint32_t sum = 0;
    for (uint8_t slot = 0; slot < City::kSlotCount; ++slot)
        if (const Building* b = city.buildingInSlot(slot); b && !b->isEmptySlot())
            sum = (sum + atLeastOne(listedBuilding(b->kind(), b->level()))) & 0xFFFF;
    return sum;
}

uint32_t cityIncome(const City& city)
{
    // Taxes 1 a head, a Mine's +0.5 and a wonder's +1 (level 0) or +2 (level 1); a Market's 0.5, 1
    // or 1.5 a head; 5 gold of its own, 15 more per level of Houses with a Mine of level 1 or more;
    // an Inn's 4, 6 or 8 a garrison unit; all of it times 1.1 with a Mine of level 2.
    float tax = 1.0f, market = 0.0f, multiplier = 1.0f;
    uint32_t base = 5, inn = 0;
    // A negative level skips the effect, and levels above 2 count as 2.
    if (const int level = city.buildingLevel(KindMarket); level >= 0)
        market = 0.5f * float(std::min(level, 2) + 1);
    if (const int level = city.buildingLevel(KindInn); level >= 0)
        inn = 4 + 2 * uint32_t(std::min(level, 2));
    if (const int level = city.buildingLevel(KindMine); level >= 0) {
        tax += 0.5f;
        // Houses alone add nothing. With a Mine of level 1 and Houses of level 2 the base is 5 +
        // 15 * 3 = 50.
        if (const int houses = city.buildingLevel(KindHouses); level >= 1 && houses >= 0)
            base = std::min<uint32_t>(base + 15 * uint32_t(houses + 1), 255);
        if (level >= 2)
            multiplier += 0.1f;
    }
    // Wonders add up, and one above level 1 adds nothing.
    for (uint8_t slot = 0; slot < City::kSlotCount; ++slot)
        if (const Building* b = city.buildingInSlot(slot); b && isWonderKind(b->kind()) && b->level() <= 1)
            tax += b->level() == 0 ? 1.0f : 2.0f;
    const uint32_t units = uint32_t(city.garrison().units().size());
    // The market and tax parts are truncated and cut to 16 bits separately before they are added;
    // the multiplier then acts on the whole sum, base and inn included.
    const uint32_t sum = units * inn + (times(city.population(), market) & 0xFFFF) +
                         (times(city.population(), tax) & 0xFFFF) + base;
    return times(sum, multiplier) & 0xFFFF;
}

uint32_t upkeep(uint32_t buildingBase, uint32_t armyBase, uint32_t garrisonBase)
{
    const float f = difficulty() == 0 ? 0.5f : 1.0f;
    // Each part is truncated on its own. Bases of 1000 each cost 50 + 200 + 70 = 320, or 160 at
    // difficulty 0, where the rates are halved.
    const uint32_t sum =
        times(buildingBase, 0.05f * f) + times(armyBase, 0.2f * f) + times(garrisonBase, 0.07f * f);
    // Caps at 65535 where the other sums here wrap.
    return sum > 0xFFFF ? 0xFFFF : sum;
}

}  // namespace RulePrices
