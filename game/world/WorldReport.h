// What the world's rules report as they change a nation's units, their men or its gold, and the moments the world must be whole.
#pragma once
#include <cstdint>
#include <vector>

class Army;
class City;
struct UnitLite;

// The rules tell the one listener (none in the game: the reports go nowhere) each unit made or
// deleted, each change of a treasury with the rule that made it, each change of a unit's men
// outside a battle and the men it takes into one, and the moments every unit must stand in the
// world (a turn ended, a save written, the campaign left). A checker of the world listens: a unit,
// a man or a piece of gold that changes without its rule's report is a fault.
class WorldReport {
public:
    // Why a nation's units came or went.
    enum class Units : uint8_t {
        Recruited,         // a city's recruit finished
        BattleLoss,        // a unit died in a battle (by hand or by Auto-resolve)
        Disbanded,         // the player dismissed it
        GarrisonCaptured,  // the garrison of a city taken
        Scenario,          // a campaign's script made or emptied a garrison or an army
    };
    // Why a treasury changed.
    enum class Gold : uint8_t {
        Income,    // a turn's income less its upkeep, a refund, tribute received
        Spending,  // a building, a unit, a spy, tribute paid
        Cap,       // gold above the treasury's cap cut away
        Bankrupt,  // an empty treasury's turn
        Scenario,  // a campaign's script
        Loaded,    // a campaign or a save read, or the campaign gone
    };
    // What a treasury is about to change for, told by the rule before it touches the treasury: a
    // checker prices it itself from the rules' tables and the world as it stands.
    enum class Deal : uint8_t {
        Recruit,           // city, what = unit type: a recruit paid for (a repeat's next one too)
        Build,             // city, what = building kind: a new building paid for
        Upgrade,           // city, what = building kind, level = the level it rises to
        Cancel,            // city: its task cancelled, the refund to the tribe
        Demolish,          // city, what = kind, level: the player's demolition of a building
        ComputerDemolish,  // city, what = kind, level: one level of a computer's demolition refunded
        Spy,               // tribe, what = mission (0 one city, 1 all cities, 2 one army, 3 all armies)
        TributePaid,       // tribe, amount: the tribute the player chose, paid
        TributeReceived,   // tribe, amount: the same tribute received
        ComputerTribute,   // tribe (the receiver), amount: a computer's tribute (it pays nothing)
        CityIncome,        // city: a computer's city's income at its turn
        TurnBegins,        // tribe: a human nation's cities begin their turn (no gold moves)
        TurnNet,           // tribe: that turn's income less upkeep, or the bankruptcy
        MapGold,           // tribe, amount: a campaign map's opening treasury
    };
    struct DealFacts {
        Deal deal;
        int tribeKey = 0;
        const City* city = nullptr;
        int what = 0;
        int level = 0;
        int amount = 0;
    };
    // One unit of an army and its men in a battle: what the battle left it (0: dead), or what it
    // takes into the battle.
    struct Fallen {
        const UnitLite* unit;
        int men;
    };

    // Why a unit's men changed outside a battle.
    enum class Men : uint8_t {
        Refilled,  // every unit of the army brought to a full unit's men (a reinforce, a computer's
                   // army resting, a garrison at its city's turn)
        Bankrupt,  // an empty treasury's turn: each unit with more than one man loses one
    };
    // What a rule did to the men of one army's units: the men it gave them (negative: took), summed.
    struct MenFacts {
        Men why;
        const Army* army = nullptr;
        int added = 0;
    };

    // When every unit must be in the world: no army held outside it (by a mode that places one).
    enum class Moment : uint8_t { TurnEnded, SaveWritten, CampaignLeft };

    virtual ~WorldReport() = default;
    // A unit object was made (copies too) or is being deleted.
    virtual void onUnitMade(const UnitLite& /*unit*/) {}
    virtual void onUnitDeleted(const UnitLite& /*unit*/) {}
    // The rule says that count of the nation's units come (positive) or go (negative).
    virtual void onUnitsChanged(int /*tribeKey*/, int /*count*/, Units /*why*/) {}
    // The tribe's treasury went from one value to another.
    virtual void onGoldChanged(int /*tribeKey*/, uint16_t /*from*/, uint16_t /*to*/, Gold /*why*/) {}
    // One of the moments above; slot: the save slot written (else 255).
    virtual void onMoment(Moment /*moment*/, uint8_t /*slot*/) {}
    // Why gold is about to move (see Deal).
    virtual void onDeal(const DealFacts& /*facts*/) {}
    // A battle decided its outcome for these armies' units, before the outcome is written to them.
    virtual void onBattleDecided(const Army* /*first*/, const Army* /*second*/, const std::vector<Fallen>& /*units*/) {}
    // A battle's outcome was applied to the armies (by hand or by Auto-resolve).
    virtual void onBattleFought() {}
    // A rule changed the men of an army's units, after it did (see MenFacts).
    virtual void onMenChanged(const MenFacts& /*facts*/) {}
    // The men each unit of the army takes into a battle (a garrison's above its own), by the
    // battle's build of its units; men: what the unit starts the battle with.
    virtual void onBattleFielded(const Army* /*army*/, const std::vector<Fallen>& /*units*/) {}
    // A saved game was loaded into the world from the slot.
    virtual void onSaveLoaded(uint8_t /*slot*/) {}

    // The listener, or null.
    static WorldReport* current() { return current_; }
    static void setCurrent(WorldReport* report) { current_ = report; }

    // Shorthands for the rules: nothing without a listener.
    static void unitsChanged(int tribeKey, int count, Units why)
    {
        if (current_ && count != 0)
            current_->onUnitsChanged(tribeKey, count, why);
    }
    static void goldChanged(int tribeKey, uint16_t from, uint16_t to, Gold why)
    {
        if (current_ && from != to)
            current_->onGoldChanged(tribeKey, from, to, why);
    }
    static void deal(const DealFacts& facts)
    {
        if (current_)
            current_->onDeal(facts);
    }
    static void battleDecided(const Army* first, const Army* second, const std::vector<Fallen>& units)
    {
        if (current_)
            current_->onBattleDecided(first, second, units);
    }
    static void menChanged(const MenFacts& facts)
    {
        if (current_)
            current_->onMenChanged(facts);
    }
    static void battleFielded(const Army* army, const std::vector<Fallen>& units)
    {
        if (current_)
            current_->onBattleFielded(army, units);
    }
    static bool listening() { return current_ != nullptr; }
    static void moment(Moment moment, uint8_t slot = 255)
    {
        if (current_)
            current_->onMoment(moment, slot);
    }
    static void battleFought()
    {
        if (current_)
            current_->onBattleFought();
    }
    static void saveLoaded(uint8_t slot)
    {
        if (current_)
            current_->onSaveLoaded(slot);
    }

private:
    static inline WorldReport* current_ = nullptr;
};
