// The computer players' tests for war, peace and tribute; each draws from the game's generator only where its rule says.
#pragma once
#include <cstdint>

class AIPlayer;
class Player;

// How a computer player answers peace, and why: the first of its tests that said no, in the order
// it asks them, or the draw.
enum class PeaceAnswer : uint8_t {
    Accepted,
    // The proposer holds three or more cities fewer; or fewer, and the draw said no.
    MuchSmaller,
    Smaller,
    // In a campaign of allies.
    Allies,
    // Its war cooldown toward the proposer runs.
    TooSoon,
    // Its feeling for the proposer is below the floor.
    Hatred,
    // Every test passed, and the draw said no.
    Drawn,
    // One of the two is gone.
    Gone,
};

bool humanIsWeak(AIPlayer& ai, uint8_t playerId);
PeaceAnswer weighPeace(AIPlayer& ai, uint8_t proposerId, bool ignoreCooldown);
bool acceptsPeace(AIPlayer& ai, uint8_t proposerId, bool ignoreCooldown);
// The answer to a proposal: at once yes to a human it offers peace to; an accepted human's
// proposal is noted as a running offer.
PeaceAnswer answerPeaceProposal(AIPlayer& ai, uint8_t proposerId);
bool respondToPeaceProposal(AIPlayer& ai, uint8_t proposerId);
// `cooldown` is this player's war cooldown toward the other.
bool shouldPayTribute(AIPlayer& ai, uint8_t playerId, uint8_t cooldown, uint16_t turnCount);
bool mayAttackPlayer(AIPlayer& ai, uint16_t turnCount, uint8_t playerId);
bool isPotentialEnemy(AIPlayer& ai, uint16_t turnCount, uint8_t playerId);
bool wantsWarWith(AIPlayer& ai, uint16_t turnCount, uint8_t playerId);
// False without human players.
bool chooseWarTarget(AIPlayer& ai, uint16_t turnCount, uint8_t& out);
bool isWarCandidate(AIPlayer& ai, const Player& player);
