// What a run reached, counted frame by frame and report by report.
#include "tests/exerciser/Coverage.h"

#include "game/battle/BattleScreen.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/CampaignMapScreenModes.h"
#include "game/data/TextCatalogue.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/TextsManager.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "tests/exerciser/RandomInput.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The text returned is the key under which onUnitsChanged counts in reports_ and printTable
// prints, so two reasons given the same text would be added together. A value outside the cases
// falls through to the question mark.
const char* unitsWhy(WorldReport::Units why)
{
    switch (why) {
    case WorldReport::Units::Recruited: return "units: recruited";
    case WorldReport::Units::BattleLoss: return "units: lost in battle";
    case WorldReport::Units::Disbanded: return "units: dismissed";
    case WorldReport::Units::GarrisonCaptured: return "units: garrison captured";
    case WorldReport::Units::Scenario: return "units: campaign script";
    }
    return "units: ?";
}

const char* goldWhy(WorldReport::Gold why)
{
    switch (why) {
    case WorldReport::Gold::Income: return "gold: income";
    case WorldReport::Gold::Spending: return "gold: spending";
    case WorldReport::Gold::Cap: return "gold: cap";
    case WorldReport::Gold::Bankrupt: return "gold: bankrupt";
    case WorldReport::Gold::Scenario: return "gold: campaign script";
    case WorldReport::Gold::Loaded: return "gold: loaded";
    }
    return "gold: ?";
}

// One char comes out for each wide one, so a later substr cuts at the same letter. A newline
// becomes a space to keep a name on one line of the table, and what is not ASCII becomes a
// question mark.
std::string narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 128 ? (c == L'\n' ? ' ' : char(c)) : '?';
    return out;
}

// The message template whose fixed start the text begins with ("message 61: Attack %ls?"), or "".
std::string messageOf(const std::wstring& text)
{
    const TextsManager* texts = TextsManager::existing();
    if (!texts)
        return "";
    std::string best;
    size_t bestLength = 0;
    // Ids without a text are skipped rather than ending the search, and 400 caps it whatever size
    // the group reports.
    for (uint32_t id = 0; id < texts->groupSize(GameData::kMessages) + 8 && id < 400; ++id) {
        const wchar_t* message = texts->text(GameData::kMessages, id);
        if (!message)
            continue;
        std::wstring fixed = message;
        // What follows the first % differs from card to card, so only the part before it is
        // compared: "Attack %ls?" is matched by "Attack ". A template without % is compared whole.
        fixed = fixed.substr(0, fixed.find(L'%'));
        // A start under 4 characters would fit too many texts. Among those that fit, the longest
        // wins, and of two equally long the lower id.
        if (fixed.size() < 4 || fixed.size() <= bestLength || text.compare(0, fixed.size(), fixed) != 0)
            continue;
        bestLength = fixed.size();
        best = "message " + std::to_string(id) + ": " + narrow(message).substr(0, 48);
    }
    return best;
}

// The same comparison as in messageOf, for one known id and with no least length. A template that
// begins with % has no fixed start and matches nothing.
bool startsWithMessage(const std::wstring& text, TextId::Message id)
{
    const TextsManager* texts = TextsManager::existing();
    const wchar_t* message = texts ? texts->text(GameData::kMessages, uint32_t(id)) : nullptr;
    if (!message)
        return false;
    std::wstring fixed = message;
    fixed = fixed.substr(0, fixed.find(L'%'));
    return !fixed.empty() && text.compare(0, fixed.size(), fixed) == 0;
}

}  // namespace

Coverage::Coverage() : next_(WorldReport::current())
{
    WorldReport::setCurrent(this);
}

Coverage::~Coverage()
{
    // The place is given back only while this object still holds it, so a listener set later is
    // not pushed out.
    if (WorldReport::current() == this)
        WorldReport::setCurrent(next_);
}

void Coverage::onUnitMade(const UnitLite& unit)
{
    if (next_)
        next_->onUnitMade(unit);
}

void Coverage::onUnitDeleted(const UnitLite& unit)
{
    if (next_)
        next_->onUnitDeleted(unit);
}

void Coverage::onUnitsChanged(int tribeKey, int count, Units why)
{
    // The size of the change is added, not its sign: reports of -3 and 2 for one reason make 5
    // instead of cancelling out.
    reports_[unitsWhy(why)] += count < 0 ? -count : count;
    if (next_)
        next_->onUnitsChanged(tribeKey, count, why);
}

void Coverage::onGoldChanged(int tribeKey, uint16_t from, uint16_t to, Gold why)
{
    // Counts the reports, not the gold: a treasury going from 500 to 300 adds 1.
    ++reports_[goldWhy(why)];
    if (next_)
        next_->onGoldChanged(tribeKey, from, to, why);
}

void Coverage::onMoment(Moment moment, uint8_t slot)
{
    switch (moment) {
    case Moment::TurnEnded: ++reports_["moment: a turn ended"]; break;
    case Moment::SaveWritten:
        ++reports_["moment: a save written"];
        // The save is the menu's only when savingFromTheMenu named this very slot. With menuSlot_
        // at 2, a save to slot 2 marks it and one to slot 0 marks slot 0 as not the menu's. A
        // later save from elsewhere thus also clears a slot's old mark.
        slotFromMenu_[slot] = lastFromMenu_ = menuSlot_ == slot;
        if (menuSlot_ == slot)
            ++menuSaves_;
        // The announcement holds for one save, whichever slot that went to; -1 equals no slot.
        menuSlot_ = -1;
        break;
    case Moment::CampaignLeft: ++reports_["moment: the campaign left"]; break;
    }
    if (next_)
        next_->onMoment(moment, slot);
}

void Coverage::onBattleFought()
{
    ++reports_["battle: an outcome written back"];
    if (next_)
        next_->onBattleFought();
}

void Coverage::onSaveLoaded(uint8_t slot)
{
    ++reports_["save: loaded"];
    // Once a save: the slot played again later is not loaded back again.
    if (slotFromMenu_[slot])
        ++menuSavesLoadedBack_;
    slotFromMenu_[slot] = false;
    if (next_)
        next_->onSaveLoaded(slot);
}

// The map in its default mode goes by its plain name; any other mode is added after a plus sign,
// so its frames are counted on a row of their own.
std::string Coverage::topName()
{
    GameStateStack* stack = GameStateStack::existing();
    IGameState* top = stack ? stack->current() : nullptr;
    if (!top)
        return "";
    std::string name = Exerciser::nameOf(*top);
    if (auto* map = dynamic_cast<CampaignMapScreen*>(top); map && map->currentMode() != &map->defaultMode())
        name += "+" + Exerciser::nameOf(*map->currentMode());
    return name;
}

// A text card is named by its template where one fits, so the same question about two cities
// shares a row; otherwise by its first 40 characters. Other cards go by their type's name.
std::string Coverage::cardKey() const
{
    const RUSureDialog* dialog = RUSureDialog::existing();
    if (!dialog || dialog->requests().empty())
        return "";
    const RUSureDialogCard* card = dialog->requests().front().card.get();
    if (!card)
        return "a card";
    if (const auto* text = dynamic_cast<const BasicTextCard*>(card)) {
        const std::string message = messageOf(text->text());
        return message.empty() ? "text: " + narrow(text->text()).substr(0, 40) : message;
    }
    return Exerciser::nameOf(*card);
}

// Frames are counted every time, but a card, menu or battle only when it differs from the one seen
// the frame before: a card up for 40 frames adds 40 to its screen and 1 to cards_. The remembered
// pointers are only compared, never followed, since what they point to may be gone.
void Coverage::lookAtFrame()
{
    GameStateStack* stack = GameStateStack::existing();
    IGameState* top = stack ? stack->current() : nullptr;
    if (top)
        ++screens_[topName()];
    // A card come up.
    if (const RUSureDialog* dialog = RUSureDialog::existing(); dialog && dialog->shown && !dialog->requests().empty()) {
        const RUSureDialogCard* card = dialog->requests().front().card.get();
        if (card != lastCard_) {
            lastCard_ = card;
            const std::string key = cardKey();
            ++cards_[key];
            if (const auto* text = dynamic_cast<const BasicTextCard*>(card)) {
                const std::wstring& t = text->text();
                if (startsWithMessage(t, TextId::Message::SpySucceeded) || startsWithMessage(t, TextId::Message::SpyCaught))
                    ++spyMissions_;
                // "Victory! Every objective is met." also begins the card that offers to play on.
                if (startsWithMessage(t, TextId::Message::Victory) || startsWithMessage(t, TextId::Message::NationWon))
                    ++won_;
                else if (startsWithMessage(t, TextId::Message::Defeat))
                    ++lost_;
            }
        }
    } else {
        // With no card up the address is forgotten, so a later card made at the same address
        // counts as a new one.
        lastCard_ = nullptr;
    }
    // A menu come up: its rows' captions, without figures.
    if (const ContextMenuManager* menus = ContextMenuManager::existing(); menus && menus->isOpen()) {
        const ContextMenuLevel* level = menus->topLevel();
        // The level is compared, not the manager, so another level coming on top while the menus
        // stay open is counted too.
        if (level != lastMenu_) {
            lastMenu_ = level;
            std::string key;
            // Rows are added until the key has 70 characters, each cut to 18 and then stripped of
            // digits, so menus that differ only in prices or numbers share a key.
            for (size_t i = 0; level && i < level->rowCount() && key.size() < 70; ++i)
                if (const auto* caption = level->row(i)->text()) {
                    std::string row;
                    for (char c : narrow(caption->text()).substr(0, 18))
                        if (c < '0' || c > '9')
                            row += c;
                    key += (key.empty() ? "" : " | ") + row;
                }
            ++menus_[key];
        }
    } else {
        lastMenu_ = nullptr;
    }
    // A battle begun.
    if (auto* battle = dynamic_cast<BattleScreen*>(top); battle && battle != lastBattle_) {
        lastBattle_ = battle;
        if (battle->singleBattle())
            ++singleBattles_;
        else {
            ++campaignBattles_;
            if (battle->controller().board().turn().hotSeat())
                ++hotSeatBattles_;
        }
    } else if (!battle) {
        // Another battle may come at the same address once this one is gone.
        lastBattle_ = nullptr;
    }
    // A placing ended, and how (the map on top again after it: its way out was taken).
    auto* map = dynamic_cast<CampaignMapScreen*>(top);
    if (map) {
        const bool placing = map->currentMode() == &map->positioningMode();
        // Only the step from placing to not placing counts. placing_ keeps its value while another
        // screen covers the map, so the end is noticed when the map is back on top. The way comes
        // from endingPlacingBy and is cleared below, so it cannot be credited to a later placing.
        if (placing_ && !placing)
            ++placings_[placingWay_.empty() ? "by random input" : placingWay_];
        placing_ = placing;
        if (!placing)
            placingWay_.clear();
    }
    // The turn handed to the other player at the machine.
    if (map) {
        const Player* current = map->turns().currentPlayer();
        const PlayersManager* players = PlayersManager::existing();
        const GameModeSettings* settings = GameModeSettings::instance();
        if (current && current != lastTurnPlayer_ && players && players->isHumanId(uint8_t(current->id()))) {
            // lastHuman_ outlasts the computer players' turns: human A, a computer, then human B
            // is one hand-over, counted when B's turn is first seen. The first human seen has
            // nobody before them and counts none.
            if (settings && settings->isHotSeat() && lastHuman_ && lastHuman_ != current)
                ++handOvers_;
            lastHuman_ = current;
        }
        lastTurnPlayer_ = current;
    } else if (!stack || stack->size() <= 2) {
        // A deeper stack may still have the map under another screen, so the players are kept
        // then. Forgetting them here keeps the first human of a later campaign from counting as a
        // hand-over.
        lastHuman_ = nullptr;
        lastTurnPlayer_ = nullptr;
    }
}

int Coverage::turnsEnded() const
{
    // The key must be the text onMoment counts under, or this stays 0 and the "turn" goal is never
    // reached.
    const auto found = reports_.find("moment: a turn ended");
    return found == reports_.end() ? 0 : found->second;
}

int Coverage::placingsEndedByMenu() const
{
    int n = 0;
    for (const auto& [way, count] : placings_)
        if (way.rfind("menu", 0) == 0)
            n += count;
    return n;
}

namespace {

std::vector<std::string> splitAtCommas(const std::string& list)
{
    std::vector<std::string> names;
    size_t from = 0;
    while (from <= list.size()) {
        // The last name has no comma after it, so the list's end stands in. For "turn,x" the cuts
        // are at 4 and 6, and from then becomes 7, which ends the loop. Empty names are dropped.
        const size_t comma = std::min(list.find(',', from), list.size());
        if (comma > from)
            names.push_back(list.substr(from, comma - from));
        from = comma + 1;
    }
    return names;
}

}  // namespace

// An empty list has no unknown name and passes, as in a run without --must-reach.
bool Coverage::knownGoals(const std::string& list)
{
    const std::vector<std::string> known = splitAtCommas(kGoals);
    for (const std::string& name : splitAtCommas(list))
        if (std::find(known.begin(), known.end(), name) == known.end())
            return false;
    return true;
}

std::string Coverage::notReached(const std::string& list) const
{
    const auto count = [this](const std::string& name) -> int {
        if (name == "turn")
            return turnsEnded();
        if (name == "campaign-battle")
            return campaignBattles_;
        if (name == "hotseat-battle")
            return hotSeatBattles_;
        if (name == "menu-save-loaded-back")
            return menuSavesLoadedBack_;
        if (name == "placing-by-menu")
            return placingsEndedByMenu();
        // A name added to kGoals needs a branch above as well: without one it passes knownGoals
        // but counts 0 here, and a run asked for it fails. With 3 turns ended and no hot-seat
        // battle, "turn,hotseat-battle" gives back "hotseat-battle".
        return 0;
    };
    std::string missing;
    for (const std::string& name : splitAtCommas(list))
        if (count(name) == 0)
            missing += (missing.empty() ? "" : ",") + name;
    return missing;
}

void Coverage::printTable() const
{
    const auto line = [](const char* what, const std::string& name, long long n) {
        // The widths pad but do not cut, so a longer name pushes its count to the right. The maps
        // are walked in key order, which keeps the tables of two runs easy to compare.
        std::printf("coverage: %-8s %-72s %lld\n", what, name.c_str(), n);
    };
    for (const auto& [name, n] : screens_)
        line("frames", name, (long long)n);
    for (const auto& [name, n] : cards_)
        line("card", name, n);
    for (const auto& [name, n] : menus_)
        line("menu", name, n);
    for (const auto& [name, n] : orders_)
        line("order", name, n);
    for (const auto& [name, n] : reports_)
        line("report", name, n);
    for (const auto& [name, n] : placings_)
        line("placing", "ended " + name, n);
    line("reached", "campaign battles", campaignBattles_);
    line("reached", "hot-seat battles", hotSeatBattles_);
    line("reached", "single battles", singleBattles_);
    line("reached", "saves through the Save menu", menuSaves_);
    line("reached", "Save-menu saves loaded back", menuSavesLoadedBack_);
    line("reached", "hot-seat hand-overs", handOvers_);
    line("reached", "spy missions", spyMissions_);
    line("reached", "campaigns won", won_);
    line("reached", "campaigns lost", lost_);
    // After a crash the table is printed from the signal handler, which leaves through std::_Exit,
    // where a flush is not assured.
    std::fflush(stdout);
}
