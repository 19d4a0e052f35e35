// The per-user data folder rule and folder creation.
#include "engine/platform/SettingsFolder.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestra::Platform {

namespace {

// Finds the per-user data folder from the environment or the password database, and makes folder
// paths level by level. One test, whether XDG_DATA_HOME is absolute, steers both lookups: when it
// holds, documentsFolder() uses the variable and homeFolder() returns empty.
bool dataHomeSet()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    return xdg && xdg[0] == '/';
}

}  // namespace

std::string homeFolder()
{
    if (dataHomeSet())
        return {};
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/')
        home = h;
    else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        home = pw->pw_dir;
    // The size test keeps a lone "/" whole, while "/home/u//" becomes "/home/u".
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home;
}

std::string documentsFolder()
{
    if (dataHomeSet()) {
        std::string folder = std::getenv("XDG_DATA_HOME");
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    const std::string home = homeFolder();
    if (home.empty())
        return {};
    return (home == "/" ? std::string() : home) + "/.local/share";
}

bool createFolders(const std::string& path)
{
    if (path.empty())
        return false;
    std::string partial;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        partial = path.substr(0, next);
        // For "/a/b" the prefixes are "", "/a" and "/a/b"; the empty one is skipped. EEXIST also
        // comes for a plain file, so the stat below decides.
        if (!partial.empty() && mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        pos = next + 1;
    }
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace Kestra::Platform
