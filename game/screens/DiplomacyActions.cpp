// What the player does from the diplomacy screen: spy, pay tribute, offer peace, declare war.
#include "engine/core/GameRandom.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/DiplomacyTests.h"
#include "game/framework/TuningParams.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextsManager.h"
#include "game/screens/ChooseToSpyCard.h"
#include "game/screens/DiplomacyScreen.h"
#include "game/screens/Relation.h"
#include "game/screens/TributePanel.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/List.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "game/world/WorldReport.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Capacity in wide characters of the stack buffers that showMessage and message format into; the
// terms of a long nation name and its numbers have to fit in it together.
constexpr size_t kDiplomacyMessageLength = 256;

using Callback = RUSureDialogRequest::Callback;

// A tribe key without a name gives an empty string, so the formatted messages get a valid string
// argument and no null pointer.
const wchar_t* nationOfPlayer(const CampaignServices& services, const Player& player)
{
    const wchar_t* name = services.texts.nationName(uint8_t(player.tribeKey()));
    return name ? name : L"";
}

uint16_t goldOf(const CampaignServices& services, const Player& player)
{
    return services.cities.playerCities(player.tribeKey()).gold;
}

// A message card: a result with OK only (no callback), or a question whose OK runs the callback.
template <typename... Args>
void showMessage(const CampaignServices& services, const DiplomacyScreen* screen, Callback ok, TextId::Message id, Args... arguments)
{
    wchar_t text[kDiplomacyMessageLength] = {};
    services.texts.formatMessage(text, kDiplomacyMessageLength, id, arguments...);
    // Only a question carries the screen as its owner. leave() withdraws cards by owner, so a card
    // whose OK would call into the screen goes with it, while a plain result has nothing to call.
    const void* owner = ok ? screen : nullptr;
    const RUSureDialogRequest::Mode buttons = ok ? RUSureDialogRequest::OkAndCancel : RUSureDialogRequest::OkOnly;
    // ok is moved here, after owner and buttons have tested it; a test after the move could find
    // it empty and turn a question into a plain result.
    services.dialog.showCard({.text = text, .buttons = buttons, .onOk = std::move(ok), .owner = owner});
}

// Formats as showMessage does but hands the text back, so peaceRefusal can join several messages
// on one card. The return copies the stack buffer into the string.
template <typename... Args>
std::wstring message(const CampaignServices& services, TextId::Message id, Args... arguments)
{
    wchar_t text[kDiplomacyMessageLength] = {};
    services.texts.formatMessage(text, kDiplomacyMessageLength, id, arguments...);
    return text;
}

// The refusal of peace and, from the rule the nation answered by, why it refused and what peace
// would take; then what the refusal cost and how long the nation now hears no other offer.
std::wstring peaceRefusal(const CampaignServices& services, const Player& p, const Player& q, PeaceAnswer why)
{
    std::wstring text = message(services, TextId::Message::PeaceRefused);
    // Puts each further part on its own line and drops an empty one, so a message that formats to
    // nothing leaves no blank line on the card.
    const auto line = [&text](const std::wstring& more) {
        if (!more.empty())
            text += L"\n" + more;
    };
    // A nation without an AI player counts as having no cooldown, and the sentence about the next
    // offer is then left out. proposePeace builds this text after the offer was answered, so the
    // value read is the one that holds afterwards.
    const AIPlayer* ai = services.players.aiPlayerById(q.id());
    const int cooldown = ai ? ai->warCooldown(p.id()) : 0;
    const int yours = int(p.cities().size()), theirs = int(q.cities().size());
    const float floor = TuningParams::current().peaceAttitudeFloor;
    switch (why) {
    case PeaceAnswer::MuchSmaller:
        line(message(services, TextId::Message::PeaceRefusedMuchSmaller, yours, theirs));
        break;
    case PeaceAnswer::Smaller:
        line(message(services, TextId::Message::PeaceRefusedSmaller, yours, theirs));
        break;
    case PeaceAnswer::TooSoon:
        line(message(services, TextId::Message::PeaceRefusedTooSoon, cooldown));
        break;
    case PeaceAnswer::Hatred: {
        // Rounds down and not towards zero: against a limit of -20, a feeling of -20.4 shows as
        // -21, where a plain cast would show -20 and look equal to the limit.
        const int feeling = int(std::floor(services.ai.attitude(p.id(), q.id())));
        const uint16_t gold = services.ai.tributeForAttitude(p.id(), q.id(), floor);
        // 65535 is not shown as a sum of gold: it selects the message that names only the feeling
        // and the limit.
        if (gold != 65535)
            line(message(services, TextId::Message::PeaceRefusedHatred, feeling, int(floor), int(gold)));
        else
            line(message(services, TextId::Message::PeaceRefusedHatredAnyTribute, feeling, int(floor)));
        break;
    }
    case PeaceAnswer::Drawn:
        line(message(services, TextId::Message::PeaceRefusedDrawn));
        break;
    // Any other answer, such as the Gone that proposePeace starts from, adds no reason; the card
    // then holds the refusal and its cost.
    default:
        break;
    }
    // The penalty is shown without its sign and rounded to the nearest whole number: -4.6 reads as
    // 5.
    std::wstring cost = message(services, TextId::Message::PeaceRefusalCost,
                                int(std::lround(std::fabs(TuningParams::current().peaceRefusalPenalty))));
    // The TooSoon reason has already named the cooldown, so it is not repeated. For the other
    // answers it follows the cost on the same line, not on a new one.
    if (cooldown > 0 && why != PeaceAnswer::TooSoon)
        cost += L" " + message(services, TextId::Message::PeaceNextOffer, cooldown);
    line(cost);
    return text;
}

}  // namespace

Player* DiplomacyScreen::target() const
{
    // The cast holds because create() fills items_, the list's collection, with Relation rows
    // only. A row of another type there would break it and every action that starts from target().
    const auto* row = list_ ? static_cast<const Relation*>(list_->selectedItem()) : nullptr;
    return row ? row->player() : nullptr;
}

void DiplomacyScreen::openActionMenu()
{
    const auto* row = list_ ? list_->selectedItem() : nullptr;
    if (!row)
        return;
    const LayersManager& layers = services_.layers;
    // Both offsets go through designX, so the menu's corner lies as far below the row's corner as
    // to the right of it.
    openActionMenu(row->x + layers.designX(8.0f), row->y + layers.designX(8.0f));
}

void DiplomacyScreen::openActionMenu(float x, float y)
{
    Player* q = target();
    const auto* row = list_ ? list_->selectedItem() : nullptr;
    if (!q || !row || !player_)
        return;
    PlayersManager* players = &services_.players;
    ContextMenuManager* menus = &services_.menus;
    // The level is filled first and shown last, by show(). What it offers depends on the game
    // mode, on whether a computer plays the nation, and on the state of war at this moment.
    ContextMenuLevel* level = menus->open(x, y, L"", 1);
    const bool computer = !players->isHumanKey(q->tribeKey());
    const auto spyRow = [&] {
        // The spy row turns into a plain label only when both cities and armies are all known.
        // With one kind still hidden, two of the four missions have something to find. The option
        // keeps the menu open because spyMenu opens a submenu of it.
        if (q->allCitiesKnownTo(player_) && q->allArmiesKnownTo(player_))
            return menus->makeLabel({.text = orEmpty(services_.texts.uiText(TextId::Ui::Spy))});
        return menus->makeOption(
            {.text = orEmpty(services_.texts.uiText(TextId::Ui::Spy)), .choice = [this] { spyMenu(); }, .keepOpen = true});
    };
    const auto tributeRow = [&] {
        // An empty treasury leaves the tribute row visible but not selectable, matching the gold
        // test in openTribute.
        if (player_->gold() == 0)
            return menus->makeLabel({.text = orEmpty(services_.texts.uiText(TextId::Ui::PayTribute))});
        return menus->makeOption({.text = orEmpty(services_.texts.uiText(TextId::Ui::PayTribute)), .choice = [this] { openTribute(); }});
    };
    // In a cooperative game a computer nation can only be spied on and a human one only paid, and
    // neither peace nor war is offered. Otherwise both rows appear, and a computer nation also
    // gets one of peace or war.
    if (services_.settings.isCooperative()) {
        level->addOption(computer ? spyRow() : tributeRow());
    } else {
        level->addOption(spyRow());
        level->addOption(tributeRow());
        if (computer) {
            if (services_.ai.atWar(player_->id(), q->id()))
                level->addOption(menus->makeOption(
                    {.text = orEmpty(services_.texts.uiText(TextId::Ui::OfferPeace)), .choice = [this] { proposePeace(); }}));
            else
                level->addOption(menus->makeOption(
                    {.text = orEmpty(services_.texts.uiText(TextId::Ui::DeclareWar)), .choice = [this] { confirmWar(); }}));
        }
    }
    level->addOption(menus->makeOption({.text = orEmpty(services_.texts.uiText(TextId::Ui::Cancel)), .choice = [] {}}));
    menus->show();
}

bool DiplomacyScreen::isSpyMissionHidden(SpyMission mission) const
{
    const Player* q = target();
    // This guard also serves isSpyMissionOffered: false for a missing target, a missing viewer or
    // a mission past the last.
    if (!q || !player_ || mission > AllArmies)
        return false;
    return mission == OneCity || mission == AllCities ? !q->allCitiesKnownTo(player_) : !q->allArmiesKnownTo(player_);
}

bool DiplomacyScreen::isSpyMissionOffered(SpyMission mission) const
{
    // The order matters: the first test rules out a null player_ and an index outside kSpyMissions
    // before the second uses them. The cost must be exceeded, so a mission at 150 is closed with
    // 150 gold and open with 151.
    return isSpyMissionHidden(mission) && goldOf(services_, *player_) > kSpyMissions[mission].cost;
}

void DiplomacyScreen::spyMenu()
{
    ContextMenuManager* menus = &services_.menus;
    ContextMenuLevel* level = menus->openSubmenu(0);
    if (!level)
        return;
    // Indexed by SpyMission, so this order must match the enum and kSpyMissions; a swap would ask
    // for one mission under the name and price of another.
    const ContextMenuOption::Action asks[4] = {
        [this] { chooseCityToSpy(); },
        [this] { confirmSpyAllCities(); },
        [this] { chooseArmyToSpy(); },
        [this] { confirmSpyAllArmies(); },
    };
    // A mission that cannot be run stays in the menu as a label with its price, so the four rows
    // keep their places.
    for (uint8_t m = OneCity; m <= AllArmies; ++m) {
        const std::wstring cost = std::to_wstring(kSpyMissions[m].cost);
        level->addOption(
            isSpyMissionOffered(SpyMission(m))
                ? menus->makeOption(
                      {.text = orEmpty(services_.texts.uiText(kSpyMissions[m].text)), .secondText = cost.c_str(), .choice = asks[m]})
                : menus->makeLabel({.text = orEmpty(services_.texts.uiText(kSpyMissions[m].text)), .secondText = cost.c_str()}));
    }
    // A mission the treasury cannot reach would stay a mystery without what the treasury holds and
    // how it grows: a city keeps 120 gold, so one city never pays the city missions without a Vault.
    bool shortOfGold = false;
    // Hidden but not offered means that gold alone is lacking. With 300 gold and everything
    // hidden, the missions at 150 and 75 are open, those at 400 and 500 are not, and the note
    // appears. A mission with nothing left to find does not cause it.
    for (uint8_t m = OneCity; m <= AllArmies; ++m)
        shortOfGold = shortOfGold || (isSpyMissionHidden(SpyMission(m)) && !isSpyMissionOffered(SpyMission(m)));
    if (shortOfGold) {
        wchar_t note[128] = {};
        services_.texts.formatMessage(note, 128, TextId::Message::SpyGoldHeld, int(goldOf(services_, *player_)));
        level->addOption(menus->makeLabel({.text = note}));
    }
    menus->show();
}

// spiedCity_ carries the choice: the card gets its address, and OK leads through spyOnCity to
// runSpyMission, which reads it. A slot still null there ends the mission before any gold is
// spent.
void DiplomacyScreen::chooseCityToSpy()
{
    if (const Player* q = target())
        services_.dialog.showCard({.card = std::make_unique<ChooseCityToSpyCard>(services_, q->tribeKey(), player_, &spiedCity_),
                                            .buttons = RUSureDialogRequest::OkAndCancel,
                                            .onOk = [this] { spyOnCity(); },
                                            .owner = this});
}

// Works like chooseCityToSpy, with spiedArmy_ as the slot.
void DiplomacyScreen::chooseArmyToSpy()
{
    if (const Player* q = target())
        services_.dialog.showCard({.card = std::make_unique<ChooseArmyToSpyCard>(services_, q->tribeKey(), player_, &spiedArmy_),
                                            .buttons = RUSureDialogRequest::OkAndCancel,
                                            .onOk = [this] { spyOnArmy(); },
                                            .owner = this});
}

// The callback keeps the screen and not the nation, so runSpyMission asks target() again when OK
// comes.
void DiplomacyScreen::confirmSpyAllCities()
{
    if (const Player* q = target())
        showMessage(services_, this, [this] { spyOnAllCities(); }, TextId::Message::SpyOnAllCities, nationOfPlayer(services_, *q));
}

void DiplomacyScreen::confirmSpyAllArmies()
{
    if (const Player* q = target())
        showMessage(services_, this, [this] { spyOnAllArmies(); }, TextId::Message::SpyOnAllArmies, nationOfPlayer(services_, *q));
}

void DiplomacyScreen::spyOnCity()
{
    runSpyMission(OneCity);
}

void DiplomacyScreen::spyOnAllCities()
{
    runSpyMission(AllCities);
}

void DiplomacyScreen::spyOnArmy()
{
    runSpyMission(OneArmy);
}

void DiplomacyScreen::spyOnAllArmies()
{
    runSpyMission(AllArmies);
}

void DiplomacyScreen::runSpyMission(SpyMission mission)
{
    Player* q = target();
    // Each slot counts for its own mission only. A city chosen earlier may still be in spiedCity_,
    // and without this filter a later mission would treat its owner as the offended one.
    City* city = mission == OneCity ? spiedCity_ : nullptr;
    Army* army = mission == OneArmy ? spiedArmy_ : nullptr;
    if (!q || !player_ || (mission == OneCity && !city) || (mission == OneArmy && !army))
        return;
    const SpyMissionTerms& terms = kSpyMissions[mission];
    // Tested again because the menu's check was made before the question card, and the treasury
    // may have changed while it waited.
    if (goldOf(services_, *player_) <= terms.cost)
        return;
    PlayersManager* players = &services_.players;
    WorldReport::deal({WorldReport::Deal::Spy, player_->tribeKey(), nullptr, int(mission)});
    // Paid before the draw, so a caught spy costs as much as a successful one. The cost is negated
    // into an int16_t, so a new price in kSpyMissions must stay within that range.
    services_.cities.addGold(player_->tribeKey(), int16_t(-int(terms.cost)), false);
    // The remainder runs from 0 to 99 and success lies below caughtFrom: with 75 the remainders 0
    // to 74 succeed and 75 to 99 are caught; with 60, 40 of the 100 are caught.
    if (Kestra::GameRandom::next() % 100 < terms.caughtFrom) {
        showMessage(services_, this, nullptr, TextId::Message::SpySucceeded);
        switch (mission) {
        case OneCity: city->addSpiedBy(player_); break;
        case AllCities: q->revealCitiesTo(player_); break;
        case OneArmy: army->addSpiedBy(player_); break;
        case AllArmies: q->revealArmiesTo(player_); break;
        }
    } else {
        showMessage(services_, this, nullptr, TextId::Message::SpyCaught);
        // The chosen city's or army's present owner is the one offended, which need not be the
        // selected nation if it has changed hands. The wide missions have no single object and
        // offend the target itself.
        const uint8_t owner = city ? players->idOfKey(city->ownerKey()) : army ? players->idOfKey(army->owner()) : q->id();
        // Only a nation run by the AI reacts to a caught spy; for another owner the loss is the
        // gold alone.
        if (players->isAIId(owner)) {
            services_.ai.onSpyCaught(player_->id(), owner, terms.wide);
            refreshAttitudes();
        }
    }
    // Needed after either result: the viewer's gold has fallen.
    panel_->refresh();
}

void DiplomacyScreen::confirmWar()
{
    // strengthRank counts from 0, so the strongest nation is shown as number 1.
    if (Player* q = target())
        showMessage(services_, this, [this] { declareWar(); }, TextId::Message::DeclareWarOn, nationOfPlayer(services_, *q),
                    int(services_.armies.strengthRank(q)) + 1);
}

void DiplomacyScreen::declareWar()
{
    Player* q = target();
    if (!q || !player_)
        return;
    services_.ai.declareWar(player_->id(), q->id(), false);
    // The nation is the same, but its relation no longer matches the icon, so showPlayer does not
    // return early and swaps the peace icon for war.
    panel_->showPlayer(q);
    refreshAttitudes();
    showMessage(services_, this, nullptr, TextId::Message::WarDeclaredByYou, nationOfPlayer(services_, *q));
}

void DiplomacyScreen::proposePeace()
{
    Player* q = target();
    if (!q || !player_)
        return;
    // A starting value for the case that the answer is not filled in; peaceRefusal then gives no
    // reason.
    PeaceAnswer why = PeaceAnswer::Gone;
    const bool accepted = services_.ai.proposePeace(player_->id(), q->id(), &why);
    // Updated whatever the answer: acceptance can change the icon, and a refusal has its own cost
    // in attitude.
    panel_->showPlayer(q);
    refreshAttitudes();
    if (accepted)
        showMessage(services_, this, nullptr, TextId::Message::PeaceAccepted);
    else
        services_.dialog.showCard({.text = peaceRefusal(services_, *player_, *q, why), .buttons = RUSureDialogRequest::OkOnly});
}

void DiplomacyScreen::openTribute()
{
    Player* q = target();
    // tribute_ exists only between enter() and leave(), and the gold is tested again as it may
    // have gone since the menu opened.
    if (q && player_ && tribute_ && player_->gold() > 0)
        tribute_->open(player_, q);
}
