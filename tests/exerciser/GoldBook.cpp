// The exerciser's model of the treasuries, deal by deal.
#include "tests/exerciser/GoldBook.h"

#include "game/framework/GameModeSettings.h"
#include "game/world/Army.h"
#include "game/world/Building.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "tests/exerciser/RulePrices.h"

#include <algorithm>

namespace {

using Deal = WorldReport::Deal;

// These names open the texts put together in onDeal, and kindOf later cuts those texts back to
// them, so they double as the keys of checked_. A name holding " in " or " (" would be cut short
// there.
const char* dealName(Deal deal)
{
    switch (deal) {
    case Deal::Recruit: return "a recruit";
    case Deal::Build: return "a new building";
    case Deal::Upgrade: return "an upgrade";
    case Deal::Cancel: return "a task cancelled";
    case Deal::Demolish: return "a demolition";
    case Deal::ComputerDemolish: return "a computer's demolition";
    case Deal::Spy: return "a spy mission";
    case Deal::TributePaid: return "a tribute paid";
    case Deal::TributeReceived: return "a tribute received";
    case Deal::ComputerTribute: return "a computer's tribute received";
    case Deal::CityIncome: return "a computer's city's income";
    case Deal::TurnBegins: return "a turn begun";
    case Deal::TurnNet: return "a turn's income less upkeep";
    case Deal::MapGold: return "the map's opening gold";
    }
    return "?";
}

// The kind of deal a description names: what comes before its city or its figures.
std::string kindOf(const std::string& what) { return what.substr(0, std::min(what.find(" in "), what.find(" ("))); }

bool sandbox() { return GameModeSettings::instance()->isSandboxMode(); }

// What addGold makes of a treasury: the 16-bit sum, then the cap unless told not to.
int added(int gold, int amount, int cap, bool clip = true)
{
    // The mask keeps the low 16 bits, so a sum past 65535 wraps before the cap is looked at: 60000
    // + 10000 is 70000 and becomes 4464. A negative amount subtracts the same way, 100 - 30 giving
    // 70, but one larger than the treasury wraps high, 100 - 150 giving 65486.
    const int sum = (gold + amount) & 0xFFFF;
    return clip ? std::min(sum, cap) : sum;
}

// What pay makes of it: never below nothing.
int paid(int gold, int price) { return gold >= price ? gold - price : 0; }

}  // namespace

// Where the next change of this treasury has to start from. Deals build on each other through
// this, not through the live figure alone.
int GoldBook::treasury(int tribeKey) const
{
    // Searched from the newest entry back, because the last queued change for the tribe holds the
    // figure that its earlier ones lead up to.
    for (auto it = expected_.rbegin(); it != expected_.rend(); ++it)
        if (it->tribeKey == tribeKey)
            return it->to;
    CitiesManager* cities = CitiesManager::existing();
    return cities ? cities->playerCities(tribeKey).gold : 0;
}

int GoldBook::cap(int tribeKey) const
{
    CitiesManager* cities = CitiesManager::existing();
    // With no cities manager the cap is 0, and added() with clipping then comes to 0 or less.
    return cities ? cities->playerCities(tribeKey).goldCap : 0;
}

void GoldBook::fault(const std::string& text)
{
    // Keeps the first text only. Faults that follow in the wake of it do not replace it.
    if (fault_.empty())
        fault_ = "(ii) " + text;
}

void GoldBook::expect(int tribeKey, int to, const std::string& what)
{
    const int from = treasury(tribeKey);
    // A deal that moves nothing, such as income into a treasury already at its cap, is counted at
    // once. Queued, it would wait for a change from and to the same figure, and endFrame would
    // call it uncharged. In sandbox mode nothing is queued for the same reason, whatever the
    // price.
    if (sandbox() || to == from) {
        ++checked_[kindOf(what)];
        return;
    }
    expected_.push_back({tribeKey, from, to, what});
}

// Has to be called before the treasury moves: the starting figure is read here, and onGoldChanged
// compares it with the one the change reports.
void GoldBook::onDeal(const WorldReport::DealFacts& facts)
{
    const int key = facts.tribeKey;
    // The tribe's previous deal must have been answered by onGoldChanged before its next one is
    // told. An entry still queued here means that its change did not come.
    for (const Expected& e : expected_)
        if (e.tribeKey == key) {
            fault("tribe " + std::to_string(key) + " was not charged for " + e.what + ": its treasury stayed at " +
                  std::to_string(e.from) + ", the rules' tables say " + std::to_string(e.to) + " (then came " +
                  dealName(facts.deal) + ")");
            // Drops what is queued for other tribes too, and the new deal is left unpriced. The
            // fault just noted already stands as the first.
            expected_.clear();
            return;
        }
    const City* city = facts.city;
    std::string what = dealName(facts.deal);
    // Tributes and turns can come without a city, but the cases below that price a recruit, a
    // building, a cancelled task or a city's income dereference it and need one. kindOf cuts the
    // city off again, so the counts are by kind of deal and not by city.
    if (city)
        what += " in " + city->name();
    // The loop above found nothing queued for this tribe, so this is the live treasury before the
    // deal.
    const int gold = treasury(key);
    const int top = cap(key);
    switch (facts.deal) {
    case Deal::Recruit: {
        const uint32_t price = RulePrices::recruitPrice(*city, facts.what);
        // A price above the treasury empties it and leaves no debt: 50 gold against a price of 80
        // comes to 0.
        expect(key, paid(gold, int(price)), what + " (unit type " + std::to_string(facts.what) + ", " +
                                                std::to_string(price) + " gold)");
        break;
    }
    case Deal::Build:
    case Deal::Upgrade: {
        // A new building is priced at level 0 whatever level the deal reports. An upgrade is
        // priced at the reported level.
        const int level = facts.deal == Deal::Build ? 0 : facts.level;
        const uint32_t price = RulePrices::buildingPrice(*city, facts.what, level);
        expect(key, paid(gold, int(price)),
               what + " (kind " + std::to_string(facts.what) + " level " + std::to_string(level) + ", " +
                   std::to_string(price) + " gold)");
        break;
    }
    // The refund is worked out from the city's current task, so the deal must be told while the
    // task's type, slot and turns done are still in place.
    case Deal::Cancel: {
        const City::Task& task = city->task();
        uint32_t base = 0;
        // While the recruit is still waiting, the base price stays 0 whatever the task. It also
        // stays 0 for an upgrade whose slot holds no building.
        if (!city->isRecruitWaiting()) {
            if (task.type == City::TaskUpgrade) {
                // The task was for the level after the one that stands, so a building at level 1
                // is priced as level 2.
                if (const Building* b = city->buildingInSlot(task.slot))
                    base = RulePrices::buildingPrice(*city, b->kind(), b->level() + 1);
            } else if (task.type == City::TaskBuild) {
                base = RulePrices::buildingPrice(*city, task.buildingKind, 0);
            } else if (task.type == City::TaskRecruit) {
                base = RulePrices::recruitPrice(*city, task.unitType);
            }
        }
        const uint32_t back = std::min<uint32_t>(RulePrices::refund(base, task.turnsDone), 0x7FFF);
        // With nothing to give back the treasury is left as it is, even above its cap: 500 gold
        // under a cap of 400 stays 500, where added() would cut it to 400.
        expect(key, back ? added(gold, int(back), top) : gold,
               what + " (" + std::to_string(back) + " gold back after " + std::to_string(task.turnsDone) + " turns)");
        break;
    }
    case Deal::Demolish: {
        // One payment brings in at most 0x7FFF, that is 32767; a larger refund is cut to that
        // before it is added.
        const uint32_t back = std::min<uint32_t>(RulePrices::demolitionRefund(facts.what, facts.level), 0x7FFF);
        expect(key, added(gold, int(back), top), what + " (" + std::to_string(back) + " gold back)");
        break;
    }
    case Deal::ComputerDemolish: {
        // A computer's refund comes from the building's price in this city, times 0.7, and not
        // from demolitionRefund as in the case above. The text shows the figure before the limit
        // of 32767 is applied.
        const uint32_t back = RulePrices::times(RulePrices::buildingPrice(*city, facts.what, facts.level), 0.7f);
        expect(key, added(gold, int(std::min<uint32_t>(back, 0x7FFF)), top),
               what + " (level " + std::to_string(facts.level) + ", " + std::to_string(back) + " gold back)");
        break;
    }
    case Deal::Spy: {
        const int cost = int(RulePrices::spyCost(facts.what));
        // Unlike paid(), what is left is also held to the cap: 900 gold less 100 under a cap of
        // 700 leaves 700. A cost above the treasury leaves 0.
        expect(key, gold >= cost ? std::min(gold - cost, top) : 0,
               what + " (mission " + std::to_string(facts.what) + ", " + std::to_string(cost) + " gold)");
        break;
    }
    case Deal::TributePaid:
    case Deal::TributeReceived: {
        const bool paying = facts.deal == Deal::TributePaid;
        // Paying more than the treasury holds is a fault in itself. The parts are still queued
        // below, so the changes that follow have something to be matched with.
        if (paying && facts.amount > gold)
            fault("tribe " + std::to_string(key) + " paid a tribute of " + std::to_string(facts.amount) + " with " +
                  std::to_string(gold) + " gold");
        // The treasury takes at most 32767 at a time.
        int left = facts.amount;
        // Each part becomes its own entry, and treasury(key) is asked afresh so that it starts
        // where the one before ended. Receiving 40000 with 1000 gold and a cap of 50000 queues
        // 1000 to 33767, then 33767 to 41000. An amount of 0 queues nothing.
        while (left > 0) {
            const int part = std::min(left, 32767);
            expect(key, added(treasury(key), paying ? -part : part, top),
                   what + " (" + std::to_string(facts.amount) + " gold)");
            left -= part;
        }
        break;
    }
    case Deal::ComputerTribute:
        // Here an amount above 32767 is cut and not split into parts: of 40000, only 32767 is
        // added, in a single change.
        expect(key, added(gold, std::min(facts.amount, 32767), top),
               what + " (" + std::to_string(facts.amount) + " gold)");
        break;
    case Deal::CityIncome:
        expect(key, added(gold, std::min<int>(RulePrices::cityIncome(*city), 0x7FFF), top),
               what + " (" + std::to_string(RulePrices::cityIncome(*city)) + " gold)");
        break;
    // Moves no gold. It records the income and the upkeep bases as they stand now, for TurnNet to
    // charge later even if the cities have changed by then.
    case Deal::TurnBegins: {
        TurnStart start;
        if (CitiesManager* cities = CitiesManager::existing())
            for (const City* c : cities->playerCities(key).cities) {
                // The three sums are kept to 16 bits at every step, so they wrap past 65535.
                start.income = (start.income + RulePrices::cityIncome(*c)) & 0xFFFF;
                start.buildings = (start.buildings + RulePrices::buildingUpkeepBase(*c)) & 0xFFFF;
                start.garrisons = (start.garrisons + RulePrices::armyUpkeepBase(c->garrison())) & 0xFFFF;
            }
        // The status bar's figure, as the menu works it out for the human it shows.
        PlayersManager* players = PlayersManager::existing();
        // The cast through 16 bits makes the difference signed: 100 less 160 is 65476 as unsigned
        // and -60 as the forecast. Without both managers the forecast stays 0.
        if (CitiesManager* cities = CitiesManager::existing(); cities && players)
            start.forecast = int16_t(uint16_t(cities->playerIncome(key) -
                                              players->turnExpenses(players->playerByKey(GameData::TribeKey(key)))));
        turns_[key] = start;
        // Counted here directly, since no change of the treasury will come to confirm it.
        ++checked_[what];
        break;
    }
    case Deal::TurnNet: {
        // Needs the figures TurnBegins stored for the tribe. Without them there is nothing to work
        // the charge out from, so no change is queued.
        const auto start = turns_.find(key);
        if (start == turns_.end()) {
            fault("tribe " + std::to_string(key) + "'s turn was charged without its beginning");
            break;
        }
        uint32_t armies = 0;
        PlayersManager* players = PlayersManager::existing();
        // The player's armies are summed now, at the charge, while garrisons and buildings count
        // as they were when the turn began.
        if (const Player* player = players ? players->playerByKey(GameData::TribeKey(key)) : nullptr)
            for (const Army* army : player->armies())
                armies = (armies + RulePrices::armyUpkeepBase(*army)) & 0xFFFF;
        const uint32_t upkeep = RulePrices::upkeep(start->second.buildings, armies, start->second.garrisons);
        const int net = int16_t(int32_t(start->second.income) - int32_t(upkeep));
        if (net != start->second.forecast)
            fault("the status bar forecast " + std::to_string(start->second.forecast) + " gold for tribe " +
                  std::to_string(key) + "'s turn, its rules make " + std::to_string(net) + " (income " +
                  std::to_string(start->second.income) + ", upkeep " + std::to_string(upkeep) + ")");
        ++checked_["a turn's forecast"];
        // Bankrupt when the turn brings no gain and leaves nothing: 100 gold with a net of -100 is
        // bankrupt, with -99 it is not. An empty treasury with a net of 0 counts as bankrupt too.
        const bool bankrupt = !(net > 0 || gold + net > 0);
        if (bankrupt)
            bankrupt_.insert(key);
        // A bankrupt treasury is set to 0 outright, since added() would wrap the negative sum to a
        // large figure.
        expect(key, bankrupt ? 0 : added(gold, net, top),
               what + " (income " + std::to_string(start->second.income) + ", upkeep " + std::to_string(upkeep) +
                   (bankrupt ? ", bankrupt)" : ")"));
        // One beginning serves one charge. A second charge without a new beginning is a fault.
        turns_.erase(start);
        break;
    }
    case Deal::MapGold:
        // Added without the cap, so the opening gold may stand above it.
        expect(key, added(gold, facts.amount, top, false), what);
        break;
    }
}

void GoldBook::onGoldChanged(int tribeKey, uint16_t from, uint16_t to, WorldReport::Gold why)
{
    using Gold = WorldReport::Gold;
    // A treasury set by loading or by a scenario is taken as it comes, with no deal needed for it.
    if (why == Gold::Loaded || why == Gold::Scenario)
        return;
    if (why == Gold::Cap) {
        // The cap is read as it stands now, so it must already have its new value when the cut is
        // reported. From 900 under a cap of 700 the cut must end at 700.
        if (to != std::min<int>(from, cap(tribeKey)))
            fault("tribe " + std::to_string(tribeKey) + "'s treasury went from " + std::to_string(from) + " to " +
                  std::to_string(to) + " by its cap of " + std::to_string(cap(tribeKey)));
        // A deal's change still to come starts from the cut treasury.
        for (Expected& e : expected_)
            if (e.tribeKey == tribeKey && e.from == from) {
                e.from = to;
                e.to = std::min(e.to, int(to));
                break;
            }
        return;
    }
    // Takes the tribe's oldest entry, so the parts of a split tribute are answered in the order
    // they were queued.
    const auto e = std::find_if(expected_.begin(), expected_.end(), [&](const Expected& x) { return x.tribeKey == tribeKey; });
    if (e == expected_.end()) {
        fault("tribe " + std::to_string(tribeKey) + "'s treasury went from " + std::to_string(from) + " to " +
              std::to_string(to) + " with no deal of the rules for it");
        return;
    }
    // Both ends must match. A right amount from a wrong start still shows that something else
    // moved the treasury in between.
    if (e->from != from || e->to != to) {
        fault("tribe " + std::to_string(tribeKey) + "'s treasury went from " + std::to_string(from) + " to " +
              std::to_string(to) + " for " + e->what + ", the rules' tables say from " + std::to_string(e->from) +
              " to " + std::to_string(e->to));
        expected_.clear();
        return;
    }
    // Counted only now, when the change has come and agrees, so the coverage does not include
    // deals that were merely told.
    ++checked_[kindOf(e->what)];
    expected_.erase(e);
}

std::string GoldBook::endFrame()
{
    // A deal's change must come within its own frame; whatever is still queued here was not
    // charged.
    for (const Expected& e : expected_)
        fault("tribe " + std::to_string(e.tribeKey) + " was not charged for " + e.what + ": its treasury stayed at " +
              std::to_string(e.from) + ", the rules' tables say " + std::to_string(e.to));
    expected_.clear();
    // Judgements last one frame, so judgedBankrupt has to be asked before this. The turns_ entries
    // are kept, because a turn may begin in one frame and be charged in a later one.
    bankrupt_.clear();
    return fault_;
}

// Also drops turns begun but not charged, whose figures belong to the world that was left. The
// counts in checked_ and a fault already noted stay.
void GoldBook::forget()
{
    expected_.clear();
    turns_.clear();
    bankrupt_.clear();
}
