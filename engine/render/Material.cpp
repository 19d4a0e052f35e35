// The fixed-function state of a material.
#include "engine/render/Material.h"

#include "engine/render/GL.h"
#include <cstddef>

namespace Kestra {

// Turns the plain fields of a Material into fixed-function state of the current OpenGL context.
// The tables translate enum values into GL constants, and inTable guards each lookup. Since
// unapply does nothing, the state stays set until something else changes it.
KESTRA_DEFINE_TYPE(IMaterial, IObject)
KESTRA_DEFINE_TYPE(Material, IMaterial)

namespace {

// In the order of Material::BlendMode, AlphaFunc and CullMode (from CullFront).
const GLenum blendFactors[][2] = {
    {GL_ONE, GL_ZERO},
    {GL_SRC_ALPHA, GL_ONE},
    {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {GL_DST_COLOR, GL_ZERO},
    {GL_DST_COLOR, GL_SRC_COLOR},
};

const GLenum alphaFunctions[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

const GLenum cullFaces[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};

// N is deduced from the array, so a row added to a table widens the accepted range by itself.
template <std::size_t N, class T>
bool inTable(const T (&)[N], int32_t value)
{
    return value >= 0 && static_cast<std::size_t>(value) < N;
}

void setMaterialColour(GLenum which, const ColourRGBA& c)
{
    // The bytes go in as integers: GL maps them to almost nothing, which lighting (never on)
    // would show.
    const GLint values[4] = {c.r, c.g, c.b, c.a};
    glMaterialiv(GL_FRONT_AND_BACK, which, values);
}

}  // namespace

void Material::apply()
{
    // Both branches are spelled out here and below because a switch left on by the previous
    // material would otherwise carry over.
    if (blending) {
        if (inTable(blendFactors, blendMode))
            glBlendFunc(blendFactors[blendMode][0], blendFactors[blendMode][1]);
        // Enabled even when the mode is outside the table; the blend factors set earlier then
        // apply.
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }

    if (depthTest)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);

    if (alphaTest) {
        // GL takes the reference as a fraction: an alphaRef of 128 becomes about 0.502.
        if (inTable(alphaFunctions, alphaFunc))
            glAlphaFunc(alphaFunctions[alphaFunc], alphaRef / 255.0f);
        glEnable(GL_ALPHA_TEST);
    } else {
        glDisable(GL_ALPHA_TEST);
    }

    if (frontFace == FrontClockwise)
        glFrontFace(GL_CW);
    else if (frontFace == FrontCounterClockwise)
        glFrontFace(GL_CCW);

    if (cullMode == CullNone) {
        glDisable(GL_CULL_FACE);
    } else {
        // CullNone has no table entry, so the index is shifted by one: CullBack, 2, reads entry 1,
        // GL_BACK.
        if (inTable(cullFaces, cullMode - CullFront))
            glCullFace(cullFaces[cullMode - CullFront]);
        glEnable(GL_CULL_FACE);
    }

    glShadeModel(smoothShading ? GL_SMOOTH : GL_FLAT);

    setMaterialColour(GL_EMISSION, emissive);
    setMaterialColour(GL_AMBIENT, ambient);
    setMaterialColour(GL_DIFFUSE, diffuse);
    setMaterialColour(GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);

    glColor4ub(colour.r, colour.g, colour.b, colour.a);
}

}  // namespace Kestra
