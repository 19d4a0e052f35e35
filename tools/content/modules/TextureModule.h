// Images the game reads as ".tex": written as 8-bit RGBA non-interlaced PNG from PNG sources or
// from generator scripts, and checked by decoding them as the engine does.
#pragma once
#include "tools/content/ContentModule.h"
#include "tools/content/Png.h"

namespace Content {

// Draws the image a generator script describes. One command a line, "#" starts a comment,
// colours are R G B A from 0 to 255, coordinates are pixels from the top-left corner:
//   size W H                              first command; 1 to 4096 each way
//   fill R G B A                          the whole image
//   gradient vertical|horizontal R G B A R G B A    from top (left) to bottom (right)
//   rect X Y W H R G B A                  a filled rectangle
//   frame X Y W H T R G B A               a rectangle's outline, T pixels thick, inside its edges
//   circle CX CY RADIUS R G B A           a filled disc
//   hex CX CY RADIUS R G B A              a filled hexagon, pointed at top and bottom
//   hexframe CX CY RADIUS T R G B A       a hexagon's outline, T pixels thick, inside its edges
// A pixel is painted when its centre lies inside the shape; later commands paint over earlier ones.
// False, with the line and the reason, on any mistake.
bool generateImage(const std::string& script, RgbaImage& image, std::string& error);

// Whether bytes are an image the engine decodes to 8-bit RGBA: a whole PNG with 8-bit RGBA, not
// interlaced, of at most kMaxImageSide pixels a side.
bool validateTexture(const std::vector<uint8_t>& bytes, std::string& error);

class TextureModule : public ContentModule {
public:
    std::string_view name() const override { return "texture"; }
    // "x.png" and "x.texgen" become "x.tex"; a "x.tex" source is checked and kept.
    bool handles(std::string_view path) const override;
    bool compile(const ContentFile& source, std::vector<ContentFile>& out,
                 Report& report) const override;
};

}  // namespace Content
