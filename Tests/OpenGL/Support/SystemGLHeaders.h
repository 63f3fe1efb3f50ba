// The system GL headers, as the tests' oracle for GL enum values and entry-point
// signatures. The GL core device's own headers never include them.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <GLES3/gl32.h>
