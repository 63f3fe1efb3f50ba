// The asset-bundle bindings over a real bundle written by the data-folder
// builder's writers: two text assets under one name, one more under another name
// (the main asset), opened from a file inside and outside the folders a script
// may read, and from bytes; assets loaded by name and managed type, all at once,
// in the background, and the bundle unloaded with and without its objects.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Bindings/Generated/ExportAssetBundleBindings.h"
#include "Runtime/Bindings/Generated/ExportAssetBundleManifestBindings.h"
#include "Runtime/Bindings/Generated/ExportVezodEngineAsyncOperationBindings.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Mono/Assets/TextAsset.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleCreateRequest.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleManifest.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleServices.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataFolderBuilder/BundleWriter.h"
#include "Tools/DataFolderBuilder/WebStreamWriter.h"

namespace AssetBundleBindingsTest
{
const char* const kCab = "CAB-library";
const char* const kBundlePath = "archive:/CAB-library/CAB-library";
const char* const kEmptyCab = "CAB-nothing";
const char* const kEmptyBundlePath = "archive:/CAB-nothing/CAB-nothing";

enum : int64_t
{
    kBundleLocal = 1,
    kPoemFirst = 2,
    kPoemSecond = 3,
    kReadme = 4,
};

std::string s_Folder;
std::vector<uint8_t> s_Stream;
std::vector<uint8_t> s_EmptyStream;

ICallString Text(const char* text)
{
    return ICallString(mono_string_new(mono_domain_get(), text));
}

MonoArray* Bytes(const std::vector<uint8_t>& bytes)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), bytes.size());
    if (!bytes.empty())
        memcpy(mono_array_addr_with_size(array, 1, 0), bytes.data(), bytes.size());
    return array;
}

MonoObject* TypeOf(const char* name)
{
    return TypeObjectOf(EngineClass(name));
}

ReadOnlyScriptingObjectOfType<AssetBundle> Holder(MonoObject* wrapper)
{
    return ReadOnlyScriptingObjectOfType<AssetBundle>{wrapper};
}

int IDOf(int64_t local)
{
    return GetPersistentManager().GetInstanceIDFromPathAndFileID(kBundlePath, local);
}

std::string TextOf(MonoObject* wrapper)
{
    TextAsset* asset = static_cast<TextAsset*>(Bindings::CachedPtrOf(wrapper));
    return asset != nullptr ? asset->GetScript() : "<none>";
}

std::vector<uint8_t> ReadWhole(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* file = fopen(path.c_str(), "rb"))
    {
        uint8_t buffer[4096];
        for (size_t count; (count = fread(buffer, 1, sizeof(buffer), file)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + count);
        fclose(file);
    }
    return bytes;
}

void WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file) << path;
    ASSERT_EQ(bytes.size(), fwrite(bytes.data(), 1, bytes.size(), file));
    fclose(file);
}

TextAsset* MakeText(int instanceID, const char* name, const char* text)
{
    TextAsset* asset = static_cast<TextAsset*>(Object::Produce(kTextAssetClassID, instanceID, kMemBaseObject, kCreateObjectDefault));
    asset->SetName(name);
    asset->SetScript(text);
    return asset;
}

// "assets/poem.txt" holds two text assets, "assets/readme.txt" one, the main asset.
std::vector<uint8_t> WriteLibraryStream(const std::string& scratch)
{
    const std::vector<int64_t> locals = {kBundleLocal, kPoemFirst, kPoemSecond, kReadme};
    bool written = WriteFileWithFileReferences(kBundlePath, scratch, locals, [&](const std::vector<int>& ids) {
        AssetBundle* bundle = static_cast<AssetBundle*>(Object::Produce(kAssetBundleClassID, ids[0], kMemBaseObject, kCreateObjectDefault));
        std::vector<Object*> objects = {bundle, MakeText(ids[1], "poem", "roses"), MakeText(ids[2], "poem-2", "violets"),
                                        MakeText(ids[3], "readme", "read me")};
        BundleContents contents;
        contents.name = kCab;
        contents.bundleName = "library";
        contents.entries = {{"assets/poem.txt", ids[1], {ids[1]}}, {"assets/poem.txt", ids[2], {ids[2]}}, {"assets/readme.txt", ids[3], {ids[3]}}};
        contents.mainAsset = {"", ids[3], {ids[3]}};
        FillAssetBundle(*bundle, contents);
        return objects;
    });
    EXPECT_TRUE(written);
    std::vector<WebStreamFile> files(1);
    files[0].name = kCab;
    files[0].bytes = ReadWhole(scratch);
    remove(scratch.c_str());
    WebStreamWriterOptions raw;
    raw.compressed = false;
    std::vector<uint8_t> stream;
    EXPECT_TRUE(BuildWebStream(files, raw, stream));
    return stream;
}

std::vector<uint8_t> WriteEmptyStream(const std::string& scratch)
{
    bool written = WriteFileWithFileReferences(kEmptyBundlePath, scratch, {kBundleLocal}, [&](const std::vector<int>& ids) {
        AssetBundle* bundle = static_cast<AssetBundle*>(Object::Produce(kAssetBundleClassID, ids[0], kMemBaseObject, kCreateObjectDefault));
        BundleContents contents;
        contents.name = kEmptyCab;
        contents.bundleName = "nothing";
        FillAssetBundle(*bundle, contents);
        return std::vector<Object*>{bundle};
    });
    EXPECT_TRUE(written);
    std::vector<WebStreamFile> files(1);
    files[0].name = kEmptyCab;
    files[0].bytes = ReadWhole(scratch);
    remove(scratch.c_str());
    WebStreamWriterOptions raw;
    raw.compressed = false;
    std::vector<uint8_t> stream;
    EXPECT_TRUE(BuildWebStream(files, raw, stream));
    return stream;
}

// Loading needs the asynchronous reader and the persistent manager beside the
// binding runtime; both are started once per process.
void StartOnce()
{
    StartBindingsPersistence();
    if (!s_Folder.empty())
        return;
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vezod-bundle-bindings-XXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    ASSERT_NE(nullptr, mkdtemp(folder.data()));
    s_Folder = folder.data();
    s_Stream = WriteLibraryStream(AppendPathName(s_Folder, "library.written"));
    s_EmptyStream = WriteEmptyStream(AppendPathName(s_Folder, "nothing.written"));
    ASSERT_FALSE(s_Stream.empty());
    ASSERT_FALSE(s_EmptyStream.empty());
}
}  // namespace AssetBundleBindingsTest

using namespace AssetBundleBindingsTest;

class AssetBundleBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartOnce(); }

    // The application lies in a folder of its own, so its data path
    // ("<application>/Contents") is a folder the test controls.
    void SetUp() override
    {
        ASSERT_FALSE(s_Folder.empty());
        m_SavedApplicationPath = GetApplicationPath();
        m_Application = AppendPathName(s_Folder, "App");
        m_Outside = AppendPathName(s_Folder, "Elsewhere");
        mkdir(m_Application.c_str(), 0755);
        mkdir(GetDataPath().c_str(), 0755);
        mkdir(m_Outside.c_str(), 0755);
        SetApplicationPath(m_Application);
        ASSERT_EQ(GetDataPath(), GetAppDataPath());
    }

    void TearDown() override
    {
        GetPersistentManager().IntegrateAllThreadedObjects();
        for (int instanceID : m_Opened)
        {
            if (AssetBundle* bundle = dynamic_cast<AssetBundle*>(Object::IDToPointer(instanceID)))
                UnloadAssetBundle(*bundle, true);
        }
        m_Opened.clear();
        SetApplicationPath(m_SavedApplicationPath);
        for (const std::string& file : m_Files)
            remove(file.c_str());
        rmdir(GetDataPathIn(m_Application).c_str());
        rmdir(m_Application.c_str());
        rmdir(m_Outside.c_str());
    }

    static std::string GetDataPathIn(const std::string& application) { return AppendPathName(application, "Contents"); }
    std::string GetDataPath() const { return GetDataPathIn(m_Application); }

    std::string Place(const std::string& folder, const char* name, const std::vector<uint8_t>& bytes)
    {
        std::string path = AppendPathName(folder, name);
        WriteWhole(path, bytes);
        m_Files.push_back(path);
        return path;
    }

    MonoObject* Opened(MonoObject* wrapper)
    {
        // The instance ID, not the wrapper: a moving collector does not update
        // managed references kept in native memory.
        if (Object* bundle = Bindings::CachedPtrOf(wrapper))
            m_Opened.push_back(bundle->GetInstanceID());
        return wrapper;
    }

    MonoObject* OpenLibrary() { return Opened(AssetBundle_CUSTOM_CreateFromMemoryImmediate(Bytes(s_Stream))); }

    std::string m_SavedApplicationPath;
    std::string m_Application;
    std::string m_Outside;
    std::vector<std::string> m_Files;
    std::vector<int> m_Opened;
};

// A script may open bundles below the data folder; a path elsewhere, one that
// climbs out with "..", and a link inside that points outside are refused with
// a logged error before anything is read; a path that does not exist says so.
TEST_F(AssetBundleBindings, CreateFromFileOpensOnlyInsideTheAllowedFolders)
{
    std::string inside = Place(GetDataPath(), "library.bundle", s_Stream);
    MonoObject* bundle = Opened(AssetBundle_CUSTOM_CreateFromFile(Text(inside.c_str())));
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ("read me", TextOf(AssetBundle_Get_Custom_PropMainAsset(Holder(bundle))));
    UnloadAssetBundle(*static_cast<AssetBundle*>(Bindings::CachedPtrOf(bundle)), true);

    std::string outside = Place(m_Outside, "library.bundle", s_Stream);
    std::string link = AppendPathName(GetDataPath(), "link.bundle");
    ASSERT_EQ(0, symlink(outside.c_str(), link.c_str()));
    m_Files.push_back(link);
    const std::string refused[] = {outside, GetDataPath() + "/../../Elsewhere/library.bundle", link};
    for (const std::string& path : refused)
    {
        LogCapture capture;
        EXPECT_EQ(nullptr, Opened(AssetBundle_CUSTOM_CreateFromFile(Text(path.c_str())))) << path;
        EXPECT_NE(std::string::npos, capture.Console().find("is not inside the data folder")) << path << "\n" << capture.Console();
    }
    {
        LogCapture capture;
        EXPECT_EQ(nullptr, AssetBundle_CUSTOM_CreateFromFile(Text((GetDataPath() + "/missing.bundle").c_str())));
        EXPECT_NE(std::string::npos, capture.Console().find("does not exist")) << capture.Console();
    }
    EXPECT_EQ(nullptr, AssetBundle_CUSTOM_CreateFromFile(ICallString(nullptr)));
}

TEST_F(AssetBundleBindings, NullBytesGiveNullAndTheEmptyBundleListsNothing)
{
    EXPECT_EQ(nullptr, AssetBundle_CUSTOM_CreateFromMemory(nullptr));
    EXPECT_EQ(nullptr, AssetBundle_CUSTOM_CreateFromMemoryImmediate(nullptr));

    MonoObject* empty = Opened(AssetBundle_CUSTOM_CreateFromMemoryImmediate(Bytes(s_EmptyStream)));
    ASSERT_NE(nullptr, empty);
    MonoArray* names = AssetBundle_CUSTOM_GetAllAssetNames(Holder(empty));
    ASSERT_NE(nullptr, names);
    EXPECT_EQ(0u, mono_array_length(names));
    EXPECT_EQ(nullptr, AssetBundle_Get_Custom_PropMainAsset(Holder(empty)));
    EXPECT_EQ(nullptr, AssetBundle_CUSTOM_LoadAsset_Internal(Holder(empty), Text("assets/poem.txt"), TypeOf("Object")));
}

// By name and type: the first asset of the name whose class matches; another
// class finds nothing. Names are compared with A to Z lowered only.
TEST_F(AssetBundleBindings, LoadAssetByNameAndTypeAndContains)
{
    MonoObject* bundle = OpenLibrary();
    ASSERT_NE(nullptr, bundle);
    const struct
    {
        const char* name;
        const char* type;
        const char* expected;
    } cases[] = {
        {"assets/poem.txt", "TextAsset", "roses"},
        {"assets/poem.txt", "Object", "roses"},
        {"poem", "TextAsset", "roses"},
        {"assets/readme.txt", "TextAsset", "read me"},
        {"assets/poem.txt", "Texture", "<none>"},
        {"assets/missing.txt", "TextAsset", "<none>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, TextOf(AssetBundle_CUSTOM_LoadAsset_Internal(Holder(bundle), Text(c.name), TypeOf(c.type)))) << c.name << " " << c.type;

    EXPECT_EQ(1, AssetBundle_CUSTOM_Contains(Holder(bundle), Text("Assets/POEM.txt")));
    EXPECT_EQ(1, AssetBundle_CUSTOM_Contains(Holder(bundle), Text("assets/poem.txt")));
    EXPECT_EQ(0, AssetBundle_CUSTOM_Contains(Holder(bundle), Text("assets/po\xC3\x89m.txt")));
    EXPECT_EQ(0, AssetBundle_CUSTOM_Contains(Holder(bundle), Text("assets/other.txt")));

    MonoArray* names = AssetBundle_CUSTOM_GetAllAssetNames(Holder(bundle));
    ASSERT_EQ(2u, mono_array_length(names));
    EXPECT_EQ("assets/poem.txt", ICallString(mono_array_get(names, MonoString*, 0)).AsUTF8());
    EXPECT_EQ("assets/readme.txt", ICallString(mono_array_get(names, MonoString*, 1)).AsUTF8());
    EXPECT_EQ(0u, mono_array_length(AssetBundle_CUSTOM_GetAllScenePaths(Holder(bundle))));

    // The old calls answer null whatever they are given.
    EXPECT_EQ(nullptr, AssetBundle_CUSTOM_Load(bundle, Text("assets/poem.txt"), TypeOf("Object")));
    EXPECT_EQ(nullptr, AssetBundle_CUSTOM_LoadAsync(nullptr, Text("assets/poem.txt"), TypeOf("Object")));
    EXPECT_EQ(nullptr, AssetBundle_CUSTOM_LoadAll(bundle, TypeOf("Object")));
}

// With sub-assets: every asset of the name, or of the whole bundle for "", in
// container order.
TEST_F(AssetBundleBindings, LoadAllAssetsOfANameOrOfTheBundle)
{
    MonoObject* bundle = OpenLibrary();
    ASSERT_NE(nullptr, bundle);
    auto texts = [&](const char* name, const char* type) {
        MonoArray* array = AssetBundle_CUSTOM_LoadAssetWithSubAssets_Internal(Holder(bundle), Text(name), TypeOf(type));
        std::string joined;
        for (uintptr_t i = 0; array != nullptr && i < mono_array_length(array); ++i)
            joined += (i != 0 ? "|" : "") + TextOf(mono_array_get(array, MonoObject*, i));
        return joined;
    };
    EXPECT_EQ("roses|violets", texts("assets/poem.txt", "TextAsset"));
    EXPECT_EQ("roses|violets|read me", texts("", "Object"));
    EXPECT_EQ("", texts("", "Texture"));
}

// The background load: the request carries the operation, the bundle, the very
// name string and the type; it finishes through the preload manager.
TEST_F(AssetBundleBindings, LoadAssetAsyncFillsTheRequestAndFinishes)
{
    MonoObject* bundle = OpenLibrary();
    ASSERT_NE(nullptr, bundle);
    ICallString name = Text("assets/poem.txt");
    MonoObject* type = TypeOf("TextAsset");
    MonoObject* request = AssetBundle_CUSTOM_LoadAssetAsync_Internal(Holder(bundle), name, type);
    ASSERT_NE(nullptr, request);
    MonoClass* klass = mono_object_get_class(request);
    EXPECT_STREQ("AssetBundleRequest", mono_class_get_name(klass));
    auto field = [&](const char* fieldName) {
        MonoObject* value = nullptr;
        mono_field_get_value(request, mono_class_get_field_from_name(klass, fieldName), &value);
        return value;
    };
    EXPECT_EQ(bundle, field("m_AssetBundle"));
    EXPECT_EQ(reinterpret_cast<MonoObject*>(name.GetScriptingString()), field("m_Path"));
    EXPECT_EQ(type, field("m_Type"));
    ScriptingObjectWithIntPtrField<AsyncOperation> operation{request};
    ASSERT_NE(nullptr, operation.GetPtr());
    float progress = AsyncOperation_Get_Custom_PropProgress(operation);
    EXPECT_GE(progress, 0.0f);
    EXPECT_LE(progress, 1.0f);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_EQ(1, AsyncOperation_Get_Custom_PropIsDone(operation));
    EXPECT_EQ(1.0f, AsyncOperation_Get_Custom_PropProgress(operation));
    AsyncOperation_CUSTOM_InternalDestroy(operation);

    MonoObject* withSubAssets = AssetBundle_CUSTOM_LoadAssetWithSubAssetsAsync_Internal(Holder(bundle), name, type);
    ASSERT_NE(nullptr, withSubAssets);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    AsyncOperation_CUSTOM_InternalDestroy(ScriptingObjectWithIntPtrField<AsyncOperation>{withSubAssets});
}

// The request made from bytes has no bundle until it integrates; a request
// without a native one answers null and ignores the compatibility switch.
TEST_F(AssetBundleBindings, CreateFromMemoryGivesTheBundleOnceTheRequestIntegrates)
{
    MonoObject* request = AssetBundle_CUSTOM_CreateFromMemory(Bytes(s_Stream));
    ASSERT_NE(nullptr, request);
    EXPECT_STREQ("AssetBundleCreateRequest", mono_class_get_name(mono_object_get_class(request)));
    ScriptingObjectWithIntPtrField<AssetBundleCreateRequest> holder{request};
    AssetBundleCreateRequest_CUSTOM_DisableCompatibilityChecks(holder);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    MonoObject* bundle = Opened(AssetBundleCreateRequest_Get_Custom_PropAssetBundle(holder));
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ("read me", TextOf(AssetBundle_Get_Custom_PropMainAsset(Holder(bundle))));
    AsyncOperation_CUSTOM_InternalDestroy(ScriptingObjectWithIntPtrField<AsyncOperation>{request});

    MonoObject* bare = mono_object_new(mono_domain_get(), EngineClass("AssetBundleCreateRequest"));
    ScriptingObjectWithIntPtrField<AssetBundleCreateRequest> bareHolder{bare};
    AssetBundleCreateRequest_CUSTOM_DisableCompatibilityChecks(bareHolder);
    EXPECT_EQ(nullptr, AssetBundleCreateRequest_Get_Custom_PropAssetBundle(bareHolder));
}

// Unload(false) leaves the loaded assets alive, Unload(true) destroys them; the
// bundle goes either way.
TEST_F(AssetBundleBindings, UnloadWithAndWithoutTheLoadedObjects)
{
    for (bool unloadAll : {false, true})
    {
        MonoObject* bundle = OpenLibrary();
        ASSERT_NE(nullptr, bundle);
        MonoObject* poem = AssetBundle_CUSTOM_LoadAsset_Internal(Holder(bundle), Text("assets/poem.txt"), TypeOf("TextAsset"));
        ASSERT_EQ("roses", TextOf(poem));
        int poemID = IDOf(kPoemFirst);
        AssetBundle_CUSTOM_Unload(Holder(bundle), unloadAll ? 2 : 0);
        EXPECT_EQ(nullptr, Bindings::CachedPtrOf(bundle));
        Object* left = Object::IDToPointer(poemID);
        EXPECT_EQ(unloadAll, left == nullptr) << unloadAll;
        if (left != nullptr)
            DestroySingleObject(left);
    }
}

// The same calls as a script makes them, through the registered internal calls;
// a member of the unloaded bundle raises the empty null-reference exception.
TEST_F(AssetBundleBindings, ScriptsOpenQueryLoadAndUnloadABundle)
{
    EXPECT_EQ("assets/poem.txt,assets/readme.txt|True|roses|3|read me|True|NullReferenceException:",
              CallProbe("BundleFromBytes", reinterpret_cast<MonoObject*>(Bytes(s_Stream))));
}

// The manifest's lists come back as string arrays (empty, never null); a bundle
// name the manifest lacks gives the all-zero hash.
TEST_F(AssetBundleBindings, ManifestListsAndHashes)
{
    AssetBundleManifest* manifest = static_cast<AssetBundleManifest*>(Object::Produce(kAssetBundleManifestClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Hash128 hash;
    hash.hashData.u32[0] = 0x1234;
    manifest->GetAssetBundleNames() = {{0, ConstantString("base")}, {1, ConstantString("level.hd")}, {2, ConstantString("shared")}};
    manifest->GetAssetBundlesWithVariant() = {1};
    AssetBundleManifest::AssetBundleInfo level;
    level.AssetBundleHash = hash;
    level.AssetBundleDependencies = {2};
    AssetBundleManifest::AssetBundleInfo shared;
    shared.AssetBundleDependencies = {0};
    manifest->GetAssetBundleInfos() = {{0, AssetBundleManifest::AssetBundleInfo()}, {1, level}, {2, shared}};
    manifest->SortTables();
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(manifest);
    ASSERT_NE(nullptr, wrapper);
    ReadOnlyScriptingObjectOfType<AssetBundleManifest> holder{wrapper};
    auto joined = [](MonoArray* array) {
        if (array == nullptr)
            return std::string("null");
        std::string text;
        for (uintptr_t i = 0; i < mono_array_length(array); ++i)
            text += (i != 0 ? "," : "") + ICallString(mono_array_get(array, MonoString*, i)).AsUTF8();
        return text;
    };
    EXPECT_EQ("base,level.hd,shared", joined(AssetBundleManifest_CUSTOM_GetAllAssetBundles(holder)));
    EXPECT_EQ("level.hd", joined(AssetBundleManifest_CUSTOM_GetAllAssetBundlesWithVariant(holder)));
    EXPECT_EQ("shared", joined(AssetBundleManifest_CUSTOM_GetDirectDependencies(holder, Text("level.hd"))));
    EXPECT_EQ("base,shared", joined(AssetBundleManifest_CUSTOM_GetAllDependencies(holder, Text("level.hd"))));
    EXPECT_EQ("", joined(AssetBundleManifest_CUSTOM_GetDirectDependencies(holder, Text("base"))));
    Hash128 answered;
    AssetBundleManifest_CUSTOM_GetAssetBundleHash(holder, Text("level.hd"), answered);
    EXPECT_EQ(0x1234u, answered.hashData.u32[0]);
    {
        LogCapture capture;
        answered.hashData.u32[0] = 7;
        AssetBundleManifest_CUSTOM_GetAssetBundleHash(holder, Text("unknown"), answered);
        EXPECT_EQ(0u, answered.hashData.u32[0] | answered.hashData.u32[1] | answered.hashData.u32[2] | answered.hashData.u32[3]);
        EXPECT_FALSE(capture.Console().empty());
    }
    DestroySingleObject(manifest);
}

// The public typed loads as scripts call them: by name, with the objects
// stored beside an asset, the whole bundle, and in the background (finished by
// the engine between the two script calls); a null name or type is refused
// before the engine sees it.
TEST_F(AssetBundleBindings, ScriptsUseTheTypedLoads)
{
    EXPECT_EQ("roses|read me|True|TextAsset: roses violets|Object: roses violets|TextAsset: roses violets read me|Object:|name,type,type",
              CallProbe("BundleTypedLoads", reinterpret_cast<MonoObject*>(Bytes(s_Stream))));
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_EQ("True,True|read me|Object: roses violets read me", CallProbe("BundleTypedLoadsFinish"));
}

// A bundle of scenes written by the data-folder builder and packed by the
// archive command at build time: its scene paths, in container order, and no
// assets to load by name.
TEST_F(AssetBundleBindings, ASceneBundleListsItsScenePaths)
{
    std::vector<uint8_t> levels = ReadWhole(std::string(VEZOD_BINDINGS_TEST_DATA) + "/levels.bundle");
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ("Assets/Scenes/Cave.vezod,Assets/Scenes/Forest.vezod|0", CallProbe("BundleScenes", reinterpret_cast<MonoObject*>(Bytes(levels))));
}
