// VezodEngine.Tree from a script: "data" reads null whatever was set, the
// tree wind is there only while its reference names a live wind asset, and a
// destroyed tree raises on every call.
#include <gtest/gtest.h>

#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Bindings/BindingsTestSupport.h"

namespace
{
// The script runtime starts once for the whole suite. There is no per-test cleanup, so each test
// destroys the objects it makes, and a new test has to do the same or they stay alive for the next
// one.
class TreeBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }

    // The tree lives on the game object passed in, so destroying that object also destroys the
    // tree and no caller deletes the component itself.
    static ::Tree& NewTree(Vezod::GameObject& object)
    {
        std::string error;
        ::Tree* tree = static_cast<::Tree*>(AddComponent(object, kTreeClassID, nullptr, &error));
        EXPECT_NE(nullptr, tree) << error;
        return *tree;
    }
};

TEST_F(TreeBindings, DataReadsNullEvenAfterAnObjectWasSet)
{
    Vezod::GameObject& object = NewGameObject("Tree");
    // A second live object goes to the probe beside the tree, so a null read back cannot be blamed
    // on a null argument.
    Vezod::GameObject& behaviour = NewProbeObject("Tree data");
    ::Tree& tree = NewTree(object);
    EXPECT_EQ("True True True True False",
              CallProbe("TreeCalls", Scripting::ScriptingWrapperFor(&tree), Scripting::ScriptingWrapperFor(&behaviour)));
    DestroyObjectHighLevel(&behaviour);
    DestroyObjectHighLevel(&object);
}

TEST_F(TreeBindings, HasTreeWindOnlyWhileTheReferenceNamesALiveWindAsset)
{
    Vezod::GameObject& object = NewGameObject("Tree");
    ::Tree& tree = NewTree(object);
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&tree);
    SpeedTreeWindAsset* asset =
        static_cast<SpeedTreeWindAsset*>(Object::Produce(kSpeedTreeWindAssetClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Texture2D* texture = NewTexture2D("Not wind");
    struct Case
    {
        const char* what;
        int instanceID;
        const char* expected;
    };
    const Case cases[] = {
        {"no reference", 0, "False"},
        {"a wind asset", asset->GetInstanceID(), "True"},
        {"an identifier naming nothing", 0x7ffffff0, "False"},
        {"an object of another class", texture->GetInstanceID(), "False"},
    };
    for (const Case& c : cases)
    {
        // The reference is built from a bare identifier, which lets a case name nothing at all, or
        // a texture, without a cast to the wind class.
        tree.SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset>(c.instanceID));
        EXPECT_EQ(c.expected, CallProbe("TreeHasWind", wrapper)) << c.what;
    }
    // The reference outlives its asset.
    const int destroyed = asset->GetInstanceID();
    tree.SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset>(destroyed));
    DestroySingleObject(asset);
    EXPECT_EQ("False", CallProbe("TreeHasWind", wrapper));
    // The identifier is still stored, so the False above comes from looking the asset up, not from
    // the reference having been cleared.
    EXPECT_EQ(destroyed, tree.GetSpeedTreeWindAsset().GetInstanceID());

    DestroySingleObject(texture);
    // The wrapper outlives its tree: each of the three calls on it must raise, with nothing after
    // the colon because the exception has no message.
    DestroyObjectHighLevel(&object);
    const std::string nullReference = "NullReferenceException:";
    EXPECT_EQ(nullReference + " " + nullReference + " " + nullReference, CallProbe("DestroyedTree", wrapper));
}
}  // namespace
