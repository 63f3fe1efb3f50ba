// Command buffers and render events: the recorded stream read back by a
// decoder of its own (kind words at 4-byte boundaries, the record sizes, the
// fields in order), replays on the legacy GL device read back (temporaries by
// name, clears, blits of plain textures, the camera's targets restored), the
// warnings and errors each once, plug-in events only into a loaded plug-in,
// reference counts through attachments, and a camera whose buffers at events
// 10, 12 and 20 run in its real render.
#include <dlfcn.h>

#include <cstring>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Engine/Plugins/NativePlugins.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"
#include "Tests/Engine/Plugins/RecordingPlugin.h"
#include "Tests/RenderLoops/BlitGLFixture.h"
#include "Tests/Support/BuildPaths.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"
#include "Runtime/GraphicsDevice/Shaders/TexEnv.h"
#include "Runtime/Core/Logging/LogOnce.h"

namespace
{
// The record sizes as the stream format fixes them (the plug-in record holds
// an 8-byte address here).
const size_t kStreamRecordBytes[15] = {12, 84, 92, 92, 12, 112, 32, 28, 32, 4, 8, 20, 68, 16, 12};

// One record found by DecodeStream. FieldAt takes offsets from the start of the buffer, so a field
// is read at this offset plus its place in the record.
struct DecodedCommand
{
    int32_t kind;
    size_t offset;  // of the record, after the kind word
};

// Walks the raw bytes without the buffer's own reader: align, read the kind word, note where the
// record starts, then skip it by its table size. The kind indexes that table directly, so the
// stream may hold only kinds 0 to 14.
std::vector<DecodedCommand> DecodeStream(const RenderingCommandBuffer& buffer)
{
    std::vector<DecodedCommand> commands;
    const char* data = buffer.GetBufferData();
    size_t at = 0;
    while (at < buffer.GetBufferSize())
    {
        // Rounds up to the next multiple of 4, so 13 would become 16 and 16 stays 16.
        at = (at + 3) & ~size_t(3);
        int32_t kind;
        std::memcpy(&kind, data + at, 4);
        at += 4;
        commands.push_back(DecodedCommand{kind, at});
        at += kStreamRecordBytes[kind];
        // Kinds 1 to 3 are the draws that can carry a property block, whose data follows the fixed
        // record and is not part of the table size.
        if (kind >= 1 && kind <= 3)
        {
            int32_t counts[2];
            // The position is already past the fixed record, so its last 8 bytes hold the two
            // counts. An entry takes 16 bytes and a float 4: counts of 2 and 5 add 32 + 20 = 52
            // bytes. If either count is zero nothing is skipped.
            std::memcpy(counts, data + at - 8, 8);
            if (counts[0] > 0 && counts[1] > 0)
                at += size_t(counts[0]) * 16 + size_t(counts[1]) * 4;
        }
    }
    return commands;
}

// Copies the bytes out instead of casting the pointer, so the offset need not be aligned for T. T
// has to be trivially copyable, and the caller must keep offset plus its size within the buffer.
template<class T>
T FieldAt(const RenderingCommandBuffer& buffer, size_t offset)
{
    T value;
    std::memcpy(&value, buffer.GetBufferData() + offset, sizeof(T));
    return value;
}

Rizuzev::FastPropertyName Property(const char* text)
{
    Rizuzev::FastPropertyName name;
    name.Init(text);
    return name;
}

// Counts messages, not occurrences: a message holding the text twice still adds 1.
int CountContaining(const std::vector<std::string>& messages, const std::string& text)
{
    int count = 0;
    for (const std::string& message : messages)
        count += message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// Has a valid address but belongs to no registered plug-in, which lets the plug-in test tell a
// foreign function from a null one.
void NotAPlugin(int) {}

std::vector<std::string> WarningsOf(const LogCapture& log)
{
    std::vector<std::string> warnings;
    for (const CapturedLog& entry : log.Entries())
        if (entry.type == LogType_Warning)
            warnings.push_back(entry.message);
    return warnings;
}

// The sheet of the same shared context that Replay passes in, so what a replayed command sets can
// be looked up here.
Rizuzev::PropertySheet& Globals()
{
    return Rizuzev::g_SharedPassContext->GetProperties();
}

// Returns null for a property the sheet does not hold, so a test can tell a command that never ran
// from one that set 0.
const float* GlobalFloat(const Rizuzev::FastPropertyName& name)
{
    const int offset = Globals().FindValueOffset(Rizuzev::PropertySheet::kFloat, name);
    return offset >= 0 ? Globals().GetValueAt<float>(offset) : nullptr;
}

const Vector4f* GlobalVector(const Rizuzev::FastPropertyName& name)
{
    const int offset = Globals().FindValueOffset(Rizuzev::PropertySheet::kVector, name);
    return offset >= 0 ? Globals().GetValueAt<Vector4f>(offset) : nullptr;
}

// A property that is absent and one that is present without a texture environment both give a
// default TextureID, so callers need only ask whether it is valid.
TextureID GlobalTexture(const Rizuzev::FastPropertyName& name)
{
    const int offset = Globals().FindValueOffset(Rizuzev::PropertySheet::kTexture, name);
    if (offset < 0)
        return TextureID();
    const Rizuzev::PropertySheet::TextureProperty* property = Globals().GetValueAt<Rizuzev::PropertySheet::TextureProperty>(offset);
    return property->texEnv != nullptr ? property->texEnv->m_TextureID : TextureID();
}

class CommandBufferGLTest : public BlitGLTest
{
protected:
    // The log-once state is cleared before each test; otherwise a message already logged by an
    // earlier test could stay silent and a count of exactly 1 would fail.
    void SetUp() override
    {
        BlitGLTest::SetUp();
        ClearRepeatingLogMessageState();
        m_Buffer = new RenderingCommandBuffer();
    }
    // The temporaries go back to the pool while the buffer is still held, because Release gives up
    // the fixture's own reference and may end the buffer. The current camera is reset because one
    // of the tests sets it.
    void TearDown() override
    {
        m_Buffer->ReleaseTempRTs();
        m_Buffer->Release();
        GetRenderManager().SetCurrentCamera(nullptr);
        BlitGLTest::TearDown();
    }
    void Replay() { m_Buffer->ExecuteCommandBuffer(*Rizuzev::g_SharedPassContext); }

    RenderingCommandBuffer* m_Buffer = nullptr;
};

// Records one command of each kind from 0 to 13 in kind order, so that a command's position in the
// decoded list must equal its kind. Nothing is executed while the commands are in the buffer, so
// made-up values such as object 77 and compute buffer 9 never have to resolve. Kind 14, the
// plug-in event, needs a loaded plug-in and is tested separately.
TEST_F(CommandBufferGLTest, TheStreamHoldsEachKindAtAFourByteBoundaryWithItsFieldsInOrder)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(1, 2, 3));
    MaterialPropertyBlock block;
    // One float and one vector make 2 entries and 1 + 4 = 5 floats, the counts expected below.
    block.AddPropertyFloat(Property("_Fade"), 0.25f);
    block.AddPropertyVector(Property("_Tint"), Vector4f(1, 2, 3, 4));
    Vezod::Material& material = BlitMaterial();
    m_Buffer->AddDrawRenderer(nullptr, &material, 2, -1);
    m_Buffer->AddDrawMesh(matrix, nullptr, &material, 1, 0, &block);
    m_Buffer->AddDrawProcedural(matrix, nullptr, 0, kPrimitiveLines, 6, 2, nullptr);
    m_Buffer->AddDrawProceduralIndirect(matrix, nullptr, 0, kPrimitiveTriangles, ComputeBufferID(9), 16, nullptr);
    m_Buffer->AddSetRenderTarget(RenderTextureParam::Named(Property("_Temp").index));
    const RenderTextureParam colors[2] = {RenderTextureParam::Builtin(10), RenderTextureParam::Object(77)};
    m_Buffer->AddSetRenderTarget(2, colors, RenderTextureParam::Builtin(2));
    m_Buffer->AddBlitRenderTarget(RenderTextureParam::Builtin(2), RenderTextureParam::Named(5), &material, 3);
    m_Buffer->AddClearRenderTarget(1, ColorRGBAf(0.5f, 0.25f, 0, 1), 1.0f, 0);
    m_Buffer->AddGetTempRT(Property("_Temp"), -1, -2, kRTFormatARGB32, kDepthFormat24, kTexFilterBilinear, kRTReadWriteLinear, 4);
    m_Buffer->AddReleaseTempRT(Property("_Temp"));
    m_Buffer->AddSetGlobalFloat(Property("_F"), 2.5f);
    m_Buffer->AddSetGlobalVector(Property("_V"), Vector4f(1, 2, 3, 4));
    m_Buffer->AddSetGlobalMatrix(Property("_M"), matrix);
    m_Buffer->AddSetGlobalTexture(Property("_T"), RenderTextureParam::Builtin(3));

    const std::vector<DecodedCommand> commands = DecodeStream(*m_Buffer);
    ASSERT_EQ(14u, commands.size());
    for (size_t i = 0; i < commands.size(); ++i)
    {
        EXPECT_EQ(int32_t(i), commands[i].kind);
        // The record starts right after its 4-byte kind word, so subtracting 4 gives the position
        // of that word.
        EXPECT_EQ(0u, (commands[i].offset - 4) % 4) << "kind " << i;
    }
    // DrawRenderer: renderer 0, material, submesh and pass as 16-bit fields.
    EXPECT_EQ(0, FieldAt<int32_t>(*m_Buffer, commands[0].offset));
    EXPECT_EQ(material.GetInstanceID(), FieldAt<int32_t>(*m_Buffer, commands[0].offset + 4));
    EXPECT_EQ(2, FieldAt<int16_t>(*m_Buffer, commands[0].offset + 8));
    EXPECT_EQ(-1, FieldAt<int16_t>(*m_Buffer, commands[0].offset + 10));
    // DrawMesh: the matrix, then the counts and the block's 2 entries and 5 floats.
    EXPECT_EQ(3.0f, FieldAt<float>(*m_Buffer, commands[1].offset + 14 * 4));
    EXPECT_EQ(2, FieldAt<int32_t>(*m_Buffer, commands[1].offset + 76));
    EXPECT_EQ(5, FieldAt<int32_t>(*m_Buffer, commands[1].offset + 80));
    EXPECT_EQ(Property("_Fade").index, FieldAt<int32_t>(*m_Buffer, commands[1].offset + 84));
    // The float values start after both entries: 84 bytes of record plus 2 * 16 bytes of entries.
    // The first one is the value of _Fade.
    EXPECT_EQ(0.25f, FieldAt<float>(*m_Buffer, commands[1].offset + 84 + 32));
    // Procedural: topology, vertices, instances.
    EXPECT_EQ(int32_t(kPrimitiveLines), FieldAt<int32_t>(*m_Buffer, commands[2].offset + 72));
    EXPECT_EQ(6, FieldAt<int32_t>(*m_Buffer, commands[2].offset + 76));
    // The indirect draw holds the compute buffer's ID where the direct one holds its vertex count.
    EXPECT_EQ(9, FieldAt<int32_t>(*m_Buffer, commands[3].offset + 76));
    // Targets as (instance ID, type, name ID).
    EXPECT_EQ(0, FieldAt<int32_t>(*m_Buffer, commands[4].offset));
    EXPECT_EQ(Property("_Temp").index, FieldAt<int32_t>(*m_Buffer, commands[4].offset + 8));
    // Multi: count, 8 IDs, 8 types, 8 names (unused slots 0 and -1), depth.
    EXPECT_EQ(2, FieldAt<int32_t>(*m_Buffer, commands[5].offset));
    // With IDs from byte 4, types from 36 and names from 68, byte 8 is the ID of slot 1.
    EXPECT_EQ(77, FieldAt<int32_t>(*m_Buffer, commands[5].offset + 8));
    EXPECT_EQ(10, FieldAt<int32_t>(*m_Buffer, commands[5].offset + 36));
    // 4 + 64 skips the count and the ID and type arrays; two more words reach the name of slot 2,
    // the first unused slot.
    EXPECT_EQ(-1, FieldAt<int32_t>(*m_Buffer, commands[5].offset + 4 + 64 + 2 * 4));
    // The depth target follows the three arrays at byte 100 as its own triple, and its type is the
    // second word.
    EXPECT_EQ(2, FieldAt<int32_t>(*m_Buffer, commands[5].offset + 100 + 4));
    // Blit: pass as 16 bits after the material.
    EXPECT_EQ(5, FieldAt<int32_t>(*m_Buffer, commands[6].offset + 20));
    EXPECT_EQ(3, FieldAt<int16_t>(*m_Buffer, commands[6].offset + 28));
    // The flags come after the 16 bytes of colour in the record, although they are the first
    // argument of the call.
    EXPECT_EQ(1u, FieldAt<uint32_t>(*m_Buffer, commands[7].offset + 16));
    // The sample count is the last of eight 4-byte fields.
    EXPECT_EQ(4, FieldAt<int32_t>(*m_Buffer, commands[8].offset + 28));
    EXPECT_EQ(2.5f, FieldAt<float>(*m_Buffer, commands[10].offset + 4));
    // The texture's name takes the first 4 bytes and the target triple follows, so its type is at
    // byte 8.
    EXPECT_EQ(3, FieldAt<int32_t>(*m_Buffer, commands[13].offset + 8));

    m_Buffer->ClearCommands();
    EXPECT_EQ(0u, m_Buffer->GetBufferSize());
    // Replaying the emptied buffer must take no temporary, although one had been recorded before
    // the clear.
    Replay();
    EXPECT_EQ(0u, m_Buffer->GetTempRTCount());
}

TEST_F(CommandBufferGLTest, ATemporaryTakenByNameIsTheTargetAndThePreviousTargetComesBack)
{
    RenderTexture& previous = MakeTarget(8, 8);
    // Red in the previous target and green in the temporary show which of the two the recorded
    // clear reached.
    Fill(previous, ColorRGBAf(1, 0, 0, 1));
    const Rizuzev::FastPropertyName temp = Property("_CommandTemp");
    m_Buffer->AddGetTempRT(temp, 8, 8, kRTFormatARGB32, kDepthFormatNone, kTexFilterNearest, kRTReadWriteDefault, 1);
    m_Buffer->AddSetRenderTarget(RenderTextureParam::Named(temp.index));
    m_Buffer->AddClearRenderTarget(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    m_Buffer->AddSetGlobalVector(Property("_CommandVector"), Vector4f(1, 2, 3, 4));
    // Made active only now, just before the replay, because the replay saves the target active at
    // its start and has to bring it back.
    RenderTexture::SetActive(&previous);
    Replay();
    EXPECT_EQ(&previous, RenderTexture::GetActive()) << "the saved target is active again";
    // No release was recorded, so the temporary outlives the replay and can still be found by name
    // and read.
    RenderTexture* taken = m_Buffer->FindTempRT(temp);
    ASSERT_NE(nullptr, taken);
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 255), Pixel(ReadBack(*taken), 8, 4, 4));
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), Pixel(ReadBack(previous), 8, 4, 4));
    EXPECT_EQ(taken->GetTextureID(), GlobalTexture(temp)) << "bound as a global texture";
    const Vector4f* vector = GlobalVector(Property("_CommandVector"));
    ASSERT_NE(nullptr, vector);
    EXPECT_EQ(3.0f, vector->z);
    // Until this call the pool counts the texture as taken.
    m_Buffer->ReleaseTempRTs();
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
}

TEST_F(CommandBufferGLTest, ANameTakenTwiceHoldsTwoTexturesAndReleaseFreesTheFirstAndUnbindsIt)
{
    // Two takes and one release under the same name must leave one texture, both in the buffer's
    // list and in the pool's count.
    const Rizuzev::FastPropertyName temp = Property("_TwiceTaken");
    m_Buffer->AddGetTempRT(temp, 4, 4, kRTFormatARGB32, kDepthFormatNone, kTexFilterNearest, kRTReadWriteDefault, 1);
    m_Buffer->AddGetTempRT(temp, 4, 4, kRTFormatARGB32, kDepthFormatNone, kTexFilterNearest, kRTReadWriteDefault, 1);
    m_Buffer->AddReleaseTempRT(temp);
    Replay();
    EXPECT_EQ(1u, m_Buffer->GetTempRTCount());
    EXPECT_EQ(1, GetRenderBufferManager().GetTakenCount());
    m_Buffer->ReleaseTempRTs();
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());

    // A single take released: the global no longer names the pooled texture.
    RenderingCommandBuffer* once = new RenderingCommandBuffer();
    once->AddGetTempRT(temp, 4, 4, kRTFormatARGB32, kDepthFormatNone, kTexFilterNearest, kRTReadWriteDefault, 1);
    once->AddReleaseTempRT(temp);
    once->ExecuteCommandBuffer(*Rizuzev::g_SharedPassContext);
    EXPECT_FALSE(GlobalTexture(temp).IsValid());
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
    // Release returns true when it gives up the last reference; here the test held the only one.
    EXPECT_TRUE(once->Release());

    // What the pool cannot give (3 samples) is neither bound nor listed.
    m_Buffer->ClearCommands();
    // The earlier commands had to be cleared first: replayed again, their two takes and one
    // release would leave one temporary and hide the result of this request.
    m_Buffer->AddGetTempRT(temp, 4, 4, kRTFormatARGB32, kDepthFormatNone, kTexFilterNearest, kRTReadWriteDefault, 3);
    LogCapture quiet;
    Replay();
    EXPECT_EQ(0u, m_Buffer->GetTempRTCount());
}

TEST_F(CommandBufferGLTest, BlitCopiesAPlainTextureNamedByInstanceID)
{
    Texture2D& pattern = MakePattern(8, 8);
    RenderTexture& target = MakeTarget(8, 8);
    // A null material with pass -1 asks for the plain copy, so the pixels must match the pattern
    // exactly, in position as well as colour.
    m_Buffer->AddBlitRenderTarget(RenderTextureParam::Object(pattern.GetInstanceID()), RenderTextureParam::Object(target.GetInstanceID()), nullptr,
                                  -1);
    Replay();
    const std::vector<uint8_t> bytes = ReadBack(target);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(PatternAt(x, y), Pixel(bytes, 8, x, y)) << x << "," << y;
}

// Unresolved targets warn once (with the property name, the buffer name and
// the command) and skip the command; invalid passes and unknown kinds are
// errors, each logged once however often the buffer replays.
TEST_F(CommandBufferGLTest, BadTargetsPassesAndKindsAreLoggedOnceAndSkipped)
{
    RenderTexture& previous = MakeTarget(4, 4);
    Vezod::Material& material = BlitMaterial();
    Camera& camera = MakeCamera(Vector3f(0, 0, -5));
    // This camera has no target texture, which lets built-in type 2 resolve to the back buffer
    // without a warning.
    GetRenderManager().SetCurrentCamera(&camera);
    m_Buffer->SetName("Effects");
    m_Buffer->AddSetRenderTarget(RenderTextureParam::Named(Property("_NeverTaken").index));
    // Type 3 is a valid built-in number with nothing behind it in this replay, so it warns, while
    // 15 and -1 below lie outside 1 to 14 and count as errors.
    m_Buffer->AddSetRenderTarget(RenderTextureParam::Builtin(3));
    m_Buffer->AddSetRenderTarget(RenderTextureParam::Builtin(2));
    for (int type : {15, -1})
        m_Buffer->AddSetRenderTarget(RenderTextureParam::Builtin(type));
    m_Buffer->AddDrawRenderer(nullptr, &material, 0, 0);
    Matrix4x4f identity = Matrix4x4f::identity;
    // These passes are recorded with a null mesh on purpose: the missing mesh skips the command
    // first, so no pass error may appear. PassesOutOfRangeInADrawMeshLogOnce tries the same passes
    // with a real mesh.
    for (int pass : {-2, 1})
        m_Buffer->AddDrawMesh(identity, static_cast<Mesh*>(nullptr), &material, 0, pass, nullptr);
    m_Buffer->AddDrawProcedural(identity, &material, 7, kPrimitiveTriangles, 3, 1, nullptr);
    LogCapture log;
    RenderTexture::SetActive(&previous);
    Replay();
    // The second replay meets the same bad commands again, so a count of 1 below proves that each
    // message is logged once and not once per replay.
    Replay();
    EXPECT_EQ(1, CountContaining(WarningsOf(log), "CommandBuffer: temporary render texture _NeverTaken not found while executing Effects (SetRenderTarget)"));
    EXPECT_EQ(1, CountContaining(WarningsOf(log), "CommandBuffer: built-in render texture type 3 not found while executing Effects (SetRenderTarget)"));
    EXPECT_EQ(0, CountContaining(WarningsOf(log), "type 2")) << "the camera target of a screen camera is the back buffer";
    // Numbers that name no built-in target are refused, not taken as the screen.
    for (const char* type : {"15", "-1"})
        EXPECT_EQ(1, CountContaining(log.Errors(), std::string("CommandBuffer: built-in render texture type ") + type +
                                                       " is not one of 1 to 14 while executing Effects (SetRenderTarget)"));
    // A mesh that is missing skips the command before the pass is checked.
    EXPECT_EQ(0, CountContaining(log.Errors(), "in DrawMesh"));
    EXPECT_EQ(1, CountContaining(log.Errors(), "RenderingCommandBuffer: invalid pass index 7 in DrawProcedural"));
    EXPECT_EQ(&previous, RenderTexture::GetActive());

    // Kind 99 after a SetRenderTarget: the replay stops there.
    RenderingCommandBuffer* broken = new RenderingCommandBuffer();
    broken->AddSetRenderTarget(RenderTextureParam::Builtin(2));
    broken->AddSetGlobalFloat(Property("_AfterTheBadKind"), 1.0f);
    const int32_t bad = 99;
    // The first command fills bytes 0 to 15, a 4-byte kind and a 12-byte record, so the second
    // kind word is at byte 16. Overwriting it turns the SetGlobalFloat, kind 10, into the unknown
    // 99.
    std::memcpy(const_cast<char*>(broken->GetBufferData()) + 16, &bad, 4);
    broken->AddSetGlobalFloat(Property("_NeverReached"), 1.0f);
    broken->ExecuteCommandBuffer(*Rizuzev::g_SharedPassContext);
    // The error also names the last good kind, 4 for SetRenderTarget, and uses the fallback name
    // because SetName was never called.
    EXPECT_EQ(1, CountContaining(log.Errors(), "Unknown RenderingCommandBuffer command: 99 (previous command: 4) in Unnamed command buffer"));
    // The bad kind has no known size, so the reader cannot find the next record, and this command
    // stays unexecuted.
    EXPECT_EQ(nullptr, GlobalFloat(Property("_NeverReached")));
    EXPECT_TRUE(broken->Release());
}

TEST_F(CommandBufferGLTest, PassesOutOfRangeInADrawMeshLogOnce)
{
    std::string error;
    MeshSpec spec;
    spec.shape = "cube";
    spec.size = 1.0f;
    Object* mesh = MakeShapeMesh(spec, error);
    ASSERT_NE(nullptr, mesh) << error;
    m_Objects.push_back(mesh->GetInstanceID());
    RenderTexture& target = MakeTarget(4, 4);
    Vezod::Material& material = BlitMaterial();
    // -2 and 1 are out of range for this material, while -1 is accepted; the total of two errors
    // at the end shows that -1 logs nothing.
    for (int pass : {-2, 1, -1})
        m_Buffer->AddDrawMesh(Matrix4x4f::identity, static_cast<Mesh*>(mesh), &material, 0, pass, nullptr);
    LogCapture log;
    RenderTexture::SetActive(&target);
    Replay();
    Replay();
    EXPECT_EQ(1, CountContaining(log.Errors(), "RenderingCommandBuffer: invalid pass index -2 in DrawMesh"));
    EXPECT_EQ(1, CountContaining(log.Errors(), "RenderingCommandBuffer: invalid pass index 1 in DrawMesh"));
    EXPECT_EQ(2u, log.Errors().size());
}

TEST_F(CommandBufferGLTest, PluginEventsGoOnlyIntoALoadedPlugin)
{
    LogCapture log;
    EXPECT_FALSE(m_Buffer->AddIssuePluginEvent(nullptr, 1));
    // Refused like the null pointer, since the function lies in the test program and not in a
    // registered plug-in.
    EXPECT_FALSE(m_Buffer->AddIssuePluginEvent(&NotAPlugin, 1));
    EXPECT_EQ(2u, log.Errors().size());
    EXPECT_EQ(0u, m_Buffer->GetBufferSize()) << "nothing recorded";

    void* handle = dlopen(VEZOD_RECORDING_PLUGIN_A, RTLD_NOW);
    ASSERT_NE(nullptr, handle) << dlerror();
    VezodPluginFunctions functions;
    functions.renderEvent = reinterpret_cast<VezodPluginFunctions::RenderEventFunc>(dlsym(handle, "VezodRenderEvent"));
    typedef const RecordingPluginLog* (*GetLog)();
    GetLog getLog = reinterpret_cast<GetLog>(dlsym(handle, "RecordingPluginGetLog"));
    ASSERT_NE(nullptr, functions.renderEvent);
    // Registration has to come before the event is added, because the function is checked when the
    // command is recorded, not when it is replayed.
    RegisterPlugin(handle, functions);
    ASSERT_TRUE(m_Buffer->AddIssuePluginEvent(functions.renderEvent, 42));
    // The log lives inside the plug-in and may already hold events, so the test compares with this
    // count and uses it as the index of the new entry.
    const int before = getLog()->renderEventCount;
    Replay();
    ASSERT_EQ(before + 1, getLog()->renderEventCount);
    EXPECT_EQ(42, getLog()->renderEvents[before]);
    dlclose(handle);
}

TEST_F(CommandBufferGLTest, AttachmentsHoldReferencesAndRunInListOrder)
{
    RenderEventsContext events(RenderEventsContext::kCameraEventCount);
    const Rizuzev::FastPropertyName temp = Property("_PerExecution");
    // Every execution takes one more temporary: the count tells the runs.
    m_Buffer->AddGetTempRT(temp, 4, 4, kRTFormatARGB32, kDepthFormatNone, kTexFilterNearest, kRTReadWriteDefault, 1);
    ASSERT_TRUE(events.AddCommandBuffer(0, m_Buffer));
    ASSERT_TRUE(events.AddCommandBuffer(0, m_Buffer));
    ASSERT_TRUE(events.AddCommandBuffer(20, m_Buffer));
    // One reference from the test plus one for each of the three listings; listing a buffer twice
    // at one event counts twice.
    EXPECT_EQ(4, m_Buffer->GetRefCount());
    EXPECT_EQ(3, events.GetCommandBufferCount());
    // Runs only the lists of event 0, so the listing at event 20 adds no temporary.
    events.ExecuteCommandBuffers(0, *Rizuzev::g_SharedPassContext, nullptr, nullptr);
    EXPECT_EQ(2u, m_Buffer->GetTempRTCount()) << "listed twice, run twice";
    events.ReleaseTempRTs();
    EXPECT_EQ(0u, m_Buffer->GetTempRTCount());
    EXPECT_TRUE(events.RemoveCommandBuffer(0, m_Buffer));
    // The count falls from 4 to 2: the test's own reference and the listing at event 20 remain.
    EXPECT_EQ(2, m_Buffer->GetRefCount()) << "one removal drops both listings";
    EXPECT_EQ(1, events.GetCommandBufferCount());

    // Released by its script object, the buffer lives on in the event.
    RenderingCommandBuffer* orphan = new RenderingCommandBuffer();
    ASSERT_TRUE(events.AddCommandBuffer(5, orphan));
    // The event list holds a second reference, so this release is not the last and returns false.
    EXPECT_FALSE(orphan->Release());
    EXPECT_EQ(1, orphan->GetRefCount());
    EXPECT_EQ(orphan, events.GetCommandBuffers(5)[0]);

    LogCapture log;
    // Each of the four refused calls, with an event past the end, a negative event, a null buffer
    // and a removal past the end, must log one error and leave the counts alone.
    EXPECT_FALSE(events.AddCommandBuffer(23, m_Buffer));
    EXPECT_FALSE(events.AddCommandBuffer(-1, m_Buffer));
    EXPECT_FALSE(events.AddCommandBuffer(3, nullptr));
    EXPECT_FALSE(events.RemoveCommandBuffer(23, m_Buffer));
    EXPECT_EQ(4u, log.Errors().size());
    RenderEventsContext light(RenderEventsContext::kLightEventCount);
    // A light has fewer events than a camera: 3 is accepted and 4 refused.
    EXPECT_FALSE(light.AddCommandBuffer(4, m_Buffer));
    EXPECT_TRUE(light.AddCommandBuffer(3, m_Buffer));
    light.RemoveAllCommandBuffers();
    // Also drops the list's reference to orphan, the only one left. For m_Buffer the listings at
    // event 20 and at the light are gone, which leaves the fixture's own reference.
    events.RemoveAllCommandBuffers();
    EXPECT_EQ(1, m_Buffer->GetRefCount());
}

// Buffers at events 10 (before the opaque objects: clears the target to red
// over the camera's green), 12 (before the after-opaque effects: sets a
// global) and 20 (the end: copies the camera target into a texture of ours).
TEST_F(CommandBufferGLTest, ACamerasBuffersRunAtTheirEventsInARealRender)
{
    RenderTexture& target = MakeTarget(16, 16);
    RenderTexture& copy = MakeTarget(16, 16);
    Camera& camera = MakeCamera(Vector3f(0, 0, -5));
    camera.SetTargetTexture(&target);
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 1, 0, 1));
    camera.SetRenderingPath(kRenderPathForward);
    RenderingCommandBuffer* opaque = new RenderingCommandBuffer();
    // Red survives only if this clear comes after the camera's own green one; run too early, it
    // would be overwritten.
    opaque->AddClearRenderTarget(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    RenderingCommandBuffer* effects = new RenderingCommandBuffer();
    effects->AddSetGlobalVector(Property("_BeforeEffects"), Vector4f(4, 3, 2, 1));
    RenderingCommandBuffer* end = new RenderingCommandBuffer();
    end->AddBlitRenderTarget(RenderTextureParam::Builtin(2), RenderTextureParam::Object(copy.GetInstanceID()), nullptr, -1);
    RenderEventsContext& events = camera.GetRenderEventsContext();
    events.AddCommandBuffer(kCameraEventBeforeForwardOpaque, opaque);
    events.AddCommandBuffer(kCameraEventBeforeImageEffectsOpaque, effects);
    events.AddCommandBuffer(kCameraEventAfterEverything, end);
    for (RenderingCommandBuffer* buffer : {opaque, effects, end})
        buffer->Release();
    // The copy starts black, so red in it can only come from the blit at the end of the render.
    Fill(copy, ColorRGBAf(0, 0, 0, 1));
    GetPlayerGraphicsServices().RenderOffscreenCameras();
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), Pixel(ReadBack(target), 16, 8, 8));
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), Pixel(ReadBack(copy), 16, 8, 8)) << "the end buffer saw the finished image";
    const Vector4f* vector = GlobalVector(Property("_BeforeEffects"));
    ASSERT_NE(nullptr, vector);
    EXPECT_EQ(4.0f, vector->x);
    // A camera that clears with a colour never runs the sky's events.
    RenderingCommandBuffer* sky = new RenderingCommandBuffer();
    sky->AddSetGlobalFloat(Property("_SkyEvent"), 1.0f);
    events.AddCommandBuffer(kCameraEventBeforeSkybox, sky);
    sky->Release();
    GetPlayerGraphicsServices().RenderOffscreenCameras();
    // The buffer is attached and a full render has run, yet the global is still absent, so the
    // event was skipped and not merely run without effect.
    EXPECT_EQ(nullptr, GlobalFloat(Property("_SkyEvent")));
    EXPECT_EQ(4, events.GetCommandBufferCount());
    // With a depth texture, the buffers around its pass run.
    RenderingCommandBuffer* depth = new RenderingCommandBuffer();
    depth->AddSetGlobalFloat(Property("_AfterDepthTexture"), 2.0f);
    events.AddCommandBuffer(kCameraEventAfterDepthTexture, depth);
    depth->Release();
    // The buffer is attached before the depth texture is requested; the next render then has to
    // make the depth pass and run the event after it.
    camera.SetDepthTextureMode(kDepthTexDepthBit);
    GetPlayerGraphicsServices().RenderOffscreenCameras();
    const float* afterDepth = GlobalFloat(Property("_AfterDepthTexture"));
    ASSERT_NE(nullptr, afterDepth);
    EXPECT_EQ(2.0f, *afterDepth);
}
}  // namespace
