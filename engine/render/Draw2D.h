// How the 2D components reach OpenGL: model matrices, vertex arrays, outlines, and the blended
// textured-quad state of text and tile maps.
#pragma once
#include "engine/render/Material.h"

namespace Kestra {
class ITexture;
}

namespace Kestra::Draw2D {

enum class Primitive { Lines, LineStrip, TriangleStrip, TriangleFan };

// Selects the model-view matrix and loads m (column-major).
void loadModelMatrix(const float m[16]);

// Draws count vertices of three floats each, with two texture coordinates each from texCoords
// when given. The vertex arrays are off again afterwards.
void drawArrays(Primitive primitive, const float* positions, int count, const float* texCoords = nullptr);

// The same for lines (Lines or LineStrip) of the given width; the line width is 1 again afterwards.
void drawLines(Primitive primitive, const float* positions, int count, float width);

// A white, untextured line strip through count vertices of three floats; texturing, the current
// colour and the vertex arrays are left as they were found.
void drawOutline(const float* positions, int count);

// The state of blended, textured, single-coloured quads while it lives: blending with (source
// alpha, one minus source alpha), face culling and the depth test off, 2D texturing on with the
// texture environment modulating. When it goes: the depth test on, blending and texturing off and
// the environment back to replace.
class BlendedTexturedQuads {
public:
    BlendedTexturedQuads();
    ~BlendedTexturedQuads();
    BlendedTexturedQuads(const BlendedTexturedQuads&) = delete;
    BlendedTexturedQuads& operator=(const BlendedTexturedQuads&) = delete;

    void setColour(ColourRGBA colour);
    // Binds the texture and gives it linear minifying and magnifying filters.
    void bind(ITexture& texture);
    // vertexCount vertices (four a quad) of three floats each, with two texture coordinates each.
    void draw(const float* positions, const float* texCoords, int vertexCount);
};

}  // namespace Kestra::Draw2D
