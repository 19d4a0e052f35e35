// The per-user folder where the game and the launcher keep their files, shared by both programs.
#pragma once
#include <string>

namespace Kestra::Platform {

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share
// (the home folder from the password database when HOME is unset). No trailing "/"; empty when
// no home can be found. Callers append "/My Games/MERIDAN Velmo Dunmarrow Demo/" and the like.
std::string documentsFolder();
// The home folder documentsFolder() is found in when $XDG_DATA_HOME does not say it ($HOME, or the
// password database's); empty when $XDG_DATA_HOME says it or no home can be found.
std::string homeFolder();

// Creates every missing level of a "/"-separated folder path with mode 0700.
// True when the folder exists afterwards.
bool createFolders(const std::string& path);

}  // namespace Kestra::Platform
