// The cities' figures and the border marks on the campaign map, made while the scene is built.
#include "game/campaign/CityMapView.h"

#include "game/campaign/CityFigure.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"

#include <utility>

// Holds the drawn side of the cities between createMapSprites and releaseMapSprites: a figure for
// each city, keyed by the city's address, and one flat list of border marks. While it is
// registered as a border listener, a change of the borders drops the marks and, on request,
// rebuilds them from the registry's pieces. The marks are owned here; the hex nodes get plain
// pointers to them.
CityMapView::CityMapView(CitiesManager& cities) : cities_(cities) {}

CityMapView::~CityMapView()
{
    // Looks the registry up again instead of using cities_, which would dangle if the registry was
    // destroyed first.
    if (CitiesManager* cities = CitiesManager::existing())
        cities->removeBorderListener(this);
    borders_.clear();
    figures_.clear();
}

void CityMapView::createMapSprites()
{
    cities_.addBorderListener(this);
    drawBorders();
    for (City* city : cities_.allCities()) {
        std::unique_ptr<CityFigure>& figure = figures_[city];
        // A city that already has a figure keeps it. The callback erases the map entry and so
        // deletes the figure calling it, which must not touch its members afterwards.
        if (!figure)
            figure = std::make_unique<CityFigure>(*city, cities_.hexMap(),
                                                  [this](CityFigure& gone) { figures_.erase(&gone.city()); });
        figure->placeMapSprites(true);
        if (hasNameBounds_)
            figure->setNameBounds(&nameBounds_);
    }
}

void CityMapView::setNameBounds(CityNameBounds bounds)
{
    nameBounds_ = std::move(bounds);
    hasNameBounds_ = true;
    for (auto& [city, figure] : figures_)
        figure->setNameBounds(&nameBounds_);
}

void CityMapView::releaseMapSprites()
{
    if (CitiesManager* cities = CitiesManager::existing())
        cities->removeBorderListener(this);
    borders_.clear();
    figures_.clear();
}

CityFigure* CityMapView::figureOf(const City& city) const
{
    auto found = figures_.find(&city);
    return found == figures_.end() ? nullptr : found->second.get();
}

void CityMapView::onBordersChanged(bool redraw)
{
    borders_.clear();
    if (redraw)
        drawBorders();
}

void CityMapView::drawBorders()
{
    borders_.clear();
    HexMap* map = cities_.hexMap();
    for (int key = 0; key <= CitiesManager::kLastTribeKey; ++key) {
        BorderFigures tribe;
        for (const auto& piece : cities_.borderPieces(key))
            tribe.push_back(std::make_unique<BorderFigure>(*piece));
        // Takes the tribe's marks as a whole, so all of them are collected first.
        createBorderSprites(tribe);
        for (auto& figure : tribe) {
            if (HexNode* node = map ? map->nodeAtPos(figure->packedPosition()) : nullptr)
                node->attachRenderable(figure.get());
            // Moving the pointer leaves the mark at its address, so the node's pointer stays
            // valid.
            borders_.push_back(std::move(figure));
        }
    }
}
