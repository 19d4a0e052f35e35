// The strategic AI's world object: diplomatic events between nations, the threat and distance records, stepping and the 496-byte save record of the relations.
#pragma once
#include "engine/core/Singleton.h"
#include "game/ai/AIServices.h"
#include "game/ai/ScenarioAIScript.h"
#include "game/framework/BitRecordFields.h"
#include "game/framework/Serializable.h"
#include "game/world/Diplomacy.h"
#include "game/world/StrategicPoints.h"
#include "generated/TextIds.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class Army;
class CampaignRules;
class City;
class HexMap;

class AIPlayer;
enum class PeaceAnswer : uint8_t;

// Where a computer player's turn ends: the campaign map screen.
class AITurnSink {
public:
    virtual ~AITurnSink() = default;
    virtual void endAITurn() = 0;
};

// Where the AI's notices and offers go: the dialog's card queue in the game, a recorder in tests.
class AICardSink {
public:
    using Callback = std::function<void()>;
    virtual ~AICardSink() = default;
    // Mode 0 (OK only) or 1 (OK and Cancel); OK calls ok when given.
    virtual void showCard(const std::wstring& text, int mode, Callback ok) = 0;
};

// The threat account of one city: what the armies near it add to its danger and to its defence.
// Contributions are looked up by army and never walked, so their order decides nothing.
struct CityThreatRecord {
    City* city = nullptr;
    float threat = 0.0f;
    float ownStrength = 0.0f;
    std::map<const Army*, float> enemyContributions;
    std::map<const Army*, float> ownContributions;
};

class AIManager : public Kestra::Singleton<AIManager>, public Serializable {
public:
    static constexpr uint16_t kRecordSize = 496;
    static constexpr uint8_t kNone = 255;
    using Stance = Diplomacy::Stance;
    static constexpr Stance kHostile = Diplomacy::kHostile;
    static constexpr Stance kNeutral = Diplomacy::kNeutral;
    static constexpr Stance kFriendly = Diplomacy::kFriendly;

    // The attitudes and war states of every pair of a registry of N players, in record order:
    // rows 1 to N-1, row i holding the partners 0 to i-1.
    struct Record {
        std::vector<float> attitudes;
        std::vector<uint8_t> states;

        template <class V, class R>
        static void describe(V& v, R& r)
        {
            v.each({"attitude", 32, &BitRecord::floatWithin<-100, 100>}, r.attitudes);
            v.each({"at war", 1}, r.states);
        }
    };
    static bool decode(const uint8_t* bytes, size_t size, uint8_t playerCount, Record& record);
    static std::vector<uint8_t> encode(const Record& record);
    // Attitudes lie in -100..100; states are 0 or 1.
    static bool isValid(const Record& record);
    // A damaged attitude read back: NaN gives 0, anything else is clamped to -100..100.
    static float sanitizeAttitude(float attitude);

    // Also makes sure the world reports to the AI (observeWorld). The manager, made on first use,
    // works on the services of that moment.
    AIManager();
    ~AIManager() override;

    std::vector<uint8_t> record() const override;
    // Restores the tables for the current registry, attitudes sanitised; a loaded game never runs
    // the scenario set-up.
    bool read(std::vector<uint8_t> buffer) override;
    uint16_t saveSize() const override { return kRecordSize; }

    // What the AI keeps between turns besides its save record, built up move by move and so not
    // recomputed alike from the map: every city's threat account (in city order), the strategic
    // points' threats (in point order), the distances between players and the scenario script's
    // seed.
    struct WorkingState {
        struct CityThreats {
            float threat = 0.0f;
            float ownStrength = 0.0f;
            std::map<const Army*, float> enemyContributions;
            std::map<const Army*, float> ownContributions;
            bool operator==(const CityThreats&) const = default;
        };
        std::vector<CityThreats> cities;
        // The rest, which names no army.
        struct Memory {
            std::vector<float> pointThreats;
            std::vector<uint8_t> playerDistances;
            uint8_t maxPlayerDistance = 0;
            float maxCityStrength = 0.0f;
            bool scriptSeeded = false;
            uint32_t scriptSeed = 0;
            bool operator==(const Memory&) const = default;
        };
        Memory memory;
        bool operator==(const WorkingState&) const = default;
    };
    WorkingState workingState() const;
    // False, changing nothing, when the state does not fit the campaign's cities, points and
    // players.
    bool restoreWorkingState(const WorkingState& state);

    // --- Relations. The tables are the world's (PlayersManager::diplomacy); these read and write
    // them. Every pair accessor takes ids in either order; a pair outside the tables (an id not
    // below N, or a player paired with itself) reads 0 and is never written.
    Diplomacy& relations() const;
    void resetRelationTables() { relations().resetRelationTables(); }
    bool isPair(uint8_t a, uint8_t b) const { return relations().isPair(a, b); }
    float storedAttitude(uint8_t a, uint8_t b) const { return relations().storedAttitude(a, b); }
    // The stored attitude, 0 when either player is dead.
    float attitude(uint8_t a, uint8_t b) const { return relations().attitude(a, b); }
    Diplomacy::Relation relation(uint8_t a, uint8_t b) const { return relations().relation(a, b); }
    bool atWar(uint8_t a, uint8_t b) const { return relations().atWar(a, b); }
    void setRelation(uint8_t a, uint8_t b, Diplomacy::Relation relation) { relations().setRelation(a, b, relation); }
    int relationState(uint8_t a, uint8_t b) const { return relations().relationState(a, b); }
    void setRelationState(uint8_t a, uint8_t b, int state) { relations().setRelationState(a, b, state); }
    // Hostile when at war or below -33, friendly above +33, else neutral.
    uint8_t stance(uint8_t a, uint8_t b) const { return relations().stance(a, b); }
    // 0 for a friend at +100, 0.5 at 0, 1 at -100.
    float hostility(uint8_t a, uint8_t b) const { return relations().hostility(a, b); }
    // Living computer players other than a at war with a.
    int warCount(uint8_t a) const;
    // Clamps to -100..100.
    void setAttitude(uint8_t a, uint8_t b, float attitude) { relations().setAttitude(a, b, attitude); }
    // Adds to the stored attitude; in a co-operative game only between two computer players.
    void changeAttitude(uint8_t a, uint8_t b, float delta) { relations().changeAttitude(a, b, delta); }

    void declareWar(uint8_t a, uint8_t b, bool notify);
    void makePeace(uint8_t a, uint8_t b);
    // The target, a computer player, answers; true when it accepts. With `why`, why it answered so.
    bool proposePeace(uint8_t proposer, uint8_t target, PeaceAnswer* why = nullptr);
    void onPeaceRefused(uint8_t a, uint8_t b);
    // Offers peace from computer player c to human h: a card whose OK makes the peace.
    void sendDiplomaticMessage(uint8_t c, uint8_t h);
    void acceptPendingPeace();
    uint8_t pendingOfferFrom() const { return pendingOffer_[0]; }
    uint8_t pendingOfferTo() const { return pendingOffer_[1]; }
    // A war the attack begins is declared; without `notify` its card is left to the caller.
    void onAttack(uint8_t attacker, uint8_t defender, bool notify = true);
    void onSpyCaught(uint8_t spy, uint8_t spied, bool wide);
    // Tribute weight by difficulty: 6 easy, 5 normal, 4 hard.
    float tributeWeight() const;
    float attitudeGainForTribute(uint8_t a, uint8_t b, uint32_t gold) const;
    // The least gold that lifts a's attitude to b to the wanted one (floors compared), at most 65535.
    uint16_t tributeForAttitude(uint8_t a, uint8_t b, float wanted) const;
    void payTribute(uint8_t a, uint8_t b, uint32_t gold);
    void showTributeNotice(uint16_t gold, uint8_t payer, uint8_t receiver);
    uint8_t passCostThroughArmy(uint8_t cost, uint8_t moverId, const Army* army) const
    {
        return relations().passCostThroughArmy(cost, moverId, army);
    }
    // The attitude the owner of each foreign territory crossed by the path holds toward the army's
    // owner falls by the depth of the crossing (twice if hostile, not at all if friendly).
    void applyTrespass(const Army& army, const std::vector<uint16_t>& path);
    // Opening relations of a new campaign: neighbours and a drawn quota of computer players
    // dislike each human, the others like it; computer players stay at 40 among themselves.
    void randomizeRelations();
    // The sandbox opening: every living human at war with, and hated by, every living computer.
    void initRelations();
    unsigned relationInits() const { return relationInits_; }
    void setCardSink(AICardSink* sink) { cardSink_ = sink; }

    // --- Stepping. The readiness mask: the campaign sets a bit when its action queue has drained
    // (1), an army move has ended (2) or the camera has arrived (4). At 5 or more the world is idle,
    // which clears the mask.
    enum ReadyBit : uint8_t { kReadyQueueDrained = 1, kReadyMoveEnded = 2, kReadyCameraArrived = 4 };
    void markReady(uint8_t bit);
    // True also clears the mask.
    void setWorldIdle(bool idle);
    bool isWorldIdle() const { return worldIdle_; }
    uint8_t readyMask() const { return readyMask_; }
    // The screen that ends computer players' turns.
    void setTurnSink(AITurnSink* sink) { turnSink_ = sink; }
    // One think step of the computer player's turn while the world is idle, otherwise nothing.
    void stepAI(AIPlayer* ai);
    unsigned aiSteps() const { return aiSteps_; }
    void endTurnFor(AIPlayer* ai);

    // --- Campaign set-up and the world records.
    // Reloads the tuning, then sets up the computer players, the strategic points, the distance
    // tables, zeroed relations and the cities' threat records. A loaded game restores the
    // relations after.
    void initForCampaign(HexMap* map, CampaignRules* rules, const std::vector<StrategicPoint>& points);
    // A new campaign's scenario set-up, once (never on a loaded game): every computer player's
    // cities prepared, then the scripted armies and garrisons placed.
    void runScenarioSetup();
    // Forgets every per-campaign record; the scenario script draws a new seed at its next use.
    void clear();
    HexMap* hexMap() const { return hexMap_; }
    CampaignRules* rules() const { return rules_; }
    bool isSetupDone() const { return setupDone_; }
    // The context the manager works on, handed on to what it sets up.
    const AIServices& services() const { return services_; }
    // The campaign's scenario script: the grace period, the opening attitudes and what it places.
    ScenarioAIScript& script() { return script_; }
    // Every player's strengths refreshed (each end of turn).
    void updateAllPlayers();

    // The strategic points are the world's (CitiesManager::strategicPoints); the AI sets them up.
    static constexpr uint8_t kNoPoint = StrategicPoints::kNoPoint;
    StrategicPoints& points() const;
    // The index under which the point at this position is kept (a point listed twice keeps its
    // later place); 255 for a position that is no point.
    uint8_t pointIndex(uint16_t position) const { return points().pointIndex(position); }
    size_t pointCount() const { return points().size(); }
    const std::vector<uint16_t>& strategicPoints() const { return points().positions(); }
    // The points within three steps of each city, by city index.
    const std::vector<std::vector<uint16_t>>& cityPointLists() const { return cityPoints_; }
    // The owner id of the point's city; 255 for a position that is no point.
    uint8_t pointOwner(uint16_t position) const;
    float pointThreat(uint16_t position) const;

    // 255 when either player is dead or no city of one lies within reach of the other's.
    uint8_t playerDistance(uint8_t a, uint8_t b) const;
    // 0 when either is dead or no distance is known anywhere; 1 when theirs is unknown.
    float proximity(uint8_t a, uint8_t b) const;
    uint8_t maxPlayerDistance() const { return maxPlayerDistance_; }
    uint8_t cityDistance(uint8_t i, uint8_t j) const;
    // The player's nearest other city to the given one; null when none lies nearer than 255.
    City* nearestOwnCity(uint8_t playerId, const City* city) const;
    const CityThreatRecord* cityRecord(const City* city) const;
    float cityThreat(const City* city) const;
    float cityOwnStrength(const City* city) const;
    float cityStrengthShare(const City* city) const;
    float maxCityStrength() const { return maxCityStrength_; }
    float closenessToCity(const City& city, uint16_t position, uint8_t range) const;
    // Of the human armies within reach of the hex, the one whose owner the player is most hostile
    // to (the first reached on ties); null when none.
    Army* nearestHostileArmy(uint16_t position, uint8_t playerId, uint8_t reach) const;

    // World hooks: the world reports to them through its WorldObserver once observeWorld has run.
    // From then on every report reaches the AIManager of the moment, made on first use, and the
    // player registry makes its computer players as AIPlayers; the game's start-up calls it, and
    // so does every AIManager made.
    static void observeWorld();
    // Only the registry's maker of computer players (observeWorld includes it): enough for a
    // program that runs no campaign, such as a single battle set up on its own.
    static void registerComputerPlayers();
    void onArmyPlaced(Army* army, const std::vector<uint16_t>& hexes);
    void onCityOwnerChanged(City* city, uint8_t oldOwnerId);
    // The world updates an army's strength (and a field army's owner notes it) before it reports
    // a new army or changed units; these hooks keep only the AI's own records.
    void onArmyCreated(Army* army);
    void onArmyRemoved(Army* army);
    void onArmyChanged(Army* army);
    void onArmyUnitsChanged(Army* army);
    // How often each hook was called.
    struct HookCalls {
        unsigned armyPlaced = 0;
        unsigned cityOwnerChanged = 0;
        unsigned armyCreated = 0;
        unsigned armyRemoved = 0;
        unsigned armyChanged = 0;
        unsigned armyUnitsChanged = 0;
        std::vector<uint16_t> lastPlacedHexes;
        uint8_t lastCityOldOwnerId = 255;
    };
    const HookCalls& hookCalls() const { return hooks_; }

    void updateThreatRecords(const Army& army, bool removed);
    void resetCityRecord(const City& city);
    void updatePlayerDistance(uint8_t a, uint8_t b);
    void fillUnknownPlayerDistances();
    void recomputeMaxPlayerDistance();

    // The text of the card a human is shown when `declarer` goes to war with `other`.
    std::wstring warNotice(uint8_t declarer, uint8_t other) const;

private:
    void showMessage(const std::wstring& text, int mode, AICardSink::Callback ok);
    std::wstring nationMessage(TextId::Message id, TextId::Message pairedId, uint8_t computer, uint8_t human) const;
    void setStrategicPoints(const std::vector<StrategicPoint>& points);
    void linkPointsToCities();
    void buildCityDistances();
    void buildPlayerDistances();
    void updatePlayerDistancesOf(uint8_t id);
    void propagateCityThreat(size_t cityIndex, float oldThreat, float newThreat);
    void recomputeMaxCityStrength();
    CityThreatRecord* recordOf(const City* city);
    uint8_t ownerIdOf(const Army& army) const;
    bool hotSeatWithHumans() const;
    const wchar_t* nationOf(uint8_t id) const;

    AIServices services_;
    ScenarioAIScript script_;
    uint8_t pendingOffer_[2] = {kNone, kNone};
    bool worldIdle_ = false;
    HexMap* hexMap_ = nullptr;
    std::map<uint16_t, float> pointThreats_;
    std::vector<CityThreatRecord> cityRecords_;
    float maxCityStrength_ = 0.0f;
    std::vector<uint8_t> playerDistances_;
    uint8_t maxPlayerDistance_ = 0;
    std::vector<uint8_t> cityDistances_;
    std::vector<std::vector<uint16_t>> cityPoints_;
    CampaignRules* rules_ = nullptr;
    uint8_t readyMask_ = 0;
    bool setupDone_ = false;

    HookCalls hooks_;
    AITurnSink* turnSink_ = nullptr;
    AICardSink* cardSink_ = nullptr;
    unsigned aiSteps_ = 0;
    unsigned relationInits_ = 0;
};
