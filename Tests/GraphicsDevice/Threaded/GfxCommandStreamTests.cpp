// The command stream's byte layout, checked from both ends against fixtures
// typed by hand from the command table: the client writes exactly these bytes,
// and the worker, reading them, calls the real device with the same arguments.
#include <functional>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Device/GfxRenderTargetSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Tests/GraphicsDevice/Threaded/ThreadedTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace ThreadedTest;

namespace StreamFormat
{
    // The by-pointer upload puts this array's address into the stream, so the client call and the
    // fixture have to name the same array. Static storage also keeps it alive for as long as a
    // worker may read through that address.
    const uint8_t kPixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};

    // One operation seen from both ends. The first test runs call on a client and compares the
    // ring with bytes; the second feeds bytes to a worker and compares the device's last record
    // with logged. Neither end is checked against the other's output.
    struct Case
    {
        const char* name;
        std::function<void(GfxDevice&)> call;
        // A function rather than a value, so each use builds a fixture of its own.
        std::function<FixtureBytes()> bytes;
        const char* logged;   // what the real device is called with
    };

    // Called once for the device call and again for the fixture. The assignment is compared as raw
    // memory over its whole size, so two objects built by the same binds must agree byte for byte.
    ChannelAssigns SomeChannels()
    {
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelColor, kVertexCompColor);
        return channels;
    }

    // The position of a case matters: a test below takes the inline upload as entry 12, counted
    // from 0, so new cases belong after it. Every fixture opens with the u32 command identifier.
    // For Clear those 4 bytes are followed by 4 for the flags, 16 for the colour, 4 for the depth
    // and 4 for the stencil, which makes the 28 of its name.
    std::vector<Case> Cases()
    {
        return {
            {"Clear: one 28-byte item",
             [](GfxDevice& d) { d.Clear(7, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 3); },
             [] { return FixtureBytes().U32(10004).U32(7).F32(0.25f).F32(0.5f).F32(0.75f).F32(1.0f).F32(1.0f).U32(3); },
             "Clear 7 (0.25 0.5 0.75 1) 1 3"},
            {"SetViewport: a 16-byte rectangle",
             [](GfxDevice& d) { d.SetViewport(RectInt(1, 2, 640, 480)); },
             [] { return FixtureBytes().U32(10023).I32(1).I32(2).I32(640).I32(480); },
             "SetViewport 1 2 640 480"},
            {"SetUserBackfaceMode: a bool as u32",
             [](GfxDevice& d) { d.SetUserBackfaceMode(true); },
             [] { return FixtureBytes().U32(10005).U32(1); },
             "SetUserBackfaceMode 1"},
            {"SetBackfaceMode: a bool byte whose slot is not written past it",
             [](GfxDevice& d) { d.SetBackfaceMode(true); },
             [] { return FixtureBytes().U32(10022).Byte(1); },
             "SetBackfaceMode 1"},
            {"SetTextureParams: the bool byte inside is followed by three padding bytes",
             [](GfxDevice& d) {
                 // Counted from the end of the identifier, six 4-byte fields put the true at byte
                 // 24. The colour space after it needs a multiple of 4, so bytes 25 to 27 are
                 // padding and its 1 sits at byte 28.
                 d.SetTextureParams(TextureID(11), kTexDim2D, kTexFilterTrilinear, kTexWrapClamp, 8, -0.5f, true, static_cast<TextureColorSpace>(1));
             },
             [] { return FixtureBytes().U32(10027).U32(11).I32(2).I32(2).I32(1).I32(8).F32(-0.5f).Raw("\1", 1).Zeros(3).I32(1); },
             "SetTextureParams 11 2 2 1 8 -0.5 1 1"},
            {"SetGlobalDepthBias: two separate items",
             [](GfxDevice& d) { d.SetGlobalDepthBias(2.0f, 0.5f); },
             [] { return FixtureBytes().U32(10092).F32(2.0f).F32(0.5f); },
             "SetGlobalDepthBias 2 0.5"},
            {"DrawNullGeometry: three items",
             [](GfxDevice& d) { d.DrawNullGeometry(kPrimitiveLines, 6, 2); },
             [] { return FixtureBytes().U32(10149).I32(3).I32(6).I32(2); },
             "DrawNullGeometry 3 6 2"},
            {"ImmediateTexCoord: unit and three floats",
             [](GfxDevice& d) { d.ImmediateTexCoord(2, 1.0f, 2.0f, 3.0f); },
             [] { return FixtureBytes().U32(10079).I32(2).F32(1.0f).F32(2.0f).F32(3.0f); },
             "ImmediateTexCoord 2 1 2 3"},
            {"SetTextureName: the length counts the zero byte",
             [](GfxDevice& d) { d.SetTextureName(TextureID(12), "albedo"); },
             [] { return FixtureBytes().U32(10157).U32(12).U32(7).Text("albedo"); },
             "SetTextureName 12 'albedo'"},
            {"SetTextureName with an empty name: length 1 and one item holding the zero",
             [](GfxDevice& d) { d.SetTextureName(TextureID(12), ""); },
             [] { return FixtureBytes().U32(10157).U32(12).U32(1).Raw("", 1).Skip(3); },
             "SetTextureName 12 ''"},
            {"UploadSparseTextureTile without data: size 0 and no block",
             [](GfxDevice& d) { d.UploadSparseTextureTile(TextureID(13), 1, 2, 0, nullptr, 64, 16); },
             [] { return FixtureBytes().U32(10068).U32(13).I32(1).I32(2).I32(0).U32(0).I32(16); },
             "UploadSparseTextureTile 13 1 2 0 null 0 16"},
            {"UploadTexture2D by pointer: the caller's address, no bytes",
             [](GfxDevice& d) {
                 // The second 1 after the format selects the pointer form; the inline case below
                 // has 0 there. The stream then holds the address alone, so the memory must stay
                 // valid until the device has read it.
                 d.UploadTexture2D(TextureID(14), kTexDim2D, kPixels, 8, 2, 1, static_cast<TextureFormat>(4), 1, 1, static_cast<TextureUsageMode>(0),
                                   static_cast<TextureColorSpace>(0));
             },
             [] {
                 return FixtureBytes().U32(10062).U32(14).I32(2).I32(8).I32(2).I32(1).I32(4).I32(1).U32(1).I32(0).I32(0).Ptr(kPixels);
             },
             "UploadTexture2D 14 2 8 #"},
            {"UploadTexture2D inline: the bytes padded to 4",
             [](GfxDevice& d) {
                 // Six bytes are copied and the block is rounded up to 8, which keeps the next
                 // command on a multiple of 4. The two bytes of filling are skipped in the
                 // comparison.
                 d.UploadTexture2D(TextureID(14), kTexDim2D, kPixels, 6, 3, 1, static_cast<TextureFormat>(4), 1, 0, static_cast<TextureUsageMode>(0),
                                   static_cast<TextureColorSpace>(0));
             },
             [] { return FixtureBytes().U32(10062).U32(14).I32(2).I32(6).I32(3).I32(1).I32(4).I32(1).U32(0).I32(0).I32(0).Raw(kPixels, 6).Skip(2); },
             "UploadTexture2D 14 2 6 #"},
            {"DrawBuffers: pointer-sized fields sit at multiples of 8",
             [](GfxDevice& d) {
                 VertexStreamSource stream(nullptr, 12);
                 // Fields left alone here must default to zero: the fixture expects seven words
                 // for the range, and four of them are 0.
                 DrawBuffersRange range;
                 range.topology = kPrimitiveTriangleStrip;
                 range.firstVertex = 2;
                 range.vertexCount = 4;
                 d.DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, SomeChannels());
             },
             [] {
                 const ChannelAssigns channels = SomeChannels();
                 VertexStreamSource stream(nullptr, 12);
                 // Three parts follow the identifier: a fixed header with the counts, two pointers
                 // and the channels, then one 16-byte stream entry, then one 28-byte range. The
                 // four zeros after the channels bring the stream's pointer to a multiple of 8.
                 return FixtureBytes()
                     .U32(10105)
                     .Ptr(nullptr)
                     .I32(1)
                     .I32(1)
                     .Ptr(nullptr)
                     .Raw(&channels, sizeof(channels))
                     .Zeros(4)   // the structure's tail padding, written as zeros
                     .Ptr(stream.buffer)
                     .U32(12)
                     .Skip(4)   // the caller's own padding travels uncompared
                     .I32(1)
                     .U32(0)
                     .U32(0)
                     .U32(0)
                     .U32(2)
                     .U32(4)
                     .U32(0);
             },
             "DrawBuffers null null/12 null"},
            {"PresentFrame with channels: flags, unused bytes, frame number, then the assignment",
             [](GfxDevice& d) {
                 const ChannelAssigns channels = SomeChannels();
                 d.PresentFrame(&channels);
             },
             [] {
                 const ChannelAssigns channels = SomeChannels();
                 // The signal flag and the frame number are both 1 because this is the first
                 // present of a new client. A second present by the same client carries signal 0.
                 return FixtureBytes().U32(10071).Raw("\1\1", 2).Zeros(2).U32(1).Raw(&channels, sizeof(channels));
             },
             "PresentFrame #"},
        };
    }
}

TEST(GfxCommandStream, ClientWritesTheBytesOfTheCommandTable)
{
    for (const StreamFormat::Case& c : StreamFormat::Cases())
    {
        SCOPED_TRACE(c.name);
        // A new client for each case: its command then starts at byte 0 of the ring, and nothing
        // an earlier case left in the client, such as a present already counted, can change the
        // bytes.
        RingClient ring;
        c.call(ring.Client());
        const FixtureBytes expected = c.bytes();
        // Gives the offsets that differ; bytes the fixture marks as skipped are not among them.
        // The first offset is enough to find the field, since a field of the wrong size shifts all
        // that follows it.
        const std::vector<size_t> differences = expected.Differences(ring.Bytes(), ring.Written());
        EXPECT_TRUE(differences.empty()) << "first difference at byte " << (differences.empty() ? 0 : differences[0]) << " of "
                                         << expected.Size();
    }
}

// The worker is fed the hand-typed bytes and not the client's output, so a layout mistake made
// alike in writer and reader cannot cancel itself out.
TEST(GfxCommandStream, WorkerCallsTheRealDeviceWithTheArgumentsOfTheBytes)
{
    for (const StreamFormat::Case& c : StreamFormat::Cases())
    {
        SCOPED_TRACE(c.name);
        ReplayWorker replay;
        replay.Replay(c.bytes());
        // Fatal, because back() on an empty vector is undefined.
        ASSERT_FALSE(replay.Device().calls.empty());
        const std::string& last = replay.Device().calls.back();
        // A find result of 0 means the record begins with the expected text. What a record prints
        // after that, such as the hash behind a #, is left unchecked here.
        EXPECT_EQ(0u, last.find(c.logged)) << last;
        EXPECT_EQ(0, replay.Device().foreignThreadCalls.load());
    }
}

TEST(GfxCommandStream, PointerAndInlineUploadsReachTheDeviceWithTheCallersBytes)
{
    // By pointer the device reads the caller's memory itself; inline it reads a
    // copy: both hash the same six bytes.
    ReplayWorker replay;
    // Entry 12 is the inline upload, whose size is 6.
    replay.Replay(StreamFormat::Cases()[12].bytes());
    // The same command with the pointer flag set and the address in place of the bytes. The size
    // stays 6, so the last two bytes of the array must not enter the hash.
    replay.Replay(FixtureBytes().U32(10062).U32(14).I32(2).I32(6).I32(3).I32(1).I32(4).I32(1).U32(1).I32(0).I32(0).Ptr(StreamFormat::kPixels));
    const std::vector<std::string> uploads = replay.Device().CallsStartingWith("UploadTexture2D");
    ASSERT_EQ(2u, uploads.size());
    // The text up to and including the # takes 24 characters, so the first 40 reach 16 characters
    // into the hash.
    EXPECT_EQ(uploads[0].substr(0, 40), uploads[1].substr(0, 40));
}

TEST(GfxCommandStream, IdentifiersWithoutACaseAreReportedWithThePreviousOne)
{
    struct Row
    {
        uint32_t identifier;
        const char* message;
    };
    // 10093 lies between identifiers in use, such as 10092 and 10096, while 20000 and 10002 lie
    // above and below those used in these tests. The 10025 in each message is the disable-scissor
    // replayed just before.
    const Row rows[] = {{10093, "Gfx command not handled: 10093 (Last command: 10025)"},
                        {20000, "Gfx command not handled: 20000 (Last command: 10025)"},
                        {10002, "Gfx command not handled: 10002 (Last command: 10025)"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.identifier);
        // A capture and a worker for each row: the message cannot be one left by an earlier row,
        // and the previous command is known to be 10025.
        LogCapture log;
        ReplayWorker replay;
        // Nothing more is read for it: the disable-scissor after it still runs.
        replay.Replay(FixtureBytes().U32(10025).U32(row.identifier).U32(10025));
        EXPECT_TRUE(log.Contains(row.message)) << (log.Errors().empty() ? "" : log.Errors()[0]);
        // One call from before the unknown identifier and one from after it. Had the worker taken
        // the following word as an argument, only the first would be here.
        EXPECT_EQ(2u, replay.Device().CallsStartingWith("DisableScissor").size());
    }
}

TEST(GfxCommandStream, OperationsWithNothingToDoWriteNothing)
{
    RingClient ring;
    GfxDeviceClient& client = ring.Client();
    // Gives the call a real array to point at although the count is 0.
    ConstantBufferHandle none[1];
    client.UpdateComputeConstantBuffers(0, none, 0, 0, nullptr, nullptr, nullptr, nullptr);
    client.DestroyComputeBuffer(ComputeBufferID(0));
    client.SetComputeProgram(ComputeProgramHandle());
    client.DispatchComputeProgram(ComputeProgramHandle(), 1, 1, 1);
    ComputeProgramHandle nullProgram;
    client.DestroyComputeProgram(nullProgram);
    RenderSurfaceHandle nullSurface;
    client.DestroyRenderSurface(nullSurface);
    client.DiscardContents(nullSurface);
    client.EndFrame();
    client.SetInvertProjectionMatrix(false);
    // One check serves all the calls above: a count other than 0 says that one of them wrote, but
    // not which.
    EXPECT_EQ(0u, ring.Written());
}

TEST(GfxCommandStream, ArgumentsLargerThanHalfTheRingAreRefusedBeforeAnythingIsWritten)
{
    RingClient ring;
    GfxDeviceClient& client = ring.Client();
    const uint32_t half = ring.Ring().GetMaxNonStreamSize();
    // Exactly half the ring passes; one entry more is refused with an error.
    const int fitting = static_cast<int>(half / sizeof(GfxTextureParam));
    // The division rounds down, so fitting entries take at most half the ring and one more takes
    // over half. The array is long enough for both calls.
    std::vector<GfxTextureParam> textures(fitting + 1);
    {
        LogCapture log;
        client.SetTextures(kShaderFragment, fitting + 1, textures.data());
        // The refusal has to come before the identifier is written. A command without its
        // arguments would make the worker read whatever follows as the missing part.
        EXPECT_EQ(0u, ring.Written());
        ASSERT_EQ(1u, log.Errors().size());
        EXPECT_NE(std::string::npos, log.Errors()[0].find("SetTextures"));
    }
    client.SetTextures(kShaderFragment, fitting, textures.data());
    // Four bytes of identifier, eight for the shader type and the count, then the entries. The sum
    // starts from 0 because the refused call left no trace.
    EXPECT_EQ(4u + 8u + fitting * sizeof(GfxTextureParam), ring.Written());
}

TEST(GfxCommandStream, DataBlocksOfHalfTheRingAreInlineAndLargerOnesStreamed)
{
    // Each ring without a reader takes one large block: two would not fit.
    RingClient inlineRing;
    const uint32_t half = inlineRing.Ring().GetMaxNonStreamSize();
    // Pinned because the piece count further down follows from it: 4,194,304 is exactly 1,024
    // pieces of 4,096 bytes, so one byte more needs a 1,025th.
    ASSERT_EQ(4194304u, half);
    std::vector<uint8_t> data(half + 1, 0x5A);
    VertexBuffer* inlineBuffer = inlineRing.Client().CreateVertexBuffer();
    // The create writes to the ring too, so sizes are measured from here. The second 4 in the sum
    // below is padding between identifier and header.
    const size_t afterCreate = inlineRing.Written();
    inlineRing.Client().UpdateVertexBuffer(inlineBuffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, half, data.data(), 0);
    const size_t afterInline = inlineRing.Written();
    // Identifier, a 32-byte header at a multiple of 8, then the bytes themselves.
    EXPECT_EQ(afterCreate + 4 + 4 + 32 + half, afterInline);
    // The last byte written is data: an inline block has no marker behind it, and this size needs
    // no padding.
    EXPECT_EQ(0x5A, inlineRing.Bytes()[afterInline - 1]);
    inlineRing.Client().DeleteVertexBuffer(inlineBuffer);

    RingClient ring;
    GfxDeviceClient& client = ring.Client();
    VertexBuffer* streamedBuffer = client.CreateVertexBuffer();
    const size_t afterSecondCreate = ring.Written();
    client.UpdateVertexBuffer(streamedBuffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, half + 1, data.data(), 0);
    const size_t afterStreamed = ring.Written();
    // A size word, then 1,025 pieces of at most 4,096 bytes, each padded to 4
    // and followed by its marker 1234.
    const size_t pieces = (half + 1 + 4095) / 4096;
    // In order: identifier, padding, header, size word, the 1,024 full pieces, the single last
    // byte padded to 4, and one marker for each piece.
    EXPECT_EQ(afterSecondCreate + 4 + 4 + 32 + 4 + half + 4 + pieces * 4, afterStreamed);
    uint32_t total, marker;
    // The size word sits at 4 + 4 + 32 = 40, the first piece starts at 44 and its marker follows
    // 4,096 bytes later. Copying avoids reading a uint32_t through a byte pointer.
    memcpy(&total, ring.Bytes() + afterSecondCreate + 40, 4);
    memcpy(&marker, ring.Bytes() + afterSecondCreate + 44 + 4096, 4);
    EXPECT_EQ(half + 1, total);
    EXPECT_EQ(1234u, marker);
    client.DeleteVertexBuffer(streamedBuffer);
}

TEST(GfxCommandStream, UpdateWithoutDataWritesNoBlockAndTheWorkerPassesNull)
{
    // has-data 0 and no block: the command ends after its header.
    ReplayWorker replay;
    FixtureBytes bytes;
    // After 10097 come 8 bytes of pointer, five 4-byte fields and 4 of padding, a header of 32
    // bytes. The 10025 stands directly behind it: a worker that looked for a data block would
    // swallow it, and the last check would find no DisableScissor.
    bytes.U32(10096).Ptr(nullptr).U32(10097).Ptr(nullptr).I32(1).I32(0).U32(256).U32(0).U32(0).Zeros(4).U32(10025);
    replay.Replay(bytes);
    EXPECT_EQ(1u, replay.Device().CallsStartingWith("UpdateIndexBuffer null 1 0 256 null 0").size());
    EXPECT_EQ(1u, replay.Device().CallsStartingWith("DisableScissor").size());
}
