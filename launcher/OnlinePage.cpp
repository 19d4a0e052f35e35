// Parsing, drawing and hit-testing of the news page, and its downloads.
#include "launcher/OnlinePage.h"

#include "engine/platform/ImageDecoder.h"
#include "launcher/Address.h"
#include "launcher/HttpRequestManager.h"
#include "launcher/Process.h"
#include "launcher/TextRenderer.h"
#include "launcher/kernel/kernelarray"

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace {

// Turns downloaded page text into lists of texts and pictures, paints them and follows clicks on
// links. Navigate clears the page and submits its address; Poll takes the finished results, hands
// page texts to Parse and picture bytes to DecodeImage. Parse itself submits the pictures and
// included pages it meets, and their results come back through the same Poll. A generation number
// and an index packed into the request's context tie a result to its navigation and its place in
// the list. Paint and HitTest read those lists, while the meta table and the browser opener are
// shared by all pages.
struct OnlineMetaTag {
    char name[28];
    int value;
};
// Entries are added and never removed: Clear leaves the table alone, so the tags of successive
// pages add up until it is full.
OnlineMetaTag gMetaTags[64];
int gMetaTagCount = 0;

// While this is empty, HitTest falls back to OpenInBrowser.
std::function<void(const std::string&)> gBrowserOpener;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Reads the tokens of the next line; false at the end of the text. Tokens past the table's size
// are read and dropped; tooMany tells whether that happened.
bool ReadTokens(const std::string& text, size_t& pos, std::vector<std::string>& tokens, bool& tooMany)
{
    tokens.clear();
    tooMany = false;
    for (;;) {
        // This skip also crosses line ends, so blank lines produce no result of their own.
        while (pos < text.size() && IsSpace(text[pos]))
            ++pos;
        if (pos >= text.size())
            return false;
        // A line whose first character is a single '/' is a comment. It is skipped to its end and
        // the loop looks for the next line.
        if (text[pos] != '/')
            break;
        while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n')
            ++pos;
    }
    while (pos < text.size()) {
        std::string token;
        // Brackets keep white space inside one token, line ends included: "[Big news]" gives "Big
        // news" and "[]" an empty token. Without a closing bracket the token runs to the end of
        // the text.
        if (text[pos] == '[') {
            const size_t end = text.find(']', pos + 1);
            token = text.substr(pos + 1, (end == std::string::npos ? text.size() : end) - pos - 1);
            pos = end == std::string::npos ? text.size() : end + 1;
        } else {
            // A bare token ends at white space only, so a '[' in the middle of it is an ordinary
            // character.
            const size_t start = pos;
            while (pos < text.size() && !IsSpace(text[pos]))
                ++pos;
            token = text.substr(start, pos - start);
        }
        // Tokens past the cap are still scanned, so pos ends up at the end of this line and not in
        // the middle of it.
        if (tokens.size() < static_cast<size_t>(OnlinePage::MAX_TOKENS))
            tokens.push_back(std::move(token));
        else
            tooMany = true;
        // Blanks, tabs and the other white space within a line separate tokens; a vertical tab or
        // form feed must not stop the reader where it stands.
        while (pos < text.size() && IsSpace(text[pos]) && text[pos] != '\r' && text[pos] != '\n')
            ++pos;
        if (pos >= text.size() || text[pos] == '\r' || text[pos] == '\n')
            break;
    }
    // At least one token has been read here, which is why Parse may use tokens[0] unchecked.
    return true;
}

// Text without leading digits gives 0 and "12px" gives 12. The clamp keeps later sums small: x +
// width is at most 200000, far inside an int.
int Number(const std::string& token)
{
    const long value = std::strtol(token.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp(value, -100000L, 100000L));
}

bool Is(const std::string& token, const char* word)
{
    return strcasecmp(token.c_str(), word) == 0;
}

// A colour token is "#" and hexadecimal digits, read as far as they go (what follows them is
// ignored); the colour is the value's low three bytes, RRGGBB. Without a digit there is none.
bool ParseColour(const std::string& token, uint32_t& colour)
{
    uint32_t value = 0;
    // Starts at 1 to step over the '#', so a value of 1 after the loop means that no digit
    // followed.
    size_t digits = 1;
    for (; digits < token.size() && std::isxdigit(static_cast<unsigned char>(token[digits])); ++digits) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(token[digits])));
        // Each digit shifts the earlier ones up by four bits. "#1FF8000" becomes 0x1FF8000 and the
        // mask below leaves 0xFF8000; a short "#F80" stays 0x000F80 and is not widened.
        value = (value << 4) | static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    // The colour is left untouched, so in Parse the item keeps the one it had.
    if (digits == 1)
        return false;
    colour = value & 0xFFFFFF;
    return true;
}

}  // namespace

void AddOnlineMetaTag(const char* name, int value)
{
    // A full table drops the new entry and keeps the old ones. Names are not compared, so a
    // repeated name takes another entry.
    if (gMetaTagCount >= 64) {
        KernelWarning("Too many OnlineMetaTags");
        return;
    }
    OnlineMetaTag& tag = gMetaTags[gMetaTagCount++];
    // Cuts a longer name to 27 characters and ends it with a zero.
    std::snprintf(tag.name, sizeof tag.name, "%s", name);
    tag.value = value;
}

int GetOnlineMetaTagCount()
{
    return gMetaTagCount;
}

OnlinePage::OnlinePage(int width, int height, int originX, int originY)
    : mWidth(width), mHeight(height), mOriginX(originX), mOriginY(originY)
{
}

OnlinePage::~OnlinePage()
{
    Clear();
}

void OnlinePage::SetBrowserOpener(std::function<void(const std::string&)> opener)
{
    gBrowserOpener = std::move(opener);
}

// OnlineImage does not free its texture itself, so the textures must be destroyed before the list
// is emptied. Resetting mTooMany lets the next page give its own warning. The address and the
// generation stay as they are.
void OnlinePage::Clear()
{
    for (OnlineImage& image : mImages)
        if (image.texture)
            SDL_DestroyTexture(image.texture);
    mImages.clear();
    mTexts.clear();
    mTooMany = false;
}

bool OnlinePage::TakeRepaintRequest()
{
    const bool repaint = mRepaint;
    mRepaint = false;
    return repaint;
}

// Web addresses pass from any page, local ones only when the caller vouches for a local source.
// The path that LocalAddressPath fills in is not used, only its verdict.
bool OnlinePage::Allowed(const std::string& url, bool local) const
{
    std::string path;
    return IsWebAddress(url) || (local && LocalAddressPath(url, path));
}

void OnlinePage::Navigate(const std::string& url)
{
    // Both refusals come before Clear, so the current page survives them. The length limit matches
    // the one in Request: 511 characters pass, 512 do not.
    if (!Allowed(url, true) || url.size() >= 512) {
        KernelWarning("Page address refused: %s", url.c_str());
        return;
    }
    if (IsWebAddress(url) && !(HttpRequestManager::IsOnline() && HttpRequestManager::IsConnected())) {
        KernelWarning("Offline, page not requested: %s", url.c_str());
        return;
    }
    Clear();
    // From here on Poll drops the results of requests made before this navigation, since they
    // carry the old number.
    ++mGeneration;
    mUrl = url;
    mValidPage = false;
    // The page itself takes index 0; included pages follow from 1 in the order they are accepted.
    mPages.assign(1, url);
    mFetched.clear();
    // Entering the page's own address stops it from including itself.
    mFetched.insert(url);
    Request(url, ONLINE_KIND_PAGE, 0);
    mRepaint = true;
}

// Submits one download with the size limit of its kind; false means that nothing was submitted.
bool OnlinePage::Request(const std::string& url, uint32_t kind, uint32_t index)
{
    if (url.size() >= 512)
        return false;
    // The four-letter prefix covers both HTTP and HTTPS. Other addresses are submitted even while
    // offline, which lets the local page load.
    if (strncasecmp(url.c_str(), "HTTP", 4) == 0 &&
        !(HttpRequestManager::IsOnline() && HttpRequestManager::IsConnected()))
        return false;
    // Generation in the high 16 bits, index in the low 16: generation 3 with index 5 gives
    // 0x00030005. Poll takes the two apart again.
    const uint32_t context = (static_cast<uint32_t>(mGeneration) << 16) | (index & 0xFFFF);
    const bool page = kind == ONLINE_KIND_PAGE;
    // Only the first navigation's own page text has a deadline: the dialog's start-up waits on it.
    const bool first = page && index == 0 && mGeneration == 1;
    HttpRequestManager::Submit(ONLINE_PAGE_REQUESTER, url.c_str(), kind, context,
                               page ? MAX_PAGE_BYTES : MAX_PICTURE_BYTES, first ? PAGE_DEADLINE_MS : 0);
    return true;
}

void OnlinePage::Poll()
{
    HttpResult result;
    // Takes results until none is waiting. The data of each one belongs to this loop, which frees
    // it at the bottom whether it was used, stale or null.
    while (HttpRequestManager::TakeResult(ONLINE_PAGE_REQUESTER, result)) {
        const uint32_t index = result.context & 0xFFFF;
        // Results of an earlier navigation belong to a page that is gone.
        if ((result.context >> 16) == mGeneration) {
            if (result.kind == ONLINE_KIND_PAGE && index < mPages.size()) {
                // The text's own address decides whether it may name local files, so a page from
                // the web gains no such right by being included. Missing data counts as an invalid
                // page.
                const bool valid = result.data && Parse(result.data, result.length, IsFileAddress(mPages[index]));
                if (index == 0 && valid) {
                    mValidPage = true;
                } else if (index == 0 && mUrl != LOCAL_PAGE) {
                    KernelWarning("No page at %s, showing the local page", mUrl.c_str());
                    // This raises mGeneration, so results of the failed navigation that are still
                    // queued fail the check above in the next rounds.
                    Navigate(LOCAL_PAGE);
                }
            } else if (result.kind == ONLINE_KIND_PICTURE && index < mImages.size() && result.data) {
                DecodeImage(result.data, result.length, mImages[index]);
            }
            mRepaint = true;
        }
        std::free(result.data);
    }
}

// Adds to the lists without clearing them, so the items of an included page join those already
// there, in order of arrival.
bool OnlinePage::Parse(const char* data, size_t length, bool local)
{
    // The length is tested first because the data need not end in a zero byte.
    if (length < 9 || strncasecmp(data, "VORT_FILE", 9) != 0)
        return false;
    const std::string text(data, length);
    // Reading begins at the end of the magic line, so anything after the nine letters on it is
    // ignored. A text with no further line is a valid, empty page.
    size_t pos = text.find_first_of("\r\n");
    if (pos == std::string::npos)
        return true;
    std::vector<std::string> tokens;
    bool tooMany = false;
    bool warnedTokens = false;
    // One warning per page when its items pass the caps.
    auto full = [this](size_t items, int cap) {
        if (static_cast<int>(items) < cap)
            return false;
        if (!mTooMany)
            KernelWarning("Too many items on the page, the rest are ignored");
        mTooMany = true;
        return true;
    };
    while (ReadTokens(text, pos, tokens, tooMany)) {
        if (tooMany && !warnedTokens) {
            KernelWarning("Too many tokens on a page line, the rest are ignored");
            warnedTokens = true;
        }
        const std::string& command = tokens[0];
        const size_t count = tokens.size();
        if (Is(command, "TEXT") || Is(command, "LINK")) {
            const bool link = Is(command, "LINK");
            // The command, four box numbers, text, face and size make 8 tokens; a link has its
            // target as well, which makes 9. What remains up to the cap of 16 is for modifiers.
            if (count < (link ? 9u : 8u)) {
                KernelWarning("Too Few Params for %s", command.c_str());
                continue;
            }
            if (full(mTexts.size(), MAX_TEXTS))
                continue;
            size_t t = 1;
            OnlineText item{};
            if (link) {
                item.target = tokens[t++];
                // A leading '#' marks a link for the system's browser and must be followed by a
                // web address. Other targets are loaded into this page and follow the page's own
                // rights.
                const bool browser = !item.target.empty() && item.target[0] == '#';
                if (browser ? !IsWebAddress(item.target.substr(1)) : !Allowed(item.target, local)) {
                    KernelWarning("Link address refused: %s", item.target.c_str());
                    // The item is still shown and underlined, but HitTest passes over an empty
                    // target.
                    item.target.clear();
                }
                item.underline = true;
            }
            item.x = Number(tokens[t++]);
            item.y = Number(tokens[t++]);
            item.width = Number(tokens[t++]);
            item.height = Number(tokens[t++]);
            item.text = tokens[t++];
            item.face = tokens[t++];
            item.size = Number(tokens[t++]);
            item.colour = 0xFFFFFF;
            // Modifiers may come in any order. Unknown words are ignored, and of several valid
            // colours the last one wins.
            for (; t < count; ++t) {
                const std::string& mod = tokens[t];
                if (Is(mod, "BOLD"))
                    item.bold = true;
                else if (Is(mod, "ITALICS"))
                    item.italic = true;
                else if (Is(mod, "UNDERLINE"))
                    item.underline = true;
                else if (Is(mod, "CENTER"))
                    item.centre = true;
                else if (Is(mod, "RIGHT"))
                    item.right = true;
                else if (!mod.empty() && mod[0] == '#')
                    ParseColour(mod, item.colour);
            }
            mTexts.push_back(std::move(item));
        } else if (Is(command, "IMAGE") && count == 4) {
            if (!Allowed(tokens[3], local)) {
                KernelWarning("Picture address refused: %s", tokens[3].c_str());
                continue;
            }
            if (full(mImages.size(), MAX_IMAGES))
                continue;
            OnlineImage image;
            image.x = Number(tokens[1]);
            image.y = Number(tokens[2]);
            // The entry is added before the request so that its index is known. Entries are only
            // appended until Clear, so the index still fits when the picture arrives.
            mImages.push_back(std::move(image));
            Request(tokens[3], ONLINE_KIND_PICTURE, static_cast<uint32_t>(mImages.size() - 1));
        } else if (Is(command, "INCLUDE") && count == 2) {
            const std::string& url = tokens[1];
            if (!Allowed(url, local)) {
                KernelWarning("Included address refused: %s", url.c_str());
            } else if (mFetched.count(url) || static_cast<int>(mPages.size()) > MAX_INCLUDES) {
                KernelWarning("Include ignored (repeated, or too many): %s", url.c_str());
            } else {
                mFetched.insert(url);
                mPages.push_back(url);
                Request(url, ONLINE_KIND_PAGE, static_cast<uint32_t>(mPages.size() - 1));
            }
        } else if (Is(command, "META") && count == 3) {
            AddOnlineMetaTag(tokens[1].c_str(), Number(tokens[2]));
        }
    }
    mRepaint = true;
    return true;
}

void OnlinePage::DecodeImage(const char* data, size_t length, OnlineImage& image)
{
    // The decoder checks the picture's header against the side limit before it reads any pixels.
    if (length > MAX_PICTURE_BYTES) {
        KernelWarning("Picture refused: larger than %zu bytes", MAX_PICTURE_BYTES);
        return;
    }
    Kestra::ImageDecodeOptions options;
    // Four bytes a pixel are required: Paint uses width * 4 as the length of a row.
    options.rgba = true;
    options.maxSide = MAX_PICTURE_SIDE;
    // Decoding goes into a separate picture, and the image is changed only after success.
    Kestra::DecodedImage picture;
    std::string error;
    if (!Kestra::decodeImage(reinterpret_cast<const uint8_t*>(data), length, options, picture, error)) {
        KernelWarning("Picture refused: %s", error.c_str());
        return;
    }
    image.width = picture.width;
    image.height = picture.height;
    image.rgba.assign(picture.pixels.get(), picture.pixels.get() + picture.size());
}

void OnlinePage::Paint(SDL_Renderer* renderer, TextRenderer& text, const SDL_Rect& area)
{
    // The drawn part is the smaller of the given area and the page size, in each direction.
    SDL_Rect page{area.x, area.y, std::min(area.w, mWidth), std::min(area.h, mHeight)};
    SDL_RenderSetClipRect(renderer, &page);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderFillRect(renderer, &page);
    // Only drawing adds the origin; HitTest compares with the bare item coordinates.
    const int ox = page.x + mOriginX;
    const int oy = page.y + mOriginY;
    for (OnlineImage& image : mImages) {
        if (image.rgba.empty())
            continue;
        // A texture works only with the renderer that made it, so another renderer gets a new one
        // from the kept pixels.
        if (image.texture && image.textureOwner != renderer) {
            SDL_DestroyTexture(image.texture);
            image.texture = nullptr;
        }
        if (!image.texture) {
            // The surface borrows the pixels in rgba without copying them. The texture gets its
            // own copy, so the surface can go at once. If either step fails, the next Paint tries
            // again.
            SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.rgba.data(), image.width, image.height,
                                                                      32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
            if (surface) {
                image.texture = SDL_CreateTextureFromSurface(renderer, surface);
                image.textureOwner = renderer;
                SDL_FreeSurface(surface);
            }
        }
        if (image.texture) {
            // Without blending the picture's alpha has no effect and its whole rectangle covers
            // what lies below.
            SDL_SetTextureBlendMode(image.texture, SDL_BLENDMODE_NONE);
            const SDL_Rect target{ox + image.x, oy + image.y, image.width, image.height};
            SDL_RenderCopy(renderer, image.texture, nullptr, &target);
        }
    }
    // The first text of the page is drawn last, on top.
    for (auto item = mTexts.rbegin(); item != mTexts.rend(); ++item) {
        TextStyle style;
        style.face = item->face;
        style.height = item->size;
        style.bold = item->bold;
        style.italic = item->italic;
        style.underline = item->underline;
        style.centre = item->centre;
        // CENTER wins when a text has both modifiers.
        style.right = item->right && !item->centre;
        // The casts keep the low byte of each shift: 0xFF8000 gives 255, 128, 0.
        style.colour = SDL_Color{static_cast<Uint8>(item->colour >> 16), static_cast<Uint8>(item->colour >> 8),
                                 static_cast<Uint8>(item->colour), 255};
        const SDL_Rect box{ox + item->x, oy + item->y, item->width, item->height};
        text.Draw(renderer, item->text, box, page, style);
    }
    // Lifts the clip so that later drawing in the window is not cut to the page.
    SDL_RenderSetClipRect(renderer, nullptr);
}

bool OnlinePage::HitTest(int x, int y, bool click)
{
    // Where links overlap, the one later in the page takes the click.
    for (auto at = mTexts.rbegin(); at != mTexts.rend(); ++at) {
        const OnlineText& item = *at;
        // The right and bottom edges are outside: x 10 with width 20 covers 10 to 29. Texts
        // without a target are skipped and do not block a link beneath them.
        if (item.target.empty() || x < item.x || y < item.y || x >= item.x + item.width || y >= item.y + item.height)
            continue;
        if (!click)
            return true;
        // Copied because Navigate clears mTexts, which would destroy the string while it is in
        // use.
        const std::string target = item.target;
        if (target[0] == '#') {
            if (gBrowserOpener)
                gBrowserOpener(target.substr(1));
            else
                OpenInBrowser(target.substr(1));
        } else {
            Navigate(target);
        }
        // Stops at the first hit, since the list being walked may have been emptied by now.
        return false;
    }
    return false;
}
