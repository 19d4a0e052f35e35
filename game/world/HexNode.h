// One hex of the campaign map: terrain, flags, territory, the army and city on it, the objects drawn
// at it (its frame among them, made by the map's view), its distances to every city and strategic
// point, and the path search's state.
#pragma once
#include "game/world/Renderable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class Army;
class City;
class HexMap;
class MapOverlay;
struct ReachedRecord;

// A point of the map in camera units (map space: the top-left hex's corner is 0, 0).
struct MapPoint {
    // The point of a node on no map, far outside every map.
    static constexpr float kNowhere = 666.0f;

    float x = kNowhere;
    float y = kNowhere;
    bool operator==(const MapPoint&) const = default;
};

class HexNode {
public:
    enum Flags : uint8_t {
        FlagClosed = 0x01,
        FlagOpening = 0x02,   // a closed hex with it counts as open
        FlagMarked = 0x04,    // a selectable target of the active interaction
        FlagSelected = 0x08,
        FlagInWindow = 0x10,  // inside the visible window
        FlagShown = 0x20,     // the attachments are in their layers
    };
    static constexpr uint8_t kNoTerritory = 255;
    static constexpr uint16_t kNoPosition = 0xFFFF;

    // A node of no map at MapPoint's default point, position (255, 255).
    HexNode() = default;
    HexNode(HexMap* map, MapPoint point, uint16_t position, int terrain = 0);
    ~HexNode();
    HexNode(const HexNode&) = delete;
    HexNode& operator=(const HexNode&) = delete;

    HexMap* map() const { return map_; }
    uint16_t position() const { return position_; }
    uint8_t x() const { return uint8_t(position_ & 0xFF); }
    uint8_t y() const { return uint8_t(position_ >> 8); }
    MapPoint mapPoint() const { return point_; }

    int terrain() const { return terrain_; }
    void setTerrain(int terrain) { terrain_ = terrain; }
    uint8_t flags() const { return flags_; }
    void setFlag(uint8_t bits, bool on);
    // Not closed, or closed and opening.
    bool isOpen() const { return !(flags_ & FlagClosed) || (flags_ & FlagOpening); }
    uint8_t territory() const { return territory_; }
    void setTerritory(uint8_t index) { territory_ = index; }

    Army* army() const { return army_; }
    City* city() const { return city_; }
    // Store the link; while shown, the overlay adds (link set) or removes (null) the marker.
    void setArmy(Army* army);
    void setCity(City* city);

    // Tables A (one entry per city) and B (one per strategic point), 255 = no distance.
    void allocCityDistances(size_t n) { cityDistances_.assign(n, 255); }
    void allocPointDistances(size_t m) { pointDistances_.assign(m, 255); }
    size_t cityTableSize() const { return cityDistances_.size(); }
    size_t pointTableSize() const { return pointDistances_.size(); }
    // Entry i taken modulo 256; an entry past the table is not written.
    void setCityDistance(size_t i, uint8_t value);
    void setPointDistance(size_t i, uint8_t value);
    uint8_t cityDistanceAt(size_t i) const { return i < cityDistances_.size() ? cityDistances_[i] : 255; }
    uint8_t pointDistanceAt(size_t i) const { return i < pointDistances_.size() ? pointDistances_[i] : 255; }
    // By the city's index in the list of all cities.
    void setDistanceToCity(const City& city, uint8_t value);
    uint8_t cityDistance(const City& city) const;
    // By the index of the strategic point at that position (CitiesManager::strategicPoints;
    // nothing for a position that is no point).
    void setPointDistanceFor(uint16_t point, uint8_t value);
    uint8_t pointDistance(uint16_t point) const;

    // Sets or clears 0x04; the attachments show it.
    void setMarked(bool on);
    bool isMarked() const { return flags_ & FlagMarked; }
    // 0x08; the attachments show it, and while one draws the selection the army and city on the
    // hex are highlighted for an attack.
    void setSelected(HexSelection selection);

    // Layer origin + map point - scroll offset.
    MapPoint screenPosition() const;
    MapPoint mapScrollOffset() const;

    // Every attachment out of its layer, 0x20 cleared.
    void removeVisual();
    // Places a shown node, puts a node that came into the window into the layers, takes one that
    // left it out.
    void updateScreenPosition(MapPoint scroll);

    // The objects drawn at this hex in the order they were attached, each at its map point.
    void attachRenderable(Renderable* object);
    void detachRenderable(Renderable* object);
    MapPoint attachmentOffset(const Renderable* object) const;
    void setAttachmentOffset(const Renderable* object, MapPoint point);
    const std::vector<std::pair<Renderable*, MapPoint>>& attachments() const { return attachments_; }

    // The territory's city is a human player's.
    bool territoryOwnerIsHuman() const;

    // Path search state (CampaignPathExplorer).
    struct Search {
        HexNode* predecessor = nullptr;
        ReachedRecord* record = nullptr;
        uint16_t cost = 65535;
        uint16_t estimate = 0;
        int32_t heapIndex = 0;  // 0: not in the heap
    };
    Search search;

private:
    friend class Renderable;
    friend class HexMap;
    // The object is being deleted: drop it without touching its layer.
    void forget(const Renderable* object);
    // Layer origin + point - scroll.
    MapPoint onScreen(MapPoint point, MapPoint scroll) const;
    void addAttachmentToLayer(Renderable* object, MapPoint point, MapPoint scroll);

    HexMap* map_ = nullptr;
    MapPoint point_;
    uint16_t position_ = kNoPosition;
    int terrain_ = 0;
    uint8_t flags_ = 0;
    uint8_t territory_ = kNoTerritory;
    Army* army_ = nullptr;
    City* city_ = nullptr;
    std::vector<std::pair<Renderable*, MapPoint>> attachments_;
    std::vector<uint8_t> cityDistances_;
    std::vector<uint8_t> pointDistances_;
};
