// Loading the script assemblies, class lookups, the script registry and the
// manager's stored form.
#include <algorithm>

#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/File.h"
#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/Manager/MonoScriptManager.h"
#include "Runtime/Mono/Manager/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Tests/Mono/MonoTestClasses.h"
#include "Tests/Mono/MonoTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/DataFolderBuilder/ScriptManagersWriter.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace
{
// Checks how the manager loads the script assemblies, finds classes and methods in them, keeps its
// registry of scripts and stores itself. Tests on this fixture share one manager that was loaded
// once for the process, so those that change its names or put another manager in its place restore
// it before they end. Assembly lists are positional: slot 0 is the engine, slot 1 stays empty and
// scripts start at slot 2, and names, images and masks use the same index. Scenarios that need
// another data folder or a failing load start the runtime themselves in a fresh process.
class MonoManagerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { LoadTestScripts(); }
    static MonoManager& Manager() { return *LoadTestScripts().manager; }
};

// Gives the full path under the test data folder, which is the form the loading lines print.
// GetAssemblyPath returns the shorter form that starts at "Managed/".
std::string DataPath(const char* relative)
{
    return MonoTestFolder("Data") + "/" + relative;
}
}  // namespace

TEST_F(MonoManagerTest, AReloadLoadsTheEngineThenEveryScriptAssembly)
{
    // The reload has already happened; this is the record of its result and console text, so the
    // test reads it and does not load again.
    const TestReload& reload = LoadTestScripts();
    EXPECT_EQ(MonoManager::kEverythingLoaded, reload.result);
    const std::string& console = reload.console;
    size_t begin = console.find("Begin MonoManager ReloadAssembly\n");
    size_t engine = console.find("Loading " + DataPath("Managed/VezodEngine.dll") + " into Vezod Child Domain\n");
    size_t scripts = console.find("Loading " + DataPath("Managed/Assembly-CSharp.dll") + " into Vezod Child Domain\n");
    size_t second = console.find("Loading " + DataPath("Managed/Second.dll") + " into Vezod Child Domain\n");
    size_t completed = console.find("- Completed reload, in ");
    // The chain also catches missing lines. A failed find gives npos, the largest value, so a
    // missing line in the middle fails the comparison that follows it. Just the last position
    // needs the separate npos check.
    EXPECT_LT(begin, engine);
    EXPECT_LT(engine, scripts);
    EXPECT_LT(scripts, second);
    EXPECT_LT(second, completed);
    EXPECT_NE(std::string::npos, completed);
    EXPECT_NE(std::string::npos, console.find(" seconds\n", completed));

    // The count includes the empty slot: engine, unused editor slot, Assembly-CSharp and Second
    // make four, although three images are loaded.
    EXPECT_EQ(4, Manager().GetImageCount());
    EXPECT_NE(nullptr, Manager().GetImage(MonoManager::kEngineAssembly));
    EXPECT_EQ(nullptr, Manager().GetImage(MonoManager::kEditorAssembly)) << "index 1 is never loaded";
    EXPECT_EQ("VezodEngine.dll", Manager().GetAssemblyName(0));
    EXPECT_EQ("", Manager().GetAssemblyName(1));
    EXPECT_EQ("Assembly-CSharp.dll", Manager().GetAssemblyName(2));
    // An index past the end gives the same empty name as an unused slot, so callers cannot tell
    // the two apart by the name.
    EXPECT_EQ("", Manager().GetAssemblyName(9));
    EXPECT_EQ(2, Manager().GetAssemblyIndexFromAssemblyName("Assembly-CSharp.dll"));
    EXPECT_EQ(-1, Manager().GetAssemblyIndexFromAssemblyName("assembly-csharp.dll"));
    EXPECT_EQ(3, Manager().GetAssemblyIndexFromImage(Manager().GetImage(3)));
    EXPECT_EQ("Second.dll", Manager().GetAssemblyIdentifierFromImage(Manager().GetImage(3)));
    // The core library is loaded by the runtime but is not in the manager's list, so its image has
    // no identifier here.
    EXPECT_EQ("", Manager().GetAssemblyIdentifierFromImage(mono_get_corlib()));
    EXPECT_EQ(mono_image_get_assembly(Manager().GetImage(2)), Manager().GetAssembly(2));
    EXPECT_EQ("Managed/Second.dll", Manager().GetAssemblyPath(3));
}

TEST_F(MonoManagerTest, AssemblyMasks)
{
    MonoManager& manager = Manager();
    // Other tests use this manager and rely on its list, so the names are kept and put back at the
    // end.
    std::vector<std::string> saved = manager.GetAssemblyNames();
    manager.SetAssemblyNames({"VezodEngine.dll", "", "Assembly-CSharp.dll", "Missing.dll", "Managed"});
    dynamic_bitset available = manager.GetAvailableDllAssemblyMask();
    // There is a bit for each name, including the empty and the missing one, so a bit number can
    // be used directly as an assembly index.
    ASSERT_EQ(5u, available.size());
    EXPECT_TRUE(available.test(0));
    EXPECT_FALSE(available.test(1));
    EXPECT_TRUE(available.test(2));
    EXPECT_FALSE(available.test(3)) << "a missing file is neither loaded nor reported";
    EXPECT_FALSE(available.test(4));
    // This mask covers just the engine and editor slots. The argument decides whether the engine
    // bit is set, and the editor bit stays clear.
    dynamic_bitset system = manager.GetSystemAssemblyMask(true);
    ASSERT_EQ(2u, system.size());
    EXPECT_TRUE(system.test(0));
    EXPECT_FALSE(system.test(1));
    EXPECT_FALSE(manager.GetSystemAssemblyMask(false).test(0));
    EXPECT_TRUE(manager.IsThisFileAnAssemblyThatCouldChange(DataPath("Managed/Assembly-CSharp.dll")));
    // A relative path with backslashes is recognised as the same file as the full path above.
    EXPECT_TRUE(manager.IsThisFileAnAssemblyThatCouldChange("Managed\\Assembly-CSharp.dll"));
    EXPECT_FALSE(manager.IsThisFileAnAssemblyThatCouldChange("Managed/VezodEngine.dll")) << "engine assemblies do not change";
    manager.SetAssemblyNames({});
    EXPECT_EQ(0u, manager.GetAvailableDllAssemblyMask().size());
    manager.SetAssemblyNames(saved);
}

namespace
{
// Kept outside the test because the callback is a plain function pointer, so its lambda cannot
// capture a local.
std::vector<std::string> s_ReloadSteps;
}  // namespace

TEST_F(MonoManagerTest, ASecondReloadIsReportedAndRunsAnyway)
{
    Vezod::GameObject* gameObject = MonoCreateGameObject("Wrapped before the reload");
    // A wrapper has to exist before the reload, otherwise the later check that it was let go would
    // prove nothing.
    ASSERT_NE(nullptr, Scripting::ScriptingWrapperFor(gameObject));
    s_ReloadSteps.clear();
    // Kept in a variable because Unregister needs the same pointer that was registered. It is
    // taken out right after the reload so that later reloads do not add steps.
    void (*reloaded)() = [] { s_ReloadSteps.push_back("reloaded"); };
    GlobalCallbacks::Get().scriptDomainReloaded.Register(reloaded);

    LogCapture capture;
    EXPECT_EQ(MonoManager::kEverythingLoaded, Manager().ReloadAssembly());
    GlobalCallbacks::Get().scriptDomainReloaded.Unregister(reloaded);
    ASSERT_EQ(1u, capture.Errors().size());
    EXPECT_EQ("Reload Assembly may not be called multiple times in the player", capture.Errors()[0]);
    // One step means the callback ran exactly once, although the reload was also reported as an
    // error.
    EXPECT_EQ((std::vector<std::string>{"reloaded"}), s_ReloadSteps);
    EXPECT_EQ(nullptr, gameObject->GetCachedScriptingObject()) << "wrappers of the old classes are let go";
    EXPECT_NE(nullptr, GameClass("Square")) << "lookups work after the second reload";
    EXPECT_FALSE(Manager().GetCommonClasses().extractStringFromExceptionInternal.IsNull());
    DestroyObjectHighLevel(gameObject, false);
}

TEST_F(MonoManagerTest, ClassLookups)
{
    MonoManager& manager = Manager();
    // The exact lookup reaches the core library, while the case-insensitive one below leaves it
    // out, so "String" is found here and not there.
    EXPECT_EQ(mono_get_string_class(), manager.GetMonoClass("String", "System")) << "corlib first";
    EXPECT_EQ(GameClass("Square"), manager.GetMonoClass("Square", "Game"));
    EXPECT_NE(nullptr, manager.GetMonoClass("GlobalClass"));
    EXPECT_NE(nullptr, manager.GetMonoClass("LookupTarget/Nested", "Game")) << "nested classes";
    EXPECT_EQ(nullptr, manager.GetMonoClass("square", "Game"));
    EXPECT_EQ(GameClass("Square"), manager.GetMonoClassCaseInsensitive("SQUARE", "game"));
    EXPECT_EQ(nullptr, manager.GetMonoClassCaseInsensitive("String", "System")) << "no corlib";
    // The two class names differ just in case. The plural form returns both, which lets a caller
    // notice that a name without its exact case is ambiguous.
    std::vector<MonoClass*> both = manager.GetMonoClassesCaseInsensitive("CASEMIXEDNAME");
    ASSERT_EQ(2u, both.size());
    EXPECT_STREQ("CaseMixedName", mono_class_get_name(both[0])) << "image order";
    EXPECT_STREQ("casemixedname", mono_class_get_name(both[1]));
}

TEST_F(MonoManagerTest, ClassesByAssemblyName)
{
    MonoManager& manager = Manager();
    struct Case
    {
        const char* assembly;
        const char* nameSpace;
        const char* name;
        bool found;
    };
    // A named assembly is searched alone: Square exists in Assembly-CSharp, but asking Second.dll
    // for it finds nothing. The name may come with or without ".dll", as the System and
    // System.Core rows show.
    const Case cases[] = {
        {"mscorlib.dll", "System", "String", true},
        {"Assembly-CSharp.dll", "Game", "Square", true},
        {"Second.dll", "Game", "Square", false},
        {"Second.dll", "Game", "OnlyInSecond", true},
        // Not in the list: the runtime's loaded assembly of that name.
        {"System.dll", "System.Collections.Generic", "Queue`1", true},
        {"System.Core", "System.Linq", "Enumerable", true},
        {"NotLoaded.dll", "Game", "Square", false},
        {"VezodEngine.dll", "VezodEngine", "Transform", true},
    };
    MonoImageOpenStatus status;
    // Unlisted names are looked up among assemblies that are already loaded, so these two are
    // brought in first; the rows for them depend on it.
    ASSERT_NE(nullptr, mono_assembly_load_with_partial_name("System", &status));
    ASSERT_NE(nullptr, mono_assembly_load_with_partial_name("System.Core", &status));
    for (const Case& c : cases)
        EXPECT_EQ(c.found, manager.GetMonoClassWithAssemblyName(c.name, c.nameSpace, c.assembly) != nullptr) << c.assembly << " " << c.name;
}

TEST_F(MonoManagerTest, BuiltinClassesAndStaticMethods)
{
    MonoManager& manager = Manager();
    EXPECT_NE(nullptr, manager.GetBuiltinMonoClass("Transform"));
    EXPECT_NE(nullptr, manager.GetBuiltinMonoClass("SphericalHarmonicsL2", "VezodEngine.Rendering"));
    {
        // Square is a real class of the game scripts, but it is outside the engine's namespace. A
        // failed lookup is logged as an error unless the caller passes true, as the next block
        // does.
        LogCapture capture;
        EXPECT_EQ(nullptr, manager.GetBuiltinMonoClass("Square"));
        ASSERT_EQ(1u, capture.Errors().size());
        EXPECT_EQ("Mono Class Square couldn't be found! This might lead to random crashes later on!", capture.Errors()[0]);
    }
    {
        LogCapture capture;
        EXPECT_EQ(nullptr, manager.GetBuiltinMonoClass("Square", true));
        EXPECT_TRUE(capture.Errors().empty());
    }
    // Given an image, the search stays inside it: the class lives in slot 3, so the same request
    // for slot 2 finds nothing.
    EXPECT_NE(nullptr, FindStaticMonoMethod(manager.GetImage(3), "OnlyInSecond", "Game", "Answer"));
    EXPECT_EQ(nullptr, FindStaticMonoMethod(manager.GetImage(2), "OnlyInSecond", "Game", "Answer"));
    // With three names the first is the namespace. The two-name form below leaves it out and tries
    // the engine's namespaces on its own.
    EXPECT_NE(nullptr, FindStaticMonoMethod("Game", "Invocations", "Echo"));
    EXPECT_NE(nullptr, FindStaticMonoMethod("System", "String", "Concat")) << "corlib";
    EXPECT_NE(nullptr, FindStaticMonoMethod("EditorOnlyHelper", "Answer")) << "the editor namespace after the engine's";
    EXPECT_NE(nullptr, FindStaticMonoMethod("StackTraceUtility", "ExtractStackTrace"));
    EXPECT_EQ(nullptr, FindStaticMonoMethod("EditorOnlyHelper", "Missing"));
    EXPECT_EQ("LogicGraphs.dll", MonoManager::GetGeneratedLogicGraphsDllName());
}

namespace
{
bool ACorruptScriptAssemblyFailsAloneWithItsMessages()
{
    StartMonoForTests();
    // The capture starts before the manager is reloaded, since the checks below need both the
    // console text and the errors of that reload.
    LogCapture capture;
    MonoManager* manager = MakeMonoManager({"VezodEngine.dll", "", "Corrupt.dll", "Assembly-CSharp.dll"});
    // The result reports the failure, but loading goes on: slot 2 stays without an image while
    // slot 3, which comes after it, is loaded.
    CHECK_IN_CHILD(manager->ReloadAssembly() == MonoManager::kFailedLoadingScriptAssemblies);
    CHECK_IN_CHILD(capture.Console().find("Failed loading assembly Managed/Corrupt.dll\n") != std::string::npos);
    std::vector<std::string> errors = capture.Errors();
    CHECK_IN_CHILD(errors.size() == 1 && errors[0] == "Loading script assembly \"Managed/Corrupt.dll\" failed!");
    CHECK_IN_CHILD(manager->GetImage(2) == nullptr && manager->GetImage(3) != nullptr);
    // The failed slot also loses its name, although the manager was given "Corrupt.dll" for it.
    CHECK_IN_CHILD(manager->GetAssemblyName(2).empty());
    return true;
}

// Unlike a broken script assembly, a missing engine assembly ends the reload at once. Slot 2 is
// not reached, so the image count stays at two or less, the class table is not built and no
// completion line is printed.
bool AMissingEngineAssemblyStopsTheReload()
{
    StartMonoForTests(MonoTestFolder("DataNoEngine"));
    LogCapture capture;
    MonoManager* manager = MakeMonoManager({"VezodEngine.dll", "", "Second.dll"});
    CHECK_IN_CHILD(manager->ReloadAssembly() == MonoManager::kFailedLoadingEngineOrEditorAssemblies);
    std::vector<std::string> errors = capture.Errors();
    CHECK_IN_CHILD(errors.size() == 1 && errors[0] == "Loading script assembly \"Managed/VezodEngine.dll\" failed!");
    CHECK_IN_CHILD(manager->GetImage(0) == nullptr && manager->GetImageCount() <= 2);
    CHECK_IN_CHILD(capture.Console().find("- Completed reload") == std::string::npos);
    CHECK_IN_CHILD(gClassIDToClass == nullptr);
    // Kept for the player's start, which stops on it.
    CHECK_IN_CHILD(manager->GetLastReloadResult() == MonoManager::kFailedLoadingEngineOrEditorAssemblies);
    // Lookups answer nothing and report nothing.
    CHECK_IN_CHILD(manager->GetMonoClass("OnlyInSecond", "Game") == nullptr);
    return true;
}
}  // namespace

namespace
{
bool TheScriptManagersOfAMainDataLoadTheScriptsAndRunTheirMethods()
{
    TemporaryFolder folder("vezod-mono-maindata");
    // The temporary folder borrows the real assemblies through a link, so mainData can be written
    // beside them without touching the shared test data.
    CHECK_IN_CHILD(symlink((MonoTestFolder("Data") + "/Managed").c_str(), folder.Path("Managed").c_str()) == 0);
    StartMonoForTests(folder.Path());
    InitializeAsyncReadManager();
    InitPathNamePersistentManager();
    {
        SerializedFileWriter writer{SerializedFileWriterOptions()};
        ScriptManagerSet managers;
        managers.SetScriptAssemblies({"Assembly-CSharp.dll", "Missing.dll"});
        // Methods run in the order they are added, so B before A gives "B;A;" after the scene. The
        // Engine method, added last with both flags true, runs before the scene instead.
        managers.AddInitializeOnLoadMethod("Assembly-CSharp.dll", "Game", "FirstInit", "B", false);
        managers.AddInitializeOnLoadMethod("Assembly-CSharp.dll", "Game", "FirstInit", "A", false);
        managers.AddInitializeOnLoadMethod("Assembly-CSharp.dll", "Game", "FirstInit", "Engine", true, true);
        managers.AddTo(writer, 1);
        CHECK_IN_CHILD(writer.WriteToFile(folder.Path("mainData")));
    }
    LogCapture capture;
    // One bit for each manager slot, so the load is asked for just the script manager and the one
    // with the designated methods.
    uint32_t slots = (1u << ManagerContext::kMonoManager) | (1u << ManagerContext::kRuntimeInitializeOnLoadManager);
    CHECK_IN_CHILD(PlayerLoadGlobalManagers("mainData", slots).empty());
    // Loading the script manager reloads the assemblies; the missing one is
    // left out and named (its scripts would otherwise just find no class).
    std::vector<std::string> errors = capture.Errors();
    // A missing file is milder than a corrupt one: it is named in an error, but the reload result
    // stays kEverythingLoaded.
    CHECK_IN_CHILD(errors.size() == 1 && errors[0] == "The script assembly \"Managed/Missing.dll\" is missing: the scripts in it cannot run.");
    const std::string& console = capture.Console();
    CHECK_IN_CHILD(console.find("Begin MonoManager ReloadAssembly\n") != std::string::npos);
    // The printed path lies in the temporary folder, not in the folder its link points to.
    CHECK_IN_CHILD(console.find("Loading " + folder.Path("Managed/Assembly-CSharp.dll") + " into Vezod Child Domain\n") != std::string::npos);
    CHECK_IN_CHILD(GetMonoManagerPtr()->GetLastReloadResult() == MonoManager::kEverythingLoaded);
    CHECK_IN_CHILD(console.find("- Completed reload, in ") != std::string::npos);
    CHECK_IN_CHILD(GetMonoManagerPtr() != nullptr && GetMonoManagerPtr()->GetMonoClass("Square", "Game") != nullptr);
    RuntimeInitializeOnLoadManager* initializeOnLoad = GetRuntimeInitializeOnLoadManagerPtr();
    CHECK_IN_CHILD(initializeOnLoad != nullptr);
    ScriptingArguments none;
    initializeOnLoad->ExecuteInitializeOnLoad(kBeforeSceneLoad);
    CHECK_IN_CHILD(InvokeGameString("InitLog", "Take", none) == "Engine;");
    initializeOnLoad->ExecuteInitializeOnLoad(kAfterSceneLoad);
    CHECK_IN_CHILD(InvokeGameString("InitLog", "Take", none) == "B;A;");
    return true;
}
}  // namespace

// These tests do without the fixture and use a process each, because the runtime and its managers
// exist once per process and each scenario starts them on its own data folder or assembly list.
TEST(MonoManagerLoading, AMainDataWithTheScriptManagersLoadsTheScriptsAndRunsTheirMethods)
{
    EXPECT_IN_FRESH_PROCESS(TheScriptManagersOfAMainDataLoadTheScriptsAndRunTheirMethods);
}

TEST(MonoManagerLoading, ACorruptScriptAssemblyFailsAlone)
{
    EXPECT_IN_FRESH_PROCESS(ACorruptScriptAssemblyFailsAloneWithItsMessages);
}

TEST(MonoManagerLoading, AMissingEngineAssemblyLoadsNothing)
{
    EXPECT_IN_FRESH_PROCESS(AMissingEngineAssemblyStopsTheReload);
}

// ---------------------------------------------------------------------------
// The runtime script registry

namespace
{
// The names are set separately from the class, so a script can be made with a null class and still
// carry a name. The caller owns the result and destroys it.
MonoScript* MakeScript(const char* className, MonoClass* klass)
{
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(kMonoScriptClassID, 0, kMemBaseObject, kCreateObjectDefault));
    script->SetNames(className, "Game", "Assembly-CSharp.dll");
    script->Rebuild(klass);
    return script;
}
}  // namespace

TEST_F(MonoManagerTest, TheRuntimeScriptRegistryFindsTheFirstLiveMatch)
{
    // A local registry, so the one in the shared manager keeps its contents.
    MonoScriptManager registry;
    MonoScript* first = MakeScript("Square", GameClass("Square"));
    MonoScript* second = MakeScript("Square", GameClass("Square"));
    MonoScript* gone = MakeScript("Gone", nullptr);
    registry.RegisterRuntimeScript(second);
    registry.RegisterRuntimeScript(gone);
    registry.RegisterRuntimeScript(first);
    registry.RegisterRuntimeScript(first);
    registry.RegisterRuntimeScript(nullptr);
    // The four entries are second, gone, first and the null one; registering first again added
    // nothing.
    EXPECT_EQ(4u, registry.GetScripts().size()) << "duplicates are kept out, a null entry is kept";
    // The registry is not told about this. Its entry now refers to a dead object, which the
    // lookups below have to step over.
    DestroySingleObject(gone);

    // Which script gets the smaller ID is worked out here, not assumed. The registration order
    // differs from the creation order, so neither could pass for the rule by itself.
    MonoScript* smallest = first->GetInstanceID() < second->GetInstanceID() ? first : second;
    EXPECT_EQ(smallest, registry.FindRuntimeScript("Square")) << "the smallest instance ID wins";
    EXPECT_EQ(smallest, registry.FindRuntimeScript("Square", "Game", "Assembly-CSharp.dll"));
    EXPECT_EQ(nullptr, registry.FindRuntimeScript("Square", "Other", "Assembly-CSharp.dll"));
    EXPECT_EQ(smallest, registry.FindRuntimeScript(GameClass("Square")));
    // The cast chooses the overload that takes a class, since a bare nullptr would also fit the
    // one that takes a name.
    EXPECT_EQ(nullptr, registry.FindRuntimeScript(static_cast<MonoClass*>(nullptr)));
    EXPECT_EQ(nullptr, registry.FindRuntimeScript("Gone"));
    EXPECT_EQ((std::set<Object*>{first, second}), registry.GetAllRuntimeScripts());
    // The null entry and the destroyed script are gone from the set, so asking for scripts also
    // changes the registry: four entries became two.
    EXPECT_EQ(2u, registry.GetScripts().size()) << "dead references were erased on the way";
    DestroySingleObject(first);
    DestroySingleObject(second);
    EXPECT_TRUE(registry.GetAllRuntimeScripts().empty());
}

// ---------------------------------------------------------------------------
// Stored form

namespace
{
// Calls Transfer on the value directly, so it serves both a real manager and the plain struct
// below, which is not an engine object.
template<class T>
dynamic_array<uint8_t> WriteBytes(T& value)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter cacher(bytes);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    value.Transfer(transfer);
    EXPECT_TRUE(transfer.GetCachedWriter().CompleteWriting());
    return bytes;
}

// The layout of a version-1 manager: the engine assemblies under other names
// and further script assemblies in "m_CustomDlls".
struct StoredVersion1
{
    std::set<MonoScriptPPtr> scripts;
    std::vector<std::string> names;
    std::set<std::string> customDlls;
    // Answers with the manager's type name so that the type tree built from this struct describes
    // the stored data as a MonoManager.
    static const char* GetTypeString() { return "MonoManager"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes into the type tree, and that is how the reader can tell that the old
        // layout needs converting.
        transfer.SetVersion(1);
        transfer.Transfer(scripts, "m_Scripts");
        transfer.Transfer(names, "m_AssemblyNames");
        transfer.Transfer(customDlls, "m_CustomDlls");
    }
};
}  // namespace

TEST_F(MonoManagerTest, AVersion1ManagerGetsTheEngineNamesAndItsCustomAssemblies)
{
    StoredVersion1 stored;
    stored.names = {"a.dll", "b.dll", "c.dll"};
    stored.customDlls = {"c.dll", "d.dll"};
    dynamic_array<uint8_t> bytes = WriteBytes(stored);
    // The tree is built from the same struct that produced the bytes, so it describes their exact
    // layout. The reader needs it complete before Init, as it matches stored fields to current
    // ones through it.
    TypeTree tree(kMemTempAlloc);
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
    proxy.Transfer(stored, "Base");
    MemoryCacheReader cacher(bytes);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());

    // Starts with a name that must disappear, which shows that reading replaces the list and does
    // not append to it.
    MonoManager* manager = MakeMonoManager({"stale.dll"});
    manager->VirtualRedirectTransfer(reader);
    reader.GetCachedReader().End();
    // The first two stored names give way to the engine name and the empty slot, c.dll stays in
    // slot 2, and of the custom assemblies just d.dll is appended because c.dll is already there.
    EXPECT_EQ((std::vector<std::string>{"VezodEngine.dll", "", "c.dll", "d.dll"}), manager->GetAssemblyNames());
    DestroySingleObject(manager);
    // Tests that follow use the shared manager, so it is put back once the temporary one has been
    // destroyed.
    RestoreTestScriptManager();
}

TEST_F(MonoManagerTest, TheStoredFormRoundTrips)
{
    MonoManager* written = MakeMonoManager({"VezodEngine.dll", "", "Assembly-CSharp.dll"});
    // The IDs 12 and 7 need not belong to real scripts: references are stored as they are, and the
    // test counts them without resolving them.
    written->GetScriptManager().GetScripts().insert(MonoScriptPPtr(12));
    written->GetScriptManager().GetScripts().insert(MonoScriptPPtr(7));
    dynamic_array<uint8_t> bytes = WriteBytes(*written);
    MonoManager* read = MakeMonoManager({"stale.dll"});
    MemoryCacheReader cacher(bytes);
    StreamedBinaryRead<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, read->GetMemoryLabel()).InitRead(cacher, 0, bytes.size());
    read->VirtualRedirectTransfer(transfer);
    // A layout that differs between writing and reading could run past the buffer, so this is
    // checked before the reader is ended.
    EXPECT_FALSE(transfer.GetCachedReader().IsOutOfBounds());
    transfer.GetCachedReader().End();
    // The comparison includes the empty second slot; losing it would shift the script assemblies
    // to other indices.
    EXPECT_EQ(written->GetAssemblyNames(), read->GetAssemblyNames());
    EXPECT_EQ(2u, read->GetScriptManager().GetScripts().size());
    DestroySingleObject(written);
    DestroySingleObject(read);
    RestoreTestScriptManager();
}
