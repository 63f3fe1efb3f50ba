// The player's graphics on the legacy OpenGL device: the device choice of the
// player's graphics services creates renderer 0 with CreateGLGfxDevice (and
// renderers 8, 11 and 17 with the GL core device, CreateGLESGfxDevice), run
// directly, behind the recording client or behind the client's render thread
// as the options say. Batch mode makes the GL contexts off screen (EGL, no
// display); the player's shutdown destroys the main and master contexts. Where
// no GL context can be had, the services keep their do-nothing device.
#pragma once

// Installs the GL device as the device choice's creator of renderer 0 (and of
// the GL core renderers): before the graphics options are read.
void InstallGLPlayerDevice();
