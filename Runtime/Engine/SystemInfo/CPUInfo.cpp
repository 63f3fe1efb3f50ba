/*
 * Reads the processor's identification registers, decodes them into features and publishes the
 * result as static flags. Reading and decoding are separate steps, so the decoder also works on
 * register values that did not come from this machine. The CPUInfo constructor chains the two and
 * copies each feature into its flag. In a build for another processor family the registers stay
 * zero, so every feature flag stays false.
 */
#include "Runtime/Engine/SystemInfo/CPUInfo.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace
{
constexpr uint32_t kLeaf1EdxSSE = 1u << 25;
constexpr uint32_t kLeaf1EdxSSE2 = 1u << 26;
constexpr uint32_t kLeaf1EcxSSE3 = 1u << 0;
constexpr uint32_t kLeaf1EcxSupplementalSSE3 = 1u << 9;
constexpr uint32_t kLeaf1EcxFMA = 1u << 12;
constexpr uint32_t kLeaf1EcxSSE41 = 1u << 19;
constexpr uint32_t kLeaf1EcxSSE42 = 1u << 20;
constexpr uint32_t kLeaf1EcxOSXSAVE = 1u << 27;
constexpr uint32_t kLeaf1EcxAVX = 1u << 28;
constexpr uint32_t kLeaf1EcxF16C = 1u << 29;
// XMM and YMM register state saved by the operating system.
constexpr uint64_t kXcr0XmmYmm = (1u << 1) | (1u << 2);
constexpr uint32_t kLeaf7EbxAVX2 = 1u << 5;
constexpr uint32_t kLeaf7EbxAVX512F = 1u << 16;
}  // namespace

CPUFeatures DecodeCPUFeatures(const CPUIdRegisters& registers)
{
    CPUFeatures features;
    // A highest leaf of zero means leaf 1 was not read, so all features keep their default of
    // false.
    if (registers.highestLeaf == 0)
        return features;
    const uint32_t ecx = registers.leaf1Ecx, edx = registers.leaf1Edx;
    features.sse = (edx & kLeaf1EdxSSE) != 0;
    features.sse2 = (edx & kLeaf1EdxSSE2) != 0;
    features.sse3 = (ecx & kLeaf1EcxSSE3) != 0;
    features.supplementalSSE3 = (ecx & kLeaf1EcxSupplementalSSE3) != 0;
    features.sse41 = (ecx & kLeaf1EcxSSE41) != 0;
    features.sse42 = (ecx & kLeaf1EcxSSE42) != 0;
    features.fp16c = (ecx & kLeaf1EcxF16C) != 0;
    features.fma = (ecx & kLeaf1EcxFMA) != 0;
    const bool processorAVX = (ecx & kLeaf1EcxOSXSAVE) != 0 && (ecx & kLeaf1EcxAVX) != 0;
    // Both state bits must be set, hence the comparison with the whole mask (6): an xcr0 of 7
    // gives 6 and passes, while 3 gives 2 and leaves AVX off.
    features.avx = processorAVX && (registers.xcr0 & kXcr0XmmYmm) == kXcr0XmmYmm;
    if (features.avx && registers.highestLeaf >= 7)
    {
        features.avx2 = (registers.leaf7Ebx & kLeaf7EbxAVX2) != 0;
        features.avx512 = (registers.leaf7Ebx & kLeaf7EbxAVX512F) != 0;
    }
    return features;
}

CPUIdRegisters ReadCPUIdRegisters()
{
    CPUIdRegisters registers;
#if defined(__x86_64__) || defined(__i386__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(0, eax, ebx, ecx, edx);
    registers.highestLeaf = eax;
    if (registers.highestLeaf == 0)
        return registers;
    // The compiler's macro overwrites all four variables, so each leaf's values are stored before
    // the next call.
    __cpuid(1, eax, ebx, ecx, edx);
    registers.leaf1Ecx = ecx;
    registers.leaf1Edx = edx;
    // xgetbv faults unless the operating system enabled it (OSXSAVE).
    if ((ecx & kLeaf1EcxOSXSAVE) != 0)
    {
        uint32_t low = 0, high = 0;
        // ECX 0 selects XCR0; the result arrives split over EDX (high half) and EAX (low half).
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        registers.xcr0 = (uint64_t(high) << 32) | low;
    }
    if (registers.highestLeaf >= 7)
    {
        // Leaf 7 has subleaves chosen by ECX, which plain __cpuid does not set, so subleaf 0 is
        // asked for explicitly.
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
        registers.leaf7Ebx = ebx;
    }
#endif
    return registers;
}

bool CPUInfo::m_IsSSESupported = false;
bool CPUInfo::m_IsSSE2Supported = false;
bool CPUInfo::m_IsSSE3Supported = false;
bool CPUInfo::m_IsSupplementalSSE3Supported = false;
bool CPUInfo::m_IsSSE41Supported = false;
bool CPUInfo::m_IsSSE42Supported = false;
bool CPUInfo::m_IsAVXSupported = false;
bool CPUInfo::m_IsAVX2Supported = false;
bool CPUInfo::m_IsAVX512Supported = false;
bool CPUInfo::m_IsFP16CSupported = false;
bool CPUInfo::m_IsFMASupported = false;
// Tells a feature that is absent from one not yet detected: both read false, but this turns true
// once the constructor has filled the other flags.
bool CPUInfo::m_Initialized = false;

CPUInfo::CPUInfo()
{
    const CPUFeatures features = DecodeCPUFeatures(ReadCPUIdRegisters());
    m_IsSSESupported = features.sse;
    m_IsSSE2Supported = features.sse2;
    m_IsSSE3Supported = features.sse3;
    m_IsSupplementalSSE3Supported = features.supplementalSSE3;
    m_IsSSE41Supported = features.sse41;
    m_IsSSE42Supported = features.sse42;
    m_IsAVXSupported = features.avx;
    m_IsAVX2Supported = features.avx2;
    m_IsAVX512Supported = features.avx512;
    m_IsFP16CSupported = features.fp16c;
    m_IsFMASupported = features.fma;
    m_Initialized = true;
}

namespace
{
// Before main: the flags are plain statics (constant-initialised to false
// above), so readers during other static initialisers see false, never garbage.
const CPUInfo s_CPUInfo;
}  // namespace
