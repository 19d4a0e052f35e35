// Textured quads gathered on the CPU, already in camera units, and drawn in one call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kestra::Draw2D {

class QuadBatch {
public:
    // A quad by its four corners (x, y pairs) and their texture coordinates, in the order a
    // triangle strip of the quad takes them.
    void add(const float corners[8], const float texCoords[8]);
    // Draws the quads gathered, with the state applied at the moment and the model-view matrix
    // the identity, each as the two triangles its strip makes; then empties. Without quads,
    // nothing.
    void flush();

private:
    std::vector<float> positions;
    std::vector<float> texCoords;
    // Six a quad, kept from one flush to the next.
    std::vector<uint32_t> indices;
    size_t quads = 0;
};

}  // namespace Kestra::Draw2D
