// Compute shaders on the recording device: the variant chosen per renderer and
// level, the runtime tables built from a variant, values stored or dropped,
// dirty constant buffers across kernels, resources bound by name, the dispatch's
// device calls, data refused at load, the stored form, and the device reset.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shading/ComputeShader.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    // Names made separately from the same text compare equal, which the tests rely on when they
    // look up kernels and parameters or compare names read back.
    Rizuzev::FastPropertyName PropertyName(const char* text)
    {
        Rizuzev::FastPropertyName name;
        name.Init(text);
        return name;
    }

    // A secondary bind point of -1 stands for none and appears as -1 in the recorded resource
    // update.
    ComputeShaderResource Resource(const char* name, int bindPoint, int secondary = -1)
    {
        ComputeShaderResource resource;
        resource.name = PropertyName(name);
        resource.bindPoint = bindPoint;
        resource.secondaryBindPoint = secondary;
        return resource;
    }

    // The offset counts bytes from the start of the parameter's own constant buffer. Fields not
    // set here, such as arraySize, keep their defaults.
    ComputeShaderParam Param(const char* name, int offset, int columns = 1)
    {
        ComputeShaderParam param;
        param.name = PropertyName(name);
        param.offset = offset;
        param.colCount = columns;
        return param;
    }

    ComputeShaderCB Buffer(const char* name, int byteSize, std::vector<ComputeShaderParam> params)
    {
        ComputeShaderCB buffer;
        buffer.name = PropertyName(name);
        buffer.byteSize = byteSize;
        buffer.params = std::move(params);
        return buffer;
    }

    // The code is stored without the terminating zero, so it reads back as exactly "code of A"
    // after a round trip.
    ComputeShaderKernel Kernel(const char* name, const char* code)
    {
        ComputeShaderKernel kernel;
        kernel.name = PropertyName(name);
        kernel.code.assign(code, code + strlen(code));
        return kernel;
    }

    // A device that reports loose parameters (and, when asked, extra constant
    // buffers) for every program, as a device with program reflection does,
    // and records the loose parameters set.
    class ReflectingDevice : public RecordingGfxDevice
    {
    public:
        explicit ReflectingDevice(const Options& options) : RecordingGfxDevice(options) {}

        std::vector<ComputeShaderParam> reportedUniforms;
        int addedConstantBuffers = 0;
        // One entry per call, as program name, parameter name and byte count, for example "cs1
        // _Loose 12".
        std::vector<std::string> uniformsSet;

        void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernel&, std::vector<ComputeShaderCB>& constantBuffers,
                                            std::vector<ComputeShaderParam>& uniforms, bool) override
        {
            // A program that was not created has nothing to reflect, so the lists stay as they
            // were.
            if (!program.IsValid())
                return;
            // The lists are extended and never replaced, so what the variant brings along is kept
            // in front.
            uniforms.insert(uniforms.end(), reportedUniforms.begin(), reportedUniforms.end());
            // Each name takes the list's current length, which keeps names apart across calls:
            // after two buffers the first one added is "Reflected2". The call comes once per
            // program, so 8 added buffers and two kernels turn 2 into 18.
            for (int i = 0; i < addedConstantBuffers; ++i)
                constantBuffers.push_back(Buffer(("Reflected" + std::to_string(constantBuffers.size())).c_str(), 16, {}));
        }
        void SetComputeUniform(ComputeProgramHandle program, const ComputeShaderParam& uniform, size_t byteCount, const void*) override
        {
            uniformsSet.push_back(NameOf(program.object) + " " + uniform.name.GetName() + " " + std::to_string(byteCount));
        }
    };

    // Owns the device and tracks the shaders a test makes. A test calls MakeDevice first, then
    // MakeShader, fills in the variants, and builds the runtime data with AwakeFromLoad or
    // CreateRuntimeData; the device's log then shows the outcome.
    class ComputeShaderTest : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            // The test framework may run this again when tests are repeated in one process, while
            // the classes are registered only once.
            static bool s_Registered = false;
            if (s_Registered)
                return;
            s_Registered = true;
            RegisterAllClasses();
            Object::InitializeAllClasses();
        }

        void SetUp() override
        {
            // The capabilities are a global that tests change, both the support flag and the GL
            // level, so the whole structure is saved here and put back in TearDown.
            m_SavedCaps = gGraphicsCaps;
            gGraphicsCaps.supportsComputeShaders = true;
        }

        void TearDown() override
        {
            // Shaders go before the device, because destroying one releases its programs and
            // constant buffers through it. The lookup by ID passes over shaders that a test has
            // already destroyed.
            for (int id : m_Made)
                if (Object* object = Object::IDToPointer(id))
                    DestroySingleObject(object);
            m_Device.reset();
            SetGfxDevice(nullptr);
            gGraphicsCaps = m_SavedCaps;
        }

        // Each call replaces the device and with it the log, so counts start from zero again and
        // references returned earlier become invalid. The GL level is put into the global
        // capabilities, not into the device options.
        ReflectingDevice& MakeDevice(GfxDeviceRenderer renderer = kGfxRendererOpenGL, int glLevel = 0)
        {
            RecordingGfxDevice::Options options;
            options.renderer = renderer;
            m_Device.reset(new ReflectingDevice(options));
            SetGfxDevice(m_Device.get());
            gGraphicsCaps.gles.featureLevel = glLevel;
            return *m_Device;
        }
        ReflectingDevice& Device() { return *m_Device; }

        ComputeShader& MakeShader(const char* name = "TestCompute")
        {
            ComputeShader* shader = static_cast<ComputeShader*>(Object::Produce(kComputeShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
            EXPECT_NE(shader, nullptr);
            // The ID is kept instead of the pointer, since a test may destroy the shader itself
            // and the pointer would then dangle.
            m_Made.push_back(shader->GetInstanceID());
            shader->SetName(name);
            return *shader;
        }

        // Two kernels over two constant buffers: "KernelA" uses "CB0" (16 bytes:
        // "_Early" at 0, "_Float" at 12, "_Beyond" past its end) and textures,
        // samplers and buffers;
        // "KernelB" uses "CB1" (32 bytes: "_Second" at 16).
        ComputeShaderVariant TwoKernelVariant(int renderer = kGfxRendererOpenGL)
        {
            ComputeShaderVariant variant;
            variant.targetRenderer = renderer;
            variant.resourcesResolved = true;
            // "_Float" ends at 12 + 4 = 16, exactly the end of "CB0". "_Beyond" at 20 lies outside
            // it, at a place that belongs to "CB1" once the two buffers are laid end to end.
            variant.constantBuffers = {Buffer("CB0", 16, {Param("_Early", 0), Param("_Float", 12), Param("_Beyond", 20)}),
                                       Buffer("CB1", 32, {Param("_Second", 16, 4)})};
            ComputeShaderKernel a = Kernel("KernelA", "code of A");
            a.cbs = {Resource("CB0", 3)};
            // "_Tex" appears twice with another name in between, so that binding by name has to go
            // through the whole list.
            a.textures = {Resource("_Tex", 5), Resource("_Other", 6), Resource("_Tex", 7)};
            // Each pair is a sampler followed by its bind point; the runtime table packs {1, 5}
            // into (1 << 16) | 5 = 65541.
            a.builtinSamplers = {{1, 5}, {2, 6}, {3, 7}};
            a.inBuffers = {Resource("_In", 1, 9)};
            a.outBuffers = {Resource("_Out", 2, 8), Resource("_Out", 4), Resource("_Image", 0x20)};
            ComputeShaderKernel b = Kernel("KernelB", "code of B");
            // The second name matches no constant buffer of the variant, and building the tables
            // has to cope with that.
            b.cbs = {Resource("CB1", 0), Resource("NoSuchBuffer", 7)};
            variant.kernels = {a, b};
            return variant;
        }

        std::vector<std::string> Calls(const char* prefix) { return m_Device->CallsStartingWith(prefix); }

    private:
        // The only owner of the device; SetGfxDevice is handed a plain pointer to it.
        std::unique_ptr<ReflectingDevice> m_Device;
        std::vector<int> m_Made;
        GraphicsCaps m_SavedCaps;
    };

    // A variant without kernels is enough wherever only the choice by renderer and level matters.
    ComputeShaderVariant VariantAt(int renderer, int level)
    {
        ComputeShaderVariant variant;
        variant.targetRenderer = renderer;
        variant.targetLevel = level;
        return variant;
    }
}

TEST_F(ComputeShaderTest, TheVariantFollowsTheDevicesRendererAndLevel)
{
    // Each pair is a target renderer and a target level.
    typedef std::vector<std::pair<int, int>> Variants;
    // Here 17 is the core renderer, 11 the ES one and 0 kGfxRendererOpenGL. An index equal to the
    // number of variants given means that an empty one was appended: with only {17, 9} and a
    // device at level 6, the result is index 1 and the count becomes 2.
    const struct
    {
        const char* what;
        GfxDeviceRenderer renderer;
        int deviceLevel;
        Variants variants;
        size_t chosen;
        size_t countAfter;
    } cases[] = {
        {"core 11 takes the highest lower core level", kGfxRendererOpenGLCore, 11, {{17, 6}, {17, 9}}, 1, 2},
        {"the exact level", kGfxRendererOpenGLCore, 9, {{17, 6}, {17, 9}}, 1, 2},
        {"level 7 falls back to 6", kGfxRendererOpenGLCore, 7, {{17, 6}, {17, 9}}, 0, 2},
        {"only higher levels: a new empty variant", kGfxRendererOpenGLCore, 6, {{17, 9}}, 1, 2},
        {"ES levels never serve a core device", kGfxRendererOpenGLCore, 9, {{17, 2}, {17, 4}}, 2, 3},
        {"core levels never serve an ES device", kGfxRendererOpenGLES3x, 3, {{11, 6}, {11, 1}, {11, 2}}, 2, 3},
        {"equal levels: the first", kGfxRendererOpenGLCore, 13, {{17, 9}, {0, 9}, {17, 9}}, 0, 3},
        {"other renderers: the first of the renderer, any level", kGfxRendererOpenGL, 0, {{17, 9}, {0, 5}, {0, 0}}, 1, 3},
        {"other renderers: none gives an empty variant", kGfxRendererOpenGL, 0, {{17, 9}}, 1, 2},
    };
    for (const auto& c : cases)
    {
        MakeDevice(c.renderer, c.deviceLevel);
        ComputeShader& shader = MakeShader();
        for (const auto& v : c.variants)
            shader.GetVariants().push_back(VariantAt(v.first, v.second));
        // With kCurrentDeviceRenderer the level comes from the device and not from the 0 passed:
        // in the first case level 11 leads to the variant for 9.
        EXPECT_EQ(shader.GetCompatibleVariant(ComputeShader::kCurrentDeviceRenderer, 0), c.chosen) << c.what;
        ASSERT_EQ(shader.GetVariants().size(), c.countAfter) << c.what;
        if (c.countAfter > c.variants.size())
        {
            const ComputeShaderVariant& added = shader.GetVariants().back();
            EXPECT_EQ(added.targetRenderer, c.renderer) << c.what;
            // The appended variant carries the device's own level, except for kGfxRendererOpenGL,
            // where levels play no part and 0 is stored.
            EXPECT_EQ(added.targetLevel, c.renderer == kGfxRendererOpenGL ? 0 : c.deviceLevel) << c.what;
            // Without kernels the variant stands for "nothing to run here" and also keeps later
            // lookups from appending again.
            EXPECT_TRUE(added.kernels.empty());
            // Found again later, not appended twice.
            EXPECT_EQ(shader.GetCompatibleVariant(ComputeShader::kCurrentDeviceRenderer, 0), c.countAfter - 1) << c.what;
            EXPECT_EQ(shader.GetVariants().size(), c.countAfter) << c.what;
        }
    }

    // Asked explicitly, a GL renderer needs its exact level.
    MakeDevice(kGfxRendererOpenGL);
    ComputeShader& shader = MakeShader();
    shader.GetVariants() = {VariantAt(17, 6), VariantAt(17, 9)};
    EXPECT_EQ(shader.GetCompatibleVariant(kGfxRendererOpenGLCore, 9), 1u);
    // Level 11 does not fall back to 9 as it does for the current device; an empty variant for 11
    // is appended at index 2.
    EXPECT_EQ(shader.GetCompatibleVariant(kGfxRendererOpenGLCore, 11), 2u);
    EXPECT_EQ(shader.GetVariants()[2].targetLevel, 11);
    // No runtime data has been built for this shader, so no kernel name can be found.
    EXPECT_EQ(shader.FindKernel(PropertyName("Anything")), -1);
}

TEST_F(ComputeShaderTest, RuntimeDataLaysOutTheVariant)
{
    MakeDevice();
    ComputeShader& shader = MakeShader();
    shader.GetVariants() = {TwoKernelVariant()};
    shader.AwakeFromLoad(kDidLoadFromDisk);

    ASSERT_EQ(shader.GetKernelCount(), 2);
    EXPECT_EQ(Calls("CreateComputeProgram").size(), 2u);
    // All constant buffers are created in one call, each listed with its size and the ID it
    // received.
    EXPECT_EQ(Calls("CreateComputeConstantBuffers"), std::vector<std::string>{"CreateComputeConstantBuffers 2 16:cb1 32:cb2"});
    EXPECT_EQ(shader.GetConstantBufferCount(), 2);
    // The buffers lie end to end in one block of bytes: "CB0" takes 0 to 15, "CB1" starts at 16,
    // and the total is 16 + 32 = 48.
    EXPECT_EQ(shader.GetConstantBufferOffset(1), 16u);
    EXPECT_EQ(shader.GetConstantBufferData().size(), 48u);
    EXPECT_EQ(shader.GetConstantBufferDirtyMask(), 0u);
    EXPECT_EQ(shader.FindKernel(PropertyName("KernelB")), 1);

    // Each kernel has one bind point for every constant buffer of the variant, in the variant's
    // order, with -1 where the kernel does not use the buffer.
    const ComputeShaderKernelState& a = shader.GetKernelState(0);
    EXPECT_EQ(a.cbBindPoints[0], 3);
    EXPECT_EQ(a.cbBindPoints[1], -1);
    EXPECT_EQ(a.textureBindPoints[2], 7);
    // The sampler sits in the upper 16 bits and the bind point in the lower 16, so {2, 6} becomes
    // 131078.
    EXPECT_EQ(a.samplers[1], (2u << 16) | 6u);
    EXPECT_EQ(a.inBufferBindPoints[0], 1);
    EXPECT_EQ(a.inBufferSecondaryBindPoints[0], 9);
    EXPECT_EQ(a.outBindPoints[0], 2u);
    EXPECT_EQ(a.outSecondaryBindPoints[0], 8);
    EXPECT_EQ(a.textureDims[0], kTexDim2D);
    EXPECT_FALSE(a.textureIDs[0].IsValid());
    const ComputeShaderKernelState& b = shader.GetKernelState(1);
    // A kernel buffer that the variant lacks binds nothing.
    EXPECT_EQ(b.cbBindPoints[0], -1);
    EXPECT_EQ(b.cbBindPoints[1], 0);

    // A rebuild starts again from zeroed values.
    const float value = 2.5f;
    // The value makes the data nonzero and the mask dirty; without it the checks after the rebuild
    // would hold even if nothing had been reset.
    shader.SetValueParam(PropertyName("_Float"), 4, &value);
    EXPECT_NE(shader.GetConstantBufferDirtyMask(), 0u);
    // Waking the shader a second time releases the two programs and the constant buffers of the
    // first build before new ones take their place.
    shader.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(Calls("DestroyComputeProgram").size(), 2u);
    EXPECT_EQ(Calls("DestroyComputeConstantBuffers"), std::vector<std::string>{"DestroyComputeConstantBuffers 2 cb1 cb2"});
    EXPECT_EQ(shader.GetConstantBufferDirtyMask(), 0u);
    const dynamic_array<uint8_t>& data = shader.GetConstantBufferData();
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), std::vector<uint8_t>(48, 0));
}

TEST_F(ComputeShaderTest, ValuesAreStoredWhenTheyFitAndDroppedWholeOtherwise)
{
    MakeDevice();
    // The parameters are set before the runtime data is built, since that is when the device is
    // asked for them. "_Float" is also in "CB0", while "_Loose" is in no constant buffer.
    Device().reportedUniforms = {Param("_Loose", 3), Param("_Float", 4)};
    ComputeShader& shader = MakeShader();
    shader.GetVariants() = {TwoKernelVariant()};
    shader.CreateRuntimeData();

    const float four[4] = {1, 2, 3, 4};
    // Offsets here count from the start of the whole block, so a parameter of "CB1" needs 16
    // added. memcpy reads the float without any demand on alignment.
    auto bytesAt = [&shader](size_t offset) {
        float value;
        memcpy(&value, shader.GetConstantBufferData().data() + offset, 4);
        return value;
    };
    // A parameter placed beyond its buffer's size takes nothing.
    shader.SetValueParam(PropertyName("_Beyond"), 4, four);
    EXPECT_EQ(shader.GetConstantBufferDirtyMask(), 0u);
    // A float at offset 12 of a 16-byte buffer fits; a vector there does not.
    shader.SetValueParam(PropertyName("_Float"), 4, &four[2]);
    EXPECT_EQ(bytesAt(12), 3.0f);
    EXPECT_EQ(shader.GetConstantBufferDirtyMask(), 1u);
    // 12 + 16 = 28 exceeds the 16 bytes of "CB0". The value is dropped whole: writing just the
    // part that fits would have left 1 here in place of 3.
    shader.SetValueParam(PropertyName("_Float"), 16, four);
    EXPECT_EQ(bytesAt(12), 3.0f);
    // A vector at offset 16 of the 32-byte second buffer.
    shader.SetValueParam(PropertyName("_Second"), 16, four);
    EXPECT_EQ(bytesAt(16 + 16), 1.0f);
    EXPECT_EQ(bytesAt(16 + 28), 4.0f);
    // Bit 0 stands for "CB0" and bit 1 for "CB1", so both being dirty gives 3.
    EXPECT_EQ(shader.GetConstantBufferDirtyMask(), 3u);
    // Negative counts and null data change nothing.
    shader.SetValueParam(PropertyName("_Early"), -4, four);
    shader.SetValueParam(PropertyName("_Early"), 4, nullptr);
    EXPECT_EQ(bytesAt(0), 0.0f);

    // "_Float" is also a loose parameter: the constant buffer takes it alone.
    EXPECT_TRUE(Device().uniformsSet.empty());
    // A name only loose parameters carry goes to every kernel that has it, at once.
    shader.SetValueParam(PropertyName("_Loose"), 12, four);
    EXPECT_EQ(Device().uniformsSet, (std::vector<std::string>{"cs1 _Loose 12", "cs2 _Loose 12"}));
    shader.SetValueParam(PropertyName("_Unknown"), 4, four);
    EXPECT_EQ(Device().uniformsSet.size(), 2u);
}

TEST_F(ComputeShaderTest, ConstantBuffersStayDirtyUntilAKernelThatUsesThemRuns)
{
    MakeDevice();
    ComputeShader& shader = MakeShader();
    shader.GetVariants() = {TwoKernelVariant()};
    shader.CreateRuntimeData();
    const float one = 1.0f;
    shader.SetValueParam(PropertyName("_Early"), 4, &one);
    shader.SetValueParam(PropertyName("_Second"), 4, &one);
    // Both buffers must be dirty at the start, otherwise the masks after the dispatches would
    // prove nothing.
    ASSERT_EQ(shader.GetConstantBufferDirtyMask(), 3u);

    // Kernel 0 uses only "CB0", so only bit 0 is cleared, 3 becoming 2. Clearing the whole mask
    // would lose the value of "_Second" before kernel 1 runs.
    shader.DispatchComputeShader(0, 4, 2, 1);
    EXPECT_EQ(shader.GetConstantBufferDirtyMask(), 2u);
    shader.DispatchComputeShader(1, 1, 1, 1);
    EXPECT_EQ(shader.GetConstantBufferDirtyMask(), 0u);

    const std::vector<std::string> updates = Calls("UpdateComputeConstantBuffers");
    ASSERT_EQ(updates.size(), 2u);
    // Count, dirty mask, total size, then [buffer size offset bind point] per buffer.
    EXPECT_EQ(updates[0].rfind("UpdateComputeConstantBuffers 2 3 48 ", 0), 0u) << updates[0];
    // The second buffer is listed with bind point -1 because this kernel does not use it; its
    // offset 16 still locates its data in the block.
    EXPECT_NE(updates[0].find(" [cb1 16 0 3] [cb2 32 16 -1]"), std::string::npos) << updates[0];
    // The mask is down to 2, so "CB0" is not marked for another upload.
    EXPECT_EQ(updates[1].rfind("UpdateComputeConstantBuffers 2 2 48 ", 0), 0u) << updates[1];
    EXPECT_NE(updates[1].find(" [cb1 16 0 -1] [cb2 32 16 0]"), std::string::npos) << updates[1];
    EXPECT_EQ(Calls("DispatchComputeProgram"), (std::vector<std::string>{"DispatchComputeProgram cs1 4 2 1", "DispatchComputeProgram cs2 1 1 1"}));
}

TEST_F(ComputeShaderTest, TexturesAndBuffersBindByName)
{
    MakeDevice();
    ComputeShader& shader = MakeShader();
    shader.GetVariants() = {TwoKernelVariant()};
    shader.CreateRuntimeData();
    const Rizuzev::FastPropertyName tex = PropertyName("_Tex"), out = PropertyName("_Out"), image = PropertyName("_Image");

    // A name listed twice among the textures binds both slots; twice among the outputs, the first only.
    shader.SetTextureParam(0, tex, TextureID(41), kTexDim3D);
    shader.SetBufferParam(0, PropertyName("_In"), ComputeBufferID(7));
    shader.SetBufferParam(0, out, ComputeBufferID(8));
    // "_Image" is an output and not in the texture list, so a texture set by name has to search
    // the outputs as well.
    shader.SetTextureParam(0, image, TextureID(42), kTexDim2D);
    const ComputeShaderKernelState& a = shader.GetKernelState(0);
    EXPECT_EQ(a.textureIDs[0].m_ID, 41u);
    EXPECT_EQ(a.textureIDs[2].m_ID, 41u);
    EXPECT_EQ(a.textureDims[2], kTexDim3D);
    EXPECT_FALSE(a.textureIDs[1].IsValid());
    EXPECT_EQ(a.outBufferIDs[0].m_ID, 8u);
    EXPECT_FALSE(a.outBufferIDs[1].IsValid());
    // The top bit of an output's bind point marks a texture, so 0x20 becomes 0x80000020. That is
    // why these bind points are unsigned.
    EXPECT_EQ(a.outBindPoints[2], 0x80000020u);

    shader.DispatchComputeShader(0, 1, 1, 1);
    // t holds texture, dimension and bind point; s a packed sampler; b buffer, bind point and
    // secondary; u buffer, texture, dimension, bind point and secondary. Slots with nothing set
    // are still sent, with ID 0. 2147483680 is 0x80000020, the marked bind point of "_Image".
    EXPECT_EQ(Calls("UpdateComputeResources"),
              std::vector<std::string>{"UpdateComputeResources t[41 3 5] t[0 2 6] t[41 3 7] s[65541] s[131078] s[196615] b[7 1 9] u[8 0 2 2 8] "
                                       "u[0 0 2 4 -1] u[0 42 2 2147483680 -1]"});

    // An output slot that took a texture becomes a buffer again, and the reverse.
    shader.SetTextureParam(0, out, TextureID(43), kTexDim2D);
    EXPECT_EQ(a.outBindPoints[0], 0x80000002u);
    shader.SetBufferParam(0, out, ComputeBufferID(9));
    // The mark has to be cleared again, or the slot would still count as a texture while it holds
    // a buffer.
    EXPECT_EQ(a.outBindPoints[0], 2u);
    EXPECT_EQ(a.outBufferIDs[0].m_ID, 9u);

    // Kernels out of range and names no entry has: nothing, silently.
    LogCapture log;
    shader.SetTextureParam(2, tex, TextureID(50), kTexDim2D);
    shader.SetBufferParam(99, out, ComputeBufferID(50));
    // Kernel 1 exists but has no outputs, so here it is the name that finds nothing and not the
    // kernel index.
    shader.SetBufferParam(1, out, ComputeBufferID(50));
    shader.DispatchComputeShader(2, 1, 1, 1);
    // 0xFFFFFFFF is the -1 of a failed FindKernel turned unsigned, so a caller who does not check
    // the result ends up here.
    shader.DispatchComputeShader(0xFFFFFFFFu, 1, 1, 1);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(Calls("DispatchComputeProgram").size(), 1u);
}

TEST_F(ComputeShaderTest, WithoutComputeSupportADispatchOnlyLogs)
{
    MakeDevice();
    ComputeShader& shader = MakeShader();
    shader.GetVariants() = {TwoKernelVariant()};
    shader.CreateRuntimeData();
    // Support is switched off only after the runtime data exists, so the dispatch has everything
    // it needs except the support itself.
    gGraphicsCaps.supportsComputeShaders = false;
    const float one = 1.0f;
    shader.SetValueParam(PropertyName("_Early"), 4, &one);
    // Storing a value does not depend on compute support; only the dispatch does.
    EXPECT_EQ(shader.GetConstantBufferDirtyMask(), 1u);
    LogCapture log;
    shader.DispatchComputeShader(0, 1, 1, 1);
    // Kernel 5 does not exist, yet the same error appears, so support is checked before the kernel
    // index.
    shader.DispatchComputeShader(5, 1, 1, 1);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Platform does not support compute shaders", "Platform does not support compute shaders"}));
    // The prefix covers the updates of both constant buffers and resources.
    EXPECT_TRUE(Calls("UpdateCompute").empty());
    EXPECT_TRUE(Calls("DispatchComputeProgram").empty());
}

TEST_F(ComputeShaderTest, DataTheTablesCannotHoldIsRefused)
{
    // Each case breaks one limit of an otherwise valid variant. The 18 buffers are the variant's
    // own 2 plus 8 for each of two programs. In the last case two buffers of 2^30 bytes add up to
    // 2^31, one more than a signed 32-bit size can hold.
    const struct
    {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, so each case can carry
        // its own edit.
        void (*spoil)(ComputeShaderVariant&);
        int reflectedBuffers;
        const char* message;
    } cases[] = {
        {"17 constant buffers", [](ComputeShaderVariant& v) { v.constantBuffers.resize(17, Buffer("Many", 4, {})); }, 0, "17 constant buffers, more than 16"},
        {"18 buffers with the device's", [](ComputeShaderVariant&) {}, 8, "18 constant buffers, more than 16"},
        {"17 textures", [](ComputeShaderVariant& v) { v.kernels[1].textures.resize(17, Resource("_T", 0)); }, 0, "kernel 'KernelB' has more than 16 textures"},
        {"17 samplers", [](ComputeShaderVariant& v) { v.kernels[0].builtinSamplers.resize(17); }, 0, "more than 16 built-in samplers"},
        {"17 input buffers", [](ComputeShaderVariant& v) { v.kernels[0].inBuffers.resize(17, Resource("_B", 0)); }, 0, "more than 16 input buffers"},
        {"17 outputs", [](ComputeShaderVariant& v) { v.kernels[0].outBuffers.resize(17, Resource("_U", 0)); }, 0, "more than 16 output buffers"},
        {"a negative offset", [](ComputeShaderVariant& v) { v.constantBuffers[0].params[1].offset = -8; }, 0, "parameter '_Float' of constant buffer 'CB0'"},
        {"a negative array size", [](ComputeShaderVariant& v) { v.constantBuffers[1].params[0].arraySize = -1; }, 0, "negative offset or size"},
        {"a negative buffer size", [](ComputeShaderVariant& v) { v.constantBuffers[1].byteSize = -32; }, 0, "constant buffer 'CB1' has the size -32"},
        {"sizes past 31 bits", [](ComputeShaderVariant& v) { v.constantBuffers[0].byteSize = v.constantBuffers[1].byteSize = 0x40000000; }, 0,
         "its constant buffers add up to 2147483648 bytes"},
    };
    for (const auto& c : cases)
    {
        ReflectingDevice& device = MakeDevice();
        // This must be set before the shader wakes, because the device is asked for its buffers
        // during the build.
        device.addedConstantBuffers = c.reflectedBuffers;
        ComputeShader& shader = MakeShader("Spoilt");
        ComputeShaderVariant variant = TwoKernelVariant();
        // Each case edits a fresh copy, so damage does not carry over from one to the next.
        c.spoil(variant);
        shader.GetVariants() = {variant};
        LogCapture log;
        shader.AwakeFromLoad(kDidLoadFromDisk);
        ASSERT_EQ(log.Errors().size(), 1u) << c.what;
        EXPECT_NE(log.Errors()[0].find("ComputeShader 'Spoilt': the variant for renderer 0, level 0 is refused: "), std::string::npos) << c.what;
        EXPECT_NE(log.Errors()[0].find(c.message), std::string::npos) << c.what << ": " << log.Errors()[0];
        EXPECT_NE(log.Errors()[0].find("its kernels will not run"), std::string::npos) << c.what;
        // The programs made went again; nothing else reaches the device.
        EXPECT_EQ(Calls("DestroyComputeProgram").size(), Calls("CreateComputeProgram").size()) << c.what;
        EXPECT_TRUE(Calls("CreateComputeConstantBuffers").empty()) << c.what;
        EXPECT_EQ(shader.GetKernelCount(), 0) << c.what;
        const float four[4] = {1, 2, 3, 4};
        // A refused shader still accepts the whole set of calls, which must find empty tables and
        // do nothing.
        shader.SetValueParam(PropertyName("_Float"), 16, four);
        shader.SetValueParam(PropertyName("_Float"), 4, four);
        shader.SetTextureParam(0, PropertyName("_Tex"), TextureID(1), kTexDim2D);
        shader.SetBufferParam(0, PropertyName("_Out"), ComputeBufferID(1));
        shader.DispatchComputeShader(0, 1, 1, 1);
        EXPECT_TRUE(Calls("DispatchComputeProgram").empty()) << c.what;
        // A dirty bit here would mean that a value was taken for a buffer that was never created.
        EXPECT_EQ(shader.GetConstantBufferDirtyMask(), 0u) << c.what;
    }
}

TEST_F(ComputeShaderTest, TheStoredFormRoundTrips)
{
    MakeDevice();
    ComputeShader& written = MakeShader("Stored");
    ComputeShaderVariant variant = TwoKernelVariant();
    variant.targetLevel = 9;
    variant.kernels[0].textures[0].generatedName = PropertyName("_Tex_generated");
    // The full variant comes second, so a reader has to get past an empty one correctly to reach
    // it.
    written.GetVariants() = {VariantAt(17, 6), variant};
    const StoredObject stored = StoreObject(written);

    std::string tree;
    stored.tree.Root().DebugPrint(tree);
    // Both field names and type names are part of the stored form; renaming either would make this
    // search fail.
    for (const char* field : {"variants Type:vector", "data Type:ComputeShaderVariant", "targetRenderer Type:int", "targetLevel Type:int",
                              "data Type:ComputeShaderKernel", "name Type:FastPropertyName", "cbs Type:vector", "builtinSamplers Type:vector",
                              "data Type:ComputeShaderBuiltinSampler", "code Type:vector", "data Type:UInt8", "constantBuffers Type:vector",
                              "data Type:ComputeShaderCB", "byteSize Type:int", "data Type:ComputeShaderParam", "arraySize Type:int",
                              "data Type:ComputeShaderResource", "generatedName Type:FastPropertyName", "secondaryBindPoint Type:int",
                              "resourcesResolved Type:bool"})
        EXPECT_NE(tree.find(field), std::string::npos) << field << "\n" << tree;

    // The same object is read once straight from the bytes and once by the tolerant reader, and
    // both have to give the same result.
    for (bool tolerant : {false, true})
    {
        // The empty name ensures that "Stored" can only come from the data.
        ComputeShader& read = MakeShader("");
        ASSERT_TRUE(tolerant ? ReadTolerantly(read, stored) : ReadStreamed(read, stored.bytes));
        EXPECT_STREQ(read.GetName(), "Stored");
        ASSERT_EQ(read.GetVariants().size(), 2u);
        const ComputeShaderVariant& back = read.GetVariants()[1];
        EXPECT_EQ(back.targetRenderer, 0);
        EXPECT_EQ(back.targetLevel, 9);
        EXPECT_TRUE(back.resourcesResolved);
        ASSERT_EQ(back.kernels.size(), 2u);
        EXPECT_EQ(back.kernels[1].name, PropertyName("KernelB"));
        EXPECT_EQ(std::string(back.kernels[0].code.begin(), back.kernels[0].code.end()), "code of A");
        EXPECT_EQ(back.kernels[0].textures[0].generatedName, PropertyName("_Tex_generated"));
        EXPECT_EQ(back.kernels[0].outBuffers[0].secondaryBindPoint, 8);
        EXPECT_EQ(back.kernels[0].builtinSamplers[2].sampler, 3);
        ASSERT_EQ(back.constantBuffers.size(), 2u);
        EXPECT_EQ(back.constantBuffers[1].byteSize, 32);
        EXPECT_EQ(back.constantBuffers[1].params[0].name, PropertyName("_Second"));
        EXPECT_EQ(back.constantBuffers[1].params[0].colCount, 4);
        // Awake builds the runtime data from the chosen variant.
        read.AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(read.GetKernelCount(), 2);
    }
}

TEST_F(ComputeShaderTest, DamagedStoredDataNeverReadsPastItsBytes)
{
    MakeDevice();
    ComputeShader& written = MakeShader("Damaged");
    written.GetVariants() = {TwoKernelVariant()};
    const StoredObject stored = StoreObject(written);
    // Every truncation, and a hostile count at every word, through the streamed reader.
    for (size_t cut = 0; cut < stored.bytes.size(); cut += 3)
    {
        ComputeShader& read = MakeShader("");
        const std::vector<uint8_t> part(stored.bytes.begin(), stored.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        LogCapture log;
        EXPECT_FALSE(ReadStreamed(read, part)) << cut;
        // After a failed read the object may be partly filled, and building from it still has to
        // work without a crash.
        read.AwakeFromLoad(kDidLoadFromDisk);
        DestroySingleObject(&read);
    }
    for (size_t at = 0; at + 4 <= stored.bytes.size(); at += 4)
    {
        std::vector<uint8_t> bytes = stored.bytes;
        // The number stays positive as a signed 32-bit integer, so a check for negative values
        // alone would not stop it. Read as a count, it is far more than the stored bytes can
        // supply.
        const uint32_t hostile = 0x7FFFFFF0u;
        memcpy(bytes.data() + at, &hostile, 4);
        ComputeShader& read = MakeShader("");
        LogCapture log;
        // The result is not checked, because the word overwritten may be an ordinary value such as
        // a bind point, in which case the read can succeed.
        ReadStreamed(read, bytes);
        read.AwakeFromLoad(kDidLoadFromDisk);
        const float four[4] = {1, 2, 3, 4};
        // Setting a value and dispatching make use of the tables built from the altered numbers,
        // so a bad offset or size that slipped through would show here.
        read.SetValueParam(PropertyName("_Second"), 16, four);
        read.DispatchComputeShader(0, 1, 1, 1);
        DestroySingleObject(&read);
    }
}

TEST_F(ComputeShaderTest, DeviceResetDropsAndRebuildsTheDeviceObjects)
{
    MakeDevice();
    ComputeShader& shader = MakeShader();
    shader.GetVariants() = {TwoKernelVariant()};
    shader.AwakeFromLoad(kDidLoadFromDisk);
    const float one = 1.0f;
    // This value and the binding after it are there to be lost: the checks after the reset would
    // otherwise pass on untouched tables.
    shader.SetValueParam(PropertyName("_Early"), 4, &one);
    shader.SetBufferParam(0, PropertyName("_In"), ComputeBufferID(3));

    // The unload comes while the old device still exists, since the programs and constant buffers
    // have to be released through the device that made them.
    ComputeShader::UnloadAllFromGfxDevice();
    EXPECT_EQ(shader.GetKernelCount(), 0);
    EXPECT_EQ(Calls("DestroyComputeProgram").size(), 2u);
    EXPECT_EQ(Calls("DestroyComputeConstantBuffers").size(), 1u);

    // A new device: the values and bindings set before are gone.
    MakeDevice();
    ComputeShader::CreateAllRuntimeData();
    ASSERT_EQ(shader.GetKernelCount(), 2);
    // The new device has its own log, so these two are the programs made by the rebuild alone.
    EXPECT_EQ(Calls("CreateComputeProgram").size(), 2u);
    EXPECT_EQ(shader.GetConstantBufferDirtyMask(), 0u);
    EXPECT_FALSE(shader.GetKernelState(0).inBufferIDs[0].IsValid());

    // Destroying the object releases its device objects on the main thread.
    DestroySingleObject(&shader);
    // Two again, because the two released by the unload were recorded by the old device.
    EXPECT_EQ(Calls("DestroyComputeProgram").size(), 2u);
    EXPECT_EQ(Calls("DestroyComputeConstantBuffers").size(), 1u);
}
