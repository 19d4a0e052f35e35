// The city view: walls, the buildings' pictures and the selection marker, the info labels and the
// caption, the pointer's hover and clicks over the buildings, and the city's question cards.
#include "game/world/City.h"

#include "engine/graphics2d/String2D.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/CityStatsController.h"

#include <vector>

namespace {

// Shows the city and turns the pointer's actions into selections, menus and questions. The walls,
// marker and building pictures live between createCityViewSprites and releaseCityViewSprites, with
// viewShown_ telling whether they exist; the info labels are built and released separately.
// Hovering or clicking finds a building by its picture, selects its slot and updates the caption
// and the stats panels, if a stats controller is set. While the city has a task, setCaption leaves
// the caption alone. Question cards carry the city as a plain pointer and answer through static
// callbacks.
constexpr uint8_t kWallsAtlas = 2;
constexpr uint8_t kBackWallLayer = 1, kMarkerLayer = 3, kFrontWallLayer = 4, kLabelsLayer = 5;
// These indexes must match the entries of infoTexts and the positions in buildInfoLabels; the
// caption is label 4.
constexpr size_t kLabelCount = 6, kCaption = 4;
constexpr uint8_t kBuildingCursor = 2, kFreeSlotCursor = 3;
constexpr float kLabelScale = 0.7f, kCaptionScale = 0.75f;
constexpr uint8_t kCancelUpgrade = 29, kCancelBuild = 1, kCancelRecruit = 28, kDemolishMessage = 2, kRepeatMessage = 10;
constexpr uint8_t kOnceText = 91, kRepeatText = 92;
// The marker brightens the selected building's box.
constexpr Kestra::ColourRGBA kMarkerColour{255, 255, 255, 64};
// Where each slot's building stands: the centre of its lower edge, in pixels of a 1024 x 768 view.
constexpr int kSlotPixels[City::kSlotCount][2] = {{147, 410}, {360, 385}, {560, 390}, {760, 380},
                                                  {230, 530}, {470, 535}, {680, 520}, {905, 435}};

std::wstring messageText(uint8_t id)
{
    std::vector<wchar_t> buffer(512, L'\0');
    TextsManager::instance()->formatMessage(buffer.data(), buffer.size(), id);
    return buffer.data();
}

std::wstring orEmpty(const wchar_t* text) { return text ? text : L""; }

}  // namespace

std::pair<float, float> City::citySlotPosition(uint8_t slot)
{
    if (slot >= kSlotCount)
        return {0.0f, 0.0f};
    const LayersManager* layers = LayersManager::instance();
    // The centre of the lower edge is raised by 84 view pixels: slot 0 takes the camera height of
    // 410 less that of 84.
    return {layers->toCameraX(kSlotPixels[slot][0]), layers->toCameraY(kSlotPixels[slot][1]) - layers->toCameraY(84)};
}

void City::createWalls()
{
    // Releasing first lets this be called again when the Fortification changes, without leaving
    // old sprites in the layers or loading the atlas a second time.
    releaseWalls();
    const int level = buildingLevel(KindFortification);
    // A negative level means there is no Fortification: no walls are made and the atlas is not
    // loaded.
    if (level < 0)
        return;
    AtlasesManager* atlases = AtlasesManager::instance();
    atlases->load(kWallsAtlas);
    wallsAtlasLoaded_ = true;
    LayersManager* layers = LayersManager::instance();
    // Pictures come in pairs, back wall then front wall: level 0 uses 2 and 3, higher levels use 0
    // and 1.
    const uint16_t first = level >= 1 ? 0 : 2;
    walls_[0] = atlases->createSprite(kWallsAtlas, first);
    walls_[0]->moveTo(layers->leftEdge(), layers->toCameraY(85) - layers->toCameraY(300));
    layers->addSprite(kBackWallLayer, walls_[0].get());
    walls_[1] = atlases->createSprite(kWallsAtlas, uint16_t(first + 1));
    walls_[1]->moveTo(layers->leftEdge(), layers->toCameraY(460) - layers->toCameraY(300));
    layers->addSprite(kFrontWallLayer, walls_[1].get());
}

void City::releaseWalls()
{
    LayersManager* layers = walls_[0] || walls_[1] ? LayersManager::instance() : nullptr;
    // The layers were given plain pointers, so each wall is taken out of its layer before its
    // sprite is destroyed.
    if (walls_[0])
        layers->removeSprite(kBackWallLayer, walls_[0].get());
    if (walls_[1])
        layers->removeSprite(kFrontWallLayer, walls_[1].get());
    walls_[0].reset();
    walls_[1].reset();
    // The flag matches each load with one unload, and the unload waits until the sprites made from
    // the atlas are gone.
    if (wallsAtlasLoaded_)
        AtlasesManager::instance()->unload(kWallsAtlas);
    wallsAtlasLoaded_ = false;
}

void City::showInView(Building& building)
{
    // Nothing is drawn for a building added while the view is closed; createCityViewSprites goes
    // through all buildings when it opens.
    if (!viewShown_)
        return;
    building.setSelectionMarker(selectionMarker_.get());
    building.createSprite();
}

void City::createCityViewSprites()
{
    releaseCityViewSprites();
    // Must be set before the buildings are shown, because showInView returns at once while it is
    // false.
    viewShown_ = true;
    createWalls();
    // The marker has to exist before the loop below, which hands its pointer to each building. It
    // starts without size and hidden.
    selectionMarker_ = std::make_unique<SpriteHandle>(0.0f, 0.0f, 0.0f, 0.0f);
    selectionMarker_->material()->colour = kMarkerColour;
    selectionMarker_->setVisible(false);
    LayersManager::instance()->addSprite(kMarkerLayer, selectionMarker_.get());
    for (auto& building : buildings_)
        if (building)
            showInView(*building);
}

void City::releaseCityViewSprites()
{
    if (!viewShown_)
        return;
    // An open building menu's rows point at the buildings and the city.
    if (ContextMenuManager* menus = ContextMenuManager::existing(); menus && menus->isOpen())
        menus->closeAll();
    for (auto& building : buildings_)
        if (building) {
            building->removeSprite();
            // The buildings hold the marker as a plain pointer, so they must drop it before the
            // marker is destroyed below.
            building->setSelectionMarker(nullptr);
        }
    LayersManager::instance()->removeSprite(kMarkerLayer, selectionMarker_.get());
    selectionMarker_.reset();
    releaseWalls();
    viewShown_ = false;
}

void City::buildInfoLabels()
{
    releaseInfoShapes();
    LayersManager* layers = LayersManager::instance();
    const float left = layers->leftEdge(), top = layers->topEdge(), bottom = layers->bottomEdge();
    // Positions are listed by label index, so the order has to stay that of infoTexts, with the
    // caption fifth.
    const std::pair<float, float> at[kLabelCount] = {
        {left + layers->designX(130), top + layers->designY(8)},
        {left + layers->designX(340), top + layers->designY(8)},
        {left + layers->toCameraX(640), bottom - layers->toCameraY(62)},
        {left + layers->toCameraX(725), bottom - layers->toCameraY(65)},
        {left + layers->toCameraX(45), bottom - layers->toCameraY(95)},
        {left + layers->designX(290), top + layers->designY(8)},
    };
    for (size_t i = 0; i < kLabelCount; ++i) {
        Kestra::CountedRef<Kestra::Graphics2D::String2D> label = new Kestra::Graphics2D::String2D();
        label->setColour(255, 255, 255, 255);
        if (i == kCaption) {
            label->setFont(layers->secondFont().get());
            // The box is divided by the scale set on the next line so that the two cancel out: a
            // width of 500 is set as about 667, which 0.75 brings back to 500.
            label->setBoxSize(layers->toCameraX(500) / kCaptionScale, layers->toCameraY(80) / kCaptionScale);
            label->setScale(kCaptionScale, kCaptionScale);
        } else {
            label->setFont(layers->mainFont().get());
            label->setScale(kLabelScale, kLabelScale);
        }
        label->setPosition(at[i].first, at[i].second);
        layers->addShape(kLabelsLayer, label.get());
        // infoShapes_ keeps a counted reference to each label; releaseInfoShapes takes the labels
        // out of the layer before dropping these.
        infoShapes_.push_back(label);
    }
}

void City::releaseInfoShapes()
{
    if (infoShapes_.empty())
        return;
    LayersManager* layers = LayersManager::instance();
    for (auto& label : infoShapes_)
        layers->removeShape(kLabelsLayer, label.get());
    infoShapes_.clear();
}

// Gives null while the labels are not built, which lets the caption methods be called at any time.
Kestra::Graphics2D::String2D* City::infoLabel(size_t index) const
{
    return index < infoShapes_.size() ? infoShapes_[index].get() : nullptr;
}

void City::refreshInfoPanel()
{
    if (infoShapes_.size() < kLabelCount)
        return;
    const std::array<std::wstring, 6> texts = infoTexts();
    // The caption is left to setCaption, and a label is given its text again only when that text
    // differs.
    for (size_t i = 0; i < kLabelCount; ++i)
        if (i != kCaption && infoShapes_[i]->text() != texts[i])
            infoShapes_[i]->setText(texts[i]);
}

void City::setCaption(const std::wstring& text)
{
    Kestra::Graphics2D::String2D* caption = infoLabel(kCaption);
    // While a task runs its line stands in the caption's place, so callers may set a caption
    // without checking for one first.
    if (!caption || hasTask())
        return;
    if (caption->text() != text)
        caption->setText(text);
    // Needed even when the text is unchanged, since hideCaption may have hidden the label.
    caption->visible = true;
}

void City::hideCaption()
{
    if (Kestra::Graphics2D::String2D* caption = infoLabel(kCaption))
        caption->visible = false;
}

void City::showBuildingCaption(const Building* building, bool withRefund)
{
    if (!building)
        return;
    // The stats panel is updated even during a task; only the caption is held back, inside
    // setCaption.
    if (statsController_)
        statsController_->showBuildingStats(building, false, withRefund);
    setCaption(orEmpty(TextsManager::instance()->buildingDescription(uint8_t(building->kind()), building->level())));
}

void City::showUpgradeCaption(const Building* building)
{
    if (!building)
        return;
    if (statsController_)
        statsController_->showBuildingStats(building, true, false);
    // Describes the level after the present one, to match the upgrade shown in the stats panel.
    setCaption(orEmpty(
        TextsManager::instance()->buildingDescription(uint8_t(building->kind()), uint8_t(building->level() + 1))));
}

void City::showKindCaption(int kind)
{
    if (statsController_)
        statsController_->showBuildingKind(kind);
    // setCaption would merely do nothing during a task and leave an earlier caption visible, so it
    // is hidden explicitly here.
    if (hasTask())
        hideCaption();
    else
        setCaption(orEmpty(TextsManager::instance()->buildingDescription(uint8_t(kind), 0)));
}

void City::showBuildingStats(const Building* building)
{
    if (building && statsController_)
        statsController_->showBuildingStats(building, false, false);
}

void City::showTextCaption(uint8_t id) { setCaption(orEmpty(TextsManager::instance()->cityText(id))); }

void City::showUnitCaption(int type)
{
    if (statsController_)
        statsController_->showUnitStats(type);
    setCaption(unitCaption(type));
}

Building* City::buildingAt(float x, float y) const
{
    // Where pictures overlap, the building in the higher slot wins. The counter is a signed int
    // because the loop ends at -1.
    for (int slot = kSlotCount - 1; slot >= 0; --slot)
        if (Building* building = buildings_[size_t(slot)].get(); building && building->hitTest(x, y))
            return building;
    return nullptr;
}

bool City::hoverBuildingAt(float x, float y)
{
    Building* hit = buildingAt(x, y);
    if (!hit)
        return false;
    GInputManager::instance()->setCursor(hit->isEmptySlot() ? kFreeSlotCursor : kBuildingCursor);
    // The sound and the caption come only when the pointer reaches a building not yet selected, so
    // resting on one does not repeat them. The cursor is set on every call.
    if (!hit->isSelected()) {
        selectSlot(hit->slotIndex());
        SoundsManager::instance()->playEffect(SoundEffect::Hover);
        if (!hasTask())
            showBuildingCaption(hit, false);
    }
    return true;
}

// The first click on a building only selects it; a press on the selected one opens its menu.
// Returns whether a building was hit, and a miss hides the panels.
bool City::clickBuildingAt(float x, float y, bool alternative, bool press)
{
    Building* hit = buildingAt(x, y);
    if (!hit) {
        if (statsController_)
            statsController_->hidePanels();
        return false;
    }
    if (!hit->isSelected()) {
        selectSlot(hit->slotIndex());
        if (statsController_) {
            statsController_->dockForSlot(hit->slotIndex());
            statsController_->showSelectedBuilding();
        }
        if (!hasTask())
            showBuildingCaption(hit, false);
    } else if (!press) {
        // On a building already selected, anything but a press counts as handled, without a menu
        // or a sound.
        return true;
    } else {
        // Menus open at the picture.
        const float menuX = hit->sprite() ? hit->sprite()->x() : x;
        // A building without a picture opens its menu at the pointer instead.
        const float menuY = hit->sprite() ? hit->sprite()->y() : y;
        const bool townHall = hit->kind() == KindTownHall;
        // During a task only the town hall still opens its menu. The alternative click opens the
        // spy menu on the town hall; on other buildings it just sets the selection pulse, as any
        // press there does during a task.
        if (alternative || (hasTask() && !townHall)) {
            // The cast relies on each building of kind KindTownHall being a TownHall object.
            if (townHall)
                static_cast<TownHall*>(hit)->openSpyMenu(menuX, menuY);
            else
                selectionPulse_ = true;
        } else {
            hit->openMenu(menuX, menuY);
            if (!hasTask() && statsController_)
                statsController_->showSelectedBuilding();
        }
    }
    SoundsManager::instance()->playEffect(SoundEffect::Click);
    return true;
}

// Selects as a click would, but plays no sound and opens no menu; without a town hall the
// selection stays as it was.
void City::selectTownHall()
{
    Building* townHall = findBuilding(KindTownHall);
    if (!townHall)
        return;
    selectSlot(townHall->slotIndex());
    if (!hasTask())
        showBuildingCaption(townHall, false);
}

void City::askCancelTask()
{
    uint8_t id = 0;
    switch (task_.type) {
    case TaskUpgrade: id = kCancelUpgrade; break;
    case TaskBuild: id = kCancelBuild; break;
    case TaskRecruit: id = kCancelRecruit; break;
    // With no task of these types there is nothing to cancel, so no card appears.
    default: return;
    }
    // The city travels as user data because cancelChosen is static and has no object of its own;
    // it casts the pointer back and cancels the task only when the player confirms.
    RUSureDialog::instance()->showCard(std::make_unique<BasicTextCard>(messageText(id)),
                                       RUSureDialogRequest::OkAndCancel, this, cancelChosen, nullptr, nullptr, false);
}

void City::cancelChosen(void* city) { static_cast<City*>(city)->cancelTask(); }

void City::askDemolish(const Building* building)
{
    // A building of another city is refused, since only the slot number is kept and it would point
    // at the wrong building here.
    if (!building || building->city() != this)
        return;
    // The slot is remembered until the answer, rather than the building, whose object might be
    // replaced in the meantime.
    demolishSlot_ = building->slotIndex();
    RUSureDialog::instance()->showCard(std::make_unique<BasicTextCard>(messageText(kDemolishMessage)),
                                       RUSureDialogRequest::OkAndCancel, this, demolishChosen, nullptr, nullptr, false);
}

void City::demolishChosen(void* c)
{
    City* city = static_cast<City*>(c);
    const uint8_t slot = city->demolishSlot_;
    // Cleared before demolishing, so one question leads to one demolition at most; a further call
    // finds kNoSlot and returns.
    city->demolishSlot_ = kNoSlot;
    if (slot == kNoSlot)
        return;
    city->demolishSlot(slot);
    if (city->statsController_)
        city->statsController_->showSelectedBuilding();
}

// Both buttons are real choices here: OK recruits once and Cancel repeats the recruitment, so the
// Escape action also chooses repeating rather than closing the question.
void City::askRepeatRecruitment()
{
    RUSureDialogRequest request;
    request.setDefaultBox();
    request.mode = RUSureDialogRequest::OkAndCancel;
    const TextsManager* texts = TextsManager::instance();
    // The button's text is replaced only if one is found; otherwise the request keeps what it had.
    if (const wchar_t* once = texts->uiText(kOnceText))
        request.okText = once;
    if (const wchar_t* repeat = texts->uiText(kRepeatText))
        request.cancelText = repeat;
    request.okAction = actionCode(InputAction::Enter);
    request.cancelAction = actionCode(InputAction::Escape);
    request.okUserData = this;
    request.okCallback = recruitOnce;
    request.cancelUserData = this;
    request.cancelCallback = recruitRepeated;
    request.card = std::make_unique<BasicTextCard>(messageText(kRepeatMessage));
    // The request owns its card through a unique pointer, so it has to be moved into the queue and
    // must not be used afterwards.
    RUSureDialog::instance()->enqueue(std::move(request), 0);
}

void City::recruitOnce(void* city) { static_cast<City*>(city)->clearRepeatRecruitment(); }

void City::recruitRepeated(void* city) { static_cast<City*>(city)->setRepeatRecruitment(); }
