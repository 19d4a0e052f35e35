// Font lookup by face name, word wrapping and drawing of text with SDL_ttf.
#include "launcher/TextRenderer.h"

#include "launcher/kernel/kernelarray"

#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace {

// Turns UTF-8 or Latin-1 text into lines drawn inside a box. Draw takes a font from Font and the
// lines from Layout, then renders each non-empty line through a short-lived surface and texture.
// Font asks FontFile for a path and keeps the opened font in mFonts, so callers borrow the pointer
// and must not close it. The cached fonts are closed by the destructor, which has to run before
// TTF_Quit.
const char* const DEFAULT_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Gives the byte count of the sequence at i, or 0 when the lead byte, the remaining length or a
// continuation byte does not fit; i must be below s.size().
size_t Utf8Length(const std::string& s, size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 0;
    // 0xC0 and 0xC1 could only encode characters below 0x80, which already have a one-byte form.
    if (n == 2 && c < 0xC2)
        return 0;
    return n;
}

int TextWidth(TTF_Font* font, const std::string& text)
{
    int w = 0, h = 0;
    if (!font || text.empty() || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0)
        return 0;
    return w;
}

}  // namespace

std::string DisplayUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8Length(text, i);
        if (n > 0) {
            out.append(text, i, n);
            i += n;
        } else {
            // A byte that starts no sequence becomes two: 0xE9 gives 0xC3 0xA9. Only one byte is
            // consumed, so decoding resumes at the very next one.
            const auto c = static_cast<unsigned char>(text[i++]);
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

TextRenderer::TextRenderer()
{
    if (!TTF_WasInit() && TTF_Init() != 0)
        KernelWarning("Text output unavailable: %s", TTF_GetError());
}

TextRenderer::~TextRenderer()
{
    // Fonts that failed to open are cached as null, hence the check.
    for (auto& [key, font] : mFonts)
        if (font)
            TTF_CloseFont(font);
}

std::string TextRenderer::FontFile(const std::string& face, bool bold, bool italic)
{
    const auto key = std::make_tuple(face, bold, italic);
    // The size is not part of this key, so all heights of a face share one fontconfig match.
    if (auto found = mFiles.find(key); found != mFiles.end())
        return found->second;
    std::string file = DEFAULT_FONT;
    if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(face.c_str()))) {
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8* path = nullptr;
            // The path belongs to match, so it is copied into file before the pattern is
            // destroyed. Without a match, file keeps the default font.
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
                file = reinterpret_cast<const char*>(path);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    mFiles[key] = file;
    return file;
}

TTF_Font* TextRenderer::Font(const TextStyle& style)
{
    // Clamping before the key is built lets heights of 400 and 1000 share one font. Colour and
    // alignment are absent from the key because they do not change the font.
    const int height = std::clamp(style.height, 1, 400);
    const auto key = std::make_tuple(style.face, height, style.bold, style.italic, style.underline);
    if (auto found = mFonts.find(key); found != mFonts.end())
        return found->second;
    const std::string file = FontFile(style.face, style.bold, style.italic);
    TTF_Font* font = TTF_OpenFont(file.c_str(), height);
    if (!font && file != DEFAULT_FONT)
        font = TTF_OpenFont(DEFAULT_FONT, height);
    if (font) {
        // The size is the font's cell height: scale the point size until the height matches.
        const int measured = TTF_FontHeight(font);
        // Scales by height / measured, rounded to nearest: for height 13 and a measured 15, (169 +
        // 7) / 15 gives size 11.
        if (measured > 0 && measured != height)
            TTF_SetFontSize(font, std::max(1, (height * height + measured / 2) / measured));
        int styleBits = TTF_STYLE_NORMAL;
        if (style.underline)
            styleBits |= TTF_STYLE_UNDERLINE;
        // A face without a bold or italic file gets the synthetic style.
        if (style.bold && !(TTF_GetFontStyle(font) & TTF_STYLE_BOLD) && file == DEFAULT_FONT)
            styleBits |= TTF_STYLE_BOLD;
        TTF_SetFontStyle(font, styleBits);
    } else {
        KernelWarning("Could not open font %s", file.c_str());
    }
    // A null result is stored too, so a failed font is neither retried nor warned about again for
    // the same key.
    mFonts[key] = font;
    return font;
}

std::vector<std::string> TextRenderer::Layout(const std::string& text, int width, const TextStyle& style)
{
    TTF_Font* font = Font(style);
    std::vector<std::string> lines;
    const std::string display = DisplayUtf8(text);
    size_t pos = 0;
    // The <= lets a position at the very end yield one more line: empty text gives one empty line,
    // and "a\n" gives "a" and "".
    while (pos <= display.size()) {
        size_t end = display.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = display.size();
        const std::string paragraph = display.substr(pos, end - pos);
        if (!style.wrap) {
            lines.push_back(paragraph);
        } else {
            std::string line;
            size_t i = 0;
            while (i < paragraph.size()) {
                // Runs of spaces collapse to one and leading spaces vanish when wrapping; a
                // paragraph of spaces alone still yields an empty line.
                const size_t wordStart = paragraph.find_first_not_of(' ', i);
                if (wordStart == std::string::npos)
                    break;
                size_t wordEnd = paragraph.find(' ', wordStart);
                if (wordEnd == std::string::npos)
                    wordEnd = paragraph.size();
                const std::string word = paragraph.substr(wordStart, wordEnd - wordStart);
                const std::string candidate = line.empty() ? word : line + " " + word;
                // The whole candidate is measured, not the word alone. An empty line takes any
                // word, so an overlong one stands alone without an empty line before it. With a
                // null font the width is 0 and nothing wraps.
                if (!line.empty() && TextWidth(font, candidate) > width) {
                    lines.push_back(line);
                    line = word;
                } else {
                    line = candidate;
                }
                i = wordEnd;
            }
            lines.push_back(line);
        }
        if (end >= display.size())
            break;
        pos = end + ((display[end] == '\r' && end + 1 < display.size() && display[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

void TextRenderer::Draw(SDL_Renderer* renderer, const std::string& text, const SDL_Rect& box, const SDL_Rect& clip,
                        const TextStyle& style)
{
    TTF_Font* font = Font(style);
    if (!font || box.w <= 0 || box.h <= 0)
        return;
    SDL_Rect area;
    if (!SDL_IntersectRect(&box, &clip, &area))
        return;
    // Wraps to the full box, not to the clipped area, so a partly hidden text keeps its line
    // breaks.
    const std::vector<std::string> lines = Layout(text, box.w, style);
    const int skip = TTF_FontLineSkip(font);
    int y = box.y;
    if (style.middle)
        y = box.y + (box.h - TTF_FontHeight(font) * static_cast<int>(lines.size())) / 2;
    SDL_Rect oldClip;
    SDL_RenderGetClipRect(renderer, &oldClip);
    const bool hadClip = SDL_RenderIsClipEnabled(renderer);
    SDL_RenderSetClipRect(renderer, &area);
    for (const std::string& line : lines) {
        if (y >= area.y + area.h)
            break;
        if (!line.empty()) {
            if (SDL_Surface* surface = TTF_RenderUTF8_Blended(font, line.c_str(), style.colour)) {
                int x = box.x;
                // A line wider than the box gets a negative offset: 120 pixels in a box of 100
                // start 10 to the left, and both ends are clipped.
                if (style.centre)
                    x = box.x + (box.w - surface->w) / 2;
                else if (style.right)
                    x = box.x + box.w - surface->w;
                if (SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface)) {
                    const SDL_Rect target{x, y, surface->w, surface->h};
                    SDL_RenderCopy(renderer, texture, nullptr, &target);
                    SDL_DestroyTexture(texture);
                }
                SDL_FreeSurface(surface);
            }
        }
        // Empty lines and lines that failed to render still advance y, so the later ones keep
        // their places.
        y += skip;
    }
    // If clipping was off, null switches it off again; restoring the saved rectangle would leave
    // it on.
    SDL_RenderSetClipRect(renderer, hadClip ? &oldClip : nullptr);
}
