// Images the game reads as ".tex": written as 8-bit RGBA non-interlaced PNG from PNG sources or
// from generator scripts, and checked by decoding them as the engine does.
#pragma once
#include "tools/content/ContentModule.h"
#include "tools/content/Png.h"
#include "tools/content/image/Texgen.h"

namespace Content {

// Whether bytes are an image the engine decodes to 8-bit RGBA: a whole PNG with 8-bit RGBA, not
// interlaced, of at most kMaxImageSide pixels a side.
bool validateTexture(const std::vector<uint8_t>& bytes, std::string& error);

class TextureModule : public ContentModule {
public:
    // Text in generator scripts uses the DejaVu faces of fontFolder.
    explicit TextureModule(std::filesystem::path fontFolder = TexgenLibrary{}.fontFolder)
        : fontFolder(std::move(fontFolder))
    {
    }
    std::string_view name() const override { return "texture"; }
    // "x.png" and "x.texgen" (the picture language of image/Texgen.h) become "x.tex", or the
    // slices the script names; a "x.tex" source is checked and kept.
    bool handles(std::string_view path) const override;
    // Without the other sources a script cannot include any.
    bool compile(const ContentFile& source, std::vector<ContentFile>& out,
                 Report& report) const override;
    bool compileWithSources(const ContentFile& source, const std::vector<ContentFile>& sources,
                            std::vector<ContentFile>& out, Report& report) const override;
    // The files a script includes, and those they include in turn.
    std::vector<std::string> uses(const ContentFile& source,
                                  const std::vector<ContentFile>& sources) const override;

private:
    std::filesystem::path fontFolder;
};

}  // namespace Content
