// The engine's drawing interface: cameras, this frame's queue of 2D scenes, the object list, clear values.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/render/Appearance.h"
#include "engine/render/FrameSignature.h"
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
    // Mixes into the signature everything that decides what draw would put on the screen now;
    // false when the layer cannot vouch for that, and its frame is then drawn.
    virtual bool addToSignature(FrameSignature& signature) const
    {
        (void)signature;
        return false;
    }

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
    // scenes, the object list and the buffer swap. With still frames skipped, a frame whose
    // signature matches the frame drawn before is neither drawn nor swapped: the queue is emptied
    // and the loop keeps its pace all the same (skipPresent).
    void endFrame();

    // Still frames. A frame is drawn when anything it would draw differs from the last drawn one
    // (the queued layers' signatures, the 2D camera, the size, the window's contents lost), when
    // any layer cannot vouch for its content or the object path has objects, and a second time
    // after each such change, so both buffers of the window hold the picture before the loop stops
    // drawing. On unless switched off.
    bool skipStillFrames = true;
    // Draws the next frame (and the one after) whatever the signatures say.
    void redrawNextFrame() { redrawRequested = true; }
    uint64_t framesDrawn() const { return framesDrawn_; }
    uint64_t framesSkipped() const { return framesSkipped_; }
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

protected:
    // Mixes in what the renderer itself adds to a frame (clears asked for during it); false when
    // it cannot tell.
    virtual bool addOwnSignature(FrameSignature& signature) const
    {
        (void)signature;
        return true;
    }
    // Changes whenever the window's contents were lost or its size changed.
    virtual uint64_t displayRevision() const { return 0; }
    // Runs when the frame is drawn, before its layers: what the frame asked for before them.
    virtual void beginDrawing() {}
    // Instead of drawing and presenting a still frame: forget what it asked for, keep the pace.
    virtual void skipPresent() {}

private:
    // True when this frame may be skipped; records its signature otherwise.
    bool frameIsStill();

    bool redrawRequested = false;
    bool haveLastSignature = false;
    uint64_t lastSignature = 0;
    // How many frames in a row were drawn with the last signature.
    int drawnAlike = 0;
    uint64_t framesDrawn_ = 0;
    uint64_t framesSkipped_ = 0;
};

}  // namespace Kestra
