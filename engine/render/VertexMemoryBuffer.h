// Vertex storage in main memory: the index block of a buffer, and positions, colours and texture
// coordinates per vertex (the text component fills one, a quad of four vertices per glyph).
#pragma once
#include <cstdint>
#include <vector>

namespace Kestra {

class IVertex_MemoryBuffer {
public:
    // Index entries: none, one byte each, or two bytes each.
    enum IndexKind : int32_t { NoIndices = 0, ByteIndices = 1, ShortIndices = 2 };

    virtual ~IVertex_MemoryBuffer() = default;
    // Makes room for count vertices; what the buffer held is not kept.
    virtual void resize(int32_t count) = 0;
    // Every counter of written entries back to 0.
    virtual void resetCounts() = 0;

    int32_t groupSize = 0;
    int32_t indexKind = NoIndices;
    uint8_t groupSizeByte = 0;
    int32_t vertexCount = 0;
    int32_t spare[2] = {0, 0};
    // vertexCount x groupSize entries of the index kind's size; empty for no indices.
    std::vector<uint8_t> indices;

protected:
    // Stores the three values and sizes the index block for them.
    void setLayout(int32_t vertexCount, int32_t groupSize, int32_t indexKind);
};

class VertexPositionColorTexture_MemoryBuffer : public IVertex_MemoryBuffer {
public:
    // Three floats of position, three colour bytes and two floats of texture coordinates per
    // vertex, all empty for no vertices.
    void resize(int32_t count) override;
    void resetCounts() override;
    // Stores the layout, resets the counters, sizes the index block and calls resize.
    void reset(int32_t vertexCount, int32_t groupSize, int32_t indexKind);

    std::vector<float> positions;
    std::vector<uint8_t> colours;
    std::vector<float> texCoords;
    int32_t positionsWritten = 0;
    int32_t coloursWritten = 0;
    int32_t texCoordsWritten = 0;
};

}  // namespace Kestra
