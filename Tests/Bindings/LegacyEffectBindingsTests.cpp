// VezodEngine.LensFlare, VezodEngine.Projector and VezodEngine.Skybox from a
// script: the lens flare's setters reaching its flare-manager entry, the
// projector's fields stored unclamped, the skybox material, and destroyed
// receivers.
#include <gtest/gtest.h>

#include "Runtime/Environment/Flare.h"
#include "Runtime/Environment/FlareManager.h"
#include "Runtime/Environment/Projector.h"
#include "Runtime/Environment/Skybox.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Shading/Material.h"
#include "Tests/Bindings/BindingsTestSupport.h"

namespace
{
// Fixture for components that scripts reach through wrappers. Each test builds its own objects and
// destroys them itself, as there is no TearDown to do it.
class LegacyEffectBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }

    // The cast is unchecked, so classID has to be the class ID of T. A failure is only recorded
    // here, since a fatal assertion cannot be used in a function that returns a value; callers
    // assert on the pointer before using it.
    template<class T>
    static T* Add(Vezod::GameObject& object, int classID)
    {
        std::string error;
        T* component = static_cast<T*>(AddComponent(object, classID, nullptr, &error));
        EXPECT_NE(nullptr, component) << error;
        return component;
    }

    // One empty pass is enough, as the tests only compare which material is set. The caller
    // destroys the result.
    static Vezod::Material* NewMaterial()
    {
        return Vezod::Material::CreateMaterialFromString(
            "Shader \"Test/EffectBindings\" { SubShader { Pass { } } Fallback Off }", 0);
    }
};

TEST_F(LegacyEffectBindings, LensFlareSettersReachTheFlareManager)
{
    Vezod::GameObject& object = NewGameObject("Lens");
    LensFlare* lens = Add<LensFlare>(object, kLensFlareClassID);
    ASSERT_NE(nullptr, lens);
    // A flare is an asset and not a component, so it is produced directly and has to be reset and
    // awakened by hand before use.
    Flare* flare = static_cast<Flare*>(Object::Produce(kFlareClassID, 0, kMemBaseObject, kCreateObjectDefault));
    flare->Reset();
    flare->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ("True 1 3 0.25 7 0.25 True True",
              CallProbe("LensFlareCalls", Scripting::ScriptingWrapperFor(lens), Scripting::ScriptingWrapperFor(flare)));
    // The handle is used as an index into the manager's entries just below, so a negative one must
    // stop the test first.
    ASSERT_GE(lens->GetHandle(), 0);
    const FlareManager::FlareEntry& entry = GetFlareManager().GetEntries()[lens->GetHandle()];
    EXPECT_EQ(0.25f, entry.brightness);
    EXPECT_EQ(7.0f, entry.fadeSpeed);
    EXPECT_EQ(ColorRGBAf(0.5f, 0.25f, 1.0f, 0.75f), entry.color);
    EXPECT_EQ(0, entry.flare);
    // The wrapper is fetched while the lens still exists and kept past its destruction, to serve
    // as the destroyed receiver in the last probe.
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(lens);
    DestroyObjectHighLevel(&object);
    DestroySingleObject(flare);

    Vezod::GameObject& other = NewGameObject("Projector");
    Projector* projector = Add<Projector>(other, kProjectorClassID);
    MonoObject* projectorWrapper = Scripting::ScriptingWrapperFor(projector);
    DestroyObjectHighLevel(&other);
    EXPECT_EQ("null reference null reference", CallProbe("DestroyedEffects", wrapper, projectorWrapper));
}

TEST_F(LegacyEffectBindings, ProjectorFieldsAreStoredAsGiven)
{
    Vezod::GameObject& object = NewGameObject("Projector");
    Projector* projector = Add<Projector>(object, kProjectorClassID);
    ASSERT_NE(nullptr, projector);
    Vezod::Material* material = NewMaterial();
    ASSERT_NE(nullptr, material);
    // Values after the bar come back exactly as set, even a near plane of -2 and an aspect ratio
    // or size below zero.
    EXPECT_EQ("0.1 100 60 1 False 10 0 True | -2 0 0 -1.5 True 4 -1 True",
              CallProbe("ProjectorCalls", Scripting::ScriptingWrapperFor(projector), Scripting::ScriptingWrapperFor(material)));
    EXPECT_EQ(-2.0f, projector->GetNearClipPlane());
    // The script's mask of -1 has all 32 bits set, so it reads as 0xFFFFFFFF in the unsigned
    // native field.
    EXPECT_EQ(0xFFFFFFFFu, projector->GetIgnoreLayers());
    EXPECT_EQ(material, projector->GetMaterial());
    DestroyObjectHighLevel(&object);
    // The projector only refers to the material, so destroying its game object leaves the material
    // to be destroyed separately.
    DestroySingleObject(material);
}

TEST_F(LegacyEffectBindings, SkyboxMaterialIsSetAndCleared)
{
    Vezod::GameObject& object = NewGameObject("Sky");
    Skybox* skybox = Add<Skybox>(object, kSkyboxClassID);
    ASSERT_NE(nullptr, skybox);
    Vezod::Material* material = NewMaterial();
    EXPECT_EQ("True True True", CallProbe("SkyboxCalls", Scripting::ScriptingWrapperFor(skybox), Scripting::ScriptingWrapperFor(material)));
    // The probe's last step clears the material, and the native getter confirms that the null
    // reached the component.
    EXPECT_EQ(nullptr, skybox->GetMaterial());
    DestroyObjectHighLevel(&object);
    DestroySingleObject(material);
}
}  // namespace
