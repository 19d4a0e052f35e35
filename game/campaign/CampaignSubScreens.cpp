// The registry of the campaign map's sub-screen makers and the pushes through it.
#include "game/campaign/CampaignSubScreens.h"

#include "engine/platform/LogSink.h"
#include "game/framework/GameStateStack.h"
#include "game/world/Army.h"

#include <set>
#include <string>

namespace {

// Each push looks up its maker in one shared set, calls it with the caller's arguments and passes
// the resulting state, or null for an empty maker, to pushMade. That helper alone touches the
// game-state stack and turns null into a false result. Until setMakers has run, every maker is
// empty and each push fails.
CampaignSubScreens::Makers& registered()
{
    // Built on first use, so registering does not depend on the order in which static objects are
    // initialised.
    static CampaignSubScreens::Makers makers;
    return makers;
}

bool pushMade(IGameState* state, const char* screen)
{
    // A maker that runs but returns null counts as a failure too, just like an empty one.
    if (state) {
        GameStateStack::instance()->push(state);
        return true;
    }
    static std::set<std::string> logged;
    // The insert succeeds only for a new name, so a second failed "city screen" returns false
    // without another log line.
    if (logged.insert(screen).second)
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error,
                               "The %s cannot be opened: the campaign map stays as it is\n", screen);
    return false;
}

}  // namespace

void CampaignSubScreens::setMakers(Makers makers)
{
    registered() = std::move(makers);
}

const CampaignSubScreens::Makers& CampaignSubScreens::makers()
{
    return registered();
}

bool CampaignSubScreens::pushCity(City* city, CityAction* action, uint8_t viewOnly,
                                  CampaignMapScreenController* controller)
{
    const Makers& m = registered();
    return pushMade(m.city ? m.city(city, action, viewOnly, controller) : nullptr, "city screen");
}

bool CampaignSubScreens::pushArmiesManagement(const ArmiesManagementArgs& args, std::unique_ptr<Army> newArmy)
{
    const Makers& m = registered();
    // Without a maker the army is never moved out, so it dies with the parameter and args.second
    // must not be used after false.
    return pushMade(m.armiesManagement ? m.armiesManagement(args, std::move(newArmy)) : nullptr,
                    "army management screen");
}

bool CampaignSubScreens::pushArmiesSpy(Army* army, uint8_t fromCity)
{
    const Makers& m = registered();
    return pushMade(m.armiesSpy ? m.armiesSpy(army, fromCity) : nullptr, "army spy screen");
}

bool CampaignSubScreens::pushDiplomacy(Player* current, CampaignRules* rules, Minimap* minimap)
{
    const Makers& m = registered();
    return pushMade(m.diplomacy ? m.diplomacy(current, rules, minimap) : nullptr, "diplomacy screen");
}

bool CampaignSubScreens::pushOptions(uint8_t mode)
{
    const Makers& m = registered();
    return pushMade(m.options ? m.options(mode) : nullptr, "options screen");
}
