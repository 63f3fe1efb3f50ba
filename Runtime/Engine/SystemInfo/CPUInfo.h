// The processor's instruction-set features, read once with the processor's
// identification instruction (cpuid, and xgetbv for the register state the
// operating system saves) before main, for the hardware report and for code
// that picks a SIMD path.
#pragma once

#include <cstdint>

// The raw register values the detection reads; what the features follow from.
struct CPUIdRegisters
{
    uint32_t highestLeaf = 0;
    uint32_t leaf1Ecx = 0;
    uint32_t leaf1Edx = 0;
    // The XCR0 register; read only when the processor has OSXSAVE (ECX bit 27).
    uint64_t xcr0 = 0;
    uint32_t leaf7Ebx = 0;
};

struct CPUFeatures
{
    bool sse = false;
    bool sse2 = false;
    bool sse3 = false;
    bool supplementalSSE3 = false;
    bool sse41 = false;
    bool sse42 = false;
    bool avx = false;
    bool avx2 = false;
    bool avx512 = false;
    bool fp16c = false;
    bool fma = false;
};

// The features the registers show. AVX needs the processor's AVX and OSXSAVE
// bits and the operating system's XMM and YMM state; AVX2 and AVX-512
// (foundation) are read only with AVX and a leaf 7.
CPUFeatures DecodeCPUFeatures(const CPUIdRegisters& registers);
// This machine's registers.
CPUIdRegisters ReadCPUIdRegisters();

class CPUInfo
{
public:
    // Runs the detection (a static instance does so at load).
    CPUInfo();

    static bool m_IsSSESupported;
    static bool m_IsSSE2Supported;
    static bool m_IsSSE3Supported;
    static bool m_IsSupplementalSSE3Supported;
    static bool m_IsSSE41Supported;
    static bool m_IsSSE42Supported;
    static bool m_IsAVXSupported;
    static bool m_IsAVX2Supported;
    static bool m_IsAVX512Supported;
    static bool m_IsFP16CSupported;
    static bool m_IsFMASupported;
    static bool m_Initialized;
};
