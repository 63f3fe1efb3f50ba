// Crash signals the runtime does not handle itself.
//
// The engine's handlers go in before the runtime starts, and signal chaining
// makes the runtime pass every fault that is not its own (a fault in native
// code) on to them. The handler runs on the faulting thread, which may have
// crashed inside the allocator or while holding the log's locks, so it formats
// into stack buffers and writes with write(2): nothing in it allocates. C++
// names are printed mangled for the same reason (demangling allocates).
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace
{
constexpr int kMaxStackFrames = 256;
const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// A fixed buffer that never allocates.
struct LineBuffer
{
    char text[1024];
    size_t used = 0;

    void Append(const char* value)
    {
        for (; *value != '\0' && used + 1 < sizeof(text); ++value)
            text[used++] = *value;
    }
    void AppendDecimal(unsigned long value)
    {
        char digits[24];
        int count = 0;
        do
        {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0 && used + 1 < sizeof(text))
            text[used++] = digits[--count];
    }
    // "#%-3d": the index left-aligned in three columns.
    void AppendIndex(int index)
    {
        size_t start = used;
        Append("#");
        AppendDecimal(static_cast<unsigned long>(index));
        while (used - start < 4 && used + 1 < sizeof(text))
            text[used++] = ' ';
    }
    // "%016p": "0x" and the address zero-padded to sixteen characters in all.
    void AppendPointer(const void* pointer)
    {
        static const char kHex[] = "0123456789abcdef";
        uintptr_t value = reinterpret_cast<uintptr_t>(pointer);
        char digits[16];
        int count = 0;
        do
        {
            digits[count++] = kHex[value & 0xF];
            value >>= 4;
        } while (value != 0);
        Append("0x");
        for (int pad = count + 2; pad < 16 && used + 1 < sizeof(text); ++pad)
            text[used++] = '0';
        while (count > 0 && used + 1 < sizeof(text))
            text[used++] = digits[--count];
    }
    void Write()
    {
        size_t written = 0;
        while (written < used)
        {
            ssize_t result = write(STDERR_FILENO, text + written, used - written);
            if (result <= 0)
                break;
            written += static_cast<size_t>(result);
        }
        used = 0;
    }
};

void WriteText(const char* text)
{
    LineBuffer line;
    line.Append(text);
    line.Write();
}

void HandleSignal(int, siginfo_t*, void* context)
{
    WriteText("Receiving unhandled NULL exception\n");
    PrintStackTraceOSX(context);
    // The runtime's own abort report would walk the heap; the default action
    // ends the process at once.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGABRT, &action, nullptr);
    abort();
}
}  // namespace

void SetupSignalHandler(int signal)
{
    struct sigaction action = {};
    action.sa_sigaction = HandleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    if (sigaction(signal, &action, nullptr) != 0)
        printf_console("Error setting signal handler for signal %d\n", signal);
}

void SetupSignalHandlers()
{
    mono_vezod_prime_backtrace();
    for (int signal : kCrashSignals)
        SetupSignalHandler(signal);
    mono_set_signal_chaining(1);
}

void PrintStackTraceOSX(void* context)
{
    void* frames[kMaxStackFrames];
    memset(frames, 0, sizeof(frames));
    int count = mono_backtrace_from_context(context, frames, kMaxStackFrames);
    LineBuffer line;
    line.Append("Obtained ");
    line.AppendDecimal(static_cast<unsigned long>(count > 0 ? count : 0));
    line.Append(" stack frames.\n");
    line.Write();
    for (int i = 0; i < count; ++i)
    {
        char managedName[512];
        const char* name = "(Unknown)";
        Dl_info info;
        if (mono_vezod_describe_managed_frame(frames[i], managedName, sizeof(managedName)))
            name = managedName;
        else if (dladdr(frames[i], &info) != 0 && info.dli_sname != nullptr)
            name = info.dli_sname;
        line.AppendIndex(i);
        line.AppendPointer(frames[i]);
        line.Append(" in ");
        line.Append(name);
        line.Append("\n");
        line.Write();
    }
}
