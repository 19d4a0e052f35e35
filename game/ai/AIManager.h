// The strategic AI's world object: the attitudes and war states between nations, and their 496-byte save record.
#pragma once
#include "engine/core/Singleton.h"
#include "game/framework/Serializable.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

class Army;
class CampaignRules;
class City;
class HexMap;
class MapScroller;
struct StrategicPoint;

class AIPlayer;

// Where a computer player's turn ends: the campaign map screen.
class AITurnSink {
public:
    virtual ~AITurnSink() = default;
    virtual void endAITurn() = 0;
};

class AIManager : public Kestra::Singleton<AIManager>, public Serializable {
public:
    static constexpr uint16_t kRecordSize = 496;

    // The attitudes and war states of every pair of a registry of N players, in record order:
    // rows 1 to N-1, row i holding the partners 0 to i-1.
    struct Record {
        std::vector<float> attitudes;
        std::vector<uint8_t> states;
    };
    static bool decode(const uint8_t* bytes, size_t size, uint8_t playerCount, Record& record);
    // Attitudes lie in -100..100; states are 0 or 1.
    static bool isValid(const Record& record);

    AIManager() = default;

    const uint8_t* write(uint16_t& length) override;
    // Restores the tables for the current registry; a loaded game never runs the scenario set-up.
    bool read(std::vector<uint8_t> buffer) override;
    uint16_t saveSize() const override { return kRecordSize; }

    // Sizes both tables for the registry's players and zeroes them.
    void resetRelationTables();
    // The stored attitude and state of a pair, in either order; 0 outside the tables.
    float storedAttitude(uint8_t a, uint8_t b) const;
    int relationState(uint8_t a, uint8_t b) const;
    // The fixed opening relations of a co-operative or sandbox game: every human at war with
    // every computer player.
    void initRelations();
    unsigned relationInits() const { return relationInits_; }
    // War (1) or peace (0) between a pair, in either order; nothing outside the tables.
    void setRelationState(uint8_t a, uint8_t b, int state);
    // Clamps to -100..100.
    void setAttitude(uint8_t a, uint8_t b, float attitude);
    bool isSetupDone() const { return setupDone_; }

    // The readiness mask: the campaign sets a bit when its action queue has drained (1), an army
    // move has ended (2) or the camera has arrived (4). At 5 or more the world is idle, which
    // clears the mask.
    enum ReadyBit : uint8_t { kReadyQueueDrained = 1, kReadyMoveEnded = 2, kReadyCameraArrived = 4 };
    void markReady(uint8_t bit);
    // True also clears the mask.
    void setWorldIdle(bool idle);
    bool isWorldIdle() const { return worldIdle_; }
    uint8_t readyMask() const { return readyMask_; }

    // The campaign's map, rules, camera and strategic points (each point's index is its place in
    // the list); forgets the stances. The relations stay: a loaded game restores them after.
    void initForCampaign(HexMap* map, CampaignRules* rules, MapScroller* scroller,
                         const std::vector<StrategicPoint>& points);
    // Forgets every per-campaign record.
    void clear();
    // The screen that ends computer players' turns.
    void setTurnSink(AITurnSink* sink) { turnSink_ = sink; }
    // One think step of the computer player's turn while the world is idle, otherwise nothing.
    // The computers only pass for now: the first idle step ends the turn.
    void stepAI(AIPlayer* ai);
    unsigned aiSteps() const { return aiSteps_; }
    HexMap* hexMap() const { return hexMap_; }

    static constexpr uint8_t kNoPoint = 255;
    // The index under which the point at this position is kept (a point listed twice keeps its
    // later place); 255 for a position that is no point.
    uint8_t pointIndex(uint16_t position) const;
    size_t pointCount() const { return pointCount_; }

    // Nations' stances by registry index: 2 means friends; every pair starts at 0.
    static constexpr uint8_t kFriends = 2;
    void setStance(uint8_t a, uint8_t b, uint8_t stance);
    uint8_t stance(uint8_t a, uint8_t b) const;
    // The cost of passing an army's hex: the cost for the mover's own armies and its friends',
    // else 255.
    uint8_t passCostThroughArmy(uint8_t cost, uint8_t moverId, const Army* army) const;

    // What the campaign tells the AI; until the AI's turn logic uses them, each is counted.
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
    void onArmyPlaced(Army* army, const std::vector<uint16_t>& hexes);
    void onCityOwnerChanged(City* city, uint8_t oldOwnerId);
    void onArmyCreated(Army* army);
    void onArmyRemoved(Army* army);
    void onArmyChanged(Army* army);
    void onArmyUnitsChanged(Army* army);
    const HookCalls& hookCalls() const { return hooks_; }

private:
    // Index of a pair in the triangular tables; -1 when the tables do not hold it.
    long pairIndex(uint8_t a, uint8_t b) const;

    uint8_t tablePlayers_ = 0;
    std::vector<float> attitudes_;
    std::vector<int> relations_;
    bool setupDone_ = false;

    uint8_t readyMask_ = 0;
    bool worldIdle_ = false;
    HexMap* hexMap_ = nullptr;
    CampaignRules* rules_ = nullptr;
    MapScroller* scroller_ = nullptr;
    std::map<uint16_t, uint8_t> pointIndexes_;
    size_t pointCount_ = 0;
    std::array<std::array<uint8_t, 16>, 16> stances_{};
    HookCalls hooks_;
    AITurnSink* turnSink_ = nullptr;
    unsigned aiSteps_ = 0;
    unsigned relationInits_ = 0;
};
