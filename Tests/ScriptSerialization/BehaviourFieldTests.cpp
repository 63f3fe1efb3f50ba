// Script components through the engine's own object paths, with the script
// field transfer installed at start-up: a clone of a prefab gets the script's
// fields with its references remapped to the clone, the component's type tree
// holds its fields, and a byte-swapped writer leaves them out with an error.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TransferUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/ScriptSerialization/ScriptSerializationTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace ScriptSerializationTest;

namespace BehaviourFieldTest
{
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

int TransformIDOf(Vezod::GameObject& gameObject)
{
    return gameObject.GetComponentPtrAtIndex(0)->GetInstanceID();
}

// A prefab: a root with two children and a script component (Game.Rig) wired
// to the children, their transforms and an object outside the prefab.
class BehaviourFields : public ScriptFixture
{
protected:
    void SetUp() override
    {
        script = CreateMonoScriptFromScriptingType(ScriptClass("Rig"));
        ASSERT_NE(nullptr, script);
        for (Vezod::GameObject** made : {&root, &a, &b, &other})
        {
            *made = MonoCreateGameObject("Node");
            ASSERT_NE(nullptr, *made);
        }
        Transform* rootTransform = static_cast<Transform*>(root->GetComponentPtrAtIndex(0));
        for (Vezod::GameObject* child : {a, b})
            ASSERT_TRUE(static_cast<Transform*>(child->GetComponentPtrAtIndex(0))->SetParent(rootTransform));
        std::string error;
        Vezod::Component* component = AddComponent(*root, kMonoBehaviourClassID, ScriptClass("Rig"), &error);
        ASSERT_NE(nullptr, component) << error;
        rig = static_cast<MonoBehaviour*>(component);
        // Bound to the script asset, as a loaded component is: the clone reads
        // its script reference back and binds to the same script.
        if (rig->GetInstance() == nullptr)
            rig->SetScript(PPtr<MonoScript>(script), nullptr);
        ASSERT_NE(nullptr, rig->GetInstance()) << "script type " << script->GetScriptType() << " behaviour " << rig->GetScriptType();
        CallVoidWithObjects(rig->GetInstance(), "Wire",
                            {Scripting::ScriptingWrapperFor(a), Scripting::ScriptingWrapperFor(a->GetComponentPtrAtIndex(0)),
                             Scripting::ScriptingWrapperFor(b), Scripting::ScriptingWrapperFor(b->GetComponentPtrAtIndex(0)),
                             Scripting::ScriptingWrapperFor(other)});
    }
    void TearDown() override
    {
        for (Vezod::GameObject* made : {clone, root, other})
        {
            if (made != nullptr)
                DestroyObjectHighLevel(made, false);
        }
        if (script != nullptr)
            DestroySingleObject(script);
    }

    MonoScript* script = nullptr;
    Vezod::GameObject* root = nullptr;
    Vezod::GameObject* a = nullptr;
    Vezod::GameObject* b = nullptr;
    Vezod::GameObject* other = nullptr;
    Vezod::GameObject* clone = nullptr;
    MonoBehaviour* rig = nullptr;
};

TEST_F(BehaviourFields, ACloneOfThePrefabHasTheScriptsFieldsPointingAtTheClonesChildren)
{
    Object* cloned = CloneObject(*root);
    ASSERT_NE(nullptr, cloned);
    ASSERT_EQ(kGameObjectClassID, cloned->GetClassID());
    clone = static_cast<Vezod::GameObject*>(cloned);
    ASSERT_EQ(2, clone->GetComponentCount());
    Transform& cloneTransform = *static_cast<Transform*>(clone->GetComponentPtrAtIndex(0));
    ASSERT_EQ(2u, cloneTransform.GetChildrenInternal().size());
    Vezod::GameObject* cloneA = cloneTransform.GetChildrenInternal()[0]->GetGameObjectPtr();
    Vezod::GameObject* cloneB = cloneTransform.GetChildrenInternal()[1]->GetGameObjectPtr();
    MonoBehaviour& cloneRig = *static_cast<MonoBehaviour*>(clone->GetComponentPtrAtIndex(1));
    ASSERT_NE(nullptr, cloneRig.GetInstance());
    ASSERT_NE(rig->GetInstance(), cloneRig.GetInstance());

    // The prefab's own children and their transforms become the clone's; the
    // object outside the prefab and the null elements stay as they are.
    std::string source = Dump(rig->GetInstance());
    std::string expected = source;
    const std::pair<int, int> mapped[] = {{a->GetInstanceID(), cloneA->GetInstanceID()},
                                          {b->GetInstanceID(), cloneB->GetInstanceID()},
                                          {TransformIDOf(*a), TransformIDOf(*cloneA)},
                                          {TransformIDOf(*b), TransformIDOf(*cloneB)}};
    for (const std::pair<int, int>& pair : mapped)
    {
        ASSERT_NE(std::string::npos, source.find("#" + std::to_string(pair.first) + ",")) << source;
        expected = Replace(expected, "#" + std::to_string(pair.first) + ",", "#" + std::to_string(pair.second) + ",");
        expected = Replace(expected, "#" + std::to_string(pair.first) + "]", "#" + std::to_string(pair.second) + "]");
        expected = Replace(expected, "#" + std::to_string(pair.first) + "}", "#" + std::to_string(pair.second) + "}");
    }
    EXPECT_NE(source, expected);
    // A reader makes lists of the stored count, and a null list an empty one.
    expected = Replace(expected, "transforms=List(2/4)", "transforms=List(2/2)");
    expected = Replace(expected, "nullList=null", "nullList=List(0/0)[]");
    EXPECT_EQ(expected, Dump(cloneRig.GetInstance()));
    EXPECT_NE(std::string::npos, Dump(cloneRig.GetInstance()).find("GameObject#" + std::to_string(other->GetInstanceID())));
}

// A behaviour read by the loading pipeline off the main thread binds to its
// loaded script there (the thread attached for the read), so the stored fields
// and references reach the new instance before anything awakes; a script that
// is not loaded leaves the behaviour without an instance, with the warning.
TEST_F(BehaviourFields, ABehaviourReadOnTheLoadingThreadGetsItsStoredFields)
{
    MonoBehaviour* source = static_cast<MonoBehaviour*>(Object::Produce(kMonoBehaviourClassID, 0, kMemBaseObject, kCreateObjectDefault));
    source->SetScript(PPtr<MonoScript>(script), nullptr);
    ASSERT_NE(nullptr, source->GetInstance());
    CallVoidWithObjects(source->GetInstance(), "Wire",
                        {Scripting::ScriptingWrapperFor(a), Scripting::ScriptingWrapperFor(a->GetComponentPtrAtIndex(0)),
                         Scripting::ScriptingWrapperFor(b), Scripting::ScriptingWrapperFor(b->GetComponentPtrAtIndex(0)),
                         Scripting::ScriptingWrapperFor(other)});
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*source, bytes);
    // The same fields under a script that is not loaded (an ID no object has).
    source->SetScriptReferenceInternal(PPtr<MonoScript>(0x7FFFFFF0));
    dynamic_array<uint8_t> orphanBytes(kMemTempAlloc);
    WriteObjectToVector(*source, orphanBytes);
    source->SetScriptReferenceInternal(PPtr<MonoScript>(script));
    ASSERT_EQ(bytes.size(), orphanBytes.size());

    MonoBehaviour* read = static_cast<MonoBehaviour*>(Object::Produce(kMonoBehaviourClassID, 0, kMemBaseObject, kCreateObjectDefault));
    MonoBehaviour* orphan = static_cast<MonoBehaviour*>(Object::Produce(kMonoBehaviourClassID, 0, kMemBaseObject, kCreateObjectDefault));
    LogCapture log;
    std::thread loading([&]() {
        ReadObjectFromVector(*read, bytes, kTransferOnLoadingThread);
        ReadObjectFromVector(*orphan, orphanBytes, kTransferOnLoadingThread);
    });
    loading.join();

    ASSERT_NE(nullptr, read->GetInstance()) << log.Console();
    EXPECT_EQ(ScriptClass("Rig"), read->GetClass());
    std::string expected = Replace(Dump(source->GetInstance()), "transforms=List(2/4)", "transforms=List(2/2)");
    expected = Replace(expected, "nullList=null", "nullList=List(0/0)[]");
    EXPECT_EQ(expected, Dump(read->GetInstance()));
    EXPECT_NE(std::string::npos, expected.find("GameObject#" + std::to_string(a->GetInstanceID()))) << expected;

    EXPECT_EQ(nullptr, orphan->GetInstance());
    EXPECT_EQ(0x7FFFFFF0, orphan->GetScript().GetInstanceID());
    EXPECT_TRUE(log.Contains("its stored fields were not read")) << log.Console();
    for (MonoBehaviour* behaviour : {source, read, orphan})
        DestroySingleObject(behaviour);
}

// The component's tree: the engine part, then the script's fields.
TEST_F(BehaviourFields, TheComponentsTypeTreeHoldsTheScriptsFieldsAfterItsEnginePart)
{
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(*rig, tree);
    std::string text = TreeText(tree);
    size_t name = text.find("m_Name");
    ASSERT_NE(std::string::npos, name) << text;
    for (const char* field : {"\n  child PPtr<", "\n  children ", "\n  transforms ", "\n  link ", "\n  outside PPtr<", "\n  count int "})
    {
        size_t at = text.find(field);
        EXPECT_NE(std::string::npos, at) << field << "\n" << text;
        EXPECT_LT(name, at) << field << "\n" << text;
    }
}

TEST_F(BehaviourFields, AByteSwappedWriterLeavesTheScriptsFieldsOutWithAnError)
{
    dynamic_array<uint8_t> swapped(kMemTempAlloc);
    {
        LogCapture log;
        MemoryCacheWriter memory(swapped);
        StreamedBinaryWrite<true> writer;
        BuildTargetSelection noTarget;
        noTarget.platform = -2;  // no build target
        writer.Init(kTransferSwapBytes, noTarget).InitWrite(memory);
        rig->VirtualRedirectTransfer(writer);
        ASSERT_TRUE(writer.GetCachedWriter().CompleteWriting());
        EXPECT_TRUE(log.Contains("Script fields cannot be written byte-swapped")) << log.Console();
    }
    dynamic_array<uint8_t> native(kMemTempAlloc);
    WriteObjectToVector(*rig, native);
    // The engine part alone: fewer bytes than the native form with the fields.
    EXPECT_LT(swapped.size(), native.size());
}
}  // namespace BehaviourFieldTest
