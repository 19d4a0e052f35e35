// Answers the player-choice card a new campaign opens with: the given nation chosen, then OK.
#pragma once
#include "game/campaign/ChooseHumanPlayerCard.h"
#include "game/world/Player.h"
#include "game/ui/RUSureDialog.h"

#include <gtest/gtest.h>

// False when no such card is in front or the nation is not offered.
inline bool answerPlayerCard(int tribeKey)
{
    const auto& requests = RUSureDialog::instance()->requests();
    if (requests.empty())
        return false;
    const RUSureDialogRequest& request = requests.front();
    auto* card = dynamic_cast<ChooseHumanPlayerCard*>(request.card.get());
    if (!card)
        return false;
    auto& list = const_cast<MenuList&>(card->nationList());
    for (size_t i = 0; i < card->items().size(); ++i)
        if (static_cast<PlayerRow*>(card->items()[i])->tribeKey() == tribeKey) {
            list.select(uint8_t(i));
            list.activate();
            request.okCallback();
            return true;
        }
    return false;
}
