// The campaign map's screen modes: placing a new army, the attack road, the city, merge, peek and
// split modes and what they hand over to when their sub-screen returns.
#include "game/campaign/CampaignMapScreenModes.h"

#include "engine/platform/LogSink.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/CityAIManager.h"
#include "game/ai/Evaluation.h"
#include "game/battle/AutoResolve.h"
#include "game/battle/BattleGroundGenerator.h"
#include "game/battle/BattleGroundsManager.h"
#include "game/battle/BattleScreen.h"
#include "game/battle/BattleUnit.h"
#include "game/campaign/ArmyFigure.h"
#include "game/campaign/CampaignAction.h"
#include "game/campaign/CampaignMapMarkers.h"
#include "game/campaign/CampaignMapPanels.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/CampaignSubScreens.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TuningParams.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/BusyStateNotifier.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/ArmyCommands.h"
#include "game/world/CampaignRules.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/OrderActions.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"

#include <set>
#include <string>

namespace {

constexpr uint8_t kFreeCandidateCursor = 10;
constexpr uint8_t kPlainCursor = 1;
// "Attack the city of <city> (<nation>)?" asks for a city by its own name, at most this long.
constexpr size_t kCityNameLength = 24;
// The army management screen's "no unit in production".
constexpr uint8_t kNoRecruit = 29;

// Does nothing for a computer's key. Callers read the key into a local or argument before the army
// it came from is moved or removed.
void checkNothingLeftToDo(PlayersManager& players, int tribeKey)
{
    if (players.isHumanKey(GameData::TribeKey(tribeKey)))
        players.checkNothingLeftToDo(players.playerByKey(GameData::TribeKey(tribeKey)));
}

// Silent when no sounds manager exists, so the modes can run without sound.
void playClick()
{
    if (SoundsManager* sounds = SoundsManager::existing())
        sounds->playEffect(SoundEffect::Click);
}

}  // namespace

// Army positioning.

ArmyPositioningMode::ArmyPositioningMode(CampaignMapScreen& screen, const CampaignServices& services)
    : screen_(screen), services_(services)
{
}

// Defined here because destroying a unique_ptr<Army> needs the complete Army type, which this file
// includes.
ArmyPositioningMode::~ArmyPositioningMode() = default;

// Takes ownership of the army and notes how much movement the field army on the origin hex has at
// this moment. The note has to be taken now: after a split, SplitArmiesMode::finish clears the
// source's movement once the new army is waiting, and cancel() needs the earlier figure to restore
// it.
void ArmyPositioningMode::setArmy(HexMap* map, std::unique_ptr<Army> army, uint16_t origin)
{
    map_ = map;
    army_ = std::move(army);
    origin_ = origin;
    cancelled_ = false;
    receiverMovement_ = 0;
    if (Army* receiver = services_.armies.armyAt(origin, army_ ? army_->owner() : 55))
        receiverMovement_ = receiver->movementLeft();
}

// Marks the neighbours of the origin that can take the army and keeps them in candidates_.
// nodeHover() reads the marks, pressAt() reads the list, and finish() undoes both. With no map, no
// army or no free neighbour it cancels at once, so the units may already be back where they came
// from when this returns.
void ArmyPositioningMode::enter()
{
    candidates_.clear();
    if (!map_ || !army_) {
        cancel();
        return;
    }
    // A neighbour qualifies when its terrain is not 5, it is open, and neither an army nor a city
    // stands on it.
    for (uint16_t position : map_->neighbours(origin_)) {
        HexNode* node = map_->nodeAtPos(position);
        if (node && node->terrain() != 5 && node->isOpen() && !node->army() && !node->city()) {
            node->setMarked(true);
            candidates_.push_back(node);
        }
    }
    if (candidates_.empty()) {
        cancel();
        return;
    }
    screen_.scrollToAndSelect(origin_);
    // A new army placed beside a city was raised from its garrison, whichever way (the town hall's
    // Raise army, the map's city menu, the garrison's screen): the raising hint comes with its
    // placing. One split from a field army gets the hint on forming and placing a new army, which
    // the garrison's screen otherwise gives as it opens.
    if (services_.players.isHumanKey(GameData::TribeKey(army_->owner())))
        services_.hints.showOnce(services_.cities.cityAtHex(origin_, army_->owner()) ? TextId::Tutorial::RaisingArmy
                                                                                      : TextId::Tutorial::PlacingArmy,
                                 false);
}

void ArmyPositioningMode::nodeHover(HexNode* node)
{
    // The mark alone is not enough: a hex marked on entry counts as free only while no army or
    // city is on it, the same test pressAt() makes.
    const bool free = node && node->isMarked() && !node->city() && !node->army();
    services_.input.setCursor(free ? kFreeCandidateCursor : kPlainCursor);
}

// Reads the buttons from the input manager rather than its two arguments. Escape is tested first,
// then a press over the panels, then the hex under the pointer. A press that finds no hex leaves
// the placing as it is, while one on a hex that was not offered cancels it through pressAt().
void ArmyPositioningMode::pointerHover(float, float)
{
    const GInputManager& input = services_.input;
    // Escape gives the placing up as a click off the offered hexes does.
    if (input.isPressed(InputAction::Escape) && map_) {
        playClick();
        cancel();
        return;
    }
    if (!input.leftPressed() || !map_)
        return;
    const Kestra::Vec2 at = input.buttonPosition;
    // The menu and the minimap stand over the map: a press there is on no offered hex, even where
    // one lies under them.
    if (CampaignMapPanels* panels = screen_.panels(); panels && panels->cover(at.x, at.y)) {
        playClick();
        cancel();
        return;
    }
    if (HexNode* node = map_->nodeAtScreenPoint({at.x, at.y}))
        pressAt(node);
}

// Places the army on an offered hex, or gives the placing up when the hex was not offered or has
// been occupied since enter() marked it.
void ArmyPositioningMode::pressAt(HexNode* node)
{
    if (!node || !army_)
        return;
    const bool candidate = std::find(candidates_.begin(), candidates_.end(), node) != candidates_.end();
    if (!candidate || node->army() || node->city()) {
        // The click sound is left out when the rejected hex holds an army or a city.
        if (!node->army() && !node->city())
            playClick();
        cancel();
        return;
    }
    // The sprite and the owner are taken while army_ still holds the army, because addArmy
    // receives it by move. The map is updated before finish(), which sets map_ to null, and
    // finish() runs before the mode changes, so the switch finds no army still waiting to be
    // placed.
    ArmyFigure::of(*army_).refreshMapSprite();
    const int owner = army_->owner();
    services_.armies.addArmy(std::move(army_), node->position(), true);
    map_->updateVisibleWindow(true);
    screen_.refreshMinimap();
    finish(true);
    screen_.enterDefaultMode();
    checkNothingLeftToDo(services_.players, owner);
}

// Gives the units back, trying in turn the owner's field army on the origin hex, then the garrison
// of the owner's city there. Without either, the held army itself goes onto the origin if that hex
// is free. With no army held there is nothing to return, and it just tidies up and goes to the
// default mode.
void ArmyPositioningMode::cancel()
{
    if (!army_) {
        finish(false);
        screen_.enterDefaultMode();
        return;
    }
    const int owner = army_->owner();
    Army* receiver = services_.armies.armyAt(origin_, owner);
    City* city = services_.cities.cityAtHex(origin_, owner);
    if (!receiver && city)
        receiver = &city->garrison();
    if (!receiver && map_ && map_->isFreeForArmy(origin_)) {
        // The army the units came from has gone: they stay where they were, as a new army.
        ArmyFigure::of(*army_).refreshMapSprite();
        services_.armies.addArmy(std::move(army_), origin_, true);
    } else if (receiver) {
        // The units move over one by one, which leaves the held army an empty shell for the reset
        // below to destroy.
        for (auto& unit : army_->releaseUnits())
            receiver->addUnit(std::move(unit), false);
        // The receiver keeps the movement it had before the units left it; a garrison starts over.
        if (receiver->isGarrison() || receiverMovement_ > 0) {
            receiver->startTurn();
            // startTurn() refills the movement and the surplus is then spent. With 5 after the
            // refill and 3 noted in setArmy(), 5 - min(5, 3) = 2 is spent and 3 remain. The min
            // keeps the difference from going below zero: with 6 noted it is 5 - 5 = 0. A field
            // army noted at 0 skips the refill.
            if (!receiver->isGarrison())
                receiver->spendMovement(uint8_t(receiver->movementLeft() - std::min(receiver->movementLeft(), receiverMovement_)));
        }
    }
    // The army is let go before the mode changes, since leaving a placing gives back whatever is
    // still held; the units must not be returned twice.
    army_.reset();
    cancelled_ = true;
    screen_.enterDefaultMode();
    if (map_ && screen_.markers())
        if (HexNode* node = map_->nodeAtPos(origin_))
            screen_.markers()->refreshMarker(*node);
    finish(false);
    if (city)
        city->notifyMapChanged();
}

// Unmarks the offered hexes and drops everything held. The army must have been placed or emptied
// before this, because the reset destroys it along with its units. Only a completed placing passes
// true and is charged as an order.
void ArmyPositioningMode::finish(bool spend)
{
    for (HexNode* node : candidates_)
        node->setMarked(false);
    candidates_.clear();
    map_ = nullptr;
    army_.reset();
    origin_ = 0;
    if (spend)
        chargeOrderAction();
}

// Attack.

void AttackMode::setBattle(Army* attacker, Army* defender, HexNode* node)
{
    // The tribe keys are copied out of the armies because onReturn() still needs them for the
    // capture notice and the elimination check, after either army may have been removed.
    attacker_ = attacker;
    defender_ = defender;
    node_ = node;
    attackerKey_ = attacker ? attacker->owner() : GameData::TribeKey(GameData::kNoTribe);
    defenderKey_ = defender ? defender->owner() : GameData::TribeKey(GameData::kNoTribe);
}

// Asks a human attacker to confirm; any other attacker goes straight to the battle. The card's
// buttons lead to startBattle() or cancel(), so the mode stays current with its armies set while
// the card is open.
void AttackMode::enter()
{
    if (!attacker_ || !defender_ || !node_) {
        cancel();
        return;
    }
    if (!services_.players.isHumanKey(attackerKey_)) {
        startBattle();
        return;
    }
    wchar_t buffer[256] = {};
    const wchar_t* nation = services_.texts.nationName(uint8_t(defenderKey_));
    // Stays null when the defender is a field army, even one standing near a city, and the card
    // then names the nation alone.
    const City* city = defender_->isGarrison() ? services_.cities.cityAtHex(node_->position(), defenderKey_) : nullptr;
    if (city) {
        const std::string& name = city->name();
        // Widens the name character by character and cuts it at 24, so a 30-character name loses
        // its last 6 and the message keeps room in the 256-character buffer.
        const std::wstring cityName(name.begin(), name.begin() + std::min(name.size(), kCityNameLength));
        services_.texts.formatMessage(buffer, 256, TextId::Message::AttackCity, cityName.c_str(),
                                      nation ? nation : L"");
    } else {
        services_.texts.formatMessage(buffer, 256, TextId::Message::AttackNation, nation ? nation : L"");
    }
    services_.dialog.showCard({.text = buffer,
                               .buttons = RUSureDialogRequest::OkAndCancel,
                               .onOk = [this] { startBattle(); },
                               .onCancel = [this] { cancel(); },
                               .owner = this});
}

void AttackMode::setBattleHooks(BattleHooks hooks) { battleHooks() = std::move(hooks); }

AttackMode::BattleHooks& AttackMode::battleHooks()
{
    // One set of hooks shared by every AttackMode. A hook left unset falls back to
    // autoResolveBattle in resolve() and to BattleScreen in openBattle().
    static BattleHooks hooks;
    return hooks;
}

void AttackMode::resolve(int favouredSide, int favouredChance)
{
    const unsigned terrain = unsigned(node_->terrain());
    if (battleHooks().resolve)
        battleHooks().resolve(attacker_, defender_, favouredSide, favouredChance, terrain);
    else
        autoResolveBattle(attacker_, defender_, nullptr, nullptr, favouredSide, favouredChance, kTerrainOwnHex,
                          terrain, true);
}

// Picks one of three ways to fight. Two computer players are resolved at once with a favoured
// side; a hex that yields no battleground is resolved at once without one; otherwise a battle
// screen opens, after a war notice if one is due. The armies are checked again here because a
// confirmation card may have stood open since enter().
void AttackMode::startBattle()
{
    if (!isRegisteredArmy(services_, attacker_) || !isLiveArmy(services_, defender_) || !node_) {
        cancel();
        return;
    }
    PlayersManager& players = services_.players;
    const uint8_t attackerIndex = attacker_->ownerIndex(), defenderIndex = defender_->ownerIndex();
    AIPlayer* attackerAI = players.aiPlayerById(attackerIndex);
    AIPlayer* defenderAI = players.aiPlayerById(defenderIndex);
    std::unique_ptr<BattleGroundCreator> creator =
        attackerAI && defenderAI ? nullptr : services_.grounds.createForHex(node_->position());
    // A war a human begins with this attack is told now, over the map where the attack was chosen:
    // the battle opens once its card is read, and no card about it stands over the battlefield.
    const bool warToldFirst = creator && players.isHumanKey(attackerKey_) && !players.isHumanKey(defenderKey_) &&
                              !services_.ai.atWar(attackerIndex, defenderIndex);
    // Must follow the atWar() question above, because the attack itself can begin the war and the
    // answer would then hide that it is new. The last argument is false when the notice is shown
    // from here, so the war is not told twice.
    services_.ai.onAttack(attackerIndex, defenderIndex, !warToldFirst);
    if (attackerAI && defenderAI) {
        const City* city = services_.cities.cityAtHex(node_->position(), defenderKey_);
        // True when the defender's own city AI has marked this very city and names the attacker as
        // the marked player; both must match.
        const bool claimed = city && defenderAI->cityAI().markedCity() == city &&
                             defenderAI->cityAI().markedPlayer() == attackerAI;
        const bool stronger = strongerPlayer(attackerAI, defenderAI) == attackerAI;
        const TuningParams& tuning = TuningParams::current();
        const FavouredSide favoured = campaignFavouredSide(
            {.claimedCity = claimed, .attackerStronger = stronger}, services_.settings.difficultyLevel(),
            tuning.BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_EASY, tuning.BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_NORMAL,
            tuning.BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_HARD);
        resolve(favoured.side, favoured.chance);
        // No screen was pushed, so nothing will return to this mode later; the aftermath is run
        // directly.
        onReturn();
        return;
    }
    if (!creator) {
        // No battleground for the hex's terrain: fought out at once, neither side favoured.
        resolve(kNoFavouredSide, 0);
        onReturn();
        return;
    }
    if (warToldFirst) {
        // The battleground waits in a member until OK is pressed. Moving it out leaves the member
        // null, and openBattle() cancels when it is handed a null one.
        pendingCreator_ = std::move(creator);
        services_.dialog.showCard({.text = services_.ai.warNotice(attackerIndex, defenderIndex),
                                   .onOk = [this] { openBattle(std::move(pendingCreator_)); },
                                   .owner = this});
        return;
    }
    openBattle(std::move(creator));
}

void AttackMode::openBattle(std::unique_ptr<BattleGroundCreator> creator)
{
    // Checked once more, since the war notice may have stood between startBattle() and here.
    if (!creator || !isRegisteredArmy(services_, attacker_) || !isLiveArmy(services_, defender_)) {
        cancel();
        return;
    }
    PlayersManager& players = services_.players;
    const bool attackerHuman = players.isHumanKey(attackerKey_);
    const bool hotSeat = attackerHuman && players.isHumanKey(defenderKey_);
    // The computer's army goes first when the human attacks.
    Army* first = attackerHuman ? defender_ : attacker_;
    // When one side is human, that side is second whether it attacks or defends. When both are
    // human, attackerHuman is still true, so the defender goes first.
    Army* second = attackerHuman ? attacker_ : defender_;
    IGameState* battle = battleHooks().makeScreen
                             ? battleHooks().makeScreen(first, second, std::move(creator), hotSeat)
                             : new BattleScreen(services_, first, second, std::move(creator), hotSeat);
    // During a computer's turn the busy state is suspended before the battle goes on the stack,
    // because a battle that reaches this point is not between two computer players.
    const Player* current = screen_.turns().currentPlayer();
    if (current && players.isAIId(current->id()))
        services_.busy.suspend();
    services_.stack.push(battle);
}

// Settles a battle, whether resolved at once or fought on a screen: capture first, then removal of
// emptied armies, then the order charge, the mode change and the elimination check. Without a node
// there was no battle to settle.
void AttackMode::onReturn()
{
    if (!node_) {
        clear();
        return;
    }
    ArmiesManager& armies = services_.armies;
    // Sorted again when next asked, from the order it had: nations of equal strength keep their places.
    armies.markStrengthRankingUnsorted();
    // An emptied garrison loses its city only to an attacker that still has units. If both sides
    // were wiped out, the city stays with its owner and the attacker is removed below.
    if (defender_ && defender_->isGarrison() && defender_->unitCount() == 0) {
        City* city = services_.cities.cityAtHex(node_->position(), defenderKey_);
        if (city && isRegisteredArmy(services_, attacker_) && attacker_->unitCount() > 0) {
            services_.cities.captureCity(attacker_, city);
            // Cleared after the capture so the removal check below does not touch the army again.
            // The notice that follows relies on the copied keys instead.
            attacker_ = nullptr;
            controller_.refreshMinimap();
            screen_.announceCapture(attackerKey_, defenderKey_, *city);
        }
    }
    if (attacker_ && isRegisteredArmy(services_, attacker_) && attacker_->unitCount() == 0) {
        armies.removeArmy(attacker_);
        controller_.refreshMinimap();
    }
    // A garrison is left out because it belongs to its city and stays in place even when empty.
    if (defender_ && !defender_->isGarrison() && isRegisteredArmy(services_, defender_) &&
        defender_->unitCount() == 0) {
        armies.removeArmy(defender_);
        controller_.refreshMinimap();
    }
    chargeOrderAction();
    // The elimination check runs last, after the armies are removed and the mode holds no pointers
    // to them, and works from these copies of the keys.
    const int attackerKey = attackerKey_, defenderKey = defenderKey_;
    controller_.enterDefaultMode();
    clear();
    if (CampaignRules* rules = screen_.rules())
        rules->checkElimination(attackerKey, defenderKey, &screen_.turns());
}

void AttackMode::cancel()
{
    controller_.enterDefaultMode();
    clear();
}

// The tribe keys are left as they are; setBattle() overwrites them for the next battle.
void AttackMode::clear()
{
    attacker_ = nullptr;
    defender_ = nullptr;
    node_ = nullptr;
}

// City management.

void CityManagementMode::setCityMode(City* city, uint8_t viewOnly)
{
    city_ = city;
    viewOnly_ = viewOnly;
}

void CityManagementMode::enter()
{
    // The city screen leaves its request here and pops; without one the map stays as it was.
    if (!city_ || !CampaignSubScreens::pushCity(city_, this, viewOnly_, &controller_))
        cancel();
}

// Carries out the request the city screen left, tested in a fixed order: raising an army, then
// viewing the garrison, then closing. With none of the three set, the garrison action is queued
// with false as its last argument.
void CityManagementMode::onReturn()
{
    City* city = city_;
    if (!city) {
        resetRequests();
        controller_.enterDefaultMode();
        return;
    }
    bool raised = false;
    if (raiseArmy_) {
        // Both conditions are checked before any unit is released, so a refused request leaves the
        // garrison untouched.
        if (!city->isGarrisonEmpty() && services_.armies.canRaiseArmy(city->ownerKey())) {
            auto army = std::make_unique<Army>(city->ownerKey(), false, 0);
            // The whole garrison moves into the new army. From here the units live in that army,
            // and the positioning mode gives them back to the garrison if the placing is
            // cancelled.
            for (auto& unit : city->garrison().releaseUnits())
                army->addUnit(std::move(unit), true);
            army->startTurnIf(city->flags() & City::FlagGarrisonFresh);
            army->setPosition(city->position());
            controller_.enterArmyPositioningMode(std::move(army), city->position());
            controller_.refreshMinimap();
            raised = true;
        } else {
            controller_.enterDefaultMode();
        }
    } else if (viewGarrison_) {
        controller_.queueAction(std::make_unique<GoToGarrisonAction>(services_, controller_, city, true));
    } else if (close_) {
        controller_.enterDefaultMode();
        checkNothingLeftToDo(services_.players, city->ownerKey());
    } else {
        controller_.queueAction(std::make_unique<GoToGarrisonAction>(services_, controller_, city, false));
    }
    // Skipped after raising an army, because the positioning mode has already scrolled to the same
    // hex.
    if (!raised)
        controller_.scrollToAndSelect(city->position());
    resetRequests();
}

void CityManagementMode::cancel()
{
    const City* city = city_;
    controller_.enterDefaultMode();
    if (city)
        controller_.scrollToAndSelect(city->position());
    resetRequests();
}

// Closing is the resting state: if the city screen pops without leaving a request, onReturn()
// simply goes back to the default mode.
void CityManagementMode::resetRequests()
{
    city_ = nullptr;
    close_ = true;
    viewGarrison_ = false;
    raiseArmy_ = false;
}

// Merge.

void MergeArmiesMode::setArmies(Army* first, Army* second, uint8_t garrison)
{
    first_ = first;
    second_ = second;
    garrison_ = garrison;
}

// Either army may have gone since the merge was ordered, so both are checked before the management
// screen receives their pointers.
void MergeArmiesMode::enter()
{
    if (!isLiveArmy(services_, first_) || !isLiveArmy(services_, second_)) {
        cancel();
        return;
    }
    // The unit a receiving city is recruiting takes a place in the screen's count.
    uint8_t recruitType = kNoRecruit;
    // The city must belong to the second army's owner and have room left: a garrison already at
    // kMaxUnits passes kNoRecruit even while a recruit task is running.
    if (const City* city = services_.cities.cityAtHex(second_->position(), second_->owner()))
        if (city->hasTask() && city->task().type == City::TaskRecruit &&
            city->garrisonSize() < ArmyCommands::kMaxUnits)
            recruitType = city->task().unitType;
    CampaignSubScreens::ArmiesManagementArgs args;
    args.first = first_;
    args.second = second_;
    args.placement = garrison_;
    args.merge = 1;
    args.recruitType = recruitType;
    args.fromMap = 1;
    if (!CampaignSubScreens::pushArmiesManagement(args))
        cancel();
}

void MergeArmiesMode::onReturn()
{
    // Read before the loop, which may remove the first army.
    const int key = first_ ? first_->owner() : 55;
    // Whichever field army the player emptied is removed. If all units of the first went into the
    // second, the first goes; an emptied garrison stays with its city.
    for (Army* army : {first_, second_})
        if (army && !army->isGarrison() && isRegisteredArmy(services_, army) && army->unitCount() == 0) {
            services_.armies.removeArmy(army);
            controller_.refreshMinimap();
        }
    checkNothingLeftToDo(services_.players, key);
    controller_.enterDefaultMode();
    first_ = second_ = nullptr;
}

void MergeArmiesMode::cancel()
{
    controller_.enterDefaultMode();
    first_ = second_ = nullptr;
}

// Peek.

void PeekArmiesMode::setArmy(Army* army, uint8_t fromCity)
{
    army_ = army;
    fromCity_ = fromCity;
}

void PeekArmiesMode::enter()
{
    if (!isLiveArmy(services_, army_) || !CampaignSubScreens::pushArmiesSpy(army_, fromCity_))
        cancel();
}

// A peek opened from a city goes back to that city's screen; any other goes to the default mode.
// If the army, map, node or city cannot be found, city stays null and the default mode is used as
// well.
void PeekArmiesMode::onReturn()
{
    City* city = nullptr;
    if (fromCity_ && army_)
        if (HexMap* map = services_.armies.hexMap())
            if (HexNode* node = map->nodeAtPos(army_->position()))
                city = node->city();
    if (city)
        controller_.queueAction(std::make_unique<SetCityModeAction>(services_, controller_, city, 1));
    else
        controller_.enterDefaultMode();
    army_ = nullptr;
}

void PeekArmiesMode::cancel()
{
    controller_.enterDefaultMode();
    army_ = nullptr;
}

// Split.

SplitArmiesMode::SplitArmiesMode(CampaignMapScreenController& controller, const CampaignServices& services)
    : controller_(controller), services_(services)
{
}

SplitArmiesMode::~SplitArmiesMode() = default;

// Starts with an empty army of the given owner, which the management screen fills. This mode owns
// it until onReturn() hands it to the positioning mode.
void SplitArmiesMode::setArmies(Army* source, int ownerKey, uint8_t fromCity)
{
    source_ = source;
    newArmy_ = std::make_unique<Army>(ownerKey, false, 0);
    fromCity_ = fromCity;
}

void SplitArmiesMode::enter()
{
    if (!isLiveArmy(services_, source_) || !newArmy_) {
        cancel();
        return;
    }
    CampaignSubScreens::ArmiesManagementArgs args;
    args.first = source_;
    // The screen gets a plain pointer, so newArmy_ must stay alive until the screen has returned.
    args.second = newArmy_.get();
    args.placement = fromCity_;
    args.splitMode = this;
    args.merge = 0;
    args.recruitType = kNoRecruit;
    args.fromMap = 1;
    if (!CampaignSubScreens::pushArmiesManagement(args))
        cancel();
}

// If units were moved across, the new army goes on to be placed. If none were, a split opened from
// a city returns to that city when automatic city management is on, and otherwise the map goes
// back to its default mode.
void SplitArmiesMode::onReturn()
{
    if (!source_) {
        controller_.enterDefaultMode();
        return;
    }
    const uint16_t position = source_->position();
    if (newArmy_ && newArmy_->unitCount() > 0) {
        newArmy_->setPosition(position);
        // Ownership passes to the positioning mode here. False means no neighbour was free and the
        // units have already gone back, which finish() must know so that it does not take the
        // source's movement.
        const bool waiting = controller_.enterArmyPositioningMode(std::move(newArmy_), position);
        finish(true, !waiting);
        return;
    }
    HexMap* map = services_.armies.hexMap();
    City* city = fromCity_ && map && map->nodeAtPos(position) ? map->nodeAtPos(position)->city() : nullptr;
    if (city && services_.settings.isAutoCityManagement()) {
        controller_.queueAction(std::make_unique<SetCityModeAction>(services_, controller_, city, 0));
    } else {
        controller_.enterDefaultMode();
        if (newArmy_)
            checkNothingLeftToDo(services_.players, newArmy_->owner());
    }
    finish(false, false);
}

void SplitArmiesMode::cancel()
{
    controller_.enterDefaultMode();
    finish(false, false);
}

// Removes a source field army left without units, which is why a cancelled placing may find no
// receiver on the origin hex. Otherwise a field army that was split loses its remaining movement
// while the new army waits; ArmyPositioningMode::cancel() restores it from the amount noted
// earlier.
void SplitArmiesMode::finish(bool placed, bool cancelledAtOnce)
{
    if (source_ && !source_->isGarrison() && isRegisteredArmy(services_, source_) && source_->unitCount() == 0) {
        services_.armies.removeArmy(source_);
        controller_.refreshMinimap();
        source_ = nullptr;
    }
    // A positioning that gave the units back at once leaves the source as it was.
    if (placed && !cancelledAtOnce && source_ && !fromCity_)
        source_->clearMovementLeft();
    newArmy_.reset();
    source_ = nullptr;
    fromCity_ = 0;
}
