// The battle board's input beyond the primary click: hover, keys and the secondary click's menus.
#include "game/battle/BattleBoardInput.h"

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

// Without an input manager the request is dropped, so hover code can call this unconditionally.
void showCursor(uint8_t frame)
{
    if (GInputManager* input = GInputManager::existing())
        input->setCursor(frame);
}

// A missing manager and a missing text both give an empty string, so the result can go into a menu
// option without a null check.
const wchar_t* uiText(TextId::Ui id)
{
    const TextsManager* texts = TextsManager::existing();
    const wchar_t* text = texts ? texts->uiText(id) : nullptr;
    return text ? text : L"";
}

}  // namespace

void BattleBoardInput::onMouseClick(int kind, uint8_t side, float x, float y, bool primary)
{
    // A secondary press in state 0 matches no branch and is dropped; in state 1 the button alone
    // decides between the orders and the menus.
    if (kind == 0 && primary)
        board_.handleDeploymentPress(side, x, y);
    else if (kind == 1 && primary)
        board_.orders().onPrimaryClick(side, x, y);
    else if (kind == 1)
        onSecondaryClick(side, x, y);
}

// Adds both options before show(). The choices run later, when the player picks one, so the first
// captures the board and not the hex: it acts on the cursor hex the board holds by then. An empty
// second function makes Cancel an entry without an action.
void BattleBoardInput::openHexMenu(const BattleHex& hex, TextId::Ui firstText, std::function<void()> second)
{
    ContextMenuManager* menus = ContextMenuManager::existing();
    if (!menus)
        return;
    ContextMenuLevel* level = menus->open(hex.x, hex.y, L"", 1);
    if (!level)
        return;
    // The lambda captures this reference to the board, not this object; the board has to outlive
    // the open menu.
    BattleBoard& board = board_;
    level->addOption(
        menus->makeOption({.text = uiText(firstText), .choice = [&board] { board.orders().performCursorAction(); }}));
    level->addOption(menus->makeOption({.text = uiText(TextId::Ui::Cancel), .choice = std::move(second)}));
    menus->show();
}

// The branches are tested in order and the first match wins. An enemy that is both a melee and a
// ranged target gets the Attack menu when adjacent, and the Shoot menu when it stands further off.
void BattleBoardInput::onSecondaryClick(uint8_t side, float x, float y)
{
    BattleSelection& sel = board_.selection();
    board_.turn().setCurrentSide(side);
    BattleHex* hex = board_.hexAtPoint(x, y);
    if (!hex)
        return;
    // The old cursor hex loses its mark before setCursorHex replaces it; afterwards its pointer
    // would be gone and the mark would stay.
    board_.unmarkHex(sel.cursorHex());
    sel.setCursorHex(hex);
    board_.markHex(hex);
    BattleUnit* unit = hex->unit;
    BattleUnit* selected = sel.selectedHex() ? sel.selectedHex()->unit : nullptr;
    // True only when both units exist, so the branches that test it may dereference unit and the
    // selected hex.
    const bool enemy = unit && selected && unit->side != selected->side;

    if (unit && unit->side == side && !unit->spent) {
        // The selected unit's own hex opens no menu and keeps its selection; only the cursor has
        // moved there.
        if (hex == sel.selectedHex())
            return;
        // The old selection goes before the menu opens. Cancel has no action here, so backing out
        // does not bring it back.
        if (selected) {
            board_.clearHighlights();
            board_.clearSelection(true);
        } else if (sel.selectedHex()) {
            // A selected hex that holds no unit needs only its mark and the pointer taken away.
            board_.unmarkHex(sel.selectedHex());
            sel.setSelectedHex(nullptr);
        }
        openHexMenu(*hex, TextId::Ui::Select, nullptr);
    } else if (selected && !unit && hex->highlighted) {
        openHexMenu(*hex, TextId::Ui::Move, nullptr);
    } else if (enemy && unit->meleeTarget && board_.areAdjacent(*sel.selectedHex(), *hex)) {
        // Cancelling an attack on a highlighted hex ends the unit's action; on other hexes Cancel
        // does nothing.
        BattleBoard& board = board_;
        openHexMenu(*hex, TextId::Ui::Attack,
                    hex->highlighted ? std::function<void()>([&board] { board.orders().endUnitAction(); }) : nullptr);
    } else if (enemy && unit->rangedTarget) {
        openHexMenu(*hex, TextId::Ui::Shoot, nullptr);
    } else if (sel.clickState() == BattleSelection::ChoosingTarget && !(unit && unit->meleeTarget)) {
        // While a target is being chosen, a click that offers no menu and is not on a melee target
        // gives up the attack, which costs the unit its turn.
        if (selected)
            selected->setSpent(true);
        // The origin and the click state are reset before afterMove, so the orders no longer see a
        // target choice in progress.
        sel.setAttackOrigin(nullptr);
        sel.setClickState(BattleSelection::Idle);
        board_.clearHighlights();
        board_.orders().afterMove(selected);
    } else if (hex != sel.selectedHex()) {
        // Clearing the highlights takes the selected unit's pulse off its picture.
        board_.clearHighlights();
        board_.clearAllPathMarks();
        board_.clearSelection(true);
        board_.unmarkHex(sel.cursorHex());
    }
}

void BattleBoardInput::showHexTooltip(const BattleHex& hex)
{
    // Without an input manager there is nowhere to show the text, so the lookups are skipped.
    GInputManager* input = GInputManager::existing();
    if (!input)
        return;
    const TextsManager* texts = TextsManager::existing();
    const wchar_t* terrain = texts ? texts->labelText(uint8_t(board_.terrainLabel(hex))) : nullptr;
    const wchar_t* name = texts && hex.unit ? texts->unitName(uint8_t(hex.unit->unitType)) : nullptr;
    // swprintf takes its limit in wide characters, terminator included, hence std::size (50) and
    // not sizeof.
    wchar_t buffer[50];
    if (hex.unit)
        std::swprintf(buffer, std::size(buffer), L" %ls\n%ls", name ? name : L"", terrain ? terrain : L"");
    else
        std::swprintf(buffer, std::size(buffer), L" %ls", terrain ? terrain : L"");
    // Below the hex (above it at the foot of the view), not beside the pointer: there it covered
    // the men of the unit it names. A hex is a third of its height higher than the part that takes
    // the pointer, where a unit's picture stands.
    const float width = board_.hexWidth() * hex.scale, height = board_.hexHeight() * hex.scale;
    // The spot reaches a third below the pointer's part of the hex: with y 100 and a scaled height
    // of 60 it ends at 100 + 60 * 4 / 3 = 180.
    input->setTooltip(buffer, TooltipSpot{hex.x, hex.y, hex.x + width, hex.y + height * 4.0f / 3.0f});
}

void BattleBoardInput::onHover(float x, float y, bool unitPhase)
{
    // Any movement gives the panels back to the pointer. A resting pointer repeats the same
    // coordinates each frame and leaves the choice made in cycle() standing.
    if (x != hoverX_ || y != hoverY_)
        panelsByKeys_ = false;
    hoverX_ = x;
    hoverY_ = y;
    // A null pointer here stands for "leave the panels alone"; the cursor and the tooltip are
    // still updated below.
    BattleInfoPanels* panels = panelsByKeys_ ? nullptr : board_.infoPanels();
    BattleSelection& sel = board_.selection();
    BattleHex* hex = board_.hexAtPoint(x, y);
    if (!hex) {
        showCursor(kNoActionCursor);
        if (GInputManager* input = GInputManager::existing())
            input->setTooltip(L" ");
        return;
    }
    showHexTooltip(*hex);
    if (!unitPhase) {
        // In deployment only the other side's zone refuses; the side's own zone and hexes outside
        // both zones show the pointer.
        showCursor(hex->inZone && hex->zoneSide != board_.turn().currentSide() ? kNoActionCursor : kPointerCursor);
        if (panels)
            panels->update(hex, sel.draggedUnit() ? sel.draggedUnit()->hex : nullptr, false);
        return;
    }
    const BattleUnit* selected = sel.selectedHex() ? sel.selectedHex()->unit : nullptr;
    if (!selected) {
        if (panels)
            panels->update(hex, nullptr, false);
        // With nothing selected, an occupied hex leaves the cursor frame as it is.
        if (!hex->unit)
            showCursor(kNoActionCursor);
        return;
    }
    // An empty hex out of reach returns before the panel update, so the panels keep their last
    // figures.
    if (!hex->highlighted && !hex->unit) {
        showCursor(kPointerCursor);
        return;
    }
    if (panels)
        panels->update(hex, sel.selectedHex(), board_.meleeFlag(*hex));
    // An empty hex that gets this far is highlighted, since the test above returned for the
    // others; that is why it means a move.
    const BattleUnit* unit = hex->unit;
    if (!unit)
        showCursor(kMoveCursor);
    else if (unit->side == selected->side)
        showCursor(kNoActionCursor);
    else if (unit->meleeTarget && board_.areAdjacent(*sel.selectedHex(), *hex))
        showCursor(kMeleeCursor);
    else
        showCursor(unit->rangedTarget ? kShotCursor : kPointerCursor);
}

// Returns false, leaving the keys to the caller, when input is disabled, the computer has the side
// or neither key is pressed. Left wins when both are.
bool BattleBoardInput::handleKeys(bool enabled, uint8_t side)
{
    const GInputManager* input = GInputManager::existing();
    if (!enabled || side == board_.turn().computerSide() || !input)
        return false;
    const bool left = input->isPressed(InputAction::Left);
    if (!left && !input->isPressed(InputAction::Right))
        return false;
    cycle(left, side);
    return true;
}

void BattleBoardInput::cycle(bool left, uint8_t side)
{
    BattleSelection& sel = board_.selection();
    // Repeated from handleKeys because the screen's cycle buttons call this method directly.
    if (side == board_.turn().computerSide())
        return;
    if (SoundsManager* sounds = SoundsManager::existing())
        sounds->playEffect(SoundEffect::Click);
    if (sel.clickState() != BattleSelection::ChoosingTarget) {
        const BattleHex* selected = sel.selectedHex();
        // Cycling starts from the selected unit if it belongs to this side, otherwise from the
        // side's first living unit that is not spent. With neither, from stays null.
        BattleUnit* from = selected && selected->unit && selected->unit->side == side ? selected->unit : nullptr;
        if (!from)
            for (BattleUnit* unit : board_.allUnits())
                if (unit->side == side && unit->men > 0 && !unit->spent) {
                    from = unit;
                    break;
                }
        board_.clearAllPathMarks();
        BattleUnit* chosen = left ? board_.nextUnit(from, true) : board_.previousUnit(from);
        if (chosen && chosen->hex && board_.infoPanels()) {
            board_.infoPanels()->update(chosen->hex, nullptr, false);
            // Set after the update, so that the next onHover with an unmoved pointer does not
            // replace the chosen unit.
            panelsByKeys_ = true;
        }
    } else if (sel.targetHexes().size() >= 2) {
        // A current target missing from the list counts as index 0, so left then goes to the last
        // target and right to the second.
        const auto at = std::find(sel.targetHexes().begin(), sel.targetHexes().end(), sel.targetHex());
        const size_t count = sel.targetHexes().size();
        const size_t index = at == sel.targetHexes().end() ? 0 : size_t(at - sel.targetHexes().begin());
        // Adding count - 1 steps back without taking an unsigned index below zero. With three
        // targets, left from 0 gives (0 + 2) % 3 = 2 and right from 2 gives 3 % 3 = 0.
        const size_t next = left ? (index + count - 1) % count : (index + 1) % count;
        BattleHex* target = sel.targetHexes()[next];
        board_.selectPair(sel.selectedHex(), target);
        if (board_.infoPanels()) {
            board_.infoPanels()->update(target, sel.selectedHex(), board_.meleeFlag(*target));
            panelsByKeys_ = true;
        }
    }
}
