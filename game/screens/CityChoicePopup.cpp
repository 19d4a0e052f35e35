// The city choice popup.
#include "game/screens/CityChoicePopup.h"

#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/screens/ScreenRenders.h"
#include "game/ui/ShapeSite.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Building.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/PlayersManager.h"

#include <algorithm>
#include <set>

namespace {

// Shows up to seven units or buildings in a framed grid of four columns, with a marker on the
// highlighted one and two buttons below. The constructors only compute positions and create the
// frame, marker and buttons; attach puts them on a layer and fills the cells in order, dropping
// those left over. Each filled cell has its type or building kind at the same index in codes_,
// which pick, hover and highlightedCode return. The popup owns its sprites while the layers are
// given plain pointers, so close takes them off before releasing the cells' sprites.
constexpr uint16_t kCellFrame = 44, kMarkerFrame = 54;
constexpr uint8_t kPointerCursor = 1, kActiveCursor = 10;

// The frame of a unit type in the army atlases; 18 for anything that is no unit type.
uint16_t cityUnitFrame(int type)
{
    return type >= 0 && type <= 27 ? ArmySpriteProvider::unitFrame(unsigned(type)) : 18;
}

// Army0 to Army15 by the player's id; the first for a nation without a player.
uint8_t armyAtlasOf(const PlayersManager& players, int playerKey)
{
    const uint8_t id = players.idOfKey(GameData::TribeKey(playerKey));
    // Player 3, for example, gets atlas 8 + 3 = 11.
    return uint8_t(8 + (id < PlayersManager::kMaxPlayers ? id : 0));
}

// One level for red, green and blue dims a picture without shifting its hue. Callers switch the
// sprite to modulate first.
void tint(SpriteHandle& sprite, uint8_t level)
{
    Toolkit::setColour(sprite, level, level, level, 255);
}

}  // namespace

// The edges count as inside. A cell without a frame, as after close, is hit by no point.
bool CityChoicePopup::Cell::contains(float px, float py) const
{
    return frame && px >= frame->x() && px <= frame->x() + frame->width() && py >= frame->y() &&
        py <= frame->y() + frame->height();
}

uint8_t CityChoicePopup::cellCount(int kind)
{
    // The most cells each kind can need: seven for the building kinds 0 and 1, and for the others
    // the number of addUnitChoice calls in attach. A choice added there needs its count raised
    // here, since fillCell drops whatever exceeds it.
    static constexpr uint8_t kCounts[6] = {7, 7, 6, 4, 7, 5};
    return kind >= 0 && kind < 6 ? kCounts[kind] : 0;
}

// The atlas is worked out from services_ and playerKey_, so the class must declare those two
// before armyAtlas_: members are initialised in declaration order.
CityChoicePopup::CityChoicePopup(const BattleServices& services, City* city, int kind) :
    services_(services), city_(city), playerKey_(city ? city->ownerKey() : 0), kind_(kind), armyAtlas_(armyAtlasOf(services_.players, playerKey_))
{
    layoutCells();
}

// Without a city, units are filtered by availability only and never dimmed, and a building kind
// shows no cells.
CityChoicePopup::CityChoicePopup(const BattleServices& services, int playerKey, int kind, uint8_t armyAtlas) :
    services_(services), city_(nullptr), playerKey_(playerKey), kind_(kind), armyAtlas_(armyAtlas)
{
    layoutCells();
}

CityChoicePopup::~CityChoicePopup() = default;

void CityChoicePopup::layoutCells()
{
    const float left = services_.layers.leftEdge();
    const float top = services_.layers.toCameraY(100) - services_.layers.toCameraY(300);
    const float pitch = services_.layers.toCameraX(131);
    const float secondRow = isBuildingChoice() ? services_.layers.toCameraY(140) : pitch;
    cells_.resize(cellCount(kind_));
    for (size_t i = 0; i < cells_.size(); ++i) {
        // Four cells to a row: cell 5 lands in column 5 % 4 = 1 of the second row.
        cells_[i].x = left + services_.layers.designX(30) + pitch * float(i % 4);
        cells_[i].y = top + (i >= 4 ? secondRow : 0.0f);
    }
    marker_ = interfaceSprite(services_.atlases, kMarkerFrame);
    frame_ = services_.atlases.createDialogPanel();
    const float frameX = left + services_.layers.designX(30) - services_.layers.designX(6);
    const float frameY = top - services_.layers.designY(6);
    frame_->moveTo(frameX, frameY);
    // The frame starts 6 design units before the first cell, so adding 12 to each size leaves a
    // margin of 6 on both sides.
    frame_->resize(4 * pitch + services_.layers.designX(12), 2 * pitch + services_.layers.designY(12));
    const float buttonY = frameY + frame_->height() + services_.layers.designY(2);
    const float middle = frameX + frame_->width() / 2;
    const float buttonWidth =
        services_.atlases.frameSize(AtlasesManager::kInterface, AtlasesManager::kButtonFrame).x;
    // The buttons stand at equal distances from the frame's middle; this one is placed by its
    // right edge, hence the subtracted width. Its text is set in attach, where the kind decides
    // between recruiting and building.
    confirm_ = std::make_unique<TexButton>(services_, middle - services_.layers.toCameraX(20) - buttonWidth, buttonY,
                                           L" ", nullptr);
    closeButton_ = std::make_unique<TexButton>(
        services_, middle + services_.layers.toCameraX(20), buttonY, services_.texts.uiText(TextId::Ui::Exit), nullptr);
}

void CityChoicePopup::attach(uint8_t layer)
{
    // Kept because fillCell and close must use the same layer.
    layer_ = layer;
    services_.layers.addPanel(layer, *frame_);
    Kestra::Font* font = services_.layers.mainFont().get();
    for (TexButton* button : {confirm_.get(), closeButton_.get()}) {
        button->attachToRenderLayer(layer, interfaceSprite(services_.atlases, AtlasesManager::kButtonFrame), font);
        button->setHighlightSprite(interfaceSprite(services_.atlases, AtlasesManager::kButtonHighlightFrame));
    }
    filled_ = 0;
    codes_.clear();
    const TextsManager* texts = &services_.texts;
    if (isUnitChoice()) {
        confirm_->setText(texts->uiText(TextId::Ui::RecruitUnit));
        switch (kind_) {
        case 2:
            for (int type : {1, 3, 6, 7, 11, 12})
                addUnitChoice({type});
            break;
        case 3:
            addUnitChoice({0});
            addUnitChoice({2});
            addUnitChoice({4, 5});
            // One call makes at most one cell, and the order is the preference: 9 is shown if
            // available, otherwise 10, otherwise 8.
            addUnitChoice({9, 10, 8});
            break;
        case 4:
            addUnitChoice({14, 13, 15});
            for (int type : {16, 17, 18, 19, 20, 21})
                addUnitChoice({type});
            break;
        case 5:
            for (int type : {22, 23, 24, 25})
                addUnitChoice({type});
            addUnitChoice({27, 26});
            break;
        default:
            break;
        }
    } else {
        confirm_->setText(texts->uiText(TextId::Ui::Build));
        addBuildingChoices();
    }
    // A cell no type could fill is not shown.
    cells_.resize(filled_);
    services_.layers.addSprite(layer, marker_.get());
    moveHighlight(0);
}

// The first type available to the player takes the next free cell. If none is, nothing is added
// and later choices move up, leaving no gap.
void CityChoicePopup::addUnitChoice(std::initializer_list<int> types)
{
    for (int type : types) {
        if (!ArmiesManager::isUnitAvailableTo(type, playerKey_))
            continue;
        std::unique_ptr<SpriteHandle> picture =
            services_.atlases.createSprite(armyAtlas_, cityUnitFrame(type), 1);
        picture->setSize(picture->width() * 0.92f, picture->height() * 0.92f);
        Toolkit::modulate(*picture);
        // The recruiting test comes first, so a unit that fails it is dark even if it is also too
        // dear; grey means that only the cost test failed. The tint is display only: a dimmed cell
        // is still filled and its code is still returned by pick.
        if (city_) {
            if (!city_->canRecruitWith(type, {.gold = false, .capture = true}))
                tint(*picture, kDark);
            else if (!services_.cities.canAffordUnit(*city_, type))
                tint(*picture, kGrey);
        }
        fillCell(std::move(picture), uint8_t(type));
        return;
    }
}

void CityChoicePopup::addBuildingChoices()
{
    if (!city_)
        return;
    const int first = kind_ == 0 ? KindHouses : KindBarracks;
    // The sorted set groups the buildings by state: kind 3 is stored as 3 when it can be built, 23
    // when it cannot and 43 when it already stands. Buildable ones therefore come first and
    // standing ones last, each group in kind order.
    std::set<int> keys;
    for (int kind = first; kind < first + 7; ++kind) {
        if (city_->hasBuilding(kind, 0))
            keys.insert(kind + 40);
        else if (!services_.cities.canBuild(*city_, kind, 0, true))
            keys.insert(kind + 20);
        else
            keys.insert(kind);
    }
    const float longest = services_.layers.toCameraX(87);
    for (int key : keys) {
        // Undoes the offset: 43 % 20 is 3 again. This holds only while kinds stay below 20.
        const int kind = key % 20;
        std::unique_ptr<SpriteHandle> picture =
            services_.atlases.createSprite(AtlasesManager::kCityBuildings, buildingKindFrame(kind), 1);
        // Scaling by the longer side keeps the proportions: with a limit of 87, a 200 by 100
        // picture becomes 87 by 43.5. The test for zero avoids a division by zero.
        const float side = std::max(picture->width(), picture->height());
        if (side > 0.0f)
            picture->setSize(picture->width() * longest / side, picture->height() * longest / side);
        Toolkit::modulate(*picture);
        if (key >= 40)
            tint(*picture, kDark);
        else if (key >= 20)
            tint(*picture, kGrey);
        fillCell(std::move(picture), uint8_t(kind));
    }
}

// Takes ownership of the picture; when all cells are used, it is discarded and no code is
// recorded, so the two lists stay in step.
void CityChoicePopup::fillCell(std::unique_ptr<SpriteHandle> picture, uint8_t code)
{
    if (filled_ >= cells_.size())
        return;
    Cell& cell = cells_[filled_++];
    cell.frame = interfaceSprite(services_.atlases, kCellFrame);
    cell.frame->moveTo(cell.x, cell.y);
    // The picture is fitted into the frame less 5 design units of width, centred 2 units right.
    const float room = cell.frame->width() - services_.layers.designX(5), height = cell.frame->height();
    if (picture->width() > room || picture->height() > height) {
        // The smaller ratio makes both sides fit. With room 100 and height 120, a 200 by 120
        // picture has ratios 1 and 0.5 and shrinks to 100 by 60. Pictures that already fit are not
        // enlarged.
        const float scale = std::min(height / picture->height(), room / picture->width());
        picture->setSize(picture->width() * scale, picture->height() * scale);
    }
    picture->moveTo(
        cell.x + room / 2 - picture->width() / 2 + services_.layers.designX(2), cell.y + height / 2 - picture->height() / 2);
    cell.picture = std::move(picture);
    services_.layers.addSprite(layer_, cell.frame.get());
    services_.layers.addSprite(layer_, cell.picture.get());
    codes_.push_back(code);
}

void CityChoicePopup::close()
{
    services_.sounds.playEffect(SoundEffect::Page);
    services_.layers.removePanel(layer_, *frame_);
    services_.layers.removeSprite(layer_, marker_.get());
    confirm_->detach();
    closeButton_->detach();
    for (Cell& cell : cells_) {
        // Both sprites must leave the layer before the resets destroy them, or the layer would be
        // left with dangling pointers.
        services_.layers.removeSprite(layer_, cell.frame.get());
        services_.layers.removeSprite(layer_, cell.picture.get());
        cell.frame.reset();
        cell.picture.reset();
    }
    services_.input.setCursor(kActiveCursor);
}

void CityChoicePopup::moveHighlight(uint8_t index)
{
    highlighted_ = index;
    // An index past the cells, as in an empty popup, is stored but leaves the marker where it is;
    // highlightedCode then reports no choice.
    if (index < cells_.size())
        marker_->moveTo(cells_[index].x + services_.layers.toCameraX(13), cells_[index].y + services_.layers.toCameraY(15));
}

uint8_t CityChoicePopup::highlightedCode() const
{
    if (highlighted_ < codes_.size())
        return codes_[highlighted_];
    return isBuildingChoice() ? kNoBuilding : kNoUnit;
}

bool CityChoicePopup::insideFrame(float x, float y) const
{
    return x >= frame_->x() && x <= frame_->x() + frame_->width() && y >= frame_->y() &&
        y <= frame_->y() + frame_->height();
}

// Tells three cases apart: outside the frame gives the "none" code of the popup's kind, a cell
// gives its own code and becomes highlighted, and a gap between cells gives kNoCell. The buttons
// lie below the frame, so a press on them counts as outside here and callers must test them
// separately.
uint8_t CityChoicePopup::pick(float x, float y)
{
    if (!insideFrame(x, y))
        return isBuildingChoice() ? kNoBuilding : kNoUnit;
    for (size_t i = 0; i < cells_.size(); ++i) {
        if (!cells_[i].contains(x, y))
            continue;
        // Picking the highlighted cell again is silent.
        if (i != highlighted_)
            services_.sounds.playEffect(SoundEffect::Confirm);
        moveHighlight(uint8_t(i));
        return codes_[i];
    }
    return kNoCell;
}

uint8_t CityChoicePopup::hover(float x, float y)
{
    GInputManager* input = &services_.input;
    input->setCursor(insideFrame(x, y) || confirmHit(x, y) || closeHit(x, y) ? kActiveCursor : kPointerCursor);
    // Advanced once per call, so both buttons share one phase of the glow.
    pulse_.advance();
    // Left where it was when a card over the popup came up, the pointer lights no button and
    // points at no cell: the player put it there for the card.
    const bool rests = !input->hoverPoint();
    for (TexButton* button : {confirm_.get(), closeButton_.get()}) {
        if (!rests && button->hitTest(x, y)) {
            input->setCursor(kActiveCursor);
            // Asked before the highlight is shown, so the sound marks the pointer's arrival and
            // does not repeat while it stays.
            if (!button->isHighlighted())
                services_.sounds.playEffect(SoundEffect::Hover);
            button->showHighlight(pulse_.alpha());
        } else {
            button->hideHighlight();
        }
    }
    if (rests)
        return kNoCell;
    // Reports the cell under the pointer without moving the marker; only pick changes the choice.
    for (size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i].contains(x, y))
            return codes_[i];
    return kNoCell;
}
