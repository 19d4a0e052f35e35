// The flow of one battle without its screen: sides, the painted battleground, deployment zones and
// deployment, the turns of the two sides, automatic resolution and the write-back. The battle
// screen owns one and adds what is drawn and heard.
#pragma once
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleGroundGenerator.h"

#include <functional>
#include <memory>
#include <vector>

class Army;

// The tactical AI as the battle sees it: started at its side's turn, stepped once per update, and
// resumed by the board when the animation of one of its actions has ended.
class IBattleAI : public IResumableAI {
public:
    virtual void step() = 0;
};

class BattleController : public ICanvas {
public:
    enum State { Deployment = 0, HumanPlays = 1, ComputerPlays = 2, Leaving = 4 };
    static constexpr int kZoneHexes = 12;
    static constexpr uint16_t kBridgePiece = 667;

    // The human army goes first: when army's owner is not human the other army is first.
    // computerSide is 1 when army is human, else 0; hot seat forces 0.
    BattleController(Army* army, Army* otherArmy, std::unique_ptr<BattleGroundCreator> creator, bool hotSeat,
                     bool armyIsHuman);
    ~BattleController() override;
    BattleController(const BattleController&) = delete;
    BattleController& operator=(const BattleController&) = delete;

    // The river piece (0 to 8) of an entry and an exit edge; 0 above 5.
    static int riverPiece(int entry, int exit);
    void setHexTerrain(int row, int column, int terrain, int blocked) override;
    void setHexEdge(int row, int column, int entry, int exit, int bridge) override;
    void setVariant(int terrain) override;

    // The battle's first frame, in the order of its draws: the terrain panel's tile, the generator
    // and the tiles and river pieces it paints, the zones, the first army's battle units deployed
    // at random, the music. Units come from the armies, or are given (tests, the single battle's
    // preview); the controller owns them until they stand on the board. On a board with a sprite
    // provider each unit gets its picture: side 1's from side A's atlas, side 0's from side B's.
    void enter();
    void enter(std::vector<std::unique_ptr<BattleUnit>> first, std::vector<std::unique_ptr<BattleUnit>> second);
    void markDeploymentZones();
    // Deploys at most six units of the list on the side's zone; false when one found no hex.
    bool deployRandomly(std::vector<BattleUnit*>& units, uint8_t side);
    void endDeployment();
    void startBattle();
    void switchTurn();
    void endTurn();
    void aiEndsTurn();
    // Per frame: the board, the AI's step, the turn switch.
    void update();
    // The rest of the battle in list mode: the computer's side (firstSide) favoured at 74 + bonus.
    void autoResolve();
    // The battle terrain most hexes have, ties to the lower code.
    int majorityTerrain() const;
    // Dead units leave their armies, survivors go back with at most 10 men.
    void writeResults();

    using AIFactory = std::function<std::unique_ptr<IBattleAI>(BattleController&)>;
    // Makes the AI when the battle starts; when empty, the process-wide one below (the tactical
    // AI registers itself there); with neither, the computer's side waits in HumanPlays.
    AIFactory aiFactory;
    static AIFactory& defaultAIFactory();
    // Turn switches so far (the screen shows its turn notice after each).
    int turnSwitches = 0;

    BattleBoard& board() { return *board_; }
    const BattleBoard& board() const { return *board_; }
    State state = Deployment;
    uint8_t currentSide = 0;
    uint8_t computerSide = 0;
    bool hotSeat = false;
    bool secondDeploymentDone = true;
    Army* firstArmy = nullptr;
    Army* secondArmy = nullptr;
    std::vector<BattleUnit*> firstUnits;
    std::vector<BattleUnit*> secondUnits;
    IBattleAI* ai() const { return ai_.get(); }
    // The tribe key of the army on the side (side 1 is the left-hand zone's, side A's pictures);
    // 55 without an army.
    int ownerOfSide(uint8_t side) const;
    // The music track the battle chose (2 or 3).
    int musicTrack = 0;
    bool alternativeTiles = true;
    // Frames chosen by the tile and edge draws while painting, row by row (the screen makes its
    // sprites from the same draws).
    std::vector<uint16_t> paintedFrames;

private:
    BattleHex* hex(int row, int column) const { return board_->hexAt(row, column); }
    std::unique_ptr<BattleGroundCreator> creator;
    // The first army's side, kept while hot seat swaps the computer's side.
    uint8_t firstArmySide = 1;
    std::unique_ptr<BattleBoard> board_;
    std::unique_ptr<IBattleAI> ai_;
    std::vector<std::unique_ptr<BattleUnit>> owned;
};
