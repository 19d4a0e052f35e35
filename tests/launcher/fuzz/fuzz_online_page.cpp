// Fuzz target: the news-page parser, from the network's side and from a local page, its links, and
// the pictures it names. The input is the page text, then optionally a zero byte and the bytes every
// picture of the page receives.
#include "launcher/HttpRequestManager.h"
#include "launcher/OnlinePage.h"
#include "tests/launcher/fuzz/FuzzSupport.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    LauncherFuzz::Prepare();
    HttpRequestManager::SetNetState([] { return false; });
    OnlinePage::SetBrowserOpener([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*>(data);
    const auto* end = static_cast<const char*>(std::memchr(text, 0, size));
    const size_t pageLength = end ? size_t(end - text) : size;
    const char* picture = end ? end + 1 : nullptr;
    const size_t pictureLength = end ? size - pageLength - 1 : 0;
    for (bool local : {false, true}) {
        try {
            OnlinePage page(345, 423);
            page.Parse(text, pageLength, local);
            for (int y = 0; y < 423; y += 47)
                for (int x = 0; x < 345; x += 43)
                    page.HitTest(x, y, (x + y) % 2 == 0);
            if (!picture)
                continue;
            // What Poll does when a picture arrives; Paint relies on the rows matching the size.
            for (OnlineImage image : page.GetImages()) {
                OnlinePage::DecodeImage(picture, pictureLength, image);
                const bool empty = image.rgba.empty() && image.width == 0 && image.height == 0;
                const bool whole = image.width > 0 && image.height > 0 && image.width <= OnlinePage::MAX_PICTURE_SIDE &&
                                   image.height <= OnlinePage::MAX_PICTURE_SIDE &&
                                   image.rgba.size() == size_t(image.width) * size_t(image.height) * 4;
                if (!empty && !whole)
                    __builtin_trap();
            }
        } catch (const LauncherFuzz::Fatal&) {
        }
    }
    return 0;
}
