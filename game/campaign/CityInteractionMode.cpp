// The city interaction of the campaign map.
#include "game/campaign/CityInteractionMode.h"

#include "engine/core/GameRandom.h"
#include "engine/platform/LogSink.h"
#include "game/campaign/CampaignSubScreens.h"
#include "game/data/TextCatalogue.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CampaignPathExplorer.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/MapOverlay.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "game/world/SpyMission.h"

#include <memory>
#include <string>

namespace {

// The menu opens below and right of the city's hex by 30 design units each way.
constexpr int kMenuOffset = 30;
// Multiplies an offset that toCameraX has already converted, so the menu stands a little over
// twice the converted 30 units to the right of the hex; the factor for y is smaller, so the step
// down has a scale of its own.
constexpr float kMenuOffsetScaleX = 2.1333334f;
constexpr float kMenuOffsetScaleY = 1.875f;

// Uses existing(), which may give null, so an action can run this first even when there is no menu
// manager. Closing the menus leaves the selection as it is.
void closeMenus()
{
    if (ContextMenuManager* menus = ContextMenuManager::existing())
        menus->closeAll();
}

}  // namespace

// A text the catalogue lacks is shown as an empty string, so the card still appears and can be
// answered. The callback is moved into the request as its OK action.
void CityInteractionMode::showMessage(TextId::Message id, bool withCancel, const void* owner,
                                      RUSureDialogRequest::Callback ok) const
{
    const wchar_t* text = services_.texts.text(GameData::kMessages, uint8_t(id));
    services_.dialog.showCard({.text = text ? text : L"",
                               .buttons = withCancel ? RUSureDialogRequest::OkAndCancel : RUSureDialogRequest::OkOnly,
                               .onOk = std::move(ok),
                               .owner = owner,
                               .opaqueBackdrop = true});
}

// Takes over the hex, the player and what the player may do there, then marks that single hex on
// the map. The menu opens last because openMenu() reads the fields set here: visible_ and
// offerSpying_ decide its rows.
void CityInteractionMode::setSelection(HexNode* node, Player* player, CitySelection selection)
{
    node_ = node;
    player_ = player;
    visible_ = selection.visible;
    offerSpying_ = selection.offerSpying;
    map_ = services_.cities.hexMap();
    if (map_ && node_) {
        ReachedList marked;
        marked.push_back(std::make_unique<ReachedRecord>());
        marked.back()->position = node_->position();
        map_->markNodes(std::move(marked), nullptr);
    }
    if (selection.openMenu)
        openMenu();
}

// Asked of the hex on every call rather than remembered, so an action that runs later from a menu
// or a card gets null once the selection is cleared or the hex has no city, and stops there.
City* CityInteractionMode::city() const { return node_ ? node_->city() : nullptr; }

// The marks go first, while map_ is still set. visible_ and offerSpying_ keep their old values
// until the next setSelection(), so they mean something only while node_ is set. Anything that
// depends on player_ has to be worked out before this call.
void CityInteractionMode::clear()
{
    if (map_)
        map_->clearMarkedNodes();
    node_ = nullptr;
    map_ = nullptr;
    player_ = nullptr;
}

void CityInteractionMode::reset()
{
    clear();
    logics_.resetInteraction(nullptr);
}

bool CityInteractionMode::isOwn(const City& city) const
{
    return player_ && city.ownerKey() == player_->tribeKey();
}

// A city whose owner key matches no player counts as known, which makes canSpy() false for it:
// there is no nation to spy on.
bool CityInteractionMode::allCitiesKnown(const City& city) const
{
    const Player* owner = services_.players.playerByKey(city.ownerKey());
    return !owner || owner->allCitiesKnownTo(player_);
}

// The test of player_ has to stay first, since the payment check dereferences it. Called both when
// a spy is offered and again in spy() before the payment.
bool CityInteractionMode::canSpy(const City& city, SpyScope scope) const
{
    return player_ && !allCitiesKnown(city) && canPayForSpying(*player_, scope);
}

// A click on the selected hex acts on its city; a click on any other hex moves the selection or
// drops it. Without a selected city, a clicked hex or a player, the whole interaction is reset.
void CityInteractionMode::onNodeClicked(HexNode* node, bool primary)
{
    City* selected = city();
    if (!selected || !node || !player_) {
        reset();
        return;
    }
    if (node == node_) {
        if (!primary) {
            openMenu();
        } else if (isOwn(*selected) || visible_) {
            // visible_ is also set by a successful spy on this city, so the next left click comes
            // here instead of offering the spy again.
            openCity();
        } else if (offerSpying_) {
            services_.hints.showOnce(TextId::Tutorial::Spying, false);
            if (!canSpy(*selected, SpyScope::OneCity))
                showMessage(TextId::Message::CitySpyImpossible);
            else
                showMessage(TextId::Message::SpyOnCityCost, true, this, [this] { spyOnCity(); });
        } else {
            openMenu();
        }
        return;
    }
    const bool menu = !primary;
    City* other = node->city();
    // A garrison does not count as an army here, so a hex holding just a city and its garrison is
    // treated as a city.
    Army* army = node->army() && !node->army()->isGarrison() ? node->army() : nullptr;
    // The order decides hexes that hold both: the player's own city comes before an army on it,
    // and the player's own army comes before somebody else's city.
    if (other && isOwn(*other)) {
        clear();
        logics_.selectCity(node, {.openMenu = menu});
    } else if (army && army->owner() == player_->tribeKey()) {
        clear();
        logics_.selectArmy(node, false, menu);
    } else if (other) {
        // A city the player sees into is opened by a left click; spying on its owner's other
        // cities is on the menu a right click opens.
        const bool visible = other->isVisibleTo(player_);
        // Worked out before clear(), which empties the player_ that allCitiesKnown() reads. For a
        // visible city whose owner still has unknown cities, a left click gives false and a right
        // click true; for a city out of sight it is true with either button.
        const bool spying = !visible || (menu && !allCitiesKnown(*other));
        clear();
        if (visible) {
            logics_.selectCity(node, {.visible = true, .offerSpying = spying, .openMenu = menu});
        } else {
            logics_.selectCity(node, {.offerSpying = true, .openMenu = menu});
            services_.hints.showOnce(TextId::Tutorial::UnknownCities, false);
        }
    } else {
        clear();
        // The player's own armies were handled above, so the hex is passed on only for a right
        // click on another owner's army; otherwise the reset gets null.
        logics_.resetInteraction(army && !primary ? node : nullptr);
    }
}

// Returns true only when a menu is shown. The rows come in three sets: a city the player sees
// into, one that can only be spied on, and, with neither flag set, one whose garrison can be
// managed and raised.
bool CityInteractionMode::openMenu()
{
    City* selected = city();
    if (!selected || !player_)
        return false;
    if (!services_.settings.isAutoCityManagement()) {
        // The rows for recruiting and tasks by hand would belong to this case, but the menu is
        // offered only with automatic management.
        static bool logged = false;
        if (!logged) {
            logged = true;
            Kestra::Platform::logf(Kestra::Platform::LogStream::Output,
                                   "The city menu is not offered while cities are managed by hand\n");
        }
        reset();
        return false;
    }
    ContextMenuManager* menus = ContextMenuManager::existing();
    if (!menus)
        return false;
    const LayersManager& layers = services_.layers;
    const MapPoint at = node_->screenPosition();
    const std::string& name = selected->name();
    const std::wstring title(name.begin(), name.begin() + std::ptrdiff_t(std::min(name.size(), kTitleLength)));
    // Any menu still open is closed before the new one, so two city menus never stand side by
    // side.
    menus->closeAll();
    ContextMenuLevel* level = menus->open(at.x + layers.toCameraX(kMenuOffset) * kMenuOffsetScaleX,
                                          at.y + layers.toCameraY(kMenuOffset) * kMenuOffsetScaleY, title.c_str(), 1);
    // The actions capture only this, and each looks the city up again when its row is chosen.
    const ContextMenuOption::Action open = [this] { openCity(); };
    const ContextMenuOption::Action view = [this] { viewGarrison(); };
    const ContextMenuOption::Action manage = [this] { manageGarrison(); };
    const ContextMenuOption::Action raise = [this] { raiseArmy(); };
    const ContextMenuOption::Action spyOne = [this] { spyOnCity(); };
    const ContextMenuOption::Action spyAll = [this] { spyOnAllCities(); };
    // The hint on spying comes the first time a menu offers a spy.
    if (offerSpying_)
        services_.hints.showOnce(TextId::Tutorial::Spying, false);
    // Adds a spying row with its price. When the spy is impossible the row becomes a label without
    // an action. secondText points into cost, which lives only until the lambda returns, so the
    // row has to be used up inside it.
    auto spyRow = [&](TextId::Ui text, SpyScope scope, const ContextMenuOption::Action& run) {
        const std::wstring cost = std::to_wstring(spyTerms(scope).cost);
        MenuRow row{.text = uiTextOrEmpty(text), .secondText = cost.c_str()};
        if (!canSpy(*selected, scope))
            return level->addOption(menus->makeLabel(std::move(row)));
        row.choice = run;
        level->addOption(menus->makeOption(std::move(row)));
    };
    if (visible_) {
        level->addOption(menus->makeOption({.text = uiTextOrEmpty(TextId::Ui::EnterCity), .choice = open}));
        level->addOption(menus->makeOption({.text = uiTextOrEmpty(TextId::Ui::Garrison), .choice = view}));
        if (offerSpying_)
            spyRow(TextId::Ui::FindNationCities, SpyScope::AllCities, spyAll);
    } else if (offerSpying_) {
        spyRow(TextId::Ui::SpyOnCity, SpyScope::OneCity, spyOne);
        spyRow(TextId::Ui::FindNationCities, SpyScope::AllCities, spyAll);
    } else {
        // Grey rows still answer, with the card that says why nothing happens.
        const bool empty = selected->isGarrisonEmpty();
        // The army limit is asked about only when the garrison has units; an empty garrison greys
        // both this row and the one above it.
        const bool raisable = !empty && services_.armies.canRaiseArmy(selected->ownerKey());
        level->addOption(menus->makeOption({.text = uiTextOrEmpty(TextId::Ui::EnterCity), .choice = open}));
        const MenuRow garrison{.text = uiTextOrEmpty(TextId::Ui::Garrison), .choice = manage};
        level->addOption(empty ? menus->makeGreyedOption(garrison) : menus->makeOption(garrison));
        const MenuRow raiseRow{.text = uiTextOrEmpty(TextId::Ui::RaiseArmy), .choice = raise};
        level->addOption(raisable ? menus->makeOption(raiseRow) : menus->makeGreyedOption(raiseRow));
    }
    // Only closes the menu: the city stays selected and its hex marked.
    level->addOption(menus->makeOption({.text = uiTextOrEmpty(TextId::Ui::Cancel), .choice = [] { closeMenus(); }}));
    menus->show();
    return true;
}

void CityInteractionMode::openCity()
{
    closeMenus();
    City* selected = city();
    if (!selected)
        return;
    // The flag doubles as the view-only mode: a city that is merely seen into is opened for
    // looking, one selected without the flag is opened for managing.
    const uint8_t viewOnly = visible_;
    controller_.enterCityManagementMode(selected, viewOnly);
}

void CityInteractionMode::viewGarrison()
{
    closeMenus();
    City* selected = city();
    if (!selected)
        return;
    if (selected->isGarrisonEmpty())
        showMessage(TextId::Message::GarrisonEmpty);
    else
        CampaignSubScreens::pushArmiesSpy(&selected->garrison(), 0);
    reset();
}

void CityInteractionMode::manageGarrison()
{
    closeMenus();
    City* selected = city();
    if (!selected)
        return;
    if (selected->isGarrisonEmpty()) {
        showMessage(TextId::Message::GarrisonEmpty);
    } else {
        // An empty army of the same owner serves as the second side of the screen. args takes its
        // raw pointer before the unique_ptr is moved into the push, because get() would give null
        // afterwards.
        auto beside = std::make_unique<Army>(selected->ownerKey(), false, 0);
        CampaignSubScreens::ArmiesManagementArgs args;
        args.first = &selected->garrison();
        args.second = beside.get();
        args.placement = 1;
        args.merge = 0;
        args.recruitType = 29;
        args.controller = &controller_;
        args.city = selected;
        args.fromMap = 1;
        CampaignSubScreens::pushArmiesManagement(args, std::move(beside));
    }
    reset();
}

// Turns the whole garrison into a new army and hands it to the positioning mode. The conditions
// are tested again because the greyed menu row still leads here; an empty garrison is reported
// before the army limit.
void CityInteractionMode::raiseArmy()
{
    closeMenus();
    City* selected = city();
    if (!selected)
        return;
    services_.hints.showOnce(TextId::Tutorial::RaisingArmy, false);
    ArmiesManager& armies = services_.armies;
    const int owner = selected->ownerKey();
    if (selected->isGarrisonEmpty() || !armies.canRaiseArmy(owner)) {
        showMessage(selected->isGarrisonEmpty() ? TextId::Message::GarrisonEmpty : TextId::Message::NoFurtherArmy);
        reset();
        return;
    }
    auto army = std::make_unique<Army>(owner, false, 0);
    // Named by the number of armies the owner has plus one: with two in the list, the name is the
    // ordinal of 3.
    army->setName(TextsManager::ordinal(int(armies.armiesOf(owner).size()) + 1));
    for (auto& unit : selected->garrison().releaseUnits())
        army->addUnit(std::move(unit), true);
    // Movement only while the city has not used its garrison this turn.
    army->startTurnIf(selected->flags() & City::FlagGarrisonFresh);
    const uint16_t position = selected->position();
    army->setPosition(position);
    // The selection is dropped before the positioning mode starts, so this reset cannot disturb
    // that mode. selected and position are locals and outlive it.
    reset();
    controller_.enterArmyPositioningMode(std::move(army), position);
    // Reported after the units have left: a listening CityFigure makes its sprites again and then
    // hides the garrison marker, since the garrison is empty.
    selected->notifyMapChanged();
}

void CityInteractionMode::spyOnCity() { spy(false); }

void CityInteractionMode::spyOnAllCities() { spy(true); }

// Both scopes share this path. Each refusal returns early and keeps the selection, so the player
// can still act on the city.
void CityInteractionMode::spy(bool allCities)
{
    closeMenus();
    City* target = city();
    if (!target || !player_)
        return;
    const SpyScope scope = allCities ? SpyScope::AllCities : SpyScope::OneCity;
    // The card's OK may come long after the offer: the gold is looked at again next to the payment.
    if (!canSpy(*target, scope)) {
        showMessage(TextId::Message::CitySpyImpossible);
        return;
    }
    const SpyOutcome outcome = sendSpy(*player_, scope, nullptr, target, Kestra::GameRandom::next);
    // The payment can still be refused inside sendSpy(), and that gets the same message as the
    // check above.
    if (outcome.result == SpyOutcome::Result::CannotPay) {
        showMessage(TextId::Message::CitySpyImpossible);
        return;
    }
    MapOverlay* markers = map_ ? map_->overlay() : nullptr;
    if (outcome.result == SpyOutcome::Result::Succeeded) {
        if (allCities) {
            if (markers)
                map_->refreshCityMarkers(*markers);
        } else {
            if (markers)
                markers->refreshMarker(*node_);
            // Lets the next click open the city for viewing. offerSpying_ stays as it was, so a
            // later menu on this hex can still offer the search for the nation's other cities.
            visible_ = 1;
        }
        showMessage(TextId::Message::SpySucceeded);
    } else {
        showMessage(TextId::Message::SpyCaught);
    }
    // A search of all cities ends the interaction whether the spy succeeded or was caught; after a
    // spy on one city the hex stays selected.
    if (allCities)
        reset();
}
