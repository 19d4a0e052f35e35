// The scenario script's tables: scripted armies and changed cities by campaign, fitted to the shipped campaign maps.
#include "game/ai/ScenarioAIScript.h"

#include "game/world/Building.h"

#include <map>
#include <set>

namespace {

using Entry = ScenarioAIScript::ScriptedArmy;
using Lists = std::map<int, std::vector<Entry>>;

// Each entry names a nation of its campaign's map and a hex where an army may stand there at the
// start (campaign 15 has no map). Campaigns without a co-operative list use the same list for both.
const Lists kOther = {
    {0, {{8, 14, 9, 0}, {8, 6, 11, 1}, {10, 9, 2, 2}, {10, 14, 2, 2}}},
    {1, {{10, 15, 4, 0}, {15, 1, 6, 0}, {12, 3, 7, 1}, {12, 6, 8, 2}}},
    {2, {{10, 15, 4, 0}, {10, 13, 5, 0}, {10, 13, 4, 1}, {0, 5, 1, 2}, {0, 11, 2, 0}, {0, 12, 5, 2}}},
    {3, {{1, 11, 2, 1}, {1, 14, 6, 2}, {10, 13, 5, 2}, {10, 14, 7, 1}, {10, 14, 8, 2}, {15, 6, 11, 0}, {15, 7, 11, 0}}},
    {6, {{8, 4, 10, 2}, {8, 8, 10, 1}, {8, 9, 5, 2}, {8, 1, 11, 0}, {7, 13, 11, 1}, {7, 13, 10, 0}, {7, 14, 8, 2},
         {7, 6, 4, 0}, {8, 12, 3, 2}}},
    {7, {{12, 11, 3, 1}, {12, 12, 3, 0}, {12, 13, 3, 1}, {12, 12, 2, 2}, {11, 14, 8, 0}, {11, 15, 8, 0}, {12, 13, 2, 0},
         {11, 14, 5, 0}, {12, 10, 1, 0}}},
    {10, {{5, 7, 11, 1}, {5, 9, 7, 2}, {3, 4, 6, 1}, {3, 3, 4, 2}}},
    {11, {{10, 13, 5, 1}, {10, 15, 2, 2}, {5, 1, 6, 1}, {5, 7, 10, 2}}},
    {12, {{3, 13, 5, 1}, {3, 14, 5, 1}, {3, 13, 4, 2}, {3, 15, 2, 1}, {3, 13, 10, 2}}},
    {13, {{11, 12, 11, 1}, {11, 0, 9, 2}, {11, 0, 11, 1}, {8, 5, 11, 1}, {8, 7, 9, 1}, {11, 12, 3, 1}}},
    {14, {{1, 13, 6, 1}, {1, 11, 7, 2}, {10, 14, 8, 1}, {10, 13, 9, 1}, {10, 13, 7, 2}}},
    {15, {{40, 6, 10, 1}, {38, 2, 6, 1}, {40, 7, 7, 2}, {38, 4, 4, 2}}},
};

// A list here replaces the campaign's list in kOther and is not added to it, so an army wanted in
// both modes must stand in both. In campaign 10 the nation 5 army at column 7, row 11 has least
// difficulty 0 here and 1 there: it comes on easy only in co-operative play.
const Lists kCooperative = {
    {10, {{5, 7, 11, 0}, {5, 9, 7, 1}, {3, 3, 4, 1}, {3, 9, 0, 2}, {5, 14, 5, 2}}},
    {11, {{10, 13, 5, 0}, {10, 15, 2, 1}, {5, 10, 7, 2}, {5, 1, 6, 0}, {5, 7, 10, 1}, {5, 8, 8, 2}}},
    {12, {{3, 13, 5, 0}, {3, 14, 5, 1}, {3, 13, 4, 2}, {3, 15, 2, 0}, {3, 14, 6, 1}, {3, 13, 10, 1}, {3, 14, 4, 2}}},
    {13, {{11, 12, 11, 0}, {11, 13, 11, 1}, {11, 0, 9, 1}, {8, 5, 11, 0}, {8, 3, 5, 2}, {8, 7, 5, 2}, {11, 12, 3, 0},
          {11, 13, 8, 2}}},
    {14, {{1, 13, 6, 0}, {1, 11, 7, 1}, {10, 14, 8, 0}, {10, 13, 9, 1}, {10, 13, 7, 1}, {10, 14, 6, 2}, {10, 13, 5, 2}}},
    {15, {{40, 6, 10, 0}, {40, 7, 7, 1}, {38, 4, 4, 1}, {40, 4, 11, 2}, {12, 8, 13, 2}}},
};

// Fields run column, row, building kind, clear flag, units. The city at (14, 3) keeps its garrison
// and gains four units, while the one at (4, 8) is emptied and then given six of type 3. An empty
// unit list with no clearing changes only the building. These entries serve both modes.
const std::map<int, std::vector<ScenarioAIScript::ScriptedCity>> kCities = {
    {10,
     {{14, 3, KindFortification, false, {{3, 3}, {1, 1}}},
      {10, 9, -1, true, {{3, 3}, {1, 2}}},
      {4, 8, -1, true, {{3, 6}}}}},
    {15, {{9, 4, KindFortification, false, {}}}},
    {ScenarioAIScript::kQBabylon, {{10, 3, KindVault, false, {}}}},
};

}  // namespace

const std::vector<int>& ScenarioAIScript::scriptedCampaigns()
{
    static const std::vector<int> campaigns = [] {
        // The set sorts the ids and merges those in both tables, such as 10 and 15. kCooperative
        // is not read, as its ids all occur in kOther; an id put only there would be missing from
        // the result.
        std::set<int> ids;
        for (const auto& [id, list] : kOther)
            ids.insert(id);
        for (const auto& [id, list] : kCities)
            ids.insert(id);
        return std::vector<int>(ids.begin(), ids.end());
    }();
    return campaigns;
}

const std::vector<ScenarioAIScript::ScriptedArmy>& ScenarioAIScript::scriptedArmies(int campaignId, bool cooperative)
{
    static const std::vector<ScriptedArmy> none;
    // A co-operative game without its own list falls through to the common one: campaign 3 gets
    // the same seven entries in both modes, while campaign 10 gets five instead of four.
    if (cooperative)
        if (auto list = kCooperative.find(campaignId); list != kCooperative.end())
            return list->second;
    const auto list = kOther.find(campaignId);
    // An id without a list, such as 4, gets the static empty vector, so the returned reference
    // stays valid and callers can loop over it untested.
    return list == kOther.end() ? none : list->second;
}

const std::vector<ScenarioAIScript::ScriptedCity>& ScenarioAIScript::scriptedCities(int campaignId)
{
    static const std::vector<ScriptedCity> none;
    const auto list = kCities.find(campaignId);
    // Campaign 0 has no entry and yields the empty list, so placeScenarioUnits changes no city
    // there.
    return list == kCities.end() ? none : list->second;
}
