#pragma once

// Files of the build folder that a test uses (tools, plug-ins, data folders made
// at build time) are named relative to the build folder: vezod_build_path in
// Tests/CMakeLists.txt makes compile definitions that call this. A test file's
// command line then reads the same in every build folder, and the compiler
// cache compiles it once for the normal and the sanitizer builds.
// Included into every test file by the test binaries' compile options.
#ifdef __cplusplus
extern "C"
#endif
const char* VezodBuildPath(const char* relative);
