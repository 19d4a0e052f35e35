// Reading "LAUNCHER.INI": whitespace-separated key and value tokens, bounded in length.
#include "engine/config/IniFile.h"

#include "engine/files/RegularFile.h"
#include "engine/platform/Display.h"
#include "engine/platform/LogSink.h"
#include "engine/platform/SettingsFolder.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>
#include <vector>

namespace Kestra {

namespace {

// The next whitespace-separated token from `at` on, cut to `limit` characters (the rest of it is
// skipped). False at the end of the bytes.
bool nextToken(const std::vector<uint8_t>& bytes, size_t& at, std::string& token, size_t limit)
{
    token.clear();
    while (at < bytes.size() && std::isspace(bytes[at]))
        ++at;
    if (at == bytes.size())
        return false;
    for (; at < bytes.size() && !std::isspace(bytes[at]); ++at)
        if (token.size() < limit)
            token.push_back(char(bytes[at]));
    return true;
}

// The file's first kMaxFileSize bytes, less a last token the limit cuts; a larger file is
// read that far, with a line in the log.
DiskFileResult readStart(const std::string& path, std::vector<uint8_t>& bytes, std::string& problem)
{
    bytes.clear();
    DiskFileResult result = DiskFileResult::Opened;
    const int fd = openRegularFile(path, O_RDONLY, std::numeric_limits<uint64_t>::max(), result, &problem);
    if (fd < 0)
        return result;
    // One byte past the limit tells a larger file.
    bytes.resize(IniFile::kMaxFileSize + 1);
    size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            problem = std::strerror(errno);
            ::close(fd);
            bytes.clear();
            return DiskFileResult::Unreadable;
        }
        if (n == 0)
            break;
        filled += size_t(n);
    }
    if (::close(fd) != 0)
        Platform::logf(Platform::LogStream::Output, "Could not close a file\n");
    bytes.resize(filled);
    if (filled > IniFile::kMaxFileSize) {
        size_t end = IniFile::kMaxFileSize;
        if (!std::isspace(bytes[end]))
            while (end > 0 && !std::isspace(bytes[end - 1]))
                --end;
        bytes.resize(end);
        Platform::logf(Platform::LogStream::Error, "%s is larger than %zu bytes: only its first %zu bytes are read\n",
                       path.c_str(), IniFile::kMaxFileSize, end);
    }
    return DiskFileResult::Opened;
}

}  // namespace

bool IniFile::load(const std::string& folder, const std::string& fileName)
{
    std::string documents = Platform::documentsFolder();
    if (documents.empty()) {
        missing_ = true;
        path_ = fileName;
        problem_ = "there is no home folder";
        return false;
    }
    return loadPath(documents + folder + fileName);
}

bool IniFile::loadPath(const std::string& path)
{
    path_ = path;
    std::vector<uint8_t> bytes;
    const DiskFileResult read = readStart(path, bytes, problem_);
    missing_ = read == DiskFileResult::Missing;
    if (read != DiskFileResult::Opened) {
        Platform::logf(Platform::LogStream::Output, "Could not open file: [path : %s]\n", path.c_str());
        return false;
    }
    problem_.clear();
    std::string key, value;
    size_t at = 0;
    // Only complete pairs count: a last key without a value is dropped.
    while (nextToken(bytes, at, key, kMaxKey) && nextToken(bytes, at, value, kMaxValue))
        values_.emplace(key, value == "TRUE");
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
