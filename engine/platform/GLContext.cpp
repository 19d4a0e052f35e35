// OpenGL contexts through SDL.
#include "engine/platform/GLContext.h"

#include "engine/platform/Presentation.h"
#include "engine/platform/WindowShell.h"

#include <SDL.h>

namespace Kestra::Platform {

GLContextHandle createGLContext(SDL_Window* window, bool share)
{
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, share ? 1 : 0);
    GLContextHandle context = SDL_GL_CreateContext(window);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    return context;
}

void deleteGLContext(GLContextHandle context)
{
    SDL_GL_DeleteContext(context);
}

bool makeGLContextCurrent(SDL_Window* window, GLContextHandle context)
{
    return SDL_GL_MakeCurrent(window, context) == 0;
}

bool setSwapInterval(int interval)
{
    return SDL_GL_SetSwapInterval(interval) == 0 && SDL_GL_GetSwapInterval() == interval;
}

void swapGLWindow(SDL_Window* window)
{
    holdBeforeSwap();
    // Before the swap, not after: an event the window system makes once the frame is on the screen
    // is never taken for one made before it, however long this process waits to be run again.
    readInputMadeBeforeSwap();
    SDL_GL_SwapWindow(window);
}

void drawableSize(SDL_Window* window, int& width, int& height)
{
    SDL_GL_GetDrawableSize(window, &width, &height);
}

void* glProcAddress(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

const char* lastError()
{
    return SDL_GetError();
}

void clearError()
{
    SDL_ClearError();
}

void delay(int milliseconds)
{
    SDL_Delay(static_cast<Uint32>(milliseconds));
}

}  // namespace Kestra::Platform
