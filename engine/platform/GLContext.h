// OpenGL contexts on the game window: made, shared, made current, swapped; SDL behind it.
#pragma once

struct SDL_Window;

namespace Kestra::Platform {

using GLContextHandle = void*;

// A new context on the window, current afterwards; with share, it shares the current context's
// textures. Null on failure (lastError says why).
GLContextHandle createGLContext(SDL_Window* window, bool share);
void deleteGLContext(GLContextHandle context);
// Makes the context current on the window; null makes none current.
bool makeGLContextCurrent(SDL_Window* window, GLContextHandle context);
// True when the swap interval took effect (buffer swaps wait for the display).
bool setSwapInterval(int interval);
// Shows the frame drawn; what the window system made before it shows is read right before (the
// window shell's readInputMadeBeforeSwap). A test build may hold the swap (Platform::setSwapHold).
void swapGLWindow(SDL_Window* window);
// The size in pixels that GL draws into.
void drawableSize(SDL_Window* window, int& width, int& height);
// An OpenGL entry point by name, or null.
void* glProcAddress(const char* name);
// The last failure's text, and forgetting it.
const char* lastError();
void clearError();
void delay(int milliseconds);

}  // namespace Kestra::Platform
