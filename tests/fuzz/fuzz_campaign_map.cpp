// Fuzz target: the campaign map file ".dsm": the checked reader, the writer, which gives back the
// same records, and the map check over what was read, before and after the QBabylon corrections.
#include "game/data/CampaignMapFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CampaignMapFile map;
    std::string error;
    if (!CampaignMap::read(data, size, map, error))
        return 0;
    // A file read whole holds no more hex records than its bytes carry.
    if (map.hexes.size() > size / 2 || map.width() > CampaignMap::kMaxSide || map.height() > CampaignMap::kMaxSide)
        __builtin_trap();
    const std::vector<uint8_t> written = CampaignMap::write(map);
    CampaignMapFile again;
    if (!CampaignMap::read(written.data(), written.size(), again, error) || !(again == map))
        __builtin_trap();
    CampaignMap::CheckRules rules;
    rules.campaignType = data[size - 1] % 32;
    rules.levelCounts.fill(3);
    rules.authoring = size % 2 == 0;
    CampaignMap::check(map, rules);
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            CampaignMap::applyScenarioPatches(28, x, y, map.hex(x, y), map.width(), map.height());
    CampaignMap::check(map, rules);
    CampaignMap::cityOrder(map);
    CampaignMap::pointOrder(map);
    return 0;
}
