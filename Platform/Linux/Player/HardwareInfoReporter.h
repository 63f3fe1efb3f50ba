// The hardware report: once per machine, when the game allows it and its
// build names a statistics endpoint, the player posts an anonymous description
// of the machine (system, processor, graphics device, memory, screen) there.
//
// The endpoint's host and the hash's salt are settings of the build, the
// bundle's Info.plist keys "VezodHardwareReportHost" and
// "VezodHardwareReportSalt": without a host nothing is sent (the build's
// default), and tests name a listener on 127.0.0.1. The machine-wide
// preference "StandaloneStatsDone" is set only once the endpoint accepted the
// report, so a report that failed (no network, a refusal) is sent again at a
// later start. Main thread only.
#pragma once

#include <string>

#include "Runtime/Engine/SystemInfo/HardwareReport.h"

class WWW;

struct HardwareReportSettings
{
    // "name" or "name:port"; empty: no report.
    std::string host;
    std::string salt;
};

// The settings of an Info.plist; empty when the file, or a key, is missing.
HardwareReportSettings ReadHardwareReportSettings(const std::string& infoPlistPath);

// This machine, its graphics device and the game, with the hash over the salt.
HardwareReportFields GatherHardwareReportFields(const std::string& salt);

class HardwareInfoReporter
{
public:
    // Starts the report when the player runs with a user, the game submits
    // analytics, the machine has not reported yet and an endpoint is set.
    void ReportHardwareInfo();
    // Waits a little for a report still on its way, records a report the
    // endpoint accepted, and releases the request.
    void Shutdown();

    bool HasRequest() const { return m_Request != nullptr; }

    // Where the settings are read; by default the running bundle's Info.plist.
    void SetInfoPlistPath(const std::string& path) { m_InfoPlistPath = path; }

private:
    WWW* m_Request = nullptr;
    std::string m_InfoPlistPath;
};

extern HardwareInfoReporter s_HardwareInfoReport;

// The global preference a report the endpoint accepted sets.
extern const char* const kStandaloneStatsDone;  // "StandaloneStatsDone"

// Puts the reporter into the player's start-up and shutdown.
void InstallHardwareInfoReporter();
