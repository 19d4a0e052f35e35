// The save slot's header record.
#include "game/saves/GameSaveParams.h"

#include "game/world/ArmiesManager.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"

#include <algorithm>

namespace {

constexpr unsigned kArmyCountBits = 7;
constexpr unsigned kIdBits = 4;
constexpr unsigned kGoldBits = 15;
constexpr unsigned kCodeBits = 2;

}  // namespace

bool GameSaveParams::decode(const uint8_t* bytes, size_t size, uint8_t playerCount, Record& record)
{
    if (size < kRecordSize)
        return false;
    BitReader in(bytes, kRecordSize);
    record.armyCount = uint8_t(in.read(kArmyCountBits));
    record.firstPlayerId = uint8_t(in.read(kIdBits));
    record.secondPlayerId = uint8_t(in.read(kIdBits));
    record.savedByFirst = in.readFlag();
    record.players.assign(playerCount, PlayerEntry{});
    for (PlayerEntry& entry : record.players) {
        entry.gold = uint16_t(in.read(kGoldBits));
        entry.citiesCode = uint8_t(in.read(kCodeBits));
        entry.armiesCode = uint8_t(in.read(kCodeBits));
    }
    return !in.failed();
}

bool GameSaveParams::isValid(const Record& record, uint8_t playerCount)
{
    return record.armyCount <= ArmiesManager::kMaxArmies && record.firstPlayerId < playerCount &&
           record.secondPlayerId < playerCount;
}

std::vector<uint8_t> GameSaveParams::record() const
{
    const PlayersManager& players = services_.players;
    const std::vector<Player*>& humans = players.humanPlayers();
    size_t armies = services_.armies.allArmies().size();
    RecordWriter out(kRecordSize);
    if ((humans.empty() && !allowNoHumans_) || armies > ArmiesManager::kMaxArmies) {
        return {};
    }
    const Player* first = humans.empty() ? nullptr : humans.front();
    const Player* second = humans.empty() ? nullptr : humans.back();
    bool twoHumans = first != second;
    out.write(uint32_t(armies), kArmyCountBits);
    out.write(first ? first->id() : 0u, kIdBits);
    out.write(second ? second->id() : 0u, kIdBits);
    out.write(first && first->id() == firstPlayerId_, 1);
    for (uint8_t id = 0; id < players.playerCount(); ++id) {
        const Player* p = players.playerById(GameData::PlayerId(id));
        out.write(std::min(p->gold(), kMaxSavedGold), kGoldBits);
        uint32_t cities = first ? (p->revealsCitiesTo(first) ? 1 : 0) | (twoHumans && p->revealsCitiesTo(second) ? 2 : 0) : 0;
        uint32_t armiesCode =
            first ? (p->revealsArmiesTo(first) ? 1 : 0) | (twoHumans && p->revealsArmiesTo(second) ? 2 : 0) : 0;
        out.write(cities, kCodeBits);
        out.write(armiesCode, kCodeBits);
    }
    return out.finish();
}

bool GameSaveParams::read(std::vector<uint8_t> buffer)
{
    const PlayersManager& players = services_.players;
    Record record;
    if (!decode(buffer.data(), buffer.size(), players.playerCount(), record) ||
        !isValid(record, players.playerCount()))
        return false;
    armyCount_ = record.armyCount;
    firstPlayerId_ = record.firstPlayerId;
    secondPlayerId_ = record.secondPlayerId;
    savedByFirst_ = record.savedByFirst;
    gold_.clear();
    Player* first = players.playerById(GameData::PlayerId(firstPlayerId_));
    Player* second = players.playerById(GameData::PlayerId(secondPlayerId_));
    for (uint8_t id = 0; id < record.players.size(); ++id) {
        Player* p = players.playerById(GameData::PlayerId(id));
        const PlayerEntry& entry = record.players[id];
        gold_.push_back(entry.gold);
        p->setGold(entry.gold);
        if (entry.citiesCode & 1)
            p->revealCitiesTo(first);
        if (entry.citiesCode & 2)
            p->revealCitiesTo(second);
        if (entry.armiesCode & 1)
            p->revealArmiesTo(first);
        if (entry.armiesCode & 2)
            p->revealArmiesTo(second);
    }
    return true;
}

void GameSaveParams::reapplyGold() const
{
    for (uint8_t id = 0; id < gold_.size(); ++id)
        if (Player* p = services_.players.playerById(GameData::PlayerId(id)))
            p->setGold(gold_[id]);
}
