// The picture language of the content compiler: a small text script of shapes, text and named
// drawings that the compiler paints into an RGBA image, so the game's art is made here from
// readable sources.
//
// One command a line, "#" starts a comment. Coordinates are pixels from the top-left corner (they
// may be fractions and may lie outside the image); a colour C is "R G B A" (0 to 255 each) or the
// name of a colour defined before.
//   size W H                           first command (1 to 4096 each way); drawings in an atlas
//                                      ("frame ... draw") get theirs from the atlas line
//   fill C                             the whole image
//   gradient vertical|horizontal C C [X Y W H]   from top (left) to bottom (right), over the whole
//                                      image or the rectangle
//   rect X Y W H C                     a filled rectangle
//   frame X Y W H T C                  a rectangle's outline, T pixels thick, inside its edges
//   circle CX CY R C                   a filled disc
//   ellipse CX CY RX RY C              a filled ellipse
//   arc CX CY R T FROM TO C            a ring T pixels thick (inside R) from angle FROM to TO, in
//                                      degrees clockwise from the right (0 360: a whole ring)
//   hex CX CY R C                      a filled hexagon, pointed at top and bottom
//   hexframe CX CY R T C               a hexagon's outline, T pixels thick, inside its edges
//   poly X1 Y1 X2 Y2 X3 Y3 ... C       a filled polygon (even-odd rule), three points or more
//   line X1 Y1 X2 Y2 T C               a stroke T pixels wide with round ends
//   scatter X Y W H N R SEED C         N dots of radius R at places inside the rectangle that the
//                                      whole number SEED picks (the same seed, the same places)
//   text X Y SIZE left|centre|right C WORDS...   the rest of the line in the current font, SIZE
//                                      pixels high, its baseline at Y, starting, centred or ending
//                                      at X
//   font NAME                          the DejaVu face for later text: sans, bold, serif,
//                                      serifbold, condensed (sans at first)
//   colour NAME C [PERCENT]            names a colour; with PERCENT, C darkened (below 100) or
//                                      lightened toward white (above 100)
//   smooth on|off                      later shapes blend their edges by the share of each pixel
//                                      they cover (off at first: a pixel is painted when its
//                                      centre lies inside)
//   blend replace|over                 later shapes replace what lies under them (at first), or
//                                      lie over it, letting it show through by their alpha
//   outline T C                        a rim T pixels wide around everything drawn so far, lying
//                                      under what is not opaque (soft-edged while smooth is on)
//   clip hex CX CY R | clip rect X Y W H | clip poly X1 Y1 X2 Y2 X3 Y3 ... | clip off
//                                      later shapes paint only inside the shape
//   define NAME ... end                names the lines between them as a drawing
//   use NAME [DX DY [SCALE [mirror]]]  draws a named drawing moved by (DX, DY), scaled by SCALE
//                                      (sizes, radii and thicknesses too) and mirrored left to
//                                      right around x = DX
//   slice PATH X Y W H                 besides the image, a part of it is written as the image
//                                      PATH (a ".tex" game path); a script with slices is written
//                                      only as its slices
//   include PATH                       (in ".texgen" files) the lines of another source file, such
//                                      as the shared palette; the compiler puts them in its place
// Later commands paint over earlier ones.
#pragma once
#include "tools/content/Png.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Content {

struct TexgenColour {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const TexgenColour&) const = default;
};

// The colour darkened toward black (percent below 100) or lightened toward white (above 100, up
// to 200), its alpha kept.
TexgenColour shadeColour(const TexgenColour& colour, double percent);

// One line of a script with its number and, when it comes from an included file, that file's
// path, for messages.
struct TexgenLine {
    int number = 0;
    std::string text;
    std::string file;
};

// Splits a script into its lines, numbered from firstNumber.
std::vector<TexgenLine> texgenLines(const std::string& script, int firstNumber = 1, const std::string& file = "");

// "line N" or "in FILE, line N".
std::string lineName(const TexgenLine& line);

// What a script may use besides its own lines: colours and drawings named outside it (an atlas's
// shared ones), and the folder of the DejaVu faces.
struct TexgenLibrary {
    std::map<std::string, TexgenColour> colours;
    std::map<std::string, std::vector<TexgenLine>> drawings;
    std::filesystem::path fontFolder = "/usr/share/fonts/truetype/dejavu";
};

struct TexgenSlice {
    std::string path;
    int x = 0, y = 0, width = 0, height = 0;
};

struct GeneratedImage {
    RgbaImage image;
    std::vector<TexgenSlice> slices;
};

// Paints the script. False, with "line N: reason", on any mistake; a mistake inside a named
// drawing names the line of its use and of the drawing.
bool generateImage(const std::vector<TexgenLine>& lines, const TexgenLibrary& library, GeneratedImage& out,
                   std::string& error);
bool generateImage(const std::string& script, RgbaImage& image, std::string& error);

// The pixels of the rectangle, which lies inside the image.
RgbaImage cropImage(const RgbaImage& image, int x, int y, int width, int height);

// Reads "define NAME ... end" blocks out of lines into drawings; other lines are left in `rest`.
// False with the reason when a block is not closed or a name is given twice.
bool collectDrawings(const std::vector<TexgenLine>& lines, std::map<std::string, std::vector<TexgenLine>>& drawings,
                     std::vector<TexgenLine>& rest, std::string& error);

}  // namespace Content
