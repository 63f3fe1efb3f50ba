// Compute shaders and buffers from a script on Mesa's GL core device: the
// fixture kernel dispatched and read back through a ComputeBuffer against the
// same arithmetic on the CPU, transfers cut to the managed array whatever
// element size the script passes, arrays of references refused, buffers
// released twice; then buffers bound as global and material properties.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shading/ComputeShader.h"
#include "Runtime/Shading/Material.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/ComputeRun/ComputeFixture.h"

namespace
{
class ComputeBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }
    void SetUp() override { ASSERT_TRUE(computefixture::StartGLCoreDevice()) << "no GL core device with compute on this machine"; }
    void TearDown() override
    {
        computefixture::StopGfxDevice();
        gGraphicsCaps = GraphicsCaps();
    }
};

// Properties only: the recording device, on which the probe shader's material
// builds its sheet.
class ComputeBufferProperties : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }
    void SetUp() override { SetGfxDevice(&m_Device); }
    void TearDown() override { SetGfxDevice(nullptr); }
    RecordingGfxDevice m_Device;
};

Rizuzev::FastPropertyName ComputePropertyName(const char* text)
{
    Rizuzev::FastPropertyName name;
    name.Init(text);
    return name;
}

// The buffer identifier a sheet holds under the name; 0xFFFFFFFF when it has none.
uint32_t BufferProperty(const Rizuzev::PropertySheet& sheet, const char* name)
{
    const int offset = sheet.FindValueOffset(Rizuzev::PropertySheet::kComputeBuffer, ComputePropertyName(name));
    return offset < 0 ? 0xFFFFFFFFu : sheet.GetValueAt<ComputeBufferID>(offset)->m_ID;
}

TEST_F(ComputeBindings, AScriptDispatchesAKernelAndReadsTheBufferBack)
{
    ComputeShader* shader = computefixture::LoadFixture();
    ASSERT_NE(nullptr, shader);
    const std::vector<uint32_t> expected = computefixture::Expected(256, 1000);
    LogCapture log;
    const std::string text = CallProbe("ComputeDispatch", Scripting::ScriptingWrapperFor(shader));
    // Kernel 0, no "Missing" kernel, 256 elements of 4 bytes, and the kernel's values.
    const std::string dispatched = "0 -1 256 4 " + std::to_string(expected[0]) + "," + std::to_string(expected[1]) + "," +
                                   std::to_string(expected[2]) + " " + std::to_string(expected[255]);
    // 64-byte elements into a 4-element array: 16 bytes, the next array untouched.
    const std::string cut = std::to_string(expected[0]) + "," + std::to_string(expected[1]) + "," + std::to_string(expected[2]) + "," +
                            std::to_string(expected[3]) + " 60 0";
    // Six bytes upload one whole element.
    const std::string uploaded = "7," + std::to_string(expected[1]);
    EXPECT_EQ(dispatched + " | " + cut + " | " + uploaded + " | GetRef", text);
    EXPECT_EQ((std::vector<std::string>{"ComputeBuffer.GetData: the array must hold plain values (numbers or structures of numbers)",
                                        "ComputeBuffer.SetData: the array must hold plain values (numbers or structures of numbers)"}),
              log.Errors());
    DestroySingleObject(shader);
}

TEST_F(ComputeBufferProperties, BuffersBecomeGlobalAndMaterialProperties)
{
    ASSERT_EQ("set", CallProbe("ComputeBufferProperties"));
    Rizuzev::ShaderPassContextStaticInitialize();
    const Rizuzev::PropertySheet& global = Rizuzev::g_SharedPassContext->GetProperties();
    const uint32_t id = BufferProperty(global, "_GlobalData");
    EXPECT_NE(0u, id);
    EXPECT_NE(0xFFFFFFFFu, id);
    // A released buffer binds as no buffer.
    EXPECT_EQ(0u, BufferProperty(global, "_ReleasedData"));

    MonoClassField* field = mono_class_get_field_from_name(ProbeClass("Calls"), "bufferMaterial");
    ASSERT_NE(nullptr, field);
    MonoObject* material = nullptr;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), ProbeClass("Calls")), field, &material);
    Vezod::Material* native = static_cast<Vezod::Material*>(Bindings::CachedPtrOf(material));
    ASSERT_NE(nullptr, native);
    ASSERT_NE(nullptr, native->GetPropertySheet());
    EXPECT_EQ(id, BufferProperty(*native->GetPropertySheet(), "_LocalData"));
}

TEST_F(ComputeBufferProperties, ABufferBecomesARandomWriteTargetAndNullBuffersAreRefused)
{
    LogCapture log;
    EXPECT_EQ("NullReferenceException:GetRef", CallProbe("ComputeBufferRandomWriteTargets"));
    const std::vector<std::string> targets = m_Device.CallsStartingWith("SetRandomWriteTargetBuffer");
    ASSERT_EQ(1u, targets.size());
    EXPECT_EQ(0u, targets[0].find("SetRandomWriteTargetBuffer 1 ")) << targets[0];
    EXPECT_EQ(std::string::npos, targets[0].find("SetRandomWriteTargetBuffer 1 0")) << "the buffer's own identifier";
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_EQ("Graphics.DrawProceduralIndirect with null buffer", log.Errors()[0]);
}
}  // namespace
