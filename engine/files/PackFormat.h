// The pack archive format: which archive and key a path maps to, and the checked index reader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kestra::Pack {

// Archive that holds the files of paths without any "/".
inline constexpr const char* kRootArchive = "Root";

// The archive a path lives in: its text before the first "/", or "Root" when it has none.
std::string archiveNameFor(std::string_view path);

// The lookup key of a path: the path with every "/" and "\" removed.
std::string keyFor(std::string_view path);

// Archive names are plain file names in the archive folder: [A-Za-z0-9_.-]+, never "." or "..".
bool isValidArchiveName(std::string_view name);

struct IndexEntry {
    std::string key;
    uint32_t offset = 0;  // from the start of the archive file
    uint32_t size = 0;
};

// Parses an index block of blockSize bytes from an archive file of fileSize bytes. Every field is
// checked against the block and every entry's data against the file; on any violation the result
// is false, `error` says why and `entries` is left empty.
bool parseIndexBlock(const uint8_t* block, uint32_t blockSize, uint64_t fileSize,
                     std::vector<IndexEntry>& entries, std::string& error);

// Parses the index of a whole archive held in memory (the size word, then the block).
bool parseArchive(const uint8_t* data, size_t size, std::vector<IndexEntry>& entries,
                  std::string& error);

// Smallest index block: the unused word, the header-text length and the entry count.
inline constexpr uint32_t kMinIndexBlock = 12;
// Limits of what an archive may ask to be read into memory: its index block, and any one entry.
// The game's largest index is a few kilobytes and its largest file a few megabytes.
inline constexpr uint32_t kMaxIndexBlock = 16u << 20;
inline constexpr uint32_t kMaxEntrySize = 256u << 20;
// The format addresses 32-bit offsets; a larger file is not an archive.
inline constexpr uint64_t kMaxArchiveSize = uint64_t(UINT32_MAX) + 1;

}  // namespace Kestra::Pack
