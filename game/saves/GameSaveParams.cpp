// The save slot's header record.
#include "game/saves/GameSaveParams.h"

#include "game/world/ArmiesManager.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"

#include <algorithm>

// Packs the army count, the two human ids and each player's gold and reveal codes into the header
// record, and unpacks them again. record() gathers the values from the live registries and encodes
// them; read() decodes and checks a buffer, then keeps its values and applies them to the players.
// reapplyGold() depends on the gold kept by the last successful read().
bool GameSaveParams::decode(const uint8_t* bytes, size_t size, uint8_t playerCount, Record& record)
{
    // The bytes carry no player count, so the entries must be sized before the fields are read
    // into them.
    record.players.assign(playerCount, PlayerEntry{});
    return BitRecord::read(bytes, size, kRecordSize, record);
}

std::vector<uint8_t> GameSaveParams::encode(const Record& record)
{
    return BitRecord::write(record, kRecordSize);
}

bool GameSaveParams::isValid(const Record& record, uint8_t playerCount)
{
    // Ids count from 0: with 4 players, 3 passes and 4 is refused.
    return record.firstPlayerId < playerCount && record.secondPlayerId < playerCount &&
           BitRecord::fault(record).empty();
}

std::vector<size_t> GameSaveParams::goldBits(uint8_t playerCount)
{
    // Default values will do, since only the number of entries matters here.
    Record record;
    record.players.resize(playerCount);
    std::vector<size_t> bits;
    for (const BitRecord::Placed& placed : BitRecord::layout(record))
        if (placed.field.name == kGold.name)
            bits.push_back(placed.from);
    return bits;
}

std::vector<uint8_t> GameSaveParams::record() const
{
    const PlayersManager& players = services_.players;
    const std::vector<Player*>& humans = players.humanPlayers();
    const size_t armies = services_.armies.allArmies().size();
    if ((humans.empty() && !allowNoHumans_) || armies > ArmiesManager::kMaxArmies)
        return {};
    const Player* first = humans.empty() ? nullptr : humans.front();
    const Player* second = humans.empty() ? nullptr : humans.back();
    // A lone human is both front and back, so the pointers match; with no humans both are null.
    const bool twoHumans = first != second;
    Record record;
    record.armyCount = uint8_t(armies);
    record.firstPlayerId = first ? first->id() : 0;
    record.secondPlayerId = second ? second->id() : 0;
    // Here firstPlayerId_ must still be the saving player's id from the constructor; read()
    // overwrites it with the first human's.
    record.savedByFirst = first && first->id() == firstPlayerId_;
    for (uint8_t id = 0; id < players.playerCount(); ++id) {
        const Player* p = players.playerById(GameData::PlayerId(id));
        // Bit 1 stands for the first human and bit 2 for the second: revealed to both gives 3, and
        // a lone human never sets bit 2.
        auto code = [&](bool (Player::*reveals)(const Player*) const) {
            return uint8_t(first ? ((p->*reveals)(first) ? 1 : 0) | (twoHumans && (p->*reveals)(second) ? 2 : 0) : 0);
        };
        // Gold of 40000 is saved as 32767.
        record.players.push_back(
            {std::min(p->gold(), kMaxSavedGold), code(&Player::revealsCitiesTo), code(&Player::revealsArmiesTo)});
    }
    return encode(record);
}

bool GameSaveParams::read(std::vector<uint8_t> buffer)
{
    const PlayersManager& players = services_.players;
    Record record;
    // Checked before anything is assigned, so a refused header leaves the players and the kept
    // values as they were.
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
        // A clear bit takes no existing reveal back.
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
    // Before any successful read the list is empty and nothing changes.
    for (uint8_t id = 0; id < gold_.size(); ++id)
        if (Player* p = services_.players.playerById(GameData::PlayerId(id)))
            p->setGold(gold_[id]);
}
