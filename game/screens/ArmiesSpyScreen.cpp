// The army spy screen.
#include "game/screens/ArmiesSpyScreen.h"

#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/screens/ArmyTitle.h"
#include "game/screens/ScreenRenders.h"
#include "game/screens/UnitStatsCard.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/ShapeSite.h"
#include "game/world/Army.h"
#include "game/world/PlayersManager.h"

using ScreenLayout::dx;
using ScreenLayout::dy;
using ScreenLayout::left;
using ScreenLayout::px;
using ScreenLayout::py;

namespace {

constexpr float kSpyTextScale = 0.9f;
constexpr size_t kSpyTitleLength = 64;

// Points on the edges count as inside, so where two figures touch, a point on the shared edge lies
// in both and the caller's loop order decides.
bool contains(const SpriteHandle& sprite, float x, float y)
{
    return sprite.x() <= x && x <= sprite.x() + sprite.width() && sprite.y() <= y && y <= sprite.y() + sprite.height();
}

}  // namespace

void SpyCell::release()
{
    figure.reset();
    bar.reset();
    badge.reset();
}

ArmiesSpyScreen::ArmiesSpyScreen(const BattleServices& services, Army* army, uint8_t bareTitle)
    : services_(services), gridX_(left() + px(424)), gridY_(py(130) - py(300)), army_(army), bareTitle_(bareTitle)
{
}

ArmiesSpyScreen::~ArmiesSpyScreen() = default;

void ArmiesSpyScreen::create()
{
    background_ = services_.atlases.createBackground(kBackground, AtlasesManager::kNoVariant);
    if (background_)
        services_.layers.setBackground(background_->item(0), background_->item(1));
    marker_ = services_.atlases.createSprite(AtlasesManager::kInterface, kMarkerFrame);
    // The layers have to exist before the marker goes onto layer 0 and before enter adds the texts
    // and the units' sprites to layer 1.
    services_.layers.createLayers(3);
    services_.layers.addSprite(0, marker_.get());
    provider_ = std::make_unique<ArmySpriteProvider>();
    card_ = std::make_unique<UnitStatsCard>(services_, 0);
}

void ArmiesSpyScreen::enter()
{
    const TextsManager* texts = &services_.texts;
    services_.bottomMenu.setButton3(texts->uiText(TextId::Ui::Exit), popsTopScreen(services_.stack));
    services_.bottomMenu.showButton3();

    // Both texts start with the same font, colour and scale; the description's font is replaced
    // further down. Layer 1 gets a plain pointer while the members keep the reference, which is
    // why leave removes the shape before it drops the text.
    for (auto* text : {&title_, &description_}) {
        *text = new Kestra::Graphics2D::String2D();
        (*text)->setFont(services_.layers.mainFont().get());
        (*text)->setColour(255, 255, 255, 255);
        (*text)->setScale(kSpyTextScale, kSpyTextScale);
        services_.layers.addShape(1, text->get());
    }
    title_->setPosition(left() + dx(215), dy(17) - py(300));
    // Box sizes are divided by the text scale, so a box meant to be dx(156) wide is given as
    // dx(156) / 0.9.
    title_->setBoxSize(dx(156) / kSpyTextScale, dy(23) / kSpyTextScale);
    title_->setFlags(0x90);
    description_->setPosition(left() + px(90), py(455) - py(300));
    description_->setFont(services_.layers.secondFont().get());
    description_->setBoxSize(dx(290) / kSpyTextScale, dy(40) / kSpyTextScale);
    description_->setFlags(1);

    if (army_)
        title_->setText(bareTitle_ ? armyName(*army_, kSpyTitleLength) : armyTitle(services_.texts, *army_, kSpyTitleLength));

    // The provider needs the owner's side before the loop below asks it for figures; leave unloads
    // that side again.
    if (army_)
        provider_->setSideA(services_.players.armySideOfKey(army_->owner()));
    card_->attach(0, 1, nullptr);

    const size_t count = army_ ? army_->unitCount() : 0;
    cells_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const UnitLite& unit = *army_->units()[i];
        // The count is capped at kMaxMen so that the bar cannot grow past its full length. A unit
        // of 5 men gets a bar of px(33) x 5 / 10, half of px(33).
        const uint8_t men = unit.men > UnitLite::kMaxMen ? UnitLite::kMaxMen : unit.men;
        SpyCell& cell = cells_[i];
        cell.figure = provider_->createUnitSprite(unsigned(unit.type), true);
        cell.badge = services_.atlases.createSprite(AtlasesManager::kInterface, kBadgeFrame);
        cell.bar = std::make_unique<SpriteHandle>(0.0f, 0.0f, px(33) * float(men) / 10.0f, py(6));
        Toolkit::setColour(*cell.bar, 140, 23, 23, 255);
        // Cells fill left to right, three to a row: index 4 lands in column 1 of the second row.
        // The badge is placed from this corner and the bar from the badge, so the badge has to
        // move first.
        const float x = gridX_ + float(i % 3) * px(kColumnStep), y = gridY_ + (i < 3 ? 0.0f : py(kRowStep));
        if (cell.figure)
            cell.figure->moveTo(x, y);
        cell.badge->moveTo(x + px(32), y + py(90));
        cell.bar->moveTo(cell.badge->x() + px(3), cell.badge->y() + py(2));
        services_.layers.addSprite(1, cell.figure.get());
        services_.layers.addSprite(1, cell.badge.get());
        services_.layers.addSprite(1, cell.bar.get());
    }
    // Row and column start at 0, so the first unit is marked on opening. With no units this same
    // call hides the card and blanks the description.
    selectCell(currentCell());
}

// The marker moves and the row and column are stored even when i is past the units, and only then
// is the unit looked up. Index 4 gives row 1 and column 1, which currentCell turns back into 1 x 3
// + 1 = 4.
void ArmiesSpyScreen::selectCell(size_t i)
{
    if (marker_)
        marker_->moveTo(gridX_ + float(i % 3) * px(kColumnStep), gridY_ + float(i / 3) * py(kRowStep));
    row_ = uint8_t(i / 3);
    column_ = uint8_t(i % 3);
    if (army_ && i < army_->unitCount() && i < cells_.size()) {
        const UnitLite& unit = *army_->units()[i];
        card_->showUnit(unit, provider_->createUnitIcon(unsigned(unit.type), true));
        const wchar_t* text = UnitLite::isRealType(unit.type)
                                  ? services_.texts.unitDescription(uint8_t(unit.type))
                                  : nullptr;
        description_->setText(text && *text ? text : L"");
    } else {
        description_->setText(L" ");
        card_->hide();
    }
}

void ArmiesSpyScreen::pointerMove(float x, float y)
{
    card_->pointerMove(x, y);
    // Left where it was when the screen or a card over it came up, the pointer has no hover point
    // and marks no cell.
    if (!services_.input.hoverPoint())
        return;
    // The first figure containing the point wins and ends the search. Row and column still hold
    // the previous cell here, so the sound test has to come before selectCell overwrites them.
    for (size_t i = 0; i < cells_.size(); ++i) {
        if (!cells_[i].figure || !contains(*cells_[i].figure, x, y))
            continue;
        if (i / 3 != row_ || i % 3 != column_)
            services_.sounds.playEffect(SoundEffect::Hover);
        selectCell(i);
        return;
    }
}

void ArmiesSpyScreen::handleInput()
{
    const GInputManager* input = &services_.input;
    pointerMove(input->pointerPosition.x, input->pointerPosition.y);
    if (input->isPressed(InputAction::Escape))
        services_.stack.pop(1);
}

void ArmiesSpyScreen::render()
{
    renderScreen(services_.layers);
}

void ArmiesSpyScreen::update()
{
    const GameModeSettings* settings = &services_.settings;
    if (settings->hasTurnTimer() && settings->turnTimeLeft() <= 0.0f)
        services_.stack.pop(1);
}

void ArmiesSpyScreen::leave()
{
    // The card was given an icon made by the provider, so it lets go before the provider unloads
    // the side.
    card_->release();
    provider_->unloadSideA();
    for (auto* text : {&title_, &description_}) {
        if (*text)
            services_.layers.removeShape(1, text->get());
        *text = nullptr;
    }
}

void ArmiesSpyScreen::destroy()
{
    services_.atlases.unload(AtlasesManager::kArmySpy);
    // The layers were given plain pointers to the marker and the cells' sprites, so they are
    // emptied before the handles that own those sprites are reset below. The army is not owned
    // here; its pointer is just cleared.
    services_.layers.clearLayers();
    services_.layers.releaseBackground();
    provider_.reset();
    background_.reset();
    marker_.reset();
    card_.reset();
    for (SpyCell& cell : cells_)
        cell.release();
    cells_.clear();
    army_ = nullptr;
}
