// The two spy cards.
#include "game/screens/ChooseToSpyCard.h"

#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/ui/ShapeSite.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"

// Lets the player pick one hidden city or army of a target and writes the choice straight into the
// caller's pointer. A derived constructor filters the objects, adds a row for each and then builds
// the list; attach selects the first row, and from then on wheel steps and presses change the
// selection. These paths all end in deliverSelected, which passes a row index to the derived
// deliver. The index is used on the object vector, so rows and objects must stay in the same
// order.
ChooseToSpyCard::~ChooseToSpyCard() = default;

float ChooseToSpyCard::rowWidth() const
{
    // The first row's width stands for them all. makeList and size both use it, so rows must be in
    // before makeList, or the list and the card could disagree on the width.
    if (!rows.empty())
        return rows.front()->w;
    return services_.atlases.frameSize(AtlasesManager::kInterface, AtlasesManager::kWideButtonFrame).x;
}

void ChooseToSpyCard::addRow(std::unique_ptr<BannerListRow> row)
{
    ownedRows.push_back(std::move(row));
    // The list sees plain pointers while ownedRows owns the rows. Growth of ownedRows moves the
    // owning pointers, not the rows, so earlier entries here stay valid.
    rows.push_back(ownedRows.back().get());
}

void ChooseToSpyCard::makeList()
{
    const LayersManager* layers = &services_.layers;
    const float height = layers->toCameraY(130) * 1.875f;
    // Minus half the width and height centres the list on the card's origin.
    list_ = std::make_unique<List>(services_, this, -rowWidth() / 2.0f, -height / 2.0f, height);
}

std::pair<float, float> ChooseToSpyCard::size()
{
    const LayersManager* layers = &services_.layers;
    return {rowWidth() + layers->toCameraX(50), layers->toCameraY(140) * 1.875f};
}

void ChooseToSpyCard::attach(Layer layer)
{
    std::unique_ptr<SpriteHandle> highlight = services_.atlases.createSprite(
        AtlasesManager::kInterface, AtlasesManager::kWideButtonHighlightFrame, 0);
    Toolkit::modulate(*highlight);
    Toolkit::setColour(*highlight, 255, 255, 255, 127);
    list_->attachToGroup(layer, std::move(highlight), nullptr);
    // Selecting at once fills the result before any input. With no rows, every index fails the
    // size test in deliverSelected and the result is null.
    list_->select(0);
    deliverSelected();
}

void ChooseToSpyCard::detach(Layer layer)
{
    list_->detachFromGroup(layer);
}

bool ChooseToSpyCard::onInput()
{
    list_->update();
    const GInputManager* input = &services_.input;
    const bool down = input->isPressed(InputAction::WheelBack);
    if (!down && !input->isPressed(InputAction::WheelForward))
        return false;
    // A wheel step moves the selection a row, scrolling it into view.
    const int selected = list_->selectedIndex() == List::kNone ? 0 : list_->selectedIndex();
    // Worked out as int so that a step up from row 0 gives -1 and is refused below, instead of
    // wrapping to 255. At either end the selection stays but the wheel step still counts as used.
    const int next = down ? selected + 1 : selected - 1;
    if (next >= 0 && next < int(rows.size()))
        list_->select(uint8_t(next));
    deliverSelected();
    return true;
}

bool ChooseToSpyCard::onPointer(float x, float y, bool held)
{
    // The dialog asks again on the release: that belongs to its buttons, not to a second press.
    const GInputManager* input = &services_.input;
    if (!held && !input->leftPressed())
        return false;
    if (!list_->onPress(x, y, held))
        return false;
    deliverSelected();
    return true;
}

void ChooseToSpyCard::deliverSelected()
{
    const uint8_t selected = list_->selectedIndex();
    // An index without a row becomes -1, which the derived cards turn into null.
    deliver(selected < rows.size() ? int(selected) : -1);
}

ChooseCityToSpyCard::ChooseCityToSpyCard(const BattleServices& services, int targetKey, const Player* spy, City** result)
    : ChooseToSpyCard(services), result(result)
{
    for (City* city : services_.cities.playerCities(targetKey).cities)
        if (city && !city->isKnownTo(spy)) {
            // Object and row are added together, skipping null and known cities, so row i is
            // always cities[i].
            cities.push_back(city);
            addRow(std::make_unique<CityRow>(*city));
        }
    makeList();
}

void ChooseCityToSpyCard::deliver(int index)
{
    // The caller's pointer is written on every delivery, so it must outlive the card's use; a null
    // one is accepted and ignored.
    if (result)
        *result = index >= 0 ? cities[size_t(index)] : nullptr;
}

ChooseArmyToSpyCard::ChooseArmyToSpyCard(const BattleServices& services, int targetKey, const Player* spy, Army** result)
    : ChooseToSpyCard(services), result(result)
{
    for (Army* army : services_.armies.armiesOf(targetKey))
        if (army && !army->isKnownTo(spy)) {
            armies.push_back(army);
            addRow(std::make_unique<ArmyRow>(*army));
        }
    makeList();
}

void ChooseArmyToSpyCard::deliver(int index)
{
    if (result)
        *result = index >= 0 ? armies[size_t(index)] : nullptr;
}
