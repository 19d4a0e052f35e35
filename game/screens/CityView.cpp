// The city view: walls, the buildings' pictures and the selection marker, the info labels and the
// caption, the pointer's hover and clicks over the buildings, and the city's question cards.
#include "game/screens/CityView.h"

#include "engine/graphics2d/String2D.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/ContextMenuManager.h"
#include "game/screens/BuildingMenus.h"
#include "game/ui/RUSureDialog.h"
#include "game/screens/CityStatsController.h"
#include "game/world/PlayersManager.h"

#include <map>
#include <vector>

namespace {

// Draws one city's walls, buildings, selection marker and labels, and turns the pointer over its
// buildings into selections, menus and question cards. of() makes the view on first use, and the
// view then listens to its city: slot changes rebuild pictures, a selection moves the marker, and
// the city's end deletes the view. Sprites exist between createCityViewSprites() and
// releaseCityViewSprites(), labels between buildInfoLabels() and releaseInfoShapes(), and the two
// can come and go separately. Captions also pass what they describe to the stats controller, if
// one is set.
constexpr uint8_t kBuildingsLayer = 2;
// The side of the square that both hitTest() and placeMarker() use, so the brightened area is
// exactly the area that reacts to the pointer.
constexpr int kHitBoxPixels = 150;
// The walls take the layers on either side of the buildings and the marker, so the buildings stand
// between the back wall and the front wall.
constexpr uint8_t kBackWallLayer = 1, kMarkerLayer = 3, kFrontWallLayer = 4, kLabelsLayer = 5;
// Label 4 is the caption: refreshInfoPanel() passes over it, and setCaption() and hideCaption()
// control it instead.
constexpr size_t kLabelCount = 6, kCaption = 4;
constexpr uint8_t kBuildingCursor = 2, kFreeSlotCursor = 3;
constexpr float kLabelScale = 0.7f, kCaptionScale = 0.75f;
// Pixels: the caption starts 45 in from the bottom left panel's edge and ends before the cell's
// right side at 402, where the task's picture and icon stand.
constexpr int kCaptionWidth = 350;
// The marker brightens the selected building's box.
constexpr Kestra::ColourRGBA kMarkerColour{255, 255, 255, 64};
// Where each slot's building stands: the centre of its lower edge, in pixels of a 1024 x 768 view.
constexpr int kSlotPixels[City::kSlotCount][2] = {{147, 410}, {360, 385}, {560, 390}, {760, 380},
                                                  {230, 530}, {470, 535}, {680, 520}, {905, 435}};

std::wstring messageText(const UiServices& services, TextId::Message id)
{
    // The buffer starts zeroed, so the result is an empty string if the formatting writes nothing.
    std::vector<wchar_t> buffer(512, L'\0');
    services.texts.formatMessage(buffer.data(), buffer.size(), id);
    return buffer.data();
}

void showCard(const UiServices& services, std::wstring text)
{
    // An empty text means there is nothing to tell, and no card appears.
    if (!text.empty())
        services.dialog.showCard({.text = std::move(text)});
}

// The views of the cities asked about, each going with its city. Never freed: a view outlives no
// city, and the services its release would reach are gone at the program's end.
std::map<const City*, std::unique_ptr<CityView>>& views()
{
    static auto* made = new std::map<const City*, std::unique_ptr<CityView>>();
    return *made;
}

}  // namespace

CityView& CityView::of(const BattleServices& services, const City& city)
{
    // The lookup adds an empty entry for an unknown city, which is filled at once. The services
    // passed matter only on that first call; later calls return the view as it was made.
    std::unique_ptr<CityView>& view = views()[&city];
    if (!view)
        view.reset(new CityView(services, const_cast<City&>(city)));
    return *view;
}

// Unlike of(), makes no view and does not read the city, so a null pointer or the address of a
// city already gone simply finds nothing.
CityView* CityView::find(const City* city)
{
    auto found = views().find(city);
    return found == views().end() ? nullptr : found->second.get();
}

CityView::CityView(const BattleServices& services, City& city) : services_(services), city_(city)
{
    // KindNone marks a slot with no picture recorded, which onSlotChanged() relies on when it
    // looks for a Fortification that was there before.
    pictureKinds_.fill(KindNone);
    city_.addListener(this);
}

// Runs from onCityDestroyed() as well, so the city must still be able to take removeListener()
// while it announces its end.
CityView::~CityView()
{
    releaseInfoShapes();
    releaseCityViewSprites();
    city_.removeListener(this);
}

void CityView::onCityDestroyed(City& city)
{
    // Deletes this view: nothing may follow.
    views().erase(&city);
}

void CityView::onSlotChanged(uint8_t slot)
{
    if (slot >= City::kSlotCount)
        return;
    const Building* building = city_.buildingInSlot(slot);
    // Worked out before removeSprite(), which resets the recorded kind. The old kind catches a
    // Fortification that has been demolished, the new one a Fortification just built or upgraded.
    const bool walls = pictureKinds_[slot] == KindFortification || (building && building->kind() == KindFortification);
    removeSprite(slot);
    // With the view closed it is enough to forget the old picture, as createCityViewSprites()
    // makes them all when it opens.
    if (!viewShown_)
        return;
    // A Fortification's walls change with its level, and go with it.
    if (walls)
        createWalls();
    createSprite(slot);
}

void CityView::onSlotSelected(uint8_t slot)
{
    if (!selectionMarker_)
        return;
    // A slot without a building or a picture hides the marker; placeMarker() would return early
    // for it and leave the marker showing at the previous slot.
    selectionMarker_->setVisible(city_.buildingInSlot(slot) && sprite(slot));
    placeMarker(slot);
}

void CityView::onCityChanged() { refreshInfoPanel(); }

void CityView::onOrderGiven() { hideCaption(); }

void CityView::onDemolished(uint8_t)
{
    if (!viewShown_)
        return;
    refreshInfoPanel();
    // The demolished slot is now an empty one, so the caption changes to the description of an
    // empty slot.
    const wchar_t* description = services_.texts.buildingDescription(KindEmptySlot, 0);
    setCaption(description ? description : L"");
}

void CityView::placeMarker(uint8_t slot) const
{
    const Building* building = city_.buildingInSlot(slot);
    const SpriteHandle* picture = sprite(slot);
    // Only the selected building moves the marker. createSprite() calls this for each slot it
    // draws, so without the test the marker would end up on the last one.
    if (!selectionMarker_ || !picture || !building || !building->isSelected())
        return;
    const LayersManager* layers = &services_.layers;
    const float centre = picture->x() + picture->width() * 0.5f;
    const float bottom = picture->y() + picture->height();
    selectionMarker_->setSize(layers->toCameraX(kHitBoxPixels), layers->toCameraY(kHitBoxPixels));
    // The box is centred on the picture and stands on its lower edge: 75 pixels to the left of the
    // centre and 150 up from the bottom, whatever the picture's own size.
    selectionMarker_->moveTo(centre - layers->toCameraX(kHitBoxPixels / 2), bottom - layers->toCameraY(kHitBoxPixels));
    selectionMarker_->setVisible(true);
}

void CityView::createSprite(uint8_t slot)
{
    const Building* building = city_.buildingInSlot(slot);
    AtlasesManager* atlases = &services_.atlases;
    // A slot that already has a picture is left alone, so a changed building needs removeSprite()
    // first.
    if (!viewShown_ || !building || pictures_[slot])
        return;
    // Recorded even when the atlas is not loaded and no picture follows, so a later change of the
    // slot still knows that a Fortification stood here.
    pictureKinds_[slot] = building->kind();
    if (!atlases->isLoaded(AtlasesManager::kCityBuildings))
        return;
    std::unique_ptr<SpriteHandle>& picture = pictures_[slot];
    picture = atlases->createSprite(AtlasesManager::kCityBuildings, building->spriteFrame());
    LayersManager* layers = &services_.layers;
    const auto [sx, sy] = citySlotPosition(services_.layers, slot);
    // The slot's point is the centre of the picture's lower edge, hence half the width and the
    // full height are taken off. For slot 0 the centre is 147 pixels from the left edge and the
    // lower edge at 410 - 84 - 300 = 26 pixels in camera units.
    picture->moveTo(layers->leftEdge() + sx - picture->width() * 0.5f, sy - layers->toCameraY(300) - picture->height());
    layers->addSprite(kBuildingsLayer, picture.get());
    // A new picture for the selected building takes the marker along, since its size may differ
    // from the old one's.
    placeMarker(slot);
}

void CityView::removeSprite(uint8_t slot)
{
    if (slot >= City::kSlotCount)
        return;
    pictureKinds_[slot] = KindNone;
    if (!pictures_[slot])
        return;
    // The layer is given a plain pointer, so the sprite leaves it before it is destroyed.
    services_.layers.removeSprite(kBuildingsLayer, pictures_[slot].get());
    pictures_[slot].reset();
}

bool CityView::hitTest(uint8_t slot, float x, float y) const
{
    const SpriteHandle* picture = sprite(slot);
    if (!picture)
        return false;
    const LayersManager* layers = &services_.layers;
    // Tests the fixed box, not the picture: slot 0, centred at 147, reacts from 72 to 222 pixels
    // across, edges included, even if its picture is wider or narrower.
    const float left = picture->x() + picture->width() * 0.5f - layers->toCameraX(kHitBoxPixels / 2);
    const float bottom = picture->y() + picture->height();
    return x >= left && x <= left + layers->toCameraX(kHitBoxPixels) && y >= bottom - layers->toCameraY(kHitBoxPixels) &&
           y <= bottom;
}

std::pair<float, float> CityView::citySlotPosition(const LayersManager& layers, uint8_t slot)
{
    if (slot >= City::kSlotCount)
        return {0.0f, 0.0f};
    return {layers.toCameraX(kSlotPixels[slot][0]), layers.toCameraY(kSlotPixels[slot][1]) - layers.toCameraY(84)};
}

void CityView::createWalls()
{
    // Drops the earlier walls and their hold on the atlas first, so repeated calls keep one load
    // matched by one unload. It also clears the walls when the Fortification is gone and the next
    // test returns.
    releaseWalls();
    const int level = city_.buildingLevel(KindFortification);
    if (level < 0)
        return;
    AtlasesManager* atlases = &services_.atlases;
    atlases->load(AtlasesManager::kCityWalls);
    wallsAtlasLoaded_ = true;
    LayersManager* layers = &services_.layers;
    // The frames come in pairs, back wall then front wall: level 0 uses 2 and 3, level 1 and above
    // 0 and 1.
    const uint16_t first = level >= 1 ? 0 : 2;
    walls_[0] = atlases->createSprite(AtlasesManager::kCityWalls, first);
    walls_[0]->moveTo(layers->leftEdge(), layers->toCameraY(85) - layers->toCameraY(300));
    layers->addSprite(kBackWallLayer, walls_[0].get());
    walls_[1] = atlases->createSprite(AtlasesManager::kCityWalls, uint16_t(first + 1));
    walls_[1]->moveTo(layers->leftEdge(), layers->toCameraY(460) - layers->toCameraY(300));
    layers->addSprite(kFrontWallLayer, walls_[1].get());
}

void CityView::releaseWalls()
{
    // The layers are fetched only when a wall exists; both uses below sit behind the same tests,
    // so the null pointer is never followed.
    LayersManager* layers = walls_[0] || walls_[1] ? &services_.layers : nullptr;
    if (walls_[0])
        layers->removeSprite(kBackWallLayer, walls_[0].get());
    if (walls_[1])
        layers->removeSprite(kFrontWallLayer, walls_[1].get());
    walls_[0].reset();
    walls_[1].reset();
    if (wallsAtlasLoaded_)
        services_.atlases.unload(AtlasesManager::kCityWalls);
    wallsAtlasLoaded_ = false;
}

void CityView::createCityViewSprites()
{
    releaseCityViewSprites();
    // Set before the slots are drawn, because createSprite() does nothing while it is false.
    viewShown_ = true;
    createWalls();
    // Made before the buildings so that createSprite() can put it on the selected one through
    // placeMarker(). It stays hidden if none is selected.
    selectionMarker_ = std::make_unique<SpriteHandle>(0.0f, 0.0f, 0.0f, 0.0f);
    selectionMarker_->material()->colour = kMarkerColour;
    selectionMarker_->setVisible(false);
    services_.layers.addSprite(kMarkerLayer, selectionMarker_.get());
    for (uint8_t slot = 0; slot < City::kSlotCount; ++slot)
        createSprite(slot);
}

void CityView::releaseCityViewSprites()
{
    if (!viewShown_)
        return;
    // An open building menu's rows point at the buildings and the city.
    if (ContextMenuManager* menus = ContextMenuManager::existing(); menus && menus->isOpen())
        menus->closeAll();
    for (uint8_t slot = 0; slot < City::kSlotCount; ++slot)
        removeSprite(slot);
    // The marker exists whenever viewShown_ is true, so it needs no test of its own here.
    services_.layers.removeSprite(kMarkerLayer, selectionMarker_.get());
    selectionMarker_.reset();
    releaseWalls();
    viewShown_ = false;
}

void CityView::buildInfoLabels()
{
    releaseInfoShapes();
    LayersManager* layers = &services_.layers;
    const float left = layers->leftEdge(), top = layers->topEdge(), bottom = layers->bottomEdge();
    // The order matches the texts from infoTexts(), which refreshInfoPanel() assigns by index.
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
            // Inside the panel's first cell (its words' place), a description longer than the box
            // going on below, broken between words, not cut.
            label->setBoxSize(layers->toCameraX(kCaptionWidth) / kCaptionScale, layers->toCameraY(80) / kCaptionScale);
            label->setFlags(Kestra::Graphics2D::TextWrap);
            label->setScale(kCaptionScale, kCaptionScale);
        } else {
            label->setFont(layers->mainFont().get());
            label->setScale(kLabelScale, kLabelScale);
        }
        label->setPosition(at[i].first, at[i].second);
        layers->addShape(kLabelsLayer, label.get());
        infoShapes_.push_back(label);
    }
}

void CityView::releaseInfoShapes()
{
    if (infoShapes_.empty())
        return;
    // The shapes leave the layer before the list lets go of its references to them.
    LayersManager* layers = &services_.layers;
    for (auto& label : infoShapes_)
        layers->removeShape(kLabelsLayer, label.get());
    infoShapes_.clear();
}

Kestra::Graphics2D::String2D* CityView::infoLabel(size_t index) const
{
    return index < infoShapes_.size() ? infoShapes_[index].get() : nullptr;
}

void CityView::refreshInfoPanel()
{
    // The city reports changes whether or not the labels are built, so without them there is
    // nothing to do.
    if (infoShapes_.size() < kLabelCount)
        return;
    const std::array<std::wstring, 6> texts = city_.infoTexts();
    for (size_t i = 0; i < kLabelCount; ++i)
        if (i != kCaption && infoShapes_[i]->text() != texts[i])
            infoShapes_[i]->setText(texts[i]);
}

void CityView::setCaption(const std::wstring& text)
{
    Kestra::Graphics2D::String2D* caption = infoLabel(kCaption);
    // While the city has a task the caption is neither changed nor shown, so callers that want it
    // gone must use hideCaption().
    if (!caption || city_.hasTask())
        return;
    if (caption->text() != text)
        caption->setText(text);
    caption->visible = true;
}

void CityView::hideCaption()
{
    if (Kestra::Graphics2D::String2D* caption = infoLabel(kCaption))
        caption->visible = false;
}

void CityView::showBuildingCaption(const Building* building, bool withRefund)
{
    if (!building)
        return;
    // The panel is filled before the caption and regardless of it, so it still describes the
    // building when a task keeps the caption from changing.
    if (CityStatsController* panels = statsController_)
        panels->showBuildingStats(building, {.nextLevel = false, .withRefund = withRefund});
    setCaption(orEmpty(services_.texts.buildingDescription(uint8_t(building->kind()), building->level())));
}

void CityView::showUpgradeCaption(const Building* building)
{
    if (!building)
        return;
    if (CityStatsController* panels = statsController_)
        panels->showBuildingStats(building, {.nextLevel = true, .withRefund = false});
    // Describes what the upgrade leads to: a building of level 0 gets the text of level 1.
    setCaption(orEmpty(
        services_.texts.buildingDescription(uint8_t(building->kind()), uint8_t(building->level() + 1))));
}

void CityView::showKindCaption(int kind)
{
    if (CityStatsController* panels = statsController_)
        panels->showBuildingKind(kind);
    // setCaption() would leave an earlier caption standing during a task, so it is hidden here
    // explicitly.
    if (city_.hasTask())
        hideCaption();
    else
        setCaption(orEmpty(services_.texts.buildingDescription(uint8_t(kind), 0)));
}

void CityView::showBuildingStats(const Building* building)
{
    if (CityStatsController* panels = statsController_; building && panels)
        panels->showBuildingStats(building, {.nextLevel = false, .withRefund = false});
}

void CityView::showTextCaption(TextId::City id) { setCaption(orEmpty(services_.texts.cityText(id))); }

void CityView::showUnitCaption(int type)
{
    if (CityStatsController* panels = statsController_)
        panels->showUnitStats(type);
    setCaption(city_.unitCaption(type));
}

Building* CityView::buildingAt(float x, float y) const
{
    // Counts down so that the higher slot wins where boxes overlap. Slot 2 covers 485 to 635
    // across and slot 6 covers 605 to 755, with 20 pixels shared in height, and a point in that
    // corner goes to slot 6.
    for (int slot = City::kSlotCount - 1; slot >= 0; --slot)
        if (Building* building = city_.buildingInSlot(uint8_t(slot)); building && hitTest(uint8_t(slot), x, y))
            return building;
    return nullptr;
}

bool CityView::hoverBuildingAt(float x, float y)
{
    Building* hit = buildingAt(x, y);
    if (!hit)
        return false;
    // The cursor changes for the building already selected too, while selection, sound and caption
    // below follow only for a new one.
    services_.input.setCursor(hit->isEmptySlot() ? kFreeSlotCursor : kBuildingCursor);
    // Left where it was when the screen or a card over it came up, the pointer selects nothing:
    // the player put it there for what was shown before.
    if (!hit->isSelected() && services_.input.hoverPoint()) {
        city_.selectSlot(hit->slotIndex());
        services_.sounds.playEffect(SoundEffect::Hover);
        if (!city_.hasTask())
            showBuildingCaption(hit, false);
    }
    return true;
}

bool CityView::clickBuildingAt(float x, float y, BuildingClick click)
{
    Building* hit = buildingAt(x, y);
    CityStatsController* panels = statsController_;
    // A click beside the buildings asks the panels to hide and reports false, leaving the click to
    // the caller.
    if (!hit) {
        if (panels)
            panels->hidePanels();
        return false;
    }
    // The first click only selects, docks the panel on the far side and slides it into view; a
    // menu takes another press on the building now selected.
    if (!hit->isSelected()) {
        city_.selectSlot(hit->slotIndex());
        if (panels) {
            panels->dockForSlot(hit->slotIndex());
            panels->showSelectedBuilding();
        }
        if (!city_.hasTask())
            showBuildingCaption(hit, false);
    } else if (!click.press) {
        // Anything but a press on the selected building is used up without effect or sound, so the
        // release that follows a selecting press does not open the menu.
        return true;
    } else {
        // Menus open at the picture.
        const SpriteHandle* picture = sprite(hit->slotIndex());
        const float menuX = picture ? picture->x() : x;
        const float menuY = picture ? picture->y() : y;
        const bool townHall = hit->kind() == KindTownHall;
        // The alternative click opens the spy menu on the Town Hall and pulses the marker
        // elsewhere. During a task a plain press pulses too, except on the Town Hall, whose
        // ordinary menu stays within reach.
        if (click.alternative || (city_.hasTask() && !townHall)) {
            if (townHall)
                BuildingMenus::openSpyMenu(services_, *hit, menuX, menuY);
            else
                selectionPulse_ = true;
        } else {
            BuildingMenus::openMenu(services_, *hit, menuX, menuY);
            if (!city_.hasTask() && panels)
                panels->showSelectedBuilding();
        }
    }
    services_.sounds.playEffect(SoundEffect::Click);
    return true;
}

void CityView::selectTownHall()
{
    Building* townHall = city_.findBuilding(KindTownHall);
    if (!townHall)
        return;
    city_.selectSlot(townHall->slotIndex());
    // The selection is made in any case; only the caption, and with it the panel's description,
    // waits while a task is running.
    if (!city_.hasTask())
        showBuildingCaption(townHall, false);
}

void CityView::askCancelTask()
{
    TextId::Message id;
    switch (city_.task().type) {
    case City::TaskUpgrade: id = TextId::Message::StopUpgrade; break;
    case City::TaskBuild: id = TextId::Message::StopBuilding; break;
    case City::TaskRecruit: id = TextId::Message::StopRecruiting; break;
    // Without a task that can be stopped there is no question to ask, and no card appears.
    default: return;
    }
    // The question says what comes back: the full price, 70 % once a turn was worked, nothing
    // for a repeat still waiting.
    std::vector<wchar_t> refund(256, L'\0');
    // The amount is worked out when the card opens, while the cancelling itself waits for the
    // answer.
    services_.texts.formatMessage(refund.data(), refund.size(), TextId::Message::RefundOnStop, int(city_.taskRefund()));
    services_.dialog.showCard({.text = messageText(services_, id) + L"\n" + refund.data(),
                                        .buttons = RUSureDialogRequest::OkAndCancel,
                                        .onOk = [this] { city_.cancelTask(); },
                                        .owner = this});
}

void CityView::askDemolish(const Building* building)
{
    // A building of another city is refused, since its slot number would later be applied to this
    // one.
    if (!building || building->city() != &city_)
        return;
    // The slot is kept instead of the building, so the answer does not depend on a pointer that
    // might go stale while the card is open.
    demolishSlot_ = building->slotIndex();
    services_.dialog.showCard({.text = messageText(services_, TextId::Message::DemolishBuilding),
                                        .buttons = RUSureDialogRequest::OkAndCancel,
                                        .onOk = [this] { demolishChosen(); },
                                        .owner = this});
}

void CityView::demolishChosen()
{
    const uint8_t slot = demolishSlot_;
    // Cleared before demolishing, so another call without a new question finds kNoSlot and does
    // nothing.
    demolishSlot_ = City::kNoSlot;
    if (slot == City::kNoSlot)
        return;
    city_.demolishSlot(slot);
    // Comes after the demolition, so the panel describes what the selected slot holds now.
    if (CityStatsController* panels = statsController_)
        panels->showSelectedBuilding();
}

void CityView::askRepeatRecruitment()
{
    RUSureDialogRequest request;
    request.setDefaultBox(services_.layers);
    request.mode = RUSureDialogRequest::OkAndCancel;
    const TextsManager* texts = &services_.texts;
    // A missing text leaves the request's own button label in place.
    if (const wchar_t* once = texts->uiText(TextId::Ui::Single))
        request.okText = once;
    if (const wchar_t* repeat = texts->uiText(TextId::Ui::Repeat))
        request.cancelText = repeat;
    request.okAction = InputAction::Enter;
    request.cancelAction = InputAction::Escape;
    // Both buttons are real choices here: OK recruits once and the cancel side repeats, so Escape
    // switches the repeat on. The recruit order itself was already given by confirmChoice().
    request.okCallback = [this] { city_.clearRepeatRecruitment(); };
    request.cancelCallback = [this] { city_.setRepeatRecruitment(); };
    request.owner = this;
    request.card = std::make_unique<BasicTextCard>(services_,
                                                   messageText(services_, TextId::Message::RecruitOnceOrRepeat));
    services_.dialog.enqueue(std::move(request));
}

void CityView::orderBuild(int kind, uint8_t slot)
{
    // The construction hint is for human owners; for others the order goes straight to the city.
    if (services_.players.isHumanKey(city_.ownerKey()))
        services_.hints.showOnce(TextId::Tutorial::Construction, false);
    city_.orderBuild(kind, slot);
}

// Like the two below, takes the city's text as it is; if the city returns an empty one, showCard()
// shows nothing.
void CityView::showBuildingRequirements(int kind) const { showCard(services_, city_.buildingRequirementsText(kind)); }

void CityView::showUpgradeRequirements(const Building& building) const
{
    showCard(services_, city_.upgradeRequirementsText(building));
}

void CityView::showUnitRequirements(int type) const { showCard(services_, city_.unitRequirementsText(type)); }
