// The stored form of meshes, read from byte fixtures that a separate script
// (Tests/Meshes/Fixtures/write_mesh_fixtures.py) lays out by hand, so reader
// and writer cannot share a mistake: two streams in both byte orders and with
// wrong stored offsets, the two older channel lists, an unknown entry count,
// files whose ranges disagree, and every truncation and random damage of them.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"
#include "Tests/Meshes/Support/MeshTestSupport.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Returns the whole fixture as raw bytes; the stream buffer iterators do no whitespace skipping.
// EXPECT is used because ASSERT can only return from a void function, so a missing file is
// reported by name and the caller goes on with an empty vector.
std::vector<uint8_t> Fixture(const char* name)
{
    std::ifstream file(std::string(VEZOD_MESH_FIXTURE_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << name;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs the binary reader over the bytes and returns whether it stayed inside them. That is all the
// result tells: a mesh whose content is rejected, or whose channel count is unknown, can still
// return true, so tests of bad content look at the log and the mesh instead.
template<bool kSwap>
bool ReadBytes(Mesh& mesh, const std::vector<uint8_t>& bytes, TransferInstructionFlags flags)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    // The reader works from this copy, so the array has to outlive the transfer below.
    array.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cacher(array);
    StreamedBinaryRead<kSwap> reader;
    reader.Init(flags, kMemTempAlloc).InitRead(cacher, 0, array.size());
    mesh.VirtualRedirectTransfer(reader);
    reader.GetCachedReader().End();
    return !reader.GetCachedReader().IsOutOfBounds();
}

bool Read(Mesh& mesh, const std::vector<uint8_t>& bytes, bool swapped = false)
{
    // The template argument and the flag describe the same thing and must change together, which
    // is why tests choose the byte order here rather than calling ReadBytes with their own pair.
    return swapped ? ReadBytes<true>(mesh, bytes, kTransferSwapBytes) : ReadBytes<false>(mesh, bytes, kNoTransferInstructionFlags);
}

// Reads one component straight from the vertex block. T must be the channel's component type, and
// nothing checks that the channel exists or that the vertex is in range. For texture coordinate 1
// of vertex 2 in the two-stream fixture the address is 128 + 4 + 2 * 12 + 4 = 160, the last float
// of the 164-byte block.
template<class T>
T At(const Mesh& mesh, ShaderChannel channel, uint32_t vertex, int component)
{
    const VertexData& data = mesh.GetVertexData();
    T value;
    // Copying the bytes avoids any demand on the alignment of the address inside the block.
    memcpy(&value, data.GetChannelDataPtr(channel) + vertex * data.GetChannelStride(channel) + component * sizeof(T), sizeof(T));
    return value;
}

// Indices of submesh 0 only, widened to 32 bits so that tests can compare them with a plain list.
std::vector<uint32_t> Indices(const Mesh& mesh)
{
    MeshIndexList indices;
    mesh.GetIndices(indices, 0);
    return std::vector<uint32_t>(indices.begin(), indices.end());
}

// Byte offsets of fields in two-streams.bin.
constexpr size_t kIndexCountAt = 24, kTopologyAt = 28, kThirdIndexAt = 168, kVertexCountAt = 276, kFirstChannelAt = 284;

// Writes in the machine's own byte order, so it suits the unswapped files. The caller must leave
// four bytes of room at the offset.
void Poke32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { memcpy(bytes.data() + at, &value, 4); }

// What every mesh must hold after any read, whatever the bytes were.
void ExpectConsistent(const Mesh& mesh)
{
    const SharedMeshData& shared = mesh.GetSharedMeshData();
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& sub = mesh.GetSubMesh(s);
        // Has to pass before the loop below, which reads the buffer at offsets taken from this
        // submesh. A failed ASSERT leaves only this function; the calling test carries on.
        ASSERT_TRUE(sub.FitsIndexBuffer(shared.m_IndexBuffer.size()));
        for (uint32_t i = 0; i < sub.indexCount; ++i)
        {
            uint16_t index;
            // firstByte counts bytes while indexCount counts indices, hence the factor of two for
            // 16-bit indices.
            memcpy(&index, shared.m_IndexBuffer.data() + sub.firstByte + 2 * i, 2);
            ASSERT_LT(index, mesh.GetVertexCount());
        }
    }
    // Weights are all or nothing: either none, or exactly one entry per vertex.
    ASSERT_TRUE(mesh.GetBoneWeights().empty() || mesh.GetBoneWeights().size() == mesh.GetVertexCount());
    const VertexData& data = mesh.GetVertexData();
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (data.GetStream(s).channelMask != 0)
        {
            // The sum is done in 64 bits because a damaged stride or count could wrap around in 32
            // bits and seem to fit. For stream 1 of the two-stream fixture it is 128 + 12 * 3 =
            // 164, exactly the size of the block. Streams without channels are left out.
            ASSERT_LE(uint64_t(data.GetStream(s).offset) + uint64_t(data.GetStream(s).stride) * data.GetVertexCount(), data.GetDataSize());
        }
}

class StoredMeshTest : public MeshTest
{
};
}  // namespace

TEST_F(StoredMeshTest, TwoStreamsReadInBothByteOrdersWhateverTheStoredOffsets)
{
    struct Case
    {
        const char* file;
        bool swapped;
    };
    // All three files must give the same mesh and the same layout. For the second one this means
    // that the offsets in the file are not taken over but worked out again from the channels.
    for (const Case& c : {Case{"two-streams.bin", false}, Case{"two-streams-wrong-offsets.bin", false}, Case{"two-streams-swapped.bin", true}})
    {
        SCOPED_TRACE(c.file);
        LogCapture log;
        Mesh& mesh = MakeMesh();
        ASSERT_TRUE(Read(mesh, Fixture(c.file), c.swapped));
        EXPECT_TRUE(log.Errors().empty());
        EXPECT_STREQ("two streams", mesh.GetName());
        const VertexData& data = mesh.GetVertexData();
        EXPECT_EQ(3u, data.GetVertexCount());
        // Bits 0, 1, 2, 3 and 7: position, normal, colour, first texture coordinate and tangent.
        EXPECT_EQ(0x8Fu, data.GetChannelMask());
        EXPECT_EQ(0u, data.GetStream(0).offset);
        // Position 12, normal 12 and tangent 16 bytes make 40, which also puts the tangent at
        // offset 24.
        EXPECT_EQ(40, data.GetStream(0).stride);
        // Three vertices of 40 bytes end at 120, and the second stream starts after padding, at
        // 128. Its colour (4 bytes) and texture coordinate (8 bytes) give a stride of 12, so the
        // block ends at 128 + 36 = 164.
        EXPECT_EQ(128u, data.GetStream(1).offset);
        EXPECT_EQ(12, data.GetStream(1).stride);
        EXPECT_EQ(164u, data.GetDataSize());
        EXPECT_EQ(24, data.GetChannel(kShaderChannelTangent).offset);
        EXPECT_EQ(4, data.GetChannel(kShaderChannelTexCoord0).offset);
        EXPECT_EQ(1.0f, At<float>(mesh, kShaderChannelVertex, 1, 0));
        EXPECT_EQ(1.0f, At<float>(mesh, kShaderChannelVertex, 2, 1));
        EXPECT_EQ(-1.0f, At<float>(mesh, kShaderChannelTangent, 0, 3));
        EXPECT_EQ(1.0f, At<float>(mesh, kShaderChannelTexCoord0, 2, 1));
        // Colours are bytes: never swapped.
        EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 128}), ChannelBytes(mesh, kShaderChannelColor, 1));
        EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), Indices(mesh));
        // The translation stored at floats 3, 7 and 11 of the row-by-row matrix.
        ASSERT_EQ(1u, mesh.GetBindposes().size());
        // Element row * 4 + column of the file lands at column * 4 + row in m_Data, so 3, 7 and 11
        // become 12, 13 and 14. A reader that skipped this transposition would leave the
        // translation in the wrong elements.
        EXPECT_EQ(1.0f, mesh.GetBindposes()[0].m_Data[12]);
        EXPECT_EQ(2.0f, mesh.GetBindposes()[0].m_Data[13]);
        EXPECT_EQ(3.0f, mesh.GetBindposes()[0].m_Data[14]);
        ASSERT_EQ(3u, mesh.GetBoneWeights().size());
        EXPECT_EQ(0.25f, mesh.GetBoneWeights()[2].weight[3]);
        EXPECT_EQ(3, mesh.GetBoneWeights()[2].boneIndex[3]);
    }
}

TEST_F(StoredMeshTest, WritingAReadMeshGivesBackItsBytesAndKeepsSwizzledColours)
{
    const std::vector<uint8_t> file = Fixture("two-streams.bin");
    Mesh& mesh = MakeMesh();
    ASSERT_TRUE(Read(mesh, file));
    // Byte equality covers every field at once, including padding and the offsets the writer
    // produces.
    EXPECT_EQ(file, StoreObject(mesh).bytes);

    // Colours swizzled for the device are stored R, G, B, A and swizzled again.
    gGraphicsCaps.needsToSwizzleVertexColors = true;
    mesh.SwizzleVertexColorsIfNeeded(true);
    ASSERT_TRUE(mesh.GetVertexColorsSwizzled());
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 255, 255}), ChannelBytes(mesh, kShaderChannelColor, 0));
    EXPECT_EQ(file, StoreObject(mesh).bytes);
    // Storing must not show in the mesh: the flag and the bytes in memory are still the swizzled
    // ones after the write.
    EXPECT_TRUE(mesh.GetVertexColorsSwizzled());
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 255, 255}), ChannelBytes(mesh, kShaderChannelColor, 0));

    // The tolerant reader, through the generated type tree, reads the same mesh.
    const StoredObject stored = StoreObject(mesh);
    Mesh& again = MakeMesh();
    // The source mesh still holds swizzled colours here, so this also shows that the type tree
    // route carries them in R, G, B, A order.
    ASSERT_TRUE(ReadTolerantly(again, stored));
    EXPECT_EQ(file, StoreObject(again).bytes);
}

// Written in the other byte order, a mesh gives the script's byte-swapped copy
// (indices and floats swapped, colour bytes not) and keeps its own bytes.
TEST_F(StoredMeshTest, WritingInTheOtherByteOrderSwapsIndicesAndFloats)
{
    const std::vector<uint8_t> native = Fixture("two-streams.bin");
    Mesh& mesh = MakeMesh();
    ASSERT_TRUE(Read(mesh, native));
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    StreamedBinaryWrite<true> writer;
    writer.Init(kTransferSwapBytes, BuildTargetSelection()).InitWrite(cacher);
    mesh.VirtualRedirectTransfer(writer);
    // The array is compared only after writing is completed, since the cached writer may still
    // hold bytes or spare room before that.
    writer.GetCachedWriter().CompleteWriting();
    EXPECT_EQ(Fixture("two-streams-swapped.bin"), std::vector<uint8_t>(array.begin(), array.end()));
    // The swap must happen on the way out and not in the mesh's own buffers; a swap in place would
    // show up in this second, native write.
    EXPECT_EQ(native, StoreObject(mesh).bytes);
}

TEST_F(StoredMeshTest, CompressedMeshesAreStoredPackedUnlessCopiedInMemory)
{
    Mesh& mesh = MakeMesh();
    ASSERT_TRUE(Read(mesh, Fixture("two-streams.bin")));
    // Taken before any compression is set, as the reference for the in-memory copy at the end.
    const std::vector<uint8_t> raw = StoreObject(mesh).bytes;
    for (int level = 1; level <= 3; ++level)
    {
        SCOPED_TRACE(level);
        // The setting alone changes how the mesh is stored. Its data in memory stays raw, so each
        // level packs the same exact source and no loss builds up from pass to pass.
        mesh.SetMeshCompression(static_cast<uint8_t>(level));
        const std::vector<uint8_t> packed = StoreObject(mesh).bytes;
        // No index bytes, no weights and an empty vertex block ahead of the record.
        uint32_t indexBytes, weights, mask, count, entries, blockSize;
        // These offsets follow from the empty arrays. With no index bytes, the weight count comes
        // directly after the index byte count at 160. The eight channel entries start at 180 and
        // take 4 bytes each, so the block size is at 212.
        memcpy(&indexBytes, packed.data() + 160, 4);
        memcpy(&weights, packed.data() + 164, 4);
        memcpy(&mask, packed.data() + 168, 4);
        memcpy(&count, packed.data() + 172, 4);
        memcpy(&entries, packed.data() + 176, 4);
        memcpy(&blockSize, packed.data() + 180 + 32, 4);
        EXPECT_EQ(0u, indexBytes + weights + mask + count + blockSize);
        // The channel list keeps its eight entries even though the vertex block is empty.
        EXPECT_EQ(8u, entries);
        Mesh& read = MakeMesh();
        LogCapture log;
        ASSERT_TRUE(Read(read, packed));
        EXPECT_TRUE(log.Errors().empty());
        EXPECT_EQ(level, read.GetMeshCompression());
        EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), Indices(read));
        ASSERT_EQ(3u, read.GetVertexCount());
        EXPECT_EQ(1.0f, At<float>(read, kShaderChannelVertex, 1, 0));   // range ends are exact
        EXPECT_EQ(1.0f, At<float>(read, kShaderChannelVertex, 2, 1));
        EXPECT_EQ(1.0f, At<float>(read, kShaderChannelNormal, 0, 2));
        EXPECT_EQ(-1.0f, At<float>(read, kShaderChannelTangent, 0, 3));
        EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 128}).size(), ChannelBytes(read, kShaderChannelColor, 1).size());
        // The tolerance is one step of a 4-bit channel, 255 / 15 = 17. The value 128 lies between
        // the steps 119 and 136, and either is accepted.
        EXPECT_NEAR(128, ChannelBytes(read, kShaderChannelColor, 1)[3], 255.0 / 15);
        ASSERT_EQ(3u, read.GetBoneWeights().size());
        // 1 -> 31/31; 0.5, 0.5 -> 15/31, 16/31; four of 0.25 -> 7, 7, 7 and 10 / 31.
        EXPECT_EQ(1.0f, read.GetBoneWeights()[0].weight[0]);
        // Weights are cut down to whole 31sts and the last one takes what remains, so the sum
        // stays exactly 1. For 0.25, 7.75 becomes 7 three times, and 31 - 21 leaves 10.
        EXPECT_EQ(static_cast<float>(15 / 31.0), read.GetBoneWeights()[1].weight[0]);
        EXPECT_EQ(static_cast<float>(16 / 31.0), read.GetBoneWeights()[1].weight[1]);
        EXPECT_EQ(static_cast<float>(7 / 31.0), read.GetBoneWeights()[2].weight[2]);
        EXPECT_EQ(static_cast<float>(10 / 31.0), read.GetBoneWeights()[2].weight[3]);
        EXPECT_EQ(3, read.GetBoneWeights()[2].boneIndex[3]);
        EXPECT_EQ(1.0f, read.GetBindposes()[0].m_Data[12]);
    }

    // An in-memory copy keeps the setting and travels raw.
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    StreamedBinaryWrite<false> writer;
    writer.Init(kTransferInMemoryCopy, BuildTargetSelection()).InitWrite(cacher);
    mesh.VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    std::vector<uint8_t> copied(array.begin(), array.end());
    Mesh& copy = MakeMesh();
    // The bytes were written with the in-memory flag and are read back with the same flag.
    ASSERT_TRUE(ReadBytes<false>(copy, copied, kTransferInMemoryCopy));
    // Level 3 is what the last pass of the loop above left in the mesh.
    EXPECT_EQ(3, copy.GetMeshCompression());
    copied[156] = 0;   // the raw bytes are those of an uncompressed mesh
    EXPECT_EQ(raw, copied);
    // Stored without the in-memory flag, the copy is packed again just like its source, so it kept
    // both the setting and the data.
    EXPECT_EQ(StoreObject(copy).bytes.size(), StoreObject(mesh).bytes.size());
}

TEST_F(StoredMeshTest, OlderChannelListsBecomeTheEightChannels)
{
    {
        SCOPED_TRACE("no entries, mask 0x3F");
        Mesh& mesh = MakeMesh();
        ASSERT_TRUE(Read(mesh, Fixture("channelless.bin")));
        const VertexData& data = mesh.GetVertexData();
        // The old list had six channels with the tangent at bit 5. The tangent now sits at bit 7,
        // so 0x3F becomes 0x1F | 0x80 = 0x9F.
        EXPECT_EQ(0x9Fu, data.GetChannelMask());
        EXPECT_EQ(60, data.GetStream(0).stride);
        // Four vertices of 60 bytes.
        EXPECT_EQ(240u, data.GetDataSize());
        // Expected offset of each channel within a vertex, with -1 for the two channels the old
        // list did not have. The tangent follows the second texture coordinate: 36 + 8 = 44, and
        // 44 + 16 gives the stride of 60.
        const int offsets[] = {0, 12, 24, 28, 36, -1, -1, 44};
        for (int c = 0; c < kShaderChannelCount; ++c)
            if (offsets[c] >= 0)
            {
                EXPECT_EQ(offsets[c], data.GetChannel(static_cast<ShaderChannel>(c)).offset) << c;
            }
        EXPECT_EQ((std::vector<uint8_t>{24, 25, 26, 27}), ChannelBytes(mesh, kShaderChannelColor, 2));
    }
    {
        SCOPED_TRACE("six entries");
        Mesh& mesh = MakeMesh();
        ASSERT_TRUE(Read(mesh, Fixture("six-channels.bin")));
        const VertexData& data = mesh.GetVertexData();
        EXPECT_EQ(4, data.GetChannel(kShaderChannelColor).dimension);
        EXPECT_FALSE(data.HasChannel(kShaderChannelTexCoord2));
        EXPECT_FALSE(data.HasChannel(kShaderChannelTexCoord3));
        EXPECT_EQ(4, data.GetChannel(kShaderChannelTangent).dimension);
        // Position (12) and colour (4) come first, so the tangent starts at 16 and the vertex ends
        // at 32. It was the sixth entry of the file and must arrive in the eighth channel.
        EXPECT_EQ(16, data.GetChannel(kShaderChannelTangent).offset);
        EXPECT_EQ(32, data.GetStream(0).stride);
    }
    {
        SCOPED_TRACE("three entries");
        LogCapture log;
        Mesh& mesh = MakeMesh();
        // The read succeeds because the bytes themselves are complete. Only the channel list
        // cannot be interpreted, which is logged and leaves no vertex data.
        EXPECT_TRUE(Read(mesh, Fixture("three-entries.bin")));
        EXPECT_TRUE(log.Contains("Unknown shader channel count"));
        EXPECT_EQ(0u, mesh.GetVertexData().GetChannelMask());
        EXPECT_EQ(nullptr, mesh.GetVertexData().GetDataPtr());
    }
}

TEST_F(StoredMeshTest, MeshesWhoseRangesDisagreeLoadEmpty)
{
    struct Case
    {
        const char* what;
        size_t at;
        uint32_t value;
        bool byte;
    };
    // Each case breaks a rule by changing one field of a good file. Four indices need 8 bytes
    // where the buffer has 6; index 3 is out of range for three vertices; four vertices need more
    // than the 164 bytes stored. Two vertices do fit the block, but then there are three weights
    // for two vertices, and index 2 is out of range as well. A channel entry is four bytes, with
    // the stream at 0, the format at 2 and the dimension at 3.
    const Case cases[] = {
        {"submesh past the index buffer", kIndexCountAt, 4, false},
        {"unknown topology", kTopologyAt, 9, false},
        {"index not below the vertex count", kThirdIndexAt, 3, false},
        {"block shorter than the layout", kVertexCountAt, 4, false},
        {"bone weights for another count", kVertexCountAt, 2, false},
        {"stream 7", kFirstChannelAt + 0, 7, true},
        {"format 9", kFirstChannelAt + 2, 9, true},
        {"dimension 200", kFirstChannelAt + 3, 200, true},
    };
    const std::vector<uint8_t> file = Fixture("two-streams.bin");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = file;
        // The width of the write follows the field: one byte in a channel entry, two for an index,
        // four for the rest. A wider write would damage neighbouring fields and test something
        // else.
        if (c.byte)
            bytes[c.at] = static_cast<uint8_t>(c.value);
        else if (c.at == kThirdIndexAt)
            memcpy(bytes.data() + c.at, &c.value, 2);
        else
            Poke32(bytes, c.at, c.value);
        LogCapture log;
        Mesh& mesh = MakeMesh();
        // The result is ignored on purpose: the mesh can be rejected although all of its bytes
        // were there to read.
        Read(mesh, bytes);
        EXPECT_TRUE(log.Contains("has inconsistent stored data")) << (log.Errors().empty() ? "" : log.Errors()[0]);
        EXPECT_EQ(0u, mesh.GetVertexCount());
        EXPECT_EQ(nullptr, mesh.GetVertexData().GetDataPtr());
        // An empty mesh still has one submesh, without indices, so code that asks for submesh 0
        // finds one.
        EXPECT_EQ(1, mesh.GetSubMeshCount());
        EXPECT_EQ(0u, mesh.GetSubMesh(0).indexCount);
        EXPECT_TRUE(mesh.GetBoneWeights().empty());
    }
}

TEST_F(StoredMeshTest, CompressedRecordsWhoseCountsDisagreeLeaveTheMeshAsItWas)
{
    Mesh& mesh = MakeMesh();
    ASSERT_TRUE(Read(mesh, Fixture("two-streams.bin")));
    mesh.SetMeshCompression(1);
    std::vector<uint8_t> packed = StoreObject(mesh).bytes;
    // The record's first vector (positions) begins after the empty vertex
    // block: 9 items become 8, which is not a whole number of vertices.
    const size_t positionsAt = 180 + 32 + 4;
    uint32_t items;
    memcpy(&items, packed.data() + positionsAt, 4);
    // Three vertices of three floats. This also proves that the offset really points at the item
    // count before it is overwritten.
    ASSERT_EQ(9u, items);
    Poke32(packed, positionsAt, 8);
    LogCapture log;
    Mesh& read = MakeMesh();
    // The target starts with four vertices and six indices, so the checks below can tell a mesh
    // left alone from one that was emptied, which is what inconsistent raw data leads to.
    FillQuad(read);
    Read(read, packed);
    EXPECT_TRUE(log.Contains("Corrupt compressed mesh"));
    EXPECT_EQ(4u, read.GetVertexCount());
    EXPECT_EQ(6u, read.GetTotalIndexCount());
}

TEST_F(StoredMeshTest, CutOrDamagedFilesNeverLeaveAnInconsistentMesh)
{
    // A fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::mt19937 random(54);
    Mesh& source = MakeMesh();
    ASSERT_TRUE(Read(source, Fixture("two-streams.bin")));
    source.SetMeshCompression(2);
    const std::vector<uint8_t> compressed = StoreObject(source).bytes;
    // The last name is not a fixture file but stands for the packed bytes made above, which are in
    // native byte order.
    for (const char* name : {"two-streams.bin", "two-streams-swapped.bin", "channelless.bin", "six-channels.bin", "compressed"})
    {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> file = std::string(name) == "compressed" ? compressed : Fixture(name);
        const bool swapped = std::string(name).find("swapped") != std::string::npos;
        LogCapture log;
        // Covers each proper prefix, from no bytes at all to one byte short. The reader needs the
        // file to its last byte, so each of them must run out of bounds.
        for (size_t length = 0; length < file.size(); ++length)
        {
            Mesh& mesh = MakeMesh();
            EXPECT_FALSE(Read(mesh, std::vector<uint8_t>(file.begin(), file.begin() + length), swapped)) << length;
            ExpectConsistent(mesh);
            // The loops make thousands of meshes, so each is destroyed within its own pass.
            Destroy(mesh);
        }
        for (int round = 0; round < 400; ++round)
        {
            std::vector<uint8_t> bytes = file;
            // The same position may be hit twice, or be given the value it already had, and damage
            // to a float may be harmless. The result of the read is therefore not checked, only
            // the state it leaves.
            for (int k = 0; k < 3; ++k)
                bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
            Mesh& mesh = MakeMesh();
            Read(mesh, bytes, swapped);
            ExpectConsistent(mesh);
            Destroy(mesh);
        }
    }
}

namespace
{
// An old submesh: version 1 stores "isTriStrip" after "topology".
struct Version1SubMesh
{
    uint32_t firstByte = 0, indexCount = 0;
    int topology = 0;
    uint32_t isTriStrip = 0;
    uint32_t firstVertex = 0, vertexCount = 0;
    AABB localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The submesh carries its own version, separate from that of the mesh around it. It is
        // this number that marks the layout with the strip flag.
        transfer.SetVersion(1);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(topology, "topology");
        transfer.Transfer(isTriStrip, "isTriStrip");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
    }
};

// Only the name and the submeshes: every other field keeps its value.
struct OldSubmeshLayout
{
    std::string name = "old";
    std::vector<Version1SubMesh> subMeshes;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(8);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(subMeshes, "m_SubMeshes");
    }
};
}  // namespace

TEST_F(StoredMeshTest, Version1SubmeshesTakeTheirTopologyFromTheStripFlag)
{
    OldSubmeshLayout layout;
    // The submeshes have no indices, so they fit the index buffer the target mesh already has.
    layout.subMeshes.resize(3);
    // Any nonzero flag counts as a strip, not just 1.
    layout.subMeshes[0].isTriStrip = 5;
    layout.subMeshes[1].topology = 1;   // ignored: the flag decides
    layout.subMeshes[2].isTriStrip = 1;
    layout.subMeshes[2].topology = 3;
    const StoredObject stored = StoreLayout(layout, "Mesh");
    Mesh& mesh = MakeMesh();
    // Filled first, so that the fields missing from the layout have values that can be seen to
    // survive.
    FillQuad(mesh);
    ASSERT_TRUE(ReadTolerantly(mesh, stored));
    ASSERT_EQ(3, mesh.GetSubMeshCount());
    EXPECT_EQ(kPrimitiveTriangleStrip, mesh.GetSubMesh(0).topology);
    EXPECT_EQ(kPrimitiveTriangles, mesh.GetSubMesh(1).topology);
    EXPECT_EQ(kPrimitiveTriangleStrip, mesh.GetSubMesh(2).topology);
    // The fields the stored data lacks kept their values.
    EXPECT_EQ(4u, mesh.GetVertexCount());
    // The three stored submeshes have an indexCount of 0, so the six can only come from the index
    // buffer that was kept.
    EXPECT_EQ(6u, mesh.GetTotalIndexCount());
}

namespace
{
// A weight entry as separately named fields. By default the vertex belongs wholly to bone 0, and
// the other three slots are written as zero.
struct StoredInfluence
{
    float weight = 1;
    int bone = 0;

    static const char* GetTypeString() { return "BoneInfluence"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Transfer takes variables rather than constants, so the unused slots go through locals.
        // That is enough here because this type is only ever written.
        float zero = 0;
        int none = 0;
        transfer.Transfer(weight, "weight[0]");
        transfer.Transfer(zero, "weight[1]");
        transfer.Transfer(zero, "weight[2]");
        transfer.Transfer(zero, "weight[3]");
        transfer.Transfer(bone, "boneIndex[0]");
        transfer.Transfer(none, "boneIndex[1]");
        transfer.Transfer(none, "boneIndex[2]");
        transfer.Transfer(none, "boneIndex[3]");
    }
};

// A version 5 mesh: one array per channel in place of "m_VertexData".
struct Version5Mesh
{
    std::string name = "legacy";
    std::vector<StoredInfluence> skin;
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector2f> uv;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(5);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(skin, "m_Skin");
        transfer.Transfer(vertices, "m_Vertices");
        transfer.Transfer(uv, "m_UV");
        transfer.Transfer(normals, "m_Normals");
    }
};
}  // namespace

TEST_F(StoredMeshTest, Version5ArraysBecomeChannels)
{
    Version5Mesh old;
    old.vertices = {Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9)};
    old.normals = {Vector3f(0, 0, 1), Vector3f(0, 1, 0), Vector3f(1, 0, 0)};
    old.uv = {Vector2f(0.25f, 0.5f), Vector2f(0.75f, 1)};
    {
        Mesh& mesh = MakeMesh();
        ASSERT_TRUE(ReadTolerantly(mesh, StoreLayout(old, "Mesh")));
        // Bits 0, 1 and 3: one for each array that held data. Colour and tangent are absent, not
        // filled with defaults.
        EXPECT_EQ(0x0Bu, mesh.GetVertexData().GetChannelMask());
        ASSERT_EQ(3u, mesh.GetVertexCount());
        EXPECT_EQ(8.0f, At<float>(mesh, kShaderChannelVertex, 2, 1));
        EXPECT_EQ(1.0f, At<float>(mesh, kShaderChannelNormal, 2, 0));
        EXPECT_EQ(0.75f, At<float>(mesh, kShaderChannelTexCoord0, 1, 0));
        // The vertex count comes from the positions, and a shorter array leaves zeros for the
        // remaining vertices.
        EXPECT_EQ(0.0f, At<float>(mesh, kShaderChannelTexCoord0, 2, 0));   // only two UVs stored
        EXPECT_EQ(1, mesh.GetVertexData().GetActiveStreamCount());
    }
    {
        // With bone weights the vertices take the skinned hot/cold streams.
        old.skin.resize(3);
        Mesh& mesh = MakeMesh();
        ASSERT_TRUE(ReadTolerantly(mesh, StoreLayout(old, "Mesh")));
        // Positions and normals stay in stream 0 and the texture coordinate moves to stream 1.
        // Without weights the same arrays gave a single stream.
        EXPECT_EQ(2, mesh.GetVertexData().GetActiveStreamCount());
        EXPECT_EQ(1, mesh.GetVertexData().GetStreamIndex(kShaderChannelTexCoord0));
        EXPECT_EQ(0.25f, At<float>(mesh, kShaderChannelTexCoord0, 0, 0));
        EXPECT_EQ(3u, mesh.GetBoneWeights().size());
    }
}
