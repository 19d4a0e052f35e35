// The cards that pick the human players of a campaign: one nation, or two for a hot-seat game, and
// the difficulty; with HumanPlayerCollection, the throw-away player rows of the hot-seat lists.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/campaign/CampaignServices.h"
#include "game/campaign/WorldRows.h"
#include "game/ui/ListItem.h"
#include "game/ui/MenuList.h"
#include "game/ui/MenuRadioButton.h"
#include "game/ui/MenuWidgetGroup.h"
#include "game/ui/RUSureDialogCard.h"

#include <array>
#include <memory>
#include <vector>

class Player;

// One new row per playable player, with the registry player's id and tribe key, shown as a banner
// narrower than the registry players' own; deleted with the collection.
class HumanPlayerCollection : public IListItemCollection {
public:
    explicit HumanPlayerCollection(const CampaignServices& services);
    ~HumanPlayerCollection() override;
    std::vector<ListItem*>& items() override { return rows; }

private:
    std::vector<ListItem*> rows;
    std::vector<std::unique_ptr<PlayerRow>> ownedRows;
};

// True when a stands before b: the larger sum of its wealth and strength ranks (0 the first place,
// 99 when absent) first, as the cities' and the armies' registries rank them.
bool compareNationsBySize(const WorldServices& world, const Player* a, const Player* b);

// What both cards share: three difficulty buttons that write the settings at once, and a widget
// group routing the pointer and the keys (Escape is the group's, so it neither answers nor closes).
class HumanPlayerCardBase : public RUSureDialogCard {
public:
    ~HumanPlayerCardBase() override;
    bool onPointer(float x, float y, bool held) override;
    bool onInput() override;
    void layout(float, float, float, float) override {}

    MenuRadioButton* difficultyButton(int n) const { return buttons[size_t(n)].get(); }

protected:
    // Buttons at the given y; the group adds the lists first, then the buttons.
    HumanPlayerCardBase(const CampaignServices& services, float buttonsY, bool horizontalGroup);
    void addButtonsToGroup();
    void attachButtons(Layer layer);
    void releaseButtons();
    // The player of the list's selected row in the registry; null when none is selected.
    Player* registryPlayerOf(const MenuList& list) const;
    // y of a thing placed n reference pixels down from the card's 300.
    static float cardY(const LayersManager& layers, int n);

    CampaignServices services_;
    std::array<std::unique_ptr<MenuRadioButton>, 3> buttons;
    std::unique_ptr<MenuRadioGroup> radioGroup;
    MenuWidgetGroup widgets;

private:
    void setDifficulty(int n);
};

// Unchecks all three, then checks button n.
void checkDifficultyButton(const std::array<std::unique_ptr<MenuRadioButton>, 3>& buttons, int n);

class ChooseHumanPlayerCard : public HumanPlayerCardBase, public IListItemCollection {
public:
    ChooseHumanPlayerCard(const CampaignServices& services, Player** result);
    ~ChooseHumanPlayerCard() override;
    void attach(Layer layer) override;
    void detach(Layer layer) override;

    std::vector<ListItem*>& items() override { return rows; }
    const MenuList& nationList() const { return *list; }

private:
    void onNationChosen();

    std::vector<ListItem*> rows;
    std::vector<std::unique_ptr<PlayerRow>> ownedRows;
    std::unique_ptr<MenuList> list;
    Player** result;
};

// Two lists over throw-away rows; a warning shows, and OK (click, Enter or Space) is refused, while
// both hold the same nation. With fewer than two playable players there is no second nation: the
// second list has nothing selected, its result is null and OK is not refused, so the card can be
// answered.
class ChooseMultiHumanPlayerCard : public HumanPlayerCardBase {
public:
    ChooseMultiHumanPlayerCard(const CampaignServices& services, Player** firstResult, Player** secondResult);
    ~ChooseMultiHumanPlayerCard() override;
    void attach(Layer layer) override;
    void detach(Layer layer) override;
    bool onPointer(float x, float y, bool held) override;
    bool onInput() override;
    void update() override;

    bool sameNation() const;
    const MenuList& firstList() const { return *first; }
    const MenuList& secondList() const { return *second; }
    HumanPlayerCollection& firstCollection() { return firstRows; }
    HumanPlayerCollection& secondCollection() { return secondRows; }
    Kestra::Graphics2D::String2D* warning() const { return captions[2].get(); }

private:
    // A list's activation: its nation is the result and its row is marked.
    void nationChosen(MenuList& list, Player** result);

    HumanPlayerCollection firstRows;
    HumanPlayerCollection secondRows;
    std::unique_ptr<MenuList> first;
    std::unique_ptr<MenuList> second;
    Player** firstResult;
    Player** secondResult;
    std::array<Kestra::CountedRef<Kestra::Graphics2D::String2D>, 3> captions;
};
