// The player registry: at most 16 players in id order, the computer players and the (at most two) humans.
#pragma once
#include "engine/core/Singleton.h"
#include "game/data/Tribes.h"
#include "game/world/Diplomacy.h"
#include "game/world/WorldServices.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AIPlayer;
class Army;
class Player;
class TurnListener;

// A player's colour (battle deployment marks): red, green, blue, alpha.
struct TribeColour {
    uint8_t r, g, b, a;
    bool operator==(const TribeColour&) const = default;
};
// The colours of ids 0 to 15; opaque white for any other.
TribeColour tribeColour(int id);
// The order of hex positions: column first, then row.
inline bool hexPositionLess(uint16_t a, uint16_t b)
{
    if ((a & 0xFF) != (b & 0xFF))
        return (a & 0xFF) < (b & 0xFF);
    return (a >> 8) < (b >> 8);
}

class PlayersManager : public Kestra::Singleton<PlayersManager> {
public:
    static constexpr uint8_t kMaxPlayers = 16;
    static constexpr uint8_t kNone = 255;

    // What the maker of computer players gives: the player the registry owns and the same object
    // as the computer player (its AI part) it lists.
    struct ComputerPlayer {
        std::unique_ptr<Player> player;
        AIPlayer* computer = nullptr;
    };
    using ComputerPlayerMaker = ComputerPlayer (*)(GameData::PlayerId id, GameData::TribeKey tribeKey);
    // The strategic AI registers its maker at the game's start-up (AIManager::observeWorld); it
    // stays for the process, whatever registry is made after. With none registered the registry
    // makes plain players with no AI part, so the world's rules run without the AI.
    static void setComputerPlayerMaker(ComputerPlayerMaker maker) { maker_ = maker; }
    static ComputerPlayerMaker computerPlayerMaker() { return maker_; }

    PlayersManager();
    ~PlayersManager();
    PlayersManager(const PlayersManager&) = delete;
    PlayersManager& operator=(const PlayersManager&) = delete;

    // The registries the manager's rules reach (the players, the cities and the armies).
    const WorldServices& services() const { return services_.get(); }
    // Forgets them (a registry is going); they are named again when next asked.
    void forgetServices() { services_.forget(); }

    // Adds a computer player with the next id, made by the registered maker (a plain player when
    // none is registered); nothing when the key is registered already, the registry is full (ids
    // are saved in 4 bits) or the maker makes nothing. The new player, or null.
    Player* addPlayer(int tribeKey, bool playable);
    // Moves a registered computer player to the human list (at most two humans).
    void makeHuman(Player* player);
    // Deletes every player and empties the lists; the finance records, the turn listener and
    // the round opener go too.
    void clear();
    // Takes a computer player out of the computer list (it stays registered).
    void removeAIPlayer(Player* player);

    uint8_t playerCount() const { return uint8_t(players_.size()); }
    // Null when the id is not below the number of players.
    Player* playerById(GameData::PlayerId id) const;
    // Whether a list holds every registered player once, in any order (an empty list passes).
    bool isOrderOfAllPlayers(std::vector<Player*> order) const;
    Player* playerByKey(GameData::TribeKey tribeKey) const;
    // kNone when no player has the key.
    GameData::PlayerId idOfKey(GameData::TribeKey tribeKey) const;
    // The side the tribe's armies are drawn in (ArmySpriteProvider::setSideA): its player's id; a
    // tribe no player has gets the neutral side (logged).
    uint8_t armySideOfKey(int tribeKey) const;
    AIPlayer* aiPlayerById(uint8_t id) const;
    // The computer player with the player's id, or null.
    AIPlayer* findAIPlayer(const Player* player) const;

    const std::vector<Player*>& humanPlayers() const { return humans_; }
    // The AI parts of the computer players (every one when the AI's maker made them).
    const std::vector<AIPlayer*>& aiPlayers() const { return computers_; }
    // Every computer player in id order: the same players as aiPlayers, in the same order, when
    // the AI's maker made them.
    const std::vector<Player*>& computerPlayers() const { return computerPlayers_; }
    // Null when the position is not below the number of humans.
    Player* humanAt(uint8_t position) const;
    // The player's position in the human list, or the list's length when absent.
    uint8_t humanIndexOf(const Player* player) const;
    // 255 when the id is not a human's.
    uint8_t humanIndexOfId(uint8_t id) const;
    bool isHumanId(uint8_t id) const { return humanIndexOfId(id) != kNone; }
    bool isHumanKey(GameData::TribeKey tribeKey) const;
    bool isAIId(uint8_t id) const { return id < players_.size() && !isHumanId(id); }

    // The players a human may choose, in id order.
    std::vector<Player*> playablePlayers() const;

    // Alive: owns a city or a field army.
    bool isAlive(const Player* player) const;
    bool isAliveById(uint8_t id) const { return isAlive(playerById(GameData::PlayerId(id))); }
    bool isAliveByKey(int tribeKey) const { return isAlive(playerByKey(GameData::TribeKey(tribeKey))); }
    bool hasCitiesButNoArmies(const Player* player) const;
    uint8_t livingHumanCount() const;
    uint8_t livingAICount() const;
    uint8_t countCitiesOnlyPlayers() const;

    // The first living player after p in id order, wrapping; p itself when no other lives; for
    // null (or a player not registered) player 0, alive or not; null without players.
    Player* nextLivingPlayer(const Player* player) const;
    void setRoundStartPlayer(const Player* player);
    uint8_t roundStartPlayer() const { return roundOpener_; }
    // The round opener, or the next living player after it when it is dead, is p.
    bool opensRound(const Player* player) const;
    // The computer players from p on, following the turn order, before the player who opens the
    // round (one lap at most).
    uint8_t aiPlayersLeftInRound(const Player* player) const;

    // The campaign map screen, told once a turn when the human has nothing left to do.
    void setTurnListener(TurnListener* listener) { listener_ = listener; }
    TurnListener* turnListener() const { return listener_; }
    // After each order of the player: no untouched field army and (outside sandbox mode) no idle
    // city that was not just captured gives the notice once until resetTurnNotice.
    void checkNothingLeftToDo(const Player* player);
    void resetTurnNotice() { noticeRaised_ = false; }
    bool isNoticeRaised() const { return noticeRaised_; }

    // The relations between the registry's players: written by the AI, read by the world's rules.
    // clear leaves them: the AI sizes them again when a campaign is set up.
    Diplomacy& diplomacy() { return diplomacy_; }
    const Diplomacy& diplomacy() const { return diplomacy_; }

    // A human's turn finances: income and the three upkeeps (after their rates).
    struct Finances {
        uint16_t income = 0;
        uint16_t buildingUpkeep = 0;
        uint16_t garrisonUpkeep = 0;
        uint16_t armyUpkeep = 0;
        // Income less every upkeep; a deficit is negative.
        int net() const { return int(income) - buildingUpkeep - garrisonUpkeep - armyUpkeep; }
    };
    // 0.5 on easy, else 1.0.
    static float upkeepDifficultyFactor();
    // What a human pays a turn: trunc(A x f x 0.2) + trunc(B x f x 0.05) + trunc(G x f x 0.07),
    // each rate times f formed in single precision; 0 for a computer player. An army of the
    // player's not yet on the map (one waiting to be placed) counts as one of its armies.
    uint16_t turnExpenses(const Player* player, const Army* waiting = nullptr) const;
    // Sets the player's record (kept by its id) from its cities and armies.
    void computeFinances(const Player* player);
    const Finances* finances(uint8_t id) const;
    // The player's record as the finance report says it: the nation (NationTurn), then income,
    // building upkeep, army and garrison upkeep, and the net (TurnFinances); empty without a record.
    // The campaign map shows it on a card (game/campaign/FinanceReport.h).
    std::wstring financeReportText(const Player* player) const;

private:
    std::vector<std::unique_ptr<Player>> players_;
    std::vector<bool> playable_;
    std::vector<AIPlayer*> computers_;
    // The player each of computers_ is, in the same order (the world cannot look inside an AIPlayer).
    std::vector<Player*> playersWithAI_;
    std::vector<Player*> computerPlayers_;
    std::vector<Player*> humans_;
    std::map<uint8_t, Finances> finances_;
    uint8_t roundOpener_ = 0;
    TurnListener* listener_ = nullptr;
    bool noticeRaised_ = false;
    Diplomacy diplomacy_{*this};

    static inline ComputerPlayerMaker maker_ = nullptr;
    HeldWorldServices services_;
};
