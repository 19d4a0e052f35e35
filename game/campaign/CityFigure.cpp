// The city's figure on the campaign map: its sprites and name, placed with its hex and made again
// when the city reports a change.
#include "game/campaign/CityFigure.h"

#include "engine/text/WideString.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/PlayersManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr uint8_t kCamUnitsAtlas = 34;
constexpr uint16_t kCityFigure = 32;
constexpr uint16_t kFortifiedFigure = 33;
constexpr uint16_t kGarrisonMarker = 84;
// Above the markers: a marker never covers a city's name.
constexpr uint8_t kNameLayer = 5;
constexpr size_t kMapNameLength = 50;
// Drawn at the font's own size: scaled down, its one-pixel strokes (the hyphen of a name such as
// "Kar-Ninurta") fall between the pixels and vanish.
constexpr float kNameScale = 1.0f;
// Screen pixels: the box the name is centred in.
constexpr int kNameBoxWidth = 220;
// The plate under the name: dark and nearly opaque, reaching so many screen pixels beyond the
// letters across and one above and below.
constexpr Kestra::ColourRGBA kPlateColour{30, 24, 18, 225};
constexpr int kPlateMargin = 5;

}  // namespace

CityFigure::CityFigure(City& city, HexMap* map, std::function<void(CityFigure&)> gone)
    : city_(city), gone_(std::move(gone))
{
    city_.addListener(this);
    if (HexNode* node = map ? map->nodeAtPos(city_.position()) : nullptr)
        node->attachRenderable(this);
}

CityFigure::~CityFigure()
{
    city_.removeListener(this);
    releaseMapSprites();
    if (HexNode* node = attachedNode())
        node->detachRenderable(this);
}

void CityFigure::setAttackHighlight(bool on)
{
    attackHighlight_ = on;
    const Kestra::ColourRGBA colour = on ? Kestra::ColourRGBA{155, 0, 0, 255} : Kestra::ColourRGBA{255, 255, 255, 255};
    // The banner keeps its owner's colour: under the red the city still reads as its owner's.
    for (SpriteHandle* sprite : {figure_.get(), marker_.get()})
        if (Kestra::Material* material = sprite ? sprite->material() : nullptr)
            material->colour = colour;
}

void CityFigure::createMapSprites()
{
    releaseMapSprites();
    AtlasesManager* atlases = AtlasesManager::instance();
    const uint8_t owner = city_.ownerIndex();
    if (!atlases->isLoaded(kCamUnitsAtlas) || owner == PlayersManager::kNone)
        return;
    const int fortification = city_.buildingLevel(KindFortification);
    figure_ = atlases->createSprite(kCamUnitsAtlas, fortification >= 0 ? uint16_t(kFortifiedFigure + fortification) : kCityFigure);
    banner_ = atlases->createSprite(kCamUnitsAtlas, uint16_t(kBannerBase + owner));
    marker_ = atlases->createSprite(kCamUnitsAtlas, kGarrisonMarker);
    if (marker_)
        marker_->setVisible(!city_.isGarrisonEmpty());
    const LayersManager* layers = LayersManager::instance();
    nameLabel_ = new Kestra::Graphics2D::String2D();
    nameLabel_->setFont(LayersManager::instance()->secondFont().get());
    nameLabel_->setColour(255, 255, 255, 255);
    nameLabel_->setText(Kestra::wideFromUtf8(city_.name()).substr(0, kMapNameLength));
    nameLabel_->setBoxSize(layers->toCameraX(kNameBoxWidth) / kNameScale, layers->toCameraY(30) / kNameScale);
    nameLabel_->setFlags(Kestra::Graphics2D::TextCentre);
    nameLabel_->setScale(kNameScale, kNameScale);
    namePlate_ = std::make_unique<SpriteHandle>(0.0f, 0.0f, 0.0f, 0.0f);
    namePlate_->material()->colour = kPlateColour;
    if (attackHighlight_)
        setAttackHighlight(true);
}

void CityFigure::placeMapSprites(bool force)
{
    if (!figure_ && !force)
        return;
    HexNode* node = attachedNode();
    const bool shown = node && (node->flags() & HexNode::FlagShown);
    const uint8_t layer = mapLayer_;
    if (shown && layer != 255)
        removeFromLayer(layer);
    createMapSprites();
    if (shown && figure_) {
        addToLayer(layer != 255 ? layer : renderOrder());
        const MapPoint at = node->screenPosition();
        setScreenPosition(at.x, at.y);
    }
}

void CityFigure::releaseMapSprites()
{
    if (mapLayer_ != 255)
        removeFromLayer(mapLayer_);
    figure_.reset();
    banner_.reset();
    marker_.reset();
    nameLabel_ = nullptr;
    namePlate_.reset();
}

void CityFigure::addToLayer(uint8_t layer)
{
    if (!figure_ || !banner_ || !marker_ || !nameLabel_)
        return;
    LayersManager* layers = LayersManager::instance();
    for (SpriteHandle* sprite : {figure_.get(), banner_.get(), marker_.get()})
        layers->addSprite(layer, sprite);
    layers->addSprite(kNameLayer, namePlate_.get());
    layers->addShape(kNameLayer, nameLabel_.get());
    mapLayer_ = layer;
}

void CityFigure::removeFromLayer(uint8_t layer)
{
    if (!figure_ || !banner_ || !marker_ || !nameLabel_ || mapLayer_ != layer)
        return;
    LayersManager* layers = LayersManager::instance();
    for (SpriteHandle* sprite : {figure_.get(), banner_.get(), marker_.get()})
        layers->removeSprite(layer, sprite);
    layers->removeSprite(kNameLayer, namePlate_.get());
    layers->removeShape(kNameLayer, nameLabel_.get());
    mapLayer_ = 255;
}

void CityFigure::setScreenPosition(float x, float y)
{
    screenX_ = x;
    screenY_ = y;
    for (SpriteHandle* sprite : {figure_.get(), banner_.get(), marker_.get()})
        if (sprite)
            sprite->moveTo(x, y);
    placeName();
}

void CityFigure::setNameBounds(const CityNameBounds* bounds)
{
    nameBounds_ = bounds;
    placeName();
}

void CityFigure::placeName()
{
    if (!nameLabel_ || !figure_)
        return;
    // The name is centred in its box, so the box is centred under the figure: the place does not
    // wait for the text's layout and never moves with it.
    const LayersManager* layers = LayersManager::instance();
    float middle = screenX_ + figure_->width() * 0.5f, top = screenY_ + layers->toCameraY(73);
    // The plate fits the letters as laid out (none before the first layout, which needs the
    // renderer).
    if (nameLabel_->layoutPending())
        nameLabel_->layout();
    const float width = nameLabel_->width() * kNameScale, height = nameLabel_->height() * kNameScale;
    const float mx = layers->toCameraX(kPlateMargin), my = layers->toCameraY(1);
    // A name the menu, the minimap or the view's edge would cut or cover moves clear of them.
    if (nameBounds_ && width > 0.0f) {
        const MapPoint shift = nameBounds_->clearShift(
            {middle - width * 0.5f - mx, top - my, middle + width * 0.5f + mx, top + height + my});
        middle += shift.x;
        top += shift.y;
    }
    nameLabel_->setPosition(middle - layers->toCameraX(kNameBoxWidth) * 0.5f, top);
    namePlate_->moveTo(middle - width * 0.5f - mx, top - my);
    namePlate_->setSize(width > 0.0f ? width + 2.0f * mx : 0.0f, height > 0.0f ? height + 2.0f * my : 0.0f);
}

MapPoint CityNameBounds::clearShift(const Rect& name) const
{
    const auto inside = [&](const Rect& r) {
        return r.left >= view.left && r.right <= view.right && r.top >= view.top && r.bottom <= view.bottom;
    };
    const auto clear = [&](const Rect& r) {
        return std::none_of(covered.begin(), covered.end(), [&r](const Rect& panel) { return r.overlaps(panel); });
    };
    // Most names, every frame of a scroll: where they stand is already the least move.
    if (inside(name) && clear(name))
        return {0.0f, 0.0f};
    // The moves worth trying on each axis: none, into the view, and to each side of a panel.
    std::vector<float> across{0.0f}, down{0.0f};
    if (name.left < view.left + gapX)
        across.push_back(view.left + gapX - name.left);
    if (name.right > view.right - gapX)
        across.push_back(view.right - gapX - name.right);
    if (name.top < view.top + gapY)
        down.push_back(view.top + gapY - name.top);
    if (name.bottom > view.bottom - gapY)
        down.push_back(view.bottom - gapY - name.bottom);
    for (const Rect& panel : covered) {
        across.push_back(panel.left - gapX - name.right);
        across.push_back(panel.right + gapX - name.left);
        down.push_back(panel.top - gapY - name.bottom);
        down.push_back(panel.bottom + gapY - name.top);
    }
    MapPoint best{0.0f, 0.0f};
    float bestCost = -1.0f;
    for (float dx : across)
        for (float dy : down) {
            const Rect moved{name.left + dx, name.top + dy, name.right + dx, name.bottom + dy};
            if (!inside(moved) || !clear(moved))
                continue;
            // A name slides across rather than away from its figure's row.
            const float cost = std::abs(dx) + 1.5f * std::abs(dy);
            if (bestCost < 0.0f || cost < bestCost) {
                best = {dx, dy};
                bestCost = cost;
            }
        }
    if (bestCost >= 0.0f)
        return best;
    // Nowhere clear: at least inside the view.
    const float dx = std::max(view.left + gapX - name.left, std::min(0.0f, view.right - gapX - name.right));
    const float dy = std::max(view.top + gapY - name.top, std::min(0.0f, view.bottom - gapY - name.bottom));
    return {dx, dy};
}

void CityFigure::onMapChanged() { placeMapSprites(); }

void CityFigure::onOwnerChanged(bool whileLoading)
{
    // Out of the hex and back: the figure goes into its layer again after what the hex holds.
    HexNode* node = attachedNode();
    if (node)
        node->detachRenderable(this);
    if (!whileLoading)
        placeMapSprites();
    if (node)
        node->attachRenderable(this);
}

void CityFigure::onCityDestroyed(City&)
{
    // Deletes this figure: nothing may follow.
    if (gone_)
        gone_(*this);
}
