// The campaign map's plain interaction: selecting hexes, cities and armies, switching the
// interaction that takes the clicks, spying and cycling.
#include "game/campaign/CampaignMapInteraction.h"

#include "engine/core/GameRandom.h"
#include "game/campaign/ArmyCommandsImpl.h"
#include "game/campaign/CampaignAction.h"
#include "game/campaign/CampaignCursorRules.h"
#include "game/campaign/CampaignMapMarkers.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/MapScroller.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "game/world/SpyMission.h"

// Routes clicks on the campaign map to whichever interaction is current, this object being the
// plain one that currentInteraction_ starts with and falls back to. A click enters through
// clickNode and goes to the current interaction's onNodeClicked; in the plain one it ends in
// selectArmy, selectCity or the spying steps. selectArmy and selectCity fill the army or city
// interaction and then make it current, so the next click goes there. The steps share
// selectedNode_, the selected hex, and spyTarget_, the foreign army remembered between a click and
// the mission that follows it.
CampaignMapInteraction::CampaignMapInteraction(CampaignMapScreen& screen, const CampaignServices& services)
    : screen_(screen), services_(services), armyInteraction_(*this, screen, services),
      cityInteraction_(*this, screen, services), attackPositionInteraction_(*this, services),
      actionPositionInteraction_(*this, services), currentInteraction_(this)
{
}

Player* CampaignMapInteraction::player() const
{
    // Asked anew on each call, so the answer follows the turn; it may be null, which callers check
    // before reading the tribe key.
    return screen_.turns().currentPlayer();
}

void CampaignMapInteraction::backToPlain()
{
    // Each interaction hands back to the plain one on reset; a few rounds at most.
    for (int i = 0; i < 4 && currentInteraction_ != this; ++i)
        currentInteraction_->reset();
    // Holds even when the rounds above did not lead back here, so reset below always starts from
    // the plain interaction. The selected hex and the remembered army are kept.
    currentInteraction_ = this;
    reset();
}

void CampaignMapInteraction::clear()
{
    // Only pointers are dropped: neither the old hex nor the old interaction is called, so this
    // can run when the map's hexes are already gone.
    currentInteraction_ = this;
    selectedNode_ = nullptr;
    spyTarget_ = nullptr;
}

void CampaignMapInteraction::reselect()
{
    HexNode* node = selectedNode_;
    if (!node || !player() || !screen_.turns().humanPlays() || screen_.currentMode() != &screen_.defaultMode())
        return;
    // A garrison is passed over here, so a garrisoned hex is re-selected as its city.
    if (Army* army = node->army(); army && !army->isGarrison()) {
        if (army->owner() == player()->tribeKey()) {
            selectArmy(node, false, 0);
        } else {
            // A foreign army takes no orders, so the plain interaction gets the next click and the
            // hex is only drawn selected; the army is not remembered for spying.
            currentInteraction_ = this;
            selectNodeAt(node);
        }
    } else if (const City* city = node->city()) {
        // Own cities come first, then visible ones, then hidden ones. For a visible city spying is
        // offered only while its owner still has a city the player doesn't know; a hidden one
        // always offers it.
        if (city->ownerKey() == player()->tribeKey())
            selectCity(node, {});
        else if (city->isVisibleTo(player()))
            selectCity(node,
                       {.visible = true,
                        .offerSpying = services_.players.playerByKey(city->ownerKey()) &&
                                       !services_.players.playerByKey(city->ownerKey())->allCitiesKnownTo(player())});
        else
            selectCity(node, {.offerSpying = true});
    }
}

void CampaignMapInteraction::clickNode(HexNode* node, bool primary)
{
    if (!node || !screen_.hexMap())
        return;
    if (primary && (node->army() || node->city()))
        if (SoundsManager* sounds = SoundsManager::existing())
            sounds->playEffect(SoundEffect::Click);
    // The click is handled before the hex is selected below. onNodeClicked compares the hex with
    // the previous selection to spot a second click, and selectNodeAt must see the interaction
    // that this click may have switched to.
    currentInteraction_->onNodeClicked(node, primary);
    if (node->army() || node->city()) {
        selectNodeAt(node);
    } else {
        // The clicked hex is the selected one, shown as such only when it holds something: a move
        // chosen from its menu then finds the army where it arrives.
        if (selectedNode_)
            selectedNode_->setSelected({.selected = false, .forAttack = false});
        selectedNode_ = node;
    }
}

uint8_t CampaignMapInteraction::cursorFor(const HexNode& node) const
{
    const HoverInteraction interaction = currentInteraction_ == &actionPositionInteraction_ ? HoverInteraction::ActionPosition
                                         : currentInteraction_ == &armyInteraction_         ? HoverInteraction::Army
                                                                                            : HoverInteraction::Other;
    const HoveredHex hovered = HoveredHex::of(node, selectedNode_, player());
    const int key = player() ? player()->tribeKey() : -1;
    const Army* selectedArmy = selectedNode_ ? selectedNode_->army() : nullptr;
    const City* selectedCity = selectedNode_ ? selectedNode_->city() : nullptr;
    // The field army is asked before the city, so a hex with both gives the army's cursor. With
    // only a garrison the check falls through to the city.
    if (selectedArmy && !selectedArmy->isGarrison() && selectedArmy->owner() == key)
        return hoverCursorWithSelection(interaction, true, hovered);
    if (selectedCity && selectedCity->ownerKey() == key)
        return hoverCursorWithSelection(interaction, false, hovered);
    return hoverCursor(interaction, hovered);
}

void CampaignMapInteraction::selectNodeAt(HexNode* node)
{
    const HexMap* map = screen_.hexMap();
    // Accepts only a hex that the present map itself holds at these coordinates; otherwise the old
    // selection stays. The pointer is read for its coordinates first, so it must still point at a
    // live hex.
    if (!node || !map || !map->nodeAt(node->x(), node->y()) || map->nodeAt(node->x(), node->y()) != node)
        return;
    // The old hex is unmarked before the pointer moves on, so no earlier hex stays drawn as
    // selected. Selecting the same hex again just works out forAttack afresh.
    if (selectedNode_)
        selectedNode_->setSelected({.selected = false, .forAttack = false});
    selectedNode_ = node;
    // A follow-up offers the player's own armies and cities too (for a merge): they are drawn
    // selected, never as a target.
    const bool forAttack =
        (currentInteraction_ == &actionPositionInteraction_ || currentInteraction_ == &attackPositionInteraction_) &&
        holdsForeignTarget(*selectedNode_);
    selectedNode_->setSelected({.selected = true, .forAttack = forAttack});
}

bool CampaignMapInteraction::holdsForeignTarget(const HexNode& node) const
{
    const Player* viewer = player();
    if (!viewer)
        return false;
    // An army decides alone, garrisons included: a hex with the player's own army is no target,
    // whoever owns the city there.
    if (const Army* army = node.army())
        return army->owner() != viewer->tribeKey();
    if (const City* city = node.city())
        return city->ownerKey() != viewer->tribeKey();
    return false;
}

void CampaignMapInteraction::resetArmySelection()
{
    // Only the marks go; the current interaction and the selected hex stay, unlike in reset, which
    // also switches back to the plain interaction.
    if (screen_.hexMap())
        screen_.hexMap()->clearMarkedNodes();
}

Army* CampaignMapInteraction::selectedArmy() const
{
    return currentInteraction_ == &armyInteraction_ ? armyInteraction_.army() : nullptr;
}

Army* CampaignMapInteraction::orderedArmy() const
{
    if (currentInteraction_ == &actionPositionInteraction_)
        return actionPositionInteraction_.army();
    return selectedArmy();
}

Army* CampaignMapInteraction::spyTarget() const
{
    // The stored pointer is checked against the registered armies each time it is asked for, since
    // the army may have vanished after the click that remembered it. Read it through this method
    // before using the army.
    return isRegisteredArmy(services_, spyTarget_) ? spyTarget_ : nullptr;
}

void CampaignMapInteraction::onNodeClicked(HexNode* node, bool primary)
{
    if (!node || !screen_.hexMap() || !player())
        return;
    const int key = player()->tribeKey();
    // A garrison does not count as an army here, so a click on its hex reaches the city.
    Army* army = node->army() && !node->army()->isGarrison() ? node->army() : nullptr;
    City* city = node->city();
    if (army && army->owner() == key) {
        services_.armies.setSelectedArmy(army);
        selectArmy(node, false, 0);
    } else if (army) {
        const bool visible = army->isVisibleTo(player());
        // Worked out before spyTarget_ is overwritten and while selectedNode_ is still the
        // previous click's hex. The first left click on a foreign army finds no match and only
        // remembers it, then clickNode selects the hex. The second click finds both equal and
        // opens a visible army or offers the mission against a hidden one.
        const bool sameAgain = spyTarget() == army && node == selectedNode_;
        // A click on another army than the remembered one always replaces it.
        if (spyTarget() != army)
            spyTarget_ = army;
        // The menu's choices act on spyTarget_, which is why the army was stored above before the
        // menu opens.
        if (!primary) {
            openSpyMenu(*node, *army, visible);
            selectNodeAt(node);
        } else if (sameAgain && visible) {
            openSpiedArmy();
        } else if (sameAgain) {
            services_.hints.showOnce(TextId::Tutorial::Spying, false);
            // The gold is checked to choose between the offer and the refusal. OK reads spyTarget_
            // only when pressed, so the remembered army has to last while the card is open.
            if (canPayForSpying(*player(), SpyScope::OneArmy))
                services_.dialog.showCard({.text = screen_.turns().message(TextId::Message::SpyOnArmyCost),
                                           .buttons = RUSureDialogRequest::OkAndCancel,
                                           .onOk = [this] { onSpyMissionResult(); },
                                           .owner = &screen_});
            else
                screen_.turns().showCard(screen_.turns().message(TextId::Message::NoGoldForArmySpy), false, nullptr);
        }
        // A foreign army leaves here without switching the interaction, so the plain one also gets
        // the second click.
        return;
    } else if (city) {
        if (city->ownerKey() == key) {
            services_.cities.setSelectedCity(city);
            selectCity(node, {});
        } else if (city->isVisibleTo(player())) {
            const Player* owner = services_.players.playerByKey(city->ownerKey());
            selectCity(node, {.visible = true, .offerSpying = owner && !owner->allCitiesKnownTo(player())});
        } else {
            selectCity(node, {.offerSpying = true});
            services_.hints.showOnce(TextId::Tutorial::UnknownCities, false);
        }
    } else {
        return;
    }
    // selectArmy or selectCity has just made its interaction current, and a right click is passed
    // on to it so that one click both selects and acts. The check against this keeps the method
    // from calling itself.
    if (!primary && currentInteraction_ != this && selectedNode_)
        currentInteraction_->onNodeClicked(selectedNode_, false);
    selectNodeAt(node);
}

void CampaignMapInteraction::reset()
{
    if (screen_.hexMap())
        screen_.hexMap()->clearMarkedNodes();
    // With null the switch only returns to the plain interaction and no hex is clicked.
    resetInteraction(nullptr);
}

void CampaignMapInteraction::openSpyMenu(HexNode& node, Army& army, bool visible)
{
    ContextMenuManager* menus = ContextMenuManager::existing();
    if (!menus)
        return;
    const TextsManager& texts = services_.texts;
    // Turns a missing text into an empty one, so no caption is null.
    auto ui = [&texts](TextId::Ui id) {
        const wchar_t* text = texts.uiText(id);
        return text ? text : L"";
    };
    const bool sandbox = services_.settings.isSandboxMode();
    const MapPoint at = node.screenPosition();
    menus->closeAll();
    ContextMenuLevel* level = menus->open(at.x, at.y, ui(TextId::Ui::Army), 1);
    auto spyOne = [this] { onSpyMissionResult(); };
    auto spyAll = [this] { spyOnAllArmies(); };
    auto peek = [this] { openSpiedArmy(); };
    auto close = [] {
        if (ContextMenuManager* m = ContextMenuManager::existing())
            m->closeAll();
    };
    // Kept in locals because the options take c_str() pointers into them, which must stay valid
    // while the menu is built.
    const std::wstring oneCost = std::to_wstring(spyTerms(SpyScope::OneArmy).cost),
                       allCost = std::to_wstring(spyTerms(SpyScope::AllArmies).cost);
    // A visible army can be viewed for nothing, a hidden one offers the mission if the gold is
    // there, and otherwise the same words and cost appear as a label without a choice.
    if (visible)
        level->addOption(menus->makeOption({.text = ui(TextId::Ui::ViewArmy), .choice = peek}));
    else if (canPayForSpying(*player(), SpyScope::OneArmy))
        level->addOption(menus->makeOption({.text = ui(TextId::Ui::SpyOnArmy), .secondText = oneCost.c_str(), .choice = spyOne}));
    else
        level->addOption(menus->makeLabel({.text = ui(TextId::Ui::SpyOnArmy), .secondText = oneCost.c_str()}));
    const Player* owner = services_.players.playerByKey(army.owner());
    // An army whose owner can't be found counts as not all known, so the wider mission stays on
    // offer.
    const bool allKnown = owner && owner->allArmiesKnownTo(player());
    // The hint on spying comes the first time a menu offers a spy.
    if (!visible || (!sandbox && !allKnown))
        services_.hints.showOnce(TextId::Tutorial::Spying, false);
    // Outside sandbox mode the wider mission is left out only when nothing is left to find: this
    // army is visible and so are all others of its owner. A visible army with unknown companions
    // still offers it, greyed when the gold is short.
    if (!sandbox && !(visible && allKnown)) {
        if (canPayForSpying(*player(), SpyScope::AllArmies))
            level->addOption(menus->makeOption({.text = ui(TextId::Ui::FindNationArmies), .secondText = allCost.c_str(), .choice = spyAll}));
        else
            level->addOption(menus->makeGreyedOption({.text = ui(TextId::Ui::FindNationArmies), .secondText = allCost.c_str()}));
    }
    level->addOption(menus->makeOption({.text = ui(TextId::Ui::Cancel), .choice = close}));
    menus->show();
}

void CampaignMapInteraction::onSpyMissionResult() { spyMission(false); }

void CampaignMapInteraction::spyOnAllArmies() { spyMission(true); }

void CampaignMapInteraction::spyMission(bool allArmies)
{
    if (ContextMenuManager* menus = ContextMenuManager::existing())
        menus->closeAll();
    // The target is taken and forgotten before the mission runs, so one remembered army serves one
    // mission at most, whatever the outcome. After a refusal the next left click on it counts as a
    // first click again.
    Army* target = spyTarget();
    spyTarget_ = nullptr;
    if (!target || !player())
        return;
    const SpyOutcome outcome = sendSpy(*player(), allArmies ? SpyScope::AllArmies : SpyScope::OneArmy, target,
                                       nullptr, Kestra::GameRandom::next);
    switch (outcome.result) {
    case SpyOutcome::Result::CannotPay:
        screen_.turns().showCard(screen_.turns().message(TextId::Message::NoGoldForArmySpy), false, nullptr);
        return;
    case SpyOutcome::Result::Succeeded:
        // A marker's frame depends on whether the viewer sees the army, so it is rebuilt after a
        // success: every army's after the wide mission, else just the one on the target's hex.
        if (screen_.markers() && screen_.hexMap()) {
            if (allArmies)
                screen_.hexMap()->refreshArmyMarkers(*screen_.markers());
            else if (HexNode* node = screen_.hexMap()->nodeAtPos(target->position()))
                screen_.markers()->refreshMarker(*node);
        }
        screen_.turns().showCard(screen_.turns().message(TextId::Message::SpySucceeded), false, nullptr);
        break;
    case SpyOutcome::Result::Caught:
        screen_.turns().showCard(screen_.turns().message(TextId::Message::SpyCaught), false, nullptr);
        break;
    }
}

void CampaignMapInteraction::openSpiedArmy()
{
    Army* target = spyTarget();
    // Forgotten before the peek mode opens, so a later click on the army starts afresh.
    spyTarget_ = nullptr;
    if (target)
        screen_.enterPeekArmiesModeWith(target, 0);
}

bool CampaignMapInteraction::focusNode(float x, float y)
{
    HexNode* node = screen_.hexMap() ? screen_.hexMap()->nodeAtScreenPoint({x, y}) : nullptr;
    if (!node)
        return false;
    scrollToHex(node->position());
    // Goes straight to the current interaction, without the sound and the selecting step of
    // clickNode.
    currentInteraction_->onNodeClicked(node, true);
    return true;
}

void CampaignMapInteraction::scrollToHex(uint16_t position)
{
    if (!screen_.hexMap() || !screen_.scroller())
        return;
    const MapPoint at = screen_.hexMap()->nodeScreenPosition(position);
    screen_.scroller()->scrollToPoint(at.x, at.y, nullptr, false);
}

void CampaignMapInteraction::scrollToAndSelect(uint16_t position)
{
    scrollToHex(position);
    // A position without a hex gives null, which selectNodeAt ignores, leaving the old selection.
    if (screen_.hexMap())
        selectNode(screen_.hexMap()->nodeAtPos(position));
}

void CampaignMapInteraction::resetInteraction(HexNode* node)
{
    // Set before the click, so that the plain rules judge the hex. The click counts as a right
    // one: an own army or city is selected and its interaction clicked at once, while a foreign
    // army opens the spy menu.
    currentInteraction_ = this;
    if (node)
        onNodeClicked(node, false);
}

void CampaignMapInteraction::selectArmy(HexNode* node, bool peek, uint16_t value)
{
    if (!node)
        return;
    // Peeking changes neither the current interaction nor the selected hex. An earlier remembered
    // army is forgotten even if this hex has none.
    if (peek) {
        spyTarget_ = node->army();
        if (spyTarget_) {
            Army* army = spyTarget_;
            spyTarget_ = nullptr;
            screen_.enterPeekArmiesModeWith(army, 0);
        }
        return;
    }
    // A node at the blank position names no place on the map, so the selected hex stands in for
    // it; if that holds no army, nothing changes.
    if (node->position() == kBlankHexPosition) {
        if (!selectedNode_ || !selectedNode_->army())
            return;
        selectNode(selectedNode_);
        node = selectedNode_;
    }
    // The interaction is filled before it becomes current, and the hex is marked last because
    // selectNodeAt reads currentInteraction_ to decide on forAttack. Of value only zero or not
    // zero matters.
    armyInteraction_.setSelection(node, screen_.hexMap(), screen_.armyCommands(), player(), value != 0);
    currentInteraction_ = &armyInteraction_;
    selectNodeAt(node);
}

void CampaignMapInteraction::selectCity(HexNode* node, CitySelection selection)
{
    if (!node)
        return;
    cityInteraction_.setSelection(node, player(), selection);
    currentInteraction_ = &cityInteraction_;
    selectNodeAt(node);
}

void CampaignMapInteraction::openCity(HexNode* node)
{
    if (node && node->city())
        screen_.enterCityManagementMode(node->city(), 1);
}

void CampaignMapInteraction::chooseAttackPosition(const AttackPositionChoice& choice)
{
    const std::vector<uint16_t>& list = choice.useSecondList ? choice.secondList : choice.firstList;
    // The first hex of the list in use is shown as the starting offer; an empty list leaves the
    // view and the selection alone.
    if (!list.empty())
        scrollToAndSelect(list.front());
    currentInteraction_ = &attackPositionInteraction_;
    attackPositionInteraction_.start(choice, screen_.hexMap(), screen_.armyCommands());
}

void CampaignMapInteraction::chooseActionPosition(uint16_t value, const std::vector<uint16_t>& hexes, Army* army)
{
    // An empty list skips only the scrolling; the interaction still becomes current and is started
    // with it.
    if (!hexes.empty())
        scrollToAndSelect(hexes.front());
    currentInteraction_ = &actionPositionInteraction_;
    actionPositionInteraction_.start(value, hexes, army, screen_.hexMap(), screen_.armyCommands());
}

void CampaignMapInteraction::cycleArmy(bool next)
{
    if (ContextMenuManager* menus = ContextMenuManager::existing())
        menus->closeAll();
    if (!player() || !screen_.hexMap() || services_.armies.armiesOf(player()->tribeKey()).empty())
        return;
    Army* army = services_.armies.cycleArmy(player(), next);
    HexNode* node = army ? screen_.hexMap()->nodeAtPos(army->position()) : nullptr;
    if (!node)
        return;
    // Keeps the armies manager's selected army in step with the map, as a click on an own army
    // does.
    services_.armies.setSelectedArmy(army);
    selectNodeAt(node);
    scrollToHex(node->position());
    selectArmy(node, false, 0);
    // Clears any path preview last, once the new army is selected.
    screen_.hexMap()->clearPathPreview();
}

void CampaignMapInteraction::cycleCity(bool next)
{
    if (ContextMenuManager* menus = ContextMenuManager::existing())
        menus->closeAll();
    if (!player() || !screen_.hexMap())
        return;
    City* city = services_.cities.cycleCity(player(), next);
    HexNode* node = city ? screen_.hexMap()->nodeAtPos(city->position()) : nullptr;
    if (!node)
        return;
    selectNodeAt(node);
    scrollToHex(node->position());
    // The interaction in charge lets go before the city one takes over. The hex was selected
    // above, so selectedNode_ can be handed on below.
    currentInteraction_->reset();
    screen_.hexMap()->clearPathPreview();
    selectCity(selectedNode_, {});
}
