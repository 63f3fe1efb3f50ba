// Logging a message once: a repeated (message, mode, instance ID) triple is
// dropped until the state is cleared (the scene loader clears it after each load).
#pragma once

void LogRepeatingStringWithFlags(const char* message, int mode, int instanceID = 0);
void ClearRepeatingLogMessageState();
