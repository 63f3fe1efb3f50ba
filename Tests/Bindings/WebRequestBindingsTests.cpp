// The web request and handler calls as scripts make them: the refusals of new,
// sent and destroyed requests, the handlers' own calls, and requests sent to a
// loopback server whose results, headers and handler data the script reads, with
// a script handler's blocks cut to its buffer on the main thread.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/WebRequest/VezodWebRequestManager.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/WebRequest/Support/LoopbackHttpServer.h"

namespace
{
MonoObject* WebText(const std::string& text)
{
    return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text.c_str()));
}

MonoObject* WebBoxed(int value)
{
    return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
}

void AppendPng(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// An 8-bit RGBA PNG with no gamma chunk, so the decoder passes the bytes through.
std::string WritePng(const uint8_t* rows, uint32_t width, uint32_t height)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return std::string();
    }
    png_set_write_fn(png, &out, &AppendPng, nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, rows + size_t(y) * width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

class WebRequestBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        StartBindingsRuntime();
        VezodWebRequestManager::Initialize();
        VezodWebRequestManager::InitializationCallback();
        // Finished requests resume their scripts through the main-thread queue.
        if (GetJobQueue() == nullptr)
        {
            CreateJobQueue(1);
            s_MadeJobQueue = true;
        }
    }
    static void TearDownTestSuite()
    {
        VezodWebRequestManager::Cleanup();
        if (s_MadeJobQueue)
            DestroyJobQueue();
        s_MadeJobQueue = false;
    }

    // The frames of the main thread until the script sees the request done: the
    // manager's script handlers and the queued main-thread jobs run in each.
    std::string RunUntilDone(const std::string& url, int kind)
    {
        const std::string started = CallProbe("WebStart", WebText(url), WebBoxed(kind));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (CallProbe("WebIsDone") != "True" && std::chrono::steady_clock::now() < deadline)
        {
            VezodWebRequestManager::InvokeScriptHandlers();
            while (ExecuteOneJobInMainThread())
            {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A few more frames: the handler completes after the state moved on.
        for (int frame = 0; frame < 200 && VezodWebRequestManager::GetScriptHandlerCount() != 0; ++frame)
        {
            VezodWebRequestManager::InvokeScriptHandlers();
            while (ExecuteOneJobInMainThread())
            {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return started;
    }

    static bool s_MadeJobQueue;
    LoopbackHttpServer m_Server;
};
bool WebRequestBindings::s_MadeJobQueue = false;

const char kSentRefusals[] =
    "InvalidOperationException:VezodWebRequest has already been sent; cannot begin sending the request again,"
    "InvalidOperationException:VezodWebRequest has already been sent and its URL cannot be altered,"
    "InvalidOperationException:VezodWebRequest has already been sent and its request headers cannot be altered,"
    "InvalidOperationException:VezodWebRequest has already been sent; cannot modify the download handler,"
    "InvalidOperationException:VezodWebRequest has already been sent; cannot modify the upload handler,"
    "InvalidOperationException:VezodWebRequest has already been sent and its redirect limit cannot be altered,"
    "InvalidOperationException:VezodWebRequest has already been sent and its request method can no longer be altered";
}  // namespace

TEST_F(WebRequestBindings, ANewRequestAnswersItsDefaultsAndRefusesBadSettings)
{
    EXPECT_EQ("-1,null,-1,-1,32,True,False,GET,null,null,True"
              "|128,ArgumentException:Cannot set a redirect limit higher than 128 redirects"
              "|InvalidOperationException:Header value contains invalid characters,"
              "InvalidOperationException:Header name contains invalid characters,"
              "InvalidOperationException:Cannot override system-specified headers,set,yes"
              "|PATCH|NullReferenceException:VezodWebRequest has already been destroyed",
              CallProbe("WebRequestNew"));
}

TEST_F(WebRequestBindings, UploadHandlersHoldACopyOfTheirPayload)
{
    EXPECT_EQ("0,1,3,text/x-test,0,ArgumentException:Cannot create a data handler without payload data"
              "|NullReferenceException:UploadHandler has already been destroyed",
              CallProbe("WebUploadHandlers"));
    EXPECT_EQ("InvalidOperationException:Texture has not yet finished downloading", CallProbe("WebTextureEarly"));
}

TEST_F(WebRequestBindings, ASentRequestReportsItsResponseAndRefusesChanges)
{
    HttpAnswer answer;
    answer.body = std::string("abc\0def", 7);
    answer.headers = {{"X-Served", "yes"}, {"X-Other", "1"}};
    m_Server.Answer("/text", answer);
    // Sent, no longer modifiable, and every change refused. The response code
    // is -1 until the answer's status line is in, which the loopback server
    // may already have sent when the script reads it right after sending (a
    // loaded machine can hold the main thread that long).
    const std::string started = RunUntilDone(m_Server.Url("/text"), 0);
    EXPECT_TRUE(started == std::string("True,False,-1|") + kSentRefusals || started == std::string("True,False,200|") + kSentRefusals)
        << started;
    // Four headers: the two given, and the length and date the server adds. The
    // text ends at the zero byte.
    EXPECT_EQ("True,False,null,200,1,7,yes|4|abc,7,True", CallProbe("WebResult"));
    CallProbe("WebFinish");

    m_Server.Handle("/echo", [](const RecordedRequest& request) {
        HttpAnswer echo;
        echo.body = request.method + ":" + request.body + ":" + request.headers.at("content-type");
        return echo;
    });
    RunUntilDone(m_Server.Url("/echo"), 5);
    EXPECT_EQ("True,False,null,200,1,33,null|2|POST:ABC:application/octet-stream,33,True", CallProbe("WebResult"));
    CallProbe("WebFinish");
}

TEST_F(WebRequestBindings, FailuresReachTheScriptAsMessagesWithoutAHandler)
{
    m_Server.Answer("/loop", [] {
        HttpAnswer loop;
        loop.status = 302;
        loop.headers = {{"Location", "/loop"}};
        return loop;
    }());
    RunUntilDone(m_Server.Url("/loop"), 4);
    EXPECT_EQ("True,True,Redirect limit exceeded,302,1,0,null|3", CallProbe("WebResult"));
    CallProbe("WebFinish");
}

TEST_F(WebRequestBindings, AScriptHandlerGetsEachBlockCutToItsBufferThenTheEnd)
{
    HttpAnswer answer;
    answer.body = "0123456789";
    m_Server.Answer("/blocks", answer);
    RunUntilDone(m_Server.Url("/blocks"), 1);
    EXPECT_EQ("True,False,null,200,1,10,null|2|4 4 2,True,-1,0123456789", CallProbe("WebResult"));
    CallProbe("WebFinish");
    EXPECT_EQ(0u, VezodWebRequestManager::GetScriptHandlerCount());
}

TEST_F(WebRequestBindings, AScriptHandlerThatRefusesABlockStopsTheRequest)
{
    HttpAnswer answer;
    answer.body = std::string(200000, 'x');
    answer.chunkSize = 1000;
    answer.chunkDelayMs = 1;
    m_Server.Answer("/refused", answer);
    RunUntilDone(m_Server.Url("/refused"), 2);
    // The failed transfer stored no status; the script saw one block and no end.
    const std::string result = CallProbe("WebResult");
    EXPECT_EQ(0u, result.find("True,True,Unable to write data,0,1,1000,null|")) << result;
    EXPECT_NE(std::string::npos, result.find("|1000,False,-1,")) << result;
    CallProbe("WebFinish");
}

TEST_F(WebRequestBindings, ADestroyedHandlerStaysWithItsRequestButItsGetterRaises)
{
    HttpAnswer answer;
    answer.body = "kept";
    m_Server.Answer("/kept", answer);
    RunUntilDone(m_Server.Url("/kept"), 0);
    EXPECT_EQ("NullReferenceException:DownloadHandler has already been destroyed,True", CallProbe("WebDropHandler"));
    CallProbe("WebFinish");
}

TEST_F(WebRequestBindings, ATextureHandlerDecodesTheDownloadedPicture)
{
    // A 3 x 2 RGBA picture written with libpng's own API; rows top first.
    const uint8_t pixels[2][3][4] = {{{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 128}},
                                     {{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 64}}};
    const std::string png = WritePng(&pixels[0][0][0], 3, 2);
    ASSERT_FALSE(png.empty());
    HttpAnswer answer;
    answer.body = png;
    answer.headers = {{"Content-Type", "image/png"}};
    m_Server.Answer("/picture.png", answer);
    RunUntilDone(m_Server.Url("/picture.png"), 3);
    // Texture rows go bottom first: (0, 0) is the file's bottom-left pixel and
    // the last one its top-right.
    EXPECT_EQ("True,False,null,200,1," + std::to_string(png.size()) + ",null|3|3x2," + std::to_string(png.size()) +
                  ",200 0 0 255,70 80 90 128",
              CallProbe("WebResult"));
    CallProbe("WebFinish");
}
