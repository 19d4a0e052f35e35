// Reading tag files into chunks of tagged values, and writing the boolean lines of LAUNCHER.INI.
#include "launcher/ParserFile.h"

#include "launcher/RegularFile.h"

#include <cerrno>
#include <climits>
#include <cstdarg>

namespace {

// Reads text made of "[Name]" headers and "TAG value" lines into chunks, and converts the values
// when they are asked for by tag. Both constructors end in Read, which cuts the text at a zero
// byte and runs Parse; Parse counts the tag lines first and then fills one block of records that
// the chunks point into. Errors of form go through Fail, which throws for a lenient file, so that
// Read leaves it empty, and is fatal otherwise. Find hands out a record once and marks it used, so
// lookups change the chunk.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Changes only the ASCII letters a to z, whatever the locale; other bytes stay as they are.
char Upper(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') ? static_cast<char>(u - 'a' + 'A') : c;
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    // Both strings must end together, so a mere prefix does not match.
    return i == a.size() && !b[i];
}

// Reads one line from text at pos: leading blanks, tabs and CRs skipped, cut at "//", trailing
// blanks and tabs removed. False at the end of the text (which also ends at a zero byte).
bool ReadLine(const std::string& text, size_t& pos, std::string& line)
{
    if (pos >= text.size())
        return false;
    line.clear();
    while (pos < text.size() && (IsBlank(text[pos]) || text[pos] == '\r'))
        ++pos;
    // A CR also ends the content; whatever stands between it and the next LF is dropped below.
    while (pos < text.size() && text[pos] != '\n' && text[pos] != '\r') {
        if (text[pos] == '/' && pos + 1 < text.size() && text[pos + 1] == '/')
            break;
        line += text[pos++];
    }
    while (pos < text.size() && text[pos] != '\n')
        ++pos;
    if (pos < text.size())
        ++pos;
    while (!line.empty() && IsBlank(line.back()))
        line.pop_back();
    // An empty line also gives true, which keeps the caller's line count right.
    return true;
}

enum class HeaderKind { NotHeader, Header, Invalid };

// Blanks around the name are allowed: "[ Main ]" gives "Main". A blank inside it or a missing
// bracket makes the header invalid, and text after the bracket is ignored. "[]" counts as a header
// with an empty name, which Parse refuses in its second pass.
HeaderKind ReadHeader(const std::string& line, std::string& name)
{
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    if (i >= line.size() || line[i] != '[')
        return HeaderKind::NotHeader;
    ++i;
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    const size_t start = i;
    while (i < line.size() && !IsBlank(line[i]) && line[i] != ']')
        ++i;
    name = line.substr(start, i - start);
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    return (i < line.size() && line[i] == ']') ? HeaderKind::Header : HeaderKind::Invalid;
}

// A chunk's name fits its record.
void CheckChunkName(const char* name)
{
    KERNEL_ASSERT(strlen(name) <= PARSER_FILE_MAX_NAME);
}

}  // namespace

// Returns the first unused record with this tag and marks it used. Calling again with the same tag
// gives the next duplicate in file order, then null.
ParserTag* ParserChunk::Find(const char* tag)
{
    // Strictly less, because the buffer also needs room for the closing zero.
    KERNEL_ASSERT(strlen(tag) <PARSER_FILE_MAX_NAME);
    char upper[PARSER_FILE_MAX_NAME];
    std::strcpy(upper, tag);
    ParserFile::UpperCase(upper);
    for (int i = 0; i < mCount; ++i) {
        ParserTag& record = mFirst[i];
        if (!record.used && std::strcmp(record.tag, upper) == 0) {
            record.used = true;
            return &record;
        }
    }
    return nullptr;
}

// The result tells whether the tag was found, not its value; when it is missing, out keeps the
// caller's default. A tag without a value is true, as are "1" and "true" in any case; other
// values, such as "yes", are false.
bool ParserChunk::FindBool(const char* tag, bool& out)
{
    const ParserTag* record = Find(tag);
    if (!record)
        return false;
    out = record->value.empty() || record->value == "1" || EqualsNoCase(record->value, "true");
    return true;
}

bool ParserChunk::FindInt(const char* tag, int& out)
{
    const ParserTag* record = Find(tag);
    if (!record)
        return false;
    if (record->value.empty())
        KernelFatal("Empty string trying to find value: %s in %s", tag, mFileName->c_str());
    const char* text = record->value.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old value would look like an
    // error here.
    errno = 0;
    long value = std::strtol(text, &end, 10);
    // The int limits are tested as well because long may be wider: 3000000000 is stored as
    // 2147483647, with a warning.
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN) {
        KernelWarning("Number out of range for %s in %s: %s", tag, mFileName->c_str(), text);
        value = value < 0 ? INT_MIN : INT_MAX;
    } else if (end == text || *end) {
        // Only a warning: "12px" still stores 12, and text without a number stores 0.
        KernelWarning("Not a whole number for %s in %s: %s", tag, mFileName->c_str(), text);
    }
    out = static_cast<int>(value);
    return true;
}

bool ParserChunk::FindHex(const char* tag, unsigned& out)
{
    const ParserTag* record = Find(tag);
    if (!record)
        return false;
    if (record->value.empty())
        KernelFatal("Empty string trying to find hex value: %s in %s", tag, mFileName->c_str());
    unsigned value = 0;
    // Takes the hex digits at the front, with or without "0x": "FF8000" gives 16744448. If there
    // are none, out keeps its value although the result is still true.
    if (std::sscanf(record->value.c_str(), "%x", &value) == 1)
        out = value;
    return true;
}

bool ParserChunk::FindString(const char* tag, std::string& out)
{
    const ParserTag* record = Find(tag);
    if (!record)
        return false;
    if (record->value.empty())
        KernelFatal("Empty string trying to find string value: %s in %s", tag, mFileName->c_str());
    out = record->value;
    return true;
}

ParserFile::ParserFile(const std::string& fileName, bool mustExist, bool lenient)
    : mLenient(lenient), mFileName(fileName)
{
    std::string text, problem;
    const FileRead read = ReadRegularFile(fileName, PARSER_FILE_MAX_BYTES, text, &problem);
    // A file that is there but cannot be read (a folder, say) is named with the reason; a missing
    // one is silent unless it must exist.
    if (read != FileRead::Done && read != FileRead::Missing)
        KernelWarning("Could not read %s: %s", fileName.c_str(), problem.c_str());
    if (read != FileRead::Done && mustExist)
        KernelFatal("Could not open file %s to parse", fileName.c_str());
    // Made before the early return, so a file that could not be read still has an empty default
    // chunk.
    mDefaultChunk = new ParserChunk("", &mFileName);
    if (read != FileRead::Done)
        return;
    // Set before parsing, so a lenient file with errors of form still counts as opened.
    mOpened = true;
    Read(std::move(text));
}

// Parses text already in memory; the name is not opened here and serves for messages.
ParserFile::ParserFile(const std::string& fileName, const std::string& text, bool lenient)
    : mOpened(true), mLenient(lenient), mFileName(fileName)
{
    mDefaultChunk = new ParserChunk("", &mFileName);
    Read(text);
}

void ParserFile::Read(std::string text)
{
    // The text ends at its first zero byte.
    if (const size_t zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    try {
        Parse(text);
    } catch (const FormatError& error) {
        KernelWarning("%s", error.message.c_str());
        // One error discards the chunks read before it as well. Clear leaves the default chunk
        // null, so a new empty one must follow.
        Clear();
        mDefaultChunk = new ParserChunk("", &mFileName);
    } catch (...) {
        // No destructor runs for an object whose constructor throws, so the chunks must be deleted
        // here.
        Clear();  // a fatal error that returns by throwing (tests) leaves nothing behind
        throw;
    }
}

ParserFile::~ParserFile()
{
    Clear();
}

void ParserFile::Clear()
{
    delete mDefaultChunk;
    // With the pointer null and the lists empty, a second Clear, such as the destructor's, does no
    // harm.
    mDefaultChunk = nullptr;
    for (ParserChunk* chunk : mChunks)
        delete chunk;
    mChunks.Reset();
    mTags.clear();
}

// Parse carries on after a call as if its check had passed, so this must not return normally. The
// message is cut at 1023 characters.
void ParserFile::Fail(const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (mLenient)
        throw FormatError{message};
    KernelFatal("%s", message);
}

void ParserFile::Parse(const std::string& text)
{
    std::string line;
    std::string name;

    // Pass one: count the tag lines; malformed headers and over-long lines stop here.
    size_t pos = 0;
    size_t tagLines = 0;
    for (mLine = 1; ReadLine(text, pos, line); ++mLine) {
        // The length is measured after comments and outer blanks are gone. Pass two relies on this
        // check and does not repeat it.
        if (line.size() > static_cast<size_t>(PARSER_FILE_MAX_LINE))
            Fail("Line too long on line %d in %s", mLine, mFileName.c_str());
        if (line.empty())
            continue;
        const HeaderKind kind = ReadHeader(line, name);
        if (kind == HeaderKind::Invalid)
            Fail("Invalid Chunk Header on line %d in %s", mLine, mFileName.c_str());
        if (kind == HeaderKind::NotHeader)
            ++tagLines;
    }
    // One block for every tag record; it never moves afterwards, chunks point into it.
    mTags.resize(tagLines);

    // Pass two: fill the records and the chunks.
    ParserChunk* current = mDefaultChunk;
    size_t next = 0;
    pos = 0;
    for (mLine = 1; ReadLine(text, pos, line); ++mLine) {
        if (line.empty())
            continue;
        // Invalid headers cannot turn up here, as pass one has already stopped at them.
        if (ReadHeader(line, name) == HeaderKind::Header) {
            if (name.empty())
                Fail("Empty chunk header at line %d in %s", mLine, mFileName.c_str());
            // An over-long name fails the check; a file the user may edit only warns and reads empty.
            if (mLenient && name.size() > static_cast<size_t>(PARSER_FILE_MAX_NAME))
                Fail("Chunk name too long on line %d in %s", mLine, mFileName.c_str());
            CheckChunkName(name.c_str());
            // A repeated name starts another chunk and does not extend the earlier one.
            current = new ParserChunk(name, &mFileName);
            mChunks.Add(current);
            continue;
        }
        size_t i = 0;
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        const size_t start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        if (i - start > static_cast<size_t>(PARSER_FILE_MAX_TAG))
            Fail("Tag is too long on line %d in %s", mLine, mFileName.c_str());
        const std::string tag = line.substr(start, i - start);
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        // The value is the rest of the line with its inner blanks: "NAME  Big  Red" gives "Big
        // Red". A tag alone leaves i at the end of the line and gives an empty value.
        if (line.size() - i > static_cast<size_t>(PARSER_FILE_MAX_VALUE))
            Fail("Data element of line is too long on line %d in %s", mLine, mFileName.c_str());
        // Both passes tell tag lines from headers in the same way, so next stays below the size of
        // mTags.
        ParserTag& record = mTags[next++];
        std::snprintf(record.tag, sizeof record.tag, "%s", tag.c_str());
        UpperCase(record.tag);
        record.value = line.substr(i);
        record.used = false;
        // A chunk's lines follow each other in the block, so a first record and a count describe
        // it. After two default tags, a chunk with three starts at mTags[2] and has mCount 3.
        if (current->mCount == 0)
            current->mFirst = &record;
        ++current->mCount;
    }
}

// The index counts headers in file order from 0; the default chunk is not among them.
ParserChunk* ParserFile::GetChunk(int index)
{
    // A failed check's box shows its condition as written here.
    KERNEL_ASSERT(index>=0);
    KERNEL_ASSERT(index < GetChunkCount());
    KERNEL_ASSERT(mChunks[ index ]);
    return mChunks[index];
}

// FindBool reads both words back correctly. A positive result means that the stream took the text;
// a full disk may show only when it is flushed or closed.
bool ParserFile::WriteBool(FILE* file, const char* name, bool value)
{
    return std::fprintf(file, value ? "%s TRUE\n" : "%s FALSE\n", name) > 0;
}

// Works in place on a string that must end in a zero; Parse and Find both use it, so stored and
// requested tags compare equal.
void ParserFile::UpperCase(char* string)
{
    KERNEL_ASSERT(string);
    for (; *string; ++string)
        *string = Upper(*string);
}
