// The campaign hex map.
#include "game/world/HexMap.h"

#include "engine/base/Base.h"
#include "engine/base/Timer.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/GameModeSettings.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/ArmyView.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/CostAlgorithm.h"
#include "game/world/HexGrid.h"
#include "game/world/MapCamera.h"
#include "game/world/MapOverlay.h"
#include "game/world/PlayersManager.h"
#include "game/world/WorldObserver.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Holds the campaign map's hexes as columns of nodes and runs what happens on them: conversion
// between hexes and points, the visible window, marks, territories and army walks. A position
// packs the column into its low byte and the row into its high byte. Odd rows are one hex shorter,
// which nodeAt enforces, while storedNode reaches the spare node too. A walk starts in
// moveArmyAlongPath, advances by one stepArmyMove per updateArmyMove, and keeps its state in
// movingArmy_, remaining_ and visited_ until a last tick on an empty remaining_ ends it.
constexpr int kBlocked = 5;
constexpr float kReferenceHeight = 768.0f;

// Stops exactly on the target instead of overshooting, which lets stepArmyMove detect arrival by
// comparing points for equality.
float approach(float from, float to, float step)
{
    if (from < to)
        return std::min(from + step, to);
    return std::max(from - step, to);
}

}  // namespace

MapGeometry MapGeometry::reference(float bottomMarginPixels)
{
    // Pixel lengths become fractions of the reference height: the 1024-pixel view width is about
    // 1.333 and the 76-pixel column pitch about 0.099.
    const float unit = 1.0f / kReferenceHeight;
    return {76.0f * unit, 66.0f * unit, -512.0f * unit, -0.5f, 1024.0f * unit, 1.0f - bottomMarginPixels * unit};
}

HexMap::HexMap(uint8_t width, uint8_t height, MapGeometry geometry, const WorldServices& services)
    : services_(services), width_(width), height_(height), geometry_(geometry)
{
    columns_.resize(width);
    for (uint8_t x = 0; x < width; ++x) {
        columns_[x].reserve(height);
        for (uint8_t y = 0; y < height; ++y) {
            // Column 3, row 2 packs to 3 | (2 << 8) = 515. nodeScreenPosition already reads
            // geometry_ here, so it has to be set in the initialiser list.
            const uint16_t position = uint16_t(x | (y << 8));
            columns_[x].push_back(std::make_unique<HexNode>(this, nodeScreenPosition(position), position, 0));
        }
    }
    explorer_ = std::make_unique<CampaignPathExplorer>(*this);
}

HexMap::~HexMap()
{
    // Nothing may keep reaching into the nodes once they are gone.
    if (ArmiesManager* armies = ArmiesManager::existing(); armies && armies->hexMap() == this)
        armies->unlinkArmiesFromMap();
    if (CitiesManager* cities = CitiesManager::existing(); cities && cities->hexMap() == this)
        cities->detachFromMap();
    explorer_.reset();
    movingArmy_ = nullptr;
    movingNode_ = nullptr;
    // Unmarking looks the nodes up by position, so it has to run while the columns still hold
    // them.
    clearMarkedNodes();
    columns_.clear();
}

void HexMap::setGeometry(const MapGeometry& geometry)
{
    geometry_ = geometry;
    for (auto& column : columns_)
        for (auto& node : column)
            node->point_ = nodeScreenPosition(node->position());
}

HexNode* HexMap::nodeAt(int x, int y) const
{
    // With a width of 10, column 9 exists in row 0 but is refused in row 1.
    if (y < 0 || y >= height_ || x < 0 || x >= width_ - (y & 1))
        return nullptr;
    return columns_[size_t(x)][size_t(y)].get();
}

HexNode* HexMap::storedNode(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return nullptr;
    return columns_[size_t(x)][size_t(y)].get();
}

std::vector<uint16_t> HexMap::neighbours(uint16_t position) const
{
    // The map lists them from the lower left round to the upper right.
    static constexpr HexGrid::Side kOrder[6] = {HexGrid::SouthWest, HexGrid::NorthWest, HexGrid::West,
                                                HexGrid::East,      HexGrid::SouthEast, HexGrid::NorthEast};
    const std::array<HexGrid::Cell, 6> around = HexGrid::neighbours({position & 0xFF, position >> 8});
    std::vector<uint16_t> list;
    list.reserve(6);
    for (HexGrid::Side side : kOrder) {
        const HexGrid::Cell c = around[side];
        // The signed cell is checked before it is packed; column -1 would otherwise become
        // position 0xFFFF.
        if (nodeAt(c.column, c.row))
            list.push_back(uint16_t(c.column | (c.row << 8)));
    }
    return list;
}

bool HexMap::areAdjacent(const HexNode* a, const HexNode* b) const
{
    if (!a || !b)
        return false;
    const std::vector<uint16_t> list = neighbours(a->position());
    return std::find(list.begin(), list.end(), b->position()) != list.end();
}

MapPoint HexMap::nodeScreenPosition(uint16_t position) const
{
    const int x = position & 0xFF, y = position >> 8;
    return {float(x) * geometry_.pitchX + ((y & 1) ? 0.5f * geometry_.pitchX : 0.0f), float(y) * geometry_.pitchY};
}

uint16_t HexMap::hexAtScreenPoint(MapPoint point) const
{
    // Rows and columns are taken as rectangular bands, not along the slanted hex edges. Points
    // above or left of the map give 0, and the cap at 255 keeps each index within its byte. The
    // result can still lie beyond the map, so callers must check it.
    int y = point.y > 0.0f && geometry_.pitchY > 0.0f ? int(std::min(point.y / geometry_.pitchY, 255.0f)) : 0;
    float px = point.x;
    if (y & 1)
        px -= 0.5f * geometry_.pitchX;
    int x = px > 0.0f && geometry_.pitchX > 0.0f ? int(std::min(px / geometry_.pitchX, 255.0f)) : 0;
    return uint16_t(x | (y << 8));
}

HexNode* HexMap::nodeAtScreenPoint(MapPoint point) const
{
    // Drawing puts a map point at layer origin + point - scroll; picking undoes exactly that.
    const MapPoint map{point.x + scroll_.x - geometry_.left, point.y + scroll_.y - geometry_.top};
    return nodeAtPos(hexAtScreenPoint(map));
}

bool HexMap::isFreeForArmy(uint16_t position) const
{
    const HexNode* node = nodeAtPos(position);
    if (!node || node->terrain() == kBlocked || !node->isOpen())
        return false;
    return !services_.cities.cityAtHex(position, CitiesManager::kAnyOwner) &&
           !services_.armies.armyAt(position, ArmiesManager::kAnyOwner);
}

void HexMap::markNodes(ReachedList records, HexNode* origin)
{
    if (!marked_.empty())
        clearMarkedNodes();
    // The records are kept because clearMarkedNodes uses their positions to find the nodes to
    // unmark.
    marked_ = std::move(records);
    const CitiesManager& cities = services_.cities;
    for (const auto& record : marked_) {
        HexNode* node = nodeAtPos(record->position);
        if (!node || node->terrain() == kBlocked || !node->isOpen())
            continue;
        const bool free = !node->army() && !cities.cityAtHex(node->position(), CitiesManager::kAnyOwner);
        // A hex holding an army or a city is marked only when it touches origin; with a null
        // origin only free hexes are marked.
        if (free || (origin && areAdjacent(origin, node)))
            node->setMarked(true);
    }
}

void HexMap::clearMarkedNodes()
{
    for (const auto& record : marked_)
        if (HexNode* node = nodeAtPos(record->position))
            node->setMarked(false);
    marked_.clear();
}

void HexMap::previewPath(uint16_t target)
{
    // Remembering the last target avoids a forced refresh of the whole window while the target
    // stays on the same hex.
    if (marked_.empty() || target == previewedTarget_)
        return;
    previewedTarget_ = target;
    updateVisibleWindow(true);
}

void HexMap::refreshCityMarkers(MapOverlay& overlay) const
{
    for (City* city : services_.cities.allCities())
        if (HexNode* node = nodeAtPos(city->position()))
            overlay.refreshMarker(*node);
}

void HexMap::refreshArmyMarkers(MapOverlay& overlay) const
{
    for (Army* army : services_.armies.allArmies())
        if (HexNode* node = nodeAtPos(army->position()))
            overlay.refreshMarker(*node);
}

void HexMap::setOverlay(MapOverlay* overlay) { overlay_ = overlay; }

void HexMap::hideAllVisuals()
{
    overlay_ = nullptr;
    for (auto& column : columns_)
        for (auto& node : column) {
            node->setFlag(HexNode::FlagInWindow, false);
            node->removeVisual();
        }
    // Without a remembered scroll the next updateVisibleWindow does a full pass, even if the map
    // has not moved, and has no old window to clear.
    windowScroll_.reset();
}

HexMap::Window HexMap::windowOf(MapPoint scroll) const
{
    Window w{};
    const uint16_t first = hexAtScreenPoint(scroll);
    w.x0 = first & 0xFF;
    w.y0 = first >> 8;
    if (w.x0 > 0)
        --w.x0;
    if (w.y0 > 0)
        --w.y0;
    // A start beyond the map moves to the exclusive end, which makes the window empty: with a
    // width of 20, a first column of 20 steps back to 19 and is then set to 20.
    if (w.x0 >= width_ - 1)
        w.x0 = width_;
    if (w.y0 >= height_ - 1)
        w.y0 = height_;
    const uint16_t last =
        hexAtScreenPoint({scroll.x + geometry_.viewWidth + 0.1f, scroll.y + geometry_.viewHeight});
    w.x1 = last & 0xFF;
    w.y1 = last >> 8;
    // The ends are exclusive. A view whose corners fall in columns 5 and 12 of a wide map gives x0
    // = 4 and x1 = 13, so columns 4 to 12 are visited.
    w.x1 = w.x1 < width_ - 1 ? w.x1 + 1 : width_;
    w.y1 = w.y1 < height_ - 1 ? w.y1 + 1 : height_;
    return w;
}

void HexMap::collectWindow(const Window& w, std::vector<HexNode*>& list) const
{
    for (int x = w.x0; x < w.x1; ++x)
        for (int y = w.y0; y < w.y1; ++y)
            if (HexNode* node = storedNode(x, y))
                list.push_back(node);
}

void HexMap::updateVisibleWindow(bool force)
{
    // The moving army's node is refreshed on every call, ahead of the early return taken when the
    // scroll is unchanged.
    if (movingArmy_ && movingNode_)
        movingNode_->updateScreenPosition(scroll_);
    const bool windowSet = windowScroll_.has_value();
    if (!force && windowSet && *windowScroll_ == scroll_) {
        if (overlay_)
            overlay_->animate();
        return;
    }
    std::vector<HexNode*> work;
    // The old window's flags are cleared before the new window's are set, so a node in both ends
    // up flagged. It is then listed twice and updated twice.
    if (windowSet) {
        std::vector<HexNode*> old;
        collectWindow(windowOf(*windowScroll_), old);
        for (HexNode* node : old) {
            node->setFlag(HexNode::FlagInWindow, false);
            work.push_back(node);
        }
    }
    std::vector<HexNode*> current;
    collectWindow(windowOf(scroll_), current);
    for (HexNode* node : current) {
        node->setFlag(HexNode::FlagInWindow, true);
        work.push_back(node);
    }
    // Nodes are updated only after all flags are final, so one that has left the window is handled
    // with its flag off.
    for (HexNode* node : work)
        node->updateScreenPosition(scroll_);
    if (overlay_)
        overlay_->animate();
    windowScroll_ = scroll_;
}

void HexMap::allocCityDistances(size_t n)
{
    cityTableSize_ = n;
    for (auto& column : columns_)
        for (auto& node : column)
            node->allocCityDistances(n);
}

void HexMap::allocPointDistances(size_t m)
{
    pointTableSize_ = m;
    for (auto& column : columns_)
        for (auto& node : column)
            node->allocPointDistances(m);
}

void HexMap::buildDistanceTables(size_t n, size_t m)
{
    allocCityDistances(n);
    allocPointDistances(m);
    // Territories come before the patches, so terrain or flags changed by a patch do not affect
    // which hexes receive one.
    assignTerritories();
    for (const GameData::FixedHexPatch& patch : GameData::fixedHexPatches(GameModeSettings::instance()->campaignId())) {
        HexNode* node = nodeAt(patch.x, patch.y);
        if (!node)
            continue;
        // A negative terrain means the patch keeps the node's own; setFlags can only turn flags
        // on.
        if (patch.terrain >= 0)
            node->setTerrain(patch.terrain);
        if (patch.setFlags)
            node->setFlag(patch.setFlags, true);
    }
}

void HexMap::assignTerritories()
{
    // Only the two rightmost columns are visited, from left to right, so a territory copied into
    // the first can be passed on to the second.
    for (int x = std::max(0, width_ - 2); x < width_; ++x)
        for (int y = 0; y < height_; ++y) {
            HexNode* node = storedNode(x, y);
            if (!node || node->terrain() == kBlocked || !node->isOpen())
                continue;
            if (node->territory() == HexNode::kNoTerritory)
                if (const HexNode* left = storedNode(x - 1, y))
                    node->setTerritory(left->territory());
            assignNearestCity(*node);
        }
}

void HexMap::assignNearestCity(HexNode& node)
{
    if (node.terrain() == kBlocked || !node.isOpen() || node.territory() != HexNode::kNoTerritory)
        return;
    const std::vector<City*>& cities = services_.cities.allCities();
    if (cities.empty())
        return;
    size_t best = 0;
    // The strict comparison gives a tie to the city listed first. Distance entries must follow the
    // order of allCities().
    for (size_t i = 1; i < cities.size(); ++i)
        if (node.cityDistanceAt(i) < node.cityDistanceAt(best))
            best = i;
    // The territory is the city's index in one byte; an index at or above kNoTerritory is stored
    // as no territory.
    node.setTerritory(uint8_t(std::min<size_t>(best, HexNode::kNoTerritory)));
}

void HexMap::moveArmyAlongPath(Army* army, const std::vector<uint16_t>& path)
{
    if (!army)
        return;
    const PlayersManager& players = services_.players;
    // With a non-zero moveDisplay, computer players' armies skip the walk. This happens before the
    // check for a running walk, which therefore continues undisturbed.
    if (players.isAIId(players.idOfKey(army->owner())) && GameModeSettings::instance()->moveDisplay() != 0) {
        jumpArmy(army, path);
        return;
    }
    // Only one walk runs at a time; a later one is never dropped.
    if (movingArmy_)
        finishArmyMove();
    startAnimatedMove(army, path);
}

void HexMap::finishArmyMove()
{
    // Each tick either brings the army's point to the next hex or moves the army into it; one
    // more ends the walk.
    constexpr float kWholeHex = 1.0e9f;
    // A path of 3 hexes needs at most 7 ticks and is allowed 8. The limit also ends the loop when
    // ticks make no headway, as with a moveSpeed_ of 0.
    for (size_t ticks = 2 * remaining_.size() + 2; movingArmy_ && ticks > 0; --ticks)
        stepArmyMove(kWholeHex);
}

void HexMap::jumpArmy(Army* army, const std::vector<uint16_t>& path)
{
    // The jump ends as the walk of the same path does: every hex paid, the turn finished.
    HexNode* from = nodeAtPos(army->position());
    ArmiesManager& armies = services_.armies;
    for (uint16_t hex : path)
        armies.moveArmy(army, hex);
    // The old hex is released before the new one is linked. On an empty path both are the same
    // node, and the reverse order would leave the army unlinked.
    if (from && from->army() == army)
        from->setArmy(nullptr);
    if (HexNode* to = nodeAtPos(army->position()))
        to->setArmy(army);
    visited_.assign(path.begin(), path.end());
    visited_.insert(visited_.begin(), army->position());
    finishMove(army);
}

void HexMap::finishMove(Army* army)
{
    army->finishTurn();
    if (WorldObserver* observer = WorldObserver::current()) {
        observer->onArmyPlaced(army, visited_);
        observer->onArmyMoveEnded();
    }
}

void HexMap::startAnimatedMove(Army* army, const std::vector<uint16_t>& path)
{
    if (!army)
        return;
    movingArmy_ = army;
    movingNode_ = nodeAtPos(army->position());
    // Forgetting the previous walk's node makes the first tick start from this hex's own point,
    // not from a leftover walkPoint_.
    walkNode_ = nullptr;
    remaining_.assign(path.begin(), path.end());
    // The start hex gives up its link for the length of the walk; stepArmyMove sets it again on
    // the last hex.
    if (movingNode_ && movingNode_->army() == army)
        movingNode_->setArmy(nullptr);
    visited_.assign(path.begin(), path.end());
    visited_.insert(visited_.begin(), army->position());
    // The start is announced and the view scrolled only when there is a scroller and the first
    // step leads to another hex.
    if (scroller_ && !path.empty() && path.front() != army->position()) {
        if (WorldObserver* observer = WorldObserver::current())
            observer->onArmyMoveStarted();
        const MapPoint at = nodeScreenPosition(army->position());
        scroller_->scrollToPoint(at.x, at.y, army, false);
    }
}

MapPoint HexMap::walkingPoint() const
{
    const HexNode* node = movingArmy_ ? movingArmy_->attachedNode() : nullptr;
    if (!node)
        return {};
    // walkPoint_ counts only while the army is still attached to the node it was computed for;
    // after a change of hex the node's own point applies.
    return walkNode_ == node ? walkPoint_ : node->mapPoint();
}

void HexMap::updateArmyMove()
{
    if (!movingArmy_)
        return;
    const Kestra::Timer* timer = Kestra::getBase()->timer;
    stepArmyMove(timer ? timer->frameDelta() : 0.0f);
}

void HexMap::stepArmyMove(float frameMilliseconds)
{
    Army* army = movingArmy_;
    if (!army)
        return;
    HexNode* node = nodeAtPos(army->position());
    if (remaining_.empty()) {
        // An empty path took the army's link off its hex at the start: it goes back.
        if (node && node->army() != army)
            node->setArmy(army);
        army->finishTurn();
        WorldObserver* observer = WorldObserver::current();
        if (observer)
            observer->onArmyPlaced(army, visited_);
        // Emptied only after onArmyPlaced has been given the trail.
        visited_.clear();
        if (overlay_ && node)
            overlay_->refreshMarker(*node);
        if (observer)
            observer->onArmyMoveEnded();
        // The walk's state is reset after onArmyMoveEnded, so during that call movingArmy_ still
        // names this army.
        movingArmy_ = nullptr;
        movingNode_ = nullptr;
        clearMarkedNodes();
        return;
    }
    const uint16_t next = remaining_.front();
    const MapPoint target = nodeScreenPosition(next);
    const bool attached = node && army->attachedNode() == node;
    // An army not attached to its hex's node counts as having arrived, so it enters the next hex
    // on this tick without sliding.
    MapPoint current = attached ? (walkNode_ == node ? walkPoint_ : node->mapPoint()) : target;
    if (current == target) {
        movingNode_ = nodeAtPos(next);
        services_.armies.moveArmy(army, next);
        // Only the final hex is linked here, so a friend's army on a hex passed through keeps its
        // link. The size is tested before pop_front, when 1 still means the last hex.
        if (remaining_.size() == 1 && movingNode_)
            movingNode_->setArmy(army);
        remaining_.pop_front();
        return;
    }
    // Both axes advance by up to this step independently, so one may arrive first while the other
    // continues.
    const float step = frameMilliseconds * moveSpeed_;
    current.x = approach(current.x, target.x, step);
    current.y = approach(current.y, target.y, step);
    walkNode_ = node;
    walkPoint_ = current;
    // node is not null here: without a node, current equals target and the branch above has
    // returned.
    if (ArmyView* view = army->view())
        node->setAttachmentOffset(view, current);
}

std::unique_ptr<CostAlgorithm> HexMap::createMovementCostAlg(const Army& army) const
{
    // Unit class and owner are read once, so a change in the army's units calls for a new object.
    // It also refers to this map and must not outlive it.
    return std::make_unique<ArmyMovementCostAlg>(*this, army.slowestUnitClass(), army.owner());
}
