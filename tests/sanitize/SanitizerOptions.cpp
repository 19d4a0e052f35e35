// Run-time defaults of the sanitizer build, compiled into every program it links: leak reports
// skip the third-party leaks listed in lsan-suppressions.txt, undefined behaviour shows its stack,
// and Mesa's driver stays loaded. Options in LSAN_OPTIONS and UBSAN_OPTIONS still take precedence.
#include <dlfcn.h>
#include <link.h>

#include <cstring>

#define MERIDAN_EXPORT extern "C" __attribute__((visibility("default"), used))

MERIDAN_EXPORT const char* __lsan_default_options()
{
    return "suppressions=" MERIDAN_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

MERIDAN_EXPORT const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}

// Mesa unloads its DRI driver with the last GL display, and the memory the driver keeps for the
// process then looks leaked, with a stack in a module that is gone, which no suppression can name.
// Here the driver stays loaded; every other library is unloaded as usual.
MERIDAN_EXPORT int dlclose(void* handle)
{
    static const auto unload = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_NEXT, "dlclose"));
    link_map* library = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &library) == 0 && library && library->l_name) {
        const size_t length = std::strlen(library->l_name);
        if (length > 7 && std::strcmp(library->l_name + length - 7, "_dri.so") == 0)
            return 0;
    }
    return unload(handle);
}
