// The OpenGL renderer on the game window: contexts, display mode, clearing and buffer swaps.
#pragma once
#include "engine/platform/FramePacer.h"
#include "engine/platform/GLContext.h"
#include "engine/platform/WindowShell.h"
#include "engine/render/Renderer.h"

#include <functional>
#include <vector>

struct SDL_Window;

namespace Kestra {

using Platform::GLContextHandle;

class RendererWin : public Renderer {
public:
    // Creates the main context and one shared spare context on the window, then sets up GL.
    RendererWin(SDL_Window* window, int width, int height, bool fullscreen);
    ~RendererWin() override;

    // False when the OpenGL context could not be made.
    bool valid() const { return mainContext != nullptr; }
    // True when buffer swaps wait for the display (swap interval 1 took effect).
    bool swapsPaced() const { return vsync; }
    // Without vsync, present holds the loop to 60 frames a second; off, it swaps at once.
    void setFramePacing(bool on) { pacing = on; }

    // Runs in present just before the swap, while the back buffer holds the finished frame.
    std::function<void()> beforeSwap;

    float width() const override { return static_cast<float>(viewportWidth); }
    float height() const override { return static_cast<float>(viewportHeight); }
    void clearDepth() override;
    void clearColour() override;
    void clearStencil() override;
    void clear() override;
    // The picture at that size, in a window of that size or full screen at the desktop's own size
    // with the picture scaled to fit, centred. Full screen the window system refuses is reported
    // in a box ("Could no change display's resolution") and leaves a window of that size; the game
    // is told of the change.
    void setDisplayMode(int width, int height, bool fullscreen) override;
    void drawObjects() override;
    void draw2DLayers() override;
    void present() override;

protected:
    bool addOwnSignature(FrameSignature& signature) const override;
    uint64_t displayRevision() const override;
    void beginDrawing() override;
    void skipPresent() override;
    size_t drawLayersFrom(size_t first, size_t keepAt) override;
    bool drawKeptLayers() override;

private:
    // A clear asked for while a frame is being made, done when the frame is drawn (before its
    // layers, as it was asked for before them) and dropped when the frame is skipped.
    struct PendingClear {
        enum Kind : uint8_t { All, Colour, Depth, Stencil } kind;
        uint8_t red, green, blue;
        float depth;
        int32_t stencil;
    };
    // Within the picture (scissored where bars stand beside it).
    void clearNow(const PendingClear& request);
    void clearBuffers(const PendingClear& request);
    // The viewport on the picture's place in the window; that place.
    PictureOnWindow placeViewport() const;
    // The bars beside a scaled picture, black; nothing where the picture fills the window.
    void clearBars() const;
    // Done at once outside a frame; queued within one.
    void requestClear(PendingClear::Kind kind);

    bool createContexts();
    void setupGL();
    // Copies the back buffer as it stands into the kept picture's texture (made, or made again at
    // the viewport's size, first); false when the driver cannot hold a texture that large.
    bool keepPicture();

    SDL_Window* window;
    GLContextHandle mainContext = nullptr;
    int viewportWidth;
    int viewportHeight;
    bool vsync = false;
    bool pacing = true;
    Platform::FramePacer pacer;
    std::vector<PendingClear> pendingClears;
    // The kept picture: a texture of the picture's size on the window rounded up to powers of two,
    // the picture in its lower left corner.
    unsigned keptTexture = 0;
    int keptTextureWidth = 0;
    int keptTextureHeight = 0;
    int keptWidth = 0;
    int keptHeight = 0;
};

// The shared-context pool: a worker thread borrows a context that shares the main one's textures.
bool makeGLContextCurrent(GLContextHandle context);
GLContextHandle acquireSharedGLContext();
bool releaseSharedGLContext(GLContextHandle context);

}  // namespace Kestra
