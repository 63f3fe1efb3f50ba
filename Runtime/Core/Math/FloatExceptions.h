// Start-up hook for floating-point exception traps.
#pragma once

// Called once during engine start-up, before graphics. Traps stay disabled on this
// platform: the engine relies on infinities and NaNs propagating quietly.
void InitFloatExceptions();
