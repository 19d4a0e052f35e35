// The campaign map's screen modes around the sub-screens: placing a new army, the attack road,
// a city's management, merging, peeking at and splitting armies. A mode whose screen cannot be
// opened goes back to the default mode.
#pragma once
#include "game/campaign/CampaignMapScreenMode.h"
#include "game/campaign/CampaignServices.h"
#include "game/battle/BattleGroundGenerator.h"
#include "game/data/Tribes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Army;
class BattleGroundCreator;
class CampaignMapScreen;
class CampaignMapScreenController;
class City;
class IGameState;

// The interface through which the city screen leaves its request.
class CityAction {
public:
    virtual ~CityAction() = default;
    virtual void clearCloseRequest() = 0;
    virtual void requestViewGarrison() = 0;
    virtual void requestClose() = 0;
    virtual void setCity(City* city) = 0;
    virtual void requestRaiseArmy() = 0;
};

// A new army leaves a city or an army and is put on a free neighbour of the origin; any other
// press sends its units back.
class ArmyPositioningMode : public CampaignMapScreenMode {
public:
    ArmyPositioningMode(CampaignMapScreen& screen, const CampaignServices& services);
    ~ArmyPositioningMode() override;
    void setArmy(HexMap* map, std::unique_ptr<Army> army, uint16_t origin);
    void enter() override;
    void nodeHover(HexNode* node) override;
    bool capturesClicks() const override { return true; }
    // Acts on a left press this frame: a candidate hex gets the army, anything else cancels.
    void pointerHover(float x, float y) override;
    // A press at a node (the pointer's, or given by a test).
    void pressAt(HexNode* node);
    void cancel() override;
    const std::vector<HexNode*>& candidates() const { return candidates_; }
    // The last positioning ended without a placement.
    bool wasCancelled() const { return cancelled_; }
    const Army* army() const { return army_.get(); }

private:
    void finish(bool spendAction);

    CampaignMapScreen& screen_;
    CampaignServices services_;
    HexMap* map_ = nullptr;
    std::unique_ptr<Army> army_;
    uint16_t origin_ = 0;
    // The receiving army's movement before the split or raise, given back on a cancel.
    uint8_t receiverMovement_ = 0;
    std::vector<HexNode*> candidates_;
    bool cancelled_ = false;
};

class AttackMode : public CampaignMapScreenMode {
public:
    // A battle resolved without the board favours no side: side 0 at chance 0 (each unit its own).
    static constexpr int kNoFavouredSide = 0;
    // The automatic resolution and the battle screen's maker; an empty one is the game's own.
    struct BattleHooks {
        std::function<void(Army* attacker, Army* defender, int favouredSide, int favouredChance, unsigned terrain)>
            resolve;
        std::function<IGameState*(Army* first, Army* second, std::unique_ptr<BattleGroundCreator> creator,
                                  bool hotSeat)>
            makeScreen;
    };
    static void setBattleHooks(BattleHooks hooks);

    AttackMode(CampaignMapScreenController& controller, CampaignMapScreen& screen, const CampaignServices& services)
        : controller_(controller), screen_(screen), services_(services)
    {
    }
    void setBattle(Army* attacker, Army* defender, HexNode* node);
    // A human attacker confirms first (AttackNation naming the defender); computers fight at once.
    void enter() override;
    // Two computer nations: resolved at once. Otherwise the battle screen is pushed (the
    // computer's army first when the human attacks); without a battleground for the hex the
    // battle is resolved at once favouring no side.
    void startBattle();
    // Capture of an emptied garrison's city, removal of emptied armies, the default mode, the
    // elimination test.
    void onReturn() override;
    void cancel() override;
    const Army* attacker() const { return attacker_; }

private:
    static BattleHooks& battleHooks();
    void resolve(int favouredSide, int favouredChance);
    void clear();
    void openBattle(std::unique_ptr<BattleGroundCreator> creator);

    CampaignMapScreenController& controller_;
    CampaignMapScreen& screen_;
    CampaignServices services_;
    // The ground of the battle a war begun by the attack waits for: it opens once the war's card
    // is read.
    std::unique_ptr<BattleGroundCreator> pendingCreator_;
    Army* attacker_ = nullptr;
    Army* defender_ = nullptr;
    HexNode* node_ = nullptr;
    GameData::TribeKey attackerKey_{GameData::kNoTribe};
    GameData::TribeKey defenderKey_{GameData::kNoTribe};
};

class CityManagementMode : public CampaignMapScreenMode, public CityAction {
public:
    CityManagementMode(CampaignMapScreenController& controller, CampaignMapScreen& screen,
                       const CampaignServices& services)
        : controller_(controller), screen_(screen), services_(services)
    {
    }
    void setCityMode(City* city, uint8_t viewOnly);
    void enter() override;
    // Acts on the city screen's request: raise an army, view or manage the garrison, or close.
    void onReturn() override;
    void cancel() override;
    void clearCloseRequest() override { close_ = false; }
    void requestViewGarrison() override { viewGarrison_ = true; }
    void requestClose() override { close_ = true; }
    void setCity(City* city) override { city_ = city; }
    void requestRaiseArmy() override { raiseArmy_ = true; }
    City* city() const { return city_; }

private:
    void resetRequests();

    CampaignMapScreenController& controller_;
    CampaignMapScreen& screen_;
    CampaignServices services_;
    City* city_ = nullptr;
    uint8_t viewOnly_ = 0;
    bool close_ = true;
    bool viewGarrison_ = false;
    bool raiseArmy_ = false;
};

class MergeArmiesMode : public CampaignMapScreenMode {
public:
    MergeArmiesMode(CampaignMapScreenController& controller, const CampaignServices& services)
        : controller_(controller), services_(services)
    {
    }
    void setArmies(Army* first, Army* second, uint8_t garrison);
    void enter() override;
    // Emptied field armies leave the map (a garrison never does); the default mode.
    void onReturn() override;
    void cancel() override;

private:
    CampaignMapScreenController& controller_;
    CampaignServices services_;
    Army* first_ = nullptr;
    Army* second_ = nullptr;
    uint8_t garrison_ = 0;
};

class PeekArmiesMode : public CampaignMapScreenMode {
public:
    PeekArmiesMode(CampaignMapScreenController& controller, const CampaignServices& services)
        : controller_(controller), services_(services)
    {
    }
    void setArmy(Army* army, uint8_t fromCity);
    void enter() override;
    void onReturn() override;
    void cancel() override;

private:
    CampaignMapScreenController& controller_;
    CampaignServices services_;
    Army* army_ = nullptr;
    uint8_t fromCity_ = 0;
};

class SplitArmiesMode : public CampaignMapScreenMode {
public:
    SplitArmiesMode(CampaignMapScreenController& controller, const CampaignServices& services);
    ~SplitArmiesMode() override;
    // The source and a fresh empty army of the owner's nation to receive the split units.
    void setArmies(Army* source, int ownerKey, uint8_t fromCity);
    void enter() override;
    // Units moved out: the new army is positioned; none from a city with automatic management:
    // the city again; otherwise the default mode.
    void onReturn() override;
    void cancel() override;
    Army* newArmy() const { return newArmy_.get(); }

private:
    void finish(bool placed, bool cancelledAtOnce);

    CampaignMapScreenController& controller_;
    CampaignServices services_;
    Army* source_ = nullptr;
    std::unique_ptr<Army> newArmy_;
    uint8_t fromCity_ = 0;
};
