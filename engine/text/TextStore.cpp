// The text store: ".clng" parsing into groups of owned wide strings.
#include "engine/text/TextStore.h"

#include "engine/files/FilesystemManager.h"
#include "engine/files/XmlReader.h"
#include "engine/platform/LogSink.h"
#include "engine/text/Language.h"
#include "engine/text/WideString.h"

#include <cstring>
#include <cwchar>

namespace Kestra {

namespace {

// Reads language files into numbered groups of wide strings and hands out pointers to them. load()
// builds the path and fetches the bytes, parse() walks the XML, and parseGroup() and parseText()
// move the same reader forward, so each must stop exactly at its own end tag. Loading adds to the
// groups already held and replaces those with the same id. Pointers from getText() to stored text
// last only until their group is replaced, freed or cleared.
bool isElement(const XmlReader& reader, XmlReader::NodeType type, const char* name)
{
    return reader.nodeType() == type && std::strcmp(reader.nodeName(), name) == 0;
}

// A decoded copy of UTF-8 text, or null when it is not UTF-8.
std::unique_ptr<wchar_t[]> decode(const char* utf8)
{
    const std::optional<std::wstring> decoded = decodeUtf8(utf8);
    if (!decoded)
        return nullptr;
    // One more than the length, for the terminator that the copy below includes.
    std::unique_ptr<wchar_t[]> text(new wchar_t[decoded->size() + 1]);
    std::wmemcpy(text.get(), decoded->c_str(), decoded->size() + 1);
    return text;
}

}  // namespace

const wchar_t* TextStore::emptyText()
{
    static const wchar_t empty[1] = {L'\0'};
    return empty;
}

bool TextStore::load(FilesystemManager& files, const std::string& name, bool withLanguage)
{
    std::string path = "lang/";
    // With language 2 and the name "menu" the path becomes "lang/en/menu.clng"; without the
    // language it is "lang/menu.clng".
    if (withLanguage)
        path += std::string(languageCode(language)) + "/";
    path += name + ".clng";
    std::vector<uint8_t> bytes;
    if (!files.readWholeFile(path, bytes))
        return false;
    return parse(bytes.data(), bytes.size());
}

// Fails only when no reader can be made; refused groups and ignored texts are logged and still
// give true.
bool TextStore::parse(const void* bytes, size_t length)
{
    std::unique_ptr<XmlReader> reader = XmlReader::create(bytes, length);
    if (!reader)
        return false;
    while (reader->read())
        if (isElement(*reader, XmlReader::Element, "textgroup"))
            parseGroup(*reader);
    return true;
}

void TextStore::parseGroup(XmlReader& reader)
{
    uint32_t id = uint32_t(reader.attributeAsInt("id"));
    int count = reader.attributeAsInt("count");
    if (count < 0 || count > kMaxGroupSize) {
        Platform::logf(Platform::LogStream::Error, "Text group %u refused: count %d outside 0 to %d\n", id, count,
                     kMaxGroupSize);
        // The reader stays inside the refused group, but parse() reacts only to group starts and
        // so passes over its texts. A group already stored under this id is kept.
        return;
    }
    freeGroup(id);
    Group& group = groups_[id];
    group.resize(size_t(count));
    // An empty element has no end tag to stop at, so the loop would run on into the groups after
    // it.
    if (reader.isEmptyElement())
        return;
    while (reader.read()) {
        if (isElement(reader, XmlReader::ElementEnd, "textgroup"))
            return;
        if (isElement(reader, XmlReader::Element, "text") && !parseText(reader, group))
            return;
    }
}

// Returns false when the group's end was met inside the text.
bool TextStore::parseText(XmlReader& reader, Group& group)
{
    // A negative id wraps to a huge value, -1 to 4294967295, and so fails the range check below.
    uint32_t index = uint32_t(reader.attributeAsInt("id"));
    if (reader.isEmptyElement())
        return true;
    while (reader.read()) {
        if (isElement(reader, XmlReader::ElementEnd, "text"))
            return true;
        if (isElement(reader, XmlReader::ElementEnd, "textgroup"))
            return false;
        if (reader.nodeType() != XmlReader::Text)
            continue;
        if (index >= group.size()) {
            Platform::logf(Platform::LogStream::Error, "Text %u ignored: the group holds %zu texts\n", index, group.size());
            continue;
        }
        // Of several pieces of character data the last one stays.
        std::unique_ptr<wchar_t[]> text = decode(reader.nodeData());
        if (!text) {
            Platform::logf(Platform::LogStream::Error, "Text %u ignored: not UTF-8\n", index);
            continue;
        }
        group[index] = std::move(text);
    }
    return false;
}

// Null means there is no such group or index; a slot that exists but received no text gives the
// shared empty string.
const wchar_t* TextStore::getText(uint32_t group, uint32_t index) const
{
    auto it = groups_.find(group);
    if (it == groups_.end() || index >= it->second.size())
        return nullptr;
    const auto& text = it->second[index];
    return text ? text.get() : emptyText();
}

size_t TextStore::groupSize(uint32_t group) const
{
    auto it = groups_.find(group);
    return it == groups_.end() ? 0 : it->second.size();
}

void TextStore::freeGroup(uint32_t group)
{
    groups_.erase(group);
}

void TextStore::clear()
{
    groups_.clear();
}

}  // namespace Kestra
