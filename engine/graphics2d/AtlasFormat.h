// The ".atl" texture atlas file: frame rectangles in texture units and optional pixel sizes.
#pragma once
#include "engine/files/BinaryReader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kestra {

// A frame in texture units, the vertical coordinate measured from the top of the image.
struct FrameRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 1.0f;
    float bottom = 1.0f;

    bool operator==(const FrameRect&) const = default;
};

// A frame's size in pixels.
struct FrameSize {
    uint32_t width = 0;
    uint32_t height = 0;

    bool operator==(const FrameSize&) const = default;
};

namespace Atlas {

inline constexpr uint8_t kSignature[3] = {'a', 't', 'l'};
inline constexpr uint8_t kSizeSignature[3] = {'i', 'd', 'i'};
inline constexpr size_t kFrameRecordSize = 20;
inline constexpr size_t kSizeRecordSize = 12;

// Everything before the frame records.
struct Header {
    uint32_t frameCount = 0;
    std::string textureName;
};

// The whole file.
struct Contents {
    std::string textureName;
    std::vector<FrameRect> frames;
    // Empty when the file has no size section.
    std::vector<FrameSize> sizes;
};

// Reads three signature bytes, comparing one at a time: a mismatch is not an error, and only the
// bytes up to and including it are consumed; after a full match the version byte is read too.
void readSignature(BinaryReader& reader, const uint8_t (&signature)[3]);

// The signature, the frame count and the texture name. False when the bytes run out, or when the
// frame count promises more frame records than the bytes that remain could hold.
bool readHeader(BinaryReader& reader, Header& header);

// The frame records and, when more than 8 bytes follow them, the size section. frames get
// frameCount entries of the whole image before the records are read; records whose index lies
// outside a table are skipped. The size table has M entries, but never more than the frame count
// (no record could name a frame beyond it). False when a record runs past the end.
bool readTables(BinaryReader& reader, uint32_t frameCount, std::vector<FrameRect>& frames,
                std::vector<FrameSize>& sizes);

// The whole file without loading its texture.
bool parse(const uint8_t* bytes, size_t length, Contents& contents);

}  // namespace Atlas
}  // namespace Kestra
