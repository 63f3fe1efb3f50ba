// The host side of the navigation memory hooks: long-lived navigation memory
// under kMemAI and short-lived memory under kMemTempAlloc, both 16-byte
// aligned. Installed before any navigation object is made and cleared after
// the last one is gone (the navigation manager does both).
#pragma once

void InstallNavMeshMemoryHooks();
void ClearNavMeshMemoryHooks();
