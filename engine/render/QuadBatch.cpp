// Batches of quads drawn from vertex arrays.
#include "engine/render/QuadBatch.h"

#include "engine/render/GL.h"

namespace Kestra::Draw2D {

void QuadBatch::add(const float corners[8], const float coordinates[8])
{
    positions.insert(positions.end(), corners, corners + 8);
    texCoords.insert(texCoords.end(), coordinates, coordinates + 8);
    ++quads;
}

void QuadBatch::flush()
{
    if (quads == 0)
        return;
    // The strip v0 v1 v2 v3 is the triangles (v0, v1, v2) and (v2, v1, v3): the same split and
    // winding (culling sees it) as a quad drawn on its own.
    for (uint32_t q = uint32_t(indices.size() / 6); q < quads; ++q) {
        const uint32_t v = q * 4;
        indices.insert(indices.end(), {v, v + 1, v + 2, v + 2, v + 1, v + 3});
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, positions.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
    glDrawRangeElements(GL_TRIANGLES, 0, GLuint(quads * 4 - 1), GLsizei(quads * 6), GL_UNSIGNED_INT, indices.data());
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    positions.clear();
    texCoords.clear();
    quads = 0;
}

}  // namespace Kestra::Draw2D
