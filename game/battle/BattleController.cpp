// The battle's flow without its screen.
#include "game/battle/BattleController.h"

#include "game/battle/ArmyBattleUnits.h"
#include "game/battle/AutoResolve.h"
#include "game/battle/BattleInfoPanels.h"
#include "game/battle/BattleRandom.h"
#include "game/battle/TacticalAI.h"
#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/world/Army.h"

#include <algorithm>
#include <array>

namespace {

// Indexed by entry, then exit edge. The table is symmetric, so a river's direction does not
// matter: 0 to 2 and 2 to 0 both give piece 3. Equal or neighbouring edges have no piece and give
// 0.
constexpr int kRiverPieces[6][6] = {
    {0, 0, 3, 6, 8, 0}, {0, 0, 0, 7, 5, 2}, {3, 0, 0, 0, 1, 0},
    {6, 7, 0, 0, 0, 4}, {8, 5, 1, 0, 0, 0}, {0, 2, 0, 4, 0, 0},
};

}  // namespace

// Settles the sides before the board is built from them. When army is not human and there is no
// hot seat, otherArmy becomes the first army, computerSide is 0 and the first army takes side 1.
BattleController::BattleController(Army* army, Army* otherArmy, std::unique_ptr<BattleGroundCreator> creator_,
                                   bool hotSeat_, bool armyIsHuman)
    : hotSeat(hotSeat_), secondDeploymentDone(!hotSeat_), creator(std::move(creator_))
{
    if (armyIsHuman) {
        firstArmy = army;
        secondArmy = otherArmy;
        computerSide = 1;
    } else {
        firstArmy = otherArmy;
        secondArmy = army;
        computerSide = 0;
    }
    // Overrides the choice above but not the order of the armies: in hot seat the first army
    // starts on side 1 either way.
    if (hotSeat)
        computerSide = 0;
    currentSide = uint8_t(!computerSide);
    firstArmySide = currentSide;
    board_ = std::make_unique<BattleBoard>(computerSide, hotSeat);
    // Only stored here and run by startBattle, so a caller can replace it until then. Hot seat
    // gets no AI.
    aiFactory = [](BattleController& c) -> std::unique_ptr<IBattleAI> {
        return c.hotSeat ? nullptr : std::make_unique<TacticalAI>(c, c.computerSide);
    };
    // A computer nation may attack during its campaign turn: the human deploys all the same.
    GameStateStack::instance()->lockInput(false);
}

BattleController::~BattleController()
{
    // Units on the board belong to it; those never placed are freed with their owners here.
    for (auto& unit : owned)
        if (unit) {
            auto& units = board_->allUnits();
            if (std::find(units.begin(), units.end(), unit.get()) != units.end())
                (void)unit.release();
        }
    owned.clear();
}

int BattleController::riverPiece(int entry, int exit)
{
    // Out-of-range edges give the same 0 as a pair without a piece.
    if (entry < 0 || entry > 5 || exit < 0 || exit > 5)
        return 0;
    return kRiverPieces[entry][exit];
}

void BattleController::setHexTerrain(int row, int column, int terrain, int blocked)
{
    BattleHex* h = hex(row, column);
    if (!h)
        return;
    h->impassable = blocked ? 1 : 0;
    // Painting terrain wipes a river set earlier on the hex, so setHexEdge has to come after
    // setHexTerrain for the same hex.
    h->hasEdge = 0;
    h->edgePiece = 0;
    h->terrain = terrain;
    // A bridge piece takes no tile frame and adds nothing to paintedFrames, so that list can be
    // shorter than the number of calls.
    if (terrain != kBridgePiece) {
        h->tileFrame = ArmySpriteProvider::terrainTileFrame(unsigned(terrain), alternativeTiles);
        paintedFrames.push_back(h->tileFrame);
    }
}

void BattleController::setHexEdge(int row, int column, int entry, int exit, int bridge)
{
    BattleHex* h = hex(row, column);
    if (!h)
        return;
    const int piece = riverPiece(entry, exit);
    h->setEdge(uint16_t(piece));
    // The bridge flag changes only the terrain code; the river piece and its frame are chosen the
    // same way.
    h->terrain = bridge ? kTerrainBridge : kTerrainRiver;
    h->edgeFrame = ArmySpriteProvider::edgePieceFrame(unsigned(piece), alternativeTiles);
    paintedFrames.push_back(h->edgeFrame);
}

// Terrain 1 turns the alternative tiles off and any other value turns them on. It affects only
// frames picked afterwards, so it belongs before the painting calls.
void BattleController::setVariant(int terrain)
{
    alternativeTiles = terrain != 1;
}

void BattleController::enter()
{
    std::vector<std::unique_ptr<BattleUnit>> first;
    std::vector<std::unique_ptr<BattleUnit>> second;
    // An absent army leaves its list empty, and the battle is still set up.
    if (firstArmy) {
        first = createBattleUnits(*firstArmy);
        reportFielded(*firstArmy, first);
    }
    if (secondArmy) {
        second = createBattleUnits(*secondArmy);
        reportFielded(*secondArmy, second);
    }
    enter(std::move(first), std::move(second));
}

void BattleController::enter(std::vector<std::unique_ptr<BattleUnit>> first,
                             std::vector<std::unique_ptr<BattleUnit>> second)
{
    // The terrain panel's tab shows a tile of terrain 0.
    ArmySpriteProvider::terrainTileFrame(0, alternativeTiles);
    // The creator paints by calling back into setVariant, setHexTerrain and setHexEdge.
    if (creator)
        creator->create(this);
    board_->setCursor(0, 0);
    // The zones skip impassable hexes, so they can be marked only after the ground is painted.
    markDeploymentZones();
    for (auto& unit : first) {
        // The side is set before the pictures are attached and the units deployed, as both depend
        // on it. The lists keep plain pointers while owned holds the units.
        unit->side = uint8_t(!computerSide);
        firstUnits.push_back(unit.get());
        owned.push_back(std::move(unit));
    }
    for (auto& unit : second) {
        unit->side = computerSide;
        // The second army stays hidden and unplaced until endDeployment.
        unit->setHidden(true);
        secondUnits.push_back(unit.get());
        owned.push_back(std::move(unit));
    }
    // The pictures follow the sides, whichever army came first: side 1 (the left-hand zone) from
    // side A's atlas, side 0 from side B's, facing left.
    if (ArmySpriteProvider* provider = board_->spriteProvider())
        for (auto& unit : owned)
            unit->attachSprite(provider->createUnitSprite(unsigned(unit->unitType), unit->side == 1),
                               provider->createBanner(unit->side == 1));
    deployRandomly(firstUnits, uint8_t(!computerSide));
    // Drawn after the deployment from the same random source, so the number of earlier draws
    // influences the track. An even draw gives 3, an odd one 2.
    musicTrack = BattleRandom::draw() % 2 == 0 ? 3 : 2;
    state = Deployment;
}

void BattleController::markDeploymentZones()
{
    // Right-hand zone from the right edge leftwards, then the left-hand one from the left edge;
    // each takes 12 passable hexes, or what the board has.
    int marked = 0;
    for (int k = 0; k < 8 && marked < kZoneHexes; ++k)
        for (int r = 0; r < BattleBoard::kRows && marked < kZoneHexes; ++r) {
            // Odd rows start one column lower: k = 0 takes column 7 in even rows and 6 in odd
            // ones. Columns that do not exist give a null hex and are passed over.
            BattleHex* h = hex(r, ((r & 1) ? 6 : 7) - k);
            if (h && !h->impassable && !h->inZone) {
                h->setZone(1, 1);
                ++marked;
            }
        }
    // The count restarts for the second zone, while the inZone test keeps it from taking hexes of
    // the first.
    marked = 0;
    for (int c = 0; c < 8 && marked < kZoneHexes; ++c)
        for (int r = 0; r < BattleBoard::kRows && marked < kZoneHexes; ++r) {
            BattleHex* h = hex(r, c);
            if (h && !h->impassable && !h->inZone) {
                h->setZone(1, 0);
                ++marked;
            }
        }
}

// Units already on the board are left alone, so a later call places further ones. An empty list
// makes wanted 0, and the modulo below is not reached.
bool BattleController::deployRandomly(std::vector<BattleUnit*>& units, uint8_t side)
{
    const size_t wanted = std::min<size_t>(units.size(), 6);
    bool allPlaced = true;
    for (size_t placed = 0; placed < wanted; ++placed) {
        BattleUnit* unit = nullptr;
        // Up to 64 random picks look for an unplaced unit; then the first unplaced one in the list
        // is taken, so bad luck cannot stall the loop.
        for (int tries = 0; tries < 64 && !unit; ++tries) {
            BattleUnit* candidate = units[BattleRandom::draw() % units.size()];
            if (!candidate->hex)
                unit = candidate;
        }
        if (!unit)
            for (BattleUnit* candidate : units)
                if (!candidate->hex) {
                    unit = candidate;
                    break;
                }
        if (!unit)
            break;
        // One unit without a hex ends the whole deployment; those after it are not tried.
        if (!board_->placeUnitRandomly(*unit, side)) {
            allPlaced = false;
            break;
        }
    }
    board_->setCursor(0, side == 1 ? 0 : 7);
    return allPlaced;
}

// Runs once against the computer and twice in hot seat, where the first call passes the board to
// the second player and the second starts the battle.
void BattleController::endDeployment()
{
    for (BattleUnit* unit : firstUnits)
        unit->setHidden(true);
    for (BattleUnit* unit : secondUnits)
        unit->setHidden(false);
    // In the second hot seat call the second army has already been deployed; another run could add
    // more units from an army of over six.
    if (!(hotSeat && secondDeploymentDone))
        deployRandomly(secondUnits, computerSide);
    currentSide = uint8_t(!currentSide);
    if (!hotSeat || secondDeploymentDone) {
        startBattle();
        return;
    }
    secondDeploymentDone = true;
    // The board's turn and mover keep their own copies of the computer's side, so all three change
    // together, as in switchTurn.
    computerSide = uint8_t(!currentSide);
    board_->turn().setComputerSide(computerSide);
    board_->mover().computerSide = computerSide;
    board_->setCursor(0, currentSide == 1 ? 0 : 7);
}

void BattleController::startBattle()
{
    board_->clearSelection(true);
    board_->clearHighlights();
    board_->clearZones();
    // The requested switch flips the side once more. Against the computer on side 1, currentSide
    // goes from 0 to 1 in endDeployment, to 0 here and to 1 in switchTurn.
    currentSide = uint8_t(!currentSide);
    board_->requestAllDone();
    for (BattleUnit* unit : firstUnits)
        unit->setHidden(false);
    state = HumanPlays;
    if (!ai_ && aiFactory)
        ai_ = aiFactory(*this);
}

void BattleController::switchTurn()
{
    ++turnSwitches;
    currentSide = uint8_t(!currentSide);
    // In hot seat computerSide is always the side not playing, so the AI branch below is not
    // entered; with aiPlaysBothSides it is always the side playing.
    if (hotSeat || aiPlaysBothSides) {
        computerSide = aiPlaysBothSides ? currentSide : uint8_t(!currentSide);
        board_->turn().setComputerSide(computerSide);
        board_->mover().computerSide = computerSide;
    }
    board_->beginTurn(currentSide);
    if (currentSide == computerSide) {
        state = HumanPlays;
        if (ai_) {
            // The state changes first: an AI with nothing to do ends its turn from beginTurn.
            state = ComputerPlays;
            ai_->beginTurn();
        }
    } else {
        state = HumanPlays;
    }
}

// Only files the request; update() makes the switch once the board reports all done.
void BattleController::endTurn()
{
    board_->requestAllDone();
}

void BattleController::aiEndsTurn()
{
    // The state changes first so that update() does not step the AI again while the request is
    // pending.
    state = HumanPlays;
    board_->requestAllDone();
}

void BattleController::update()
{
    board_->update(currentSide);
    // Once the battle is over, neither the AI nor the turns advance, though the board is still
    // updated.
    if (board_->turn().battleOver())
        return;
    if (state == ComputerPlays && ai_)
        ai_->step();
    if (board_->turn().allDone()) {
        // The request is taken before the switch. An AI that ends its turn inside beginTurn files
        // a new one, which would be lost if it were taken afterwards.
        board_->turn().takeAllDone();
        switchTurn();
    }
}

int BattleController::majorityTerrain() const
{
    std::array<int, 16> counts{};
    for (int r = 0; r < BattleBoard::kRows; ++r)
        for (int c = 0; c < BattleBoard::rowSize(r); ++c) {
            const int t = board_->hexAt(r, c)->battleTerrain();
            // Codes outside 0 to 15 are not counted. If none counts, the result is 0.
            if (t >= 0 && t < int(counts.size()))
                ++counts[size_t(t)];
        }
    int best = 0;
    for (int t = 1; t < int(counts.size()); ++t)
        if (counts[size_t(t)] > counts[size_t(best)])
            best = t;
    return best;
}

void BattleController::autoResolve()
{
    std::vector<BattleUnit*> units[2];
    std::vector<UnitLite*> dead[2];
    // List 0 holds the units of the turn's first side, the one autoResolveBattle is told to
    // favour.
    for (BattleUnit* unit : board_->allUnits())
        units[unit->side == board_->turn().firstSide() ? 0 : 1].push_back(unit);
    autoResolveBattle(nullptr, nullptr, &units[0], &units[1], 0,
                      kBaseHitChance + 14 + difficultyBonus(currentDifficulty()), majorityTerrain(), 6, true);
    // Every unit's men changed at once: the panels show them afresh, not what they kept.
    if (BattleInfoPanels* panels = board_->infoPanels())
        panels->exchangeEnded();
    board_->turn().askForBattleEnd();
}

int BattleController::ownerOfSide(uint8_t side) const
{
    // Compared with firstArmySide and not computerSide, which changes every turn in hot seat.
    const Army* army = side == firstArmySide ? firstArmy : secondArmy;
    return army ? army->owner() : 55;
}

void BattleController::writeResults()
{
    board_->writeResults(firstArmy, secondArmy);
}
