// The one way a game quantity (gold, population, turns) is multiplied by a single-precision factor.
#pragma once
#include <cstdint>

// The exact product of the quantity and the factor's single-precision value, truncated toward zero
// (100 x 0.7f gives 69); 0 for a negative product. A 32-bit quantity times a float fits a double
// exactly, so no rounding happens before the truncation.
inline uint32_t truncatedProduct(uint32_t quantity, float factor)
{
    const double product = double(quantity) * double(factor);
    if (!(product > 0))
        return 0;
    return product >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(product);
}

// A rate of upkeep times the difficulty's factor, formed first in single precision.
inline float rateTimesFactor(float rate, float factor) { return float(rate * factor); }
