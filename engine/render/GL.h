// The OpenGL declarations the renderer draws with (fixed-function, compatibility profile).
#pragma once
#include <GL/gl.h>
