// Fuzz target: picture decoding (PNG, BMP, baseline JPEG) as the engine decodes a texture and as the
// launcher decodes a news picture.
#include "engine/platform/ImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kestra::ImageDecodeOptions texture;
    texture.bottomUp = true;
    Kestra::ImageDecodeOptions picture;
    picture.rgba = true;
    picture.maxSide = 2048;
    for (const Kestra::ImageDecodeOptions& options : {texture, picture}) {
        Kestra::DecodedImage image;
        std::string error;
        if (!Kestra::decodeImage(data, size, options, image, error)) {
            // A refusal says why and leaves nothing behind.
            if (error.empty() || image.pixels || image.width != 0)
                __builtin_trap();
            continue;
        }
        const bool sized = image.width > 0 && image.height > 0 && image.width <= options.maxSide &&
                           image.height <= options.maxSide;
        const bool channels = image.fileChannels >= 1 && image.fileChannels <= 4 &&
                              image.channels == (options.rgba ? 4 : image.fileChannels);
        if (!sized || !channels || !image.pixels)
            __builtin_trap();
        // The whole buffer is there: its first and last bytes are readable.
        volatile uint8_t ends = image.pixels[0] ^ image.pixels[image.size() - 1];
        (void)ends;
    }
    return 0;
}
