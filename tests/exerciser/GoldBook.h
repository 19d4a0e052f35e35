// The exerciser's model of the treasuries: each deal a rule tells is priced from the rule tables and the world, and each change of a treasury must be the one its deal comes to.
#pragma once
#include "game/world/WorldReport.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>

// Listens beside the world ledger. A deal (a recruit, a building, a refund, a spy, a tribute, a
// turn's income) queues the change the exerciser works out for it from the tables and the
// treasury as it stands; the next change of that treasury must be exactly that. A change with no
// deal for it, a deal whose change never comes and a change of another amount are faults.
class GoldBook {
public:
    void onDeal(const WorldReport::DealFacts& facts);
    void onGoldChanged(int tribeKey, uint16_t from, uint16_t to, WorldReport::Gold why);
    // A frame's end: the first fault found since the last (empty when none).
    std::string endFrame();
    // The world was read anew or left: nothing is owed.
    void forget();
    // The tribe's turn this frame left it bankrupt, by the exerciser's own reckoning.
    bool judgedBankrupt(int tribeKey) const { return bankrupt_.count(tribeKey) != 0; }
    // Deals whose change was seen, by kind, for the coverage.
    const std::map<std::string, int>& dealsChecked() const { return checked_; }

private:
    struct Expected {
        int tribeKey;
        int from;
        int to;
        std::string what;
    };
    struct TurnStart {
        uint32_t income = 0;
        uint32_t buildings = 0;
        uint32_t garrisons = 0;
        // What the status bar showed as the turn's change of the treasury.
        int forecast = 0;
    };
    // Queues the change from the tribe's treasury as it will stand to `to`.
    void expect(int tribeKey, int to, const std::string& what);
    // The tribe's treasury as it stands once every change queued for it has been made.
    int treasury(int tribeKey) const;
    int cap(int tribeKey) const;
    void fault(const std::string& text);

    std::deque<Expected> expected_;
    std::map<int, TurnStart> turns_;
    std::map<std::string, int> checked_;
    std::set<int> bankrupt_;
    std::string fault_;
};
