#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Platform/Linux/SystemInfo/OpenURL.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// A stand-in "xdg-open" first on PATH that writes each argument it gets on its
// own line, so the test sees exactly what the handler would be given.
class OpenURLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/open-url-" + std::to_string(getpid());
        mkdir(m_Folder.c_str(), 0700);
        m_Output = m_Folder + "/arguments";
        std::ofstream script(m_Folder + "/xdg-open");
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << m_Output << "'\n";
        script.close();
        chmod((m_Folder + "/xdg-open").c_str(), 0700);
        const char* path = getenv("PATH");
        m_SavedPath = path ? path : "";
        setenv("PATH", (m_Folder + ":" + m_SavedPath).c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", m_SavedPath.c_str(), 1);
        unlink(m_Output.c_str());
        unlink((m_Folder + "/xdg-open").c_str());
        unlink((m_Folder + "/marker").c_str());
        rmdir(m_Folder.c_str());
    }
    std::string ReadOutput()
    {
        std::ifstream file(m_Output);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::string m_Folder;
    std::string m_Output;
    std::string m_SavedPath;
};
}

TEST_F(OpenURLTest, URLReachesTheHandlerAsOneArgument)
{
    const std::string urls[] = {
        "https://example.com/a b;touch " + m_Folder + "/marker",
        "HTTP://example.com/$(touch " + m_Folder + "/marker)",
        "mailto:someone@example.com?subject=`id`",
    };
    for (const std::string& url : urls)
    {
        int pid = SpawnURLOpener(url);
        ASSERT_GT(pid, 0) << url;
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(ReadOutput(), url + "\n");
        EXPECT_NE(access((m_Folder + "/marker").c_str(), F_OK), 0) << "the URL ran as a command: " << url;
    }
}

TEST_F(OpenURLTest, OtherSchemesAreRefused)
{
    const char* urls[] = {"file:///etc/passwd", "javascript:alert(1)", "-h", "", "ftp://example.com/", "httpx://a"};
    for (const char* url : urls)
    {
        LogCapture log;
        EXPECT_EQ(SpawnURLOpener(url), -1) << url;
        EXPECT_FALSE(IsOpenableURL(url));
        ASSERT_EQ(log.Errors().size(), 1u) << url;
        EXPECT_NE(log.Errors()[0].find("OpenURL"), std::string::npos);
    }
    EXPECT_NE(access(m_Output.c_str(), F_OK), 0);
}
