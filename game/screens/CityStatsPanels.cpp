// The city screen's stats controller.
#include "game/screens/CityStatsPanels.h"

#include "game/framework/GInputManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/screens/CityView.h"
#include "game/screens/ScreenRenders.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"

using ScreenLayout::px;
using ScreenLayout::py;

namespace {


// Runs the building and unit panels, their tooltips and the choice popup, and registers itself as
// controller with the view of its city. openChoiceKind() makes the popup and brings in the
// matching panel; the pointer's cell then goes through follow() to the view, which sets the
// caption and calls back here to fill the panel. confirmChoice() turns the highlighted cell into
// an order or a card of requirements. On both panels slideIn() moves out of view and slideOut()
// moves into view.
struct TooltipSpec {
    TextId::Label label;
    float x, y, width, height;  // pixels from the panel's background
};
constexpr TooltipSpec kUnitTooltips[] = {
    {TextId::Label::AttackOnFoot, 50, 193, 100, 45},
    {TextId::Label::AttackOnMounted, 180, 193, 100, 45},
    {TextId::Label::Men, 50, 240, 100, 45},
    {TextId::Label::Defence, 180, 240, 100, 45},
    {TextId::Label::Movement, 50, 285, 100, 45},
    {TextId::Label::RangedAttack, 180, 285, 100, 45},
    {TextId::Label::Range, 50, 332, 100, 45},
    {TextId::Label::Ammunition, 180, 332, 100, 45},
    {TextId::Label::UnitClass, 110, 63, 205, 35},
    {TextId::Label::Population, 30, 130, 95, 55},
    {TextId::Label::Gold, 125, 130, 95, 55},
    {TextId::Label::Time, 220, 130, 95, 55},
};
constexpr TooltipSpec kBuildingTooltips[] = {
    {TextId::Label::Gold, 40, 150, 125, 50},
    {TextId::Label::Time, 175, 150, 125, 50},
    {TextId::Label::NeededFirst, 40, 240, 125, 65},
    {TextId::Label::NeededFirst, 170, 240, 125, 65},
    {TextId::Label::NeededFirst, 40, 310, 125, 65},
    {TextId::Label::NeededFirst, 170, 310, 125, 65},
};

}  // namespace

CityStatsPanels::CityStatsPanels(const BattleServices& services, City* city)
    : services_(services), city_(city), unitPanel_(std::make_unique<CityUnitStats>(services, city)),
      buildingPanel_(std::make_unique<BuildingStats>(services, city))
{
    // of() makes the city's view if there is none yet, so the controller can register before
    // anything else has asked for the view.
    if (city_)
        CityView::of(services_, *city_).setStatsController(this);
}

// find() looks the city up by address and never reads it, while of() would make a view for a city
// that is gone. The view's pointer is cleared only if it still leads here, so a controller that
// took over the same city stays in place.
CityStatsPanels::~CityStatsPanels()
{
    // The city may be gone already: its view went with it.
    if (CityView* view = CityView::find(city_); view && view->statsController() == this)
        view->setStatsController(nullptr);
}

// These are the slots whose buildings stand in the right half of the 1024 pixel wide view (centres
// at 560, 760, 680 and 905), so docking left keeps the panel away from the building it describes.
bool CityStatsPanels::docksLeft(uint8_t slot) { return slot == 2 || slot == 3 || slot >= 6; }

void CityStatsPanels::build(uint8_t layer)
{
    layer_ = layer;
    buildingPanel_->build(layer);
    unitPanel_->build(layer);
    unitPanel_->unswap();
    // Comes after both panels are built, because the tooltip areas hang from the backgrounds'
    // nodes and an area without a background is skipped.
    buildTooltips();
}

void CityStatsPanels::release()
{
    buildingPanel_->clear();
    unitPanel_->clear();
    if (popup_)
        closeChoice();
    tooltips_.reset();
}

void CityStatsPanels::buildTooltips()
{
    tooltips_ = std::make_unique<TooltipRegistry>(true);
    const TextsManager* texts = &services_.texts;
    const auto add = [&](const TooltipSpec& spec, SpriteHandle* background) {
        const wchar_t* text = texts->labelText(spec.label);
        if (!background || !text)
            return;
        tooltips_->add(std::make_unique<TooltipArea>(px(spec.x), py(spec.y), px(spec.width), py(spec.height), text),
                       background->node());
    };
    for (const TooltipSpec& spec : kUnitTooltips)
        add(spec, unitPanel_->background());
    for (const TooltipSpec& spec : kBuildingTooltips)
        add(spec, buildingPanel_->background());
}

void CityStatsPanels::setCity(City* city)
{
    // The old view lets go only when the city really changes and this is still its controller; for
    // the same city the lookup is skipped and the registration below is simply repeated.
    if (CityView* view = city_ != city ? CityView::find(city_) : nullptr; view && view->statsController() == this)
        view->setStatsController(nullptr);
    city_ = city;
    if (city_)
        CityView::of(services_, *city_).setStatsController(this);
    buildingPanel_->hide();
    unitPanel_->hide();
    buildingPanel_->setCity(city);
    unitPanel_->setCity(city);
    buildingPanel_->slideIn();
}

void CityStatsPanels::animate()
{
    buildingPanel_->animate();
    unitPanel_->animate();
}

void CityStatsPanels::follow(uint8_t code)
{
    // The popup's kind decides how the code is read: the same number is a building kind in one
    // popup and a unit type in another, each with its own value for a miss.
    if (!popup_ || !city_)
        return;
    if (popup_->isBuildingChoice()) {
        if (code != CityChoicePopup::kNoBuilding)
            CityView::of(services_, *city_).showKindCaption(code);
    } else if (code != CityChoicePopup::kNoUnit) {
        CityView::of(services_, *city_).showUnitCaption(code);
    }
}

void CityStatsPanels::hover(float x, float y)
{
    if (tooltips_)
        tooltips_->updatePointer(x, y);
    if (!popup_)
        return;
    uint8_t code = popup_->hover(x, y);
    // Between cells the panel falls back to the highlighted choice, so what it describes is again
    // what a confirm would order.
    if (code == CityChoicePopup::kNoCell)
        code = popup_->highlightedCode();
    follow(code);
}

bool CityStatsPanels::pressAt(float x, float y)
{
    if (!popup_)
        return false;
    const uint8_t code = popup_->pick(x, y);
    if (code != CityChoicePopup::kNoCell)
        follow(code);
    return true;
}

bool CityStatsPanels::confirmChoice()
{
    if (!popup_ || !city_)
        return false;
    const uint8_t code = popup_->highlightedCode();
    if (popup_->isBuildingChoice()) {
        if (code == CityChoicePopup::kNoBuilding)
            return false;
        buildingPanel_->showKind(code);
        // Nothing is ordered and closeChoice() is not reached, so the popup stays for another
        // pick; true still tells the caller that the input was used.
        if (city_->hasBuilding(code, 0))
            return true;
        if (services_.cities.canBuild(*city_, code, 0, true))
            CityView::of(services_, *city_).orderBuild(code, city_->selectedSlot());
        else
            CityView::of(services_, *city_).showBuildingRequirements(code);
    } else {
        if (code == CityChoicePopup::kNoUnit)
            return false;
        unitPanel_->fill(code);
        if (city_->canRecruit(code)) {
            // The order is given before the question, whose answer only sets or clears the repeat
            // on it.
            city_->orderRecruit(code);
            CityView::of(services_, *city_).askRepeatRecruitment();
        } else {
            CityView::of(services_, *city_).showUnitRequirements(code);
        }
    }
    closeChoice();
    services_.sounds.playEffect(SoundEffect::Hover);
    return true;
}

void CityStatsPanels::escapeChoice()
{
    if (!popup_)
        return;
    // closeChoice() is not used here because it would also slide both panels away.
    popup_->close();
    popup_.reset();
    if (city_)
        CityView::of(services_, *city_).showBuildingCaption(city_->selectedBuilding(), false);
}

bool CityStatsPanels::handleKeys()
{
    if (!popup_)
        return false;
    const GInputManager* input = &services_.input;
    // With nothing highlighted confirmChoice() returns false, so the key counts as unused although
    // the popup is open.
    if (input->choosePressed())
        return confirmChoice();
    if (input->isPressed(InputAction::Escape)) {
        escapeChoice();
        return true;
    }
    return false;
}

bool CityStatsPanels::handleClick(float x, float y)
{
    if (!popup_)
        return false;
    // The confirm and close buttons are tested before the cells, since pick() moves the highlight
    // and its miss closes the popup.
    if (popup_->confirmHit(x, y))
        return confirmChoice();
    if (popup_->closeHit(x, y)) {
        closeChoice();
        services_.sounds.playEffect(SoundEffect::Hover);
        return true;
    }
    const uint8_t code = popup_->pick(x, y);
    const uint8_t miss = popup_->isBuildingChoice() ? CityChoicePopup::kNoBuilding : CityChoicePopup::kNoUnit;
    if (code == miss) {
        closeChoice();
        return false;
    }
    return true;
}

void CityStatsPanels::openChoiceKind(uint8_t kind)
{
    if (!city_ || kind > 5)
        return;
    // An open popup is replaced, not stacked. closeChoice() starts both panels sliding away, and
    // the branch below turns the matching one round again.
    if (popup_)
        closeChoice();
    popup_ = std::make_unique<CityChoicePopup>(services_, city_, kind);
    popup_->attach(layer_);
    const uint8_t code = popup_->highlightedCode();
    if (popup_->isBuildingChoice()) {
        unitPanel_->slideIn();
        if (code != CityChoicePopup::kNoBuilding)
            CityView::of(services_, *city_).showKindCaption(code);
        // Choice panels dock on the right whatever slot is selected, so a left dock from an
        // earlier showSelectedBuilding() is undone before the slide.
        buildingPanel_->unswap();
        buildingPanel_->slideOut();
    } else {
        buildingPanel_->slideIn();
        if (code != CityChoicePopup::kNoUnit)
            CityView::of(services_, *city_).showUnitCaption(code);
        unitPanel_->unswap();
        unitPanel_->slideOut();
    }
}

void CityStatsPanels::closeChoice()
{
    buildingPanel_->slideIn();
    unitPanel_->slideIn();
    if (popup_) {
        popup_->close();
        popup_.reset();
    }
}

void CityStatsPanels::hidePanels()
{
    // While a popup is open the building panel may be describing its highlighted choice, so the
    // request is ignored.
    if (!popup_)
        buildingPanel_->slideIn();
}

void CityStatsPanels::showSelectedBuilding()
{
    if (!city_)
        return;
    const Building* selected = city_->selectedBuilding();
    // A change of side places the panel at rest on the new edge, hidden or shown as its last
    // finished slide left it, and slideOut() continues from there. Slot 5 docks right, slot 6
    // left.
    if (docksLeft(city_->selectedSlot()))
        buildingPanel_->swap();
    else
        buildingPanel_->unswap();
    buildingPanel_->showBuilding(selected, false);
    buildingPanel_->slideOut();
}

void CityStatsPanels::showBuildingStats(const Building* building, BuildingShown shown)
{
    if (shown.nextLevel)
        buildingPanel_->showNextLevel(building);
    else
        buildingPanel_->showBuilding(building, shown.withRefund);
}

void CityStatsPanels::showBuildingKind(int kind) { buildingPanel_->showKind(kind); }

void CityStatsPanels::showUnitStats(int type) { unitPanel_->fill(type); }

void CityStatsPanels::dockForSlot(uint8_t slot)
{
    // Changes the side only: a hidden panel stays hidden until something calls slideOut().
    if (docksLeft(slot))
        buildingPanel_->swap();
    else
        buildingPanel_->unswap();
}
