// Key and boolean pairs from a text file in the settings folder ("LAUNCHER.INI"), and the desktop aspect test.
#pragma once
#include <map>
#include <string>

namespace Kestra {

class IniFile {
public:
    // Keys and values longer than these are cut to them.
    static constexpr size_t kMaxKey = 255;
    static constexpr size_t kMaxValue = 7;
    // Only this much of a larger file is read (the launcher writes a few short lines), with a line
    // in the log; a token the limit cuts is dropped.
    static constexpr size_t kMaxFileSize = 64 * 1024;

    // Reads the settings folder + `folder` + `fileName` (e.g. "/My Games/MERIDAN Velmo Dunmarrow
    // Demo/" and "LAUNCHER.INI"). False when there is no settings folder or the file cannot be
    // read (then "Could not open file: [path : %s]" is printed). Only a regular file is read, at
    // most its first kMaxFileSize bytes, and opening it never waits (a pipe or a device in its
    // place is refused).
    bool load(const std::string& folder, const std::string& fileName);
    // The same for a full path.
    bool loadPath(const std::string& path);

    // After a failed load: whether the file (or the settings folder) was simply not there, the
    // path that was tried and why it could not be read ("a folder, not a file", "File name too
    // long" ...). A file that is there but cannot be read is not missing.
    bool missing() const { return missing_; }
    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }

    // The stored value; a missing key prints "Could not find a key!!" and reads false.
    bool getBool(const std::string& key) const;

    // Whether the desktop's aspect lies within 0.01 of `targetAspect` (prints the resolution).
    bool matchesScreenAspect() const;
    bool matchesScreenAspect(int width, int height) const;

    float targetAspect = 0.0f;

private:
    std::map<std::string, bool> values_;
    bool missing_ = false;
    std::string path_;
    std::string problem_;
};

}  // namespace Kestra
