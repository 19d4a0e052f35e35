// Relation rows.
#include "game/screens/Relation.h"

#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextsManager.h"
#include "game/ui/ShapeSite.h"
#include "game/world/Player.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The share of the way from -100 to 100.
float share(float attitude)
{
    // Maps linearly: -100 gives 0, 0 gives 0.5 and 100 gives 1. The clamp matters to both callers,
    // whose casts to unsigned types need a value from 0 to 1.
    return std::clamp((attitude + 100.0f) / 200.0f, 0.0f, 1.0f);
}

Kestra::CountedRef<Kestra::Graphics2D::String2D> whiteMainFontText(const GameServices& services)
{
    Kestra::CountedRef<Kestra::Graphics2D::String2D> text = new Kestra::Graphics2D::String2D();
    text->setFont(services.layers.mainFont().get());
    text->setColour(255, 255, 255, 255);
    return text;
}

}  // namespace

Relation::Relation(const GameServices& services, Player* player, float attitude) : services_(services), player_(player), attitude_(attitude)
{
    w = services_.layers.designX(140.0f);
    h = services_.layers.designY(40.0f);
}

Relation::~Relation() = default;

int Relation::barLength(float attitude)
{
    // The fraction is cut off, not rounded: an attitude of 50 gives 0.75 * 94 = 70.5, so 70. At
    // -100 the bar has no length.
    return int(uint16_t(share(attitude) * float(kBarLength)));
}

Kestra::ColourRGBA Relation::barColour(float attitude)
{
    const float f = share(attitude);
    // Red falls as green rises, so at attitude 0 both are 127 (127.5 cut off).
    return {uint8_t(255.0f * (1.0f - f)), uint8_t(255.0f * f), 0, 255};
}

void Relation::setVisibleFlag(bool flag)
{
    visible = flag;
    for (SpriteHandle* sprite : {background_.get(), bar_.get()})
        if (sprite)
            sprite->setVisible(flag);
    for (Kestra::Graphics2D::String2D* text : {name_.get(), attitudeText_.get()})
        if (text)
            text->visible = flag;
}

void Relation::activate()
{
    // From a copy: the callback may take the row away.
    if (const RowCallback run = rowCallback_)
        run(this);
}

void Relation::addToRenderLayer(uint8_t layer, ArmySpriteProvider*, RowCallback rowCallback)
{
    // Takes down the shapes of an earlier call before new ones replace them. It works on the layer
    // passed in, so a row that changes layers has to be removed from its old one first.
    removeFromRenderLayer(layer);
    rowCallback_ = std::move(rowCallback);
    background_ = services_.atlases.createSprite(AtlasesManager::kInterface, kBackgroundFrame);
    // The width starts at zero and is set by showAttitude, which keeps the height given here.
    bar_ = std::make_unique<SpriteHandle>(0.0f, 0.0f, 0.0f, services_.layers.designY(6.0f));
    name_ = whiteMainFontText(services_);
    const wchar_t* nation = player_ ? services_.texts.nationName(uint8_t(player_->tribeKey())) : nullptr;
    name_->setText(nation);
    attitudeText_ = whiteMainFontText(services_);
    // Has to follow the creation of both the bar and the text, since showAttitude skips whichever
    // is still null.
    showAttitude();
    services_.layers.addSprite(layer, background_.get());
    services_.layers.addSprite(layer, bar_.get());
    services_.layers.addShape(layer, name_.get());
    services_.layers.addShape(layer, attitudeText_.get());
    layout();
}

void Relation::removeFromRenderLayer(uint8_t layer)
{
    const ShapeSite site{nullptr, layer};
    // The shapes leave the layer before their owners let go of them, because the layer was handed
    // plain pointers.
    site.remove(background_.get());
    site.remove(bar_.get());
    site.remove(name_.get());
    site.remove(attitudeText_.get());
    background_.reset();
    bar_.reset();
    name_ = nullptr;
    attitudeText_ = nullptr;
}

// Places the parts relative to the row's x and y, so it has to run again after these change.
// Without shapes it does nothing.
void Relation::layout()
{
    if (name_)
        name_->setPosition(x + services_.layers.toCameraX(4), y);
    if (background_)
        background_->moveTo(x, y + services_.layers.toCameraY(14));
    if (bar_)
        bar_->moveTo(x + services_.layers.toCameraX(8), y + services_.layers.toCameraY(30));
    if (attitudeText_)
        attitudeText_->setPosition(x + services_.layers.toCameraX(kFigureX), y + services_.layers.toCameraY(kFigureY));
}

// Works on a row without shapes too: the value is kept, and addToRenderLayer shows it later.
void Relation::setAttitude(float attitude)
{
    attitude_ = attitude;
    showAttitude();
}

void Relation::showAttitude()
{
    if (bar_) {
        bar_->setSize(services_.layers.designX(float(barLength(attitude_))), bar_->height());
        const Kestra::ColourRGBA colour = barColour(attitude_);
        Toolkit::setColour(*bar_, colour.r, colour.g, colour.b, colour.a);
    }
    // Floor rounds downwards for negative values too, so -0.5 reads -1 and 12.9 reads 12, while
    // the bar uses the unrounded attitude.
    if (attitudeText_)
        attitudeText_->setText(std::to_wstring(int(int16_t(std::floor(attitude_)))));
}
