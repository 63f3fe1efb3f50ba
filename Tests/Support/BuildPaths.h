#pragma once

// Files of the build folder that a test uses (tools, plug-ins, data folders made
// at build time) are named relative to the build folder, and files of the
// source tree (golden logs, fixtures, built-in shader texts) relative to the
// source root: vezod_build_path and vezod_source_path in Tests/CMakeLists.txt
// make compile definitions that call these. A file's command line then reads
// the same in every build folder and in every checkout, and the compiler cache
// compiles it once for the normal and the sanitizer builds, and once for every
// clone and worktree. Included into every test file by the test binaries'
// compile options, and into the tools that name such files.
#ifdef __cplusplus
extern "C" {
#endif
const char* VezodBuildPath(const char* relative);
const char* VezodSourcePath(const char* relative);
#ifdef __cplusplus
}
#endif
