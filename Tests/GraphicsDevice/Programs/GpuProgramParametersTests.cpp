/*
 * Checks how shader parameters turn into a flat byte buffer and how they are found again by name.
 * Adding parameters fixes the buffer size; PrepareValues then sorts them by name value and writes
 * each one from the property sheet, the pass context or the device's built-in values. For values
 * that did not come from the sheet it can also write patch records with their buffer offsets. The
 * tests read the bytes back at offsets worked out by hand, so a change in entry sizes or sort
 * order shows up here first.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/GraphicsDevice/Programs/GfxPatchInfo.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramParameters.h"
#include "Runtime/GraphicsDevice/Properties/PropertyNamesSet.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"
#include "Tests/Support/LogCapture.h"

using Rizuzev::FastPropertyName;
using Rizuzev::PropertySheet;

namespace
{
    // Init gives equal texts the same value, so a name made here matches the one a parameter was
    // added under.
    FastPropertyName ParamName(const char* text)
    {
        FastPropertyName name;
        name.Init(text);
        return name;
    }

    // Copies the bytes because an offset such as 36 or 100 need not be aligned for T. T must be
    // trivially copyable, and the offset plus its size must lie inside the buffer.
    template<class T>
    T ReadAt(const std::vector<uint8_t>& buffer, size_t offset)
    {
        T value;
        memcpy(&value, buffer.data() + offset, sizeof(T));
        return value;
    }

    // Remembers the texture entries handed to SetTextures.
    class TextureRecordingDevice : public RecordingGfxDevice
    {
    public:
        void SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures) override
        {
            ++calls;
            lastShaderType = shaderType;
            // Copies the entries, as the pointer belongs to the caller, and replaces those of the
            // previous call.
            entries.assign(textures, textures + count);
        }
        int calls = 0;
        ShaderType lastShaderType = kShaderNone;
        std::vector<GfxTextureParam> entries;
    };

    class ProgramParamsTest : public GfxDeviceTest
    {
    protected:
        void SetUp() override
        {
            GfxDeviceTest::SetUp();
            MakeDevice();
            // Interned in this order, so that they sort float, vector, matrix.
            m_Float = ParamName("_ParamsLayoutFloat");
            m_Vector = ParamName("_ParamsLayoutVector");
            // An interned name keeps its value for the whole process, so a SetUp that runs again
            // gets the same three values in the same order.
            m_Matrix = ParamName("_ParamsLayoutMatrix");
        }

        // The layout example: a float, a vector and a matrix (added in reverse
        // order), one texture and one buffer.
        void AddLayoutExample(GpuProgramParameters& params)
        {
            // In this call and the two vector calls, -1 means the parameter is in no constant
            // buffer. For the texture below it is the sampler index, and for the buffer the
            // counter binding.
            params.AddMatrixParam(7, kShaderParamFloat, "_ParamsLayoutMatrix", 4, 4, -1, nullptr);
            params.AddVectorParam(5, kShaderParamFloat, 4, "_ParamsLayoutVector", -1, nullptr);
            params.AddVectorParam(3, kShaderParamFloat, 1, "_ParamsLayoutFloat", -1, nullptr);
            params.AddTextureParam(2, -1, "_ParamsLayoutTex", kTexDim2D, nullptr);
            params.AddBufferParam(0, "_ParamsLayoutBuf", nullptr, -1);
        }

        // Holds 1 to 16 in memory order, so a shifted or transposed copy cannot compare equal.
        Matrix4x4f CountingMatrix() const
        {
            Matrix4x4f m;
            for (int i = 0; i < 16; ++i)
                m.GetPtr()[i] = static_cast<float>(i + 1);
            return m;
        }

        FastPropertyName m_Float, m_Vector, m_Matrix;
        // Plays the material. A value found here needs no patch record, while one found in
        // m_Context gets one.
        PropertySheet m_Sheet{kMemShader};
        Rizuzev::ShaderPassContext m_Context;
    };
}

TEST_F(ProgramParamsTest, ValueBufferFollowsTheLayoutExample)
{
    GpuProgramParameters params;
    AddLayoutExample(params);
    // The float is padded to 16 bytes, the vector takes 16, the matrix 4 for a count plus 64 for
    // its floats, the texture entry 12 and the buffer identifier 4, which makes 116.
    EXPECT_EQ(params.GetValuesSize(), 16 + 16 + 68 + 12 + 4);
    m_Sheet.SetFloat(m_Float, 0.25f);
    m_Sheet.SetVector(m_Vector, Vector4f(1, 2, 3, 4));
    m_Sheet.SetMatrix(m_Matrix, CountingMatrix());
    m_Sheet.SetRectTextureID(ParamName("_ParamsLayoutTex"), TextureID(55), 4, 4, 0.25f, 0.25f, 1, 1);
    m_Sheet.SetComputeBuffer(ParamName("_ParamsLayoutBuf"), ComputeBufferID(9));

    // The eight extra bytes hold a marker value, so a write past the computed size can be seen.
    std::vector<uint8_t> buffer(params.GetValuesSize() + 8, 0xAB);
    // The first pointer is where values are written and the second is the start of the recorded
    // bytes, from which patch offsets are measured. Without a patch list the two can be equal.
    uint8_t* end = params.PrepareValues(&m_Sheet, m_Context, buffer.data(), buffer.data(), nullptr, nullptr);
    ASSERT_EQ(end - buffer.data(), 116);
    EXPECT_EQ(ReadAt<float>(buffer, 0), 0.25f);
    EXPECT_EQ(ReadAt<uint32_t>(buffer, 4), 0u);
    EXPECT_EQ(ReadAt<uint32_t>(buffer, 8), 0u);
    EXPECT_EQ(ReadAt<uint32_t>(buffer, 12), 0u);
    EXPECT_EQ(ReadAt<Vector4f>(buffer, 16), Vector4f(1, 2, 3, 4));
    // The matrix entry opens with its number of floats. The floats follow at 36 to 99, so the
    // texture entry starts at 100 and the buffer identifier at 112.
    EXPECT_EQ(ReadAt<int32_t>(buffer, 32), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ReadAt<float>(buffer, 36 + 4 * i), static_cast<float>(i + 1));
    const GfxTextureParam texture = ReadAt<GfxTextureParam>(buffer, 100);
    EXPECT_EQ(texture.textureIndex, 2);
    EXPECT_EQ(texture.samplerIndex, -1);
    EXPECT_EQ(texture.textureID, TextureID(55));
    EXPECT_EQ(ReadAt<uint32_t>(buffer, 112), 9u);
    EXPECT_EQ(buffer[116], 0xAB);   // nothing past the end
}

TEST_F(ProgramParamsTest, AFloatEntryIsItsValueAndThreeZeroWords)
{
    // The last three components are non-zero on purpose: copying the whole vector would give (-1,
    // 5, 6, 7) instead of (-1, 0, 0, 0).
    Device().GetBuiltinParamValues().SetVectorParam(kShaderVecProjectionParams, Vector4f(-1, 5, 6, 7));
    GpuProgramParameters params;
    params.AddVectorParam(0, kShaderParamFloat, 1, "_ProjectionParams", -1, nullptr);
    std::vector<uint8_t> buffer(params.GetValuesSize());
    params.PrepareValues(&m_Sheet, m_Context, buffer.data(), buffer.data(), nullptr, nullptr);
    EXPECT_EQ(ReadAt<Vector4f>(buffer, 0), Vector4f(-1, 0, 0, 0));
}

TEST_F(ProgramParamsTest, PerObjectMatricesTakeNoBufferSpace)
{
    GpuProgramParameters params;
    PropertyNamesSet names;
    // A per-object matrix is only noted in the built-in table with its index and rows. It joins
    // neither the value list nor the name set.
    params.AddMatrixParam(12, kShaderParamFloat, "_Object2World", 4, 4, -1, &names);
    EXPECT_EQ(params.GetBuiltinParams().mat[kShaderInstanceMatM].gpuIndex, 12);
    EXPECT_EQ(params.GetBuiltinParams().mat[kShaderInstanceMatM].rows, 4);
    EXPECT_TRUE(params.GetValueParamsReady().empty());
    EXPECT_EQ(params.GetValuesSize(), 0);
    EXPECT_EQ(params.GetState(), GpuProgramParameters::kStateNew);
    EXPECT_TRUE(names.names.empty());
    // In a constant buffer the identifier packs the buffer's size and name.
    const int buffer = params.AddConstantBuffer("_ParamsCB", 70, 0);
    // The size of 70 is rounded up to 80, the next multiple of 16, and goes into the upper 16
    // bits, with the name's value below it. The name's value has to stay under 65536, or it would
    // run into the size.
    params.AddMatrixParam(64, kShaderParamFloat, "glstate_matrix_mvp", 4, 4, buffer, nullptr);
    EXPECT_EQ(params.GetBuiltinParams().mat[kShaderInstanceMatMVP].cbID,
              static_cast<int>(80u << 16 | static_cast<uint32_t>(ParamName("_ParamsCB").index)));
}

TEST_F(ProgramParamsTest, BufferParametersByDevice)
{
    GpuProgramParameters appended;
    appended.AddBufferParam(3, "_ParamsBuf", nullptr, -1);
    // This device appends, so index 3 still costs one entry of 4 bytes.
    EXPECT_EQ(appended.GetBufferParams().size(), 1u);
    EXPECT_EQ(appended.GetValuesSize(), 4);

    RecordingGfxDevice::Options core;
    core.renderer = kGfxRendererOpenGLCore;
    // The device has to change before the next buffer is added, because its renderer decides how
    // the entry is stored.
    MakeDevice(core);
    GpuProgramParameters table;
    table.AddBufferParam(3, "_ParamsBuf", nullptr, 2);
    // Here the list is indexed by binding. Index 3 needs slots 0 to 3, and the four slots of 4
    // bytes make 16.
    ASSERT_EQ(table.GetBufferParams().size(), 4u);
    EXPECT_EQ(table.GetValuesSize(), 16);
    EXPECT_EQ(table.GetBufferParams()[0].m_Index, 0);   // placeholder {-1, 0, -1}
    // The name value -1 tells a placeholder from a slot that is in use.
    EXPECT_EQ(table.GetBufferParams()[0].m_Name.index, -1);
    EXPECT_EQ(table.GetBufferParams()[3].m_CounterBinding, 2);
    table.AddBufferParam(1, "_ParamsBuf2", nullptr, -1);   // fills a placeholder: no bytes
    EXPECT_EQ(table.GetValuesSize(), 16);
    EXPECT_EQ(table.GetState(), GpuProgramParameters::kStateNew);
}

TEST_F(ProgramParamsTest, PropertyNamesAreCountedOnceAndBuiltinsNever)
{
    GpuProgramParameters params;
    PropertyNamesSet names;
    params.AddVectorParam(0, kShaderParamFloat, 4, "_ParamsTwice", -1, &names);
    params.AddVectorParam(1, kShaderParamFloat, 4, "_ParamsTwice", -1, &names);
    params.AddMatrixParam(2, kShaderParamFloat, "_ParamsMat", 4, 4, -1, &names);
    params.AddTextureParam(0, -1, "_ParamsNamesTex", kTexDim2D, &names);
    params.AddVectorParam(3, kShaderParamFloat, 4, "_Time", -1, &names);
    EXPECT_EQ(names.names.size(), 3u);
    // The set counts a name once: 16 for the repeated vector, 68 for the matrix and 12 for the
    // texture, together 96. "_Time" is built in and adds nothing.
    EXPECT_EQ(names.valuesSize, 16u + 68u + 12u);
    // The buffer needs room for each entry, so the repeated vector counts twice and "_Time" takes
    // its 16 bytes, 128 in all.
    EXPECT_EQ(params.GetValuesSize(), 16 + 16 + 68 + 12 + 16);
}

TEST_F(ProgramParamsTest, FindParamReportsTheConstantBuffer)
{
    GpuProgramParameters params;
    for (int b = 0; b < 3; ++b)
        params.AddConstantBuffer(b == 0 ? "_ParamsCB0" : b == 1 ? "_ParamsCB1" : "_ParamsCB2", 16, b);
    params.AddVectorParam(0, kShaderParamFloat, 4, "_ParamsGlobal", -1, nullptr);
    params.AddVectorParam(16, kShaderParamFloat, 4, "_ParamsInCB2", 2, nullptr);
    params.MakeReady();
    // 99 is neither a valid buffer nor the -1 for globals, so a lookup that fails to write its
    // output is noticed.
    int buffer = 99;
    const GpuProgramParameters::ValueParameter* found = params.FindParam(ParamName("_ParamsInCB2"), &buffer);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->m_Index, 16);
    EXPECT_EQ(buffer, 2);
    ASSERT_NE(params.FindParam(ParamName("_ParamsGlobal"), &buffer), nullptr);
    EXPECT_EQ(buffer, -1);
    EXPECT_EQ(params.FindParam(ParamName("_ParamsNone")), nullptr);
    params.AddTextureParam(1, -1, "_ParamsFindTex", kTexDimCUBE, nullptr);
    // The dimension is part of the lookup: the name alone does not match a cube texture asked for
    // as 2D.
    EXPECT_EQ(params.FindTextureParam(ParamName("_ParamsFindTex"), kTexDim2D), nullptr);
    EXPECT_NE(params.FindTextureParam(ParamName("_ParamsFindTex"), kTexDimCUBE), nullptr);
    // A buffer that does not exist is refused, not indexed.
    LogCapture log;
    params.AddVectorParam(0, kShaderParamFloat, 4, "_ParamsBadCB", 7, nullptr);
    EXPECT_TRUE(log.Contains("constant buffer that does not exist"));
    // The last buffer still holds its single parameter, so the refused one was not placed there
    // instead.
    EXPECT_EQ(params.GetConstantBuffers()[2].m_ValueParams.size(), 1u);
}

TEST_F(ProgramParamsTest, AddersAfterMakeReadySortAgainOnTheNextPrepare)
{
    GpuProgramParameters params;
    // This name sorts after the one added below, although it comes first. Both are used as plain
    // vectors, just for their order.
    params.AddVectorParam(1, kShaderParamFloat, 4, "_ParamsLayoutMatrix", -1, nullptr);
    params.MakeReady();
    EXPECT_TRUE(params.IsReady());
    params.AddVectorParam(0, kShaderParamFloat, 4, "_ParamsLayoutFloat", -1, nullptr);
    // Adding to a sorted set only marks it as changed; the sorting waits for the next
    // PrepareValues.
    EXPECT_EQ(params.GetState(), GpuProgramParameters::kStateChanged);
    m_Sheet.SetVector(m_Float, Vector4f(1, 1, 1, 1));
    m_Sheet.SetVector(m_Matrix, Vector4f(2, 2, 2, 2));
    std::vector<uint8_t> buffer(params.GetValuesSize());
    params.PrepareValues(&m_Sheet, m_Context, buffer.data(), buffer.data(), nullptr, nullptr);
    EXPECT_TRUE(params.IsReady());
    EXPECT_EQ(params.GetValueParamsReady()[0].m_Name, m_Float);
    // Without a new sort, the vector of twos would still be first in the buffer.
    EXPECT_EQ(ReadAt<Vector4f>(buffer, 0), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(ReadAt<Vector4f>(buffer, 16), Vector4f(2, 2, 2, 2));
    EXPECT_EQ(params.GetNameIndex().size(), 2u);
}

TEST_F(ProgramParamsTest, PatchRecordsForGlobalBuiltinAndMissingValues)
{
    GpuProgramParameters params;
    AddLayoutExample(params);
    params.AddVectorParam(9, kShaderParamFloat, 4, "_Time", -1, nullptr);   // tagged vector names sort after plain ones
    m_Sheet.SetFloat(m_Float, 1.0f);                                       // material: no record
    m_Context.GetProperties().SetVector(m_Vector, Vector4f(3, 3, 3, 3));    // global: a record at its offset
    // The matrix, the texture and the buffer exist nowhere. Layout: float 0,
    // vector 16, matrix 32, "_Time" 100, texture 116, buffer 128; all 8 bytes into
    // the recorded bytes.
    std::vector<uint8_t> buffer(8 + params.GetValuesSize());
    GfxPatchInfo patches;
    bool missingTexture = false;
    // Values are written eight bytes into the buffer while offsets count from its start, so each
    // expected offset below is 8 plus the position in the layout.
    params.PrepareValues(&m_Sheet, m_Context, buffer.data() + 8, buffer.data(), &patches, &missingTexture);
    EXPECT_TRUE(missingTexture);

    EXPECT_EQ(patches.patches[kGfxPatchFloat].size(), 0u);
    ASSERT_EQ(patches.patches[kGfxPatchVector].size(), 2u);
    const GfxPatch& global = patches.patches[kGfxPatchVector][0];
    // For a global value the record holds the place of the value inside the context's own sheet.
    EXPECT_EQ(global.locationIndex, m_Context.GetProperties().FindValueOffset(PropertySheet::kVector, m_Vector));
    EXPECT_EQ(global.name, m_Vector.index);
    EXPECT_EQ(global.offset, 8u + 16);
    const GfxPatch& builtin = patches.patches[kGfxPatchVector][1];
    // For a built-in the location is its built-in index, the low part of the value of "_Time".
    EXPECT_EQ(builtin.locationIndex, 70);
    EXPECT_EQ(builtin.offset, 8u + 100);
    ASSERT_EQ(patches.patches[kGfxPatchMatrix].size(), 1u);
    // A location of -1 marks a value that was found in neither place.
    EXPECT_EQ(patches.patches[kGfxPatchMatrix][0].locationIndex, -1);
    // The record points past the 4-byte count at the first float of the matrix: 8 + 32 + 4 = 44.
    EXPECT_EQ(patches.patches[kGfxPatchMatrix][0].offset, 8u + 32 + 4);
    // A texture that is not found raises the flag instead of leaving a record, unlike the matrix
    // and the buffer.
    EXPECT_EQ(patches.patches[kGfxPatchTexture].size(), 0u);
    ASSERT_EQ(patches.patches[kGfxPatchBuffer].size(), 1u);
    EXPECT_EQ(patches.patches[kGfxPatchBuffer][0].offset, 8u + 128);
    EXPECT_EQ(patches.patches[kGfxPatchBuffer][0].locationIndex, -1);

    // A global texture is recorded with its unit and sampler.
    m_Context.GetProperties().SetRectTextureID(ParamName("_ParamsLayoutTex"), TextureID(61), 2, 2, 0.5f, 0.5f, 1, 1);
    // The records and the flag are cleared so that the checks below see the second call alone.
    patches.Reset();
    missingTexture = false;
    params.PrepareValues(&m_Sheet, m_Context, buffer.data() + 8, buffer.data(), &patches, &missingTexture);
    EXPECT_FALSE(missingTexture);
    ASSERT_EQ(patches.patches[kGfxPatchTexture].size(), 1u);
    const GfxPatch& texture = patches.patches[kGfxPatchTexture][0];
    EXPECT_EQ(texture.offset, 8u + 116);
    EXPECT_EQ(texture.name, ParamName("_ParamsLayoutTex").index);
    EXPECT_EQ(texture.textureIndex, 2);
    EXPECT_EQ(texture.samplerIndex, -1);
    // Besides being recorded, the current texture is also written to the buffer.
    EXPECT_EQ(ReadAt<GfxTextureParam>(buffer, 8 + 116).textureID, TextureID(61));
}

TEST_F(ProgramParamsTest, TextureSectionGoesToTheDeviceOnce)
{
    TextureRecordingDevice device;
    SetGfxDevice(&device);
    GpuProgramParameters params;
    params.AddTextureParam(0, -1, "_ParamsTexA", kTexDim2D, nullptr);
    params.AddTextureParam(1, 4, "_ParamsTexB", kTexDim2D, nullptr);
    const GfxTextureParam section[2] = {{0, -1, TextureID(20)}, {1, 4, TextureID(21)}};
    std::vector<uint8_t> buffer(1 + sizeof(section));
    memcpy(buffer.data() + 1, section, sizeof(section));   // deliberately unaligned
    const uint8_t* after = params.SetTextureParametersOnGfxDevice(buffer.data() + 1, device, kShaderFragment);
    // Two entries of 12 bytes were read. The returned pointer is where the data after the texture
    // section would begin.
    EXPECT_EQ(after, buffer.data() + 1 + 24);
    EXPECT_EQ(device.calls, 1);
    EXPECT_EQ(device.lastShaderType, kShaderFragment);
    ASSERT_EQ(device.entries.size(), 2u);
    EXPECT_EQ(device.entries[1].textureID, TextureID(21));
    GpuProgramParameters none;
    // With no texture parameters the device is not called at all, so the count stays at 1.
    none.SetTextureParametersOnGfxDevice(buffer.data(), device, kShaderFragment);
    EXPECT_EQ(device.calls, 1);
    // The device is a local, so it is detached before it goes out of scope.
    SetGfxDevice(nullptr);
}

TEST(GpuProgramParametersArrays, IsShaderParameterArray)
{
    // An element count above 1 makes an array by itself, as does a "[0]" ending after at least one
    // character. "[0]" alone has no name before it, and "[1]" is not the ending looked for.
    struct
    {
        const char* name;
        int count;
        bool array;
        bool suffix;
    } cases[] = {{"a[0]", 1, true, true}, {"[0]", 1, false, false}, {"a", 4, true, false}, {"abc", 1, false, false}, {"abc[1]", 1, false, false}};
    for (const auto& c : cases)
    {
        // Starts as the opposite of the expected answer, so the function has to write it to pass.
        bool suffix = !c.suffix;
        EXPECT_EQ(IsShaderParameterArray(c.name, static_cast<int>(strlen(c.name)), c.count, &suffix), c.array) << c.name;
        EXPECT_EQ(suffix, c.suffix) << c.name;
    }
}
