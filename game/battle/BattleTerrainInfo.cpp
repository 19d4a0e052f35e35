// The battle's terrain panel.
#include "game/battle/BattleTerrainInfo.h"

#include "game/battle/BattleBoard.h"
#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextsManager.h"

namespace {

constexpr uint32_t kTitleFlags = 0x90;

}  // namespace

void BattleTerrainInfo::build(uint8_t layer)
{
    // Kept because attachTab takes no layer of its own and puts the tab on this one, so build has
    // to come before it.
    layer_ = layer;
    measure();
    makeBody(kBodyFrame);
    const float bodyWidth = bodyWidth_ > 0.0f ? bodyWidth_ : services_.layers.toCameraX(300);
    // The box size is divided by the text's 0.7 scale to cancel it: a body 210 wide asks for a box
    // of 300, and 300 * 0.7 is 210 again.
    title_.create(services_.layers, layer, 0.7f, bodyWidth / 0.7f, services_.layers.designY(20.0f) / 0.7f, kTitleFlags);
    const wchar_t* text = services_.texts.labelText(kTitleLabel);
    title_.set(text ? text : L"");
    makeLegend(kLegendLabel);
    for (auto& column : values)
        for (PanelLabel& label : column)
            label.create(services_.layers, layer, 0.9f, 0.0f, 0.0f, 0);
    forget();
    // No terrain code is -1, so the first fill after a build also renews the tab's picture.
    shownTerrain_ = -1;
    // Retracted: the container brings it onto the screen.
    placeAt(retractedOffset_);
}

void BattleTerrainInfo::attachTab()
{
    std::unique_ptr<SpriteHandle> content = provider ? provider->createTerrainIcon(0) : nullptr;
    frame.attach(layer_, services_.atlases.createSprite(AtlasesManager::kInterface, kTabFrame, 0),
                 std::move(content), false);
    frame.moveTo(services_.layers.rightEdge(), homeY_);
    frame.setVisible(false);
}

void BattleTerrainInfo::clear()
{
    // The destructor runs this too, so after an explicit clear the same members are released a
    // second time.
    frame.detach();
    dropBody();
    title_.release();
    legend_.release();
    for (auto& column : values)
        for (PanelLabel& label : column)
            label.release();
}

void BattleTerrainInfo::show()
{
    if (body_)
        body_->setVisible(true);
    title_.setVisible(true);
    legend_.setVisible(true);
    for (auto& column : values)
        for (PanelLabel& label : column)
            label.setVisible(true);
}

void BattleTerrainInfo::hide()
{
    if (body_)
        body_->setVisible(false);
    title_.setVisible(false);
    legend_.setVisible(false);
    for (auto& column : values)
        for (PanelLabel& label : column)
            label.setVisible(false);
}

void BattleTerrainInfo::fill(const BattleHex* hovered, const BattleHex* reference)
{
    // sameAsLast is asked first and so sees the pair even when nothing is hovered; a null hex then
    // leaves the last values standing.
    if (sameAsLast(hovered, reference) || !hovered)
        return;
    const int terrain = hovered->battleTerrain();
    for (int c = 0; c < kClasses; ++c) {
        const TerrainModifiers m = terrainModifiers(c, terrain);
        // The order here is the modifier index of value() and the line that layout gives each
        // label, so all three have to change together.
        const int8_t row[kModifiers] = {m.moveCost, m.attackVsFoot, m.attackVsMounted, m.defence, m.rangedAttack, m.range};
        for (int k = 0; k < kModifiers; ++k)
            values[size_t(c)][size_t(k)].set(std::to_wstring(int(row[k])), PanelColour::bySign(row[k]));
    }
    // Moving between hexes of one terrain keeps the tab's picture; only a change makes a new one.
    if (terrain != shownTerrain_ && provider)
        frame.setContent(provider->createTerrainIcon(unsigned(terrain)));
    shownTerrain_ = terrain;
    show();
}

void BattleTerrainInfo::layout(float offset)
{
    const float x = homeX_ + offset;
    title_.moveTo(x, homeY_ + services_.layers.toCameraY(20));
    placeLegend(x);
    // Classes run across and modifiers down: class 2, modifier 3 stands 76 + 2 * 48 = 172 to the
    // right and 108 + 3 * 46 = 246 below the corner, before conversion to camera units.
    for (int c = 0; c < kClasses; ++c)
        for (int k = 0; k < kModifiers; ++k)
            values[size_t(c)][size_t(k)].moveTo(x + services_.layers.toCameraX(76) + float(c) * services_.layers.toCameraX(48),
                                                homeY_ + services_.layers.toCameraY(108) + float(k) * services_.layers.toCameraY(46));
}

// Moves by a step the same texts that layout places outright; a label added to one has to be added
// to the other.
void BattleTerrainInfo::shiftBy(float dx)
{
    title_.shift(dx);
    legend_.shift(dx);
    for (auto& column : values)
        for (PanelLabel& label : column)
            label.shift(dx);
}
