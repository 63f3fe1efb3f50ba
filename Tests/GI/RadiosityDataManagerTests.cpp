/*
 * Checks how a radiosity store takes system and probe-set data from files, holds it as pending,
 * moves it to loaded and lets it go. The fixture precomputes one box room with a single cluster
 * per face, and tests write that same system under different hashes, so entries differ by key
 * rather than content. A test writes files into the temporary folder, adds the pieces to the
 * store, then calls AppendPending to make them loaded. Purging compares a wanted list with the
 * loaded entries alone, which is why the pending step matters both to the tests and to the
 * clean-up.
 */
#include <gtest/gtest.h>

#include "Runtime/Files/File.h"
#include "Runtime/GI/Enlighten/GIDataWriter.h"
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"
#include "Tests/GI/GITestScenes.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
struct StoreFixture : ::testing::Test
{
    TemporaryFolder folder{"gi-store"};
    RadiosityDataManager store;
    Enlighten::PrecomputedSystem system = PrecomputeBoxRoom(TestGuid(5, 6), 1);

    // Runs before the members are destroyed, so the store is emptied while it still exists.
    ~StoreFixture() override
    {
        // The owner empties the store before it goes.
        store.PurgeSystems(SortedHashArray<Hash128>());
        store.PurgeProbeSets(SortedHashArray<Hash128>());
        // Purging with an empty list leaves pending systems in place, so they are removed here by
        // hash. The loop covers first bytes 0 to 7: a test that leaves a system pending must keep
        // its hash within that range.
        for (uint8_t b = 0; b < 8; ++b)
            store.RemoveSystemCoreData(TestHash(b));
    }

    // A failed ASSERT here returns from Write alone; the calling test carries on with its next
    // line.
    void Write(const Hash128& hash) { ASSERT_TRUE(WriteSystemFiles(folder.Path(), hash, system)); }
    // Each result is kept in its own variable because chaining the calls with && would skip the
    // later pieces once one had failed.
    bool LoadAll(const Hash128& hash)
    {
        bool a = store.AddInputWorkspace(folder.Path(), hash);
        bool b = store.AddVisibilityData(folder.Path(), hash);
        bool c = store.AddRadiosityData(folder.Path(), hash);
        bool d = store.AddAlbedoData(folder.Path(), hash);
        return a && b && c && d;
    }
    // Sorts the caller's list in place, although it is passed as const, so results compare without
    // regard to load order. The test hashes share their other bytes, which leaves the first byte
    // to decide the order.
    static std::vector<uint8_t> Firsts(const SortedHashArray<Hash128>& list)
    {
        list.sort();
        std::vector<uint8_t> out;
        for (const Hash128& h : list)
            out.push_back(h.hashData.bytes[0]);
        return out;
    }
};

TEST_F(StoreFixture, LoadedSystemsGoFromPendingToLoadedAndPurgeKeepsPending)
{
    for (uint8_t b : {1, 2, 3})
    {
        Write(TestHash(b));
        ASSERT_TRUE(LoadAll(TestHash(b)));
    }
    EXPECT_EQ(Firsts(store.GetPendingSystemHashes()), (std::vector<uint8_t>{1, 2, 3}));
    store.AppendPending();
    // The second call finds nothing pending and must not list the three systems again.
    store.AppendPending();
    EXPECT_EQ(Firsts(store.GetLoadedSystemHashes()), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(store.GetPendingSystemHashes().empty());

    // An equal wanted list removes nothing, sorted or not.
    SortedHashArray<Hash128> wanted;
    for (uint8_t b : {3, 1, 2})
        wanted.push_back(TestHash(b));
    store.PurgeSystems(wanted);
    EXPECT_EQ(store.GetSystemEntryCount(), 3u);

    // An empty wanted list drops every loaded system but not a pending one.
    Write(TestHash(4));
    ASSERT_TRUE(LoadAll(TestHash(4)));
    store.PurgeSystems(SortedHashArray<Hash128>());
    EXPECT_TRUE(store.GetLoadedSystemHashes().empty());
    EXPECT_EQ(Firsts(store.GetPendingSystemHashes()), (std::vector<uint8_t>{4}));
    EXPECT_EQ(store.GetSystemEntryCount(), 1u);
    EXPECT_NE(store.GetSystemData(TestHash(4))->radiosityCore, nullptr);
}

TEST_F(StoreFixture, AMissingChartMaskLeavesNoEntry)
{
    Write(TestHash(1));
    // Only the chart mask goes, after a full write, so the workspace still loads and creates an
    // entry. The failing radiosity add must then take that whole entry away, workspace included.
    DeleteFile(folder.Path(GetHashedDataPath<ChartMask>(TestHash(1), -1)));
    LogCapture log;
    EXPECT_TRUE(store.AddInputWorkspace(folder.Path(), TestHash(1)));
    EXPECT_FALSE(store.AddRadiosityData(folder.Path(), TestHash(1)));
    EXPECT_EQ(store.GetSystemData(TestHash(1)), nullptr);
    EXPECT_TRUE(store.GetPendingSystemHashes().empty());
    EXPECT_TRUE(store.GetLoadedSystemHashes().empty());
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_TRUE(log.Contains("Failed opening GI file: '" + GetHashedDataPath<ChartMask>(TestHash(1), -1)));
}

TEST_F(StoreFixture, TextureBuffersAreMadeOnFirstUseAndZeroed)
{
    Write(TestHash(1));
    ASSERT_TRUE(LoadAll(TestHash(1)));
    SystemCoreData* data = store.GetSystemData(TestHash(1));
    int w = 0, h = 0;
    ASSERT_TRUE(data->GetAlbedoSize(w, h));
    EXPECT_EQ(w, system.core.albedoWidth);
    // The const getter only reports what is there, while the non-const one makes the buffer.
    // Checking for null therefore has to go through this reference.
    const SystemCoreData& constData = *data;
    EXPECT_EQ(constData.GetAlbedoTextureData(), nullptr);
    uint8_t* albedo = data->GetAlbedoTextureData();
    ASSERT_NE(albedo, nullptr);
    for (int i = 0; i < w * h * 4; ++i)
        ASSERT_EQ(albedo[i], 0);
    uint8_t* emission = data->GetEmissiveTextureData();
    EXPECT_NE(emission, nullptr);
    // Making the emissive buffer must not move or replace the albedo buffer already handed out.
    EXPECT_EQ(data->GetAlbedoTextureData(), albedo);
    store.ReleaseTextureData();
    EXPECT_EQ(constData.GetAlbedoTextureData(), nullptr);
    EXPECT_EQ(constData.GetEmissiveTextureData(), nullptr);
    // A release is not final: the next non-const call makes the buffer anew.
    EXPECT_NE(data->GetEmissiveTextureData(), nullptr);

    // With no core there is no size to allocate from, so even the non-const getter gives null.
    SystemCoreData noCore;
    EXPECT_EQ(noCore.GetAlbedoTextureData(), nullptr);
}

TEST_F(StoreFixture, AddingAPieceTwiceReplacesItAndDuplicateHashesLoadOnce)
{
    Write(TestHash(1));
    ASSERT_TRUE(store.AddInputWorkspace(folder.Path(), TestHash(1)));
    Enlighten::InputWorkspace* first = store.GetSystemData(TestHash(1))->inputWorkspace;
    ASSERT_TRUE(store.AddInputWorkspace(folder.Path(), TestHash(1)));
    EXPECT_NE(store.GetSystemData(TestHash(1))->inputWorkspace, nullptr);
    (void)first;  // released by the second add; the leak checker watches it
    ASSERT_TRUE(store.AddRadiosityData(folder.Path(), TestHash(1)));
    ASSERT_TRUE(store.AddRadiosityData(folder.Path(), TestHash(1)));
    store.AppendPending();
    EXPECT_EQ(store.GetLoadedSystemHashes().size(), 1u);
    SystemCoreData copy;
    EXPECT_TRUE(store.FindSystemCoreData(TestHash(1), copy));
    // The copy carries the same core pointer as the store's entry, not a second core.
    EXPECT_EQ(copy.radiosityCore, store.GetSystemData(TestHash(1))->radiosityCore);
    EXPECT_FALSE(store.FindSystemCoreData(TestHash(7), copy));
}

TEST_F(StoreFixture, ProbeSetsLoadAndPurge)
{
    // The probe sits at the centre of the room, which spans 0 to 2 in y and -1 to 1 in x and z.
    Enlighten::RadProbeSetCore probes = Enlighten::PrecomputeProbeSet(TestGuid(9, 9), {0, 1, 0}, {&system}, {});
    ASSERT_TRUE(WriteProbeSetFile(folder.Path(), TestHash(2), probes));
    EXPECT_TRUE(store.AddProbeSetData(folder.Path(), TestHash(2)));
    LogCapture log;
    // No file was written for hash 3, so the add fails and the loaded list below holds hash 2
    // alone.
    EXPECT_FALSE(store.AddProbeSetData(folder.Path(), TestHash(3)));
    store.AppendPending();
    EXPECT_EQ(Firsts(store.GetLoadedProbeSetHashes()), (std::vector<uint8_t>{2}));
    ASSERT_NE(store.GetProbeSetData(TestHash(2)), nullptr);
    EXPECT_EQ(store.GetProbeSetData(TestHash(2))->probeSetCore->numProbes, 1);
    store.PurgeProbeSets(SortedHashArray<Hash128>());
    EXPECT_EQ(store.GetProbeSetData(TestHash(2)), nullptr);
}
}  // namespace
