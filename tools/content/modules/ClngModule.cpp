// Checks ".clng" text files.
#include "tools/content/modules/ClngModule.h"

#include "engine/files/XmlReader.h"
#include "engine/text/Language.h"
#include "engine/text/TextStore.h"
#include "engine/text/WideString.h"
#include "game/data/TextCatalogue.h"
#include "game/data/TextFormat.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace Content {

namespace {

// Accepts decimal digits only, so a null or empty string, a sign, a space or a hex prefix gives
// nullopt, as does a value above `limit`. Leading zeros pass: "007" is 7, so callers see it as the
// same id as "7".
std::optional<long> plainNumber(const char* text, long limit)
{
    // Ten characters are enough for the largest limit callers pass, 0x7FFFFFFF (2147483647).
    if (!text || !*text || std::strlen(text) > 10)
        return std::nullopt;
    long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return std::nullopt;
        value = value * 10 + (*p - '0');
    }
    if (value > limit)
        return std::nullopt;
    return value;
}

// Texts that the game reads as formats or pages: a message or objective must take the arguments
// its callers pass, and a tutorial topic needs pages with text.
bool checkGameGroups(const Kestra::TextStore& store, const std::map<long, long>& groups, const std::string& path,
                     Report& report)
{
    // Failures are collected rather than returned at once, so one run lists every bad page and
    // format in the file.
    bool ok = true;
    for (const auto& [number, count] : groups) {
        const uint32_t group = uint32_t(number);
        // The tutorial range is half-open: group kTutorialPages is topic 0, and the group computed
        // for kTutorialTopics is the first one past the end.
        const bool pages = group >= GameData::kTutorialPages &&
                           group < GameData::tutorialPageGroup(GameData::kTutorialTopics);
        const std::string topic = pages ? std::to_string(group - GameData::kTutorialPages) : "";
        if (pages && count == 0) {
            report.error(path, "tutorial topic " + topic + " (group " + std::to_string(group) + ") has no pages");
            ok = false;
        }
        // Walks every id below the declared count, not just those written in the file, so a page
        // left out is found as well as an empty one.
        for (uint32_t id = 0; id < uint32_t(count); ++id) {
            const wchar_t* text = store.getText(group, id);
            // Compared by address, not by content: emptyText() is the store's shared marker for a
            // text that isn't there.
            const bool given = text && text != Kestra::TextStore::emptyText();
            if (pages && !given) {
                report.error(path, "page " + std::to_string(id) + " of tutorial topic " + topic + " is empty");
                ok = false;
            }
            // A missing text in a format group is passed over here; only a missing tutorial page
            // is an error at this stage.
            if (!given || !GameData::isFormatGroup(group))
                continue;
            std::string error;
            // When the arguments for this text are known, the conversions must take exactly those.
            // Otherwise the text only has to parse as a format. Either call fills `error` for the
            // message below.
            const char* arguments = GameData::formatArgumentsOf(group, id);
            const bool fits = arguments ? GameData::formatTakes(text, arguments, &error)
                                        : GameData::formatArguments(text, &error).has_value();
            if (!fits) {
                report.error(path, "text " + std::to_string(id) + " of group " + std::to_string(group) + " " +
                                       error + (arguments ? " (see data/lang/CATALOGUE.md)" : ""));
                ok = false;
            }
        }
    }
    return ok;
}

// "lang/<code>/<name>.clng" split into code and name; false for any other path.
bool splitLanguagePath(const std::string& path, std::string& code, std::string& name)
{
    const std::string prefix = "lang/";
    const std::string suffix = ".clng";
    // The path must be longer than prefix and suffix together, which keeps the two from
    // overlapping and leaves at least one character for `rest`.
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() <= prefix.size() + suffix.size() ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    // "lang/en/Menu.clng" leaves "en/Menu", split into code "en" and name "Menu". A path with no
    // slash here, or with a second one as in "en/a/b", is refused.
    const std::string rest = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    const size_t slash = rest.find('/');
    if (slash == std::string::npos || rest.find('/', slash + 1) != std::string::npos)
        return false;
    code = rest.substr(0, slash);
    name = rest.substr(slash + 1);
    return true;
}

// The numbers of the textgroups a file gives.
std::set<uint32_t> groupNumbers(const ContentFile& file)
{
    // A set, so a group number repeated within one file counts once; the caller uses this only to
    // compare different files.
    std::set<uint32_t> numbers;
    auto reader = Kestra::XmlReader::create(file.bytes.data(), file.bytes.size());
    while (reader && reader->read())
        if (reader->nodeType() == Kestra::XmlReader::Element && std::strcmp(reader->nodeName(), "textgroup") == 0)
            numbers.insert(uint32_t(reader->attributeAsInt("id")));
    return numbers;
}

// "4, 14, 15" with at most ten ids, then how many more.
std::string listIds(const std::vector<uint32_t>& ids)
{
    // Twelve ids give the first ten, then " and 2 more".
    std::string out;
    for (size_t i = 0; i < ids.size() && i < 10; ++i)
        out += (i ? ", " : "") + std::to_string(ids[i]);
    if (ids.size() > 10)
        out += " and " + std::to_string(ids.size() - 10) + " more";
    return out;
}

}  // namespace

bool ClngModule::handles(std::string_view path) const
{
    // The size must exceed 5, so a bare ".clng" without a name is not handled.
    return path.size() > 5 && path.substr(path.size() - 5) == ".clng";
}

// Walks each conversion in printf order: flags, width and precision, length, then the conversion
// letter. For "%-5c" it skips "-" and "5", finds no length before "c" and returns the whole
// "%-5c". Only the length "l" makes "s" or "c" wide, so "%ls" passes and "%hs" is returned.
std::string narrowConversion(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        size_t j = i + 1;
        // "%%" is a literal percent sign. Jumping to the second one stops it from starting a
        // conversion, so "%%s" is not taken for "%s".
        if (j < text.size() && text[j] == '%') {
            i = j;
            continue;
        }
        while (j < text.size() && std::strchr("-+ #0'", text[j]))
            ++j;
        while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '*' || text[j] == '.'))
            ++j;
        size_t lengthStart = j;
        while (j < text.size() && std::strchr("hlLqjzt", text[j]))
            ++j;
        std::string length = text.substr(lengthStart, j - lengthStart);
        if (j < text.size() && (text[j] == 's' || text[j] == 'c') && length != "l")
            return text.substr(i, j - i + 1);
        // The loop's own increment then lands on the character at j. That character may itself be
        // a percent sign: in "%5%s" the scan resumes at the second "%" and still finds "%s".
        i = j > i ? j - 1 : i;
    }
    return "";
}

// Works in stages, each relying on the one before: raw byte checks, element nesting, a walk over
// the elements, then a read back through the text store. The first two stop at the first problem,
// while the walk goes on after an error so that several are reported together.
bool ClngModule::compile(const ContentFile& source, std::vector<ContentFile>& out,
                         Report& report) const
{
    const std::string& path = source.path;
    const auto& bytes = source.bytes;
    // Returns false so it serves both as `return fail(...)` and as `ok = fail(...)`; in the walk
    // `ok` therefore never goes back to true.
    auto fail = [&](const std::string& message) {
        report.error(path, message);
        return false;
    };
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return fail("starts with a byte-order mark");
    std::string text(bytes.begin(), bytes.end());
    // Must come before the UTF-8 check, which reads a C string and would stop at the first zero
    // byte, leaving the rest unchecked.
    if (text.find('\0') != std::string::npos)
        return fail("holds a zero byte");
    // Called without an output buffer, purely to validate; a negative result means the bytes don't
    // decode.
    if (Kestra::utf8ToWide(nullptr, text.c_str(), 0) < 0)
        return fail("is not UTF-8");
    // In UTF-8 a byte of 0xF0 or more leads a four-byte sequence, which is what characters above
    // U+FFFF need; U+FFFF itself starts with 0xEF.
    for (unsigned char c : text)
        if (c >= 0xF0)
            return fail("holds a character above U+FFFF");
    std::string error;
    if (!Kestra::xmlElementsNest(bytes.data(), bytes.size(), error))
        return fail(error);

    bool ok = true;
    auto reader = Kestra::XmlReader::create(bytes.data(), bytes.size());
    long count = -1;                  // of the group being read; -1 outside any group
    long groupId = -1;
    long textId = -1;                 // of the text being read
    bool inText = false;
    std::map<long, long> groups;      // number to count, to compare on reading back
    // Ids seen in the current group only, cleared at each textgroup, since the same id may occur
    // in different groups.
    std::set<long> ids;
    auto where = [&] { return "text " + std::to_string(textId) + " of group " + std::to_string(groupId); };
    while (reader && reader->read()) {
        const char* name = reader->nodeName();
        switch (reader->nodeType()) {
        case Kestra::XmlReader::Element:
            if (inText) {
                ok = fail(std::string("element <") + name + "> inside " + where());
            } else if (std::strcmp(name, "textgroup") == 0) {
                if (count >= 0)
                    ok = fail("a textgroup inside a textgroup");
                auto id = plainNumber(reader->attribute("id"), 0x7FFFFFFF);
                auto size = plainNumber(reader->attribute("count"), Kestra::TextStore::kMaxGroupSize);
                if (!id || !size)
                    ok = fail("textgroup needs a plain number \"id\" and a \"count\" from 0 to 65535");
                groupId = id.value_or(-1);
                count = size.value_or(0);
                if (id && !groups.emplace(*id, count).second)
                    ok = fail("textgroup " + std::to_string(*id) + " given twice");
                ids.clear();
                // A self-closing textgroup is closed here, without counting on an end event;
                // otherwise later texts would seem to belong to it.
                if (reader->isEmptyElement())
                    count = -1;
            } else if (std::strcmp(name, "text") == 0) {
                if (count < 0) {
                    ok = fail("a text outside any textgroup");
                    // Leaves the switch, not the loop. `inText` stays false, so the contents of
                    // the stray text are not checked.
                    break;
                }
                auto id = plainNumber(reader->attribute("id"), 0x7FFFFFFF);
                textId = id.value_or(-1);
                // Ids count from 0: a group with count 3 takes 0, 1 and 2.
                if (!id || *id >= count)
                    ok = fail(where() + ": the id must be a plain number below the group's count " + std::to_string(count));
                else if (!ids.insert(*id).second)
                    ok = fail(where() + " given twice");
                inText = !reader->isEmptyElement();
            }
            break;
        case Kestra::XmlReader::ElementEnd:
            if (std::strcmp(name, "text") == 0)
                inText = false;
            else if (std::strcmp(name, "textgroup") == 0)
                count = -1;
            break;
        case Kestra::XmlReader::Comment:
        case Kestra::XmlReader::CData:
            if (inText)
                ok = fail("comment or CDATA inside " + where());
            break;
        case Kestra::XmlReader::Text:
            if (inText) {
                // Applied to every text, whether or not its group is used as a format.
                std::string conversion = narrowConversion(reader->nodeData());
                if (!conversion.empty())
                    ok = fail(where() + " uses \"" + conversion + "\"; wide arguments take \"%ls\" (\"%lc\")");
            }
            break;
        default:
            break;
        }
    }
    if (!ok)
        return false;
    Kestra::TextStore store;
    if (!store.parse(bytes.data(), bytes.size()))
        return fail("cannot be read by the text store");
    // Compares the counts gathered in the walk with what the store really built, so a group
    // written with count 12 must come back with size 12.
    for (const auto& [group, size] : groups)
        if (store.groupSize(uint32_t(group)) != size_t(size))
            return fail("group " + std::to_string(group) + " does not read back with its count");
    if (!checkGameGroups(store, groups, path, report))
        return false;
    out.push_back(source);
    return true;
}

// Works in two passes: first it sorts the files by language code and section name, then it loads
// each language's sections into one store and checks the whole. The map holds pointers into
// `files`, which must not change meanwhile.
bool checkLanguageTexts(const std::vector<ContentFile>& files, Report& report)
{
    bool ok = true;
    // By language code: the sections found, by name.
    std::map<std::string, std::map<std::string, const ContentFile*>> languages;
    for (const ContentFile& file : files) {
        std::string code, name;
        if (!splitLanguagePath(file.path, code, name))
            continue;
        if (std::find(std::begin(GameData::kTextSections), std::end(GameData::kTextSections), name) ==
            std::end(GameData::kTextSections)) {
            report.error(file.path, "is not one of the twelve sections the game loads (see data/lang/CATALOGUE.md)");
            ok = false;
            continue;
        }
        languages[code][name] = &file;
    }
    for (const auto& [code, sections] : languages) {
        Kestra::TextStore store;
        std::map<uint32_t, std::string> sectionOfGroup;
        // Follows the order of kTextSections, not the order of `files`, so which section counts as
        // the earlier one doesn't depend on how the build listed them.
        for (const char* name : GameData::kTextSections) {
            auto it = sections.find(name);
            if (it == sections.end())
                continue;
            const ContentFile& file = *it->second;
            store.parse(file.bytes.data(), file.bytes.size());
            for (uint32_t group : groupNumbers(file)) {
                // emplace keeps the first owner, so a third section giving the same group is also
                // reported against the first.
                auto [earlier, first] = sectionOfGroup.emplace(group, file.path);
                if (!first) {
                    report.error(file.path, "gives group " + std::to_string(group) + " again, which " +
                                                earlier->second + " gives too (the later one would replace it)");
                    ok = false;
                }
            }
        }
        // Other languages are checked for sections and repeated groups only; the texts the game
        // asks for are required of English alone.
        if (code != Kestra::languageCode(Kestra::kLanguageEnglish))
            continue;
        // Gathered by group, so several asked ranges of one group end in a single message.
        std::map<uint32_t, std::vector<uint32_t>> missing;
        for (const GameData::AskedTexts& range : GameData::askedTexts()) {
            // `last` is included: a range from 4 to 6 asks for 4, 5 and 6. A maxLength of 0 means
            // no limit, and a text of exactly maxLength passes.
            for (uint32_t id = range.first; id <= range.last; ++id) {
                const wchar_t* text = store.getText(range.group, id);
                if (!text || text == Kestra::TextStore::emptyText()) {
                    missing[range.group].push_back(id);
                } else if (range.maxLength && Kestra::wideLength(text) > range.maxLength) {
                    report.error("lang/" + code, "text " + std::to_string(id) + " of group " +
                                                     std::to_string(range.group) + " is longer than the " +
                                                     std::to_string(range.maxLength) + " characters shown");
                    ok = false;
                }
            }
        }
        for (const auto& [group, ids] : missing) {
            report.error("lang/" + code, "group " + std::to_string(group) + " lacks the texts " + listIds(ids) +
                                             " that the game asks for (see data/lang/CATALOGUE.md)");
            ok = false;
        }
    }
    return ok;
}

}  // namespace Content
