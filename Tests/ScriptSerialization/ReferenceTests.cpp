// Engine-object references in script fields: single fields, arrays and lists,
// null and missing objects, objects of another class than declared, and
// reference type names of any length.
#include <gtest/gtest.h>

#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/ScriptSerialization/MonoPPtr.h"
#include "Tests/ScriptSerialization/ScriptSerializationTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace ScriptSerializationTest;

namespace ReferenceTest
{
class References : public ScriptFixture
{
protected:
    void SetUp() override
    {
        m_GameObject = MonoCreateGameObject("Referenced");
        ASSERT_NE(nullptr, m_GameObject);
        m_GameObjectID = m_GameObject->GetInstanceID();
        m_TransformID = m_GameObject->GetComponentPtrAtIndex(0)->GetInstanceID();
    }
    void TearDown() override { DestroyObjectHighLevel(m_GameObject, false); }

    Vezod::GameObject* m_GameObject = nullptr;
    int m_GameObjectID = 0;
    int m_TransformID = 0;
};

// No object has this instance ID.
constexpr int kMissingInstanceID = 0x3FFFFFF0;
}  // namespace ReferenceTest

using namespace ReferenceTest;

// Stored references become the objects' wrappers in both byte orders; 0 and a
// missing object read as null; an object that is not of the declared class
// reads as null with a warning, in a field and in an element.
TEST_F(References, ReferencesBecomeWrappersOfTheDeclaredClassOrNull)
{
    for (bool bigEndian : {false, true})
    {
        Held script = NewScript("References");
        Blob blob(bigEndian);
        blob.Ref(m_GameObjectID);                                                   // go
        blob.Ref(m_GameObjectID);                                                   // tr: a GameObject is no Transform
        blob.Ref(m_TransformID);                                                    // any: every engine object fits
        blob.I32(3).Ref(m_GameObjectID).Ref(0).Ref(kMissingInstanceID);             // gos
        blob.I32(2).Ref(m_TransformID).Ref(m_GameObjectID);                         // trs
        blob.I32(-1);                                                               // after
        LogCapture capture;
        ReadOutcome outcome = ReadFields(script.Get(), blob.Bytes(), bigEndian);
        EXPECT_EQ(blob.Size(), outcome.position);
        const std::string go = "GameObject#" + std::to_string(m_GameObjectID);
        const std::string tr = "Transform#" + std::to_string(m_TransformID);
        EXPECT_EQ("{go=" + go + ",tr=null,any=" + tr + ",gos=[" + go + ",null,null],trs=List(2/2)[" + tr + ",null],after=-1}",
                  Dump(script.Get()));
        EXPECT_TRUE(capture.Contains("The object referenced by the script field 'tr' is a GameObject, not a Transform"))
            << capture.Console();
        EXPECT_TRUE(capture.Contains("The object referenced by the script field 'trs' is a GameObject, not a Transform"))
            << capture.Console();

        // Written back, the wrappers give their instance IDs and nulls give 0.
        Blob expected;
        expected.Ref(m_GameObjectID).Ref(0).Ref(m_TransformID);
        expected.I32(3).Ref(m_GameObjectID).Ref(0).Ref(0);
        expected.I32(2).Ref(m_TransformID).Ref(0);
        expected.I32(-1);
        EXPECT_EQ(Hex(expected.Bytes()), Hex(WriteFields(script.Get())));
    }
}

// The type name of a reference is built at its full length: a 121-character
// class name no longer fits 128 bytes with "PPtr<$" and ">".
TEST_F(References, ReferenceTypeNamesOfAnyLength)
{
    const std::string name =
        "LongNamedEngineObjectClassWhoseNameIsExactlyOneHundredAndTwentyOneCharactersLongSoThatATypeNameNoLongerFitsInto128BytesXY";
    ASSERT_EQ(121u, name.size());
    MonoClass* klass = ScriptClass(name.c_str());
    ASSERT_NE(nullptr, klass);
    EXPECT_EQ("PPtr<$" + name + ">", CalculateMonoPPtrTypeString(klass));
    EXPECT_EQ("PPtr<$>", CalculateMonoPPtrTypeString(nullptr));
    EXPECT_EQ("PPtr<$GameObject>", MonoPPtr(0, EngineClass("GameObject")).GetTypeString());

    Held script = NewScript("LongNameReference");
    Blob blob;
    blob.Ref(m_GameObjectID).I32(4);
    LogCapture capture;
    ReadFields(script.Get(), blob.Bytes());
    EXPECT_EQ("{target=null,after=4}", Dump(script.Get()));
    EXPECT_TRUE(capture.Contains("is a GameObject, not a " + name)) << capture.Console();
}
