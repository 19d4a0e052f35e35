// Shared evaluation functions of the strategic AI, each intermediate kept in single precision.
#include "game/ai/Evaluation.h"

#include "engine/core/GameRandom.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/battle/BattleUnit.h"
#include "game/battle/DuelScore.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TuningParams.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"

#include <algorithm>
#include <memory>
#include <vector>

float smoothstepN(float x, int n)
{
    for (int i = 0; i < n; ++i) {
        const float x2 = x * x;
        const float a = x2 * 3.0f;
        const float twoX = 2.0f * x;
        const float b = x2 * twoX;
        x = a - b;
    }
    return x;
}

float engageCloseness(uint8_t distance)
{
    const float range = float(TuningParams::current().armyTargetRange);
    if (range == 0.0f)
        return 0.0f;
    const float left = range - float(distance);
    return left / range;
}

float strengthRatio(const Player& p, const Player& q)
{
    const float s = TuningParams::current().ownStrengthFactor * p.totalArmyStrength();
    if (s == 0.0f)
        return 0.0f;
    const float sum = s + q.totalArmyStrength();
    return s / sum;
}

float strengthAdvantage(const Player& p, const Player& q)
{
    const float ratio = strengthRatio(p, q);
    const float sum = ratio + AIManager::instance()->proximity(p.id(), q.id());
    const float mean = sum * 0.5f;
    return smoothstepN(mean, TuningParams::current().smoothingPasses);
}

const Player* strongerPlayer(const Player* p, const Player* q)
{
    if (!p || !q)
        return p ? p : q;
    if (p->cities().size() != q->cities().size())
        return p->cities().size() > q->cities().size() ? p : q;
    return p->totalArmyStrength() > q->totalArmyStrength() ? p : q;
}

int warLimit(int turnCount)
{
    const TuningParams& tuning = TuningParams::current();
    int32_t rating, quiet;
    switch (GameModeSettings::instance()->difficulty()) {
    case 0: rating = tuning.DIP_DIFFICULTY_RATING_EASY; quiet = tuning.DIP_TURNS_WITHOUT_ATTACK_EASY; break;
    case 1: rating = tuning.DIP_DIFFICULTY_RATING_NORMAL; quiet = tuning.DIP_TURNS_WITHOUT_ATTACK_NORMAL; break;
    case 2: rating = tuning.DIP_DIFFICULTY_RATING_HARD; quiet = tuning.DIP_TURNS_WITHOUT_ATTACK_HARD; break;
    default: return 16;
    }
    rating = std::max<int32_t>(rating, 1);
    return int((int64_t(rating) + turnCount - quiet - 1) / rating);
}

float garrisonDuel(Army& x, Army& y)
{
    const float cap = TuningParams::current().ratingCap;
    const std::vector<std::unique_ptr<BattleUnit>> a = x.createBattleUnits();
    const std::vector<std::unique_ptr<BattleUnit>> b = y.createBattleUnits();
    if (b.empty())
        return cap;
    if (a.empty())
        return -cap;
    float sum = 0.0f;
    for (const auto& unitA : a)
        for (const auto& unitB : b)
            sum += duelScore(*unitA, *unitB);
    const float pairs = float(a.size() * b.size());
    return sum / pairs;
}

bool shouldHoldGold(const AIPlayer& ai, uint16_t turnCount)
{
    const PlayerCities& record = CitiesManager::instance()->playerCities(ai.tribeKey());
    if (record.gold == record.goldCap)
        return false;
    const AIManager* manager = AIManager::instance();
    for (const Player* human : PlayersManager::instance()->humanPlayers())
        if (manager->relationState(ai.id(), human->id()) == 1 && ai.hasPeaceOffer(human->id()) &&
            uint8_t(turnCount) == uint8_t(ai.peaceOfferDeadline(human->id()) - 1))
            return true;
    return Kestra::GameRandom::next() % 101 < TuningParams::current().holdGoldChance;
}
