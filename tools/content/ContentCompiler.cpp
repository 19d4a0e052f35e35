// The content compiler: source tree, modules, archive grouping and checks, writing, verifying.
#include "tools/content/ContentCompiler.h"

#include "engine/files/CompressedFilesystemManager.h"
#include "engine/files/PackFormat.h"
#include "tools/content/ArtCheck.h"
#include "tools/content/CompileCache.h"
#include "tools/content/PackWriter.h"
#include "tools/content/modules/AtlasModule.h"
#include "tools/content/modules/ClngModule.h"
#include "tools/content/modules/TextureModule.h"

#include <algorithm>
#include <sched.h>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace Content {

// Builds the game's archives from a source tree and checks them. buildRunFolder reads the tree,
// lets compileSources run the modules on several threads, groups the results with packArchives and
// replaces only what changed in the run folder. verifyRunFolder compiles the same tree again
// without the cache and compares it with what the engine's own reader returns from the archives.
// Problems are gathered in one Report, so a run can name many at once; several steps return
// report.ok(), and errors already in the report make them fail too.
std::string xmlEscaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

void Report::error(std::string_view path, std::string_view message)
{
    add(std::string(path) + ": " + std::string(message));
}

// Goes through add, so lines gathered by a silent report are echoed here if this report echoes.
void Report::append(const Report& other)
{
    for (const std::string& line : other.errors())
        add(line);
}

void Report::add(std::string line)
{
    if (echo_)
        std::fprintf(stderr, "meridan-content: %s\n", line.c_str());
    errors_.push_back(std::move(line));
}

bool readFileBlocks(const fs::path& file, const std::function<void(const uint8_t*, size_t)>& take)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    // Left uninitialised: most files read are far smaller than a block, and zeroing a megabyte
    // for each would cost more than reading it.
    constexpr size_t blockSize = 1 << 20;
    const std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(blockSize);
    // The last block is usually short: read then fails, but gcount is above 0 and the block is
    // still passed on. An empty file succeeds without a call to take.
    while (in.read(block.get(), std::streamsize(blockSize)) || in.gcount() > 0)
        take(reinterpret_cast<const uint8_t*>(block.get()), size_t(in.gcount()));
    // Reaching the end also sets the fail state, so only bad() tells a real read error from a
    // normal end.
    return !in.bad();
}

bool readFile(const fs::path& file, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    std::error_code ec;
    // The size is only a hint for the reservation; the contents are read to the end whatever it
    // says.
    if (const auto size = fs::file_size(file, ec); !ec)
        bytes.reserve(size);
    return readFileBlocks(file,
                          [&](const uint8_t* block, size_t size) { bytes.insert(bytes.end(), block, block + size); });
}

namespace {

// Writes beside the target and renames over it, so a reader finds either the old file or the new
// one. The inner block closes the stream before the rename.
bool writeFileAtomically(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    fs::path temporary = file;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.good())
            return false;
    }
    std::error_code ec;
    fs::rename(temporary, file, ec);
    if (ec)
        fs::remove(temporary, ec);
    return !ec;
}

// Whether a file holds one of our archives (its header text is ours), so a build may replace it.
bool isOurArchive(const std::vector<uint8_t>& bytes)
{
    const size_t at = 12;
    // Bytes 8 to 11 hold the length of the header text, lowest byte first, and the text starts at
    // 12. Comparing byte 8 with the whole length works only while the text is shorter than 256
    // characters.
    if (bytes.size() < at + kPackHeaderText.size() || bytes[8] != kPackHeaderText.size() ||
        bytes[9] != 0 || bytes[10] != 0 || bytes[11] != 0)
        return false;
    return std::equal(kPackHeaderText.begin(), kPackHeaderText.end(), bytes.begin() + at);
}

// The processors this process may run on (fewer than the machine's under a CPU affinity mask).
size_t usableProcessors()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return size_t(CPU_COUNT(&set));
    // hardware_concurrency may return 0 when the count is unknown; at least one is needed.
    return std::max(1u, std::thread::hardware_concurrency());
}

// One part starting with a dot is enough, so everything inside a folder like ".git" is left out.
// It needs the path relative to the root, or a dot folder above the tree would hide all of it.
bool isHidden(const fs::path& relative)
{
    for (const fs::path& part : relative)
        if (!part.empty() && part.native()[0] == '.')
            return true;
    return false;
}

}  // namespace

bool readSourceTree(const fs::path& root, std::vector<ContentFile>& files, Report& report)
{
    files.clear();
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        report.error(root.string(), "source folder not found");
        return false;
    }
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        fs::path relative = it->path().lexically_relative(root);
        if (isHidden(relative))
            continue;
        ContentFile file;
        file.path = relative.generic_string();
        if (!readFile(it->path(), file.bytes)) {
            // An unreadable file does not stop the reading, so one run reports all of them; the
            // final report.ok() still makes the result false.
            report.error(file.path, "cannot be read");
            continue;
        }
        files.push_back(std::move(file));
    }
    if (ec)
        report.error(root.string(), "cannot be listed: " + ec.message());
    // Directory listing has no fixed order; sorting makes jobs, messages and output the same from
    // run to run.
    std::sort(files.begin(), files.end(),
              [](const ContentFile& a, const ContentFile& b) { return a.path < b.path; });
    return report.ok();
}

bool compileSources(const std::vector<ContentFile>& sources,
                    const std::vector<std::unique_ptr<ContentModule>>& modules,
                    std::vector<ContentFile>& out, Report& report, Scope scope, const CompileCache* cache)
{
    out.clear();
    bool ok = true;
    auto moduleFor = [&](const ContentFile& source) {
        return std::find_if(modules.begin(), modules.end(), [&](const auto& m) { return m->handles(source.path); });
    };
    // Sources another one is made from (an atlas's frame pictures) are part of it alone.
    std::set<std::string> used;
    // Keyed by the address of the source, which holds because sources is not changed during the
    // compile. A path that is not in the tree is kept as null, and CompileCache::key skips it.
    std::map<const ContentFile*, std::vector<const ContentFile*>> usesOf;
    for (const ContentFile& source : sources) {
        auto module = moduleFor(source);
        if (module == modules.end())
            continue;
        auto fileAt = [&](const std::string& path) -> const ContentFile* {
            auto file = std::find_if(sources.begin(), sources.end(), [&](const ContentFile& f) { return f.path == path; });
            return file == sources.end() ? nullptr : &*file;
        };
        // A used path is struck from the jobs below and also enters the cache key, so changing a
        // frame picture recompiles its atlas.
        for (const std::string& path : (*module)->uses(source, sources)) {
            used.insert(path);
            usesOf[&source].push_back(fileAt(path));
        }
        // What a source only reads goes into its cache key, not out of the build.
        for (const std::string& path : (*module)->reads(source, sources))
            usesOf[&source].push_back(fileAt(path));
    }

    // Each source on its own, several at once; results and messages kept in source order. With a
    // cache, a source whose inputs are unchanged since a build that kept them is not compiled.
    std::vector<const ContentFile*> jobs;
    for (const ContentFile& source : sources)
        if (!used.count(source.path))
            jobs.push_back(&source);
    struct Result {
        std::vector<ContentFile> files;
        Report report{false};
        bool ok = true;
        std::string key;
    };
    // Sized before the threads start and never resized. A worker writes only to the slot of the
    // job it claimed, so the results need no lock.
    std::vector<Result> results(jobs.size());
    std::atomic<size_t> next{0};
    const bool caching = cache && cache->enabled();
    auto work = [&] {
        // Taken from the end of the path order: the longest jobs of our tree (music, backgrounds)
        // sort late, and starting them first keeps every worker busy to the end.
        for (size_t n = next++; n < jobs.size(); n = next++) {
            // With 5 jobs the first claim, 0, takes job 4 and the claim of 4 takes job 0. A claim
            // of 5 or more ends that worker.
            const size_t i = jobs.size() - 1 - n;
            const ContentFile& source = *jobs[i];
            Result& result = results[i];
            auto module = moduleFor(source);
            // A source that no module handles goes into the build unchanged.
            if (module == modules.end()) {
                result.files.push_back(source);
                continue;
            }
            if (caching) {
                auto uses = usesOf.find(&source);
                result.key = cache->key(source, uses == usesOf.end() ? std::vector<const ContentFile*>{} : uses->second);
                if (cache->load(result.key, result.files))
                    continue;
            }
            // The modules are shared by all workers, so compileWithSources must bear being called
            // from several threads at once.
            result.ok = (*module)->compileWithSources(source, sources, result.files, result.report);
            // An entry holds files but no messages. A result with messages is therefore not kept,
            // and its source is compiled again and reports again in the next build.
            if (caching && result.ok && result.report.ok())
                cache->store(result.key, result.files);
        }
    };
    const size_t threads = std::min<size_t>(jobs.size(), usableProcessors());
    std::vector<std::thread> workers;
    // Starts at 1 because the calling thread works too. Without jobs no thread is started and work
    // returns at once.
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
    std::set<std::string> keys;
    for (Result& result : results) {
        report.append(result.report);
        // The result stands before ok so that it reads the same as the checks below, where the
        // order decides whether a check runs at all.
        ok = result.ok && ok;
        for (ContentFile& file : result.files)
            out.push_back(std::move(file));
        if (!result.key.empty())
            keys.insert(result.key);
    }
    // Waits until all workers are done, since the keys of the whole build are needed. Entries of
    // any other tree in the same folder are dropped, so each tree needs a cache folder of its own.
    if (caching)
        cache->keepOnly(keys);
    std::sort(out.begin(), out.end(),
              [](const ContentFile& a, const ContentFile& b) { return a.path < b.path; });
    // The check stands on the left of && so that it runs, and reports, even after an earlier
    // failure.
    ok = checkAtlasTextures(out, report) && ok;
    ok = checkLanguageTexts(out, report) && ok;
    if (scope == Scope::WholeGame)
        ok = checkGameArt(out, report) && ok;
    return ok && report.ok();
}

// Goes through all files before giving up, so one run names every rejected file. On an error
// archives stays empty.
bool packArchives(const std::vector<ContentFile>& files,
                  std::map<std::string, std::vector<uint8_t>>& archives, Report& report)
{
    archives.clear();
    constexpr uint64_t kLimit = uint64_t(1) << 32;
    std::map<std::string, std::vector<PackEntry>> grouped;
    std::map<std::string, std::string> pathOfKey;
    std::map<std::string, uint64_t> archiveSize;
    for (const ContentFile& file : files) {
        const std::string& path = file.path;
        if (path.find('\\') != std::string::npos) {
            report.error(path, "\"\\\" in a path (the reader drops it from keys)");
            continue;
        }
        std::string archive = Kestra::Pack::archiveNameFor(path);
        if (!Kestra::Pack::isValidArchiveName(archive)) {
            report.error(path, "archive name \"" + archive +
                                   "\" is not a plain name of letters, digits, \"_\", \".\", \"-\"");
            continue;
        }
        if (file.bytes.empty()) {
            report.error(path, "empty file (the game reads an empty file as missing)");
            continue;
        }
        // The key, not the path, must be unique, and across all archives: pathOfKey is shared by
        // them and remembers which path came first.
        std::string key = Kestra::Pack::keyFor(path);
        auto [it, inserted] = pathOfKey.emplace(key, path);
        if (!inserted) {
            report.error(path, "gives the key \"" + key + "\" that \"" + it->second +
                                   "\" gives too (keys are shared by every archive)");
            continue;
        }
        uint64_t& size = archiveSize[archive];
        // A file of 100 bytes with a key of 10 characters counts 122. A file that passes the limit
        // stays in the sum, so later files of that archive are reported too.
        size += file.bytes.size() + 12 + key.size();
        if (size + 16 + kPackHeaderText.size() >= kLimit) {
            report.error(path, "archive \"" + archive + "\" grows past 4 GiB");
            continue;
        }
        // The entry points at the file's bytes instead of copying them, so files must stay
        // unchanged until writeArchive is done.
        grouped[archive].push_back(PackEntry{key, &file.bytes});
    }
    if (!report.ok())
        return false;
    for (auto& [name, entries] : grouped)
        archives[name] = writeArchive(std::move(entries));
    return true;
}

namespace {

bool compileTree(const fs::path& source, std::vector<ContentFile>& files, Report& report, Scope scope,
                 const CompileCache* cache = nullptr)
{
    std::vector<ContentFile> sources;
    if (!readSourceTree(source, sources, report))
        return false;
    return compileSources(sources, allModules(), files, report, scope, cache);
}

}  // namespace

bool buildRunFolder(const fs::path& source, const fs::path& runFolder, Report& report, Scope scope,
                    const fs::path& cacheFolder)
{
    std::vector<ContentFile> files;
    std::map<std::string, std::vector<uint8_t>> archives;
    const CompileCache cache(cacheFolder);
    // Everything is compiled and packed in memory first, so an error in the sources leaves the
    // archives of the run folder as they were.
    if (!compileTree(source, files, report, scope, &cache) || !packArchives(files, archives, report))
        return false;

    std::error_code ec;
    fs::create_directories(runFolder, ec);
    std::set<std::string> previous;
    {
        std::ifstream manifest(runFolder / kManifestName);
        // Lines that are not valid archive names are ignored, because the names read here may be
        // deleted further down.
        for (std::string line; std::getline(manifest, line);)
            if (Kestra::Pack::isValidArchiveName(line))
                previous.insert(line);
    }
    std::string manifest;
    for (const auto& [name, bytes] : archives) {
        fs::path target = runFolder / name;
        if (fs::is_directory(target, ec)) {
            report.error(target.string(), "is a folder; archives need a run folder of their own");
            continue;
        }
        std::vector<uint8_t> existing;
        bool exists = fs::exists(target, ec);
        // A file that cannot be read counts as not ours and is left alone.
        if (exists && !(readFile(target, existing) && isOurArchive(existing))) {
            report.error(target.string(), "is a file that is not one of our archives; not replaced");
            continue;
        }
        // An archive with the same bytes is not written again, so its modification time stays as
        // it was.
        if (!(exists && existing == bytes) && !writeFileAtomically(target, bytes))
            report.error(target.string(), "cannot be written");
        // Taken off the list so that the removal below does not delete an archive this build still
        // has.
        previous.erase(name);
        manifest += name + "\n";
    }
    for (const std::string& stale : previous)
        fs::remove(runFolder / stale, ec);
    std::vector<uint8_t> manifestBytes(manifest.begin(), manifest.end());
    // Written after the archives, so an interrupted build keeps the old list and the next one can
    // still find stale archives by it.
    if (!writeFileAtomically(runFolder / kManifestName, manifestBytes))
        report.error((runFolder / kManifestName).string(), "cannot be written");
    return report.ok();
}

bool verifyRunFolder(const fs::path& source, const fs::path& runFolder, Report& report,
                     VerifyCounts* counts, Scope scope)
{
    std::vector<ContentFile> files;
    // No cache is passed, so the comparison rests on a fresh compile and not on stored results.
    if (!compileTree(source, files, report, scope))
        return false;
    Kestra::CompressedFilesystemManager filesystem;
    filesystem.setArchiveFolder(runFolder.string());
    std::string error;
    for (const ContentFile& file : files) {
        std::vector<uint8_t> bytes;
        // The tests form a chain, so a file gives at most one message, and a texture is validated
        // only after its bytes have matched.
        if (!filesystem.readWholeFile(file.path, bytes))
            report.error(file.path, "cannot be read back from the run folder");
        else if (bytes != file.bytes)
            report.error(file.path, "reads back different bytes");
        else if (file.path.size() > 4 && file.path.compare(file.path.size() - 4, 4, ".tex") == 0 &&
                 !validateTexture(bytes, error))
            report.error(file.path, error);
    }
    // Filled in even when files differ, but left untouched when the sources do not compile.
    if (counts) {
        counts->archives = filesystem.loadedArchives().size();
        counts->files = files.size();
    }
    return report.ok();
}

}  // namespace Content
