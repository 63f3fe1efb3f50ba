#include "Runtime/Engine/SystemInfo/HardwareReport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace
{
// The flags the kernel lists for the first processor: an account of the same
// features that does not come from our own cpuid decoding.
std::map<std::string, bool> KernelProcessorFlags()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    std::map<std::string, bool> flags;
    while (std::getline(cpuinfo, line))
    {
        if (line.compare(0, 5, "flags") != 0)
            continue;
        std::istringstream words(line.substr(line.find(':') + 1));
        std::string word;
        while (words >> word)
            flags[word] = true;
        break;
    }
    return flags;
}

HardwareReportFields SampleFields()
{
    HardwareReportFields fields;
    fields.os = "Linux 6.1.0";
    fields.cpu = "Some CPU @ 3.00GHz";
    fields.gfxName = "llvmpipe (LLVM 15.0.6, 256 bits)";
    fields.gfxVendor = "Mesa/X.org";
    fields.gfxVersion = "OpenGL 4.5 [4.5 (Compatibility Profile) Mesa 22.3.6]";
    fields.gfxDriver = "4.5 (Compatibility Profile) Mesa 22.3.6";
    fields.cpuCount = 15;
    fields.ramMB = 32000;
    fields.vramMB = 512;
    fields.screenWidth = 1280;
    fields.screenHeight = 1024;
    fields.platform = 1;
    fields.flags = 0xC0;
    fields.hash = "0123456789abcdef0123456789abcdef";
    fields.companyName = "Acme & Co";
    fields.productName = "Game: Two";
    fields.engineRelease = "5.2.0";
    fields.dataVersion = "5.2.0v3";
    return fields;
}
}  // namespace

// Letters, digits and parentheses stay, a space becomes "+", the sixteen
// characters, control bytes and bytes above 0x7e become lower-case %xx.
TEST(HardwareReport, EscapeFieldString)
{
    struct Case
    {
        std::string text, escaped;
    };
    const Case cases[] = {
        {"abcXYZ019()", "abcXYZ019()"},
        {"a b", "a+b"},
        {"/", "%2f"},
        {"\xe9", "%e9"},
        {"@&;:<>=?\"'/\\!#%+", "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b"},
        {std::string("\x00\x1f\x7f", 3), "%00%1f%7f"},
        {"-_.~*,[]{}|^`$", "-_.~*,[]{}|^`$"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeFieldString(c.text), c.escaped) << c.text;
}

// The service reads the fields in this order; the escaped ones escaped, the
// numbers in decimal, the hash, release and data version as they are.
TEST(HardwareReport, TheFormHoldsTheFieldsInTheServicesOrder)
{
    HardwareReportFields fields = SampleFields();
    fields.projectId = "4a7c-99";
    const std::string expected =
        "os=Linux+6.1.0&cpu=Some+CPU+%40+3.00GHz&gfxname=llvmpipe+(LLVM+15.0.6,+256+bits)&gfxvendor=Mesa%2fX.org"
        "&gfxversion=OpenGL+4.5+[4.5+(Compatibility+Profile)+Mesa+22.3.6]&gfxdriver=4.5+(Compatibility+Profile)+Mesa+22.3.6"
        "&cpucount=15&ram=32000&vram=512&screen=1280+x+1024&platform=1&flags=192&hash=0123456789abcdef0123456789abcdef"
        "&appId=Acme+%26+Co.Game%3a+Two&vezod=5.2.0&build=5.2.0v3&projectId=4a7c-99";
    EXPECT_EQ(BuildHardwareReportForm(fields), expected);

    // Without a project id its field is left out, not sent empty.
    fields.projectId.clear();
    const std::string form = BuildHardwareReportForm(fields);
    EXPECT_EQ(form.find("projectId"), std::string::npos);
    EXPECT_EQ(form.substr(form.size() - 14), "&build=5.2.0v3");
}

TEST(HardwareReport, TheHashIsTakenOverTheSaltAndTheUnescapedValues)
{
    const HardwareReportFields fields = SampleFields();
    EXPECT_EQ(HardwareReportHashInput("salt-", fields),
              "salt-Linux 6.1.0Some CPU @ 3.00GHzllvmpipe (LLVM 15.0.6, 256 bits)Mesa/X.orgOpenGL 4.5 [4.5 (Compatibility Profile) Mesa 22.3.6]");
}

TEST(HardwareReport, FlagBits)
{
    CPUFeatures none;
    EXPECT_EQ(HardwareReportFlags(none), 0xC0u);
    struct Case
    {
        bool CPUFeatures::*feature;
        int bit;
    };
    const Case cases[] = {
        {&CPUFeatures::sse41, 8},  {&CPUFeatures::sse42, 9},   {&CPUFeatures::avx, 10},   {&CPUFeatures::sse3, 12},
        {&CPUFeatures::supplementalSSE3, 13}, {&CPUFeatures::avx2, 14}, {&CPUFeatures::avx512, 15}, {&CPUFeatures::fp16c, 16},
        {&CPUFeatures::fma, 17},
    };
    for (const Case& c : cases)
    {
        CPUFeatures one;
        one.*c.feature = true;
        EXPECT_EQ(HardwareReportFlags(one), 0xC0u | (1u << c.bit)) << c.bit;
    }
    // SSE and SSE2 have no bit of their own.
    CPUFeatures sse;
    sse.sse = sse.sse2 = true;
    EXPECT_EQ(HardwareReportFlags(sse), 0xC0u);
}

// The decoding of the identification registers: AVX needs both the
// processor's bits and the system's saved register state; the leaf-7
// features need AVX and the leaf.
TEST(CPUInfo, DecodingTheRegisters)
{
    const uint32_t osxsaveAndAvx = (1u << 27) | (1u << 28);
    struct Case
    {
        const char* name;
        CPUIdRegisters registers;
        bool avx, avx2, avx512;
    };
    const Case cases[] = {
        {"all, system saves XMM and YMM", {7, osxsaveAndAvx, 0, 0x6, (1u << 5) | (1u << 16)}, true, true, true},
        {"system saves XMM only", {7, osxsaveAndAvx, 0, 0x2, (1u << 5)}, false, false, false},
        {"no OSXSAVE", {7, 1u << 28, 0, 0x6, (1u << 5)}, false, false, false},
        {"no leaf 7", {6, osxsaveAndAvx, 0, 0x6, (1u << 5)}, true, false, false},
    };
    for (const Case& c : cases)
    {
        const CPUFeatures features = DecodeCPUFeatures(c.registers);
        EXPECT_EQ(features.avx, c.avx) << c.name;
        EXPECT_EQ(features.avx2, c.avx2) << c.name;
        EXPECT_EQ(features.avx512, c.avx512) << c.name;
    }
    // A highest leaf of 0 reads nothing, whatever the other registers hold.
    const CPUFeatures none = DecodeCPUFeatures({0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x6, 0xFFFFFFFFu});
    EXPECT_FALSE(none.sse || none.sse2 || none.sse3 || none.fma || none.avx);
    const CPUFeatures leaf1 = DecodeCPUFeatures({1, (1u << 0) | (1u << 9) | (1u << 12) | (1u << 19) | (1u << 20) | (1u << 29), (1u << 25) | (1u << 26), 0, 0});
    EXPECT_TRUE(leaf1.sse && leaf1.sse2 && leaf1.sse3 && leaf1.supplementalSSE3 && leaf1.fma && leaf1.sse41 && leaf1.sse42 && leaf1.fp16c);
}

// This machine, detected before main, as the kernel reports it.
TEST(CPUInfo, TheDetectionAgreesWithTheKernel)
{
    ASSERT_TRUE(CPUInfo::m_Initialized);
    std::map<std::string, bool> kernel = KernelProcessorFlags();
    ASSERT_FALSE(kernel.empty()) << "no flags line in /proc/cpuinfo";
    EXPECT_EQ(CPUInfo::m_IsSSESupported, kernel["sse"]);
    EXPECT_EQ(CPUInfo::m_IsSSE2Supported, kernel["sse2"]);
    EXPECT_EQ(CPUInfo::m_IsSSE3Supported, kernel["pni"]);
    EXPECT_EQ(CPUInfo::m_IsSupplementalSSE3Supported, kernel["ssse3"]);
    EXPECT_EQ(CPUInfo::m_IsSSE41Supported, kernel["sse4_1"]);
    EXPECT_EQ(CPUInfo::m_IsSSE42Supported, kernel["sse4_2"]);
    EXPECT_EQ(CPUInfo::m_IsAVXSupported, kernel["avx"]);
    EXPECT_EQ(CPUInfo::m_IsAVX2Supported, kernel["avx2"]);
    EXPECT_EQ(CPUInfo::m_IsAVX512Supported, kernel["avx512f"]);
    EXPECT_EQ(CPUInfo::m_IsFP16CSupported, kernel["f16c"]);
    EXPECT_EQ(CPUInfo::m_IsFMASupported, kernel["fma"]);
}
