// A computer player's summoning phase (new armies from city garrisons), its strike target, the nearest strategic point and the reset of its planning lists.
#include "game/ai/AIPlayer.h"

#include "game/ai/AIManager.h"
#include "game/ai/DiplomacyTests.h"
#include "game/ai/Evaluation.h"
#include "game/ai/ScenarioAIScript.h"
#include "game/framework/GameModeSettings.h"
#include "game/world/Army.h"
#include "game/world/CampaignPathExplorer.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"

namespace {

int terrainAt(const HexMap* map, uint16_t position)
{
    const HexNode* node = map ? map->nodeAtPos(position) : nullptr;
    return node ? node->terrain() : 0;
}

}  // namespace

std::pair<Army*, City*> AIPlayer::findStrikeTarget(const std::vector<Player*>& players)
{
    const uint16_t turn = turnCount();
    City* weakest = nullptr;
    for (const Player* player : players) {
        if (!player || player == this || !isPotentialEnemy(*this, turn, player->id()))
            continue;
        for (City* city : player->cities())
            if (!weakest || garrisonDuel(city->garrison(), weakest->garrison()) < 0.0f)
                weakest = city;
    }
    if (!weakest)
        return {nullptr, nullptr};
    Army& target = weakest->garrison();
    const int terrain = terrainAt(hexMap_, weakest->position());
    for (Army* army : std::vector<Army*>(armies()))
        if (canDefeatArmy(this, hexMap_, *army, target, terrain, this))
            return {army, weakest};
    for (City* own : std::vector<City*>(cities()))
        if (own->garrison().unitCount() > 0 && canDefeatArmy(this, hexMap_, own->garrison(), target, terrain, this))
            return {&own->garrison(), weakest};
    return {nullptr, nullptr};
}

uint16_t AIPlayer::nearestPoint(uint16_t position) const
{
    const std::vector<uint16_t>& points = AIManager::instance()->strategicPoints();
    const HexNode* node = hexMap_ ? hexMap_->nodeAtPos(position) : nullptr;
    const uint16_t* best = nullptr;
    uint8_t bestDistance = 255;
    if (node)
        for (const uint16_t& point : points) {
            const uint8_t distance = node->pointDistance(point);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = &point;
            }
        }
    if (best)
        return *best;
    if (GameModeSettings::instance()->campaignId() == ScenarioAIScript::kQBabylon)
        return uint16_t(11 | (4 << 8));
    if (points.empty())
        return position;
    best = &points.front();
    uint8_t bestEstimate = hexPathEstimate(position, *best, 1);
    for (const uint16_t& point : points) {
        const uint8_t estimate = hexPathEstimate(position, point, 1);
        if (estimate < bestEstimate) {
            bestEstimate = estimate;
            best = &point;
        }
    }
    return *best;
}
