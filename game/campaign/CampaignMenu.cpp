// The campaign menu: its panel, buttons, pulse and status bar.
#include "game/campaign/CampaignMenu.h"

#include "engine/graphics2d/TextLayout.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/SpriteHandle.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TooltipRegistry.h"
#include "game/world/CitiesManager.h"
#include "game/world/PlayersManager.h"

#include <utility>

namespace {

// Puts a fixed panel on a render layer, passes the pointer to its buttons and tooltips, and writes
// three status texts. The constructor makes the buttons, which outlive each attach and detach;
// attach creates the panel sprite, labels and tooltips, and layout places buttons and labels
// relative to x_ and y_. While attached, handleInput drives hover, pulse and clicks, and
// updateStatusBar rewrites only labels whose text changed. attach hides the action buttons, so
// setButton has to come after it for a button to be seen.
constexpr float kMenuTextScale = 0.7f;
// Label boxes are divided by the text scale so that they keep their stated size once scaled: a
// width of 120 becomes about 171.4, which is drawn 120 wide.
constexpr float kMenuBoxScale = 0.699999988079071f;

// The panel offsets of the buttons 0 to 3, in screen pixels, and whether their face is mirrored.
struct ArrowPlace {
    int x, y;
    bool mirrored;
};
// The index is the button number that navigate() receives: 0 and 1 (y 30) page through cities, 2
// and 3 (y 87) through armies, and the odd one of each pair goes forward.
constexpr ArrowPlace kArrows[4] = {{130, 30, true}, {36, 30, false}, {130, 87, true}, {36, 87, false}};
// The labels' offsets and boxes (year, treasury, population).
struct LabelPlace {
    int x, y, width, height;
};
// The order is that of labels_, not that on the panel, where the population (180) stands above the
// treasury (245) and the year (295).
constexpr LabelPlace kLabels[3] = {{55, 295, 120, 28}, {55, 245, 100, 56}, {55, 180, 100, 28}};
// Each figure's tooltip over its line of the status bar (panel pixels, from its icon to the
// panel's right edge): the population, the gold with the treasury's cap, its change each turn, the
// year.
struct TooltipPlace {
    int top, bottom;
    TextId::Label text;
};
constexpr int kTooltipLeft = 14, kTooltipRight = 181;
// The bands touch without gaps from 160 to 322. The treasury label holds two lines in a box from
// 245 to 301, so its middle, 273, divides the gold's tooltip from that of the change.
constexpr TooltipPlace kTooltips[4] = {{160, 226, TextId::Label::OwnNationPopulation},
                                       {226, 273, TextId::Label::Treasury},
                                       {273, 298, TextId::Label::TreasuryChange},
                                       {298, 322, TextId::Label::CampaignYear}};

// Swapping the texture's left and right edges flips the picture and leaves the sprite's size and
// position alone, so one frame serves both directions.
void mirror(SpriteHandle& sprite)
{
    Kestra::FrameRect& rect = sprite.node()->textureRect;
    std::swap(rect.left, rect.right);
}

// Cut to what the status buffer holds.
std::wstring cut(std::wstring text)
{
    if (text.size() > CampaignMenu::kStatusBuffer - 1)
        text.resize(CampaignMenu::kStatusBuffer - 1);
    return text;
}

}  // namespace

CampaignMenu::CampaignMenu(const CampaignServices& services, Navigation* owner) : services_(services), owner_(owner)
{
    // The sound bank is looked up at each effect, not held, so a menu without a SoundsManager
    // simply stays silent.
    playEffect_ = [](int e) {
        if (SoundsManager* sounds = SoundsManager::existing())
            sounds->playEffect(e);
    };
    const LayersManager& layers = services_.layers;
    const Kestra::Vec2 panel = services_.atlases.frameSize(AtlasesManager::kInterface, kPanelFrame);
    // No panel sprite exists yet, so the width comes from the atlas frame; attach() works out
    // dockedX_ again from the sprite. dockedY_ is set only here.
    dockedX_ = layers.rightEdge() - panel.x + layers.toCameraX(19);
    dockedY_ = layers.topEdge() - layers.toCameraY(4);
    // The first four buttons page the menu; the others get their actions from setButton.
    for (size_t i = 0; i < kButtonCount; ++i)
        buttons_[i] = std::make_unique<TexButton>(
            services_, 0.0f, 0.0f, L" ",
            i < 4 ? TexButton::Action([this, i] { navigate(int(i)); }) : nullptr);
}

CampaignMenu::~CampaignMenu() { detach(); }

void CampaignMenu::navigate(int button)
{
    // Without an owner the paging buttons still click but move nothing. On a press, this sound
    // follows the confirm effect that handleInput has already played.
    if (owner_) {
        if (button < 2)
            owner_->cycleCity(button == 1);
        else
            owner_->cycleArmy(button == 3);
    }
    effect(ClickEffect);
}

void CampaignMenu::effect(int e) const
{
    if (playEffect_)
        playEffect_(e);
}

void CampaignMenu::attach(uint8_t layer)
{
    // This must run before layer_ changes, because detach() takes the old shapes off the layer
    // that layer_ names.
    if (isAttached())
        detach();
    layer_ = layer;
    LayersManager& layers = services_.layers;
    AtlasesManager& atlases = services_.atlases;
    atlases.load(AtlasesManager::kInterface);
    panel_ = atlases.createSprite(AtlasesManager::kInterface, kPanelFrame);
    layers.addSprite(layer_, panel_.get());
    Kestra::Font* font = layers.mainFont().get();
    for (size_t i = 0; i < 4; ++i) {
        auto face = atlases.createSprite(AtlasesManager::kInterface, kArrowFrame);
        auto highlight = atlases.createSprite(AtlasesManager::kInterface, kArrowHighlightFrame);
        if (kArrows[i].mirrored) {
            mirror(*face);
            mirror(*highlight);
        }
        buttons_[i]->attachToRenderLayer(layer_, std::move(face), font);
        buttons_[i]->setHighlightSprite(std::move(highlight));
    }
    for (size_t i = kFirstActionButton; i < kButtonCount; ++i) {
        buttons_[i]->attachToRenderLayer(layer_, atlases.createSprite(AtlasesManager::kInterface, kActionFrame), font);
        // An action button stays hidden until setButton() gives it a caption and an action, and
        // this is repeated on each attach.
        buttons_[i]->setVisible(false);
    }
    for (size_t i = 0; i < labels_.size(); ++i) {
        labels_[i] = new Kestra::Graphics2D::String2D();
        labels_[i]->setFont(font);
        labels_[i]->setColour(255, 255, 255, 255);
        labels_[i]->setScale(kMenuTextScale, kMenuTextScale);
        labels_[i]->setFlags(Kestra::Graphics2D::TextWrap | Kestra::Graphics2D::TextCentre |
                             Kestra::Graphics2D::TextCentreVertically);
        labels_[i]->setBoxSize(layers.toCameraX(kLabels[i].width) / kMenuBoxScale,
                               layers.toCameraY(kLabels[i].height) / kMenuBoxScale);
        layers.addShape(layer_, labels_[i].get());
    }
    dockedX_ = layers.rightEdge() - panel_->width() + layers.toCameraX(kDockedOverlap);
    x_ = dockedX_;
    y_ = dockedY_;
    layout();
    // The areas take absolute positions from x_ and y_ as they are now, and layout() does not move
    // them. A panel moved later would need its tooltips built again.
    tooltips_ = std::make_unique<TooltipRegistry>(true);
    for (const TooltipPlace& place : kTooltips)
        tooltips_->add(std::make_unique<TooltipArea>(x_ + layers.toCameraX(kTooltipLeft), y_ + layers.toCameraY(place.top),
                                                     layers.toCameraX(kTooltipRight - kTooltipLeft),
                                                     layers.toCameraY(place.bottom - place.top),
                                                     services_.texts.labelText(place.text)),
                       nullptr);
}

void CampaignMenu::layout()
{
    const LayersManager& layers = services_.layers;
    auto at = [&](int px, int py) { return Kestra::Vec2{x_ + layers.toCameraX(px), y_ + layers.toCameraY(py)}; };
    if (panel_)
        panel_->moveTo(x_, y_);
    for (size_t i = 0; i < 4; ++i) {
        const Kestra::Vec2 p = at(kArrows[i].x, kArrows[i].y);
        buttons_[i]->setPosition(p.x, p.y);
    }
    // The action buttons are stacked from y 320, one frame height apart: button 4 has k = 0,
    // button 9 has k = 5.
    const float step = services_.atlases.frameSize(AtlasesManager::kInterface, kActionFrame).y;
    for (size_t k = 0; k + kFirstActionButton < kButtonCount; ++k) {
        const Kestra::Vec2 p = at(30, 320);
        buttons_[k + kFirstActionButton]->setPosition(p.x, p.y + float(k) * step);
    }
    for (size_t i = 0; i < labels_.size(); ++i)
        if (labels_[i]) {
            const Kestra::Vec2 p = at(kLabels[i].x, kLabels[i].y);
            labels_[i]->setPosition(p.x, p.y);
        }
}

void CampaignMenu::setButton(uint8_t index, const wchar_t* text, TexButton::Action action)
{
    // Buttons 0 to 3 keep their paging actions, and an index of 10 or more would run past the
    // array; both are ignored.
    if (index < kFirstActionButton || index >= kButtonCount)
        return;
    TexButton& b = *buttons_[index];
    b.setText(text);
    b.setCallback(std::move(action));
    b.setVisible(true);
}

void CampaignMenu::pulse()
{
    buttons_[focused_]->showHighlight(pulse_.advance());
}

bool CampaignMenu::handleInput(float x, float y)
{
    if (!isAttached())
        return false;
    GInputManager& input = services_.input;
    const Kestra::Vec2 pointer = input.pointerPosition;
    for (size_t i = 0; i < kButtonCount; ++i) {
        // The hover pass covers every button, even with the pointer off the panel. The sound plays
        // only for a button not yet highlighted, so resting on one does not repeat it.
        TexButton& b = *buttons_[i];
        if (b.hitTest(pointer.x, pointer.y)) {
            if (!b.isHighlighted())
                effect(HoverEffect);
            focused_ = uint8_t(i);
        } else {
            b.hideHighlight();
        }
    }
    // The pulse comes after the loop, which hides the highlight of each button not under the
    // pointer. The focused button gets its highlight back here and goes on pulsing after the
    // pointer has left.
    pulse();
    tooltips_->updatePointer(pointer.x, pointer.y);
    if (!containsPointer())
        return false;
    if (input.leftPressed())
        for (size_t i = 0; i < kButtonCount; ++i)
            if (buttons_[i]->hitTest(x, y)) {
                effect(ConfirmEffect);
                // The action may leave the screen, which detaches this menu: nothing after it.
                buttons_[i]->click();
                return true;
            }
    return true;
}

bool CampaignMenu::containsPointer()
{
    if (!panel_)
        return false;
    GInputManager& input = services_.input;
    const Kestra::Vec2 p = input.pointerPosition;
    const bool inside = p.x >= panel_->x() && p.x <= panel_->x() + panel_->width() && p.y >= panel_->y() &&
                        p.y <= panel_->y() + panel_->height();
    // The test has a side effect: each call with the pointer inside sets the menu's cursor.
    if (inside)
        input.setCursor(kCursorFrame);
    return inside;
}

std::wstring CampaignMenu::yearText(uint16_t year) { return cut(std::to_wstring(year) + L" B.C."); }

std::wstring CampaignMenu::populationText(uint32_t population) { return cut(std::to_wstring(population)); }

std::wstring CampaignMenu::treasuryText(uint16_t gold, uint16_t capacity, int16_t net)
{
    // The change goes on a second line with its sign set apart: 300, 500 and 25 give "300/500",
    // then "+ 25". A negative number brings its own minus, so a space takes the place of the plus.
    return cut(std::to_wstring(gold) + L"/" + std::to_wstring(capacity) + L"\n " + (net >= 0 ? L"+" : L" ") + L" " +
               std::to_wstring(net));
}

void CampaignMenu::setLabel(Kestra::Graphics2D::String2D* label, const std::wstring& text)
{
    // An unchanged text returns early, so calling updateStatusBar() often does not set the labels
    // anew.
    if (!label || label->text() == text)
        return;
    label->setText(text);
    if (text.empty())
        label->clearGlyphs();
}

void CampaignMenu::updateStatusBar(uint16_t year, int tribeKey, const Army* waiting)
{
    CitiesManager& cities = services_.cities;
    const PlayersManager& players = services_.players;
    setLabel(labels_[0].get(), yearText(year));
    setLabel(labels_[2].get(), populationText(uint16_t(cities.playerPopulation(tribeKey))));
    // Keys outside 0 to 43 never reach the player lookup; the treasury label then keeps its
    // previous text.
    if (tribeKey < 0 || tribeKey > 43)
        return;
    const PlayerCities& record = cities.playerCities(tribeKey);
    // The difference is taken in 16 bits and read as signed: an income of 10 less expenses of 35
    // wraps to 65511, which is -25.
    const int16_t net = int16_t(uint16_t(cities.playerIncome(tribeKey) -
                                         players.turnExpenses(players.playerByKey(GameData::TribeKey(tribeKey)), waiting)));
    setLabel(labels_[1].get(), treasuryText(record.gold, record.goldCap, net));
}

void CampaignMenu::detach()
{
    // The managers are asked for through existing(), so the destructor can still run when they are
    // gone.
    LayersManager* layers = LayersManager::existing();
    for (auto& label : labels_) {
        if (label && layers)
            layers->removeShape(layer_, label.get());
        label = nullptr;
    }
    for (auto& b : buttons_)
        b->detach();
    if (panel_ && layers)
        layers->removeSprite(layer_, panel_.get());
    // panel_ also tells that attach() loaded the atlas, so the unload has to be decided before the
    // reset below.
    if (panel_)
        if (AtlasesManager* atlases = AtlasesManager::existing())
            atlases->unload(AtlasesManager::kInterface);
    panel_.reset();
    tooltips_.reset();
}
