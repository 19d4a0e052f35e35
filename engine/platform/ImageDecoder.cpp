// Picture decoding: PNG through libpng, BMP through SDL, baseline JPEG through libjpeg.
#include "engine/platform/ImageDecoder.h"

#include <SDL.h>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace Kestra {

namespace {

// The pixel buffer is left uninitialised: pages of a large picture are only touched as rows
// arrive, so a forged size on a cut file costs little memory.
bool allocate(DecodedImage& out, int width, int height, int channels, std::string& error)
{
    out.width = width;
    out.height = height;
    out.channels = channels;
    // With std::nothrow a failed allocation gives null, which is reported through error instead of
    // thrown.
    out.pixels.reset(new (std::nothrow) uint8_t[out.size()]);
    if (!out.pixels)
        error = "not enough memory for " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    return bool(out.pixels);
}

// Maps picture row y, counted from the top, to its place in the buffer. With bottomUp and a height
// of 4, row 0 goes to buffer row 3. The offset is multiplied in size_t so that a large picture
// does not overflow int.
uint8_t* rowOf(DecodedImage& out, const ImageDecodeOptions& options, int y)
{
    const int row = options.bottomUp ? out.height - 1 - y : y;
    return out.pixels.get() + size_t(row) * size_t(out.width) * size_t(out.channels);
}

std::string sideError(const ImageDecodeOptions& options)
{
    return "larger than " + std::to_string(options.maxSide) + " pixels a side";
}

// --- PNG ---------------------------------------------------------------------------------------

struct PngSource {
    // Borrowed from the caller, so the bytes must outlive the decode.
    const uint8_t* bytes;
    size_t length;
    // Stays at or below length, so the subtraction in pngRead cannot wrap.
    size_t position;
    // Why the decode failed; decodePng puts it into error once libpng has been torn down.
    char message[160];
};

// libpng's error callback, which must not return. The message is copied first, then control goes
// to the setjmp of whichever step is running, pngStart or pngFinish.
[[noreturn]] void pngFailed(png_structp png, png_const_charp message)
{
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Feeds libpng from memory. A request for more than what remains ends the decode through
// png_error, so memcpy never reads past the input.
void pngRead(png_structp png, png_bytep data, png_size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->length - source->position < length)
        png_error(png, "the file is cut short");
    std::memcpy(data, source->bytes + source->position, length);
    source->position += length;
}

struct PngHeader {
    png_uint_32 width;
    png_uint_32 height;
    // Channels the file itself carries, which may differ from the channels decoded when rgba is
    // asked for.
    int fileChannels;
};

// The header, and the transformations to 8-bit samples of the channels wanted. Only plain locals
// live here, as libpng leaves through longjmp.
bool pngStart(png_structp png, png_infop info, const ImageDecodeOptions& options, PngHeader& header)
{
    // An error in any libpng call below comes back here with a nonzero value.
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Caps the memory one chunk may claim at 1 MiB.
    png_set_chunk_malloc_max(png, 1u << 20);
    // Colour profiles, texts and the like change nothing that is drawn: they are skipped unread.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    // Checked before anything is allocated for the pixels. The casts to unsigned rely on
    // decodeImage having refused a maxSide below 1.
    if (header.width == 0 || header.height == 0 || header.width > png_uint_32(options.maxSide) ||
        header.height > png_uint_32(options.maxSide)) {
        auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
        std::snprintf(source->message, sizeof source->message, "larger than %d pixels a side", options.maxSide);
        // The message is already in place, so this jumps straight to the setjmp above.
        png_longjmp(png, 1);
    }
    const int type = png_get_color_type(png, info);
    const bool transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const int colours = (type & PNG_COLOR_MASK_COLOR) ? 3 : 1;
    // Taken before the transformations change the layout: a palette picture counts as 3 colours,
    // or 4 channels with a tRNS chunk, and plain grey as 1.
    header.fileChannels = colours + ((type & PNG_COLOR_MASK_ALPHA) || transparent ? 1 : 0);
    // Expands palettes to RGB, grey of under 8 bits to 8, and tRNS to a full alpha channel; the
    // next call brings 16-bit samples down to 8.
    png_set_expand(png);
    png_set_scale_16(png);
    if (options.rgba) {
        png_set_gray_to_rgb(png);
        // Adds an opaque alpha only where the picture has none; existing alpha is kept.
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    // Makes the transformations take effect in the info struct, so it has to follow all of them;
    // decodePng then reads the final channel count and row size from it.
    png_read_update_info(png, info);
    return true;
}

// Reads all rows and the end of the file. It sets its own jump target because the one set in
// pngStart is dead once that function has returned.
bool pngFinish(png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

// Runs the PNG steps in order: header, allocation, rows, clean-up. The libpng structs are
// destroyed on every way out, and a failure leaves out empty.
bool decodePng(const uint8_t* bytes, size_t length, const ImageDecodeOptions& options, DecodedImage& out,
               std::string& error)
{
    // The initial message is what gets reported if libpng cannot create its structs, as no
    // callback has replaced it by then.
    PngSource source{bytes, length, 0, "cannot start libpng"};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngFailed, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = info != nullptr;
    PngHeader header{};
    if (ok) {
        png_set_read_fn(png, &source, pngRead);
        ok = pngStart(png, info, options, header);
    }
    if (ok) {
        const int channels = png_get_channels(png, info);
        // libpng writes rows of this size into the buffer, so it must match the spacing rowOf
        // uses: 100 pixels of 4 channels need exactly 400 bytes.
        if (png_get_rowbytes(png, info) != size_t(header.width) * size_t(channels)) {
            std::snprintf(source.message, sizeof source.message, "unexpected row layout");
            ok = false;
        } else if (!allocate(out, int(header.width), int(header.height), channels, error)) {
            // allocate has already filled error, so this leaves before the code below would
            // overwrite it.
            png_destroy_read_struct(&png, &info, nullptr);
            out = {};
            return false;
        }
    }
    if (ok) {
        // libpng needs all row pointers at once, as interlaced passes revisit rows. The array is
        // owned here, not in pngFinish, so a longjmp skips no destructor.
        std::unique_ptr<png_bytep[]> rows(new png_bytep[header.height]);
        for (int y = 0; y < out.height; ++y)
            rows[size_t(y)] = rowOf(out, options, y);
        ok = pngFinish(png, info, rows.get());
        out.fileChannels = header.fileChannels;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        error = std::string("PNG: ") + source.message;
        // Drops rows that were decoded before the failure.
        out = {};
    }
    return ok;
}

// --- JPEG --------------------------------------------------------------------------------------

struct JpegErrors {
    // Must stay the first member: the callbacks cast libjpeg's err pointer back to JpegErrors.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    // Set by jpegMessage and never cleared, so data that runs out before the first row still fails
    // jpegRows.
    bool cut;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default error exit, which would end the process. It formats the text while
// the error state is intact, then jumps to the step that is running.
[[noreturn]] void jpegFailed(j_common_ptr jpeg)
{
    auto* errors = reinterpret_cast<JpegErrors*>(jpeg->err);
    errors->manager.format_message(jpeg, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings are not printed; the one that says the data ran out fails the decode.
void jpegMessage(j_common_ptr jpeg, int level)
{
    auto* errors = reinterpret_cast<JpegErrors*>(jpeg->err);
    if (level < 0 && errors->manager.msg_code == JWRN_JPEG_EOF)
        errors->cut = true;
}

// Failed means libjpeg raised an error, Refused that a check here turned the picture down. Either
// way the reason is in the message of JpegErrors.
enum class JpegStep { Failed, Refused, Started };

// Reads the header, applies the limits and starts decompression. No pixel memory is allocated
// until decodeJpeg sees Started.
JpegStep jpegStart(jpeg_decompress_struct& jpeg, JpegErrors& errors, const uint8_t* bytes, size_t length,
                   const ImageDecodeOptions& options)
{
    if (setjmp(errors.jump))
        return JpegStep::Failed;
    jpeg_mem_src(&jpeg, bytes, static_cast<unsigned long>(length));
    if (jpeg_read_header(&jpeg, TRUE) != JPEG_HEADER_OK) {
        std::snprintf(errors.message, sizeof errors.message, "no picture in the file");
        return JpegStep::Refused;
    }
    if (jpeg.image_width == 0 || jpeg.image_height == 0 || jpeg.image_width > JDIMENSION(options.maxSide) ||
        jpeg.image_height > JDIMENSION(options.maxSide)) {
        std::snprintf(errors.message, sizeof errors.message, "larger than %d pixels a side", options.maxSide);
        return JpegStep::Refused;
    }
    if (jpeg.progressive_mode) {
        std::snprintf(errors.message, sizeof errors.message, "a progressive JPEG");
        return JpegStep::Refused;
    }
    // Four-component pictures such as CMYK are turned down here.
    if (jpeg.num_components != 1 && jpeg.num_components != 3) {
        std::snprintf(errors.message, sizeof errors.message, "neither grey nor colour (%d components)",
                      jpeg.num_components);
        return JpegStep::Refused;
    }
    // Has to be set between reading the header and starting decompression. The RGBA output gets an
    // opaque alpha, as JPEG has none.
    jpeg.out_color_space = options.rgba ? JCS_EXT_RGBA : jpeg.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&jpeg);
    return JpegStep::Started;
}

// Decodes one row at a time straight into the buffer, with libjpeg advancing output_scanline after
// each.
bool jpegRows(jpeg_decompress_struct& jpeg, JpegErrors& errors, DecodedImage& out, const ImageDecodeOptions& options)
{
    if (setjmp(errors.jump))
        return false;
    while (jpeg.output_scanline < jpeg.output_height && !errors.cut) {
        JSAMPROW row = rowOf(out, options, int(jpeg.output_scanline));
        if (jpeg_read_scanlines(&jpeg, &row, 1) != 1)
            break;
    }
    // The flag counts even when every row arrived, because libjpeg only warns about missing data
    // and fills in the rest.
    if (errors.cut || jpeg.output_scanline < jpeg.output_height) {
        std::snprintf(errors.message, sizeof errors.message, "the file is cut short");
        return false;
    }
    jpeg_finish_decompress(&jpeg);
    return true;
}

bool decodeJpeg(const uint8_t* bytes, size_t length, const ImageDecodeOptions& options, DecodedImage& out,
                std::string& error)
{
    jpeg_decompress_struct jpeg{};
    JpegErrors errors{};
    // Fills in the default handlers, so the two replacements must come after it, and all of this
    // before the decompressor is created.
    jpeg.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.emit_message = jpegMessage;
    jpeg_create_decompress(&jpeg);
    bool ok = jpegStart(jpeg, errors, bytes, length, options) == JpegStep::Started;
    // jpegRows writes rows of this layout, so the output must have the header's size and the
    // expected channels before the buffer is allocated from it.
    if (ok && (int(jpeg.output_width) != int(jpeg.image_width) || int(jpeg.output_height) != int(jpeg.image_height) ||
               jpeg.output_components != (options.rgba ? 4 : jpeg.num_components))) {
        std::snprintf(errors.message, sizeof errors.message, "unexpected output layout");
        ok = false;
    }
    if (ok && !allocate(out, int(jpeg.output_width), int(jpeg.output_height), jpeg.output_components, error)) {
        jpeg_destroy_decompress(&jpeg);
        out = {};
        return false;
    }
    if (ok) {
        out.fileChannels = jpeg.num_components;
        ok = jpegRows(jpeg, errors, out, options);
    }
    jpeg_destroy_decompress(&jpeg);
    if (!ok) {
        error = std::string("JPEG: ") + errors.message;
        out = {};
    }
    return ok;
}

// --- BMP ---------------------------------------------------------------------------------------

uint32_t little32(const uint8_t* p)
{
    // Built byte by byte, so neither alignment nor the machine's byte order matters: 28 00 00 00
    // in hex gives 40.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t little16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// The header's size is checked before SDL allocates the picture, and an uncompressed picture must
// hold all its rows.
bool checkBmpHeader(const uint8_t* bytes, size_t length, const ImageDecodeOptions& options, std::string& error)
{
    // The shortest header read below starts at byte 14 and is 12 bytes long, which ends at 26.
    if (length < 26) {
        error = "the file is cut short";
        return false;
    }
    const uint32_t headerSize = little32(bytes + 14);
    int64_t width = 0;
    int64_t height = 0;
    uint32_t bits = 0;
    uint32_t compression = 0;
    if (headerSize == 12) {
        width = little16(bytes + 18);
        height = little16(bytes + 20);
        bits = little16(bytes + 24);
    } else if (headerSize >= 40) {
        // The last field read in this branch is 4 bytes at offset 30.
        if (length < 34) {
            error = "the file is cut short";
            return false;
        }
        width = int32_t(little32(bytes + 18));
        height = int32_t(little32(bytes + 22));
        bits = little16(bytes + 28);
        compression = little32(bytes + 30);
    } else {
        error = "unknown header of " + std::to_string(headerSize) + " bytes";
        return false;
    }
    // A negative height marks rows stored top to bottom. In 64 bits even -2147483648 can be
    // negated.
    height = height < 0 ? -height : height;
    if (width <= 0 || height <= 0 || width > options.maxSide || height > options.maxSide) {
        error = width <= 0 || height <= 0 ? "no pixels" : sideError(options);
        return false;
    }
    // Only for these values does the size follow from the dimensions; for others the row check is
    // skipped and SDL judges the data.
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (uncompressed) {
        // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32 * 4
        // gives 12 bytes.
        const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
        const uint64_t offset = little32(bytes + 10);
        // The offset is compared first so that the subtraction cannot wrap.
        if (offset > length || length - offset < stride * uint64_t(height)) {
            error = "the file is cut short";
            return false;
        }
    }
    return true;
}

// SDL's reader, then SDL's conversion to the channels wanted.
bool decodeBmp(const uint8_t* bytes, size_t length, const ImageDecodeOptions& options, DecodedImage& out,
               std::string& error)
{
    std::string reason;
    // SDL takes the length as an int.
    if (length > size_t(INT_MAX)) {
        error = "BMP: the file is too large";
        return false;
    }
    if (!checkBmpHeader(bytes, length, options, reason)) {
        error = "BMP: " + reason;
        return false;
    }
    // The final 1 makes SDL close the memory stream, on failure too.
    SDL_Surface* loaded = SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes, int(length)), 1);
    if (!loaded) {
        error = std::string("BMP: ") + SDL_GetError();
        return false;
    }
    const int fileChannels = loaded->format->Amask ? 4 : 3;
    const int channels = options.rgba ? 4 : fileChannels;
    // RGBA32 and RGB24 name the order of the bytes in memory, so the result is the same on any
    // machine.
    SDL_Surface* converted =
        SDL_ConvertSurfaceFormat(loaded, channels == 4 ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    bool ok = converted != nullptr;
    if (!ok) {
        error = std::string("BMP: ") + SDL_GetError();
    } else if (converted->w <= 0 || converted->h <= 0 || converted->w > options.maxSide ||
               converted->h > options.maxSide) {
        error = "BMP: " + sideError(options);
        ok = false;
    } else {
        ok = allocate(out, converted->w, converted->h, channels, error);
    }
    if (ok) {
        out.fileChannels = fileChannels;
        // SDL's surface has its top row first whatever the file's order, so rowOf alone decides on
        // flipping. Rows are copied singly because the pitch may include padding.
        const auto* rows = static_cast<const uint8_t*>(converted->pixels);
        for (int y = 0; y < out.height; ++y)
            std::memcpy(rowOf(out, options, y), rows + size_t(y) * size_t(converted->pitch),
                        size_t(out.width) * size_t(channels));
    } else {
        out = {};
    }
    // Reached with null when the conversion failed, which SDL ignores.
    SDL_FreeSurface(converted);
    return ok;
}

}  // namespace

// Picks the decoder by the leading bytes, not by a file name. It empties out first, and each
// failure returns false with the reason in error.
bool decodeImage(const uint8_t* bytes, size_t length, const ImageDecodeOptions& options, DecodedImage& out,
                 std::string& error)
{
    out = {};
    if (!bytes || length == 0) {
        error = "no bytes";
        return false;
    }
    // The decoders cast maxSide to unsigned types, so a zero or negative limit has to stop here.
    if (options.maxSide <= 0 || options.maxSide > kMaxImageSide) {
        error = "the largest side allowed is not from 1 to " + std::to_string(kMaxImageSide);
        return false;
    }
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // In each test the length comes first, so short input is never read past its end.
    if (length >= 8 && std::memcmp(bytes, pngSignature, 8) == 0)
        return decodePng(bytes, length, options, out, error);
    if (length >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return decodeJpeg(bytes, length, options, out, error);
    if (length >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return decodeBmp(bytes, length, options, out, error);
    error = "not a PNG, BMP or JPEG picture";
    return false;
}

}  // namespace Kestra
