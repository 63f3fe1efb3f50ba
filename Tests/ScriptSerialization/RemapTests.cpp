// Reference remapping of script fields: the clone of a prefab's script points
// to the clone's children, answers of 0 and destroyed objects give null, and a
// remap that only collects hands over every reference and changes nothing.
#include <gtest/gtest.h>

#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/ScriptSerialization/ScriptingFieldAccess.h"
#include "Tests/ScriptSerialization/ScriptSerializationTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace ScriptSerializationTest;

namespace RemapTest
{
// A game object and its transform, by instance ID and wrapper.
struct Node
{
    Vezod::GameObject* gameObject = nullptr;
    int id = 0;
    int transformID = 0;
    std::string Name() const { return "GameObject#" + std::to_string(id); }
    std::string TransformName() const { return "Transform#" + std::to_string(transformID); }
    MonoObject* Wrapper() const { return ScriptFieldReferenceToObject(id, EngineClass("GameObject"), kNoTransferInstructionFlags, "test"); }
    MonoObject* TransformWrapper() const
    {
        return ScriptFieldReferenceToObject(transformID, EngineClass("Transform"), kNoTransferInstructionFlags, "test");
    }
};

class Remap : public ScriptFixture
{
protected:
    void SetUp() override
    {
        for (Node* node : {&a, &b, &cloneA, &cloneB, &other})
        {
            node->gameObject = MonoCreateGameObject("Node");
            ASSERT_NE(nullptr, node->gameObject);
            node->id = node->gameObject->GetInstanceID();
            node->transformID = node->gameObject->GetComponentPtrAtIndex(0)->GetInstanceID();
        }
    }
    void TearDown() override
    {
        for (Node* node : {&a, &b, &cloneA, &cloneB, &other})
        {
            if (node->gameObject != nullptr)
                DestroyObjectHighLevel(node->gameObject, false);
        }
    }
    Held WiredRig()
    {
        Held rig = NewScript("Rig");
        CallVoidWithObjects(rig.Get(), "Wire", {a.Wrapper(), a.TransformWrapper(), b.Wrapper(), b.TransformWrapper(), other.Wrapper()});
        return rig;
    }
    // The prefab's children and their transforms map to the clone's.
    TableRemap CloneTable() const
    {
        TableRemap remap;
        remap.table = {{a.id, cloneA.id}, {a.transformID, cloneA.transformID}, {b.id, cloneB.id}, {b.transformID, cloneB.transformID}};
        return remap;
    }
    // The list's text shows its count and capacity: "2/4" as the script made
    // it, "2/2" as a reader made it.
    std::string RigDump(const Node& first, const Node& second, const char* list) const
    {
        return "{child=" + first.TransformName() + ",children=[" + first.Name() + "," + second.Name() + ",null],transforms=List(" + list + ")[" +
               second.TransformName() + "," + first.TransformName() + "],link={target=" + first.Name() + "},links=[{target=" +
               second.Name() + "},";
    }

    Node a, b, cloneA, cloneB, other;
};
}  // namespace RemapTest

using namespace RemapTest;

// The clone made as instantiation makes it: the prefab's script written,
// read into a new script, its references remapped with write-back.
TEST_F(Remap, ClonedScriptReferencesTheClonesChildren)
{
    Held prefab = WiredRig();
    Held clone = NewScript("Rig");
    ReadFields(clone.Get(), WriteFields(prefab.Get()));
    // The writer filled the null element of the nested array, nothing else.
    std::string prefabDump = Dump(prefab.Get());
    ASSERT_EQ(0u, prefabDump.find(RigDump(a, b, "2/4") + "{target=null}]")) << prefabDump;
    TableRemap remap = CloneTable();
    RemapFields(clone.Get(), remap, true);
    std::string cloneDump = Dump(clone.Get());
    EXPECT_EQ(0u, cloneDump.find(RigDump(cloneA, cloneB, "2/2") + "{target=null}]")) << cloneDump;
    // The outside object is not the prefab's: it stays.
    EXPECT_NE(std::string::npos, cloneDump.find("outside=" + other.Name())) << cloneDump;
    EXPECT_EQ(prefabDump, Dump(prefab.Get()));

    // Every reference was asked in queue order, flagged as a script field's;
    // null elements are asked as 0.
    std::vector<int> asked;
    for (const std::pair<int, uint32_t>& entry : remap.asked)
    {
        asked.push_back(entry.first);
        EXPECT_NE(0u, entry.second & 0x800u);
    }
    EXPECT_EQ((std::vector<int>{a.transformID, a.id, b.id, 0, b.transformID, a.transformID, a.id, b.id, 0, other.id}), asked);
}

// An answer of 0 and a reference to a destroyed object give null with
// write-back.
TEST_F(Remap, AnswerZeroAndDestroyedObjectsBecomeNull)
{
    Held rig = WiredRig();
    TableRemap remap;
    remap.table = {{a.id, 0}};
    DestroyObjectHighLevel(b.gameObject, false);
    b.gameObject = nullptr;
    RemapFields(rig.Get(), remap, true);
    std::string dump = Dump(rig.Get());
    EXPECT_EQ(0u, dump.find("{child=" + a.TransformName() + ",children=[null,null,null],transforms=List(2/4)[null," + a.TransformName() +
                            "],link={target=null},links=[{target=null},"))
        << dump;
}

// A remap without write-back (a collection of references) hands over every
// reference and leaves the script as it was, null nested objects, arrays and
// lists included; with write-back the nulls get objects and empty arrays.
TEST_F(Remap, RemapWithoutWriteBackChangesNothing)
{
    Held wired = WiredRig();
    Held empty = NewScript("Rig");
    for (MonoObject* script : {wired.Get(), empty.Get()})
    {
        std::string before = Dump(script);
        TableRemap remap;
        remap.table = {{a.id, 0}, {b.id, cloneB.id}};
        LogCapture capture;
        RemapFields(script, remap, false);
        EXPECT_EQ(before, Dump(script));
        EXPECT_TRUE(capture.Console().empty()) << capture.Console();
    }
    TableRemap identity;
    RemapFields(empty.Get(), identity, true);
    EXPECT_EQ("{child=null,children=[],transforms=List(0/0)[],link={target=null},links=[],outside=null,count=3,nullList=List(0/0)[],"
              "nullNested=null}",
              Dump(empty.Get()));
    // The link made for the null field is asked for its (null) target.
    std::vector<int> asked;
    for (const std::pair<int, uint32_t>& entry : identity.asked)
        asked.push_back(entry.first);
    EXPECT_EQ((std::vector<int>{0, 0, 0}), asked);
}

// The tolerant reader resolves stored references by their stored tree, the
// reference type names compared as any type.
TEST_F(Remap, TolerantReadResolvesReferences)
{
    InitializeStdConverters();
    Held prefab = WiredRig();
    std::vector<uint8_t> bytes = WriteFields(prefab.Get());
    TypeTree tree;
    BuildScriptTree(prefab.Get(), tree);
    Held copy = NewScript("Rig");
    ReadOutcome outcome = ReadTolerantly(copy.Get(), tree, bytes);
    EXPECT_EQ(bytes.size(), outcome.position);
    std::string dump = Dump(copy.Get());
    EXPECT_EQ(0u, dump.find(RigDump(a, b, "2/2") + "{target=null}],outside=" + other.Name() + ",count=3,")) << dump;
}

// A remap always calls OnBeforeSerialize and calls OnAfterDeserialize only
// when it writes back, in the nested objects too; without write-back the null
// nested object stays null (so nothing of it is called) while the inline
// struct is reached. The tree builder calls neither.
TEST_F(Remap, CallbacksFollowTheWriteBackFlag)
{
    Held script = NewScript("CallbackDerived");
    TakeCallbackLog();
    TableRemap identity;
    RemapFields(script.Get(), identity, false);
    EXPECT_EQ("base.before struct.before:0", TakeCallbackLog());
    EXPECT_EQ(0u, Dump(script.Get()).find("{baseValue=0,child=null,")) << Dump(script.Get());
    RemapFields(script.Get(), identity, true);
    EXPECT_EQ("base.before child.before:0 child.after:0 struct.before:0 struct.after:0 derived.after:0", TakeCallbackLog());
    TypeTree tree;
    BuildScriptTree(script.Get(), tree);
    EXPECT_EQ("", TakeCallbackLog());
}
