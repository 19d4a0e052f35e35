// A city as the campaign map draws it: its figure, its owner's banner, its garrison marker and its
// name, attached at the city's hex and kept up to date from the city's reports.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/SpriteHandle.h"
#include "game/world/CityListener.h"
#include "game/world/HexNode.h"
#include "game/world/Renderable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class City;
class HexMap;

// Where the cities' names may stand, in camera units (y grows downward): inside the view and clear
// of the panels drawn over the map.
struct CityNameBounds {
    struct Rect {
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
        bool overlaps(const Rect& other) const
        {
            return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
        }
    };
    Rect view;
    std::vector<Rect> covered;
    // Camera units kept between a name and an edge or a panel.
    float gapX = 0.0f, gapY = 0.0f;

    // The least move (across before up or down) that brings the rectangle inside the view and off
    // every covered one; without one, the move that only brings it inside the view.
    MapPoint clearShift(const Rect& name) const;
};

class CityFigure : public Renderable, public CityListener {
public:
    // Listens to the city and stands at its hex on the map (none off the map or without one);
    // gone is called, last, when the city is deleted before the figure.
    CityFigure(City& city, HexMap* map, std::function<void(CityFigure&)> gone);
    ~CityFigure() override;
    CityFigure(const CityFigure&) = delete;
    CityFigure& operator=(const CityFigure&) = delete;

    City& city() const { return city_; }

    // CamUnits frame of the banner of registry index 0's cities; an army flies its owner's too.
    static constexpr uint16_t kBannerBase = 36;

    // A figure (CamUnits 32, or 33 + the Fortification's level), the owner's banner (36 + the
    // owner's index), the garrison marker (84, shown while the garrison has units) and the name on
    // a dark plate, which hides whatever bobs behind it. Nothing is made while the atlas is not
    // loaded.
    void createMapSprites();
    // Made again where they stand (after a turn, a new Fortification, a change of owner); with
    // force also when there were none.
    void placeMapSprites(bool force = false);
    void releaseMapSprites();
    SpriteHandle* mapFigure() const { return figure_.get(); }
    SpriteHandle* mapBanner() const { return banner_.get(); }
    SpriteHandle* garrisonMarker() const { return marker_.get(); }
    Kestra::Graphics2D::String2D* nameLabel() const { return nameLabel_.get(); }
    // The dark plate under the name.
    SpriteHandle* namePlate() const { return namePlate_.get(); }
    // The figure and the garrison marker tinted red while the city is the target of an attack; the
    // banner keeps its owner's colour.
    void setAttackHighlight(bool on);
    bool isAttackHighlighted() const { return attackHighlight_; }

    void addToLayer(uint8_t layer) override;
    void removeFromLayer(uint8_t layer) override;
    void setScreenPosition(float x, float y) override;
    // The name stands where the bounds allow (none: centred under the figure); the bounds stay
    // the caller's. Placed again at once.
    void setNameBounds(const CityNameBounds* bounds);
    uint8_t renderOrder() const override { return 3; }
    void showAttackTarget(bool on) override { setAttackHighlight(on); }

    // The city's reports.
    void onMapChanged() override;
    void onOwnerChanged(bool whileLoading) override;
    void onCityDestroyed(City& city) override;

private:
    // The name and its plate centred under the figure, moved as little as the bounds ask.
    void placeName();

    City& city_;
    const CityNameBounds* nameBounds_ = nullptr;
    float screenX_ = 0.0f, screenY_ = 0.0f;
    std::function<void(CityFigure&)> gone_;
    bool attackHighlight_ = false;
    std::unique_ptr<SpriteHandle> figure_;
    std::unique_ptr<SpriteHandle> banner_;
    std::unique_ptr<SpriteHandle> marker_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> nameLabel_;
    std::unique_ptr<SpriteHandle> namePlate_;
    uint8_t mapLayer_ = 255;
};
