// A campaign's objectives (from its map file or its game mode) and the visitor that goes over them.
#pragma once
#include "game/world/WorldServices.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class ConquerAllCitiesAndArmiesObjective;
class FixedArmySurviveObjective;
class SurviveObjective;
class MostControlledHexObjective;
class DefeatTribeObjective;
class ControlTerritoryObjective;
class ContinuouslyControlCitiesObjective;
class CityTakenObjective;
class TextsManager;

class CampaignObjectiveVisitor {
public:
    virtual ~CampaignObjectiveVisitor() = default;
    virtual void visitConquerAll(ConquerAllCitiesAndArmiesObjective& objective) = 0;
    virtual void visitFixedArmySurvive(FixedArmySurviveObjective& objective) = 0;
    virtual void visitSurvive(SurviveObjective& objective) = 0;
    virtual void visitMostControlledHex(MostControlledHexObjective& objective) = 0;
    virtual void visitDefeatTribe(DefeatTribeObjective& objective) = 0;
    virtual void visitControlTerritory(ControlTerritoryObjective& objective) = 0;
    virtual void visitContinuouslyControlCities(ContinuouslyControlCitiesObjective& objective) = 0;
    virtual void visitCityTaken(CityTakenObjective& objective) = 0;
};

// Goes over every objective once the campaign is loaded; no objective needs preparing yet.
class CampaignObjectivesPreprocessor : public CampaignObjectiveVisitor {
public:
    void visitConquerAll(ConquerAllCitiesAndArmiesObjective&) override {}
    void visitFixedArmySurvive(FixedArmySurviveObjective&) override {}
    void visitSurvive(SurviveObjective&) override {}
    void visitMostControlledHex(MostControlledHexObjective&) override {}
    void visitDefeatTribe(DefeatTribeObjective&) override {}
    void visitControlTerritory(ControlTerritoryObjective&) override {}
    void visitContinuouslyControlCities(ContinuouslyControlCitiesObjective&) override {}
    void visitCityTaken(CityTakenObjective&) override {}
};

class CampaignObjective {
public:
    virtual ~CampaignObjective() = default;
    virtual void accept(CampaignObjectiveVisitor& visitor) = 0;
    // The objective's sentence (objective texts) into a buffer of `size` characters; the cities and
    // players it names are the registries'.
    virtual void describe(wchar_t* buffer, size_t size, const WorldServices& world, const TextsManager& texts) const = 0;
    // The same with the game's registries and texts.
    void describe(wchar_t* buffer, size_t size) const;
    virtual bool isCityTarget() const { return false; }
    virtual bool isContinuous() const { return false; }

    // The name of the city at the position as wide characters, at most 80 (empty without a city).
    static std::wstring cityName(const CitiesManager& cities, uint16_t position);
    // The names of the cities at the positions, in list order, joined by ", ".
    static std::wstring cityNames(const CitiesManager& cities, const std::vector<uint16_t>& positions);
};

// Win when no computer player is left (the humans together when co-operative).
class ConquerAllCitiesAndArmiesObjective : public CampaignObjective {
public:
    ConquerAllCitiesAndArmiesObjective(std::set<int> tribeKeys, bool cooperative)
        : tribeKeys(std::move(tribeKeys)), cooperative(cooperative)
    {
    }
    void accept(CampaignObjectiveVisitor& v) override { v.visitConquerAll(*this); }
    void describe(wchar_t* buffer, size_t size, const WorldServices& world, const TextsManager& texts) const override;
    std::set<int> tribeKeys;
    bool cooperative;
};

class FixedArmySurviveObjective : public CampaignObjective {
public:
    explicit FixedArmySurviveObjective(int tribeKey) : tribeKey(tribeKey) {}
    void accept(CampaignObjectiveVisitor& v) override { v.visitFixedArmySurvive(*this); }
    void describe(wchar_t* buffer, size_t size, const WorldServices& world, const TextsManager& texts) const override;
    int tribeKey;
};

class SurviveObjective : public CampaignObjective {
public:
    explicit SurviveObjective(uint16_t year) : year(year) {}
    void accept(CampaignObjectiveVisitor& v) override { v.visitSurvive(*this); }
    void describe(wchar_t* buffer, size_t size, const WorldServices& world, const TextsManager& texts) const override;
    uint16_t year;
};

class MostControlledHexObjective : public CampaignObjective {
public:
    explicit MostControlledHexObjective(uint16_t year) : year(year) {}
    void accept(CampaignObjectiveVisitor& v) override { v.visitMostControlledHex(*this); }
    void describe(wchar_t* buffer, size_t size, const WorldServices& world, const TextsManager& texts) const override;
    uint16_t year;
};

class DefeatTribeObjective : public CampaignObjective {
public:
    DefeatTribeObjective(uint16_t year, int tribeKey) : year(year), tribeKey(tribeKey) {}
    void accept(CampaignObjectiveVisitor& v) override { v.visitDefeatTribe(*this); }
    void describe(wchar_t* buffer, size_t size, const WorldServices& world, const TextsManager& texts) const override;
    uint16_t year;
    int tribeKey;
};

// Cities by packed hex position.
class ControlTerritoryObjective : public CampaignObjective {
public:
    ControlTerritoryObjective(uint8_t percent, std::vector<uint16_t> cities) : percent(percent), cities(std::move(cities)) {}
    void accept(CampaignObjectiveVisitor& v) override { v.visitControlTerritory(*this); }
    void describe(wchar_t* buffer, size_t size, const WorldServices& world, const TextsManager& texts) const override;
    uint8_t percent;
    std::vector<uint16_t> cities;
};

class ContinuouslyControlCitiesObjective : public CampaignObjective {
public:
    ContinuouslyControlCitiesObjective(uint8_t turns, std::vector<uint16_t> cities)
        : requiredTurns(turns), cities(std::move(cities))
    {
    }
    void accept(CampaignObjectiveVisitor& v) override { v.visitContinuouslyControlCities(*this); }
    void describe(wchar_t* buffer, size_t size, const WorldServices& world, const TextsManager& texts) const override;
    bool isContinuous() const override { return true; }
    std::vector<uint16_t> cityPositions() const { return cities; }
    uint8_t requiredTurns;
    std::vector<uint16_t> cities;
    // Years in a row that every listed city was held; the slot does not hold it, its side record
    // does (a loaded game without one starts at 0).
    uint8_t counter = 0;
};

class CityTakenObjective : public CampaignObjective {
public:
    explicit CityTakenObjective(uint16_t position) : position(position) {}
    void accept(CampaignObjectiveVisitor& v) override { v.visitCityTaken(*this); }
    void describe(wchar_t* buffer, size_t size, const WorldServices& world, const TextsManager& texts) const override;
    bool isCityTarget() const override { return true; }
    uint16_t position;
};
