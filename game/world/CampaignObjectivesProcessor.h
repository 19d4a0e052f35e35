// Judges one objective per visit for one player at the year the calendar shows.
#pragma once
#include "game/world/CampaignObjectives.h"

class CampaignRules;
class Player;

class CampaignObjectivesProcessor : public CampaignObjectiveVisitor {
public:
    enum Result : int { GoOn = 0, Met = 1, Failed = 2 };

    // The player may be null: it then holds nothing.
    CampaignObjectivesProcessor(const WorldServices& services, const CampaignRules& calendar, const Player* player)
        : services_(services), calendar_(calendar), player_(player)
    {
    }
    const Player* player() const { return player_; }
    // The last visit's result.
    int result() const { return result_; }

    void visitConquerAll(ConquerAllCitiesAndArmiesObjective& objective) override;
    void visitFixedArmySurvive(FixedArmySurviveObjective& objective) override;
    void visitSurvive(SurviveObjective& objective) override;
    void visitMostControlledHex(MostControlledHexObjective& objective) override;
    void visitDefeatTribe(DefeatTribeObjective& objective) override;
    void visitControlTerritory(ControlTerritoryObjective& objective) override;
    void visitContinuouslyControlCities(ContinuouslyControlCitiesObjective& objective) override;
    void visitCityTaken(CityTakenObjective& objective) override;

    // Cities standing on the map that belong to the tribe.
    static size_t citiesOf(const CitiesManager& cities, int tribeKey);
    // The tribe with the most cities (the lowest key among equals; key 0 when no one has any).
    static int leadingTribe(const CitiesManager& cities);

private:
    bool owns(uint16_t position) const;

    WorldServices services_;
    const CampaignRules& calendar_;
    const Player* player_;
    int result_ = GoOn;
};
