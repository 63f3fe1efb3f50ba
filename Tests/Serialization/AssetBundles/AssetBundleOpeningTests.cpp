// Opening bundles from a bundle file, a web stream, bytes in memory (at once and in the
// background) and a download; what each refuses and with which message; both
// compatibility tests; closing a bundle.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Settings/BuildSettings.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/WebStreams/VezodWebStream.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleCreateRequest.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleManager.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Tests/Files/WebStreams/TestDownload.h"
#include "Tests/Serialization/AssetBundles/BundleTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const char* const kOpeningIncomplete = "The AssetBundle is incomplete and error happens when parsing the AssetBundle header.";

class AssetBundleOpeningTest : public BundleFixture
{
protected:
    static void SetUpTestSuite() { EnsureAsyncOperationTestClasses(); }

    void TearDown() override
    {
        if (m_BuildSettings != nullptr)
        {
            SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
            DestroySingleObject(m_BuildSettings);
        }
        BundleFixture::TearDown();
    }

    // Build settings whose recorded hashes the bundles are tested against.
    BuildSettings& InstallBuildSettings()
    {
        m_BuildSettings = static_cast<BuildSettings*>(ProduceTestObject(kBuildSettingsClassID, 0));
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_BuildSettings);
        return *m_BuildSettings;
    }

    static VezodWebStream* StreamOf(const Bytes& bytes)
    {
        VezodWebStream* stream = VEZOD_NEW_ALIGNED(VezodWebStream, kMemFile, 16)(nullptr, Hash128(), 0);
        stream->Retain();
        stream->FeedDownloadData(bytes.data(), uint32_t(bytes.size()), true);
        stream->WaitForThreadDecompression();
        return stream;
    }

    static std::vector<std::string> AssetNames(const AssetBundle& bundle)
    {
        std::vector<std::string> names;
        GetAllAssetNamesFromAssetBundle(bundle, names);
        return names;
    }

    BuildSettings* m_BuildSettings = nullptr;
};

Hash128 HashOf(uint32_t value)
{
    Hash128 hash;
    hash.hashData.u32[0] = value;
    return hash;
}

// A serialized file of raw objects whose types carry the given hashes and no trees.
Bytes FileWithTypes(const std::vector<std::pair<int32_t, Hash128> >& types, const Hash128& scriptID = Hash128())
{
    SerializedFileWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    int64_t local = 1;
    for (const auto& type : types)
    {
        writer.AddType(type.first, nullptr, &type.second, type.first < 0 ? scriptID : Hash128());
        std::vector<uint8_t> bytes = PMTestAssetBytes(1, 0, 0);
        writer.AddObjectBytes(local++, type.first < 0 ? 114 : type.first, type.first, bytes.data(), bytes.size());
    }
    dynamic_array<uint8_t> file(kMemTempAlloc);
    writer.Write(file);
    return Bytes(file.begin(), file.end());
}
}  // namespace

TEST_F(AssetBundleOpeningTest, ABundleFileOpensOnceWhileItIsLoaded)
{
    BundleFiles files = MakeHeroesBundle();
    std::string path = WriteBundleFile("heroes.vezod3d", files);
    AssetBundle* bundle = ExtractAssetBundle(path);
    ASSERT_NE(nullptr, bundle);
    EXPECT_STREQ("CAB-heroes", bundle->GetName());
    EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundleByName("heroes"));
    EXPECT_EQ((std::vector<std::string>{"assets/hero.asset", "assets/villain.asset"}), AssetNames(*bundle));
    ASSERT_NE(nullptr, bundle->m_ArchiveReader);
    EXPECT_EQ("CAB-heroes/", bundle->m_ArchiveReader->GetMountPrefix());
    EXPECT_TRUE(GetPersistentManager().IsStreamLoaded("archive:/CAB-heroes/CAB-heroes"));
    // The side file is no serialized file, but reachable under the bundle's folder.
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-heroes/CAB-heroes.resS"));
    EXPECT_EQ(files[1].second, ReadThroughFileSystem("archive:/CAB-heroes/CAB-heroes.resS"));

    LogCapture log;
    EXPECT_EQ(nullptr, ExtractAssetBundle(WriteBundleFile("copy.vezod3d", files)));
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_EQ("The AssetBundle '" + Path("copy.vezod3d") + "' can't be loaded because another AssetBundle with the same files are already loaded.",
              log.Errors()[0]);
    EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundleByName("heroes"));
    EXPECT_EQ(files[1].second, ReadThroughFileSystem("archive:/CAB-heroes/CAB-heroes.resS"));

    // Closed, the same file opens again.
    UnloadAssetBundle(*bundle, true);
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-heroes/CAB-heroes"));
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundleByName("heroes"));
    EXPECT_EQ(Bytes{'?'}, ReadThroughFileSystem("archive:/CAB-heroes/CAB-heroes.resS"));
    EXPECT_NE(nullptr, ExtractAssetBundle(path));
}

TEST_F(AssetBundleOpeningTest, WhatABundleFileMayNotBe)
{
    std::vector<TestBlock> blocks = {{4, Bytes(4, 'a'), 0}};
    std::vector<TestNode> nodes = {{0, 4, 0, "CAB-fs"}};
    struct Case
    {
        const char* what;
        Bytes bytes;
        std::string error;
    };
    const Case cases[] = {
        {"a compressed stream", CompressedTestStream({{"CAB-web", Bytes(10, 'w')}}),
         "This AssetBundle was not created with UncompressedAssetBundle flag, expected id 'VezodRaw', got 'VezodWeb'"},
        {"a container of another form", BuildFsContainer(blocks, nodes, false),
         "This AssetBundle was not created with UncompressedAssetBundle flag, expected id 'VezodRaw', got 'VezodFS'"},
        {"no container", Bytes(200, 'n'), "Error while reading AssetBundle header, only uncompressed AssetBundles with 'VezodRaw' signature are supported!"},
        {"a first file without the dash", RawTestStream({{"BuildPlayerLevel", Bytes(10, 'b')}}), "The vezod3d file is not a valid AssetBundle."},
        {"a first file with the family inside its name", RawTestStream({{"data-CAB-1", Bytes(10, 'd')}}), "The vezod3d file is not a valid AssetBundle."},
        {"no files", RawTestStream({}), "The vezod3d file is not a valid AssetBundle."},
    };
    for (const Case& c : cases)
    {
        std::string path = Path("refused.vezod3d");
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        LogCapture log;
        EXPECT_EQ(nullptr, ExtractAssetBundle(path)) << c.what;
        ASSERT_FALSE(log.Errors().empty()) << c.what;
        EXPECT_EQ(c.error, log.Errors().back()) << c.what;
    }

    // A serialized file that does not load leaves nothing behind.
    std::string path = WriteBundleFile("broken.vezod3d", {{"CAB-broken", Bytes(100, 'x')}, {"CAB-broken.resS", Bytes(5, 'r')}});
    LogCapture log;
    EXPECT_EQ(nullptr, ExtractAssetBundle(path));
    ASSERT_FALSE(log.Errors().empty());
    EXPECT_EQ("The AssetBundle '" + path + "' can't be loaded because it was not built with the right version or build target.",
              log.Errors().back());
    EXPECT_EQ(Bytes{'?'}, ReadThroughFileSystem("archive:/CAB-broken/CAB-broken.resS"));
}

TEST_F(AssetBundleOpeningTest, AWebStreamGivesOneBundleHoweverOftenItIsExtracted)
{
    BundleFiles files = MakeHeroesBundle();
    VezodWebStream* stream = StreamOf(CompressedTestStream(files));
    AssetBundle* bundle = ExtractAssetBundle(stream, "<unknown>", true);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(stream, bundle->m_WebStream);
    EXPECT_EQ(bundle->GetInstanceID(), stream->GetAssetBundleInstanceID());
    EXPECT_EQ(bundle, ExtractAssetBundle(stream, "<unknown>", true));
    EXPECT_EQ(2, stream->GetReferenceCount());
    // The files are read where the stream wrote them, through the bundle's paths.
    EXPECT_EQ(files[1].second, ReadThroughFileSystem("archive:/CAB-heroes/CAB-heroes.resS"));
    EXPECT_EQ(files[1].second, ReadThroughFileSystem("mem:/CAB-heroes/CAB-heroes.resS"));
    stream->Release();
    UnloadAssetBundle(*bundle, true);
    EXPECT_EQ(Bytes{'?'}, ReadThroughFileSystem("archive:/CAB-heroes/CAB-heroes.resS"));
    EXPECT_EQ(Bytes{'?'}, ReadThroughFileSystem("mem:/CAB-heroes/CAB-heroes.resS")) << "the stream went with its bundle";
}

TEST_F(AssetBundleOpeningTest, WhatAWebStreamMayNotBe)
{
    struct Case
    {
        const char* what;
        BundleFiles files;
        const char* error;
    };
    const Case cases[] = {
        // The family may stand anywhere in a streamed file's name: these pass the test
        // and fail only because their bytes are no serialized file.
        {"the family inside the name", {{"data-CAB-1", Bytes(50, 'd')}},
         "The AssetBundle '<unknown>' can't be loaded because it was not built with the right version or build target."},
        {"scenes in the second file", {{"x.bin", Bytes(5, 'x')}, {"BuildPlayer-Level9", Bytes(50, 's')}},
         "The AssetBundle '<unknown>' can't be loaded because it was not built with the right version or build target."},
        {"no family", {{"readme.txt", Bytes(50, 'r')}}, "The vezod3d file is not a valid AssetBundle."},
    };
    for (const Case& c : cases)
    {
        VezodWebStream* stream = StreamOf(RawTestStream(c.files));
        LogCapture log;
        EXPECT_EQ(nullptr, ExtractAssetBundle(stream, "<unknown>", true)) << c.what;
        ASSERT_FALSE(log.Errors().empty()) << c.what;
        EXPECT_EQ(c.error, log.Errors().back()) << c.what;
        stream->Release();
    }
    // No stream, or a stream without a file stream: no bundle and no message.
    LogCapture log;
    EXPECT_EQ(nullptr, ExtractAssetBundle(static_cast<VezodWebStream*>(nullptr), "x", true));
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(AssetBundleOpeningTest, BytesInMemoryAtOnce)
{
    BundleFiles files = MakeHeroesBundle();
    for (bool compressed : {false, true})
    {
        Bytes bytes = compressed ? CompressedTestStream(files) : RawTestStream(files);
        AssetBundle* bundle = ExtractAssetBundle(bytes.data(), bytes.size(), true);
        ASSERT_NE(nullptr, bundle) << compressed;
        EXPECT_EQ(1, bundle->m_WebStream->GetReferenceCount()) << "the bundle holds the only reference";
        EXPECT_EQ(2u, AssetNames(*bundle).size());
        UnloadAssetBundle(*bundle, true);
    }
    LogCapture log;
    const uint8_t three[] = {'V', 'e', 'z'};
    EXPECT_EQ(nullptr, ExtractAssetBundle(three, 3, true));
    EXPECT_EQ(nullptr, ExtractAssetBundle(nullptr, 10, true));
    EXPECT_EQ(nullptr, ExtractAssetBundle(three, 0, true));
    EXPECT_EQ(std::vector<std::string>{kOpeningIncomplete}, log.Errors());
}

TEST_F(AssetBundleOpeningTest, BytesInMemoryInTheBackground)
{
    {
        LogCapture log;
        const uint8_t three[] = {'V', 'e', 'z'};
        AssetBundleCreateRequest* request = new AssetBundleCreateRequest(three, 3);
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(1.0f, request->GetProgress());
        EXPECT_EQ(nullptr, request->GetAssetBundle());
        EXPECT_EQ(std::vector<std::string>{kOpeningIncomplete}, log.Errors());
        request->Release();
    }
    Bytes bytes = CompressedTestStream(MakeHeroesBundle());
    AssetBundleCreateRequest* request = new AssetBundleCreateRequest(bytes.data(), bytes.size());
    EXPECT_EQ(0, request->GetAssetBundleInstanceID());
    ASSERT_GE(PumpFrames([&] { return request->IsDone(); }), 0);
    AssetBundle* bundle = request->GetAssetBundle();
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(1.0f, request->GetProgress());
    EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundleByName("heroes"));
    request->Release();
    EXPECT_EQ(1, bundle->m_WebStream->GetReferenceCount());
}

TEST_F(AssetBundleOpeningTest, AFinishedDownload)
{
    TestDownload::Install();
    Bytes bytes = CompressedTestStream(MakeHeroesBundle());
    TestDownload::Serve("http://bundles.test/heroes.vezod3d", bytes);
    WWW* download = WWW::Create("http://bundles.test/heroes.vezod3d", nullptr, 0, WWW::HeaderMap(), false, false, Hash128(), 0);
    ASSERT_NE(nullptr, download);
    AssetBundle* bundle = ExtractAssetBundle(*download);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(download->GetVezodWebStream(), bundle->m_WebStream);
    download->Release();
    TestDownload::Uninstall();
    TestDownload::ClearServed();
}

TEST_F(AssetBundleOpeningTest, FilesWithTypeTreesPassWhateverTheBuildRecorded)
{
    BuildSettings& settings = InstallBuildSettings();
    settings.m_RuntimeClassHashes[kPMTestAssetClassID] = HashOf(1);
    settings.m_RuntimeClassHashes[kAssetBundleClassID] = HashOf(2);
    SerializedFileWriterOptions withTrees;
    withTrees.typeTrees = true;
    Bytes bytes = RawTestStream(MakeHeroesBundle("CAB-heroes", {}, withTrees));
    EXPECT_NE(nullptr, ExtractAssetBundle(bytes.data(), bytes.size(), true));
}

TEST_F(AssetBundleOpeningTest, TypeHashesOfFilesWithoutTrees)
{
    BuildSettings& settings = InstallBuildSettings();
    Hash128 script;
    script.hashData.u32[3] = 99;
    settings.m_RuntimeClassHashes[kPMTestAssetClassID] = HashOf(5);
    settings.m_ScriptHashes[script] = HashOf(6);
    struct Case
    {
        const char* what;
        Bytes file;
        const char* error;
    };
    const Case cases[] = {
        {"a class of another layout", FileWithTypes({{kPMTestAssetClassID, HashOf(4)}}),
         "The AssetBundle '<unknown>' could not be loaded because it contains run-time classes of incompatible version. Rebuild the "
         "AssetBundle to fix this error."},
        {"a script of another layout", FileWithTypes({{kPMTestAssetClassID, HashOf(5)}, {-1, HashOf(7)}}, script),
         "The AssetBundle '<unknown>' could not be loaded because it references scripts that are not compatible with the currently "
         "loaded ones. Rebuild the AssetBundle to fix this error."},
        {"a class the build does not list", FileWithTypes({{kTestTextureClassID, HashOf(8)}}),
         "The AssetBundle '<unknown>' could not be loaded because it contains run-time classes of incompatible version. Rebuild the "
         "AssetBundle to fix this error."},
    };
    for (const Case& c : cases)
    {
        Bytes bytes = RawTestStream({{"CAB-typed", c.file}});
        LogCapture log;
        EXPECT_EQ(nullptr, ExtractAssetBundle(bytes.data(), bytes.size(), true)) << c.what;
        ASSERT_EQ(1u, log.Errors().size()) << c.what;
        EXPECT_EQ(c.error, log.Errors()[0]) << c.what;
        EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-typed/CAB-typed")) << c.what;
    }
    // The same hashes pass.
    Bytes matching = RawTestStream({{"CAB-typed", FileWithTypes({{kPMTestAssetClassID, HashOf(5)}, {-1, HashOf(6)}}, script)}});
    LogCapture log;
    EXPECT_EQ(nullptr, ExtractAssetBundle(matching.data(), matching.size(), true));
    ASSERT_EQ(1u, log.Errors().size()) << "it only lacks its bundle object";
    EXPECT_NE(std::string::npos, log.Errors()[0].find("is not compatible with this newer version of the Vezod runtime"));
}

TEST_F(AssetBundleOpeningTest, AFileWithoutABundleObject)
{
    Bytes bytes = RawTestStream({{"CAB-plain", FileWithTypes({{kPMTestAssetClassID, Hash128()}})}});
    {
        LogCapture log;
        EXPECT_EQ(nullptr, ExtractAssetBundle(bytes.data(), bytes.size(), true));
        ASSERT_EQ(1u, log.Errors().size());
        EXPECT_EQ("The AssetBundle '<unknown>' could not be loaded because it is not compatible with this newer version of the Vezod "
                  "runtime. Rebuild the AssetBundle to fix this error.",
                  log.Errors()[0]);
        EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-plain/CAB-plain"));
    }
    // Without the checks, an empty bundle is made and registered.
    AssetBundle* bundle = ExtractAssetBundle(bytes.data(), bytes.size(), false);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(0u, bundle->m_RuntimeCompatibility);
    EXPECT_TRUE(bundle->m_Container.empty());
    EXPECT_TRUE(GetPersistentManager().IsStreamLoaded("archive:/CAB-plain/CAB-plain"));
}

TEST_F(AssetBundleOpeningTest, ABundleObjectWithRunsOutsideItsTableIsRefused)
{
    BundleFiles corrupt = MakeHeroesBundle("CAB-runs");
    // The main asset's run as stored: index 5 (after the entries' runs) and size 3. It
    // is moved past the table's end.
    Bytes& file = corrupt[0].second;
    const uint8_t pattern[] = {5, 0, 0, 0, 3, 0, 0, 0};
    auto at = std::search(file.begin(), file.end(), pattern, pattern + 8);
    ASSERT_NE(file.end(), at);
    *at = 100;
    LogCapture log;
    EXPECT_EQ(nullptr, ExtractAssetBundle(WriteBundleFile("runs.vezod3d", corrupt)));
    ASSERT_FALSE(log.Errors().empty());
    EXPECT_NE(std::string::npos, log.Errors()[0].find("a preload entry lies outside its preload table"));
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-runs/CAB-runs"));
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundleByName("runs"));
}

TEST_F(AssetBundleOpeningTest, ClosingABundleWithOrWithoutItsObjects)
{
    for (bool all : {true, false})
    {
        Bytes bytes = RawTestStream(MakeHeroesBundle());
        AssetBundle* bundle = ExtractAssetBundle(bytes.data(), bytes.size(), true);
        ASSERT_NE(nullptr, bundle);
        const int heroID = BundleID("CAB-heroes", 2);
        Object* hero = InstanceIDToObject(heroID);
        ASSERT_NE(nullptr, hero);
        const int bundleID = bundle->GetInstanceID();
        UnloadAssetBundle(*bundle, all);
        EXPECT_EQ(nullptr, Object::IDToPointer(bundleID));
        EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-heroes/CAB-heroes"));
        EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundleByName("heroes"));
        if (all)
            EXPECT_EQ(nullptr, Object::IDToPointer(heroID));
        else
        {
            // Kept alive, detached from the file it came from.
            EXPECT_EQ(hero, Object::IDToPointer(heroID));
            EXPECT_EQ(7, static_cast<PMTestAsset*>(hero)->m_Value);
            DestroySingleObject(hero);
        }
    }
    AssetBundle* empty = static_cast<AssetBundle*>(ProduceTestObject(kAssetBundleClassID, 0));
    LogCapture log;
    UnloadAssetBundle(*empty, true);
    EXPECT_EQ(std::vector<std::string>{"Resource file has already been unloaded."}, log.Errors());
}
