// OnlinePage: the launcher's news page, its "VORT_FILE" format, drawing and links.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

class TextRenderer;

constexpr uint32_t ONLINE_PAGE_REQUESTER = 53589;
constexpr uint32_t ONLINE_KIND_PAGE = 1;
constexpr uint32_t ONLINE_KIND_PICTURE = 2;

struct OnlineText {
    int x, y, width, height;
    std::string text;
    std::string target;  // empty for TEXT, and for a link whose address is refused
    std::string face;
    int size;
    uint32_t colour;  // 0xRRGGBB
    bool bold, italic, underline, centre, right;
};

struct OnlineImage {
    int x, y;
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;  // empty until the picture has arrived and decoded
    SDL_Texture* texture = nullptr;
    SDL_Renderer* textureOwner = nullptr;
};

class OnlinePage {
public:
    static constexpr const char* LOCAL_PAGE = "FILE://LAUNCHER//START.TXT";
    static constexpr int MAX_TOKENS = 16;
    static constexpr int MAX_TEXTS = 256;
    static constexpr int MAX_IMAGES = 32;
    static constexpr int MAX_INCLUDES = 8;
    static constexpr size_t MAX_PAGE_BYTES = 1u << 20;
    static constexpr size_t MAX_PICTURE_BYTES = 4u << 20;
    static constexpr int MAX_PICTURE_SIDE = 2048;
    // The first page from the web not here by then is abandoned: the dialog shows its local page
    // in place of a missing one about 2.2 s after it opens, and a silent server must not keep the
    // download worker from it. Later pages, included ones and pictures have no deadline.
    static constexpr int PAGE_DEADLINE_MS = 2200;

    OnlinePage(int width, int height, int originX = 0, int originY = 0);
    ~OnlinePage();
    OnlinePage(const OnlinePage&) = delete;
    OnlinePage& operator=(const OnlinePage&) = delete;

    // Clears the page and requests the address as the new page. An address that cannot be
    // fetched now (a web page while offline, or one of another scheme) leaves the page as it is.
    void Navigate(const std::string& url);
    // Applies every finished download of the current navigation; older ones are dropped.
    void Poll();
    // Adds the items of a page text; false when it is no page (too short or without the magic
    // line). A local page may name local files inside LAUNCHER; any page may name web addresses.
    bool Parse(const char* text, size_t length, bool local);
    // Draws the page in its rectangle of the window: black, pictures, then texts (first on top).
    void Paint(SDL_Renderer* renderer, TextRenderer& text, const SDL_Rect& area);
    // Whether (x, y), in page pixels, is over a link; with click the link there that stands
    // latest in the page is followed and the result is false.
    bool HitTest(int x, int y, bool click);
    void Clear();

    // True once after construction and after each navigation or arrival.
    bool TakeRepaintRequest();
    // Whether the page last navigated to has arrived as a valid page.
    bool HasValidPage() const { return mValidPage; }
    const std::string& GetUrl() const { return mUrl; }
    const std::vector<OnlineText>& GetTexts() const { return mTexts; }
    const std::vector<OnlineImage>& GetImages() const { return mImages; }

    // Replaces how a "#" link is opened in the system's browser (tests record it).
    static void SetBrowserOpener(std::function<void(const std::string&)> opener);
    // Decodes a picture's bytes (a BMP, PNG or baseline JPEG of at most MAX_PICTURE_BYTES bytes and
    // MAX_PICTURE_SIDE pixels a side) into the image's RGBA rows, top row first. Anything else leaves
    // the image as it was, with a warning that gives the reason.
    static void DecodeImage(const char* data, size_t length, OnlineImage& image);

private:
    bool Request(const std::string& url, uint32_t kind, uint32_t index);
    bool Allowed(const std::string& url, bool local) const;

    int mWidth, mHeight, mOriginX, mOriginY;
    std::vector<OnlineText> mTexts;  // in page order
    std::vector<OnlineImage> mImages;
    std::vector<std::string> mPages;  // page texts requested by this navigation; 0 is the page itself
    std::set<std::string> mFetched;
    std::string mUrl;
    uint16_t mGeneration = 0;
    bool mRepaint = true;
    bool mValidPage = false;
    bool mTooMany = false;
};

// The page's meta values (name up to 27 characters, at most 64 entries); nothing reads them.
void AddOnlineMetaTag(const char* name, int value);
int GetOnlineMetaTagCount();
