// Fuzz target: the news-page parser, from the network's side and from a local page, and its links.
#include "launcher/HttpRequestManager.h"
#include "launcher/OnlinePage.h"
#include "tests/launcher/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    LauncherFuzz::Prepare();
    HttpRequestManager::SetNetState([] { return false; });
    OnlinePage::SetBrowserOpener([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool local : {false, true}) {
        try {
            OnlinePage page(345, 423);
            page.Parse(reinterpret_cast<const char*>(data), size, local);
            for (int y = 0; y < 423; y += 47)
                for (int x = 0; x < 345; x += 43)
                    page.HitTest(x, y, (x + y) % 2 == 0);
        } catch (const LauncherFuzz::Fatal&) {
        }
    }
    return 0;
}
