/*
 * Turns gathered machine values into the report's flag word, hash input and form body. These
 * functions do not call one another: the form only copies the flags and hash already in the
 * fields, so both must be filled in first. The hash input takes the raw strings, while the form
 * escapes them.
 */
#include "Runtime/Engine/SystemInfo/HardwareReport.h"

#include <cstring>

const char* const kHardwareReportPath = "/HWStats.cgi";
const char* const kHardwareReportContentType = "application/x-www-form-urlencoded";

namespace
{
bool IsEscapedPunctuation(unsigned char c)
{
    // strchr also finds the terminator when asked for zero, so zero is ruled out first.
    return c != 0 && std::strchr("@&;:<>=?\"'/\\!#%+", c) != nullptr;
}
}  // namespace

std::string EscapeFieldString(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    // The unsigned type keeps bytes above 0x7f positive, as the table index c >> 4 needs: byte
    // 0xc3 becomes "%c3". The text "a+b c" becomes "a%2bb+c".
    for (unsigned char c : text)
    {
        if (c == ' ')
            escaped += '+';
        else if (c < 0x20 || c > 0x7e || IsEscapedPunctuation(c))
        {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 0xf];
        }
        else
            escaped += static_cast<char>(c);
    }
    return escaped;
}

uint32_t HardwareReportFlags(const CPUFeatures& features)
{
    // SSE and SSE2 have no bit of their own here. With only SSE3 and SSE4.1 present the word is 64
    // + 128 + 256 + 4096 = 4544.
    uint32_t flags = (1u << 6) | (1u << 7);
    flags |= features.sse41 ? 1u << 8 : 0u;
    flags |= features.sse42 ? 1u << 9 : 0u;
    flags |= features.avx ? 1u << 10 : 0u;
    flags |= features.sse3 ? 1u << 12 : 0u;
    flags |= features.supplementalSSE3 ? 1u << 13 : 0u;
    flags |= features.avx2 ? 1u << 14 : 0u;
    flags |= features.avx512 ? 1u << 15 : 0u;
    flags |= features.fp16c ? 1u << 16 : 0u;
    flags |= features.fma ? 1u << 17 : 0u;
    return flags;
}

std::string HardwareReportHashInput(const std::string& salt, const HardwareReportFields& fields)
{
    // Joined without separators; another order, or escaping first, would change the hash.
    return salt + fields.os + fields.cpu + fields.gfxName + fields.gfxVendor + fields.gfxVersion;
}

std::string BuildHardwareReportForm(const HardwareReportFields& fields)
{
    std::string form;
    form += "os=" + EscapeFieldString(fields.os);
    form += "&cpu=" + EscapeFieldString(fields.cpu);
    form += "&gfxname=" + EscapeFieldString(fields.gfxName);
    form += "&gfxvendor=" + EscapeFieldString(fields.gfxVendor);
    form += "&gfxversion=" + EscapeFieldString(fields.gfxVersion);
    form += "&gfxdriver=" + EscapeFieldString(fields.gfxDriver);
    form += "&cpucount=" + std::to_string(fields.cpuCount);
    form += "&ram=" + std::to_string(fields.ramMB);
    form += "&vram=" + std::to_string(fields.vramMB);
    // The spaces are escaped too: 1920 by 1080 is sent as "1920+x+1080".
    form += "&screen=" + EscapeFieldString(std::to_string(fields.screenWidth) + " x " + std::to_string(fields.screenHeight));
    form += "&platform=" + std::to_string(fields.platform);
    form += "&flags=" + std::to_string(fields.flags);
    // Hex digits would pass through the escaping unchanged, so the hash is appended as it is.
    form += "&hash=" + fields.hash;
    form += "&appId=" + EscapeFieldString(fields.companyName + "." + fields.productName);
    form += "&vezod=" + fields.engineRelease;
    form += "&build=" + fields.dataVersion;
    if (!fields.projectId.empty())
        form += "&projectId=" + fields.projectId;
    return form;
}
