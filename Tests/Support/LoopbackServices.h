// The loopback collector and game service of Tools/LoopbackServices (on
// 127.0.0.1 and a free port) in a process of their own, for the tests that
// talk to them; they stop when their standard input closes. The binary
// defines VEZOD_LOOPBACK_SERVICES_SCRIPT, the script's path.
#pragma once

#include <string>

class LoopbackServices
{
public:
    LoopbackServices();
    ~LoopbackServices();
    LoopbackServices(const LoopbackServices&) = delete;
    LoopbackServices& operator=(const LoopbackServices&) = delete;

    // Empty when the services did not start.
    const std::string& Url() const { return m_Url; }
    // The body of a GET, or "" (HTTP/1.0: the server closes after answering).
    std::string Get(const std::string& path) const;

private:
    int m_Pid = -1;
    int m_Input = -1;
    int m_Port = 0;
    std::string m_Url;
};
