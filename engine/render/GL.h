// The OpenGL headers of the engine's drawing code (fixed-function OpenGL 1.x), and the one way to
// reach entry points newer than that.
#pragma once
#include <GL/gl.h>

namespace Kestra::GL {

// The driver's entry point of that name for the current context, or null when it has none.
void* procAddress(const char* name);

}  // namespace Kestra::GL
