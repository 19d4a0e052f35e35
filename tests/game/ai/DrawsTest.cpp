// The AI's random bag and jitter, and the shared evaluation functions: smoothing, the war limit and the stronger player.
#include "AIFixture.h"

#include "game/ai/Evaluation.h"
#include "game/ai/RandomBag.h"

#include <algorithm>

using namespace AITest;

namespace {

// Advances the generator until its next draw mod n is v.
void steerNextDraw(uint32_t n, uint32_t v)
{
    // Peeking leaves the generator where it is, so when the loop ends the wanted draw is still the
    // next one to be taken.
    while (peekDraws(1)[0] % n != v)
        Kestra::GameRandom::next();
}

// Entries are cumulative upper bounds, inclusive: with 10, 40, 80 and 100, draws 0 to 10 pick
// index 0 and 11 to 40 pick index 1. Hence entries must be pushed in rising order.
TEST(RandomBag, PicksTheFirstEntryNotBelowTheDraw)
{
    Kestra::GameRandom::setState(77, 1, 99, 2);
    RandomBag bag(4);
    for (uint8_t entry : {10, 40, 80, 100})
        EXPECT_TRUE(bag.push(entry));
    EXPECT_FALSE(bag.push(100));  // beyond the capacity
    const std::pair<uint32_t, uint8_t> cases[] = {{0, 0}, {10, 0}, {11, 1}, {40, 1}, {41, 2}, {80, 2}, {81, 3}, {99, 3}};
    for (auto [v, index] : cases) {
        steerNextDraw(100, v);
        EXPECT_EQ(bag.pick(), index) << "v " << v;
    }
    // An empty bag still takes its draw, which keeps later draws in step; its 0 looks the same as
    // a pick of the first entry.
    RandomBag empty(0);
    const RandomState before = RandomState::now();
    EXPECT_EQ(empty.pick(), 0);
    EXPECT_EQ(drawsSince(before), 1);
}

TEST(RandomBag, JitterMovesByWholeHundredthsWithinTheWidthAndClamps)
{
    Kestra::GameRandom::setState(3, 4, 5, 6);
    float low = 1.0f, high = 0.0f;
    for (int i = 0; i < 400; ++i) {
        // A width of 0.2 gives 41 equally spaced steps: q = 0 adds 0.20, q = 20 adds nothing, q =
        // 40 takes off 0.20.
        const uint32_t q = peekDraws(1)[0] % 41;
        const float value = jitter(0.35f, 0.2f);
        EXPECT_FLOAT_EQ(value, float(0.35 + (20.0 - q) / 100.0));
        low = std::min(low, value);
        high = std::max(high, value);
    }
    EXPECT_FLOAT_EQ(low, 0.15f);
    EXPECT_FLOAT_EQ(high, 0.55f);
    steerNextDraw(41, 0);  // +0.20
    EXPECT_EQ(jitter(0.95f, 0.2f), 1.0f);
    steerNextDraw(41, 40);  // -0.20
    EXPECT_EQ(jitter(0.1f, 0.2f), 0.0f);
    // A width of 0 leaves the value alone but still costs one draw per call, and the clamp still
    // applies.
    const RandomState before = RandomState::now();
    EXPECT_EQ(jitter(0.42f, 0.0f), 0.42f);
    EXPECT_EQ(jitter(1.5f, 0.0f), 1.0f);
    EXPECT_EQ(drawsSince(before), 2);
}

class Evaluation : public AIFixture {};

TEST_F(Evaluation, SmoothingWarLimitAndStrongerPlayer)
{
    // One pass computes 3t² - 2t³: 0.25 gives 0.1875 - 0.03125 = 0.15625. 0.5 maps to itself, so
    // three passes keep it; a count of zero or less returns the input.
    EXPECT_EQ(smoothstepN(0.5f, 3), 0.5f);
    EXPECT_FLOAT_EQ(smoothstepN(0.25f, 1), 0.15625f);
    EXPECT_EQ(smoothstepN(0.3f, 0), 0.3f);
    EXPECT_EQ(smoothstepN(0.3f, -2), 0.3f);

    struct Case {
        int difficulty, turn, limit;
    };
    // Turns sit on both sides of a step, such as 7 and 8 on hard.
    for (Case c : {Case{0, 8, 0}, {0, 9, 1}, {0, 29, 2}, {1, 4, 0}, {1, 5, 1}, {2, 0, 0}, {2, 1, 0}, {2, 2, 1}, {2, 7, 1},
                   {2, 8, 2}, {7, 0, 16}}) {
        EXPECT_EQ(warLimit(Difficulty(c.difficulty), c.turn), c.limit) << "difficulty " << c.difficulty << " turn " << c.turn;
    }
    // A partial "params.cfg" leaves ratings of 0: they count as 1.
    TuningParams::current().DIP_DIFFICULTY_RATING_HARD = 0;
    EXPECT_EQ(warLimit(Difficulty::Hard, 5), 4);  // (1 + 5 - 1 - 1) / 1

    // One city each, then a second for player 1, who wins on cities whatever the argument order.
    addNations(3);
    addCity(1, hex(5, 1));
    PlayersManager* players = PlayersManager::instance();
    Player* p0 = players->playerById(GameData::PlayerId(0));
    Player* p1 = players->playerById(GameData::PlayerId(1));
    Player* p2 = players->playerById(GameData::PlayerId(2));
    EXPECT_EQ(strongerPlayer(p0, p1), p1);
    EXPECT_EQ(strongerPlayer(p1, p0), p1);
    addArmy(2, hex(9, 2), {0});
    p2->updateArmyStrength();
    EXPECT_EQ(strongerPlayer(p0, p2), p2);  // as many cities, stronger
    EXPECT_EQ(strongerPlayer(p2, p0), p2);
    EXPECT_EQ(strongerPlayer(p0, p0), p0);  // a tie goes to the second, the same here
    // Player 0 has no army, yet the reverse ratio is a finite 1, as for a share of both strengths
    // together.
    EXPECT_EQ(strengthRatio(*p0, *p2), 0.0f);
    EXPECT_FLOAT_EQ(strengthRatio(*p2, *p0), 1.0f);
}

}  // namespace
