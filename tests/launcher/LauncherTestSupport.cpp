// Temporary folders, files and fatal-error capture for the launcher's tests.
#include "tests/launcher/LauncherTestSupport.h"

#include "launcher/kernel/kernelarray"
#include "tools/launcher/LauncherData.h"
#include "tests/support/Deadlines.h"

#include <png.h>


#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace LauncherTest {

namespace {

// Carries the text from RecordBox to ThrowFatal, since the terminate hook receives no arguments.
// It holds the latest box only, so the box must be shown before the terminate hook runs.
std::string gLastBox;

void RecordBox(const char* caption, const char* text)
{
    gLastBox = text;
    Boxes().push_back(std::string(caption) + ": " + text);
}

void ThrowFatal()
{
    throw Fatal(gLastBox);
}

}  // namespace

std::vector<std::string>& Boxes()
{
    // Built on first use and shared by the whole process. Nothing here empties it, so entries from
    // earlier boxes stay until a caller clears them.
    static std::vector<std::string> boxes;
    return boxes;
}

void BoxesToStderr()
{
    // Removes a hook left by CatchFatalErrors, which would otherwise throw Fatal instead of
    // letting the process end.
    KernelSetTerminateHook(nullptr);
    KernelSetBoxHook([](const char* caption, const char* text) { std::fprintf(stderr, "BOX<%s>[%s]\n", caption, text); });
}

void CatchFatalErrors()
{
    KernelSetBoxHook(RecordBox);
    KernelSetTerminateHook(ThrowFatal);
}

WorkFolder::WorkFolder(const std::string& name)
{
    static std::atomic<int> counter{0};
    mOld = std::filesystem::current_path();
    // Process id and counter keep unnamed folders apart, as in "4321-0" and "4321-1". A named
    // folder depends only on name and user id, so two live objects with one name share a path, and
    // the second wipes the first's files.
    const std::string unique = name.empty() ? std::to_string(getpid()) + "-" + std::to_string(counter++)
                                            : name + "-" + std::to_string(getuid());
    mPath = std::filesystem::temp_directory_path() / ("launcher-test-" + unique);
    // A named path can still hold files from an earlier run.
    std::filesystem::remove_all(mPath);
    std::filesystem::create_directories(mPath);
    std::filesystem::current_path(mPath);
}

WorkFolder::~WorkFolder()
{
    // Leaves the folder before deleting it. The error_code form keeps a failed removal from
    // throwing out of the destructor.
    std::filesystem::current_path(mOld);
    std::error_code error;
    std::filesystem::remove_all(mPath, error);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    // A bare name such as BACK.BMP has no parent folder to create.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as an empty string, with no error raised.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Utf16Table(const std::string& utf8)
{
    std::string out, error;
    if (!LauncherData::EncodeStringTable(utf8, out, error))
        throw std::runtime_error(error);
    return out;
}

bool SavePng(const std::filesystem::path& path, int width, int height, const std::vector<unsigned char>& rgba)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // setjmp returns 0 at first; an error in a later libpng call jumps back here with a non-zero
    // value, so all failures share this cleanup.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed at 4 bytes per pixel, so rgba must hold width * height * 4 bytes. The cast
    // makes the offset a size_t product.
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgba.data() + static_cast<size_t>(y) * width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

}  // namespace LauncherTest
