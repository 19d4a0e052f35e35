// The relation tables between nations and their save record.
#include "game/ai/AIManager.h"

#include "game/world/Army.h"
#include "game/world/PlayersManager.h"
#include "game/world/StrategicPoint.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

size_t pairCount(uint8_t players) { return players < 2 ? 0 : size_t(players) * (players - 1) / 2; }

}  // namespace

long AIManager::pairIndex(uint8_t a, uint8_t b) const
{
    uint8_t hi = std::max(a, b), lo = std::min(a, b);
    if (hi == lo || hi >= tablePlayers_)
        return -1;
    return long(hi) * (hi - 1) / 2 + lo;
}

void AIManager::resetRelationTables()
{
    tablePlayers_ = PlayersManager::instance()->playerCount();
    attitudes_.assign(pairCount(tablePlayers_), 0.0f);
    relations_.assign(pairCount(tablePlayers_), 0);
}

float AIManager::storedAttitude(uint8_t a, uint8_t b) const
{
    long i = pairIndex(a, b);
    return i < 0 ? 0.0f : attitudes_[size_t(i)];
}

int AIManager::relationState(uint8_t a, uint8_t b) const
{
    long i = pairIndex(a, b);
    return i < 0 ? 0 : relations_[size_t(i)];
}

void AIManager::initRelations()
{
    ++relationInits_;
    const PlayersManager* players = PlayersManager::instance();
    if (tablePlayers_ != players->playerCount())
        resetRelationTables();
    for (uint8_t a = 0; a < tablePlayers_; ++a)
        for (uint8_t b = 0; b < tablePlayers_; ++b)
            if (players->isHumanId(a) && players->isAIId(b))
                setRelationState(a, b, 1);
}

void AIManager::setRelationState(uint8_t a, uint8_t b, int state)
{
    long i = pairIndex(a, b);
    if (i >= 0)
        relations_[size_t(i)] = state;
}

void AIManager::setAttitude(uint8_t a, uint8_t b, float attitude)
{
    long i = pairIndex(a, b);
    if (i >= 0)
        attitudes_[size_t(i)] = std::clamp(attitude, -100.0f, 100.0f);
}

bool AIManager::decode(const uint8_t* bytes, size_t size, uint8_t playerCount, Record& record)
{
    if (size < kRecordSize)
        return false;
    BitReader in(bytes, kRecordSize);
    size_t pairs = pairCount(playerCount);
    record.attitudes.resize(pairs);
    record.states.resize(pairs);
    for (float& attitude : record.attitudes)
        attitude = std::bit_cast<float>(in.read(32));
    for (uint8_t& state : record.states)
        state = uint8_t(in.read(1));
    return !in.failed();
}

bool AIManager::isValid(const Record& record)
{
    return std::all_of(record.attitudes.begin(), record.attitudes.end(),
                       [](float a) { return std::isfinite(a) && a >= -100.0f && a <= 100.0f; });
}

const uint8_t* AIManager::write(uint16_t& length)
{
    uint8_t players = PlayersManager::instance()->playerCount();
    beginWrite(kRecordSize);
    for (uint8_t i = 1; i < players; ++i)
        for (uint8_t k = 0; k < i; ++k)
            writeBits(std::bit_cast<uint32_t>(storedAttitude(i, k)), 32);
    for (uint8_t i = 1; i < players; ++i)
        for (uint8_t k = 0; k < i; ++k)
            writeBits(uint32_t(relationState(i, k) & 1), 1);
    return finishWrite(length);
}

bool AIManager::read(std::vector<uint8_t> buffer)
{
    Record record;
    uint8_t players = PlayersManager::instance()->playerCount();
    if (!decode(buffer.data(), buffer.size(), players, record) || !isValid(record))
        return false;
    setupDone_ = true;
    tablePlayers_ = players;
    attitudes_ = std::move(record.attitudes);
    relations_.assign(record.states.begin(), record.states.end());
    return true;
}

void AIManager::markReady(uint8_t bit)
{
    readyMask_ = uint8_t(readyMask_ | bit);
    if (readyMask_ > 4)
        setWorldIdle(true);
}

void AIManager::setWorldIdle(bool idle)
{
    worldIdle_ = idle;
    if (idle)
        readyMask_ = 0;
}

void AIManager::initForCampaign(HexMap* map, CampaignRules* rules, MapScroller* scroller,
                                const std::vector<StrategicPoint>& points)
{
    hexMap_ = map;
    rules_ = rules;
    scroller_ = scroller;
    pointIndexes_.clear();
    for (size_t i = 0; i < points.size() && i < kNoPoint; ++i)
        pointIndexes_[points[i].position] = uint8_t(i);
    pointCount_ = points.size();
    for (auto& row : stances_)
        row.fill(0);
}

void AIManager::clear()
{
    hexMap_ = nullptr;
    rules_ = nullptr;
    scroller_ = nullptr;
    pointIndexes_.clear();
    pointCount_ = 0;
    for (auto& row : stances_)
        row.fill(0);
    readyMask_ = 0;
    worldIdle_ = false;
    hooks_ = HookCalls{};
    turnSink_ = nullptr;
}

void AIManager::stepAI(AIPlayer* ai)
{
    if (!ai || !worldIdle_)
        return;
    ++aiSteps_;
    if (turnSink_)
        turnSink_->endAITurn();
}

uint8_t AIManager::pointIndex(uint16_t position) const
{
    auto found = pointIndexes_.find(position);
    return found == pointIndexes_.end() ? kNoPoint : found->second;
}

void AIManager::setStance(uint8_t a, uint8_t b, uint8_t stance)
{
    if (a < stances_.size() && b < stances_.size()) {
        stances_[a][b] = stance;
        stances_[b][a] = stance;
    }
}

uint8_t AIManager::stance(uint8_t a, uint8_t b) const
{
    return a < stances_.size() && b < stances_.size() ? stances_[a][b] : 0;
}

uint8_t AIManager::passCostThroughArmy(uint8_t cost, uint8_t moverId, const Army* army) const
{
    if (!army)
        return cost;
    const uint8_t ownerId = PlayersManager::instance()->idOfKey(army->owner());
    if (ownerId == moverId || stance(moverId, ownerId) == kFriends)
        return cost;
    return 255;
}

void AIManager::onArmyPlaced(Army*, const std::vector<uint16_t>& hexes)
{
    ++hooks_.armyPlaced;
    hooks_.lastPlacedHexes = hexes;
}

void AIManager::onCityOwnerChanged(City*, uint8_t oldOwnerId)
{
    ++hooks_.cityOwnerChanged;
    hooks_.lastCityOldOwnerId = oldOwnerId;
}
void AIManager::onArmyCreated(Army*) { ++hooks_.armyCreated; }
void AIManager::onArmyRemoved(Army*) { ++hooks_.armyRemoved; }
void AIManager::onArmyChanged(Army*) { ++hooks_.armyChanged; }
void AIManager::onArmyUnitsChanged(Army*) { ++hooks_.armyUnitsChanged; }
