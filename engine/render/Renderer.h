// The engine's drawing interface: cameras, this frame's queue of 2D scenes, the object list, clear values.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/render/Appearance.h"
#include "engine/render/FrameSignature.h"
#include "engine/render/QuadBatch.h"

#include <cstddef>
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
    // and the loop keeps its pace all the same (skipPresent). Either way the frame then counts as
    // presented (Platform::framePresented).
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

    // Kept layers. With still frames skipped, the bottom layers a drawn frame shares with the frame
    // drawn before it (the clears and every layer up to the first that changed) are kept as a
    // picture once, and later frames whose bottom layers still match draw that picture in their
    // place and only the layers above it: a highlight pulsing on a menu over a still map draws the
    // menu, not the map. On unless switched off; the pictures drawn are the same either way.
    bool keepUnchangedLayers = true;
    // Layers drawn from the kept picture instead of from their items, all frames together.
    uint64_t layersFromKept() const { return layersFromKept_; }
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
    // Draws the queued 2D layers from `first` on (those below come from the kept picture); when
    // `keepAt` is above `first`, keeps the picture as it stands once the layers below `keepAt` are
    // drawn. How many layers the kept picture now holds for this frame: `keepAt`, or 0 when it was
    // not kept. Without keeping, every layer is drawn and nothing is kept.
    virtual size_t drawLayersFrom(size_t first, size_t keepAt)
    {
        (void)first;
        (void)keepAt;
        draw2DLayers();
        return 0;
    }
    // In place of beginDrawing and the layers the kept picture holds: draws that picture over the
    // whole frame (it holds the frame's clears); false when there is none to draw.
    virtual bool drawKeptLayers() { return false; }
    // Instead of drawing and presenting a still frame: forget what it asked for, keep the pace.
    virtual void skipPresent() {}

private:
    // True when this frame may be skipped; records its signature otherwise, and the signature of
    // each run of its bottom layers.
    bool frameIsStill();
    // Which bottom layers this frame takes from the kept picture (first), and how many it keeps.
    struct LayerPlan {
        size_t first = 0;
        size_t keepAt = 0;
    };
    LayerPlan planLayers(bool forced);

    bool redrawRequested = false;
    bool haveLastSignature = false;
    uint64_t lastSignature = 0;
    // How many frames in a row were drawn with the last signature.
    int drawnAlike = 0;
    uint64_t framesDrawn_ = 0;
    uint64_t framesSkipped_ = 0;
    // prefixes_[i]: the signature of the frame's own part and its first i layers (empty when the
    // frame is unsure); lastPrefixes_ the same for the last frame drawn.
    std::vector<uint64_t> prefixes_;
    std::vector<uint64_t> lastPrefixes_;
    bool forcedFrame_ = false;
    // How many bottom layers the kept picture holds (0: none) and their signature.
    size_t keptLayers_ = 0;
    uint64_t keptPrefix_ = 0;
    uint64_t layersFromKept_ = 0;
};

}  // namespace Kestra
