// A battle unit's presentation: its picture, men label and plate, the tints of its marks and the
// pulse of the selected unit and of a target under the cursor.
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleSprites.h"
#include "game/battle/BattleUnit.h"
#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TutorialHintsManager.h"

#include <cwchar>
#include <iterator>

namespace {

constexpr uint8_t kSideOneLayer = BattleSprites::kSideOneLayer;
constexpr uint8_t kSideZeroLayer = BattleSprites::kSideZeroLayer;
constexpr uint8_t kLabelLayer = 6;
constexpr uint16_t kPlateFrame = 15;
constexpr uint32_t kLabelAlignment = 144;
constexpr uint8_t kSpentGrey = 100;

// Screen pixels from the picture's corner to the banner's, at the board's scale 1.
constexpr int kBannerX = 2, kBannerY = 2;

// The banner is shown while the unit's picture is shown reddened; a destroyed unit's never, though
// its hidden picture still blinks when a unit later selected on its old hex does.
void showBannerWhenReddened(BattleUnit& unit)
{
    if (unit.banner && unit.picture && unit.picture->material()) {
        const Kestra::ColourRGBA tint = unit.picture->material()->colour;
        unit.banner->setVisible(!unit.hidden && unit.alive() && tint.r > tint.g);
    }
}

void showHintIfAny(TextId::Tutorial topic)
{
    if (TutorialHintsManager* hints = TutorialHintsManager::existing())
        hints->showOnce(topic, false);
}

}  // namespace

void BattleUnit::attachSprite(std::unique_ptr<SpriteHandle> sprite, std::unique_ptr<SpriteHandle> nationBanner)
{
    releaseSprites();
    LayersManager* layers = LayersManager::existing();
    if (!sprite || !layers)
        return;
    picture = std::move(sprite);
    layers->addSprite(side == 1 ? kSideOneLayer : kSideZeroLayer, picture.get());
    banner = std::move(nationBanner);
    if (banner) {
        banner->setVisible(false);
        layers->addSprite(kLabelLayer, banner.get());
    }
    plate = AtlasesManager::instance()->createSprite(AtlasesManager::kInterface, kPlateFrame, 0);
    label = new Kestra::Graphics2D::String2D();
    label->setFont(layers->mainFont().get());
    label->setScale(0.5f * scale, 0.5f * scale);
    label->setBoxSize(2.0f * plate->width(), 2.0f * plate->height());
    label->setFlags(kLabelAlignment);
    label->setColour(255, 255, 255, 255);
    refreshLabel();
    layers->addSprite(kLabelLayer, plate.get());
    layers->addShape(kLabelLayer, label.get());
    setPosition(x, y);
    setHidden(hidden);
}

void BattleUnit::setPosition(float x_, float y_)
{
    x = x_;
    y = y_;
    if (!picture)
        return;
    const LayersManager& layers = *LayersManager::instance();
    const float lx = x + scale * layers.toCameraX(40);
    const float ly = y + scale * layers.toCameraY(75);
    plate->moveTo(lx, ly);
    label->setPosition(lx, ly);
    picture->moveTo(x, y);
    if (banner)
        banner->moveTo(x + scale * layers.toCameraX(kBannerX), y + scale * layers.toCameraY(kBannerY));
}

void BattleUnit::tintPicture(uint8_t red, uint8_t green, uint8_t blue)
{
    if (!picture || !picture->material())
        return;
    picture->material()->colour = {red, green, blue, 255};
    showBannerWhenReddened(*this);
}

void BattleUnit::refreshPosition()
{
    if (hex)
        setPosition(hex->x, hex->y);
}

void BattleUnit::setScale(float s)
{
    scale = s;
    if (picture) {
        picture->node()->setScale(s, s);
        label->setScale(0.5f * s, 0.5f * s);
    }
    refreshPosition();
}

void BattleUnit::setHidden(bool h)
{
    hidden = h;
    if (!picture)
        return;
    picture->setVisible(!h);
    plate->setVisible(!h);
    label->visible = !h;
    showBannerWhenReddened(*this);
}

void BattleUnit::releaseSprites()
{
    // The label and the plate come with the picture: without one there is nothing to free. The
    // board, hex and source links stay, since attachSprite swaps the picture through here while
    // the unit plays on; they are not owned, and the board deletes its units right after the last
    // release.
    if (!picture)
        return;
    if (LayersManager* layers = LayersManager::existing()) {
        layers->removeSprite(side == 1 ? kSideOneLayer : kSideZeroLayer, picture.get());
        layers->removeSprite(kLabelLayer, plate.get());
        layers->removeShape(kLabelLayer, label.get());
        if (banner)
            layers->removeSprite(kLabelLayer, banner.get());
    }
    if (board && board->spriteProvider())
        board->spriteProvider()->removeUnitMarkers(this);
    picture.reset();
    plate.reset();
    banner.reset();
    label = nullptr;
}

void BattleUnit::refreshLabel()
{
    if (!label)
        return;
    wchar_t text[8];
    std::swprintf(text, std::size(text), L"%d", int(men));
    label->setText(text);
}

void BattleUnit::setSpent(bool s)
{
    spent = moved = s;
    if (!picture || !board || side == board->turn().computerSide())
        return;
    if (board->spriteProvider())
        board->spriteProvider()->removeUnitMarkers(this);
    const uint8_t level = s ? kSpentGrey : 255;
    tintPicture(level, level, level);
}

void BattleUnit::resetMarks()
{
    rangedTarget = meleeTarget = pulsing = false;
    if (!picture || !board)
        return;
    if (board->spriteProvider())
        board->spriteProvider()->removeUnitMarkers(this);
    const uint8_t level = side != board->turn().computerSide() && spent ? kSpentGrey : 255;
    tintPicture(level, level, level);
}

void BattleUnit::markRangedTarget()
{
    rangedTarget = true;
    if (!picture || !board || !board->spriteProvider())
        return;
    if (side == board->turn().computerSide())
        board->spriteProvider()->showMovedMarker(this);
    tintPicture(255, 255, 255);
    showHintIfAny(TextId::Tutorial::Shooting);
}

void BattleUnit::markMeleeTarget(bool pulse_)
{
    meleeTarget = true;
    const bool drawn = picture && board && board->spriteProvider();
    if (pulse_ && board && side == board->turn().computerSide()) {
        if (drawn)
            board->spriteProvider()->showAttackedMarker(this);
        pulsing = true;
        tintPicture(255, 255, 255);
        pulse = 1.0f;
    }
    if (drawn)
        showHintIfAny(TextId::Tutorial::Attacking);
}

void BattleUnit::updatePulse(float milliseconds)
{
    if (!board || !hex)
        return;
    if ((pulsing && board->selection().cursorHex() == hex) || board->selection().selectedHex() == hex) {
        const uint8_t level = uint8_t(int(pulse * 255.0f));
        tintPicture(255, level, level);
        pulse += milliseconds * pulseStep * 0.001f;
        if (pulse >= 1.0f) {
            pulse = 1.0f;
            pulseStep = -1.0f;
        } else if (pulse <= 0.2f) {
            pulse = 0.2f;
            pulseStep = 1.0f;
        }
    } else if (pulsing) {
        tintPicture(255, 255, 255);
        pulse = 1.0f;
    }
}
