// What the campaign map draws of the cities: a figure for each city and the border marks of every
// tribe while the map's scene is built.
#pragma once
#include "game/campaign/BorderFigure.h"
#include "game/campaign/CityFigure.h"
#include "game/world/BorderPiece.h"

#include <cstddef>
#include <map>
#include <memory>

class CitiesManager;
class City;
class CityFigure;

class CityMapView : public BorderListener {
public:
    // The figures of the cities that `cities` holds.
    explicit CityMapView(CitiesManager& cities);
    ~CityMapView() override;
    CityMapView(const CityMapView&) = delete;
    CityMapView& operator=(const CityMapView&) = delete;

    // The scene is built: the borders' figures with their sprites, then a figure with its sprites
    // for every city of the registry, each standing at its hex on the cities' map. From now on the
    // borders are drawn again whenever the cities build them again.
    void createMapSprites();
    // The scene is left: every figure out of its layers and gone, the borders' first.
    void releaseMapSprites();

    // The city's figure, or null while the scene is not built.
    CityFigure* figureOf(const City& city) const;
    size_t figureCount() const { return figures_.size(); }
    // The border marks drawn, tribe by tribe in key order, each tribe's in the cities' order.
    const BorderFigures& borderFigures() const { return borders_; }

    // Where the names may stand: inside the view and clear of the panels over the map; every name
    // is placed again by them, and so is the name of every figure made later.
    void setNameBounds(CityNameBounds bounds);

    // The cities' border pieces changed: the marks are made again from them, or only dropped.
    void onBordersChanged(bool redraw) override;

private:
    CitiesManager& cities_;
    std::map<const City*, std::unique_ptr<CityFigure>> figures_;
    BorderFigures borders_;
    CityNameBounds nameBounds_;
    bool hasNameBounds_ = false;
    // A figure with its sprites for each of the cities' border pieces, attached at its hex.
    void drawBorders();
};
