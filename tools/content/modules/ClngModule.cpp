// Checks ".clng" text files.
#include "tools/content/modules/ClngModule.h"

#include "engine/files/XmlReader.h"
#include "engine/text/TextStore.h"
#include "engine/text/WideString.h"

#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace Content {

namespace {

std::optional<long> plainNumber(const char* text, long limit)
{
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

}  // namespace

bool ClngModule::handles(std::string_view path) const
{
    return path.size() > 5 && path.substr(path.size() - 5) == ".clng";
}

std::string narrowConversion(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        size_t j = i + 1;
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
        i = j > i ? j - 1 : i;
    }
    return "";
}

bool ClngModule::compile(const ContentFile& source, std::vector<ContentFile>& out,
                         Report& report) const
{
    const std::string& path = source.path;
    const auto& bytes = source.bytes;
    auto fail = [&](const std::string& message) {
        report.error(path, message);
        return false;
    };
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return fail("starts with a byte-order mark");
    std::string text(bytes.begin(), bytes.end());
    if (text.find('\0') != std::string::npos)
        return fail("holds a zero byte");
    if (Kestra::utf8ToWide(nullptr, text.c_str(), 0) < 0)
        return fail("is not UTF-8");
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
                if (reader->isEmptyElement())
                    count = -1;
            } else if (std::strcmp(name, "text") == 0) {
                if (count < 0) {
                    ok = fail("a text outside any textgroup");
                    break;
                }
                auto id = plainNumber(reader->attribute("id"), 0x7FFFFFFF);
                textId = id.value_or(-1);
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
    for (const auto& [group, size] : groups)
        if (store.groupSize(uint32_t(group)) != size_t(size))
            return fail("group " + std::to_string(group) + " does not read back with its count");
    out.push_back(source);
    return true;
}

}  // namespace Content
