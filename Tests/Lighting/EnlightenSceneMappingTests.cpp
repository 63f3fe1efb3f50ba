// The realtime-GI scene mapping: lookups, appending a scene's mapping and
// erasing it again, terrain chunks, the static-batch scale/offset, and its
// stored form (including indices in a file that point outside the tables).
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Distinct values give distinct hashes because the value fills the first word and the other words
// are the same each time.
Hash128 MappingHash(int value)
{
    Hash128 hash;
    hash.hashData.u32[0] = static_cast<uint32_t>(value);
    return hash;
}

// One system: its renderers (instance IDs), its atlas and hashes from a seed.
struct SystemSpec
{
    std::vector<int> renderers;
    // Index into the atlases that MakeMapping creates. It is used there without a range check, so
    // it must be below atlasCount.
    int atlas;
    // The input hash is made from the seed and the radiosity hash from seed + 1000. With small
    // seeds the two kinds never coincide, so a lookup that searched the wrong kind would find
    // nothing.
    int seed;
};

// Systems in order with consecutive renderers; atlases counted from the specs
// (each atlas starts at the first system that names it).
EnlightenSceneMapping MakeMapping(const std::vector<SystemSpec>& systems, int atlasCount)
{
    EnlightenSceneMapping mapping;
    for (int a = 0; a < atlasCount; ++a)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 64;
        atlas.atlasHash = MappingHash(900 + a);
        // -1 marks an atlas that no system has named yet. The system loop below replaces it once,
        // with the first system that does.
        atlas.firstSystemId = -1;
        mapping.GetSystemAtlases().push_back(atlas);
    }
    for (size_t s = 0; s < systems.size(); ++s)
    {
        EnlightenSystemInformation system;
        // Taken before this system's renderers are added, so it is the index of the first of them.
        // For the main mapping the starts are 0, 3 and 5.
        system.rendererIndex = static_cast<unsigned int>(mapping.GetRenderers().size());
        system.rendererSize = static_cast<unsigned int>(systems[s].renderers.size());
        system.atlasIndex = systems[s].atlas;
        system.inputSystemHash = MappingHash(systems[s].seed);
        system.radiositySystemHash = MappingHash(systems[s].seed + 1000);
        mapping.GetSystems().push_back(system);
        if (mapping.GetSystemAtlases()[systems[s].atlas].firstSystemId < 0)
            mapping.GetSystemAtlases()[systems[s].atlas].firstSystemId = static_cast<int>(s);
        for (int id : systems[s].renderers)
        {
            EnlightenRendererInformation renderer;
            renderer.renderer.SetInstanceID(id);
            renderer.systemId = static_cast<int>(s);
            // Derived from the instance ID, so a test can work out the expected hash: renderer 18
            // has MappingHash(126).
            renderer.instanceHash = MappingHash(id * 7);
            renderer.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.5f, 0.25f, 0.0f);
            mapping.GetRenderers().push_back(renderer);
        }
    }
    // Done last, when the renderer array is complete, because the table leads from an instance ID
    // to an index in that array.
    mapping.BuildRemapTables();
    return mapping;
}

// 3 systems, 7 renderers, 2 atlases.
EnlightenSceneMapping MainMapping()
{
    // Systems 0, 1 and 2 hold renderer indices 0-2, 3-4 and 5-6. Atlas 0 starts at system 0 and
    // atlas 1 at system 2. The tests below rely on these numbers.
    return MakeMapping({{{10, 12, 14}, 0, 1}, {{16, 18}, 0, 2}, {{20, 22}, 1, 3}}, 2);
}

// 2 systems, 5 renderers, 1 atlas.
EnlightenSceneMapping SceneMapping()
{
    // Its indices start from 0 like those of the main mapping, so after an append each unshifted
    // index would point into the main scene's entries.
    return MakeMapping({{{30, 32, 34}, 0, 11}, {{36, 38}, 0, 12}}, 1);
}

// Copies the fields that append, erase and storing have to keep in step: indices, renderer IDs,
// the lookup table and range starts. Hashes, scale/offset values, atlas sizes and chunk counts are
// left out, so equal snapshots say nothing about those.
struct MappingSnapshot
{
    std::vector<int> rendererSystems;
    std::vector<int> rendererIDs;
    std::vector<unsigned int> systemRendererIndex;
    std::vector<int> systemAtlas;
    std::vector<int> atlasFirstSystem;
    std::vector<int> chunkFirstSystem;
    std::vector<std::pair<int, unsigned int>> map;
    std::vector<int> rangeStarts;

    bool operator==(const MappingSnapshot& o) const
    {
        return rendererSystems == o.rendererSystems && rendererIDs == o.rendererIDs && systemRendererIndex == o.systemRendererIndex &&
               systemAtlas == o.systemAtlas && atlasFirstSystem == o.atlasFirstSystem && chunkFirstSystem == o.chunkFirstSystem && map == o.map &&
               rangeStarts == o.rangeStarts;
    }
};

MappingSnapshot Snapshot(const EnlightenSceneMapping& mapping)
{
    MappingSnapshot snapshot;
    for (const EnlightenRendererInformation& r : mapping.GetRenderers())
    {
        snapshot.rendererSystems.push_back(r.systemId);
        snapshot.rendererIDs.push_back(r.renderer.GetInstanceID());
    }
    for (const EnlightenSystemInformation& s : mapping.GetSystems())
    {
        snapshot.systemRendererIndex.push_back(s.rendererIndex);
        snapshot.systemAtlas.push_back(s.atlasIndex);
    }
    for (const EnlightenSystemAtlasInformation& a : mapping.GetSystemAtlases())
        snapshot.atlasFirstSystem.push_back(a.firstSystemId);
    for (const EnlightenTerrainChunksInformation& t : mapping.GetTerrainChunks())
        snapshot.chunkFirstSystem.push_back(t.firstSystemId);
    // Kept in the order the table yields, so two snapshots match only if their tables list the
    // same pairs in the same order.
    for (const auto& pair : mapping.GetRendererIndexMap())
        snapshot.map.push_back(pair);
    for (const SceneRange& range : mapping.GetSceneRanges())
        snapshot.rangeStarts.push_back(range.startIndex);
    return snapshot;
}

// Takes a non-const mapping because the same Transfer method serves for reading and writing.
std::vector<uint8_t> WriteMapping(EnlightenSceneMapping& mapping)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    StreamedBinaryWrite<false> writer;
    writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    mapping.Transfer(writer);
    // Finishes the cached writer before the array is copied, so that the returned bytes include
    // the last buffered part.
    writer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(array.begin(), array.end());
}

// Returns false when the reader ran past the end of the data. A complete file whose indices are
// refused still returns true, so callers must look at the tables to notice a refusal.
bool ReadMapping(EnlightenSceneMapping& mapping, const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    array.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cacher(array);
    StreamedBinaryRead<false> reader;
    reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, array.size());
    mapping.Transfer(reader);
    reader.GetCachedReader().End();
    return !reader.GetCachedReader().IsOutOfBounds();
}
}  // namespace

TEST(EnlightenSceneMapping, LookupsAnswerTheHeldEntriesAndNothingForOthers)
{
    EnlightenSceneMapping mapping = MainMapping();
    // Renderer 18 is the second entry of the second system, which makes its system ID 1 and its
    // input hash MappingHash(2).
    const EnlightenRendererInformation* info = mapping.GetRendererInformation(18);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(1, info->systemId);
    EXPECT_EQ(MappingHash(18 * 7), mapping.GetInstanceHash(18));
    EXPECT_EQ(MappingHash(2), mapping.GetInputSystemHash(18));
    EXPECT_EQ(1, mapping.GetSystemIdFromInputSystemHash(MappingHash(2)));
    EXPECT_TRUE(mapping.RadiositySystemExists(MappingHash(1003)));
    EXPECT_EQ(&mapping.GetSystemAtlases()[1], mapping.GetSystemAtlasForInputSystemHash(MappingHash(3)));
    EXPECT_EQ(3u, mapping.GetRenderersSize(0));
    // Systems 0 and 1 hold 3 + 2 renderers, so those of system 2 begin at index 5.
    EXPECT_EQ(&mapping.GetRenderers()[5], mapping.GetRenderersBegin(2));
    dynamic_array<Hash128> hashes(kMemTempAlloc);
    mapping.GetRadiositySystemHashes(hashes);
    ASSERT_EQ(3u, hashes.size());
    EXPECT_EQ(MappingHash(1002), hashes[1]);

    // A renderer of no system, unknown hashes, bad system indices, a null object.
    EXPECT_EQ(nullptr, mapping.GetRendererInformation(11));
    EXPECT_EQ(Hash128(), mapping.GetInstanceHash(11));
    EXPECT_EQ(Hash128(), mapping.GetInputSystemHash(11));
    EXPECT_EQ(Hash128(), mapping.GetRadiosityHashForRenderer(nullptr));
    EXPECT_EQ(-1, mapping.GetSystemIdFromInputSystemHash(MappingHash(77)));
    // MappingHash(1) does exist as an input hash, so this also shows that the two kinds of hash
    // are kept apart.
    EXPECT_FALSE(mapping.RadiositySystemExists(MappingHash(1)));
    EXPECT_EQ(nullptr, mapping.GetSystemAtlasForInputSystemHash(MappingHash(77)));
    EXPECT_EQ(nullptr, mapping.GetSystemAtlas(nullptr));
    // Valid system indices are 0 to 2, so 3 is the first one past the end.
    for (int bad : {-1, 3, 1000})
    {
        EXPECT_EQ(nullptr, mapping.GetRenderersBegin(bad)) << bad;
        EXPECT_EQ(0u, mapping.GetRenderersSize(bad)) << bad;
    }
}

TEST(EnlightenSceneMapping, TheIndexTableKeepsTheLowerIndexOfARendererListedTwice)
{
    // The renderer array becomes 5, 3, 3, 1. Renderer 3 sits at index 1 in system 0 and again at
    // index 2 in system 1, so four entries give a table of three, and the IDs arrive unsorted.
    EnlightenSceneMapping mapping = MakeMapping({{{5, 3}, 0, 1}, {{3, 1}, 0, 2}}, 1);
    ASSERT_EQ(3u, mapping.GetRendererIndexMap().size());
    EXPECT_EQ(&mapping.GetRenderers()[1], mapping.GetRendererInformation(3));
    EXPECT_EQ(0, mapping.GetRendererInformation(3)->systemId);
    EXPECT_EQ(1, mapping.GetRendererInformation(1)->systemId);
}

TEST(EnlightenSceneMapping, AppendOffsetsEveryIndexAndEraseOfTheLastRangeRestoresTheMapping)
{
    EnlightenSceneMapping mapping = MainMapping();
    // Set before the snapshot, so that the main scene's range is part of what the erase has to
    // restore.
    mapping.SetSceneHandle(1);
    const MappingSnapshot before = Snapshot(mapping);

    EnlightenSceneMapping scene = SceneMapping();
    mapping.Append(7, scene);
    ASSERT_EQ(5u, mapping.GetSystems().size());
    ASSERT_EQ(12u, mapping.GetRenderers().size());
    // The main mapping holds 7 renderers, 3 systems and 2 atlases, and these are the offsets. The
    // appended renderer starts 0 and 3 become 7 and 10, both atlas indices 0 become 2, and the
    // atlas's first system 0 becomes 3.
    EXPECT_EQ(7u, mapping.GetSystems()[3].rendererIndex);
    EXPECT_EQ(10u, mapping.GetSystems()[4].rendererIndex);
    EXPECT_EQ(2, mapping.GetSystems()[3].atlasIndex);
    EXPECT_EQ(2, mapping.GetSystems()[4].atlasIndex);
    EXPECT_EQ(3, mapping.GetSystemAtlases()[2].firstSystemId);
    for (size_t i = 7; i < 12; ++i)
        EXPECT_EQ(scene.GetRenderers()[i - 7].systemId + 3, mapping.GetRenderers()[i].systemId) << i;
    ASSERT_EQ(2u, mapping.GetSceneRanges().size());
    // This reference points into the mapping's own list of ranges and must not be used after the
    // erase below.
    const SceneRange& range = mapping.GetSceneRanges()[1];
    EXPECT_EQ(7, range.sceneHandle);
    // A range counts systems, not renderers: it starts after the three main systems and covers
    // two.
    EXPECT_EQ(3, range.startIndex);
    EXPECT_EQ(2, range.size);
    EXPECT_EQ(4, mapping.GetRendererInformation(38)->systemId);

    // No scene follows the erased one, so no lightmap index has to change and the result is the
    // neutral (-1, 0).
    EXPECT_EQ(RemapLightmapIndex(-1, 0), mapping.Erase(mapping.FindSceneIndex(7)));
    EXPECT_TRUE(before == Snapshot(mapping));
    EXPECT_EQ(nullptr, mapping.GetRendererInformation(30));
}

TEST(EnlightenSceneMapping, ErasingTheFirstRangeMovesTheLaterScenesDown)
{
    EnlightenSceneMapping mapping = MainMapping();
    // A terrain of the main scene (system 2) and one of the appended scene.
    EnlightenTerrainChunksInformation chunks;
    chunks.firstSystemId = 2;
    chunks.numChunksInX = 1;
    chunks.numChunksInY = 1;
    mapping.GetTerrainChunks().push_back(chunks);
    mapping.SetSceneHandle(1);
    EnlightenSceneMapping scene = SceneMapping();
    // The main mapping has already stored its own copy, so the variable can be reused. Here 1 is
    // an index local to the scene; the append turns it into 1 + 3 = 4.
    chunks.firstSystemId = 1;
    scene.GetTerrainChunks().push_back(chunks);
    mapping.Append(7, scene);

    // The erased scene owned atlases 0 and 1. The result tells the caller that lightmap indices
    // from 2 upwards move by -2, so atlas 2 becomes 0.
    EXPECT_EQ(RemapLightmapIndex(2, -2), mapping.Erase(0));
    ASSERT_EQ(2u, mapping.GetSystems().size());
    ASSERT_EQ(5u, mapping.GetRenderers().size());
    // Renderer starts 7 and 10 drop by the 7 erased renderers, to 0 and 3.
    EXPECT_EQ(0u, mapping.GetSystems()[0].rendererIndex);
    EXPECT_EQ(3u, mapping.GetSystems()[1].rendererIndex);
    EXPECT_EQ(0, mapping.GetSystems()[1].atlasIndex);
    ASSERT_EQ(1u, mapping.GetSystemAtlases().size());
    EXPECT_EQ(0, mapping.GetSystemAtlases()[0].firstSystemId);
    ASSERT_EQ(1u, mapping.GetSceneRanges().size());
    EXPECT_EQ(0, mapping.GetSceneRanges()[0].startIndex);
    ASSERT_EQ(1u, mapping.GetTerrainChunks().size()) << "the erased scene's terrain goes";
    // System 4 moves down by the three erased systems. The main scene's chunk entry, which pointed
    // at system 2, is removed with its scene.
    EXPECT_EQ(1, mapping.GetTerrainChunks()[0].firstSystemId);
    const EnlightenRendererInformation* kept = mapping.GetRendererInformation(36);
    ASSERT_NE(nullptr, kept);
    // Renderer 36 was at index 10 and is now at 3. The lookup must lead to the new place, so the
    // index table has to follow the erase.
    EXPECT_EQ(&mapping.GetRenderers()[3], kept);
    EXPECT_EQ(1, kept->systemId);
    EXPECT_EQ(nullptr, mapping.GetRendererInformation(12));
    // A range index that does not exist changes nothing.
    const MappingSnapshot after = Snapshot(mapping);
    EXPECT_EQ(RemapLightmapIndex(-1, 0), mapping.Erase(5));
    EXPECT_TRUE(after == Snapshot(mapping));
}

TEST(EnlightenSceneMapping, TerrainChunksGiveTheirPlaceInTheTerrain)
{
    // Terrain 50 as 2 x 2 chunk systems 1-4 (its entry in the first chunk), after a plain system.
    EnlightenSceneMapping mapping = MakeMapping({{{10}, 0, 1}, {{50}, 0, 21}, {{}, 0, 22}, {{}, 0, 23}, {{}, 0, 24}}, 1);
    EnlightenTerrainChunksInformation chunks;
    chunks.firstSystemId = 1;
    chunks.numChunksInX = 2;
    chunks.numChunksInY = 2;
    mapping.GetTerrainChunks().push_back(chunks);

    // Filled with values no chunk yields, so a call that succeeded without writing the result
    // would be noticed.
    Vector4f st(9, 9, 9, 9);
    // Hash 23 belongs to system 3, which is chunk 3 - 1 = 2. In a terrain two chunks wide that is
    // column 0, row 1, hence scale 0.5 and offset (0, 0.5). Hash 22 is chunk 1: column 1, row 0.
    ASSERT_TRUE(mapping.GetTerrainChunkUVST(st, 50, MappingHash(23)));
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.0f, 0.5f), st);
    ASSERT_TRUE(mapping.GetTerrainChunkUVST(st, 50, MappingHash(22)));
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.5f, 0.0f), st);
    // System 0 lies before the terrain's first chunk. In the next check the hash is a chunk's, but
    // renderer 10 has no terrain entry.
    EXPECT_FALSE(mapping.GetTerrainChunkUVST(st, 50, MappingHash(1)));
    EXPECT_FALSE(mapping.GetTerrainChunkUVST(st, 10, MappingHash(23)));

    int system = -1, x = 0, y = 0;
    // The two optional outputs receive the number of chunks along each axis, not a chunk position.
    ASSERT_TRUE(mapping.GetTerrainMainChunkSystemId(system, 50, &x, &y));
    EXPECT_EQ(1, system);
    EXPECT_EQ(2, x);
    EXPECT_EQ(2, y);
    EXPECT_FALSE(mapping.GetTerrainMainChunkSystemId(system, 10));
    EXPECT_TRUE(mapping.GetTerrainNumChunks(x, y, MappingHash(21)));
    // Chunk counts are found through the hash of the first chunk alone; the second chunk's hash
    // gives nothing.
    EXPECT_FALSE(mapping.GetTerrainNumChunks(x, y, MappingHash(22)));
    EXPECT_EQ(MappingHash(50 * 7), mapping.GetTerrainInstanceHash(50));
    EXPECT_EQ(MappingHash(10 * 7), mapping.GetTerrainInstanceHash(10)) << "a terrain without chunks: through the renderer table";
    EXPECT_EQ(Hash128(), mapping.GetTerrainInstanceHash(99));

    // Two negative counts have a positive product; such an entry matches no chunk.
    mapping.GetTerrainChunks()[0].numChunksInX = -2;
    mapping.GetTerrainChunks()[0].numChunksInY = -2;
    // System 3 is chunk 2, which is below the product 4, so a test of the product alone would
    // accept it. The signs of the counts have to be considered as well.
    EXPECT_FALSE(mapping.GetTerrainChunkUVST(st, 50, MappingHash(23)));
}

TEST(EnlightenSceneMapping, AStaticBatchTakesTheBakedScaleAndOffsetOut)
{
    EnlightenRendererInformation info;
    // For the batched case the scale becomes 0.2 / 0.5 = 0.4. The offset loses the baked offset
    // times that scale: 0.1 - 0.25 * 0.4 = 0 in x and 0.1 - 0 * 0.4 = 0.1 in y.
    info.dynamicLightmapSTInSystem = Vector4f(0.2f, 0.2f, 0.1f, 0.1f);
    struct Case
    {
        const char* what;
        bool hasRenderer;
        // A first value of 0 means the renderer is in no batch, and its scale and offset are then
        // ignored. A baked scale of 0 cannot be divided out, so the stored values come back
        // unchanged.
        LightmapBatchInfo batch;
        Vector4f expected;
    };
    const Case cases[] = {
        {"batched", true, {3, Vector4f(0.5f, 0.5f, 0.25f, 0.0f)}, Vector4f(0.4f, 0.4f, 0.0f, 0.1f)},
        {"not batched", true, {0, Vector4f(0.5f, 0.5f, 0.25f, 0.0f)}, Vector4f(0.2f, 0.2f, 0.1f, 0.1f)},
        {"no renderer", false, {}, Vector4f(0.2f, 0.2f, 0.1f, 0.1f)},
        {"zero baked scale", true, {1, Vector4f(0.0f, 0.5f, 0.25f, 0.0f)}, Vector4f(0.2f, 0.2f, 0.1f, 0.1f)},
    };
    for (const Case& c : cases)
    {
        Vector4f st = EnlightenSceneMapping::GetDynamicLightmapSTInSystem(c.hasRenderer ? &c.batch : nullptr, info);
        EXPECT_FLOAT_EQ(c.expected.x, st.x) << c.what;
        EXPECT_FLOAT_EQ(c.expected.y, st.y) << c.what;
        // The expected value is 0 and comes from a subtraction that may leave a tiny rounding
        // residue. A comparison in units of the last place would reject that, so an absolute
        // tolerance is used.
        EXPECT_NEAR(c.expected.z, st.z, 1e-7) << c.what;
        EXPECT_FLOAT_EQ(c.expected.w, st.w) << c.what;
    }
}

TEST(EnlightenSceneMapping, StoredAsFourArraysAndReadBackWithItsIndexTable)
{
    EnlightenSceneMapping mapping = MainMapping();
    EnlightenTerrainChunksInformation chunks;
    chunks.firstSystemId = 2;
    chunks.numChunksInX = 3;
    chunks.numChunksInY = 1;
    // Gives the fourth array an element, so that all four are stored with content.
    mapping.GetTerrainChunks().push_back(chunks);
    std::vector<uint8_t> bytes = WriteMapping(mapping);

    TypeTree tree(kMemTempAlloc);
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
    proxy.BeginTransfer("Base", "EnlightenSceneMapping", nullptr, kNoTransferFlags);
    // Runs the same Transfer method with a proxy that records names and types into the tree. The
    // tree therefore describes the layout that the writer produced.
    mapping.Transfer(proxy);
    proxy.EndTransfer();
    std::vector<std::string> fields;
    // Each field is a vector node holding an Array node. The Array's second child is the element,
    // which is why the last step goes through Next().
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type() + ":" + child.Children().Name() + ":" +
                         child.Children().Children().Next().Name());
    EXPECT_EQ((std::vector<std::string>{"m_Renderers:vector:Array:data", "m_Systems:vector:Array:data",
                                        "m_SystemAtlases:vector:Array:data", "m_TerrainChunks:vector:Array:data"}),
              fields);

    EnlightenSceneMapping read;
    ASSERT_TRUE(ReadMapping(read, bytes));
    EXPECT_TRUE(Snapshot(mapping) == Snapshot(read));
    EXPECT_EQ(&read.GetRenderers()[4], read.GetRendererInformation(18)) << "the index table is built by the read";

    // Read tolerantly through the tree as well.
    EnlightenSceneMapping tolerant;
    dynamic_array<uint8_t> array(kMemTempAlloc);
    array.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cacher(array);
    SafeBinaryRead reader;
    // This reader follows the recorded tree instead of assuming the layout, so the tree must come
    // from the same Transfer as the bytes.
    reader.Init(tree.Root(), 0, array.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, array.size());
    reader.BeginTransfer("Base", "EnlightenSceneMapping", nullptr, false);
    tolerant.Transfer(reader);
    reader.EndTransfer();
    EXPECT_TRUE(Snapshot(mapping) == Snapshot(tolerant));
    EXPECT_EQ(4, tolerant.GetRendererInformation(18) - tolerant.GetRenderers().begin());
}

TEST(EnlightenSceneMapping, IndicesFromAFileOutsideTheTablesAreRefused)
{
    struct Case
    {
        const char* what;
        void (*spoil)(EnlightenSceneMapping&);
    };
    // The mapping has 3 systems, 7 renderers and 2 atlases, so atlas 2 and system 3 are each just
    // past the end. A size of 40 from start 5 ends at 45. The start 0xFFFFFFF0 would be -16 as a
    // signed number, and -16 + 3 would pass a plain comparison with 7.
    const Case cases[] = {
        {"renderers past the array", [](EnlightenSceneMapping& m) { m.GetSystems()[2].rendererSize = 40; }},
        {"renderer index near 2^32", [](EnlightenSceneMapping& m) { m.GetSystems()[0].rendererIndex = 0xFFFFFFF0u; }},
        {"atlas -1", [](EnlightenSceneMapping& m) { m.GetSystems()[1].atlasIndex = -1; }},
        {"atlas past the array", [](EnlightenSceneMapping& m) { m.GetSystems()[1].atlasIndex = 2; }},
        {"system of a renderer", [](EnlightenSceneMapping& m) { m.GetRenderers()[3].systemId = 3; }},
        {"first system of an atlas", [](EnlightenSceneMapping& m) { m.GetSystemAtlases()[0].firstSystemId = -4; }},
        {"terrain's first system", [](EnlightenSceneMapping& m) {
             EnlightenTerrainChunksInformation chunks;
             chunks.firstSystemId = 9;
             m.GetTerrainChunks().push_back(chunks);
         }},
    };
    for (const Case& c : cases)
    {
        EnlightenSceneMapping mapping = MainMapping();
        c.spoil(mapping);
        // Writing stores the bad index as it stands. The check takes place when the data is read.
        std::vector<uint8_t> bytes = WriteMapping(mapping);
        EnlightenSceneMapping read;
        LogCapture log;
        // The data is complete, so the read itself succeeds. The refusal shows in the log message
        // and in the emptied tables, which leave later lookups with nothing to index.
        EXPECT_TRUE(ReadMapping(read, bytes)) << c.what;
        EXPECT_TRUE(log.Contains("The realtime GI scene mapping holds indices outside its tables; it is not used.")) << c.what;
        EXPECT_TRUE(read.GetSystems().empty()) << c.what;
        EXPECT_TRUE(read.GetRenderers().empty()) << c.what;
        EXPECT_EQ(nullptr, read.GetRenderersBegin(0)) << c.what;
        EXPECT_EQ(nullptr, read.GetRendererInformation(10)) << c.what;
    }

    // Cut short: the reader stops at the end of the data.
    EnlightenSceneMapping mapping = MainMapping();
    std::vector<uint8_t> bytes = WriteMapping(mapping);
    // The cuts fall near the start, in the middle and one byte before the end, so data can run out
    // at different stages of the transfer.
    for (size_t cut : {size_t(2), size_t(17), bytes.size() / 2, bytes.size() - 1})
    {
        std::vector<uint8_t> shortBytes(bytes.begin(), bytes.begin() + cut);
        EnlightenSceneMapping read;
        LogCapture log;
        EXPECT_FALSE(ReadMapping(read, shortBytes)) << cut;
        // Whatever was taken from the short data, the mapping that remains must hold no index
        // outside its own tables.
        EXPECT_TRUE(read.IsConsistent()) << cut;
    }
}
