// The battle's information panels and nation plates.
#include "game/battle/BattleInfoPanels.h"

#include "game/battle/BattleBoard.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextsManager.h"

#include <utility>

namespace {

// Builds the two nation plates, the three sliding panels and their tooltip areas, and decides on
// each hover which panel is out. A hover fills all three panels with the hex pair, derives a mode
// from the units on it, and slides the current panel in and the wanted one out only when that mode
// changes. The last pair is kept so that the same decision can be repeated without input. Tooltips
// hang on the panels' sprite nodes, so they are built after the panels and dropped before them.
void mirror(SpriteHandle& sprite)
{
    std::swap(sprite.node()->textureRect.left, sprite.node()->textureRect.right);
}

// Turns a missing text into an empty string, so labels and tooltip areas are not handed a null
// pointer.
const wchar_t* orBlank(const wchar_t* text)
{
    return text ? text : L"";
}

// One tooltip area over a panel: pixels from the body's corner, a label or a class name.
struct AreaRow {
    int owner;  // 0 unit stats, 1 terrain, 2 estimations
    int text;   // a label id, or -1 - class for a class name
    int x, y, w, h;
};

constexpr int label(TextId::Label id)
{
    return int(id);
}

// These 25 rows, two star areas and two corner areas add up to the 29 of kTooltipAreas; a row
// added here changes that sum.
constexpr AreaRow kAreas[] = {
    {0, label(TextId::Label::AttackOnFoot), 37, 155, 100, 50},
    {0, label(TextId::Label::AttackOnMounted), 195, 155, 100, 50},
    {0, label(TextId::Label::Men), 37, 210, 100, 50},
    {0, label(TextId::Label::Defence), 195, 210, 100, 50},
    {0, label(TextId::Label::Movement), 37, 265, 100, 50},
    {0, label(TextId::Label::RangedAttack), 195, 265, 100, 50},
    {0, label(TextId::Label::Range), 37, 322, 100, 50},
    {0, label(TextId::Label::Ammunition), 195, 322, 100, 50},
    {0, label(TextId::Label::UnitClass), 95, 65, 210, 35},
    {1, label(TextId::Label::Movement), 33, 110, 43, 43},
    {1, label(TextId::Label::AttackOnFoot), 33, 155, 43, 43},
    {1, label(TextId::Label::AttackOnMounted), 33, 200, 43, 43},
    {1, label(TextId::Label::Defence), 33, 245, 43, 43},
    {1, label(TextId::Label::RangedAttack), 33, 290, 43, 43},
    {1, label(TextId::Label::Range), 33, 335, 43, 43},
    {1, -1, 79, 58, 45, 50},
    {1, -2, 126, 58, 45, 50},
    {1, -3, 174, 58, 45, 50},
    {1, -4, 221, 58, 45, 50},
    {1, -5, 269, 58, 45, 50},
    {2, label(TextId::Label::MeleeHits), 35, 115, 270, 50},
    {2, label(TextId::Label::MissileHits), 35, 166, 270, 62},
    {2, label(TextId::Label::Men), 35, 232, 270, 50},
    {2, label(TextId::Label::GroundAttack), 35, 282, 270, 50},
    {2, label(TextId::Label::RangedAttack), 35, 333, 270, 50},
};

}  // namespace

void BattleSidePlate::build(uint8_t layer)
{
    // Must run before layer_ changes, because release takes the old sprites off the layer stored
    // there.
    release();
    layer_ = layer;
    LayersManager& l = services_.layers;
    AtlasesManager* atlases = &services_.atlases;
    plate_ = atlases->createSprite(AtlasesManager::kInterface, kPlateFrame, 0);
    button_ = atlases->createSprite(AtlasesManager::kInterface, kButtonFrame, 0);
    float x = 0.0f;
    if (left) {
        x = l.leftEdge();
        mirror(*plate_);
        plate_->moveTo(x, l.topEdge());
        button_->moveTo(l.leftEdge(), l.topEdge());
    } else {
        mirror(*button_);
        // The right plate is placed by its width to end flush with the screen edge: with an edge
        // at 1.0 and a width of 0.25 it starts at 0.75.
        x = l.rightEdge() - plate_->width();
        plate_->moveTo(x, l.topEdge());
        button_->moveTo(l.rightEdge() - button_->width(), l.topEdge());
    }
    l.addSprite(layer, plate_.get());
    l.addSprite(layer, button_.get());
    // Over the plate.
    const float labelX = x + l.designX(left ? 70.0f : 60.0f), labelY = l.topEdge() + l.designY(4.0f);
    label_.create(services_.layers, layer, 0.7f, 0.0f, 0.0f, 0);
    label_.moveTo(labelX, labelY);
    // The range check comes before the narrowing cast; without it an owner of 256 would wrap to 0
    // and show that nation's name.
    label_.set(orBlank(owner >= 0 && owner < 256 ? services_.texts.nationName(uint8_t(owner)) : nullptr));
}

void BattleSidePlate::release()
{
    label_.release();
    // The sprites leave the layer before they are freed, so it keeps no pointer to them. Without a
    // layers manager there is nothing to leave, and null sprites are skipped, so a second call
    // does no harm.
    if (LayersManager* l = LayersManager::existing())
        for (SpriteHandle* sprite : {plate_.get(), button_.get()})
            if (sprite)
                l->removeSprite(layer_, sprite);
    plate_.reset();
    button_.reset();
}

bool BattleSidePlate::hitButton(float x, float y) const
{
    return button_ && x >= button_->x() && x <= button_->x() + button_->width() && y >= button_->y() &&
           y <= button_->y() + button_->height();
}

BattleInfoPanels::BattleInfoPanels(const GameServices& services)
    : unitStats(services), terrainInfo(services), estimations(services), leftPlate(services, true),
      rightPlate(services, false), services_(services)
{
}

BattleInfoPanels::~BattleInfoPanels()
{
    release();
}

void BattleInfoPanels::build(uint8_t layer, int leftOwner, int rightOwner, ArmySpriteProvider* provider)
{
    release();
    // The owners are set before the plates are built, since the plate's build reads its owner for
    // the name.
    leftPlate.owner = leftOwner;
    rightPlate.owner = rightOwner;
    leftPlate.build(layer);
    rightPlate.build(layer);
    for (BattlePanel* panel : {static_cast<BattlePanel*>(&unitStats), static_cast<BattlePanel*>(&terrainInfo),
                               static_cast<BattlePanel*>(&estimations)}) {
        panel->setSpriteProvider(provider);
        // Each panel starts retracted and at rest, so that the slide of the terrain panel below is
        // the only one under way.
        panel->retracted = true;
        panel->slideState = IHideable::Resting;
        panel->build(layer);
    }
    unitStats.attachTab();
    terrainInfo.attachTab();
    estimations.attachTab();
    mode_ = TerrainMode;
    current_ = &terrainInfo;
    current_->slideOut();
    // Comes after the panels are built: the areas need the body and star nodes to attach to.
    buildTooltips();
    built_ = true;
}

void BattleInfoPanels::buildTooltips()
{
    tooltips = std::make_unique<TooltipRegistry>(false);
    tooltipAreas_ = 0;
    LayersManager& l = services_.layers;
    TextsManager* texts = &services_.texts;
    BattlePanel* owners[3] = {&unitStats, &terrainInfo, &estimations};
    for (const AreaRow& row : kAreas) {
        // Negative entries map back to a class number: -1 gives class 0 and -5 gives -1 - (-5) =
        // 4.
        const wchar_t* text = row.text >= 0 ? texts->labelText(uint8_t(row.text))
                                            : texts->unitClassName(uint8_t(-1 - row.text));
        SpriteHandle* body = owners[row.owner]->body();
        if (!body)
            continue;
        // The offsets are design pixels converted to camera units, and the area is tied to the
        // body's node. A panel without a body gets no areas, which leaves the count below 29.
        tooltips->add(std::make_unique<TooltipArea>(l.toCameraX(row.x), l.toCameraY(row.y), l.toCameraX(row.w),
                                                    l.toCameraY(row.h), orBlank(text)),
                      body->node());
        ++tooltipAreas_;
    }
    // The unit's experience stars, each while it shows.
    for (int k = 0; k < 2; ++k)
        if (SpriteHandle* star = unitStats.marker(k)) {
            // The area takes its size from the star itself and starts at the star's own corner, so
            // no table row is needed.
            tooltips->add(std::make_unique<TooltipArea>(0.0f, 0.0f, star->width(), star->height(),
                                                        orBlank(texts->labelText(TextId::Label::ExperienceStars))),
                          star->node());
            ++tooltipAreas_;
        }
    // The two corners: the plates' nations.
    tooltips->add(std::make_unique<TooltipArea>(l.leftEdge(), l.topEdge(), l.toCameraX(80), l.toCameraY(55),
                                                orBlank(texts->labelText(TextId::Label::NextLeftUnit))),
                  nullptr);
    tooltips->add(std::make_unique<TooltipArea>(l.leftEdge() + l.toCameraX(925), l.topEdge(), l.toCameraX(80),
                                                l.toCameraY(55), orBlank(texts->labelText(TextId::Label::NextRightUnit))),
                  nullptr);
    tooltipAreas_ += 2;
}

void BattleInfoPanels::update(const BattleHex* hovered, const BattleHex* reference, bool melee)
{
    lastHovered_ = hovered;
    lastReference_ = reference;
    lastMelee_ = melee;
    hasLast_ = true;
    // All three panels are filled before the mode is compared, so the contents follow the hover
    // even when the same panel stays out.
    terrainInfo.fill(hovered, reference);
    unitStats.fill(hovered, reference);
    estimations.fill(hovered, reference);

    const BattleUnit* h = BattlePanel::standingOn(hovered);
    const BattleUnit* r = BattlePanel::standingOn(reference);
    uint8_t mode = TerrainMode;
    // The estimations need enemies on both hexes. A hovered enemy that is only a melee target,
    // with melee false, falls through to the unit panel.
    if (h && r && h->side != r->side && (h->rangedTarget || (h->meleeTarget && melee)))
        mode = EstimationsMode;
    else if (h || r)
        mode = UnitMode;
    if (mode == mode_)
        return;
    mode_ = mode;
    // The battle panels' tabs never show.
    if (mode == TerrainMode) {
        unitStats.hideNow();
        estimations.hideNow();
    } else if (mode == UnitMode) {
        estimations.hideNow();
    }
    // Null before build and after release; the mode is recorded but nothing can slide.
    if (!current_)
        return;
    // The casts give the conditional operator one common pointer type; the three panels are
    // different classes.
    BattlePanel* target = mode == TerrainMode ? static_cast<BattlePanel*>(&terrainInfo)
                          : mode == UnitMode  ? static_cast<BattlePanel*>(&unitStats)
                                              : static_cast<BattlePanel*>(&estimations);
    if (target == current_)
        return;
    current_->slideIn();
    current_ = target;
    current_->slideOut();
}

void BattleInfoPanels::animate()
{
    unitStats.animate();
    terrainInfo.animate();
    estimations.animate();
}

void BattleInfoPanels::animate(float milliseconds)
{
    unitStats.animate(milliseconds);
    terrainInfo.animate(milliseconds);
    estimations.animate(milliseconds);
}

void BattleInfoPanels::settle()
{
    unitStats.settle();
    terrainInfo.settle();
    estimations.settle();
}

void BattleInfoPanels::updateTooltips(float x, float y)
{
    if (tooltips)
        tooltips->updatePointer(x, y);
}

void BattleInfoPanels::refresh()
{
    // Both flags are cleared by release, so hex pointers remembered from an earlier battle are not
    // used after it.
    if (hasLast_ && built_)
        update(lastHovered_, lastReference_, lastMelee_);
}

void BattleInfoPanels::exchangeEnded()
{
    // The terrain panel is left out; only the other two are made to fill again after an exchange.
    unitStats.invalidate();
    estimations.invalidate();
}

void BattleInfoPanels::release()
{
    // The registry goes first because its areas refer to nodes of panel sprites that are freed
    // further down.
    tooltips.reset();
    tooltipAreas_ = 0;
    leftPlate.release();
    rightPlate.release();
    unitStats.clear();
    terrainInfo.clear();
    estimations.clear();
    current_ = nullptr;
    built_ = false;
    hasLast_ = false;
}
