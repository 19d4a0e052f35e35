// The engine configuration: the game description and typed values per platform, from "config/config.xml".
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace Kestra {

class FilesystemManager;

// Platform numbers of the configuration; this program reads platform 0.
enum ConfigPlatform : int {
    PlatformPC = 0,
    PlatformWii = 3,
    PlatformPSP = 4,
    PlatformIPhone = 6,
    PlatformIPhone3GS = 7,
    PlatformIPodTouch = 8,
    PlatformDS = 9,
    PlatformDSi = 10,
    PlatformOther = 11,
};

// The number of a platform name (exact, case-sensitive); 11 for any other name.
int platformFromName(const char* name);

struct GameInfo {
    std::string name;
    std::string company;
    std::string www;
};

// One configured value: an integer, a float, a bool or a string.
struct ConfigValue {
    enum Kind { Int, Float, Bool, String };
    Kind kind = Int;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    bool boolValue = false;
    std::string text;
};

class Config {
public:
    Config() = default;

    // Reads "config/config.xml" (or `path`) from the pack archives and parses it. False when the
    // file is missing or empty, or its elements do not nest (what was read stays usable).
    bool load(FilesystemManager& files, const std::string& path);
    // Parses a configuration held in memory; false when it is not well-formed XML, whose values
    // are read all the same as far as the markup can be read.
    bool parse(const void* bytes, size_t length);
    // Frees every value and platform table and empties the game description.
    void clear();

    static bool isValueType(const char* elementName);

    const GameInfo& gameInfo() const { return gameInfo_; }
    // The value of `key` on `platform`, or null.
    const ConfigValue* find(int platform, const std::string& key) const;
    // Typed lookups: empty when the key is missing or holds another type.
    std::optional<int32_t> getInt(int platform, const std::string& key) const;
    std::optional<bool> getBool(int platform, const std::string& key) const;
    std::optional<float> getFloat(int platform, const std::string& key) const;
    std::optional<std::string> getString(int platform, const std::string& key) const;

private:
    std::map<int, std::map<std::string, ConfigValue>> platforms_;
    GameInfo gameInfo_;
};

}  // namespace Kestra
