// The object-model bindings as scripts see them: probe scripts call the public
// API and report what happened.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
MonoObject* WrapperOf(Object* object)
{
    return Scripting::ScriptingWrapperFor(object);
}

// mono_value_box copies the value into a new managed object, so the address of the by-value
// parameter is enough. The argument's C++ type picks the overload and with it the managed class:
// Boxed(1) makes an Int32, Boxed(1.0f) a Single.
MonoObject* Boxed(int value)
{
    return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
}

MonoObject* Boxed(float value)
{
    return mono_value_box(mono_domain_get(), mono_get_single_class(), &value);
}

// A null pointer stays a managed null instead of reaching mono_string_new, which needs a real
// string. The null-tag row in TagsAreCheckedByName depends on this.
MonoObject* Text(const char* text)
{
    return text != nullptr ? reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text)) : nullptr;
}

// The cast is unchecked: the object must hold a MonoBehaviour at component index 1, so call this
// on objects from NewProbeObject, not on those from NewGameObject.
MonoBehaviour* ProbeOf(Vezod::GameObject& gameObject)
{
    return static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(1));
}

void Parent(Vezod::GameObject& child, Vezod::GameObject& parent)
{
    QueryTransform(child)->SetParent(QueryTransform(parent));
}
}  // namespace

// There is no TearDown, so objects that a test makes outlive it unless the test destroys them.
class ObjectModelBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }
};

TEST_F(ObjectModelBindings, DestroyIsDeferredButTheBehaviourStopsAtOnce)
{
    Vezod::GameObject& gameObject = NewProbeObject("Deferred");
    MonoBehaviour* probe = ProbeOf(gameObject);
    // The ID is read while the probe is alive. Once the delayed calls have run the pointer may
    // dangle, and only a look-up by ID can tell whether the object is still there.
    int probeID = probe->GetInstanceID();
    EXPECT_EQ("disabled,alive", CallProbe("DestroyNow", WrapperOf(probe)));
    // The script has already asked for the destruction, yet the native object stays registered
    // until RunDelayedCalls carries it out.
    EXPECT_NE(nullptr, Object::IDToPointer(probeID));
    RunDelayedCalls();
    EXPECT_EQ(nullptr, Object::IDToPointer(probeID));
    Scripting::DestroyObjectFromScriptingImmediate(&gameObject);
}

TEST_F(ObjectModelBindings, ADestroyedObjectComparesEqualToNull)
{
    Vezod::GameObject& gameObject = NewGameObject("Compared");
    // The handle is strong but not pinned (0): it keeps the managed wrapper alive after the native
    // object is gone. The target is fetched again for each call because an unpinned object may be
    // moved by the collector.
    uint32_t handle = mono_gchandle_new(WrapperOf(&gameObject), 0);
    EXPECT_EQ("alive,true,Compared (VezodEngine.GameObject)", CallProbe("IsNull", mono_gchandle_get_target(handle)));
    Scripting::DestroyObjectFromScriptingImmediate(&gameObject);
    // The reference handed over is the same non-null wrapper as before; only the native object
    // behind it has gone, and that alone turns the answer to null.
    EXPECT_EQ("null,false,null", CallProbe("IsNull", mono_gchandle_get_target(handle)));
    mono_gchandle_free(handle);
}

TEST_F(ObjectModelBindings, MessagesReachTheHierarchyInOrder)
{
    Vezod::GameObject& root = NewProbeObject("Root");
    Vezod::GameObject& child = NewProbeObject("Child");
    Vezod::GameObject& grandchild = NewProbeObject("Grandchild");
    Vezod::GameObject& sibling = NewProbeObject("Sibling");
    // Builds Root with the children Child and Sibling, and Grandchild under Child. The depth and
    // the order of these calls decide the message orders expected below.
    Parent(child, root);
    Parent(grandchild, child);
    Parent(sibling, root);
    EXPECT_EQ("Child:send;", CallProbe("Message", WrapperOf(&child), Text("send")));
    EXPECT_EQ("Grandchild:up;Child:up;Root:up;", CallProbe("Message", WrapperOf(&grandchild), Text("upwards")));
    // Broadcast goes depth first: Grandchild, below Child, is reached before Sibling, although
    // Sibling is a direct child of Root.
    EXPECT_EQ("Root:down;Child:down;Grandchild:down;Sibling:down;", CallProbe("Message", WrapperOf(&root), Text("broadcast")));
    // A disabled behaviour still gets messages; an inactive game object does not.
    ProbeOf(child)->SetEnabled(false);
    // Only Sibling drops out of the next broadcast. Child, whose behaviour was disabled, still
    // answers and still passes the message on to Grandchild.
    sibling.SetSelfActive(false);
    EXPECT_EQ("Root:down;Child:down;Grandchild:down;", CallProbe("Message", WrapperOf(&root), Text("broadcast")));
    // A receiver that destroys its own game object at once ends the send below it.
    EXPECT_EQ("Child:gone;", CallProbe("Message", WrapperOf(&child), Text("destroying")));
    Scripting::DestroyObjectFromScriptingImmediate(&root);
}

TEST_F(ObjectModelBindings, GetChildOutsideTheChildrenRaises)
{
    Vezod::GameObject& parent = NewGameObject("Parent");
    Vezod::GameObject& child = NewGameObject("Only");
    Parent(child, parent);
    MonoObject* transform = WrapperOf(QueryTransform(parent));
    EXPECT_EQ("Only", CallProbe("GetChild", transform, Boxed(0)));
    // With one child the only valid index is 0, so 1 and -1 are the nearest misses on either side,
    // and both must give the same exception.
    EXPECT_EQ("VezodException:Transform child out of bounds", CallProbe("GetChild", transform, Boxed(1)));
    EXPECT_EQ("VezodException:Transform child out of bounds", CallProbe("GetChild", transform, Boxed(-1)));
    Scripting::DestroyObjectFromScriptingImmediate(&parent);
}

TEST_F(ObjectModelBindings, ParentingKeepsTheWorldOrTheLocalPose)
{
    Vezod::GameObject& parent = NewGameObject("Holder");
    Vezod::GameObject& child = NewGameObject("Held");
    // The child's transform goes first and the parent's second. Neither object is given a pose
    // here, so the positions in the result come from what the probe does.
    EXPECT_EQ("(1.0, 2.0, 3.0)|(-9.0, 2.0, 3.0)|(1.0, 2.0, 3.0)|True|1",
              CallProbe("Parenting", WrapperOf(QueryTransform(child)), WrapperOf(QueryTransform(parent))));
    Scripting::DestroyObjectFromScriptingImmediate(&parent);
}

TEST_F(ObjectModelBindings, SiblingIndicesClampAsUnsigned)
{
    Vezod::GameObject& parent = NewGameObject("Row");
    // Three children make 2 the last index. Read as unsigned, -1 is 4294967295, which is clamped
    // to 2; a signed clamp would give 0 instead.
    for (const char* name : {"A", "B", "C"})
        Parent(NewGameObject(name), parent);
    // -1 compared as unsigned moves the child to the end.
    EXPECT_EQ("2,0,A", CallProbe("Siblings", WrapperOf(QueryTransform(parent))));
    Scripting::DestroyObjectFromScriptingImmediate(&parent);
}

TEST_F(ObjectModelBindings, LayersOutsideZeroToThirtyOneAreRefused)
{
    Vezod::GameObject& gameObject = NewGameObject("Layered");
    MonoObject* wrapper = WrapperOf(&gameObject);
    // 31 is the highest valid layer, and it stays set as the value that the refused calls below
    // must leave untouched.
    EXPECT_EQ("31", CallProbe("SetLayer", wrapper, Boxed(31)));
    for (int bad : {32, -1})
    {
        // A new capture for each bad value keeps the count at one error per call. The ASSERT on
        // that count also guards the index into Errors() after it.
        LogCapture capture;
        // A refused layer is logged rather than raised: the call still returns a result, and that
        // is the old layer.
        EXPECT_EQ("31", CallProbe("SetLayer", wrapper, Boxed(bad)));
        ASSERT_EQ(1u, capture.Errors().size());
        EXPECT_NE(std::string::npos, capture.Errors()[0].find("The layer needs to be in the range [0...31]"));
    }
    Scripting::DestroyObjectFromScriptingImmediate(&gameObject);
}

TEST_F(ObjectModelBindings, TagsAreCheckedByName)
{
    Vezod::GameObject& gameObject = NewGameObject("Tagged");
    MonoObject* wrapper = WrapperOf(&gameObject);
    Vezod::GameObject& doomed = NewGameObject("Untaggable");
    // The wrapper is taken before the object is destroyed, and the handle keeps it for the last
    // two rows of the table.
    uint32_t destroyed = mono_gchandle_new(WrapperOf(&doomed), 0);
    Scripting::DestroyObjectFromScriptingImmediate(&doomed);
    // The rows run in order and share one object's state. SetTag to Player makes the next row true
    // and the Untagged comparison after it false, so rows can't be reordered freely. The last two
    // rows differ only in the tag: an undefined one is reported first, while a defined one gets as
    // far as the destroyed receiver.
    struct Case
    {
        const char* call;
        MonoObject* target;
        const char* tag;
        const char* expected;
    } cases[] = {
        {"CompareTag", wrapper, "Untagged", "true"},
        {"SetTag", wrapper, "Player", "Player"},
        {"CompareTag", wrapper, "Player", "true"},
        {"CompareTag", wrapper, "Untagged", "false"},
        {"CompareTag", wrapper, "NoSuchTag", "VezodException:Tag: NoSuchTag is not defined."},
        {"CompareTag", wrapper, nullptr, "NullReferenceException:Tag: tag name is null."},
        {"SetTag", wrapper, "NoSuchTag", "VezodException:Tag: NoSuchTag is not defined."},
        // The tag is converted before the receiver is looked at.
        {"CompareTag", mono_gchandle_get_target(destroyed), "NoSuchTag", "VezodException:Tag: NoSuchTag is not defined."},
        {"CompareTag", mono_gchandle_get_target(destroyed), "Untagged", "NullReferenceException:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CallProbe(c.call, c.target, Text(c.tag))) << c.call << " " << (c.tag ? c.tag : "null");
    // Freed only after the loop, since the table holds bare pointers that do not themselves count
    // as handles.
    mono_gchandle_free(destroyed);
    Scripting::DestroyObjectFromScriptingImmediate(&gameObject);
}

TEST_F(ObjectModelBindings, InvokeRepeatRatesMustExceedTheMinimum)
{
    Vezod::GameObject& gameObject = NewProbeObject("Invoker");
    MonoObject* probe = WrapperOf(ProbeOf(gameObject));
    const char* refused = "VezodException:Invoke repeat rate has to be larger than 0.00001F)";
    // Zero is accepted although it lies below the minimum, while 0.000001 is refused as smaller
    // than 0.00001. NaN fails every ordered comparison, so a test written as "rate below minimum"
    // would let it through; it must be refused like the negative rate.
    struct Case
    {
        float rate;
        const char* expected;
    } cases[] = {
        {0.0f, "invoking"},
        {0.5f, "invoking"},
        {0.000001f, refused},
        {-1.0f, refused},
        {std::numeric_limits<float>::quiet_NaN(), refused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CallProbe("InvokeRepeating", probe, Boxed(c.rate))) << c.rate;
    Scripting::DestroyObjectFromScriptingImmediate(&gameObject);
}

TEST_F(ObjectModelBindings, ComponentQueriesFindEngineAndScriptClasses)
{
    Vezod::GameObject& gameObject = NewProbeObject("Queried");
    EXPECT_EQ("True,True,True,True", CallProbe("GetComponentKinds", WrapperOf(&gameObject)));
    // A list longer than the result is reused: the count becomes the result's.
    EXPECT_EQ("2", CallProbe("FillList", WrapperOf(&gameObject), Boxed(10)));
    // The opposite case: an empty list has to grow from 0 to the same 2 entries.
    EXPECT_EQ("2", CallProbe("FillList", WrapperOf(&gameObject), Boxed(0)));
    Scripting::DestroyObjectFromScriptingImmediate(&gameObject);
}

TEST_F(ObjectModelBindings, GameObjectsMadeByScriptsHaveOneTransform)
{
    // A null argument stands for no name and gives the default one.
    EXPECT_EQ("New Game Object,1", CallProbe("NewGameObject", nullptr));
    EXPECT_EQ("Named,1", CallProbe("NewGameObject", Text("Named")));
}
