// The interaction that takes hex clicks while a city is selected.
#pragma once
#include "game/campaign/CampaignMapScreenController.h"

#include <cstdint>

class HexNode;
class Player;

// A city is selected: the next click goes back to the plain interaction.
class CityInteractionMode : public CampaignInteractionMode {
public:
    CityInteractionMode(CampaignInteractionsLogicsManager& logics, CampaignInteractionMode& plain)
        : logics_(logics), plain_(plain)
    {
    }
    void setSelection(HexNode* node, const Player* player, uint8_t visible, uint8_t offerSpying, uint8_t openMenu);
    void onNodeClicked(HexNode* node, bool primary) override;
    void reset() override;
    HexNode* selectedNode() const { return node_; }

private:
    CampaignInteractionsLogicsManager& logics_;
    CampaignInteractionMode& plain_;
    HexNode* node_ = nullptr;
    const Player* player_ = nullptr;
};
