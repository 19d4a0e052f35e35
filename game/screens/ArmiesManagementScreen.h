// The armies management screen: two armies as grids of six unit slots, units swapped between them
// by selection or a right-button drag, dismissed, restored, and the change confirmed or not.
#pragma once
#include "game/battle/BattleServices.h"
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/campaign/CampaignSubScreens.h"
#include "game/framework/IGameState.h"
#include "game/framework/SpritePanel.h"
#include "game/screens/UnitRow.h"
#include "generated/TextIds.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Army;
class ArmySpriteProvider;
class ListItem;
class UnitList;
class UnitStatsCard;
struct UnitLite;

// The screen edits working copies of both armies: their units move into the copies, beside the
// empty slots and the recruit placeholder the grids show, and the armies themselves hold none of
// those. finish (the done question's OK, or the turn timer) commits the copies to the armies: the
// units in their new slots, dismissed ones gone, with the movement and strength the screen left;
// a screen left without it gives every unit back as it was. A new army given as owned (the city
// screen's and the garrison option's) is the screen's until finish hands it to the map's
// positioning; one never handed over gives its units back to the first army and is deleted when
// the screen leaves.
class ArmiesManagementScreen : public IGameState {
public:
    using Args = CampaignSubScreens::ArmiesManagementArgs;
    static constexpr uint8_t kBackground = 12;
    static constexpr uint8_t kNoSlot = 255;
    static constexpr int kNoRecruit = 29;

    // Makes the working copies and fills the first with empty slots up to six, the second up to
    // five and then one more: the dimmed recruit placeholder when a recruit type is given, else
    // another empty slot. With newArmy the screen owns the second army (args.second is not used).
    ArmiesManagementScreen(const BattleServices& services, const Args& args, std::unique_ptr<Army> newArmy = nullptr);
    ~ArmiesManagementScreen() override;

    void create() override;
    void destroy() override;
    void enter() override;
    void leave() override;
    void handleInput() override;
    void render() override;
    void update() override;

    // Slot a of the first army and slot b of the second change places, in the armies and their
    // grids at once; the placeholder is never a partner. Effect 1 unless both are empty slots.
    void swapSelectedUnits();
    // Both grids laid out again, the focused one hovering h; strength and movement recomputed.
    void refreshLists(uint8_t hovered);
    // The card and description of a real unit; hidden and " " for an empty slot or the placeholder.
    void showUnitDetails(UnitLite* unit);
    // Message 27 for the selected real unit (first grid before the second).
    void askDismissUnit();
    // OK of message 27: the unit becomes an empty slot in place.
    void dismissSelectedUnit();
    // Every unit back in the slot it had when the screen opened; a dismissed one stays empty.
    void restoreArrangement();
    // The done question: message 5, 31 or 67 after a change that leaves the second army with a
    // unit, else 32 or 43.
    void askDone();
    // Commits the working copies to the armies and pops the screen (and the city screen under it
    // when opened from there); after a confirmed change the new army, when it still holds a real
    // unit, goes to the map's positioning.
    void finish();

    // The working copies the grids show (the second is null once handed over).
    Army* firstArmy() const { return first_; }
    Army* secondArmy() const { return second_; }
    UnitList* firstGrid() const { return firstGrid_.get(); }
    // The row either grid shows the unit in, or null.
    const UnitRow* unitRow(const UnitLite& unit) const { return unitRows_.existing(unit); }
    UnitList* secondGrid() const { return secondGrid_.get(); }
    UnitStatsCard* card() const { return card_.get(); }
    UnitLite* placeholder() const { return placeholder_; }
    UnitLite* draggedUnit() const { return dragged_; }
    bool swapped() const { return swapped_ != 0; }
    bool noChangeQuestion() const { return noChangeQuestion_ != 0; }
    bool handedOver() const { return handedOver_; }
    Kestra::Graphics2D::String2D* title(size_t i) const { return titles_[i].get(); }
    Kestra::Graphics2D::String2D* description() const { return description_.get(); }
    float gridX(size_t i) const { return i == 0 ? firstX_ : secondX_; }
    float gridY(size_t i) const { return i == 0 ? firstY_ : secondY_; }

private:
    BattleServices services_;

    // A press on the first grid, then on the second: focus, the other grid's hover cleared, effect 2.
    bool pressGrids(float x, float y);
    UnitList* focusedGrid() const;
    uint8_t focusedHover() const;
    bool isEmptyOrPlaceholder(const UnitLite* unit) const;
    bool holdsRealUnit(const Army* army) const;
    // Both grids off their layer, then each copy's units, less the empty slots and the
    // placeholder, into its army in slot order, with the copy's movement and strength.
    void commitEdits();
    // Both grids off their layer, dismissals undone and every unit back in its army as it was.
    void giveUnitsBack();
    void takeGridsOffLayer();
    void showCard(TextId::Message message, bool withCancel, std::function<void()> ok);

    CampaignMapScreenController* controller_;
    City* city_;
    std::unique_ptr<ArmySpriteProvider> provider_;
    std::unique_ptr<UnitStatsCard> card_;
    std::unique_ptr<SpritePanel> background_;
    float firstX_, firstY_, secondX_, secondY_;
    uint8_t placement_;
    // The armies edited, and the working copies that hold their units meanwhile.
    Army* firstTarget_;
    Army* secondTarget_;
    std::unique_ptr<Army> ownedSecond_;
    // Each army's units in their order when the screen opened (filled as the copies are made).
    std::vector<UnitLite*> firstOriginal_;
    std::vector<UnitLite*> secondOriginal_;
    std::unique_ptr<Army> firstCopy_;
    std::unique_ptr<Army> secondCopy_;
    Army* first_;
    Army* second_;
    UnitRows unitRows_{services_};  // shared by both grids, so a unit changing sides keeps its row
    // What each dismissed unit was, to undo it when nothing is committed.
    struct Dismissal {
        UnitLite* unit;
        int type;
        int owner;
    };
    std::vector<Dismissal> dismissals_;
    bool committed_ = false;
    std::unique_ptr<UnitList> firstGrid_;
    std::unique_ptr<UnitList> secondGrid_;
    // Each grid's six places, marked faintly under the units, so that an empty one shows where a
    // unit can be put.
    std::array<std::unique_ptr<SpriteHandle>, 12> places_;
    std::vector<UnitLite*> firstSnapshot_;
    std::vector<UnitLite*> secondSnapshot_;
    SplitArmiesMode* splitMode_;
    uint8_t focus_ = 1;
    uint8_t swapped_ = 0;
    uint8_t merge_;
    int recruitType_;
    UnitLite* placeholder_ = nullptr;
    UnitLite* dragged_ = nullptr;
    uint8_t dismissSide_ = 1;
    uint8_t noChangeQuestion_ = 1;
    uint8_t fromMap_;
    bool handedOver_ = false;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> description_;
    std::array<Kestra::CountedRef<Kestra::Graphics2D::String2D>, 2> titles_;
};
