// What the campaign map draws of the cities: a figure for each city while the map's scene is built,
// and the borders' pictures.
#pragma once
#include <cstddef>
#include <map>
#include <memory>

class City;
class CityFigure;

class CityMapView {
public:
    CityMapView();
    ~CityMapView();
    CityMapView(const CityMapView&) = delete;
    CityMapView& operator=(const CityMapView&) = delete;

    // The scene is built: the borders' sprites, and a figure with its sprites for every city of
    // the registry, standing at its hex on the cities' map.
    void createMapSprites();
    // The scene is left: every figure out of its layers and gone, and the borders' sprites.
    void releaseMapSprites();

    // The city's figure, or null while the scene is not built.
    CityFigure* figureOf(const City& city) const;
    size_t figureCount() const { return figures_.size(); }

private:
    std::map<const City*, std::unique_ptr<CityFigure>> figures_;
};
