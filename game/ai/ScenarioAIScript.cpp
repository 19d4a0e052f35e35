// The scenario script's grace period and opening attitudes.
#include "game/ai/ScenarioAIScript.h"

#include "engine/core/GameRandom.h"
#include "game/ai/AIManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TuningParams.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"

#include <cstdlib>
#include <vector>

ScenarioAIScript& ScenarioAIScript::instance()
{
    static ScenarioAIScript script;
    return script;
}

ScenarioAIScript::ScenarioAIScript() { reseed(); }

void ScenarioAIScript::reseed() { seed_ = Kestra::GameRandom::next() % 3517; }

bool ScenarioAIScript::forbidsAttack(uint8_t playerId, uint16_t turnCount) const
{
    const GameModeSettings* settings = GameModeSettings::instance();
    if (settings->campaignId() == kQBabylon)
        return true;
    const TuningParams& tuning = TuningParams::current();
    const int64_t v = (int64_t(playerId) + settings->campaignId()) * int64_t(seed_) % 5;
    int64_t quiet;
    switch (settings->difficulty()) {
    case 0: quiet = tuning.DIP_TURNS_WITHOUT_ATTACK_EASY; break;
    case 1: quiet = tuning.DIP_TURNS_WITHOUT_ATTACK_NORMAL; break;
    default: quiet = tuning.DIP_TURNS_WITHOUT_ATTACK_HARD; break;
    }
    return int64_t(turnCount) < v + quiet;
}

int ScenarioAIScript::drawAttitude(int magnitude)
{
    const int size = std::abs(magnitude);
    const int value = size + int(Kestra::GameRandom::next() % uint32_t(101 - size));
    return magnitude < 0 ? -value : value;
}

void ScenarioAIScript::setAttitudeRandom(int keyA, int keyB, int magnitude, int leastDifficulty)
{
    if (GameModeSettings::instance()->difficulty() < leastDifficulty)
        return;
    const PlayersManager* players = PlayersManager::instance();
    const uint8_t a = players->idOfKey(keyA), b = players->idOfKey(keyB);
    if (a == PlayersManager::kNone || b == PlayersManager::kNone)
        return;
    AIManager::instance()->setAttitude(a, b, float(drawAttitude(magnitude)));
}

void ScenarioAIScript::setHumanAttitudes(int key, int magnitude, int leastDifficulty)
{
    if (GameModeSettings::instance()->difficulty() < leastDifficulty)
        return;
    const PlayersManager* players = PlayersManager::instance();
    const uint8_t nation = players->idOfKey(key);
    if (nation == PlayersManager::kNone)
        return;
    for (const Player* human : std::vector<Player*>(players->humanPlayers())) {
        int value = drawAttitude(magnitude);
        if (value > 80)
            value -= 20;
        else if (value < -90)
            value += 15;
        AIManager::instance()->setAttitude(human->id(), nation, float(value));
    }
}

void ScenarioAIScript::scriptRelations()
{
    switch (GameModeSettings::instance()->campaignId()) {
    case 0:
        setHumanAttitudes(8, -45, 0);
        setHumanAttitudes(10, -45, 0);
        setAttitudeRandom(8, 10, 90, 0);
        break;
    case 3:
        setHumanAttitudes(1, -45, 1);
        setAttitudeRandom(1, 10, 85, 0);
        setAttitudeRandom(15, 10, 85, 0);
        break;
    default:
        break;
    }
}
