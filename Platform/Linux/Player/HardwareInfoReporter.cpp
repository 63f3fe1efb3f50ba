#include "Platform/Linux/Player/HardwareInfoReporter.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Platform/Linux/SystemInfo/Hashes.h"
#include "Platform/Linux/SystemInfo/SystemInfoLinux.h"
#include "Runtime/Core/Misc/ApplicationInfo.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Misc/GlobalPreferences.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Core/Utilities/SystemInfo.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Settings/BuildSettings.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/SystemInfo/EngineVersion.h"
#include "Runtime/Engine/SystemInfo/RuntimePlatform.h"
#include "Runtime/Files/WebStreams/WWW.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"

HardwareInfoReporter s_HardwareInfoReport;
const char* const kStandaloneStatsDone = "StandaloneStatsDone";

namespace
{
const char* const kReportHostKey = "VezodHardwareReportHost";
const char* const kReportSaltKey = "VezodHardwareReportSalt";
// How long a quitting player waits for a report still on its way: the form is
// a few hundred bytes, so this only matters for a slow or dead endpoint, whose
// report is then sent again at the next start.
constexpr double kShutdownWaitSeconds = 3.0;

class PlayerHardwareReport : public IHardwareReport
{
public:
    void ReportHardwareInfo() override { s_HardwareInfoReport.ReportHardwareInfo(); }
    void ShutdownHardwareReport() override { s_HardwareInfoReport.Shutdown(); }
};

PlayerHardwareReport s_PlayerHardwareReport;
}  // namespace

HardwareReportSettings ReadHardwareReportSettings(const std::string& infoPlistPath)
{
    std::vector<std::string> values;
    ReadInfoPlistStrings(infoPlistPath, {kReportHostKey, kReportSaltKey}, values);
    HardwareReportSettings settings;
    settings.host = values[0];
    settings.salt = values[1];
    return settings;
}

HardwareReportFields GatherHardwareReportFields(const std::string& salt)
{
    HardwareReportFields fields;
    fields.os = systeminfo::GetOperatingSystem();
    fields.cpu = systeminfo::GetProcessorType();
    fields.gfxName = gGraphicsCaps.rendererString;
    fields.gfxVendor = gGraphicsCaps.vendorString;
    fields.gfxVersion = gGraphicsCaps.fixedVersionString;
    fields.gfxDriver = gGraphicsCaps.driverVersionString;
    fields.cpuCount = systeminfo::GetProcessorCount();
    fields.ramMB = systeminfo::GetPhysicalMemoryMB();
    fields.vramMB = static_cast<int>(gGraphicsCaps.videoMemoryMB);
    SDL_DisplayMode mode;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0)
    {
        fields.screenWidth = mode.w;
        fields.screenHeight = mode.h;
    }
    fields.platform = static_cast<int>(systeminfo::GetRuntimePlatform());
    CPUFeatures features;
    features.sse41 = CPUInfo::m_IsSSE41Supported;
    features.sse42 = CPUInfo::m_IsSSE42Supported;
    features.avx = CPUInfo::m_IsAVXSupported;
    features.sse3 = CPUInfo::m_IsSSE3Supported;
    features.supplementalSSE3 = CPUInfo::m_IsSupplementalSSE3Supported;
    features.avx2 = CPUInfo::m_IsAVX2Supported;
    features.avx512 = CPUInfo::m_IsAVX512Supported;
    features.fp16c = CPUInfo::m_IsFP16CSupported;
    features.fma = CPUInfo::m_IsFMASupported;
    fields.flags = HardwareReportFlags(features);
    if (const PlayerSettings* player = GetPlayerSettingsPtr())
    {
        fields.companyName = player->companyName;
        fields.productName = player->productName;
        fields.projectId = player->cloudProjectId;
    }
    fields.engineRelease = GetEngineReleaseText();
    const BuildSettings* build = GetBuildSettingsPtr();
    fields.dataVersion = build != nullptr ? build->GetVersion() : "0.0.0";
    const std::string hashed = HardwareReportHashInput(salt, fields);
    unsigned char digest[16];
    ComputeMD5Hash(hashed.data(), hashed.size(), digest);
    fields.hash = BytesToHexString(digest, sizeof(digest));
    return fields;
}

void HardwareInfoReporter::ReportHardwareInfo()
{
    if (!IsHumanControllingUs() || m_Request != nullptr)
        return;
    const PlayerSettings* player = GetPlayerSettingsPtr();
    if (player == nullptr || !player->GetSubmitAnalytics())
        return;
    if (GetGlobalBoolPreference(kStandaloneStatsDone, false))
        return;
    const HardwareReportSettings settings =
        ReadHardwareReportSettings(m_InfoPlistPath.empty() ? GetApplicationInfo().GetInfoPlistPath() : m_InfoPlistPath);
    if (settings.host.empty())
        return;
    const std::string form = BuildHardwareReportForm(GatherHardwareReportFields(settings.salt));
    const std::string url = "http://" + settings.host + kHardwareReportPath;
    WWW::HeaderMap headers;
    headers["Content-Type"] = kHardwareReportContentType;
    m_Request = WWW::Create(url.c_str(), form.data(), static_cast<int>(form.size()), headers, false, false, Hash128(), 0);
}

void HardwareInfoReporter::Shutdown()
{
    if (m_Request == nullptr)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kShutdownWaitSeconds);
    while (!m_Request->IsDownloadingDone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A refusal (an HTTP error status) or a failed transfer leaves an error:
    // then the machine has not reported, and a later start tries again.
    if (m_Request->IsDownloadingDone() && m_Request->GetError().empty())
        SetGlobalBoolPreference(kStandaloneStatsDone, true);
    else if (!m_Request->IsDownloadingDone())
        m_Request->Cancel();
    m_Request->Release();
    m_Request = nullptr;
}

void InstallHardwareInfoReporter()
{
    SetIHardwareReport(&s_PlayerHardwareReport);
}
