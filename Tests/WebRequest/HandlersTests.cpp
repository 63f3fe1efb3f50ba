// The upload handler's byte pump, the buffer handler's progress and the file
// handler's refusal of paths that leave their folder.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/UploadHandler.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
template<class T>
struct Held
{
    T* handler;
    explicit Held(T* made) : handler(made) {}
    ~Held() { handler->Release(); }
    T* operator->() const { return handler; }
};

TEST(UploadHandlerRawTest, WithoutDataItHasNothingToSendAndRefusesToTransmit)
{
    Held<UploadHandlerRaw> raw(VEZOD_NEW(UploadHandlerRaw, kMemWebRequest)());
    char buffer[8];
    EXPECT_FLOAT_EQ(1.0f, raw->GetProgress());
    EXPECT_EQ(0u, raw->GetNumBytesLeft());
    EXPECT_EQ(-1, raw->TransmitBytes(buffer, 1, sizeof(buffer)));
}

TEST(UploadHandlerRawTest, TransmitsInPiecesAndResetStartsOver)
{
    const std::string payload = "0123456789";
    Held<UploadHandlerRaw> raw(VEZOD_NEW(UploadHandlerRaw, kMemWebRequest)(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
    char buffer[4];
    std::string sent;
    int n;
    while ((n = raw->TransmitBytes(buffer, 1, sizeof(buffer))) > 0)
        sent.append(buffer, size_t(n));
    EXPECT_EQ(payload, sent);
    EXPECT_EQ(0, n);
    EXPECT_FLOAT_EQ(1.0f, raw->GetProgress());
    EXPECT_EQ(10u, raw->GetBytesSent());
    raw->Reset();
    EXPECT_EQ(10u, raw->GetNumBytesLeft());
    ASSERT_EQ(4, raw->TransmitBytes(buffer, 2, 2));
    EXPECT_FLOAT_EQ(0.4f, raw->GetProgress());
}

TEST(DownloadHandlerBufferTest, ProgressIsReceivedOverReservedOrOneHalfWithoutAReservation)
{
    const uint8_t ten[10] = {};
    Held<DownloadHandlerBuffer> reserved(VEZOD_NEW(DownloadHandlerBuffer, kMemWebRequest)());
    reserved->OnReceiveContentLength(40);
    ASSERT_EQ(10u, reserved->OnReceiveData(ten, 10));
    EXPECT_FLOAT_EQ(0.25f, reserved->GetProgress());

    Held<DownloadHandlerBuffer> unreserved(VEZOD_NEW(DownloadHandlerBuffer, kMemWebRequest)());
    ASSERT_EQ(10u, unreserved->OnReceiveData(ten, 10));
    EXPECT_FLOAT_EQ(0.5f, unreserved->GetProgress());
    unreserved->OnCompleteContent();
    EXPECT_FLOAT_EQ(1.0f, unreserved->GetProgress());
    EXPECT_EQ(10u, unreserved->GetReceivedBytes());
}

TEST(DownloadHandlerBufferTest, AnAnnouncedLengthReservesNoMoreThanTheLimit)
{
    Held<DownloadHandlerBuffer> handler(VEZOD_NEW(DownloadHandlerBuffer, kMemWebRequest)());
    // A server may announce anything: 2^63 bytes must not be reserved.
    handler->OnReceiveContentLength(size_t(1) << 63);
    EXPECT_LE(handler->GetMemorySize(), size_t(16) << 20);
    const uint8_t byte = 7;
    EXPECT_EQ(1u, handler->OnReceiveData(&byte, 1));
}

TEST(DownloadHandlerVFSTest, WritesBelowItsFolderAndRefusesPathsThatLeaveIt)
{
    TemporaryFolder folder("vfs");
    LogCapture log;
    const char* refused[] = {"../escape.bin", "a/../../escape.bin", "/tmp/absolute.bin", "", ".."};
    for (const char* path : refused)
    {
        Held<DownloadHandlerVFS> handler(VEZOD_NEW(DownloadHandlerVFS, kMemWebRequest)());
        EXPECT_FALSE(handler->Init(folder.Path(), path)) << path;
        const uint8_t byte = 1;
        EXPECT_EQ(0u, handler->OnReceiveData(&byte, 1)) << path;
    }
    Held<DownloadHandlerVFS> handler(VEZOD_NEW(DownloadHandlerVFS, kMemWebRequest)());
    ASSERT_TRUE(handler->Init(folder.Path(), "body..bin"));
    handler->OnReceiveContentLength(6);
    EXPECT_EQ(3u, handler->OnReceiveData(reinterpret_cast<const uint8_t*>("abc"), 3));
    EXPECT_FLOAT_EQ(0.5f, handler->GetProgress());
    EXPECT_EQ(3u, handler->OnReceiveData(reinterpret_cast<const uint8_t*>("def"), 3));
    handler->OnCompleteContent();
    EXPECT_FLOAT_EQ(1.0f, handler->GetProgress());
    std::ifstream file(folder.Path() + "/body..bin", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ("abcdef", text.str());
}
}  // namespace
