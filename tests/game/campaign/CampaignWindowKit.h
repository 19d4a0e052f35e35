// What the campaign map's window tests share: the engine reading the built archives with nothing
// cached from an earlier test, and the settings of a new single-player campaign.
#pragma once
#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/render/BitmapTextureData.h"
#include "game/app/Game.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "tests/support/Screen.h"

// A 1024 x 768 window over the run folder's archives, every unused atlas and texture dropped, and
// the fonts loaded again: those of an earlier window had their pictures in its OpenGL context, and
// drawn in this one their letters showed other textures' pixels.
inline void useBuiltArchives(TestSupport::Screen& window)
{
    window.renderer().setDisplayMode(1024, 768, false);
    static_cast<Kestra::CompressedFilesystemManager*>(Kestra::getBase()->filesystem)->setArchiveFolder(MERIDAN_RUN_DIR);
    Kestra::AssetLoader* loader = Kestra::getBase()->assetLoader;
    loader->atlases()->purgeUnused();
    loader->textures()->purgeUnused();
    LayersManager::instance()->loadMainFont(LayersManager::kMainFontFile);
    LayersManager::instance()->loadSecondFont(LayersManager::kSecondFontFile);
}

// A new campaign of the type in slot 0, single player, difficulty 1, no autosave, no tutorial hints
// (their cards would stand before the player-choice card); input free.
inline void setNewCampaign(uint8_t campaign)
{
    TutorialHintsManager::instance()->setEnabled(false);
    GameModeSettings* settings = GameModeSettings::instance();
    settings->setSessionKind(0);
    settings->setCampaignId(campaign);
    settings->setCampaignMode(1);
    settings->setCurrentSlot(0);
    settings->setDifficulty(1);
    settings->setAutoSave(false);
    GameStateStack::instance()->lockInput(false);
}
