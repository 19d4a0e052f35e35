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

void runCursorAction(void* board)
{
    static_cast<BattleBoard*>(board)->performCursorAction();
}

void runEndUnitAction(void* board)
{
    static_cast<BattleBoard*>(board)->endUnitAction();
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

void BattleBoard::openHexMenu(const BattleHex& hex, uint32_t firstText, void (*second)(void*))
{
    ContextMenuManager* menus = ContextMenuManager::existing();
    if (!menus)
        return;
    ContextMenuLevel* level = menus->open(hex.x, hex.y, L"", 1);
    if (!level)
        return;
    level->addOption(menus->makeOption(uiText(firstText), this, runCursorAction));
    level->addOption(menus->makeOption(uiText(kCancelText), this, second));
    menus->show();
}

void BattleBoard::onSecondaryClick(uint8_t side, float x, float y)
{
    currentSide = side;
    BattleHex* hex = hexAtPoint(x, y);
    if (!hex)
        return;
    unmarkHex(cursorHex);
    cursorHex = hex;
    markHex(hex);
    BattleUnit* unit = hex->unit;
    BattleUnit* selected = selectedHex ? selectedHex->unit : nullptr;
    const bool enemy = unit && selected && unit->side != selected->side;

    if (unit && unit->side == side && !unit->spent) {
        if (hex == selectedHex)
            return;
        if (selected) {
            clearHighlights();
            clearSelection(true);
        } else if (selectedHex) {
            unmarkHex(selectedHex);
            selectedHex = nullptr;
        }
        openHexMenu(*hex, kSelectText, nullptr);
    } else if (selected && !unit && hex->highlighted) {
        openHexMenu(*hex, kMoveText, nullptr);
    } else if (enemy && unit->meleeTarget && areAdjacent(*selectedHex, *hex)) {
        openHexMenu(*hex, kAttackText, hex->highlighted ? runEndUnitAction : nullptr);
    } else if (enemy && unit->rangedTarget) {
        openHexMenu(*hex, kShootText, nullptr);
    } else if (clickState == ChoosingTarget && !(unit && unit->meleeTarget)) {
        if (selected)
            selected->setSpent(true);
        attackOrigin = nullptr;
        clickState = Idle;
        clearHighlights();
        afterMove(selected);
    } else if (hex != selectedHex) {
        // Clearing the highlights takes the selected unit's pulse off its picture.
        clearHighlights();
        clearAllPathMarks();
        clearSelection(true);
        unmarkHex(cursorHex);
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
        showCursor(hex->inZone && hex->zoneSide != currentSide ? kNoActionCursor : kPointerCursor);
        if (infoPanels)
            infoPanels->update(hex, draggedUnit ? draggedUnit->hex : nullptr, false);
        return;
    }
    const BattleUnit* selected = selectedHex ? selectedHex->unit : nullptr;
    if (!selected) {
        if (infoPanels)
            infoPanels->update(hex, nullptr, false);
        if (!hex->unit)
            showCursor(kNoActionCursor);
        return;
    }
    if (!hex->highlighted && !hex->unit) {
        showCursor(kPointerCursor);
        return;
    }
    if (infoPanels)
        infoPanels->update(hex, selectedHex, meleeFlag(*hex));
    const BattleUnit* unit = hex->unit;
    if (!unit)
        showCursor(kMoveCursor);
    else if (unit->side == selected->side)
        showCursor(kNoActionCursor);
    else if (unit->meleeTarget && areAdjacent(*selectedHex, *hex))
        showCursor(kMeleeCursor);
    else
        showCursor(unit->rangedTarget ? kShotCursor : kPointerCursor);
}

bool BattleBoard::handleKeys(bool enabled, uint8_t side)
{
    const GInputManager* input = GInputManager::existing();
    if (!enabled || side == computerSide || !input)
        return false;
    const bool left = input->isPressed(InputAction::Left);
    if (!left && !input->isPressed(InputAction::Right))
        return false;
    cycle(left, side);
    return true;
}

void BattleBoard::cycle(bool left, uint8_t side)
{
    if (side == computerSide)
        return;
    if (SoundsManager* sounds = SoundsManager::existing())
        sounds->playEffect(SoundEffect::Click);
    if (clickState != ChoosingTarget) {
        BattleUnit* from = selectedHex && selectedHex->unit && selectedHex->unit->side == side ? selectedHex->unit
                                                                                                 : nullptr;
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
    } else if (targetHexes.size() >= 2) {
        const auto at = std::find(targetHexes.begin(), targetHexes.end(), targetHex);
        const size_t count = targetHexes.size();
        const size_t index = at == targetHexes.end() ? 0 : size_t(at - targetHexes.begin());
        const size_t next = left ? (index + count - 1) % count : (index + 1) % count;
        selectPair(selectedHex, targetHexes[next]);
    }
}
