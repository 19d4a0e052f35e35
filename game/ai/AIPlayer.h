// A computer-controlled nation: a Player with its war cooldowns, peace-offer turns, city planners and save record.
#pragma once
#include "game/ai/AIServices.h"
#include "game/ai/AITarget.h"
#include "game/ai/CityAIManager.h"
#include "game/ai/Evaluation.h"
#include "game/framework/BitRecordFields.h"
#include "game/framework/Serializable.h"
#include "game/world/Player.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

class Army;
class ArmyCommands;
class CampaignRules;
class City;
class HexMap;

class AIPlayer : public Player, public Serializable, public JointAttackPlanner {
public:
    // What the save record holds: cooldowns by registry index (the player's own entry, `ownId`,
    // is not saved), the two peace-offer turns, and one planner per city the player owns.
    static constexpr BitRecord::Field kPlannerCity{"planner's city", 5};
    struct PlannerRecord {
        uint8_t cityIndex = 0;
        CityBuildPlanner::SavedFields fields;

        template <class V, class R>
        static void describe(V& v, R& r)
        {
            v.field(kPlannerCity, r.cityIndex);
            v.field({"planner's mode", 2}, r.fields.mode);
            v.field({"reserved unit", 5, &BitRecord::upToOr<27, CityBuildPlanner::kNoUnit>}, r.fields.reservedUnit);
            v.field({"value weight", 32, &BitRecord::floatWithin<0, 1>}, r.fields.valueWeight);
            v.field({"rarity weight", 32, &BitRecord::floatWithin<0, 1>}, r.fields.rarityWeight);
            v.field({"plan category", 1}, r.fields.category);
            v.field({"plan variant", 3}, r.fields.variant);
            v.field({"plan stage", 2}, r.fields.stage);
            v.field({"planner's delay", 2}, r.fields.delay);
        }
    };
    struct Record {
        uint8_t ownId = 0;
        std::vector<uint8_t> warCooldown;
        uint16_t peaceOfferTurn[2] = {0, 0};
        std::vector<PlannerRecord> planners;

        template <class V, class R>
        static void describe(V& v, R& r)
        {
            for (size_t i = 0; i < r.warCooldown.size(); ++i)
                if (i != r.ownId)
                    v.field({"war cooldown", 4}, r.warCooldown[i]);
            v.each({"peace offer turn", 9}, r.peaceOfferTurn);
            v.parts(r.planners);
        }
    };

    // The record's length for a player owning `cityCount` cities: (cities x 84 + 85) / 8.
    static uint16_t recordSize(size_t cityCount) { return uint16_t((cityCount * 84 + 85) / 8); }
    // Reads the record of player `ownId` in a registry of `playerCount` players owning
    // `cityCount` cities; false when it is short.
    static bool decode(const uint8_t* bytes, size_t size, uint8_t ownId, uint8_t playerCount,
                       size_t cityCount, Record& record);
    // Empty when the fields do not fit the record's length for its planners.
    static std::vector<uint8_t> encode(const Record& record);
    // True when every planner names a different city that the player owns (cityOwnerIds holds
    // the owner id of every city by city index) and its fields are within their ranges.
    static bool isValid(const Record& record, uint8_t ownId, const std::vector<uint8_t>& cityOwnerIds);

    // The player works on the services it is handed: the registry that makes it, and the rest
    // of the world and the settings of that moment.
    AIPlayer(const AIServices& services, GameData::PlayerId id, GameData::TribeKey tribeKey);
    const AIServices& services() const { return services_; }

    // Null when the planners do not match the cities the player owns.
    std::vector<uint8_t> record() const override;
    bool read(std::vector<uint8_t> buffer) override;
    uint16_t saveSize() const override;

    // What the player keeps between turns besides its save record: the aggression toward every
    // player and its neighbours (by id) as its last bookkeeping found them.
    struct WorkingState {
        std::vector<float> aggression;
        std::vector<uint8_t> neighbours;
        bool operator==(const WorkingState&) const = default;
    };
    WorkingState workingState() const;
    // False, changing nothing, when a neighbour is not registered.
    bool restoreWorkingState(const WorkingState& state);

    // Sizes the per-player counters for the registry and clears the peace offers; the city
    // planners are set up for the cities the player owns.
    void initForCampaign(HexMap* map, CampaignRules* rules);
    HexMap* hexMap() const { return hexMap_; }
    CampaignRules* campaignRules() const { return rules_; }
    // The campaign's turn count (years elapsed); 0 without rules.
    uint16_t turnCount() const;

    // Turns left before this player reconsiders peace with a player; 0 for unknown ids.
    uint8_t warCooldown(uint8_t id) const { return id < warCooldown_.size() ? warCooldown_[id] : 0; }
    uint16_t peaceOfferTurn(uint8_t humanIndex) const { return humanIndex < 2 ? peaceOfferTurn_[humanIndex] : 0; }
    // The cooldown becomes 8 + a draw of 0..4 (defaults); a human's peace offer is cleared.
    void startWarCooldown(uint8_t id);
    bool cooldownOver(uint8_t id) const { return warCooldown(id) == 0; }
    // Nothing for a computer player's id.
    void clearPeaceOffer(uint8_t id);
    // A human's accepted proposal stores the offset itself, not a turn.
    void notePeaceAccepted(uint8_t id);
    bool hasPeaceOffer(uint8_t id) const;
    void setPeaceOfferTurn(uint8_t id, uint16_t turn);
    // 0 without an offer; else t + (t + own id + all cities) mod the offer offset.
    uint16_t peaceOfferDeadline(uint8_t id) const;

    // World callbacks: a new army of this player raises its strongest-army value; a removal or a
    // capture during the player's turn sends it back to planning (phase 2).
    void onArmyCreated(Army* army);
    void onArmyRemoved(Army* army);
    void onCityOwnerChanged(City* city, uint8_t previousOwnerId);

    // --- The turn, one step per idle frame: 0 start, 1 summon, 2..11 planning, 12..14 orders,
    // 15 diplomacy, 16 city building, 17 end (which hands the turn back through AIManager).
    void think();
    void advancePhase();
    void startTurn();
    void endTurn();
    uint8_t phase() const { return phase_; }
    void setPhase(uint8_t phase) { phase_ = phase; }
    bool isTurnActive() const { return turnActive_ != 0; }
    // The army to attack or join what stands on the hex once its move is played out (phase 13).
    void queuePendingOrder(Army* army, uint16_t hex);
    Army* pendingOrderArmy() const { return pendingOrderArmy_; }
    uint16_t pendingOrderHex() const { return pendingOrderHex_; }

    // --- Targets and orders.
    // The campaign map's order interface (the cities' one); null without a map screen.
    ArmyCommands* armyCommands() const;
    // Armies that have had their order this turn.
    bool isBusy(const Army* army) const;
    void markBusy(Army* army);
    size_t busyCount() const { return busyArmies_.size(); }
    // Human armies within reach of a city of a computer player, gathered at the start of the turn.
    bool isThreatArmy(const Army* army) const;
    const std::map<uint64_t, Army*>& threatArmies() const { return threatArmies_; }
    void collectThreatArmies();
    // The armies of this player that can join `attacker` against the human army or city on `target`:
    // a strong attacker within reach, found among the armies near the target with the companions
    // (strong, idle, own) in `companions`. False, with no companions, when the attacker is not
    // among them.
    bool gatherJointAttack(uint16_t target, Army* attacker, std::vector<Army*>& companions) override;
    // The armies join the queue against what stands on the hex, the strongest of them to move first.
    void queueJointAttack(const std::vector<Army*>& armies, uint16_t target) override;
    using JointAttack = std::pair<Army*, AITarget*>;
    const std::vector<JointAttack>& jointAttacks() const { return jointAttacks_; }
    // Committed (army, target) pairs waiting for their orders.
    using Assignments = std::set<TargetProposal, ProposalByArmyThenTarget>;
    const Assignments& assignments() const { return assignments_; }
    // The army is assigned to the target and the pair waits for its order.
    void commitAssignment(Army* army, AITarget* target, float score);
    // The army leaves the target and the pair is dropped.
    void dropAssignment(const TargetProposal& entry);
    // The army or the target leaves every work list of the turn.
    void forgetArmy(Army* army);
    void forgetTarget(AITarget* target);
    // What a removed army leaves behind in this player's lists and registry (also for a dead player).
    void forgetRemovedArmy(Army* army);
    // Phase 12's first duty: the last queued joint attack gets its order. False when none is queued.
    bool orderNextJointAttack();
    // Phases 12 to 14, one order a step: joint attacks, then assignments; 13 carries out the
    // pending order; 14 refills the idle armies and hands on to diplomacy.
    void manageArmyGroups();
    // Phase 12's second duty: the first assignment that is not a waiting group leader gets its
    // order (or rests to refill its men). False when no assignment is left.
    bool orderNextAssignment();
    bool groupWaitDone() const { return groupWaitDone_ != 0; }
    // The pending army joins an own army or city on the pending hex, else attacks it.
    void runPendingOrder();
    // A's units into B when all fit (with `reserve` slots of B kept free), else the strongest units
    // alternate between the two; both are busy afterwards (a garrison is never busy).
    void exchangeInto(Army* a, Army* b, uint8_t reserve);
    // Phase 14: idle armies that can still move and miss men rest to refill them.
    void refillIdleArmies();

    // --- Summoning (phase 1) and the reset of the planning lists (phase 2).
    // The human garrison (the weakest city of the potential enemies among the players) that one of
    // this player's field armies, or else one of its garrisons, can defeat: (that army, the city);
    // (null, null) when there is none.
    std::pair<Army*, City*> findStrikeTarget(const std::vector<Player*>& players);
    // The strategic point nearest to the position by its distance table; when no point is within
    // reach, campaign 28's fixed hex (11, 4), else the point nearest by path estimate. A map without
    // strategic points gives the position itself, which is no point: measure from it with
    // hexPathEstimate.
    uint16_t nearestPoint(uint16_t position) const;
    // Phase 1: every city that may raise an army (quota, a free neighbouring hex, the strike city
    // or the summoning test) sends out part of its garrison, all of it when a strike city exists.
    void summonArmies();
    // The units a city sends out of a garrison of the given size: all of it up to the minimum that
    // stays or with a strike city, else a draw from the size table; a lone city never sends one.
    struct SummoningCity {
        bool strikeCity = false;
        bool onlyCity = false;
    };
    static uint8_t summonSize(size_t garrison, SummoningCity city);
    // A new army of `count` garrison units on the hex: the weakest in duels against the others
    // first, then the strongest left taken and kept by turns. Null when none could be raised.
    Army* raiseArmy(City* city, uint16_t hex, size_t count);
    // Phase 2: the work lists emptied, assignments dropped, army groups left and every target
    // recomputed.
    void resetTurnLists();

    // --- Diplomacy.
    // Phase 3: the neighbours and the aggression toward every living player.
    void updateBookkeeping();
    // The next bookkeeping computes afresh (benchmarks).
    void forgetBookkeeping() { bookkeepingInputs_.clear(); }
    float aggressionToward(uint8_t id) const { return id < aggression_.size() ? aggression_[id] : 0.0f; }
    bool isNeighbour(uint8_t id) const;
    bool atPeaceWithNeighbours() const;
    const std::vector<Player*>& neighbours() const { return neighbours_; }
    // False only in a co-operative game for another computer player.
    bool considers(const Player& player) const;
    float peaceWillingness(uint8_t id);
    // True unless another computer player (not the excluded one) owns more cities, or as many
    // with a lower id.
    bool leadsComputerPlayers(const Player* excluded) const;
    float leadFactor() const { return leadsComputerPlayers(nullptr) ? 1.0f : 0.5f; }
    bool isStrongCityAI() const;
    // The city AI has marked a city and a planned city's garrison is full, or no Barracks stands
    // or is planned.
    bool cityAIWantsArmies() const
    {
        return cityAIManager_.hasMarkedCity() && (cityAIManager_.anyGarrisonFull() || !cityAIManager_.hasOrPlansBarracks());
    }
    // Phase 15: war on a neighbour or a chosen war; else peace offers made ready and tributes;
    // then proposals to computers at war and offers to humans.
    void conductDiplomacy();
    void readyPeaceOffers();
    void offerTributes();
    CityAIManager& cityAI() { return cityAIManager_; }
    const CityAIManager& cityAI() const { return cityAIManager_; }

private:
    // The number of cities the player owns now.
    size_t ownedCityCount() const;

    void runPhases2To11();
    // All targets deleted, nothing busy, the registries reset and the threat armies gathered again.
    void resetTargets();
    // The turn's work lists emptied.
    void clearTurnLists();

    AIServices services_;
    uint8_t phase_ = 0;
    uint8_t turnActive_ = 0;
    Army* pendingOrderArmy_ = nullptr;
    uint16_t pendingOrderHex_ = 0xFFFF;
    uint8_t groupWaitDone_ = 0;
    // Armies by creation serial.
    std::map<uint64_t, Army*> busyArmies_;
    std::map<uint64_t, Army*> threatArmies_;
    std::vector<JointAttack> jointAttacks_;
    Assignments assignments_;
    std::vector<float> aggression_;
    std::vector<Player*> neighbours_;
    // What the last bookkeeping was computed from: the step, the map and every input it reads.
    unsigned bookkeepingStep_ = 0;
    const HexMap* bookkeepingMap_ = nullptr;
    std::vector<float> bookkeepingInputs_;
    HexMap* hexMap_ = nullptr;
    CampaignRules* rules_ = nullptr;
    std::vector<uint8_t> warCooldown_;
    uint16_t peaceOfferTurn_[2] = {0, 0};
    CityAIManager cityAIManager_;

public:
    // --- Planning, phases 4 to 10: proposals gathered, sorted into candidates and committed.
    using Proposals = std::set<TargetProposal, ProposalByArmyThenTarget>;
    const Proposals& proposals() const { return proposals_; }
    const std::vector<TargetProposal>& candidates() const { return candidates_; }
    const std::vector<TargetProposal>& deferred() const { return deferred_; }
    // Ignored for a busy army; a pair already proposed keeps its first score.
    void addProposal(const TargetProposal& proposal);
    // The army takes the target; a merge with an own army links the two (or joins the army's
    // group while the group stays within 6 units) and assigns the partner back.
    void commit(const TargetProposal& proposal);
    // Phase 4: merges with own armies and attacks on armies of players this one wants war with.
    void planArmyTargets();
    // Phase 5: the best cities to take, then the marked cities of the computer players.
    void planCityTargets();
    // Proposals of the idle armies within reach that can take the city.
    void planCityTarget(City& city, bool marked);
    // Phase 6: strategic points on the land of humans it may attack.
    void planDefence();
    // Phase 8: the proposals, best score first (equal scores keep their set order).
    void collectCandidates();
    // Phase 9: every idle candidate whose target still wants armies.
    void commitOpenTargets();
    // Phase 10: the candidates that gain enough first, then the deferred rest.
    void assignArmiesByScore();

private:
    // Each army's battle units, built once while a planning phase runs and freed at its end.
    class PlanningCache;
    bool canBeCommitted(const TargetProposal& proposal) const;

    Proposals proposals_;
    std::vector<TargetProposal> candidates_;
    std::vector<TargetProposal> deferred_;
    PlanningCache* planningCache_ = nullptr;
};
