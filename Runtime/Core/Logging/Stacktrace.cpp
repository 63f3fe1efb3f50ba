#include "Runtime/Core/Logging/Stacktrace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace
{
std::atomic<ManagedFrameDescriber> s_ManagedDescriber{nullptr};

constexpr size_t kFrameTextBytes = 1024;

// backtrace and the symbol lookups share loader state; one walk at a time. Kept
// alive through static destruction: a log call then may still ask for a trace.
struct StackWalkerMutexTag;
Mutex& StackWalkerMutex()
{
    return ImmortalMutex<StackWalkerMutexTag>();
}

const char* BaseName(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Return addresses point just past the call; the symbol lookup uses the call
// itself, so a call at the very end of a function is not credited to the next.
void* CallSite(void* returnAddress)
{
    return static_cast<char*>(returnAddress) - 1;
}

// The text of one frame into out. Demangling goes through the system allocator;
// when that fails the raw symbol name is shown.
void FormatFrame(int index, void* address, char* out, size_t size)
{
    Dl_info info;
    memset(&info, 0, sizeof(info));
    bool found = dladdr(CallSite(address), &info) != 0;
    const char* module = found && info.dli_fname && *info.dli_fname ? BaseName(info.dli_fname) : "???";
    uintptr_t value = reinterpret_cast<uintptr_t>(address);

    if (!found || !info.dli_sname)
    {
        uintptr_t base = found ? reinterpret_cast<uintptr_t>(info.dli_fbase) : 0;
        snprintf(out, size, "%-4d%-35s0x%016" PRIxPTR " ??? + %" PRIuPTR, index, module, value, value - base);
        return;
    }

    int status = -1;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    const char* symbol = status == 0 && demangled ? demangled : info.dli_sname;
    snprintf(out, size, "%-4d%-35s0x%016" PRIxPTR " %s + %" PRIuPTR, index, module, value, symbol,
             value - reinterpret_cast<uintptr_t>(info.dli_saddr));
    free(demangled);
}

// A frame the system could not name, described by the managed runtime: the
// frame's first 4 characters, "[Mono JITed code]" padded to 35, the description.
bool DescribeManagedFrame(void* address, const char* frameText, char* out, size_t size)
{
    ManagedFrameDescriber describer = s_ManagedDescriber.load();
    if (!describer || !strstr(frameText, "???"))
        return false;
    char description[kFrameTextBytes - 64];
    description[0] = '\0';
    if (!describer(address, description, sizeof(description)))
        return false;
    snprintf(out, size, "%.4s%-35s%s", frameText, "[Mono JITed code]", description);
    return true;
}

void EmitFrame(int index, void* address, StacktraceEmit emit, void* user)
{
    char text[kFrameTextBytes];
    FormatFrame(index, address, text, sizeof(text));
    char managed[kFrameTextBytes];
    const char* line = DescribeManagedFrame(address, text, managed, sizeof(managed)) ? managed : text;
    emit(user, line, strlen(line));
    emit(user, "\n", 1);
}

int Capture(void** frames, int maxFrames)
{
    if (maxFrames <= 0)
        return 0;
    return backtrace(frames, maxFrames);
}

void AppendToString(void* user, const char* text, size_t length)
{
    static_cast<std::string*>(user)->append(text, length);
}

// Bounded writing into a caller buffer: the text is cut to fit, always terminated.
struct BufferWriter
{
    char* buffer;
    size_t size;
    size_t used;
};

void AppendToBuffer(void* user, const char* text, size_t length)
{
    BufferWriter& writer = *static_cast<BufferWriter*>(user);
    if (writer.used + 1 >= writer.size)
        return;
    size_t room = writer.size - 1 - writer.used;
    size_t copied = length < room ? length : room;
    memcpy(writer.buffer + writer.used, text, copied);
    writer.used += copied;
    writer.buffer[writer.used] = '\0';
}
}

void SetManagedFrameDescriber(ManagedFrameDescriber describer)
{
    s_ManagedDescriber.store(describer);
}

void InitializeStackWalker() {}
void CleanupStackWalker() {}

void WalkStacktrace(int skipFrames, int maxFrames, StacktraceEmit emit, void* user)
{
    if (maxFrames > kMaxStacktraceFrames)
        maxFrames = kMaxStacktraceFrames;
    void* frames[kMaxStacktraceFrames];
    AutoLock lock(StackWalkerMutex());
    int count = Capture(frames, maxFrames);
    for (int i = skipFrames < 0 ? 0 : skipFrames; i < count; ++i)
        EmitFrame(i, frames[i], emit, user);
}

std::string GetStacktrace(int skipFrames)
{
    std::string text;
    WalkStacktrace(skipFrames, kMaxStacktraceFrames, AppendToString, &text);
    return text;
}

uint32_t GetStacktrace(void** frames, int maxFrames, int skipFrames)
{
    if (maxFrames < 0)
        maxFrames = 0;
    int count = Capture(frames, maxFrames);
    frames[count] = nullptr;
    if (skipFrames < 0)
        skipFrames = 0;
    int kept = count > skipFrames ? count - skipFrames : 0;
    memmove(frames, frames + (count - kept), kept * sizeof(void*));
    frames[kept] = nullptr;

    // 64-bit addresses are folded to 32 bits first, so the high half still counts.
    uint32_t hash = 0;
    for (int i = 0; i < kept; ++i)
    {
        uint64_t address = reinterpret_cast<uintptr_t>(frames[i]);
        uint32_t folded = static_cast<uint32_t>(address ^ (address >> 32));
        hash = hash ^ (hash << 7) ^ (hash >> 21) ^ folded;
    }
    return hash;
}

void GetStacktrace(char* buffer, int size, int maxFrames)
{
    if (!buffer || size <= 0)
        return;
    buffer[0] = '\0';
    BufferWriter writer{buffer, static_cast<size_t>(size), 0};
    WalkStacktrace(0, maxFrames, AppendToBuffer, &writer);
}

void GetReadableStackTrace(char* buffer, int size, void* const* frames, int count)
{
    if (!buffer || size <= 0)
        return;
    buffer[0] = '\0';
    BufferWriter writer{buffer, static_cast<size_t>(size), 0};
    for (int i = 0; i < count; ++i)
        EmitFrame(i, frames[i], AppendToBuffer, &writer);
}

void DumpCallstackConsole(const char* prefix, const char* file, int line)
{
    printf_console("%s%s:%d\n", prefix ? prefix : "", file ? file : "", line);
    void* frames[100];
    int count = backtrace(frames, 100);
    for (int i = 1; i < count; ++i)
    {
        char text[kFrameTextBytes];
        FormatFrame(i, frames[i], text, sizeof(text));
        printf_console(" #%02d %s\n", i - 1, text);
    }
}
