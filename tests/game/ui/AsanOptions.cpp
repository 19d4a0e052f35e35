// AddressSanitizer's defaults for the toolkit tests: no leak check at exit, since SDL and the GL
// driver keep memory until the process ends; every other check stays on.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
