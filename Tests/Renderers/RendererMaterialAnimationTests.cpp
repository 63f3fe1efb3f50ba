// What the renderers' material-property animation binding reads of real
// materials: before anything is written, the first material of the slots that
// has the property gives the value; after a write the renderer's property
// block wins. It needs the material class, so it runs in the material tests'
// binary (the whole engine) on the recording device.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RendererAnimationBinding.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/Shading/Asset/ShaderAssetTestSupport.h"

using namespace VezodEngine::Animation;

namespace renderermaterialanimation
{
// The colour channels and the gloss have different defaults, so a value read back shows which one
// was picked. They are exact in binary, which allows comparison with EXPECT_EQ.
const char* const kGlossyShader = R"(Shader "Test/AnimatedGloss" {
Properties {
    _Color ("Colour", Color) = (0.25, 0.5, 0.75, 1)
    _Glossiness ("Gloss", Float) = 0.625
}
SubShader {
    Pass {
        Program "vp" { SubProgram "opengl " { Vector 0 [_Color] "!!GLSL" } }
        Program "fp" { SubProgram "opengl " { "!!GLSL" } }
    }
}
Fallback Off
})";
// Declares no properties, so a material made from it has to be passed over in the search for a
// value.
const char* const kPlainShader = R"(Shader "Test/AnimatedPlain" {
SubShader {
    Pass {
        Program "vp" { SubProgram "opengl " { "!!GLSL" } }
        Program "fp" { SubProgram "opengl " { "!!GLSL" } }
    }
}
Fallback Off
})";

// Needs to do nothing but exist: without an installed module the renderer bindings are not
// created.
struct AnimationModule : IAnimation
{
    bool PathHashesToIndices(Vezod::Component&, const uint32_t*, unsigned long, uint16_t*) override { return false; }
    JobFence& GetReadWriteGlobalSpaceSkeletonPoseFence(Vezod::Component*) override { return fence; }
    JobFence fence{};
    void RegisterIAnimationBinding(int, int, IAnimationBinding*) override {}
};

class RendererMaterialAnimationTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { shaderasset::Files::RegisterClassesOnce(); }
    void SetUp() override
    {
        // The capabilities are a global, so they are saved before the device is installed and put
        // back last in TearDown.
        m_SavedCaps = gGraphicsCaps;
        m_Device.reset(new RecordingGfxDevice());
        SetGfxDevice(m_Device.get());
        SetIAnimation(&m_Animation);
        InitializeRendererAnimationBindingInterface();
    }
    void TearDown() override
    {
        CleanupRendererAnimationBindingInterface();
        SetIAnimation(nullptr);
        // Objects go in reverse order of creation: the renderer, then each material ahead of the
        // shader it was made from. This happens while the device is still installed.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroySingleObject(object);
        SetGfxDevice(nullptr);
        m_Device.reset();
        gGraphicsCaps = m_SavedCaps;
    }

    Vezod::Material& MakeMaterial(const char* text)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
        shader->Reset();
        // The script is set before AwakeFromLoad, so the shader wakes with its text in place.
        shader->SetScript(text, false);
        shader->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        // Recorded before the material, so that the reversed teardown destroys the material first.
        m_Made.push_back(shader->GetInstanceID());
        Vezod::Material* material = Vezod::Material::CreateMaterial(*shader, 0);
        m_Made.push_back(material->GetInstanceID());
        return *material;
    }

    BoundCurve Bind(Renderer& renderer, const char* attribute)
    {
        const IAnimationBinding& binding = *GetRendererMaterialAnimationBinding();
        GenericBinding generic;
        EXPECT_TRUE(binding.GenerateBinding(attribute, false, generic));
        BoundCurve bound;
        // GetFloatValue and SetFloatValue find the renderer through this field.
        bound.targetObject = &renderer;
        EXPECT_EQ(kBindFloatValue, binding.BindValue(renderer, generic, bound));
        return bound;
    }

    GraphicsCaps m_SavedCaps;
    std::unique_ptr<RecordingGfxDevice> m_Device;
    AnimationModule m_Animation;
    // Instance IDs in creation order; an ID that no longer resolves is skipped in teardown.
    std::vector<int> m_Made;
};

TEST_F(RendererMaterialAnimationTest, TheFirstMaterialWithThePropertyGivesTheValueUntilTheBlockHasOne)
{
    Vezod::Material& plain = MakeMaterial(kPlainShader);
    Vezod::Material& glossy = MakeMaterial(kGlossyShader);
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(Object::Produce(kMeshRendererClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(renderer.GetInstanceID());
    // Slot 0 gets the plain material, slot 1 stays empty and slot 2 gets the glossy one. A value
    // found in slot 2 proves that the search passes both a material without the property and an
    // empty slot.
    renderer.SetMaterialCount(3);
    renderer.SetMaterial(MaterialReference(plain.GetInstanceID()), 0);
    renderer.SetMaterial(MaterialReference(glossy.GetInstanceID()), 2);
    const IAnimationBinding& binding = *GetRendererMaterialAnimationBinding();
    const BoundCurve gloss = Bind(renderer, "material._Glossiness");
    const BoundCurve blue = Bind(renderer, "material._Color.b");
    // Vector letters work on a colour property too: y is component 1, the green channel, 0.5.
    const BoundCurve y = Bind(renderer, "material._Color.y");
    const BoundCurve missing = Bind(renderer, "material._Missing");
    EXPECT_EQ(0.625f, binding.GetFloatValue(gloss));
    EXPECT_EQ(0.75f, binding.GetFloatValue(blue));
    EXPECT_EQ(0.5f, binding.GetFloatValue(y));
    // No slot has this property, so binding succeeds but the value reads as 0.
    EXPECT_EQ(0.0f, binding.GetFloatValue(missing));

    // This write creates the block with the gloss value alone. Gloss now reads 0.125 from the
    // block, while blue has no entry there and must still fall through to the material.
    binding.SetFloatValue(gloss, 0.125f);
    EXPECT_EQ(0.125f, binding.GetFloatValue(gloss));
    // The shared material is never written.
    EXPECT_EQ(0.625f, glossy.GetFloat(Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName("_Glossiness"))));
    // A colour channel the block does not hold yet still comes from the material.
    EXPECT_EQ(0.75f, binding.GetFloatValue(blue));
}
}
