// What a battle board shows: hex tiles, river and bridge pieces, highlights and deployment zones,
// the hover marker, path arrows and dots, hit flashes, the result banner, and the unit pictures'
// losses, all made through the army sprite provider.
#pragma once
#include "game/battle/BattleBoard.h"

class ArmySpriteProvider;

// Owned by the battle screen beside its sprite provider and board, and made after both; attaching
// sets the board's presenter and sprite provider, and the destructor takes them off again.
class BattleSprites : public IBattlePresenter {
public:
    static constexpr uint8_t kTileLayer = 0;
    static constexpr uint8_t kBridgeLayer = 1;
    static constexpr uint8_t kMarkLayer = 2;
    static constexpr uint8_t kPathLayer = 7;
    static constexpr uint16_t kHighlightFrame = 0;
    static constexpr uint16_t kZoneFrame = 2;
    static constexpr uint16_t kArrowFrame = 3;
    static constexpr uint16_t kDotFrame = 7;
    static constexpr uint8_t kHighlightAlpha = 76;

    BattleSprites(BattleBoard& board, ArmySpriteProvider& provider);
    ~BattleSprites() override;
    BattleSprites(const BattleSprites&) = delete;
    BattleSprites& operator=(const BattleSprites&) = delete;

    // The pictures of every hex from the frames its painting drew: the tile (or the river piece
    // that replaces it), the bridge piece, the highlight and the zone mark.
    void paintHexes();
    // Once a frame: highlights and zone marks follow the hexes' flags, the hover marker the
    // cursor hex, and the provider's effects and markers step.
    void update();

    void unitDestroyed(BattleUnit& unit) override;
    void menChanged(BattleUnit& unit) override;
    void hit(BattleHex& hex, int losses) override;
    std::unique_ptr<SpriteHandle> pathMark(BattleHex& hex, bool isLast, BattleHex* from) override;
    void clearPathMarks(BattleHex& hex) override;
    void result(bool victory) override;

private:
    void releaseHexes();

    BattleBoard& board;
    ArmySpriteProvider& provider;
};
