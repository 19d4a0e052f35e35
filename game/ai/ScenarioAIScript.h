// Hand-made adjustments of the computer players per campaign: the grace period before they attack and the opening attitudes between chosen nations.
#pragma once
#include <cstdint>

class ScenarioAIScript {
public:
    static constexpr int kQBabylon = 28;

    // Built on first use with a seed drawn from the game's generator.
    static ScenarioAIScript& instance();
    // A new campaign draws a new seed (next value mod 3517), so grace periods do not depend on
    // what ran before in the same program.
    void reseed();
    uint32_t seed() const { return seed_; }
    void setSeed(uint32_t seed) { seed_ = seed; }

    // The grace period: always in campaign 28; else while the turn count is below
    // ((id + campaign) x seed) mod 5 + DIP_TURNS_WITHOUT_ATTACK of the difficulty.
    bool forbidsAttack(uint8_t playerId, uint16_t turnCount) const;
    // The opening attitudes of campaigns 0 and 3, after the random opening relations.
    void scriptRelations();
    // A signed magnitude m gives |m| + (draw mod (101 - |m|)) with m's sign.
    static int drawAttitude(int magnitude);
    // Nothing below the least difficulty, or when a key names no player.
    void setAttitudeRandom(int keyA, int keyB, int magnitude, int leastDifficulty);
    // Every human toward the key's nation, a value drawn for each; above 80 lowered by 20, below -90
    // raised by 15.
    void setHumanAttitudes(int key, int magnitude, int leastDifficulty);

private:
    ScenarioAIScript();
    uint32_t seed_ = 0;
};
