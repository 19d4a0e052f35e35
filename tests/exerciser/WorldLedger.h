// The exerciser's account of the world: units and treasuries changed only by the rules' reports, no army held outside the world at its moments, and saves that load back into the same world.
#pragma once
#include "game/world/WorldReport.h"
#include "tests/exerciser/BattleBook.h"
#include "tests/exerciser/GoldBook.h"
#include "tests/exerciser/MenBook.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>


// Listens to the world's reports. After each frame, check() compares each nation's units and
// gold with the last frame's and the changes the rules reported since; a difference, an army
// held outside the world at a turn's end, a save or the campaign's leaving, or a loaded save
// whose world differs from the one saved there is the broken invariant it returns (empty when
// every invariant held).
class WorldLedger : public WorldReport {
public:
    WorldLedger();
    ~WorldLedger() override;
    WorldLedger(const WorldLedger&) = delete;
    WorldLedger& operator=(const WorldLedger&) = delete;

    void onUnitMade(const UnitLite& unit) override
    {
        alive_.insert(&unit);
        menBook_.onUnitMade(unit);
    }
    void onUnitDeleted(const UnitLite& unit) override
    {
        alive_.erase(&unit);
        menBook_.onUnitDeleted(unit);
    }
    void onUnitsChanged(int tribeKey, int count, Units why) override;
    void onGoldChanged(int tribeKey, uint16_t from, uint16_t to, Gold why) override;
    void onDeal(const DealFacts& facts) override;
    void onBattleDecided(const Army* first, const Army* second, const std::vector<Fallen>& units) override
    {
        battleBook_.onDecided(first, second, units);
        menBook_.onBattleDecided(units);
    }
    void onMenChanged(const MenFacts& facts) override;
    void onBattleFielded(const Army* army, const std::vector<Fallen>& units) override
    {
        menBook_.onBattleFielded(army, units);
    }
    void onMoment(Moment moment, uint8_t slot) override;
    void onBattleFought() override;
    void onSaveLoaded(uint8_t slot) override
    {
        loadedSlot_ = slot;
        goldBook_.forget();
    }

    // After a frame. campaign: a campaign's world stands (its map screen is on the stack);
    // editing: a screen holds units in working copies (they are counted when it closes, against
    // the count when it opened and the reports since); whole:
    // nothing may hold units outside the world (no map mode holds an army, or another screen is
    // over the map: the map was left).
    std::string check(bool campaign, bool editing, bool whole);

    // Each nation's real units (real types with men) among the units alive, by owner.
    std::map<int, int> unitsAlive() const;
    // A hash of the world's records: players and treasuries, cities, armies and their units.
    static uint64_t worldHash();

    // The player whose turn it is (a save is written as that player's), or -1.
    void setCurrentPlayer(std::function<int()> current) { currentPlayer_ = std::move(current); }
    // What the screens show, added to a fault found in the middle of a frame.
    void setContext(std::function<std::string()> context) { context_ = std::move(context); }

    int turnsEnded() const { return turns_; }
    const GoldBook& goldBook() const { return goldBook_; }
    const MenBook& menBook() const { return menBook_; }
    int battlesChecked() const { return battleBook_.checked(); }
    int battles() const { return battles_; }
    int savesLoadedBack() const { return loadedBack_; }
    // Saves loaded back and written again into the same bytes.
    int savesResavedSame() const { return resavedSame_; }
    // Saves written so far, and the slot of the last one (-1 before the first).
    int savesWritten() const { return written_; }
    int lastSlotWritten() const { return lastWritten_; }

private:
    // Forgets the counts; the next campaign frame takes the world as it stands.
    void reset();
    // The world as a save holds it, the player whose turn it is first.
    std::vector<std::string> pictureWithTurn() const;
    // The real units alive outside every army and garrison of the world, as a text ("" for none).
    std::string unitsOutsideWorld() const;

    std::unordered_set<const UnitLite*> alive_;
    bool counted_ = false;
    std::map<int, int> units_;
    std::map<int, int> unitChanges_;
    std::map<int, uint16_t> gold_;
    std::map<int, int> goldChanges_;
    std::string fault_;
    std::function<std::string()> context_;
    std::map<uint8_t, std::vector<std::string>> savedPictures_;
    // The bytes of each slot file as written, and by which player.
    std::map<uint8_t, std::pair<int, std::vector<uint8_t>>> savedBytes_;
    std::function<int()> currentPlayer_;
    GoldBook goldBook_;
    BattleBook battleBook_;
    MenBook menBook_;
    int loadedSlot_ = -1;
    int turns_ = 0;
    int battles_ = 0;
    int loadedBack_ = 0;
    int resavedSame_ = 0;
    int written_ = 0;
    int lastWritten_ = -1;
};
