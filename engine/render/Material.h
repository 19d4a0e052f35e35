// Materials: the fixed-function render state set around a draw (blending, depth and alpha tests,
// culling, shading, material colours and the vertex colour).
#pragma once
#include "engine/core/IObject.h"

#include <cstdint>

namespace Kestra {

// Both material kinds: state applied before a draw and taken back after it.
class IMaterial : public IObject {
    KESTRA_DECLARE_TYPE()

public:
    virtual void apply() = 0;
    virtual void unapply() = 0;
};

struct ColourRGBA {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};

class Material : public IMaterial {
    KESTRA_DECLARE_TYPE()

public:
    // Sets, in order: blending, depth test, alpha test, front face, culling, shading model,
    // material colours with shininess, and the current colour. Values outside a setting's table
    // leave that piece of GL state as it was.
    void apply() override;
    void unapply() override {}

    // Values outside these tables leave their piece of GL state as it was.
    enum BlendMode : int32_t {
        BlendReplace = 0,         // one, zero
        BlendAdditive = 1,        // source alpha, one
        BlendAlpha = 2,           // source alpha, one minus source alpha
        BlendMultiply = 3,        // destination colour, zero
        BlendMultiplyDouble = 4,  // destination colour, source colour
    };
    enum CullMode : int32_t { CullNone = 0, CullFront = 1, CullBack = 2, CullBoth = 3 };
    enum FrontFace : int32_t { FrontClockwise = 0, FrontCounterClockwise = 1 };
    enum AlphaFunc : int32_t {
        AlphaNever = 0,
        AlphaLess = 1,
        AlphaEqual = 2,
        AlphaLessEqual = 3,
        AlphaGreater = 4,
        AlphaNotEqual = 5,
        AlphaGreaterEqual = 6,
        AlphaAlways = 7,
    };

    int32_t blendMode = BlendAlpha;
    int32_t cullMode = CullNone;
    int32_t frontFace = FrontCounterClockwise;
    ColourRGBA ambient{51, 51, 51, 255};
    ColourRGBA specular{0, 0, 0, 255};
    ColourRGBA diffuse{204, 204, 204, 255};
    ColourRGBA emissive{0, 0, 0, 255};
    // The vertex colour every draw under this material starts with.
    ColourRGBA colour{0, 0, 0, 255};
    float shininess = 0.0f;
    int32_t smoothShading = 1;
    bool depthTest = true;
    bool alphaTest = false;
    bool blending = false;
    int32_t alphaFunc = AlphaAlways;
    uint8_t alphaRef = 0;
};

}  // namespace Kestra
