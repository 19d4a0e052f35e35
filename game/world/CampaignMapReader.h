// Reads a campaign map file into a builder: the whole file checked (layout, then the map's rules)
// before anything is built, the game mode's objective rules and the corrections of type 28.
#pragma once
#include "game/data/CampaignMapFormat.h"
#include "game/world/CampaignObjectives.h"
#include "game/world/CampaignParameters.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class HexMapBuilder;

// One load: the file's name and bytes, and what restores a saved game into the built campaign
// (run after the build when a save is being loaded; false when it could not).
struct MapLoadContext {
    std::string fileName;
    std::vector<uint8_t> bytes;
    std::function<bool()> loadSave;
};

class CampaignMapReader {
public:
    // Reads, checks and builds. False with `error` naming the file and its fault when the file
    // is damaged or breaks a rule of maps (the builder then has been given nothing), or when the
    // save could not be restored.
    static bool read(MapLoadContext& context, HexMapBuilder& builder, std::string& error);

    // The parameter or objective of a record; null for a code without a class.
    static std::unique_ptr<CampaignParameter> parameterOf(const MapParameter& record);
    static std::unique_ptr<CampaignObjective> objectiveOf(const MapObjective& record);
    // Campaign type 28 replaces every objective with one conquer-all over the playable nations.
    static void addGameModeObjective(int campaignType, std::vector<std::unique_ptr<CampaignObjective>>& objectives,
                                     const std::set<int>& playable);
    // The rules a map of the running game is checked against (campaign type, hot-seat, levels).
    static CampaignMap::CheckRules gameRules();
};
