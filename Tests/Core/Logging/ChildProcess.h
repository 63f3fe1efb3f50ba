// Runs a program as a child process with a given environment, its standard
// output and standard error sent to files, for tests whose subject redirects
// or ends the process.
#pragma once

#include <string>
#include <vector>

struct ChildResult
{
    bool exited = false;  // false when it died of a signal or could not start
    int exitCode = -1;
    std::string standardOutput;
    std::string standardError;
};

// environment holds "NAME=value" entries; the child gets these and the
// sanitizer settings of this process, nothing else. With
// traced set the child runs under this process as its tracer.
ChildResult RunChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, bool traced = false);

std::string ReadWholeFile(const std::string& path);
bool FileExists(const std::string& path);
// A new empty folder below TMPDIR (or /tmp).
std::string MakeTemporaryFolder();
// Removes the folder and everything inside it.
void RemoveFolder(const std::string& path);
