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

    // 0 one/zero, 1 additive, 2 alpha blending, 3 and 4 multiplying by the destination colour.
    int32_t blendMode = 2;
    // 0 none, 1 front faces, 2 back faces, 3 both.
    int32_t cullMode = 0;
    // 0 clockwise, 1 counter-clockwise.
    int32_t frontFace = 1;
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
    // 0 never, 1 less, 2 equal, 3 less or equal, 4 greater, 5 not equal, 6 greater or equal, 7 always.
    int32_t alphaFunc = 7;
    uint8_t alphaRef = 0;
};

}  // namespace Kestra
