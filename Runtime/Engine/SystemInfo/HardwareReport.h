// The hardware report's form: the machine description the player posts once
// per machine to the statistics endpoint, as the service reads it (fields in
// a fixed order, form-encoded with the service's own escaping, a flag word of
// processor features and a hash the service checks against its salt). The
// values are gathered and the form sent by the platform's reporter; this is
// the part that does not depend on where they come from.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Engine/SystemInfo/CPUInfo.h"

// The service's escaping: a space becomes "+"; control bytes, bytes above 0x7e
// and @ & ; : < > = ? " ' / \ ! # % + become "%" and two lower-case hex digits;
// everything else stays.
std::string EscapeFieldString(const std::string& text);

struct HardwareReportFields
{
    std::string os;
    std::string cpu;
    std::string gfxName;
    std::string gfxVendor;
    std::string gfxVersion;
    std::string gfxDriver;
    int cpuCount = 0;
    int ramMB = 0;
    int vramMB = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    int platform = 0;
    uint32_t flags = 0;
    // 32 lower-case hex digits.
    std::string hash;
    std::string companyName;
    std::string productName;
    std::string engineRelease;
    std::string dataVersion;
    // Left out of the form when empty.
    std::string projectId;
};

// Bits 6 and 7 always, the processor features in bits 8-17; the build and
// graphics bits (0-3, 24, 25) the service may interpret are sent as 0.
uint32_t HardwareReportFlags(const CPUFeatures& features);
// What the hash is taken over: the salt, then the unescaped os, cpu and the
// graphics device's name, vendor and version.
std::string HardwareReportHashInput(const std::string& salt, const HardwareReportFields& fields);
// The POST body, fields in the service's order.
std::string BuildHardwareReportForm(const HardwareReportFields& fields);

// The endpoint's path below its host, and the body's content type.
extern const char* const kHardwareReportPath;  // "/HWStats.cgi"
extern const char* const kHardwareReportContentType;  // "application/x-www-form-urlencoded"
