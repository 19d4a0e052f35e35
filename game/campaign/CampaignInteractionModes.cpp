// The army and position interactions of the campaign map.
#include "game/campaign/CampaignInteractionModes.h"

#include "game/campaign/ArmyCommandsImpl.h"
#include "game/ai/AIManager.h"
#include "game/campaign/CampaignAction.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/City.h"
#include "game/world/CostAlgorithm.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/MapOverlay.h"
#include "game/world/OrderActions.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"

#include <algorithm>

// Army interaction.

namespace {

// Marks the hexes offered for a follow-up and selects the first: the map's marked list first (it
// unmarks an older one), then the marks themselves, since the list alone marks no occupied hex.
void markOffered(HexMap& map, const std::vector<uint16_t>& hexes, CampaignInteractionsLogicsManager& logics)
{
    ReachedList records;
    for (uint16_t position : hexes) {
        auto record = std::make_unique<ReachedRecord>();
        record->position = position;
        records.push_back(std::move(record));
    }
    map.markNodes(std::move(records), nullptr);
    for (uint16_t position : hexes)
        if (HexNode* node = map.nodeAtPos(position))
            node->setMarked(true);
    // The list must not be empty, since front() is read unchecked; both start methods end the mode
    // on an empty list before they call this.
    logics.selectNode(map.nodeAtPos(hexes.front()));
}

void showHint(TextId::Tutorial topic)
{
    if (TutorialHintsManager* hints = TutorialHintsManager::existing())
        hints->showOnce(topic, false);
}

// The field army on the node (a garrison stays with its city).
Army* fieldArmyOn(const HexNode& node)
{
    Army* army = node.army();
    return army && !army->isGarrison() ? army : nullptr;
}

// Whose army or city on the node an attack there is made on: the field army's, else the city's.
int defenderKeyOn(const HexNode& node)
{
    const Army* there = fieldArmyOn(node);
    const City* city = node.city();
    return there ? there->owner() : city ? city->ownerKey() : GameData::kNoTribe;
}

// Every way of attacking comes here first: an attack on a nation the attacker's owner is not at
// war with asks whether to declare war on it (its name and its place in the armies' strength
// ranking), OK then running the attack and Cancel `cancel`. True when the question was put; false
// when the two are at war already, and the caller attacks at once.
bool askWarFirst(const CampaignServices& services, const Army& attacker, int defenderKey, std::function<void()> attack,
                 std::function<void()> cancel, const void* owner)
{
    const Player* defender = services.players.playerByKey(GameData::TribeKey(defenderKey));
    const uint8_t defenderIndex = defender ? defender->id() : 255;
    // On false neither callback has been run, so the caller must start the attack itself. A key
    // without a player is asked about as index 255.
    if (services.ai.atWar(defenderIndex, attacker.ownerIndex()))
        return false;
    wchar_t buffer[256] = {};
    const wchar_t* nation = services.texts.nationName(uint8_t(defenderKey));
    // Ranks count from 0 and the text from 1, so rank 0 reads as place 1. A defender without a
    // player is also given place 1.
    const int place = defender ? int(services.armies.strengthRank(defender)) + 1 : 1;
    services.texts.formatMessage(buffer, 256, ArmyInteractionMode::kWarMessage, nation ? nation : L"", place);
    services.dialog.showCard({.text = buffer,
                              .buttons = RUSureDialogRequest::OkAndCancel,
                              .onOk = std::move(attack),
                              .onCancel = std::move(cancel),
                              .owner = owner});
    return true;
}

}  // namespace

void ArmyInteractionMode::setSelection(HexNode* node, HexMap* map, ArmyCommandsImpl* commands, const Player* player,
                                       bool openMenu)
{
    // The node is stored before army() is called, because army() finds the army through selected_.
    // On the early return the fields stay set but nothing is marked, and the next click then
    // resets the mode if the army is missing.
    selected_ = node;
    clicked_ = nullptr;
    map_ = map;
    commands_ = commands;
    player_ = player;
    Army* moving = army();
    if (!map_ || !moving || !commands_)
        return;
    // Old marks go even when the army cannot move. Such an army has no marked hexes, so a click on
    // an empty hex lets it go.
    map_->clearMarkedNodes();
    if (moving->canMove()) {
        // These marks decide what a click means, not whether a move succeeds: moveTo works out the
        // reach again with the map's own movement costs.
        const ArmyInteractionCostAlg costs(*map_, moving->slowestUnitClass(), moving->owner());
        map_->markNodes(commands_->reachableHexes(*map_, *moving, costs), selected_);
    }
    showHint(kSelectionHint);
    // Same path as a secondary click on the army's own hex, which opens its menu. It needs a
    // player; without one that click resets the mode.
    if (openMenu)
        onNodeClicked(selected_, false);
}

// Looks the army up afresh on each call and gives null once it is no longer registered. The stored
// actions therefore call this when they run instead of keeping a pointer from the time of the
// click.
Army* ArmyInteractionMode::army() const
{
    Army* army = selected_ ? selected_->army() : nullptr;
    return army && isRegisteredArmy(services_, army) ? army : nullptr;
}

// After this army() returns null and the map and commands are forgotten, so an action that needs
// them must copy them out first. The table of actions is left alone; reset clears both.
void ArmyInteractionMode::clearSelection()
{
    if (map_) {
        map_->clearMarkedNodes();
        map_->clearPathPreview();
    }
    selected_ = nullptr;
    clicked_ = nullptr;
    map_ = nullptr;
    commands_ = nullptr;
    player_ = nullptr;
}

void ArmyInteractionMode::clearActions()
{
    actions_.clear();
    menuActions_.clear();
}

void ArmyInteractionMode::reset()
{
    clearActions();
    clearSelection();
    logics_.resetInteraction(nullptr);
}

// An id whose action has already been cleared is ignored, so a menu row or dialog answer that
// comes late does nothing.
void ArmyInteractionMode::runAction(int id)
{
    const auto found = actions_.find(id);
    if (found == actions_.end())
        return;
    // The order may clear the table (and itself with it): it runs from a copy.
    const Action action = found->second;
    action();
}

// A primary click carries out the order at once, a secondary one offers it in a menu. The cases
// are tried in a fixed order: the army's own hex, an empty hex, an own city, an own army, then
// anything foreign. A hex with an own city is thus handled as the city even if an army is there
// too.
void ArmyInteractionMode::onNodeClicked(HexNode* node, bool primary)
{
    Army* own = army();
    if (!selected_ || !own || !node || !player_) {
        reset();
        return;
    }
    // Orders of the previous click point at another hex, so they are dropped before new ones are
    // stored.
    clearActions();
    clicked_ = node;
    if (map_) {
        // The path is shown just for a marked hex other than the army's own; a click elsewhere
        // removes the path of the click before.
        if (node != selected_ && node->isMarked())
            map_->previewPath(node->position());
        else
            map_->clearPathPreview();
    }
    const int key = player_->tribeKey();
    const bool marked = node->isMarked();
    Army* there = fieldArmyOn(*node);
    City* city = node->city();

    if (node == selected_) {
        if (!primary) {
            // With three units a primary click opens the split screen; a single unit cannot be
            // split, so it is viewed instead.
            openOwnArmyMenu(*node, *own);
        } else if (own->unitCount() > 1) {
            storeSplit();
            runAction(Split);
        } else {
            storeView();
            runAction(View);
        }
        return;
    }
    // A garrison is not counted in `there`, but its city is tested beside it, so a garrisoned city
    // never passes for an empty hex.
    if (!there && !city) {
        if (!marked) {
            reset();
            return;
        }
        storeMove(*node);
        if (primary)
            runAction(MoveAndWait);
        else
            openMenu(*node, {{kMoveText, MoveAndWait}});
        return;
    }
    if (city && city->ownerKey() == key) {
        if (primary)
            ownObjectOrder(*node);
        else if (marked)
            openMenu(*node, {{kOwnCityText, storeClickOrder(*node)}});
        else
            logics_.selectCity(node, {.openMenu = true});
        return;
    }
    if (there && there->owner() == key) {
        if (primary)
            ownObjectOrder(*node);
        else if (marked)
            openMenu(*node, {{kOwnArmyText, storeClickOrder(*node)}});
        else
            logics_.selectArmy(node, false, 1);
        return;
    }
    // A foreign city or a foreign army.
    if (primary || marked) {
        // A primary click goes to attackOrder even on an unmarked hex, where it ends in a reset. A
        // secondary click on an unmarked hex skips this block and goes on to the views below.
        if (primary)
            attackOrder(*node);
        else
            openMenu(*node, {{kAttackText, storeClickOrder(*node)}});
        return;
    }
    if (city) {
        foreignCityView(*node);
        return;
    }
    // What is left is an unmarked foreign army. reset would pass null to resetInteraction and lose
    // the clicked node, so the selection is cleared by itself and the node handed on.
    clearSelection();
    logics_.resetInteraction(node);
}

// Each row pairs a text with the id of an action that must already be in actions_, since choosing
// the row merely looks that id up. The ids are recorded even when there is no menu manager and
// nothing is shown.
void ArmyInteractionMode::openMenu(HexNode& at, const std::vector<std::pair<TextId::Ui, int>>& rows)
{
    menuActions_.clear();
    for (const auto& row : rows)
        menuActions_.push_back(row.second);
    ContextMenuManager* menus = ContextMenuManager::existing();
    if (!menus)
        return;
    menus->closeAll();
    const MapPoint point = at.screenPosition();
    ContextMenuLevel* level = menus->open(point.x, point.y, uiTextOrEmpty(kMenuTitle), 1);
    // Reinforcing costs no gold, only the rest of the army's turn: its row says so beside it and,
    // highlighted, in the tooltip, set clear of the menu so that it hides none of its rows; the
    // other rows take that tooltip away.
    GInputManager* input = &services_.input;
    const wchar_t* reinforcing = services_.texts.labelText(kReinforceLabel);
    // Builds a row's hover handler. The handler runs after this method has returned, so it holds
    // the input manager and the text by value and looks the open menu up again each time.
    const auto explain = [input, reinforcing](bool reinforce) {
        return [input, text = reinforce && reinforcing ? reinforcing : L" "] {
            const ContextMenuManager* open = ContextMenuManager::existing();
            const ContextMenuLevel* shown = open ? open->topLevel() : nullptr;
            const ContextMenuOption* first = shown ? shown->row(0) : nullptr;
            // Without a row background there is nothing to measure, and the tooltip is set without
            // a spot.
            if (!first || !first->background()) {
                input->setTooltip(text);
                return;
            }
            const SpritePanel& row = *first->background();
            // The spot spans the row's width but the whole menu's height. A row at x 100 and 200
            // wide, in a menu at y 50 and 120 high, gives 100, 50, 300, 170.
            input->setTooltip(text, TooltipSpot{row.x(), shown->y, row.x() + row.width(), shown->y + shown->height()});
        };
    };
    for (const auto& [text, row] : rows) {
        const bool reinforce = row == Reinforce;
        // The id is narrowed to eight bits for the callback, so action ids have to stay within 0
        // to 255.
        level->addOption(menus->makeOption({.text = uiTextOrEmpty(text),
                                            .secondText = reinforce ? uiTextOrEmpty(kReinforceCostText) : L"",
                                            .choice = [this, action = uint8_t(row)] { runAction(action); },
                                            .hover = explain(reinforce)}));
    }
    // Cancel closes the menu and drops the stored orders but keeps the selection, so the army
    // remains selected with its marks.
    level->addOption(menus->makeOption({.text = uiTextOrEmpty(kCancelText),
                                        .choice =
                                            [this] {
                                                if (ContextMenuManager* m = ContextMenuManager::existing())
                                                    m->closeAll();
                                                clearActions();
                                            },
                                        .hover = explain(false)}));
    menus->show();
}

// Returns the id so that the call can stand inside openMenu's row list: the action is stored while
// the argument is evaluated, before the menu is built. Whose hex it is gets decided when the row
// is chosen, not when the menu opens.
int ArmyInteractionMode::storeClickOrder(HexNode& target)
{
    HexNode* node = &target;
    actions_[ClickOrder] = [this, node] {
        if (ContextMenuManager* menus = ContextMenuManager::existing())
            menus->closeAll();
        const Army* there = fieldArmyOn(*node);
        const City* city = node->city();
        const int key = player_ ? player_->tribeKey() : 55;
        if ((city && city->ownerKey() == key) || (there && there->owner() == key))
            ownObjectOrder(*node);
        else
            attackOrder(*node);
    };
    return ClickOrder;
}

void ArmyInteractionMode::openOwnArmyMenu(HexNode& at, Army& own)
{
    const bool several = own.unitCount() > 1;
    // Reinforcing uses up the rest of the turn, so it is offered just to an army with units that
    // has not spent any movement. Three fresh units get both Split and Reinforce, three that have
    // moved get Split, one fresh unit gets Reinforce, and one that has moved gets View.
    const bool reinforceable = own.unitCount() > 0 && own.movementLeft() == own.movementAllowance();
    std::vector<std::pair<TextId::Ui, int>> rows;
    if (!several && !reinforceable) {
        storeView();
        rows.push_back({kOwnArmyText, View});
    } else {
        if (several) {
            storeSplit();
            rows.push_back({kOwnArmyText, Split});
        }
        if (reinforceable) {
            storeReinforce();
            rows.push_back({kReinforceText, Reinforce});
        }
    }
    openMenu(at, rows);
}

void ArmyInteractionMode::storeSplit()
{
    actions_[Split] = [this] {
        // Read before clearSelection, after which army() would give null. If the army has gone,
        // the selection is still dropped and no screen opens.
        Army* own = army();
        clearSelection();
        if (own)
            controller_.enterSplitArmiesMode(own, 0);
        logics_.resetInteraction(nullptr);
    };
}

void ArmyInteractionMode::storeView()
{
    actions_[View] = [this] {
        Army* own = army();
        clearSelection();
        if (own)
            controller_.enterPeekArmiesMode(own);
        logics_.resetInteraction(nullptr);
    };
}

void ArmyInteractionMode::storeReinforce()
{
    actions_[Reinforce] = [this] {
        Army* own = army();
        // The map is copied out because clearSelection forgets it, and the marker on the overlay
        // still has to be redrawn after the refill.
        HexMap* map = map_;
        clearSelection();
        if (own) {
            own->refill(false);
            if (map && map->overlay())
                if (HexNode* node = map->nodeAtPos(own->position()))
                    map->overlay()->refreshMarker(*node);
            chargeOrderAction();
        }
        // This empties the action table while one of its actions is running, which works because
        // runAction calls a copy.
        reset();
    };
}

void ArmyInteractionMode::storeMove(HexNode& target)
{
    HexNode* node = &target;
    actions_[MoveAndWait] = [this, node] { moveTo(*node); };
}

void ArmyInteractionMode::ownObjectOrder(HexNode& target)
{
    // Joining needs a hex that is both marked and next to the army. An own city marked two hexes
    // away is not joined but becomes the new selection.
    if (map_ && selected_ && target.isMarked() && map_->areAdjacent(selected_, &target)) {
        merge(target);
        return;
    }
    // Not a neighbour the army can join: that army or city becomes the selection.
    clearActions();
    clearSelection();
    if (fieldArmyOn(target))
        logics_.selectArmy(&target, false, 0);
    else
        logics_.selectCity(&target, {});
}

// Decides between the merge screen and a direct merge by the room left in the target, then stores
// the matching action and runs it at once. Both actions look up the army and the target again.
void ArmyInteractionMode::merge(HexNode& target)
{
    Army* own = army();
    City* city = target.city();
    Army* into = city ? &city->garrison() : fieldArmyOn(target);
    if (!own || !into)
        return;
    size_t taken = into->unitCount();
    // A recruit in production takes its place when it completes.
    if (city && city->hasTask() && city->task().type == City::TaskRecruit)
        ++taken;
    // The min keeps the unsigned subtraction from wrapping when the target is over the limit. If
    // the limit were 20, a garrison of 18 with a recruit in production would count 19 and leave
    // room for 1: a single unit joins directly, an army of two goes through the screen.
    const size_t room = ArmyCommands::kMaxUnits - std::min(taken, ArmyCommands::kMaxUnits);
    HexNode* node = &target;
    if (room < own->unitCount()) {
        actions_[MergeThroughScreen] = [this, node] {
            Army* source = army();
            City* c = node->city();
            Army* field = fieldArmyOn(*node);
            Army* second = field ? field : c ? &c->garrison() : nullptr;
            clearSelection();
            if (source && second) {
                chargeOrderAction();
                controller_.enterMergeArmiesMode(source, second, field ? 0 : 1);
            }
            logics_.resetInteraction(nullptr);
        };
        runAction(MergeThroughScreen);
        return;
    }
    actions_[MergeAll] = [this, node] {
        Army* source = army();
        City* c = node->city();
        Army* second = c ? &c->garrison() : fieldArmyOn(*node);
        // Copied out with the source, since the direct merge needs the map after clearSelection
        // has forgotten it.
        HexMap* map = map_;
        clearSelection();
        if (source && second && map) {
            chargeOrderAction();
            // The merge is executed on the spot and does not wait in the action queue. The direct
            // form is allowed because the room was checked above; 1 stands for a city's garrison,
            // 0 for a field army.
            MergeAction(services_, source, second, c ? 1 : 0, true, controller_, *map).execute();
        }
        logics_.resetInteraction(nullptr);
    };
    runAction(MergeAll);
}

// An attack must pass four tests: a marked target, no human partner's property in a cooperative
// game, an army with its full movement, and a neighbouring hex. Failing either of the first two
// resets the interaction; failing either of the last two leaves the army selected and does
// nothing.
void ArmyInteractionMode::attackOrder(HexNode& target)
{
    Army* own = army();
    if (!own)
        return;
    if (!target.isMarked()) {
        // Not a target from here: the army is let go, and nothing else happens (a next click
        // remembers a foreign army for spying or shows the city).
        reset();
        return;
    }
    const int defenderKey = defenderKeyOn(target);
    if (services_.settings.isCooperative() && services_.players.isHumanKey(GameData::TribeKey(defenderKey))) {
        reset();
        return;
    }
    // Any movement already spent rules the attack out: with an allowance of 5 and 4 left the click
    // has no effect.
    if (own->movementLeft() != own->movementAllowance())
        return;
    if (!map_ || !map_->areAdjacent(selected_, &target))
        return;
    const uint16_t position = target.position();
    actions_[Attack] = [this, position] {
        Army* attacker = army();
        // Taken before clearSelection, which sets commands_ to null; without the copy the attack
        // could not be queued.
        ArmyCommandsImpl* commands = commands_;
        clearSelection();
        if (attacker && commands)
            commands->queueAttack(attacker, position);
        reset();
    };
    // The action is stored before the question is put, so OK just runs it by id. If the table has
    // been cleared in the meantime, that answer does nothing. When the two are at war already, the
    // attack is queued here.
    if (!askWarFirst(services_, *own, defenderKey, [this] { runAction(Attack); }, [this] { reset(); }, this))
        runAction(Attack);
    // Reached on both paths, so the hint may be shown while the war question is still open.
    showHint(kAttackHint);
}

void ArmyInteractionMode::foreignCityView(HexNode& target)
{
    const City* city = target.city();
    if (city->isVisibleTo(player_)) {
        const Player* owner = services_.players.playerByKey(city->ownerKey());
        // A visible city still offers spying as long as its owner has some city the player does
        // not know, or when no owner is found.
        const bool allKnown = owner && owner->allCitiesKnownTo(player_);
        logics_.selectCity(&target, {.visible = true, .offerSpying = !allKnown, .openMenu = true});
    } else {
        logics_.selectCity(&target, {.offerSpying = true, .openMenu = true});
        showHint(kHiddenCityHint);
    }
}

// Collects the neighbours of the destination, not of the army's present hex, where the army will
// find something to act on after the move. The result becomes the set of hexes offered by the
// follow-up.
std::vector<uint16_t> ArmyInteractionMode::interactionList(uint16_t target) const
{
    std::vector<uint16_t> list;
    const Army* moving = army();
    if (!map_ || !moving)
        return list;
    const PlayersManager& players = services_.players;
    const bool cooperative = services_.settings.isCooperative();
    const int owner = moving->owner();
    for (uint16_t position : map_->neighbours(target)) {
        const HexNode* node = map_->nodeAtPos(position);
        if (!node)
            continue;
        // The moving army has not left yet, and its present hex may be next to the destination;
        // without this test it would be offered to itself.
        const Army* there = node->army() == moving ? nullptr : node->army();
        const City* city = node->city();
        bool take = false;
        // Either holder is enough to take the hex, and -1 stands for an absent one. In a
        // cooperative game another human's army or city does not count, but the owner's own does.
        for (int key : {there ? there->owner() : -1, city ? city->ownerKey() : -1}) {
            if (key < 0)
                continue;
            if (key == owner)
                take = true;
            else if (!cooperative || !players.isHumanKey(GameData::TribeKey(key)))
                take = true;
        }
        if (take)
            list.push_back(position);
    }
    return list;
}

bool ArmyInteractionMode::moveTo(HexNode& target)
{
    // A move is refused while another army is on its way across the map. The selection is kept in
    // that case, as the reset comes further down.
    Army* moving = army();
    if (!map_ || !moving || !commands_ || map_->movingArmy())
        return false;
    if (ContextMenuManager* menus = ContextMenuManager::existing())
        menus->closeAll();
    // Worked out before reset, because it reads the selected army and the map.
    std::vector<uint16_t> list = interactionList(target.position());
    const std::unique_ptr<CostAlgorithm> costs = map_->createMovementCostAlg(*moving);
    const ReachedList reachable = commands_->reachableHexes(*map_, *moving, *costs);
    const bool queued = commands_->moveArmyWithin(*map_, moving, target.position(), reachable);
    // The decision waits for a move that was queued, never for one that was not.
    if (queued)
        commands_->queueWaitForDecision(target.position(), std::move(list), moving);
    // The selection ends whether or not the move was queued; the return value tells the two apart.
    reset();
    return queued;
}

// Attack position.

void AttackPositionInteractionMode::start(const AttackPositionChoice& choice, HexMap* map, ArmyCommandsImpl* commands)
{
    // The choice is stored first, since movingArmy reads the army from it.
    choice_ = choice;
    map_ = map;
    commands_ = commands;
    hexes_ = choice.useSecondList ? choice.secondList : choice.firstList;
    Army* army = movingArmy();
    // With no army, map, commands or hexes there is nothing to offer, so the mode ends at once and
    // does not wait for a click that could not be answered.
    if (!map_ || !commands_ || !army || hexes_.empty()) {
        reset();
        return;
    }
    // Where the army can go now: the move to the chosen hex keeps to it.
    const std::unique_ptr<CostAlgorithm> costs = map_->createMovementCostAlg(*army);
    reachable_ = commands_->reachableHexes(*map_, *army, *costs);
    markOffered(*map_, hexes_, logics_);
}

Army* AttackPositionInteractionMode::movingArmy() const
{
    return isRegisteredArmy(services_, choice_.army) ? choice_.army : nullptr;
}

void AttackPositionInteractionMode::onNodeClicked(HexNode* node, bool)
{
    Army* army = movingArmy();
    const bool offered =
        node && node->isMarked() && std::find(hexes_.begin(), hexes_.end(), node->position()) != hexes_.end();
    // The move is tried last, so nothing is queued unless the army, the map and the clicked hex
    // have all passed. A move that is refused is treated like a click outside the offer.
    if (!army || !map_ || !commands_ || !offered ||
        !commands_->moveArmyWithin(*map_, army, node->position(), reachable_)) {
        // Anything else withdraws the offer: the army is selected again where it stands.
        HexNode* home = army && map_ ? map_->nodeAtPos(army->position()) : nullptr;
        // The army's node is looked up before this, because the clean-up forgets both the map and
        // the choice that names the army.
        cleanUp();
        if (home)
            logics_.selectArmy(home, false, 0);
        else
            logics_.resetInteraction(nullptr);
        return;
    }
    // Once there: the army's own army or city takes it in, anything else on the target is attacked.
    HexNode* target = map_->nodeAtPos(choice_.target);
    City* city = target ? target->city() : nullptr;
    Army* there = target ? fieldArmyOn(*target) : nullptr;
    const int key = army->owner();
    // The follow-up order is queued behind the move. With nothing on the target none of the
    // branches applies and the army just moves. The test against `army` keeps it from being merged
    // with itself when it stands on the target.
    if (city && city->ownerKey() == key)
        commands_->queueMerge(army, &city->garrison(), 1, choice_.mergeAll);
    else if (there && there != army && there->owner() == key)
        commands_->queueMerge(army, there, 0, choice_.mergeAll);
    else if (city || there)
        commands_->queueAttack(army, choice_.target);
    cleanUp();
    logics_.resetInteraction(nullptr);
}

void AttackPositionInteractionMode::reset()
{
    cleanUp();
    logics_.resetInteraction(nullptr);
}

// Forgets the offer but does not touch the interaction, so each caller must follow it with a
// selection or resetInteraction.
void AttackPositionInteractionMode::cleanUp()
{
    if (map_)
        map_->clearMarkedNodes();
    hexes_.clear();
    reachable_.clear();
    choice_ = {};
    commands_ = nullptr;
    map_ = nullptr;
}

// Action position.

void ActionPositionInteractionMode::start(uint16_t target, const std::vector<uint16_t>& hexes, Army* army, HexMap* map,
                                          ArmyCommandsImpl* commands)
{
    army_ = army;
    map_ = map;
    commands_ = commands;
    target_ = target;
    hexes_ = hexes;
    // Cleared so that ending the follow-up before any click falls back to the hex where the army
    // stands.
    clicked_ = nullptr;
    if (!map_ || !movedArmy() || hexes_.empty()) {
        endFollowUp();
        return;
    }
    markOffered(*map_, hexes_, logics_);
}

// Asked again at every step, because the army may go while a menu or the war question is open.
Army* ActionPositionInteractionMode::movedArmy() const { return isRegisteredArmy(services_, army_) ? army_ : nullptr; }

bool ActionPositionInteractionMode::fitsDirectly(const Army& army, const Army& target)
{
    // If the limit were 20, armies of 12 and 8 would fit, while 12 and 9 would have to go through
    // the merge screen.
    return army.unitCount() + target.unitCount() <= ArmyCommands::kMaxUnits;
}

void ActionPositionInteractionMode::onNodeClicked(HexNode* node, bool primary)
{
    // Kept even when the click is refused below: endFollowUp then selects what is on the clicked
    // hex instead of returning to the army.
    clicked_ = node;
    Army* army = movedArmy();
    if (!node || !army || !node->isMarked()) {
        endFollowUp();
        return;
    }
    const int key = army->owner();
    Army* there = fieldArmyOn(*node);
    City* city = node->city();
    if (city && city->ownerKey() == key) {
        if (primary)
            mergeInto(*node, false);
        else
            openMenu(*node, kOwnCityText);
    } else if (there && there != army && there->owner() == key) {
        if (primary)
            mergeInto(*node, false);
        else
            openMenu(*node, kOwnArmyText);
    } else if ((there && there->owner() != key) || city) {
        if (primary)
            attack(*node);
        else
            openMenu(*node, kAttackText);
    } else {
        endFollowUp();
    }
}

void ActionPositionInteractionMode::openMenu(HexNode& at, TextId::Ui text)
{
    // The callback of the order row carries no data; this flag and clicked_ tell runMenuOrder what
    // to do. Every text but the attack one means a merge.
    menuIsMerge_ = text != kAttackText;
    ContextMenuManager* menus = ContextMenuManager::existing();
    if (!menus)
        return;
    menus->closeAll();
    const MapPoint point = at.screenPosition();
    ContextMenuLevel* level = menus->open(point.x, point.y, uiTextOrEmpty(kMenuTitle), 1);
    level->addOption(menus->makeOption({.text = uiTextOrEmpty(text), .choice = [this] { runMenuOrder(); }}));
    level->addOption(menus->makeOption({.text = uiTextOrEmpty(kCancelText), .choice = [this] {
                                            if (ContextMenuManager* m = ContextMenuManager::existing())
                                                m->closeAll();
                                            // Cancel ends the whole follow-up, unlike in the army
                                            // interaction, where the selection survives it.
                                            endFollowUp();
                                        }}));
    menus->show();
}

void ActionPositionInteractionMode::runMenuOrder()
{
    // A row answered after the follow-up ended has nothing to act on.
    if (!movedArmy() || !clicked_)
        return;
    // From the menu a merge goes through the screen even when everything would fit; a primary
    // click merges directly if it can.
    if (menuIsMerge_)
        mergeInto(*clicked_, true);
    else
        attack(*clicked_);
}

void ActionPositionInteractionMode::mergeInto(HexNode& node, bool throughScreen)
{
    Army* army = movedArmy();
    City* city = node.city();
    Army* there = fieldArmyOn(node);
    // Without an army the key is -1; the test below then queues nothing and the mode is still
    // cleaned up.
    const bool intoCity = city && city->ownerKey() == (army ? army->owner() : -1);
    Army* target = intoCity ? &city->garrison() : there;
    if (army && target && commands_) {
        const bool direct = !throughScreen && fitsDirectly(*army, *target);
        commands_->queueMerge(army, target, intoCity ? 1 : 0, direct);
    }
    cleanUp();
    logics_.resetInteraction(nullptr);
}

void ActionPositionInteractionMode::attack(HexNode& node)
{
    Army* army = movedArmy();
    const uint16_t position = node.position();
    // Used both as the answer to OK and for an attack that needs no question. It holds the
    // position by value and reads the army and commands when it runs, which may be well after the
    // click.
    const auto queue = [this, position] {
        // A question answered after the follow-up ended has no army to send.
        Army* moved = movedArmy();
        if (moved && commands_)
            commands_->queueAttack(moved, position);
        cleanUp();
        logics_.resetInteraction(nullptr);
    };
    // With no army, queue finds nothing to send and just cleans up. Cancel goes to endFollowUp,
    // which selects something again instead of leaving the map without a selection.
    if (!army || !askWarFirst(services_, *army, defenderKeyOn(node), queue, [this] { endFollowUp(); }, this))
        queue();
}

void ActionPositionInteractionMode::cleanUp()
{
    if (map_)
        map_->clearMarkedNodes();
    hexes_.clear();
    commands_ = nullptr;
    clicked_ = nullptr;
    army_ = nullptr;
    map_ = nullptr;
}

void ActionPositionInteractionMode::reset() { endFollowUp(); }

// Ends the follow-up without an order and picks the next selection from the clicked hex, or from
// the army's hex if there was no click. An own field army comes first, then a city; an empty hex
// leaves nothing selected.
void ActionPositionInteractionMode::endFollowUp()
{
    Army* army = movedArmy();
    PlayersManager& players = services_.players;
    // The owner and its player are read before the clean-up forgets the army.
    const int owner = army ? army->owner() : -1;
    const Player* player = owner >= 0 ? players.playerByKey(GameData::TribeKey(owner)) : nullptr;
    // The army gets no further order here, so a human owner's player is checked for having nothing
    // left to do.
    if (army && players.isHumanKey(GameData::TribeKey(owner)))
        players.checkNothingLeftToDo(players.playerByKey(GameData::TribeKey(owner)));
    // Also read before the clean-up, which clears both clicked_ and the map.
    HexNode* node = clicked_ ? clicked_ : (army && map_ ? map_->nodeAtPos(army->position()) : nullptr);
    cleanUp();
    if (!army) {
        logics_.resetInteraction(nullptr);
        return;
    }
    const Army* there = node ? fieldArmyOn(*node) : nullptr;
    if (there && there->owner() == owner) {
        logics_.selectArmy(node, false, 0);
        return;
    }
    if (!node || !node->city()) {
        logics_.resetInteraction(nullptr);
        return;
    }
    const City* city = node->city();
    if (city->ownerKey() == owner) {
        logics_.selectCity(node, {});
    } else {
        // Exactly one of the two flags is set: a visible city is shown without an offer to spy, a
        // hidden one with it. foreignCityView can set both.
        const bool visible = city->isVisibleTo(player);
        logics_.selectCity(node, {.visible = visible, .offerSpying = !visible});
    }
}
