// What each objective says, and how each is judged at the close of a year.
#include "game/world/CampaignObjectivesProcessor.h"

#include "engine/text/WideString.h"
#include "game/framework/TextsManager.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CampaignRules.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"

#include <algorithm>

namespace {

// Words the objectives for the player and judges them at the close of a year. Each describe()
// picks one objective text and hands it the values it needs, looking up city names and city counts
// in the registries passed in. Each visit of the processor leaves its verdict in result_,
// overwriting the one before, so a caller must read result() before the next visit. The verdicts
// rest on two helpers, citiesOf() for counts by tribe and owns() for a single hex. Only the
// continuous control visit changes its objective, by moving the counter.
constexpr size_t kCityNameLength = 80;

// The numbers select the text in formatObjective, so they must stay in step with the objective
// texts. The arguments of each describe() must likewise match the order its text expects.
enum ObjectiveText : uint8_t {
    SurviveText = 0,
    ContinuouslyControlText = 1,
    DefeatTribeText = 2,
    MostControlledText = 3,
    ControlTerritoryText = 4,
    CityTakenText = 5,
    FixedArmyText = 6,
    ConquerAllText = 7,
};

}  // namespace

// Forwards to the virtual overload with the singletons filled in, so both must exist when it is
// called.
void CampaignObjective::describe(wchar_t* buffer, size_t size) const
{
    describe(buffer, size, WorldServices::fromSingletons(), *TextsManager::instance());
}

std::wstring CampaignObjective::cityName(const CitiesManager& cities, uint16_t position)
{
    const City* city = cities.cityAtHex(position, CitiesManager::kAnyOwner);
    if (!city)
        return {};
    // The cut is made after the conversion, so it counts wide characters and not UTF-8 bytes.
    return Kestra::wideFromUtf8(city->name()).substr(0, kCityNameLength);
}

// A position without a city adds an empty name but keeps its separator: three positions with no
// city at the second give "A, , C".
std::wstring CampaignObjective::cityNames(const CitiesManager& cities, const std::vector<uint16_t>& positions)
{
    std::wstring names;
    for (size_t i = 0; i < positions.size(); ++i) {
        if (i > 0)
            names += L", ";
        names += cityName(cities, positions[i]);
    }
    return names;
}

void ConquerAllCitiesAndArmiesObjective::describe(wchar_t* buffer, size_t size, const WorldServices&,
                                                  const TextsManager& texts) const
{
    texts.formatObjective(buffer, size, ConquerAllText);
}

void FixedArmySurviveObjective::describe(wchar_t* buffer, size_t size, const WorldServices&,
                                         const TextsManager& texts) const
{
    texts.formatObjective(buffer, size, FixedArmyText);
}

void SurviveObjective::describe(wchar_t* buffer, size_t size, const WorldServices&, const TextsManager& texts) const
{
    texts.formatObjective(buffer, size, SurviveText, int(year));
}

void MostControlledHexObjective::describe(wchar_t* buffer, size_t size, const WorldServices& world,
                                          const TextsManager& texts) const
{
    const PlayersManager& players = world.players;
    const Player* human = players.humanAt(0);
    // Without a first human the count is 0 and the sentence is still written.
    const size_t own = human ? CampaignObjectivesProcessor::citiesOf(world.cities, human->tribeKey()) : 0;
    // The best count of a single living computer player, not their sum: rivals with 4, 6 and 2
    // cities give 6. It stays 0 when none is alive.
    size_t rival = 0;
    for (const Player* computer : players.computerPlayers())
        if (players.isAlive(computer))
            rival = std::max(rival, CampaignObjectivesProcessor::citiesOf(world.cities, computer->tribeKey()));
    texts.formatObjective(buffer, size, MostControlledText, int(year), int(own), int(rival));
}

void DefeatTribeObjective::describe(wchar_t* buffer, size_t size, const WorldServices&, const TextsManager& texts) const
{
    // The key is narrowed to 8 bits for the lookup, and orEmpty stands between the looked-up name
    // and the formatter.
    texts.formatObjective(buffer, size, DefeatTribeText, orEmpty(texts.nationName(uint8_t(tribeKey))), int(year));
}

void ControlTerritoryObjective::describe(wchar_t* buffer, size_t size, const WorldServices& world,
                                         const TextsManager& texts) const
{
    const std::wstring names = cityNames(world.cities, cities);
    texts.formatObjective(buffer, size, ControlTerritoryText, int(percent), names.c_str());
}

void ContinuouslyControlCitiesObjective::describe(wchar_t* buffer, size_t size, const WorldServices& world,
                                                  const TextsManager& texts) const
{
    const std::wstring names = cityNames(world.cities, cities);
    texts.formatObjective(buffer, size, ContinuouslyControlText, names.c_str(), int(requiredTurns));
}

void CityTakenObjective::describe(wchar_t* buffer, size_t size, const WorldServices& world,
                                  const TextsManager& texts) const
{
    const std::wstring name = cityName(world.cities, position);
    texts.formatObjective(buffer, size, CityTakenText, name.c_str());
}

// Walks the whole city list on each call, whoever owns the cities, so the cost grows with the
// map's cities and not with the tribe's.
size_t CampaignObjectivesProcessor::citiesOf(const CitiesManager& cities, int tribeKey)
{
    const std::vector<City*>& all = cities.allCities();
    return size_t(std::count_if(all.begin(), all.end(), [&](const City* c) { return c->ownerKey() == tribeKey; }));
}

int CampaignObjectivesProcessor::leadingTribe(const CitiesManager& cities)
{
    int leader = 0;
    size_t most = 0;
    // The strict comparison keeps the first key among equals: counts 3, 5, 5 for keys 0, 1, 2 give
    // key 1. Using >= would hand ties to the highest key.
    for (int key = 0; key < GameData::kTribeKeyCount; ++key)
        if (const size_t count = citiesOf(cities, key); count > most) {
            most = count;
            leader = key;
        }
    return leader;
}

// False when no city stands at the position or when there is no player, so the visits that use it
// need no null check of their own.
bool CampaignObjectivesProcessor::owns(uint16_t position) const
{
    const City* city = services_.cities.cityAtHex(position, CitiesManager::kAnyOwner);
    return city && player_ && city->ownerKey() == player_->tribeKey();
}

// Never fails. Any living computer player keeps the game going. After that a co-operative game
// needs at least one living human, any other exactly one, so two surviving hot-seat players play
// on. The objective's tribeKeys are not consulted.
void CampaignObjectivesProcessor::visitConquerAll(ConquerAllCitiesAndArmiesObjective& objective)
{
    const PlayersManager& players = services_.players;
    if (players.livingAICount() > 0)
        result_ = GoOn;
    else if (objective.cooperative)
        result_ = players.livingHumanCount() >= 1 ? Met : GoOn;
    else
        result_ = players.livingHumanCount() == 1 ? Met : GoOn;
}

void CampaignObjectivesProcessor::visitFixedArmySurvive(FixedArmySurviveObjective& objective)
{
    const ArmiesManager& armies = services_.armies;
    const std::vector<Army*>& all = armies.allArmies();
    const bool hasArmy = std::any_of(all.begin(), all.end(), [&](const Army* a) { return a->owner() == objective.tribeKey; });
    // Losing the last army is tested first, so it fails the objective even when no enemy is left.
    if (!hasArmy)
        result_ = Failed;
    else if (std::any_of(all.begin(), all.end(), [&](const Army* a) { return a->owner() != objective.tribeKey; }))
        result_ = GoOn;
    else
        result_ = armies.waitingArmies().empty() ? Met : GoOn;
}

// Only the named year decides, and before it even a player without cities goes on. In that year a
// single city is enough, while a null player fails.
void CampaignObjectivesProcessor::visitSurvive(SurviveObjective& objective)
{
    if (calendar_.currentYear() != objective.year)
        result_ = GoOn;
    else
        result_ = player_ && citiesOf(services_.cities, player_->tribeKey()) > 0 ? Met : Failed;
}

void CampaignObjectivesProcessor::visitMostControlledHex(MostControlledHexObjective& objective)
{
    const uint16_t year = calendar_.currentYear();
    // Tested before the year, so taking the lead wins at once, in the final year too. Ties follow
    // leadingTribe(): a player level with a lower key is not the leader.
    if (player_ && leadingTribe(services_.cities) == player_->tribeKey())
        result_ = Met;
    else if (year == objective.year)
        result_ = Failed;
    else
        result_ = calendar_.isEarlier(year, objective.year) ? GoOn : Met;
}

void CampaignObjectivesProcessor::visitDefeatTribe(DefeatTribeObjective& objective)
{
    const std::vector<Army*>& all = services_.armies.allArmies();
    const bool hasArmy = std::any_of(all.begin(), all.end(), [&](const Army* a) { return a->owner() == objective.tribeKey; });
    // The tribe must have lost both its cities and its armies. This comes before the year test, so
    // a defeat in the last allowed year still counts.
    if (citiesOf(services_.cities, objective.tribeKey) == 0 && !hasArmy)
        result_ = Met;
    else
        result_ = calendar_.currentYear() == objective.year ? Failed : GoOn;
}

void CampaignObjectivesProcessor::visitControlTerritory(ControlTerritoryObjective& objective)
{
    const size_t listed = objective.cities.size();
    const size_t owned = size_t(std::count_if(objective.cities.begin(), objective.cities.end(),
                                              [&](uint16_t position) { return owns(position); }));
    // An objective listing no city holds 0 % of them.
    const size_t percent = listed ? owned * 100 / listed : 0;
    if (percent >= objective.percent)
        result_ = Met;
    else
        result_ = calendar_.currentYear() == calendar_.lastYear() ? Failed : GoOn;
}

void CampaignObjectivesProcessor::visitContinuouslyControlCities(ContinuouslyControlCitiesObjective& objective)
{
    // all_of is true for an empty list, so an objective without cities counts up on every visit.
    const bool all = std::all_of(objective.cities.begin(), objective.cities.end(),
                                 [&](uint16_t position) { return owns(position); });
    // One lost city throws away the whole run. The counter stops at 255 because one more step
    // would wrap its 8 bits to 0; requiredTurns is 8 bits too, so a stopped counter still meets
    // any demand. Each visit counts as a year, so visiting twice in one year would count that year
    // twice.
    if (!all)
        objective.counter = 0;
    else if (objective.counter < 255)
        ++objective.counter;
    // Tested after the step, so the year being judged is included: with 3 required turns, the
    // third visit in a row with all cities held gives Met.
    if (objective.counter >= objective.requiredTurns)
        result_ = Met;
    else
        // Both at 16 bits: a calendar with more than 255 years left is not cut short.
        result_ = calendar_.yearsRemaining() < uint16_t(objective.requiredTurns) ? Failed : GoOn;
}

// Has no deadline and so never fails: the city either belongs to the player now or the game goes
// on.
void CampaignObjectivesProcessor::visitCityTaken(CityTakenObjective& objective)
{
    result_ = owns(objective.position) ? Met : GoOn;
}
