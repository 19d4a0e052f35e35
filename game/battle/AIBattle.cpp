// Battles between two tactical AIs without a screen.
#include "game/battle/AIBattle.h"

TacticalAIPair::TacticalAIPair(BattleController& controller_)
    : controller(controller_), first(controller_, 0), second(controller_, 1)
{
    // Both AIs write to the one log, so the orders of the two sides stand in the order they were
    // given. The pointers lead into this object, which therefore must stay where it was built.
    first.log = &log;
    second.log = &log;
}

void TacticalAIPair::beginTurn()
{
    // The side is looked up at each call, so the pair keeps no record of its own about whose turn
    // it is.
    side(controller.currentSide).beginTurn();
}

void TacticalAIPair::step()
{
    side(controller.currentSide).step();
}

AIBattleOutcome playAIBattle(BattleController& controller, int turnCap)
{
    constexpr int kFrameCap = 1000000;
    AIBattleOutcome outcome;
    controller.aiPlaysBothSides = true;
    controller.aiFactory = [](BattleController& c) { return std::make_unique<TacticalAIPair>(c); };
    BattleBoard& board = controller.board();
    board.clock().instant = true;
    board.setShowMoveRange(false);
    // Two calls at most, so a controller that stays in deployment cannot hold the loop here.
    for (int guard = 0; controller.state == BattleController::Deployment && guard < 2; ++guard)
        controller.endDeployment();
    for (outcome.frames = 0; outcome.frames < kFrameCap; ++outcome.frames) {
        const uint8_t sideBefore = controller.currentSide;
        controller.update();
        // Victory is tested before the turn count, so a battle won in the update that also changes
        // side is a win and not a draw.
        if (board.turn().battleOver()) {
            outcome.result = board.sideAlive(0) ? AIBattleOutcome::SideZeroWon : AIBattleOutcome::SideOneWon;
            break;
        }
        // A turn is counted when the side changes. With a cap of 100 the 101st change ends the
        // battle, and turns is set back to 100.
        if (controller.currentSide != sideBefore && ++outcome.turns > turnCap) {
            outcome.turns = turnCap;
            outcome.result = AIBattleOutcome::Draw;
            break;
        }
    }
    if (const auto* pair = dynamic_cast<const TacticalAIPair*>(controller.ai()))
        outcome.log = pair->log;
    // Appends side, men and kills: a unit of side 0 with 7 men and 2 kills reads "0:7/2 ".
    for (const BattleUnit* unit : board.allUnits())
        outcome.log += std::to_string(unit->side) + ":" + std::to_string(unit->men) + "/" +
                       std::to_string(unit->kills) + " ";
    return outcome;
}
