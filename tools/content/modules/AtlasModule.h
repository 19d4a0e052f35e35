// Texture atlases: frames packed into one RGBA image, and the ".atl" file of their rectangles.
#pragma once
#include "engine/graphics2d/AtlasFormat.h"
#include "tools/content/ContentModule.h"
#include "tools/content/Png.h"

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
// neighbour. Returns the frame rectangles and pixel sizes by index; false when the frames do not
// fit in 4096 x 4096.
bool packAtlas(const std::vector<AtlasFrame>& frames, RgbaImage& image,
               std::vector<Kestra::FrameRect>& rects, std::vector<Kestra::FrameSize>& sizes);

// A generated frame: a filled box with a darker edge and its number drawn in white blocks.
RgbaImage numberedFrame(int width, int height, uint32_t rgb, const std::string& label);

// The atlas description "<folder>/<Name>.atlas" becomes "<folder>/<Name>.atl" and its image
// "<folder>/<Name>.tex" (a PNG), which the atlas names. The description holds one frame a line
// ("#" starts a comment):
//   frame <index> <width> <height> <RRGGBB> [digits]   a generated box showing its number (the
//                                                      index unless digits are given)
//   frame <index> image <source path>                  a PNG or generator script (".texgen") of
//                                                      the source tree, by its path in it
// Indices run from 0 without gaps.
class AtlasModule : public ContentModule {
public:
    std::string_view name() const override { return "atlas"; }
    bool handles(std::string_view path) const override;
    // Without the other sources only generated frames can be made.
    bool compile(const ContentFile& source, std::vector<ContentFile>& out,
                 Report& report) const override;
    bool compileWithSources(const ContentFile& source, const std::vector<ContentFile>& sources,
                            std::vector<ContentFile>& out, Report& report) const override;
};

// Every ".atl" among files must name a texture that is among files too.
bool checkAtlasTextures(const std::vector<ContentFile>& files, Report& report);

}  // namespace Content
