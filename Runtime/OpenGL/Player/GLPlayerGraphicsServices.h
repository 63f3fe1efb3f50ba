// The player's graphics on the legacy OpenGL device: the services the player
// calls at start-up, every frame and shutdown, with the GL device behind the
// player's device interface. Batch mode makes the device off screen (EGL, no
// display); where no GL context can be had at all, the player goes on with the
// do-nothing device of its base services.
#pragma once

// Installs the GL services as the player's graphics services (before the
// engine starts), and routes the device's plug-in events to the native plug-ins.
void InstallGLPlayerGraphicsServices();
