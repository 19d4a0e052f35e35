// The diplomacy screen and its statistics panel.
#include "game/screens/DiplomacyScreen.h"

#include "engine/text/WideString.h"
#include "game/ai/AIManager.h"
#include "game/campaign/Minimap.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TooltipRegistry.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/screens/Relation.h"
#include "game/screens/ScreenRenders.h"
#include "game/screens/TributePanel.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/List.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/ArmiesManager.h"
#include "game/world/CampaignRules.h"
#include "game/world/CitiesManager.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"

#include <utility>

namespace {

constexpr uint16_t kDecorationFrame = 12;
constexpr uint16_t kDiplomacyHighlightFrame = 26;
// Room for the longest long: 20 characters with its sign in 64 bits, and the terminator. The year
// line uses the same size.
constexpr size_t kNumberLength = 32;

// Design units: horizontally and vertically, and vertically by the horizontal rule.
float du(const GameServices& services, float d)
{
    // The fraction of d is cut off before the conversion, so 20.9 places like 20; positions should
    // be whole design units.
    return services.layers.toCameraX(int(d)) * LayersManager::kDesignScaleX;
}
float dv(const GameServices& services, float d)
{
    return services.layers.toCameraY(int(d)) * LayersManager::kDesignScaleY;
}
// The left edge and the top of a 600-row frame centred on the view.
float L(const GameServices& services)
{
    return services.layers.leftEdge();
}
float T(const GameServices& services)
{
    // Half of the 600 rows, negative because the vertical origin is the centre of the view and
    // values grow downwards.
    return -services.layers.toCameraY(300);
}

std::wstring number(long value)
{
    wchar_t buffer[kNumberLength];
    Kestra::formatWide(buffer, kNumberLength, L"%ld", value);
    return buffer;
}

// A place in a ranking of count nations, from 1; a dash for a nation the ranking does not hold.
std::wstring rankText(size_t rank, size_t count)
{
    // Ranks come in from 0, and a rank not below count means the nation was not found: 0 of 5
    // gives 1, 4 of 5 gives 5, and 5 of 5 gives the dash.
    return rank < count ? number(long(rank) + 1) : L"-";
}

// The shown nation's place by the wealth figure beside it, from 1: one after every living nation of
// the ranking whose figure is larger, so equal figures share a place and the place follows the
// treasuries as they are now, not as they were when the ranking was last sorted. A dash for a
// nation the ranking does not hold.
std::wstring wealthPlaceText(const CampaignServices& services, const Player* shown)
{
    CitiesManager& cities = services.cities;
    if (cities.wealthRank(shown) >= cities.wealthRanking().size())
        return L"-";
    const uint16_t figure = cities.playerWealthScore(shown->tribeKey());
    long place = 1;
    // Counts by figure and does not rely on the order of the ranking. With figures 900, 700, 700
    // and 300 the places are 1, 2, 2 and 4. Dead nations may still be in the ranking, so they are
    // passed over.
    for (const Player* other : cities.wealthRanking())
        if (other != shown && services.players.isAlive(other) && cities.playerWealthScore(other->tribeKey()) > figure)
            ++place;
    return number(place);
}

// Lets create() and refreshAttitudes() ask with a null viewer, which becomes kNone instead of
// being dereferenced.
uint8_t idOf(const Player* player)
{
    return player ? player->id() : PlayersManager::kNone;
}

}  // namespace

DiplomacyPlayerPanel::DiplomacyPlayerPanel(const CampaignServices& services, Player* viewer, Player* shown, CampaignRules* rules)
    : services_(services), viewer_(viewer), shown_(shown), rules_(rules)
{
}

DiplomacyPlayerPanel::~DiplomacyPlayerPanel()
{
    texts_.clear();
}

// The minus comes from the number itself, so a loss gets a blank in the sign's place: 250 and 30
// give "250", then "+ 30"; 250 and -12 give "250", then "  -12". A change of 0 counts as a gain
// and reads "+ 0".
std::wstring DiplomacyPlayerPanel::goldLine(uint16_t gold, int16_t netChange)
{
    wchar_t buffer[64];
    Kestra::formatWide(buffer, 64, L"%d\n%ls %d", int(gold), netChange < 0 ? L" " : L"+", int(netChange));
    return buffer;
}

void DiplomacyPlayerPanel::attach()
{
    // The number of texts also marks the panel as attached: showPlayerTexts and showOwnTexts do
    // nothing unless it equals kTextCount, so calls before attach() or after detach() find no slot
    // to write.
    texts_.assign(kTextCount, {});
    for (auto& text : texts_) {
        text = new Kestra::Graphics2D::String2D();
        text->setFont(services_.layers.mainFont().get());
        text->setColour(255, 255, 255, 255);
        text->setPosition(0.0f, 0.0f);
        services_.layers.addShape(0, text.get());
    }
    // The icon comes before the tooltips because createTooltips takes the size of the relation
    // area from it.
    createWarIcon();
    showPlayerTexts();
    showOwnTexts();
    createTooltips();
}

void DiplomacyPlayerPanel::createWarIcon()
{
    if (!shown_ || !viewer_)
        return;
    // Remembers which relation the icon was made for. showPlayer compares this with the AI's
    // present answer, and the icon's tooltip picks its words by it.
    warShown_ = services_.ai.atWar(viewer_->id(), shown_->id());
    warIcon_ = services_.atlases.createSprite(AtlasesManager::kInterface, warShown_ ? kWarFrame : kPeaceFrame);
    // Both coordinates go through toCameraX, and createTooltips repeats the same expressions for
    // the area over the icon, so the two places have to change together.
    warIcon_->moveTo(L(services_) + services_.layers.toCameraX(680), T(services_) + services_.layers.toCameraX(480));
    services_.layers.addSprite(0, warIcon_.get());
}

void DiplomacyPlayerPanel::showPlayerTexts()
{
    if (texts_.size() != kTextCount || !shown_)
        return;
    const int key = shown_->tribeKey();
    CitiesManager* cities = &services_.cities;
    ArmiesManager* armies = &services_.armies;
    const TextsManager* names = &services_.texts;
    const wchar_t* rank = names->labelText(TextId::Label::Rank);
    // index is the slot that text(i) hands out, so renumbering a line moves it for callers too.
    // Slots 7 and 8 hold the same word, one above each of the two ranks.
    const struct {
        size_t index;
        std::wstring text;
        float x, y;
    } lines[] = {
        {0, names->nationName(uint8_t(key)) ? names->nationName(uint8_t(key)) : L"", 330, 27},
        {1, number(uint16_t(cities->playerPopulation(key))), 185, 20},
        {2, number(uint16_t(cities->playerCities(key).gold)), 240, 20},
        {3, number(uint8_t(armies->armiesOf(key).size())), 250, 70},
        {4, number(uint8_t(cities->playerCities(key).cities.size())), 250, 120},
        {5, number(long(shown_->totalArmyStrength())), 355, 70},
        {6, number(uint16_t(cities->playerWealthScore(key))), 355, 120},
        {7, rank ? rank : L"", 418, 52},
        {8, rank ? rank : L"", 418, 106},
        {13, rankText(armies->strengthRank(shown_), armies->strengthRanking().size()), 427, 70},
        {14, wealthPlaceText(services_, shown_), 427, 122},
    };
    for (const auto& line : lines) {
        texts_[line.index]->setText(line.text);
        texts_[line.index]->setPosition(L(services_) + du(services_, line.x), T(services_) + du(services_, line.y));
    }
}

void DiplomacyPlayerPanel::showOwnTexts()
{
    if (texts_.size() != kTextCount || !viewer_)
        return;
    const int key = viewer_->tribeKey();
    CitiesManager* cities = &services_.cities;
    // What the next turn would add to the treasury: with an income of 40 and expenses of 52 the
    // line shows -12. It is narrowed to the int16_t that goldLine takes.
    const int16_t net = int16_t(int(cities->playerIncome(key)) - int(services_.players.turnExpenses(viewer_)));
    texts_[16]->setText(goldLine(uint16_t(cities->playerCities(key).gold), net));
    texts_[16]->setPosition(L(services_) + du(services_, 420), T(services_) + services_.layers.toCameraY(395));
    texts_[17]->setText(number(uint16_t(cities->playerPopulation(key))));
    texts_[17]->setPosition(L(services_) + du(services_, 361), T(services_) + services_.layers.toCameraY(405));
    wchar_t year[kNumberLength];
    // Without rules the year reads 0.
    Kestra::formatWide(year, kNumberLength, L"%d B.C.", int(uint16_t(rules_ ? rules_->currentYear() : 0)));
    texts_[15]->setText(year);
    texts_[15]->setPosition(L(services_) + du(services_, 375), T(services_) + services_.layers.toCameraY(450));
}

void DiplomacyPlayerPanel::createTooltips()
{
    // A new registry replaces the old one together with its areas, so the raw pointers kept in
    // strengthAreas_ are cleared below before they are collected again.
    tooltips_ = std::make_unique<TooltipRegistry>(true);
    const struct {
        TextId::Label label;
        int x, y, w, h;
    } areas[] = {
        {TextId::Label::NationArmies, 410, 120, 215, 85},
        {TextId::Label::NationCities, 410, 235, 215, 85},
        {TextId::Label::ArmyStrength, 645, 120, 215, 85},
        {TextId::Label::Wealth, 645, 235, 215, 85},
        // The two ranks, in the column right of their figures: each says what it ranks.
        {TextId::Label::ArmyStrength, 860, 120, 125, 85},
        {TextId::Label::Wealth, 860, 235, 125, 85},
        {TextId::Label::NationPopulation, 340, 25, 110, 55},
        {TextId::Label::NationTreasury, 450, 25, 140, 55},
        {TextId::Label::YourPopulation, 715, 400, 110, 55},
        {TextId::Label::YourTreasury, 825, 400, 140, 55},
    };
    strengthAreas_.clear();
    for (const auto& a : areas) {
        auto area = std::make_unique<TooltipArea>(L(services_) + services_.layers.toCameraX(a.x), T(services_) + services_.layers.toCameraY(a.y),
                                                  services_.layers.toCameraX(a.w), services_.layers.toCameraY(a.h),
                                                  services_.texts.labelText(a.label));
        // Two areas carry this label, the figure and its rank, and both are kept so that they get
        // the same longer text. The pointer is taken before the move, which hands the area to the
        // registry and leaves the local one null.
        if (a.label == TextId::Label::ArmyStrength)
            strengthAreas_.push_back(area.get());
        tooltips_->add(std::move(area), nullptr);
    }
    // Over the war or peace icon, where it stands whichever it shows.
    const float iconWidth = warIcon_ ? warIcon_->width() : services_.layers.toCameraX(48);
    const float iconHeight = warIcon_ ? warIcon_->height() : services_.layers.toCameraY(48);
    // The blank is a placeholder until updateTooltipTexts, at the end, puts in the word for war or
    // peace.
    auto icon = std::make_unique<TooltipArea>(L(services_) + services_.layers.toCameraX(680), T(services_) + services_.layers.toCameraX(480),
                                              iconWidth, iconHeight, L" ");
    relationArea_ = icon.get();
    tooltips_->add(std::move(icon), nullptr);
    // Comes last because it writes through strengthAreas_ and relationArea_, which are filled
    // above.
    updateTooltipTexts();
}

void DiplomacyPlayerPanel::updateTooltipTexts()
{
    if (!tooltips_)
        return;
    const TextsManager& texts = services_.texts;
    const wchar_t* strength = texts.labelText(TextId::Label::ArmyStrength);
    const wchar_t* own = texts.labelText(kOwnStrengthLabel);
    strengthTip_ = strength ? strength : L"";
    // Adds a second line with the viewer's own total strength, for comparison with the shown
    // nation's. Without a viewer or the label the tooltip keeps its first line alone.
    if (viewer_ && own)
        strengthTip_ += std::wstring(L"\n") + own + L" " + number(long(viewer_->totalArmyStrength()));
    // The areas hold a pointer into strengthTip_, not a copy made here. Building the string again
    // can move its buffer, so the pointers must be set after each change, and strengthTip_ must
    // not be altered elsewhere without this step.
    for (TooltipArea* area : strengthAreas_)
        area->text = strengthTip_.c_str();
    if (relationArea_) {
        // With no icon there is no relation to name, and the tooltip falls back to a blank.
        const wchar_t* relation = warIcon_ ? texts.labelText(warShown_ ? kWarLabel : kPeaceLabel) : nullptr;
        relationArea_->text = relation ? relation : L" ";
    }
}

void DiplomacyPlayerPanel::showPlayer(Player* player)
{
    // The relation is asked anew, so after a declaration of war or a peace the same nation passes
    // this test and gets a new icon. player is not null in the last comparison: an icon exists
    // only for a shown nation, and player equals it. Changed figures alone do not get past here;
    // refresh() is for those.
    if (player == shown_ && warIcon_ && viewer_ &&
        warShown_ == (services_.ai.atWar(viewer_->id(), player->id())))
        return;
    shown_ = player;
    if (warIcon_) {
        // The layer was given a bare pointer, so the sprite is taken off it before it is
        // destroyed.
        services_.layers.removeSprite(0, warIcon_.get());
        warIcon_.reset();
    }
    createWarIcon();
    showPlayerTexts();
    updateTooltipTexts();
}

// Rewrites texts and tooltips after gold or other figures change, but leaves the icon alone; a
// change between war and peace has to go through showPlayer.
void DiplomacyPlayerPanel::refresh()
{
    showOwnTexts();
    showPlayerTexts();
    updateTooltipTexts();
}

void DiplomacyPlayerPanel::pointerMove(float x, float y)
{
    if (tooltips_)
        tooltips_->updatePointer(x, y);
}

void DiplomacyPlayerPanel::detach()
{
    // Sprite and shapes leave their layer before the panel lets go of them. shown_ stays, so a
    // later attach() starts with the same nation, and a second detach() finds nothing to do.
    if (warIcon_)
        services_.layers.removeSprite(0, warIcon_.get());
    warIcon_.reset();
    for (auto& text : texts_)
        services_.layers.removeShape(0, text.get());
    texts_.clear();
    // These point at areas the registry owns, so they are dropped together with it.
    strengthAreas_.clear();
    relationArea_ = nullptr;
    tooltips_.reset();
}

DiplomacyScreen::DiplomacyScreen(const CampaignServices& services, Player* player, CampaignRules* rules, Minimap* minimap)
    : services_(services), player_(player), rules_(rules), minimap_(minimap)
{
}

DiplomacyScreen::~DiplomacyScreen() = default;

void DiplomacyScreen::create()
{
    PlayersManager* players = &services_.players;
    for (uint8_t id = 0; id < players->playerCount(); ++id) {
        Player* other = players->playerById(GameData::PlayerId(id));
        // Leaves out the viewer both by pointer and by id, and nations no longer alive. This is
        // decided once here; later calls refresh the attitudes of these rows but add or remove
        // none.
        if (!other || other == player_ || idOf(other) == idOf(player_) || !players->isAlive(other))
            continue;
        rows_.push_back(std::make_unique<Relation>(services_,
                                                   other, services_.ai.attitude(other->id(), idOf(player_))));
        // rows_ owns the relation and items_ holds a bare pointer for the list. The pointer stays
        // good while rows_ grows, since the vector moves the owners and not the relations.
        items_.push_back(rows_.back().get());
    }
    // Made after the rows, because the list takes this screen as its collection and the panel
    // starts with the first row's nation, or with none.
    list_ = std::make_unique<List>(services_, this, L(services_) + du(services_, 20), T(services_) + dv(services_, 70),
                                   dv(services_, 160));
    panel_ = std::make_unique<DiplomacyPlayerPanel>(services_,
                                                    player_, rows_.empty() ? nullptr : rows_.front()->player(), rules_);
}

void DiplomacyScreen::enter()
{
    services_.bottomMenu.setButton3(L"Exit", popsTopScreen(services_.stack));
    services_.bottomMenu.showButton3();
    services_.menus.setFont(services_.layers.mainFont());
    // Layers 0 to 2, needed before anything is added to them: the panel, the decoration and the
    // list go on 0, and the tribute panel on 2, kTributeLayer.
    services_.layers.createLayers(3);
    background_ = services_.atlases.createBackground(kBackground, AtlasesManager::kNoVariant);
    if (background_)
        services_.layers.setBackground(background_->item(0), background_->item(1));
    if (minimap_)
        minimap_->build(0, 1, true);
    decoration_ = services_.atlases.createSprite(AtlasesManager::kInterface, kDecorationFrame);
    decoration_->moveTo(L(services_) + services_.layers.toCameraX(383), T(services_) + services_.layers.toCameraY(370));
    services_.layers.addSprite(0, decoration_.get());
    // The panel is attached before the list gets its callback, so a reported selection finds the
    // texts in place.
    panel_->attach();
    list_->attachToRenderLayer(
        0, services_.atlases.createSprite(AtlasesManager::kInterface, kDiplomacyHighlightFrame),
        [this](ListItem* row) { onRowSelected(static_cast<Relation*>(row)); });
    // viewing_ is null on entry, so the first row reported to onRowSelected counts as a change and
    // the minimap gets its nation, even if the panel shows it already.
    list_->select(0);
    // The rows took their attitudes in create(), which may be out of date by the time the screen
    // is entered.
    refreshAttitudes();
    tribute_ = std::make_unique<TributePanel>(kTributeLayer, this);
    services_.hints.showOnce(TextId::Tutorial::WarAndDiplomacy, false);
}

void DiplomacyScreen::leave()
{
    tribute_.reset();
    // A card still to come would answer into a screen that is going, or write into its slots.
    services_.dialog.withdraw(this);
    // Cleared after the cards are withdrawn, so none of them writes a choice back. A null slot
    // makes runSpyMission do nothing.
    spiedCity_ = nullptr;
    spiedArmy_ = nullptr;
    if (decoration_)
        services_.layers.removeSprite(0, decoration_.get());
    decoration_.reset();
    if (minimap_)
        minimap_->detach();
    // The menu options capture this screen, so they must not outlive its time on the stack.
    services_.menus.closeAll();
    services_.menus.reset();
    if (list_)
        list_->detachFromRenderLayer();
    // The panel takes its own sprite and shapes off layer 0, so it has to do so before
    // clearLayers() below.
    if (panel_)
        panel_->detach();
    background_.reset();
    services_.layers.releaseBackground();
    services_.layers.clearLayers();
    services_.atlases.unload(kDiplomacyAtlas);
    // Makes the next enter() treat the first selected row as new.
    viewing_ = nullptr;
}

void DiplomacyScreen::destroy()
{
    // With no player the actions return at their first test, and the attitude calls use kNone.
    player_ = nullptr;
    rules_ = nullptr;
    // The list goes before items_ and rows_, because it works on bare pointers to rows that rows_
    // owns.
    list_.reset();
    panel_.reset();
    items_.clear();
    rows_.clear();
}

void DiplomacyScreen::onRowSelected(Relation* row)
{
    // Hovering can report the same row again and again; this keeps the panel and the minimap from
    // being set anew each time.
    if (!row || viewing_ == row->player())
        return;
    viewing_ = row->player();
    ++viewingChanges_;
    panel_->showPlayer(row->player());
    if (minimap_)
        minimap_->setViewingPlayer(row->player());
}

void DiplomacyScreen::refreshAttitudes()
{
    // Reads all rows and not just the selected one, since an action can touch another nation: a
    // caught spy offends the owner of the city or army.
    for (const auto& row : rows_)
        row->setAttitude(services_.ai.attitude(row->player()->id(), idOf(player_)));
}

void DiplomacyScreen::refreshPanels()
{
    panel_->refresh();
    refreshAttitudes();
}

void DiplomacyScreen::handleInput()
{
    // The tribute panel has first claim on input; while it takes it, neither the list nor Escape
    // sees any.
    if (tribute_ && tribute_->handleInput())
        return;
    const GInputManager* input = &services_.input;
    // Hover comes before the buttons, so the row under the pointer is marked by the time a click
    // is judged.
    list_->onHover(input->pointerPosition.x, input->pointerPosition.y);
    panel_->pointerMove(input->pointerPosition.x, input->pointerPosition.y);
    if (list_->handleKeys())
        return;
    if (input->isPressed(InputAction::Escape)) {
        services_.sounds.playEffect(SoundEffect::Confirm);
        // Nothing below may run after the pop, as the screen is on its way out; hence the return.
        services_.stack.pop(1);
        return;
    }
    const float x = input->buttonPosition.x, y = input->buttonPosition.y;
    if (input->leftPressed()) {
        // Kept for the whole hold: the drag branch below reads it in later frames, until the next
        // press sets it again.
        holdOnArrow_ = list_->onArrow(x, y);
        // Null when the press lands outside the rows, and the release then opens no menu.
        pressedRow_ = rowAt(x, y);
    }
    if (input->leftReleased()) {
        // One click on a row opens its actions where the pointer is, whether the row was marked
        // already (the pointer on it marks it) or the click marks it now.
        const Relation* pressed = std::exchange(pressedRow_, nullptr);
        // The list must accept the release, and it must fall on the row where the button went
        // down: pressing one row and letting go on another opens nothing. The exchange above has
        // emptied pressedRow_, so a press serves one release only.
        if (list_->onPress(x, y, false) && pressed && rowAt(x, y) == pressed)
            openActionMenu(x, y);
    } else if (input->leftHeld() && !holdOnArrow_)
        list_->onDrag(input->buttonPosition.x, input->buttonPosition.y);
}

const Relation* DiplomacyScreen::rowAt(float x, float y) const
{
    // Rows that are not visible are skipped, so a scrolled-out row cannot catch a click by its old
    // place. The edges count as inside, and where two rows share one the earlier row wins.
    for (const auto& row : rows_)
        if (row->isVisible() && x >= row->x && x <= row->x + row->w && y >= row->y && y <= row->y + row->h)
            return row.get();
    return nullptr;
}

void DiplomacyScreen::render()
{
    renderScreenWithContextMenus(services_);
}

void DiplomacyScreen::update()
{
    list_->update();
    if (minimap_)
        minimap_->update();
    const GameModeSettings* settings = &services_.settings;
    // When the turn's time runs out the screen closes by itself. The time left counts only in a
    // game with a turn timer, and the pop comes last, after the list and minimap are updated.
    if (settings->hasTurnTimer() && settings->turnTimeLeft() <= 0.0f)
        services_.stack.pop(1);
}
