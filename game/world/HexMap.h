// The campaign's grid of hexes: geometry and neighbours, picking, the marked hexes, the visible
// window of the objects drawn at the hexes, distance tables and territories, and army moves.
#pragma once
#include "game/world/CampaignPathExplorer.h"
#include "game/world/HexNode.h"
#include "game/world/WorldServices.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class Army;
class CostAlgorithm;
class MapCamera;
class MapOverlay;

// Where the map lies on the screen, in camera units: the hex pitch (76 x 66 pixels), the layer
// origin (the view's top-left corner) and the usable view (its height without the bottom bar's
// margin).
struct MapGeometry {
    float pitchX = 0;
    float pitchY = 0;
    float left = 0;
    float top = 0;
    float viewWidth = 0;
    float viewHeight = 0;

    // As on the 1024 x 768 display, whose camera is 1 unit high (what the map screen uses without a
    // renderer size).
    static MapGeometry reference(float bottomMarginPixels = 0);
};

class HexMap {
public:
    static constexpr float kMoveSpeed = 0.001f;  // camera units per millisecond
    static constexpr uint16_t kNoHex = 0xFFFF;

    // The campaign's map gets the geometry the map screen shows it in (TamarokMapBuilder). Its
    // rules reach the cities and armies of the registries given (by default the game's).
    HexMap(uint8_t width, uint8_t height, MapGeometry geometry = MapGeometry::reference(),
           const WorldServices& services = WorldServices::fromSingletons());
    ~HexMap();
    HexMap(const HexMap&) = delete;
    HexMap& operator=(const HexMap&) = delete;

    // The registries whose cities and armies stand on the map.
    const WorldServices& services() const { return services_; }
    uint8_t width() const { return width_; }
    uint8_t height() const { return height_; }
    const MapGeometry& geometry() const { return geometry_; }
    // New geometry: every node's map point is computed again.
    void setGeometry(const MapGeometry& geometry);

    // Null off the map (y >= height or x >= width - (y & 1)).
    HexNode* nodeAt(int x, int y) const;
    HexNode* nodeAtPos(uint16_t position) const { return nodeAt(position & 0xFF, position >> 8); }
    // Every stored node, the odd rows' last one too (which no lookup returns); null outside.
    HexNode* storedNode(int x, int y) const;

    // Up to six positions on the map: with e = 1 on even rows, 0 on odd, o = 1 - e:
    // (x-e, y+1), (x-e, y-1), (x-1, y), (x+1, y), (x+o, y+1), (x+o, y-1).
    std::vector<uint16_t> neighbours(uint16_t position) const;
    bool areAdjacent(const HexNode* a, const HexNode* b) const;

    // The hex's map point: (x Px + (odd row ? Px / 2 : 0), y Py).
    MapPoint nodeScreenPosition(uint16_t position) const;
    // The hex whose cell holds the map point (negative coordinates count as 0).
    uint16_t hexAtScreenPoint(MapPoint point) const;
    // The node under a point of the screen (camera units): the exact inverse of
    // HexNode::screenPosition; null off the map.
    HexNode* nodeAtScreenPoint(MapPoint point) const;

    // No city and no army stand there, the hex exists, is not blocked and is open.
    bool isFreeForArmy(uint16_t position) const;

    // Marks the reached hexes an army may go to: free ones, and with an origin its neighbours
    // holding an army or a city. The map owns the records until clearMarkedNodes.
    void markNodes(ReachedList records, HexNode* origin);
    void clearMarkedNodes();
    const ReachedList& markedRecords() const { return marked_; }
    void previewPath(uint16_t target);
    // Has the overlay refresh the marker of every city's hex, or of every army's.
    void refreshCityMarkers(MapOverlay& overlay) const;
    void refreshArmyMarkers(MapOverlay& overlay) const;
    void clearPathPreview() { previewedTarget_ = kNoHex; }
    uint16_t previewedTarget() const { return previewedTarget_; }

    // The markers of the screen that shows the map (null: none).
    void setOverlay(MapOverlay* overlay);
    MapOverlay* overlay() const { return overlay_; }
    // Leaving the screen: no overlay, every node out of the layers.
    void hideAllVisuals();
    // Recomputes the window (one hex of margin around the view) when the scroll changed or when
    // forced, puts the nodes that came in into the layers and takes out those that left.
    void updateVisibleWindow(bool force);
    MapPoint scrollOffset() const { return scroll_; }
    void setScrollOffset(MapPoint scroll) { scroll_ = scroll; }
    // The camera of the screen that shows the map (null: none): a walk that starts asks it to
    // look at the army.
    MapCamera* scroller() const { return scroller_; }
    void setScroller(MapCamera* scroller) { scroller_ = scroller; }

    // Tables A (n cities) and B (m points) of every node at 255, territories of the last two
    // columns, and the hexes the campaign type patches.
    void buildDistanceTables(size_t n, size_t m);
    void allocCityDistances(size_t n);
    void allocPointDistances(size_t m);
    // A hex of the last two columns without a territory takes its left neighbour's, else the
    // nearest city's; blocked and closed hexes get none.
    void assignTerritories();
    void assignNearestCity(HexNode& node);
    size_t cityTableSize() const { return cityTableSize_; }
    size_t pointTableSize() const { return pointTableSize_; }

    // A computer army with the move display not 0 jumps; any other walks (one move at a time: a
    // walk asked while another runs first ends the running one at its last hex at once). Both
    // end alike: every hex paid, the army's turn finished, the AI told of the hexes.
    void moveArmyAlongPath(Army* army, const std::vector<uint16_t>& path);
    void startAnimatedMove(Army* army, const std::vector<uint16_t>& path);
    // Steps the running move by the engine's frame time.
    void updateArmyMove();
    // One tick of the running move after a frame of so many milliseconds.
    void stepArmyMove(float frameMilliseconds);
    // Takes the running walk to its end now, as its last ticks would.
    void finishArmyMove();
    Army* movingArmy() const { return movingArmy_; }
    const std::deque<uint16_t>& remainingPath() const { return remaining_; }
    // The walking army's point between its hexes (map camera units): its hex's point until it
    // starts towards the next.
    MapPoint walkingPoint() const;
    const std::vector<uint16_t>& visitedHexes() const { return visited_; }

    // The army's movement costs: its slowest unit class and its owner; the caller owns it.
    std::unique_ptr<CostAlgorithm> createMovementCostAlg(const Army& army) const;
    CampaignPathExplorer& explorer() { return *explorer_; }

private:
    void jumpArmy(Army* army, const std::vector<uint16_t>& path);
    // The ready-mask bit of a finished move, and the move's hexes handed to the AI.
    void finishMove(Army* army);
    struct Window {
        int x0, y0, x1, y1;
    };
    Window windowOf(MapPoint scroll) const;
    void collectWindow(const Window& w, std::vector<HexNode*>& list) const;

    WorldServices services_;
    uint8_t width_;
    uint8_t height_;
    MapGeometry geometry_;
    std::vector<std::vector<std::unique_ptr<HexNode>>> columns_;
    std::deque<uint16_t> remaining_;
    std::vector<uint16_t> visited_;
    ReachedList marked_;
    MapCamera* scroller_ = nullptr;
    MapOverlay* overlay_ = nullptr;
    std::unique_ptr<CampaignPathExplorer> explorer_;
    Army* movingArmy_ = nullptr;
    HexNode* movingNode_ = nullptr;
    // Where the walking army's point stands between the hexes, and the hex it walks from.
    const HexNode* walkNode_ = nullptr;
    MapPoint walkPoint_{};
    float moveSpeed_ = kMoveSpeed;
    MapPoint scroll_{0.0f, 0.0f};
    // The scroll the visible window was last laid out for; none before the first and after a reset.
    std::optional<MapPoint> windowScroll_;
    uint16_t previewedTarget_ = kNoHex;
    size_t cityTableSize_ = 0;
    size_t pointTableSize_ = 0;
};
