// What a run reached: frames per screen and map mode, the cards and menus shown, the orders given, the battles, saves, placings, hand-overs and verdicts, and each rule's reports, for the last line and the table of --coverage.
#pragma once
#include "game/world/WorldReport.h"

#include <cstdint>
#include <map>
#include <string>

class IGameState;

// Looks at the screens once a frame and listens to the rules' reports, which it passes on, each
// one, to the listener that was there before it (the ledger): it counts, it checks nothing.
class Coverage : public WorldReport {
public:
    Coverage();
    ~Coverage() override;
    Coverage(const Coverage&) = delete;
    Coverage& operator=(const Coverage&) = delete;

    void onUnitMade(const UnitLite& unit) override;
    void onUnitDeleted(const UnitLite& unit) override;
    void onUnitsChanged(int tribeKey, int count, Units why) override;
    void onGoldChanged(int tribeKey, uint16_t from, uint16_t to, Gold why) override;
    void onMoment(Moment moment, uint8_t slot) override;
    void onBattleFought() override;
    void onSaveLoaded(uint8_t slot) override;
    void onDeal(const DealFacts& facts) override
    {
        if (next_)
            next_->onDeal(facts);
    }
    void onBattleDecided(const Army* first, const Army* second, const std::vector<Fallen>& units) override
    {
        if (next_)
            next_->onBattleDecided(first, second, units);
    }
    void onMenChanged(const MenFacts& facts) override
    {
        ++reports_[facts.why == Men::Refilled ? "men: refilled" : "men: bankrupt turn"];
        if (next_)
            next_->onMenChanged(facts);
    }
    void onBattleFielded(const Army* army, const std::vector<Fallen>& units) override
    {
        ++reports_["men: fielded in a battle"];
        if (next_)
            next_->onBattleFielded(army, units);
    }

    // After each frame: the screen on top, a card or a menu come up, a battle begun, a placing
    // ended, a turn handed to the other player at the machine.
    void lookAtFrame();

    // An order the player's intent gave (a click with a purpose), by name.
    void order(const std::string& name) { ++orders_[name]; }
    // The way the player's intent is ending a placing now (a hex, a menu button, the minimap, a
    // key): the placing's end is counted under it when the mode goes.
    void endingPlacingBy(const std::string& way) { placingWay_ = way; }
    // The Save menu's row the intent chose: a save written to that slot next is the menu's.
    void savingFromTheMenu(uint8_t slot) { menuSlot_ = slot; }

    // The last save written was the Save menu's.
    bool lastSaveFromMenu() const { return lastFromMenu_; }
    const std::map<std::string, uint64_t>& screens() const { return screens_; }
    int turnsEnded() const;
    int campaignBattles() const { return campaignBattles_; }
    // Of the campaign battles, those between the two humans at the machine.
    int hotSeatBattles() const { return hotSeatBattles_; }
    int singleBattles() const { return singleBattles_; }
    int menuSavesLoadedBack() const { return menuSavesLoadedBack_; }
    int placingsEndedByMenu() const;
    int campaignsWon() const { return won_; }
    int campaignsLost() const { return lost_; }
    // The name of the screen on top with the map's mode, as the frames are counted.
    static std::string topName();

    // Of a list of things the run must reach, separated by commas (kGoals), those it has not, in
    // the same form ("" for none; an unknown name is never reached).
    std::string notReached(const std::string& list) const;
    // The things a run may be asked to reach, separated by commas.
    static constexpr const char* kGoals = "turn,campaign-battle,hotseat-battle,menu-save-loaded-back,placing-by-menu";
    // Every name of the list is one of kGoals.
    static bool knownGoals(const std::string& list);

    // The table: one line a thing counted, "what: count".
    void printTable() const;

private:
    std::string cardKey() const;

    WorldReport* next_ = nullptr;
    std::map<std::string, uint64_t> screens_;
    std::map<std::string, int> cards_;
    std::map<std::string, int> menus_;
    std::map<std::string, int> orders_;
    std::map<std::string, int> reports_;
    std::map<std::string, int> placings_;
    const void* lastCard_ = nullptr;
    const void* lastMenu_ = nullptr;
    const IGameState* lastBattle_ = nullptr;
    bool placing_ = false;
    std::string placingWay_;
    int menuSlot_ = -1;
    bool lastFromMenu_ = false;
    std::map<uint8_t, bool> slotFromMenu_;
    const void* lastTurnPlayer_ = nullptr;
    const void* lastHuman_ = nullptr;
    int campaignBattles_ = 0;
    int hotSeatBattles_ = 0;
    int singleBattles_ = 0;
    int menuSaves_ = 0;
    int menuSavesLoadedBack_ = 0;
    int handOvers_ = 0;
    int spyMissions_ = 0;
    int won_ = 0;
    int lost_ = 0;
};
