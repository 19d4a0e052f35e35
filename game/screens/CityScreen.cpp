// The city screen.
#include "game/screens/CityScreen.h"

#include "engine/base/Base.h"
#include "engine/base/Timer.h"
#include "engine/render/Appearance.h"
#include "engine/render/Material.h"
#include "engine/render/TextureMaterial.h"
#include "game/campaign/CampaignMapScreenModes.h"
#include "game/campaign/CampaignSubScreens.h"
#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TooltipRegistry.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/screens/CityStatsPanels.h"
#include "game/screens/CityUnitStats.h"
#include "game/screens/CityView.h"
#include "game/screens/ScreenRenders.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"
#include "game/ui/ShapeSite.h"
#include "game/world/Army.h"
#include "game/world/Building.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/PlayersManager.h"

#include <array>

using ScreenLayout::dx;
using ScreenLayout::dy;
using ScreenLayout::px;
using ScreenLayout::py;

namespace {

constexpr unsigned kCityBackground = 9;
// The frame numbers here and below index different atlases: the two bottom frames belong to
// kCityBuildings, the arrow to kInterface, and the build and recruit icons to kCityIcons. A number
// means nothing without its atlas.
constexpr uint16_t kBottomLeftFrame = 2, kBottomRightFrame = 15, kArrowFrame = 10;
constexpr uint16_t kBuildIconFrame = 3, kRecruitIconFrame = 4;
constexpr uint8_t kDefaultCursor = 10;
// Counted in wide characters, not bytes. The buffers of this size start zeroed, so they read as an
// empty string when nothing is written into them.
constexpr size_t kTextCapacity = 256;

// Shared by every city screen: a flash cut short shortens the next one.
uint8_t flashReversals = 0;

// Asks for the existing layers manager instead of using the screen's services, and checks the
// layer number, because destroy() also comes here through dropTaskSprites(), when the layers may
// already be cleared. A null sprite is ignored, so callers pass their pointers unchecked. The
// sprite itself is not freed: the caller does that afterwards.
void removeFrom(uint8_t layer, const SpriteHandle* sprite)
{
    if (sprite)
        if (LayersManager* layers = LayersManager::existing(); layers && layer < layers->layerCount())
            layers->removeSprite(layer, sprite);
}

}  // namespace

// Stores its arguments and builds nothing. The long-lived objects come in create(), the sprites
// and layers in enter(). The action may be null, and each use of it checks for that.
CityScreen::CityScreen(const BattleServices& services, City* city, CityAction* action, uint8_t viewOnly, CampaignMapScreenController* controller)
    : services_(services), controller_(controller), city_(city), action_(action), viewOnly_(viewOnly != 0)
{
}

CityScreen::~CityScreen() = default;

int CityScreen::musicTrack(const City& city)
{
    const Building* townHall = city.findBuilding(KindTownHall);
    if (!townHall)
        return 6;
    return townHall->level() >= 2 ? 4 : townHall->level() == 1 ? 5 : 6;
}

// Builds what outlives a single enter() and leave() pair: the statistics panels, the two arrow
// buttons and the task's text. None of them is put on a layer yet, since the layers and atlases
// are set up in enter().
void CityScreen::create()
{
    stats_ = std::make_unique<CityStatsPanels>(services_, city_);
    const float left = services_.layers.leftEdge(), top = services_.layers.topEdge();
    previous_ = std::make_unique<TexButton>(services_, left, top, L"", nullptr);
    next_ = std::make_unique<TexButton>(services_, left + dx(420), top, L"", nullptr);
    taskText_ = new Kestra::Graphics2D::String2D();
    taskText_->setFont(services_.layers.secondFont().get());
    taskText_->setText(L"");
    taskText_->setOffset(0.0f, 0.0f);
}

// Frees what create() built. The task sprites are normally gone since leave(); dropping them again
// does nothing when they are null.
void CityScreen::destroy()
{
    taskText_ = nullptr;
    previous_.reset();
    next_.reset();
    stats_.reset();
    controller_ = nullptr;
    dropTaskSprites();
}

// Order matters here: the atlases are loaded before sprites are cut from them, the layers exist
// before anything is added, and the tooltips come last because they measure the arrows' faces and
// need the panels' registry. leave() undoes all of this but keeps the objects of create().
void CityScreen::enter()
{
    BottomMenu* bar = &services_.bottomMenu;
    const TextsManager* texts = &services_.texts;
    // An empty garrison gets no button at all, as there would be nothing to show. The callback
    // reads viewOnly_ when clicked and picks the matching army screen.
    if (!city_->isGarrisonEmpty()) {
        bar->setButton1(orEmpty(texts->uiText(TextId::Ui::Garrison)), [this] {
            if (viewOnly_)
                openArmiesSpy();
            else
                openArmiesManagement();
        });
        bar->showButton1();
    }
    // The cancel button gets its text and action here but is hidden further down; refreshCity(),
    // showTask() and update() then show or hide it as the task comes and goes.
    bar->setButton2(orEmpty(texts->uiText(TextId::Ui::Cancel)), [this] { CityView::of(services_, *city_).askCancelTask(); });
    bar->setButton3(orEmpty(texts->uiText(TextId::Ui::Close)), [this] { close(); });
    bar->showButton3();

    LayersManager* layers = &services_.layers;
    AtlasesManager* atlases = &services_.atlases;
    services_.menus.setFont(layers->mainFont());
    atlases->load(AtlasesManager::kCityIcons);
    atlases->load(AtlasesManager::kCityBuildings);
    atlases->load(AtlasesManager::kCityWalls);
    layers->createLayers(kLayerCount);

    // The building pictures' layer: their atlas, blended, a little transparent.
    Kestra::CountedRef<Kestra::Appearance> highlight = new Kestra::Appearance();
    highlight->material = new Kestra::Material();
    highlight->material->blending = true;
    highlight->material->blendMode = Kestra::Material::BlendAlpha;
    // Alpha 153 of 255 is 60 percent opacity. It reaches the pictures because the texture unit
    // modulates, multiplying the texture by the material's colour.
    highlight->material->colour = {255, 255, 255, 153};
    Kestra::CountedRef<Kestra::TextureMaterial> texture = new Kestra::TextureMaterial();
    texture->texture = atlases->atlasTexture(AtlasesManager::kCityBuildings);
    texture->envMode = Kestra::TextureMaterial::EnvModulate;
    highlight->textureUnits[0] = texture;
    layers->setLayerAppearance(kGhostLayer, highlight.get(), 0);

    const float left = layers->leftEdge(), bottom = layers->bottomEdge();
    bottomLeft_ = atlases->createSprite(AtlasesManager::kCityBuildings, kBottomLeftFrame, 0);
    bottomRight_ = atlases->createSprite(AtlasesManager::kCityBuildings, kBottomRightFrame, 0);
    if (bottomLeft_) {
        // Y grows downwards, so subtracting the height rests the picture's lower edge on the
        // bottom of the screen.
        bottomLeft_->moveTo(left, bottom - bottomLeft_->height());
        layers->addSprite(kPanelLayer, bottomLeft_.get());
    }
    if (bottomRight_) {
        bottomRight_->moveTo(left + px(585), bottom - bottomRight_->height());
        layers->addSprite(kPanelLayer, bottomRight_.get());
    }

    Kestra::Font* font = layers->mainFont().get();
    previous_->attachToRenderLayer(kPanelLayer, atlases->createSprite(AtlasesManager::kInterface, kArrowFrame, 0), font);
    // There is one arrow picture for both directions. Swapping the left and right texture
    // coordinates mirrors it for the next button without a second frame.
    if (std::unique_ptr<SpriteHandle> mirrored = atlases->createSprite(AtlasesManager::kInterface, kArrowFrame, 0)) {
        Kestra::FrameRect& rect = mirrored->node()->textureRect;
        std::swap(rect.left, rect.right);
        next_->attachToRenderLayer(kPanelLayer, std::move(mirrored), font);
    }
    bar->hideButton2();

    // The box is divided by the same 0.75 the text is scaled with below, so it still covers the
    // intended area: 370 / 0.75 is about 493, and 493 * 0.75 is 370 again. Change both factors
    // together.
    taskText_->setBoxSize(px(370) / 0.75f, py(70) / 0.75f);
    taskText_->setPosition(left + px(45), bottom - py(95));
    taskText_->setScale(0.75f, 0.75f);
    taskText_->setFlags(9);
    layers->addShape(kPanelLayer, taskText_.get());
    taskText_->visible = false;

    // Hiding the arrows is half of the view-only rule; handleInput() also ignores the arrow keys
    // and clicks on the arrows in that mode.
    previous_->setVisible(!viewOnly_);
    next_->setVisible(!viewOnly_);

    // True skips handing the city to the statistics panels, which already got it in create() and
    // are built on the next line. The town hall is selected either way.
    refreshCity(true);
    stats_->build(kPanelLayer);
    services_.sounds.playMusic(musicTrack(*city_));
    if (city_->isRecentlyCaptured()) {
        std::array<wchar_t, kTextCapacity> buffer{};
        texts->formatMessage(buffer.data(), buffer.size(), TextId::Message::CityTakenRecently);
        services_.dialog.showCard({.text = std::wstring(buffer.data())});
    }
    addTooltips();
    entered_ = true;
}

// Registers two sorts of area: those tied to a sprite's node, with no offset, and free ones given
// a screen position and a null node. Without a registry nothing is added, and a label without text
// is skipped.
void CityScreen::addTooltips()
{
    TooltipRegistry* tooltips = stats_->tooltips();
    if (!tooltips)
        return;
    const TextsManager* texts = &services_.texts;
    const auto onSprite = [&](const SpriteHandle* sprite, TextId::Label label) {
        const wchar_t* text = texts->labelText(label);
        if (sprite && text)
            tooltips->add(std::make_unique<TooltipArea>(0.0f, 0.0f, sprite->width(), sprite->height(), text),
                          sprite->node());
    };
    onSprite(previous_->face(), TextId::Label::PreviousCity);
    onSprite(next_->face(), TextId::Label::NextCity);
    // button() counts from zero, so button 1 is the one set with setButton2(), the cancel button.
    if (city_->hasTask())
        if (TexButton* cancel = services_.bottomMenu.button(1))
            onSprite(cancel->face(), TextId::Label::CancelTask);
    const LayersManager* layers = &services_.layers;
    const float left = layers->leftEdge(), top = layers->topEdge(), bottom = layers->bottomEdge();
    const struct {
        float x, y, width, height;
        TextId::Label label;
    } free[] = {
        {left + px(660), top, px(105), py(55), TextId::Label::CityPopulation},
        {left + px(550), top, px(105), py(55), TextId::Label::CityIncome},
        {left + px(680), bottom - py(75), px(100), py(50), TextId::Label::YourTreasury},
        {left + px(600), bottom - py(75), px(75), py(50), TextId::Label::OwnNationPopulation},
    };
    for (const auto& area : free)
        if (const wchar_t* text = texts->labelText(area.label))
            tooltips->add(std::make_unique<TooltipArea>(0.0f, 0.0f, area.width, area.height, text), nullptr, area.x,
                          area.y);
}

// Undoes enter(). Sprites leave their layer before they are freed, since the layers are given
// plain pointers, and the atlases are unloaded last, after the sprites cut from them are gone. The
// arrows and panels are detached or released, not destroyed, so enter() can run again.
void CityScreen::leave()
{
    entered_ = false;
    LayersManager* layers = &services_.layers;
    removeFrom(kPanelLayer, bottomLeft_.get());
    removeFrom(kPanelLayer, bottomRight_.get());
    if (taskText_)
        layers->removeShape(kPanelLayer, taskText_.get());
    bottomLeft_.reset();
    bottomRight_.reset();
    dropTaskSprites();
    background_.reset();
    services_.menus.reset();
    previous_->detach();
    next_->detach();
    stats_->release();
    CityView::of(services_, *city_).releaseInfoShapes();
    CityView::of(services_, *city_).releaseCityViewSprites();
    layers->clearLayers();
    layers->releaseBackground();
    AtlasesManager* atlases = &services_.atlases;
    atlases->unload(AtlasesManager::kCityBuildings);
    atlases->unload(AtlasesManager::kCityIcons);
    atlases->unload(AtlasesManager::kCityWalls);
}

// A recruit's picture stands on the panel layer and a new building's on the ghost layer. Nothing
// records which, so both are tried. Clearing taskIcon_ has a second effect: update() takes a null
// icon as the sign that a running task must be shown again.
void CityScreen::dropTaskSprites()
{
    removeFrom(kPanelLayer, taskIcon_.get());
    removeFrom(kPanelLayer, taskPicture_.get());
    removeFrom(kGhostLayer, taskPicture_.get());
    taskIcon_.reset();
    taskPicture_.reset();
}

// Brings the whole picture in line with city_, on entering and after a step to another city. The
// caller must have released the former city's view sprites and info shapes first, as update()
// does. The task's icon and picture are dropped here and made again by the next update().
void CityScreen::refreshCity(bool keepSelection)
{
    LayersManager* layers = &services_.layers;
    if (background_) {
        background_.reset();
        layers->releaseBackground();
    }
    // Four backgrounds are shared out by index: city 5 gets variant 1, city 8 variant 0.
    variant_ = uint8_t(city_->index() & 3);
    background_ = services_.atlases.createBackground(kCityBackground, variant_);
    if (background_ && background_->size() > 0)
        layers->setBackground(background_->item(0), background_->size() > 1 ? background_->item(1) : nullptr);
    dropTaskSprites();
    CityView::of(services_, *city_).createCityViewSprites();
    CityView::of(services_, *city_).buildInfoLabels();
    CityView::of(services_, *city_).refreshInfoPanel();
    CityView::of(services_, *city_).selectTownHall();
    // After a step the panels still hold the former city. They are switched once selectTownHall()
    // has run, so that the selected building read here reflects the new selection.
    if (!keepSelection) {
        stats_->setCity(city_);
        stats_->showBuildingStats(city_->selectedBuilding(), {.nextLevel = false, .withRefund = false});
    }
    if (city_->hasTask() && !viewOnly_)
        services_.bottomMenu.showButton2();
    else
        services_.bottomMenu.hideButton2();
    if (taskText_) {
        taskText_->visible = city_->hasTask();
        if (city_->hasTask())
            taskText_->setText(taskLine());
    }
}

// Builds the line afresh from the task at each call. An unknown task type leaves the buffer
// untouched, which gives an empty line.
std::wstring CityScreen::taskLine() const
{
    const City::Task& task = city_->task();
    // Both counts are widened to int so the difference may be zero or negative. With 3 turns
    // needed and 1 done, 2 are left.
    const int turnsLeft = int(city_->taskTurnsNeeded()) - int(city_->taskTurnsDone());
    const std::wstring name = city_->taskName();
    std::array<wchar_t, kTextCapacity> buffer{};
    const TextsManager* texts = &services_.texts;
    switch (task.type) {
    case City::TaskRecruit:
        texts->formatMessage(buffer.data(), buffer.size(), TextId::Message::UnitInTraining, turnsLeft, name.c_str());
        break;
    case City::TaskUpgrade: {
        // Levels are stored from 0 but shown from 1, and the line names the level being built,
        // hence the + 2: a building stored at level 1 is shown to the player as level 2 and is on
        // its way to 3. A missing building counts as level 0. A new building below is shown as
        // level 1 to match.
        const Building* building = city_->buildingInSlot(task.slot);
        const int level = building ? building->level() : 0;
        texts->formatMessage(buffer.data(), buffer.size(), TextId::Message::BuildingUnderWay, turnsLeft, name.c_str(), level + 2);
        break;
    }
    case City::TaskBuild:
        texts->formatMessage(buffer.data(), buffer.size(), TextId::Message::BuildingUnderWay, turnsLeft, name.c_str(), 1);
        break;
    default: break;
    }
    std::wstring line = buffer.data();
    // A recruit held back says why: its turns stand still while the garrison has no room (a
    // finished recruit waits there too) or a repeat cannot pay for the next. A repeat that waited
    // for gold the turn's income has since brought is paid at the end of this turn.
    if (task.type == City::TaskRecruit) {
        // A full garrison is tested first and wins over the gold reasons. For example, with 3
        // turns needed, 3 done and no room, the line says the recruit waits for room even if
        // isRecruitWaiting() is false. With room to spare, the reason depends on whether the unit
        // can be paid for now.
        const bool full = city_->isGarrisonFull();
        if (city_->isRecruitWaiting() || (full && turnsLeft <= 0)) {
            std::array<wchar_t, kTextCapacity> why{};
            const TextId::Message reason = full ? TextId::Message::RecruitWaitsForRoom
                                           : services_.cities.canAffordUnit(*city_, task.unitType)
                                               ? TextId::Message::RecruitPaidAtTurnEnd
                                               : TextId::Message::RecruitWaitsForGold;
            texts->formatMessage(why.data(), why.size(), reason);
            line += std::wstring(L"\n") + why.data();
        }
    }
    return line;
}

// Called from update() while a task runs and taskIcon_ is null. Recruits get a unit picture on the
// panel, new buildings a ghost picture at their slot, and upgrades just the icon and the line.
void CityScreen::showTask()
{
    LayersManager* layers = &services_.layers;
    AtlasesManager* atlases = &services_.atlases;
    const City::Task& task = city_->task();
    const bool recruit = task.type == City::TaskRecruit;
    taskText_->setText(taskLine());
    taskIcon_ = atlases->createSprite(AtlasesManager::kCityIcons, recruit ? kRecruitIconFrame : kBuildIconFrame, 0);
    // The icon and the unit picture are placed relative to the bottom left panel. If that sprite
    // could not be made, the screen's bottom left corner stands in for it.
    const float panelX = bottomLeft_ ? bottomLeft_->x() : layers->leftEdge();
    const float panelY = bottomLeft_ ? bottomLeft_->y() : layers->bottomEdge();
    if (recruit) {
        const uint8_t id = services_.players.idOfKey(city_->ownerKey());
        // Unit atlases follow each other by player id from 8 on, so id 3 uses atlas 11. An id
        // outside the player range falls back to atlas 8 rather than reaching past the unit
        // atlases.
        const uint8_t atlas = uint8_t(8 + (id < PlayersManager::kMaxPlayers ? id : 0));
        taskPicture_ = atlases->createSprite(atlas, CityUnitStats::unitFrame(task.unitType), 0);
        if (taskPicture_) {
            taskPicture_->setSize(taskPicture_->width() * 0.8f, taskPicture_->height() * 0.8f);
            taskPicture_->moveTo(panelX + px(415), panelY + py(20));
            layers->addSprite(kPanelLayer, taskPicture_.get());
        }
    } else if (task.type == City::TaskBuild) {
        taskPicture_ = atlases->createSprite(AtlasesManager::kCityBuildings, buildingKindFrame(task.buildingKind), 1);
        if (taskPicture_) {
            Toolkit::modulate(*taskPicture_);
            Toolkit::setColour(*taskPicture_, 255, 255, 255, 127);
            // The ghost is centred on the slot: with slotX at 200 and a picture 80 wide it starts
            // at 160 from the left edge. The slot's x does not include the screen's left edge, so
            // that is added.
            const auto [slotX, slotY] = CityView::citySlotPosition(services_.layers, task.slot);
            taskPicture_->moveTo(layers->leftEdge() + slotX - taskPicture_->width() / 2,
                                 slotY - py(300) - taskPicture_->height());
            layers->addSprite(kGhostLayer, taskPicture_.get());
        }
    }
    taskText_->visible = true;
    if (taskIcon_) {
        taskIcon_->moveTo(panelX + dx(220), panelY + dy(10));
        layers->addSprite(kPanelLayer, taskIcon_.get());
    }
    if (!viewOnly_)
        services_.bottomMenu.showButton2();
}

// Pulses the task line between white and red while the city view's selection pulse is on. From
// rest, the first frame already hits the upper limit and counts as a reversal; the level then
// falls, rises, falls and rises again, so the line turns red twice before the fifth reversal ends
// the pulse at white.
void CityScreen::flashTaskText()
{
    if (!CityView::of(services_, *city_).selectionPulse()) {
        taskText_->setColour(255, 255, 255, 255);
        flashLevel_ = flashDirection_ = 1.0f;
        return;
    }
    // Green and blue follow the level: 1 is white, 0 pure red. The level is clamped to 0 and 1
    // after each step below, which keeps this cast within a byte.
    const uint8_t v = uint8_t(flashLevel_ * 255.0f);
    taskText_->setColour(255, v, v, 255);
    const Kestra::Timer* timer = Kestra::getBase()->timer;
    // A full swing from 1 to 0 takes 500 units of frameDelta at direction 1. Without a timer the
    // level stands still.
    flashLevel_ += (timer ? timer->frameDelta() : 0.0f) * 0.002f * flashDirection_;
    if (flashLevel_ >= 1.0f || flashLevel_ <= 0.0f) {
        flashLevel_ = flashLevel_ >= 1.0f ? 1.0f : 0.0f;
        flashDirection_ = -flashDirection_;
        if (++flashReversals >= 5) {
            flashReversals = 0;
            CityView::of(services_, *city_).clearSelectionPulse();
        }
    }
}

// Offers the input in a fixed order, stopping at the first taker: an open context menu, the
// panels' keys, the screen's keys, the panels' or arrows' mouse handling, then the buildings.
// Hovering uses the pointer's position, clicks use the recorded button position.
void CityScreen::handleInput()
{
    GInputManager* input = &services_.input;
    const Kestra::Vec2 pointer = input->pointerPosition;
    const Kestra::Vec2 event = input->buttonPosition;
    if (services_.menus.isOpen()) {
        stats_->hover(pointer.x, pointer.y);
        return;
    }
    // The panels see the keys first. When they use one, Escape and the arrow keys do not also
    // close the screen or change the city.
    if (!stats_->handleKeys()) {
        if (input->isPressed(InputAction::Escape)) {
            close();
            return;
        }
        if (input->isPressed(InputAction::Left) && !viewOnly_) {
            // Only the wish is noted. update() changes the city, so city_ stays the same for the
            // rest of the input handling.
            step_ = kStepPrevious;
            return;
        }
        if (input->isPressed(InputAction::Right) && !viewOnly_) {
            step_ = kStepNext;
            return;
        }
    }
    stats_->hover(pointer.x, pointer.y);
    bool consumed = false;
    if (input->leftPressed() || input->leftHeld()) {
        consumed = stats_->pressAt(event.x, event.y);
    } else if (input->leftReleased()) {
        // With the choice popup open the arrows are dead, so the city cannot change beneath a
        // choice being made for it.
        const bool arrowsWork = !viewOnly_ && !stats_->popup();
        if (arrowsWork && previous_->hitTest(event.x, event.y)) {
            step_ = kStepPrevious;
            return;
        }
        if (arrowsWork && next_->hitTest(event.x, event.y)) {
            step_ = kStepNext;
            return;
        }
        consumed = stats_->handleClick(event.x, event.y);
    }
    // An open popup also shields the buildings behind it from hovering and clicks, even when the
    // panels did not consume the click.
    if (consumed || stats_->popup())
        return;
    if (!CityView::of(services_, *city_).hoverBuildingAt(pointer.x, pointer.y))
        input->setCursor(kDefaultCursor);
    // Either button works on a building, and on release; a press or hold goes to the panels alone.
    if (input->rightReleased() || input->leftReleased())
        CityView::of(services_, *city_).clickBuildingAt(event.x, event.y, {.alternative = viewOnly_, .press = true});
}

void CityScreen::render() { renderScreenWithContextMenus(services_); }

// Runs the frame's follow-up: animation, the task's display, a city change noted by handleInput(),
// and last the requests left as flags on the city. Those come at the end because they may push
// another screen or pop this one.
void CityScreen::update()
{
    if (services_.players.isHumanKey(city_->ownerKey()))
        services_.hints.showOnce(TextId::Tutorial::City, false);
    stats_->animate();
    const bool menusOpen = services_.menus.isOpen();
    // Acts on the change, not the state: the selected building's caption is put back once, in the
    // frame where the menus are first seen closed, unless the popup is open.
    if (menusOpen != menusOpen_) {
        menusOpen_ = menusOpen;
        if (!menusOpen && !stats_->popup())
            CityView::of(services_, *city_).showBuildingCaption(city_->selectedBuilding(), false);
    }
    // taskIcon_ tells whether the task is on display. A task without an icon is new and gets
    // shown; an icon without a task means it ended, and the display is cleared once. A view-only
    // screen never gets an icon here and shows just the line set by refreshCity().
    if (city_->hasTask() && !viewOnly_) {
        if (!taskIcon_)
            showTask();
        flashTaskText();
    } else if (taskIcon_) {
        if (!viewOnly_)
            services_.bottomMenu.hideButton2();
        taskText_->visible = false;
        dropTaskSprites();
        CityView::of(services_, *city_).showBuildingCaption(city_->selectedBuilding(), false);
    }
    if (step_ == kStepNext || step_ == kStepPrevious) {
        services_.sounds.playEffect(SoundEffect::Click);
        CitiesManager* cities = &services_.cities;
        City* other = step_ == kStepNext ? cities->nextCityOfPlayer(city_) : cities->previousCityOfPlayer(city_);
        // Cleared before the change so that one key press or click moves one city, including when
        // there is no other city to go to.
        step_ = 0;
        if (other && other != city_) {
            // Must run before city_ changes, since the view is looked up through the city and the
            // former one would otherwise keep its sprites. The opener's action is then told of the
            // new city, so later requests concern the city on screen.
            CityView::of(services_, *city_).releaseCityViewSprites();
            CityView::of(services_, *city_).releaseInfoShapes();
            city_ = other;
            if (action_)
                action_->setCity(city_);
            refreshCity(false);
        }
    }
    // At most one request is served per frame, closing first. Each flag is cleared before it is
    // acted on, or it would fire again in a later update().
    if (city_->flags() & City::FlagCloseRequested) {
        city_->setFlag(City::FlagCloseRequested, false);
        close();
    } else if (city_->flags() & City::FlagArmyScreenRequested) {
        city_->setArmyScreenRequest(false);
        // The spy flag is looked at just here, so it has no effect without the army screen flag
        // beside it.
        if (city_->flags() & City::FlagSpyScreenRequested) {
            city_->setSpyScreenRequest(false);
            openArmiesSpy();
        } else {
            openArmiesManagement();
        }
    } else if (city_->flags() & City::FlagModeAction) {
        // Leaves by asking for an army to be raised instead of going through close(), so the
        // opener gets no close request on this path.
        city_->setModeActionRequest(false);
        if (action_)
            action_->requestRaiseArmy();
        services_.stack.pop(1);
    } else {
        // When the turn's time or its actions run out, the screen asks itself to close through the
        // same flag as any other request. The first branch above picks it up in the next update().
        const GameModeSettings* settings = &services_.settings;
        if ((settings->hasTurnTimer() && settings->turnTimeLeft() <= 0.0f) ||
            (settings->hasActionLimit() && settings->actionsLeft() == 0)) {
            services_.menus.closeAll();
            city_->setFlag(City::FlagCloseRequested, true);
        }
    }
}

// The opener is told before the state is popped. Callers return or do nothing more with the screen
// afterwards.
void CityScreen::close()
{
    if (action_)
        action_->requestClose();
    services_.stack.pop(1);
}

// Opens the garrison beside a new army of the same owner, into which units can be moved.
void CityScreen::openArmiesManagement()
{
    CampaignSubScreens::ArmiesManagementArgs args;
    args.first = &city_->garrison();
    // The management screen takes the new army over: it hands it to the placement, or gives its
    // units back to the garrison and deletes it.
    auto raised = std::make_unique<Army>(city_->ownerKey(), false, 0);
    // The plain pointer is taken before the army is moved into the call below; the move hands over
    // ownership and leaves the army at the same address.
    args.second = raised.get();
    args.placement = 1;
    args.controller = controller_;
    args.city = city_;
    CampaignSubScreens::pushArmiesManagement(args, std::move(raised));
}

// Passes the garrison alone; unlike the management screen, no army is raised for it.
void CityScreen::openArmiesSpy() { CampaignSubScreens::pushArmiesSpy(&city_->garrison(), 0); }

