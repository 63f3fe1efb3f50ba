// Display lists recorded from passes whose values come from property sheets:
// the client prepares the values with the parameter records, notes where the
// global and built-in ones lie, and every replay re-reads them (through the
// lookup the shading code installs) so it matches applying the pass anew.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caches/TextureIdMap.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/GraphicsDevice/Device/GpuProgram.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramParameters.h"
#include "Runtime/GraphicsDevice/Programs/SubProgramAccess.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPropertyLookups.h"
#include "Runtime/GraphicsDevice/Shaders/TexEnv.h"
#include "Tests/GraphicsDevice/Threaded/ThreadedTestSupport.h"

using namespace ThreadedTest;

namespace DisplayListSheetTest
{
    // Built-in names go through the same Init as ordinary ones; the tests assert that
    // "_WorldToCamera" and "lightmap" come out tagged as built-in.
    Rizuzev::FastPropertyName SheetName(const char* text)
    {
        Rizuzev::FastPropertyName name;
        name.Init(text);
        return name;
    }

    // A made-up non-null address that serves as an identity in the log; there is no object behind
    // it, so it must not be dereferenced.
    GpuProgram* const kSheetProgram = reinterpret_cast<GpuProgram*>(uintptr_t(0x2000));
    // The tests write the texture through this index while the pass asks for it by name, so both
    // must mean the same built-in entry.
    constexpr int kBuiltinLightmapTexEnv = 9;   // "lightmap"

    // One value per stage, each at the start of its stage's value block (the
    // recording device logs the first 16 bytes of each block: the texture stages
    // have a second entry so those bytes lie inside the block).
    class SheetPass
    {
    public:
        // Spreads the sources of values over the stages: global vector and material vector, global
        // matrix, a vector that is unset at first, built-in matrix, and two stages of textures.
        SheetPass()
            : colour(SheetName("_DLSheetColour")), matrix(SheetName("_DLSheetMatrix")), late(SheetName("_DLSheetLate")),
              material(SheetName("_DLSheetMaterial")), builtinMatrix(SheetName("_WorldToCamera")), texture(SheetName("_DLSheetTex")),
              builtinTexture(SheetName("lightmap"))
        {
            m_Params[0].AddVectorParam(0, kShaderParamFloat, 4, "_DLSheetColour", -1, nullptr);
            m_Params[0].AddVectorParam(1, kShaderParamFloat, 4, "_DLSheetMaterial", -1, nullptr);
            m_Params[1].AddMatrixParam(0, kShaderParamFloat, "_DLSheetMatrix", 4, 4, -1, nullptr);
            // No sheet holds this name when the pass is recorded, so the list has to cope with a
            // value that turns up later.
            m_Params[2].AddVectorParam(0, kShaderParamFloat, 4, "_DLSheetLate", -1, nullptr);
            m_Params[3].AddMatrixParam(0, kShaderParamFloat, "_WorldToCamera", 4, 4, -1, nullptr);
            // Stages 4 and 5 list the same two textures in opposite order, so that the global one
            // leads one block and the built-in one leads the other, where the log shows them.
            m_Params[4].AddTextureParam(0, -1, "_DLSheetTex", kTexDim2D, nullptr);
            m_Params[4].AddTextureParam(3, -1, "lightmap", kTexDim2D, nullptr);
            m_Params[5].AddTextureParam(1, -1, "lightmap", kTexDim2D, nullptr);
            m_Params[5].AddTextureParam(2, -1, "_DLSheetTex", kTexDim2D, nullptr);
            // Done once every parameter is in, because Apply hands the records on as pointers to
            // const.
            for (GpuProgramParameters& params : m_Params)
                params.MakeReady();
        }
        // Recording and direct applying both go through here with the same programs, records and
        // material sheet, so a difference between their logged calls can come only from the values
        // read.
        void Apply(GfxDeviceClient& client, const Rizuzev::ShaderPassContext& passContext)
        {
            GpuProgram* programs[kShaderTypeCount];
            const GpuProgramParameters* params[kShaderTypeCount];
            for (int stage = 0; stage < kShaderTypeCount; ++stage)
            {
                programs[stage] = kSheetProgram;
                params[stage] = &m_Params[stage];
            }
            client.SetShadersPrepared(programs, params, &m_MaterialSheet, passContext);
        }
        Rizuzev::PropertySheet& MaterialSheet() { return m_MaterialSheet; }

        const Rizuzev::FastPropertyName colour, matrix, late, material, builtinMatrix, texture, builtinTexture;

    private:
        GpuProgramParameters m_Params[kShaderTypeCount];
        Rizuzev::PropertySheet m_MaterialSheet{kMemShader};
    };

    class SheetClient
    {
    public:
        // The texture map and the patch lookup are in place before the device exists, so they are
        // there for anything it does from its creation on. The device is also made the current
        // one.
        explicit SheetClient(uint32_t flags)
        {
            TextureIdMap::Initialize();
            Rizuzev::shaderprops::InstallDisplayListPatchLookup();
            m_Device = CreateClientGfxDevice(kGfxRendererOpenGL, flags);
            SetGfxDevice(m_Device);
        }
        // The device is deleted first, while the patch lookup and the texture map still exist. The
        // global pointers are then cleared so that the next test starts without leftovers of this
        // one.
        ~SheetClient()
        {
            VezodDelete(m_Device, kMemGfxDevice);
            SetGfxDevice(nullptr);
            SetGfxPatchSheetLookup(nullptr);
            TextureIdMap::Cleanup();
        }
        GfxDeviceClient& Client() { return *static_cast<GfxDeviceClient*>(m_Device); }
        // Finishes rendering first: with a render thread, queued commands may not have reached the
        // recording device yet and the log would be short. The log covers the device's whole life,
        // so callers count or index from its start.
        std::vector<std::string> Calls(const char* prefix)
        {
            Client().FinishRendering();
            return m_Creators.Last()->CallsStartingWith(prefix);
        }

    private:
        // Constructed before the constructor body runs and destroyed after the destructor body, so
        // it is there both when the device is created and when it is deleted.
        RecordingDeviceCreators m_Creators;
        GfxDevice* m_Device;
    };

    // An identity whose first two floats are replaced: SheetMatrix(10) begins 10, 11, 0, 0. Those
    // four floats are the 16 bytes the log shows, so matrices made from different numbers can be
    // told apart there.
    Matrix4x4f SheetMatrix(float first)
    {
        Matrix4x4f m;
        m.SetIdentity();
        m.m_Data[0] = first;
        m.m_Data[1] = first + 1;
        return m;
    }

    const DeviceUnderTest kSheetModes[] = {{"WithoutThread", 0}, {"WithRenderThread", kGfxCreateThreaded}};
}

using namespace DisplayListSheetTest;

class DisplayListSheetModes : public ::testing::TestWithParam<DeviceUnderTest>
{
};

// Global vector and matrix at their sheet offsets, a vector missing when recorded
// and set later, a built-in matrix (its tag is negative as a signed word), a
// global texture and a built-in texture: every replay equals applying the pass
// anew with that call's values; the material's own value stays baked.
TEST_P(DisplayListSheetModes, ReplaysEqualApplyingThePassWithTheValuesOfEachCall)
{
    SheetClient sc(GetParam().flags);
    GfxDeviceClient& client = sc.Client();
    SheetPass pass;
    // If either name were not built-in, its value would be looked for elsewhere and the test would
    // say nothing about built-in values.
    ASSERT_TRUE(pass.builtinMatrix.IsBuiltinMatrix());
    ASSERT_TRUE(pass.builtinTexture.IsBuiltinTexEnv());
    Rizuzev::ShaderPassContext passContext;
    Rizuzev::PropertySheet& globals = passContext.GetProperties();
    BuiltinShaderParamValues& builtins = client.GetBuiltinParamValues();
    // Set once and not touched again, so the value baked into the list stays equal to what a
    // direct apply reads.
    pass.MaterialSheet().SetVector(pass.material, Vector4f(7, 7, 7, 7));
    // Every value set from here to the recording differs from those of all the frames below, so a
    // replay that merely repeated the recorded values would not match.
    globals.SetVector(pass.colour, Vector4f(1, 2, 3, 4));
    globals.SetMatrix(pass.matrix, SheetMatrix(10));
    globals.GetOrCreateTextureProperty(pass.texture)->texEnv->SetTextureInfo(TextureID(70), kTexDim2D, nullptr, -1);
    builtins.GetWritableTexEnvParam(kBuiltinLightmapTexEnv).SetTextureInfo(TextureID(90), kTexDim2D, nullptr, -1);
    builtins.SetMatrixParam(kShaderMatWorldToCamera, SheetMatrix(100));

    ASSERT_TRUE(client.BeginRecording());
    // pass.late has not been set at this point; the list must find it by name once a later frame
    // provides it.
    pass.Apply(client, passContext);
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(&list, passContext));
    ASSERT_NE(nullptr, list);

    struct Frame
    {
        float colour;
        float matrix;
        bool late;
        float builtinMatrix;
        int texture;
        int builtinTexture;
    };
    // The first frame leaves the late vector unset, so a replay with the value still missing is
    // covered too. From the second frame on it is set, and it changes along with the colour.
    const Frame frames[] = {
        {0.25f, 20, false, 200, 71, 91},
        {0.5f, 30, true, 300, 72, 92},
        {0.75f, 40, true, 400, 73, 93},
    };
    std::vector<std::string> replays, direct;
    for (const Frame& frame : frames)
    {
        globals.SetVector(pass.colour, Vector4f(frame.colour, 0, 0, 1));
        globals.SetMatrix(pass.matrix, SheetMatrix(frame.matrix));
        if (frame.late)
            globals.SetVector(pass.late, Vector4f(frame.colour, frame.colour, 5, 5));
        builtins.SetMatrixParam(kShaderMatWorldToCamera, SheetMatrix(frame.builtinMatrix));
        globals.GetOrCreateTextureProperty(pass.texture)->texEnv->SetTextureInfo(TextureID(frame.texture), kTexDim2D, nullptr, -1);
        builtins.GetWritableTexEnvParam(kBuiltinLightmapTexEnv).SetTextureInfo(TextureID(frame.builtinTexture), kTexDim2D, nullptr, -1);
        // Recording has already logged a call and each frame adds two, so the results are found
        // relative to the current length: the replay at before, the direct apply at before + 1.
        const size_t before = sc.Calls("SetShadersThreadable").size();
        // Nothing is written to the sheets between the replay and the direct apply, so both read
        // the same values.
        list->Call(passContext);
        pass.Apply(client, passContext);
        const std::vector<std::string> shaders = sc.Calls("SetShadersThreadable");
        ASSERT_EQ(before + 2, shaders.size());
        replays.push_back(shaders[before]);
        direct.push_back(shaders[before + 1]);
    }
    for (size_t i = 0; i < replays.size(); ++i)
    {
        EXPECT_EQ(direct[i], replays[i]) << "frame " << i;
        // Equality alone would also hold if the logged bytes did not depend on the values;
        // neighbouring frames must therefore differ.
        if (i > 0)
        {
            EXPECT_NE(replays[i - 1], replays[i]) << "frame " << i;
        }
    }
    // Dropped while the client is still alive, since sc is destroyed only at the end of the scope.
    list->Release();
}

// Runs each test of the suite in both modes, including those defined further down. The mode's name
// becomes the test's suffix, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Sheets, DisplayListSheetModes, ::testing::ValuesIn(kSheetModes),
                         [](const ::testing::TestParamInfo<DeviceUnderTest>& info) { return std::string(info.param.name); });

// A texture that exists nowhere when the pass is recorded keeps no list: the
// pass is still applied once by the end of the recording.
TEST_P(DisplayListSheetModes, ATextureFoundNowhereKeepsNoList)
{
    SheetClient sc(GetParam().flags);
    GfxDeviceClient& client = sc.Client();
    Rizuzev::ShaderPassContext passContext;
    Rizuzev::PropertySheet material(kMemShader);
    GpuProgramParameters params;
    params.AddTextureParam(0, -1, "_DLSheetNowhere", kTexDim2D, nullptr);
    params.MakeReady();
    // Only stage 0 is filled; the remaining entries of both arrays are null, which stands for
    // stages without a program.
    GpuProgram* programs[kShaderTypeCount] = {kSheetProgram};
    const GpuProgramParameters* stageParams[kShaderTypeCount] = {&params};
    ASSERT_TRUE(client.BeginRecording());
    client.SetShadersPrepared(programs, stageParams, &material, passContext);
    // Starts as a non-null dummy, so the null check below shows that a failed EndRecording writes
    // the pointer rather than leaving it alone.
    GfxDisplayList* list = reinterpret_cast<GfxDisplayList*>(uintptr_t(1));
    EXPECT_FALSE(client.EndRecording(&list, passContext));
    EXPECT_EQ(nullptr, list);
    // The single call shows that giving up on the list does not lose the pass itself.
    EXPECT_EQ(1u, sc.Calls("SetShadersThreadable").size());
    // The same texture found in the global sheet records fine.
    passContext.GetProperties().GetOrCreateTextureProperty(SheetName("_DLSheetNowhere"))->texEnv->SetTextureInfo(TextureID(5), kTexDim2D, nullptr, -1);
    // Programs, records and material are the same as before; the texture now present in the global
    // sheet is the sole difference, so it alone decides whether a list is kept.
    ASSERT_TRUE(client.BeginRecording());
    client.SetShadersPrepared(programs, stageParams, &material, passContext);
    EXPECT_TRUE(client.EndRecording(&list, passContext));
    ASSERT_NE(nullptr, list);
    list->Release();
}

namespace
{
    // A program of a given kind (the stage it serves, or 6 for both GLSL stages).
    class KindProgram : public GpuProgram
    {
    public:
        // The kind, not the stage slot a program is put in, decides which stages it makes active.
        explicit KindProgram(int32_t kind) { m_ProgramKind = kind; }
        void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
    };

    // Stands for the shader code's sub-program: what the reader answers of it.
    struct FakeSubProgram
    {
        GpuProgram* program;
        GpuProgramParameters* params;
    };

    // Undoes the cast of AsSubProgram, so it may be given only pointers that came from there. The
    // real sub-program type is not touched.
    SubProgramFields ReadFakeSubProgram(const Rizuzev::SubProgram* subProgram)
    {
        const FakeSubProgram& fake = *reinterpret_cast<const FakeSubProgram*>(subProgram);
        SubProgramFields fields;
        fields.program = fake.program;
        fields.params = fake.params;
        return fields;
    }

    Rizuzev::SubProgram* AsSubProgram(FakeSubProgram& fake)
    {
        return reinterpret_cast<Rizuzev::SubProgram*>(&fake);
    }
}

// A pass's sub-programs set through the main-thread entry: the stages their
// programs' kinds make active, values prepared from the sheets exactly as the
// prepared entry prepares them, directly and recorded.
TEST_P(DisplayListSheetModes, SubProgramsAreSetWithTheirValuesAndTheStagesTheirKindsServe)
{
    SheetClient sc(GetParam().flags);
    GfxDeviceClient& client = sc.Client();
    // The main-thread entry gets program and parameters through this reader, so it must be
    // installed before the first call. It is global and is taken out again at the end of the test.
    SetSubProgramReader(ReadFakeSubProgram);
    KindProgram glsl(GpuProgram::kProgramKindVertexFragment), geometry(3), elsewhere(1);
    GpuProgramParameters glslParams, geometryParams, elsewhereParams;
    // glslParams is the record that gets no MakeReady call here; the IsReady check after
    // SetShadersMainThread shows that the entry made it ready.
    glslParams.AddVectorParam(0, kShaderParamFloat, 4, "_DLSheetColour", -1, nullptr);
    // Left unready: the entry makes it ready.
    geometryParams.AddVectorParam(0, kShaderParamFloat, 4, "_DLSheetMaterial", -1, nullptr);
    geometryParams.MakeReady();
    elsewhereParams.MakeReady();
    FakeSubProgram subPrograms[] = {{&glsl, &glslParams}, {&geometry, &geometryParams}, {&elsewhere, &elsewhereParams}};
    // Stage 4 holds a program that serves stage 1: it is set but leaves its stage inactive.
    Rizuzev::SubProgram* const stages[kShaderTypeCount] = {nullptr, AsSubProgram(subPrograms[0]), nullptr, AsSubProgram(subPrograms[1]),
                                                            AsSubProgram(subPrograms[2]), nullptr};
    // The same programs and records as in stages, slot by slot, so that the prepared entry can
    // serve as the reference for the main-thread one.
    GpuProgram* const programs[kShaderTypeCount] = {nullptr, &glsl, nullptr, &geometry, &elsewhere, nullptr};
    const GpuProgramParameters* const params[kShaderTypeCount] = {nullptr, &glslParams, nullptr, &geometryParams, &elsewhereParams, nullptr};
    Rizuzev::ShaderPassContext passContext;
    Rizuzev::PropertySheet material(kMemShader);
    material.SetVector(SheetName("_DLSheetMaterial"), Vector4f(7, 6, 5, 4));
    passContext.GetProperties().SetVector(SheetName("_DLSheetColour"), Vector4f(1, 2, 3, 4));

    client.SetShadersMainThread(stages, &material, passContext);
    EXPECT_TRUE(glslParams.IsReady());
    // The program in slot 1 serves both GLSL stages, so stage 2 is active although its slot is
    // empty. Stage 3 has a program of its own kind. Stage 4 stays inactive because its program is
    // of kind 1.
    const bool expected[kShaderTypeCount] = {false, true, true, true, false, false};
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        EXPECT_EQ(expected[stage], client.IsShaderActive(static_cast<ShaderType>(stage))) << "stage " << stage;
    // The sheets have not changed since the main-thread call, so both entries must log the same
    // call.
    client.SetShadersPrepared(programs, params, &material, passContext);
    std::vector<std::string> shaders = sc.Calls("SetShadersThreadable");
    ASSERT_EQ(2u, shaders.size());
    EXPECT_EQ(shaders[1], shaders[0]);

    // Recorded, the global value is patched at each call.
    ASSERT_TRUE(client.BeginRecording());
    client.SetShadersMainThread(stages, &material, passContext);
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(&list, passContext));
    ASSERT_NE(nullptr, list);
    // Changed after recording, so a replay using the old colour would show up in the comparisons
    // below.
    passContext.GetProperties().SetVector(SheetName("_DLSheetColour"), Vector4f(9, 8, 7, 6));
    list->Call(passContext);
    client.SetShadersPrepared(programs, params, &material, passContext);
    shaders = sc.Calls("SetShadersThreadable");
    // In order: main-thread entry, prepared entry, the pass applied during recording, the replay,
    // and the prepared entry with the new colour.
    ASSERT_EQ(5u, shaders.size());
    // The recorded pass equals the direct one, the replay equals a fresh apply with the new
    // colour, and the last check makes sure that the two colours can be told apart in the log.
    EXPECT_EQ(shaders[0], shaders[2]);
    EXPECT_EQ(shaders[4], shaders[3]);
    EXPECT_NE(shaders[0], shaders[3]);
    list->Release();
    SetSubProgramReader(nullptr);
}

// The global-sheet lookup on its own: offsets are used only inside the sheet's
// values, values missing at recording are searched by name, textures are not.
TEST(DisplayListSheetLookup, ReadsAtOffsetsInsideTheSheetAndSearchesOnlyValues)
{
    // Calls the lookup directly with hand-made patches, so neither a device nor a recorded list is
    // needed.
    Rizuzev::ShaderPassContext passContext;
    Rizuzev::PropertySheet& globals = passContext.GetProperties();
    const Rizuzev::FastPropertyName vectorName = SheetName("_DLLookupVector");
    const Rizuzev::FastPropertyName floatName = SheetName("_DLLookupFloat");
    const Rizuzev::FastPropertyName textureName = SheetName("_DLLookupTex");
    globals.SetVector(vectorName, Vector4f(1, 2, 3, 4));
    globals.SetFloat(floatName, 6.5f);
    globals.GetOrCreateTextureProperty(textureName)->texEnv->SetTextureInfo(TextureID(33), kTexDim2D, nullptr, -1);
    // Offsets and size are taken after all three properties are in the sheet, so they describe the
    // layout that every case below runs on.
    const int vectorOffset = globals.FindValueOffset(Rizuzev::PropertySheet::kVector, vectorName);
    const int textureOffset = globals.FindValueOffset(Rizuzev::PropertySheet::kTexture, textureName);
    const int size = static_cast<int>(globals.GetValueSize());
    ASSERT_GE(vectorOffset, 0);
    ASSERT_GE(textureOffset, 0);

    struct Case
    {
        const char* what;
        GfxPatchKind kind;
        GfxPatch patch;
        bool found;
        float firstFloat;   // checked for value kinds that are found
    };
    // A patch starts with the offset and the name's index; its last two numbers come back as
    // texture and sampler index. Offset -1 stands for a value missing at recording and leads to a
    // search by name, for values but not for textures. An offset that does not fit is not rescued
    // by the name: a 16-byte vector at size - 8 would run 8 bytes over, and is refused although
    // the sheet holds that vector. The search also respects the kind, so a vector's name finds no
    // matrix.
    const Case cases[] = {
        {"vector at its offset", kGfxPatchVector, {vectorOffset, vectorName.index, 0, 0, 0}, true, 1},
        {"vector by name", kGfxPatchVector, {-1, vectorName.index, 0, 0, 0}, true, 1},
        {"float by name", kGfxPatchFloat, {-1, floatName.index, 0, 0, 0}, true, 6.5f},
        {"vector ending past the values", kGfxPatchVector, {size - 8, vectorName.index, 0, 0, 0}, false, 0},
        {"matrix past the values", kGfxPatchMatrix, {size, vectorName.index, 0, 0, 0}, false, 0},
        {"name of another kind", kGfxPatchMatrix, {-1, vectorName.index, 0, 0, 0}, false, 0},
        {"texture at its offset", kGfxPatchTexture, {textureOffset, textureName.index, 0, 2, 3}, true, 0},
        {"texture by name only", kGfxPatchTexture, {-1, textureName.index, 0, 2, 3}, false, 0},
        {"texture past the values", kGfxPatchTexture, {size, textureName.index, 0, 2, 3}, false, 0},
    };
    for (const Case& c : cases)
    {
        // 64 bytes hold a 4x4 float matrix, the largest value a case asks for.
        uint8_t value[64] = {};
        EXPECT_EQ(c.found, Rizuzev::shaderprops::ReadGlobalPatchValue(passContext, c.kind, c.patch, value)) << c.what;
        // A value that was not found has nothing to compare.
        if (!c.found)
            continue;
        if (c.kind == kGfxPatchTexture)
        {
            GfxTextureParam entry;
            // Copied out rather than cast, because a plain byte array need not be aligned for the
            // entry type.
            memcpy(&entry, value, sizeof(entry));
            EXPECT_EQ(2, entry.textureIndex) << c.what;
            EXPECT_EQ(3, entry.samplerIndex) << c.what;
            EXPECT_EQ(TextureID(33), entry.textureID) << c.what;
        }
        else
        {
            float first;
            memcpy(&first, value, sizeof(first));
            EXPECT_EQ(c.firstFloat, first) << c.what;
        }
    }
}
