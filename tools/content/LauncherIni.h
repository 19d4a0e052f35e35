// The development LAUNCHER.INI: written into the settings folder, as the launcher writes it, when none is there.
#pragma once
#include <string>

namespace Content {

// The settings folder's subfolder the game and the launcher share.
inline constexpr const char* kSettingsSubfolder = "/My Games/MERIDAN Velmo Dunmarrow Demo/";

// The options as the launcher writes them: one "NAME TRUE" or "NAME FALSE" line each.
std::string devLauncherIniText();

// Writes the file into `folder` (creating missing levels with mode 0700) unless one exists; an
// existing file is never touched. True when the file is there afterwards.
bool writeDevLauncherIni(const std::string& folder, bool& created);

}  // namespace Content
