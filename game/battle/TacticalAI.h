// The tactical AI: plays one side of a battle by weighing every move, attack and shot of its units
// against the enemy's best reply, one step of its cycle per frame; and its table of hit chances.
#pragma once
#include "game/battle/BattleController.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Hexes that exactly the same units of one side can reach: by moving there (moveUnits) or by
// shooting into them (rangedUnits), as side bits.
struct TacticalNode {
    uint64_t hexMask = 0;
    uint8_t rangedUnits = 0;
    uint8_t moveUnits = 0;
    std::vector<BattleHex*> hexes;  // the mask's hexes in bit order, once filled
};

struct TacticalCandidate {
    enum Kind { Move = 0, MoveAndAttack = 1, Shoot = 2 };
    float score = 0.0f;
    uint8_t level = 0;  // moves: the destination's distance sum, 255 to stay; attacks and shots 0
    BattleUnit* unit = nullptr;
    int kind = Move;
    BattleHex* hex = nullptr;  // destination, or the shooter's own hex
    BattleUnit* target = nullptr;
};

class TacticalAI final : public IBattleAI {
public:
    static constexpr int kRolls = 16;
    static constexpr int kMaxUnitsPerSide = 6;
    static constexpr int kSteps = 9;
    static constexpr float kKillWeight = 2.5f;
    static constexpr float kNegativeRiskFactor = 0.5f;
    static constexpr float kCloserHexMargin = 0.6f;
    static constexpr float kShooterSupportBonus = 0.6f;
    // The base hit chance, whatever the difficulty, for the rough damage ahead.
    static constexpr float kRoughHitChance = 0.6f;

    // Numbers the living units of both sides (side index and bit, in list order), at most six a
    // side; endsTurn is called when the AI has given its side's last order of the turn.
    TacticalAI(BattleBoard& board, uint8_t side, std::function<void()> endsTurn);
    // Plays the controller's computer side; the controller's aiEndsTurn ends its turns.
    TacticalAI(BattleController& controller, uint8_t side);

    // At the side's turn, and from the board when the animation of an order has ended: the cycle
    // runs again, or the turn ends when the last order was given.
    void beginTurn() override;
    // One step of the cycle (nothing while waiting for an animation): 1 counts the side's units,
    // 2 to 7 estimate the exchanges ahead, 8 lists the candidates and 9 gives the best order.
    void step() override;
    int stepIndex() const { return stepIndex_; }
    bool active() const { return active_; }
    uint8_t side() const { return side_; }
    // The last order given.
    const TacticalCandidate& lastAction() const { return lastAction_; }
    float averageMen() const { return avgMen; }
    float averageNextMen() const { return avgNextMen; }
    // Every order given is appended here, one line each, when set.
    std::string* log = nullptr;

    // The partition of the 64 hex bits by the exact set of the side's living units that can move
    // or shoot into them.
    std::vector<TacticalNode> buildNodes(uint8_t side);

    // P[n][k], the chance of exactly k hits in n rolls at 60 %, built once per process on first
    // use; buildBinomialTable builds it ahead (at start-up) and does nothing the second time.
    static void buildBinomialTable();
    static float binomial(int n, int k);
    // The chance that hitValue rolls kill a unit of `men` (0 for 15 rolls).
    static float killProbability(int hitValue, int men);
    // The mean hits given that the unit survives.
    static float expectedSurvivorLosses(int hitValue, int men);
    // The mean men lost, at most all of them.
    static float expectedCappedLosses(int hitValue, int men);

private:
    struct Threat {
        float score = 0.0f;
        const BattleUnit* enemy = nullptr;  // the real unit
        bool ranged = false;
        bool substituted = false;
        uint8_t hitValue = 0;    // the enemy's on the unit
        uint8_t replyValue = 0;  // the unit's on the enemy, the same way
    };
    // A scratch copy that stands for a real unit in a look-ahead.
    struct Substitute {
        const BattleUnit* real;
        const BattleUnit* copy;
    };

    std::vector<BattleUnit*> livingUnits(uint8_t side) const;
    const TacticalNode& nodeOf(const BattleHex& hex) const;
    uint64_t moveReach(const BattleUnit& unit);
    bool canShootAt(const BattleUnit& shooter, const BattleUnit& target) const;
    float combinedScore(const BattleUnit& a, const BattleUnit& b, bool ranged, float x) const;
    Threat worstThreat(const BattleUnit& v, const TacticalNode& node, uint8_t excluded, const Substitute* sub,
                       float x);
    Threat followUpThreat(const BattleUnit& v, const TacticalNode& node, uint8_t excluded, const Substitute* sub);
    void computeRoughDamage(uint8_t opponent);
    void addMoves(BattleUnit& unit);
    void addAttacks(BattleUnit& unit);
    BattleHex* chooseMoveHex(BattleUnit& copy, const BattleUnit& unit, const TacticalNode& node);
    BattleHex* chooseAttackHex(BattleUnit& attacker, const BattleUnit& unit, const BattleUnit& target,
                               const TacticalNode& node);
    // The score of the attack or shot, with the hex it is made from; none without a usable hex.
    std::optional<float> evaluateAttack(BattleUnit& unit, BattleUnit& target, const TacticalNode& node, bool ranged,
                                        BattleHex** from);
    void chooseAndGive();
    void endTurn();
    int distance(const BattleHex& a, const BattleHex& b) const;
    float weight(const BattleUnit& unit) const;

    BattleBoard& board;
    std::function<void()> endsTurn;
    // The numbered units of each side, in the board's list order.
    std::array<std::vector<BattleUnit*>, 2> sides;
    uint8_t side_;
    std::vector<TacticalNode> nodes;
    std::array<std::array<float, kMaxUnitsPerSide>, 2> roughDamage{};
    std::array<float, 2 * kMaxUnitsPerSide> weights{};
    float avgMen = 0.0f;
    float avgNextMen = 0.0f;
    int stepIndex_ = 1;
    int actionsLeft = 0;
    std::vector<TacticalCandidate> candidates;
    bool active_ = true;
    bool turnFinished = false;
    TacticalCandidate lastAction_;
    // Steps between hexes by bit index, through every hex.
    std::array<std::array<uint8_t, BattleBoard::kHexes>, BattleBoard::kHexes> steps{};
    // Each unit's move reach (enemies beside it not marked), per cycle; index side * 6 + sideIndex.
    std::array<uint64_t, 2 * kMaxUnitsPerSide> reachCache{};
    uint16_t reachKnown = 0;
};
