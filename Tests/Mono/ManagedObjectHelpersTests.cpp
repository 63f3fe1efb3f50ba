// Game objects and components made for scripts, wrappers, and collisions
// turned into managed collision objects.
#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Mono/Manager/MonoScriptManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/AwakeFromLoadQueue.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Mono/MonoTestClasses.h"
#include "Tests/Mono/MonoTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Exercises the native helpers that make game objects, components and managed wrappers for
// scripts, against the real test script domain. Objects come from Make, which lists them so that
// TearDown can destroy them; the tests then look at the same object from both sides, through its
// native pointer and through its wrapper. Later tests add script behaviours and check their
// scripts, awake order, cloning and destruction, and convert native collisions into managed ones
// that a script method describes as text. The last test is independent of the fixture and checks
// the order of the internal call registration table.
class ManagedObjectHelpers : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { LoadTestScripts(); }
    static MonoManager& Manager() { return *LoadTestScripts().manager; }

    // The list holds raw pointers, so each entry must still be alive here. A test that destroys a
    // listed object itself has to take it off the list first.
    void TearDown() override
    {
        for (Vezod::GameObject* gameObject : m_Made)
            DestroyObjectHighLevel(gameObject, false);
    }

    Vezod::GameObject* Make(const char* name)
    {
        Vezod::GameObject* gameObject = MonoCreateGameObject(name);
        m_Made.push_back(gameObject);
        return gameObject;
    }

    std::vector<Vezod::GameObject*> m_Made;
};

// A null wrapper becomes readable text, so a failed expectation prints "<null>" where
// mono_object_get_class would be handed a null object.
std::string ClassNameOf(MonoObject* object)
{
    return object != nullptr ? mono_class_get_name(mono_object_get_class(object)) : "<null>";
}
}  // namespace

TEST_F(ManagedObjectHelpers, GameObjectsForScriptsGetATransform)
{
    // A null name and an empty one are different requests: null gives the default name, while ""
    // is kept as it is.
    Vezod::GameObject* unnamed = Make(nullptr);
    EXPECT_STREQ("New Game Object", unnamed->GetName());
    EXPECT_TRUE(unnamed->IsActive());
    // The transform takes index 0, which is why the tests below look for the first added component
    // at index 1.
    ASSERT_EQ(1, unnamed->GetComponentCount());
    EXPECT_EQ(kTransformClassID, unnamed->GetComponentClassIDAtIndex(0));
    EXPECT_STREQ("", Make("")->GetName());
}

TEST_F(ManagedObjectHelpers, WrappersAreMadeOnceAndHoldTheObject)
{
    Vezod::GameObject* gameObject = Make("Wrapped");
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(gameObject);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ("GameObject", ClassNameOf(wrapper));
    EXPECT_EQ(wrapper, Scripting::ScriptingWrapperFor(gameObject));
    EXPECT_EQ(gameObject->GetInstanceID(), Scripting::GetInstanceIDFromScriptingWrapper(wrapper));
    EXPECT_EQ(gameObject, Scripting::GetCachedPtrFromScriptingWrapper(wrapper));
    EXPECT_EQ(wrapper, gameObject->GetCachedScriptingObject());
    // The handle pins it: collections do not move it under the native pointer.
    mono_gc_collect(mono_gc_max_generation());
    EXPECT_EQ(gameObject, Scripting::GetCachedPtrFromScriptingWrapper(gameObject->GetCachedScriptingObject()));
    EXPECT_EQ(nullptr, Scripting::ScriptingWrapperFor(nullptr));
    EXPECT_EQ(0, Scripting::GetInstanceIDFromScriptingWrapper(nullptr));
    // Destroying the object detaches its wrapper.
    uint32_t keep = mono_gchandle_new(wrapper, 1);
    // The handle taken above keeps the wrapper alive on its own, so its cached pointer can still
    // be read once the native object is gone.
    DestroyObjectHighLevel(gameObject, false);
    // The object has just been destroyed, so it leaves the list before TearDown would destroy it a
    // second time.
    m_Made.clear();
    EXPECT_EQ(nullptr, Scripting::GetCachedPtrFromScriptingWrapper(mono_gchandle_get_target(keep)));
    mono_gchandle_free(keep);
}

// Wrappers made from native code, outside of any internal call, many enough
// that the nursery fills and collections start inside the allocation: the
// allocation must make the runtime's GC-unsafe transition itself (without it
// the runtime aborts the process).
TEST_F(ManagedObjectHelpers, WrappersMadeFromNativeCodeSurviveCollections)
{
    Vezod::GameObject* gameObject = Make("Rewrapped");
    for (int i = 0; i < 200000; ++i)
    {
        // Dropping the cached wrapper forces a new allocation in this round. Without it the first
        // wrapper would be returned 200000 times and no memory pressure would build up.
        gameObject->SetCachedScriptingObject(nullptr);
        ASSERT_NE(nullptr, Scripting::ScriptingWrapperFor(gameObject));
    }
    EXPECT_EQ(gameObject, Scripting::GetCachedPtrFromScriptingWrapper(Scripting::ScriptingWrapperFor(gameObject)));
}

TEST_F(ManagedObjectHelpers, ComponentsByName)
{
    Vezod::GameObject* gameObject = Make("Named");
    MonoObject* added = MonoAddComponent(*gameObject, "MonoTestComponent");
    EXPECT_EQ("Component", ClassNameOf(added)) << "wrapped by the nearest base with a managed class";
    EXPECT_EQ(2, gameObject->GetComponentCount());

    LogCapture capture;
    // The capture starts after the successful add, so the single entry belongs to this refusal.
    // The caller gets null and the object keeps its components.
    EXPECT_EQ(nullptr, MonoAddComponent(*gameObject, "NoSuchComponent"));
    ASSERT_EQ(1u, capture.Entries().size());
    EXPECT_EQ(LogType_Log, capture.Entries()[0].type) << "a refusal is a plain log message";
}

TEST_F(ManagedObjectHelpers, ComponentsByManagedType)
{
    Vezod::GameObject* gameObject = Make("Typed");
    MonoObject* engineType = scripting_class_get_object(GameClass("MonoTestComponent"));
    EXPECT_EQ("Component", ClassNameOf(MonoAddComponentWithType(*gameObject, engineType)));
    EXPECT_EQ(kMonoTestComponentClassID, gameObject->GetComponentClassIDAtIndex(1));

    struct Case
    {
        MonoObject* type;
        const char* warning;
    };
    const Case cases[] = {
        {nullptr, "AddComponent asking for invalid type"},
        {scripting_class_get_object(GameClass("PlainClass")), "AddComponent asking for \"PlainClass\" which is not a Vezod engine type."},
    };
    for (const Case& c : cases)
    {
        // A capture for each case starts from zero entries, so a warning from the first case
        // cannot be counted in the second.
        LogCapture capture;
        EXPECT_EQ(nullptr, MonoAddComponentWithType(*gameObject, c.type));
        ASSERT_EQ(1u, capture.Entries().size());
        EXPECT_EQ(LogType_Warning, capture.Entries()[0].type);
        EXPECT_EQ(c.warning, capture.Entries()[0].message);
    }
}

TEST_F(ManagedObjectHelpers, AScriptClassGetsItsRuntimeScriptBeforeItIsAdded)
{
    MonoClass* klass = GameClass("TestScriptBehaviour");
    ScriptingManager& manager = *GetScriptingManagerPtr();
    Vezod::GameObject* gameObject = Make("Scripted");
    MonoObject* added = MonoAddComponentWithType(*gameObject, scripting_class_get_object(klass));
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(klass, scripting_object_get_class(added)) << "the wrapper of a script behaviour is the script's instance";
    // The new behaviour is looked up as the last component, so this holds however many components
    // came before it.
    EXPECT_EQ(kMonoBehaviourClassID, gameObject->GetComponentClassIDAtIndex(gameObject->GetComponentCount() - 1));
    Object* script = manager.GetScriptManager().FindRuntimeScript(klass);
    ASSERT_NE(nullptr, script);
    EXPECT_EQ(kMonoScriptClassID, script->GetClassID());
    // A second one of the class reuses the script made for the first.
    ASSERT_NE(nullptr, MonoAddComponentWithType(*gameObject, scripting_class_get_object(klass)));
    // The registry is searched by resolving its entries to objects. Two components were added but
    // one entry matches, so the second add made no script of its own.
    EXPECT_EQ(1u, std::count_if(manager.GetScriptManager().GetScripts().begin(), manager.GetScriptManager().GetScripts().end(),
                                [&](const MonoScriptPPtr& entry) { return entry.Resolve() == script; }));
    // Script assets left alive would make a later reload complain (the fixture
    // destroys the game object).
    DestroySingleObject(script);
}

namespace
{
// Reads the managed field straight from the instance by name, without a script call. The
// behaviour's class must have a field called "label"; a null string in it is reported as "<null>".
std::string LabelOf(MonoBehaviour& behaviour)
{
    MonoObject* instance = behaviour.GetInstance();
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), "label");
    MonoString* label = nullptr;
    mono_field_get_value(instance, field, &label);
    return label != nullptr ? mono_string_to_utf8(label) : "<null>";
}
}  // namespace

// What the object model asks of the scripting host about loaded behaviours:
// the awake order of their scripts, a second destroy, and a clone's script.
TEST_F(ManagedObjectHelpers, BehavioursAwakeInScriptOrderRefuseASecondDestroyAndCloneWithTheirFields)
{
    Vezod::GameObject* gameObject = Make("Ordered");
    // The add helper returns the managed wrapper, so it is turned back into the native behaviour.
    // This one becomes component 1 and the next one component 2, after the transform.
    MonoBehaviour* first = GetMonoBehaviourFromScriptingWrapper(
        MonoAddComponentWithType(*gameObject, scripting_class_get_object(GameClass("TestScriptBehaviour"))));
    MonoBehaviour* second =
        GetMonoBehaviourFromScriptingWrapper(MonoAddComponentWithType(*gameObject, scripting_class_get_object(GameClass("Routines"))));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    MonoScript* firstScript = first->GetScript();
    MonoScript* secondScript = second->GetScript();
    ASSERT_NE(nullptr, firstScript);
    ASSERT_NE(nullptr, secondScript);

    // Either order of the scripts wins over the instance IDs.
    for (int firstOrder : {-100, 100})
    {
        // The other script's order lies between the two values. At -100 the comparison is true for
        // (first, second) and false for (second, first), and at 100 it is the other way round. The
        // instance IDs stay the same in both rounds, so one of the rounds must go against them.
        firstScript->SetExecutionOrder(firstOrder);
        EXPECT_EQ(firstOrder, AwakeFromLoadQueue::GetBehaviourExecutionOrder(first->GetInstanceID()));
        EXPECT_EQ(firstOrder < 0, SortBehaviourByExecutionOrderAndReverseInstanceID(first->GetInstanceID(), second->GetInstanceID()));
        EXPECT_EQ(firstOrder > 0, SortBehaviourByExecutionOrderAndReverseInstanceID(second->GetInstanceID(), first->GetInstanceID()));
    }
    firstScript->SetExecutionOrder(0);

    // The clone's behaviour has its source's script and serialized fields.
    mono_field_set_value(second->GetInstance(), mono_class_get_field_from_name(GameClass("Routines"), "label"),
                         mono_string_new(mono_domain_get(), "cloned"));
    Object* clone = CloneObject(*gameObject);
    ASSERT_NE(nullptr, clone);
    // The clone is a separate game object that the fixture does not know about, so it is listed
    // for TearDown by hand.
    m_Made.push_back(static_cast<Vezod::GameObject*>(clone));
    MonoBehaviour& clonedSecond = static_cast<MonoBehaviour&>(*static_cast<Vezod::GameObject*>(clone)->GetComponentPtrAtIndex(2));
    // The script is shared, not copied: the clone's behaviour points to the very same script
    // asset, while the label below is a value of its own instance.
    EXPECT_EQ(secondScript, static_cast<MonoScript*>(clonedSecond.GetScript()));
    EXPECT_EQ("cloned", LabelOf(clonedSecond));

    // A behaviour already told it will be destroyed stays, with an error.
    second->WillDestroyComponent();
    // The ID is taken before the destroy call, so the lookup afterwards does not have to touch an
    // object that might have been freed.
    const int secondID = second->GetInstanceID();
    LogCapture log;
    DestroyObjectHighLevel(second, true);
    EXPECT_EQ(second, Object::IDToPointer(secondID));
    EXPECT_EQ((std::vector<std::string>{"Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or "
                                        "OnDestroy."}),
              log.Errors());
    // Script assets left alive would make a later reload complain (the fixture
    // destroys the game objects).
    DestroySingleObject(firstScript);
    DestroySingleObject(secondScript);
}

namespace
{
// The script method puts the collision's fields into one line, so a single string comparison
// checks the vectors, the references and each contact together.
std::string DescribeCollision(MonoObject* collision)
{
    ScriptingArguments arguments;
    arguments.AddObject(collision);
    return InvokeGameString("CollisionText", "Describe", arguments);
}
}  // namespace

TEST_F(ManagedObjectHelpers, CollisionsFromEitherSide)
{
    // Only the contacts' instance IDs are read from their colliders here; the
    // physics classes whose wrappers go into the body and collider fields come
    // with the physics module.
    Vezod::GameObject* a = Make("A");
    Vezod::GameObject* b = Make("B");
    Collision collision;
    collision.body[0] = collision.body[1] = nullptr;
    collision.collider[0] = collision.collider[1] = nullptr;
    collision.impulse = Vector3f(1, 2, 3);
    collision.relativeVelocity = Vector3f(4, -5, 6);
    Collision::Contact contact;
    contact.collider[0] = a;
    contact.collider[1] = b;
    contact.point = Vector3f(7, 8, 9);
    contact.normal = Vector3f(0, 1, 0);
    collision.contacts.push_back(contact);
    // The same local is changed and added again. Its point and first collider carry over, and the
    // missing second collider must come out as instance ID 0.
    contact.collider[1] = nullptr;
    contact.normal = Vector3f(1, 0, 0);
    collision.contacts.push_back(contact);
    std::string ids = std::to_string(a->GetInstanceID()) + "," + std::to_string(b->GetInstanceID());
    std::string swapped = std::to_string(b->GetInstanceID()) + "," + std::to_string(a->GetInstanceID());

    // Unflipped, the relative velocity is negated, so 4,-5,6 becomes -4,5,-6, while the normals
    // and the order of the IDs stay as stored. The impulse is the same from both sides.
    collision.flipped = false;
    EXPECT_EQ("impulse 1,2,3 velocity -4,5,-6 body null collider null contacts 2 [7,8,9 n 0,1,0 ids " + ids + "] [7,8,9 n 1,0,0 ids " +
                  std::to_string(a->GetInstanceID()) + ",0]",
              DescribeCollision(ConvertContactToMono(collision)));
    // Flipped, the velocity is passed on as stored, and it is the contacts that change: normal
    // 0,1,0 becomes 0,-1,0 and the IDs of each pair trade places, so the second contact reads 0
    // first.
    collision.flipped = true;
    EXPECT_EQ("impulse 1,2,3 velocity 4,-5,6 body null collider null contacts 2 [7,8,9 n 0,-1,0 ids " + swapped + "] [7,8,9 n -1,0,0 ids 0," +
                  std::to_string(a->GetInstanceID()) + "]",
              DescribeCollision(ConvertContactToMono(collision)));

    // The collision is still flipped, hence the velocity without negation. An empty contact list
    // must arrive as a list of length zero that the script can count.
    collision.contacts.clear();
    EXPECT_EQ("impulse 1,2,3 velocity 4,-5,6 body null collider null contacts 0", DescribeCollision(ConvertContactToMono(collision)));
}

TEST(InternalCallTable, TheRegistrationTableRunsEveryCoreExporterInItsOrder)
{
    ASSERT_EQ(55, kMonoBindingsRegistrationCount);
    // One counter for each exporter, indexed by its enum value, so a missing or repeated entry
    // shows up under its own number.
    std::vector<int> seen(kMonoBindingsExporterCount, 0);
    for (MonoBindingsExporter exporter : sMonoBindingsRegistration)
        ++seen[exporter];
    // One exporter is listed twice and the others once, so the 55 entries cover 54 different
    // exporters.
    for (int exporter = 0; exporter < kMonoBindingsExporterCount; ++exporter)
        EXPECT_EQ(exporter == kExportCrashReporterBindings ? 2 : 1, seen[exporter]) << exporter;
    // Counting says nothing about order, so a few positions are pinned: the first, both places of
    // the repeated exporter, one in the middle and the last.
    EXPECT_EQ(kExportBaseClassBindings, sMonoBindingsRegistration[0]);
    EXPECT_EQ(kExportCrashReporterBindings, sMonoBindingsRegistration[3]);
    EXPECT_EQ(kExportCrashReporterBindings, sMonoBindingsRegistration[6]);
    EXPECT_EQ(kExportVezodEngineDebugBindings, sMonoBindingsRegistration[29]);
    EXPECT_EQ(kExportWindZoneBindings, sMonoBindingsRegistration[54]);
}
