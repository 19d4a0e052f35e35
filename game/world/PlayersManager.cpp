// The player registry.
#include "game/world/PlayersManager.h"
#include "game/world/Quantity.h"

#include "engine/platform/LogSink.h"
#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TextsManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/Player.h"
#include "game/world/TurnListener.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps the nations of a campaign, sorts them into human and computer players, and works out turn
// order and upkeep. players_ owns the objects and a player's id is its index there; the other
// lists hold plain pointers to them. A player joins through addPlayer() as a computer player, and
// makeHuman() moves it over to the humans. The round questions build on isAlive() and
// nextLivingPlayer(). computeFinances() stores the record that financeReportText() reads, so it
// has to run first.
constexpr float kBuildingUpkeepRate = 0.05f;
constexpr float kArmyUpkeepRate = 0.2f;
constexpr float kGarrisonUpkeepRate = 0.07f;
constexpr size_t kMessageSize = 256;

// A quantity times a single-precision factor, the product taken exactly and truncated.
uint16_t truncMul(uint32_t quantity, float factor)
{
    // Only the low 16 bits are kept: 130 at 0.05 gives 6, while a product of 65546 would come out
    // as 10.
    return uint16_t(truncatedProduct(quantity, factor) & 0xFFFF);
}

}  // namespace

TribeColour tribeColour(int id)
{
    static const TribeColour kColours[16] = {
        {56, 101, 182, 127}, {226, 71, 71, 127},  {207, 182, 1, 127},  {86, 253, 77, 127},
        {45, 132, 49, 127},  {125, 115, 1, 127},  {116, 94, 73, 127},  {194, 83, 1, 127},
        {1, 155, 150, 127},  {97, 97, 97, 127},   {61, 61, 61, 127},   {175, 84, 44, 127},
        {121, 66, 32, 127},  {95, 56, 134, 127},  {2, 144, 120, 127},  {77, 114, 70, 127},
    };
    // An id outside 0 to 15 gets white, with 255 as its fourth value where the table has 127.
    return id >= 0 && id < 16 ? kColours[id] : TribeColour{255, 255, 255, 255};
}

PlayersManager::PlayersManager()
{
    players_.reserve(kMaxPlayers);
    computers_.reserve(kMaxPlayers);
    playersWithAI_.reserve(kMaxPlayers);
    computerPlayers_.reserve(kMaxPlayers);
    humans_.reserve(2);
}

PlayersManager::~PlayersManager()
{
    WorldServices::forgetHeldContexts();
    clear();
}

// Returns null and adds nothing when the tribe key is taken, the registry is full, or the maker
// fails to deliver both a player and its computer.
Player* PlayersManager::addPlayer(int tribeKey, bool playable)
{
    if (playerByKey(GameData::TribeKey(tribeKey)) || players_.size() >= kMaxPlayers)
        return nullptr;
    // The id is the index the player is about to get, and playerById() relies on that. Players
    // must therefore only be appended, and never erased singly or reordered.
    const GameData::PlayerId id(uint8_t(players_.size()));
    const GameData::TribeKey key(tribeKey);
    ComputerPlayer made;
    if (maker_) {
        made = maker_(id, key);
        if (!made.player || !made.computer)
            return nullptr;
    } else {
        made.player = std::make_unique<Player>(id, key, services());
    }
    // Taken before the move below empties made.player.
    Player* added = made.player.get();
    // Every new player starts here, even one without an AI; makeHuman() takes it out again.
    computerPlayers_.push_back(added);
    players_.push_back(std::move(made.player));
    playable_.push_back(playable);
    if (made.computer) {
        // computers_ and playersWithAI_ run in parallel: entry i of one belongs to entry i of the
        // other, so they must change together.
        computers_.push_back(made.computer);
        playersWithAI_.push_back(added);
    }
    return added;
}

void PlayersManager::makeHuman(Player* player)
{
    // humanIndexOf() gives the list's size for a player not in it, so a smaller index means the
    // player is human already. A null or unregistered player and a third human are ignored too.
    if (!player || playerById(player->id()) != player || humanIndexOf(player) < humans_.size() ||
        humans_.size() >= 2)
        return;
    removeAIPlayer(player);
    humans_.push_back(player);
}

void PlayersManager::clear()
{
    // The lists of plain pointers go before players_, which destroys the objects. The listener is
    // dropped as well and has to be set again, while maker_ stays.
    humans_.clear();
    computers_.clear();
    playersWithAI_.clear();
    computerPlayers_.clear();
    playable_.clear();
    players_.clear();
    finances_.clear();
    listener_ = nullptr;
    roundOpener_ = 0;
    noticeRaised_ = false;
}

// Takes the player out of the computer lists only; it remains registered in players_.
void PlayersManager::removeAIPlayer(Player* player)
{
    if (!player)
        return;
    const uint8_t id = player->id();
    std::erase_if(computerPlayers_, [id](const Player* listed) { return listed->id() == id; });
    // Runs backwards so that an erase does not shift entries still to be visited.
    for (size_t i = playersWithAI_.size(); i-- > 0;)
        if (playersWithAI_[i]->id() == id) {
            computers_.erase(computers_.begin() + long(i));
            playersWithAI_.erase(playersWithAI_.begin() + long(i));
        }
}

AIPlayer* PlayersManager::findAIPlayer(const Player* player) const
{
    return player ? aiPlayerById(player->id()) : nullptr;
}

// True when the order names each registered player exactly once, or is empty. With three players,
// 2, 0, 1 passes and 2, 2, 1 fails. The list is taken by value because it gets sorted; sorting by
// address is enough, since both lists are sorted the same way.
bool PlayersManager::isOrderOfAllPlayers(std::vector<Player*> order) const
{
    if (order.empty())
        return true;
    std::vector<Player*> expected;
    for (uint8_t id = 0; id < playerCount(); ++id)
        expected.push_back(playerById(GameData::PlayerId(id)));
    std::sort(order.begin(), order.end());
    std::sort(expected.begin(), expected.end());
    return order == expected;
}

Player* PlayersManager::playerById(GameData::PlayerId id) const
{
    return id < players_.size() ? players_[id].get() : nullptr;
}

Player* PlayersManager::playerByKey(GameData::TribeKey tribeKey) const
{
    for (const auto& p : players_)
        if (p->tribeKey() == tribeKey)
            return p.get();
    return nullptr;
}

GameData::PlayerId PlayersManager::idOfKey(GameData::TribeKey tribeKey) const
{
    const Player* p = playerByKey(tribeKey);
    return p ? p->id() : GameData::PlayerId(kNone);
}

uint8_t PlayersManager::armySideOfKey(int tribeKey) const
{
    const uint8_t id = idOfKey(GameData::TribeKey(tribeKey));
    // Ids below kNeutralSide serve directly as sides; anything else is logged and drawn as
    // neutral.
    if (id < ArmySpriteProvider::kNeutralSide)
        return id;
    Kestra::Platform::logf(Kestra::Platform::LogStream::Error,
                           "No player has the tribe key %d: its units are drawn from the neutral army atlas\n",
                           tribeKey);
    return ArmySpriteProvider::kNeutralSide;
}

AIPlayer* PlayersManager::aiPlayerById(uint8_t id) const
{
    for (size_t i = 0; i < playersWithAI_.size(); ++i)
        if (playersWithAI_[i]->id() == id)
            return computers_[i];
    return nullptr;
}

Player* PlayersManager::humanAt(uint8_t position) const
{
    return position < humans_.size() ? humans_[position] : nullptr;
}

// A player who is not human gives humans_.size(), unlike humanIndexOfId(), which gives kNone, so
// the two results need different tests.
uint8_t PlayersManager::humanIndexOf(const Player* player) const
{
    auto it = std::find(humans_.begin(), humans_.end(), player);
    return uint8_t(it - humans_.begin());
}

uint8_t PlayersManager::humanIndexOfId(uint8_t id) const
{
    for (size_t i = 0; i < humans_.size(); ++i)
        if (humans_[i]->id() == id)
            return uint8_t(i);
    return kNone;
}

bool PlayersManager::isHumanKey(GameData::TribeKey tribeKey) const
{
    return std::any_of(humans_.begin(), humans_.end(),
                       [&](const Player* p) { return p->tribeKey() == tribeKey; });
}

std::vector<Player*> PlayersManager::playablePlayers() const
{
    std::vector<Player*> list;
    for (size_t i = 0; i < players_.size(); ++i)
        if (playable_[i])
            list.push_back(players_[i].get());
    return list;
}

// One city or one field army is enough to stay alive.
bool PlayersManager::isAlive(const Player* player) const
{
    return player && (!player->cities().empty() || !player->armies().empty());
}

bool PlayersManager::hasCitiesButNoArmies(const Player* player) const
{
    return player && !player->cities().empty() && player->armies().empty();
}

uint8_t PlayersManager::livingHumanCount() const
{
    return uint8_t(std::count_if(humans_.begin(), humans_.end(), [&](const Player* p) { return isAlive(p); }));
}

uint8_t PlayersManager::livingAICount() const
{
    return uint8_t(std::count_if(computerPlayers_.begin(), computerPlayers_.end(),
                                 [&](const Player* p) { return isAlive(p); }));
}

uint8_t PlayersManager::countCitiesOnlyPlayers() const
{
    return uint8_t(std::count_if(players_.begin(), players_.end(),
                                 [&](const auto& p) { return hasCitiesButNoArmies(p.get()); }));
}

Player* PlayersManager::nextLivingPlayer(const Player* player) const
{
    if (players_.empty())
        return nullptr;
    // A null or unregistered player gives the first player, without asking whether that one is
    // alive.
    if (!player || playerById(player->id()) != player)
        return players_.front().get();
    const size_t count = players_.size();
    // Tries each other player once, wrapping at the end: with four players and id 2 the order is
    // 3, 0, 1.
    for (size_t step = 1; step < count; ++step) {
        Player* next = players_[(player->id() + step) % count].get();
        if (isAlive(next))
            return next;
    }
    // With no other player alive the given one comes back, even if it is dead itself.
    return playerById(player->id());
}

void PlayersManager::setRoundStartPlayer(const Player* player)
{
    if (player && playerById(player->id()) == player)
        roundOpener_ = player->id();
}

// The stored opener may have died since it was set; its role then passes to the next living
// player. If player 1 opened and is dead while 2 lives, 2 opens the round.
bool PlayersManager::opensRound(const Player* player) const
{
    if (!player)
        return false;
    const Player* opener = playerById(GameData::PlayerId(roundOpener_));
    if (!opener)
        opener = playerById(GameData::PlayerId(0));
    if (opener && !isAlive(opener))
        opener = nextLivingPlayer(opener);
    return opener && opener->id() == player->id();
}

// Counts the non-human players from the given one up to the round's opener, the given one
// included. With human 0 opening and 1 to 3 played by the computer, starting at 1 gives 3 and
// starting at 0 gives 0.
uint8_t PlayersManager::aiPlayersLeftInRound(const Player* player) const
{
    uint8_t count = 0;
    const Player* current = player;
    // One lap at most: with every player dead the walk never reaches the opener.
    for (size_t step = 0; current && step < players_.size(); ++step) {
        if (opensRound(current))
            break;
        if (!isHumanId(current->id()))
            ++count;
        const Player* next = nextLivingPlayer(current);
        // Stops when nobody else is alive or the walk is back at its start, so no player is
        // counted twice.
        if (next == current || next == player)
            break;
        current = next;
    }
    return count;
}

void PlayersManager::checkNothingLeftToDo(const Player* player)
{
    if (!listener_ || !player)
        return;
    // An army with its whole allowance left has not moved yet; one that spent any part of it
    // counts as done.
    for (const Army* army : player->armies())
        if (army->movementLeft() >= army->movementAllowance())
            return;
    if (!GameModeSettings::instance()->isSandboxMode())
        for (const City* city : player->cities())
            if (!city->hasTask() && !city->isRecentlyCaptured()) {
                // An idle city lowers the flag, so the notice can appear again once every city is
                // busy. An unmoved army returns above without touching it.
                noticeRaised_ = false;
                return;
            }
    if (noticeRaised_)
        return;
    // Set before the call, so a listener that leads back here does not get a second notice.
    noticeRaised_ = true;
    listener_->showAllDoneNotice();
}

float PlayersManager::upkeepDifficultyFactor()
{
    return GameModeSettings::instance()->difficultyLevel() == Difficulty::Easy ? 0.5f : 1.0f;
}

// Human players only; others give 0. `waiting` is added on top of the player's armies, so it must
// not be among them yet or it counts twice.
uint16_t PlayersManager::turnExpenses(const Player* player, const Army* waiting) const
{
    if (!player || !isHumanId(player->id()))
        return 0;
    uint16_t buildings = 0, garrisons = 0, armies = 0;
    if (waiting && waiting->owner() == player->tribeKey())
        armies = waiting->upkeep();
    for (const City* city : player->cities()) {
        buildings = uint16_t(buildings + city->buildingUpkeepBase());
        garrisons = uint16_t(garrisons + city->garrison().upkeep());
    }
    for (const Army* army : player->armies())
        armies = uint16_t(armies + army->upkeep());
    const float f = upkeepDifficultyFactor();
    // Each group is truncated on its own before adding. At factor 1, armies 100, buildings 130 and
    // garrisons 50 give 20 + 6 + 3 = 29, though the exact sum is 30. computeFinances() truncates
    // the same way.
    return uint16_t(truncMul(armies, float(f * kArmyUpkeepRate)) + truncMul(buildings, float(f * kBuildingUpkeepRate)) +
                    truncMul(garrisons, float(f * kGarrisonUpkeepRate)));
}

void PlayersManager::computeFinances(const Player* player)
{
    if (!player)
        return;
    Finances& record = finances_[player->id()];
    // Starts from an empty record, so a repeated call replaces the figures instead of adding to
    // them.
    record = Finances{};
    for (const City* city : player->cities()) {
        record.income = uint16_t(record.income + city->income());
        record.buildingUpkeep = uint16_t(record.buildingUpkeep + city->buildingUpkeepBase());
        record.garrisonUpkeep = uint16_t(record.garrisonUpkeep + city->garrison().upkeep());
    }
    for (const Army* army : player->armies())
        record.armyUpkeep = uint16_t(record.armyUpkeep + army->upkeep());
    const float f = upkeepDifficultyFactor();
    // Until here the upkeep fields held raw sums; they are scaled in place, so this must happen
    // once, after both loops.
    record.armyUpkeep = truncMul(record.armyUpkeep, float(f * kArmyUpkeepRate));
    record.garrisonUpkeep = truncMul(record.garrisonUpkeep, float(f * kGarrisonUpkeepRate));
    record.buildingUpkeep = truncMul(record.buildingUpkeep, float(f * kBuildingUpkeepRate));
}

// Null until computeFinances() has run for this id, and again after clear().
const PlayersManager::Finances* PlayersManager::finances(uint8_t id) const
{
    auto found = finances_.find(id);
    return found == finances_.end() ? nullptr : &found->second;
}

std::wstring PlayersManager::financeReportText(const Player* player) const
{
    const Finances* record = player ? finances(player->id()) : nullptr;
    if (!record)
        return L"";
    const TextsManager* texts = TextsManager::instance();
    wchar_t nation[kMessageSize] = {};
    wchar_t numbers[kMessageSize] = {};
    texts->formatMessage(nation, kMessageSize, TextId::Message::NationTurn, texts->nationName(uint8_t(player->tribeKey())));
    // Field army and garrison upkeep are shown as one number.
    texts->formatMessage(numbers, kMessageSize, TextId::Message::TurnFinances, int(record->income), int(record->buildingUpkeep),
                         int(record->armyUpkeep) + int(record->garrisonUpkeep), record->net());
    std::wstring text = std::wstring(nation) + L"\n" + numbers;
    // A treasury that could not pay: what went unpaid, and that the armies paid for it in men.
    if (const PlayerCities& treasury = services().cities.playerCities(player->tribeKey()); treasury.bankrupt) {
        wchar_t unpaid[kMessageSize] = {};
        texts->formatMessage(unpaid, kMessageSize, TextId::Message::UpkeepUnpaid, int(treasury.unpaid));
        text += L"\n" + std::wstring(unpaid);
    }
    return text;
}
