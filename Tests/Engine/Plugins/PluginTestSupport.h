// A bundle of its own for plug-in tests: Contents/Plugins holds copies of the
// test plug-ins, and the bundle is the application path while it lives.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/FileSystem.h"

class PluginTestBundle
{
public:
    explicit PluginTestBundle(const std::string& name)
    {
        if (!FileSystemIsMounted())
            FileSystem::Start();
        const char* tmp = getenv("TMPDIR");
        // A folder no earlier bundle of the process used: a library still mapped
        // from an earlier path would be found again by its name.
        static int s_Bundles = 0;
        m_Root = std::string(tmp && *tmp ? tmp : "/tmp") + "/plugins-" + std::to_string(getpid()) + "-" +
                 std::to_string(++s_Bundles) + "-" + name;
        m_Plugins = m_Root + "/Game.app/Contents/Plugins";
        EXPECT_EQ(system(("mkdir -p '" + m_Plugins + "'").c_str()), 0);
        SetApplicationPath(m_Root + "/Game.app");
    }
    ~PluginTestBundle()
    {
        SetApplicationPath(std::string());
        system(("rm -rf '" + m_Root + "'").c_str());
    }

    const std::string& Plugins() const { return m_Plugins; }
    // Copies a built library into Contents/Plugins under the file name.
    bool Add(const std::string& library, const std::string& fileName) const
    {
        std::ifstream in(library, std::ios::binary);
        std::ofstream out(m_Plugins + "/" + fileName, std::ios::binary);
        out << in.rdbuf();
        return in.good() && out.good();
    }

private:
    std::string m_Root;
    std::string m_Plugins;
};
