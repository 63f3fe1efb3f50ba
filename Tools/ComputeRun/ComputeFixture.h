// The compute fixture of the compute command and the GL compute tests: a
// compute shader asset with one renderer-17 variant whose kernel "CSMain"
// writes i * 2 + "_Add" into element i of the storage block "_Result", and the
// GL core device made the way the player makes it from a build list of {17}.
#pragma once

#include <cstdint>
#include <vector>

class ComputeShader;

namespace computefixture
{
    constexpr int kThreadsPerGroup = 64;

    // The kernel text the GL core device compiles (GLSL compute).
    extern const char* const kKernelText;

    // Registers the classes once (the runtime's initialisers must have run).
    void RegisterClasses();
    // Installs the GL device creators and a build list of {17}, then the device
    // choice makes the device (headless); false when no GL core device with
    // compute came out of it.
    bool StartGLCoreDevice();
    void StopGfxDevice();

    // The asset as a loaded file gives it: built in memory, written by the
    // streamed writer, read back into a new object and awoken. Null when the
    // stored form did not read back.
    ComputeShader* LoadFixture();

    // What the kernel writes for count elements, computed on the CPU.
    std::vector<uint32_t> Expected(int count, uint32_t add);
}
