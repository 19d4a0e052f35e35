// The interaction that takes hex clicks while a city is selected: opening the city, its menu of
// orders (the garrison, a new army raised from it) and spying on foreign cities.
#pragma once
#include "game/campaign/CampaignMapScreenController.h"
#include "game/campaign/CampaignServices.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/SpyMission.h"
#include "generated/TextIds.h"

#include <cstdint>

class City;
class HexMap;
class HexNode;
class Player;

// A primary click on the selected city opens it (view-only when foreign) or, for a city the
// player does not know, offers the spy mission; a secondary one opens the city menu, offered only
// with automatic city management. A click on another city or an own army selects it; anything
// else hands the click back to the plain interaction.
class CityInteractionMode : public CampaignInteractionMode {
public:
    static constexpr size_t kTitleLength = 32;

    CityInteractionMode(CampaignInteractionsLogicsManager& logics, CampaignMapScreenController& controller,
                        const CampaignServices& services)
        : logics_(logics), controller_(controller), services_(services)
    {
    }
    // visible: the player may look into the city (0 for an own city, whose screen opens for
    // management); offerSpying: spying on it is offered; openMenu: its menu opens at once.
    void setSelection(HexNode* node, Player* player, CitySelection selection);
    void onNodeClicked(HexNode* node, bool primary) override;
    void reset() override;
    // False when the menu is not offered (automatic city management off): the selection ends.
    bool openMenu();

    // The city's orders, as its menu rows and cards give them.
    void openCity();
    // A foreign city's garrison in the spy screen; GarrisonEmpty when it is empty.
    void viewGarrison();
    // An own city's garrison in the army management screen with a new empty army beside it.
    void manageGarrison();
    // The garrison leaves as a new army to be placed beside the city; GarrisonEmpty
    // or 5 (no more armies allowed) when it cannot.
    void raiseArmy();
    // Paid whatever the outcome; a caught spy angers a computer owner. Refused (CitySpyImpossible) when
    // the gold is no longer above the cost or nothing is left to learn.
    void spyOnCity();
    void spyOnAllCities();

    HexNode* selectedNode() const { return node_; }
    City* city() const;
    bool isVisible() const { return visible_ != 0; }
    bool offersSpying() const { return offerSpying_ != 0; }

private:
    void clear();
    bool isOwn(const City& city) const;
    // Every city of the owner is known to the player already.
    bool allCitiesKnown(const City& city) const;
    bool canSpy(const City& city, SpyScope scope) const;
    void spy(bool allCities);
    // The message's card on the opaque backdrop: OK only, or OK and Cancel.
    void showMessage(TextId::Message id, bool withCancel = false, const void* owner = nullptr,
                     RUSureDialogRequest::Callback ok = nullptr) const;

    CampaignInteractionsLogicsManager& logics_;
    CampaignMapScreenController& controller_;
    CampaignServices services_;
    HexNode* node_ = nullptr;
    HexMap* map_ = nullptr;
    Player* player_ = nullptr;
    uint8_t visible_ = 0;
    uint8_t offerSpying_ = 0;
};
