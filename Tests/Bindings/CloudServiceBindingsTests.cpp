// Cloud services from scripts: a script's service posts its events to a
// loopback collector, downloads a file with its callback, saves and restores
// data, and gets the fixed exceptions for null arguments and a destroyed
// service.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>

#include "Runtime/Core/Misc/ApplicationInfo.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Services/Cloud/CloudServiceHandler.h"
#include "Runtime/WebRequest/WWWCurl.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Services/CloudManagerSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/WebRequest/Support/LoopbackHttpServer.h"

namespace
{
// A single test runs a cloud service through probe scripts against an HTTP server in the same
// process. It checks three sides of the exchange: the log strings the probes return, the requests
// the server recorded, and the reference count of the native handler. Text wraps a native string
// as the managed object CallProbe accepts, here to pass the server's address. Identifier, data
// folder, downloads and manager are set up before CloudStart; after that nothing moves unless the
// test pumps CloudWebServicesUpdate itself, and CloudFinish comes last.
MonoObject* Text(const std::string& text)
{
    return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text.c_str()));
}

TEST(CloudServiceBindings, AScriptsServicePostsItsEventsAndDownloadsAFile)
{
    StartBindingsRuntime();
    TemporaryFolder scratch("vezod-cloud-bindings");
    // The service's folders go below the persistent data folder: a scratch one.
    ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", scratch.Path());
    const std::string previousIdentifier = GetApplicationInfo().GetBundleIdentifier();
    GetApplicationInfo().SetBundleIdentifier("com.example.cloudprobe");
    InstallCurlDownloads();
    // Noted before MakeManager runs, so that the end of the test drops the manager only when none
    // existed beforehand.
    const bool ownManager = GetCloudWebServicesManagerPtr() == nullptr;
    cloudtest::MakeManager();
    LoopbackHttpServer server;
    HttpAnswer file;
    file.body = "remote bytes";
    file.headers = {{"ETag", "\"r1\""}};
    server.Answer("/file", file);
    server.Answer("/collect", HttpAnswer());

    std::string log;
    {
        LogCapture capture;
        log = CallProbe("CloudStart", Text(server.Url("")));
    }
    CloudServiceHandler* handler = GetCloudWebServicesManager().GetCloudService(ICloudServiceHandler::kAnalytics);
    ASSERT_NE(nullptr, handler);
    const std::string folder = handler->GetServiceFolderName();
    // The probe logs a call that returned as "name=result" and one that threw as "name!message",
    // in call order, so this one comparison covers both the results and the exceptions.
    EXPECT_EQ("nullProject!ProjectId is null;init=True;folder=" + folder + ";stoppedQueue=False;nullSession!sessionInfo is null;"
              "start=True;nullConfig!serviceConfig is null;dispatch=True;nullEvent!eventData is null;queue1=True;queue2=True;"
              "save=True;restore={\"level\":2};emptySave=True;emptyRestore=null;escape=False;nullData!data is null;"
              "nullUrl!url is null;nullName!fileName is null;download=True;",
              log);
    EXPECT_EQ(0u, folder.find(scratch.Path() + "/")) << folder;
    // The expected ending is 22 characters long (6 + 6 + 10), which is the length cut from the end
    // of the folder.
    EXPECT_EQ("/Vezod/probe/Analytics", folder.substr(folder.size() - 22));

    // Frames until the collector has the block and the download was reported.
    std::string done;
    // The deadline turns a request that never arrives into failed expectations below instead of a
    // test that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline)
    {
        CloudWebServicesUpdate();
        done += CallProbe("CloudTakeLog");
        // A request that has reached the server may still have an answer the dispatcher has to
        // process, so counting the two requests (file and collect) is not enough; the dispatcher
        // must be idle too.
        if (!done.empty() && server.RequestCount() >= 2 && handler->GetDataDispatcher().IsIdle())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ("done:remote.txt,\"r1\",True,200;", done);
    bool posted = false;
    for (const RecordedRequest& request : server.Requests())
        if (request.path == "/collect")
        {
            posted = true;
            // Both queued events arrive in one body, in the order they were queued.
            EXPECT_EQ("{\"header\":{\"probe\":true},\"events\":[{\"n\":1},{\"n\":2}]}", request.body);
            EXPECT_EQ("yes", request.headers.at("x-probe"));
        }
    EXPECT_TRUE(posted);

    {
        LogCapture capture;
        EXPECT_EQ("stop=True;afterDestroy!CloudServiceHandler has already been destroyed;"
                  "unknown!CloudServiceHandler has already been destroyed;",
                  CallProbe("CloudFinish"));
        EXPECT_TRUE(capture.Contains("Unable to initialize CloudServiceHandler"));
    }
    // One reference outlives the script's service, so the handler pointer is still usable here and
    // the test closes it itself.
    EXPECT_EQ(1, handler->GetReferenceCount());
    handler->CloseService();
    if (ownManager)
        cloudtest::DropManager();
    UninstallCurlDownloads();
    GetApplicationInfo().SetBundleIdentifier(previousIdentifier);
}
}  // namespace
