// City build planners: construction and the garrison delay.
#include "game/ai/CityBuildPlanner.h"

#include "engine/platform/LogSink.h"
#include "game/ai/BuildOrderTable.h"
#include "game/ai/RandomBag.h"
#include "game/framework/TuningParams.h"
#include "game/world/City.h"

#include <algorithm>

CityBuildPlanner::CityBuildPlanner(CityAIManager* manager, CampaignRules* rules, City* city)
    : manager_(manager), rules_(rules), city_(city)
{
    const TuningParams& tuning = TuningParams::current();
    fields_.valueWeight = jitter(tuning.unitValueWeight, tuning.plannerWeightJitter);
    fields_.rarityWeight = jitter(tuning.unitRarityWeight, tuning.plannerWeightJitter);
    reinit();
}

CityBuildPlanner::CityBuildPlanner(CityAIManager* manager, CampaignRules* rules, City* city, const SavedFields& fields)
    : manager_(manager), rules_(rules), city_(city), fields_(fields), restored_(true)
{
    reinit();
}

void CityBuildPlanner::reinit()
{
    buildWeight_ = 45.0f;
    recruitWeight_ = 55.0f;
}

void CityBuildPlanner::resetDelay()
{
    const uint8_t wanted = TuningParams::current().AS_SUMMON_TURN_DELAY;
    if (wanted > kMaxSavedDelay)
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error,
                               "AS_SUMMON_TURN_DELAY %u is above %u, the most a save keeps; %u is used\n", unsigned(wanted),
                             unsigned(kMaxSavedDelay), unsigned(kMaxSavedDelay));
    fields_.delay = std::min(wanted, kMaxSavedDelay);
}

size_t CityBuildPlanner::garrisonSize() const { return city_ ? city_->garrisonSize() : 0; }

bool CityBuildPlanner::planHasKind(int code) const
{
    return BuildOrderTable::instance().inList(code, fields_.category, fields_.variant, fields_.stage);
}
