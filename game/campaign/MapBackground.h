// The painted world picture behind the campaign map: the size of the part a campaign shows. The
// tiles themselves come with the campaign map screen.
#pragma once
#include <cstdint>

class MapBackground {
public:
    // The background of a map of so many columns and rows on a display of the given size:
    // width max(columns x 75 + 37, display width) + 184, height max(rows x 66 + 16, display height).
    MapBackground(uint8_t columns, uint8_t rows, int displayWidth = 1024, int displayHeight = 768);
    virtual ~MapBackground() = default;

    uint16_t width() const { return width_; }
    uint16_t height() const { return height_; }

private:
    uint16_t width_;
    uint16_t height_;
};
