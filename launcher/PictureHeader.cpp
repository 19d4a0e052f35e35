// Reading picture sizes from BMP, PNG and JPEG headers, and the size check before decoding.
#include "launcher/PictureHeader.h"

#include <cstdint>
#include <cstring>

namespace {

uint32_t Read16(const unsigned char* p)
{
    return p[0] | (p[1] << 8);
}

uint32_t Read32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t Read32Big(const unsigned char* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

struct BmpHeader {
    long width = 0;
    long height = 0;  // rows stored top-down have a negative height in the file; this is its size
    uint32_t bits = 0;
    uint32_t compression = 0;
    uint32_t pixelOffset = 0;
};

enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6 };

// The file header and either the 12-byte core header or a 40-byte (or longer) info header.
bool ReadBmpHeader(const unsigned char* d, size_t n, BmpHeader& bmp)
{
    if (n < 26 || d[0] != 'B' || d[1] != 'M')
        return false;
    bmp.pixelOffset = Read32(d + 10);
    const uint32_t headerSize = Read32(d + 14);
    if (headerSize == 12) {
        bmp.width = Read16(d + 18);
        bmp.height = Read16(d + 20);
        bmp.bits = Read16(d + 24);
        bmp.compression = BI_RGB;
        return true;
    }
    if (headerSize < 40 || n < 14 + 40)
        return false;
    bmp.width = static_cast<int32_t>(Read32(d + 18));
    bmp.height = static_cast<int32_t>(Read32(d + 22));
    bmp.height = bmp.height < 0 ? -bmp.height : bmp.height;
    bmp.bits = Read16(d + 28);
    bmp.compression = Read32(d + 30);
    return true;
}

// Whether the depth and compression go together and an uncompressed picture's rows lie in the file.
bool BmpPixelsFit(const BmpHeader& bmp, size_t length)
{
    switch (bmp.compression) {
    case BI_RLE8:
        return bmp.bits == 8;
    case BI_RLE4:
        return bmp.bits == 4;
    case BI_RGB:
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
        break;
    default:
        return false;  // JPEG or PNG inside a BMP, or unknown
    }
    if (bmp.bits != 1 && bmp.bits != 4 && bmp.bits != 8 && bmp.bits != 16 && bmp.bits != 24 && bmp.bits != 32)
        return false;
    // Width and height are already limited, so this cannot overflow.
    const unsigned long long rowBytes = (static_cast<unsigned long long>(bmp.width) * bmp.bits + 31) / 32 * 4;
    return bmp.pixelOffset + rowBytes * static_cast<unsigned long long>(bmp.height) <= length;
}

}  // namespace

bool PictureSize(const unsigned char* d, size_t n, long& width, long& height)
{
    if (BmpHeader bmp; ReadBmpHeader(d, n, bmp)) {
        width = bmp.width;
        height = bmp.height;
        return true;
    }
    if (n >= 2 && d[0] == 'B' && d[1] == 'M')
        return false;
    if (n >= 24 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(d + 12, "IHDR", 4) == 0) {
        width = Read32Big(d + 16);
        height = Read32Big(d + 20);
        return true;
    }
    if (n >= 4 && d[0] == 0xFF && d[1] == 0xD8) {
        size_t i = 2;
        while (i + 9 < n) {
            if (d[i] != 0xFF)
                return false;
            const unsigned marker = d[i + 1];
            const size_t segment = (d[i + 2] << 8) | d[i + 3];
            if (marker == 0xC0 || marker == 0xC1) {
                height = (d[i + 5] << 8) | d[i + 6];
                width = (d[i + 7] << 8) | d[i + 8];
                return true;
            }
            if (marker == 0xC2 || marker == 0xDA)
                return false;  // progressive, or image data before any frame header
            i += 2 + segment;
        }
    }
    return false;
}

bool PictureFits(const unsigned char* data, size_t length, size_t maxBytes, int maxSide)
{
    long width = 0, height = 0;
    if (length > maxBytes || !PictureSize(data, length, width, height) || width <= 0 || height <= 0 ||
        width > maxSide || height > maxSide)
        return false;
    BmpHeader bmp;
    return !ReadBmpHeader(data, length, bmp) || BmpPixelsFit(bmp, length);
}
