// The content compiler: from a source tree to the pack archives of the game's run folder.
#pragma once
#include "tools/content/ContentModule.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Content {

class CompileCache;

// Hands a file's bytes to `take` a large block at a time, in order; false when it cannot be opened
// or read.
bool readFileBlocks(const std::filesystem::path& file, const std::function<void(const uint8_t*, size_t)>& take);
// Reads a file whole (through readFileBlocks); false when it cannot be opened or read.
bool readFile(const std::filesystem::path& file, std::vector<uint8_t>& bytes);

// Every file under `root` by its "/" path relative to it, sorted; names starting with "." are
// skipped.
bool readSourceTree(const std::filesystem::path& root, std::vector<ContentFile>& files,
                    Report& report);

// What a source tree holds: part of the game's data (a test's small tree), or the whole game,
// whose build is also checked against every picture the game's code draws (ArtCheck.h).
enum class Scope { Part, WholeGame };

// Runs each source through the module that handles it (or keeps it as it is), except the sources
// another one uses (an atlas's frame pictures), then checks that every atlas names a texture among
// the results and that the texts hold what the game asks for (checkLanguageTexts). Sources are
// compiled several at once; the result is sorted by path and the messages keep the order of the
// sources. The whole game's build is checked against its art table too. With a cache, sources
// compiled before from the same inputs are taken from it, and new results are kept in it.
bool compileSources(const std::vector<ContentFile>& sources,
                    const std::vector<std::unique_ptr<ContentModule>>& modules,
                    std::vector<ContentFile>& out, Report& report, Scope scope = Scope::Part,
                    const CompileCache* cache = nullptr);

// Groups game files into archives (one per top-level folder, "Root" for top-level files) and
// refuses what the reader would mishandle: empty files, "\" in paths, archive names that are not
// plain names, two paths giving one key (the key table is shared by every archive), 4 GiB.
bool packArchives(const std::vector<ContentFile>& files,
                  std::map<std::string, std::vector<uint8_t>>& archives, Report& report);

// All of the above, then writes the archives into `runFolder`: changed ones only, each through a
// temporary file, and removes archives that an earlier build wrote and this one did not.
// A cache folder, when given, keeps what each source compiled to between builds (CompileCache.h).
bool buildRunFolder(const std::filesystem::path& source, const std::filesystem::path& runFolder,
                    Report& report, Scope scope = Scope::Part, const std::filesystem::path& cacheFolder = {});

// What a verification went through: the archives the reader opened and the game files it read.
struct VerifyCounts {
    size_t archives = 0;
    size_t files = 0;
};

// Compiles `source` again and reads every game file back from `runFolder` through the engine's
// own archive reader; every file must come back byte for byte, and every ".tex" must decode as
// the engine decodes it, to 8-bit RGBA. `counts`, when given, says what was checked.
bool verifyRunFolder(const std::filesystem::path& source, const std::filesystem::path& runFolder,
                     Report& report, VerifyCounts* counts = nullptr, Scope scope = Scope::Part);

// The list of archives a build wrote, kept in the run folder.
inline constexpr const char* kManifestName = ".content-archives";

}  // namespace Content
