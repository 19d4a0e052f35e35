// The tactical AI of the battles; so far its table of hit probabilities, built once at start-up.
#pragma once
#include <array>
#include <cstddef>

// The AI that plays a side of a battle comes with the battles.
class TacticalAI {
public:
    static constexpr int kRolls = 16;

    // Fills P[n][k], the probability of exactly k hits in n rolls at the board's base chance of
    // 60 %, for n and k from 0 to 15: C(n, k) * p^k * q^(n - k) in single precision (p = 0.6f,
    // q = 0.39999998f), the powers formed by repeated multiplication; values not above 0.001f are
    // 0, and so is every entry with k > n.
    static void buildBinomialTable();
    static float binomial(int n, int k) { return table[std::size_t(n)][std::size_t(k)]; }

private:
    static inline std::array<std::array<float, kRolls>, kRolls> table{};
};
