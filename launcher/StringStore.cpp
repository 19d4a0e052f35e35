// Loading the UTF-16 string tables and looking texts up by tag.
#include "launcher/StringStore.h"

#include "launcher/ParserFile.h"
#include "launcher/RegularFile.h"
#include "launcher/kernel/kernelarray"

// Loads numbered tables of little-endian UTF-16 lines, each a tag, a comma and a text, and serves
// lookups from memory. The constructor does all the loading and appends tables to mFiles in
// ascending order; GetString walks them backwards, so a later table overrides an earlier one. Load
// and GetString both upper-case tags through ParserFile, which lets a plain strcmp ignore ASCII
// case.
StringStore* gStringStore = nullptr;

namespace {

bool IsTrailBlank(char16_t c)
{
    // Line feeds count because "~" has already become one: "T1,b~" is stored as "b", without the
    // break.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Reads one field of a line in place from pos: up to a comma or line feed outside double quotes.
// A quoted field runs from after its first quote to its second; a third quote fails the check.
std::u16string ReadField(const std::u16string& line, size_t& pos)
{
    while (pos < line.size() && (line[pos] == u' ' || line[pos] == u'\t'))
        ++pos;
    size_t start = pos;
    size_t end = std::u16string::npos;
    int quotes = 0;
    for (; pos < line.size(); ++pos) {
        const char16_t c = line[pos];
        if (c == u'"') {
            // Holds the count before this quote. For "a,b" in quotes, the first quote moves start
            // past itself, the comma is skipped while quotes is 1, and the second quote fixes end,
            // giving a,b. Anything outside the quotes is dropped.
            const int inQuotes = quotes++;
            KERNEL_ASSERT(inQuotes <= 1);
            if (quotes == 1)
                start = pos + 1;
            else
                end = pos;
        } else if ((c == u',' || c == u'\n') && quotes != 1) {
            // An unquoted line feed ends the field too: T1,one~two gives only "one", while quotes
            // around one~two keep both lines.
            if (end == std::u16string::npos)
                end = pos;
            ++pos;
            break;
        }
    }
    // The last field, or one whose closing quote is missing, runs to the end of the line.
    if (end == std::u16string::npos)
        end = pos;
    // Blanks before the comma stay in the field: "T5 ,x" defines the tag "T5 ". Only the line's
    // own trailing blanks were cut, before the fields were read.
    return line.substr(start, end - start);
}

}  // namespace

StringStore::StringStore(const std::string& folder)
{
    for (int i = 0; i < MAX_FILES; ++i)
        Load(folder + "/Text" + std::to_string(i) + ".txt");
}

void StringStore::Load(const std::string& name)
{
    std::string bytes, problem;
    const FileRead read = ReadRegularFile(name, MAX_FILE_BYTES, bytes, &problem);
    // Gaps in the numbering are normal, so a missing table gives no warning.
    if (read == FileRead::Missing)
        return;
    if (read != FileRead::Done) {
        KernelWarning("Text file %s skipped: %s", name.c_str(), problem.c_str());
        return;
    }
    if (bytes.empty()) {
        KernelWarning("Empty text file %s", name.c_str());
        return;
    }
    if (bytes.size() % 2) {
        KernelWarning("Odd size of text file %s, its last byte is ignored", name.c_str());
        bytes.pop_back();
    }
    // The file must start with the byte order mark FF FE. A one-byte file is empty by now and
    // fails here as well.
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xFE)
        KernelFatal("Invalid text file, must be standard windows UNICODE: %s", name.c_str());
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // Starts after the mark and joins the low byte first: 41 00 gives "A". The unsigned casts keep
    // bytes from 80 up from sign-extending over the high half.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));

    File file;
    file.name = name;
    int lineNumber = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        // One line; every "~" becomes a line break inside the text. Blank lines are no lines.
        std::u16string line;
        while (pos < text.size() && text[pos] != u'\n' && text[pos] != u'\r') {
            line += text[pos] == u'~' ? u'\n' : text[pos];
            ++pos;
        }
        while (pos < text.size() && (text[pos] == u'\n' || text[pos] == u'\r'))
            ++pos;
        // A run of line breaks counts once, so after blank lines this number is lower than the one
        // an editor shows.
        ++lineNumber;
        while (!line.empty() && IsTrailBlank(line.back()))
            line.pop_back();
        if (line.empty() || line.find(u',') == std::u16string::npos)
            continue;
        size_t field = 0;
        // ReadField leaves field just past the comma, where the text's own call starts; whatever
        // follows a second unquoted comma is ignored.
        const std::u16string tag = ReadField(line, field);
        if (tag.size() > static_cast<size_t>(MAX_TAG))
            KernelFatal("Tag is too long at line %d, tags can only be up to %d characters", lineNumber, MAX_TAG);
        // Zero-filling supplies the terminator for a tag of up to MAX_TAG characters.
        Entry entry{};
        bool ascii = true;
        for (size_t i = 0; i < tag.size(); ++i) {
            ascii = ascii && tag[i] < 0x80;
            // Tags that differ only in non-ASCII characters become equal here, and the first one
            // in the table is then found.
            entry.tag[i] = tag[i] < 0x80 ? static_cast<char>(tag[i]) : '?';
        }
        if (!ascii)
            KernelWarning("Tag with characters other than ASCII at line %d in %s", lineNumber, name.c_str());
        ParserFile::UpperCase(entry.tag);
        entry.text = ReadField(line, field);
        file.entries.push_back(std::move(entry));
    }
    mFiles.push_back(std::move(file));
}

std::u16string StringStore::GetString(const char* tag) const
{
    KERNEL_ASSERT(strlen(tag)<32);
    char upper[MAX_TAG + 1] = {};
    // Copies at most 31 characters into 32 zeroed bytes, so upper is always terminated.
    std::strncpy(upper, tag, MAX_TAG);
    ParserFile::UpperCase(upper);
    for (auto file = mFiles.rbegin(); file != mFiles.rend(); ++file)
        for (const Entry& entry : file->entries)
            if (std::strcmp(entry.tag, upper) == 0)
                return entry.text;
    std::u16string missing = u"MISSING_";
    for (const char* c = tag; *c; ++c)
        missing += static_cast<char16_t>(static_cast<unsigned char>(*c));
    return missing;
}

std::string StringStore::GetStringUtf8(const char* tag) const
{
    return Utf16ToUtf8(GetString(tag));
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate counts only with a low one right after it. D83D DE00 gives 10000 + F400
        // + 200 = 1F600 in hex, and the extra step skips the low half.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes carry 5 and 6 bits: U+00E9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Four bytes carry 3, 6, 6 and 6 bits: U+1F600 becomes F0 9F 98 80.
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
