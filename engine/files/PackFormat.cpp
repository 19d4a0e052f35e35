// The pack archive format: path mapping and the checked index reader.
#include "engine/files/PackFormat.h"

namespace Kestra::Pack {

// Maps a path to the archive holding it and to its key there, and turns an archive's raw index
// into a list of entries. parseArchive reads the leading size word and passes the block behind it
// to parseIndexBlock, which walks it with one cursor that take moves forward. Sums of lengths and
// offsets are made in 64 bits, so a huge value from the file fails its check instead of wrapping
// round.
std::string archiveNameFor(std::string_view path)
{
    size_t slash = path.find('/');
    if (slash == std::string_view::npos)
        return kRootArchive;
    // A path that starts with "/" gives an empty name here, which isValidArchiveName refuses.
    return std::string(path.substr(0, slash));
}

std::string keyFor(std::string_view path)
{
    // The archive's own name stays part of the key and case is kept: "Data/a/B.xml" becomes
    // "DataaB.xml".
    std::string key;
    key.reserve(path.size());
    for (char c : path)
        if (c != '/' && c != '\\')
            key.push_back(c);
    return key;
}

bool isValidArchiveName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name) {
        // Spelled-out ranges do not depend on the locale, and bytes above 127 are refused.
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '.' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

namespace {

uint32_t readU32(const uint8_t* p)
{
    // The lowest byte comes first whatever the machine's own order: 0C 00 00 00 reads as 12.
    // Widening before the shift keeps a top byte of 128 or more out of the sign bit of an int.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads a word at `pos` of a block of `size` bytes; false when it does not fit.
bool take(const uint8_t* block, uint64_t size, uint64_t& pos, uint32_t& value)
{
    if (pos + 4 > size)
        return false;
    value = readU32(block + pos);
    pos += 4;
    return true;
}

}  // namespace

bool parseIndexBlock(const uint8_t* block, uint32_t blockSize, uint64_t fileSize,
                     std::vector<IndexEntry>& entries, std::string& error)
{
    entries.clear();
    auto fail = [&](const char* why) {
        entries.clear();
        error = why;
        return false;
    };
    if (blockSize < kMinIndexBlock)
        return fail("index block shorter than 12 bytes");
    if (blockSize > kMaxIndexBlock)
        return fail("index block larger than 16 MiB");
    if (uint64_t(blockSize) + 4 > fileSize)
        return fail("index block runs past the end of the file");

    uint64_t pos = 4;  // the first word is not used
    uint32_t headerLength = 0, count = 0;
    // The result needs no check, since a block of at least kMinIndexBlock bytes has this word.
    take(block, blockSize, pos, headerLength);
    if (pos + headerLength > blockSize)
        return fail("header text runs past the index block");
    pos += headerLength;
    if (!take(block, blockSize, pos, count))
        return fail("entry count runs past the index block");
    // Every entry takes at least 12 bytes, so a count the block cannot hold is refused up front.
    if (uint64_t(count) * 12 > blockSize - pos)
        return fail("entry count larger than the index block can hold");

    // With the checks above, this reserves at most 1398100 entries, what a 16 MiB block can hold.
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        IndexEntry entry;
        uint32_t nameLength = 0;
        if (!take(block, blockSize, pos, nameLength))
            return fail("entry runs past the index block");
        if (pos + nameLength > blockSize)
            return fail("entry name runs past the index block");
        entry.key.assign(reinterpret_cast<const char*>(block + pos), nameLength);
        pos += nameLength;
        if (!take(block, blockSize, pos, entry.offset) || !take(block, blockSize, pos, entry.size))
            return fail("entry runs past the index block");
        // Offsets count from the start of the file, not of the block, hence fileSize. An empty
        // entry right at the end of the file passes.
        if (uint64_t(entry.offset) + entry.size > fileSize)
            return fail("entry data runs past the end of the file");
        if (entry.size > kMaxEntrySize)
            return fail("entry larger than 256 MiB");
        entries.push_back(std::move(entry));
    }
    return true;
}

bool parseArchive(const uint8_t* data, size_t size, std::vector<IndexEntry>& entries,
                  std::string& error)
{
    // The early returns below never reach parseIndexBlock, so the old entries must go here.
    entries.clear();
    if (size < 4) {
        error = "file shorter than the index size";
        return false;
    }
    uint32_t blockSize = readU32(data);
    if (uint64_t(blockSize) + 4 > size) {
        error = "index block runs past the end of the file";
        return false;
    }
    return parseIndexBlock(data + 4, blockSize, size, entries, error);
}

}  // namespace Kestra::Pack
