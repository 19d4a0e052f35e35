// The campaign map's owner and relation icons and its selection frame.
#include "game/campaign/CampaignMapMarkers.h"

#include "engine/base/Base.h"
#include "engine/base/Timer.h"
#include "game/ai/AIManager.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SpriteHandle.h"
#include "game/world/Army.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"

namespace {

// Keeps an icon over the hexes whose army or city has something to tell the viewing player, and a
// frame on the selected hex. Markers need both attach, which loads the atlases, and a viewer;
// after that addMarker asks frameFor for the icon and stores the sprite in markers_ under the
// hex's packed position. Each frame animate advances one bob offset shared by all markers and
// places them again. detach takes the sprites off their layers before it unloads the atlases.
constexpr double kBobRate = 7.000000186963007e-05;

}  // namespace

bool CampaignMapMarkers::atWar(const Player* viewer, int ownerKey) const
{
    // The war check takes player ids, so the owner's key is translated first. The viewer must not
    // be null, which frameFor has checked.
    const uint8_t owner = services_.players.idOfKey(GameData::TribeKey(ownerKey));
    return services_.ai.atWar(viewer->id(), owner);
}

CampaignMapMarkers::~CampaignMapMarkers()
{
    // The layers were given raw pointers, so the sprites are taken off them before the members
    // that own them are destroyed.
    removeAll();
    if (selection_ && attached_)
        services_.layers.removeSprite(kSelectionLayer, selection_.get());
    viewer_ = nullptr;
}

int CampaignMapMarkers::frameFor(const HexNode& node, const Player* viewer, bool sandbox) const
{
    if (!viewer)
        return kNoMarker;
    const Army* army = node.army();
    // A garrison falls through to the city's rules below.
    if (army && !army->isGarrison()) {
        if (army->owner() == viewer->tribeKey()) {
            // The refilled flag wins over the moves left, so such an army shows frame 13 whether
            // or not it can move.
            if (army->flags() & Army::FlagRefilled)
                return FrameOwnRefilled;
            return army->canMove() ? FrameOwnReady : FrameOwnDone;
        }
        const bool visible = army->isVisibleTo(viewer);
        // An enemy army gets a marker even when hidden, frame 11 instead of 10. At peace a hidden
        // army gets none, so no icon gives its place away.
        if (atWar(viewer, army->owner()))
            return visible ? FrameWarVisible : FrameWarHidden;
        return visible ? FrameForeignPeace : kNoMarker;
    }
    const City* city = node.city();
    if (!city)
        return kNoMarker;
    if (city->ownerKey() == viewer->tribeKey())
        return city->hasTask() || city->isRecentlyCaptured() ? FrameOwnDone : FrameOwnReady;
    // Sandbox mode drops the markers of foreign cities only; foreign armies were decided above.
    if (sandbox)
        return kNoMarker;
    const bool visible = city->isKnownTo(viewer);
    if (atWar(viewer, city->ownerKey()))
        return visible ? FrameWarVisible : FrameWarHidden;
    return visible ? FrameForeignPeace : kNoMarker;
}

void CampaignMapMarkers::attach()
{
    AtlasesManager& atlases = services_.atlases;
    // Loads only when not yet attached, so a repeated call adds no load that detach would not
    // match with an unload.
    if (!attached_)
        for (uint8_t id : {kBordersAtlas, kSelectionAtlas, kFiguresAtlas, kIconsAtlas})
            atlases.load(id);
    if (!selection_) {
        selection_ = atlases.createSprite(kSelectionAtlas, kSelectionFrame, 0);
        selection_->setVisible(false);
        services_.layers.addSprite(kSelectionLayer, selection_.get());
    }
    attached_ = true;
}

void CampaignMapMarkers::detach()
{
    if (!attached_)
        return;
    removeAll();
    if (selection_)
        services_.layers.removeSprite(kSelectionLayer, selection_.get());
    selection_.reset();
    AtlasesManager& atlases = services_.atlases;
    for (uint8_t id : {kBordersAtlas, kSelectionAtlas, kFiguresAtlas, kIconsAtlas})
        atlases.unload(id);
    attached_ = false;
}

void CampaignMapMarkers::addMarker(HexNode& node)
{
    // A hex that has a marker keeps it unchanged, so a changed owner or state needs refreshMarker.
    if (!viewer_ || !attached_ || markers_.count(node.position()))
        return;
    const int frame = frameFor(node, viewer_, services_.settings.isSandboxMode());
    if (frame == kNoMarker)
        return;
    std::unique_ptr<SpriteHandle> sprite = services_.atlases.createSprite(kIconsAtlas, uint16_t(frame), 0);
    sprite->setSize(sprite->width() * kMarkerScale, sprite->height() * kMarkerScale);
    Marker& marker = markers_[node.position()] = Marker{&node, std::move(sprite), frame};
    // Placed before it joins the layer, so it is never drawn at an unset position. The reference
    // stays valid because a std::map doesn't move its entries.
    place(marker);
    services_.layers.addSprite(kMarkerLayer, marker.sprite.get());
}

void CampaignMapMarkers::removeMarker(HexNode& node)
{
    auto found = markers_.find(node.position());
    if (found == markers_.end())
        return;
    services_.layers.removeSprite(kMarkerLayer, found->second.sprite.get());
    markers_.erase(found);
}

void CampaignMapMarkers::refreshMarker(HexNode& node)
{
    // Removed first because addMarker skips a hex that still has one. The hex may end up without a
    // marker if frameFor now finds none.
    removeMarker(node);
    addMarker(node);
}

void CampaignMapMarkers::removeAll()
{
    // Looked up instead of taken from services_, so the markers are still dropped when no layers
    // manager exists any more.
    LayersManager* layers = LayersManager::existing();
    for (auto& [position, marker] : markers_)
        if (layers)
            layers->removeSprite(kMarkerLayer, marker.sprite.get());
    markers_.clear();
}

void CampaignMapMarkers::clearAll()
{
    if (viewer_)
        removeAll();
}

SpriteHandle* CampaignMapMarkers::markerAt(uint16_t position) const
{
    auto found = markers_.find(position);
    return found == markers_.end() ? nullptr : found->second.sprite.get();
}

float CampaignMapMarkers::bobAmplitude() const { return services_.layers.toCameraY(25) * 1.875f; }

void CampaignMapMarkers::bob(float milliseconds)
{
    // The step grows with the time passed, so the speed doesn't hang on the frame rate: 16 ms
    // moves the offset by about 16 * 0.00007 = 0.00112.
    bobOffset_ = float(bobOffset_ + double(milliseconds) * kBobRate * bobDirection_);
    const float amplitude = bobAmplitude();
    // The offset is set back onto the limit before the direction turns; left beyond it, a short
    // next step could stay outside and turn the direction again.
    if (bobOffset_ >= amplitude) {
        bobOffset_ = amplitude;
        bobDirection_ = -bobDirection_;
    } else if (bobOffset_ <= 0.0f) {
        bobOffset_ = 0.0f;
        bobDirection_ = -bobDirection_;
    }
}

void CampaignMapMarkers::place(Marker& marker) const
{
    const LayersManager& layers = services_.layers;
    const MapPoint at = marker.node->screenPosition();
    SpriteHandle& s = *marker.sprite;
    // Centred over the figure, which stands centred in its hex's cell (a column of the map's
    // geometry): in the gap between the figures of the two hexes above, never over either of them,
    // however high it bobs.
    const HexMap* map = marker.node->map();
    const float cell = map ? map->geometry().pitchX : 0.0f;
    // Half the spare width goes on each side: a cell 100 wide and an icon 30 wide give a shift of
    // 35. A growing bob offset lifts the icon.
    s.moveTo(at.x + (cell - s.width()) * 0.5f,
             at.y - s.height() + layers.toCameraY(10) * 1.875f - bobOffset_);
}

void CampaignMapMarkers::animate()
{
    if (!viewer_)
        return;
    const Kestra::Timer* timer = Kestra::getBase()->timer;
    bob(timer ? timer->frameDelta() : 0.0f);
    for (auto& [position, marker] : markers_)
        place(marker);
}

void CampaignMapMarkers::updateSelection(const HexNode* node)
{
    if (!selection_)
        return;
    // An empty hex can be the selected one after a click, so the frame is hidden for it too.
    if (!node || (!node->city() && !node->army())) {
        selection_->setVisible(false);
        return;
    }
    const MapPoint at = node->screenPosition();
    selection_->moveTo(at.x, at.y);
    selection_->setVisible(true);
}
