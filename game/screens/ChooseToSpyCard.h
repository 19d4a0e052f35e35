// The two spy cards: a list of a target's cities or armies that the spying player does not know.
#pragma once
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
    ChooseToSpyCard() = default;
    // Builds the list once the rows are in.
    void makeList();
    // The selected row's object into the result slot (null when none is selected).
    virtual void deliver(int index) = 0;
    // The rows' manager still exists (the game deletes the world before the dialog).
    virtual bool rowsAlive() const = 0;

    std::vector<ListItem*> rows;

private:
    void deliverSelected();
    float rowWidth() const;

    std::unique_ptr<List> list_;
};

class ChooseCityToSpyCard : public ChooseToSpyCard {
public:
    ChooseCityToSpyCard(int targetKey, const Player* spy, City** result);

private:
    void deliver(int index) override;
    bool rowsAlive() const override;
    std::vector<City*> cities;
    City** result;
};

class ChooseArmyToSpyCard : public ChooseToSpyCard {
public:
    ChooseArmyToSpyCard(int targetKey, const Player* spy, Army** result);

private:
    void deliver(int index) override;
    bool rowsAlive() const override;
    std::vector<Army*> armies;
    Army** result;
};
