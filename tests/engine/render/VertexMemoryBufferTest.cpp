// Vertex memory buffers: array and index block sizes for each layout.
#include "engine/render/VertexMemoryBuffer.h"

#include <gtest/gtest.h>

namespace {

using Kestra::IVertex_MemoryBuffer;
using Kestra::VertexPositionColorTexture_MemoryBuffer;

// Sizes the arrays and index block through reset for each index kind, then checks that resize
// touches only the arrays.
TEST(VertexMemoryBuffer, ResetSizesTheArraysAndTheIndexBlock)
{
    // Expected index bytes are vertices times group times bytes per index: 8 * 4 * 1 = 32 for
    // bytes and 8 * 4 * 2 = 64 for shorts.
    const struct {
        int32_t vertices;
        int32_t group;
        int32_t kind;
        size_t indexBytes;
    } cases[] = {
        {8, 4, IVertex_MemoryBuffer::NoIndices, 0},
        {8, 4, IVertex_MemoryBuffer::ByteIndices, 32},
        {8, 4, IVertex_MemoryBuffer::ShortIndices, 64},
        {0, 4, IVertex_MemoryBuffer::ShortIndices, 0},
    };
    // One buffer serves all cases, so a reset must also shrink what the last one left, as from 64
    // index bytes to 0 in the final case.
    VertexPositionColorTexture_MemoryBuffer buffer;
    for (const auto& c : cases) {
        // Non-zero counters going in make the zero sum below prove that reset cleared them.
        buffer.positionsWritten = buffer.coloursWritten = buffer.texCoordsWritten = 5;
        buffer.reset(c.vertices, c.group, c.kind);
        EXPECT_EQ(buffer.vertexCount, c.vertices);
        EXPECT_EQ(buffer.groupSize, c.group);
        EXPECT_EQ(buffer.groupSizeByte, c.group);
        EXPECT_EQ(buffer.indexKind, c.kind);
        EXPECT_EQ(buffer.indices.size(), c.indexBytes);
        EXPECT_EQ(buffer.positions.size(), size_t(c.vertices) * 3);
        EXPECT_EQ(buffer.colours.size(), size_t(c.vertices) * 3);
        EXPECT_EQ(buffer.texCoords.size(), size_t(c.vertices) * 2);
        EXPECT_EQ(buffer.positionsWritten + buffer.coloursWritten + buffer.texCoordsWritten, 0);
    }
    // A resize makes fresh arrays for the new count and leaves the index block alone.
    buffer.reset(4, 4, IVertex_MemoryBuffer::ByteIndices);
    buffer.positions[0] = 7.0f;
    // Growing from 4 to 12 vertices gives 12 * 3 = 36 position floats, and the 7 written above
    // must be gone. The index block stays at 4 * 4 = 16 bytes.
    buffer.resize(12);
    EXPECT_EQ(buffer.positions.size(), 36u);
    EXPECT_EQ(buffer.positions[0], 0.0f);
    EXPECT_EQ(buffer.indices.size(), 16u);
}

}  // namespace
