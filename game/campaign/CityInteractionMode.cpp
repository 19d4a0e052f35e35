// The city interaction of the campaign map.
#include "game/campaign/CityInteractionMode.h"

void CityInteractionMode::setSelection(HexNode* node, const Player* player, uint8_t, uint8_t, uint8_t)
{
    node_ = node;
    player_ = player;
}

void CityInteractionMode::onNodeClicked(HexNode* node, bool primary)
{
    // The city's own menu (a secondary click on it) is not offered yet.
    if (node == node_ && !primary)
        return;
    reset();
    plain_.onNodeClicked(node, primary);
}

void CityInteractionMode::reset()
{
    node_ = nullptr;
    player_ = nullptr;
    logics_.resetInteraction(nullptr);
}
