// Texture sources: PNG files and generator scripts, written as 8-bit RGBA PNG and checked.
#include "tools/content/modules/TextureModule.h"

#include "engine/platform/ImageDecoder.h"

#include <algorithm>
#include <sstream>

namespace Content {

namespace {


// The path of an "include PATH" line, or "".
std::string includedPath(const std::string& line)
{
    // A path ends at the first blank or "#", so neither can be part of an included name.
    std::istringstream in(line.substr(0, line.find('#')));
    std::string command, path, extra;
    in >> command >> path >> extra;
    // A third word makes this an ordinary line, which withIncludes hands on unchanged.
    return command == "include" && extra.empty() ? path : std::string();
}

// Lines with every "include" replaced by the lines of the file it names.
bool withIncludes(const std::vector<TexgenLine>& lines, const std::vector<ContentFile>& sources, int depth,
                  std::vector<TexgenLine>& out, std::string& error)
{
    // Included lines land exactly where the "include" stood, so the order of the commands is kept
    // through every depth.
    for (const TexgenLine& line : lines) {
        const std::string path = includedPath(line.text);
        if (path.empty()) {
            out.push_back(line);
            continue;
        }
        auto file = std::find_if(sources.begin(), sources.end(), [&](const ContentFile& f) { return f.path == path; });
        // The script itself has depth 0, so a file at depth 8 may not include another. This limit
        // also ends a file that includes itself.
        if (file == sources.end() || depth >= 8) {
            error = lineName(line) + (file == sources.end() ? ": \"" + path + "\" is not in the source tree"
                                                            : ": includes nested more than 8 deep");
            return false;
        }
        // On failure `out` keeps the lines gathered so far; the caller has to discard them.
        if (!withIncludes(texgenLines(std::string(file->bytes.begin(), file->bytes.end()), 1, path), sources,
                          depth + 1, out, error))
            return false;
    }
    return true;
}

}  // namespace

// The messages start with a verb and carry no path, because the caller reports them under the
// texture's own path.
bool validateTexture(const std::vector<uint8_t>& bytes, std::string& error)
{
    PngHeader header;
    if (!readPngHeader(bytes, header)) {
        error = "is not a PNG image";
        return false;
    }
    // Colour type 6 is RGB with alpha in the PNG format.
    if (header.bitDepth != 8 || header.colourType != 6 || header.interlace != 0) {
        error = "is not an 8-bit RGBA non-interlaced PNG (depth " + std::to_string(header.bitDepth) + ", colour type " +
                std::to_string(header.colourType) + ", interlace " + std::to_string(header.interlace) + ")";
        return false;
    }
    Kestra::DecodedImage image;
    std::string reason;
    // A good header says nothing about the pixel data, so the image is decoded in full with the
    // engine's decoder.
    if (!Kestra::decodeImage(bytes.data(), bytes.size(), Kestra::ImageDecodeOptions{}, image, reason)) {
        error = "does not decode: " + reason;
        return false;
    }
    if (image.fileChannels != 4 || uint32_t(image.width) != header.width || uint32_t(image.height) != header.height) {
        error = "decodes to " + std::to_string(image.width) + " x " + std::to_string(image.height) + " with " +
                std::to_string(image.fileChannels) + " channels, not the RGBA image its header gives";
        return false;
    }
    return true;
}

bool TextureModule::handles(std::string_view path) const
{
    return hasSuffix(path, ".png") || hasSuffix(path, ".texgen") || hasSuffix(path, ".tex");
}

// There are no sources to search here, so a script with an "include" line fails; such scripts must
// go through compileWithSources.
bool TextureModule::compile(const ContentFile& source, std::vector<ContentFile>& out, Report& report) const
{
    return compileWithSources(source, {}, out, report);
}

// Lists the files that a generator script includes, directly or through others. Other textures
// depend on nothing but themselves.
std::vector<std::string> TextureModule::uses(const ContentFile& source, const std::vector<ContentFile>& sources) const
{
    std::vector<std::string> used;
    if (!hasSuffix(source.path, ".texgen"))
        return used;
    std::vector<const ContentFile*> pending = {&source};
    // The limit is tested between files, so the file that reaches it is still read to its end.
    while (!pending.empty() && used.size() < 64) {
        const ContentFile* file = pending.back();
        pending.pop_back();
        for (const TexgenLine& line : texgenLines(std::string(file->bytes.begin(), file->bytes.end()))) {
            const std::string path = includedPath(line.text);
            // Skipping known paths also stops files that include each other from being queued for
            // ever.
            if (path.empty() || std::find(used.begin(), used.end(), path) != used.end())
                continue;
            // Listed before the lookup, so a file that is not in the tree is named as well.
            used.push_back(path);
            auto included = std::find_if(sources.begin(), sources.end(), [&](const ContentFile& f) { return f.path == path; });
            if (included != sources.end())
                pending.push_back(&*included);
        }
    }
    return used;
}

// Brings the three kinds of source to a list of textures and puts them all through the same
// validation. The result can be false although `out` has grown, since good textures are handed on
// even when another one fails.
bool TextureModule::compileWithSources(const ContentFile& source, const std::vector<ContentFile>& sources,
                                       std::vector<ContentFile>& out, Report& report) const
{
    const std::string& path = source.path;
    std::vector<ContentFile> textures;
    std::string error;
    if (hasSuffix(path, ".tex")) {
        // Taken byte for byte; only the validation below decides whether it can be used.
        textures.push_back({path, source.bytes});
    } else if (hasSuffix(path, ".png")) {
        RgbaImage image;
        // Decoding and writing again brings the image to the form that validateTexture demands.
        if (!readPng(source.bytes, image, error)) {
            report.error(path, error);
            return false;
        }
        textures.push_back({path.substr(0, path.rfind('.')) + ".tex", writePng(image)});
    } else {
        TexgenLibrary library;
        library.fontFolder = fontFolder;
        GeneratedImage generated;
        std::vector<TexgenLine> lines;
        if (!withIncludes(texgenLines(std::string(source.bytes.begin(), source.bytes.end())), sources, 0, lines,
                          error) ||
            !generateImage(lines, library, generated, error)) {
            report.error(path, error);
            return false;
        }
        // With slices only the slices are written, each under its own path, and no texture bears
        // the name of the script.
        if (generated.slices.empty())
            textures.push_back({path.substr(0, path.rfind('.')) + ".tex", writePng(generated.image)});
        for (const TexgenSlice& slice : generated.slices)
            textures.push_back(
                {slice.path, writePng(cropImage(generated.image, slice.x, slice.y, slice.width, slice.height))});
    }
    bool ok = true;
    for (ContentFile& texture : textures) {
        // Images written just above are checked too, so an error in the writer is caught here.
        if (!validateTexture(texture.bytes, error)) {
            report.error(texture.path, error);
            ok = false;
        } else {
            out.push_back(std::move(texture));
        }
    }
    return ok;
}

}  // namespace Content
