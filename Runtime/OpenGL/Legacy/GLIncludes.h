// The GL headers of the OpenGL devices: GLEW first (it must precede gl.h).
// Include from .cpp files and OpenGL-internal headers only.
#pragma once

#include <GL/glew.h>
