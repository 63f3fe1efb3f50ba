// Bundle assets loaded by managed type against the real scripting host: the bundle's
// serialized file is written by the data-folder builder's writers with script assets,
// scriptable objects and a prefab whose script component carries stored fields, packed
// by the web stream writer, opened from the file and from bytes, and its assets are
// chosen by System.Type objects of engine classes, of the mcs-compiled test scripts
// (classes, a base class and an interface), of a class that no asset has, and null.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleLoading.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleServices.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ScriptingTestRuntime.h"
#include "Tools/DataFolderBuilder/BundleWriter.h"
#include "Tools/DataFolderBuilder/WebStreamWriter.h"

namespace PlayerBundleTypeTest
{
const char* const kCab = "CAB-armoury";
const char* const kBundlePath = "archive:/CAB-armoury/CAB-armoury";

// Local identifiers of the bundle's one serialized file.
enum : int64_t
{
    kBundleLocal = 1,
    kWeaponScript = 2,
    kSwordScript = 3,
    kShieldScript = 4,
    kMoverScript = 5,
    kGoneScript = 6,
    kClub = 10,
    kExcalibur = 11,
    kShieldAsset = 12,
    kGone = 13,
    kHero = 20,
    kHeroTransform = 21,
    kHeroMover = 22,
    kPanel = 30,
    kPanelTransform = 31,
};

MonoManager* s_Manager = nullptr;
std::string s_Folder;
// Per variant: [0] without type trees (each object read with its class's
// current layout), [1] with them (script components read tolerantly against
// their own script's stored layout).
std::vector<uint8_t> s_RawStream[2];
std::vector<uint8_t> s_CompressedStream[2];

std::string BundleFileName(bool typeTrees)
{
    return typeTrees ? "armoury-trees.bundle" : "armoury.bundle";
}

int IDOf(int64_t local)
{
    return GetPersistentManager().GetInstanceIDFromPathAndFileID(kBundlePath, local);
}

bool Loaded(int64_t local)
{
    return Object::IDToPointer(IDOf(local)) != nullptr;
}

MonoClass* GameClass(const char* name)
{
    return s_Manager->GetMonoClassWithAssemblyName(name, "Game", "Assembly-CSharp.dll");
}

MonoClass* EngineClass(const char* name)
{
    return s_Manager->GetMonoClass(name, "VezodEngine");
}

// The System.Type object of a class; null for null.
MonoObject* TypeOf(MonoClass* klass)
{
    return klass != nullptr ? scripting_class_get_object(klass) : nullptr;
}

template<class T>
T FieldOf(MonoObject* instance, const char* name)
{
    T value{};
    MonoClassField* field = instance != nullptr ? scripting_class_get_field_from_name(scripting_object_get_class(instance), name) : nullptr;
    EXPECT_NE(nullptr, field) << name;
    if (field != nullptr)
        memcpy(&value, reinterpret_cast<const char*>(instance) + scripting_field_get_offset(field), sizeof(value));
    return value;
}

MonoScript* MakeScript(int instanceID, const char* className)
{
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(kMonoScriptClassID, instanceID, kMemBaseObject, kCreateObjectDefault));
    script->SetName(className);
    script->SetNames(className, "Game", "Assembly-CSharp.dll");
    // A class the assembly lacks ("Gone") gives the missing script's cache.
    script->Rebuild(FindScriptClass(className, "Game", "Assembly-CSharp.dll"));
    return script;
}

MonoBehaviour* MakeBehaviour(int instanceID, MonoScript* script, const char* name)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(kMonoBehaviourClassID, instanceID, kMemBaseObject, kCreateObjectDefault));
    behaviour->SetName(name);
    behaviour->SetScript(PPtr<MonoScript>(script), nullptr);
    return behaviour;
}

SerializedFileWriterOptions WithTypeTrees(bool typeTrees)
{
    SerializedFileWriterOptions options;
    options.typeTrees = typeTrees;
    return options;
}

// The bundle "armoury":
//   "assets/club.asset"       Club (a Weapon, damage 7)
//   "assets/excalibur.asset"  Excalibur (a Sword, damage 42), then Shield
//   "assets/gone.asset"       a scriptable object whose script class is missing
//   "assets/hero.prefab"      Hero, its Transform and its Mover (speed 2.5); the main asset
//   "assets/panel.prefab"     Panel and its RectTransform
// Every run lists the entry's script first but Excalibur's, which lists the behaviour
// before its script.
std::vector<uint8_t> WriteArmouryFile(const std::string& scratch, bool typeTrees)
{
    const std::vector<int64_t> locals = {kBundleLocal, kWeaponScript, kSwordScript, kShieldScript, kMoverScript, kGoneScript, kClub,
                                         kExcalibur,   kShieldAsset,  kGone,        kHero,         kHeroTransform, kHeroMover,
                                         kPanel,       kPanelTransform};
    bool written = WriteFileWithFileReferences(kBundlePath, scratch, locals, [&](const std::vector<int>& ids) {
        auto id = [&](int64_t local) {
            for (size_t i = 0; i < locals.size(); ++i)
                if (locals[i] == local)
                    return ids[i];
            return 0;
        };
        std::vector<Object*> objects;
        AssetBundle* bundle = static_cast<AssetBundle*>(Object::Produce(kAssetBundleClassID, id(kBundleLocal), kMemBaseObject, kCreateObjectDefault));
        objects.push_back(bundle);
        MonoScript* weapon = MakeScript(id(kWeaponScript), "Weapon");
        MonoScript* sword = MakeScript(id(kSwordScript), "Sword");
        MonoScript* shield = MakeScript(id(kShieldScript), "Shield");
        MonoScript* mover = MakeScript(id(kMoverScript), "Mover");
        MonoScript* gone = MakeScript(id(kGoneScript), "Gone");
        objects.insert(objects.end(), {weapon, sword, shield, mover, gone});

        MonoBehaviour* club = MakeBehaviour(id(kClub), weapon, "Club");
        MonoBehaviour* excalibur = MakeBehaviour(id(kExcalibur), sword, "Excalibur");
        MonoBehaviour* shieldAsset = MakeBehaviour(id(kShieldAsset), shield, "Shield");
        MonoBehaviour* goneAsset = MakeBehaviour(id(kGone), gone, "Gone");
        int damage = 7;
        EXPECT_TRUE(MonoSetObjectField(club->GetInstance(), "damage", &damage));
        damage = 42;
        EXPECT_TRUE(MonoSetObjectField(excalibur->GetInstance(), "damage", &damage));
        EXPECT_EQ(nullptr, goneAsset->GetInstance());
        objects.insert(objects.end(), {club, excalibur, shieldAsset, goneAsset});

        Vezod::GameObject* hero = static_cast<Vezod::GameObject*>(Object::Produce(kGameObjectClassID, id(kHero), kMemBaseObject, kCreateObjectDefault));
        hero->SetName("Hero");
        Transform* heroTransform = static_cast<Transform*>(Object::Produce(kTransformClassID, id(kHeroTransform), kMemBaseObject, kCreateObjectDefault));
        Vezod::GameObject::AddComponentInternal(*hero, *heroTransform);
        MonoBehaviour* heroMover = MakeBehaviour(id(kHeroMover), mover, "");
        float speed = 2.5f;
        EXPECT_TRUE(MonoSetObjectField(heroMover->GetInstance(), "speed", &speed));

        Vezod::GameObject::AddComponentInternal(*hero, *heroMover);
        Vezod::GameObject* panel = static_cast<Vezod::GameObject*>(Object::Produce(kGameObjectClassID, id(kPanel), kMemBaseObject, kCreateObjectDefault));
        panel->SetName("Panel");
        Transform* panelTransform = static_cast<Transform*>(Object::Produce(kRectTransformClassID, id(kPanelTransform), kMemBaseObject, kCreateObjectDefault));
        Vezod::GameObject::AddComponentInternal(*panel, *panelTransform);
        objects.insert(objects.end(), {hero, heroTransform, heroMover, panel, panelTransform});

        const std::vector<int> heroRun = {id(kMoverScript), id(kHero), id(kHeroTransform), id(kHeroMover)};
        BundleContents contents;
        contents.name = kCab;
        contents.bundleName = "armoury";
        contents.entries = {{"assets/club.asset", id(kClub), {id(kWeaponScript), id(kClub)}},
                            {"assets/excalibur.asset", id(kExcalibur), {id(kExcalibur), id(kSwordScript)}},
                            {"assets/excalibur.asset", id(kShieldAsset), {id(kShieldScript), id(kShieldAsset)}},
                            {"assets/gone.asset", id(kGone), {id(kGoneScript), id(kGone)}},
                            {"assets/hero.prefab", id(kHero), heroRun},
                            {"assets/hero.prefab", id(kHeroTransform), heroRun},
                            {"assets/hero.prefab", id(kHeroMover), heroRun},
                            {"assets/panel.prefab", id(kPanel), {id(kPanel), id(kPanelTransform)}},
                            {"assets/panel.prefab", id(kPanelTransform), {id(kPanel), id(kPanelTransform)}}};
        contents.mainAsset = {"", id(kHero), heroRun};
        FillAssetBundle(*bundle, contents);
        return objects;
    }, {}, WithTypeTrees(typeTrees));
    EXPECT_TRUE(written);
    std::vector<uint8_t> bytes;
    if (FILE* file = fopen(scratch.c_str(), "rb"))
    {
        uint8_t buffer[4096];
        for (size_t count; (count = fread(buffer, 1, sizeof(buffer), file)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + count);
        fclose(file);
    }
    remove(scratch.c_str());
    return bytes;
}

// The engine and the scripting host once per process (the runtime cannot start twice),
// then the bundle written once in both packings.
void StartOnce()
{
    if (s_Manager != nullptr)
        return;
    FileSystem::Start();
    InitializeAsyncReadManager();
    MonoManager* manager = StartScriptingTestRuntime(VEZOD_PLAYER_BUNDLES_TEST_DATA);
    ASSERT_NE(nullptr, manager);
    s_Manager = manager;
    InitPathNamePersistentManager();
    GetFileSystem().MountMemoryFileSystem();

    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vezod-bundle-types-XXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    ASSERT_NE(nullptr, mkdtemp(folder.data()));
    s_Folder = folder.data();
    for (bool typeTrees : {false, true})
    {
        std::vector<WebStreamFile> files(1);
        files[0].name = kCab;
        files[0].bytes = WriteArmouryFile(AppendPathName(s_Folder, "armoury.written"), typeTrees);
        ASSERT_FALSE(files[0].bytes.empty());
        WebStreamWriterOptions raw;
        raw.compressed = false;
        ASSERT_TRUE(BuildWebStream(files, raw, s_RawStream[typeTrees]));
        ASSERT_TRUE(BuildWebStream(files, WebStreamWriterOptions(), s_CompressedStream[typeTrees]));
        FILE* file = fopen(AppendPathName(s_Folder, BundleFileName(typeTrees)).c_str(), "wb");
        ASSERT_NE(nullptr, file);
        ASSERT_EQ(s_RawStream[typeTrees].size(), fwrite(s_RawStream[typeTrees].data(), 1, s_RawStream[typeTrees].size(), file));
        fclose(file);
    }
}

// The parameter: whether the bundle's file stores type trees.
class BundleTypes : public ::testing::TestWithParam<bool>
{
protected:
    static void SetUpTestSuite() { StartOnce(); }
    static void TearDownTestSuite()
    {
        if (!s_Folder.empty())
        {
            for (bool typeTrees : {false, true})
                remove(AppendPathName(s_Folder, BundleFileName(typeTrees)).c_str());
            rmdir(s_Folder.c_str());
            s_Folder.clear();
        }
    }

    void SetUp() override
    {
        ASSERT_NE(nullptr, s_Manager);
        m_Bundle = ExtractAssetBundle(AppendPathName(s_Folder, BundleFileName(GetParam())));
        ASSERT_NE(nullptr, m_Bundle);
    }
    void TearDown() override
    {
        GetPersistentManager().IntegrateAllThreadedObjects();
        if (m_Bundle != nullptr && Object::IDToPointer(m_Bundle->GetInstanceID()) == m_Bundle)
            UnloadAssetBundle(*m_Bundle, true);
        EXPECT_FALSE(Loaded(kExcalibur)) << "the bundle's objects went with it";
    }

    static std::vector<int64_t> Locals(const std::vector<Object*>& objects)
    {
        std::vector<int64_t> locals;
        for (Object* object : objects)
            locals.push_back(GetPersistentManager().GetLocalFileID(object->GetInstanceID()));
        return locals;
    }

    AssetBundle* m_Bundle = nullptr;
};

// Every asset of the bundle (the empty name) against types of each kind, in container
// order. The behaviour whose script class is missing has no managed object and never
// qualifies, not even for Object.
TEST_P(BundleTypes, EachTypeSelectsTheAssetsWhoseManagedClassIsItOrDerivesFromIt)
{
    struct Case
    {
        const char* what;
        MonoClass* klass;
        std::vector<int64_t> expected;
    };
    LogCapture quiet;
    MonoClass* string = scripting_class_from_fullname("mscorlib.dll", "System", "String");
    ASSERT_NE(nullptr, string);
    const Case cases[] = {
        {"a class no asset has", string, {}},
        {"no type", nullptr, {}},
        {"Object", EngineClass("Object"), {kClub, kExcalibur, kShieldAsset, kHero, kHeroTransform, kHeroMover, kPanel, kPanelTransform}},
        {"ScriptableObject", EngineClass("ScriptableObject"), {kClub, kExcalibur, kShieldAsset}},
        {"a script base class", GameClass("Weapon"), {kClub, kExcalibur}},
        {"a script class", GameClass("Sword"), {kExcalibur}},
        {"an interface of scripts", GameClass("IWieldable"), {kExcalibur, kShieldAsset}},
        {"Component", EngineClass("Component"), {kHeroTransform, kHeroMover, kPanelTransform}},
        {"Transform", EngineClass("Transform"), {kHeroTransform, kPanelTransform}},
        {"RectTransform", EngineClass("RectTransform"), {kPanelTransform}},
        {"Behaviour", EngineClass("Behaviour"), {kHeroMover}},
        {"MonoBehaviour", EngineClass("MonoBehaviour"), {kHeroMover}},
        {"a script component's class", GameClass("Mover"), {kHeroMover}},
        {"GameObject", EngineClass("GameObject"), {kHero, kPanel}},
    };
    for (const Case& c : cases)
    {
        if (c.what != std::string("no type"))
        {
            ASSERT_NE(nullptr, c.klass) << c.what;
        }
        std::vector<Object*> objects;
        LoadAssetWithSubAssetFromAssetBundle(*m_Bundle, "", TypeOf(c.klass), objects);
        EXPECT_EQ(c.expected, Locals(objects)) << c.what;
    }
    // The missing script's behaviour was loaded to be tested, and passed over.
    EXPECT_TRUE(Loaded(kGone));
    EXPECT_EQ(nullptr, static_cast<MonoBehaviour*>(Object::IDToPointer(IDOf(kGone)))->GetInstance());
}

// One name: the first entry that passes, the scripts of those that do not.
TEST_P(BundleTypes, ANamedLoadAnswersTheFirstEntryThatPasses)
{
    EXPECT_EQ(nullptr, LoadNamedObjectFromAssetBundle(*m_Bundle, "assets/excalibur.asset", TypeOf(GameClass("Mover"))));
    EXPECT_TRUE(Loaded(kSwordScript));
    EXPECT_TRUE(Loaded(kShieldScript));
    EXPECT_FALSE(Loaded(kMoverScript)) << "no entry of another name was touched";
    EXPECT_EQ(nullptr, LoadNamedObjectFromAssetBundle(*m_Bundle, "assets/excalibur.asset", nullptr));

    Object* shield = LoadNamedObjectFromAssetBundle(*m_Bundle, "assets/excalibur.asset", TypeOf(GameClass("Shield")));
    ASSERT_NE(nullptr, shield);
    EXPECT_EQ(IDOf(kShieldAsset), shield->GetInstanceID());
    Object* first = LoadNamedObjectFromAssetBundle(*m_Bundle, "Excalibur", TypeOf(GameClass("IWieldable")));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(IDOf(kExcalibur), first->GetInstanceID());
    Object* transform = LoadNamedObjectFromAssetBundle(*m_Bundle, "assets/panel.prefab", TypeOf(EngineClass("Transform")));
    ASSERT_NE(nullptr, transform);
    EXPECT_EQ(kRectTransformClassID, transform->GetClassID());
}

// A scriptable object comes back as an object of its script's class with its stored
// fields, whichever base type found it.
TEST_P(BundleTypes, ScriptedAssetsComeWithTheirScriptsClassAndFields)
{
    struct Case
    {
        const char* name;
        const char* type;
        int64_t local;
        const char* className;
        int damage;
    };
    const Case cases[] = {
        {"assets/excalibur.asset", "Weapon", kExcalibur, "Sword", 42},
        {"assets/club.asset", "Weapon", kClub, "Weapon", 7},
    };
    for (const Case& c : cases)
    {
        Object* asset = LoadNamedObjectFromAssetBundle(*m_Bundle, c.name, TypeOf(GameClass(c.type)));
        ASSERT_NE(nullptr, asset) << c.name;
        EXPECT_EQ(IDOf(c.local), asset->GetInstanceID());
        ASSERT_EQ(kMonoBehaviourClassID, asset->GetClassID());
        MonoObject* instance = static_cast<MonoBehaviour*>(asset)->GetInstance();
        ASSERT_NE(nullptr, instance) << c.name;
        EXPECT_EQ(GameClass(c.className), scripting_object_get_class(instance)) << c.name;
        EXPECT_EQ(c.damage, FieldOf<int>(instance, "damage")) << c.name;
    }
}

// The main asset from a bundle opened from bytes: the prefab, its script component bound
// to its class with its stored field.
TEST_P(BundleTypes, TheMainAssetIsThePrefabWithItsScriptComponentBound)
{
    UnloadAssetBundle(*m_Bundle, true);
    m_Bundle = ExtractAssetBundle(s_CompressedStream[GetParam()].data(), s_CompressedStream[GetParam()].size(), true);
    ASSERT_NE(nullptr, m_Bundle);

    Object* main = LoadMainObjectFromAssetBundle(*m_Bundle);
    ASSERT_NE(nullptr, main);
    EXPECT_EQ(IDOf(kHero), main->GetInstanceID());
    Vezod::GameObject& hero = *static_cast<Vezod::GameObject*>(main);
    ASSERT_EQ(2, hero.GetComponentCount());
    Vezod::Component* component = hero.GetComponentPtrAtIndex(1);
    ASSERT_EQ(kMonoBehaviourClassID, component->GetClassID());
    MonoObject* mover = static_cast<MonoBehaviour*>(component)->GetInstance();
    ASSERT_NE(nullptr, mover);
    EXPECT_EQ(GameClass("Mover"), scripting_object_get_class(mover));
    EXPECT_EQ(2.5f, FieldOf<float>(mover, "speed"));
}

// In the background: the operation reads an asset with its sub-assets on the loading
// thread, the behaviours in the same batch as their scripts (one of them listed before
// its script); the typed lookup afterwards finds them in memory bound to their scripts'
// classes with their stored fields, and a second operation of the same name has nothing
// to do.
TEST_P(BundleTypes, ABackgroundLoadLeavesTheTypedLookupNothingToRead)
{
    LogCapture quiet;
    LoadAssetBundleOperation* operation = LoadAssetBundleOperation::LoadAssetBundle(*m_Bundle, "assets/excalibur.asset", true);
    ASSERT_NE(nullptr, operation);
    EXPECT_FALSE(operation->IsDone());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!operation->IsDone() && std::chrono::steady_clock::now() < deadline)
    {
        GetPreloadManager().UpdatePreloading();
        std::this_thread::yield();
    }
    ASSERT_TRUE(operation->IsDone());
    operation->Release();
    for (int64_t local : {kSwordScript, kShieldScript, kExcalibur, kShieldAsset})
        EXPECT_TRUE(Loaded(local)) << local;
    EXPECT_FALSE(Loaded(kClub));

    std::vector<Object*> objects;
    LoadAssetWithSubAssetFromAssetBundle(*m_Bundle, "assets/excalibur.asset", TypeOf(GameClass("IWieldable")), objects);
    EXPECT_EQ((std::vector<int64_t>{kExcalibur, kShieldAsset}), Locals(objects));
    ASSERT_EQ(2u, objects.size());
    EXPECT_EQ(GameClass("Sword"), scripting_object_get_class(static_cast<MonoBehaviour*>(objects[0])->GetInstance()));
    EXPECT_EQ(GameClass("Shield"), scripting_object_get_class(static_cast<MonoBehaviour*>(objects[1])->GetInstance()));
    EXPECT_EQ(42, FieldOf<int>(static_cast<MonoBehaviour*>(objects[0])->GetInstance(), "damage"));
    EXPECT_EQ(std::string(), quiet.Console()) << "nothing was lost on the way";

    LoadAssetBundleOperation* again = LoadAssetBundleOperation::LoadAssetBundle(*m_Bundle, "assets/excalibur.asset", true);
    EXPECT_TRUE(again->IsDone()) << "everything is in memory: nothing was queued";
    EXPECT_EQ(1.0f, again->GetProgress());
    again->Release();
}
// vezod-build-data's command line: script components with field values, their scripts
// in the bundle (the file's one external). Each component is read tolerantly against
// its own script's stored layout and comes back with the values given.
class BuilderCommandLine : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartOnce(); }
    void SetUp() override
    {
        ASSERT_NE(nullptr, s_Manager);
        m_Bundle = ExtractAssetBundle(AppendPathName(s_Folder, BundleFileName(false)));
        ASSERT_NE(nullptr, m_Bundle);
        m_Path = AppendPathName(s_Folder, "fields.assets");
    }
    void TearDown() override
    {
        for (int64_t local : {1, 2})
        {
            if (Object* object = Object::IDToPointer(GetPersistentManager().GetInstanceIDFromPathAndFileID(m_Path, local)))
                UnloadObject(object);
        }
        GetPersistentManager().UnloadStream(m_Path);
        remove(m_Path.c_str());
        if (m_Bundle != nullptr)
            UnloadAssetBundle(*m_Bundle, true);
    }

    int Build(const std::string& arguments) { return system((std::string(VEZOD_BUILD_DATA_TOOL) + " " + arguments + " " + m_Path + " 2>/dev/null").c_str()); }

    AssetBundle* m_Bundle = nullptr;
    std::string m_Path;
};

TEST_F(BuilderCommandLine, StoresScriptComponentsWithTheirFieldValues)
{
    ASSERT_EQ(0, Build(Format("--external %s --script-component 1:1:%d --field 1:speed:float:4.5 --script-component 2:1:%d "
                              "--field 2:damage:int:9 --field 2:unknownField:string:a:b",
                              kBundlePath, int(kMoverScript), int(kSwordScript))));
    // The scripts first: a component binds to a script that is loaded.
    for (int64_t script : {kMoverScript, kSwordScript})
        ASSERT_NE(nullptr, GetPersistentManager().ReadObject(IDOf(script), kDefaultAwakeFromLoad));
    struct Case
    {
        int64_t local;
        const char* className;
        const char* field;
        float expected;
    };
    const Case cases[] = {{1, "Mover", "speed", 4.5f}, {2, "Sword", "damage", 9.0f}};
    for (const Case& c : cases)
    {
        Object* object = GetPersistentManager().ReadObject(GetPersistentManager().GetInstanceIDFromPathAndFileID(m_Path, c.local),
                                                           kDefaultAwakeFromLoad);
        ASSERT_NE(nullptr, object) << c.className;
        ASSERT_EQ(kMonoBehaviourClassID, object->GetClassID());
        MonoObject* instance = static_cast<MonoBehaviour*>(object)->GetInstance();
        ASSERT_NE(nullptr, instance) << c.className;
        EXPECT_EQ(GameClass(c.className), scripting_object_get_class(instance));
        float value = c.local == 1 ? FieldOf<float>(instance, c.field) : float(FieldOf<int>(instance, c.field));
        EXPECT_EQ(c.expected, value) << c.className;
    }
}

TEST_F(BuilderCommandLine, RefusesFieldsItCannotStore)
{
    const char* const refused[] = {
        "--script-component 1:0:5 --field 2:speed:float:1",             // no such component
        "--script-component 1:0:5 --field 1:speed:float:fast",          // not a number
        "--script-component 1:0:5 --field 1:speed:double:1",            // unknown kind
        "--script-component 1:1:5",                                     // no external 1
        "--no-type-trees --script-component 1:0:5 --field 1:speed:int:1",  // needs type trees
        "--script-component 1:0",                                       // no script
    };
    for (const char* arguments : refused)
    {
        EXPECT_NE(0, Build(arguments)) << arguments;
    }
}

// The resource catalogue names each object by a file of its own list: one
// that is neither this file nor an external, a malformed name, or a catalogue
// in a bundle's file is refused rather than written with references that
// point nowhere.
TEST_F(BuilderCommandLine, RefusesResourceEntriesItCannotResolve)
{
    ASSERT_EQ(0, Build("--external sharedassets0.assets --resource textures/stone:1:1 --resource-dependency 1:1:1:2"));
    const char* const refused[] = {
        "--resource textures/stone:1:1",                                     // no external 1
        "--external a.assets --resource-dependency 1:1:2:2",                 // no external 2
        "--resource textures/stone:one:1",                                   // not a file index
        "--resource textures/stone",                                         // no object
        "--resource-dependency 0:1:0",                                       // no dependency
        "--asset-bundle things --resource textures/stone:0:1",               // not in a bundle
    };
    for (const char* arguments : refused)
    {
        EXPECT_NE(0, Build(arguments)) << arguments;
    }
}

INSTANTIATE_TEST_SUITE_P(StoredLayouts, BundleTypes, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "TypeTrees" : "NoTypeTrees"; });
}  // namespace PlayerBundleTypeTest
