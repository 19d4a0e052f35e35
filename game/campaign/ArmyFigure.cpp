// The armies' figures on the campaign map, one per army, made when the map first shows the army.
#include "game/campaign/ArmyFigure.h"

#include "game/campaign/CityFigure.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/ui/ShapeSite.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/HexNode.h"
#include "game/world/PlayersManager.h"

#include <map>

namespace {

// Where the owner's banner (the one its cities fly) is put, in screen pixels from the hex's
// corner: its flag then stands in the hex's free left side, beside the figure.
constexpr int kBannerX = -5, kBannerY = 26;

// CamUnits frame of a class's figure for registry index 0.
int figureBase(int unitClass)
{
    switch (unitClass) {
    case 0: return 68;
    case 1: return 52;
    case 2: return 0;
    case 3: return 16;
    case 4: return 85;
    default: return -1;
    }
}

std::map<const Army*, std::unique_ptr<ArmyFigure>>& figures()
{
    // Never destroyed: armies deleted during the program's exit still report here.
    static auto* made = new std::map<const Army*, std::unique_ptr<ArmyFigure>>();
    return *made;
}

}  // namespace

ArmyFigure& ArmyFigure::of(Army& army)
{
    std::unique_ptr<ArmyFigure>& figure = figures()[&army];
    if (!figure) {
        figure.reset(new ArmyFigure(army));
        army.setView(figure.get());
    }
    return *figure;
}

ArmyFigure* ArmyFigure::existing(const Army& army)
{
    const auto found = figures().find(&army);
    return found == figures().end() ? nullptr : found->second.get();
}

void ArmyFigure::refreshMapSprites()
{
    for (Army* army : ArmiesManager::instance()->allArmies())
        of(*army).refreshMapSprite();
}

void ArmyFigure::releaseMapSprites()
{
    for (auto& [army, figure] : figures())
        figure->releaseMapSprite();
}

void ArmyFigure::showArmiesOnMap()
{
    Army::setViewMaker([](Army& army) { of(army); });
}

ArmyFigure::ArmyFigure(Army& army) : army_(army) {}

ArmyFigure::~ArmyFigure() = default;

void ArmyFigure::onArmyDestroyed()
{
    // Deletes this figure; the army is not asked anything more.
    figures().erase(&army_);
}

void ArmyFigure::createMapSprite(int unitClass)
{
    const int base = figureBase(unitClass);
    const uint8_t index = army_.ownerIndex();
    if (base < 0 || index == PlayersManager::kNone)
        return;
    mapSprite_ = AtlasesManager::instance()->createSprite(AtlasesManager::kCampaignUnits, uint16_t(base + index));
}

bool ArmyFigure::isShown() const
{
    const HexNode* node = attachedNode();
    return node && (node->flags() & HexNode::FlagShown);
}

void ArmyFigure::refreshMapSprite()
{
    const bool shown = isShown();
    if (shown && mapSprite_)
        removeFromLayer(renderOrder());
    mapSprite_.reset();
    banner_.reset();
    createMapSprite(army_.strongestUnitClass());
    if (shown && mapSprite_) {
        addToLayer(renderOrder());
        const MapPoint at = attachedNode()->screenPosition();
        setScreenPosition(at.x, at.y);
    }
}

void ArmyFigure::releaseMapSprite()
{
    mapSprite_.reset();
    banner_.reset();
}

void ArmyFigure::setAttackHighlight(bool on)
{
    if (!mapSprite_)
        return;
    const bool shown = isShown();
    LayersManager* layers = LayersManager::instance();
    if (banner_ && shown)
        layers->removeSprite(renderOrder(), banner_.get());
    banner_.reset();
    // The figure's texture is tinted by its colour only when modulated.
    Toolkit::modulate(*mapSprite_);
    if (!on) {
        Toolkit::setColour(*mapSprite_, 255, 255, 255, 255);
        return;
    }
    Toolkit::setColour(*mapSprite_, 155, 0, 0, 255);
    const uint8_t index = army_.ownerIndex();
    if (index != PlayersManager::kNone)
        banner_ = AtlasesManager::instance()->createSprite(AtlasesManager::kCampaignUnits, uint16_t(CityFigure::kBannerBase + index));
    // Into the layer after the figure, over it.
    if (banner_ && shown) {
        layers->addSprite(renderOrder(), banner_.get());
        const MapPoint at = attachedNode()->screenPosition();
        setScreenPosition(at.x, at.y);
    }
}

void ArmyFigure::addToLayer(uint8_t layer)
{
    LayersManager* layers = LayersManager::instance();
    for (SpriteHandle* sprite : {mapSprite_.get(), banner_.get()})
        if (sprite)
            layers->addSprite(layer, sprite);
}

void ArmyFigure::removeFromLayer(uint8_t layer)
{
    LayersManager* layers = LayersManager::instance();
    for (SpriteHandle* sprite : {mapSprite_.get(), banner_.get()})
        if (sprite)
            layers->removeSprite(layer, sprite);
}

void ArmyFigure::setScreenPosition(float x, float y)
{
    if (!mapSprite_)
        return;
    const LayersManager* layers = LayersManager::instance();
    const float cellWidth = layers->toCameraX(75), cellHeight = layers->toCameraY(65);
    mapSprite_->moveTo(x + (cellWidth - mapSprite_->width()) * 0.5f, y + (cellHeight - mapSprite_->height()) * 0.5f);
    if (banner_)
        banner_->moveTo(x + layers->toCameraX(kBannerX), y + layers->toCameraY(kBannerY));
}
