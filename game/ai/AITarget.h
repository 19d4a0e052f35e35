// What a computer player sends its armies against: enemy armies, cities and strategic points to defend, their per-player registries and the proposals that pair armies with them.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class AIPlayer;
class Army;
class ArmyCommands;
class City;
class GameModeSettings;
class HexMap;
class PlayersManager;

// The army's cached strength; a field army whose cache is 0 is measured first.
float armyStrength(Army& army);

// Who is to turn an assigned army into an order on the map.
struct OrderRequest {
    AIPlayer& player;
    ArmyCommands& commands;
    HexMap& map;
    Army& army;
};

class AITarget {
public:
    static constexpr uint8_t kNoOwner = 255;

    AITarget();
    virtual ~AITarget() = default;
    AITarget(const AITarget&) = delete;
    AITarget& operator=(const AITarget&) = delete;

    // One more army: its strength joins the assigned strength.
    virtual void assign(Army& army);
    // The army leaves its group and gives its strength back.
    void unassign(Army& army);
    // Assigned / (assigned + required); 0 when both are 0. A negative requirement (a point whose
    // defenders outweigh its threat) gives a score outside 0..1.
    float score() const;
    // The relative gain of score with x more strength, 100 from a score of 0; the target is left
    // as it was.
    float scoreGain(float x);
    // Always in a sandbox game, else a score above the satisfied mark.
    bool isSatisfied(const GameModeSettings& settings) const;
    // The order that takes the army toward the target: a move, an attack, or a move with a pending
    // order for the player. False when the army has no way there; true with no order when it
    // cannot leave its hex this turn.
    virtual bool orderArmy(const OrderRequest& request);
    // Nothing assigned any more (the count stays); the requirement measured again.
    virtual void reset();
    virtual void recomputeStrength() {}
    virtual bool isDefendPoint() const { return false; }
    virtual bool isArmy() const { return false; }
    virtual bool isCity() const { return false; }
    virtual Army* targetObject() const { return nullptr; }
    virtual uint8_t ownerPlayer() const { return kNoOwner; }

    float requiredStrength() const { return required_; }
    float assignedStrength() const { return assigned_; }
    uint16_t assignedCount() const { return count_; }
    // Creation order, which orders proposals between targets.
    uint64_t serial() const { return serial_; }

protected:
    // The order toward hex: a city target joins an own army on its way and attacks anything else
    // there; the other kinds join own armies and cities and attack foreign ones.
    bool orderToward(const OrderRequest& request, uint16_t hex, bool cityRules);

    float required_ = 0.0f;
    float assigned_ = 0.0f;
    uint16_t count_ = 0;

private:
    uint64_t serial_;
};

class ArmyTarget : public AITarget {
public:
    explicit ArmyTarget(Army& army);
    // The assigned army's group link points at the target army.
    void assign(Army& army) override;
    bool orderArmy(const OrderRequest& request) override;
    void reset() override;
    void recomputeStrength() override;
    bool isArmy() const override { return true; }
    Army* targetObject() const override { return army_; }
    uint8_t ownerPlayer() const override;
    Army& army() const { return *army_; }

private:
    Army* army_;
};

class CityTarget : public AITarget {
public:
    explicit CityTarget(City& city);
    // The assigned army joins a group as its last member.
    void assign(Army& army) override;
    bool orderArmy(const OrderRequest& request) override;
    void reset() override;
    void recomputeStrength() override;
    bool isCity() const override { return true; }
    uint8_t ownerPlayer() const override;
    City& city() const { return *city_; }

private:
    City* city_;
};

class DefendPointTarget : public AITarget {
public:
    explicit DefendPointTarget(uint16_t position);
    void assign(Army& army) override;
    bool orderArmy(const OrderRequest& request) override;
    void reset() override;
    void recomputeStrength() override;
    bool isDefendPoint() const override { return true; }
    uint8_t ownerPlayer() const override;
    uint16_t position() const { return position_; }

private:
    uint16_t position_;
};

// An army paired with a target, with the planning's score for the pair.
struct TargetProposal {
    TargetProposal(Army* army, AITarget* target, float score) : army(army), target(target), score(score) {}
    Army* army;
    AITarget* target;
    float score;
};
// By army creation order, then target creation order.
struct ProposalByArmyThenTarget {
    bool operator()(const TargetProposal& a, const TargetProposal& b) const;
};
// Larger score first.
struct ProposalByScore {
    bool operator()(const TargetProposal& a, const TargetProposal& b) const { return a.score > b.score; }
};

// The registries: one map per player id and kind, keyed by army creation order, city index and
// point position. They own their targets. Ids not below the size at sizing time find nothing.
void initTargetRegistries(const PlayersManager& players);
void releaseTargetRegistries();
bool targetRegistriesReady();
size_t targetRegistrySize();
ArmyTarget* findOrCreateArmyTarget(Army& army, uint8_t playerId);
CityTarget* findOrCreateCityTarget(City& city, uint8_t playerId);
DefendPointTarget* findOrCreateDefendPointTarget(uint16_t position, uint8_t playerId);
// Looks only; null when the player holds no target for it.
ArmyTarget* findArmyTarget(const Army& army, uint8_t playerId);
CityTarget* findCityTarget(const City& city, uint8_t playerId);
// Takes the target out of the player's registry and deletes it.
void deleteArmyTarget(const Army& army, uint8_t playerId);
void deleteCityTarget(const City& city, uint8_t playerId);
// Every computer player's targets, army then city then point registry, in key order.
void resetAllTargets(const PlayersManager& players);
void recomputeAllTargets(const PlayersManager& players);
void deleteAllArmyTargets();
void deleteAllCityTargets();
void deleteAllDefendPointTargets();
// How many targets the player holds of all kinds.
size_t targetCount(uint8_t playerId);
