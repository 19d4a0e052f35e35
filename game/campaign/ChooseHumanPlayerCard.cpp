// The cards that pick the human players of a campaign, and their throw-away player rows.
#include "game/campaign/ChooseHumanPlayerCard.h"

#include "engine/text/WideString.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextsManager.h"
#include "game/ui/ShapeSite.h"
#include "game/world/ArmiesManager.h"
#include "game/world/CitiesManager.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"

#include <algorithm>

namespace {

// Builds the cards on which one or two people pick their nations and a difficulty before a
// campaign. Each card fills its lists with rows made from the playable nations, and a selection is
// turned back into the registry's own player and written through the caller's result pointers as
// soon as it changes. A shared base owns the three difficulty buttons, stores the chosen level in
// the settings and routes pointer and key input to the widgets. Constructors create the widgets,
// attach gives them visuals on a layer, and detach releases those again. The two-player card also
// swallows confirming input while both lists name the same nation.
constexpr uint16_t kRowFrame = 18;
constexpr uint16_t kHighlightFrame = 19;
// The hot-seat card's rows and their focus: frames 18 and 19 narrowed. Our list row is 400 pixels
// wide, and the two lists' left edges stand 355 pixels apart: rows of full width would overlap.
constexpr uint16_t kNarrowRowFrame = 62, kNarrowHighlightFrame = 63;
constexpr uint16_t kRadioBox = 35, kRadioDot = 36, kRadioHighlight = 37;
// Indexed like the buttons and like the Difficulty values from Easy to Hard, so the three orders
// must stay the same.
constexpr TextId::Ui kDifficultyTexts[3] = {TextId::Ui::Easy, TextId::Ui::Normal, TextId::Ui::Hard};
constexpr int kButtonX[3] = {200, 430, 660};
// The hot-seat card, in pixels of a 600-pixel frame centred on the view: its two lists' left edges
// and top, and the top of the captions over them (the card's rim lies above).
constexpr int kListX[2] = {155, 510};
constexpr int kListTop = 160, kColumnCaptionTop = 124;

// Alpha 127 of 255 leaves the highlight about half transparent, so the row stays readable through
// it.
std::unique_ptr<SpriteHandle> listHighlight(AtlasesManager& atlases, uint16_t frame = kHighlightFrame)
{
    std::unique_ptr<SpriteHandle> highlight = atlases.createSprite(AtlasesManager::kInterface, frame, 0);
    Toolkit::modulate(*highlight);
    Toolkit::setColour(*highlight, 255, 255, 255, 127);
    return highlight;
}

}  // namespace

// Each collection makes its own row objects, so two lists built from two collections share no row.
// The rows keep the registry's order here, unsorted. The owning vector keeps them alive for the
// plain pointers the list reads.
HumanPlayerCollection::HumanPlayerCollection(const CampaignServices& services)
{
    for (const Player* player : services.players.playablePlayers()) {
        ownedRows.push_back(std::make_unique<PlayerRow>(services.texts, *player, kNarrowRowFrame));
        rows.push_back(ownedRows.back().get());
    }
}

HumanPlayerCollection::~HumanPlayerCollection() = default;

// Adds the wealth and strength ranks and puts the larger sum first. Ranks 2 and 3 give 5 and come
// before ranks 0 and 1, which give 1; a nation with wealth rank 4 and no strength rank counts 4 +
// 99 = 103 and comes earlier still. The comparison is strict, as the sort requires, so equal sums
// count as ties.
bool compareNationsBySize(const WorldServices& world, const Player* a, const Player* b)
{
    // Through the rank look-ups, which sort the rankings first: as made, they stand in the order
    // the nations joined. A nation absent from a ranking stands at 99 there.
    const auto sum = [&world](const Player* p) {
        const size_t strength = world.armies.strengthRank(p);
        return int(world.cities.wealthRank(p)) + (strength < world.armies.strengthRanking().size() ? int(strength) : 99);
    };
    return sum(a) > sum(b);
}

// Clears all three before setting one, so exactly one ends up checked. The index is used unchecked
// and must be 0, 1 or 2.
void checkDifficultyButton(const std::array<std::unique_ptr<MenuRadioButton>, 3>& buttons, int n)
{
    for (const std::unique_ptr<MenuRadioButton>& button : buttons)
        button->setChecked(false);
    buttons[size_t(n)]->setChecked(true);
}

HumanPlayerCardBase::HumanPlayerCardBase(const CampaignServices& services, float buttonsY, bool horizontalGroup)
    : services_(services), radioGroup(std::make_unique<MenuRadioGroup>(horizontalGroup)), widgets(services)
{
    widgets.leaveEnterToTheDialog();
    const LayersManager& layers = services_.layers;
    // The callbacks capture this card and the button's index, so the card has to stay at its
    // address while the buttons exist.
    for (size_t i = 0; i < 3; ++i)
        buttons[i] = std::make_unique<MenuRadioButton>(services_, layers.leftEdge() + layers.toCameraX(kButtonX[i]), buttonsY,
                                                       [this, i] { setDifficulty(int(i)); });
}

HumanPlayerCardBase::~HumanPlayerCardBase() = default;

// Kept out of the base constructor so that derived cards can add their lists first; the buttons
// then follow the lists in the widget order. The group and the widget set receive plain pointers,
// while the card keeps ownership.
void HumanPlayerCardBase::addButtonsToGroup()
{
    for (const std::unique_ptr<MenuRadioButton>& button : buttons) {
        button->joinGroup(radioGroup.get());
        widgets.add(button.get());
    }
}

void HumanPlayerCardBase::attachButtons(Layer layer)
{
    AtlasesManager& atlases = services_.atlases;
    const TextsManager& texts = services_.texts;
    for (size_t i = 0; i < 3; ++i) {
        buttons[i]->createCardVisuals(layer, L"", atlases.createSprite(AtlasesManager::kInterface, kRadioBox, 0),
                                      atlases.createSprite(AtlasesManager::kInterface, kRadioHighlight, 0),
                                      atlases.createSprite(AtlasesManager::kInterface, kRadioDot, 0));
        buttons[i]->setText(texts.uiText(kDifficultyTexts[i]));
    }
    GameModeSettings& settings = services_.settings;
    const Difficulty d = settings.difficultyLevel();
    // The level doubles as the button's index. A stored level outside Easy to Hard would index
    // past the array, so it is replaced by Normal in the settings too, keeping the checked button
    // and the stored level in agreement.
    if (d >= Difficulty::Easy && d <= Difficulty::Hard) {
        buttons[size_t(d)]->setChecked(true);
        return;
    }
    settings.setDifficulty(Difficulty::Normal);
    checkDifficultyButton(buttons, 1);
}

void HumanPlayerCardBase::releaseButtons()
{
    for (const std::unique_ptr<MenuRadioButton>& button : buttons)
        button->releaseVisuals();
}

// Converts a height in the 600-pixel frame into an offset from the view's centre: 300 is the
// middle and gives 0, and smaller values such as 140 give negative offsets, higher up.
float HumanPlayerCardBase::cardY(const LayersManager& layers, int n)
{
    return layers.toCameraY(n) - layers.toCameraY(300);
}

// Looks the player up by the row's id, so callers get the registry's object and two lists can be
// compared by pointer. The cast relies on these lists holding nothing but PlayerRow items. Without
// a selected row the result is null.
Player* HumanPlayerCardBase::registryPlayerOf(const MenuList& list) const
{
    const ListItem* row = list.selectedItem();
    return row ? services_.players.playerById(static_cast<const PlayerRow*>(row)->id()) : nullptr;
}

bool HumanPlayerCardBase::onPointer(float, float, bool)
{
    return widgets.handlePointer();
}

bool HumanPlayerCardBase::onInput()
{
    // The widgets learn the current pointer position before the keys are handled.
    widgets.onPointerMove(services_.input.pointerPosition.x, services_.input.pointerPosition.y);
    return widgets.handleKeys();
}


// Runs from a button's callback and stores the level at once, without waiting for the card to be
// confirmed.
void HumanPlayerCardBase::setDifficulty(int n)
{
    services_.settings.setDifficulty(n);
    checkDifficultyButton(buttons, n);
}

ChooseHumanPlayerCard::ChooseHumanPlayerCard(const CampaignServices& services, Player** result)
    : HumanPlayerCardBase(services, cardY(services.layers, 330), false), result(result)
{
    std::vector<Player*> players = services_.players.playablePlayers();
    // A stable sort keeps nations with equal rank sums in registry order.
    std::stable_sort(players.begin(), players.end(),
                     [this](const Player* a, const Player* b) { return compareNationsBySize(services_, a, b); });
    for (const Player* player : players) {
        ownedRows.push_back(std::make_unique<PlayerRow>(services_.texts, *player));
        rows.push_back(ownedRows.back().get());
    }
    const LayersManager& layers = services_.layers;
    const float w = services_.atlases.frameSize(AtlasesManager::kInterface, kRowFrame).x;
    // The card itself serves as the list's row collection. Starting half a row width left of zero
    // centres the list.
    list = std::make_unique<MenuList>(services_, this, -w / 2.0f, cardY(layers, 140), layers.designY(100));
    widgets.add(list.get());
    addButtonsToGroup();
}

ChooseHumanPlayerCard::~ChooseHumanPlayerCard() = default;

void ChooseHumanPlayerCard::attach(Layer layer)
{
    list->createCardVisuals(layer, listHighlight(services_.atlases), nullptr, [this](ListItem*) { onNationChosen(); });
    list->select(0);
    list->activate();
    // Written here as well as in the callback, so that confirming the card without touching the
    // list still yields the first nation.
    if (result)
        *result = registryPlayerOf(*list);
    attachButtons(layer);
}

void ChooseHumanPlayerCard::detach(Layer)
{
    list->releaseVisuals();
    releaseButtons();
}

// Refreshes the caller's result on every choice, then marks the chosen row.
void ChooseHumanPlayerCard::onNationChosen()
{
    if (result)
        *result = registryPlayerOf(*list);
    list->setRowMarked(true);
}

ChooseMultiHumanPlayerCard::ChooseMultiHumanPlayerCard(const CampaignServices& services, Player** firstResult,
                                                       Player** secondResult)
    : HumanPlayerCardBase(services, cardY(services.layers, 360), true), firstRows(services), secondRows(services),
      firstResult(firstResult), secondResult(secondResult)
{
    const LayersManager& layers = services_.layers;
    first = std::make_unique<MenuList>(services_, &firstRows, layers.leftEdge() + layers.toCameraX(kListX[0]),
                                       cardY(layers, kListTop), layers.toCameraY(160));
    second = std::make_unique<MenuList>(services_, &secondRows, layers.leftEdge() + layers.toCameraX(kListX[1]),
                                        cardY(layers, kListTop), layers.toCameraY(160));
    widgets.add(first.get());
    widgets.add(second.get());
    addButtonsToGroup();
}

ChooseMultiHumanPlayerCard::~ChooseMultiHumanPlayerCard() = default;

void ChooseMultiHumanPlayerCard::attach(Layer layer)
{
    using namespace Kestra::Graphics2D;
    // The marker and the highlight use the narrow frame to match the narrow rows of this card's
    // collections.
    first->useMarkerFrame(kNarrowHighlightFrame);
    first->createCardVisuals(layer, listHighlight(services_.atlases, kNarrowHighlightFrame), nullptr,
                             [this](ListItem*) { nationChosen(*first, firstResult); });
    first->select(0);
    if (firstResult)
        *firstResult = registryPlayerOf(*first);
    first->activate();
    second->useMarkerFrame(kNarrowHighlightFrame);
    second->createCardVisuals(layer, listHighlight(services_.atlases, kNarrowHighlightFrame), nullptr,
                              [this](ListItem*) { nationChosen(*second, secondResult); });
    // The second list starts on row 1 while the first starts on row 0. Both collections have the
    // same order, so the two players begin with different nations.
    second->select(1);
    if (secondResult)
        *secondResult = registryPlayerOf(*second);
    second->activate();

    LayersManager& layers = services_.layers;
    const TextsManager& texts = services_.texts;
    for (Kestra::CountedRef<String2D>& caption : captions) {
        caption = new String2D();
        caption->setColour(255, 255, 255, 255);
        caption->setFont(layers.mainFont().get());
        caption->setBoxSize(layers.designX(150), layers.designY(20));
        caption->setFlags(8);
        layer->addChild(caption.get());
    }
    wchar_t buffer[256];
    texts.formatMessage(buffer, 256, TextId::Message::DifferentNations);
    captions[2]->setText(buffer);
    // The clash message stays hidden until update finds both lists on the same nation.
    captions[2]->visible = false;
    captions[2]->setScale(0.8f, 0.8f);
    // The box is divided by the text scale so that it still covers 340 by 20 after scaling: 340 /
    // 0.8 = 425, and 425 * 0.8 = 340.
    captions[2]->setBoxSize(layers.designX(340) / 0.8f, layers.designY(20) / 0.8f);
    captions[2]->setFlags(0x90);
    Kestra::formatWide(buffer, 256, L"%ls 1:", texts.labelText(TextId::Label::Player));
    captions[0]->setText(buffer);
    Kestra::formatWide(buffer, 256, L"%ls 2:", texts.labelText(TextId::Label::Player));
    captions[1]->setText(buffer);
    // Half of the 340 width to the left, which centres the message.
    captions[2]->setPosition(-layers.designX(170), cardY(layers, 310));
    // Each player's caption over his list, inside the card's rim.
    const float rowWidth = services_.atlases.frameSize(AtlasesManager::kInterface, kNarrowRowFrame).x;
    for (size_t i = 0; i < 2; ++i) {
        // The box is 160 - 124 = 36 frame pixels high, filling the space from the caption's top
        // down to the list's.
        captions[i]->setBoxSize(rowWidth, layers.toCameraY(kListTop - kColumnCaptionTop));
        captions[i]->setFlags(TextCentre | TextCentreVertically);
        captions[i]->setPosition(layers.leftEdge() + layers.toCameraX(kListX[i]), cardY(layers, kColumnCaptionTop));
    }
    attachButtons(layer);
    update();
}

// Takes the captions off the layer before dropping the card's references to them. The null test
// lets this run when no captions were made.
void ChooseMultiHumanPlayerCard::detach(Layer layer)
{
    for (Kestra::CountedRef<Kestra::Graphics2D::String2D>& caption : captions) {
        if (caption)
            layer->removeChild(caption.get());
        caption = nullptr;
    }
    first->releaseVisuals();
    second->releaseVisuals();
    releaseButtons();
}

// Compares registry pointers, not rows, since each list has its own row objects. Two empty choices
// do not count as a clash.
bool ChooseMultiHumanPlayerCard::sameNation() const
{
    return firstResult && secondResult && *firstResult && *firstResult == *secondResult;
}

bool ChooseMultiHumanPlayerCard::onPointer(float x, float y, bool held)
{
    // The widgets first, so that the pointer can mend the clash; then the OK button is refused.
    const bool taken = HumanPlayerCardBase::onPointer(x, y, held);
    return taken || sameNation();
}

bool ChooseMultiHumanPlayerCard::onInput()
{
    // The lists and buttons get the keys first, so the keyboard can still change a nation during a
    // clash.
    if (HumanPlayerCardBase::onInput())
        return true;
    // Enter and Space are refused like the OK button while both lists hold the same nation.
    return sameNation() && services_.input.choosePressed();
}

// Recomputes the message's visibility from the current choices, so it disappears once the nations
// differ. Outside attach and detach there is no caption to touch.
void ChooseMultiHumanPlayerCard::update()
{
    if (captions[2])
        captions[2]->visible = sameNation();
}

// Serves both lists; the caller passes the list together with its own result pointer, so one
// player's choice leaves the other's untouched.
void ChooseMultiHumanPlayerCard::nationChosen(MenuList& list, Player** result)
{
    if (result)
        *result = registryPlayerOf(list);
    list.setRowMarked(true);
}
