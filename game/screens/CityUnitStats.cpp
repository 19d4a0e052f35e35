// The city screen's unit panel.
#include "game/screens/CityUnitStats.h"

#include "engine/graphics2d/TextLayout.h"
#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextsManager.h"
#include "game/screens/ScreenRenders.h"
#include "game/world/ArmiesManager.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/PlayersManager.h"

using ScreenLayout::px;
using ScreenLayout::py;

namespace {

// Shows a unit type in fourteen text lines and a picture taken from the owner's army atlas.
// build() loads the atlas and creates the background and empty lines, fill() writes the texts and
// replaces the picture, and clear() takes it all down. The table goes by line index and must match
// the order of the set() calls in fill(): name, class, cost heading, then population, gold and
// turns at 3 to 5, and the eight strength values at 6 to 13.
constexpr CityStatsPanel::LineSpec kUnitLines[CityUnitStats::kLineCount] = {
    {100, 30, 195, 28},  {100, 60, 195, 37}, {0, 100, 0, 20},   {77, 130, 45, 55},  {160, 130, 60, 55},
    {265, 130, 50, 55},  {95, 192, 67, 46},  {225, 192, 67, 46}, {95, 238, 67, 46}, {225, 238, 67, 46},
    {95, 284, 67, 46},   {225, 284, 67, 46}, {95, 330, 67, 46},  {225, 330, 67, 46},
};

float scaleOf(size_t line) { return line < 2 ? 0.65f : 0.7f; }

}  // namespace

CityUnitStats::CityUnitStats(const BattleServices& services, City* city) : CityStatsPanel(services, kBackgroundFrame), city_(city)
{
    const uint8_t id = city ? services_.players.idOfKey(city->ownerKey()) : 255;
    // The player id picks the atlas, so id 3 gives 11; an id outside the players, such as 255
    // without a city, falls back to 8.
    armyAtlas_ = uint8_t(8 + (id < PlayersManager::kMaxPlayers ? id : 0));
}

CityUnitStats::~CityUnitStats() { clear(); }

uint16_t CityUnitStats::unitFrame(int type)
{
    return type >= 0 && type <= 27 ? ArmySpriteProvider::unitFrame(unsigned(type)) : 18;
}

void CityUnitStats::build(uint8_t layer)
{
    clear();
    services_.atlases.load(armyAtlas_);
    // Remembered apart from armyAtlas_ so that clear() unloads exactly what was loaded, once, and
    // nothing if build() never ran.
    loadedAtlas_ = armyAtlas_;
    makeBackground(layer);
    lines.resize(kLineCount);
    for (size_t i = 0; i < kLineCount; ++i) {
        const float width = kUnitLines[i].width > 0 ? px(kUnitLines[i].width) : backgroundWidth();
        lines[i].create(services_.layers, layer, scaleOf(i), width / scaleOf(i), py(kUnitLines[i].height) / scaleOf(i),
                        Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically);
    }
    layout();
}

void CityUnitStats::clear()
{
    dropBackground();
    removeSprite(picture_.get());
    picture_.reset();
    for (PanelLabel& line : lines)
        line.release();
    lines.clear();
    if (loadedAtlas_ != 255) {
        services_.atlases.unload(loadedAtlas_);
        loadedAtlas_ = 255;
    }
}

void CityUnitStats::show()
{
    for (PanelLabel& line : lines)
        line.setVisible(true);
    if (picture_)
        picture_->setVisible(true);
}

void CityUnitStats::hide()
{
    for (PanelLabel& line : lines)
        line.setVisible(false);
    if (picture_)
        picture_->setVisible(false);
}

void CityUnitStats::placeParts(float x)
{
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i].moveTo(x + px(kUnitLines[i].x), originY() + py(kUnitLines[i].y));
    if (picture_)
        picture_->moveTo(x + px(40), originY() + py(27));
}

void CityUnitStats::fill(int type)
{
    if (lines.size() != kLineCount)
        return;
    const ArmiesManager* armies = &services_.armies;
    UnitTypeStats stats;
    // The row is copied, so the experience added below never reaches the shared table; an unknown
    // type keeps the default values.
    if (const UnitTypeStats* row = armies->unitTypeStats(type))
        stats = *row;
    ArmiesManager::applyExperienceTier(stats, city_ ? city_->recruitExperienceTier() : 0);
    const TextsManager* texts = &services_.texts;
    lines[0].set(orEmpty(texts->unitName(uint8_t(type))));
    lines[1].set(orEmpty(texts->unitClassName(uint8_t(ArmiesManager::unitClassOfType(type)))));
    lines[2].set(orEmpty(texts->labelText(TextId::Label::Cost)));
    const UnitCost cost = services_.cities.unitCost(city_, type);
    lines[3].set(std::to_wstring(cost.population));
    lines[4].set(std::to_wstring(cost.gold));
    lines[5].set(std::to_wstring(cost.turns));
    const int values[8] = {stats.meleeAttack, stats.secondAttack, kMen,        stats.defence,
                           stats.movement,    stats.rangedAttack, stats.range, stats.ammunition};
    for (size_t i = 0; i < 8; ++i)
        lines[6 + i].set(std::to_wstring(values[i]));

    // The layer must let go of the old picture before the assignment destroys it.
    removeSprite(picture_.get());
    picture_ = services_.atlases.createSprite(armyAtlas_, unitFrame(type), 0);
    if (picture_) {
        picture_->setSize(px(55), py(70));
        // The offset is included so that a picture made during a slide joins the panel where it
        // stands now.
        placeParts(originX() + offset());
        services_.layers.addSprite(layer_, picture_.get());
    }
    show();
}
