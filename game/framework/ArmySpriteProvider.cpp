// The army sprite provider.
#include "game/framework/ArmySpriteProvider.h"

#include "engine/base/Base.h"
#include "engine/base/Timer.h"
#include "engine/core/GameRandom.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextBacking.h"

#include <cwchar>
#include <utility>

namespace {

// Unit types 0 to 27 to army atlas frames.
constexpr uint16_t kUnitFrames[28] = {18, 3, 13, 4, 10, 1, 14, 26, 24, 12, 0, 25, 2, 6,
                                      5,  7, 19, 17, 16, 11, 9, 8, 15, 23, 27, 22, 20, 21};

// The five battle atlases in their loading order.
constexpr uint8_t kBattleAtlases[] = {ArmySpriteProvider::kBattleBridge, ArmySpriteProvider::kBattleHex,
                                      ArmySpriteProvider::kBattleMark, ArmySpriteProvider::kBattleAttack,
                                      ArmySpriteProvider::kBattlePath};

// How fast numbers rise and markers bob: camera units per millisecond.
constexpr float kDrift = 0.00007f;

// Takes the next number of the shared GameRandom sequence, so an added or dropped call shifts
// every later draw from it.
uint32_t draw()
{
    return Kestra::GameRandom::next();
}

// Without a timer the frame counts as 0 ms, so update() moves neither the numbers nor the markers.
float frameMilliseconds()
{
    const Kestra::Timer* timer = Kestra::getBase()->timer;
    return timer ? timer->frameDelta() : 0.0f;
}

AtlasesManager* atlases()
{
    return AtlasesManager::instance();
}

}  // namespace

ArmySpriteProvider::~ArmySpriteProvider()
{
    // The screen's layers may be gone: nothing is taken off them.
    resultBanner_.reset();
    summaryBacking_.reset();
    resultSummary_ = nullptr;
    for (auto& effect : hitEffects)
        effect.reset();
    for (auto& text : damageTexts)
        text = nullptr;
    unitMarkers.clear();
    hoverMarker_.reset();
}

// Side 3 gives atlas 8 + 3 = 11. Side 16 and anything above give 24, and that includes kNoSide
// (255), so sprites made before a side is set come from the neutral atlas.
uint8_t ArmySpriteProvider::armyAtlas(uint8_t side)
{
    return uint8_t(kFirstArmyAtlas + (side < kNeutralSide ? side : kNeutralSide));
}

// Stores the clamped side, so unloadSideA later names the same atlas that was loaded here. The
// atlas of an earlier side is not unloaded: call unloadSideA before changing sides.
void ArmySpriteProvider::setSideA(uint8_t side)
{
    sideA_ = side < kNeutralSide ? side : kNeutralSide;
    atlases()->load(armyAtlas(sideA_));
}

void ArmySpriteProvider::setSideB(uint8_t side)
{
    sideB_ = side < kNeutralSide ? side : kNeutralSide;
    atlases()->load(armyAtlas(sideB_));
}

void ArmySpriteProvider::useNeutralSideA()
{
    sideA_ = kNeutralSide;
    atlases()->load(armyAtlas(sideA_));
}

// Does nothing until a side has been set. sideA_ keeps its value afterwards, so a second call asks
// for the same unload again.
void ArmySpriteProvider::unloadSideA()
{
    if (sideA_ != kNoSide)
        atlases()->unload(armyAtlas(sideA_));
}

void ArmySpriteProvider::unloadSideB()
{
    if (sideB_ != kNoSide)
        atlases()->unload(armyAtlas(sideB_));
}

void ArmySpriteProvider::loadBattleAtlases()
{
    for (uint8_t id : kBattleAtlases)
        atlases()->load(id);
}

void ArmySpriteProvider::unloadBattleAtlases()
{
    for (uint8_t id : kBattleAtlases)
        atlases()->unload(id);
}

// Type 0 maps to frame 18 and type 27 to frame 21. From 28 on the number passes through unchanged,
// so type 29 is frame 29.
uint16_t ArmySpriteProvider::unitFrame(unsigned type)
{
    return type < std::size(kUnitFrames) ? kUnitFrames[type] : uint16_t(type);
}

std::unique_ptr<SpriteHandle> ArmySpriteProvider::createUnitSprite(unsigned type, bool sideA)
{
    std::unique_ptr<SpriteHandle> sprite =
        atlases()->createSprite(armyAtlas(sideA ? sideA_ : sideB_), unitFrame(type), 0);
    // Mode 1 is what lets the material's colour tint the picture. createUnitIcon leaves the mode
    // alone, so its picture keeps its own colours.
    if (Kestra::TextureMaterial* unit = sprite->textureMaterial())
        unit->envMode = 1;
    // Exchanging the left and right texture edges mirrors the picture while the sprite's size and
    // position stay the same.
    if (!sideA)
        std::swap(sprite->node()->textureRect.left, sprite->node()->textureRect.right);
    return sprite;
}

std::unique_ptr<SpriteHandle> ArmySpriteProvider::createUnitIcon(unsigned type, bool sideA)
{
    std::unique_ptr<SpriteHandle> sprite =
        atlases()->createSprite(armyAtlas(sideA ? sideA_ : sideB_), unitFrame(type), 0);
    const float w = sprite->width(), h = sprite->height();
    // A frame without a size (an atlas without its size table) stays empty.
    if (w <= 0.0f || h <= 0.0f)
        return sprite;
    const float boxWidth = layers().toCameraX(64), boxHeight = layers().toCameraY(75);
    // Scales by the side that needs the larger factor, so the other side overshoots the box. A 128
    // x 100 frame against a 64 x 75 box compares 2 with 1.33, takes 75 / 100 = 0.75 and becomes 96
    // x 75.
    const float factor = w / boxWidth < h / boxHeight ? boxWidth / w : boxHeight / h;
    sprite->setSize(w * factor, h * factor);
    return sprite;
}

std::unique_ptr<SpriteHandle> ArmySpriteProvider::createBanner(bool sideA)
{
    return atlases()->createSprite(armyAtlas(sideA ? sideA_ : sideB_), kBannerFrame, 0);
}

// Terrains 8 to 11 share the sets of 1 to 4. Each terrain with a set costs exactly one draw in
// either tile variant, and the rest return frame 46 without drawing. Keep that count when changing
// a set, or the battles with and without a screen drift apart for the same seed.
uint16_t ArmySpriteProvider::terrainTileFrame(unsigned terrain, bool alternativeTiles)
{
    // Frame 3 is listed twice, so it comes up in two of the five draws.
    static constexpr uint16_t kPlainsFirstSet[5] = {3, 4, 3, 5, 6};
    uint16_t frame = 46;
    switch (terrain) {
    case 0:
        frame = alternativeTiles ? uint16_t(22 + draw() % 5) : uint16_t(draw() % 3);
        break;
    case 1:
    case 8:
        frame = uint16_t(8 + draw() % 6);
        break;
    case 2:
    case 9:
        frame = alternativeTiles ? uint16_t(14 + draw() % 8) : kPlainsFirstSet[draw() % 5];
        break;
    case 3:
    case 10:
        frame = uint16_t(54 + draw() % 10);
        break;
    case 4:
    case 11:
        frame = uint16_t(27 + draw() % 7);
        break;
    default:
        break;
    }
    return frame;
}

std::unique_ptr<SpriteHandle> ArmySpriteProvider::createTerrainTile(unsigned terrain)
{
    return atlases()->createSprite(kBattleHex, terrainTileFrame(terrain, alternativeTiles), 0);
}

// Takes no draw, so showing the panel leaves the random sequence alone. The frames here must
// follow the first frame of each set in terrainTileFrame.
std::unique_ptr<SpriteHandle> ArmySpriteProvider::createTerrainIcon(unsigned terrain)
{
    uint16_t frame = 46;
    switch (terrain) {
    case 0:
        frame = alternativeTiles ? 22 : 0;
        break;
    case 1:
    case 8:
        frame = 8;
        break;
    case 2:
    case 9:
        frame = alternativeTiles ? 14 : 3;
        break;
    case 3:
    case 10:
        frame = 54;
        break;
    case 4:
    case 11:
        frame = 27;
        break;
    default:
        break;
    }
    return atlases()->createSprite(kBattleHex, frame, 0);
}

std::unique_ptr<SpriteHandle> ArmySpriteProvider::createEdgePiece(unsigned code)
{
    // Refused before edgePieceFrame is called, which does no range check of its own and would run
    // past the set: code 9 of the first set would give 44, a frame of the alternative set.
    if (code > 8)
        return nullptr;
    return atlases()->createSprite(kBattleHex, edgePieceFrame(code, alternativeTiles), 0);
}

// Each set has ten frames, 34 to 43 or 44 to 53. Code 0 has two pictures and draws between them.
// Codes 1 to 8 have one each and draw nothing: in the first set code 1 is frame 36 and code 8 is
// frame 43.
uint16_t ArmySpriteProvider::edgePieceFrame(unsigned code, bool alternativeTiles)
{
    const uint16_t first = alternativeTiles ? 44 : 34;
    if (code == 0)
        return draw() % 2 == 1 ? first : uint16_t(first + 1);
    return uint16_t(first + 1 + code);
}

std::unique_ptr<SpriteHandle> ArmySpriteProvider::createBridgePiece(unsigned code)
{
    if (code > 8)
        return nullptr;
    // Codes 0 to 2 share frame 0, codes 3 and 4 frame 1, and codes 5 to 8 frame 2.
    return atlases()->createSprite(kBattleBridge, code <= 2 ? 0 : code <= 4 ? 1 : 2, 0);
}

Kestra::CountedRef<Kestra::Appearance> ArmySpriteProvider::hexAppearance() const
{
    return atlases()->appearance(kBattleHex);
}

Kestra::CountedRef<Kestra::Appearance> ArmySpriteProvider::bridgeAppearance() const
{
    return atlases()->appearance(kBattleBridge);
}

// Each call builds a separate appearance, material and texture unit, so changing the colour or
// alpha of one result doesn't touch another. Only the atlas texture comes from the atlases
// manager.
Kestra::CountedRef<Kestra::Appearance> ArmySpriteProvider::modulatedAppearance(uint8_t atlas, uint8_t alpha,
                                                                                int32_t envMode) const
{
    Kestra::CountedRef<Kestra::Appearance> appearance = new Kestra::Appearance();
    appearance->material = new Kestra::Material();
    appearance->material->blending = true;
    appearance->material->blendMode = 2;
    appearance->material->colour = {255, 255, 255, alpha};
    Kestra::CountedRef<Kestra::TextureMaterial> unit = new Kestra::TextureMaterial();
    unit->texture = atlases()->atlasTexture(atlas);
    unit->envMode = envMode;
    appearance->textureUnits[0] = unit;
    return appearance;
}

Kestra::CountedRef<Kestra::Appearance> ArmySpriteProvider::createMarkAppearance() const
{
    // 153 of 255 is the 60 % opacity.
    return modulatedAppearance(kBattleMark, 153, 1);
}

Kestra::CountedRef<Kestra::Appearance> ArmySpriteProvider::createSideAAppearance() const
{
    return modulatedAppearance(armyAtlas(sideA_), 255, 1);
}

Kestra::CountedRef<Kestra::Appearance> ArmySpriteProvider::createSideBAppearance() const
{
    return modulatedAppearance(armyAtlas(sideB_), 255, 1);
}

Kestra::CountedRef<Kestra::Appearance> ArmySpriteProvider::createPathAppearance() const
{
    return modulatedAppearance(kBattlePath, 255, 0);
}

void ArmySpriteProvider::createSelectionMarkers()
{
    // Takes an earlier marker off its layer before the assignment below frees it, so a second call
    // leaves no stale pointer there. It also clears hoverTarget, so the next target set is not
    // mistaken for the one already marked.
    removeSelectionMarkers();
    hoverMarker_ = atlases()->createSprite(kBattleMark, 1, 0);
    hoverMarker_->setVisible(false);
    layers().addSprite(kHoverLayer, hoverMarker_.get());
}

void ArmySpriteProvider::removeSelectionMarkers()
{
    if (hoverMarker_)
        layers().removeSprite(kHoverLayer, hoverMarker_.get());
    hoverMarker_.reset();
    hoverTarget = nullptr;
}

void ArmySpriteProvider::setHoverMarker(const Kestra::Graphics2D::IComponent2D* target, bool force)
{
    // Targets are compared by address only. A node that has moved or changed scale since the last
    // call still counts as the same, and needs `force` for the marker to follow it.
    if (!hoverMarker_ || (target == hoverTarget && !force))
        return;
    hoverTarget = target;
    if (target) {
        hoverMarker_->setVisible(true);
        hoverMarker_->moveTo(target->position().x, target->position().y);
        hoverMarker_->node()->setScale(target->scale());
    } else {
        hoverMarker_->setVisible(false);
    }
}

void ArmySpriteProvider::createHitEffects()
{
    // Makes a second call start afresh: running flashes are finished and the old numbers leave
    // their layer before the slots are filled again.
    releaseEffects();
    for (size_t slot = 0; slot < hitEffects.size(); ++slot) {
        hitEffects[slot] = std::make_unique<TimedSprite>(atlases()->createSprite(kBattleAttack, 0, 0));
        Kestra::CountedRef<Kestra::Graphics2D::String2D> text = new Kestra::Graphics2D::String2D();
        text->setFont(layers().mainFont().get());
        text->setColour(255, 255, 255, 0);
        damageAlphas[slot] = 0;
        text->visible = false;
        text->setText(L"");
        // The numbers stay on the layer, hidden, from here until releaseEffects. The flashes are
        // put on it only when showHit shows them.
        layers().addShape(kDecorationLayer, text.get());
        damageTexts[slot] = text;
    }
}

void ArmySpriteProvider::releaseEffects()
{
    for (auto& effect : hitEffects) {
        // A flash still running comes off its layer first.
        if (effect && effect->isActive())
            effect->finish();
        effect.reset();
    }
    for (auto& text : damageTexts) {
        // The number comes off the layer whether visible or not, since createHitEffects added it
        // while hidden.
        if (text)
            layers().removeShape(kDecorationLayer, text.get());
        text = nullptr;
    }
}

void ArmySpriteProvider::showHit(const ScreenPlaced& hex, uint8_t casualties)
{
    // createHitEffects fills both slots and releaseEffects empties both, so the first one answers
    // for the pair.
    if (!hitEffects[0])
        return;
    const size_t slot = hitEffects[0]->isActive() ? 1 : 0;
    TimedSprite& effect = *hitEffects[slot];
    SpriteHandle& flash = *effect.sprite();
    const Kestra::Vec2 at = hex.screenPosition();
    // Half the difference between box and flash centres it. The offset turns negative, and still
    // centres, when the flash is larger than the box.
    const float x = at.x + (layers().designX(47.0f) - flash.width()) / 2.0f;
    const float y = at.y + (layers().designY(60.0f) - flash.height()) / 2.0f;
    flash.moveTo(x, y);
    effect.show(kDecorationLayer, 1);
    if (casualties == 0)
        return;
    Kestra::Graphics2D::String2D& text = *damageTexts[slot];
    // The longest text is "-255", as casualties fit in a byte.
    wchar_t number[16];
    std::swprintf(number, std::size(number), L"-%d", int(casualties));
    text.visible = true;
    text.setText(number);
    text.setPosition(x, at.y);
    // Fully opaque only until the next update(), which derives the alpha from the flash.
    text.setColour(255, 255, 255, 255);
    damageAlphas[slot] = 255;
}

void ArmySpriteProvider::update()
{
    const float t = frameMilliseconds();
    // The flashes advance before the numbers are looked at, so a flash that ends in this step
    // hides its number in the same call.
    for (auto& effect : hitEffects)
        if (effect && effect->isActive())
            effect->update();
    for (size_t slot = 0; slot < damageTexts.size(); ++slot) {
        Kestra::Graphics2D::String2D* text = damageTexts[slot].get();
        if (!text || !text->visible)
            continue;
        const TimedSprite* effect = hitEffects[slot].get();
        if (!effect || !effect->isActive()) {
            text->visible = false;
            continue;
        }
        // The low byte of 255 x a: 256 - a for a flash alpha a above 0.
        damageAlphas[slot] = uint8_t(unsigned(255.0f * effect->currentAlpha()));
        // With a flash alpha of 200, 255 x 200 = 51000 leaves 56 in the low byte, which is 256 -
        // 200. The detour through unsigned above is needed because converting a float beyond 255
        // straight to uint8_t is undefined.
        text->setColour(255, 255, 255, damageAlphas[slot]);
        // Negative y is up. Over 1000 ms the number rises 0.07 camera units.
        text->move(0.0f, -t * kDrift);
    }
    // markerBob_ keeps its value while there are no markers, so the next one picks up the bob
    // where it stopped.
    if (unitMarkers.empty())
        return;
    const float top = layers().designY(25.0f);
    // One offset serves all markers, so they bob in step. A step past either end is cut back to
    // that end and the direction turns, which keeps the offset between 0 and `top` even after a
    // very long frame.
    markerBob_ += t * kDrift * bobDirection;
    if (markerBob_ >= top) {
        markerBob_ = top;
        bobDirection = -bobDirection;
    } else if (markerBob_ <= 0.0f) {
        markerBob_ = 0.0f;
        bobDirection = -bobDirection;
    }
    // The marker sits 10 design units above the unit's y plus the bob, so between 10 and 35 above
    // it.
    const float dx = layers().designX(12.5f), dy = layers().designY(10.0f) + markerBob_;
    for (auto& [unit, markers] : unitMarkers) {
        // The map's key is dereferenced on each call, so a unit must be passed to
        // removeUnitMarkers before it is destroyed.
        const Kestra::Vec2 at = unit->screenPosition();
        for (SpriteHandle* marker : {markers.moved.get(), markers.attacked.get()})
            if (marker)
                marker->moveTo(at.x + dx, at.y - dy);
    }
}

SpriteHandle* ArmySpriteProvider::movedMarker(const ScreenPlaced* unit) const
{
    // find, unlike operator[], adds no empty entry for a unit that is only asked about. Such an
    // entry would make update() read that unit's position each frame.
    const auto found = unitMarkers.find(unit);
    return found != unitMarkers.end() ? found->second.moved.get() : nullptr;
}

SpriteHandle* ArmySpriteProvider::attackedMarker(const ScreenPlaced* unit) const
{
    const auto found = unitMarkers.find(unit);
    return found != unitMarkers.end() ? found->second.attacked.get() : nullptr;
}

void ArmySpriteProvider::showMovedMarker(const ScreenPlaced* unit)
{
    // A repeated call keeps the marker already there.
    if (!unit || movedMarker(unit))
        return;
    std::unique_ptr<SpriteHandle> marker = atlases()->createSprite(kBattleAttack, 2, 0);
    // Drops an attacked marker together with the map entry, which the assignment below creates
    // anew. With the check in showAttackedMarker this means a unit never holds both markers.
    removeUnitMarkers(unit);
    layers().addSprite(kDecorationLayer, marker.get());
    // The layer was given the raw pointer, which stays valid because moving the unique_ptr doesn't
    // move the sprite. The marker gets its place over the unit at the next update().
    unitMarkers[unit].moved = std::move(marker);
}

void ArmySpriteProvider::showAttackedMarker(const ScreenPlaced* unit)
{
    // A moved marker outranks an attacked one, so an attack shown after the move adds nothing.
    if (!unit || movedMarker(unit) || attackedMarker(unit))
        return;
    std::unique_ptr<SpriteHandle> marker = atlases()->createSprite(kBattleAttack, 1, 0);
    layers().addSprite(kDecorationLayer, marker.get());
    unitMarkers[unit].attacked = std::move(marker);
}

void ArmySpriteProvider::removeUnitMarkers(const ScreenPlaced* unit)
{
    const auto found = unitMarkers.find(unit);
    if (found == unitMarkers.end())
        return;
    // The sprites leave the layer first, because the erase below frees them.
    for (SpriteHandle* marker : {found->second.attacked.get(), found->second.moved.get()})
        if (marker)
            layers().removeSprite(kDecorationLayer, marker);
    unitMarkers.erase(found);
}

void ArmySpriteProvider::showBattleResult(bool victory)
{
    // The old banner must leave the layer before the assignment below frees it.
    if (resultBanner_)
        layers().removeSprite(kDecorationLayer, resultBanner_.get());
    resultBanner_ = atlases()->createSprite(AtlasesManager::kInterface, victory ? 59 : 11, 0);
    const float w = resultBanner_->width(), h = resultBanner_->height();
    // Half the height above 0 puts the banner's centre on the camera's middle line, so its lower
    // half reaches down to h / 2, where showBattleSummary starts.
    resultBanner_->moveTo(resultCentreX() - w / 2.0f, -h / 2.0f);
    layers().addSprite(kDecorationLayer, resultBanner_.get());
}

float ArmySpriteProvider::resultCentreX() const
{
    // The middle of the view less 200 design units at the right: over the battlefield, clear of
    // the information panels.
    const LayersManager* l = &layers();
    // With a left edge of -1, a view 2 wide and 200 design units worth 0.4, this gives -1 + 1.6 /
    // 2 = -0.2.
    return l->leftEdge() + (l->viewWidth() - l->designX(200.0f)) / 2.0f;
}

// Reads the banner's height to place the lines, so call it after showBattleResult. A banner shown
// or replaced later doesn't move them.
void ArmySpriteProvider::showBattleSummary(const std::wstring& text)
{
    LayersManager* l = &layers();
    if (resultSummary_)
        l->removeShape(kDecorationLayer, resultSummary_.get());
    if (summaryBacking_)
        l->removeSprite(kDecorationLayer, summaryBacking_.get());
    // Without a banner the lines start just below the camera's middle line.
    const float below = resultBanner_ ? resultBanner_->height() / 2.0f : 0.0f;
    // Within the battlefield's width, the lines breaking between words; the backing reaches a
    // margin beyond the widest, so that they read over the units and the ground.
    const float mx = l->toCameraX(kSummaryMargin), my = l->toCameraY(kSummaryMargin);
    // Of the four margins, two are for the backing, which reaches one beyond the text on each
    // side. The other two keep the backing clear of the battlefield's edges even when a line fills
    // the box.
    const float box = l->viewWidth() - l->designX(200.0f) - 4.0f * mx;
    resultSummary_ = new Kestra::Graphics2D::String2D();
    resultSummary_->setFont(l->mainFont().get());
    resultSummary_->setColour(255, 255, 255, 255);
    resultSummary_->setBoxSize(box, l->toCameraY(120));
    resultSummary_->setFlags(Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextWrap);
    resultSummary_->setText(text);
    // The backing begins `my` above the text, so adding `my` here leaves a full 12 pixel gap
    // between the banner and the backing.
    const float top = below + l->toCameraY(12) + my;
    resultSummary_->setPosition(resultCentreX() - box / 2.0f, top);
    // The lines are laid out before they are measured, since the backing takes its size from the
    // resulting width and height and not from the box.
    resultSummary_->layout();
    const float width = resultSummary_->width();
    // The text is centred in a box that is itself centred on resultCentreX(), so a backing of the
    // measured width about the same x surrounds the lines evenly.
    summaryBacking_ = std::make_unique<SpriteHandle>(resultCentreX() - width / 2.0f - mx, top - my, width + 2.0f * mx,
                                                     resultSummary_->height() + 2.0f * my);
    summaryBacking_->material()->colour = TextBacking::kColour;
    l->addSprite(kDecorationLayer, summaryBacking_.get());
    l->addShape(kDecorationLayer, resultSummary_.get());
}
