// The hover card and its unit slots.
#include "game/campaign/CampaignNodeInfo.h"

#include "engine/graphics2d/TextLayout.h"
#include "engine/text/WideString.h"
#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SpriteHandle.h"
#include "game/framework/TextsManager.h"
#include "game/ui/ShapeSite.h"
#include "game/world/Army.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/Player.h"
#include "game/world/UnitLite.h"

#include <algorithm>

namespace {

// Shows a card about the army or city under the pointer, with its units in a grid of slots.
// build() creates the sprites and labels hidden; after that update() finds the hex under the
// pointer, chooses the known or the foreign form, and a show method fills the texts and slots and
// ends in place(), which positions everything. kind_, shownArmy_, shownCity_ and known_ record
// what the card shows, so update() refills it only when the subject or the player's knowledge of
// it changes. clear() undoes build().
constexpr float kInfoTextScale = 0.7f;
constexpr uint16_t kHiddenUnitFrame = 34;
constexpr uint16_t kExperienceFrame = 47;
constexpr float kHiddenUnitScale = 0.4f;
// Title limits count a terminating character, as bounded() does: 50 leaves 49 visible characters,
// 100 leaves 99.
constexpr size_t kKnownTitle = 50;
constexpr size_t kForeignTitle = 100;
// The words under the figures and the note at the foot of a card: smaller than the figures, and
// in the card's gold.
constexpr float kCaptionScale = 0.5f;
constexpr Kestra::ColourRGBA kCaptionColour{222, 200, 150, 255};
// Screen pixels from a card's top: a city card's figures' boxes (30 high) and the first row of
// its garrison, an army card's first row of units. The middle's picture carries each figure's
// icon, and the figure's caption (a box 20 high) stands between icon and figure.
constexpr int kFigureTop = 111;
constexpr int kCitySlotsTop = 136;
constexpr int kArmySlotsTop = 78;
// A caption starts at 111 - 18 = 93 and is 20 high, so its box ends at 113, just inside the top of
// the figure's box.
constexpr int kCaptionRise = 18;
constexpr int kCaptionHeight = 20;
// Screen pixels: the note's box, from the card's foot.
constexpr int kNoteWidth = 200;
// The note's box starts 24 above the foot and is 20 high, which leaves 4 pixels below it.
constexpr int kNoteRise = 24;

// So many screen pixels in camera units.
float px(const LayersManager& layers, float pixels) { return layers.toCameraX(1) * pixels; }
float py(const LayersManager& layers, float pixels) { return layers.toCameraY(1) * pixels; }

std::wstring wide(const std::string& narrow, size_t most)
{
    // The cut comes after the conversion, so it counts wide characters and cannot fall inside a
    // UTF-8 sequence.
    return Kestra::wideFromUtf8(narrow).substr(0, most);
}

// A missing text becomes an empty one, since a std::wstring must not be built from a null pointer.
std::wstring text(const wchar_t* t) { return t ? t : L""; }

std::wstring bounded(std::wstring s, size_t buffer)
{
    // buffer must be at least 1: with 0 the unsigned subtraction would wrap and nothing would be
    // cut.
    if (s.size() > buffer - 1)
        s.resize(buffer - 1);
    return s;
}

void addToLayer(LayersManager& layers, uint8_t layer, SpriteHandle* sprite)
{
    if (sprite)
        layers.addSprite(layer, sprite);
}

void halfTransparent(SpriteHandle* sprite)
{
    // The portrait may be missing, as a slot without a provider creates none.
    if (!sprite)
        return;
    Toolkit::modulate(*sprite);
    Toolkit::setColour(*sprite, 255, 255, 255, 127);
}

}  // namespace

// Rebuilds the slot from nothing for one unit. The new sprites have no place on the card yet, so a
// setPosition() must follow, which place() does for all slots.
void NodeInfoUnitSlot::show(const UnitLite& unit, bool hidden)
{
    removeFromLayer();
    release();
    AtlasesManager& atlases = services_.atlases;
    LayersManager& layers = services_.layers;
    // Kept for setPosition(), which insets the small picture of a hidden unit.
    hiddenUnit_ = hidden;
    if (hidden) {
        portrait_ = atlases.createSprite(AtlasesManager::kInterface, kHiddenUnitFrame);
        portrait_->setSize(portrait_->width() * kHiddenUnitScale, portrait_->height() * kHiddenUnitScale);
    } else if (provider_) {
        portrait_ = provider_->createUnitIcon(unsigned(unit.type), true);
        // The top half of the picture, undistorted.
        portrait_->setSize(portrait_->width(), portrait_->height() / 2);
        // The height was halved above, so the texture must be halved too or the whole picture
        // would be squashed: a rect from 0.2 to 0.6 now ends at 0.4.
        Kestra::FrameRect& rect = portrait_->node()->textureRect;
        rect.bottom = rect.top + (rect.bottom - rect.top) / 2;
    }
    addToLayer(layers, layer_, portrait_.get());
    // The markers are made for hidden units as well but stay invisible, so a foreign unit's
    // experience is not given away.
    for (auto& marker : markers_) {
        marker = atlases.createSprite(AtlasesManager::kInterface, kExperienceFrame);
        marker->setVisible(false);
        addToLayer(layers, layer_, marker.get());
    }
    // Set before the early return, because a hidden unit's sprites are on the layer too and
    // removeFromLayer() does nothing without this flag.
    onLayer_ = true;
    // A hidden unit gets no frame and no bar, so neither its type nor its strength can be read
    // from the card.
    if (hidden)
        return;
    frame_ = atlases.createSprite(CampaignNodeInfo::kCardAtlas, CampaignNodeInfo::kSlotFrame);
    addToLayer(layers, layer_, frame_.get());
    bar_ = std::make_unique<SpriteHandle>(0.0f, 0.0f, px(layers, barPixels(unit.men)), py(layers, kBarHeight));
    Toolkit::setColour(*bar_, 255, 0, 0, 255);
    addToLayer(layers, layer_, bar_.get());
    // Tier 1 shows the first star; tier 2 and above show both.
    const int tier = unit.experienceTier();
    markers_[0]->setVisible(tier >= 1);
    markers_[1]->setVisible(tier >= 2);
    // A unit with no men left keeps its slot but is drawn faded, with alpha 127 of 255.
    if (unit.men == 0) {
        halfTransparent(portrait_.get());
        halfTransparent(frame_.get());
    }
}

void NodeInfoUnitSlot::setPosition(float x, float y)
{
    const LayersManager& layers = services_.layers;
    if (portrait_) {
        // The hidden unit's picture is shrunk to 0.4 of its size, so it is moved 10 pixels right
        // and 5 down within the slot.
        if (hiddenUnit_)
            portrait_->moveTo(x + px(layers, 10), y + py(layers, 5));
        else
            portrait_->moveTo(x, y);
    }
    if (markers_[0])
        markers_[0]->moveTo(x, y);
    if (markers_[1])
        markers_[1]->moveTo(x, y + py(layers, 20));
    const float fx = x + layers.designX(7), fy = y + layers.designY(19);
    if (frame_)
        frame_->moveTo(fx, fy);
    // The bar sits 3 pixels right of and 2 below the frame's corner; both use the same base point,
    // so they must be moved together.
    if (bar_)
        bar_->moveTo(fx + px(layers, 3), fy + py(layers, 2));
}

// Takes the sprites off the layer but keeps them alive. The flag makes a second call harmless, and
// only show() puts the slot back.
void NodeInfoUnitSlot::removeFromLayer()
{
    if (!onLayer_)
        return;
    if (LayersManager* layers = LayersManager::existing())
        for (SpriteHandle* s : {portrait_.get(), bar_.get(), frame_.get(), markers_[0].get(), markers_[1].get()})
            if (s)
                layers->removeSprite(layer_, s);
    onLayer_ = false;
}

void NodeInfoUnitSlot::release()
{
    // The layer was given plain pointers, so the sprites must leave it before they are destroyed.
    removeFromLayer();
    portrait_.reset();
    bar_.reset();
    frame_.reset();
    for (auto& marker : markers_)
        marker.reset();
}

CampaignNodeInfo::CampaignNodeInfo(const CampaignServices& services)
    : services_(services), provider_(std::make_unique<ArmySpriteProvider>())
{
    for (auto& slot : slots_)
        slot = std::make_unique<NodeInfoUnitSlot>(services);
}

CampaignNodeInfo::~CampaignNodeInfo() { clear(); }

void CampaignNodeInfo::build(uint8_t layer)
{
    // An earlier build is cleared while layer_ still names the layer its sprites are on.
    if (built_)
        clear();
    layer_ = layer;
    LayersManager& layers = services_.layers;
    AtlasesManager& atlases = services_.atlases;
    // Both atlases are paired with the unloads in clear(), so every build needs exactly one clear;
    // built_ sees to that.
    atlases.load(AtlasesManager::kInterface);
    atlases.load(kCardAtlas);
    header_ = atlases.createSprite(kCardAtlas, kHeaderFrame);
    middle_ = atlases.createSprite(kCardAtlas, kMiddleFrame);
    bottom_ = atlases.createSprite(kCardAtlas, kBottomFrame);
    for (SpriteHandle* s : {header_.get(), middle_.get(), bottom_.get()})
        layers.addSprite(layer_, s);
    provider_->useNeutralSideA();
    Kestra::Font* font = layers.mainFont().get();
    auto label = [&](int w, int h, float scale, Kestra::ColourRGBA colour) {
        // The reference keeps the label alive while the layer gets only a plain pointer; it is
        // returned and stored in a member, which then owns it.
        Kestra::CountedRef<Kestra::Graphics2D::String2D> l = new Kestra::Graphics2D::String2D();
        l->setFont(font);
        l->setColour(colour.r, colour.g, colour.b, colour.a);
        l->setScale(scale, scale);
        l->setFlags(Kestra::Graphics2D::TextWrap | Kestra::Graphics2D::TextCentre |
                    Kestra::Graphics2D::TextCentreVertically);
        // The box measures its stated size on the screen.
        l->setBoxSize(layers.toCameraX(w) / scale, layers.toCameraY(h) / scale);
        layers.addShape(layer_, l.get());
        return l;
    };
    const Kestra::ColourRGBA white{255, 255, 255, 255};
    title_ = label(180, 50, kInfoTextScale, white);
    for (auto& figure : figures_)
        figure = label(63, 30, kInfoTextScale, white);
    for (auto& caption : captions_)
        caption = label(63, kCaptionHeight, kCaptionScale, kCaptionColour);
    note_ = label(kNoteWidth, kCaptionHeight, kCaptionScale, kCaptionColour);
    // All slots share one provider, and a known unit's portrait is created only once this is set,
    // so it has to precede any show().
    for (auto& slot : slots_)
        slot->setProvider(provider_.get(), layer_);
    built_ = true;
    // The pieces were just added to the layer, so they are switched off until there is something
    // to show.
    hide();
}

void CampaignNodeInfo::clear()
{
    if (!built_)
        return;
    LayersManager* layers = LayersManager::existing();
    for (auto* s : {&header_, &middle_, &bottom_}) {
        if (*s && layers)
            layers->removeSprite(layer_, s->get());
        s->reset();
    }
    for (auto* l : {&title_, &figures_[0], &figures_[1], &figures_[2], &captions_[0], &captions_[1], &captions_[2], &note_}) {
        if (*l && layers)
            layers->removeShape(layer_, l->get());
        *l = nullptr;
    }
    // The slots give up their portraits before the provider unloads the side they were drawn from.
    for (auto& slot : slots_)
        slot->release();
    provider_->unloadSideA();
    if (AtlasesManager* atlases = AtlasesManager::existing()) {
        atlases->unload(kCardAtlas);
        atlases->unload(AtlasesManager::kInterface);
    }
    kind_ = KindNone;
    shownArmy_ = nullptr;
    shownCity_ = nullptr;
    built_ = false;
}

// Ends the current card. The card's own sprites and labels stay on the layer, only invisible,
// while the slots leave it. Forgetting the army and city makes update() rebuild the card even if
// the pointer returns to the same one.
void CampaignNodeInfo::hide()
{
    kind_ = KindNone;
    for (SpriteHandle* s : {header_.get(), middle_.get(), bottom_.get()})
        if (s)
            s->setVisible(false);
    for (auto* l : {title_.get(), figures_[0].get(), figures_[1].get(), figures_[2].get(), captions_[0].get(),
                    captions_[1].get(), captions_[2].get(), note_.get()})
        if (l)
            l->visible = false;
    for (auto& slot : slots_)
        slot->removeFromLayer();
    shownArmy_ = nullptr;
    shownCity_ = nullptr;
}

bool CampaignNodeInfo::knows(const Player* player, const Army& army) const
{
    // A player always knows his own armies; without a player nothing is known, and the foreign
    // form is used.
    return player && (army.isKnownTo(player) || army.owner() == player->tribeKey());
}

bool CampaignNodeInfo::knows(const Player* player, const City& city) const
{
    return player && (city.isKnownTo(player) || city.ownerKey() == player->tribeKey());
}

void CampaignNodeInfo::update(const Player* player)
{
    if (!enabled_ || !built_) {
        if (kind_ != KindNone || !enabled_)
            hide();
        // No card is shown at this point, so no star can be hit whatever the coordinates; the call
        // only takes back a star tooltip still set.
        explainStar(0.0f, 0.0f);
        return;
    }
    const GInputManager& input = services_.input;
    const Kestra::Vec2 pointer = input.pointerPosition;
    // A pointer that left the window rests on nothing.
    HexNode* node = hexMap_ && input.pointerInside ? hexMap_->nodeAtScreenPoint({pointer.x, pointer.y}) : nullptr;
    // The army under orders gets no card: its hex counts as empty ground.
    if (node && orderedArmy_ && node->army() == orderedArmy_)
        node = nullptr;
    // On its way to the card the pointer keeps it, unless it rests on another army or city first.
    const bool another = node && (node->army() ? node->army() != shownArmy_ : node->city() && node->city() != shownCity_);
    // On the card itself the pointer always keeps it, whatever hex lies beneath; in the space
    // between card and anchor only while no other army or city is touched.
    if (kind_ != KindNone && (onCard(pointer.x, pointer.y) || (!another && holdsPointer(pointer.x, pointer.y)))) {
        explainStar(pointer.x, pointer.y);
        return;
    }
    explainStar(pointer.x, pointer.y);
    if (!node) {
        if (kind_ != KindNone)
            hide();
        return;
    }
    const MapPoint at = node->screenPosition();
    if (at.x != nodePosition_.x || at.y != nodePosition_.y)
        nodePosition_ = at;
    if (const Army* army = node->army()) {
        const bool known = knows(player, *army);
        // known_ is compared as well, so the card changes form when the player comes to know an
        // army the pointer is already on.
        if (army != shownArmy_ || known != known_) {
            // hide() has to come first: it switches off a city card's figures, which
            // showCardSprites() leaves alone, and it clears shownArmy_, which is therefore set
            // last.
            hide();
            known_ = known;
            if (known)
                showKnownArmy(*army, pointer.x, pointer.y, false);
            else
                showForeignArmy(*army, pointer.x, pointer.y, false);
            shownArmy_ = army;
            return;
        }
    } else if (const City* city = node->city()) {
        const bool known = knows(player, *city);
        if (city != shownCity_ || known != known_) {
            hide();
            known_ = known;
            if (known)
                showKnownCity(*city, pointer.x, pointer.y);
            else
                showForeignCity(*city, pointer.x, pointer.y);
            shownCity_ = city;
            return;
        }
    } else {
        if (kind_ != KindNone)
            hide();
        return;
    }
    // The subject is unchanged, so the card only follows the pointer and its texts and slots are
    // kept.
    if (pointer.x != nodePosition_.x || pointer.y != nodePosition_.y)
        place(pointer.x, pointer.y);
}

// Rebuilds the card for a given hex without comparing it with what is shown, so changes within the
// same army or city come through. The card is placed at the hex, not at the pointer.
void CampaignNodeInfo::refresh(const Player* player, const HexNode* node)
{
    if (!node || !built_)
        return;
    nodePosition_ = node->screenPosition();
    const float x = nodePosition_.x, y = nodePosition_.y;
    if (const City* city = node->city()) {
        known_ = knows(player, *city);
        if (known_)
            showKnownCity(*city, x, y);
        else
            showForeignCity(*city, x, y);
        shownCity_ = city;
    }
    if (const Army* army = node->army()) {
        known_ = knows(player, *army);
        if (known_)
            showKnownArmy(*army, x, y, false);
        else
            showForeignArmy(*army, x, y, false);
        shownArmy_ = army;
    }
}

void CampaignNodeInfo::setText(Kestra::Graphics2D::String2D* label, const std::wstring& t)
{
    if (!label)
        return;
    // The text is set only if it differs, but the label is made visible each time, as hide() may
    // have switched it off.
    if (label->text() != t)
        label->setText(t);
    label->visible = true;
}

void CampaignNodeInfo::showCardSprites(bool city)
{
    if (header_)
        header_->setVisible(true);
    if (middle_)
        middle_->setVisible(city);
    if (bottom_)
        bottom_->setVisible(true);
    // The captions and the note start switched off; each form of the card turns on those it uses
    // through setText().
    for (auto* l : {captions_[0].get(), captions_[1].get(), captions_[2].get(), note_.get()})
        if (l)
            l->visible = false;
}

void CampaignNodeInfo::showCaptions(bool known)
{
    const TextsManager& texts = services_.texts;
    // The first word has to match the first figure: a known city shows its net income, a foreign
    // one its owner's gold.
    const TextId::Label words[3] = {known ? TextId::Label::CardIncome : TextId::Label::CardTheirGold,
                                    TextId::Label::CardPeople, TextId::Label::CardBuildings};
    for (size_t i = 0; i < captions_.size(); ++i)
        setText(captions_[i].get(), text(texts.labelText(words[i])));
}

void CampaignNodeInfo::fillSlots(const Army& army, bool hidden)
{
    const auto& units = army.units();
    // Units beyond kSlots are not shown, and a slot without a unit leaves the layer so that
    // nothing of the previous card remains.
    for (size_t i = 0; i < kSlots; ++i) {
        if (i < units.size() && units[i])
            slots_[i]->show(*units[i], hidden);
        else
            slots_[i]->removeFromLayer();
    }
}

void CampaignNodeInfo::showKnownArmy(const Army& army, float x, float y, bool keepTitle)
{
    if (!built_)
        return;
    // With keepTitle only the slots are refilled and placed; the title, the kind and the count of
    // builds stay as they were.
    if (!keepTitle) {
        showCardSprites(false);
        setText(title_.get(), bounded(wide(army.name(), 16) + text(services_.texts.uiText(kArmyText)), kKnownTitle));
        kind_ = KindArmy;
        ++builds_;
    }
    fillSlots(army, false);
    // Placing comes last: the slots have new sprites, and the card's height depends on kind_.
    place(x, y);
}

void CampaignNodeInfo::showForeignArmy(const Army& army, float x, float y, bool keepTitle)
{
    if (!built_)
        return;
    if (!keepTitle) {
        const TextsManager& texts = services_.texts;
        showCardSprites(false);
        setText(title_.get(), bounded(wide(army.name(), 16) + text(texts.uiText(kArmyText)) + L" (" +
                                          text(texts.nationName(uint8_t(army.owner()))) + L")",
                                      kForeignTitle));
        setText(note_.get(), text(texts.labelText(TextId::Label::UnknownArmy)));
        kind_ = KindArmy;
        ++builds_;
    }
    // The units are passed as hidden, so the card gives away how many there are, up to kSlots, but
    // not which.
    fillSlots(army, true);
    place(x, y);
}

void CampaignNodeInfo::showKnownCity(const City& city, float x, float y)
{
    if (!built_)
        return;
    showCardSprites(true);
    setText(title_.get(), wide(city.name(), kKnownTitle - 1));
    setText(figures_[0].get(), std::to_wstring(city.netIncome()));
    setText(figures_[1].get(), std::to_wstring(city.population()));
    // Used slots over open ones: with 5 open and 2 of them empty the figure reads "3/5".
    const int open = city.openSlotCount();
    setText(figures_[2].get(), std::to_wstring(open - city.emptySlotCount()) + L"/" + std::to_wstring(open));
    showCaptions(true);
    kind_ = KindCity;
    ++builds_;
    fillSlots(city.garrison(), false);
    const size_t garrison = city.garrison().unitCount();
    // The unit in training takes the slot after the garrison: with 3 units it is index 3, the
    // fourth. A full garrison leaves no room, and a type that is not real is skipped.
    if (city.task().type == City::TaskRecruit && garrison < kSlots && UnitLite::isRealType(city.task().unitType)) {
        const UnitLite recruit(city.ownerKey(), city.task().unitType, 0, 0);
        slots_[garrison]->show(recruit, false);
    }
    place(x, y);
}

void CampaignNodeInfo::showForeignCity(const City& city, float x, float y)
{
    if (!built_)
        return;
    showCardSprites(true);
    setText(title_.get(), bounded(wide(city.name(), kKnownTitle - 1) + L" (" +
                                      text(services_.texts.nationName(uint8_t(city.ownerKey()))) + L")",
                                  kForeignTitle));
    setText(figures_[0].get(), std::to_wstring(city.ownerGold()));
    setText(figures_[1].get(), std::to_wstring(city.population()));
    // The number of buildings is withheld for a foreign city, though its caption is still shown.
    setText(figures_[2].get(), L"?");
    showCaptions(false);
    kind_ = KindCity;
    ++builds_;
    fillSlots(city.garrison(), true);
    place(x, y);
}

float CampaignNodeInfo::cardHeight() const
{
    if (!header_ || !bottom_)
        return 0.0f;
    // The middle counts only for a city, so kind_ must be set before the height is asked for.
    return header_->height() + bottom_->height() + (kind_ == KindCity && middle_ ? middle_->height() : 0.0f);
}

float CampaignNodeInfo::cardWidth() const { return header_ ? header_->width() : 0.0f; }

void CampaignNodeInfo::explainStar(float x, float y)
{
    bool over = false;
    // Only stars that are visible in a shown slot count, and the pointer must lie strictly inside
    // one.
    if (kind_ != KindNone)
        for (const auto& slot : slots_)
            for (int i = 0; i < 2 && slot && slot->isShown(); ++i)
                if (const SpriteHandle* star = slot->marker(i); star && star->isVisible() && star->x() < x &&
                                                                x < star->x() + star->width() && star->y() < y &&
                                                                y < star->y() + star->height())
                    over = true;
    if (over) {
        const wchar_t* text = services_.texts.labelText(kStarLabel);
        // A single space stands in for a missing text; it is also what clears the tooltip below.
        services_.input.setTooltip(text ? text : L" ");
    } else if (starExplained_) {
        // The tooltip is cleared only if this method set it on an earlier call, so tooltips set
        // elsewhere are left alone.
        services_.input.setTooltip(L" ");
    }
    starExplained_ = over;
}

bool CampaignNodeInfo::onCard(float x, float y) const
{
    return cardX_ < x && x < cardX_ + cardWidth() && cardY_ < y && y < cardY_ + cardHeight();
}

bool CampaignNodeInfo::holdsPointer(float x, float y) const
{
    // The area is the smallest rectangle around the card and its anchor. With a card from 250 to
    // 450 and the anchor at 500 it reaches to 500, so the pointer can cross the gap without losing
    // the card.
    const float left = std::min(cardX_, anchorX_), right = std::max(cardX_ + cardWidth(), anchorX_);
    const float top = std::min(cardY_, anchorY_), bottom = std::max(cardY_ + cardHeight(), anchorY_);
    return left < x && x < right && top < y && y < bottom;
}

void CampaignNodeInfo::place(float x, float y)
{
    if (kind_ == KindNone || !header_)
        return;
    const LayersManager& layers = services_.layers;
    const float w = cardWidth(), h = cardHeight();
    // For a hex right of x = 0 the card ends at the point, otherwise it starts 40 pixels to the
    // right of it, so it opens towards the middle.
    float left = nodePosition_.x > 0 ? x - w : x + px(layers, 40);
    // The card stands above the point if the hex leaves room for its height, otherwise at the top
    // edge. With the edge at -300 and a height of 200, a hex at 50 passes the limit of -100, one
    // at -150 does not.
    const float top = nodePosition_.y > layers.topEdge() + h ? y - h : layers.topEdge();
    // Not under the panel on the right, which is drawn over the card.
    if (panelRight_ > panelLeft_ && left < panelRight_ && left + w > panelLeft_ && top < panelBottom_ &&
        top + h > panelTop_)
        left = panelLeft_ - w;
    // The anchor stays at the requested point even if the card was moved aside, because
    // holdsPointer() spans the way between the two.
    anchorX_ = x;
    anchorY_ = y;
    cardX_ = left;
    cardY_ = top;
    header_->moveTo(left, top);
    const bool city = kind_ == KindCity;
    float below = top + header_->height();
    if (city) {
        middle_->moveTo(left, below);
        for (size_t i = 0; i < figures_.size(); ++i) {
            // The columns start at 28, 88 and 148 pixels, and each caption shares its figure's
            // column.
            const float column = left + px(layers, 28.0f + 60.0f * float(i));
            figures_[i]->setPosition(column, top + py(layers, kFigureTop));
            captions_[i]->setPosition(column, top + py(layers, kFigureTop - kCaptionRise));
        }
        below += middle_->height();
    }
    bottom_->moveTo(left, below);
    title_->setPosition(left + px(layers, 26), top + py(layers, 27));
    // The x centres the note: half of what the card's width leaves beyond the note's box goes on
    // each side.
    note_->setPosition(left + (w - px(layers, kNoteWidth)) * 0.5f, below + bottom_->height() - py(layers, kNoteRise));
    const float slotsTop = top + py(layers, city ? kCitySlotsTop : kArmySlotsTop);
    // Portraits of known units are moved a little to the left; hidden ones get their own inset in
    // the slot's setPosition().
    const float shift = known_ ? layers.designX(6) : 0.0f;
    for (size_t k = 0; k < kSlots; ++k) {
        // Three slots to a row: slot 4 is column 1, row 1, so on a city card it lies 34 + 60 = 94
        // pixels from the left and 50 below the first row.
        const int c = int(k % 3), r = int(k / 3);
        const float sx = left + px(layers, float(city ? 34 : 33) + 60.0f * c) - shift;
        const float sy = slotsTop + py(layers, 50.0f * r);
        slots_[k]->setPosition(sx, sy);
    }
}
