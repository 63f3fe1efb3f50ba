// The stack walker: return addresses of the calling thread and their symbol texts.
//
// Each frame reads "<index> <module> <address> <symbol> + <offset>". A frame whose
// symbol the system cannot resolve shows "???" (its offset then counts from the
// module's load address, ready for addr2line) and is first offered to the
// managed-code describer, which names methods of JIT-compiled code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kMaxStacktraceFrames = 128;

// Writes a description of the managed method at address into out (NUL-terminated)
// and answers true, or answers false when address is no managed code.
typedef bool (*ManagedFrameDescriber)(void* address, char* out, size_t outSize);
// The scripting host installs its describer when the managed runtime starts;
// none is installed until then.
void SetManagedFrameDescriber(ManagedFrameDescriber describer);

void InitializeStackWalker();
void CleanupStackWalker();

// Each frame's text and a line feed, the first skipFrames frames left out.
std::string GetStacktrace(int skipFrames = 0);
// Fills frames (room for maxFrames + 1 entries) with the return addresses from
// skipFrames on, ended by a null, and answers a hash of them.
uint32_t GetStacktrace(void** frames, int maxFrames, int skipFrames);
// At most maxFrames frame texts, each "%s\n", cut to fit size (always terminated).
void GetStacktrace(char* buffer, int size, int maxFrames);
// The texts of the given addresses, each followed by a line feed, cut to fit size.
void GetReadableStackTrace(char* buffer, int size, void* const* frames, int count);

// The walk behind the functions above: emit receives each frame's text with its
// line feed. It allocates nothing itself, so the log can use it with its own
// storage while memory is short.
typedef void (*StacktraceEmit)(void* user, const char* text, size_t length);
void WalkStacktrace(int skipFrames, int maxFrames, StacktraceEmit emit, void* user);

// Prints "%s%s:%d\n" (prefix, file, line) and then every frame but the first as
// " #%02d %s\n".
void DumpCallstackConsole(const char* prefix, const char* file, int line);
