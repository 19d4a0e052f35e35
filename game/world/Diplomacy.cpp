// The attitude and war-state tables between nations and the stances read from them.
#include "game/world/Diplomacy.h"

#include "game/framework/GameModeSettings.h"
#include "game/framework/TuningParams.h"
#include "game/world/Army.h"
#include "game/world/PlayersManager.h"

#include <algorithm>

namespace {

// Keeps one attitude and one war state for each unordered pair of players in two flat triangular
// arrays, and derives stances and passage costs from them. pairIndex turns two ids into the slot
// both arrays share, or -1 for a pair without one, which readers turn into 0 or peace and writers
// ignore. resetRelationTables or restore must size the arrays before a pair can be stored.
size_t pairCount(uint8_t players) { return players < 2 ? 0 : size_t(players) * (players - 1) / 2; }

}  // namespace

long Diplomacy::pairIndex(uint8_t a, uint8_t b) const
{
    // Sorting the ids makes (3, 1) and (1, 3) share a slot: 3 * 2 / 2 + 1 = 4.
    uint8_t hi = std::max(a, b), lo = std::min(a, b);
    if (hi == lo || hi >= tablePlayers_)
        return -1;
    return long(hi) * (hi - 1) / 2 + lo;
}

void Diplomacy::resetRelationTables()
{
    tablePlayers_ = players_.playerCount();
    attitudes_.assign(pairCount(tablePlayers_), 0.0f);
    relations_.assign(pairCount(tablePlayers_), Relation::Peace);
}

void Diplomacy::clear()
{
    tablePlayers_ = 0;
    attitudes_.clear();
    relations_.clear();
}

void Diplomacy::restore(uint8_t players, std::vector<float> attitudes, const std::vector<uint8_t>& states)
{
    // Sizes are taken as given: both vectors must hold players * (players - 1) / 2 entries,
    // because pairIndex checks ids against the player count alone.
    tablePlayers_ = players;
    attitudes_ = std::move(attitudes);
    relations_.clear();
    for (uint8_t state : states)
        relations_.push_back(state ? Relation::War : Relation::Peace);
}

float Diplomacy::storedAttitude(uint8_t a, uint8_t b) const
{
    long i = pairIndex(a, b);
    return i < 0 ? 0.0f : attitudes_[size_t(i)];
}

float Diplomacy::attitude(uint8_t a, uint8_t b) const
{
    if (!players_.isAliveById(a) || !players_.isAliveById(b))
        return 0.0f;
    return storedAttitude(a, b);
}

Diplomacy::Relation Diplomacy::relation(uint8_t a, uint8_t b) const
{
    long i = pairIndex(a, b);
    return i < 0 ? Relation::Peace : relations_[size_t(i)];
}

void Diplomacy::setRelation(uint8_t a, uint8_t b, Relation relation)
{
    long i = pairIndex(a, b);
    if (i >= 0)
        relations_[size_t(i)] = relation;
}

uint8_t Diplomacy::stance(uint8_t a, uint8_t b) const
{
    const float threshold = TuningParams::current().stanceThreshold;
    const float value = attitude(a, b);
    // War decides before the attitude does, so a pair at war is hostile even at +100. A value
    // exactly on either threshold is neutral.
    if (atWar(a, b) || value < -threshold)
        return kHostile;
    return value > threshold ? kFriendly : kNeutral;
}

float Diplomacy::hostility(uint8_t a, uint8_t b) const
{
    const float shifted = attitude(a, b) + 100.0f;
    const float share = shifted / 200.0f;
    return 1.0f - share;
}

void Diplomacy::setAttitude(uint8_t a, uint8_t b, float value)
{
    long i = pairIndex(a, b);
    if (i >= 0)
        attitudes_[size_t(i)] = std::clamp(value, -100.0f, 100.0f);
}

void Diplomacy::fillAttitudes(float value) { std::fill(attitudes_.begin(), attitudes_.end(), value); }

void Diplomacy::changeAttitude(uint8_t a, uint8_t b, float delta)
{
    if (GameModeSettings::instance()->isCooperative() && !(players_.isAIId(a) && players_.isAIId(b)))
        return;
    const float sum = storedAttitude(a, b) + delta;
    setAttitude(a, b, sum);
}

uint8_t Diplomacy::passCostThroughArmy(uint8_t cost, uint8_t moverId, const Army* army) const
{
    if (!army)
        return cost;
    const uint8_t ownerId = players_.idOfKey(army->owner());
    // The ids are compared first because a player paired with itself has no table entry and would
    // not read as friendly.
    if (ownerId == moverId || stance(moverId, ownerId) == kFriendly)
        return cost;
    return 255;
}
