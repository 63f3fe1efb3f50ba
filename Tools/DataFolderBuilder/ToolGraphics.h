// The GL core device the drawing tools render on, made off screen the way the
// batch-mode player makes it: SDL's video, the display manager, the screen
// manager switched to batch mode, the GL player device asked for GL core only
// and called from the main thread, then the render buffer manager.
#pragma once

// False, with failureMessage and a line end on the error stream, when no GL
// core device could be made.
bool StartOffscreenGLCoreForTools(const char* failureMessage);
