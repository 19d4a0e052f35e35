// The list of formats the content compiler knows.
#include "tools/content/ContentModule.h"
#include "tools/content/modules/AtlasModule.h"
#include "tools/content/modules/BackgroundTilesModule.h"
#include "tools/content/modules/CampaignMapModule.h"
#include "tools/content/modules/ClngModule.h"
#include "tools/content/modules/ConfigModule.h"
#include "tools/content/modules/FontModule.h"
#include "tools/content/modules/MinimapPicturesModule.h"
#include "tools/content/modules/ParamsModule.h"
#include "tools/content/modules/SchemaModule.h"
#include "tools/content/modules/NotesModule.h"
#include "tools/content/modules/SoundModule.h"
#include "tools/content/modules/TextureModule.h"

namespace Content {

std::vector<std::unique_ptr<ContentModule>> allModules()
{
    std::vector<std::unique_ptr<ContentModule>> modules;
    modules.push_back(std::make_unique<ConfigModule>());
    modules.push_back(std::make_unique<ClngModule>());
    modules.push_back(std::make_unique<AtlasModule>());
    modules.push_back(std::make_unique<FontModule>());
    modules.push_back(std::make_unique<TextureModule>());
    modules.push_back(std::make_unique<SoundModule>());
    // The game's rules ("test.sch", "schema.cfg") and its tuning values.
    modules.push_back(std::make_unique<SchemaModule>());
    modules.push_back(std::make_unique<ParamsModule>());
    // The campaign maps ("<Name>.dsm", "<Name>.dist") from their sources and the world's terrain.
    modules.push_back(std::make_unique<CampaignMapModule>());
    modules.push_back(std::make_unique<BackgroundTilesModule>());
    modules.push_back(std::make_unique<MinimapPicturesModule>());
    modules.push_back(std::make_unique<NotesModule>());
    return modules;
}

}  // namespace Content
