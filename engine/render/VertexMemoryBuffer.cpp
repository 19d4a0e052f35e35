// Vertex storage in main memory.
#include "engine/render/VertexMemoryBuffer.h"

#include <algorithm>

namespace Kestra {

// Sizes vertex storage as flat, zero-filled arrays: setLayout handles the index bytes, resize the
// per-vertex arrays, and reset runs both and puts the write counters back to 0.
void IVertex_MemoryBuffer::setLayout(int32_t count, int32_t group, int32_t kind)
{
    vertexCount = std::max(count, 0);
    groupSize = group;
    groupSizeByte = static_cast<uint8_t>(group);
    indexKind = kind;
    const size_t entry = kind == ByteIndices ? 1 : kind == ShortIndices ? 2 : 0;
    // A negative group counts as 0 here, though groupSize keeps it. Ten vertices in groups of 6
    // with ShortIndices take 10 x 6 x 2 = 120 bytes.
    indices.assign(size_t(vertexCount) * size_t(std::max(group, 0)) * entry, 0);
}

void VertexPositionColorTexture_MemoryBuffer::resize(int32_t count)
{
    vertexCount = std::max(count, 0);
    const size_t n = size_t(vertexCount);
    positions.assign(n * 3, 0.0f);
    colours.assign(n * 3, 0);
    texCoords.assign(n * 2, 0.0f);
}

void VertexPositionColorTexture_MemoryBuffer::resetCounts()
{
    positionsWritten = 0;
    coloursWritten = 0;
    texCoordsWritten = 0;
}

void VertexPositionColorTexture_MemoryBuffer::reset(int32_t count, int32_t group, int32_t kind)
{
    setLayout(count, group, kind);
    resetCounts();
    resize(vertexCount);
}

}  // namespace Kestra
