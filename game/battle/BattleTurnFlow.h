// The battle board's turn flow: the sides, the side moving, the end of a side's turn and the end
// of the battle with its winner.
#pragma once
#include <cstdint>
#include <utility>

class IResumableAI;

// The computer's side (0 or 1; both sides are human with hotSeat), the side whose army came first
// (the first army's), the side moving, the computer action waited for, the end of a turn asked
// for and then taken, and the end of the battle once a side has fallen.
class BattleTurnFlow {
public:
    static constexpr uint8_t kNoWinner = 255;

    BattleTurnFlow(uint8_t computerSide, bool hotSeat)
        : hotSeat_(hotSeat), computerSide_(computerSide), firstSide_(computerSide)
    {
    }

    uint8_t currentSide() const { return currentSide_; }
    void setCurrentSide(uint8_t side) { currentSide_ = side; }
    bool hotSeat() const { return hotSeat_; }
    void setHotSeat(bool hotSeat) { hotSeat_ = hotSeat; }
    uint8_t computerSide() const { return computerSide_; }
    void setComputerSide(uint8_t side) { computerSide_ = side; }
    uint8_t firstSide() const { return firstSide_; }
    void setFirstSide(uint8_t side) { firstSide_ = side; }

    // The computer's action whose animation is running; it is resumed (and forgotten) when the
    // animation ends.
    IResumableAI* aiAction() const { return aiAction_; }
    void waitWith(IResumableAI* ai) { aiAction_ = ai; }
    IResumableAI* takeAIAction() { return std::exchange(aiAction_, nullptr); }

    // The side's last unit has acted: the next frame ends the turn (allDone) for the controller
    // to take.
    void requestAllDone() { allDoneRequest_ = true; }
    bool allDoneRequested() const { return allDoneRequest_; }
    bool allDone() const { return allDone_; }
    // The frame's step of a requested end of turn.
    void settleAllDone()
    {
        if (allDoneRequest_) {
            allDone_ = true;
            allDoneRequest_ = false;
        }
    }
    void takeAllDone() { allDone_ = false; }

    // Men were lost: the next frame looks whether a side has fallen.
    void askForBattleEnd() { checkBattleEnd_ = true; }
    bool battleEndCheckPending() const { return checkBattleEnd_; }
    // Asked for while the battle is not over yet.
    bool battleEndAsked() const { return checkBattleEnd_ && !battleOver_; }
    // Both sides still stand: nothing more to look at.
    void battleGoesOn() { checkBattleEnd_ = false; }
    // A side has fallen: the winner (none when both fell together) and whether the banner shows a
    // victory. Two players at one screen are shown the winner's banner, whoever moved last; only
    // when both sides fell together is it a defeat. Against the computer it is a victory only when
    // the first army's side alone has fallen.
    struct SidesStanding {
        bool firstAlive = false;
        bool otherAlive = false;
    };
    bool decideWinner(SidesStanding standing, uint8_t movingSide)
    {
        const bool firstAlive = standing.firstAlive, otherAlive = standing.otherAlive;
        winnerSide_ = firstAlive == otherAlive ? kNoWinner : firstAlive ? firstSide_ : uint8_t(!firstSide_);
        const bool movingIsFirst = movingSide == firstSide_ && hotSeat_;
        return hotSeat_ ? firstAlive != otherAlive : !firstAlive && otherAlive ? !movingIsFirst : movingIsFirst;
    }
    void endBattle()
    {
        battleOver_ = true;
        checkBattleEnd_ = false;
    }
    bool battleOver() const { return battleOver_; }
    // The side that won once the battle is over; kNoWinner while it runs or when both sides fell.
    uint8_t winnerSide() const { return winnerSide_; }
    bool victoryShown() const { return victoryShown_; }
    void setVictoryShown(bool victory) { victoryShown_ = victory; }

private:
    uint8_t currentSide_ = 0;
    bool hotSeat_;
    uint8_t computerSide_;
    uint8_t firstSide_;
    IResumableAI* aiAction_ = nullptr;
    bool allDone_ = false;
    bool allDoneRequest_ = false;
    bool checkBattleEnd_ = false;
    bool battleOver_ = false;
    bool victoryShown_ = false;
    uint8_t winnerSide_ = kNoWinner;
};
