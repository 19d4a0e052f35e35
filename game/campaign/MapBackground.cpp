// The campaign background's size.
#include "game/campaign/MapBackground.h"

#include <algorithm>

MapBackground::MapBackground(uint8_t columns, uint8_t rows, int displayWidth, int displayHeight)
    : width_(uint16_t(std::max(columns * 75 + 37, displayWidth) + 184)),
      height_(uint16_t(std::max(rows * 66 + 16, displayHeight)))
{
}
