// A computer player's turn machine, its bookkeeping and its diplomacy phase.
#include "game/ai/AIPlayer.h"

#include "engine/core/GameRandom.h"
#include "game/ai/AIManager.h"
#include "game/ai/DiplomacyTests.h"
#include "game/ai/Evaluation.h"
#include "game/battle/BattleRandom.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TuningParams.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/PlayersManager.h"
#include "game/world/WorldReport.h"

#include <algorithm>

namespace {

// Drives a computer player's turn as a state machine over phase_, from 0 to 17. Each think() call
// maps the phase to a handler, which does its step and moves the phase on with advancePhase. Phase
// 13 lies off this path and is entered through queuePendingOrder. Phase 3 refreshes neighbours_
// and aggression_, and the diplomacy of phase 15 starts from those neighbours. At 17 endTurn
// clears the turn's state, returns phase_ to 0 and reports to AIManager.
constexpr uint8_t kEndPhase = 17;

// The handler of a phase: the number of entries of {1, 2, 12, 15, 16, 17} not above it.
int handlerOf(uint8_t phase)
{
    // Phase 0 gives handler 0, 11 gives 2, 13 gives 3 and 17 gives 6, which think() sends to its
    // default case.
    static constexpr uint8_t kStarts[] = {1, 2, 12, 15, 16, 17};
    int handler = 0;
    for (uint8_t start : kStarts)
        if (start <= phase)
            ++handler;
    return handler;
}

}  // namespace

void AIPlayer::think()
{
    if (!services_.players.isAlive(this)) {
        // endTurn does nothing outside the last phase, so a dead player is put there first.
        phase_ = kEndPhase;
        endTurn();
    }
    switch (handlerOf(phase_)) {
    case 0:
        startTurn();
        break;
    case 1:
        if (phase_ == 1) {
            summonArmies();
            advancePhase();
        }
        break;
    case 2:
        runPhases2To11();
        break;
    case 3:
        // Serves phases 12 to 14, so a pending order set at 13 also comes back here.
        manageArmyGroups();
        break;
    case 4:
        conductDiplomacy();
        break;
    case 5:
        if (phase_ == 16) {
            cityAIManager_.runAll();
            advancePhase();
        }
        break;
    default:
        endTurn();
        break;
    }
}

// Goes from 12 straight to 14, and leaves 13 and 17 as they are: whoever handles 13 must set the
// next phase itself, and 17 is left through endTurn.
void AIPlayer::advancePhase()
{
    if (phase_ <= 11)
        ++phase_;
    else if (phase_ == 12)
        phase_ = 14;
    else if (phase_ >= 14 && phase_ <= 16)
        ++phase_;
}

void AIPlayer::runPhases2To11()
{
    switch (phase_) {
    case 2:
        resetTurnLists();
        break;
    case 3:
        updateBookkeeping();
        proposals_.clear();
        break;
    case 4: planArmyTargets(); break;
    case 5: planCityTargets(); break;
    case 6: planDefence(); break;
    case 8: collectCandidates(); break;
    case 9: commitOpenTargets(); break;
    case 10: assignArmiesByScore(); break;
    // Phases 7 and 11 have no work here and just pass on to the next one.
    default: break;
    }
    advancePhase();
}

void AIPlayer::startTurn()
{
    // The guard keeps a second call in the same turn from wiping the joint attacks and targets.
    if (phase_ != 0)
        return;
    turnActive_ = 1;
    cityAIManager_.updateBarracksFlag();
    jointAttacks_.clear();
    resetTargets();
    advancePhase();
}

void AIPlayer::endTurn()
{
    if (phase_ != kEndPhase)
        return;
    phase_ = 0;
    turnActive_ = 0;
    for (uint8_t& cooldown : warCooldown_)
        if (cooldown)
            --cooldown;
    const uint16_t turn = turnCount();
    for (uint16_t& offer : peaceOfferTurn_)
        if (uint16_t(turn - offer) == TuningParams::current().DIP_HUMAN_PEACE_STATE_TIME_LIMIT)
            offer = 0;
    pendingOrderArmy_ = nullptr;
    pendingOrderHex_ = 0xFFFF;
    // These three calls empty the registries of all players, not just this one, so no target
    // pointer may be used past this point.
    deleteAllArmyTargets();
    deleteAllCityTargets();
    deleteAllDefendPointTargets();
    clearTurnLists();
    for (Army* army : armies())
        army->leaveGroup();
    // Comes last, when the phase, the targets and the groups are already back in their resting
    // state.
    AIManager::instance()->endTurnFor(this);
}

// Holds a single order: a second call replaces the first. AITarget::orderToward uses it for what
// must follow a move, and setting phase 13 sends the next think() to manageArmyGroups.
void AIPlayer::queuePendingOrder(Army* army, uint16_t hex)
{
    pendingOrderArmy_ = army;
    pendingOrderHex_ = hex;
    phase_ = 13;
}

// --- Bookkeeping and rank.

bool AIPlayer::considers(const Player& player) const
{
    // False just for another computer player in a cooperative game; the player itself and humans
    // count.
    return !(services_.settings.isCooperative() && player.id() != id() &&
             services_.players.isAIId(player.id()));
}

// Gathers everything the result depends on into one list of numbers and compares it with the list
// of the last run. If they match, neighbours_ and aggression_ stay as they are, which makes
// repeated calls cheap.
void AIPlayer::updateBookkeeping()
{
    const PlayersManager& players = services_.players;
    const AIManager* manager = AIManager::instance();
    const TuningParams& tuning = TuningParams::current();
    // Asked again within one step (peace answers and willingness), the same inputs give the same
    // result: kept until a relation, a strength, a city or a life changes.
    std::vector<float> inputs;
    // Four values for this player and the game, then seven for each player: six players make 46. A
    // new input must be counted here and pushed below, or a change in it goes unnoticed.
    inputs.reserve(size_t(players.playerCount()) * 7 + 4);
    // The network reads the difficulty as the number it is stored as.
    inputs.push_back(float(int(services_.settings.difficultyLevel())));
    inputs.push_back(services_.settings.isCooperative() ? 1.0f : 0.0f);
    inputs.push_back(totalArmyStrength());
    inputs.push_back(float(cities().size()));
    for (uint8_t p = 0; p < players.playerCount(); ++p) {
        const Player* other = players.playerById(GameData::PlayerId(p));
        inputs.push_back(players.isAlive(other) ? 1.0f : 0.0f);
        inputs.push_back(players.isHumanId(p) ? 1.0f : 0.0f);
        inputs.push_back(manager->storedAttitude(id(), p));
        inputs.push_back(float(manager->relation(id(), p)));
        inputs.push_back(other ? other->totalArmyStrength() : 0.0f);
        inputs.push_back(other ? float(other->cities().size()) : 0.0f);
        inputs.push_back(manager->proximity(id(), p));
    }
    const unsigned step = manager->aiSteps();
    // A list never filled is empty, while a real one has at least four values, so the first call
    // always computes.
    if (step == bookkeepingStep_ && hexMap_ == bookkeepingMap_ && !bookkeepingInputs_.empty() &&
        std::equal(inputs.begin(), inputs.end(), bookkeepingInputs_.begin(), bookkeepingInputs_.end(),
                   [](float a, float b) { return a == b || (a != a && b != b); }))
        return;
    bookkeepingStep_ = step;
    bookkeepingMap_ = hexMap_;
    bookkeepingInputs_ = std::move(inputs);
    neighbours_ = hexMap_ ? neighbourPlayers(*hexMap_) : std::vector<Player*>{};
    // The player itself, the dead and those not considered keep 0.
    aggression_.assign(players.playerCount(), 0.0f);
    for (uint8_t p = 0; p < players.playerCount(); ++p) {
        const Player* other = players.playerById(GameData::PlayerId(p));
        if (p == id() || !players.isAlive(other) || !considers(*other))
            continue;
        const float h = manager->hostility(id(), p);
        float value = h * strengthAdvantage(*this, *other);
        // A flat bonus on top of the product: hostility 0.5 and advantage 0.6 give 0.3, and a
        // human gets the bias added to that.
        if (players.isHumanId(p))
            value += services_.settings.difficultyLevel() == Difficulty::Hard ? tuning.humanBias : tuning.humanBiasLow;
        aggression_[p] = value;
    }
}

bool AIPlayer::isNeighbour(uint8_t playerId) const
{
    return std::any_of(neighbours_.begin(), neighbours_.end(), [playerId](const Player* p) { return p->id() == playerId; });
}

bool AIPlayer::atPeaceWithNeighbours() const
{
    const AIManager* manager = AIManager::instance();
    // True as well when there are no neighbours, for instance without a map.
    return std::none_of(neighbours_.begin(), neighbours_.end(),
                        [&](const Player* p) { return manager->atWar(id(), p->id()); });
}

float AIPlayer::peaceWillingness(uint8_t playerId)
{
    updateBookkeeping();
    const Player* other = services_.players.playerById(GameData::PlayerId(playerId));
    const float s = other ? strengthAdvantage(*this, *other) : 0.0f;
    const float h = AIManager::instance()->hostility(playerId, id());
    // Blends two views: how far this player is from having the advantage, and the other's
    // hostility towards it. With s = 0.6, h = 0.8 and a blend of 0.5, yielding is 0.4, the gap 0.4
    // and the result 0.6. A blend of 0 gives yielding alone, 1 gives h.
    const float yielding = 1.0f - s;
    const float gap = h - yielding;
    const float blended = gap * TuningParams::current().peaceBlend;
    return yielding + blended;
}

bool AIPlayer::leadsComputerPlayers(const Player* excluded) const
{
    if (excluded == this)
        return false;
    const size_t mine = cities().size();
    for (const AIPlayer* other : services_.players.aiPlayers()) {
        if (other == this || other == excluded)
            continue;
        const size_t theirs = other->cities().size();
        // Equal city counts go to the lower id, so two players can't both lead: with four cities
        // each, player 2 leads and player 5 doesn't.
        if (theirs > mine || (theirs == mine && other->id() < id()))
            return false;
    }
    return true;
}

bool AIPlayer::isStrongCityAI() const
{
    return leadsComputerPlayers(nullptr) &&
           services_.players.livingAICount() >=
               TuningParams::current().AS_STRONG_CITY_AI_SUMMONING_APPREHENSION_TOTAL_AI_COUNT;
}

// --- Diplomacy.

void AIPlayer::conductDiplomacy()
{
    if (phase_ != 15)
        return;
    PlayersManager& players = services_.players;
    AIManager* manager = AIManager::instance();
    const uint16_t turn = turnCount();
    const Difficulty difficulty = services_.settings.difficultyLevel();
    if (services_.settings.isCooperative()) {
        // Each way out past the guard must advance the phase, or think() would run diplomacy
        // again.
        advancePhase();
        return;
    }
    if (atPeaceWithNeighbours()) {
        // The chance is in percent and rolled for each suitable human neighbour: 10 wins on the
        // rolls 0 to 9.
        const uint32_t chance = difficulty == Difficulty::Easy ? 10 : difficulty == Difficulty::Normal ? 15 : 20;
        // A copy, because updateBookkeeping replaces neighbours_ and may be reached while the loop
        // runs.
        for (Player* neighbour : std::vector<Player*>(neighbours_)) {
            if (!players.isHumanId(neighbour->id()) || !players.isAlive(neighbour) || !isWarCandidate(*this, *neighbour))
                continue;
            if (Kestra::GameRandom::next() % 100 < chance && mayAttackPlayer(*this, turn, neighbour->id())) {
                manager->declareWar(id(), neighbour->id(), true);
                clearPeaceOffer(neighbour->id());
                // One war at most comes from these rolls.
                break;
            }
        }
    }
    // A war chosen on a human is the turn's diplomacy: no offers, tributes or peace besides.
    uint8_t target = PlayersManager::kNone;
    // When the chosen target is a computer player, no war is declared here and the step goes on to
    // offers and tributes.
    if (chooseWarTarget(*this, turn, target) && players.isHumanId(target)) {
        manager->declareWar(id(), target, true);
        clearPeaceOffer(target);
        advancePhase();
        return;
    }
    readyPeaceOffers();
    offerTributes();
    for (uint8_t p = 0; p < players.playerCount(); ++p) {
        if (p == id() || !players.isAliveById(p) || !manager->atWar(id(), p))
            continue;
        if (players.isAIId(p)) {
            // Computer players settle at once, while a human gets a message after a delay.
            if (acceptsPeace(*this, p, false))
                manager->proposePeace(id(), p);
        } else if (hasPeaceOffer(p)) {
            // The offer table is indexed by human number, not by player id, hence the conversion.
            const uint16_t entry = peaceOfferTurn(players.humanIndexOfId(p));
            // Exact equality sends the message on one turn only: an offer readied on turn 20 with
            // an offset of 2 goes out on turn 22.
            if (uint16_t(turn - entry) == TuningParams::current().DIP_HUMAN_PEACE_OFFER_OFFSET)
                manager->sendDiplomaticMessage(id(), p);
        }
    }
    advancePhase();
}

void AIPlayer::readyPeaceOffers()
{
    const PlayersManager& players = services_.players;
    const AIManager* manager = AIManager::instance();
    for (const Player* human : std::vector<Player*>(players.humanPlayers())) {
        const uint8_t h = human->id();
        // An offer already pending is left alone, since setting its turn again would restart the
        // delay.
        if (manager->atWar(id(), h) && cooldownOver(h) && !hasPeaceOffer(h) && acceptsPeace(*this, h, false))
            setPeaceOfferTurn(h, turnCount());
    }
}

void AIPlayer::offerTributes()
{
    PlayersManager& players = services_.players;
    AIManager* manager = AIManager::instance();
    const TuningParams& tuning = TuningParams::current();
    std::vector<uint8_t> order(players.playerCount());
    // Starts from the ids in order; the shuffle then swaps each entry with one at or before it, so
    // no player is favoured by a low id.
    for (uint8_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The uniform shuffle draws from the second stream, so the game's own draws stay as they are.
    for (size_t i = 1; i < order.size(); ++i)
        std::swap(order[i], order[ShuffleRandom::shared().next() % uint32_t(i + 1)]);
    for (uint8_t p : order) {
        if (p == id() || !players.isAliveById(p) || !shouldPayTribute(*this, p, warCooldown(p), turnCount()))
            continue;
        const float goal = manager->attitude(id(), p) + tuning.tributeAttitudeGoal;
        // Read anew for each payee, so the share is taken from the gold held at that moment.
        const uint32_t cap = uint32_t(gold()) * tuning.DIP_MAX_GOLD_PERCENTEGE_FOR_TRIBUTE_PER_PLAYER / 100;
        const uint16_t need = manager->tributeForAttitude(id(), p, goal);
        // Must come before the subtraction below, which is unsigned and would wrap to a huge
        // range.
        if (cap < need)
            continue;
        // With 500 gold, a share of 20 percent and a need of 40, the cap is 100 and the amount is
        // 40 plus 0 to 60.
        const uint32_t amount = need + Kestra::GameRandom::next() % (cap - need + 1);
        const Player* payee = players.playerById(GameData::PlayerId(p));
        WorldReport::deal({WorldReport::Deal::ComputerTribute, payee->tribeKey(), nullptr, 0, 0, int(amount)});
        // Clamped to the largest signed 16-bit value, as the cast would turn a greater amount
        // negative.
        services_.cities.addGold(payee->tribeKey(), int16_t(std::min<uint32_t>(amount, 32767)), false);
        // The payee comes first here, while the notice below names the payer first.
        manager->payTribute(p, id(), amount);
        if (players.isHumanId(p))
            manager->showTributeNotice(uint16_t(amount), id(), p);
    }
}
