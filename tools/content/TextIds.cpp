// Reads the names of the English texts and writes the header of text ids.
#include "tools/content/TextIds.h"

#include "tools/content/ContentCompiler.h"

#include "engine/files/XmlReader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace Content {

namespace {

// Gathers the named texts of the English sources, checks them and turns them into a C++ header of
// enums. writeTextIds reads the files, collectTextNames parses, checks and sorts their names, and
// textIdsHeader builds the text that is then compared with the header on disk. The table in
// namedGroups drives both the checks and the output.
bool isTypeName(const char* name)
{
    // An empty name fails here too, since its terminator is not a capital.
    if (!name || !(*name >= 'A' && *name <= 'Z'))
        return false;
    for (const char* p = name; *p; ++p)
        if (!((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9')))
            return false;
    return true;
}

// Null means the group has no enum, so its texts may not be named. The pointer stays valid because
// the table is static.
const NamedGroup* findGroup(uint32_t group)
{
    for (const NamedGroup& named : namedGroups())
        if (named.group == group)
            return &named;
    return nullptr;
}

}  // namespace

const std::vector<NamedGroup>& namedGroups()
{
    // The order here is the order of the enums in the header. The underlying type also bounds the
    // ids: 300 in a uint8_t enum would stop the header from compiling.
    static const std::vector<NamedGroup> groups = {
        {0, "Ui", "uint32_t"},        {11, "Message", "uint8_t"}, {12, "Label", "uint8_t"},
        {14, "ScreenTitle", "uint8_t"}, {15, "City", "uint8_t"},  {16, "Objective", "uint8_t"},
        {19, "Tutorial", "uint8_t"},
    };
    return groups;
}

// Carries on after a bad name so that one run reports them all. On false, `out` may still hold the
// names that passed.
bool collectTextNames(const std::vector<ContentFile>& files, std::vector<NamedText>& out, Report& report)
{
    bool ok = true;
    // One set per group, so two groups may share a name: each has its own enum.
    std::map<uint32_t, std::set<std::string>> namesOfGroup;
    for (const ContentFile& file : files) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (file.path.rfind("lang/en/", 0) != 0 || file.path.size() < 5 ||
            file.path.compare(file.path.size() - 5, 5, ".clng") != 0)
            continue;
        auto reader = Kestra::XmlReader::create(file.bytes.data(), file.bytes.size());
        // Starts again for each file; -1 means no group seen yet, and texts are skipped until one
        // is. A group then holds until the next "textgroup" element.
        long group = -1;
        while (reader && reader->read()) {
            if (reader->nodeType() != Kestra::XmlReader::Element)
                continue;
            if (std::strcmp(reader->nodeName(), "textgroup") == 0) {
                group = reader->attributeAsInt("id");
                continue;
            }
            const char* name = reader->attribute("name");
            if (std::strcmp(reader->nodeName(), "text") != 0 || !name || group < 0)
                continue;
            const uint32_t id = uint32_t(reader->attributeAsInt("id"));
            const std::string where = "text " + std::to_string(id) + " of group " + std::to_string(group);
            if (!isTypeName(name)) {
                report.error(file.path, where + ": the name \"" + name +
                                            "\" must be letters and digits starting with a capital");
                ok = false;
            } else if (!findGroup(uint32_t(group))) {
                report.error(file.path, where + ": group " + std::to_string(group) + " takes no names");
                // The insert both tests and records the name, and runs only once the name and its
                // group have passed.
                ok = false;
            } else if (!namesOfGroup[uint32_t(group)].insert(name).second) {
                report.error(file.path, where + ": the name \"" + name + "\" is given twice in its group");
                ok = false;
            } else {
                out.push_back({uint32_t(group), id, name});
            }
        }
    }
    for (const NamedGroup& named : namedGroups()) {
        // Refused names were not recorded, so a group with nothing but malformed names is reported
        // here as well.
        if (namesOfGroup.count(named.group) == 0) {
            report.error("lang/en", "group " + std::to_string(named.group) + " names none of its texts");
            ok = false;
        }
    }
    // Directory listings come in no fixed order, so the header takes its order from this sort.
    std::sort(out.begin(), out.end(), [](const NamedText& a, const NamedText& b) {
        return a.group != b.group ? a.group < b.group : a.id < b.id;
    });
    return ok;
}

std::string textIdsHeader(const std::vector<NamedText>& texts)
{
    std::string out =
        "// The game's named texts, one enum per text group: made by meridan-content from the \"name\"\n"
        "// attributes of data/lang/en, so the ids and the texts stay together (edit the sources instead).\n"
        "#pragma once\n#include <cstdint>\n\nnamespace TextId {\n";
    for (const NamedGroup& named : namedGroups()) {
        out += "\n// Group " + std::to_string(named.group) + ".\nenum class " + named.enumName + " : " +
               named.underlying + " {\n";
        // Keeps the order of `texts`, so sorted input gives ascending ids. Group 11, id 5, name
        // "Welcome" becomes "Welcome = 5," inside the enum Message.
        for (const NamedText& text : texts)
            if (text.group == named.group)
                out += "    " + text.name + " = " + std::to_string(text.id) + ",\n";
        out += "};\n";
    }
    // The general template answers ~0u for any type that is not one of these enums; the
    // specialisations written next give the real groups.
    out += "\n// The group of each kind of id.\ntemplate <typename Id>\ninline constexpr uint32_t kGroupOf = ~0u;\n";
    for (const NamedGroup& named : namedGroups())
        out += "template <>\ninline constexpr uint32_t kGroupOf<" + std::string(named.enumName) +
               "> = " + std::to_string(named.group) + ";\n";
    out += "\n// Every named text by group and id.\nstruct Named {\n    uint32_t group;\n    uint32_t id;\n"
           "    const char* name;\n};\ninline constexpr Named kNamed[] = {\n";
    for (const NamedText& text : texts)
        out += "    {" + std::to_string(text.group) + ", " + std::to_string(text.id) + ", \"" + text.name + "\"},\n";
    out += "};\n\n}  // namespace TextId\n";
    return out;
}

bool writeTextIds(const std::filesystem::path& dataFolder, const std::filesystem::path& header, Report& report)
{
    namespace fs = std::filesystem;
    std::vector<ContentFile> files;
    std::error_code ec;
    // If the folder cannot be opened, the iterator equals the end, the loop does not run, and `ec`
    // is tested after it.
    for (const fs::directory_entry& entry : fs::directory_iterator(dataFolder / "lang" / "en", ec)) {
        if (entry.path().extension() != ".clng")
            continue;
        files.push_back({"lang/en/" + entry.path().filename().string(), {}});
        readFile(entry.path(), files.back().bytes);
    }
    if (ec) {
        report.error("lang/en", "cannot be listed: " + ec.message());
        return false;
    }
    std::vector<NamedText> texts;
    if (!collectTextNames(files, texts, report))
        return false;
    const std::string text = textIdsHeader(texts);
    std::vector<uint8_t> existing;
    // A header that is missing or unreadable counts as different and is written.
    if (readFile(header, existing) && std::string(existing.begin(), existing.end()) == text)
        return true;
    // The result is not tested here: without the folder the stream cannot open, which the check
    // after closing reports.
    fs::create_directories(header.parent_path(), ec);
    std::ofstream out(header, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // Tested after close, because buffered text may fail to reach the disk only then.
    if (!out) {
        report.error(header.string(), "cannot be written");
        return false;
    }
    return true;
}

}  // namespace Content
