// Shared set-up of the launcher's fuzz targets: fatal errors throw, no boxes, a scratch folder.
#pragma once
#include "launcher/kernel/kernelarray"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace LauncherFuzz {

struct Fatal {};

inline void Prepare()
{
    KernelSetBoxHook([](const char*, const char*) {});
    KernelSetTerminateHook([] { throw Fatal{}; });
    // error.log goes to a folder of its own, removed at the end.
    static std::string folder = (std::filesystem::temp_directory_path() / "launcher-fuzz-XXXXXX").string();
    if (mkdtemp(folder.data()) && chdir(folder.c_str()) == 0)
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
        });
}

}  // namespace LauncherFuzz
