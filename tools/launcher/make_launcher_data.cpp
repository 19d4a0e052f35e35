// Builds the launcher's data folder: pictures, the UTF-16 string table and the option and page files.
#include "tools/launcher/LauncherData.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Fills one output folder with four text files copied byte for byte, a string table converted from
// UTF-8, and the encoded pictures. Each item is built whole in memory before it is written. A
// failure is printed and counted but does not stop the rest, so one run shows every problem; the
// exit code is 1 after any failure and 2 for wrong arguments.
bool ReadFile(const std::filesystem::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    // The bytes go to a neighbouring file that is then renamed, so a failed write leaves an
    // existing target as it was.
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // The flush brings out errors of bytes still buffered, and the end of the block closes the
        // file before the rename.
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE_FOLDER OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path source = argv[1];
    const std::filesystem::path output = argv[2];
    std::error_code error;
    // The error code form does not throw; a folder that cannot be made shows up as failed writes
    // below.
    std::filesystem::create_directories(output, error);

    int failures = 0;
    auto fail = [&](const std::string& what) {
        std::fprintf(stderr, "make_launcher_data: %s\n", what.c_str());
        ++failures;
    };
    // Option and page files are narrow text and are copied as they stand.
    for (const char* name : {"OPTIONS.TXT", "FILES.TXT", "START.TXT", "ABOUT.TXT"}) {
        std::string text;
        if (!ReadFile(source / name, text))
            fail(std::string("cannot read ") + (source / name).string());
        else if (!WriteFile(output / name, text))
            fail(std::string("cannot write ") + (output / name).string());
    }
    std::string utf8, table, reason;
    // Each step runs only if the one before it succeeded, so text that is not valid leaves no
    // half-converted table.
    if (!ReadFile(source / "Text0.utf8.txt", utf8))
        fail("cannot read " + (source / "Text0.utf8.txt").string());
    else if (!LauncherData::EncodeStringTable(utf8, table, reason))
        fail("Text0.utf8.txt: " + reason);
    else if (!WriteFile(output / "Text0.txt", table))
        fail("cannot write " + (output / "Text0.txt").string());
    for (const auto& [name, picture] : LauncherData::LauncherPictures())
        if (!WriteFile(output / name, LauncherData::EncodeBmp(picture)))
            fail("cannot write " + (output / name).string());
    return failures ? 1 : 0;
}
