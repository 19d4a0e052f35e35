// LAUNCHER.INI for the tests that start the game without the launcher: the options the launcher
// offers, written with the launcher's own line writer into the game's settings folder.
#pragma once
#include "engine/platform/SettingsFolder.h"
#include "launcher/ParserFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace TestSupport {

// The settings folder's subfolder the game and the launcher share.
inline constexpr const char* kSettingsSubfolder = "/My Games/MERIDAN Velmo Dunmarrow Demo/";

// The launcher's lines for a window (not full screen) with sound.
inline std::string launcherIniText(bool fullscreen = false, bool sound = true)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&text, &size);
    if (!memory)
        return {};
    ParserFile::WriteBool(memory, "Fullscreen", fullscreen);
    ParserFile::WriteBool(memory, "EnableSound", sound);
    std::fclose(memory);
    std::string lines(text, size);
    std::free(text);
    return lines;
}

// Writes the file into `folder` (creating missing levels with mode 0700) unless one exists, which
// is never touched. True when the file is there afterwards.
inline bool writeLauncherIni(const std::string& folder, bool& created, const std::string& text = launcherIniText())
{
    created = false;
    if (!Kestra::Platform::createFolders(folder))
        return false;
    const std::string path = folder + "/LAUNCHER.INI";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST;
    bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(path.c_str());
        return false;
    }
    created = true;
    return true;
}

}  // namespace TestSupport
