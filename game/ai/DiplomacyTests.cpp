// War, peace and tribute tests of the computer players.
#include "game/ai/DiplomacyTests.h"

#include "engine/core/GameRandom.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/Evaluation.h"
#include "game/ai/ScenarioAIScript.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TuningParams.h"
#include "game/world/CitiesManager.h"
#include "game/world/PlayersManager.h"

#include <algorithm>
#include <cmath>

namespace {

// Consumes one generator step on every call, even when the outcome is certain: p of 0 gives no, p
// at or above n gives yes. A range of 101 makes 40 mean 40 of 101 values, slightly under 40
// percent. n must not be 0.
bool drawBelow(uint32_t p, uint32_t n) { return Kestra::GameRandom::next() % n < p; }

// floor(x x 100) as a byte, NaN as 0: a damaged value never reaches an undefined conversion.
uint8_t percentByte(float x)
{
    const float scaled = x * 100.0f;
    // Only NaN differs from itself. It has to be caught here because std::clamp would pass it on
    // to the integer conversion.
    if (!(scaled == scaled))
        return 0;
    // The clamp keeps the float within what int can hold before the narrowing: 0.5 gives 50 and
    // 3.0 gives 255. A negative input wraps in the byte, so -0.25 becomes -25 and then 231.
    return uint8_t(int(std::clamp(std::floor(scaled), -128.0f, 255.0f)));
}

size_t cityCount(const PlayersManager& players, uint8_t id)
{
    const Player* player = players.playerById(GameData::PlayerId(id));
    return player ? player->cities().size() : 0;
}

Difficulty difficulty(const AIPlayer& ai) { return ai.services().settings.difficultyLevel(); }

}  // namespace

// Decides by a draw whether a human with few cities is to be spared; Hard says no without drawing.
// Two calls can differ, so a caller should keep the answer if it needs it twice.
bool humanIsWeak(AIPlayer& ai, uint8_t playerId)
{
    const PlayersManager& players = ai.services().players;
    if (difficulty(ai) == Difficulty::Hard)
        return false;
    if (players.livingHumanCount() > 1 && players.isAIId(playerId))
        return false;
    // Asked about a computer player, the test falls back to the first living human. The check
    // above has already refused that case when several humans live.
    const Player* human = players.isHumanId(playerId) ? players.playerById(GameData::PlayerId(playerId)) : nullptr;
    if (!human)
        for (const Player* h : players.humanPlayers())
            if (players.isAlive(h)) {
                human = h;
                break;
            }
    if (!human)
        return false;
    const size_t n = human->cities().size();
    const size_t all = ai.services().cities.allCities().size();
    if (n == 0 || n > 5 || all == 0)
        return false;
    const float share = float(n) / float(all);
    if (share >= 0.4f)
        return false;
    // Each city lowers the chance. One city gives 92 on Easy and 82 on Normal; five, the most that
    // get here, give 60 and 10.
    const int chance = difficulty(ai) == Difficulty::Easy ? 100 - 8 * int(n) : 100 - 18 * int(n);
    return drawBelow(uint32_t(std::max(chance, 0)), 100);
}

// The tests run from cheap refusals to the final draw, and the first refusal is the reason
// returned. Reordering them changes both that reason and how many generator steps are used.
PeaceAnswer weighPeace(AIPlayer& ai, uint8_t proposerId, bool ignoreCooldown)
{
    const PlayersManager& players = ai.services().players;
    const AIManager* manager = AIManager::instance();
    const TuningParams& tuning = TuningParams::current();
    const size_t theirs = cityCount(players, proposerId), mine = ai.cities().size();
    if (difficulty(ai) != Difficulty::Easy) {
        if (theirs + 2 < mine)
            return PeaceAnswer::MuchSmaller;
        // The draw happens only when the proposer holds one or two cities fewer, since the
        // comparison is evaluated first.
        if (theirs < mine && drawBelow(difficulty(ai) == Difficulty::Normal ? 80 : 95, 100))
            return PeaceAnswer::Smaller;
    }
    if (ai.services().settings.isCooperative())
        return PeaceAnswer::Allies;
    if (!ai.cooldownOver(proposerId) && !ignoreCooldown)
        return PeaceAnswer::TooSoon;
    if (manager->attitude(proposerId, ai.id()) < tuning.peaceAttitudeFloor)
        return PeaceAnswer::Hatred;
    ai.updateBookkeeping();
    const float g = 1.0f - ai.aggressionToward(proposerId);
    const float l = 1.0f - manager->hostility(ai.id(), proposerId);
    const float spread = g - l;
    const float weighted = spread * tuning.peaceAggressionWeight;
    // Blends two values: a weight of 0 leaves l, 1 gives g. With l = 0.8, g = 0.6 and a weight of
    // 0.5 the result is 0.7, a chance of about 70.
    const float mixed = l + weighted;
    const float scaled = mixed * 100.0f;
    int u = scaled == scaled ? int(std::clamp(std::floor(scaled), -1000.0f, 1000.0f)) : 0;
    if (difficulty(ai) == Difficulty::Easy)
        u += 15;
    // Halving comes after the Easy bonus, so 45 becomes 60 and then 30 for the last living
    // computer player.
    if (players.livingAICount() == 1)
        u /= 2;
    return drawBelow(uint32_t(std::max(u, 0)), 101) ? PeaceAnswer::Accepted : PeaceAnswer::Drawn;
}

bool acceptsPeace(AIPlayer& ai, uint8_t proposerId, bool ignoreCooldown)
{
    return weighPeace(ai, proposerId, ignoreCooldown) == PeaceAnswer::Accepted;
}

PeaceAnswer answerPeaceProposal(AIPlayer& ai, uint8_t proposerId)
{
    const bool human = ai.services().players.isHumanId(proposerId);
    // A human already holding an offer is accepted before weighPeace runs, so no draw is made and
    // the offer is not noted again.
    if (human && ai.hasPeaceOffer(proposerId))
        return PeaceAnswer::Accepted;
    const PeaceAnswer answer = weighPeace(ai, proposerId, false);
    if (answer == PeaceAnswer::Accepted && human)
        ai.notePeaceAccepted(proposerId);
    return answer;
}

bool respondToPeaceProposal(AIPlayer& ai, uint8_t proposerId)
{
    return answerPeaceProposal(ai, proposerId) == PeaceAnswer::Accepted;
}

bool shouldPayTribute(AIPlayer& ai, uint8_t playerId, uint8_t cooldown, uint16_t turnCount)
{
    if (ai.services().settings.isCooperative())
        return false;
    const AIManager* manager = AIManager::instance();
    const bool atWar = manager->atWar(ai.id(), playerId);
    if (ai.services().players.isHumanId(playerId)) {
        // A human's tribute is decided on one turn only, the offer's deadline; on other turns the
        // answer is no and the generator stays untouched.
        if (!atWar || !ai.hasPeaceOffer(playerId) || turnCount != ai.peaceOfferDeadline(playerId))
            return false;
        // A willingness of 0.5 gives 50 of 101, or 60 of 101 on Easy.
        const uint32_t chance =
            uint32_t(percentByte(ai.peaceWillingness(playerId))) + (difficulty(ai) == Difficulty::Easy ? 10 : 0);
        return drawBelow(chance, 101);
    }
    if (cooldown != TuningParams::current().DIP_TRIBUTE_PAYING_MIN_PEACE_OFFER_DELTA || !atWar)
        return false;
    if (difficulty(ai) == Difficulty::Easy)
        return acceptsPeace(ai, playerId, false);
    // Above Easy the peace test alone isn't enough: a second draw, made only after acceptance,
    // lets about two in five through.
    return acceptsPeace(ai, playerId, false) && drawBelow(40, 101);
}

bool mayAttackPlayer(AIPlayer& ai, uint16_t turnCount, uint8_t playerId)
{
    if (ai.services().settings.campaignId() == ScenarioAIScript::kQBabylon)
        return false;
    const AIManager* manager = AIManager::instance();
    // A running war answers yes before the script, neighbour and limit checks, which therefore
    // restrict new wars only.
    if (manager->atWar(ai.id(), playerId))
        return true;
    if (AIManager::instance()->script().forbidsAttack(ai.id(), turnCount) || !ai.isNeighbour(playerId))
        return false;
    return manager->warCount(playerId) < warLimit(difficulty(ai), turnCount);
}

bool isPotentialEnemy(AIPlayer& ai, uint16_t turnCount, uint8_t playerId)
{
    // The offer and attack checks apply to humans alone; for a computer player only the stance
    // counts.
    if (ai.services().players.isHumanId(playerId) &&
        (ai.hasPeaceOffer(playerId) || !mayAttackPlayer(ai, turnCount, playerId)))
        return false;
    return AIManager::instance()->stance(ai.id(), playerId) != AIManager::kFriendly;
}

bool wantsWarWith(AIPlayer& ai, uint16_t turnCount, uint8_t playerId)
{
    const PlayersManager& players = ai.services().players;
    const TuningParams& tuning = TuningParams::current();
    if (ai.services().settings.isSandboxMode())
        return players.isHumanId(playerId);
    if (!isPotentialEnemy(ai, turnCount, playerId))
        return false;
    bool biased;
    if (!players.isHumanId(playerId)) {
        // The same test works in opposite directions: when the human is to be spared, another
        // computer player becomes the wanted enemy, while the human itself is refused below.
        if (humanIsWeak(ai, playerId))
            return true;
        biased = difficulty(ai) == Difficulty::Easy;
    } else {
        if (humanIsWeak(ai, playerId))
            return false;
        biased = difficulty(ai) == Difficulty::Hard;
    }
    // Drawn before the aggression test, so the generator advances by one step whether or not
    // aggression alone settles the matter.
    const uint32_t draw = Kestra::GameRandom::next() % 100;
    if (ai.aggressionToward(playerId) > tuning.aggressionWarThreshold)
        return true;
    // The bias adds to the base chance against computer players on Easy and against humans on
    // Hard. A bias of 0.25 adds 25 points.
    const uint32_t chance = uint32_t(biased ? percentByte(tuning.humanBias) : 0) + tuning.warReadinessChance;
    return draw < chance;
}

bool chooseWarTarget(AIPlayer& ai, uint16_t turnCount, uint8_t& out)
{
    const PlayersManager& players = ai.services().players;
    const AIManager* manager = AIManager::instance();
    const TuningParams& tuning = TuningParams::current();
    const std::vector<Player*>& humans = players.humanPlayers();
    if (humans.empty())
        return false;
    const Player* chosen = humans.front();
    // Keeps the living human with the highest aggression value. A dead front entry gives way to
    // the first living one whatever its value, and on equal values the earlier player stays.
    for (const Player* h : humans)
        if (h != chosen && players.isAlive(h) &&
            (ai.aggressionToward(h->id()) > ai.aggressionToward(chosen->id()) || !players.isAlive(chosen)))
            chosen = h;
    // Written before the remaining tests, so it holds a player id even when the function then
    // returns false. Only the return value says whether to go to war.
    out = chosen->id();
    if (ai.hasPeaceOffer(out) || !mayAttackPlayer(ai, turnCount, out))
        return false;
    const bool alive = players.isAlive(chosen);
    if (alive && !manager->atWar(ai.id(), out) &&
        manager->attitude(out, ai.id()) < -float(tuning.dislikeThreshold))
        return drawBelow(25, 101);
    const float value = manager->attitude(ai.id(), out);
    if (players.livingAICount() == 1 && alive && value < tuning.loneWarAttitudeLimit) {
        // The nearer the attitude is to 0, the higher the chance: with a factor of 0.5, -40 gives
        // 60 and then 30 of 101. Beyond 100 in size the result is held at 0.
        const float calm = 100.0f - std::fabs(value);
        const float chance = calm * tuning.loneWarChanceFactor;
        return drawBelow(uint32_t(std::max(0.0f, std::floor(chance))), 101);
    }
    return false;
}

bool isWarCandidate(AIPlayer& ai, const Player& player)
{
    const AIManager* manager = AIManager::instance();
    const uint8_t p = player.id();
    if (manager->stance(ai.id(), p) == AIManager::kFriendly || manager->atWar(ai.id(), p) ||
        (ai.services().players.isHumanId(p) && ai.hasPeaceOffer(p)) || manager->attitude(ai.id(), p) < -30.0f)
        return false;
    // With a single city of its own the computer player has no candidates at all.
    return ai.cities().size() >= 2;
}
