/*
 * Checks stack traces as text and as raw addresses. A small test library is loaded to put frames
 * with known exported symbols on the stack, which makes symbol names, demangling and caller order
 * predictable. The address tests compare captures from one call site and recompute their hash. The
 * rest cover bounded caller buffers, the hook that describes unresolved frames, and the numbered
 * console dump.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/Stacktrace.h"

#ifndef VEZOD_LOG_TEST_LIBRARY
#error "the build names the test library"
#endif

namespace
{
// Shape of the library's exported function: it takes a callback and the pointer to hand to it.
typedef void (*CallThrough)(void (*)(void*), void*);

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

void TakeTrace(void* user)
{
    *static_cast<std::string*>(user) = GetStacktrace(0);
    asm volatile("" ::: "memory");
}

// A trace taken two library frames deep.
std::string TraceThroughLibrary()
{
    void* library = dlopen(VEZOD_LOG_TEST_LIBRARY, RTLD_NOW);
    EXPECT_NE(library, nullptr) << dlerror();
    if (!library)
        return std::string();
    CallThrough callThrough = reinterpret_cast<CallThrough>(dlsym(library, "VezodTestLibraryCallThrough"));
    std::string trace;
    callThrough(TakeTrace, &trace);
    // The trace is already plain text by now, so nothing in it refers to the unloaded library.
    dlclose(library);
    return trace;
}

TEST(Stacktrace, FramesNameModuleAndDemangledSymbol)
{
    std::string trace = TraceThroughLibrary();
    ASSERT_FALSE(trace.empty());
    ASSERT_EQ(trace.back(), '\n');
    std::vector<std::string> lines = Lines(trace);
    auto named = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("VezodTest::CallThroughNamed(void (*)(void*), void*) + ") != std::string::npos;
    });
    ASSERT_NE(named, lines.end()) << trace;
    EXPECT_NE(named->find("libVezodLogTestLibrary.so"), std::string::npos) << *named;
    // The caller's frame follows the callee's.
    ASSERT_NE(named + 1, lines.end());
    EXPECT_NE((named + 1)->find("VezodTestLibraryCallThrough + "), std::string::npos) << trace;
    // Frames without a dynamic symbol are marked for the managed describer.
    EXPECT_NE(trace.find(" ??? + "), std::string::npos) << trace;
}

// Kept out of line, and with the barrier after the call ruling out a tail call, so it has a frame
// of its own in each capture.
__attribute__((noinline)) uint32_t Capture(void** frames, int maxFrames, int skipFrames)
{
    uint32_t hash = GetStacktrace(frames, maxFrames, skipFrames);
    asm volatile("" ::: "memory");
    return hash;
}

// Repeats the expected hash over a null-terminated list. Each address is folded to 32 bits and
// mixed with the shifted hash, so order matters. For 0x7f0000001000 as the first frame, the halves
// 0x7f00 and 0x1000 give 0x6f00.
uint32_t HashOf(void* const* frames)
{
    uint32_t hash = 0;
    for (; *frames; ++frames)
    {
        uint64_t address = reinterpret_cast<uintptr_t>(*frames);
        hash = hash ^ (hash << 7) ^ (hash >> 21) ^ static_cast<uint32_t>(address ^ (address >> 32));
    }
    return hash;
}

TEST(Stacktrace, AddressCaptureSkipsAndHashes)
{
    // 16 frames at most, plus the null that ends the list.
    void* all[17];
    void* skipped[17];
    uint32_t hashes[2];
    void** targets[2] = {all, skipped};
    const int skips[2] = {0, 2};
    // One call site for both, so the frames above it are the same (the volatile
    // count keeps the loop from being unrolled into two calls).
    for (volatile int pass = 0; pass < 2; ++pass)
        hashes[pass] = Capture(targets[pass], 16, skips[pass]);
    uint32_t hashAll = hashes[0];
    uint32_t hashSkipped = hashes[1];
    int count = 0;
    while (all[count])
        ++count;
    // The comparison below needs more than two frames, or it would check nothing and count - 2
    // could be negative.
    ASSERT_GT(count, 3);
    // Both captures come from the same call site: the skipped one is the full one
    // moved down by two.
    for (int i = 0; i + 2 < count; ++i)
        EXPECT_EQ(skipped[i], all[i + 2]) << i;
    // With 10 frames in the full capture, the skipped one has 8 and its null is at index 8.
    EXPECT_EQ(skipped[count - 2], nullptr);
    EXPECT_EQ(hashAll, HashOf(all));
    EXPECT_EQ(hashSkipped, HashOf(skipped));
    EXPECT_NE(hashAll, hashSkipped);

    void* none[5];
    // Skipping more frames than the stack has gives an empty list and a hash of 0.
    EXPECT_EQ(Capture(none, 4, 50), 0u);
    EXPECT_EQ(none[0], nullptr);
}

TEST(Stacktrace, CallerBuffersAreBoundedAndTerminated)
{
    char small[40];
    // Filled with a non-zero byte so that leftover zeros can't pass for the terminator.
    memset(small, 'x', sizeof(small));
    GetStacktrace(small, sizeof(small), 128);
    // The trace is longer than the buffer, so it is cut to 39 characters and a terminator.
    EXPECT_EQ(strlen(small), sizeof(small) - 1);

    char big[16384];
    GetStacktrace(big, sizeof(big), 2);
    // The last argument limits the frames, and each frame ends in one newline.
    EXPECT_EQ(std::count(big, big + strlen(big), '\n'), 2) << big;

    void* frames[8];
    int count = 0;
    Capture(frames, 7, 0);
    while (frames[count])
        ++count;
    char readable[16384];
    GetReadableStackTrace(readable, sizeof(readable), frames, count);
    EXPECT_EQ(std::count(readable, readable + strlen(readable), '\n'), count);
    char cut[10];
    GetReadableStackTrace(cut, sizeof(cut), frames, count);
    EXPECT_EQ(strlen(cut), 9u);
    // Cutting keeps the start of the full text: 9 characters here, with the tenth byte for the
    // terminator.
    EXPECT_EQ(std::string(cut), std::string(readable, 9));
}

// Claims whatever address it is offered, so no frame should be left marked as unresolved.
bool DescribeAsManaged(void*, char* out, size_t size)
{
    snprintf(out, size, "%s", "Game.Player:Update ()");
    return true;
}

TEST(Stacktrace, UnresolvedFramesAreOfferedToTheManagedDescriber)
{
    SetManagedFrameDescriber(DescribeAsManaged);
    std::string trace = TraceThroughLibrary();
    // Reset before the checks, since a failed ASSERT returns early and would leave the describer
    // set for later tests.
    SetManagedFrameDescriber(nullptr);

    std::vector<std::string> lines = Lines(trace);
    int managed = 0;
    for (const std::string& line : lines)
    {
        EXPECT_EQ(line.find("???"), std::string::npos) << "every unresolved frame was described: " << line;
        if (line.find("[Mono JITed code]") == std::string::npos)
            continue;
        ++managed;
        ASSERT_GE(line.size(), 4u + 35u);
        // After a 4-character prefix the module column is 35 wide: 17 characters of label and 18
        // spaces. The description therefore starts at 39.
        EXPECT_EQ(line.substr(4, 35), std::string("[Mono JITed code]") + std::string(18, ' '));
        EXPECT_EQ(line.substr(39), "Game.Player:Update ()");
    }
    // Without this, a trace with no described frames would pass the loop unnoticed.
    EXPECT_GT(managed, 0);
    // Frames the system names are left as they are.
    EXPECT_NE(trace.find("VezodTestLibraryCallThrough + "), std::string::npos);
    // With the describer removed, unresolved frames carry the mark again.
    EXPECT_NE(GetStacktrace(0).find("???"), std::string::npos);
}

// Filled by RecordPrint, one element per print call, so the test can check the header and frames
// separately.
std::vector<std::string> s_Printed;
bool RecordPrint(LogType, const char* format, va_list args)
{
    char text[2048];
    vsnprintf(text, sizeof(text), format, args);
    s_Printed.push_back(text);
    return false;
}

TEST(Stacktrace, DumpCallstackConsolePrintsAHeaderAndNumberedFrames)
{
    s_Printed.clear();
    SetLogEntryHandler(RecordPrint);
    DumpCallstackConsole("Crash in ", "Thing.cpp", 7);
    SetLogEntryHandler(nullptr);
    ASSERT_GT(s_Printed.size(), 3u);
    EXPECT_EQ(s_Printed[0], "Crash in Thing.cpp:7\n");
    for (size_t i = 1; i < s_Printed.size(); ++i)
    {
        char prefix[8];
        // Element 0 is the header, so frame numbers lag the index by one: element 1 must start
        // with " #00 ".
        snprintf(prefix, sizeof(prefix), " #%02d ", static_cast<int>(i - 1));
        EXPECT_EQ(s_Printed[i].rfind(prefix, 0), 0u) << s_Printed[i];
        EXPECT_EQ(s_Printed[i].back(), '\n');
    }
}
}
