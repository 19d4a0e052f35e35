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

    // Reads the settings folder + `folder` + `fileName` (e.g. "/My Games/MERIDAN Velmo Dunmarrow
    // Demo/" and "LAUNCHER.INI"). False when there is no settings folder or the file cannot be
    // opened (then "Could not open file: [path : %s]" is printed).
    bool load(const std::string& folder, const std::string& fileName);
    // The same for a full path.
    bool loadPath(const std::string& path);

    // The stored value; a missing key prints "Could not find a key!!" and reads false.
    bool getBool(const std::string& key) const;

    // Whether the desktop's aspect lies within 0.01 of `targetAspect` (prints the resolution).
    bool matchesScreenAspect() const;
    bool matchesScreenAspect(int width, int height) const;

    float targetAspect = 0.0f;

private:
    std::map<std::string, bool> values_;
};

}  // namespace Kestra
