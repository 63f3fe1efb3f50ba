// The module "ParticlesLegacy": the player's static module list starts it;
// tools and tests that run legacy effects without the player start it
// themselves (a second start does nothing).
#pragma once

void InitializeModule_ParticlesLegacy();
