// The computer players' tests for war, peace and tribute; each draws from the game's generator only where its rule says.
#pragma once
#include <cstdint>

class AIPlayer;
class Player;

bool humanIsWeak(AIPlayer& ai, uint8_t playerId);
bool acceptsPeace(AIPlayer& ai, uint8_t proposerId, bool ignoreCooldown);
// The answer to a proposal: at once yes to a human it offers peace to; an accepted human's
// proposal is noted as a running offer.
bool respondToPeaceProposal(AIPlayer& ai, uint8_t proposerId);
// `cooldown` is this player's war cooldown toward the other.
bool shouldPayTribute(AIPlayer& ai, uint8_t playerId, uint8_t cooldown, uint16_t turnCount);
bool mayAttackPlayer(AIPlayer& ai, uint16_t turnCount, uint8_t playerId);
bool isPotentialEnemy(AIPlayer& ai, uint16_t turnCount, uint8_t playerId);
bool wantsWarWith(AIPlayer& ai, uint16_t turnCount, uint8_t playerId);
// False without human players.
bool chooseWarTarget(AIPlayer& ai, uint16_t turnCount, uint8_t& out);
bool isWarCandidate(AIPlayer& ai, const Player& player);
