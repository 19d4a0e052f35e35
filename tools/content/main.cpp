// meridan-content: builds the game's run folder from the data sources, and checks or lists archives.
#include "engine/files/PackFormat.h"
#include "tools/content/ContactSheets.h"
#include "tools/content/ContentCompiler.h"
#include "tools/content/TextIds.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Turns the command line into one call of the content library and its outcome into an exit code: 0
// for success, 1 when the work failed, 2 when the words were wrong and the usage text went to
// stderr. Listing and extracting share readArchive, which loads the file whole so that entries can
// be cut out of memory by offset and size. The contact sheets are made from sources compiled in
// memory, without a run folder. Building and verifying share the option loop at the end of main,
// since they take options before their two folders.
int usage()
{
    std::fprintf(stderr,
                 "usage: meridan-content build [OPTIONS] SOURCE RUN_FOLDER   build the pack archives\n"
                 "       meridan-content verify [--whole-game] SOURCE RUN_FOLDER  read every file back\n"
                 "           --whole-game: SOURCE is all of the game's data; check that it holds every\n"
                 "           atlas frame and background the game draws\n"
                 "           --cache FOLDER: keep what each source compiles to there and take it\n"
                 "           from there while its inputs and the compiler are unchanged (build only)\n"
                 "       meridan-content list ARCHIVE              list an archive's entries\n"
                 "       meridan-content extract ARCHIVE FOLDER    write an archive's entries as files\n"
                 "       meridan-content sheets SOURCE FOLDER [ZOOM]  contact sheets of the atlases and\n"
                 "                                                 backgrounds built from SOURCE, as PNG,\n"
                 "                                                 atlases enlarged ZOOM times (1 to 8)\n"
                 "       meridan-content text-ids SOURCE HEADER    the C++ header of the named texts of\n"
                 "                                                 SOURCE/lang/en\n");
    return 2;
}

// Reads an archive whole and its index; false (said on stderr) when it cannot.
bool readArchive(const char* path, std::vector<uint8_t>& bytes, std::vector<Kestra::Pack::IndexEntry>& entries)
{
    if (!Content::readFile(path, bytes)) {
        std::fprintf(stderr, "meridan-content: %s: cannot be read\n", path);
        return false;
    }
    // Filled by the parser with the reason, which follows the path in the message; a file that
    // cannot be read has been reported before this.
    std::string error;
    if (!Kestra::Pack::parseArchive(bytes.data(), bytes.size(), entries, error)) {
        std::fprintf(stderr, "meridan-content: %s: %s\n", path, error.c_str());
        return false;
    }
    return true;
}

int list(const char* path)
{
    std::vector<uint8_t> bytes;
    std::vector<Kestra::Pack::IndexEntry> entries;
    if (!readArchive(path, bytes, entries))
        return 1;
    // Columns are offset, size and key, the numbers right-aligned in ten places so that the keys
    // line up.
    for (const auto& e : entries)
        std::printf("%10u %10u  %s\n", e.offset, e.size, e.key.c_str());
    return 0;
}

// Every entry as a file named by its key (keys hold no "/"), e.g. the campaign maps as fuzz seeds.
int extract(const char* path, const char* folder)
{
    std::vector<uint8_t> bytes;
    std::vector<Kestra::Pack::IndexEntry> entries;
    if (!readArchive(path, bytes, entries))
        return 1;
    // The error code keeps create_directories from throwing. Its value is not looked at: if the
    // folder could not be made, the first file fails to open and the write check below reports it.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const auto& e : entries) {
        // The key becomes part of a path, so it has to pass as a plain file name first. A refused
        // key is reported and skipped, and does not change the exit code.
        if (!Kestra::Pack::isValidArchiveName(e.key)) {
            std::fprintf(stderr, "meridan-content: %s: the key \"%s\" is no plain file name; left out\n", path,
                         e.key.c_str());
            continue;
        }
        // A file of the same name from an earlier run is emptied and rewritten. Binary mode keeps
        // the bytes as they are on platforms that translate line ends.
        std::ofstream out(std::filesystem::path(folder) / e.key, std::ios::binary | std::ios::trunc);
        // Offsets count from the start of the archive, so they index straight into the buffer
        // readArchive filled.
        out.write(reinterpret_cast<const char*>(bytes.data() + e.offset), std::streamsize(e.size));
        if (!out.good()) {
            std::fprintf(stderr, "meridan-content: %s/%s: cannot be written\n", folder, e.key.c_str());
            return 1;
        }
    }
    return 0;
}

// Checks a run folder against its sources; on success says in one line what was checked.
int verify(const char* source, const char* runFolder, Content::Scope scope)
{
    // The counts are printed only after success; on failure the exit code alone is returned from
    // here.
    Content::Report report;
    Content::VerifyCounts counts;
    if (!Content::verifyRunFolder(source, runFolder, report, &counts, scope))
        return 1;
    std::printf("verified %zu archive%s, %zu file%s\n", counts.archives, counts.archives == 1 ? "" : "s",
                counts.files, counts.files == 1 ? "" : "s");
    return 0;
}

// Builds the sources in memory and writes their contact sheets.
int sheets(const char* source, const char* folder, int zoom)
{
    Content::Report report;
    std::vector<Content::ContentFile> sources, files;
    // The order matters: compiling needs the tree that the first call reads, and the short circuit
    // skips it when reading fails. The frame names below come from the sources, not from the
    // compiled files.
    if (!Content::readSourceTree(source, sources, report) ||
        !Content::compileSources(sources, Content::allModules(), files, report))
        return 1;
    return Content::writeContactSheets(files, folder, report, zoom, Content::atlasFrameNames(sources)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Commands with a fixed number of words are matched first. With a wrong number of words they
    // fall through to the code for build and verify, which ends in the usage text.
    if (argc == 3 && std::strcmp(argv[1], "list") == 0)
        return list(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "extract") == 0)
        return extract(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "text-ids") == 0) {
        Content::Report report;
        return Content::writeTextIds(argv[2], argv[3], report) ? 0 : 1;
    }
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "sheets") == 0) {
        // atoi gives 0 for a word that is no number, which the range check turns into the usage
        // text.
        const int zoom = argc == 5 ? std::atoi(argv[4]) : 1;
        return zoom >= 1 && zoom <= 8 ? sheets(argv[2], argv[3], zoom) : usage();
    }
    if (argc < 4)
        return usage();
    Content::Scope scope = Content::Scope::Part;
    std::string cache;
    int at = 2;
    // Options stand between the command and the last two words. A value for --cache must lie
    // before those two as well: "build --cache C SRC RUN" has argc 6, so C at 3 is below 4 and is
    // taken, while "build --cache SRC RUN" has argc 5 and 3 is not below 3, which gives the usage
    // text.
    for (; at < argc - 2; ++at) {
        if (std::strcmp(argv[at], "--whole-game") == 0)
            scope = Content::Scope::WholeGame;
        else if (std::strcmp(argv[at], "--cache") == 0 && at + 1 < argc - 2 && std::strcmp(argv[1], "build") == 0)
            cache = argv[++at];
        else
            return usage();
    }
    const char* source = argv[argc - 2];
    const char* runFolder = argv[argc - 1];
    Content::Report report;
    if (std::strcmp(argv[1], "build") == 0)
        return Content::buildRunFolder(source, runFolder, report, scope, cache) ? 0 : 1;
    if (std::strcmp(argv[1], "verify") == 0)
        return verify(source, runFolder, scope);
    return usage();
}
