// The city screen's building panel and its requirement rows.
#include "game/screens/BuildingStats.h"

#include "engine/graphics2d/TextLayout.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextsManager.h"
#include "game/screens/ScreenRenders.h"
#include "game/world/Building.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"

#include <algorithm>

using ScreenLayout::px;
using ScreenLayout::py;

namespace {

// Fills one city panel with either a standing building or a kind at a level: six text lines, a
// picture and up to four requirement rows. build() must run first, since the filling methods
// return unless all six lines exist. They blank the old contents, write the lines, set up the
// rows, swap the picture and end in show(). Layers are handed raw sprite pointers while the panel
// and its rows own the sprites, so a sprite is taken off its layer before it is freed. Levels
// count from 0 inside and are shown one higher.
constexpr uint16_t kMetFrame = 0, kPopulationFrame = 1, kUnmetFrame = 2, kTownHallFrame = 16;
constexpr float kBuildingTextScale = 0.7f;

// In order: name, level, cost heading, gold, turns, requirements heading. The zero width of the
// two headings stands for the full background width, which build() puts in.
constexpr CityStatsPanel::LineSpec kBuildingLines[BuildingStats::kLineCount] = {
    {122, 32, 173, 30}, {122, 70, 173, 30}, {0, 110, 0, 26}, {95, 147, 75, 55}, {217, 147, 75, 55}, {0, 205, 0, 26},
};

std::wstring label(const TextsManager& texts, TextId::Label id) { return orEmpty(texts.labelText(id)); }

// Prints the number as given; callers add the one, so a building of level 0 reads 1.
std::wstring levelLine(const TextsManager& texts, int level)
{
    return label(texts, TextId::Label::Level) + L" " + std::to_wstring(level);
}

// Goes through LayersManager::existing() and skips the removal when that yields null. It needs no
// services, so a row that was never given any can still be released.
void removeFromLayer(uint8_t layer, const SpriteHandle* sprite)
{
    if (sprite)
        if (LayersManager* layers = LayersManager::existing())
            layers->removeSprite(layer, sprite);
}

// Scaled so that its longer side is the length (a picture as high as wide by its height).
void fitLonger(SpriteHandle& sprite, float across, float down)
{
    const float w = sprite.width(), h = sprite.height();
    // A sprite without a size would make the division below divide by zero; it keeps its size.
    if (w <= 0.0f || h <= 0.0f)
        return;
    // With 90 across and 80 down, a 120 by 60 picture gets 90 / 120 = 0.75 and becomes 90 by 45,
    // while a 100 by 100 one goes by its height, gets 0.8 and becomes 80 by 80.
    const float scale = h < w ? across / w : down / h;
    sprite.setSize(w * scale, h * scale);
}

}  // namespace

// A row that already has sprites on a layer must be released first, because the new ones simply
// replace the old pointers. build() sees to that by calling clear() before its loop.
void RequirementRow::init(const GameServices& services, uint8_t layer)
{
    // The rows sit default-constructed in an array, so the services can arrive only here.
    // setIcon() and setMet() dereference them and must not be called earlier.
    services_.emplace(services);
    layer_ = layer;
    label.create(services_->layers, layer, kBuildingTextScale, 0.0f, 0.0f, 0);
    AtlasesManager* atlases = &services_->atlases;
    icon_ = atlases->createSprite(AtlasesManager::kCityIcons, kPopulationFrame, 0);
    mark_ = atlases->createSprite(AtlasesManager::kCityIcons, kUnmetFrame, 0);
    LayersManager* layers = &services_->layers;
    for (const SpriteHandle* sprite : {icon_.get(), mark_.get()})
        if (sprite)
            layers->addSprite(layer, sprite);
    active_ = false;
    met_ = false;
    // Hides the sprites and the label just made; they appear once the row is put in use.
    setActive(false);
}

void RequirementRow::placeIcon()
{
    // Uses the icon's present size, so it has to run again after a change of icon or scale. For a
    // row at x 100, an icon 60 wide gets its left edge at 100 + 90 - 30 = 160.
    if (icon_)
        icon_->moveTo(x_ + px(90) - icon_->width() / 2, y_ + py(60) - icon_->height());
}

void RequirementRow::setPosition(float x, float y)
{
    // Kept because setIcon() and setMet() make new sprites later, which must land where the row
    // already stands.
    x_ = x;
    y_ = y;
    if (mark_)
        mark_->moveTo(x, y);
    label.moveTo(x, y + py(40));
    placeIcon();
}

void RequirementRow::setIcon(std::unique_ptr<SpriteHandle> icon, bool fit)
{
    // The old icon leaves the layer before the assignment below frees it; the other order would
    // leave the layer with a dangling pointer.
    removeFromLayer(layer_, icon_.get());
    icon_ = std::move(icon);
    // A null icon is accepted and leaves the row with its mark and text alone.
    if (!icon_)
        return;
    // Scaling comes before placeIcon(), which centres the icon by its final width and height.
    if (fit)
        fitLonger(*icon_, px(60), px(60));
    placeIcon();
    // An icon given to a row not yet in use stays hidden until setActive(true).
    icon_->setVisible(active_);
    services_->layers.addSprite(layer_, icon_.get());
}

// Swaps the whole sprite for one with the other frame, so position and visibility have to be
// carried over to the new mark by hand.
void RequirementRow::setMet(bool met)
{
    met_ = met;
    std::unique_ptr<SpriteHandle> mark =
        services_->atlases.createSprite(AtlasesManager::kCityIcons, met ? kMetFrame : kUnmetFrame, 0);
    removeFromLayer(layer_, mark_.get());
    mark_ = std::move(mark);
    if (!mark_)
        return;
    mark_->moveTo(x_, y_);
    mark_->setVisible(active_);
    services_->layers.addSprite(layer_, mark_.get());
}

void RequirementRow::setText(const std::wstring& text) { label.set(text); }

// Takes effect at once: putting a row in use shows it even if the panel was hidden before, as the
// panel's own state is not consulted.
void RequirementRow::setActive(bool active)
{
    active_ = active;
    setShown(true);
}

// The shown flag is not stored. hide() therefore leaves active_ alone, and a later show() brings
// back just the rows that were in use.
void RequirementRow::setShown(bool shown)
{
    const bool visible = shown && active_;
    for (SpriteHandle* sprite : {icon_.get(), mark_.get()})
        if (sprite)
            sprite->setVisible(visible);
    label.setVisible(visible);
}

// clear() also calls this on rows that were never initialised, so nothing here may touch
// services_.
void RequirementRow::release()
{
    removeFromLayer(layer_, icon_.get());
    removeFromLayer(layer_, mark_.get());
    icon_.reset();
    mark_.reset();
    label.release();
    active_ = false;
}

BuildingStats::BuildingStats(const BattleServices& services, City* city) : CityStatsPanel(services, kBackgroundFrame), city_(city) {}

BuildingStats::~BuildingStats() { clear(); }

// The Fortification has one picture for level 0 and another for all higher levels; other kinds
// look the same at each level.
uint16_t BuildingStats::pictureFrame(int kind, uint8_t level)
{
    if (kind == KindFortification)
        return level == 0 ? 5 : 6;
    return buildingKindFrame(kind);
}

uint16_t BuildingStats::refund(int kind, uint8_t level) const
{
    const CitiesManager* cities = &services_.cities;
    uint32_t sum = 0;
    // Counts down through level 0, so a building of level 1 adds up two prices: 200 and 400 make
    // 600. The counter is an int because an unsigned one could not drop below 0 to end the loop.
    for (int l = level; l >= 0; --l)
        sum += cities->buildingCost(kind, uint8_t(l), false).gold;
    // The single-precision 0.7 in a double product: 600 gives 419, not 420.
    return uint16_t(uint32_t(double(sum) * double(0.7f)));
}

void BuildingStats::build(uint8_t layer)
{
    // Makes a second build() possible without leaving the first one's sprites on their layer.
    clear();
    makeBackground(layer);
    AtlasesManager* atlases = &services_.atlases;
    LayersManager* layers = &services_.layers;
    lines.resize(kLineCount);
    for (size_t i = 0; i < kLineCount; ++i) {
        // The box is divided by the text scale to make up for the shrinking: 173 / 0.7 is about
        // 247, which at scale 0.7 covers 173 again.
        const float width = kBuildingLines[i].width > 0 ? px(kBuildingLines[i].width) : backgroundWidth();
        lines[i].create(services_.layers, layer, kBuildingTextScale, width / kBuildingTextScale,
                        py(kBuildingLines[i].height) / kBuildingTextScale,
                        Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically);
    }
    // A first picture to have something in place; setPicture() replaces it when the panel is
    // filled.
    picture_ = atlases->createSprite(AtlasesManager::kCityBuildings, kTownHallFrame, 0);
    if (picture_) {
        fitLonger(*picture_, px(90), py(80));
        layers->addSprite(layer, picture_.get());
    }
    for (RequirementRow& row : rows)
        row.init(services_, layer);
    layout();
}

void BuildingStats::clear()
{
    dropBackground();
    removeSprite(picture_.get());
    picture_.reset();
    for (RequirementRow& row : rows)
        row.release();
    for (PanelLabel& line : lines)
        line.release();
    // An empty list marks the panel as not built, which makes setPicture() and the filling methods
    // return early.
    lines.clear();
}

void BuildingStats::show()
{
    for (PanelLabel& line : lines)
        line.setVisible(true);
    if (picture_)
        picture_->setVisible(true);
    for (RequirementRow& row : rows)
        row.setShown(true);
}

void BuildingStats::hide()
{
    for (PanelLabel& line : lines)
        line.setVisible(false);
    if (picture_)
        picture_->setVisible(false);
    for (RequirementRow& row : rows)
        row.setShown(false);
}

void BuildingStats::placeParts(float x)
{
    // Bounded by the lines that exist, so placing a panel that is not built touches none.
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i].moveTo(x + px(kBuildingLines[i].x), originY() + py(kBuildingLines[i].y));
    placePicture(x);
    // Two columns 133 apart and two rows 71 apart: row 3 stands at 40 + 133 = 173 across and 240 +
    // 71 = 311 down.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].setPosition(x + px(40) + (i % 2 ? px(133) : 0.0f), originY() + py(240) + (i >= 2 ? py(71) : 0.0f));
}

// Centred 68 pixels right of the panel's edge, standing on the line 106 pixels down.
void BuildingStats::placePicture(float x)
{
    // A picture 90 wide and 60 high gets its left edge at 68 - 45 = 23 and its top at 106 - 60 =
    // 46.
    if (picture_)
        picture_->moveTo(x + px(68) - picture_->width() / 2, originY() + py(106) - picture_->height());
}

// Both filling methods start here, since they write just the lines and rows they need and the
// previous building's price or requirements would otherwise remain.
void BuildingStats::resetContents()
{
    for (PanelLabel& line : lines)
        line.set(L" ");
    for (RequirementRow& row : rows)
        row.setActive(false);
}

void BuildingStats::setPicture(uint16_t frame)
{
    if (lines.empty())
        return;
    removeSprite(picture_.get());
    picture_ = services_.atlases.createSprite(AtlasesManager::kCityBuildings, frame, 0);
    if (!picture_)
        return;
    fitLonger(*picture_, px(90), py(80));
    // The offset is added so that a picture changed while the panel is slid aside lands with the
    // other parts.
    placePicture(originX() + offset());
    services_.layers.addSprite(layer_, picture_.get());
}

void BuildingStats::showBuilding(const Building* building, bool withRefund)
{
    if (!building || lines.size() != kLineCount)
        return;
    resetContents();
    const int kind = building->kind();
    lines[0].set(orEmpty(services_.texts.buildingName(uint8_t(kind))));
    lines[1].set(kind == KindEmptySlot ? L"" : levelLine(services_.texts, building->level() + 1));
    if (withRefund) {
        // The gold that comes back, signed as a gain where the panel otherwise shows a price.
        lines[3].set(L"+" + std::to_wstring(refund(kind, building->level())));
        // Stands where the number of turns would be.
        lines[4].set(L"-");
    }
    setPicture(building->spriteFrame());
    show();
}

// No upper limit is checked here; the caller must know that a next level exists.
void BuildingStats::showNextLevel(const Building* building)
{
    if (building)
        showKindLevel(building->kind(), uint8_t(building->level() + 1));
}

void BuildingStats::showKindLevel(int kind, uint8_t level)
{
    if (lines.size() != kLineCount)
        return;
    resetContents();
    const TextsManager* texts = &services_.texts;
    lines[0].set(orEmpty(texts->buildingName(uint8_t(kind))));
    // A free slot gets its name and nothing more: the picture and the panel's visibility stay as
    // they were.
    if (kind == KindEmptySlot)
        return;
    lines[1].set(levelLine(services_.texts, level + 1));
    lines[2].set(label(services_.texts, TextId::Label::Cost));
    const CitiesManager* cities = &services_.cities;
    const CitiesManager::Price cost = cities->buildingCost(kind, level, false);
    lines[3].set(std::to_wstring(cost.gold));
    // Worked out in int so that a bonus larger than the time goes below zero instead of wrapping.
    // The next line then shows at least 1: 3 turns less a bonus of 3 reads 1. Without a city there
    // is no bonus.
    const int turns = int(cost.turns) - (city_ ? int(city_->quarryTurnBonus()) : 0);
    lines[4].set(std::to_wstring(turns > 0 ? turns : 1));
    lines[5].set(label(services_.texts, TextId::Label::Requirements));

    // Moves only the requirements on to the next level; the price, the level line and the picture
    // keep the level passed in.
    const uint8_t asked = city_ && city_->hasBuilding(kind, level) ? uint8_t(level + 1) : level;
    const BuildingRequirements* req = cities->buildingRequirements(kind, asked);
    // A TownHall of level 0 every city has: such an entry is no requirement worth a row, and a
    // list of nothing else shows no rows at all.
    std::vector<BuildingLevel> prerequisites;
    if (req)
        for (const BuildingLevel& entry : req->prerequisites)
            if (!(entry.kind == KindTownHall && entry.level == 0))
                prerequisites.push_back(entry);
    if (!prerequisites.empty()) {
        size_t next = 0;
        // The population takes the first row when it is asked for, which leaves three rows for
        // buildings.
        if (req->population > 0) {
            RequirementRow& row = rows[next++];
            // Without a city, requirements count as unmet.
            row.setMet(city_ && city_->population() >= req->population);
            row.setIcon(services_.atlases.createSprite(AtlasesManager::kCityIcons, kPopulationFrame, 0),
                        false);
            row.setText(std::to_wstring(req->population));
            row.setActive(true);
        }
        for (const BuildingLevel& entry : prerequisites) {
            // Entries beyond the last row are dropped: with a population row, a fourth building is
            // not shown.
            if (next >= kRowCount)
                break;
            RequirementRow& row = rows[next++];
            row.setMet(city_ && city_->hasBuilding(entry.kind, entry.level));
            row.setIcon(services_.atlases.createSprite(AtlasesManager::kCityBuildings,
                                                                 pictureFrame(entry.kind, entry.level), 0),
                        true);
            row.setText(L"lvl " + std::to_wstring(entry.level + 1));
            // Comes last so that the mark, icon and text turn visible together, already filled.
            row.setActive(true);
        }
    }
    setPicture(pictureFrame(kind, level));
    show();
}
