// Orders of the campaign map that take more than one frame, and the queue that runs them one at a
// time and tells the strategic AI when the world has gone quiet.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class Army;
class CampaignMapScreen;
class HexMap;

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
    void push(std::unique_ptr<CampaignAction> action) { actions_.push_back(std::move(action)); }
    void pump();
    void clear() { actions_.clear(); }
    bool empty() const { return actions_.empty(); }
    size_t size() const { return actions_.size(); }
    const CampaignAction* at(size_t i) const { return actions_[i].get(); }
    // An end-of-turn action is waiting.
    bool holdsEndOfTurn() const;

private:
    std::deque<std::unique_ptr<CampaignAction>> actions_;
};

// An army order holds the army by pointer but acts only while the armies manager still lists it:
// an order whose army has gone (beaten, merged, captured) is dropped.
bool isRegisteredArmy(const Army* army);

class EndTurnAction : public CampaignAction {
public:
    explicit EndTurnAction(CampaignMapScreen& screen) : screen_(screen) {}
    bool endsTurn() const override { return true; }
    bool execute() override;

private:
    CampaignMapScreen& screen_;
};

// Writes the current slot and the settings with the current player as the saving one.
class AutoSaveAction : public CampaignAction {
public:
    explicit AutoSaveAction(CampaignMapScreen& screen) : screen_(screen) {}
    bool execute() override;

private:
    CampaignMapScreen& screen_;
};

class MoveArmyAction : public CampaignAction {
public:
    MoveArmyAction(HexMap& map, Army* army, std::vector<uint16_t> path)
        : map_(map), army_(army), path_(std::move(path))
    {
    }
    bool execute() override;
    // The map has no moving army any more.
    bool isFinished() override;

private:
    HexMap& map_;
    Army* army_;
    std::vector<uint16_t> path_;
};
