// The compile cache: 128-bit keys from two FNV-1a hashes, one file an entry.
#include "tools/content/CompileCache.h"

#include "tools/content/ContentCompiler.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace Content {

namespace {

// Keeps compile results on disk, one entry file named by a hash of everything the result depends
// on. The constructor hashes the running program into identity; while that is empty, load, store
// and keepOnly do nothing. A build asks key for a source's name, tries load, compiles and calls
// store on a miss, and calls keepOnly once the keys of the whole build are known. An entry is
// these four bytes, a file count, then path and contents with their lengths, so the writing in
// store and the reading in load must change together.
constexpr char kMagic[4] = {'M', 'C', 'C', '1'};
constexpr uint64_t kPrime = 0x100000001b3ULL;

// Two FNV-1a hashes with different starting values, over the same bytes.
struct Hash {
    uint64_t a = 0xcbf29ce484222325ULL;
    // The start value of a with its 32-bit halves swapped; the two hashes differ in nothing else.
    uint64_t b = 0x84222325cbf29ce4ULL;

    void add(const uint8_t* bytes, size_t size)
    {
        for (size_t i = 0; i < size; ++i) {
            a = (a ^ bytes[i]) * kPrime;
            b = (b ^ bytes[i]) * kPrime;
        }
    }
    // The length follows the text so that neighbouring strings cannot run together: "ab" then "c"
    // hashes differently from "a" then "bc".
    void add(const std::string& text)
    {
        add(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        add(uint64_t(text.size()));
    }
    void add(uint64_t value)
    {
        uint8_t bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = uint8_t(value >> (8 * i));
        add(bytes, 8);
    }
    std::string hex() const
    {
        // Two zero-padded groups of 16 digits and the final null make 33. The fixed length of 32
        // digits is what keepOnly recognises entries by.
        char text[33];
        std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(a),
                      static_cast<unsigned long long>(b));
        return text;
    }
};

// Lowest byte first, as load reads it back: 300 in 4 bytes becomes 44, 1, 0, 0. Bits above the
// chosen width are dropped.
void putBytes(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

CompileCache::CompileCache(std::filesystem::path folder) : folder(std::move(folder))
{
    if (this->folder.empty())
        return;
    std::error_code ec;
    std::filesystem::create_directories(this->folder, ec);
    // The program's own bytes, hashed a block at a time as they are read (a sanitized test
    // program is tens of megabytes).
    Hash hash;
    size_t size = 0;
    const bool read = readFileBlocks("/proc/self/exe", [&](const uint8_t* block, size_t count) {
        hash.add(block, count);
        size += count;
    });
    // A partly read program or a folder that could not be made leaves identity empty, which turns
    // the cache off.
    if (read && size > 0 && !ec)
        identity = hash.hex();
}

std::string CompileCache::key(const ContentFile& source, const std::vector<const ContentFile*>& used) const
{
    Hash hash;
    hash.add(identity);
    // The order of used is part of the key. A null entry, a used source that was not found, adds
    // nothing, so the key changes once that file appears.
    for (const ContentFile* file : used) {
        if (!file)
            continue;
        hash.add(file->path);
        hash.add(file->bytes.data(), file->bytes.size());
        hash.add(uint64_t(file->bytes.size()));
    }
    hash.add(source.path);
    hash.add(source.bytes.data(), source.bytes.size());
    return hash.hex();
}

bool CompileCache::load(const std::string& key, std::vector<ContentFile>& files) const
{
    if (!enabled())
        return false;
    std::vector<uint8_t> bytes;
    // The result is not needed: a missing entry leaves bytes empty and fails the size check below.
    readFile(folder / key, bytes);
    size_t at = 0;
    auto read = [&](int size, uint64_t& value) {
        // Compares with what is left instead of adding to at, so a huge length in a damaged entry
        // cannot overflow the test.
        if (bytes.size() - at < size_t(size))
            return false;
        value = 0;
        for (int i = 0; i < size; ++i)
            value |= uint64_t(bytes[at++]) << (8 * i);
        return true;
    };
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 4) != 0)
        return false;
    at = 4;
    uint64_t count = 0;
    std::vector<ContentFile> entries;
    if (!read(4, count))
        return false;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t pathSize = 0, size = 0;
        if (!read(4, pathSize) || bytes.size() - at < pathSize)
            return false;
        ContentFile file;
        file.path.assign(bytes.begin() + long(at), bytes.begin() + long(at + pathSize));
        at += pathSize;
        if (!read(8, size) || bytes.size() - at < size)
            return false;
        file.bytes.assign(bytes.begin() + long(at), bytes.begin() + long(at + size));
        at += size;
        entries.push_back(std::move(file));
    }
    if (at != bytes.size())
        return false;
    // Assigned only after the whole entry has parsed, so a failed load leaves the caller's list as
    // it was.
    files = std::move(entries);
    return true;
}

void CompileCache::store(const std::string& key, const std::vector<ContentFile>& files) const
{
    if (!enabled())
        return;
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    putBytes(out, files.size(), 4);
    for (const ContentFile& file : files) {
        putBytes(out, file.path.size(), 4);
        out.insert(out.end(), file.path.begin(), file.path.end());
        putBytes(out, file.bytes.size(), 8);
        out.insert(out.end(), file.bytes.begin(), file.bytes.end());
    }
    // Written beside the entry and then renamed, so a half-written file never stands under the key
    // itself.
    const std::filesystem::path temporary = folder / (key + ".tmp");
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
        if (!file.good()) {
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            return;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, folder / key, ec);
    if (ec)
        std::filesystem::remove(temporary, ec);
}

void CompileCache::keepOnly(const std::set<std::string>& keys) const
{
    if (!enabled())
        return;
    // Only files named like entries go: the folder may hold others.
    auto isEntry = [](const std::string& name) {
        // A ".tmp" name counts as an entry too. It is never among the keys, so leftovers of an
        // interrupted store are removed.
        const std::string stem = name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0
                                     ? name.substr(0, name.size() - 4)
                                     : name;
        return stem.size() == 32 && stem.find_first_not_of("0123456789abcdef") == std::string::npos;
    };
    std::error_code ec;
    // Collected first and removed afterwards, so the folder does not change while it is being
    // listed.
    std::vector<std::filesystem::path> stale;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file() && isEntry(name) && !keys.count(name))
            stale.push_back(it->path());
    }
    for (const std::filesystem::path& path : stale)
        std::filesystem::remove(path, ec);
}

}  // namespace Content
