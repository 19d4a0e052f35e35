// Checks "params.cfg".
#include "tools/content/modules/ParamsModule.h"

#include "engine/files/XmlReader.h"
#include "game/data/ParamsFormat.h"
#include "game/data/XmlNumbers.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace Content {

namespace {

namespace Params = GameData::Params;
using Kestra::XmlReader;

// Null means that the group has no such key; compile reports that as an error.
const Params::Key* keyOf(const std::string& section, const std::string& group, const char* name)
{
    for (const Params::Key& key : Params::keys())
        if (section == key.section && group == key.group && std::strcmp(name, key.name) == 0)
            return &key;
    return nullptr;
}

bool isGroup(const std::string& section, const std::string& group)
{
    for (const Params::Key& key : Params::keys())
        if (section == key.section && group == key.group)
            return true;
    return false;
}

// Why the value would be misread for its key, or "".
std::string paramProblem(const Params::Key& key, const char* text)
{
    // Float keys get a syntax check only; the range test below is for integers.
    if (key.width == Params::Width::Float) {
        float value = 0.0f;
        return GameData::parseDecimal(text, value) ? "" : "is not a plain decimal number";
    }
    int64_t value = 0;
    // Byte keys take 0 to 255, the other integers the full int32_t range. Parsing into 64 bits
    // lets 2147483648 be seen as too large instead of wrapping before the comparison.
    const int64_t low = key.width == Params::Width::Byte ? 0 : std::numeric_limits<int32_t>::min();
    const int64_t high = key.width == Params::Width::Byte ? 255 : std::numeric_limits<int32_t>::max();
    if (!GameData::parseInteger(text, value))
        return "is not a plain decimal integer";
    if (value < low || value > high)
        return "does not fit (" + std::to_string(low) + " to " + std::to_string(high) + "; the game keeps the low bits)";
    return "";
}

}  // namespace

// Walks the elements with a stack of the open names, whose depth picks the rule for each one.
// Problems are collected rather than stopping the walk, and the source is passed on unchanged only
// if there were none.
bool ParamsModule::compile(const ContentFile& source, std::vector<ContentFile>& out, Report& report) const
{
    const std::string& path = source.path;
    std::string error;
    // The walk relies on this: an end without its start would call pop_back on an empty stack.
    if (!Kestra::xmlElementsNest(source.bytes.data(), source.bytes.size(), error)) {
        report.error(path, error);
        return false;
    }
    std::unique_ptr<XmlReader> reader = XmlReader::create(source.bytes.data(), source.bytes.size(), &error);
    if (!reader) {
        report.error(path, error);
        return false;
    }
    bool ok = true;
    auto fail = [&](const std::string& message) {
        report.error(path, message);
        ok = false;
    };
    // The open elements: the root, a section, a group.
    std::vector<std::string> open;
    while (reader->read()) {
        if (reader->nodeType() == XmlReader::ElementEnd) {
            open.pop_back();
            continue;
        }
        if (reader->nodeType() != XmlReader::Element)
            continue;
        const std::string name = reader->nodeName();
        // The depth is taken before the element itself is pushed: 0 is the root, whose name is not
        // checked, 1 a section, 2 a group.
        if (open.size() == 1 && name != "AIParam" && name != "GameParam") {
            fail("<" + name + "> where only <AIParam> and <GameParam> are read");
        } else if (open.size() == 2 && !isGroup(open[1], name)) {
            fail("<" + name + "> is not a group of <" + open[1] + ">; the game skips it");
        } else if (open.size() == 2) {
            // Checks what is given: each attribute must be a key of this very section and group,
            // with a value that fits it.
            for (int i = 0; i < reader->attributeCount(); ++i) {
                const char* attribute = reader->attributeName(i);
                const Params::Key* key = keyOf(open[1], name, attribute);
                if (!key) {
                    fail(std::string(attribute) + " is not a key of <" + name + "> in <" + open[1] + ">");
                    continue;
                }
                const std::string problem = paramProblem(*key, reader->attribute(i));
                if (!problem.empty())
                    fail(std::string(attribute) + "=\"" + reader->attribute(i) + "\" " + problem);
            }
            // The reverse check: every key the table lists for this group must be given, so a
            // group without attributes is reported once for each of its keys.
            for (const Params::Key& key : Params::keys())
                if (open[1] == key.section && name == key.group && !reader->attribute(key.name))
                    fail("<" + name + "> in <" + open[1] + "> lacks " + key.name +
                         " (a group given sets all its keys; the game would warn and keep the missing one's default)");
        } else if (open.size() > 2) {
            fail("<" + name + "> inside <" + open.back() + ">; the game reads nothing there");
        }
        // An element written as <x/> has no end node to pop it. Pushing it would leave every later
        // element one level too deep.
        if (!reader->isEmptyElement())
            open.push_back(name);
    }
    if (ok)
        out.push_back(source);
    return ok;
}

}  // namespace Content
