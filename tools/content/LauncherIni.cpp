// The development LAUNCHER.INI writer.
#include "tools/content/LauncherIni.h"

#include "engine/platform/SettingsFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Content {

// Supplies the default launcher options and puts them into a settings folder that has no
// LAUNCHER.INI yet.
std::string devLauncherIniText()
{
    return "Fullscreen FALSE\nEnableSound TRUE\n";
}

bool writeDevLauncherIni(const std::string& folder, bool& created)
{
    created = false;
    if (!Kestra::Platform::createFolders(folder))
        return false;
    std::string path = folder + "/LAUNCHER.INI";
    // O_EXCL makes the existence check and the creation one step, so a file already there fails
    // with EEXIST, which counts as success with `created` left false.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST;
    std::string text = devLauncherIniText();
    bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(path.c_str());
        return false;
    }
    created = true;
    return true;
}

}  // namespace Content
