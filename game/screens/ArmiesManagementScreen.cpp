// The armies management screen.
#include "game/screens/ArmiesManagementScreen.h"

#include "game/campaign/CampaignMapScreenController.h"
#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/screens/ArmyTitle.h"
#include "game/screens/ScreenRenders.h"
#include "game/screens/UnitList.h"
#include "game/screens/UnitStatsCard.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/RUSureDialog.h"
#include "game/ui/ShapeSite.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/City.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"
#include "game/world/WorldReport.h"

#include <algorithm>

using ScreenLayout::dx;
using ScreenLayout::dy;
using ScreenLayout::left;
using ScreenLayout::px;
using ScreenLayout::py;

namespace {

// Lets the player move units between two armies by working on copies. The constructor moves each
// army's units into a copy padded with filler units, so the real armies stand empty meanwhile, and
// swaps and dismissals touch the copies alone. Finishing commits the copies and may hand a new
// second army to the map; leaving without a commit gives the units back in their original order.
// Creating, entering, leaving and destroying must run in that order, since each step uses what the
// earlier ones set up. Units are tracked by address, which stays the same as their owning pointers
// move.
constexpr uint16_t kSelectionMarkerFrame = 55;
constexpr uint16_t kHoverMarkerFrame = 54;
// How strongly a place is marked: the hover marker's frame, faint.
constexpr uint8_t kPlaceAlpha = 90;
constexpr size_t kManagementTitleLength = 32;
constexpr size_t kManagementMessageLength = 256;

std::wstring uiText(const GameServices& services, TextId::Ui id)
{
    // A missing text becomes an empty string, since a std::wstring cannot be built from null.
    const wchar_t* text = services.texts.uiText(id);
    return text ? text : L"";
}

std::unique_ptr<UnitLite> emptySlot()
{
    return std::make_unique<UnitLite>(UnitLite::kNobody, UnitLite::kEmptySlot, 0, 0);
}

// An army's working copy: its name, hex, movement and strength, and its units moved in.
std::unique_ptr<Army> workingCopyOf(Army* army, std::vector<UnitLite*>& original)
{
    if (!army)
        return nullptr;
    // The copy takes no creation serial from the armies made after it.
    const uint64_t lastSerial = Army::lastSerial();
    auto copy = std::make_unique<Army>(army->owner(), army->isGarrison(), army->arrivalLimit());
    Army::restoreLastSerial(lastSerial);
    copy->setName(army->name());
    copy->setPosition(army->position());
    copy->restoreWorkingState(army->workingState());
    // The army is left without units until they are committed or given back. The list keeps bare
    // addresses in slot order, taken before any filler is added, and owns nothing.
    for (auto& unit : army->releaseUnits()) {
        original.push_back(unit.get());
        copy->addUnit(std::move(unit), true);
    }
    return copy;
}

// The units come back in the given order, taken from the pool.
void giveBack(Army* army, const std::vector<UnitLite*>& order, std::vector<std::unique_ptr<UnitLite>>& pool)
{
    if (!army)
        return;
    for (UnitLite* wanted : order) {
        auto found = std::find_if(pool.begin(), pool.end(), [&](const auto& u) { return u.get() == wanted; });
        // A unit no longer in the pool is skipped. Fillers and the recruit placeholder are in no
        // recorded order, so they stay behind and are destroyed with the pool.
        if (found == pool.end())
            continue;
        army->addUnit(std::move(*found), true);
        pool.erase(found);
    }
    army->updateMovementAllowance();
}

// Slot a of the first army and slot b of the second change places: the grids' rows are the
// armies' units, so both follow.
void exchangeSlots(Army& first, size_t a, Army& second, size_t b)
{
    // Both armies are emptied and refilled in order, so every unit but the two exchanged keeps its
    // slot. With an index out of range nothing is exchanged, but the units still go back.
    std::vector<std::unique_ptr<UnitLite>> firstUnits = first.releaseUnits();
    std::vector<std::unique_ptr<UnitLite>> secondUnits = second.releaseUnits();
    if (a < firstUnits.size() && b < secondUnits.size())
        std::swap(firstUnits[a], secondUnits[b]);
    for (auto& unit : firstUnits)
        first.addUnit(std::move(unit), true);
    for (auto& unit : secondUnits)
        second.addUnit(std::move(unit), true);
}

}  // namespace

// Members are initialised in the order the class declares them, so the second target has to be
// declared before the owning pointer that empties newArmy, and each target and its list of
// originals before the copy made from them. Either army may be null; its copy is then null too.
ArmiesManagementScreen::ArmiesManagementScreen(const BattleServices& services, const Args& args, std::unique_ptr<Army> newArmy)
    : services_(services),
      controller_(args.controller),
      city_(args.city),
      firstX_(left() + px(34)),
      firstY_(py(130) - py(300)),
      secondX_(left() + px(640)),
      secondY_(py(130) - py(300)),
      placement_(args.placement),
      firstTarget_(args.first),
      secondTarget_(newArmy ? newArmy.get() : args.second),
      ownedSecond_(std::move(newArmy)),
      firstCopy_(workingCopyOf(firstTarget_, firstOriginal_)),
      secondCopy_(workingCopyOf(secondTarget_, secondOriginal_)),
      first_(firstCopy_.get()),
      second_(secondCopy_.get()),
      splitMode_(args.splitMode),
      merge_(args.merge),
      recruitType_(args.recruitType),
      fromMap_(args.fromMap)
{
    // Fillers bring the copy up to kMaxUnits, so that an empty place is a unit like the others and
    // can be swapped. The loop also ends when the army refuses a unit, which keeps it from running
    // forever.
    if (first_)
        while (first_->unitCount() < Army::kMaxUnits && first_->addUnit(emptySlot(), true)) {}
    if (!second_)
        return;
    // Stops one short to keep the last slot for the recruit. A second army with two units gets
    // fillers up to kMaxUnits - 1 and then the placeholder; one that comes in full gets no
    // placeholder at all.
    while (second_->unitCount() < Army::kMaxUnits - 1 && second_->addUnit(emptySlot(), true)) {}
    if (second_->unitCount() < Army::kMaxUnits) {
        if (recruitType_ != kNoRecruit) {
            auto placeholder = std::make_unique<UnitLite>(second_->owner(), recruitType_, 0, 0);
            UnitLite* made = placeholder.get();
            // The address is kept only if the army took the unit; otherwise it would point at a
            // unit about to be destroyed.
            if (second_->addUnit(std::move(placeholder), true))
                placeholder_ = made;
        } else {
            second_->addUnit(emptySlot(), true);
        }
    }
}

ArmiesManagementScreen::~ArmiesManagementScreen()
{
    // A pending question holds a callback into this screen, so it must be withdrawn before the
    // screen is gone.
    if (RUSureDialog* dialog = RUSureDialog::existing())
        dialog->withdraw(this);
}

void ArmiesManagementScreen::create()
{
    provider_ = std::make_unique<ArmySpriteProvider>();
    services_.layers.createLayers(2);
    background_ = services_.atlases.createBackground(kBackground, AtlasesManager::kNoVariant);
    if (background_)
        services_.layers.setBackground(background_->item(0), background_->item(1));
    firstSnapshot_.clear();
    secondSnapshot_.clear();
    // The snapshots are filled from the last slot down, so entry 0 is slot kMaxUnits - 1 and the
    // last entry is slot 0. Restoring walks them backwards for that reason. A missing army or slot
    // is recorded as null, which keeps the indices aligned.
    for (size_t slot = Army::kMaxUnits; slot-- > 0;) {
        firstSnapshot_.push_back(first_ && slot < first_->unitCount() ? first_->units()[slot].get() : nullptr);
        secondSnapshot_.push_back(second_ && slot < second_->unitCount() ? second_->units()[slot].get() : nullptr);
    }
    // Both grids share one set of rows, so a unit's row can be looked up without knowing which
    // grid holds it.
    firstGrid_ = std::make_unique<UnitList>(services_, first_, firstX_, firstY_, &unitRows_);
    secondGrid_ = std::make_unique<UnitList>(services_, second_, secondX_, secondY_, &unitRows_);
    card_ = std::make_unique<UnitStatsCard>(services_, 2);
}

void ArmiesManagementScreen::enter()
{
    BottomMenu* bar = &services_.bottomMenu;
    bar->setButton1(services_.texts.uiText(TextId::Ui::DismissUnit), [this] { askDismissUnit(); });
    bar->setButton2(services_.texts.uiText(TextId::Ui::Restore), [this] { restoreArrangement(); });
    bar->setButton3(services_.texts.uiText(TextId::Ui::Exit), [this] { askDone(); });
    bar->showButton1();
    bar->showButton2();
    bar->showButton3();

    description_ = new Kestra::Graphics2D::String2D();
    description_->setFont(services_.layers.secondFont().get());
    description_->setOffset(0.0f, 0.0f);
    description_->setScale(0.9f, 0.9f);
    description_->setBoxSize(px(855) / 0.9f, py(90) / 0.9f);
    description_->setPosition(left() + px(90), py(455) - py(300));
    description_->setColour(255, 255, 255, 255);
    description_->setFlags(1);
    services_.layers.addShape(1, description_.get());

    for (size_t i = 0; i < titles_.size(); ++i) {
        titles_[i] = new Kestra::Graphics2D::String2D();
        titles_[i]->setFont(services_.layers.mainFont().get());
        titles_[i]->setOffset(0.0f, 0.0f);
        titles_[i]->setBoxSize(dx(145), dy(18));
        titles_[i]->setPosition(left() + dx(15) + float(i) * dx(300), dy(21) - py(300));
        titles_[i]->setColour(255, 255, 255, 255);
        titles_[i]->setFlags(0x90);
        services_.layers.addShape(1, titles_[i].get());
    }
    if (first_)
        titles_[0]->setText(armyTitle(services_.texts, *first_, kManagementTitleLength));
    if (second_ && !second_->name().empty()) {
        titles_[1]->setText(armyTitle(services_.texts, *second_, kManagementTitleLength));
    } else if (first_) {
        // A new army is named by the ordinal it will take among its nation's armies.
        const size_t count = services_.armies.armiesOf(first_->owner()).size();
        // With three armies listed the ordinal asked for is that of 4. The string is widened
        // character by character, which is right only while ordinals are plain ASCII.
        const std::string ordinal = TextsManager::ordinal(int(count) + 1);
        titles_[1]->setText(std::wstring(ordinal.begin(), ordinal.end()) + uiText(services_, TextId::Ui::Army));
    }

    // The one provider serves both grids, and it is set up for the first army's owner alone.
    if (first_)
        provider_->setSideA(services_.players.armySideOfKey(first_->owner()));
    card_->attach(0, 1, nullptr);
    AtlasesManager* atlases = &services_.atlases;
    // The places first, so that every unit and marker is drawn over its place.
    for (size_t i = 0; i < places_.size(); ++i) {
        // The first kMaxUnits places belong to the first grid and the rest to the second. Within a
        // grid there are three columns: k = 2 is the last of the upper row, and k = 3 goes back to
        // column 0, one row step down.
        const size_t k = i % Army::kMaxUnits;
        const float x = (i < Army::kMaxUnits ? firstX_ : secondX_) + float(k % 3) * px(UnitList::kColumnStep);
        const float y = (i < Army::kMaxUnits ? firstY_ : secondY_) + (k >= 3 ? py(UnitList::kRowStep) : 0.0f);
        places_[i] = atlases->createSprite(AtlasesManager::kInterface, kHoverMarkerFrame);
        Toolkit::modulate(*places_[i]);
        Toolkit::setColour(*places_[i], 255, 255, 255, kPlaceAlpha);
        places_[i]->moveTo(x, y);
        services_.layers.addSprite(0, places_[i].get());
    }
    for (UnitList* grid : {firstGrid_.get(), secondGrid_.get()})
        grid->addToRenderLayer(0, provider_.get(), atlases->createSprite(AtlasesManager::kInterface, kSelectionMarkerFrame),
                               atlases->createSprite(AtlasesManager::kInterface, kHoverMarkerFrame),
                               [this](ListItem* row) { showUnitDetails(&static_cast<UnitRow*>(row)->unit()); });
    // Needs the grids on the layer first, as the row is looked up and highlighted for display.
    if (placeholder_)
        unitRows_.rowFor(*placeholder_).setHighlight(true);
    // No unit is framed until the pointer comes onto one: a frame nobody pointed at read as a unit
    // chosen, and the click on a place meant to move it chose the place.
    firstGrid_->setHovered(UnitList::kNone);
    secondGrid_->setHovered(UnitList::kNone);
    if (placement_)
        services_.hints.showOnce(TextId::Tutorial::PlacingArmy, false);
}

void ArmiesManagementScreen::leave()
{
    for (auto& title : titles_) {
        if (title)
            services_.layers.removeShape(1, title.get());
        title = nullptr;
    }
    if (description_)
        services_.layers.removeShape(1, description_.get());
    description_ = nullptr;
    // The rows refer to units, so the grids come off the layer before the units are moved below.
    for (UnitList* grid : {firstGrid_.get(), secondGrid_.get()}) {
        if (!grid)
            continue;
        grid->clear();
        grid->removeFromRenderLayer();
    }
    for (auto& place : places_) {
        if (place)
            services_.layers.removeSprite(0, place.get());
        place.reset();
    }
    if (card_)
        card_->release();
    if (provider_)
        provider_->unloadSideA();
    // Covers an exit that did not go through finish: swaps and dismissals are undone. After a
    // commit this is skipped, and the armies keep the new arrangement.
    if (!committed_)
        giveUnitsBack();
    // This must come after the give-back or commit, because only then does the new army hold its
    // units. An army handed to the map is no longer owned here, so it is not dissolved.
    if (ownedSecond_ && firstTarget_) {
        // Never handed over: the units go back where they came from.
        for (auto& unit : ownedSecond_->releaseUnits())
            firstTarget_->addUnit(std::move(unit), false);
        ownedSecond_.reset();
        secondTarget_ = nullptr;
        second_ = nullptr;
    } else if (splitMode_ && !placement_ && firstTarget_ && secondTarget_ && firstTarget_->unitCount() == 0) {
        // A split that moved everything across would leave the first army empty, so the units are
        // folded back into it and the second ends up empty instead.
        for (auto& unit : secondTarget_->releaseUnits())
            firstTarget_->addUnit(std::move(unit), false);
    }
}

// Has to run after leaving, which still tests the split mode cleared here and takes the grids off
// a layer that must still exist.
void ArmiesManagementScreen::destroy()
{
    if (RUSureDialog* dialog = RUSureDialog::existing())
        dialog->withdraw(this);
    services_.atlases.unload(AtlasesManager::kArmyManagement);
    services_.layers.clearLayers();
    services_.layers.releaseBackground();
    firstSnapshot_.clear();
    secondSnapshot_.clear();
    firstGrid_.reset();
    secondGrid_.reset();
    card_.reset();
    provider_.reset();
    background_.reset();
    splitMode_ = nullptr;
    controller_ = nullptr;
    city_ = nullptr;
}

// Runs before units leave the copies, so that no row is left drawing a unit that has moved or been
// destroyed. It may run more than once: places already dropped are null and are passed over.
void ArmiesManagementScreen::takeGridsOffLayer()
{
    for (UnitList* grid : {firstGrid_.get(), secondGrid_.get()}) {
        if (!grid)
            continue;
        grid->clear();
        grid->removeFromRenderLayer();
    }
    for (auto& place : places_) {
        if (place)
            services_.layers.removeSprite(0, place.get());
        place.reset();
    }
}

void ArmiesManagementScreen::commitEdits()
{
    if (committed_)
        return;
    // Set before anything is moved, so a second finish does nothing here and leaving does not give
    // the units back.
    committed_ = true;
    takeGridsOffLayer();
    const auto commit = [&](Army* copy, Army* army) {
        if (!copy || !army)
            return;
        // Fillers and the placeholder are not passed on; they are destroyed with the released list
        // when the loop ends.
        for (auto& unit : copy->releaseUnits())
            if (unit->type != UnitLite::kEmptySlot && unit.get() != placeholder_)
                army->addUnit(std::move(unit), true);
        army->updateMovementAllowance();
        // The copy's state is restored after the allowance update, so where the two overlap the
        // copy wins. The serial is taken from the army itself, which keeps its place in the
        // creation order.
        Army::WorkingState state = copy->workingState();
        state.serial = army->serial();
        army->restoreWorkingState(state);
    };
    commit(first_, firstTarget_);
    commit(second_, secondTarget_);
    // Dismissals are reported only now, since until the commit they can still be undone. Only the
    // recorded type and owner are read: the unit was cleared when dismissed and may already be
    // destroyed.
    for (const Dismissal& dismissal : dismissals_)
        if (UnitLite::isRealType(dismissal.type))
            WorldReport::unitsChanged(dismissal.owner, -1, WorldReport::Units::Disbanded);
    placeholder_ = nullptr;
    dragged_ = nullptr;
}

// Undoes the whole session. It marks the screen committed as well, so no later call can write the
// emptied copies over the armies.
void ArmiesManagementScreen::giveUnitsBack()
{
    committed_ = true;
    takeGridsOffLayer();
    // Clearing wiped the type and owner in place, so both are put back while the copies still own
    // the units.
    for (const Dismissal& dismissal : dismissals_) {
        dismissal.unit->type = dismissal.type;
        dismissal.unit->owner = dismissal.owner;
    }
    // One pool takes the units of both copies, because a swapped unit sits in the other army's
    // copy and must still be found for its original owner.
    std::vector<std::unique_ptr<UnitLite>> pool;
    for (Army* copy : {first_, second_})
        if (copy)
            for (auto& unit : copy->releaseUnits())
                pool.push_back(std::move(unit));
    giveBack(firstTarget_, firstOriginal_, pool);
    giveBack(secondTarget_, secondOriginal_, pool);
    placeholder_ = nullptr;
    dragged_ = nullptr;
}

// Null counts as empty, so callers can pass a grid's selection without testing it first.
bool ArmiesManagementScreen::isEmptyOrPlaceholder(const UnitLite* unit) const
{
    return !unit || unit->type == UnitLite::kEmptySlot || unit == placeholder_;
}

bool ArmiesManagementScreen::holdsRealUnit(const Army* army) const
{
    if (!army)
        return false;
    // Leaves out the recruit both by address and by type. The address alone would not do after a
    // commit, when the placeholder pointer has been reset to null.
    return std::any_of(army->units().begin(), army->units().end(), [&](const auto& unit) {
        return !isEmptyOrPlaceholder(unit.get()) && unit->type != UnitLite::kPlaceholder;
    });
}

UnitList* ArmiesManagementScreen::focusedGrid() const
{
    // The focus is 1 for the first grid and 0 for the second; it follows the last press that
    // landed on a grid.
    return focus_ ? firstGrid_.get() : secondGrid_.get();
}

uint8_t ArmiesManagementScreen::focusedHover() const
{
    const UnitList* grid = focusedGrid();
    return grid ? grid->hoveredIndex() : UnitList::kNone;
}

bool ArmiesManagementScreen::pressGrids(float x, float y)
{
    // The first grid is asked first, and a press it takes never reaches the second. The other
    // grid's hover is dropped so that only the focused one shows a frame.
    if (firstGrid_->onPress(x, y)) {
        focus_ = 1;
        secondGrid_->setHovered(UnitList::kNone);
        services_.sounds.playEffect(SoundEffect::Click);
        return true;
    }
    if (secondGrid_->onPress(x, y)) {
        focus_ = 0;
        firstGrid_->setHovered(UnitList::kNone);
        services_.sounds.playEffect(SoundEffect::Click);
        return true;
    }
    return false;
}

void ArmiesManagementScreen::handleInput()
{
    const GInputManager* input = &services_.input;
    const float x = input->pointerPosition.x, y = input->pointerPosition.y;
    card_->pointerMove(x, y);
    UnitLite* firstHover = firstGrid_->onHover(x, y);
    UnitLite* secondHover = secondGrid_->onHover(x, y);
    // When the pointer is on neither grid, both hovers and the card stay as they were.
    if (firstHover) {
        secondGrid_->setHovered(UnitList::kNone);
        showUnitDetails(firstHover);
    } else if (secondHover) {
        firstGrid_->setHovered(UnitList::kNone);
        showUnitDetails(secondHover);
    }

    if (input->isPressed(InputAction::Escape)) {
        services_.sounds.playEffect(SoundEffect::Confirm);
        // One press undoes one step: with a unit selected in each grid, the first press clears the
        // first grid, the second press the other, and the third asks to leave.
        if (firstGrid_->hasSelection())
            firstGrid_->clearSelection();
        else if (secondGrid_->hasSelection())
            secondGrid_->clearSelection();
        else
            askDone();
        return;
    }
    const float ex = input->buttonPosition.x, ey = input->buttonPosition.y;
    if (input->leftPressed()) {
        pressGrids(ex, ey);
        // A swap needs one selection on each side, so the first click only selects and the click
        // in the other grid completes it.
        if (firstGrid_->selectedUnit() && secondGrid_->selectedUnit())
            swapSelectedUnits();
        return;
    }
    if (input->rightPressed()) {
        if (firstGrid_->onPress(ex, ey)) {
            focus_ = 1;
            secondGrid_->setHovered(UnitList::kNone);
            services_.sounds.playEffect(SoundEffect::Click);
            // The selection made by this press becomes the dragged unit. It is null if the press
            // selected nothing, and holding or releasing the button then does nothing.
            dragged_ = firstGrid_->selectedUnit();
        } else if (secondGrid_->onPress(ex, ey)) {
            focus_ = 0;
            firstGrid_->setHovered(UnitList::kNone);
            services_.sounds.playEffect(SoundEffect::Click);
            dragged_ = secondGrid_->selectedUnit();
        }
        return;
    }
    if (input->rightHeld() && dragged_) {
        unitRows_.rowFor(*dragged_).placeCentred(ex, ey);
        return;
    }
    if (input->rightReleased() && dragged_) {
        // The drag is ended before the drop is handled, so it is over whichever way the drop turns
        // out.
        UnitLite* dragged = std::exchange(dragged_, nullptr);
        // The drop counts as a press at the release point. Since picking the unit up already
        // selected it in its own grid, a drop on the other grid gives the second selection and so
        // the swap.
        pressGrids(ex, ey);
        if (firstGrid_->selectedUnit() && secondGrid_->selectedUnit()) {
            swapSelectedUnits();
            return;
        }
        // A drop outside the other grid drops both selections and refreshes the row, which had
        // been following the pointer.
        firstGrid_->clear();
        secondGrid_->clear();
        unitRows_.rowFor(*dragged).refresh();
    }
}

void ArmiesManagementScreen::swapSelectedUnits()
{
    // Read before the exchange, because refreshing the lists clears both hovers.
    const uint8_t hovered = focusedHover();
    UnitLite* firstUnit = firstGrid_->selectedUnit();
    UnitLite* secondUnit = secondGrid_->selectedUnit();
    const uint8_t a = firstGrid_->selectedIndex(), b = secondGrid_->selectedIndex();
    // The recruit's placeholder cannot be traded away. The lists are refreshed even when the swap
    // is refused, so a dragged row is laid out again.
    if (secondUnit != placeholder_ && a != UnitList::kNone && b != UnitList::kNone && first_ && second_) {
        // Judged before the slots change hands. Swapping two empty places is silent, yet it still
        // counts as a swap.
        const bool audible = (firstUnit && firstUnit->type != UnitLite::kEmptySlot) ||
                             (secondUnit && secondUnit->type != UnitLite::kEmptySlot);
        exchangeSlots(*first_, a, *second_, b);
        swapped_ = 1;
        if (audible)
            services_.sounds.playEffect(SoundEffect::Confirm);
    }
    refreshLists(hovered);
}

void ArmiesManagementScreen::refreshLists(uint8_t hovered)
{
    firstGrid_->layout();
    secondGrid_->layout();
    firstGrid_->setHovered(UnitList::kNone);
    secondGrid_->setHovered(UnitList::kNone);
    // Restored only after both hovers are cleared, so one grid at most shows a frame. Both grids
    // must exist here.
    focusedGrid()->setHovered(hovered);
    for (Army* army : {first_, second_}) {
        if (!army)
            continue;
        army->updateStrength();
        army->updateMovementAllowance();
    }
}

void ArmiesManagementScreen::showUnitDetails(UnitLite* unit)
{
    if (!card_ || !description_)
        return;
    // The placeholder is caught before its type is looked at, as it carries the type of the unit
    // being recruited and would otherwise get a full card.
    if (isEmptyOrPlaceholder(unit) || !UnitLite::isRealType(unit->type)) {
        card_->hide();
        description_->setText(L" ");
        return;
    }
    card_->showUnit(*unit, provider_->createUnitIcon(unsigned(unit->type), true));
    const wchar_t* text = services_.texts.unitDescription(uint8_t(unit->type));
    description_->setText(text && *text ? text : L"");
}

void ArmiesManagementScreen::showCard(TextId::Message message, bool withCancel, std::function<void()> ok)
{
    wchar_t text[kManagementMessageLength];
    services_.texts.formatMessage(text, kManagementMessageLength, message);
    // A question belongs to the screen and goes with it; a notice stays.
    const void* owner = ok ? this : nullptr;
    // The callback is moved away here, so the owner has to be worked out from it beforehand.
    services_.dialog.showCard({.text = text,
                                        .buttons = withCancel ? RUSureDialogRequest::OkAndCancel : RUSureDialogRequest::OkOnly,
                                        .onOk = std::move(ok),
                                        .owner = owner});
}

void ArmiesManagementScreen::askDismissUnit()
{
    // With a unit selected in both grids, the first grid's is the one dismissed. The side is
    // remembered because the answer comes later, through the dialog.
    UnitLite* unit = firstGrid_->selectedUnit();
    dismissSide_ = 1;
    if (!unit) {
        unit = secondGrid_->selectedUnit();
        dismissSide_ = 0;
    }
    if (isEmptyOrPlaceholder(unit))
        return;
    showCard(TextId::Message::DismissUnit, true, [this] { dismissSelectedUnit(); });
}

void ArmiesManagementScreen::dismissSelectedUnit()
{
    UnitList* grid = dismissSide_ ? firstGrid_.get() : secondGrid_.get();
    Army* army = dismissSide_ ? first_ : second_;
    // The selection is read again, as it may have changed since the question was asked.
    UnitLite* unit = grid ? grid->selectedUnit() : nullptr;
    if (isEmptyOrPlaceholder(unit))
        return;
    const uint8_t hovered = focusedHover();
    // Must come before the clearing, which loses the type and owner needed to undo or report the
    // dismissal.
    dismissals_.push_back({unit, unit->type, unit->owner});
    if (UnitRow* row = grid->existingRow(*unit))
        row->removeFromRenderLayer(grid->layer());
    // The unit is emptied in place rather than removed, so the army keeps its slot count and the
    // snapshots and original lists still point at a living unit.
    unit->clear();
    grid->layout();
    army->updateStrength();
    focusedGrid()->setHovered(hovered);
}

// Restores positions only: a dismissed unit goes back to its slot as an empty one. Does nothing
// unless both armies are there.
void ArmiesManagementScreen::restoreArrangement()
{
    if (!first_ || !second_)
        return;
    const uint8_t hovered = focusedHover();
    std::vector<std::unique_ptr<UnitLite>> pool = first_->releaseUnits();
    for (auto& unit : second_->releaseUnits())
        pool.push_back(std::move(unit));
    const auto take = [&](UnitLite* wanted) -> std::unique_ptr<UnitLite> {
        auto found = std::find_if(pool.begin(), pool.end(), [&](const auto& u) { return u.get() == wanted; });
        if (!wanted || found == pool.end())
            return nullptr;
        std::unique_ptr<UnitLite> unit = std::move(*found);
        pool.erase(found);
        return unit;
    };
    // Counting down visits slot 0 first, as the snapshots were filled in reverse, and units are
    // added in slot order. A null entry adds nothing.
    for (size_t i = Army::kMaxUnits; i-- > 0;) {
        if (auto unit = take(firstSnapshot_[i]))
            first_->addUnit(std::move(unit), true);
        if (auto unit = take(secondSnapshot_[i]))
            second_->addUnit(std::move(unit), true);
    }
    // Nothing should be left; whatever is finds a free slot rather than being lost.
    for (auto& unit : pool)
        if (!first_->addUnit(std::move(unit), true))
            second_->addUnit(std::move(unit), true);
    refreshLists(hovered);
}

void ArmiesManagementScreen::askDone()
{
    // Assumes that nothing changed; finish reads this to decide whether a new army may be placed.
    noChangeQuestion_ = 1;
    if (second_ && holdsRealUnit(second_) && swapped_) {
        // Merging raises no new army, so the limit is not asked. At the limit the player gets a
        // notice and stays on the screen.
        if (!merge_ && !services_.armies.canRaiseArmy(second_->owner())) {
            showCard(TextId::Message::NoFurtherArmy, false, nullptr);
            return;
        }
        showCard(merge_ ? TextId::Message::ExchangeUnits : TextId::Message::FormNewArmy, true, [this] { finish(); });
        noChangeQuestion_ = 0;
        if (city_) {
            // These turn and movement changes are made to the working copies, so they reach the
            // armies only through a commit.
            const bool fresh = city_->flags() & City::FlagGarrisonFresh;
            second_->startTurnIf(fresh);
            if (first_)
                first_->startTurnIf(fresh);
        } else {
            second_->clearMovementLeft();
            if (first_)
                first_->clearMovementLeft();
        }
        return;
    }
    showCard(fromMap_ ? TextId::Message::KeepArmiesAsTheyStand : TextId::Message::KeepGarrisonAsItStands, true, [this] { finish(); });
}

void ArmiesManagementScreen::finish()
{
    // Must come first: the test of the second army below looks at the real army, which is empty
    // until the commit fills it.
    commitEdits();
    uint8_t pops = 1;
    if (!noChangeQuestion_ && placement_ && !handedOver_ && holdsRealUnit(secondTarget_)) {
        const bool toPlace = fromMap_ ? controller_ != nullptr : city_ != nullptr;
        // A new army formed off the map closes two screens, this one and the one beneath it.
        if (!fromMap_)
            pops = 2;
        if (toPlace && ownedSecond_ && controller_) {
            // The new army starts from the city if there is one, otherwise from the first army's
            // hex, and from 0 when there is neither.
            const uint16_t origin = city_ ? city_->position() : firstTarget_ ? firstTarget_->position() : 0;
            // The new army leaves this screen before it goes: the map may place it, or give its
            // units back and delete it, before this screen leaves.
            handedOver_ = true;
            // With these cleared, leaving no longer reaches the army through the screen's own
            // pointers once the map has it.
            secondTarget_ = nullptr;
            second_ = nullptr;
            // An empty grid takes the old one's place, because later code uses the second grid
            // without testing it.
            secondGrid_ = std::make_unique<UnitList>(services_, nullptr, secondX_, secondY_, &unitRows_);
            ownedSecond_->setPosition(origin);
            controller_->enterArmyPositioningMode(std::move(ownedSecond_), origin);
        }
    }
    services_.stack.pop(pops);
}

void ArmiesManagementScreen::update()
{
    const GameModeSettings* settings = &services_.settings;
    // When the turn time runs out the screen closes without a question, and the arrangement as it
    // stands is committed, not undone.
    if (settings->hasTurnTimer() && settings->turnTimeLeft() <= 0.0f)
        finish();
}

void ArmiesManagementScreen::render()
{
    renderScreen(services_.layers);
}

