// The engine configuration read from "config/config.xml".
#include "engine/config/Config.h"

#include "engine/files/FilesystemManager.h"
#include "engine/files/XmlReader.h"

#include <cstring>
#include <vector>

namespace Kestra {

// Turns the XML into one table of typed values per platform number and answers lookups from those
// tables. Control runs from load through parse, which walks the elements once, remembers the
// platform read last and files each value under it. The typed getters all go through find and then
// check the stored kind. Parsing adds to what is already held, so clear must come first when old
// values are to be replaced.
int platformFromName(const char* name)
{
    static const struct {
        const char* name;
        int number;
    } names[] = {
        {"PC", PlatformPC},       {"Wii", PlatformWii},   {"PSP", PlatformPSP},
        {"iPhone", PlatformIPhone}, {"iPhone 3GS", PlatformIPhone3GS},
        {"iPod Touch", PlatformIPodTouch}, {"DS", PlatformDS}, {"DSi", PlatformDSi},
    };
    if (name)
        for (const auto& n : names)
            if (std::strcmp(name, n.name) == 0)
                return n.number;
    // A null name lands here too, so a platform element without a name shares table 11 with the
    // unknown ones.
    return PlatformOther;
}

bool Config::isValueType(const char* elementName)
{
    for (const char* type : {"int", "bool", "float", "cfloat", "string"})
        if (std::strcmp(elementName, type) == 0)
            return true;
    return false;
}

bool Config::load(FilesystemManager& files, const std::string& path)
{
    std::vector<uint8_t> bytes;
    // A failed read returns before parsing, so values loaded earlier stay as they were.
    if (!files.readWholeFile(path, bytes))
        return false;
    return parse(bytes.data(), bytes.size());
}

bool Config::parse(const void* bytes, size_t length)
{
    // Elements that do not nest make the file damaged, but every element is still read in document
    // order, whatever encloses it: the values a damaged file holds are not lost.
    std::string error;
    const bool nests = xmlElementsNest(bytes, length, error);
    std::unique_ptr<XmlReader> reader = XmlReader::create(bytes, length);
    if (!reader)
        return false;

    // The table of the last platform element read; it stays null until the first one. Adding
    // further platforms does not move it, since map nodes keep their addresses.
    std::map<std::string, ConfigValue>* current = nullptr;
    while (reader->read()) {
        // End tags and text are skipped, so each element is handled once, at its start.
        if (reader->nodeType() != XmlReader::Element)
            continue;
        const char* element = reader->nodeName();
        if (std::strcmp(element, "game") == 0) {
            const char* name = reader->attribute("name");
            const char* company = reader->attribute("company");
            const char* www = reader->attribute("www");
            // A later game element replaces all three fields, and an absent attribute becomes an
            // empty string.
            gameInfo_.name = name ? name : "";
            gameInfo_.company = company ? company : "";
            gameInfo_.www = www ? www : "";
        } else if (std::strcmp(element, "platform") == 0) {
            // A platform named twice continues its existing table instead of starting a new one.
            current = &platforms_[platformFromName(reader->attribute("name"))];
        } else if (isValueType(element)) {
            // The key is the "name" attribute; the value is the second attribute, whatever its
            // name. Values outside any platform, or lacking either, are passed over.
            const char* key = reader->attribute("name");
            // Indexes count from 0, so the name has to be written first: an int element with
            // name="width" and then value="800" stores 800 under "width".
            const char* text = reader->attribute(1);
            // The first value of a key wins; a duplicate is dropped even when its type differs.
            if (!current || !key || !text || current->count(key))
                continue;
            ConfigValue value;
            if (std::strcmp(element, "int") == 0) {
                value.kind = ConfigValue::Int;
                value.intValue = reader->attributeAsInt(1);
            } else if (std::strcmp(element, "bool") == 0) {
                value.kind = ConfigValue::Bool;
                // Only the exact text "true" counts; "TRUE" and "1" read as false.
                value.boolValue = std::strcmp(text, "true") == 0;
            } else if (std::strcmp(element, "string") == 0) {
                value.kind = ConfigValue::String;
                value.text = text;
            } else {
                // Both float and cfloat end up here, so getFloat serves either.
                value.kind = ConfigValue::Float;
                value.floatValue = reader->attributeAsFloat(1);
            }
            current->emplace(key, std::move(value));
        }
    }
    return nests;
}

void Config::clear()
{
    platforms_.clear();
    gameInfo_ = GameInfo{};
}

const ConfigValue* Config::find(int platform, const std::string& key) const
{
    auto table = platforms_.find(platform);
    if (table == platforms_.end())
        return nullptr;
    auto value = table->second.find(key);
    // Points into the table, so the result must not be used after clear.
    return value == table->second.end() ? nullptr : &value->second;
}

std::optional<int32_t> Config::getInt(int platform, const std::string& key) const
{
    const ConfigValue* v = find(platform, key);
    // Kinds are not converted: a value declared as float gives an empty result here, even if it is
    // a whole number.
    if (!v || v->kind != ConfigValue::Int)
        return std::nullopt;
    return v->intValue;
}

std::optional<bool> Config::getBool(int platform, const std::string& key) const
{
    const ConfigValue* v = find(platform, key);
    if (!v || v->kind != ConfigValue::Bool)
        return std::nullopt;
    return v->boolValue;
}

std::optional<float> Config::getFloat(int platform, const std::string& key) const
{
    const ConfigValue* v = find(platform, key);
    if (!v || v->kind != ConfigValue::Float)
        return std::nullopt;
    return v->floatValue;
}

std::optional<std::string> Config::getString(int platform, const std::string& key) const
{
    const ConfigValue* v = find(platform, key);
    if (!v || v->kind != ConfigValue::String)
        return std::nullopt;
    return v->text;
}

}  // namespace Kestra
