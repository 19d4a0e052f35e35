// Reading "LAUNCHER.INI": whitespace-separated key and value tokens, bounded in length.
#include "engine/config/IniFile.h"

#include "engine/platform/Display.h"
#include "engine/platform/LogSink.h"
#include "engine/platform/SettingsFolder.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace Kestra {

namespace {

// The next whitespace-separated token, cut to `limit` characters (the rest of it is skipped).
// False at the end of the file.
bool nextToken(std::FILE* file, std::string& token, size_t limit)
{
    token.clear();
    int c;
    do {
        c = std::getc(file);
    } while (c != EOF && std::isspace(c));
    if (c == EOF)
        return false;
    for (; c != EOF && !std::isspace(c); c = std::getc(file))
        if (token.size() < limit)
            token.push_back(char(c));
    return true;
}

}  // namespace

bool IniFile::load(const std::string& folder, const std::string& fileName)
{
    std::string documents = Platform::documentsFolder();
    if (documents.empty())
        return false;
    return loadPath(documents + folder + fileName);
}

bool IniFile::loadPath(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (!file) {
        Platform::logf(Platform::LogStream::Output, "Could not open file: [path : %s]\n", path.c_str());
        return false;
    }
    std::string key, value;
    // Only complete pairs count: a last key without a value is dropped.
    while (nextToken(file, key, kMaxKey) && nextToken(file, value, kMaxValue))
        values_.emplace(key, value == "TRUE");
    if (std::fclose(file) != 0)
        Platform::logf(Platform::LogStream::Output, "Could not close a file\n");
    return true;
}

bool IniFile::getBool(const std::string& key) const
{
    auto it = values_.find(key);
    if (it == values_.end()) {
        Platform::logf(Platform::LogStream::Output, "Could not find a key!!\n");
        return false;
    }
    return it->second;
}

bool IniFile::matchesScreenAspect() const
{
    Platform::DisplayMode mode;
    if (!Platform::display().desktopMode(mode))
        mode = Platform::DisplayMode{};
    return matchesScreenAspect(mode.width, mode.height);
}

bool IniFile::matchesScreenAspect(int width, int height) const
{
    Platform::logf(Platform::LogStream::Output, "Actual screen resolution %dx%d\n", width, height);
    if (height == 0)
        return false;
    float ratio = std::fabs(float(width) / float(height));
    return std::fabs(ratio - targetAspect) < 0.01f;
}

}  // namespace Kestra
