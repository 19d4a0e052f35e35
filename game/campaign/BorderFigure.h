// A border piece as the campaign map draws it: one mark per border side of a territory hex, in the
// owner's frame of the border atlas, attached at the piece's hex.
#pragma once
#include "game/framework/SpriteHandle.h"
#include "game/world/BorderPiece.h"
#include "game/world/Renderable.h"

#include <cstdint>
#include <memory>
#include <vector>

class BorderFigure : public Renderable {
public:
    // The piece's hex, sides and city; no sprites yet.
    explicit BorderFigure(const BorderPiece& piece);
    ~BorderFigure() override;

    uint16_t packedPosition() const { return position_; }
    uint8_t sides() const { return sides_; }
    City* city() const { return city_; }

    // One mark per set side, in side order, from the border atlas in the owner's frame.
    void createSprites();
    void releaseSprites();
    const std::vector<std::unique_ptr<SpriteHandle>>& sprites() const { return sprites_; }
    // Where the mark of a side sits from the hex's corner, in pixels.
    static void sideOffset(int side, float& dx, float& dy);

    void addToLayer(uint8_t layer) override;
    void removeFromLayer(uint8_t layer) override;
    void setScreenPosition(float x, float y) override;
    uint8_t renderOrder() const override { return 2; }

private:
    uint16_t position_;
    uint8_t sides_;
    City* city_;
    std::vector<std::unique_ptr<SpriteHandle>> sprites_;
    uint8_t layer_ = 255;
};

using BorderFigures = std::vector<std::unique_ptr<BorderFigure>>;

void createBorderSprites(BorderFigures& figures);
void releaseBorderSprites(BorderFigures& figures);
