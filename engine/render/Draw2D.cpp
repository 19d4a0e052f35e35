// The OpenGL side of 2D drawing.
#include "engine/render/Draw2D.h"

#include "engine/render/GL.h"
#include "engine/render/ITexture.h"

namespace Kestra::Draw2D {

namespace {

// Issues fixed-function OpenGL draws from client-side vertex arrays. The free drawing functions
// each switch on the arrays they need and clean up after themselves. BlendedTexturedQuads instead
// keeps its state from construction to destruction, and its draw enables nothing itself, so a
// drawArrays call in between would leave it without a vertex array.
GLenum glPrimitive(Primitive primitive)
{
    switch (primitive) {
    case Primitive::Lines:
        return GL_LINES;
    case Primitive::LineStrip:
        return GL_LINE_STRIP;
    case Primitive::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case Primitive::TriangleFan:
        break;
    }
    return GL_TRIANGLE_FAN;
}

}  // namespace

void loadModelMatrix(const float m[16])
{
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m);
}

void drawArrays(Primitive primitive, const float* positions, int count, const float* texCoords)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    // Stride 0 means tightly packed: four vertices take 12 floats, which must stay valid until
    // glDrawArrays reads them.
    glVertexPointer(3, GL_FLOAT, 0, positions);
    if (texCoords) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    }
    glDrawArrays(glPrimitive(primitive), 0, count);
    if (texCoords)
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void drawLines(Primitive primitive, const float* positions, int count, float width)
{
    glLineWidth(width);
    drawArrays(primitive, positions, count);
    glLineWidth(1.0f);
}

void drawOutline(const float* positions, int count)
{
    // Server and client state have separate stacks, so the array switches and pointers need a push
    // of their own.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // An enabled colour array would override the white set above.
    glDisableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glDrawArrays(GL_LINE_STRIP, 0, count);
    glPopClientAttrib();
    glPopAttrib();
}

BlendedTexturedQuads::BlendedTexturedQuads()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

BlendedTexturedQuads::~BlendedTexturedQuads()
{
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Fixed values, not those the constructor found.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

void BlendedTexturedQuads::setColour(ColourRGBA colour)
{
    glColor4ub(colour.r, colour.g, colour.b, colour.a);
}

void BlendedTexturedQuads::bind(ITexture& texture)
{
    texture.bind(0);
    // Sampling goes to the bound texture, hence the bind first. BitmapTextureData skips modes of
    // 0, so its wrapping stays unchanged.
    texture.setSampling({0, 0, GL_LINEAR, GL_LINEAR});
}

void BlendedTexturedQuads::draw(const float* positions, const float* texCoords, int vertexCount)
{
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    // Vertices are taken in fours and leftovers ignored: 10 give two quads.
    glDrawArrays(GL_QUADS, 0, vertexCount);
}

}  // namespace Kestra::Draw2D
