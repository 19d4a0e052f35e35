// Shared evaluation functions of the strategic AI, each intermediate kept in single precision.
#include "game/ai/Evaluation.h"

#include "engine/core/GameRandom.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/battle/ArmyBattleUnits.h"
#include "game/battle/BattleUnit.h"
#include "game/battle/DuelScore.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TuningParams.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/Building.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// Applies 3x² - 2x³ n times. 0, 0.5 and 1 stay put while values between them move toward the
// nearer end: 0.25 becomes 0.15625 after one pass. With n at 0 or below x comes back unchanged.
float smoothstepN(float x, int n)
{
    for (int i = 0; i < n; ++i) {
        const float x2 = x * x;
        const float a = x2 * 3.0f;
        const float twoX = 2.0f * x;
        const float b = x2 * twoX;
        x = a - b;
    }
    return x;
}

// Falls linearly from 1 at distance 0 to 0 at the range, and goes negative beyond it: with a range
// of 10, distance 4 gives 0.6 and 12 gives -0.2.
float engageCloseness(uint8_t distance)
{
    const float range = float(TuningParams::current().armyTargetRange);
    if (range == 0.0f)
        return 0.0f;
    const float left = range - float(distance);
    return left / range;
}

float strengthRatio(const Player& p, const Player& q)
{
    const float s = TuningParams::current().ownStrengthFactor * p.totalArmyStrength();
    // Besides giving a strengthless player no share, this avoids dividing zero by zero when both
    // sides have no army.
    if (s == 0.0f)
        return 0.0f;
    const float sum = s + q.totalArmyStrength();
    return s / sum;
}

float strengthAdvantage(const Player& p, const Player& q)
{
    const float ratio = strengthRatio(p, q);
    const float sum = ratio + AIManager::instance()->proximity(p.id(), q.id());
    // Army share and proximity count equally; a share of 0.75 and a proximity of 0.25 meet at 0.5,
    // which the smoothing leaves alone.
    const float mean = sum * 0.5f;
    return smoothstepN(mean, TuningParams::current().smoothingPasses);
}

// City count decides first and army strength only breaks a tie. If both are equal, q is returned;
// null comes back only when both are null.
const Player* strongerPlayer(const Player* p, const Player* q)
{
    if (!p || !q)
        return p ? p : q;
    if (p->cities().size() != q->cities().size())
        return p->cities().size() > q->cities().size() ? p : q;
    return p->totalArmyStrength() > q->totalArmyStrength() ? p : q;
}

int warLimit(Difficulty difficulty, int turnCount)
{
    const TuningParams& tuning = TuningParams::current();
    int32_t rating, quiet;
    switch (difficulty) {
    case Difficulty::Easy: rating = tuning.DIP_DIFFICULTY_RATING_EASY; quiet = tuning.DIP_TURNS_WITHOUT_ATTACK_EASY; break;
    case Difficulty::Normal: rating = tuning.DIP_DIFFICULTY_RATING_NORMAL; quiet = tuning.DIP_TURNS_WITHOUT_ATTACK_NORMAL; break;
    case Difficulty::Hard: rating = tuning.DIP_DIFFICULTY_RATING_HARD; quiet = tuning.DIP_TURNS_WITHOUT_ATTACK_HARD; break;
    default: return 16;
    }
    // A tuning value of 0 or less would otherwise divide by zero or reverse the growth of the
    // limit.
    rating = std::max<int32_t>(rating, 1);
    // One more war is allowed for each started block of rating turns after the quiet ones. With a
    // rating of 20 and 10 quiet turns, turn 10 gives 0, turns 11 to 30 give 1 and turn 31 gives 2.
    // The 64-bit sum cannot overflow.
    return int((int64_t(rating) + turnCount - quiet - 1) / rating);
}

// A field army's strength is computed on demand when it reads 0, which is why the army is not
// const. A garrison's stored value is returned as it stands, even 0.
float strengthOf(Army& army)
{
    if (!army.isGarrison() && army.strength() == 0.0f)
        army.updateStrength();
    return army.strength();
}

int terrainAt(const HexMap* map, uint16_t position)
{
    const HexNode* node = map ? map->nodeAtPos(position) : nullptr;
    return node ? node->terrain() : 0;
}

namespace {

// One step of the game's generator below `range` (range > 0).
uint32_t draw(uint32_t range)
{
    return Kestra::GameRandom::next() % range;
}

bool isHumanOwned(const PlayersManager& players, const Army& army)
{
    return players.isHumanKey(army.owner());
}

// A fight of the units: each side's hit values on the other times 0.6, 30 points each.
struct DuelSide {
    float ranged;
    float melee;
    uint8_t ammunition;
};

// What self does to other, with both standing on the same terrain. The fight needs one call in
// each direction.
DuelSide duelSide(const UnitTypeStats& self, const UnitTypeStats& other, int terrain)
{
    const float ranged = float(rangedHitValue(self.unitClass, self.rangedAttack, other.unitClass, other.defence,
                                              terrain, terrain));
    const float melee = float(meleeHitValue(self.unitClass, self.meleeAttack, self.secondAttack, other.unitClass,
                                            other.defence, terrain, terrain));
    return {ranged * 0.6f, melee * 0.6f, self.ammunition};
}

}  // namespace

// Low values favour a. If a wins, the result is the share of its 30 points it lost: ending at 18
// gives 0.4. If it loses, the result is 30 over what b lost: b ending at 20 gives 3. City bonuses
// go to a alone, so the defender must be passed first.
float duelLossRatio(const UnitLite& a, const UnitLite& b, int terrain, const City* city)
{
    City::BattleBonuses bonuses;
    if (city)
        bonuses = city->battleBonuses();
    const UnitTypeStats statsA = a.stats(bonuses.all, bonuses.defence, bonuses.attack);
    const UnitTypeStats statsB = b.stats(0, 0, 0);
    const DuelSide sideA = duelSide(statsA, statsB, terrain);
    const DuelSide sideB = duelSide(statsB, statsA, terrain);
    float hA = 30.0f;
    float hB = 30.0f;
    // Side a shoots first, and b answers only if it survived and has ammunition left. The
    // exchanges end with a's ammunition, so any surplus of b goes unused.
    for (int exchange = 0; exchange < sideA.ammunition; ++exchange) {
        hB -= sideA.ranged;
        if (hB <= 0.0f)
            break;
        if (exchange < sideB.ammunition) {
            hA -= sideB.ranged;
            if (hA <= 0.0f)
                break;
        }
    }
    if (hA > 0.0f && hB > 0.0f) {
        hB -= sideA.melee;
        while (hB > 0.0f) {
            hA -= sideB.melee;
            if (hA <= 0.0f)
                break;
            hB -= sideA.melee;
        }
    }
    if (hA <= 0.0f) {
        const float lost = 30.0f - hB;
        // Here b came through almost untouched. FLT_MAX marks a as no answer to it, and
        // bestResponseUnit looks for exactly this value.
        if (lost < 0.1f)
            return FLT_MAX;
        return 30.0f / lost;
    }
    // The floor of 0.1 keeps the ratio above zero, which canDefeatArmy needs because it divides by
    // it.
    const float lost = std::max(30.0f - hA, 0.1f);
    return lost / 30.0f;
}

void fillDuelTable(DuelTable& table, const LiteUnitList& a, const LiteUnitList& b, int terrain, const City* city)
{
    // Cleared first so that cells beyond the units present read 0 instead of being left unset.
    // Rows belong to a, columns to b.
    for (auto& row : table)
        row.fill(0.0f);
    if (b.empty())
        return;
    const size_t rows = std::min(a.size(), table.size());
    const size_t columns = std::min(b.size(), table[0].size());
    for (size_t i = 0; i < rows; ++i)
        for (size_t j = 0; j < columns; ++j)
            table[i][j] = duelLossRatio(*a[i], *b[j], terrain, city);
}

// Picks the row with men left that has the lowest loss ratio against the column's unit; the
// earlier row wins a tie.
int bestResponseUnit(int column, int rows, const float* men, const DuelTable& table)
{
    int best = -1;
    for (int r = 0; r < rows && r < 6; ++r) {
        if (men[r] <= 0.0f)
            continue;
        if (best < 0 || table[size_t(r)][size_t(column)] < table[size_t(best)][size_t(column)])
            best = r;
    }
    // If even the best living row holds FLT_MAX, all living rows do, so the caller gets the same
    // -1 as when nobody is left.
    if (best >= 0 && table[size_t(best)][size_t(column)] == FLT_MAX)
        return -1;
    return best;
}

// True means that the first army wins alone. A win that needs companions is handed to the joint
// planner and still returns false, so false does not mean that nothing was arranged.
bool canDefeatArmy(const AIServices& services, AIPlayer* ai, HexMap* hexMap, Army& attacker, Army& target, int terrain,
                   JointAttackPlanner* joint)
{
    const bool humanTarget = isHumanOwned(services.players, target);
    if (!humanTarget && isCommittedToHuman(ai, hexMap, attacker))
        return false;
    if (ai && humanTarget && ai->hasPeaceOffer(target.ownerIndex()))
        return false;
    // Above Easy, another computer player's army standing on human territory is left alone three
    // times in four. The draw is made only when all the other conditions hold.
    if (services.settings.difficultyLevel() > Difficulty::Easy && !humanTarget && hexMap) {
        const HexNode* node = hexMap->nodeAtPos(target.position());
        if (node && node->territoryOwnerIsHuman() && draw(100) < 75)
            return false;
    }
    const int t = terrain < 5 ? terrain : 0;
    const City* city =
        target.isGarrison() ? services.cities.cityAtHex(target.position(), CitiesManager::kAnyOwner) : nullptr;

    const size_t targetUnits = std::min(target.unitCount(), Army::kMaxUnits);
    // Kept outside the loop over armies: companions meet the target with the losses it has already
    // taken, not a fresh one.
    float men[6] = {0, 0, 0, 0, 0, 0};
    for (size_t r = 0; r < targetUnits; ++r)
        men[r] = float(target.units()[r]->men);

    std::vector<Army*> queue{&attacker};
    std::vector<Army*> companions;
    bool beaten = false;
    bool first = true;
    // Indexed because the first pass appends companions to the queue, which would invalidate
    // iterators. The reference taken below is to the army itself and survives the growth.
    for (size_t next = 0; next < queue.size(); ++next) {
        Army& fighter = *queue[next];
        DuelTable table;
        // The target takes the rows, so the ratios are its losses per man of the fighting army,
        // and the city bonuses strengthen the garrison.
        fillDuelTable(table, target.units(), fighter.units(), t, city);
        const size_t fighterUnits = std::min(fighter.unitCount(), Army::kMaxUnits);
        float strength[6] = {0, 0, 0, 0, 0, 0};
        for (size_t c = 0; c < fighterUnits; ++c)
            strength[c] = float(fighter.units()[c]->men);
        // c moves on only when a unit is used up; a unit that wins keeps its remaining men for the
        // next opponent.
        for (size_t c = 0; c < fighterUnits && strength[c] > 0.0f;) {
            const int e = bestResponseUnit(int(c), int(targetUnits), men, table);
            if (e < 0) {
                beaten = true;
                break;
            }
            float g = table[size_t(e)][c];
            // A companion's men cost the target 15 percent more than those of the first army: 10
            // men at a ratio of 0.4 take 4.6 instead of 4.
            if (!first)
                g = g * 1.15f;
            const float loss = strength[c] * g;
            // 30 men at a ratio of 0.4 cost the target unit 12: they are spent and it fights on
            // with 18 of 30. At a ratio of 3 they could take 90, so the unit falls for 10 men and
            // 20 go on.
            if (loss < men[e]) {
                strength[c] = 0.0f;
                men[e] -= loss;
                ++c;
            } else {
                const float before = men[e];
                men[e] = 0.0f;
                const float spent = before / g;
                strength[c] -= spent;
            }
        }
        // Companions only add to the running fight; their result is judged after the loop, once
        // the whole queue has fought.
        if (!first)
            continue;
        if (beaten)
            return true;
        if (!humanTarget || !ai || !joint)
            return false;
        if (!joint->gatherJointAttack(target.position(), &attacker, companions) || companions.empty())
            return false;
        queue.insert(queue.end(), companions.begin(), companions.end());
        first = false;
    }
    // Reached only after companions joined, so the planner is not null here. The first army goes
    // in last, as the gathered list is used without it until now.
    if (beaten) {
        companions.push_back(&attacker);
        joint->queueJointAttack(companions, target.position());
    }
    return false;
}

float averageDuelScore(const BattleUnitList& a, const BattleUnitList& b)
{
    const float cap = TuningParams::current().ratingCap;
    // Tested before a, so two empty sides give the positive cap.
    if (b.empty())
        return cap;
    if (a.empty())
        return -cap;
    float sum = 0.0f;
    for (const auto& x : a)
        for (const auto& y : b)
            sum += duelScore(*x, *y);
    const float pairs = float(a.size() * b.size());
    return sum / pairs;
}

// The largest score by size regardless of which side it favours, so it measures how lopsided the
// clearest pairing is. An empty side counts as the cap.
float maxDuelScore(const BattleUnitList& a, const BattleUnitList& b)
{
    if (a.empty() || b.empty())
        return TuningParams::current().ratingCap;
    float best = 0.0f;
    for (const auto& x : a)
        for (const auto& y : b)
            best = std::max(best, std::fabs(duelScore(*x, *y)));
    return best;
}

float garrisonDuel(Army& x, Army& y)
{
    return averageDuelScore(createBattleUnits(x), createBattleUnits(y));
}

float maxGarrisonDuel(Army& x, Army& y)
{
    return maxDuelScore(createBattleUnits(x), createBattleUnits(y));
}

float armyStrengthRating(const AIServices& services, Army& a, Army& b, uint8_t distance, float duelScore, bool threat)
{
    const TuningParams& tuning = TuningParams::current();
    const PlayersManager& players = services.players;
    const float c = engageCloseness(distance);
    const size_t unitsA = a.unitCount();
    const size_t unitsB = b.unitCount();
    if (a.owner() == b.owner()) {
        const size_t n = unitsA + unitsB;
        // The two can't become one army of six. Only an uneven pair still rates: 5 and 2 units
        // differ by 3 and get the closeness, 4 and 4 get 0.
        if (n > 6) {
            const size_t gap = unitsA > unitsB ? unitsA - unitsB : unitsB - unitsA;
            return gap >= 3 ? c : 0.0f;
        }
        const AIPlayer* owner = players.aiPlayerById(a.ownerIndex());
        const float lead = tuning.mergeLeadWeight * (owner ? owner->leadFactor() : 0.5f);
        // Combined size dominates: 4 units at closeness 0.5 give 24.5, doubled to 49 before the
        // lead is added, while closeness adds at most 2.
        const float size = 6.0f * float(n) + c;
        return lead + 2.0f * size;
    }
    if (unitsB > unitsA)
        return 0.0f;
    const float sa = strengthOf(a);
    const float sb = strengthOf(b);
    const float total = sb + sa;
    // Written as a negation so that a NaN total is turned away as well as zero.
    if (!(total > 0.0f))
        return 0.0f;
    const float share = sa / total;
    float h = 0.0f;
    if (const Player* owner = players.playerById(a.ownerIndex()); owner && !owner->cities().empty()) {
        const AIManager* manager = AIManager::instance();
        for (const City* city : owner->cities())
            h += manager->closenessToCity(*city, b.position(), tuning.farHexRadius);
        // Mean closeness of b to the cities of a's owner, so an intruder near them rates higher.
        // Without cities it stays 0.
        h = h / float(owner->cities().size());
    }
    const float l = AIManager::instance()->hostility(a.ownerIndex(), b.ownerIndex());
    const float sum = c + share + h;
    const float o = sum / 3.0f;
    float m = o;
    if (duelScore > 0.0f) {
        const float capped = std::min(duelScore, tuning.ratingCap) / tuning.ratingCap;
        // A positive duel score lifts the average part of the way to 1: with o at 0.6, half the
        // cap gives 0.8. Averaging with o again below leaves 0.7, so the duel counts by half.
        const float lift = capped * (1.0f - o);
        m = o + lift;
    }
    const float mean = (m + o) / 2.0f;
    float r = l * mean + tuning.ratingBase;
    const Difficulty difficulty = services.settings.difficultyLevel();
    if (threat && difficulty > Difficulty::Easy)
        r += tuning.threatBonus;
    // The bonus for human targets needs a minimum army size, and on Easy there is none.
    if (unitsA >= tuning.humanTargetMinUnits && players.isHumanKey(b.owner())) {
        if (difficulty == Difficulty::Hard)
            r += tuning.humanBias;
        else if (difficulty == Difficulty::Normal)
            r += tuning.humanBiasLow;
    }
    return r;
}

float cityTargetRating(Army& a, const City& city, float duelScore)
{
    const TuningParams& tuning = TuningParams::current();
    const AIManager* manager = AIManager::instance();
    const float c = manager->closenessToCity(city, a.position(), tuning.cityTargetRange);
    // For its own city the rating is about reinforcement: 0 once the garrison has its minimum,
    // otherwise closeness, with 0.5 more for armies of up to three units.
    if (city.ownerKey() == a.owner()) {
        if (city.garrison().unitCount() >= tuning.AS_MINIMAL_GARRISON_SIZE_LEFT)
            return 0.0f;
        return a.unitCount() <= 3 ? c + 0.5f : c;
    }
    const float capped = std::min(duelScore, tuning.ratingCap) / tuning.ratingCap;
    const float h = manager->hostility(a.ownerIndex(), city.ownerIndex());
    const float want = c + capped;
    const float weighted = h * want;
    // Closeness 0.6 and a capped score of 0.4 at hostility 0.5 give 0.25 above the base. Only the
    // upper end of the score is capped, so a negative one lowers the rating.
    return weighted * 0.5f + tuning.ratingBase;
}

bool needsRefill(const Army& army)
{
    const TuningParams& tuning = TuningParams::current();
    const uint8_t room = uint8_t(army.unitCount() * 10);
    if (room == 0)
        return false;
    const float x = float(army.missingMen()) / float(room);
    if (x == 0.0f)
        return false;
    if (x > tuning.refillAlwaysShare)
        return true;
    // Ten men are counted per unit, so 12 missing in 4 units is a share of 0.3. Larger shares
    // raise the chance from 30 to 60 to 85 of 101; the clear cases above return without a draw.
    const uint32_t chance = x < tuning.refillLowShare ? 30 : x < tuning.refillMidShare ? 60 : 85;
    return draw(101) < chance;
}

// Armies that fit into six units may merge outright. Beyond that a Barracks rules it out, two
// armies below six units pass, and with a full one the duel must be lopsided enough.
bool canMergeArmies(const AIPlayer& ai, Army& a, Army& b)
{
    if (a.unitCount() + b.unitCount() <= 6)
        return true;
    if (ai.cityAI().hasBarracks())
        return false;
    if (a.unitCount() < 6 && b.unitCount() < 6)
        return true;
    return maxGarrisonDuel(a, b) > 0.5f;
}

bool findSummonHex(const HexMap& hexMap, const City& city, uint16_t& out)
{
    const std::vector<uint16_t> around = hexMap.neighbours(city.position());
    if (around.empty())
        return false;
    // One neighbour is drawn and only that one is tested, so false doesn't mean that the
    // surroundings are full. The position is written even then.
    out = around[draw(uint16_t(around.size()))];
    return hexMap.isFreeForArmy(out);
}

int summonProhibition(const City& city)
{
    int sum = 0;
    for (int kind : {KindBarracks, KindBlacksmith, KindPractiseRange,
                     KindArmoury, KindStables})
        if (const Building* building = city.findBuilding(kind))
            sum += building->level() + 1;
    // Each building counts its level plus one, and 7 points bring the prohibition to 0. A total of
    // 3 with a threshold of 80 leaves 4/7 of it, 45 after truncation; no such buildings leave the
    // full 80.
    sum = std::min(sum, 7);
    const float share = float(7 - sum) / 7.0f;
    return int(share * float(TuningParams::current().AS_SUMMON_PROHIBIT_THRESH));
}

bool shouldSummonArmy(AIPlayer& ai, const City& city, int turnCount)
{
    const TuningParams& tuning = TuningParams::current();
    const GameModeSettings& mode = ai.services().settings;
    if (mode.difficultyLevel() == Difficulty::Easy && draw(100) < 70)
        return false;
    if (mode.campaignId() == ScenarioAIScript::kQBabylon)
        return false;
    // Uses a generator step even when the prohibition is 0, so the later draws don't depend on the
    // city's buildings.
    if (draw(100) < uint32_t(summonProhibition(city)))
        return false;
    if (city.isRecentlyCaptured() || turnCount < tuning.AS_SUMMON_STARTUP_DELAY || !ai.cityAI().delayOver(&city))
        return false;
    if (ai.cityAIWantsArmies() && city.isGarrisonFull())
        return true;
    const size_t g = city.garrison().unitCount();
    // Also keeps the unsigned subtraction further down from wrapping, as g is above the minimum
    // from here on.
    if (g <= tuning.AS_MINIMAL_GARRISON_SIZE_LEFT)
        return false;
    // An unprotected city elsewhere can bring an early yes; if this draw fails, the ordinary
    // chances below still apply.
    if (ai.cityAI().anyGarrisonBelowMinimum(ai.isStrongCityAI())
        && draw(100) < tuning.AS_ARMY_SUMMON_PROBABILITY_GIVEN_UNPROTECTED_CITY)
        return true;
    const uint32_t p = AIManager::instance()->cityThreat(&city) < tuning.secureThreatLevel
                           ? tuning.AS_ARMY_SUMMON_PROBABILITY
                           : tuning.AS_ARMY_EXCEPTIONAL_SUMMON_PROBABILITY;
    // The comparison lets p itself pass: 50 admits the values 0 to 50, which is 51 of 100.
    if (draw(100) > p)
        return false;
    // Garrisons one to four units above the minimum have their own chance; a "params.cfg" minimum
    // that lets a garrison lie further above it takes the last one.
    const size_t entry = std::clamp<size_t>(g - tuning.AS_MINIMAL_GARRISON_SIZE_LEFT, 1, 4);
    return draw(100) < tuning.summonChanceByGarrison[entry - 1];
}

// On human territory a full army of six counts as committed at once. Five units need a known
// player at war with the owner of that territory's city, and smaller armies don't count.
bool isCommittedToHuman(const AIPlayer* ai, const HexMap* hexMap, const Army& army)
{
    const HexNode* node = hexMap ? hexMap->nodeAtPos(army.position()) : nullptr;
    if (!node || !node->territoryOwnerIsHuman())
        return false;
    if (army.unitCount() == 6)
        return true;
    if (army.unitCount() != 5 || !ai)
        return false;
    const City* city = ai->services().cities.cityAt(node->territory());
    return city && AIManager::instance()->atWar(ai->id(), city->ownerIndex());
}

bool shouldDefendPoint(uint8_t playerId, int turnCount, uint8_t ownerId, size_t unitCount)
{
    if (unitCount == 6)
        return true;
    if (unitCount != 5 || turnCount <= 15)
        return false;
    const AIManager* manager = AIManager::instance();
    // Five units suffice only after turn 15, and only in a war where the attitude is still above
    // -50.
    return manager->atWar(playerId, ownerId) && manager->attitude(playerId, ownerId) > -50.0f;
}

void collectDefendPoints(const AIPlayer& ai, const HexMap* hexMap, std::vector<uint16_t>& out)
{
    out.reserve(28);
    if (!hexMap)
        return;
    const PlayersManager& players = ai.services().players;
    const AIManager* manager = AIManager::instance();
    const auto& lists = manager->cityPointLists();
    for (const Player* human : players.humanPlayers()) {
        if (!players.isAlive(human) || ai.hasPeaceOffer(human->id())
            || manager->stance(ai.id(), human->id()) == AIManager::kFriendly)
            continue;
        for (const City* city : human->cities()) {
            // The point lists are indexed by city, so a city beyond their end is skipped rather
            // than read out of range.
            if (city->index() >= lists.size())
                continue;
            for (uint16_t point : lists[city->index()]) {
                const HexNode* node = hexMap->nodeAtPos(point);
                if (!node || !node->territoryOwnerIsHuman() || node->terrain() == 5)
                    continue;
                if ((node->flags() & HexNode::FlagClosed) && !(node->flags() & HexNode::FlagOpening))
                    continue;
                // Each point that passed the filters is kept on an even chance, so two calls can
                // give different lists. Points are appended; whatever the caller left in the list
                // stays.
                if ((Kestra::GameRandom::next() & 1) == 0)
                    out.push_back(point);
            }
        }
    }
}

bool shouldHoldGold(const AIPlayer& ai, int turnCount)
{
    // At exactly the gold cap the answer is no, without a draw.
    if (ai.gold() == ai.services().cities.playerCities(ai.tribeKey()).goldCap)
        return false;
    const AIManager* manager = AIManager::instance();
    for (const Player* human : ai.services().players.humanPlayers()) {
        if (!manager->atWar(human->id(), ai.id()) || !ai.hasPeaceOffer(human->id()))
            continue;
        // The deadline is compared as a byte, as the turn counter of the offer's rules was.
        if (turnCount == uint8_t(ai.peaceOfferDeadline(human->id()) - 1))
            return true;
    }
    return draw(101) < TuningParams::current().holdGoldChance;
}
