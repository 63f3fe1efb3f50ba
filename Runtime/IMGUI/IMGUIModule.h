// The module "IMGUI": the player's static module list starts it; tests that
// run OnGUI scripts without the player start and stop it themselves.
#pragma once

void InitializeModule_IMGUI();
void CleanupModule_IMGUI();
