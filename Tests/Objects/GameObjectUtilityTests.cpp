/*
 * Checks the rules for adding components: which further classes a request brings along, in which
 * order, and the exact text of each refusal. Many tests go through Collect or Refusal, which work
 * out the additions without making them; others call AddComponent and inspect the resulting list.
 * Script classes are FakeClass records that FakeScriptingHost hands out as MonoClass pointers. A
 * test that needs them creates the records first and then calls InstallHost, and TearDown takes
 * the host away again.
 */
#include <gtest/gtest.h>

#include <list>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassTable.h"
#include "Runtime/Objects/ComponentRequirement.h"
#include "Runtime/Objects/ComponentScriptingInterface.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Tests/Objects/HierarchyTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
using Vezod::Component;
using Vezod::GameObject;

// A managed class as the fake scripting host knows it.
struct FakeClass
{
    // Script and ManagedEngineClass fill this struct by position, so the order of the fields
    // matters.
    const char* name;
    const char* nameSpace;
    FakeClass* parent;
    // Null marks a managed class that has no script behind it, as ManagedEngineClass makes them.
    Object* script;
    int scriptType;
    bool editorScript;
    // The class that may be present only once on a game object. It can point to the record itself,
    // and derived records find it through parent.
    FakeClass* disallowing;
    std::vector<FakeClass*> required;
};

// The pointer is merely a disguise: it must go back through AsFake before anything is read from
// it. Null stays null in both directions.
MonoClass* AsMono(FakeClass* fake)
{
    return reinterpret_cast<MonoClass*>(fake);
}
FakeClass* AsFake(MonoClass* mono)
{
    return reinterpret_cast<FakeClass*>(mono);
}

class FakeScriptingHost : public IComponentScriptingHost
{
public:
    // Borrowed pointers to records that the fixture owns.
    std::vector<FakeClass*> classes;
    std::map<Object*, FakeClass*> behaviourClasses;

    // Finds the record by the identity of its script object, so several records may share a name.
    // Callers below that read a field of the result need a script that is in the table.
    FakeClass* ClassOfScript(Object& script)
    {
        for (FakeClass* fake : classes)
            if (fake->script == &script)
                return fake;
        return nullptr;
    }
    Object* FindRuntimeScript(MonoClass* scriptClass) override { return AsFake(scriptClass)->script; }
    Object* FindRuntimeScriptByName(const char* className) override
    {
        // Records without a script are passed over, and the first match wins; the namespace is not
        // compared.
        for (FakeClass* fake : classes)
            if (fake->script != nullptr && std::string(fake->name) == className)
                return fake->script;
        return nullptr;
    }
    MonoClass* GetScriptClass(Object& script) override { return AsMono(ClassOfScript(script)); }
    int GetScriptType(Object& script) override { return ClassOfScript(script)->scriptType; }
    bool IsEditorScript(Object& script) override { return ClassOfScript(script)->editorScript; }
    const char* GetScriptName(Object& script) override { return ClassOfScript(script)->name; }
    const char* GetClassName(MonoClass* scriptClass) override { return AsFake(scriptClass)->name; }
    const char* GetClassNamespace(MonoClass* scriptClass) override { return AsFake(scriptClass)->nameSpace; }
    bool IsSubclassOrSame(MonoClass* scriptClass, MonoClass* parent) override
    {
        // The walk starts at the class itself, so a class counts as its own subclass.
        for (FakeClass* walk = AsFake(scriptClass); walk != nullptr; walk = walk->parent)
            if (walk == AsFake(parent))
                return true;
        return false;
    }
    MonoClass* ClassIDToScriptingClass(int) override { return nullptr; }
    // Looking up a behaviour that was not registered adds a null entry and answers a null class.
    MonoClass* GetBehaviourClass(Component& behaviour) override { return AsMono(behaviourClasses[&behaviour]); }
    MonoClass* GetParentTypeDisallowingMultipleInclusion(MonoClass* scriptClass) override
    {
        // Answers the nearest limit going up. For EnemyController, which sets none, the walk
        // reaches its parent Controller and returns the class named there.
        for (FakeClass* walk = AsFake(scriptClass); walk != nullptr; walk = walk->parent)
            if (walk->disallowing != nullptr)
                return AsMono(walk->disallowing);
        return nullptr;
    }
    void RequiredComponentsOf(MonoClass* scriptClass, dynamic_array<MonoClass*>& result) override
    {
        // Appends to the list without clearing it and passes null requirements on, which lets a
        // test check how the collector deals with them.
        for (FakeClass* fake : AsFake(scriptClass)->required)
            result.push_back(AsMono(fake));
    }
    void SetScript(Object&, Object&) override {}
    void SetClass(Object&, MonoClass*) override {}
};

class AddComponentTests : public HierarchyTestFixture
{
protected:
    void TearDown() override
    {
        // The host is a member of this fixture, so the global pointer to it must be gone before
        // the fixture is destroyed.
        SetComponentScriptingHost(nullptr);
        HierarchyTestFixture::TearDown();
    }

    // Runs the collection on an empty pending list and returns the add list.
    static std::vector<int> Collect(GameObject& gameObject, int classID, MonoClass* scriptClass, std::string& error, bool& ok)
    {
        AddComponentList addList(kMemTempAlloc);
        AddComponentList pendingList(kMemTempAlloc);
        // The add list is returned even when the collection is refused; ok tells the two apart.
        ok = CollectComponentsWithoutAdding(gameObject, classID, scriptClass, addList, pendingList, &error);
        std::vector<int> result;
        for (const AddComponentData& entry : addList)
            result.push_back(entry.classID);
        return result;
    }

    static std::string Refusal(GameObject& gameObject, int classID, MonoClass* scriptClass = nullptr)
    {
        std::string error;
        // Starts as true, so the check below passes only if the collection really reported a
        // failure.
        bool ok = true;
        Collect(gameObject, classID, scriptClass, error, ok);
        EXPECT_FALSE(ok);
        return error;
    }

    // Gives the record a new TestObject as its script, which is what the host recognises it by.
    // The returned reference stays valid while further records are added, so a test can link
    // records to each other afterwards.
    FakeClass& Script(const char* name, int scriptType = kScriptTypeOK)
    {
        m_Classes.push_back(FakeClass{name, "Game", nullptr, &Make<TestObject>(), scriptType, false, nullptr, {}});
        return m_Classes.back();
    }
    FakeClass& ManagedEngineClass(const char* name)
    {
        m_Classes.push_back(FakeClass{name, "vezodengine", nullptr, nullptr, 0, false, nullptr, {}});
        return m_Classes.back();
    }
    // Call this once, after the last record has been made: the host sees the records that exist at
    // this moment, and a second call would enter them again.
    void InstallHost()
    {
        for (FakeClass& fake : m_Classes)
            m_Host.classes.push_back(&fake);
        SetComponentScriptingHost(&m_Host);
    }

    // A list because its elements never move when it grows. The tests keep references to them and
    // the host keeps pointers, which a growing vector would invalidate.
    std::list<FakeClass> m_Classes;
    FakeScriptingHost m_Host;
};

TEST_F(AddComponentTests, CollectingOrdersRequirementsBeforeTheirDependents)
{
    struct Case
    {
        int classID;
        std::vector<int> added;
    };
    // Each row gives the full chain. A hinge joint needs a 2D body, so the result is transform,
    // body, joint: whoever adds them in this order finds each requirement already present. The
    // canvas brings a RectTransform in place of the plain transform.
    const Case cases[] = {
        {kHingeJoint2DClassID, {kTransformClassID, kRigidbody2DClassID, kHingeJoint2DClassID}},
        {kTextMeshClassID, {kTransformClassID, kMeshRendererClassID, kTextMeshClassID}},
        {kFlareLayerClassID, {kTransformClassID, kCameraClassID, kFlareLayerClassID}},
        {kCanvasClassID, {kRectTransformClassID, kCanvasClassID}},
        {kTransformClassID, {kTransformClassID}},
    };
    for (const Case& c : cases)
    {
        GameObject& go = MakeGameObject("Empty");
        std::string error;
        bool ok = false;
        EXPECT_EQ(Collect(go, c.classID, nullptr, error, ok), c.added) << "class " << c.classID;
        EXPECT_TRUE(ok);
        EXPECT_EQ(error, "");
        // Collecting is a dry run, so the game object must still be empty.
        EXPECT_EQ(go.GetComponentCount(), 0);
    }
}

TEST_F(AddComponentTests, APresentRequirementOrASecondMultipleComponentIsNotAddedAgain)
{
    GameObject& go = MakeGameObject("Body");
    AddStandIn(go, kTransformClassID);
    AddStandIn(go, kBoxColliderClassID);
    std::string error;
    bool ok = false;
    // The transform is already there and is left out of the result, while a second box collider is
    // allowed and is still listed.
    EXPECT_EQ(Collect(go, kBoxColliderClassID, nullptr, error, ok), std::vector<int>({kBoxColliderClassID}));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(CanAddComponent(go, kBoxColliderClassID));
    EXPECT_FALSE(CanAddComponent(go, kTransformClassID));
    // Refused because of the box collider already present: 2D and 3D physics components exclude
    // each other.
    EXPECT_FALSE(CanAddComponent(go, kRigidbody2DClassID));
}

TEST_F(AddComponentTests, EveryRefusalOfAnEngineClassHasItsOwnMessage)
{
    struct Case
    {
        int present;  // stand-in entry on the game object, or -1
        int added;
        const char* message;
    };
    // The texts are compared whole, including the game object's name, so each refusal must be told
    // apart from the others and must name the right pair of classes.
    const Case cases[] = {
        {-1, kGameObjectClassID, "Can't add component because 'GameObject' is not derived from Component."},
        {kBoxCollider2DClassID, kRigidbodyClassID,
         "Can't add component 'Rigidbody' to Target because it conflicts with the existing 'BoxCollider2D' derived component!"},
        {kMeshFilterClassID, kTextMeshClassID,
         "Can't add component 'TextMesh' to Target because it conflicts with the existing 'MeshFilter' derived component!"},
        {kMeshRendererClassID, kMeshRendererClassID,
         "Can't add component 'MeshRenderer' to Target because such a component is already added to the game object!"},
        {-1, kColliderClassID,
         "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from 'Collider' instead."},
        // A 2D joint conflicts with 3D physics through its base class.
        {kBoxColliderClassID, kHingeJoint2DClassID,
         "Can't add component 'HingeJoint2D' to Target because it conflicts with the existing 'BoxCollider' derived component!"},
        // A requirement is checked like the requested class.
        {kSpriteRendererClassID, kTextMeshClassID,
         "Can't add component 'MeshRenderer' to Target because it conflicts with the existing 'SpriteRenderer' derived component!"},
    };
    for (const Case& c : cases)
    {
        GameObject& go = MakeGameObject("Target");
        if (c.present != -1)
            AddStandIn(go, c.present);
        int countBefore = go.GetComponentCount();
        EXPECT_EQ(Refusal(go, c.added), c.message);
        EXPECT_EQ(go.GetComponentCount(), countBefore);
    }
}

TEST_F(AddComponentTests, RefusalsOfTheGameObjectItself)
{
    // A transform could otherwise be added to an empty object, so the refusal comes from the
    // destroying state alone.
    GameObject& dying = MakeGameObject("Dying");
    dying.WillDestroyGameObject();
    EXPECT_EQ(Refusal(dying, kTransformClassID), "Can't add component to object that is being destroyed.");

    GameObject& prefab = MakeGameObject("Generated");
    prefab.SetIsPersistent(true);
    // The refusal needs both: a persistent object and hide flag 8. Further down the persistence is
    // taken away and the same request succeeds.
    prefab.SetHideFlags(8);
    EXPECT_EQ(Refusal(prefab, kCameraClassID),
              "Can't add component 'Camera' to Generated because the game object is a generated prefab and can only be modified through an AssetPostprocessor.");
    // Hide flag 8 alone, on a scene object, is no refusal.
    prefab.SetIsPersistent(false);
    std::string error;
    bool ok = false;
    Collect(prefab, kCameraClassID, nullptr, error, ok);
    EXPECT_TRUE(ok);
}

TEST_F(AddComponentTests, AClassThatConflictsWithAPendingOneIsRefused)
{
    GameObject& go = MakeGameObject("Target");
    AddComponentList addList(kMemTempAlloc);
    AddComponentList pendingList(kMemTempAlloc);
    // The game object itself is empty, so the conflict can come only from this pending entry. The
    // message accordingly lacks the word "existing" that a conflict with a present component has.
    pendingList.push_back(AddComponentData{kMeshFilterClassID, nullptr});
    std::string error;
    EXPECT_FALSE(CollectComponentsWithoutAdding(go, kTextMeshClassID, nullptr, addList, pendingList, &error));
    EXPECT_EQ(error, "Can't add component 'TextMesh' to Target because it conflicts with the 'MeshFilter' derived component!");
    // Without a string the answer is the same.
    AddComponentList addList2(kMemTempAlloc);
    // Starts with a fresh add list, so nothing from the refused first attempt can influence the
    // answer.
    EXPECT_FALSE(CollectComponentsWithoutAdding(go, kTextMeshClassID, nullptr, addList2, pendingList, nullptr));
}

TEST_F(AddComponentTests, AnAbstractRequirementListsEveryConcreteClassDerivedFromIt)
{
    GameObject& go = MakeGameObject("Speaker");
    std::string error;
    // An abstract class cannot be added for the user, so the check fails and the message offers
    // the concrete choices. A concrete class such as BoxCollider passes, as checked below.
    EXPECT_FALSE(CheckForAbstractClass(go, kColliderClassID, &error));
    EXPECT_EQ(error,
              "Adding component failed. Add required component of type 'MeshCollider' or 'BoxCollider' or 'SphereCollider' or "
              "'CapsuleCollider' or 'CharacterController' or 'WheelCollider' or 'TerrainCollider' to the game object 'Speaker' first.");
    EXPECT_TRUE(CheckForAbstractClass(go, kBoxColliderClassID, &error));

    std::string refusal = Refusal(go, kAudioEchoFilterClassID);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix and leaves the rest of the text open.
    EXPECT_EQ(refusal.rfind("Adding component failed. Add required component of type 'AudioListener' or 'AudioSource'", 0), 0u) << refusal;
}

TEST_F(AddComponentTests, AddingCreatesTheRequestedComponentAwakesItAndReturnsIt)
{
    GameObject& go = MakeGameObject("Host");
    std::string error;
    Component* added = AddComponent(go, kTestRecordingComponentClassID, nullptr, &error);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(error, "");
    EXPECT_EQ(go.GetComponentPtrAtIndex(0), added);
    EXPECT_EQ(added->GetGameObjectPtr(), &go);
    // Attached to an active object (mode 8), then the creation awake (mode 4).
    EXPECT_EQ(TestRecordingComponent::s_Log, std::vector<std::string>({"awake  8", "awake  4"}));
}

TEST_F(AddComponentTests, AddingATransformPutsItFirstAndASecondOneIsRefused)
{
    GameObject& go = MakeGameObject("Host");
    // Occupies index 0 first, so the transform has to push it to index 1 and cannot be first
    // merely by arriving first.
    AddRecorder(go, "first");
    std::string error;
    Component* transform = AddComponent(go, kTransformClassID, nullptr, &error);
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(go.GetComponentPtrAtIndex(0), transform);
    EXPECT_EQ(go.GetComponentCount(), 2);

    // The unchecked call skips the collection but still guards against a second transform, with a
    // text of its own. The checked call is stopped earlier, by the general rule against
    // duplicates.
    EXPECT_EQ(AddComponentUnchecked(go, kTransformClassID, nullptr, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add a Transform component because one is already added.");
    EXPECT_EQ(AddComponent(go, kTransformClassID, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add component 'Transform' to Host because such a component is already added to the game object!");
}

TEST_F(AddComponentTests, AnEntryThatCannotBeProducedDoesNotUndoTheOthers)
{
    // A class of the table with requirements of its own whose producer is
    // withheld for the test, as for a class whose code the player lacks.
    const ClassTableEntry* table = GetClassTable();
    const ClassTableEntry* chosen = nullptr;
    for (int i = 0; i < kClassTableSize && chosen == nullptr; ++i)
    {
        // Skips classes that are abstract or have no producer anyway, since withholding the
        // producer would then prove nothing.
        const ClassTableEntry& entry = table[i];
        if ((entry.flags & kObjectClassAbstract) != 0 || !Object::IsClassIDProducible(entry.classID))
            continue;
        const ClassIDSet& required = FindRequiredComponentsForComponent(entry.classID);
        // The class needs at least one requirement, and each of them must be producible; otherwise
        // the failure could come from a requirement and not from the class itself.
        bool producibleOthers = !required.empty();
        for (int classID : required)
            producibleOthers = producibleOthers && Object::IsClassIDProducible(classID);
        if (producibleOthers)
            chosen = &entry;
    }
    ASSERT_NE(chosen, nullptr) << "no class with producible requirements";
    Object::RTTI* rtti = Object::ClassIDToRTTI(chosen->classID);
    ASSERT_NE(rtti, nullptr);
    // Puts the factory back when the test ends, also when an ASSERT leaves it early. Without that
    // the class would stay unproducible for the tests that run later in the same process.
    struct Withheld
    {
        Object::RTTI* rtti;
        decltype(Object::RTTI::factory) factory;
        ~Withheld() { rtti->factory = factory; }
    } withheld{rtti, rtti->factory};
    // Cleared after withheld has saved the old value; the other way round the destructor would
    // restore null.
    rtti->factory = nullptr;
    ASSERT_FALSE(Object::IsClassIDProducible(chosen->classID));
    GameObject& go = MakeGameObject("Host");
    std::string error;
    LogCapture capture;
    EXPECT_EQ(AddComponent(go, chosen->classID, nullptr, &error), nullptr);
    // The required components are produced and stay; the class itself is not.
    EXPECT_EQ(error, std::string("Can't add component because the component '") + chosen->name + "' can't be produced.");
    const ClassIDSet& required = FindRequiredComponentsForComponent(chosen->classID);
    // Exactly the requirements are present: the count matches the set, and the loop below finds
    // every entry in it.
    ASSERT_EQ(go.GetComponentCount(), static_cast<int>(required.size()));
    EXPECT_EQ(go.GetComponentClassIDAtIndex(0), kTransformClassID);
    for (int i = 0; i < go.GetComponentCount(); ++i)
        EXPECT_TRUE(required.contains(go.GetComponentClassIDAtIndex(i))) << go.GetComponentClassIDAtIndex(i);
}

TEST_F(AddComponentTests, AddingByNameDropsTheEnginePrefixAndNamesWhatIsMissing)
{
    GameObject& go = MakeGameObject("Named");
    std::string error;
    Component* transform = AddComponent(go, "VezodEngine.Transform", &error);
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->GetClassID(), kTransformClassID);

    EXPECT_EQ(AddComponent(go, "VezodEngine.NoSuchThing", &error), nullptr);
    // The message shows the name after the prefix was removed, not the name that was passed in.
    EXPECT_EQ(error, "Can't add component because class 'NoSuchThing' doesn't exist!");
    EXPECT_EQ(AddComponent(go, "GameObject", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because 'GameObject' is not derived from Component.");

    LogCapture capture;
    // The null pointer ends the list of names; the cast gives it the same type as the names before
    // it.
    AddComponents(go, "TestRecordingComponent", "Missing", static_cast<const char*>(nullptr));
    // The transform from the start of the test and the recorder. The unknown name logs its error
    // without undoing the component added before it.
    EXPECT_EQ(go.GetComponentCount(), 2);
    EXPECT_EQ(capture.Errors(), std::vector<std::string>({"Can't add component because class 'Missing' doesn't exist!"}));
}

TEST_F(AddComponentTests, ScriptsThatCannotBeUsedAreRefusedByTheirType)
{
    struct Case
    {
        int type;
        bool editor;
        const char* message;
    };
    // The rows also fix the order of the checks. A mismatched file name is reported even for an
    // editor script, but an editor script is reported before an abstract class, as the two
    // abstract rows with different editor flags show.
    const Case cases[] = {
        {kScriptTypeClassNameDoesNotMatchFileName, true,
         "Can't add script behaviour Mover. The scripts file name does not match the name of the class defined in the script!"},
        {kScriptTypeClassIsAbstract, true,
         "Can't add script behaviour Mover because it is an editor script. To attach a script it needs to be outside the 'Editor' folder."},
        {kScriptTypeClassIsInterface, false, "Can't add script behaviour Mover. The script can't be an interface!"},
        {kScriptTypeClassIsAbstract, false, "Can't add script behaviour Mover. The script class can't be abstract!"},
        {kScriptTypeNotCompiled, false,
         "Script Mover has not finished compilation yet. Please wait until compilation of the script has finished and try again."},
        {kScriptTypeClassIsGeneric, false, "Can't add script behaviour Mover. Generic MonoBehaviours are not supported!"},
        {-2, false, "Can't add script behaviour Mover. The script needs to derive from MonoBehaviour!"},
    };
    // Runs parallel to cases, so one index gives both the script and its expected text. All seven
    // scripts share a name and differ by their script object.
    std::vector<FakeClass*> scripts;
    for (const Case& c : cases)
    {
        FakeClass& script = Script("Mover", c.type);
        script.editorScript = c.editor;
        scripts.push_back(&script);
    }
    InstallHost();
    GameObject& go = MakeGameObject("Actor");
    for (size_t i = 0; i < scripts.size(); ++i)
        EXPECT_EQ(Refusal(go, kMonoBehaviourClassID, AsMono(scripts[i])), cases[i].message);
}

TEST_F(AddComponentTests, AScriptThatForbidsDuplicatesIsRefusedWhenOneOfItsKindIsPresent)
{
    FakeClass& base = Script("Controller");
    FakeClass& existing = Script("PlayerController");
    FakeClass& added = Script("EnemyController");
    // Both controllers derive from Controller and neither from the other, so the conflict shows up
    // only through the common parent's limit.
    base.disallowing = &base;
    existing.parent = &base;
    added.parent = &base;
    FakeClass& single = Script("Single");
    single.disallowing = &single;
    InstallHost();

    GameObject& go = MakeGameObject("Actor");
    TestStandInComponent& behaviour = AddStandIn(go, kMonoBehaviourClassID);
    m_Host.behaviourClasses[&behaviour] = &existing;
    EXPECT_EQ(Refusal(go, kMonoBehaviourClassID, AsMono(&added)),
              "Can't add 'EnemyController' to Actor because a 'PlayerController' is already added to the game object!\n"
              "A GameObject can only contain one 'Controller' component");

    GameObject& other = MakeGameObject("Other");
    TestStandInComponent& singleBehaviour = AddStandIn(other, kMonoBehaviourClassID);
    m_Host.behaviourClasses[&singleBehaviour] = &single;
    // Here the added class sets the limit itself, so the second line is missing. In the case above
    // the limit came from the parent, and the message had to name it.
    EXPECT_EQ(Refusal(other, kMonoBehaviourClassID, AsMono(&single)),
              "Can't add 'Single' to Other because a 'Single' is already added to the game object!");
}

TEST_F(AddComponentTests, AttributeRequirementsBecomeEngineClassesOrScripts)
{
    FakeClass& body = ManagedEngineClass("Rigidbody2D");
    FakeClass& helper = Script("Helper");
    FakeClass& unknown = ManagedEngineClass("NotAnEngineClass");
    FakeClass& mover = Script("Mover");
    // The null entry and the class unknown to the engine are passed over without failing the
    // request. The body is recognised by name as an engine class, and the helper is added as a
    // script.
    mover.required = {nullptr, &body, &helper, &unknown};
    FakeClass& collider = ManagedEngineClass("Collider");
    FakeClass& needsCollider = Script("NeedsCollider");
    needsCollider.required = {&collider};
    InstallHost();

    GameObject& go = MakeGameObject("Actor");
    std::string error;
    bool ok = false;
    // The four entries are the transform, the body, the helper and the mover. The last two share a
    // class ID because both are scripts, and the requested one comes last.
    EXPECT_EQ(Collect(go, kMonoBehaviourClassID, AsMono(&mover), error, ok),
              std::vector<int>({kTransformClassID, kRigidbody2DClassID, kMonoBehaviourClassID, kMonoBehaviourClassID}));
    EXPECT_TRUE(ok) << error;
    // The game object has no transform yet and the collected list contains one. For the refused
    // script below the answer is false, since nothing would be added.
    EXPECT_TRUE(WillAddComponentChangeTransform(go, kMonoBehaviourClassID, AsMono(&mover)));

    EXPECT_EQ(Refusal(go, kMonoBehaviourClassID, AsMono(&needsCollider)),
              "Adding component failed. Add required component of type 'MeshCollider' or 'BoxCollider' or 'SphereCollider' or "
              "'CapsuleCollider' or 'CharacterController' or 'WheelCollider' or 'TerrainCollider' to the game object 'Actor' first.");
    EXPECT_FALSE(WillAddComponentChangeTransform(go, kMonoBehaviourClassID, AsMono(&needsCollider)));
}
}  // namespace
