// What a battle board shows: hex tiles, river and bridge pieces, highlights and deployment zones,
// the hover marker, path arrows and dots, hit flashes, the result banner, and the unit pictures'
// losses, all made through the army sprite provider.
#pragma once
#include "game/battle/BattleServices.h"
#include "game/battle/BattleBoard.h"
#include "game/data/Tribes.h"

class ArmySpriteProvider;

// Owned by the battle screen beside its sprite provider and board, and made after both; attaching
// sets the board's presenter and sprite provider, and the destructor takes them off again.
class BattleSprites : public IBattlePresenter {
public:
    static constexpr uint8_t kTileLayer = 0;
    static constexpr uint8_t kBridgeLayer = 1;
    static constexpr uint8_t kMarkLayer = 2;
    static constexpr uint8_t kSideOneLayer = 4;
    static constexpr uint8_t kSideZeroLayer = 5;
    static constexpr uint8_t kPathLayer = 7;
    static constexpr uint16_t kHighlightFrame = 0;
    static constexpr uint16_t kZoneFrame = 2;
    static constexpr uint16_t kArrowFrame = 3;
    static constexpr uint16_t kDotFrame = 7;
    static constexpr uint16_t kMissileFrame = 0;
    static constexpr float kMissileScale = 0.7f;
    static constexpr uint8_t kHighlightAlpha = 76;

    BattleSprites(const BattleServices& services, BattleBoard& board, ArmySpriteProvider& provider);
    ~BattleSprites() override;
    BattleSprites(const BattleSprites&) = delete;
    BattleSprites& operator=(const BattleSprites&) = delete;

    // The zones' owners by tribe key: the right-hand zone's (side 0) and the left-hand one's
    // (side 1); their marks take the owners' colours at the next painting. 55: untinted.
    void setZoneOwners(int rightOwner, int leftOwner)
    {
        zoneOwners[1] = rightOwner;
        zoneOwners[0] = leftOwner;
    }
    // The pictures of every hex from the frames its painting drew: the tile (or the river piece
    // that replaces it), the bridge piece, the highlight and the zone mark.
    void paintHexes();
    // Once a frame: highlights and zone marks follow the hexes' flags, the hover marker the
    // cursor hex, the missile's picture its flight (on layer 7 only while it flies), and the
    // provider's effects and markers step.
    void update();

    void unitDestroyed(BattleUnit& unit) override;
    void menChanged(BattleUnit& unit) override;
    void hit(BattleHex& hex, int losses) override;
    std::unique_ptr<SpriteHandle> pathMark(BattleHex& hex, bool isLast, BattleHex* from) override;
    void clearPathMarks(BattleHex& hex) override;
    void result(bool victory) override;

    // The missile's picture, centred on the flight's point and turned along it.
    SpriteHandle* missile() const { return missile_.get(); }
    bool missileShown() const { return missileShown_; }

private:
    // The shared appearances of the board's layers: the hex and bridge atlases' own, the marks at
    // 60 % opacity, each side's army atlas (side A's pictures are side 1's), the path atlas.
    void shareLayerAppearances();
    void releaseHexes();
    void updateMissile();

    BattleServices services_;
    BattleBoard& board;
    ArmySpriteProvider& provider;
    std::unique_ptr<SpriteHandle> missile_;
    // By the hexes' zone mark: 0 the left-hand zone, 1 the right-hand one.
    int zoneOwners[2] = {GameData::kNoTribe, GameData::kNoTribe};
    bool missileShown_ = false;
};
