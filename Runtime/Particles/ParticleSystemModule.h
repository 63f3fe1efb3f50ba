// The module "ParticleSystem": the player's static module list starts it;
// tools and tests that run particle systems without the player start it
// themselves (a second start does nothing).
#pragma once

void InitializeModule_ParticleSystem();
void CleanupModule_ParticleSystem();
