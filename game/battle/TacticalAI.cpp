// The tactical AI's cycle, its look-ahead of one exchange and its table of hit chances.
#include "game/battle/TacticalAI.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cfloat>
#include <cstdio>
#include <utility>

namespace {

using Table = std::array<std::array<float, TacticalAI::kRolls>, TacticalAI::kRolls>;

// Plays one side of a battle, one small stage per call of step. Each decision splits the board
// into nodes by which units can reach or shoot there, estimates the coming damage, then scores
// moves and attacks on scratch copies of the units. chooseAndGive turns the best candidate into an
// order and pauses the AI until beginTurn wakes it. The hit chances come from a binomial table
// built once. Threats are read from the nodes, so these must belong to the threatening side, and
// they are rebuilt for the other side midway.
Table makeBinomialTable()
{
    Table table{};
    const float p = 0.6f;
    // This is the float result of 1.0f - 0.6f, so p and q add up to exactly 1.
    const float q = 0.39999998f;
    const float threshold = 0.001f;
    for (int n = 0; n < TacticalAI::kRolls; ++n) {
        float ways = 1.0f;  // C(n, k), kept exact in float for n below 16
        for (int k = 0; k < TacticalAI::kRolls; ++k) {
            float value = 0.0f;
            if (k <= n) {
                // Each count follows from the one before it: for n = 4 the row runs 1, 4, 6, 4, 1,
                // where 6 is 4 * 3 / 2. ways therefore has to carry over from one k to the next.
                if (k > 0)
                    ways = ways * float(n - k + 1) / float(k);
                float hits = 1.0f;
                for (int i = 0; i < k; ++i)
                    hits *= p;
                float misses = 1.0f;
                for (int i = 0; i < n - k; ++i)
                    misses *= q;
                value = ways * hits * misses;
                // Dropping tiny chances leaves some rows summing to slightly less than 1. For n =
                // 10 and k = 0 the chance is about 0.0001 and becomes 0.
                if (value <= threshold)
                    value = 0.0f;
            }
            table[size_t(n)][size_t(k)] = value;
        }
    }
    return table;
}

// The static local is filled on the first call and shared by all later ones.
const Table& binomialTable()
{
    static const Table table = makeBinomialTable();
    return table;
}

// Row 15 counts as all zero wherever the AI reads the table.
float chance(int n, int k)
{
    if (n < 0 || n >= TacticalAI::kRolls - 1 || k < 0 || k >= TacticalAI::kRolls)
        return 0.0f;
    return binomialTable()[size_t(n)][size_t(k)];
}

// Turns the hex's bit into an array index: bit value 8 gives 3.
int bitIndex(const BattleHex& hex)
{
    return std::countr_zero(BattleBoard::bitOfHex(hex));
}

// What a scores on b, so swapping the arguments gives the reply. Both units need a hex, because
// terrain counts.
uint8_t hitValue(const BattleUnit& a, const BattleUnit& b, bool ranged)
{
    return ranged ? rangedHitValueOf(a, b, a.terrain(), b.terrain()) : meleeHitValueOnBoard(a, b);
}

// A scratch copy of the unit standing at the hex for a look-ahead; the hex does not know of it.
void standAt(BattleUnit& copy, BattleHex* hex)
{
    copy.hex = hex;
}

}  // namespace

// Reading the table once forces it to be built now instead of during the first look-ahead.
void TacticalAI::buildBinomialTable()
{
    (void)binomialTable();
}

// Returns row 15 as computed, unlike chance, which the loss and kill estimates use.
float TacticalAI::binomial(int n, int k)
{
    if (n < 0 || n >= kRolls || k < 0 || k >= kRolls)
        return 0.0f;
    return binomialTable()[size_t(n)][size_t(k)];
}

// The chance of at least men hits, summed over the tail of the row. With a hit value of 2 against
// 1 man it is 0.48 + 0.36 = 0.84. More men than the hit value cannot all fall, so that gives 0.
float TacticalAI::killProbability(int hitValue, int men)
{
    if (men > hitValue)
        return 0.0f;
    float sum = 0.0f;
    for (int k = std::max(men, 0); k <= hitValue; ++k)
        sum += chance(hitValue, k);
    return sum;
}

// The mean loss provided the target survives: only outcomes below men count, and dividing by their
// total makes them a full distribution again. With a hit value of 2 against 2 men it is 0.48 /
// 0.64 = 0.75. With no men the loop does not run and the result is 0.
float TacticalAI::expectedSurvivorLosses(int hitValue, int men)
{
    const int last = std::min(hitValue, men - 1);
    float total = 0.0f;
    float weighted = 0.0f;
    for (int k = 0; k <= last; ++k) {
        total += chance(hitValue, k);
        weighted += float(k) * chance(hitValue, k);
    }
    return total > 0.0f ? weighted / total : 0.0f;
}

// The mean loss over all outcomes, where hits beyond the last man are worth no more than men. With
// a hit value of 3 against 2 men, the loop gives 0.288 + 0.864 = 1.152 and the overkill adds 2 *
// 0.216, about 1.58 in all.
float TacticalAI::expectedCappedLosses(int hitValue, int men)
{
    const int last = std::min(hitValue, men);
    float total = 0.0f;
    float weighted = 0.0f;
    for (int k = 0; k <= last; ++k) {
        total += chance(hitValue, k);
        weighted += float(k) * chance(hitValue, k);
    }
    // Whatever chance the loop did not cover counts as losing all the men.
    if (men < hitValue)
        weighted += float(men) * (1.0f - total);
    return weighted;
}

// The callback holds a reference to the controller, so the controller has to outlive this object.
TacticalAI::TacticalAI(BattleController& controller, uint8_t side)
    : TacticalAI(controller.board(), side, [&controller] { controller.aiEndsTurn(); })
{
}

// Registers the units that are alive and on the board at this moment. One that joins later has no
// side index or bit here and stays unknown to the AI.
TacticalAI::TacticalAI(BattleBoard& board_, uint8_t side, std::function<void()> endsTurn_)
    : board(board_), endsTurn(std::move(endsTurn_)), side_(side)
{
    buildBinomialTable();
    weights.fill(1.0f);
    int count[2] = {0, 0};
    float men = 0.0f;
    for (BattleUnit* unit : board.allUnits()) {
        if (unit->men <= 0 || !unit->hex || unit->side > 1)
            continue;
        int& n = count[unit->side];
        // The side indices fill arrays of six and the side bits a byte.
        assert(n < kMaxUnitsPerSide && "at most six living units a side");
        // Still needed where asserts are compiled out: a further unit would overrun the arrays
        // indexed by side index.
        if (n >= kMaxUnitsPerSide)
            continue;
        unit->sideIndex = uint8_t(n);
        // One bit per unit of a side, so index 3 gives 8. The nodes and the excluded masks combine
        // these bits.
        unit->sideBit = uint8_t(1u << n);
        sides[unit->side].push_back(unit);
        men += float(unit->men);
        ++n;
    }
    // With no living units the average keeps its initial value, which avoids a division by zero.
    if (count[0] + count[1] > 0)
        avgMen = men / float(count[0] + count[1]);
    avgNextMen = avgMen;

    // Steps between every pair of hexes, through any hex: the ranges of shots.
    for (int r = 0; r < BattleBoard::kRows; ++r)
        for (int c = 0; c < BattleBoard::rowSize(r); ++c) {
            const BattleHex* start = board.hexAt(r, c);
            auto& row = steps[size_t(bitIndex(*start))];
            row.fill(255);
            row[size_t(bitIndex(*start))] = 0;
            std::vector<const BattleHex*> frontier{start};
            // A breadth-first search, one ring of hexes per pass. 255 means not reached yet, so
            // the first distance written is the shortest and each hex joins the frontier only
            // once, which ends the loop.
            for (uint8_t d = 1; !frontier.empty(); ++d) {
                std::vector<const BattleHex*> next;
                for (const BattleHex* hex : frontier)
                    for (const BattleHex* n : board.neighbours(*hex))
                        if (n && row[size_t(bitIndex(*n))] == 255) {
                            row[size_t(bitIndex(*n))] = d;
                            next.push_back(n);
                        }
                frontier = std::move(next);
            }
        }
}

// Filters afresh on each call, because units can die or leave the board after the constructor
// registered them.
std::vector<BattleUnit*> TacticalAI::livingUnits(uint8_t side) const
{
    std::vector<BattleUnit*> out;
    for (BattleUnit* unit : sides[side & 1])
        if (unit->men > 0 && unit->hex)
            out.push_back(unit);
    return out;
}

int TacticalAI::distance(const BattleHex& a, const BattleHex& b) const
{
    return steps[size_t(bitIndex(a))][size_t(bitIndex(b))];
}

// Both sides share one flat array: with six units a side, side 1 and index 2 give slot 8.
float TacticalAI::weight(const BattleUnit& unit) const
{
    return weights[size_t((unit.side & 1) * kMaxUnitsPerSide + unit.sideIndex % kMaxUnitsPerSide)];
}

// The masks of the nodes do not overlap, so the first match is the only one. The nodes have to be
// built before this is called.
const TacticalNode& TacticalAI::nodeOf(const BattleHex& hex) const
{
    const uint64_t bit = BattleBoard::bitOfHex(hex);
    for (const TacticalNode& node : nodes)
        if (node.hexMask & bit)
            return node;
    // The first node covers every bit until something takes it over: never reached.
    return nodes.front();
}

uint64_t TacticalAI::moveReach(const BattleUnit& unit)
{
    // Searches of a scratch copy run as its unit, from the unit's own hex: copies only ever search
    // from where their unit stands, and stand on no hex themselves.
    const size_t index = size_t((unit.side & 1) * kMaxUnitsPerSide + unit.sideIndex % kMaxUnitsPerSide);
    // One bit per unit marks a filled cache slot. step clears the bits before each decision, since
    // an order changes the board.
    if (!(reachKnown & (1u << index))) {
        reachCache[index] = board.reachableHexes(*unit.hex, unit.movement, &unit, false, nullptr, true, false);
        reachKnown = uint16_t(reachKnown | (1u << index));
    }
    return reachCache[index];
}

bool TacticalAI::canShootAt(const BattleUnit& shooter, const BattleUnit& target) const
{
    return shooter.ammunition > 0 && shooter.hex && target.hex &&
           distance(*shooter.hex, *target.hex) <= shooter.rangeAt(kTerrainOwnHex);
}

// The expected balance of one exchange in a's favour: men taken minus men lost, plus a kill term
// scaled by x, for which callers pass an average number of men. It is positive when a comes out
// ahead.
float TacticalAI::combinedScore(const BattleUnit& a, const BattleUnit& b, bool ranged, float x) const
{
    // Dividing by the mean keeps only the ratio of the weights, so two equal weights both become
    // 1.
    const float mean = (weight(a) + weight(b)) / 2.0f;
    const float wa = weight(a) / mean;
    const float wb = weight(b) / mean;
    const int nab = hitValue(a, b, ranged);
    const int nba = hitValue(b, a, ranged);
    // Melee is always answered, a shot only if b has ammunition and a is within its range.
    const bool answers = !ranged || canShootAt(b, a);
    const float pk = killProbability(nab, b.men);
    // b strikes back only if it survives: a kill chance of 0.84 for a leaves b 0.16 of its own, so
    // 0.5 shrinks to 0.08.
    const float pc = answers ? (1.0f - pk) * killProbability(nba, a.men) : 0.0f;
    const float kill = wb * pk - wa * pc;
    const float lost = answers ? expectedCappedLosses(nba, a.men) * (1.0f - pk) : 0.0f;
    const float damage = wb * expectedCappedLosses(nab, b.men) - wa * lost;
    return damage + kKillWeight * x * kill;
}

// Finds the attack on v with the highest score for the attacker, by the side opposite v. The node
// has to be the one v stands in, built from that side's units, or its unit bits mean the wrong
// units.
TacticalAI::Threat TacticalAI::worstThreat(const BattleUnit& v, const TacticalNode& node, uint8_t excluded,
                                           const Substitute* sub, float x)
{
    Threat worst;
    if (!v.hex)
        return worst;
    for (BattleUnit* real : livingUnits(uint8_t(!(v.side & 1)))) {
        if (real->sideBit & excluded)
            continue;
        // The substitute replaces the enemy's strength with that of a weakened copy. Its bit and
        // its reach are still taken from the real unit.
        const bool substituted = sub && sub->real == real;
        const BattleUnit& e = substituted ? *sub->copy : *real;
        if (e.men <= 0)
            continue;
        // A move cost of 255 means the enemy cannot enter v's terrain, which rules out a melee
        // attack on it.
        if ((node.moveUnits & real->sideBit) && e.moveCost(v.hex->battleTerrain()) != 255) {
            const uint64_t reach = moveReach(*real);
            // Each neighbouring hex gets its own trial, because the attacker's terrain can change
            // the hit values.
            for (BattleHex* n : board.neighbours(*v.hex)) {
                if (!n || !(reach & BattleBoard::bitOfHex(*n)))
                    continue;
                BattleUnit there;
                there.copyFrom(e);
                standAt(there, n);
                const float s = combinedScore(there, v, false, x);
                if (s > worst.score)
                    worst = Threat{s, real, false, substituted, hitValue(there, v, false), hitValue(v, there, false)};
            }
        }
        if (e.ammunition > 0 && (node.rangedUnits & real->sideBit)) {
            const float s = combinedScore(e, v, true, x);
            if (s > worst.score)
                worst = Threat{s, real, true, substituted, hitValue(e, v, true), hitValue(v, e, true)};
        }
    }
    return worst;
}

// Like worstThreat, but looks past attackers that are likely to fall first. With rough damage of 6
// against 5 men the next enemy is tried; with exactly 5 the search stops. If nobody else threatens
// v, the last one found still counts.
TacticalAI::Threat TacticalAI::followUpThreat(const BattleUnit& v, const TacticalNode& node, uint8_t excluded,
                                              const Substitute* sub)
{
    Threat last;
    for (;;) {
        const Threat t = worstThreat(v, node, excluded, sub, avgNextMen);
        if (!t.enemy)
            break;
        last = t;
        // The weakened copy already carries its losses, so it is not passed over for them again.
        if (t.substituted)
            break;
        excluded = uint8_t(excluded | t.enemy->sideBit);
        // An enemy expected to fall anyway makes way for the next one.
        if (!(roughDamage[t.enemy->side & 1][t.enemy->sideIndex % kMaxUnitsPerSide] > float(t.enemy->men)))
            break;
    }
    return last;
}

// Divides the board into areas whose hexes are open to the same movers and shooters, so that one
// threat search per area fits all its hexes.
std::vector<TacticalNode> TacticalAI::buildNodes(uint8_t side)
{
    // Starts with one node over all 64 bits and no units. merge only splits and extends, so the
    // nodes stay disjoint and together still cover every bit.
    std::vector<TacticalNode> list{TacticalNode{~uint64_t(0), 0, 0, {}}};
    auto merge = [&list](TacticalNode added) {
        std::vector<TacticalNode> split;
        for (TacticalNode& existing : list) {
            if (!added.hexMask)
                break;
            const uint64_t common = existing.hexMask & added.hexMask;
            if (!common)
                continue;
            // An area wholly inside the new mask just gains the unit bits. Otherwise it is cut in
            // two: 1111 met by 0110 becomes 1001 with the old units and 0110 with both sets.
            if (common == existing.hexMask) {
                existing.moveUnits |= added.moveUnits;
                existing.rangedUnits |= added.rangedUnits;
            } else {
                split.push_back(TacticalNode{common, uint8_t(existing.rangedUnits | added.rangedUnits),
                                             uint8_t(existing.moveUnits | added.moveUnits), {}});
                existing.hexMask &= ~common;
            }
            // Removes the part already handled, so what remains can only meet other nodes.
            added.hexMask &= ~common;
        }
        // The new pieces wait until the loop is over, since growing the list inside it would
        // invalidate the references in use.
        for (TacticalNode& node : split)
            list.push_back(std::move(node));
    };
    for (BattleUnit* unit : livingUnits(side)) {
        merge(TacticalNode{board.reachableHexes(*unit->hex, unit->movement, unit, false, nullptr, true, true), 0,
                           unit->sideBit, {}});
        if (unit->rangedAttack > 0 && unit->ammunition > 0)
            merge(TacticalNode{board.reachableHexes(*unit->hex, unit->rangeAt(kTerrainOwnHex), unit, true, nullptr,
                                                    true, false),
                               unit->sideBit, 0, {}});
    }
    return list;
}

// Hands out the other side's units as attackers on the opponent's, each used at most once, and
// adds up the damage both ways. It reads the nodes, which must be those of the attacking side.
void TacticalAI::computeRoughDamage(uint8_t opponent)
{
    for (auto& row : roughDamage)
        row.fill(0.0f);
    const uint8_t other = uint8_t(!opponent);
    uint8_t excluded = 0;
    // Each round gives every living target at most one attacker. With two targets and three
    // attackers the third can strike in the second round. Each hit excludes a unit, so the rounds
    // run out.
    for (bool found = true; found;) {
        found = false;
        for (BattleUnit* v : livingUnits(opponent)) {
            const Threat t = worstThreat(*v, nodeOf(*v->hex), excluded, nullptr, avgMen);
            if (!t.enemy)
                continue;
            found = true;
            roughDamage[opponent][v->sideIndex % kMaxUnitsPerSide] += kRoughHitChance * float(t.hitValue);
            // The attacker suffers a reply in melee, or when the target can shoot back.
            if (!t.ranged || canShootAt(*v, *t.enemy))
                roughDamage[other][t.enemy->sideIndex % kMaxUnitsPerSide] += kRoughHitChance * float(t.replyValue);
            excluded = uint8_t(excluded | t.enemy->sideBit);
        }
    }
}

// Wakes the AI after an order or at the start of its turn. If the last order used up the actions,
// the turn ends here.
void TacticalAI::beginTurn()
{
    active_ = true;
    if (turnFinished) {
        // Cleared before the callback, so a call back into beginTurn from there does not end the
        // turn twice.
        turnFinished = false;
        endTurn();
    }
}

void TacticalAI::endTurn()
{
    if (endsTurn)
        endsTurn();
}

// Does one stage and moves on, which spreads a decision over several calls. The stages depend on
// each other's results and have to run in this order.
void TacticalAI::step()
{
    if (!active_)
        return;
    const uint8_t opponent = uint8_t(!side_);
    switch (stepIndex_) {
    case 1:
        // Allows one order per unit alive at the start of the turn. Later decisions resume at
        // stage 2 and do not count again.
        actionsLeft = int(livingUnits(side_).size());
        if (actionsLeft == 0) {
            endTurn();
            return;
        }
        break;
    case 2:
        reachKnown = 0;
        // Built from the AI's own units, because the next stage rates their attacks on the
        // opponent.
        nodes = buildNodes(side_);
        break;
    case 3:
        computeRoughDamage(opponent);
        break;
    case 4: {
        float men = 0.0f;
        int count = 0;
        for (uint8_t s : {uint8_t(0), uint8_t(1)})
            for (BattleUnit* unit : livingUnits(s)) {
                men += float(unit->men);
                ++count;
            }
        if (count > 0)
            avgMen = men / float(count);
        break;
    }
    case 5: {
        float men = 0.0f;
        int count = 0;
        for (uint8_t s : {uint8_t(0), uint8_t(1)})
            for (BattleUnit* unit : livingUnits(s)) {
                // Averages only the units expected to survive: 8 men with a damage of 3 count as
                // 5, while 4 men with a damage of 5 drop out of both the sum and the count.
                const float left = float(unit->men) - roughDamage[s][unit->sideIndex % kMaxUnitsPerSide];
                if (left > 0.0f) {
                    men += left;
                    ++count;
                }
            }
        avgNextMen = count > 0 ? men / float(count) : avgMen;
        break;
    }
    case 6:
        // Switches to the opponent's units: from here on the threats are those against the AI's
        // own side.
        nodes = buildNodes(opponent);
        break;
    case 7:
        for (TacticalNode& node : nodes) {
            node.hexes.clear();
            // Cuts the mask to the bits of real hexes, then peels off the lowest set bit each
            // time: 0110 yields 0010, then 0100.
            for (uint64_t mask = node.hexMask & ((uint64_t(1) << BattleBoard::kHexes) - 1); mask; mask &= mask - 1)
                if (BattleHex* hex = board.hexOfBit(mask & -mask))
                    node.hexes.push_back(hex);
        }
        // The sums build up enemy by enemy, so old ones have to go first. A smaller sum means
        // closer to the enemy as a whole.
        board.clearDistanceSums();
        for (BattleUnit* enemy : livingUnits(opponent))
            board.addDistancesFrom(*enemy->hex, false);
        break;
    case 8:
        candidates.clear();
        for (BattleUnit* unit : livingUnits(side_)) {
            if (unit->spent)
                continue;
            addMoves(*unit);
            addAttacks(*unit);
        }
        break;
    // Returns without advancing, because chooseAndGive sets the next stage itself.
    default:
        chooseAndGive();
        return;
    }
    ++stepIndex_;
}

// Offers staying put and, for each area within reach, the best hex that brings the unit closer to
// the enemy.
void TacticalAI::addMoves(BattleUnit& unit)
{
    const uint64_t reach = moveReach(unit);
    // Guarantees a candidate for each unit that can still act. Its level of 255 makes any closer
    // move preferable.
    candidates.push_back(TacticalCandidate{FLT_MIN, 255, &unit, TacticalCandidate::Move, unit.hex, nullptr});
    for (const TacticalNode& node : nodes) {
        if (!(node.hexMask & reach))
            continue;
        BattleUnit copy;
        copy.copyFrom(unit);
        BattleHex* hex = chooseMoveHex(copy, unit, node);
        if (!hex)
            continue;
        standAt(copy, hex);
        // The worst follow-up attack there, counted against the move. A negative threat means the
        // attacker would come off worse, and it is rescaled before the sign is turned.
        float t = followUpThreat(copy, node, 0, nullptr).score;
        if (t < 0.0f)
            t *= kNegativeRiskFactor;
        candidates.push_back(TacticalCandidate{-t, hex->distanceSum, &unit, TacticalCandidate::Move, hex, nullptr});
    }
}

// Tries the copy on each hex and puts it back at the end. Returns null if no hex of the node
// qualifies.
BattleHex* TacticalAI::chooseMoveHex(BattleUnit& copy, const BattleUnit& unit, const TacticalNode& node)
{
    const uint64_t reach = moveReach(unit);
    const int start = unit.hex->distanceSum;
    float best = FLT_MAX;
    BattleHex* winner = nullptr;
    bool winnerMelee = false;
    for (BattleHex* h : node.hexes) {
        if (!(reach & BattleBoard::bitOfHex(*h)))
            continue;
        if (!((!h->unit && copy.moveCost(h->battleTerrain()) != 255) || h == unit.hex))
            continue;
        // Only hexes closer to the enemy than the unit's own compete.
        if (h->distanceSum >= start)
            continue;
        standAt(copy, h);
        const Threat t = worstThreat(copy, node, 0, nullptr, avgNextMen);
        // A hex wins with a lower threat, with a threat slightly above the best if it is closer to
        // the enemy, or at equal threat if it faces a shot instead of melee. The second rule can
        // raise best, so the order of the hexes matters.
        const bool wins = t.score < best ||
                          (winner && h->distanceSum < winner->distanceSum && t.score < best + kCloserHexMargin) ||
                          (t.score == best && winnerMelee && t.enemy && t.ranged);
        if (wins) {
            best = t.score;
            winner = h;
            winnerMelee = t.enemy && !t.ranged;
        }
    }
    standAt(copy, unit.hex);
    return winner;
}

// Picks the hex next to the target from which the exchange, less the threat that follows, is worth
// most. The unit's own hex counts as free. Returns null if none can be used.
BattleHex* TacticalAI::chooseAttackHex(BattleUnit& attacker, const BattleUnit& unit, const BattleUnit& target,
                                       const TacticalNode& node)
{
    const uint64_t reach = moveReach(unit);
    BattleHex* chosen = nullptr;
    float bestNet = 0.0f;
    bool chosenMelee = false;
    for (BattleHex* h : board.neighbours(*target.hex)) {
        if (!h || !(node.hexMask & BattleBoard::bitOfHex(*h)) || !(reach & BattleBoard::bitOfHex(*h)))
            continue;
        if (h->unit && h != unit.hex)
            continue;
        standAt(attacker, h);
        const Threat t = worstThreat(attacker, node, 0, nullptr, avgNextMen);
        float threat = t.score;
        if (threat < 0.0f)
            threat *= kNegativeRiskFactor;
        const float net = combinedScore(attacker, target, false, avgMen) - threat;
        // The largest net wins; at equal net a hex threatened by a shot beats one threatened in
        // melee.
        const bool meleeThreat = t.enemy && !t.ranged;
        if (!chosen || net > bestNet || (net == bestNet && chosenMelee && t.enemy && t.ranged)) {
            chosen = h;
            bestNet = net;
            chosenMelee = meleeThreat;
        }
    }
    standAt(attacker, unit.hex);
    return chosen;
}

// Scores an attack as its gain minus the risk of the enemy's next attack. It works on copies, so
// the real units keep their men and ammunition. Only a melee attack without a usable hex gives no
// score.
std::optional<float> TacticalAI::evaluateAttack(BattleUnit& unit, BattleUnit& target, const TacticalNode& node,
                                                bool ranged, BattleHex** from)
{
    BattleUnit cu;
    cu.copyFrom(unit);
    BattleUnit ce;
    ce.copyFrom(target);
    if (!ranged) {
        BattleHex* hex = chooseAttackHex(cu, unit, ce, node);
        if (!hex)
            return std::nullopt;
        standAt(cu, hex);
    }
    *from = cu.hex;
    // Measured before the copies lose men or ammunition, as the exchange starts at full strength.
    const float gain = combinedScore(cu, ce, ranged, avgMen);
    if (ranged)
        cu.useAmmunition();
    const int nab = hitValue(cu, ce, ranged);
    const float pk = killProbability(nab, ce.men);
    float risk = 0.0f;
    // If the target dies it cannot strike again, so its bit is excluded and only the others
    // threaten.
    if (pk > 0.0f)
        risk = pk * followUpThreat(cu, node, target.sideBit, nullptr).score;
    ce.takeFractionalLosses(expectedSurvivorLosses(nab, ce.men));
    float pc = 0.0f;
    if (!ranged || canShootAt(ce, cu)) {
        const int nba = hitValue(ce, cu, ranged);
        cu.takeFractionalLosses(expectedSurvivorLosses(nba, cu.men));
        pc = killProbability(nba, cu.men);
        if (ranged)
            ce.useAmmunition();
    }
    // If both survive, the weakened target may attack too, which is why it stands in for the real
    // one.
    const Substitute sub{&target, &ce};
    // Weighted by the chance that both live: with pk = 0.5 and pc = 0.2 this is 0.4.
    risk += (1.0f - pk) * (1.0f - pc) * followUpThreat(cu, node, 0, &sub).score;
    if (risk < 0.0f)
        risk *= kNegativeRiskFactor;
    float score = gain - risk;
    // Given once, however many friendly shooters stand next to the target.
    for (BattleHex* n : board.neighbours(*target.hex))
        if (n && n->unit && n->unit->side == side_ && n->unit->men > 0 && n->unit->ammunition > 0) {
            score += kShooterSupportBonus;
            break;
        }
    // Softens a losing attack that carries risk: -4 becomes -2.
    if (score < 0.0f && risk != 0.0f)
        score *= 0.5f;
    return score;
}

// Adds one melee candidate for each area touching the enemy, since the threat afterwards differs
// by area, and one shot from where the unit stands.
void TacticalAI::addAttacks(BattleUnit& unit)
{
    const uint64_t reach = moveReach(unit);
    for (BattleUnit* enemy : livingUnits(uint8_t(!side_))) {
        uint64_t around = 0;
        for (BattleHex* n : board.neighbours(*enemy->hex))
            if (n)
                around |= BattleBoard::bitOfHex(*n);
        const uint64_t open = around & reach;
        if (open)
            for (const TacticalNode& node : nodes) {
                if (!(node.hexMask & open))
                    continue;
                BattleHex* from = nullptr;
                if (const std::optional<float> score = evaluateAttack(unit, *enemy, node, false, &from))
                    candidates.push_back(
                        TacticalCandidate{*score, 0, &unit, TacticalCandidate::MoveAndAttack, from, enemy});
            }
        if (canShootAt(unit, *enemy)) {
            BattleHex* from = nullptr;
            if (const std::optional<float> score = evaluateAttack(unit, *enemy, nodeOf(*unit.hex), true, &from))
                candidates.push_back(TacticalCandidate{*score, 0, &unit, TacticalCandidate::Shoot, unit.hex, enemy});
        }
    }
}

// Picks one candidate, prepares the next stage and gives the order.
void TacticalAI::chooseAndGive()
{
    // Stops step from planning on while the order runs; beginTurn sets it again.
    active_ = false;
    if (candidates.empty()) {
        // Nothing left to order (no unit of the side can act): the turn ends here.
        stepIndex_ = 1;
        actionsLeft = 0;
        active_ = true;
        endTurn();
        return;
    }
    const TacticalCandidate* chosen = nullptr;
    // Any attack or shot comes before any move, even with a negative score. On a tie the earlier
    // one stays.
    for (const TacticalCandidate& c : candidates)
        if (c.kind != TacticalCandidate::Move && (!chosen || c.score > chosen->score))
            chosen = &c;
    if (!chosen) {
        chosen = &candidates.front();
        // Moves compete by level alone, the distance sum of the target hex. The first candidate is
        // a unit staying put at 255, so any real advance replaces it.
        for (const TacticalCandidate& c : candidates)
            if (c.level <= c.unit->hex->distanceSum && c.level < chosen->level)
                chosen = &c;
    }
    // Copied before the list is cleared, because chosen points into it.
    lastAction_ = *chosen;
    candidates.clear();
    // The bookkeeping comes before the order: an order that ends at once resumes the AI from
    // inside it.
    if (--actionsLeft <= 0) {
        actionsLeft = 0;
        stepIndex_ = 1;
        turnFinished = true;
    } else {
        stepIndex_ = 2;
    }
    const TacticalCandidate& c = lastAction_;
    BattleHex& from = *c.unit->hex;
    if (log) {
        char line[96];
        std::snprintf(line, sizeof line, "%d: unit %d %s (%d,%d)->(%d,%d)", int(side_), int(c.unit->sideIndex),
                      c.kind == TacticalCandidate::Move ? "moves" : c.kind == TacticalCandidate::Shoot ? "shoots" : "attacks",
                      int(from.row), int(from.column), int(c.hex->row), int(c.hex->column));
        *log += line;
        if (c.target) {
            std::snprintf(line, sizeof line, " at %d (%d,%d)", int(c.target->sideIndex), int(c.target->hex->row),
                          int(c.target->hex->column));
            *log += line;
        }
        *log += '\n';
    }
    switch (c.kind) {
    case TacticalCandidate::MoveAndAttack:
        board.orders().aiMoveAndAttack(from, *c.hex, *c.target->hex, this);
        break;
    case TacticalCandidate::Shoot:
        board.orders().aiShoot(from, *c.target->hex, this);
        break;
    default:
        board.orders().aiMove(from, *c.hex, this);
        break;
    }
}
