// The two spy cards: a list of a target's cities or armies that the spying player does not know,
// each shown by a banner row with its name.
#pragma once
#include "game/battle/BattleServices.h"
#include "game/campaign/WorldRows.h"
#include "game/ui/List.h"
#include "game/ui/RUSureDialogCard.h"

#include <memory>
#include <vector>

class Army;
class City;
class Player;

// The result follows presses and wheel steps (a row each) only: hovering does not move the
// selection, so the highlighted row is always the one OK and Enter spy on. The arrows scroll (the card runs the
// list's update), and the release of a press is left to the dialog's buttons. A target with
// nothing left to spy on gives an empty list of a row's width and a null result.
class ChooseToSpyCard : public RUSureDialogCard, public IListItemCollection {
public:
    ~ChooseToSpyCard() override;

    void attach(Layer layer) override;
    void detach(Layer layer) override;
    bool onPointer(float x, float y, bool held) override;
    bool onInput() override;
    void layout(float, float, float, float) override {}
    std::pair<float, float> size() override;

    std::vector<ListItem*>& items() override { return rows; }
    const List* list() const { return list_.get(); }

protected:
    explicit ChooseToSpyCard(const BattleServices& services) : services_(services) {}
    // The row, after the others.
    void addRow(std::unique_ptr<BannerListRow> row);
    // Builds the list once the rows are in.
    void makeList();
    // The selected row's object into the result slot (null when none is selected).
    virtual void deliver(int index) = 0;

    BattleServices services_;
    std::vector<ListItem*> rows;
    std::vector<std::unique_ptr<BannerListRow>> ownedRows;

private:
    void deliverSelected();
    float rowWidth() const;

    std::unique_ptr<List> list_;
};

class ChooseCityToSpyCard : public ChooseToSpyCard {
public:
    ChooseCityToSpyCard(const BattleServices& services, int targetKey, const Player* spy, City** result);
    // The cities the rows stand for, in row order.
    const std::vector<City*>& choices() const { return cities; }

private:
    void deliver(int index) override;
    std::vector<City*> cities;
    City** result;
};

class ChooseArmyToSpyCard : public ChooseToSpyCard {
public:
    ChooseArmyToSpyCard(const BattleServices& services, int targetKey, const Player* spy, Army** result);
    // The armies the rows stand for, in row order.
    const std::vector<Army*>& choices() const { return armies; }

private:
    void deliver(int index) override;
    std::vector<Army*> armies;
    Army** result;
};
