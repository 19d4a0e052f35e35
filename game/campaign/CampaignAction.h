// Orders of the campaign map that take more than one frame, and the queue that runs them one at a
// time and tells the strategic AI when the world has gone quiet.
#pragma once
#include "game/world/WorldServices.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class AIManager;
class Army;
class CampaignInteractionsLogicsManager;
class CampaignMapScreen;
class CampaignTurnLoop;
class CampaignMapScreenController;
class City;
class HexMap;
class MapScroller;

class CampaignAction {
public:
    virtual ~CampaignAction() = default;
    // Polled once a frame after execute has reported the start.
    virtual bool isFinished() { return true; }
    virtual bool endsTurn() const { return false; }
    // Starts the order, or tries to: true when it has started.
    virtual bool execute() = 0;

    bool started = false;
};

// First in, first out; owns its actions. Once a frame: a non-empty queue makes the world busy;
// the front action is executed until it starts (nothing else that frame), then polled until it
// finishes and is deleted; the pop that empties the queue sets the AI's queue-drained bit.
class ActionQueue {
public:
    explicit ActionQueue(AIManager& ai) : ai_(ai) {}
    void push(std::unique_ptr<CampaignAction> action) { actions_.push_back(std::move(action)); }
    void pump();
    void clear() { actions_.clear(); }
    bool empty() const { return actions_.empty(); }
    size_t size() const { return actions_.size(); }
    const CampaignAction* at(size_t i) const { return actions_[i].get(); }
    // An end-of-turn action is waiting.
    bool holdsEndOfTurn() const;

private:
    AIManager& ai_;
    std::deque<std::unique_ptr<CampaignAction>> actions_;
};

// An army order holds the army by pointer but acts only while the armies manager still lists it:
// an order whose army has gone (beaten, merged, captured) is dropped.
bool isRegisteredArmy(const WorldServices& world, const Army* army);
class HexNode;
// The node handed over for "the selected hex": on no map, at MapPoint's default point.
constexpr uint16_t kBlankHexPosition = 0xFFFF;
HexNode& blankHexNode();
// A listed army or the garrison of a listed city.
bool isLiveArmy(const WorldServices& world, const Army* army);

class EndTurnAction : public CampaignAction {
public:
    explicit EndTurnAction(CampaignTurnLoop& turns) : turns_(turns) {}
    bool endsTurn() const override { return true; }
    bool execute() override;

private:
    CampaignTurnLoop& turns_;
};

// Writes the current slot and the settings with the current player as the saving one.
class AutoSaveAction : public CampaignAction {
public:
    explicit AutoSaveAction(CampaignTurnLoop& turns) : turns_(turns) {}
    bool execute() override;

private:
    CampaignTurnLoop& turns_;
};

class MoveArmyAction : public CampaignAction {
public:
    MoveArmyAction(const WorldServices& world, HexMap& map, Army* army, std::vector<uint16_t> path)
        : services_(world), map_(map), army_(army), path_(std::move(path))
    {
    }
    bool execute() override;
    // The map has no moving army any more.
    bool isFinished() override;

private:
    WorldServices services_;
    HexMap& map_;
    Army* army_;
    std::vector<uint16_t> path_;
};

// Two frames: the camera turns to the target, then the attack. Only a target next to the attacker
// is attacked (otherwise the attacker only loses its movement): a foreign army there is fought
// through the attack mode, a foreign city with an empty garrison is taken at once and its former
// owner's elimination tested, a garrisoned one is fought.
class AttackAction : public CampaignAction {
public:
    AttackAction(const WorldServices& world, HexMap& map, Army* attacker, uint16_t target,
                 CampaignMapScreenController& controller, MapScroller* scroller, CampaignMapScreen& screen)
        : services_(world), map_(map), attacker_(attacker), target_(target), controller_(controller),
          scroller_(scroller), screen_(screen)
    {
    }
    bool execute() override;
    uint16_t target() const { return target_; }
    const Army* attacker() const { return attacker_; }

private:
    WorldServices services_;
    HexMap& map_;
    Army* attacker_;
    uint16_t target_;
    CampaignMapScreenController& controller_;
    MapScroller* scroller_;
    bool scrolled_ = false;
    CampaignMapScreen& screen_;
};

// Through the merge screen, or direct: every unit of the source joins the target (when they all
// fit), the source leaves the map and the target's turn is over.
class MergeAction : public CampaignAction {
public:
    MergeAction(const WorldServices& world, Army* source, Army* target, uint8_t value, bool direct,
                CampaignMapScreenController& controller, HexMap& map)
        : services_(world), source_(source), target_(target), value_(value), direct_(direct), controller_(controller),
          map_(map)
    {
    }
    bool execute() override;
    bool isDirect() const { return direct_; }

private:
    WorldServices services_;
    Army* source_;
    Army* target_;
    uint8_t value_;
    bool direct_;
    CampaignMapScreenController& controller_;
    HexMap& map_;
};

// A city's garrison: viewed (peek) or managed (split).
class GoToGarrisonAction : public CampaignAction {
public:
    GoToGarrisonAction(const WorldServices& world, CampaignMapScreenController& controller, City* city, bool peek)
        : services_(world), city_(city), controller_(controller), peek_(peek)
    {
    }
    bool execute() override;
    bool isPeek() const { return peek_; }

private:
    WorldServices services_;
    City* city_;
    CampaignMapScreenController& controller_;
    bool peek_;
};

class SetCityModeAction : public CampaignAction {
public:
    SetCityModeAction(const WorldServices& world, CampaignMapScreenController& controller, City* city, uint8_t value)
        : services_(world), city_(city), controller_(controller), value_(value)
    {
    }
    bool execute() override;
    uint8_t value() const { return value_; }

private:
    WorldServices services_;
    City* city_;
    CampaignMapScreenController& controller_;
    uint8_t value_;
};

// After a move: a human chooses what the army does next on one of the hexes, or the army's
// interaction starts again where it stands.
class Wait4DecisionAction : public CampaignAction {
public:
    Wait4DecisionAction(const WorldServices& world, CampaignInteractionsLogicsManager& logics, uint16_t value,
                        std::vector<uint16_t> hexes, Army* army)
        : services_(world), logics_(logics), value_(value), hexes_(std::move(hexes)), army_(army)
    {
    }
    bool execute() override;
    const std::vector<uint16_t>& hexes() const { return hexes_; }

private:
    WorldServices services_;
    CampaignInteractionsLogicsManager& logics_;
    uint16_t value_;
    std::vector<uint16_t> hexes_;
    Army* army_;
};
