// The pictures of armies and battles: unit sprites in their side's colours, unit icons, battle
// hex tiles, edge and bridge pieces, the battle layers' appearances, and the battle's short-lived
// decorations (hover marker, hit flashes with damage numbers, unit markers, the result banner).
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/IComponent2D.h"
#include "engine/graphics2d/String2D.h"
#include "engine/render/Appearance.h"
#include "game/framework/ScreenPlaced.h"
#include "game/framework/SpriteHandle.h"
#include "game/framework/TimedOverlay.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>

// Owned by a screen (battle, army management, army spy) or the campaign map's hover card for its
// life. The side atlases are Army0 to Army15 (8 + the player's registry id) and ArmyNeutral (24,
// side 16), all of one frame layout; side B's unit sprites face the other way. Tiles draw from
// GameRandom: one draw per tile, none for terrains with a single tile.
//
// The decorations live on the owner's layers: the hover marker on layer 3, everything else on
// layer 9. The owner takes them off with removeSelectionMarkers, releaseEffects and
// removeUnitMarkers while its layers exist; the destructor frees whatever is still held without
// touching the layers, which may be gone by then.
class ArmySpriteProvider {
public:
    static constexpr uint8_t kNeutralSide = 16;
    static constexpr uint8_t kNoSide = 255;
    static constexpr uint8_t kFirstArmyAtlas = 8;
    static constexpr uint8_t kBattleAttack = 25;
    static constexpr uint8_t kBattleBridge = 27;
    static constexpr uint8_t kBattleHex = 28;
    static constexpr uint8_t kBattleMark = 29;
    static constexpr uint8_t kBattlePath = 30;
    static constexpr uint8_t kHoverLayer = 3;
    static constexpr uint8_t kDecorationLayer = 9;
    static constexpr uint16_t kBannerFrame = 31;

    ArmySpriteProvider() = default;
    ~ArmySpriteProvider();
    ArmySpriteProvider(const ArmySpriteProvider&) = delete;
    ArmySpriteProvider& operator=(const ArmySpriteProvider&) = delete;

    // The side is the registry id of the player whose colours the units wear (the owner's, from
    // PlayersManager::armySideOfKey); 16 and above draw from the neutral atlas. Loads the side's
    // atlas.
    void setSideA(uint8_t side);
    void setSideB(uint8_t side);
    void useNeutralSideA();
    // Unloads the side's atlas.
    void unloadSideA();
    void unloadSideB();
    uint8_t sideA() const { return sideA_; }
    uint8_t sideB() const { return sideB_; }
    // The army atlas of a side (16 and anything unknown: the neutral one).
    static uint8_t armyAtlas(uint8_t side);

    // Loads, and unloads, BattleBridge, BattleHex, BattleMark, BattleAttack and BattlePath.
    void loadBattleAtlases();
    void unloadBattleAtlases();
    // The battlefield's tile set: the alternative one (the default) or the first.
    void setTileVariant(bool alternative) { alternativeTiles = alternative; }

    // The army atlas frame of a unit type (types past 27, the empty slot 29 and the special unit
    // 30 among them, are their own frame).
    static uint16_t unitFrame(unsigned type);
    // The type's picture in the side's colours, modulated by its material's colour; side B's
    // faces the other way.
    std::unique_ptr<SpriteHandle> createUnitSprite(unsigned type, bool sideA);
    // The picture unmirrored and unmodulated, scaled with its proportions kept so that it covers
    // a 64 x 75 pixel box, reaching exactly one of its sides.
    std::unique_ptr<SpriteHandle> createUnitIcon(unsigned type, bool sideA);
    // The side's nation's banner (the army atlas's frame kBannerFrame), at its own size.
    std::unique_ptr<SpriteHandle> createBanner(bool sideA);
    // A battle hex tile of the terrain chosen at random from its set.
    std::unique_ptr<SpriteHandle> createTerrainTile(unsigned terrain);
    // The frames those two pick, with the same draws: a battle without pictures calls these at
    // the same points, so a seed gives the same battle with and without a screen.
    static uint16_t terrainTileFrame(unsigned terrain, bool alternativeTiles);
    static uint16_t edgePieceFrame(unsigned code, bool alternativeTiles);
    // The first tile of the terrain's set, for the terrain panel.
    std::unique_ptr<SpriteHandle> createTerrainIcon(unsigned terrain);
    // A river edge piece for direction codes 0 to 8; null above.
    std::unique_ptr<SpriteHandle> createEdgePiece(unsigned code);
    // A bridge piece for direction codes 0 to 8; null above.
    std::unique_ptr<SpriteHandle> createBridgePiece(unsigned code);

    // The battle layers' appearances: the registry's BattleHex and BattleBridge appearances, and
    // new ones for the marks (60 % opaque), the two sides and the paths.
    Kestra::CountedRef<Kestra::Appearance> hexAppearance() const;
    Kestra::CountedRef<Kestra::Appearance> bridgeAppearance() const;
    Kestra::CountedRef<Kestra::Appearance> createMarkAppearance() const;
    Kestra::CountedRef<Kestra::Appearance> createSideAAppearance() const;
    Kestra::CountedRef<Kestra::Appearance> createSideBAppearance() const;
    Kestra::CountedRef<Kestra::Appearance> createPathAppearance() const;

    // The hover marker (BattleMark 1), hidden, on layer 3; and its removal.
    void createSelectionMarkers();
    void removeSelectionMarkers();
    // Puts the marker on the node (its position and scale), or hides it for null. The node
    // already marked changes nothing unless forced.
    void setHoverMarker(const Kestra::Graphics2D::IComponent2D* target, bool force);

    // The two hit flashes (BattleAttack 0) and their damage numbers (main font, hidden, on layer
    // 9); and their release.
    void createHitEffects();
    void releaseEffects();
    // A one-second flash centred in a 47 x 60 design-unit box at the hex, in the first slot unless
    // it runs (a third hit restarts the second). Casualties above 0 show "-n" over it; 0 leaves
    // the slot's number as it was.
    void showHit(const ScreenPlaced& hex, uint8_t casualties);
    // The unit's moved marker (BattleAttack 2), in place of an attacked one.
    void showMovedMarker(const ScreenPlaced* unit);
    // The unit's attacked marker (BattleAttack 1), unless it has a marker already.
    void showAttackedMarker(const ScreenPlaced* unit);
    // Takes the unit's markers off layer 9 and frees them.
    void removeUnitMarkers(const ScreenPlaced* unit);
    // Per frame: the flashes fade; each number shows with alpha 256 - the flash's alpha (so it
    // appears as the flash fades) and rises; the markers bob between 0 and 25 design units over
    // their units.
    void update();
    // The victory (Interface 59) or defeat (Interface 11) banner on layer 9, centred on the
    // camera's middle line and in the view less 200 design units at the right; a second call
    // replaces the first banner.
    void showBattleResult(bool victory);

    SpriteHandle* hoverMarker() const { return hoverMarker_.get(); }
    TimedSprite* hitEffect(int slot) const { return hitEffects[size_t(slot)].get(); }
    Kestra::Graphics2D::String2D* damageText(int slot) const { return damageTexts[size_t(slot)].get(); }
    // The alpha last given to the slot's damage number.
    uint8_t damageAlpha(int slot) const { return damageAlphas[size_t(slot)]; }
    SpriteHandle* movedMarker(const ScreenPlaced* unit) const;
    SpriteHandle* attackedMarker(const ScreenPlaced* unit) const;
    float markerBob() const { return markerBob_; }
    SpriteHandle* resultBanner() const { return resultBanner_.get(); }
    // Lines under the result banner, centred with it and within the battlefield's width, on a dark
    // backing: who won and what each side lost. A second call replaces the first lines.
    void showBattleSummary(const std::wstring& text);
    Kestra::Graphics2D::String2D* resultSummary() const { return resultSummary_.get(); }

private:
    struct UnitMarkers {
        std::unique_ptr<SpriteHandle> moved;
        std::unique_ptr<SpriteHandle> attacked;
    };
    Kestra::CountedRef<Kestra::Appearance> modulatedAppearance(uint8_t atlas, uint8_t alpha, int32_t envMode) const;

    uint8_t sideA_ = kNoSide;
    uint8_t sideB_ = kNoSide;
    bool alternativeTiles = true;
    // Pixels between the summary's lines and the edge of their backing.
    static constexpr int kSummaryMargin = 8;
    std::unique_ptr<SpriteHandle> resultBanner_;
    std::unique_ptr<SpriteHandle> summaryBacking_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> resultSummary_;
    // The x the banner and its summary are centred on, in camera units.
    float resultCentreX() const;
    std::array<std::unique_ptr<TimedSprite>, 2> hitEffects;
    std::array<Kestra::CountedRef<Kestra::Graphics2D::String2D>, 2> damageTexts;
    std::array<uint8_t, 2> damageAlphas{};
    std::map<const ScreenPlaced*, UnitMarkers> unitMarkers;
    float markerBob_ = 0.0f;
    float bobDirection = 1.0f;
    const Kestra::Graphics2D::IComponent2D* hoverTarget = nullptr;
    std::unique_ptr<SpriteHandle> hoverMarker_;
};
