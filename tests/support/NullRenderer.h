// A renderer without OpenGL for tests of the engine record, the main loop and the cameras: a frame
// of a given size (1024 x 768 unless told) that draws nothing.
#pragma once
#include "engine/render/Renderer.h"

class NullRenderer : public Kestra::Renderer {
public:
    explicit NullRenderer(float width = 1024, float height = 768) : frameWidth(width), frameHeight(height) {}
    float width() const override { return frameWidth; }
    float height() const override { return frameHeight; }
    void clearDepth() override {}
    void clearColour() override {}
    void clearStencil() override {}
    void clear() override {}
    void setDisplayMode(int, int, bool) override {}
    void drawObjects() override {}
    void draw2DLayers() override {}
    void present() override {}

private:
    float frameWidth;
    float frameHeight;
};
