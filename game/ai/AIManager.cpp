// The relation tables between nations and their events, the save record, and stepping.
#include "game/ai/AIManager.h"

#include "engine/core/GameRandom.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/DiplomacyTests.h"
#include "game/ai/ScenarioAIScript.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TuningParams.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/PlayersManager.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Changes the attitude and the war or peace state between pairs of players, and answers the events
// that move them: war declarations, peace offers, attacks, caught spies, tribute and trespass. The
// tables themselves belong to the players manager, and the methods here read and write them pair
// by pair. Messages to a human go to the card sink when one is set, otherwise to the shared
// dialog. A new game gets its attitudes from randomizeRelations or initRelations, while a save
// restores them through read, which also marks the scenario set-up as done. Computer players think
// only while the world is flagged idle, a state that markReady brings about.
size_t pairCount(uint8_t players) { return players < 2 ? 0 : size_t(players) * (players - 1) / 2; }

constexpr size_t kMessageSize = 256;

}  // namespace

// script_ is built from services_, so services_ must stay declared before it in the class: members
// are built in declaration order, whatever the order written here.
AIManager::AIManager() : services_(AIServices::fromSingletons()), script_(services_, *this) { observeWorld(); }

// Never returns null: an unknown player or a missing name reads as an empty text, so the result
// can go straight into a message format.
const wchar_t* AIManager::nationOf(uint8_t id) const
{
    const Player* player = services_.players.playerById(GameData::PlayerId(id));
    const wchar_t* name = player ? services_.texts.nationName(uint8_t(player->tribeKey())) : nullptr;
    return name ? name : L"";
}

// A hot-seat game with one living human left counts as single-player here, so the wording of the
// messages changes once the other humans are gone.
bool AIManager::hotSeatWithHumans() const
{
    return services_.settings.isHotSeat() && services_.players.livingHumanCount() > 1;
}

AIManager::~AIManager() { clear(); }

// The tables live in the players manager, so even const methods here get a reference through which
// they can be changed.
Diplomacy& AIManager::relations() const { return services_.players.diplomacy(); }

// Counts living computer players only; a war with a human does not add to the result.
int AIManager::warCount(uint8_t a) const
{
    const PlayersManager& players = services_.players;
    int count = 0;
    for (const AIPlayer* ai : players.aiPlayers())
        if (ai->id() != a && players.isAlive(ai) && atWar(a, ai->id()))
            ++count;
    return count;
}

void AIManager::showMessage(const std::wstring& text, int mode, AICardSink::Callback ok)
{
    // With a sink set the dialog is never touched, and the sink takes over both the text and the
    // callback.
    if (cardSink_) {
        cardSink_->showCard(text, mode, std::move(ok));
        return;
    }
    // A card with an answer belongs to the manager.
    const void* owner = ok ? this : nullptr;
    // The owner is worked out beforehand because the fields are filled in order and ok is moved
    // from here; testing ok after the move would not tell whether there was a callback.
    RUSureDialog::instance()->showCard({.text = text,
                                        .buttons = mode ? RUSureDialogRequest::OkAndCancel : RUSureDialogRequest::OkOnly,
                                        .onOk = std::move(ok),
                                        .owner = owner});
}

// The paired text takes the computer's nation and then the human's; the plain one takes only the
// computer's, as a lone human knows who is addressed.
std::wstring AIManager::nationMessage(TextId::Message id, TextId::Message pairedId, uint8_t computer, uint8_t human) const
{
    wchar_t buffer[kMessageSize] = {};
    const TextsManager& texts = services_.texts;
    if (hotSeatWithHumans())
        texts.formatMessage(buffer, kMessageSize, pairedId, nationOf(computer), nationOf(human));
    else
        texts.formatMessage(buffer, kMessageSize, id, nationOf(computer));
    return buffer;
}

void AIManager::declareWar(uint8_t a, uint8_t b, bool notify)
{
    PlayersManager& players = services_.players;
    // Stopping when the two are already at war keeps a repeated call from lowering the attitude a
    // second time or restarting the cooldowns.
    if (!isPair(a, b) || !players.isAliveById(a) || !players.isAliveById(b) || atWar(a, b))
        return;
    setRelation(a, b, Diplomacy::Relation::War);
    // The attitude is moved to a 0 to 200 scale, and there e becomes 0.62e - (0.038e)². A stored 0
    // gives e = 100, then 62 - 14.44 = 47.56, so the change is -52.44. A stored 100 gives 124 -
    // 57.76 = 66.24, a change of -133.76. At -100 nothing changes, and no value in the range is
    // raised.
    const float e = std::clamp(storedAttitude(a, b) + 100.0f, 0.0f, 200.0f);
    const float g = e * 0.038f;
    const float g2 = g * g;
    const float pulled = e * 0.62f;
    const float h = std::clamp(pulled - g2, 0.0f, 200.0f);
    changeAttitude(a, b, h - e);
    if (AIPlayer* ai = players.aiPlayerById(a))
        ai->startWarCooldown(b);
    if (AIPlayer* ai = players.aiPlayerById(b))
        ai->startWarCooldown(a);
    const bool aComputer = players.isAIId(a), bComputer = players.isAIId(b);
    // The notice appears only when exactly one side is a computer; wars between two computers or
    // two humans pass without one.
    if (notify && aComputer != bComputer)
        showMessage(warNotice(a, b), 0, nullptr);
}

std::wstring AIManager::warNotice(uint8_t declarer, uint8_t other) const
{
    // With two humans at the seat the notice names both nations, the declaring one first. A lone
    // human is told by the computer that declared, or reads back the war it declared itself.
    if (hotSeatWithHumans() || services_.players.isAIId(declarer))
        return nationMessage(TextId::Message::WarDeclaredOnYou, TextId::Message::NationDeclaredWarOn, declarer, other);
    wchar_t buffer[kMessageSize] = {};
    services_.texts.formatMessage(buffer, kMessageSize, TextId::Message::WarDeclaredByYou, nationOf(other));
    return buffer;
}

void AIManager::makePeace(uint8_t a, uint8_t b)
{
    if (!atWar(a, b))
        return;
    setRelation(a, b, Diplomacy::Relation::Peace);
    // Maps the range -100 to 100 linearly onto -threshold to 100, so the worst attitude rises to
    // -threshold and a perfect one stays as it is. With a threshold of 30, a stored -60 becomes 40
    // * 130 / 200 - 30 = -4.
    const float threshold = TuningParams::current().stanceThreshold;
    const float stored = storedAttitude(a, b);
    const float shifted = stored + 100.0f;
    const float scaled = shifted * (threshold + 100.0f);
    const float x = scaled / 200.0f;
    const float target = x - threshold;
    changeAttitude(a, b, target - stored);
}

// Only a computer player can be the target, since the answer comes from its AIPlayer. An accepted
// offer makes peace at once, and a refused one goes through onPeaceRefused.
bool AIManager::proposePeace(uint8_t proposer, uint8_t target, PeaceAnswer* why)
{
    PlayersManager& players = services_.players;
    AIPlayer* ai = players.aiPlayerById(target);
    // Set before the checks, so a caller that asked for the reason gets Gone when either side is
    // dead, the pair is invalid or the target is no computer.
    if (why)
        *why = PeaceAnswer::Gone;
    if (!ai || !isPair(proposer, target) || !players.isAliveById(proposer) || !players.isAliveById(target))
        return false;
    const PeaceAnswer answer = answerPeaceProposal(*ai, proposer);
    if (why)
        *why = answer;
    const bool accepted = answer == PeaceAnswer::Accepted;
    if (accepted)
        makePeace(proposer, target);
    else
        onPeaceRefused(proposer, target);
    return accepted;
}

void AIManager::onPeaceRefused(uint8_t a, uint8_t b)
{
    if (!isPair(a, b))
        return;
    const uint8_t hi = std::max(a, b), lo = std::min(a, b);
    changeAttitude(hi, lo, TuningParams::current().peaceRefusalPenalty);
    if (AIPlayer* ai = services_.players.aiPlayerById(lo))
        ai->startWarCooldown(hi);
}

void AIManager::sendDiplomaticMessage(uint8_t c, uint8_t h)
{
    const PlayersManager& players = services_.players;
    // The two ids may come in either order; the text needs the computer first, while the pending
    // pair keeps the order given.
    const uint8_t computer = players.isAIId(c) ? c : h, human = computer == c ? h : c;
    const std::wstring text = nationMessage(TextId::Message::PeaceOffered, TextId::Message::NationOffersPeaceTo, computer, human);
    // Stored before the card is shown, so a sink that answers at once already finds the pair. Only
    // one offer is remembered, and a new one overwrites it.
    pendingOffer_[0] = c;
    pendingOffer_[1] = h;
    showMessage(text, 1, [this] { acceptPendingPeace(); });
}

// Goes through makePeace, which does nothing if the war has ended while the card was open.
// Clearing the pair afterwards makes a second call harmless.
void AIManager::acceptPendingPeace()
{
    if (pendingOffer_[0] != kNone && pendingOffer_[1] != kNone)
        makePeace(pendingOffer_[0], pendingOffer_[1]);
    pendingOffer_[0] = pendingOffer_[1] = kNone;
}

void AIManager::onAttack(uint8_t attacker, uint8_t defender, bool notify)
{
    PlayersManager& players = services_.players;
    if (!isPair(attacker, defender) || !players.isAliveById(attacker) || !players.isAliveById(defender))
        return;
    // Open peace offers are dropped on both sides, whether or not the two are already at war.
    if (AIPlayer* ai = players.aiPlayerById(attacker))
        ai->clearPeaceOffer(defender);
    if (AIPlayer* ai = players.aiPlayerById(defender))
        ai->clearPeaceOffer(attacker);
    if (!atWar(attacker, defender))
        declareWar(attacker, defender, notify);
    // Comes on top of the drop made by declareWar, so a first attack costs both and each later
    // attack in the same war only these 2 points.
    changeAttitude(attacker, defender, -2.0f);
}

void AIManager::onSpyCaught(uint8_t spy, uint8_t spied, bool wide)
{
    const bool war = atWar(spy, spied);
    const float delta = war ? (wide ? -6.0f : -2.0f) : (wide ? -15.0f : -10.0f);
    changeAttitude(spy, spied, delta);
}

// The weight is what one gold adds to the squared attitude. From attitude 0, 100 gold gives √500 =
// 22.4 points at weight 5 and √600 = 24.5 on Easy.
float AIManager::tributeWeight() const
{
    switch (services_.settings.difficultyLevel()) {
    case Difficulty::Easy: return 6.0f;
    case Difficulty::Hard: return 4.0f;
    default: return 5.0f;
    }
}

// Gold is added to the square of the attitude with its sign kept, and the root is taken back, so
// each further coin gains less the further the attitude is from zero. At weight 5, attitude 10 and
// 100 gold give √(100 + 500) = 24.5, a gain of 14.5.
float AIManager::attitudeGainForTribute(uint8_t a, uint8_t b, uint32_t gold) const
{
    const float d = attitude(a, b);
    const float w = tributeWeight();
    const float g = float(gold);
    const float wg = w * g;
    const float d2 = d * d;
    if (d >= 0.0f) {
        const float sum = d2 + wg;
        return std::sqrt(sum) - d;
    }
    // The gold that would lift a negative attitude exactly to zero. At weight 5 and attitude -10
    // it is 20, so 100 gold crosses zero and reaches √(500 - 100) = 20, a gain of 30.
    const float ratio = d2 / w;
    if (ratio < g) {
        const float rest = wg - d2;
        return std::sqrt(rest) - d;
    }
    // The gold does not take the attitude past zero. At weight 5, attitude -30 and 100 gold leave
    // √(900 - 500) = 20, so the attitude becomes -20, a gain of 10.
    const float rest = d2 - wg;
    const float root = std::sqrt(rest);
    return -d - root;
}

// Inverts attitudeGainForTribute by estimating a starting amount and then trying one gold more at
// a time. Comparing whole points keeps fractions from asking for extra gold. From 0 to a wanted 20
// at weight 5, 79 gold reaches 19.87 and fails, and 80 reaches 20 and is returned.
uint16_t AIManager::tributeForAttitude(uint8_t a, uint8_t b, float wanted) const
{
    const float c = attitude(a, b);
    const float c2 = c * c, w2 = wanted * wanted;
    float delta;
    if (c >= 0.0f)
        delta = w2 - c2;
    else if (wanted > 0.0f)
        delta = w2 + c2;
    else
        delta = c2 - w2;
    // The search never goes below the estimate, so a larger divisor starts lower and takes more
    // steps, while one smaller than the tribute weight can start above the least sufficient
    // amount. The floor of 1 prevents a division by zero.
    const float divisor = std::max(TuningParams::current().tributeEstimateDivisor, 1.0f);
    const float estimate = std::floor(delta / divisor) - 1.0f;
    // True only for NaN, which must not reach the conversion to long below, where the result would
    // be undefined.
    if (!(wanted == wanted))
        return 65535;
    const long goal = long(std::floor(wanted));
    long gold = estimate > 0.0f ? long(std::min(estimate, 65535.0f)) : 0;
    for (; gold < 65535; ++gold) {
        const float reached = c + attitudeGainForTribute(a, b, uint32_t(gold));
        if (long(std::floor(reached)) >= goal)
            return uint16_t(gold);
    }
    // The largest amount the return type holds also stands for a goal that no smaller sum reaches.
    return 65535;
}

void AIManager::payTribute(uint8_t a, uint8_t b, uint32_t gold)
{
    changeAttitude(a, b, attitudeGainForTribute(a, b, gold));
}

void AIManager::showTributeNotice(uint16_t gold, uint8_t payer, uint8_t receiver)
{
    wchar_t buffer[kMessageSize] = {};
    const TextsManager& texts = services_.texts;
    // The two texts take their values in different orders: receiver, gold, payer against gold,
    // payer.
    if (hotSeatWithHumans())
        texts.formatMessage(buffer, kMessageSize, TextId::Message::NationReceivesTribute, nationOf(receiver), int(gold),
                             nationOf(payer));
    else
        texts.formatMessage(buffer, kMessageSize, TextId::Message::TributeReceived, int(gold), nationOf(payer));
    showMessage(buffer, 0, nullptr);
}

uint8_t AIManager::ownerIdOf(const Army& army) const { return services_.players.idOfKey(army.owner()); }

// Splits the path into runs of neighbouring steps inside one foreign territory and charges each
// run once, by how far it went towards the city. Leaving a territory and coming back starts a new
// run with its own charge.
void AIManager::applyTrespass(const Army& army, const std::vector<uint16_t>& path)
{
    const CitiesManager& cities = services_.cities;
    const HexMap* map = hexMap_ ? hexMap_ : cities.hexMap();
    if (!map)
        return;
    const uint8_t mover = ownerIdOf(army);
    // The territory city of a hex that belongs to a player other than the mover; null otherwise.
    auto foreignCity = [&](const HexNode* node) -> const City* {
        if (!node || node->territory() == HexNode::kNoTerritory)
            return nullptr;
        const City* city = cities.cityAt(node->territory());
        if (!city || city->ownerIndex() == PlayersManager::kNone || city->ownerIndex() == mover)
            return nullptr;
        return city;
    };
    size_t i = 0;
    while (i < path.size()) {
        const HexNode* node = map->nodeAtPos(path[i]);
        const City* city = foreignCity(node);
        // Also covers a position with no hex, so node is known to be valid below.
        if (!city) {
            ++i;
            continue;
        }
        const uint8_t territory = node->territory();
        const uint8_t entry = node->cityDistance(*city);
        uint8_t closest = entry;
        size_t j = i + 1;
        for (; j < path.size(); ++j) {
            const HexNode* next = map->nodeAtPos(path[j]);
            if (!next || next->territory() != territory)
                break;
            closest = std::min(closest, next->cityDistance(*city));
        }
        // Counts the entry hex as 1. City distances of 3, 2, 1, 2 give 3 - 1 + 1 = 3, which costs
        // 6 points with a hostile owner and 3 with a neutral one. The closest distance never
        // exceeds the entry distance, so the subtraction cannot go below zero.
        const uint8_t depth = uint8_t(entry - closest + 1);
        const uint8_t owner = city->ownerIndex();
        const uint8_t kind = stance(mover, owner);
        const int factor = kind == kHostile ? 2 : kind == kNeutral ? 1 : 0;
        if (factor)
            changeAttitude(mover, owner, -float(depth * factor));
        // Continues with the hex that ended the run, which may itself lie in another foreign
        // territory.
        i = j;
    }
}

void AIManager::randomizeRelations()
{
    PlayersManager& players = services_.players;
    const TuningParams& tuning = TuningParams::current();
    const HexMap* map = hexMap_ ? hexMap_ : services_.cities.hexMap();
    // The starting value for every pair; those with a human in them are overwritten below, so it
    // remains for pairs of computers.
    relations().fillAttitudes(40.0f);
    const int rival = tuning.dislikeThreshold + tuning.rivalAttitudeOffset;
    // Both spreads are held to at least 1 because they are used as divisors of the random draw.
    const uint32_t rivalSpread = uint32_t(std::max(1, tuning.initialAttitudeSpread - rival));
    const uint32_t openSpread = uint32_t(std::max(1, tuning.initialAttitudeSpread - tuning.initialAttitudeFloor));
    const uint8_t count = players.playerCount();
    for (const Player* human : std::vector<Player*>(players.humanPlayers())) {
        const uint8_t h = human->id();
        // Half of the computers, rounded up, are to dislike this human: 5 computers give 3.
        size_t quota = (players.aiPlayers().size() + 1) / 2;
        std::vector<bool> marked(count, false);
        // Zero marks a pair as not drawn yet, which the last loop tests for. Pairs of two humans
        // are not drawn there and keep the zero.
        for (uint8_t k = 0; k < count; ++k)
            if (k != h)
                setAttitude(k, h, 0.0f);
        std::vector<Player*> neighbours = map ? human->neighbourPlayers(*map) : std::vector<Player*>{};
        // Neighbours with the most cities come first, so they use up the quota before smaller
        // ones. The stable sort keeps the given order between equals.
        std::stable_sort(neighbours.begin(), neighbours.end(),
                         [](const Player* x, const Player* y) { return x->cities().size() > y->cities().size(); });
        for (const Player* neighbour : neighbours) {
            if (quota == 0)
                break;
            if (!players.isAIId(neighbour->id()))
                continue;
            marked[neighbour->id()] = true;
            --quota;
            // With a rival value of 40 and a spread of 20, the attitude falls between -40 and -59.
            const uint32_t r = Kestra::GameRandom::next() % rivalSpread;
            setAttitude(neighbour->id(), h, float(-rival - int(r)));
        }
        // Fills the rest of the quota with computers drawn at random, repeating the draw for
        // humans and for players already marked. It can end because the quota is never larger than
        // the number of computers.
        while (quota > 0) {
            const uint8_t k = uint8_t(Kestra::GameRandom::next() % uint16_t(count));
            if (!marked[k] && players.isAIId(k)) {
                marked[k] = true;
                --quota;
            }
        }
        for (uint8_t p = 0; p < count; ++p) {
            if (!players.isAliveById(p) || !players.isAIId(p) || attitude(p, h) != 0.0f)
                continue;
            const uint32_t r = Kestra::GameRandom::next() % openSpread;
            const int value = tuning.initialAttitudeFloor + int(r);
            // Marked computers get the drawn amount as dislike and the others as liking.
            // Neighbours that already got their rival value are no longer at zero and were skipped
            // above.
            setAttitude(p, h, float(marked[p] ? -value : value));
        }
    }
    // Runs last, so the draws above cannot overwrite what the script sets.
    script_.scriptRelations();
}

void AIManager::initRelations()
{
    ++relationInits_;
    PlayersManager& players = services_.players;
    // The tables must match the current player count before they are filled.
    if (relations().tablePlayers() != players.playerCount())
        resetRelationTables();
    relations().fillAttitudes(0.0f);
    for (const Player* human : std::vector<Player*>(players.humanPlayers()))
        for (const AIPlayer* computer : std::vector<AIPlayer*>(players.aiPlayers()))
            if (players.isAlive(human) && players.isAlive(computer))
                declareWar(human->id(), computer->id(), false);
    // Has to follow the declarations, because declareWar lowers the attitude itself. Living
    // computers end at -100 towards each living human and living humans at 100 towards each other.
    for (const Player* human : std::vector<Player*>(players.humanPlayers())) {
        if (!players.isAlive(human))
            continue;
        for (uint8_t p = 0; p < players.playerCount(); ++p)
            if (p != human->id() && players.isAliveById(p))
                setAttitude(p, human->id(), players.isAIId(p) ? -100.0f : 100.0f);
    }
}

// --- Save record.

float AIManager::sanitizeAttitude(float value)
{
    // Tested first because clamp would hand a NaN back unchanged; infinities are brought to the
    // nearer limit.
    if (std::isnan(value))
        return 0.0f;
    return std::clamp(value, -100.0f, 100.0f);
}

bool AIManager::decode(const uint8_t* bytes, size_t size, uint8_t playerCount, Record& record)
{
    if (playerCount > PlayersManager::kMaxPlayers)
        return false;
    // Both lists get one entry per unordered pair before reading, so 4 players give 6 entries. The
    // limit above is checked first, so an excessive count never sizes them.
    record.attitudes.assign(pairCount(playerCount), 0.0f);
    record.states.assign(pairCount(playerCount), 0);
    return BitRecord::read(bytes, size, kRecordSize, record);
}

std::vector<uint8_t> AIManager::encode(const Record& record)
{
    return BitRecord::write(record, kRecordSize);
}

bool AIManager::isValid(const Record& record)
{
    return BitRecord::fault(record).empty();
}

// Writes the pairs as (1,0), (2,0), (2,1), (3,0) and so on. This order is part of the save format
// and must not change.
std::vector<uint8_t> AIManager::record() const
{
    const uint8_t players = services_.players.playerCount();
    Record record;
    for (uint8_t i = 1; i < players; ++i)
        for (uint8_t k = 0; k < i; ++k) {
            record.attitudes.push_back(storedAttitude(i, k));
            record.states.push_back(uint8_t(relation(i, k)));
        }
    return encode(record);
}

bool AIManager::read(std::vector<uint8_t> buffer)
{
    Record record;
    // The record is decoded for the current player count, so the players must be in place before
    // this is called.
    uint8_t players = services_.players.playerCount();
    if (!decode(buffer.data(), buffer.size(), players, record))
        return false;
    // Reached only after a successful decode, so a failed read leaves the relations and this flag
    // as they were. Setting it keeps runScenarioSetup from placing the scenario's armies again in
    // a loaded game.
    setupDone_ = true;
    std::vector<float> attitudes(record.attitudes.size());
    std::transform(record.attitudes.begin(), record.attitudes.end(), attitudes.begin(), sanitizeAttitude);
    relations().restore(players, std::move(attitudes), record.states);
    return true;
}

// --- Scenario set-up.

void AIManager::runScenarioSetup()
{
    if (setupDone_)
        return;
    for (AIPlayer* computer : std::vector<AIPlayer*>(services_.players.aiPlayers()))
        computer->cityAI().prepare([this](CityBuildPlanner& planner) { script_.preparePlanner(planner); });
    // Set before the placing, so a call that came back here during it would return at once.
    setupDone_ = true;
    script_.placeScriptedArmies(hexMap_);
    script_.placeScenarioUnits(hexMap_);
}

// --- Stepping.

void AIManager::markReady(uint8_t bit)
{
    readyMask_ = uint8_t(readyMask_ | bit);
    // Needs bit 4 together with a lower bit, or any higher bit: 1 and 2 make 3 and wait, 4 alone
    // waits, 4 and 1 make 5 and set the world idle.
    if (readyMask_ > 4)
        setWorldIdle(true);
}

void AIManager::setWorldIdle(bool idle)
{
    worldIdle_ = idle;
    // Empties the mask so that the next round has to gather its bits anew.
    if (idle)
        readyMask_ = 0;
}

void AIManager::stepAI(AIPlayer* ai)
{
    // A step asked for while the world is busy is dropped, not queued, and is not counted.
    if (!ai || !worldIdle_)
        return;
    ++aiSteps_;
    ai->think();
}

// The player is ignored: the sink is only told that a computer's turn ended, and without a sink
// nothing happens.
void AIManager::endTurnFor(AIPlayer*)
{
    if (turnSink_)
        turnSink_->endAITurn();
}
