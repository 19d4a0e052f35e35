// The engine's drawing interface: cameras, this frame's queue of 2D scenes, the object list, clear values.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/render/Appearance.h"
#include "engine/render/QuadBatch.h"

#include <cstdint>
#include <vector>

namespace Kestra {

class Camera;
class CameraOrtho;
class DrawableNode;
class Renderer;

// A layer of this frame's 2D drawing (a Graphics2D scene), drawn in the order it was queued.
class ILayer2D {
public:
    virtual void draw(Renderer& renderer) = 0;

protected:
    ~ILayer2D() = default;
};

// Reorders the object list before it is drawn.
class IObjectSorter {
public:
    virtual ~IObjectSorter() = default;
    virtual void sort(std::vector<DrawableNode*>& objects) = 0;
};

class Renderer {
public:
    Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    virtual ~Renderer() = default;

    virtual float width() const = 0;
    virtual float height() const = 0;
    // width / height.
    virtual float aspect() const;
    // Fits a 2D camera to this renderer's aspect; called again whenever the display changes.
    void fitCamera(CameraOrtho& camera) const;
    virtual void clearDepth() = 0;
    virtual void clearColour() = 0;
    virtual void clearStencil() = 0;
    virtual void clear() = 0;
    virtual void setDisplayMode(int width, int height, bool fullscreen) = 0;
    virtual void drawObjects() = 0;
    virtual void draw2DLayers() = 0;
    virtual void beginFrame() {}
    virtual void afterPresent() {}
    virtual void present() = 0;

    // Called by the main loop after the game's render and the message box's update: the queued 2D
    // scenes, the object list and the buffer swap.
    void endFrame();
    // Draws the object list (sorted first when a sorter is set), swaps buffers, empties the list.
    void flushObjects();

    // Nothing gives these three flags, the pointer and the integer below a meaning yet.
    bool flags[3] = {false, false, false};
    // The camera of the object path and that of the 2D layers; neither is owned.
    Camera* camera = nullptr;
    CameraOrtho* camera2D = nullptr;
    void* reserved = nullptr;
    IObjectSorter* sorter = nullptr;
    std::vector<DrawableNode*> objects;
    std::vector<ILayer2D*> scenes2D;
    // The appearance applied at the moment: a layer's shared one, or a shape's while it draws.
    CountedRef<Appearance> currentAppearance;
    uint8_t clearRed = 0;
    uint8_t clearGreen = 0;
    uint8_t clearBlue = 0;
    uint8_t clearAlpha = 255;
    float clearDepthValue = 1.0f;
    int32_t clearStencilValue = 0;
    int32_t reservedValue = 0;
    // True between the main loop's beginFrame and the end of endFrame.
    bool inFrame = false;
    // Where a 2D layer gathers its runs of sprites of one state into one draw (Scene2D::draw).
    Draw2D::QuadBatch spriteBatch;
};

}  // namespace Kestra
