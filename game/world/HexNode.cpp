// Hex nodes: flags, links, distance tables and the objects drawn at the hex.
#include "game/world/HexNode.h"

#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/MapOverlay.h"
#include "game/world/PlayersManager.h"
#include "game/world/Renderable.h"

#include <algorithm>

// An object that dies while attached takes its entry off the node, which would otherwise keep a
// dangling pointer. It uses forget, not detachRenderable, because the latter calls back into the
// object, whose derived part is already destroyed here.
Renderable::~Renderable()
{
    if (attachedNode_)
        attachedNode_->forget(this);
}

// The point is in map coordinates, before scroll and view origin are applied; the position holds x
// in its low byte and y in its high byte.
HexNode::HexNode(HexMap* map, MapPoint point, uint16_t position, int terrain)
    : map_(map), point_(point), position_(position), terrain_(terrain)
{
}

// The node doesn't own its objects. Those that outlive it must lose their link, or their
// destructor would call forget on a dead node.
HexNode::~HexNode()
{
    for (auto& [object, point] : attachments_)
        object->attachedNode_ = nullptr;
}

void HexNode::setFlag(uint8_t bits, bool on)
{
    // Several bits may be given at once, and the others stay as they are: clearing 0x04 in 0x05
    // leaves 0x01.
    flags_ = on ? uint8_t(flags_ | bits) : uint8_t(flags_ & ~bits);
}

void HexNode::setArmy(Army* army)
{
    army_ = army;
    // The overlay is told at once only while the hex is shown. For a hidden hex,
    // updateScreenPosition adds the marker when it comes into view.
    if ((flags_ & FlagShown) && map_ && map_->overlay()) {
        if (army)
            map_->overlay()->addMarker(*this);
        else
            map_->overlay()->removeMarker(*this);
    }
}

void HexNode::setCity(City* city)
{
    city_ = city;
    if ((flags_ & FlagShown) && map_ && map_->overlay()) {
        if (city)
            map_->overlay()->addMarker(*this);
        else
            map_->overlay()->removeMarker(*this);
    }
}

void HexNode::setCityDistance(size_t i, uint8_t value)
{
    // Only the low byte of the index counts, so 257 means entry 1. Writes beyond the table are
    // dropped, which includes every write before the table is allocated.
    const size_t index = uint8_t(i & 0xFF);
    if (index < cityDistances_.size())
        cityDistances_[index] = value;
}

void HexNode::setPointDistance(size_t i, uint8_t value)
{
    const size_t index = uint8_t(i & 0xFF);
    if (index < pointDistances_.size())
        pointDistances_[index] = value;
}

void HexNode::setDistanceToCity(const City& city, uint8_t value) { setCityDistance(city.index(), value); }
uint8_t HexNode::cityDistance(const City& city) const { return cityDistanceAt(city.index()); }

void HexNode::setPointDistanceFor(uint16_t point, uint8_t value)
{
    // The table is indexed by the point's place in the registry's list, not by its hex; a hex that
    // is no strategic point is ignored.
    const uint8_t index = CitiesManager::instance()->strategicPoints().pointIndex(point);
    if (index != StrategicPoints::kNoPoint)
        setPointDistance(index, value);
}

uint8_t HexNode::pointDistance(uint16_t point) const
{
    const uint8_t index = CitiesManager::instance()->strategicPoints().pointIndex(point);
    // 255 is also what the tables start with, so a caller can't tell an unknown point from one
    // whose distance was never set.
    return index == StrategicPoints::kNoPoint ? 255 : pointDistanceAt(index);
}

void HexNode::setMarked(bool on)
{
    // The flag outlasts this call: setSelected hands it to the objects, so marking should come
    // before selecting.
    setFlag(FlagMarked, on);
    for (auto& [object, point] : attachments_)
        object->showMarked(on);
}

void HexNode::setSelected(HexSelection selection)
{
    setFlag(FlagSelected, selection.selected);
    bool drawn = false;
    for (auto& [object, point] : attachments_)
        drawn = object->showSelected(selection, flags_ & FlagMarked) || drawn;
    // A target's red goes whether or not a frame shows the hex now: one chosen while its frame was
    // drawn and let go once scrolled out of view stayed red, turn after turn.
    if (army_)
        army_->showAttackTarget(false);
    for (auto& [object, point] : attachments_)
        object->showAttackTarget(false);
    // Only a hex whose frame shows the selection is drawn as the attack's target.
    if (drawn && selection.selected && selection.forAttack) {
        if (army_)
            army_->showAttackTarget(true);
        for (auto& [object, point] : attachments_)
            object->showAttackTarget(true);
    }
}

// Reads the map without a check, so callers must make sure there is one. With left 0.5, a point at
// x 2 and a scroll of 0.25 land at 2.25.
MapPoint HexNode::onScreen(MapPoint point, MapPoint scroll) const
{
    const MapGeometry& g = map_->geometry();
    return {g.left + point.x - scroll.x, g.top + point.y - scroll.y};
}

MapPoint HexNode::screenPosition() const
{
    // A node without a map has no scroll or origin to apply and gives its map point unchanged.
    return map_ ? onScreen(point_, map_->scrollOffset()) : point_;
}

MapPoint HexNode::mapScrollOffset() const
{
    return map_ ? map_->scrollOffset() : MapPoint{0.0f, 0.0f};
}

// Takes the objects out of the layers but keeps them attached, so the node can be shown again. The
// marker is left to the caller, as updateScreenPosition does.
void HexNode::removeVisual()
{
    if (!(flags_ & FlagShown))
        return;
    // The render order is asked for again here, so it must not change while an object is in a
    // layer.
    for (auto& [object, point] : attachments_)
        object->removeFromLayer(object->renderOrder());
    setFlag(FlagShown, false);
}

// Leaves FlagShown alone: updateScreenPosition sets it after adding all the objects, and
// attachRenderable calls this only when it is already set.
void HexNode::addAttachmentToLayer(Renderable* object, MapPoint point, MapPoint scroll)
{
    object->addToLayer(object->renderOrder());
    const MapPoint at = onScreen(point, scroll);
    object->setScreenPosition(at.x, at.y);
}

void HexNode::updateScreenPosition(MapPoint scroll)
{
    if (!map_)
        return;
    // Objects already in the layers just follow the scroll; nothing is added again.
    if (flags_ & FlagShown) {
        for (auto& [object, point] : attachments_) {
            const MapPoint at = onScreen(point, scroll);
            object->setScreenPosition(at.x, at.y);
        }
    }
    // FlagInWindow says what should be shown and FlagShown what is. Layers and markers change only
    // where the two differ, so repeated calls with the same scroll have no further effect.
    if ((flags_ & FlagInWindow) && !(flags_ & FlagShown)) {
        for (auto& [object, point] : attachments_)
            addAttachmentToLayer(object, point, scroll);
        setFlag(FlagShown, true);
        if ((army_ || city_) && map_->overlay())
            map_->overlay()->addMarker(*this);
    } else if (!(flags_ & FlagInWindow) && (flags_ & FlagShown)) {
        // This clears FlagShown, so the marker has to be removed here and not through setArmy or
        // setCity, which skip hidden hexes.
        removeVisual();
        if (map_->overlay())
            map_->overlay()->removeMarker(*this);
    }
}

void HexNode::attachRenderable(Renderable* object)
{
    if (!object)
        return;
    // Attaching again to the same node returns early and so keeps a point set by
    // setAttachmentOffset.
    if (object->attachedNode_ == this)
        return;
    // Leaving the old node first takes the object out of its layer there and keeps it on one node
    // at a time.
    if (object->attachedNode_)
        object->attachedNode_->detachRenderable(object);
    attachments_.emplace_back(object, point_);
    object->attachedNode_ = this;
    // On a hidden hex the object only joins the list; updateScreenPosition puts it into its layer
    // later.
    if ((flags_ & FlagShown) && map_)
        addAttachmentToLayer(object, point_, map_->scrollOffset());
}

void HexNode::detachRenderable(Renderable* object)
{
    auto it = std::find_if(attachments_.begin(), attachments_.end(),
                           [&](const auto& entry) { return entry.first == object; });
    if (it == attachments_.end())
        return;
    if (flags_ & FlagShown)
        object->removeFromLayer(object->renderOrder());
    // Without this, the object's destructor would still call this node, which may be gone by then.
    object->attachedNode_ = nullptr;
    attachments_.erase(it);
}

// Only edits the list, without touching the object or its layer, since its caller is the object's
// own destructor.
void HexNode::forget(const Renderable* object)
{
    attachments_.erase(std::remove_if(attachments_.begin(), attachments_.end(),
                                      [&](const auto& entry) { return entry.first == object; }),
                       attachments_.end());
}

// Gives a full map point, not a difference from the node; an object that isn't attached gets the
// node's own point.
MapPoint HexNode::attachmentOffset(const Renderable* object) const
{
    for (const auto& [attached, point] : attachments_)
        if (attached == object)
            return point;
    return point_;
}

// Only the stored point changes. The object moves on the screen at the next updateScreenPosition.
void HexNode::setAttachmentOffset(const Renderable* object, MapPoint point)
{
    for (auto& [attached, at] : attachments_)
        if (attached == object)
            at = point;
}

bool HexNode::territoryOwnerIsHuman() const
{
    const CitiesManager* cities = CitiesManager::instance();
    // The territory is an index into the city list; one beyond its end counts as no city, and the
    // answer is then false.
    const City* city = territory_ < cities->allCities().size() ? cities->cityAt(territory_) : nullptr;
    if (!city)
        return false;
    const PlayersManager* players = PlayersManager::instance();
    // The city knows its owner by key while the human test takes a player id, hence the
    // conversion.
    return players->isHumanId(players->idOfKey(city->ownerKey()));
}
