// A test screen that shows the presentation services together, for screenshots: a background,
// layers of sprites from several atlases laid out in design units, a layer sharing one atlas
// appearance, a timed overlay, a tooltip area and the cursor; and a small game that runs it.
#pragma once
#include "engine/base/IGame.h"
#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/IGameState.h"
#include "game/framework/SpritePanel.h"
#include "game/framework/TimedOverlay.h"
#include "game/framework/TooltipRegistry.h"

#include <memory>
#include <vector>

// Where things are, in design units from the view's top-left corner (the button from its
// bottom-left corner).
struct ShowcaseLayout {
    // Hex tiles of terrains 0 to 4, in a row.
    static constexpr float kTilesX = 20, kTilesY = 20, kTileStep = 40;
    // A side A unit, the same unit on side B (facing the other way), and its icon.
    static constexpr float kUnitsY = 80, kUnitAX = 20, kUnitBX = 80, kIconX = 140;
    static constexpr unsigned kUnitType = 15;
    // The Velmo minimap picture, with army and city markers on it.
    static constexpr float kPictureX = 258, kPictureY = 100;
    static constexpr float kMarkers[3][2] = {{300, 140}, {350, 200}, {420, 260}};
    static constexpr uint16_t kMarkerFrames[3] = {0, 16, 17};
    // An interface button placed from the bottom edge.
    static constexpr float kButtonX = 20, kButtonBottom = 20;
    static constexpr uint16_t kButtonFrame = 30;
    // The victory banner, fading out over this time; centred as the battle's result.
    static constexpr uint8_t kBannerSeconds = 4;
    // The tooltip of the side A unit.
    static constexpr const wchar_t* kUnitTooltip = L"Spearmen of Velmo";
    // Tribe keys of the two sides' players (registry ids 0 and 1: atlases Army0 and Army1).
    static constexpr int kSideAKey = 3, kSideBKey = 7;
};

class ShowcaseScreen : public IGameState {
public:
    // Loads its atlases.
    void create() override;
    void destroy() override;
    // Ten layers, the background and everything on them.
    void enter() override;
    void leave() override;
    // The tooltip under the pointer.
    void handleInput() override;
    void render() override;
    // The banner fades; the army decorations step.
    void update() override;

    SpriteHandle* unitA() const { return unitA_.get(); }
    TimedSprite* banner() const { return banner_.get(); }

private:
    std::unique_ptr<ArmySpriteProvider> armies;
    std::unique_ptr<SpritePanel> background;
    std::vector<std::unique_ptr<SpriteHandle>> sprites;
    std::unique_ptr<SpriteHandle> unitA_;
    std::unique_ptr<TimedSprite> banner_;
    std::unique_ptr<TooltipRegistry> tooltips;
};

// The presentation part of the game's start and frame around the screen: camera, atlases 6 and 7,
// keys and cursor, two players; input, overlays' steps, the screen, then the cursor.
class ShowcaseGame : public Kestra::IGame {
public:
    void init() override;
    void shutdown() override;
    void update() override;
    void render() override;

    ShowcaseScreen screen;
};
