// The tactical AI's hit-probability table.
#include "game/battle/TacticalAI.h"

void TacticalAI::buildBinomialTable()
{
    const float p = 0.6f;
    const float q = 0.39999998f;
    const float threshold = 0.001f;
    for (int n = 0; n < kRolls; ++n) {
        float ways = 1.0f;  // C(n, k), kept exact in float for n below 16
        for (int k = 0; k < kRolls; ++k) {
            float value = 0.0f;
            if (k <= n) {
                if (k > 0)
                    ways = ways * float(n - k + 1) / float(k);
                float hits = 1.0f;
                for (int i = 0; i < k; ++i)
                    hits *= p;
                float misses = 1.0f;
                for (int i = 0; i < n - k; ++i)
                    misses *= q;
                value = ways * hits * misses;
                if (value <= threshold)
                    value = 0.0f;
            }
            table[std::size_t(n)][std::size_t(k)] = value;
        }
    }
}
