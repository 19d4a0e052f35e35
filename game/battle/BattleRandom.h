// The battle's random draws: GameRandom (or values a test scripts in its place), and the separate
// stream that shuffles the attack order of automatic resolution.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace BattleRandom {

// The next GameRandom value; while a ScriptedDraws is alive, its next value instead (GameRandom
// again once the script is used up). Dice, targets, the generator and deployment draw here.
uint32_t draw();

}  // namespace BattleRandom

// For tests: the battle's draws return these values in order while the object lives.
class ScriptedDraws {
public:
    explicit ScriptedDraws(std::vector<uint32_t> values);
    ~ScriptedDraws();
    ScriptedDraws(const ScriptedDraws&) = delete;
    ScriptedDraws& operator=(const ScriptedDraws&) = delete;
    // Values handed out so far (scripted ones only).
    size_t used() const { return next_; }
    uint32_t take();
    bool exhausted() const { return next_ >= values_.size(); }

private:
    std::vector<uint32_t> values_;
    size_t next_ = 0;
    ScriptedDraws* previous_;
};

// The shuffle stream of automatic resolution: GameRandom's step as an instance of its own, so that
// shuffling never moves the shared stream. One shared stream is seeded at start-up beside
// GameRandom; tests seed it as they like.
class ShuffleRandom {
public:
    // The same seeding rule as GameRandom's: s1 = t * 1776 + 15539, s2 = s1 * 1776 + 15539.
    void seed(uint32_t time);
    uint32_t next();
    // The four words (value and carry of each half), to be kept and put back as they were.
    std::array<uint16_t, 4> state() const { return {words[0], words[1], words[2], words[3]}; }
    void setState(const std::array<uint16_t, 4>& state);
    static ShuffleRandom& shared();

private:
    uint16_t words[4] = {0, 0, 0, 0};
};
