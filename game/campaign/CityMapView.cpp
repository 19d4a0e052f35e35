// The cities' figures on the campaign map, one per city while the scene is built.
#include "game/campaign/CityMapView.h"

#include "game/campaign/CityFigure.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"

CityMapView::CityMapView() = default;

CityMapView::~CityMapView() { figures_.clear(); }

void CityMapView::createMapSprites()
{
    CitiesManager* cities = CitiesManager::instance();
    cities->createMapSprites();
    for (City* city : cities->allCities()) {
        std::unique_ptr<CityFigure>& figure = figures_[city];
        if (!figure)
            figure = std::make_unique<CityFigure>(*city, cities->hexMap(),
                                                  [this](CityFigure& gone) { figures_.erase(&gone.city()); });
        figure->placeMapSprites(true);
    }
}

void CityMapView::releaseMapSprites()
{
    if (CitiesManager* cities = CitiesManager::existing())
        cities->releaseMapSprites();
    figures_.clear();
}

CityFigure* CityMapView::figureOf(const City& city) const
{
    auto found = figures_.find(&city);
    return found == figures_.end() ? nullptr : found->second.get();
}
