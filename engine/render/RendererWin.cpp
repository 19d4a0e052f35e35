// The OpenGL renderer over SDL's GL contexts.
#include "engine/render/RendererWin.h"

#include "engine/core/CameraOrtho.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/platform/Base.h"
#include "engine/platform/IGame.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/WindowShell.h"
#include "engine/render/DrawableNode.h"
#include "engine/render/GL.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace Kestra {

namespace {
// Process-wide GL state next to the renderer.
SDL_Window* glWindow = nullptr;
std::vector<GLContextHandle> spareContexts;
std::vector<GLContextHandle> busyContexts;
}  // namespace

RendererWin::RendererWin(SDL_Window* w, int width, int height, bool)
    : window(w), viewportWidth(width), viewportHeight(height)
{
    if (createContexts())
        setupGL();
}

RendererWin::~RendererWin()
{
    if (!mainContext)
        return;
    SDL_GL_MakeCurrent(window, nullptr);
    for (GLContextHandle c : spareContexts)
        SDL_GL_DeleteContext(c);
    for (GLContextHandle c : busyContexts)
        SDL_GL_DeleteContext(c);
    spareContexts.clear();
    busyContexts.clear();
    SDL_GL_DeleteContext(mainContext);
    mainContext = nullptr;
    glWindow = nullptr;
}

bool RendererWin::createContexts()
{
    if (!window)
        return false;
    mainContext = SDL_GL_CreateContext(window);
    if (!mainContext) {
        std::fprintf(stderr, "Could not create an OpenGL context: %s\n", SDL_GetError());
        return false;
    }
    glWindow = window;
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    if (GLContextHandle spare = SDL_GL_CreateContext(window))
        spareContexts.push_back(spare);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    // Creating the spare made it current.
    SDL_GL_MakeCurrent(window, mainContext);
    return true;
}

void RendererWin::setupGL()
{
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Some drivers cannot wait for the display (Xvfb never does): the frame pacer stands in.
    vsync = SDL_GL_SetSwapInterval(1) == 0 && SDL_GL_GetSwapInterval() == 1;
    glViewport(0, 0, viewportWidth, viewportHeight);
}

void RendererWin::clearDepth()
{
    glClearDepth(clearDepthValue);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void RendererWin::clearColour()
{
    glClear(GL_COLOR_BUFFER_BIT);
}

void RendererWin::clearStencil()
{
    glClearStencil(clearStencilValue);
    glClear(GL_STENCIL_BUFFER_BIT);
}

void RendererWin::clear()
{
    glClearColor(clearRed / 255.0f, clearGreen / 255.0f, clearBlue / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void RendererWin::setDisplayMode(int width, int height, bool fullscreen)
{
    viewportWidth = width;
    viewportHeight = height;
    // The screens are laid out for exactly this size: a full-screen mode of another size (the
    // closest the display offers) counts as a failed change.
    int realWidth = 0;
    int realHeight = 0;
    const bool applied = applyWindowMode(width, height, 32, fullscreen);
    SDL_GL_GetDrawableSize(window, &realWidth, &realHeight);
    if (!applied || realWidth != width || realHeight != height) {
        Platform::showErrorBox("Display Error", "Could no change display's resolution");
        // Keep the viewport on what the window really has.
        if (realWidth > 0 && realHeight > 0) {
            viewportWidth = realWidth;
            viewportHeight = realHeight;
        }
    }
    glViewport(0, 0, viewportWidth, viewportHeight);
    if (IGame* game = getBase()->gameObject) {
        Event event(0);
        game->onEvent(event);
    }
}

void RendererWin::drawObjects()
{
    glViewport(0, 0, viewportWidth, viewportHeight);
    if (!camera)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(camera->projectionMatrix());
    float world[16];
    float modelView[16];
    for (DrawableNode* object : objects) {
        worldMatrix(object->world, world);
        multiplyMatrices(camera->viewMatrix(), world, modelView);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(modelView);
        object->draw();
    }
}

void RendererWin::draw2DLayers()
{
    if (!camera2D)
        return;
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(camera2D->projectionMatrix());
    for (Graphics2D::Scene2D* scene : scenes2D)
        if (scene)
            scene->draw(*this);
}

void RendererWin::present()
{
    if (beforeSwap)
        beforeSwap();
    SDL_GL_SwapWindow(window);
    if (!vsync && pacing)
        pacer.wait();
}

void* GL::procAddress(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

bool makeGLContextCurrent(GLContextHandle context)
{
    if (!context)
        return SDL_GL_MakeCurrent(glWindow, nullptr) == 0;
    bool ok = SDL_GL_MakeCurrent(glWindow, context) == 0;
    for (int retry = 0; !ok && retry < 10; ++retry) {
        SDL_Delay(10);
        SDL_GL_MakeCurrent(glWindow, nullptr);
        ok = SDL_GL_MakeCurrent(glWindow, context) == 0;
    }
    glGetError();
    SDL_ClearError();
    return ok;
}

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
    if (std::find(spareContexts.begin(), spareContexts.end(), context) != spareContexts.end())
        return true;
    busyContexts.erase(std::remove(busyContexts.begin(), busyContexts.end(), context), busyContexts.end());
    spareContexts.push_back(context);
    return true;
}

}  // namespace Kestra
