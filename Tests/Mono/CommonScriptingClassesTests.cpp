// The classes and methods the engine calls, the class-ID maps and the
// script-cache registry.
#include <algorithm>

#include "Runtime/Files/File.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Tests/Mono/MonoTestClasses.h"
#include "Tests/Mono/MonoTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The tests share the one manager LoadTestScripts hands out, so anything a test registers with it
// stays visible to later tests. The registry tests below put caches on the stack, which is why
// each one they register has to be released again before the test returns.
class CommonScriptingClassesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { LoadTestScripts(); }
    static MonoManager& Manager() { return *LoadTestScripts().manager; }
};

// Joins namespace and name with a dot, or gives the bare name for a class in the global namespace.
// Mono reads both from the class itself, so klass must not be null; the loops over tables of cases
// assert that before they call this.
std::string FullName(MonoClass* klass)
{
    std::string nameSpace = mono_class_get_namespace(klass);
    return nameSpace.empty() ? mono_class_get_name(klass) : nameSpace + "." + mono_class_get_name(klass);
}
}  // namespace

TEST_F(CommonScriptingClassesTest, TheEngineAssemblyHasEveryRequiredEntry)
{
    EXPECT_EQ(MonoManager::kEverythingLoaded, LoadTestScripts().result);
    // The streamed errors[0] is evaluated only when the expectation fails, that is when the list
    // has at least one element, so an empty list is never indexed.
    EXPECT_TRUE(LoadTestScripts().errors.empty()) << LoadTestScripts().errors[0];
    const CommonScriptingClasses& classes = Manager().GetCommonClasses();
    struct Case
    {
        MonoClass* klass;
        const char* fullName;
    };
    const Case cases[] = {
        {classes.monoBehaviour, "VezodEngine.MonoBehaviour"},
        {classes.engineObject, "VezodEngine.Object"},
        {classes.sphericalHarmonicsL2, "VezodEngine.Rendering.SphericalHarmonicsL2"},
        {classes.reflectionProbeBlendInfo, "VezodEngine.Rendering.ReflectionProbeBlendInfo"},
        {classes.gcUserProfileData, "VezodEngine.SocialPlatforms.GameCenter.GcUserProfileData"},
        {classes.formerlySerializedAsAttribute, "VezodEngine.Serialization.FormerlySerializedAsAttribute"},
        {classes.iEnumerator, "System.Collections.IEnumerator"},
        {classes.stringClass, "System.String"},
        {classes.enumClass, "System.Enum"},
        {classes.collision, "VezodEngine.Collision"},
        {classes.eventSecondEntry, "VezodEngine.Event"},
        {classes.playable, "VezodEngine.Experimental.Director.Playable"},
        {classes.frameData, "VezodEngine.Experimental.Director.FrameData"},
        {classes.stateMachineBehaviour, "VezodEngine.StateMachineBehaviour"},
    };
    for (const Case& c : cases)
    {
        // A missing class ends the test here, because FullName on the next line would read through
        // the null pointer.
        ASSERT_NE(nullptr, c.klass) << c.fullName;
        // One side is a std::string, so this compares the text and not the two character pointers.
        EXPECT_EQ(c.fullName, FullName(c.klass));
    }
    EXPECT_EQ(mono_class_get_image(classes.engineObject), classes.engineImage);
    // An optional entry is what the engine image holds under its name, null
    // while the assembly lacks it.
    EXPECT_EQ(mono_class_from_name(classes.engineImage, "VezodEngine", "ProceduralPropertyDescription"), classes.proceduralPropertyDescription);
    EXPECT_EQ(mono_class_from_name(classes.engineImage, "VezodEngine", "HostData"), classes.hostData);
    ASSERT_NE(nullptr, classes.floatArray);
    // An array class is identified by its element: float[] must be built on Mono's own
    // System.Single class.
    EXPECT_EQ(mono_get_single_class(), mono_class_get_element_class(classes.floatArray));
    EXPECT_FALSE(classes.extractStringFromExceptionInternal.IsNull());
    EXPECT_FALSE(classes.iEnumeratorMoveNext.IsNull());
    EXPECT_FALSE(classes.cameraFireOnPostRender.IsNull());
    EXPECT_FALSE(classes.beginGUI.IsNull());
    EXPECT_TRUE(classes.networkIdentityVNetStaticUpdate.IsNull()) << "optional methods the assembly lacks stay null";
}

TEST_F(CommonScriptingClassesTest, EngineClassesMapToTheirManagedClassOrTheNearestBasesOne)
{
    struct Case
    {
        int classID;
        const char* managed;
    };
    const Case cases[] = {
        {kObjectClassID, "VezodEngine.Object"},
        {kTransformClassID, "VezodEngine.Transform"},
        {kGameObjectClassID, "VezodEngine.GameObject"},
        {kMeshRendererClassID, "VezodEngine.MeshRenderer"},
        // No managed class of their own: the nearest base that has one.
        {kTagManagerClassID, "VezodEngine.Object"},
        {kMonoTestComponentClassID, "VezodEngine.Component"},
        // Found outside the engine namespace.
        {kAudioMixerGroupClassID, "VezodEngine.Audio.AudioMixerGroup"},
        {kDirectorPlayerClassID, "VezodEngine.Experimental.Director.DirectorPlayer"},
        {kAnimatorClassID, "VezodEngine.Animator"},
    };
    for (const Case& c : cases)
    {
        MonoClass* klass = Manager().ClassIDToScriptingClass(c.classID);
        ASSERT_NE(nullptr, klass) << c.classID;
        EXPECT_EQ(c.managed, FullName(klass)) << c.classID;
        // The manager's lookup and the two global tables have to agree. The tables are indexed by
        // class ID directly, and an ID without a managed class of its own still needs a filled
        // slot in both, holding the class of its base.
        EXPECT_EQ(klass, gClassIDToClass[c.classID]);
        EXPECT_NE(nullptr, gClassIDToVTable[c.classID]);
    }
    // With one taken off both sides, this says that the map has kLargestClassID slots, so the last
    // valid index is kLargestClassID - 1. The wrapper test below asks for an ID past that end.
    EXPECT_EQ(kLargestClassID - 1, Manager().GetClassIDToScriptingClassSize() - 1);
}

TEST_F(CommonScriptingClassesTest, ManagedClassesMapBackOnlyToAClassOfTheirOwnName)
{
    MonoClass* transform = Manager().ClassIDToScriptingClass(kTransformClassID);
    // The way back is stricter than the way there. Several IDs can lead to VezodEngine.Object or
    // VezodEngine.Component through their bases, so a managed class answers only with the ID that
    // bears its own name, and otherwise with -1.
    EXPECT_EQ(kTransformClassID, Manager().ClassIDForScriptingClass(transform));
    EXPECT_EQ(kAudioMixerGroupClassID, Manager().ClassIDForScriptingClass(Manager().ClassIDToScriptingClass(kAudioMixerGroupClassID)));
    EXPECT_EQ(-1, Manager().ClassIDForScriptingClass(GameClass("TestScriptBehaviour")));
    // An engine class ID for this test component does exist, and the forward map sends it to
    // VezodEngine.Component. The managed class found here lives in the game scripts, so it gets
    // -1.
    EXPECT_EQ(-1, Manager().ClassIDForScriptingClass(GameClass("MonoTestComponent"))) << "not in the engine assembly";

    // The start values differ from what the Transform call must write to classID. The second call
    // reuses both variables, so it has to overwrite Transform's ID with Camera's.
    int classID = -1;
    bool isSealed = false;
    ASSERT_TRUE(scripting_class_get_vornaclassinformation(transform, classID, isSealed));
    EXPECT_EQ(kTransformClassID, classID);
    EXPECT_EQ(Object::IsClassIDSealed(kTransformClassID), isSealed);
    MonoClass* camera = Manager().GetCommonClasses().camera;
    ASSERT_TRUE(scripting_class_get_vornaclassinformation(camera, classID, isSealed));
    EXPECT_EQ(kCameraClassID, classID);
    // The Transform check compares against IsClassIDSealed; this one pins a fixed answer, so a
    // flag stuck at false would be noticed.
    EXPECT_TRUE(isSealed);
}

TEST_F(CommonScriptingClassesTest, WrappersAreInstantiatedWithoutAConstructor)
{
    MonoObject* wrapper = Manager().InstantiateScriptingWrapperForClassID(kTransformClassID);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(Manager().ClassIDToScriptingClass(kTransformClassID), mono_object_get_class(wrapper));
    // An ID beyond the class map yields null, as does a null class on the next line.
    EXPECT_EQ(nullptr, Manager().InstantiateScriptingWrapperForClassID(kLargestClassID + 5));
    EXPECT_EQ(nullptr, Manager().CreateInstance(nullptr));
    EXPECT_NE(nullptr, Manager().CreateInstance(GameClass("Square")));
}

namespace
{
// Needs a process of its own: Mono is started once per process, and here it starts on a different
// data folder, whose engine assembly holds only a few of the expected types.
bool TheMinimalEngineAssemblyReportsWhatItLacks()
{
    std::string data = MonoTestFolder("DataMinimalEngine");
    StartMonoForTests(data);
    // The capture has to exist before the reload, since the missing entries are logged while the
    // assembly loads.
    LogCapture capture;
    MonoManager* manager = MakeMonoManager({"VezodEngine.dll"});
    // Missing entries are reported through the log alone; the load itself still counts as
    // complete.
    CHECK_IN_CHILD(manager->ReloadAssembly() == MonoManager::kEverythingLoaded);
    std::vector<std::string> errors = capture.Errors();
    // Matches a whole message, so the wording and the assembly name in brackets must be exact. The
    // mscorlib check further down searches for a part of the text instead.
    auto has = [&](const std::string& text) { return std::find(errors.begin(), errors.end(), text) != errors.end(); };
    CHECK_IN_CHILD(has("Unable to find type [VezodEngine.dll]VezodEngine.Component"));
    CHECK_IN_CHILD(has("Unable to find type [VezodEngine.dll]VezodEngine.Rendering.SphericalHarmonicsL2"));
    CHECK_IN_CHILD(has("Unable to find method InvokeMember in [VezodEngine.dll]VezodEngine.SetupCoroutine"));
    CHECK_IN_CHILD(has("Mono Class HideInInspector couldn't be found! This might lead to random crashes later on!"));
    CHECK_IN_CHILD(!has("Unable to find type [VezodEngine.dll]VezodEngine.MonoBehaviour"));
    CHECK_IN_CHILD(!has("Unable to find type [VezodEngine.dll]VezodEngine.Vector2"));
    CHECK_IN_CHILD(std::count_if(errors.begin(), errors.end(), [](const std::string& e) { return e.find("[mscorlib.dll]") != std::string::npos; }) == 0);
    const CommonScriptingClasses& classes = manager->GetCommonClasses();
    // The three fields show the three outcomes: a type the small engine assembly has, one it
    // lacks, which stays null, and one that comes from the core library.
    CHECK_IN_CHILD(classes.monoBehaviour != nullptr && classes.component == nullptr && classes.int32 != nullptr);
    // Wrapped by the nearest base with a managed class: Object for everything.
    CHECK_IN_CHILD(FullName(manager->ClassIDToScriptingClass(kTransformClassID)) == "VezodEngine.Object");
    // The engine assembly's class library initializer ran once, after the load.
    MonoClass* initializer = mono_class_from_name(manager->GetEngineImage(), "VezodEngine", "ClassLibraryInitializer");
    CHECK_IN_CHILD(initializer != nullptr);
    MonoClassField* calls = mono_class_get_field_from_name(initializer, "s_Calls");
    CHECK_IN_CHILD(calls != nullptr);
    int callCount = 0;
    // Static fields belong to a domain, so the value is read through the class's vtable in the
    // domain that is current after the reload. Mono copies the raw field into callCount.
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), initializer), calls, &callCount);
    CHECK_IN_CHILD(callCount == 1);
    return true;
}
}  // namespace

TEST(CommonScriptingClassesMissing, TheMinimalEngineAssemblyReportsEveryMissingEntryAndGoesOn)
{
    EXPECT_IN_FRESH_PROCESS(TheMinimalEngineAssemblyReportsWhatItLacks);
}

namespace
{
// A registry entry whose reference count the test sets by hand. Release only lowers the count and
// deletes nothing, so instances can live on the stack and m_References can still be read after the
// registry has let go.
class TestCache : public ScriptCacheRegistryEntry
{
public:
    // The hash comes from GenerateMonoScriptCacheHash, so equal identifiers always give equal
    // hashes. The references passed in include the one the registry will hold: 2 means registry
    // plus one other user, 1 means the registry alone.
    TestCache(const std::string& identifier, int references)
        : m_Identifier(identifier), m_Hash(GenerateMonoScriptCacheHash(identifier)), m_References(references)
    {
    }
    uint32_t GetRegistryHash() const override { return m_Hash; }
    const std::string& GetClassIdentifier() const override { return m_Identifier; }
    int RefCount() const override { return m_References; }
    void Release() override { --m_References; }

    std::string m_Identifier;
    uint32_t m_Hash;
    int m_References;
};
}  // namespace

TEST_F(CommonScriptingClassesTest, TheScriptCacheRegistryKeepsTheFirstCacheOfAnIdentifier)
{
    ScriptingManager& manager = Manager();
    TestCache first("Assembly-CSharp:Game:A", 2);
    // Same identifier and therefore same hash as the first, but a separate object, so the pointer
    // returned by the lookup tells which of the two was kept.
    TestCache sameName("Assembly-CSharp:Game:A", 2);
    TestCache other("Assembly-CSharp:Game:B", 1);
    manager.RegisterScriptCache(&first);
    manager.RegisterScriptCache(&sameName);
    manager.RegisterScriptCache(&other);
    EXPECT_EQ(&first, manager.GetMonoScriptCache("Assembly-CSharp:Game:A"));
    EXPECT_EQ(nullptr, manager.GetMonoScriptCache("Assembly-CSharp:Game:Missing"));
    // Caches of real script classes may be registered by earlier tests.
    dynamic_array<ScriptCacheRegistryEntry*> all(kMemTempAlloc);
    // A marker element, to show that the call adds to the array and does not clear it.
    all.push_back(nullptr);
    manager.GetAllMonoScriptCaches(all);
    // The marker, first and other; sameName was turned away and adds nothing.
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(nullptr, all[0]) << "appended after what the array held";
    EXPECT_NE(all.end(), std::find(all.begin(), all.end(), &first));
    EXPECT_NE(all.end(), std::find(all.begin(), all.end(), &other));
    // Starts at 2 because element 0 is the null marker and each step reads the element before it.
    // Neighbours may be equal, as two identifiers can share a hash.
    for (size_t i = 2; i < all.size(); ++i)
        EXPECT_LE(all[i - 1]->GetRegistryHash(), all[i]->GetRegistryHash()) << "ascending hash order";

    // Still referenced elsewhere: stays. Only the registry's reference left: goes.
    manager.NotifyScriptCacheRelease(&first);
    EXPECT_EQ(&first, manager.GetMonoScriptCache(first.m_Identifier));
    // Plays the part of the other user dropping its reference. The next notification finds a count
    // of 1, releases it to 0 and removes the entry.
    first.m_References = 1;
    manager.NotifyScriptCacheRelease(&first);
    EXPECT_EQ(nullptr, manager.GetMonoScriptCache(first.m_Identifier));
    EXPECT_EQ(0, first.m_References);
    // A cache the registry never held is left alone.
    manager.NotifyScriptCacheRelease(&sameName);
    // Its identifier is one the registry has held, yet the count stays at 2, so a release goes by
    // the cache object and not by its name.
    EXPECT_EQ(2, sameName.m_References);
    manager.NotifyScriptCacheRelease(&other);
    EXPECT_EQ(nullptr, manager.GetMonoScriptCache(other.m_Identifier));
}

TEST_F(CommonScriptingClassesTest, TwoIdentifiersWithOneHashNeverShareACache)
{
    ScriptingManager& manager = Manager();
    TestCache a("Assembly-CSharp:Game:C92597", 1);
    TestCache b("Assembly-CSharp:Game:C122341", 1);
    // Without a real collision the checks below would pass without testing anything, so a change
    // to the hash function must stop the test here.
    ASSERT_EQ(a.m_Hash, b.m_Hash) << "the fixture needs two identifiers of one hash";
    manager.RegisterScriptCache(&a);
    // Only a is registered, and b's identifier leads to the same hash. A lookup that trusted the
    // hash alone would return a here, so the identifier has to be compared as well.
    EXPECT_EQ(nullptr, manager.GetMonoScriptCache(b.m_Identifier));
    manager.RegisterScriptCache(&b);
    // Registering b must neither replace a nor be refused as a duplicate; both stay reachable
    // under one hash.
    EXPECT_EQ(&a, manager.GetMonoScriptCache(a.m_Identifier));
    EXPECT_EQ(&b, manager.GetMonoScriptCache(b.m_Identifier));
    // Releasing one leaves the other registered.
    manager.NotifyScriptCacheRelease(&b);
    EXPECT_EQ(0, b.m_References);
    EXPECT_EQ(&a, manager.GetMonoScriptCache(a.m_Identifier));
    EXPECT_EQ(nullptr, manager.GetMonoScriptCache(b.m_Identifier));
    // Releasing the second one empties the shared hash and leaves no pointer to these stack
    // objects in the shared manager.
    manager.NotifyScriptCacheRelease(&a);
    EXPECT_EQ(nullptr, manager.GetMonoScriptCache(a.m_Identifier));
}
