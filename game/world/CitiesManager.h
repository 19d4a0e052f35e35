// Every city of the campaign in list order, each tribe's treasury record, and the rule tables of
// buildings and unit costs.
#pragma once
#include "engine/core/Singleton.h"
#include "game/data/RuleTables.h"
#include "game/data/Tribes.h"
#include "game/world/BorderPiece.h"
#include "game/world/StrategicPoints.h"
#include "game/world/TimedEntity.h"
#include "game/world/WorldServices.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class Army;
class ArmyCommands;
class Building;
class CampaignRules;
class City;
class HexMap;
class Player;

// One tribe's treasury and its cities, in the order they were added.
struct PlayerCities {
    uint8_t ownsWonder = 0;
    uint16_t gold = 0;
    uint16_t goldCap = 0;
    std::vector<City*> cities;
    // The border pieces of the tribe's territories.
    BorderPieces borders;
    // The tribe's last turn found its treasury empty (a human's upkeep, paid with what there
    // was), and the gold that went unpaid; for the card that opens its next turn, never saved.
    bool bankrupt = false;
    uint16_t unpaid = 0;
};

// What a change of owner does beside the city itself: tell the AI, draw the borders again,
// refresh the marker of its node.
struct CityTransfer {
    bool notifyAI = false;
    bool rebuild = false;
    bool skipMap = true;
};

class CitiesManager : public Kestra::Singleton<CitiesManager>, public TimedEntity, public BorderContiditonChecker {
public:
    static constexpr float kBuildingUpkeepRate = 0.05f;
    static constexpr float kArmyUpkeepRate = 0.2f;
    static constexpr float kGarrisonUpkeepRate = 0.07f;
    static constexpr uint8_t kNotRanked = 99;

    // Cities the save image has room for.
    static constexpr size_t kMaxCities = 28;
    // In look-ups by hex: any owner.
    static constexpr int kAnyOwner = GameData::kNoTribe;

    CitiesManager();
    ~CitiesManager() override;
    CitiesManager(const CitiesManager&) = delete;
    CitiesManager& operator=(const CitiesManager&) = delete;

    // The registries the manager's rules reach (the players, the cities and the armies).
    const WorldServices& services() const { return services_.get(); }
    // Forgets them (a registry is going); they are named again when next asked.
    void forgetServices() { services_.forget(); }

    // Takes the city over for the tribe at the packed hex position (attached to its node when a
    // map is linked). Returns it.
    City* addCity(int tribeKey, std::unique_ptr<City> city, uint16_t position);
    // Sorts all cities by hex position, column first, then row, numbers them in that order and,
    // with a map, marks their territories.
    void indexCities();
    // Deletes every city and border mark (off the map first), zeroes every treasury and forgets
    // the map, the campaign rules, the army commands, the ranking and the cycled city.
    void clearCities();

    // The first city at the position among the tribe's cities, or among all for key 55.
    City* cityAtHex(uint16_t position, int tribeKey) const;
    // Some city of the tribe is not known to the player.
    bool hasCityHiddenFrom(int tribeKey, const Player* player);

    // The map the cities stand on: the borders are built for it (not drawn).
    void setHexMap(HexMap* map);
    HexMap* hexMap() const { return hexMap_; }
    // Every node's link to its city cleared and the borders' listeners told to draw nothing of
    // them; the map is forgotten.
    void detachFromMap();
    void setCampaignRules(CampaignRules* rules) { rules_ = rules; }
    CampaignRules* campaignRules() const { return rules_; }
    void setArmyCommands(ArmyCommands* commands) { armyCommands_ = commands; }
    ArmyCommands* armyCommands() const { return armyCommands_; }
    // The campaign's strategic points: set by the AI when a campaign is set up, emptied when it
    // goes (clearCities leaves them).
    StrategicPoints& strategicPoints() { return strategicPoints_; }
    const StrategicPoints& strategicPoints() const { return strategicPoints_; }

    // Adds a signed amount to the tribe's gold modulo 65536, clipped to its cap unless noClip
    // (the starting gold, before the caps exist); nothing in sandbox mode. A debt larger than
    // the treasury is the caller's error: it is logged and leaves 0.
    void addGold(int tribeKey, int16_t amount, bool noClip);
    // Takes a payment from the tribe's treasury (the caller checked it can pay; if not, the error
    // is logged and the treasury left at 0).
    void pay(int tribeKey, uint16_t gold);
    // The cap is the sum of the tribe's cities' capacities; gold above it is cut unless a save is
    // being read. Returns it.
    uint16_t updateGoldCap(int tribeKey);
    // While a save's cities are read their recomputations leave the gold alone.
    void beginLoading() { loading_ = true; }
    // Once every city is read: each tribe's cap is computed once and its gold clipped to it, and
    // the wonder marks are taken from the cities.
    void finishLoading();
    // Every tribe's cap (and gold cut to it); the owns-a-wonder marks cleared.
    void initPlayerRecords();
    // Every tribe's owns-a-wonder mark: a city of the tribe holds a wonder or is building one.
    void updateWonderFlags();
    // Every player of the registry, unsorted.
    void initWealthRanking();
    const std::vector<Player*>& wealthRanking() const { return wealthRanking_; }
    void markRankingUnsorted() { wealthSorted_ = false; }
    bool isWealthRankingSorted() const { return wealthSorted_; }
    // The ranking put back as it was (its stable sort keeps the order of equal players from the
    // one before); false, changing nothing, unless it lists every registered player once (or none,
    // a ranking not set up).
    bool restoreWealthRanking(const std::vector<Player*>& ranking, bool sorted);
    // A tribe's cities put back in the order they were listed (captures append; a load lists them
    // by index); false, changing nothing, unless the order holds the tribe's cities each once.
    bool restoreCityOrder(int tribeKey, const std::vector<City*>& order);
    // The player's place by wealth score, richest first (stable); 99 when absent.
    uint8_t wealthRank(const Player* player);
    uint16_t playerIncome(int tribeKey);
    uint32_t playerPopulation(int tribeKey);
    // (Value of everything built + gold) / 100.
    uint16_t playerWealthScore(int tribeKey);

    // 0.5 on easy, else 1.0.
    static float upkeepFactor();
    // What a human pays a turn for these sums of building base, field armies and garrisons.
    static uint16_t humanUpkeep(uint32_t buildingSum, uint32_t armySum, uint32_t garrisonSum);

    // The end of a nation's turn: each of its cities' turns, then a human's income less upkeep,
    // or bankruptcy.
    void processTurn(int tribeKey) override;

    // The tribe's record, made empty when there is none.
    PlayerCities& playerCities(int tribeKey) { return records_[tribeKey]; }
    const std::vector<City*>& allCities() const { return allCities_; }
    // Null when the index is not below the number of cities.
    City* cityAt(uint8_t index) const;

    // The rule tables from the game-data schema at start-up, with the empty treasury records of
    // tribe keys 0 to 43: they replace the manager's; the fixed prerequisite corrections are made,
    // then "schema.cfg" overrides unit costs and gives their requirements, then building costs.
    void adoptTables(std::map<int, PlayerCities> records, BuildingSpecTable specs, UnitCostTable costs);
    // Whether the last adoptTables found "schema.cfg" damaged (and so applied none of it).
    bool costsFileDamaged() const { return costsFileDamaged_; }
    // The kind's row, or null.
    const BuildingSpec* buildingSpec(int kind) const;
    // 0 when the kind has no row.
    uint8_t levelCount(int kind) const;
    // Null when the level is not below the kind's level count or has no record.
    const BuildingRequirements* buildingRequirements(int kind, uint8_t level) const;
    // The type's cost row as the data gives it (no city, discount or scaling), or null.
    const UnitCost* unitCostRow(int type) const;
    // The buildings the type needs, or null when it needs none.
    const UnitRequirements* unitRequirements(int type) const;

    // Scaled price of a computer player.
    uint16_t scaleCost(uint16_t gold) const;
    struct Price {
        uint16_t gold = 1;
        uint8_t turns = 0;
    };
    // The level's list price (scaled when asked); a gold of 0 is 1; outside the table 1 and 0 turns.
    Price buildingCost(int kind, uint8_t level, bool scaled) const;
    // The level's gold for the city's owner (scaled for a computer); 65535 for a level beyond 2.
    uint16_t buildingGoldCost(const City& city, int kind, uint8_t level) const;
    uint16_t requiredPopulation(int kind, uint8_t level) const;
    // The unit's price for the city (IronMine discount, Well, a computer's scaling); without a
    // city the scaled price.
    UnitCost unitCost(const City* city, int type) const;
    bool canAffordUnit(const City& city, int type) const;
    bool canBuild(const City& city, int kind, uint8_t level, bool checkCosts) const;
    void collectRequirements(int kind, uint8_t level, std::vector<BuildingLevel>& list) const;
    // The first thing the city lacks on the way to the target: a prerequisite, the target, or {16, 0}.
    BuildingLevel firstMissingRequirement(const City& city, BuildingLevel target) const;
    // The building (its kind and level) needs the kind: exactly {kind, level}, or at any level
    // of the building's levels down to the first without requirements.
    bool isRequiredBy(BuildingLevel building, int kind, uint8_t level, bool exact) const;
    // The tribe's owner is a computer player.
    bool isComputerKey(int tribeKey) const;

    // Moves the city to the new owner: the city's task cancelled, its garrison emptied, caps and
    // wonder marks redone.
    void transferCity(int newKey, City* city, CityTransfer transfer = {});
    // The army takes the city: its units become the garrison.
    void captureCity(Army* army, City* city);

    // A border runs between two hexes of two cities of different owners.
    bool hasBorder(uint16_t a, uint16_t b) override;
    // Every tribe's pieces built again from its cities' outlines; the listeners then hear of it,
    // with redraw to draw them again (where the map shows them), without to draw none.
    void rebuildBorders(bool redraw);
    // The tribe's border pieces (none for a tribe with no record).
    const BorderPieces& borderPieces(int tribeKey) const;
    static constexpr int kLastTribeKey = 43;
    // What draws the borders, told of every change of the pieces until it is removed.
    void addBorderListener(BorderListener* listener);
    void removeBorderListener(BorderListener* listener);

    City* firstCityOfPlayer(const Player* player);
    City* nextCityOfPlayer(const City* city);
    City* previousCityOfPlayer(const City* city);
    City* cycleCity(const Player* player, bool forward);
    // The city the cycle goes on from: the last one the keys reached or the player clicked.
    void setSelectedCity(City* city) { currentCity_ = city; }

private:
    bool costsFileDamaged_ = false;
    std::map<int, PlayerCities> records_;
    BuildingSpecTable buildingSpecs_;
    UnitCostTable unitCosts_;
    UnitRequirementsTable unitRequirements_;
    std::vector<City*> allCities_;
    std::vector<std::unique_ptr<City>> owned_;
    HexMap* hexMap_ = nullptr;
    CampaignRules* rules_ = nullptr;
    ArmyCommands* armyCommands_ = nullptr;
    StrategicPoints strategicPoints_;
    std::vector<Player*> wealthRanking_;
    bool wealthSorted_ = false;
    City* currentCity_ = nullptr;
    bool loading_ = false;
    std::vector<BorderListener*> borderListeners_;
    // The map screen's marker over the city's hex is made again (its owner or idleness changed).
    void refreshMarker(const City& city);
    void tellBorderListeners(bool redraw);
    HeldWorldServices services_;
};
