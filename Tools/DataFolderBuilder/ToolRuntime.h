// What tools and benchmarks start of the engine once the memory manager and the static
// initialisers run: the file system, asynchronous reads and the class registry, and
// with them, when asked, the persistent manager. Runs once; later calls do nothing.
#pragma once

void StartEngineServicesForTools(bool withPersistentManager);
