// The ".atl" texture atlas file reader.
#include "engine/graphics2d/AtlasFormat.h"

#include <algorithm>

namespace Kestra::Atlas {

// Parsing runs in file order over one BinaryReader, whose position the steps share, so none can be
// reordered or skipped. parse takes the header first, because its frame count sizes both tables
// that readTables then fills. Counts are compared with the bytes left before anything is allocated
// for them.
void readSignature(BinaryReader& reader, const uint8_t (&signature)[3])
{
    for (uint8_t expected : signature)
        if (reader.readByte() != expected)
            return;
    reader.readByte();
}

bool readHeader(BinaryReader& reader, Header& header)
{
    readSignature(reader, kSignature);
    header.frameCount = reader.readInt();
    uint8_t nameLength = reader.readByte();
    if (reader.failed() || reader.remaining() < nameLength)
        return false;
    header.textureName.assign(reinterpret_cast<const char*>(reader.position()), nameLength);
    reader.skip(nameLength);
    // Dividing the remaining bytes avoids the overflow that multiplying the count could cause:
    // with 100 bytes left, at most 5 records of 20 fit.
    return header.frameCount <= reader.remaining() / kFrameRecordSize;
}

bool readTables(BinaryReader& reader, uint32_t frameCount, std::vector<FrameRect>& frames,
                std::vector<FrameSize>& sizes)
{
    // Repeated from readHeader because this function can be called with a count of its own.
    if (frameCount > reader.remaining() / kFrameRecordSize)
        return false;
    frames.assign(frameCount, FrameRect{});
    for (uint32_t i = 0; i < frameCount; ++i) {
        uint32_t index = reader.readInt();
        FrameRect rect;
        rect.left = reader.readFloat();
        rect.top = reader.readFloat();
        rect.right = reader.readFloat();
        rect.bottom = reader.readFloat();
        if (index < frameCount)
            frames[index] = rect;
    }
    if (reader.failed())
        return false;
    if (reader.remaining() <= 8)
        return true;
    readSignature(reader, kSizeSignature);
    uint32_t tableSize = reader.readInt();
    if (reader.failed())
        return false;
    // With 4 frames and a table size of 2, two entries are made; all 4 records are still read, and
    // those with index 2 or 3 are dropped.
    sizes.assign(std::min(tableSize, frameCount), FrameSize{});
    for (uint32_t i = 0; i < frameCount; ++i) {
        uint32_t index = reader.readInt();
        FrameSize size;
        size.width = reader.readInt();
        size.height = reader.readInt();
        if (reader.failed())
            return false;
        if (index < sizes.size())
            sizes[index] = size;
    }
    return true;
}

bool parse(const uint8_t* bytes, size_t length, Contents& contents)
{
    contents = Contents{};
    BinaryReader reader(bytes, length);
    Header header;
    if (!readHeader(reader, header))
        return false;
    contents.textureName = std::move(header.textureName);
    return readTables(reader, header.frameCount, contents.frames, contents.sizes);
}

}  // namespace Kestra::Atlas
