// The test screen of the presentation services.
#include "tests/game/presentation/ShowcaseScreen.h"

#include "engine/base/Base.h"
#include "engine/render/Renderer.h"
#include "game/app/Game.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/world/PlayersManager.h"

namespace {

// Indices into the ten layers that enter() creates. The banner uses
// ArmySpriteProvider::kDecorationLayer instead.
constexpr uint8_t kTileLayer = 0, kUnitLayer = 1, kMapLayer = 2;
// Atlas ids. create() loads them, enter() makes sprites from them and destroy() unloads them, so a
// new one needs a line in each.
constexpr uint8_t kMinimap = 44, kVelmoLarge = 50;

AtlasesManager& atlases()
{
    return *AtlasesManager::instance();
}

// A design position from the view's top-left corner, in camera units.
void place(SpriteHandle& sprite, float x, float y)
{
    // Only the offset is scaled from design units; the view edge is already in camera units and is
    // added as it is.
    sprite.moveTo(layers().leftEdge() + layers().designX(x), layers().topEdge() + layers().designY(y));
}

}  // namespace

// Both players must be registered before this runs, because each side is looked up by its player's
// key. ShowcaseGame::init() adds them first.
void ShowcaseScreen::create()
{
    armies = std::make_unique<ArmySpriteProvider>();
    armies->loadBattleAtlases();
    armies->setSideA(PlayersManager::instance()->armySideOfKey(ShowcaseLayout::kSideAKey));
    armies->setSideB(PlayersManager::instance()->armySideOfKey(ShowcaseLayout::kSideBKey));
    atlases().load(kMinimap);
    atlases().load(kVelmoLarge);
}

// Undoes create() in reverse order. leave() has to come first, since it still calls armies, which
// is null after this.
void ShowcaseScreen::destroy()
{
    atlases().unload(kVelmoLarge);
    atlases().unload(kMinimap);
    armies->unloadSideB();
    armies->unloadSideA();
    armies->unloadBattleAtlases();
    armies.reset();
}

void ShowcaseScreen::enter()
{
    using L = ShowcaseLayout;
    layers().createLayers(10);
    background = atlases().createBackground(0, AtlasesManager::kNoVariant);
    layers().setBackground(background->item(0), background->item(1));

    // The board's tiles share the hex atlas's appearance, as the battle board's do.
    armies->setTileVariant(false);
    layers().setLayerAppearance(kTileLayer, armies->hexAppearance().get(), 1);
    for (unsigned terrain = 0; terrain < 5; ++terrain) {
        std::unique_ptr<SpriteHandle> tile = armies->createTerrainIcon(terrain);
        // Terrain 3, for example, lands at 20 + 40 * 3 = 140 design units across.
        place(*tile, L::kTilesX + L::kTileStep * float(terrain), L::kTilesY);
        layers().addSprite(kTileLayer, tile.get());
        // The layer was given the bare pointer; moving the unique_ptr, or growing the vector,
        // leaves the sprite itself at the same address.
        sprites.push_back(std::move(tile));
    }

    // Kept apart from the other sprites because the tooltip below needs its size and node, and
    // unitA() hands it out.
    unitA_ = armies->createUnitSprite(L::kUnitType, true);
    place(*unitA_, L::kUnitAX, L::kUnitsY);
    layers().addSprite(kUnitLayer, unitA_.get());
    std::unique_ptr<SpriteHandle> unitB = armies->createUnitSprite(L::kUnitType, false);
    place(*unitB, L::kUnitBX, L::kUnitsY);
    std::unique_ptr<SpriteHandle> icon = armies->createUnitIcon(L::kUnitType, true);
    place(*icon, L::kIconX, L::kUnitsY);
    // Goes over pointers because a unique_ptr cannot be copied into the list. Both locals are
    // empty afterwards.
    for (auto* sprite : {&unitB, &icon}) {
        layers().addSprite(kUnitLayer, sprite->get());
        sprites.push_back(std::move(*sprite));
    }

    std::unique_ptr<SpriteHandle> picture = atlases().createSprite(kVelmoLarge, 0, 0);
    place(*picture, L::kPictureX, L::kPictureY);
    layers().addSprite(kMapLayer, picture.get());
    sprites.push_back(std::move(picture));
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<SpriteHandle> marker = atlases().createSprite(kMinimap, L::kMarkerFrames[i], 0);
        place(*marker, L::kMarkers[i][0], L::kMarkers[i][1]);
        layers().addSprite(kMapLayer, marker.get());
        sprites.push_back(std::move(marker));
    }

    std::unique_ptr<SpriteHandle> button = atlases().createSprite(AtlasesManager::kInterface, L::kButtonFrame, 0);
    // The button's own height is taken off unscaled: a button 32 high has its top 32 above the 20
    // design unit margin.
    button->moveTo(layers().leftEdge() + layers().designX(L::kButtonX),
                   layers().bottomEdge() - layers().designY(L::kButtonBottom) - button->height());
    layers().addSprite(kUnitLayer, button.get());
    sprites.push_back(std::move(button));

    armies->createSelectionMarkers();
    // The front sprite is terrain 0's tile only because the tiles are pushed first; another push
    // order would move the marker.
    armies->setHoverMarker(sprites.front()->node(), false);

    std::unique_ptr<SpriteHandle> victory = atlases().createSprite(AtlasesManager::kInterface, 59, 0);
    // Centred across in the width left after 200 design units are taken off the right. Down,
    // camera y 0 is the middle of the view, so a banner 64 high starts at -32.
    victory->moveTo(layers().leftEdge() + (layers().viewWidth() - layers().designX(200) - victory->width()) / 2,
                    -victory->height() / 2);
    banner_ = std::make_unique<TimedSprite>(std::move(victory));
    banner_->show(ArmySpriteProvider::kDecorationLayer, L::kBannerSeconds);

    tooltips = std::make_unique<TooltipRegistry>(true);
    // The area is relative to the unit's node, from its corner to its full width and height.
    tooltips->add(std::make_unique<TooltipArea>(0.0f, 0.0f, unitA_->width(), unitA_->height(), L::kUnitTooltip),
                  unitA_->node());
}

// Users go before what they use: the tooltip before the unit whose node it was given, the layers
// before the sprites added to them, and the background is released before its panel is destroyed.
void ShowcaseScreen::leave()
{
    tooltips.reset();
    banner_.reset();
    armies->removeSelectionMarkers();
    layers().clearLayers();
    layers().releaseBackground();
    sprites.clear();
    unitA_.reset();
    background.reset();
}

void ShowcaseScreen::handleInput()
{
    const Kestra::Vec2 pointer = GInputManager::instance()->pointerPosition;
    tooltips->updatePointer(pointer.x, pointer.y);
}

void ShowcaseScreen::render()
{
    if (Kestra::Renderer* renderer = Kestra::getBase()->renderer)
        renderer->clear();
    layers().submitBackground();
    layers().submitLayers();
}

void ShowcaseScreen::update()
{
    banner_->update();
    armies->update();
}

// The camera comes before enter(), which reads the view's edges, and the atlas reset comes before
// create() loads any.
void ShowcaseGame::init()
{
    PlayersManager::setComputerPlayerMaker(nullptr);  // plain computer players: no AI runs here
    LayersManager::instance()->createCamera();
    AtlasesManager::instance()->reset();
    GInputManager::instance()->bindKeys();
    // The order of these two calls decides the registry ids, and with them which army atlas each
    // side gets.
    PlayersManager::instance()->addPlayer(ShowcaseLayout::kSideAKey, true);
    PlayersManager::instance()->addPlayer(ShowcaseLayout::kSideBKey, true);
    screen.create();
    screen.enter();
}

// The services are destroyed last, as the steps before still reach them through instance().
void ShowcaseGame::shutdown()
{
    screen.leave();
    screen.destroy();
    GInputManager::instance()->releaseCursor();
    AtlasesManager::instance()->unloadAll();
    for (const Game::ServiceRank& service : Game::serviceRanks())
        service.destroy();
}

void ShowcaseGame::update()
{
    screen.handleInput();
    GInputManager::instance()->clearFrameState();
    screen.update();
}

void ShowcaseGame::render()
{
    screen.render();
    GInputManager::instance()->submitCursorLayer();
}
