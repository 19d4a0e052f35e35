// A renderer without OpenGL for tests of the engine record and the main loop: a 1024 x 768 frame
// that draws nothing.
#pragma once
#include "engine/render/Renderer.h"

class NullRenderer : public Kestra::Renderer {
public:
    float width() const override { return 1024; }
    float height() const override { return 768; }
    void clearDepth() override {}
    void clearColour() override {}
    void clearStencil() override {}
    void clear() override {}
    void setDisplayMode(int, int, bool) override {}
    void drawObjects() override {}
    void draw2DLayers() override {}
    void present() override {}
};
