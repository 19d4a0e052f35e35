// The single battle's set-up screen.
#include "game/screens/SingleBattleScreen.h"

#include "engine/base/Base.h"
#include "engine/core/GameRandom.h"
#include "engine/graphics2d/TextLayout.h"
#include "engine/render/Renderer.h"
#include "game/battle/BattleGroundGenerator.h"
#include "game/battle/BattleScreen.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/screens/ScreenRenders.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/ContextMenuManager.h"
#include "game/world/ArmiesManager.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"

#include <cwchar>

namespace {

// The name of terrain preset 1 to 3: the texts follow one another from the open plain.
TextId::Ui presetText(int preset)
{
    // Guards the arithmetic below: if the texts were reordered, the build would stop instead of a
    // preset getting the wrong name. Preset 1 maps to OpenPlain itself and preset 3 to OpenPlain +
    // 2, which is Forest.
    static_assert(uint32_t(TextId::Ui::Grassland) == uint32_t(TextId::Ui::OpenPlain) + 1 &&
                  uint32_t(TextId::Ui::Forest) == uint32_t(TextId::Ui::OpenPlain) + 2);
    return TextId::Ui(uint32_t(TextId::Ui::OpenPlain) + uint32_t(preset - 1));
}

constexpr uint8_t kSingleBattleBackground = 4;
// Indexed by side. The slot icons and the unit popup both take their atlas from here, so a side's
// units look the same in both.
constexpr uint8_t kSideAtlas[2] = {8, 9};
constexpr uint8_t kMenuSingleBattleAtlas = 41;
constexpr uint16_t kSlotFrame = 56, kRandomIcon = 34;
constexpr float kHeadingScale = 0.8f;

using ScreenLayout::dx;
using ScreenLayout::dy;
using ScreenLayout::px;
using ScreenLayout::py;

// Rows that move down on a 768-row display.
float tallerShift()
{
    // The comparison is strict, so a display of exactly 600 rows gets no shift. The renderer has
    // to exist by the time create runs.
    return Kestra::getBase()->renderer->height() > 600.0f ? py(61) : 0.0f;
}

// A nation's plate: the wide button's face at three quarters of its height and 0.65 of its width,
// so that side B's plate, 590 pixels from the left, ends clear of the bottom bar's Back button on
// the 600-row display (at three quarters wide the two met at the plate's lower-right corner).
std::unique_ptr<SpriteHandle> shrunk(std::unique_ptr<SpriteHandle> sprite)
{
    // The sprite is used without a null test, so the atlas has to contain the frame that is passed
    // in.
    sprite->setSize(sprite->width() * 0.65f, sprite->height() * 0.75f);
    return sprite;
}

// Slots 0 to 5 belong to side 0 and those from 6 on to side 1. It undoes the side * 6 + index used
// elsewhere: slot 8 is side 1, index 2.
int sideOf(int slot)
{
    return slot < 6 ? 0 : 1;
}

}  // namespace

SingleBattleScreen::SingleBattleScreen(const BattleServices& services) : services_(services) {}
SingleBattleScreen::~SingleBattleScreen() = default;

uint16_t SingleBattleScreen::unitIconFrame(int type)
{
    // Indexed by unit type, giving the frame in a side's atlas. Types outside 0 to 27 fall back to
    // frame 18, the same picture as type 0.
    static constexpr uint16_t kFrames[28] = {
        18, 3, 13, 4, 10, 1, 14, 26, 24, 12, 0, 25, 2, 6, 5, 7, 19, 17, 16, 11, 9, 8, 15, 23, 27, 22, 20, 21};
    return type >= 0 && type < 28 ? kFrames[type] : 18;
}

std::vector<TerrainQuota> SingleBattleScreen::presetQuotas(int preset)
{
    // Each preset is three pairs of terrain and percent, and the percentages of a preset add up to
    // 100, as in 20 + 70 + 10 for the third. A new preset also needs the range test below and the
    // menu loop widened.
    static constexpr uint16_t kPresets[3][3][2] = {
        {{0, 80}, {2, 10}, {4, 10}}, {{1, 80}, {2, 10}, {3, 10}}, {{0, 20}, {2, 70}, {4, 10}}};
    std::vector<TerrainQuota> quotas;
    if (preset < 1 || preset > 3)
        return quotas;
    for (const auto& q : kPresets[preset - 1]) {
        TerrainQuota quota;
        quota.terrain = q[0];
        quota.percent = q[1];
        quotas.push_back(quota);
    }
    return quotas;
}

// Builds the widgets without pictures and sets the starting choices. enter gives the widgets their
// visuals and leave takes them away again, so nations and slots chosen here survive a trip to the
// battle and back; destroy drops the widgets themselves.
void SingleBattleScreen::create()
{
    title_ = nullptr;
    popup_.reset();
    // The two nations start out different, and openNationMenu offers neither of the current ones,
    // so they stay different. prepareBattle relies on this when it looks each player up by nation.
    nations_ = {15, 13};
    armies_[0].reset();
    armies_[1].reset();
    slots_.fill(kRandom);

    const float left = services_.layers.leftEdge(), top = services_.layers.topEdge();
    const float originX[2] = {left + px(51), left + px(571)};
    const float originY = top + py(243) + tallerShift();
    for (int i = 0; i < kSlots; ++i) {
        const int side = sideOf(i), index = i % 6;
        // Each side is a grid of three columns and two rows: index 4 is column 1, row 1, so it
        // sits 148 pixels right of and 149 below the side's origin. Side and index are captured by
        // value because the callback runs long after the loop has ended.
        slotButtons_[size_t(i)] = std::make_unique<MenuTexButton>(services_, originX[side] + float(index % 3) * px(148),
            originY + float(index / 3) * py(149), [this, side, index] { openSlotMenu(side, index); });
    }
    group_ = std::make_unique<MenuWidgetGroup>(services_);
    const float nationY = top + py(522) + tallerShift();
    for (uint8_t side = 0; side < 2; ++side)
        nationButtons_[side] = std::make_unique<MenuButton>(services_,
                                                            side == 0 ? left + px(150) : left + px(590), nationY,
                                                            [this, side] { openNationMenu(side); });
    preset_ = std::make_unique<MenuButton>(services_, left + dx(0), top + dy(47), [this] { openPresetMenu(); });
    start_ = std::make_unique<MenuButton>(services_, left + dx(0), top + dy(0), [this] { startBattle(); });
    // The box's state is read through isChecked when prepareBattle runs, so nothing has to follow
    // its changes until then.
    river_ = std::make_unique<MenuCheckbox>(services_, left + dx(201), top + dy(60), nullptr);

    // The group is given plain pointers while the members keep ownership, so the widgets have to
    // exist before this point.
    group_->add(start_.get());
    group_->add(preset_.get());
    group_->add(river_.get());
    for (int i = 0; i < 6; ++i)
        group_->add(slotButtons_[size_t(i)].get());
    group_->add(nationButtons_[0].get());
    for (int i = 6; i < kSlots; ++i)
        group_->add(slotButtons_[size_t(i)].get());
    group_->add(nationButtons_[1].get());
}

void SingleBattleScreen::destroy()
{
    services_.players.clear();
    if (popup_) {
        popup_->close();
        popup_.reset();
    }
    for (auto& button : nationButtons_)
        button.reset();
    preset_.reset();
    start_.reset();
    river_.reset();
    for (auto& button : slotButtons_)
        button.reset();
    for (auto& text : info_)
        text = nullptr;
    group_.reset();
    descriptor_.quotas.clear();
    armies_[0].reset();
    armies_[1].reset();
}

// Needs create to have run, as it dresses the widgets made there. Layers and atlases come first,
// then the texts and visuals that are put on them.
void SingleBattleScreen::enter()
{
    const TextsManager* texts = &services_.texts;
    services_.bottomMenu.setButton3(texts->uiText(TextId::Ui::Back), popsTopScreen(services_.stack));
    services_.bottomMenu.showButton3();
    // prepareBattle adds two players for each battle, so coming back from one has to start from an
    // empty list again.
    services_.players.clear();
    services_.settings.setSessionKind(GameModeSettings::kSingleBattleSession);
    // Layer 0 carries the screen itself and layer 1 the unit popup, which openUnitChoice attaches
    // there.
    services_.layers.createLayers(2);
    background_ = services_.atlases.createBackground(kSingleBattleBackground, AtlasesManager::kNoVariant);
    services_.layers.setBackground(background_->item(0), background_->item(1));
    // Has to happen before slotIcon is called below, since the icons of chosen units come from
    // these atlases.
    for (uint8_t atlas : kSideAtlas)
        services_.atlases.load(atlas);

    const float left = services_.layers.leftEdge(), top = services_.layers.topEdge();
    Kestra::Font* font = services_.layers.mainFont().get();
    title_ = new Kestra::Graphics2D::String2D();
    title_->setFont(font);
    title_->setColour(255, 255, 255, 255);
    title_->setScale(0.9f, 0.9f);
    title_->setPosition(left + px(366), top + py(50));
    title_->setText(texts->uiText(TextId::Ui::SingleBattleTitle));
    // The box is given in unscaled text units. Dividing by the scale makes the drawn box come out
    // right: 183 / 0.9 is about 203, which at scale 0.9 covers 183 pixels again.
    title_->setBoxSize(px(183) / 0.9f, py(64) / 0.9f);
    title_->setFlags(
        Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically | Kestra::Graphics2D::TextWrap);
    services_.layers.addShape(0, title_.get());

    // The preset button's heading, in the gap between the start button and it.
    const Kestra::Vec2 button = services_.atlases.frameSize(AtlasesManager::kInterface, AtlasesManager::kWideButtonFrame);
    // The gap runs from the bottom of the start button, which sits at the view's top edge, to the
    // preset button's top at 47 design units.
    const float gapTop = top + button.y, gapHeight = dy(47) - button.y;
    presetHeading_ = new Kestra::Graphics2D::String2D();
    presetHeading_->setFont(font);
    presetHeading_->setColour(255, 255, 255, 255);
    presetHeading_->setScale(kHeadingScale, kHeadingScale);
    presetHeading_->setPosition(left + dx(0), gapTop);
    presetHeading_->setBoxSize(button.x / kHeadingScale, gapHeight / kHeadingScale);
    presetHeading_->setFlags(Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically);
    presetHeading_->setText(texts->labelText(TextId::Label::Terrain));
    services_.layers.addShape(0, presetHeading_.get());

    // Entry 0 is the unit's name and entries 1 to 8 its figures. They all get the small figure box
    // here; the name's box and flags are replaced just after the loop.
    for (size_t i = 0; i < info_.size(); ++i) {
        info_[i] = new Kestra::Graphics2D::String2D();
        info_[i]->setFont(font);
        info_[i]->setColour(255, 255, 255, 255);
        info_[i]->setText(L"");
        info_[i]->setBoxSize(px(50), py(55));
        info_[i]->setFlags(Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically);
        services_.layers.addShape(0, info_[i].get());
    }
    info_[0]->setPosition(left + px(567), top);
    info_[0]->setBoxSize(px(450), py(90));
    info_[0]->setFlags(Kestra::Graphics2D::TextCentreVertically | 0x08);
    // Two rows of four figures: k = 5 is column 1, row 1, so it lands at 627 + 111 = 738 pixels
    // across and 97 + 62 = 159 down.
    for (int k = 0; k < 8; ++k)
        info_[size_t(k + 1)]->setPosition(
            left + px(627) + float(k % 4) * px(111), top + py(97) + float(k / 4) * py(62));

    // The icons are rebuilt from the stored slot codes, so a line-up chosen before a battle shows
    // again afterwards.
    for (int i = 0; i < kSlots; ++i)
        slotButtons_[size_t(i)]->attach(
            0, nullptr, interfaceSprite(services_.atlases, kSlotFrame), slotIcon(slots_[size_t(i)], sideOf(i)));
    for (int side = 0; side < 2; ++side)
        nationButtons_[size_t(side)]->createVisuals(0, shrunk(interfaceSprite(services_.atlases, AtlasesManager::kWideButtonFrame)),
                                                    shrunk(interfaceSprite(services_.atlases, AtlasesManager::kWideButtonHighlightFrame)),
                                                    texts->nationName(uint8_t(nations_[size_t(side)])), 1.0f);
    preset_->createVisuals(0, interfaceSprite(services_.atlases, AtlasesManager::kWideButtonFrame),
                           interfaceSprite(services_.atlases, AtlasesManager::kWideButtonHighlightFrame),
                           texts->uiText(TextId::Ui::Random), 1.0f);
    start_->createVisuals(0, interfaceSprite(services_.atlases, AtlasesManager::kWideButtonFrame),
                          interfaceSprite(services_.atlases, AtlasesManager::kWideButtonHighlightFrame),
                          texts->uiText(TextId::Ui::StartBattle), 1.0f);
    river_->createVisuals(0, texts->uiText(TextId::Ui::River), interfaceSprite(services_.atlases, AtlasesManager::kCheckBoxFrame),
                          interfaceSprite(services_.atlases, AtlasesManager::kCheckHighlightFrame),
                          interfaceSprite(services_.atlases, AtlasesManager::kTickFrame));
    services_.menus.setFont(services_.layers.mainFont());
    // The battle screen was given plain pointers to these armies, so leave does not free them.
    // They are dropped here, when this screen is entered again.
    armies_[0].reset();
    armies_[1].reset();
    creator_.reset();
    // Unlike the slots and nations, the terrain choice is not kept: each entry draws a preset
    // anew, in line with the Random label set above.
    chooseRandomPreset();
    services_.sounds.playMusic(1);
    buildTooltips();
}

// Undoes enter and keeps the widgets and choices for the next one. The popup goes first, while the
// layer it was attached to still exists.
void SingleBattleScreen::leave()
{
    if (popup_) {
        popup_->close();
        popup_.reset();
    }
    for (auto* text : {&title_, &presetHeading_}) {
        // The layer has to let go of the shape before the reference is dropped.
        services_.layers.removeShape(0, text->get());
        *text = nullptr;
    }
    for (auto& text : info_) {
        services_.layers.removeShape(0, text.get());
        text = nullptr;
    }
    for (auto& button : nationButtons_)
        button->releaseVisuals();
    preset_->releaseVisuals();
    start_->releaseVisuals();
    river_->releaseVisuals();
    for (auto& button : slotButtons_)
        button->releaseVisuals();
    services_.menus.reset();
    services_.layers.releaseBackground();
    services_.layers.clearLayers();
    // Released after the layers have given up the background, because they were handed this
    // object's items.
    background_.reset();
    tooltips_.reset();
    // The atlases are unloaded last, once the popup and the button visuals that may draw from them
    // are gone.
    services_.atlases.unload(kMenuSingleBattleAtlas);
    for (uint8_t atlas : kSideAtlas)
        services_.atlases.unload(atlas);
}

void SingleBattleScreen::render()
{
    renderScreenWithContextMenus(services_);
}

std::unique_ptr<SpriteHandle> SingleBattleScreen::slotIcon(int code, int side) const
{
    // An empty slot still gets a sprite, of zero size, so the button has an icon object in each
    // case.
    if (code == kEmpty)
        return std::make_unique<SpriteHandle>(0.0f, 0.0f, 0.0f, 0.0f);
    if (code == kRandom)
        return interfaceSprite(services_.atlases, kRandomIcon);
    // Needs the side's atlas loaded, which holds between enter and leave. The sprite is used
    // without a null test.
    std::unique_ptr<SpriteHandle> icon =
        services_.atlases.createSprite(kSideAtlas[side], unitIconFrame(code));
    // Unit pictures are brought to one common size to fit the slot, while the random icon keeps
    // its own.
    icon->setSize(dx(35), dx(47));
    return icon;
}

void SingleBattleScreen::showUnitInfo(int code)
{
    // The nine texts are created and dropped together, so the first stands for the rest. They are
    // null before enter and after leave, and handleInput can still get here after a button has
    // changed the screen.
    if (!info_[0])
        return;
    // Codes that name no unit blank the fields, so figures of the unit shown before do not linger.
    if (code == kRandom || code == kEmpty || code < 0 || code > 27) {
        for (auto& text : info_)
            text->setText(L" ");
        return;
    }
    info_[0]->setText(services_.texts.unitName(uint8_t(code)));
    const UnitTypeStats* stats = services_.armies.unitTypeStats(code);
    // Stands in when the manager has no statistics for the type, so the reads below need no null
    // test.
    const UnitTypeStats none;
    const UnitTypeStats& s = stats ? *stats : none;
    // In the order of the tooltips above them: melee, second attack, movement, ranged attack;
    // men, defence, range, ammunition.
    const int values[8] = {
        s.meleeAttack, s.secondAttack, s.movement, s.rangedAttack, UnitLite::kMaxMen, s.defence, s.range, s.ammunition};
    for (int k = 0; k < 8; ++k) {
        // Sixteen characters hold the longest 32-bit value, -2147483648, which takes eleven and
        // the terminator.
        wchar_t number[16];
        std::swprintf(number, 16, L"%d", values[k]);
        info_[size_t(k + 1)]->setText(number);
    }
}

void SingleBattleScreen::buildTooltips()
{
    tooltips_ = std::make_unique<TooltipRegistry>(true);
    const TextsManager* texts = &services_.texts;
    const float left = services_.layers.leftEdge(), top = services_.layers.topEdge();
    static constexpr int kColumns[4] = {573, 685, 795, 910};
    // The order has to match the values array in showUnitInfo, or a tooltip would name the wrong
    // figure. Ammunition, for example, is row 1, column 3 here and the eighth value there.
    static constexpr TextId::Label kLabels[2][4] = {
        {TextId::Label::AttackOnFoot, TextId::Label::AttackOnMounted, TextId::Label::Movement, TextId::Label::RangedAttack},
        {TextId::Label::Men, TextId::Label::Defence, TextId::Label::Range, TextId::Label::Ammunition}};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column)
            tooltips_->add(std::make_unique<TooltipArea>(left + px(kColumns[column]), top + py(row == 0 ? 100 : 160),
                               px(100), py(55), texts->labelText(kLabels[row][column])),
                nullptr);
}

void SingleBattleScreen::openSlotMenu(int side, int index)
{
    // The options run after this method has returned, and setSelectedSlot and openUnitChoice learn
    // from these two members which slot was meant.
    selectedSide_ = uint8_t(side);
    selectedIndex_ = uint8_t(index);
    ContextMenuManager* menus = &services_.menus;
    const TextsManager* texts = &services_.texts;
    const Kestra::Vec2 at = services_.input.pointerPosition;
    ContextMenuLevel* level = menus->open(at.x, at.y, L"Units", 0);
    // Builds the action for an option. The code is captured by value because the action runs
    // later.
    const auto setSlot = [this](uint8_t code) { return [this, code] { setSelectedSlot(code); }; };
    static constexpr TextId::Ui kKindTexts[4] = {TextId::Ui::Infantry, TextId::Ui::HeavyInfantry,
                                                 TextId::Ui::MountedTroops, TextId::Ui::Archers};
    // Kinds count from 2, so the text index is kind - 2: kind 2 is Infantry and kind 5 is Archers.
    // The popup is given the kind itself, not the index.
    for (uint8_t kind = 2; kind <= 5; ++kind)
        level->addOption(menus->makeOption(
            {.text = texts->uiText(kKindTexts[kind - 2]), .choice = [this, kind] { openUnitChoice(kind); }}));
    const int code = slots_[size_t(side * 6 + index)];
    if (code != kRandom)
        level->addOption(menus->makeOption({.text = texts->uiText(TextId::Ui::Random), .choice = setSlot(kRandom)}));
    // The first slot of a side cannot be emptied from this menu. As prepareBattle skips empty
    // slots, this is what leaves each army with at least one unit.
    if (index != 0)
        level->addOption(menus->makeOption({.text = texts->uiText(TextId::Ui::None), .choice = setSlot(kEmpty)}));
    menus->show();
}

// Second step of choosing a unit: the menu gives way to a popup limited to the side's nation and
// the kind. While popup_ is set, popupInput takes over the screen's input.
void SingleBattleScreen::openUnitChoice(int kind)
{
    services_.menus.closeAll();
    popup_ = std::make_unique<CityChoicePopup>(services_, nations_[selectedSide_], kind, kSideAtlas[selectedSide_]);
    popup_->attach(1);
    // The popup may start with a unit highlighted, so its figures are shown before the pointer has
    // moved.
    showUnitInfo(popup_->highlightedCode());
}

void SingleBattleScreen::setSelectedSlot(int code)
{
    // Relies on the side and index stored when the slot menu was opened: side 1, index 2 is slot
    // 8.
    const int slot = selectedSide_ * 6 + selectedIndex_;
    slots_[size_t(slot)] = code;
    slotButtons_[size_t(slot)]->setIcon(slotIcon(code, selectedSide_));
    showUnitInfo(code);
}

// The index here is the slot's number over both sides, not its place within one.
void SingleBattleScreen::resetSlotToRandom(int index)
{
    slots_[size_t(index)] = kRandom;
    // The picture changes only on a button that has a focus highlight. The stored code changes
    // either way, and enter builds the icon from it.
    if (slotButtons_[size_t(index)]->focusHighlight())
        slotButtons_[size_t(index)]->setIcon(interfaceSprite(services_.atlases, kRandomIcon));
}

void SingleBattleScreen::openNationMenu(int side)
{
    selectedSide_ = uint8_t(side);
    ContextMenuManager* menus = &services_.menus;
    const TextsManager* texts = &services_.texts;
    const float left = services_.layers.leftEdge(), top = services_.layers.topEdge();
    ContextMenuLevel* level =
        menus->open(side == 0 ? left + px(150) : left + px(590), top + py(522), texts->labelText(TextId::Label::Nation), 0);
    // Leaves out the nations of both sides, not just the one being changed, so the two sides
    // cannot end up with the same nation.
    for (int code : kNations)
        if (code != nations_[0] && code != nations_[1])
            level->addOption(menus->makeOption({.text = texts->nationName(uint8_t(code)),
                                                .choice = [this, nation = uint8_t(code)] { setNation(nation); }}));
    menus->show();
}

void SingleBattleScreen::setNation(int code)
{
    // The new nation has to be stored first, as dropForbiddenUnits reads it to decide which units
    // may stay.
    nations_[selectedSide_] = code;
    nationButtons_[selectedSide_]->setText(services_.texts.nationName(uint8_t(code)));
    dropForbiddenUnits(selectedSide_);
}

// Units the new nation may not field become random rather than empty, so the army keeps its number
// of units. Codes that isRealType rejects are left as they are.
void SingleBattleScreen::dropForbiddenUnits(int side)
{
    for (int index = 5; index >= 0; --index) {
        const int slot = side * 6 + index;
        if (UnitLite::isRealType(slots_[size_t(slot)]) &&
            !ArmiesManager::isUnitAvailableTo(slots_[size_t(slot)], nations_[size_t(side)]))
            resetSlotToRandom(slot);
    }
}

void SingleBattleScreen::openPresetMenu()
{
    ContextMenuManager* menus = &services_.menus;
    const TextsManager* texts = &services_.texts;
    ContextMenuLevel* level =
        menus->open(services_.layers.leftEdge() + dx(0), services_.layers.topEdge() + dy(47), L"Battle predefs", 0);
    level->addOption(menus->makeOption({.text = texts->uiText(TextId::Ui::Random), .choice = [this] { chooseRandomPreset(); }}));
    for (uint8_t preset = 1; preset <= 3; ++preset)
        level->addOption(menus->makeOption(
            {.text = texts->uiText(presetText(preset)), .choice = [this, preset] { choosePreset(preset); }}));
    menus->show();
}

void SingleBattleScreen::choosePreset(int preset)
{
    // Replaces the quotas of the shared descriptor, which prepareBattle later hands to the
    // battleground's creator.
    descriptor_.quotas = presetQuotas(preset);
    preset_->setText(services_.texts.uiText(presetText(preset)));
}

void SingleBattleScreen::chooseRandomPreset()
{
    // The remainder is 0 to 2, so adding 1 gives a preset from 1 to 3.
    choosePreset(int(Kestra::GameRandom::next() % 3) + 1);
    // Has to come after choosePreset, which writes the drawn preset's name on the button; the
    // other way round the draw would be given away.
    preset_->setText(services_.texts.uiText(TextId::Ui::Random));
}

// Turns the choices into players, armies and a battleground creator. It expects the player list to
// be empty, which enter sees to.
void SingleBattleScreen::prepareBattle()
{
    PlayersManager* players = &services_.players;
    for (int side = 0; side < 2; ++side)
        players->addPlayer(nations_[size_t(side)], true);
    // playerByKey can find the players only once they have been added, so this is a pass of its
    // own after the first.
    for (int side = 0; side < 2; ++side)
        players->makeHuman(players->playerByKey(GameData::TribeKey(nations_[size_t(side)])));
    for (int side = 0; side < 2; ++side)
        armies_[size_t(side)] = std::make_unique<Army>(nations_[size_t(side)], false, 0);
    for (int slot = kSlots - 1; slot >= 0; --slot) {
        const int code = slots_[size_t(slot)];
        if (code == kEmpty)
            continue;
        // The remainder is 0 to 27, the range of unit types used on this screen. The slot itself
        // keeps kRandom, so the next battle draws again.
        const int type = code == kRandom ? int(Kestra::GameRandom::next() % 28u) : code;
        Army& army = *armies_[size_t(sideOf(slot))];
        army.addUnit(std::make_unique<UnitLite>(army.owner(), type, 0, UnitLite::kMaxMen), true);
    }
    descriptor_.rivers = river_->isChecked();
    // Keeps the lowest bit, so the mode is 0 or 1 by chance.
    descriptor_.mode = uint8_t(Kestra::GameRandom::next() & 1u);
    // The creator gets a pointer to the descriptor, so rivers and mode are filled in beforehand
    // and the descriptor has to outlive it.
    creator_ = std::make_unique<GeneratedBattleGroundCreator>(&descriptor_);
}

void SingleBattleScreen::startBattle()
{
    prepareBattle();
    // The armies are lent: this screen goes on owning them and must keep them while the battle
    // runs. The creator is handed over, which leaves creator_ empty until the next prepareBattle.
    services_.stack.push(
        new BattleScreen(services_, armies_[0].get(), armies_[1].get(), std::move(creator_), true));
}

// Stops at the first focused slot. When none has focus, the figures stay as they were.
void SingleBattleScreen::showFocusedSlot()
{
    for (int i = 0; i < kSlots; ++i)
        if (slotButtons_[size_t(i)]->isFocused()) {
            showUnitInfo(slots_[size_t(i)]);
            return;
        }
}

void SingleBattleScreen::closePopup(bool accept)
{
    // Read before the popup is destroyed, as the code is needed afterwards. The popup has to be
    // open, and callers accept only when a unit is highlighted.
    const int code = popup_->highlightedCode();
    popup_->close();
    popup_.reset();
    if (accept) {
        showUnitInfo(code);
        setSelectedSlot(code);
        services_.sounds.playEffect(SoundEffect::Hover);
    } else {
        // Blanks the fields on cancel; on the next frame showFocusedSlot fills them again if a
        // slot has focus.
        showUnitInfo(kEmpty);
    }
}

// Returns true whenever a popup was open at the start, even if nothing was hit or it has just
// closed, so the click or key that closes it does not also reach the buttons beneath.
bool SingleBattleScreen::popupInput()
{
    if (!popup_)
        return false;
    const GInputManager* input = &services_.input;
    const Kestra::Vec2 at = input->pointerPosition;
    const uint8_t hovered = popup_->hover(at.x, at.y);
    // Off the cells nothing changes, so the figures of the last unit stay readable.
    if (hovered != CityChoicePopup::kNoCell)
        showUnitInfo(hovered);
    // Holding counts as well as pressing, so the choice follows a drag across the cells. Off the
    // cells the method ends here, and keys are not looked at while the button is down there.
    if (input->leftPressed() || input->leftHeld()) {
        const uint8_t picked = popup_->pick(at.x, at.y);
        if (picked == CityChoicePopup::kNoCell)
            return true;
        if (picked != CityChoicePopup::kNoUnit)
            showUnitInfo(picked);
    }
    const uint8_t code = popup_->highlightedCode();
    if (input->leftReleased()) {
        // Confirm is tried before the cancel tests, and returns at once because closePopup has
        // destroyed the popup they would use.
        if (code != CityChoicePopup::kNoUnit && popup_->confirmHit(at.x, at.y)) {
            closePopup(true);
            return true;
        }
        // Letting go on the close button or on a cell without a unit cancels. Anywhere else the
        // popup stays open.
        if (popup_->closeHit(at.x, at.y) || popup_->pick(at.x, at.y) == CityChoicePopup::kNoUnit)
            closePopup(false);
        return true;
    }
    // The choose key does nothing without a highlighted unit, while Escape cancels in either case.
    if (code != CityChoicePopup::kNoUnit && input->choosePressed())
        closePopup(true);
    else if (input->isPressed(InputAction::Escape))
        closePopup(false);
    return true;
}

void SingleBattleScreen::handleInput()
{
    const GInputManager* input = &services_.input;
    // Done before the popup and menu tests, so tooltips follow the pointer while those are open.
    if (tooltips_)
        tooltips_->updatePointer(input->pointerPosition.x, input->pointerPosition.y);
    if (popupInput())
        return;
    // Comes before the menu test, so the focused slot's figures stay shown behind an open menu.
    showFocusedSlot();
    // An open menu keeps input from the screen, so Escape does not leave the screen while one is
    // showing.
    if (services_.menus.isOpen())
        return;
    if (input->isPressed(InputAction::Escape)) {
        services_.sounds.playEffect(SoundEffect::Confirm);
        services_.stack.pop(1);
        // Nothing further may run once the screen has been popped, so the widgets below are not
        // touched.
        return;
    }
    // The pointer is looked at only if the keys did nothing. Either may have moved the focus or
    // changed a slot, so the figures are refreshed in the same frame.
    if (group_->handleKeys() || group_->handlePointer())
        showFocusedSlot();
}
