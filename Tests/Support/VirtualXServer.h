// A virtual X server (Xvfb, which the install script provides) for tests that
// need a real window system. It runs on a display number no other server uses
// and is stopped with the object.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class VirtualXServer
{
public:
    // The screens and extensions as Xvfb's arguments, e.g. {"-screen", "0",
    // "1280x1024x24", "+xinerama"}. Waits at most 60 s for the server.
    explicit VirtualXServer(const std::vector<std::string>& arguments = {"-screen", "0", "1280x1024x24"});
    // Another X server program with its arguments after the display name (for
    // example "Xorg" with a dummy driver's configuration, whose monitors are
    // separate outputs of one screen, unlike Xvfb's).
    VirtualXServer(const std::string& program, const std::vector<std::string>& arguments);
    ~VirtualXServer();
    VirtualXServer(const VirtualXServer&) = delete;
    VirtualXServer& operator=(const VirtualXServer&) = delete;

    // Whether the server accepts connections.
    bool Started() const { return m_Started; }
    // ":N", for DISPLAY.
    std::string DisplayName() const { return ":" + std::to_string(m_DisplayNumber); }
    // What went wrong when it did not start.
    const std::string& Error() const { return m_Error; }

private:
    bool Spawn(const std::string& program, const std::vector<std::string>& arguments);

    pid_t m_Pid = -1;
    int m_DisplayNumber = 0;
    bool m_Started = false;
    std::string m_Error;
};
