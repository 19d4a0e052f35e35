// The settings the game programs of the end-to-end runs start with, written by the game's own saves manager in the test's process over the engine's disk files.
#pragma once
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/saves/SavesManager.h"
#include "tests/game/screens/ProgramKit.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace ProgramKit {

// The engine's disk files, for the saves manager of the test's process.
inline Kestra::CompressedFilesystemManager& diskFiles()
{
    static Kestra::CompressedFilesystemManager files;
    Kestra::getBase()->filesystem = &files;
    return files;
}

// "settings.sav" in the run's data folder with the tutorial hints off and the autosave on; the
// test's process then no longer counts as a copy of the game on the folder.
inline void writeSettingsWithoutHints(const GameRun& session)
{
    setenv("XDG_DATA_HOME", session.dataFolder().c_str(), 1);
    diskFiles();
    SavesManager::instance()->init();
    TutorialHintsManager::instance()->setEnabled(false);
    GameModeSettings::instance()->setAutoSave(true);
    ASSERT_TRUE(SavesManager::instance()->saveSettings());
    SavesManager::destroy();
    TutorialHintsManager::destroy();
    GameModeSettings::destroy();
}

}  // namespace ProgramKit
