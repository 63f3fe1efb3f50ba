// The per-class script caches: how a class is classified, the text a script of
// an unusable class reports, and the event table built with its signature checks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Manager/MonoScriptManager.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Services/ComponentQueries.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Tests/Mono/MonoTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class MonoScriptCacheTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { LoadTestScripts(); }
};
}  // namespace

TEST_F(MonoScriptCacheTest, ClassesAreClassifiedAndUnusableOnesExplainWhy)
{
    struct Case
    {
        const char* className;
        int scriptType;
        const char* error;
    };
    const Case cases[] = {
        {"EventSignatures", kScriptTypeMonoBehaviourDerived, ""},
        {"PlainScriptable", kScriptTypeScriptableObjectDerived, ""},
        {"AbstractBehaviour", kScriptTypeClassIsAbstract, "The class named 'AbstractBehaviour' is abstract. The script class can't be abstract!"},
        {"GenericBehaviour`1", kScriptTypeClassIsGeneric,
         "The class named 'GenericBehaviour`1' is generic. Generic MonoBehaviours are not supported!"},
        {"NotAScript", kScriptTypeNothingDerived, "The class named 'NotAScript' is not derived from MonoBehaviour or ScriptableObject!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        MonoClass* klass = GameClass(c.className);
        ASSERT_NE(nullptr, klass);
        MonoScriptCache* cache = FindOrCreateMonoScriptCache(klass, nullptr);
        ASSERT_NE(nullptr, cache);
        EXPECT_EQ(c.scriptType, cache->scriptType);
        EXPECT_EQ(IsValidScriptType(c.scriptType), cache->scriptType >= 0);
        EXPECT_EQ(c.error, FormatScriptTypeError(cache->scriptType, c.className));
        MonoScriptCache* again = FindOrCreateMonoScriptCache(klass, nullptr);
        EXPECT_EQ(cache, again) << "one cache per class";
        again->Release();
        cache->Release();
    }
    MonoScriptCache* missing = FindOrCreateMonoScriptCache(nullptr, nullptr);
    EXPECT_EQ(kScriptTypeScriptMissing, missing->scriptType);
    EXPECT_EQ("ClassNotFound", missing->GetClassIdentifier());
    missing->Release();
    EXPECT_EQ("The referenced script on this Behaviour is missing!", FormatScriptTypeError(missing->scriptType, ""));
    EXPECT_EQ("The class named 'Unknown' does not exist!", FormatScriptTypeError(kScriptTypeClassNotFound, ""));
}

TEST_F(MonoScriptCacheTest, EventsWithWrongSignaturesAreLeftOutWithAnError)
{
    MonoScriptCache* cache;
    {
        LogCapture capture;
        cache = FindOrCreateMonoScriptCache(GameClass("WrongAwake"), nullptr);
        ASSERT_NE(nullptr, cache);
        EXPECT_EQ((std::vector<std::string>{"Script error (WrongAwake): Awake() can not take parameters."}), capture.Errors());
    }
    EXPECT_FALSE(cache->GetMethod(kSlotUpdate).IsNull());
    EXPECT_FALSE(cache->GetMethod(kSlotOnEnable).IsNull());
    EXPECT_FALSE(cache->GetMethod(kSlotAudioFilterRead).IsNull()) << "an array parameter is compared as the array's class";
    // A coroutine Start is called, but it is no plain Start.
    EXPECT_FALSE(cache->GetMethod(kSlotStart).IsNull());
    EXPECT_TRUE(cache->GetMethod(kSlotStartPlain).IsNull());
    EXPECT_TRUE(cache->GetMethod(kSlotAwake).IsNull()) << "Awake(int) is refused";
    EXPECT_TRUE(cache->GetMethod(kSlotFixedUpdate).IsNull());
    // The class identifier names the assembly as the runtime does.
    EXPECT_EQ("Assembly-CSharp:Game:WrongAwake", cache->GetClassIdentifier());
    // Built once: a second look-up logs nothing more.
    LogCapture again;
    MonoScriptCache* second = FindOrCreateMonoScriptCache(GameClass("WrongAwake"), nullptr);
    EXPECT_EQ(cache, second);
    EXPECT_TRUE(again.Errors().empty()) << again.Errors()[0];
    second->Release();
    cache->Release();
}

// The texts of every build-time refusal, logged once when the class's cache is
// built; the refused method's slot stays empty.
TEST_F(MonoScriptCacheTest, BuildTimeRefusalsSayWhatIsWrong)
{
    LogCapture capture;
    MonoScriptCache* cache = FindOrCreateMonoScriptCache(GameClass("BadSignatures"), nullptr);
    ASSERT_NE(nullptr, cache);
    // The event slots first, then the messages in the order of their numbers.
    EXPECT_EQ((std::vector<std::string>{
                  "Script error (BadSignatures): Update() can not be a coroutine.",
                  "Script error (BadSignatures): OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function will be ignored.",
                  "Script error(BadSignatures): OnAudioFilterRead.\nThe function parameters have to be of type: Single[] and Int32.\n"
                  "The function will be ignored.",
                  "Script error: OnApplicationFocus\nThis message parameter has to be of type: \nThe message will be ignored.",
                  "Script error: OnBecameVisible\nThe message may not have any parameters.\nThe message will be ignored.",
                  "Script error: OnPreCull\nThe message must have 0 or 1 parameters.\nThe message will be ignored.",
              }),
              capture.Errors());
    for (int slot : {kSlotUpdate, kSlotRenderImage, kSlotAudioFilterRead})
        EXPECT_TRUE(cache->GetMethod(slot).IsNull()) << kMethodNames[slot];
    for (const MessageIdentifier* message : {&kPlayerFocus, &kBecameVisible, &kPreCull})
        EXPECT_TRUE(cache->GetMethod(kMessageSlotBase + message->messageID).IsNull()) << message->messageName;
    cache->Release();
}

// The look-up hands out the cache retained: a holder releasing the last share
// of a class's cache while another thread looks that class up never leaves the
// other with a freed cache. Both threads find (or rebuild), hold and release
// one class's cache over and over; each time a release is the last the
// registry frees the cache, and the next look-up builds a new one.
TEST_F(MonoScriptCacheTest, LookUpAndReleaseOfOneClassOnTwoThreads)
{
    MonoClass* klass = GameClass("RacedCache");
    ASSERT_NE(nullptr, klass);
    MonoDomain* domain = mono_get_root_domain();
    const int livingBefore = MonoScriptCache::GetLiveCount();
    std::atomic<int> wrongClass(0);
    auto worker = [&]() {
        MonoThread* thread = AttachScriptingThread(domain);
        if (thread == nullptr)
            return;
        for (int i = 0; i < 20000; ++i)
        {
            MonoScriptCache* cache = FindOrCreateMonoScriptCache(klass, nullptr);
            if (cache->klass != klass || cache->RefCount() < 2)
                ++wrongClass;
            cache->Release();
        }
        DetachScriptingThread(thread);
    };
    std::thread first(worker), second(worker);
    first.join();
    second.join();
    EXPECT_EQ(0, wrongClass.load()) << "a holder saw a cache that was not its own class's, or held no share of it";
    // Nobody holds the cache now: the last release freed it.
    EXPECT_EQ(livingBefore, MonoScriptCache::GetLiveCount());
    EXPECT_EQ(nullptr, GetScriptingManagerPtr()->GetMonoScriptCache(BuildScriptClassIdForCache(klass)));
}

TEST_F(MonoScriptCacheTest, GetComponentFindsScriptsByClassBaseAndInterface)
{
    Vezod::GameObject* gameObject = MonoCreateGameObject("Queried");
    MonoObject* added = MonoAddComponentWithType(*gameObject, scripting_class_get_object(GameClass("Queried")));
    ASSERT_NE(nullptr, added);
    for (const char* name : {"Queried", "QueriedBase", "IQueried"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(added, ScriptingGetComponentsOfTypeFromGameObjectFastPath(*gameObject, scripting_class_get_object(GameClass(name))));
    }
    EXPECT_EQ(nullptr, ScriptingGetComponentsOfTypeFromGameObjectFastPath(*gameObject, scripting_class_get_object(GameClass("WrongAwake"))));
    Object* script = GetScriptingManagerPtr()->GetScriptManager().FindRuntimeScript(GameClass("Queried"));
    DestroyObjectHighLevel(gameObject, false);
    DestroySingleObject(script);
}

// A script component added from code is enabled and joins the update pass.
TEST_F(MonoScriptCacheTest, AScriptAddedFromCodeStartsEnabled)
{
    Vezod::GameObject* gameObject = MonoCreateGameObject("Enabled");
    MonoObject* added = MonoAddComponentWithType(*gameObject, scripting_class_get_object(GameClass("EventSignatures")));
    MonoBehaviour* behaviour = GetMonoBehaviourFromScriptingWrapper(added);
    ASSERT_NE(nullptr, behaviour);
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_TRUE(behaviour->IsAddedToManager());
    EXPECT_TRUE(behaviour->GetDidAwake());
    Object* script = GetScriptingManagerPtr()->GetScriptManager().FindRuntimeScript(GameClass("EventSignatures"));
    DestroyObjectHighLevel(gameObject, false);
    DestroySingleObject(script);
}

// FindObjectsOfType in its three modes: assets leave out what is hidden with
// hide-flag 4, active scene objects also what is persistent or inactive, and
// anything keeps all; there is no limit on the count.
TEST_F(MonoScriptCacheTest, FindObjectsOfTypeInItsThreeModes)
{
    std::vector<Vezod::GameObject*> made;
    for (int i = 0; i < 300; ++i)
    {
        made.push_back(MonoCreateGameObject("Found"));
        // Wrapped beforehand, so an absent one is absent from the result, not
        // merely unwrapped.
        ASSERT_NE(nullptr, Scripting::ScriptingWrapperFor(made.back()));
    }
    made[0]->SetHideFlags(4);
    made[1]->Deactivate(Vezod::kNormalDeactivate);
    MonoObject* type = scripting_class_get_object(Scripting::ClassIDToScriptingType(kGameObjectClassID));
    auto contains = [](MonoArray* array, Object* object) {
        MonoObject* wrapper = object->GetCachedScriptingObject();
        for (uintptr_t i = 0; wrapper != nullptr && i < scripting_array_length(array); ++i)
        {
            if (*Scripting::GetScriptingArrayObjectElementImpl(array, static_cast<intptr_t>(i)) == wrapper)
                return true;
        }
        return false;
    };
    struct Case
    {
        Scripting::FindMode mode;
        bool hidden;
        bool inactive;
    };
    const Case cases[] = {
        {Scripting::kFindAssets, false, true},
        {Scripting::kFindActiveSceneObjects, false, false},
        {Scripting::kFindAnything, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        MonoArray* found = Scripting::FindObjectsOfType(type, c.mode);
        ASSERT_NE(nullptr, found);
        EXPECT_GE(scripting_array_length(found), 298u) << "no limit on the count";
        EXPECT_TRUE(contains(found, made[2]));
        EXPECT_EQ(c.hidden, contains(found, made[0]));
        EXPECT_EQ(c.inactive, contains(found, made[1]));
    }
    LogCapture capture;
    EXPECT_EQ(nullptr, Scripting::FindObjectsOfType(nullptr, Scripting::kFindAnything));
    EXPECT_EQ((std::vector<std::string>{"FindAllObjectsOfType: Invalid Type"}), capture.Errors());
    for (Vezod::GameObject* gameObject : made)
        DestroyObjectHighLevel(gameObject, false);
}

// Scriptable objects by class name: made for a script class that derives from
// ScriptableObject, refused with the text of what is wrong otherwise.
TEST_F(MonoScriptCacheTest, ScriptableObjectsByName)
{
    Object* script = CreateMonoScriptFromScriptingType(GameClass("PlainScriptable"));
    ASSERT_NE(nullptr, script);
    MonoObject* instance = Scripting::CreateScriptableObject("PlainScriptable");
    ASSERT_NE(nullptr, instance);
    EXPECT_EQ(GameClass("PlainScriptable"), scripting_object_get_class(instance));
    MonoBehaviour* holder = GetMonoBehaviourFromScriptingWrapper(instance);
    ASSERT_NE(nullptr, holder);
    EXPECT_TRUE(holder->IsScriptableObject());
    {
        LogCapture capture;
        EXPECT_EQ(nullptr, Scripting::CreateScriptableObject("NoSuchScript"));
        EXPECT_EQ((std::vector<std::string>{"Instance of NoSuchScript couldn't be created because there is no script with that name."}),
                  capture.Errors());
    }
    Object* behaviourScript = CreateMonoScriptFromScriptingType(GameClass("WrongAwake"));
    {
        LogCapture capture;
        EXPECT_EQ(nullptr, Scripting::CreateScriptableObject("WrongAwake"));
        EXPECT_EQ((std::vector<std::string>{
                      "Instance of WrongAwake couldn't be created. The the script class needs to derive from ScriptableObject."}),
                  capture.Errors());
    }
    DestroyObjectHighLevel(holder, false);
    DestroySingleObject(script);
    DestroySingleObject(behaviourScript);
}

// The attach table has four slots: a fifth thread attaching while four hold
// theirs is refused (null, logged) instead of crashing; nested attaches on one
// thread share its slot; detaching frees the slots again.
TEST_F(MonoScriptCacheTest, TheAttachTableRefusesAFifthThread)
{
    MonoDomain* domain = mono_get_root_domain();
    std::mutex mutex;
    std::condition_variable changed;
    int attached = 0;
    int refused = 0;
    bool release = false;
    bool nestedShared = true;
    auto worker = [&]() {
        MonoThread* thread = AttachScriptingThread(domain);
        MonoThread* nested = thread != nullptr ? AttachScriptingThread(domain) : nullptr;
        std::unique_lock<std::mutex> lock(mutex);
        (thread != nullptr ? attached : refused) += 1;
        nestedShared = nestedShared && nested == thread;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
        lock.unlock();
        if (thread != nullptr)
        {
            DetachScriptingThread(nested);
            DetachScriptingThread(thread);
        }
    };
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int i = 0; i < 5; ++i)
        threads.emplace_back(worker);
    {
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return attached + refused == 5; }));
        release = true;
        changed.notify_all();
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(4, attached);
    EXPECT_EQ(1, refused);
    EXPECT_TRUE(nestedShared) << "a nested attach answers the thread's own slot";
    EXPECT_EQ((std::vector<std::string>{
                  "A thread cannot be attached to the scripting runtime: all 4 slots are taken. It may not call managed code."}),
              capture.Errors());
    // All four detached: a new thread gets a slot again.
    MonoThread* again = nullptr;
    std::thread([&] {
        again = AttachScriptingThread(domain);
        if (again != nullptr)
            DetachScriptingThread(again);
    }).join();
    EXPECT_NE(nullptr, again);
    EXPECT_FALSE(DetachScriptingThread(nullptr)) << "the test thread holds no slot";
}
