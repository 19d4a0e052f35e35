// The battle board's input beyond the primary click: hover, keys and the secondary click's menus.
#include "game/battle/BattleBoard.h"
#include "game/battle/BattleInfoPanels.h"

#include "game/framework/GInputManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/ui/ContextMenuManager.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace {


// Cursor frames.
constexpr uint8_t kPointerCursor = 1;
constexpr uint8_t kMeleeCursor = 6;
constexpr uint8_t kMoveCursor = 8;
constexpr uint8_t kNoActionCursor = 10;
constexpr uint8_t kShotCursor = 11;

// Texts of the menus.
constexpr uint32_t kCancelText = 1;
constexpr uint32_t kAttackText = 19;
constexpr uint32_t kMoveText = 20;
constexpr uint32_t kShootText = 21;
constexpr uint32_t kSelectText = 100;

void showCursor(uint8_t frame)
{
    if (GInputManager* input = GInputManager::existing())
        input->setCursor(frame);
}

const wchar_t* uiText(uint32_t id)
{
    const TextsManager* texts = TextsManager::existing();
    const wchar_t* text = texts ? texts->uiText(id) : nullptr;
    return text ? text : L"";
}

}  // namespace

bool BattleBoard::contextMenuOpen()
{
    const ContextMenuManager* menus = ContextMenuManager::existing();
    return menus && menus->isOpen();
}

void BattleBoard::onMouseClick(int kind, uint8_t side, float x, float y, bool primary)
{
    if (kind == 0 && primary)
        handleDeploymentPress(side, x, y);
    else if (kind == 1 && primary)
        onPrimaryClick(side, x, y);
    else if (kind == 1)
        onSecondaryClick(side, x, y);
}

void BattleBoard::openHexMenu(const BattleHex& hex, uint32_t firstText, std::function<void()> second)
{
    ContextMenuManager* menus = ContextMenuManager::existing();
    if (!menus)
        return;
    ContextMenuLevel* level = menus->open(hex.x, hex.y, L"", 1);
    if (!level)
        return;
    level->addOption(menus->makeOption({.text = uiText(firstText), .choice = [this] { performCursorAction(); }}));
    level->addOption(menus->makeOption({.text = uiText(kCancelText), .choice = std::move(second)}));
    menus->show();
}

void BattleBoard::onSecondaryClick(uint8_t side, float x, float y)
{
    turn_.setCurrentSide(side);
    BattleHex* hex = hexAtPoint(x, y);
    if (!hex)
        return;
    unmarkHex(sel_.cursorHex());
    sel_.setCursorHex(hex);
    markHex(hex);
    BattleUnit* unit = hex->unit;
    BattleUnit* selected = sel_.selectedHex() ? sel_.selectedHex()->unit : nullptr;
    const bool enemy = unit && selected && unit->side != selected->side;

    if (unit && unit->side == side && !unit->spent) {
        if (hex == sel_.selectedHex())
            return;
        if (selected) {
            clearHighlights();
            clearSelection(true);
        } else if (sel_.selectedHex()) {
            unmarkHex(sel_.selectedHex());
            sel_.setSelectedHex(nullptr);
        }
        openHexMenu(*hex, kSelectText, nullptr);
    } else if (selected && !unit && hex->highlighted) {
        openHexMenu(*hex, kMoveText, nullptr);
    } else if (enemy && unit->meleeTarget && areAdjacent(*sel_.selectedHex(), *hex)) {
        openHexMenu(*hex, kAttackText, hex->highlighted ? std::function<void()>([this] { endUnitAction(); }) : nullptr);
    } else if (enemy && unit->rangedTarget) {
        openHexMenu(*hex, kShootText, nullptr);
    } else if (sel_.clickState() == ChoosingTarget && !(unit && unit->meleeTarget)) {
        if (selected)
            selected->setSpent(true);
        sel_.setAttackOrigin(nullptr);
        sel_.setClickState(Idle);
        clearHighlights();
        afterMove(selected);
    } else if (hex != sel_.selectedHex()) {
        // Clearing the highlights takes the selected unit's pulse off its picture.
        clearHighlights();
        clearAllPathMarks();
        clearSelection(true);
        unmarkHex(sel_.cursorHex());
    }
}

void BattleBoard::showHexTooltip(const BattleHex& hex)
{
    GInputManager* input = GInputManager::existing();
    if (!input)
        return;
    const TextsManager* texts = TextsManager::existing();
    const wchar_t* terrain = texts ? texts->labelText(uint8_t(terrainLabel(hex))) : nullptr;
    const wchar_t* name = texts && hex.unit ? texts->unitName(uint8_t(hex.unit->unitType)) : nullptr;
    wchar_t buffer[50];
    if (hex.unit)
        std::swprintf(buffer, std::size(buffer), L" %ls\n%ls", name ? name : L"", terrain ? terrain : L"");
    else
        std::swprintf(buffer, std::size(buffer), L" %ls", terrain ? terrain : L"");
    input->setTooltip(buffer);
}

void BattleBoard::onHover(float x, float y, bool unitPhase)
{
    BattleHex* hex = hexAtPoint(x, y);
    if (!hex) {
        showCursor(kNoActionCursor);
        if (GInputManager* input = GInputManager::existing())
            input->setTooltip(L" ");
        return;
    }
    showHexTooltip(*hex);
    if (!unitPhase) {
        showCursor(hex->inZone && hex->zoneSide != turn_.currentSide() ? kNoActionCursor : kPointerCursor);
        if (infoPanels_)
            infoPanels_->update(hex, sel_.draggedUnit() ? sel_.draggedUnit()->hex : nullptr, false);
        return;
    }
    const BattleUnit* selected = sel_.selectedHex() ? sel_.selectedHex()->unit : nullptr;
    if (!selected) {
        if (infoPanels_)
            infoPanels_->update(hex, nullptr, false);
        if (!hex->unit)
            showCursor(kNoActionCursor);
        return;
    }
    if (!hex->highlighted && !hex->unit) {
        showCursor(kPointerCursor);
        return;
    }
    if (infoPanels_)
        infoPanels_->update(hex, sel_.selectedHex(), meleeFlag(*hex));
    const BattleUnit* unit = hex->unit;
    if (!unit)
        showCursor(kMoveCursor);
    else if (unit->side == selected->side)
        showCursor(kNoActionCursor);
    else if (unit->meleeTarget && areAdjacent(*sel_.selectedHex(), *hex))
        showCursor(kMeleeCursor);
    else
        showCursor(unit->rangedTarget ? kShotCursor : kPointerCursor);
}

bool BattleBoard::handleKeys(bool enabled, uint8_t side)
{
    const GInputManager* input = GInputManager::existing();
    if (!enabled || side == turn_.computerSide() || !input)
        return false;
    const bool left = input->isPressed(InputAction::Left);
    if (!left && !input->isPressed(InputAction::Right))
        return false;
    cycle(left, side);
    return true;
}

void BattleBoard::cycle(bool left, uint8_t side)
{
    if (side == turn_.computerSide())
        return;
    if (SoundsManager* sounds = SoundsManager::existing())
        sounds->playEffect(SoundEffect::Click);
    if (sel_.clickState() != ChoosingTarget) {
        const BattleHex* selected = sel_.selectedHex();
        BattleUnit* from = selected && selected->unit && selected->unit->side == side ? selected->unit : nullptr;
        if (!from)
            for (BattleUnit* unit : units)
                if (unit->side == side && unit->men > 0 && !unit->spent) {
                    from = unit;
                    break;
                }
        clearAllPathMarks();
        if (left)
            nextUnit(from, true);
        else
            previousUnit(from);
    } else if (sel_.targetHexes().size() >= 2) {
        const auto at = std::find(sel_.targetHexes().begin(), sel_.targetHexes().end(), sel_.targetHex());
        const size_t count = sel_.targetHexes().size();
        const size_t index = at == sel_.targetHexes().end() ? 0 : size_t(at - sel_.targetHexes().begin());
        const size_t next = left ? (index + count - 1) % count : (index + 1) % count;
        selectPair(sel_.selectedHex(), sel_.targetHexes()[next]);
    }
}
