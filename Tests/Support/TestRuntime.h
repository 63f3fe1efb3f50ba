#pragma once

// Records the main thread and builds the memory manager's allocator set.
void InitializeTestRuntime();
