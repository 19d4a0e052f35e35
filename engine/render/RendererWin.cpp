// The OpenGL renderer over the platform's GL contexts.
#include "engine/render/RendererWin.h"

#include "engine/base/Base.h"
#include "engine/base/IGame.h"
#include "engine/core/CameraOrtho.h"
#include "engine/platform/GLContext.h"
#include "engine/platform/LogSink.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/Presentation.h"
#include "engine/platform/WindowShell.h"
#include "engine/render/DrawableNode.h"
#include "engine/render/GL.h"

#include <algorithm>
#include <vector>

namespace Kestra {

namespace {
// Process-wide GL state next to the renderer.
SDL_Window* glWindow = nullptr;
std::vector<GLContextHandle> spareContexts;
// Contexts handed out by acquireSharedGLContext, remembered so the destructor can delete those not
// yet given back.
std::vector<GLContextHandle> busyContexts;
}  // namespace

RendererWin::RendererWin(SDL_Window* w, int width, int height, bool)
    : window(w), viewportWidth(width), viewportHeight(height)
{
    windowState().pictureWidth = width;
    windowState().pictureHeight = height;
    if (createContexts())
        setupGL();
}

RendererWin::~RendererWin()
{
    // Without a main context nothing else was created, so there is nothing to free.
    if (!mainContext)
        return;
    // Deleting a texture needs a current context, so this comes before the context is let go.
    if (keptTexture)
        glDeleteTextures(1, &keptTexture);
    Platform::makeGLContextCurrent(window, nullptr);
    for (GLContextHandle c : spareContexts)
        Platform::deleteGLContext(c);
    for (GLContextHandle c : busyContexts)
        Platform::deleteGLContext(c);
    spareContexts.clear();
    busyContexts.clear();
    Platform::deleteGLContext(mainContext);
    mainContext = nullptr;
    glWindow = nullptr;
}

bool RendererWin::createContexts()
{
    if (!window)
        return false;
    mainContext = Platform::createGLContext(window, false);
    if (!mainContext) {
        Platform::logf(Platform::LogStream::Error, "Could not create an OpenGL context: %s\n", Platform::lastError());
        return false;
    }
    // The free functions at the end of the file have no renderer at hand and take the window from
    // here.
    glWindow = window;
    // The spare is optional: without one the renderer still works, and acquireSharedGLContext
    // returns null.
    if (GLContextHandle spare = Platform::createGLContext(window, true))
        spareContexts.push_back(spare);
    // Creating the spare made it current.
    Platform::makeGLContextCurrent(window, mainContext);
    return true;
}

void RendererWin::setupGL()
{
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    // Pixel rows are read as tightly packed. Under GL's default alignment of 4, a 9-byte row of
    // three RGB pixels would be read as 12 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Some drivers cannot wait for the display (Xvfb never does): the frame pacer stands in.
    vsync = Platform::setSwapInterval(1);
    placeViewport();
}

PictureOnWindow RendererWin::placeViewport() const
{
    const PictureOnWindow picture = pictureOnWindow();
    glViewport(picture.x, picture.rowFromBottom(), picture.width, picture.height);
    return picture;
}

// Blacks out the whole window, picture area included, so it has to run before the frame's own
// clears and drawing.
void RendererWin::clearBars() const
{
    const PictureOnWindow picture = pictureOnWindow();
    if (picture.fillsWindow())
        return;
    // The clear colour is GL state that later clears may rely on, so it is read first and put back
    // after the black clear.
    GLfloat colour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
}

// During a frame the clear is only queued, with the values of this moment: a frame that turns out
// still then leaves the window untouched, and later changes to the clear values do not reach this
// request.
void RendererWin::requestClear(PendingClear::Kind kind)
{
    const PendingClear request{kind, clearRed, clearGreen, clearBlue, clearDepthValue, clearStencilValue};
    if (inFrame)
        pendingClears.push_back(request);
    else
        clearNow(request);
}

void RendererWin::clearNow(const PendingClear& request)
{
    // A clear reaches the picture only, not the bars beside it.
    const PictureOnWindow picture = placeViewport();
    // glClear ignores the viewport; only the scissor box keeps it off the bars. A picture that
    // fills the window needs no box.
    const bool scissored = !picture.fillsWindow();
    if (scissored) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(picture.x, picture.rowFromBottom(), picture.width, picture.height);
    }
    clearBuffers(request);
    if (scissored)
        glDisable(GL_SCISSOR_TEST);
}

void RendererWin::clearBuffers(const PendingClear& request)
{
    switch (request.kind) {
    case PendingClear::All:
        glClearColor(request.red / 255.0f, request.green / 255.0f, request.blue / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        break;
    case PendingClear::Colour:
        glClear(GL_COLOR_BUFFER_BIT);
        break;
    case PendingClear::Depth:
        glClearDepth(request.depth);
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
    case PendingClear::Stencil:
        glClearStencil(request.stencil);
        glClear(GL_STENCIL_BUFFER_BIT);
        break;
    }
}

void RendererWin::clearDepth()
{
    requestClear(PendingClear::Depth);
}

void RendererWin::clearColour()
{
    requestClear(PendingClear::Colour);
}

void RendererWin::clearStencil()
{
    requestClear(PendingClear::Stencil);
}

void RendererWin::clear()
{
    requestClear(PendingClear::All);
}

bool RendererWin::addOwnSignature(FrameSignature& signature) const
{
    // The fields go in one by one because add rejects class types. Runs while the clears are still
    // queued: beginDrawing and skipPresent empty the list only after the frame was judged.
    signature.add(pendingClears.size());
    for (const PendingClear& c : pendingClears) {
        signature.add(c.kind);
        signature.add(uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16);
        signature.add(c.depth);
        signature.add(c.stencil);
    }
    return true;
}

uint64_t RendererWin::displayRevision() const
{
    return windowState().contentsLost;
}

void RendererWin::beginDrawing()
{
    clearBars();
    // clearNow sets the viewport as well, but a frame without queued clears would not get there.
    placeViewport();
    for (const PendingClear& c : pendingClears)
        clearNow(c);
    pendingClears.clear();
}

void RendererWin::skipPresent()
{
    // The clears of a skipped frame are dropped, or they would be carried into the next one.
    pendingClears.clear();
    // Without a swap nothing waits for the display: the pacer keeps the frame rate.
    if (pacing)
        pacer.wait();
}

void RendererWin::setDisplayMode(int width, int height, bool fullscreen)
{
    // The picture is laid out and drawn at this size whatever the window's: a full-screen window
    // has the desktop's own size and shows it scaled.
    viewportWidth = width;
    viewportHeight = height;
    windowState().pictureWidth = width;
    windowState().pictureHeight = height;
    if (!applyWindowMode(width, height, 32, fullscreen)) {
        // A window system that refuses full screen leaves the game in a window of the size its
        // screens are laid out for.
        if (fullscreen)
            applyWindowMode(width, height, 32, false);
        Platform::showErrorBox("Display Error", "Could no change display's resolution");
    }
    placeViewport();
    // The new size alone may not show in both window buffers, so the next frame is drawn whatever
    // its signature.
    redrawNextFrame();
    // The game is told last, once the stored size and the viewport match the new mode.
    if (IGame* game = getBase()->gameObject) {
        Event event(EventDisplayChanged);
        game->onEvent(event);
    }
}

void RendererWin::drawObjects()
{
    placeViewport();
    if (!camera)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(camera->projectionMatrix());
    float world[16];
    float modelView[16];
    for (DrawableNode* object : objects) {
        worldMatrix(object->world, world);
        // View x world: a vertex goes through the node's world transform first, then into camera
        // space.
        multiplyMatrices(camera->viewMatrix(), world, modelView);
        // Selected anew for each object, since a node's draw may leave another matrix mode behind.
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(modelView);
        object->draw();
    }
}

void RendererWin::draw2DLayers()
{
    drawLayersFrom(0, 0);
}

size_t RendererWin::drawLayersFrom(size_t first, size_t keepAt)
{
    if (!camera2D)
        return 0;
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(camera2D->projectionMatrix());
    size_t kept = 0;
    for (size_t i = first; i < scenes2D.size(); ++i) {
        // The copy is taken just before layer keepAt is drawn. With first 0 and keepAt 3, layers 0
        // to 2 are on the picture, then it is copied, then layer 3 goes on top. A keepAt of 0
        // never passes the test, so nothing is kept.
        if (i == keepAt && i > first)
            kept = keepPicture() ? keepAt : 0;
        if (ILayer2D* layer = scenes2D[i])
            layer->draw(*this);
    }
    return kept;
}

namespace {
// Rounds up by doubling: 1280 gives 2048, 1024 stays 1024. Zero and negative values give 1, which
// is why keepPicture tests the picture's own size too.
int powerOfTwoAtLeast(int value)
{
    int p = 1;
    while (p < value)
        p *= 2;
    return p;
}
}  // namespace

// Copies the layers drawn so far from the framebuffer into keptTexture, for drawKeptLayers to lay
// down in later frames. On false, drawLayersFrom reports 0 kept layers.
bool RendererWin::keepPicture()
{
    // The picture as the window shows it, scaled or not.
    const PictureOnWindow picture = pictureOnWindow();
    const int textureWidth = powerOfTwoAtLeast(picture.width);
    const int textureHeight = powerOfTwoAtLeast(picture.height);
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (picture.width <= 0 || picture.height <= 0 || textureWidth > largest || textureHeight > largest)
        return false;
    // Errors left by earlier calls are not this copy's (GL keeps at most one of each kind).
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    // The layers still to be drawn may count on the texture bound now, so the binding is saved
    // around the copy.
    glPushAttrib(GL_TEXTURE_BIT);
    // Storage is made anew only when the rounded size changes; otherwise the copy overwrites the
    // existing texels.
    if (!keptTexture || textureWidth != keptTextureWidth || textureHeight != keptTextureHeight) {
        if (!keptTexture)
            glGenTextures(1, &keptTexture);
        glBindTexture(GL_TEXTURE_2D, keptTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        keptTextureWidth = textureWidth;
        keptTextureHeight = textureHeight;
    } else {
        glBindTexture(GL_TEXTURE_2D, keptTexture);
    }
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture.x, picture.rowFromBottom(), picture.width, picture.height);
    glPopAttrib();
    const bool copied = glGetError() == GL_NO_ERROR;
    // A failed copy records size 0, which matches no picture with an area, so drawKeptLayers
    // refuses the texture.
    keptWidth = copied ? picture.width : 0;
    keptHeight = copied ? picture.height : 0;
    return copied;
}

bool RendererWin::drawKeptLayers()
{
    // A picture whose size on the window changed since the copy cannot be reused. Returning before
    // beginDrawing leaves the clears queued, and endFrame then calls beginDrawing itself and draws
    // from layer 0.
    const PictureOnWindow picture = pictureOnWindow();
    if (!keptTexture || keptWidth != picture.width || keptHeight != picture.height)
        return false;
    // The frame's clears are made before the picture is laid over them: its colour is the picture's
    // then, and the layers drawn over it test depth against a cleared buffer rather than whatever
    // the last swap left there (which a driver need not keep).
    beginDrawing();
    // Saves the switches, texture state, current colour and colour mask changed below. Matrices
    // are not attributes, so they are pushed on their own stacks.
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, keptTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one pixel of the picture, with the origin at the bottom left as in the copy, so
    // texels land on the pixels they came from.
    glOrtho(0.0, picture.width, 0.0, picture.height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Only part of the texture holds the picture: 1280 x 720 in 2048 x 1024 gives s = 0.625 and t
    // = 0.703125.
    const float s = float(picture.width) / float(keptTextureWidth);
    const float t = float(picture.height) / float(keptTextureHeight);
    const float w = float(picture.width);
    const float h = float(picture.height);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(s, 0.0f);
    glVertex2f(w, 0.0f);
    glTexCoord2f(s, t);
    glVertex2f(w, h);
    glTexCoord2f(0.0f, t);
    glVertex2f(0.0f, h);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
    return true;
}

void RendererWin::present()
{
    if (beforeSwap)
        beforeSwap();
    // The input made before a frame that first shows something new is read right before its swap:
    // the drawing is done first, so that the swap only puts the picture on the screen.
    if (Platform::frameShowsSomethingNewNow())
        glFinish();
    Platform::swapGLWindow(window);
    // With vsync the swap interval sets the pace; waiting here too would slow the loop twice.
    if (!vsync && pacing)
        pacer.wait();
}

bool makeGLContextCurrent(GLContextHandle context)
{
    if (!context)
        return Platform::makeGLContextCurrent(glWindow, nullptr);
    bool ok = Platform::makeGLContextCurrent(glWindow, context);
    // Up to ten more tries, 10 ms apart, each letting go of the current context first; a call that
    // keeps failing thus blocks for at least 100 ms.
    for (int retry = 0; !ok && retry < 10; ++retry) {
        Platform::delay(10);
        Platform::makeGLContextCurrent(glWindow, nullptr);
        ok = Platform::makeGLContextCurrent(glWindow, context);
    }
    // Drops a pending GL error and the platform's error text, so that failed tries are not blamed
    // on a later call.
    glGetError();
    Platform::clearError();
    return ok;
}

// Moves a context from the spare list to the busy one; null when none is spare. The caller makes
// it current itself and hands it back through releaseSharedGLContext.
GLContextHandle acquireSharedGLContext()
{
    if (spareContexts.empty())
        return nullptr;
    GLContextHandle c = spareContexts.back();
    spareContexts.pop_back();
    busyContexts.push_back(c);
    return c;
}

bool releaseSharedGLContext(GLContextHandle context)
{
    // A context already spare is left as it is: listing it twice would let two callers acquire the
    // same one.
    if (std::find(spareContexts.begin(), spareContexts.end(), context) != spareContexts.end())
        return true;
    busyContexts.erase(std::remove(busyContexts.begin(), busyContexts.end(), context), busyContexts.end());
    spareContexts.push_back(context);
    return true;
}

}  // namespace Kestra
