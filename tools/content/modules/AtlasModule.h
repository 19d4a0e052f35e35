// Texture atlases: frames packed into one RGBA image, and the ".atl" file of their rectangles.
#pragma once
#include "engine/graphics2d/AtlasFormat.h"
#include "tools/content/ContentModule.h"
#include "tools/content/Png.h"
#include "tools/content/image/Texgen.h"

namespace Content {

// The ".atl" bytes of contents: frame records in index order, then the size section with one
// record per frame (M = N; a frame without a size gets 0 x 0). Empty when the texture name is
// longer than 255 bytes.
std::vector<uint8_t> writeAtlas(const Kestra::Atlas::Contents& contents);

// One frame to pack: its pixels and the frame index it gets.
struct AtlasFrame {
    uint32_t index = 0;
    RgbaImage image;
};

// Packs the frames (indices 0..N-1, each once) into one image whose sides are powers of two, each
// frame with a one-pixel border copied from its own edge so that filtering never reaches a
// neighbour: the smallest such image, or the page given (pageWidth x pageHeight, both non-zero).
// Returns the frame rectangles and pixel sizes by index; false when the frames do not fit in
// 4096 x 4096 or in the page.
bool packAtlas(const std::vector<AtlasFrame>& frames, RgbaImage& image,
               std::vector<Kestra::FrameRect>& rects, std::vector<Kestra::FrameSize>& sizes,
               int pageWidth = 0, int pageHeight = 0);

// A generated frame: a filled box with a darker edge and its number drawn in white blocks.
RgbaImage numberedFrame(int width, int height, uint32_t rgb, const std::string& label);

// The atlas description "<folder>/<Name>.atlas" becomes "<folder>/<Name>.atl" and its image
// "<folder>/<Name>.tex" (a PNG), which the atlas names. The description holds one statement a
// line ("#" starts a comment):
//   frame <index> <width> <height> <RRGGBB> [digits]   a generated box showing its number (the
//                                                      index unless digits are given)
//   frame <index> image <source path>                  a PNG or picture script (".texgen") of
//                                                      the source tree, by its path in it
//   frame <index> like <other index>                   the same picture as another frame
//   frame <index> draw <width> <height>                a picture drawn by the script lines that
//     ...                                              follow, up to "end" (image/Texgen.h;
//   end                                                the size comes from this line)
//   frames <first> <last> draw <w> <h> <colour> <list> one picture drawn once a frame, frame
//     ...                                              first + i with the colour named <colour>
//   end                                                set to entry i of the list
//   page <width> <height>                              the image's fixed size, powers of two;
//                                                      without it the smallest that holds all
//   colour <name> <R G B A | name> [percent]           a colour every picture of the atlas may
//   colour <name> <list> <entry> [percent]             use (see "colour" in image/Texgen.h), or
//                                                      an entry of a list (from 0)
//   colours <name> <RRGGBB[AA]>...                     a list of colours
//   define <name> ... end                              a drawing every picture may use
//   include <source path>                              the statements of another description
//                                                      (a ".frames" file), such as a layout
//                                                      shared by several atlases
// Indices run from 0 without gaps. The images and descriptions an atlas uses are part of it and
// are not compiled or packed on their own.
class AtlasModule : public ContentModule {
public:
    // Text in drawn frames uses the DejaVu faces of fontFolder.
    explicit AtlasModule(std::filesystem::path fontFolder = TexgenLibrary{}.fontFolder)
        : fontFolder(std::move(fontFolder))
    {
    }
    std::string_view name() const override { return "atlas"; }
    bool handles(std::string_view path) const override;
    // Without the other sources only generated and drawn frames can be made.
    bool compile(const ContentFile& source, std::vector<ContentFile>& out,
                 Report& report) const override;
    bool compileWithSources(const ContentFile& source, const std::vector<ContentFile>& sources,
                            std::vector<ContentFile>& out, Report& report) const override;
    // The frame images and included descriptions, and those they include in turn.
    std::vector<std::string> uses(const ContentFile& source,
                                  const std::vector<ContentFile>& sources) const override;

private:
    std::filesystem::path fontFolder;
};

// Every ".atl" among files must name a texture that is among files too.
bool checkAtlasTextures(const std::vector<ContentFile>& files, Report& report);

}  // namespace Content
