// Benchmarks of the pack archives: reading the demo run folder whole, and looking up 10,000 keys.
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/files/PackFormat.h"
#include "tests/support/TempFolder.h"
#include "tools/content/PackWriter.h"

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

// Every game path stored in the archives of a run folder, rebuilt from their keys.
std::vector<std::string> pathsIn(const std::string& runFolder)
{
    std::vector<std::string> paths;
    // The manifest names one archive per line. If it cannot be opened, the loop never runs and the
    // empty result makes the caller stop with an error.
    std::ifstream manifest(runFolder + "/.content-archives");
    for (std::string archive; std::getline(manifest, archive);) {
        auto bytes = TestSupport::readBytes(runFolder + "/" + archive);
        std::vector<Kestra::Pack::IndexEntry> entries;
        std::string error;
        // An archive that does not parse is left out, so its files are missing from the
        // benchmark's totals.
        if (!Kestra::Pack::parseArchive(bytes.data(), bytes.size(), entries, error))
            continue;
        for (const auto& e : entries) {
            // Keys in the Root archive that do not begin with "Root" are already paths. Any other
            // key has the archive's name cut from its front and put back with a slash: in "many",
            // "manydir3/file40" becomes "many/dir3/file40".
            if (archive == "Root" && e.key.rfind("Root", 0) != 0)
                paths.push_back(e.key);
            else
                paths.push_back(archive + "/" + e.key.substr(archive.size()));
        }
    }
    return paths;
}

void ReadWholeRunFolder(benchmark::State& state)
{
    const std::string run = MERIDAN_RUN_DIR;
    std::vector<std::string> paths = pathsIn(run);
    if (paths.empty()) {
        state.SkipWithError("the run folder holds no archives; build first");
        return;
    }
    size_t bytesRead = 0;
    for (auto _ : state) {
        Kestra::CompressedFilesystemManager fs;  // fresh, so each pass also reads every index
        fs.setArchiveFolder(run);
        for (const std::string& path : paths) {
            std::vector<uint8_t> bytes;
            if (!fs.readWholeFile(path, bytes))
                state.SkipWithError(("cannot read " + path).c_str());
            bytesRead += bytes.size();
        }
    }
    // The byte total covers all passes, as the library expects, while the "files" counter holds
    // the count for a single pass.
    state.SetBytesProcessed(int64_t(bytesRead));
    state.counters["files"] = double(paths.size());
}
BENCHMARK(ReadWholeRunFolder);

void OpenTenThousandKeys(benchmark::State& state)
{
    TestSupport::TempFolder folder;
    // Sized in full before the loop because the entries keep pointers to its elements; growing it
    // later would leave them dangling before the archive is written.
    std::vector<std::vector<uint8_t>> data(10000);
    std::vector<Content::PackEntry> entries;
    std::vector<std::string> paths;
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = TestSupport::bytesOf("file " + std::to_string(i));
        // Spreads the files over 37 folders: number 40 becomes "many/dir3/file40".
        paths.push_back("many/dir" + std::to_string(i % 37) + "/file" + std::to_string(i));
        entries.push_back({Kestra::Pack::keyFor(paths.back()), &data[i]});
    }
    // The archive's file name must match the first folder of the paths above.
    TestSupport::writeBytes(folder.path() / "many", Content::writeArchive(entries));
    Kestra::CompressedFilesystemManager fs;
    fs.setArchiveFolder(folder.path().string());
    // One manager serves every pass, so building the archive stays outside the timing. Each opened
    // handle is a temporary, so its release is timed too.
    for (auto _ : state)
        for (const std::string& path : paths)
            benchmark::DoNotOptimize(fs.open(path, Kestra::ModeRead, Kestra::SourcePack));
    state.SetItemsProcessed(int64_t(state.iterations() * paths.size()));
}
BENCHMARK(OpenTenThousandKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
