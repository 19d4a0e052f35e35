// The shown texts of the game: numbered groups of wide strings loaded from ".clng" files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kestra {

class FilesystemManager;
class XmlReader;

class TextStore {
public:
    // Groups larger than this are refused.
    static constexpr int kMaxGroupSize = 65535;

    TextStore() = default;
    ~TextStore() { clear(); }
    TextStore(const TextStore&) = delete;
    TextStore& operator=(const TextStore&) = delete;

    // Reads "lang/" + (with the flag: the language's code + "/") + name + ".clng" from the pack
    // archives and parses it. False when the file is missing or empty, or cannot be parsed.
    bool load(FilesystemManager& files, const std::string& name, bool withLanguage);
    // Parses ".clng" bytes; a group number met again replaces the earlier group. False when no
    // XML reader can be built over the bytes.
    bool parse(const void* bytes, size_t length);

    // The text, or null when the group does not exist or the index is not below its size.
    // Texts the file did not give read as the shared empty text.
    const wchar_t* getText(uint32_t group, uint32_t index) const;
    size_t groupSize(uint32_t group) const;
    void freeGroup(uint32_t group);
    void clear();

    // The one empty text that every missing entry shares.
    static const wchar_t* emptyText();

    int language = 0;  // index into the language table; set by the owner

private:
    // An owned string, or null for the shared empty text.
    using Group = std::vector<std::unique_ptr<wchar_t[]>>;

    void parseGroup(XmlReader& reader);
    bool parseText(XmlReader& reader, Group& group);

    std::map<uint32_t, Group> groups_;
};

}  // namespace Kestra
