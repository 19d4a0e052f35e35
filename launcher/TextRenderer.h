// TextRenderer: fonts chosen by face name through fontconfig, and word-wrapped text drawn with SDL_ttf.
#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

struct TextStyle {
    std::string face = "DejaVu Sans";
    int height = 13;  // cell height in pixels, as a font's height was given on the original platform
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool centre = false;  // with both centre and right, the text is centred
    bool right = false;
    bool wrap = true;
    bool middle = false;  // one line centred vertically in the box
    SDL_Color colour{255, 255, 255, 255};
};

class TextRenderer {
public:
    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Draws text (UTF-8; invalid bytes read as Latin-1) into box, clipped to box and to clip.
    // Words wrap at the box's right edge; CR, LF and CRLF break lines; a word wider than the box
    // stays whole and is clipped.
    void Draw(SDL_Renderer* renderer, const std::string& text, const SDL_Rect& box, const SDL_Rect& clip,
              const TextStyle& style);
    // The lines that Draw would make of the text in a box of this width.
    std::vector<std::string> Layout(const std::string& text, int width, const TextStyle& style);

    TTF_Font* Font(const TextStyle& style);

private:
    std::string FontFile(const std::string& face, bool bold, bool italic);

    std::map<std::tuple<std::string, int, bool, bool, bool>, TTF_Font*> mFonts;
    std::map<std::tuple<std::string, bool, bool>, std::string> mFiles;
};

// Text from a page: valid UTF-8 stays, every other byte is taken as a Latin-1 character.
std::string DisplayUtf8(const std::string& text);
