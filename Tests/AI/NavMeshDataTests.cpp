// The navigation mesh asset's stored form: padding after tile blobs, blobs of
// the other byte order, failed swaps, and a round trip through the object.
#include <gtest/gtest.h>

#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/AI/NavMeshData.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/AI/NavTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Checks that navigation mesh data survives being stored and read back, in this machine's byte
// order and in the opposite one. Write and Read push a value through the streamed transfers, with
// kSwap choosing the order, while SampleFields supplies the data and ExpectSameFields judges the
// result. HandBytes and HandTile build the same layout without the writer, so a mistake shared by
// writer and reader still shows. Tests that load a tile install allocation hooks first and reset
// them once the mesh is gone. Log captures start after the bytes are written, so they hold
// messages from reading.
template<bool kSwap, class T>
dynamic_array<uint8_t> Write(T& value)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter cacher(bytes);
    StreamedBinaryWrite<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    value.Transfer(transfer);
    EXPECT_TRUE(transfer.GetCachedWriter().CompleteWriting());
    return bytes;
}

// Fills value from bytes and returns false if the reader ran past their end. A blob that fails its
// byte swap does not make this false; it shows up in the log instead, so tests of the swapped
// order check both.
template<bool kSwap, class T>
bool Read(T& value, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader cacher(bytes);
    StreamedBinaryRead<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    value.Transfer(transfer);
    // Taken before End() closes the reader, so the result describes the finished transfer.
    const bool ok = !transfer.GetCachedReader().IsOutOfBounds();
    transfer.GetCachedReader().End();
    return ok;
}

// A native-order blob for the flat tile at grid cell (x, 1), two cells to a side.
std::vector<uint8_t> Blob(int x)
{
    return NavBuild::WriteTileBlob(NavTest::FlatTile(x, 1, 2));
}

void SetBlob(NavMeshTileData& tile, const std::vector<uint8_t>& blob)
{
    tile.m_MeshData.assign(blob.begin(), blob.end());
}

NavMeshData::Fields SampleFields()
{
    NavMeshData::Fields fields;
    fields.m_NavMeshParams = NavMeshParams{8.0f, 2.0f, 0.5f, 0.4f, 0.2f};
    // Three entries, but only 0 and 2 get a blob. The empty one in the middle checks that an entry
    // without data keeps its place and does not shift the next one.
    fields.m_NavMeshTiles.resize(3);
    SetBlob(fields.m_NavMeshTiles[0], Blob(0));
    SetBlob(fields.m_NavMeshTiles[2], Blob(1));
    HeightMeshData mesh;
    mesh.m_Vertices.push_back(Vector3f(0, 1, 0));
    mesh.m_Vertices.push_back(Vector3f(1, 1, 0));
    mesh.m_Vertices.push_back(Vector3f(0, 1, 1));
    for (int i : {0, 2, 1})
        mesh.m_Indices.push_back(i);
    fields.m_HeightMeshes.push_back(mesh);
    AutoOffMeshLinkData link;
    link.m_Start = Vector3f(1, 2, 3);
    link.m_End = Vector3f(4, 5, 6);
    link.m_Radius = 0.5f;
    // 513 is 0x0201, so its two bytes differ: left unswapped it would read as 0x0102, which is
    // 258.
    link.m_LinkType = 513;
    link.m_Area = 2;
    link.m_LinkDirection = 1;
    fields.m_OffMeshLinks.push_back(link);
    return fields;
}

// Compares the tiles of a and b byte for byte, but checks the height mesh and link of b against
// the literals from SampleFields, so it suits only data that began there. An ASSERT that fails
// here leaves this helper, not the test that called it.
void ExpectSameFields(const NavMeshData::Fields& a, const NavMeshData::Fields& b)
{
    ASSERT_EQ(a.m_NavMeshTiles.size(), b.m_NavMeshTiles.size());
    for (size_t i = 0; i < a.m_NavMeshTiles.size(); ++i)
    {
        // Must come before std::equal, which takes no end for the second range and would read past
        // a shorter blob.
        ASSERT_EQ(a.m_NavMeshTiles[i].m_MeshData.size(), b.m_NavMeshTiles[i].m_MeshData.size());
        EXPECT_TRUE(std::equal(a.m_NavMeshTiles[i].m_MeshData.begin(), a.m_NavMeshTiles[i].m_MeshData.end(),
                               b.m_NavMeshTiles[i].m_MeshData.begin()))
            << "tile " << i;
    }
    EXPECT_EQ(a.m_NavMeshParams.walkableClimb, b.m_NavMeshParams.walkableClimb);
    ASSERT_EQ(1u, b.m_HeightMeshes.size());
    EXPECT_EQ(2, b.m_HeightMeshes[0].m_Indices[1]);
    ASSERT_EQ(1u, b.m_OffMeshLinks.size());
    EXPECT_EQ(513, b.m_OffMeshLinks[0].m_LinkType);
    EXPECT_EQ(2, b.m_OffMeshLinks[0].m_Area);
    EXPECT_EQ(6.0f, b.m_OffMeshLinks[0].m_End.z);
}

// Bytes laid out by hand from the stored form's field list, in either byte
// order: what a machine of that order writes.
struct HandBytes
{
    bool bigEndian;
    std::vector<uint8_t> bytes;

    // Appends the low size bytes of value, most significant first when bigEndian is set.
    // Put(0x0201, 2) shifts by 8 then 0 and gives 02 01; in the other order it shifts by 0 then 8
    // and gives 01 02.
    void Put(uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes.push_back(uint8_t(value >> (8 * (bigEndian ? size - 1 - i : i))));
    }
    void U32(uint32_t value) { Put(value, 4); }
    void U16(uint16_t value) { Put(value, 2); }
    void U8(uint8_t value) { bytes.push_back(value); }
    void F32(float value)
    {
        // Goes through the bit pattern, so a float's bytes are ordered just like those of a 32-bit
        // integer.
        uint32_t bits;
        memcpy(&bits, &value, 4);
        U32(bits);
    }
    void Vec(float x, float y, float z)
    {
        F32(x);
        F32(y);
        F32(z);
    }
};

// A one-triangle tile at (2, 3): the 72-byte header, three vertices, one
// polygon, its detail sub-mesh and detail triangle, no tree (160 bytes).
std::vector<uint8_t> HandTile(bool bigEndian)
{
    HandBytes b{bigEndian, {}};
    b.U32(0x444E4156);  // "DNAV"
    b.U32(16);
    b.U32(2);            // x
    b.U32(3);            // y
    // Four equal bytes read the same in both orders, so this word shows that the value is kept,
    // not whether it is swapped.
    b.U32(0xA5A5A5A5u);  // reserved, carried
    b.U32(1);            // polygons
    b.U32(3);            // vertices
    b.U32(1);            // detail sub-meshes
    b.U32(0);            // detail vertices
    b.U32(1);            // detail triangles
    b.U32(0);            // tree nodes
    // The bounds follow from the cell and a tile size of 8: x from 2 * 8 = 16 to 24, z from 3 * 8
    // = 24 to 32. With the float after them they complete the header: 11 * 4 + 7 * 4 = 72 bytes.
    b.Vec(16.0f, 0.0f, 24.0f);
    b.Vec(24.0f, 1.0f, 32.0f);
    b.F32(5.0f);
    b.Vec(16.0f, 0.5f, 24.0f);
    b.Vec(16.0f, 0.5f, 32.0f);
    b.Vec(24.0f, 0.5f, 24.0f);
    // A polygon has six vertex slots whatever its shape; the vertex count of 3 below says that the
    // last three are unused.
    for (uint16_t v : {0, 1, 2, 0, 0, 0})
        b.U16(v);
    for (int e = 0; e < 6; ++e)
        b.U16(0);
    b.U32(1);  // flags
    b.U8(3);   // vertex count
    b.U8(0);   // area
    b.U8(0);
    b.U8(0);
    b.U32(0);  // first detail vertex
    b.U32(0);  // first detail triangle
    b.U16(0);
    b.U16(1);
    // The closing 8 bytes. The total is 72 header + 36 vertices + 32 polygon + 12 sub-mesh + 8
    // triangle = 160.
    for (uint16_t v : {0, 1, 2, 0})
        b.U16(v);
    return b.bytes;
}
}  // namespace

TEST(NavMeshData, StreamedFormPadsBlobsToFourBytes)
{
    NavMeshData::Fields fields;
    fields.m_NavMeshTiles.resize(2);
    // Five is not a multiple of four, so three padding bytes have to follow. Without them the tile
    // size would start at offset 17 instead of 20.
    fields.m_NavMeshTiles[0].m_MeshData.resize_initialized(5, 0xab);
    fields.m_NavMeshParams.tileSize = 3.0f;
    const dynamic_array<uint8_t> bytes = Write<false>(fields);
    // tile count, then 4 + 5 bytes padded to 12, the empty entry's count of 0.
    ASSERT_GE(bytes.size(), 24u);
    float tileSize;
    memcpy(&tileSize, &bytes[4 + 12 + 4], 4);
    EXPECT_EQ(3.0f, tileSize);
    uint32_t emptyCount;
    memcpy(&emptyCount, &bytes[4 + 12], 4);
    EXPECT_EQ(0u, emptyCount);
    NavMeshData::Fields back;
    ASSERT_TRUE(Read<false>(back, bytes));
    // The padding is skipped on reading and does not count towards the blob's size.
    EXPECT_EQ(5u, back.m_NavMeshTiles[0].m_MeshData.size());
    EXPECT_TRUE(back.m_NavMeshTiles[1].m_MeshData.empty());
    EXPECT_EQ(3.0f, back.m_NavMeshParams.tileSize);
}

TEST(NavMeshData, FileOfTheOtherByteOrderGivesNativeBlobs)
{
    const NavMeshData::Fields native = SampleFields();
    // As a machine of the other order writes it: blobs in that order too.
    NavMeshData::Fields foreign = native;
    for (NavMeshTileData& tile : foreign.m_NavMeshTiles)
    {
        if (tile.m_MeshData.empty())
            continue;
        // The body is swapped before the header because this step finds its arrays through the
        // header's counts, which must still be in native order. Reading a foreign blob needs the
        // reverse: header first, then body.
        ASSERT_TRUE(Nav::dtNavMeshDataSwapEndian(&tile.m_MeshData[0], static_cast<int>(tile.m_MeshData.size())));
        ASSERT_TRUE(Nav::dtNavMeshHeaderSwapEndian(&tile.m_MeshData[0]));
    }
    const dynamic_array<uint8_t> bytes = Write<true>(foreign);
    LogCapture capture;
    NavMeshData::Fields streamed;
    ASSERT_TRUE(Read<true>(streamed, bytes));
    ExpectSameFields(native, streamed);

    // The tolerant reader with the swap flag does the same.
    TypeTree tree(kMemTempAlloc);
    // Running the sample through the proxy records the field layout in the tree. The tolerant
    // reader is driven by that tree and takes the byte order as a run-time flag, not as a template
    // argument.
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
    NavMeshData::Fields shape = SampleFields();
    proxy.Transfer(shape, "Base");
    MemoryCacheReader cacher(bytes);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, bytes.size(), kTransferSwapBytes, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    NavMeshData::Fields tolerant;
    reader.Transfer(tolerant, "Base");
    reader.GetCachedReader().End();
    ExpectSameFields(native, tolerant);
    // One capture spans both reads, so neither the streamed nor the tolerant reader may have
    // logged a failed swap.
    EXPECT_TRUE(capture.Errors().empty());

    // The tiles load.
    NavTest::InstallFailingHooks(-1);
    {
        // The inner scope ends the mesh's life while the hooks are still installed, so its memory
        // is released through the same functions that allocated it.
        NavTest::Mesh mesh;
        EXPECT_EQ(Nav::DT_SUCCESS, mesh.AddBlob(std::vector<unsigned char>(streamed.m_NavMeshTiles[0].m_MeshData.begin(),
                                                                        streamed.m_NavMeshTiles[0].m_MeshData.end())));
    }
    Nav::dtAllocSetCustom(nullptr, nullptr, nullptr, nullptr, nullptr);
}

// A navigation mesh written by a big-endian machine, laid out by hand: the
// stream's counts, floats and link fields big-endian, and the tile blob in
// that order too. Read on this machine, every field comes out right and the
// blob equals the same tile laid out in this machine's order, so it loads.
TEST(NavMeshData, AMeshStoredBigEndianIsReadRight)
{
    HandBytes file{true, {}};
    const std::vector<uint8_t> tile = HandTile(true);
    file.U32(1);  // m_NavMeshTiles
    file.U32(uint32_t(tile.size()));
    // 160 is a multiple of four, so no padding has to be added by hand before the parameters.
    file.bytes.insert(file.bytes.end(), tile.begin(), tile.end());
    for (float value : {8.0f, 2.0f, 0.5f, 0.4f, 0.2f})  // m_NavMeshParams
        file.F32(value);
    file.U32(0);  // m_Heightmaps
    file.U32(0);  // m_HeightMeshes
    file.U32(1);  // m_OffMeshLinks
    // One link takes 12 + 12 + 4 + 2 + 1 + 1 = 32 bytes: start, end, radius, type, area and
    // direction, in that order.
    file.Vec(1.0f, 2.0f, 3.0f);
    file.Vec(4.0f, 5.0f, 6.0f);
    file.F32(0.75f);
    file.U16(513);
    file.U8(7);
    file.U8(1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(file.bytes.begin(), file.bytes.end());

    LogCapture capture;
    NavMeshData::Fields read;
    ASSERT_TRUE(Read<true>(read, bytes));
    EXPECT_TRUE(capture.Errors().empty());
    ASSERT_EQ(1u, read.m_NavMeshTiles.size());
    const std::vector<uint8_t> native = HandTile(false);
    const dynamic_array<uint8_t>& blob = read.m_NavMeshTiles[0].m_MeshData;
    ASSERT_EQ(native.size(), blob.size());
    // Covers the whole blob, so a field the swap missed, or swapped at the wrong width, shows up
    // here unless its bytes read the same both ways.
    EXPECT_TRUE(std::equal(native.begin(), native.end(), blob.begin())) << "the blob in this machine's order";
    EXPECT_EQ(2.0f, read.m_NavMeshParams.walkableHeight);
    EXPECT_EQ(0.2f, read.m_NavMeshParams.cellSize);
    ASSERT_EQ(1u, read.m_OffMeshLinks.size());
    EXPECT_EQ(Vector3f(4.0f, 5.0f, 6.0f), read.m_OffMeshLinks[0].m_End);
    EXPECT_EQ(0.75f, read.m_OffMeshLinks[0].m_Radius);
    EXPECT_EQ(513, read.m_OffMeshLinks[0].m_LinkType);
    EXPECT_EQ(7, read.m_OffMeshLinks[0].m_Area);
    EXPECT_EQ(1, read.m_OffMeshLinks[0].m_LinkDirection);

    NavTest::InstallFailingHooks(-1);
    {
        NavTest::Mesh mesh;
        EXPECT_EQ(Nav::DT_SUCCESS, mesh.AddBlob(std::vector<unsigned char>(blob.begin(), blob.end())));
    }
    Nav::dtAllocSetCustom(nullptr, nullptr, nullptr, nullptr, nullptr);
}

// A failed swap is reported but not fatal: the read still succeeds and the blob stays in the asset
// unchanged.
TEST(NavMeshData, BlobThatIsNoTileLogsBothSwapStepsAndKeepsItsBytes)
{
    NavMeshData::Fields fields;
    fields.m_NavMeshTiles.resize(1);
    fields.m_NavMeshTiles[0].m_MeshData.resize_initialized(100, 0x11);
    const dynamic_array<uint8_t> bytes = Write<true>(fields);
    LogCapture capture;
    NavMeshData::Fields back;
    ASSERT_TRUE(Read<true>(back, bytes));
    // The log holds the text of the failed conditions, so rewording those expressions in the
    // reading code breaks this test. The order shows that the header is tried first and that the
    // body step still runs after the header has failed.
    EXPECT_EQ((std::vector<std::string>{"!dtNavMeshHeaderSwapEndian (&data[0])", "!dtNavMeshDataSwapEndian (&data[0], data.size ())"}),
              capture.Errors());
    ASSERT_EQ(100u, back.m_NavMeshTiles[0].m_MeshData.size());
    EXPECT_EQ(0x11, back.m_NavMeshTiles[0].m_MeshData[99]);
}

TEST(NavMeshData, ObjectRoundTripAndStoredTree)
{
    // Has to come before Produce, which creates the object from its registered class ID.
    NavTest::EnsureClassesRegistered();
    NavMeshData& data = *static_cast<NavMeshData*>(Object::Produce(kNavMeshDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_TRUE(data.GetNavMeshTiles().empty());
    EXPECT_EQ(0.0f, data.GetNavMeshParams().tileSize);
    data.GetFieldsForWriting() = SampleFields();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        MemoryCacheWriter cacher(bytes);
        StreamedBinaryWrite<false> transfer;
        transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
        // Enters through the object's virtual transfer, unlike the tests above, which call
        // Transfer on the fields directly.
        data.VirtualRedirectTransfer(transfer);
        ASSERT_TRUE(transfer.GetCachedWriter().CompleteWriting());
    }
    NavMeshData& back = *static_cast<NavMeshData*>(Object::Produce(kNavMeshDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
    {
        MemoryCacheReader cacher(bytes);
        StreamedBinaryRead<false> reader;
        reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
        back.VirtualRedirectTransfer(reader);
        EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
        reader.GetCachedReader().End();
    }
    ExpectSameFields(data.GetFieldsForWriting(), back.GetFieldsForWriting());

    TypeTree tree(kMemTempAlloc);
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
    data.VirtualRedirectTransfer(proxy);
    std::string dump;
    tree.Root().DebugPrint(dump);
    // The sample holds no heightmap and sets no HeightMeshBVNode, yet their names must appear: the
    // tree describes an array's element type even when the array is empty.
    for (const char* name : {"m_NavMeshTiles", "NavMeshTileData", "m_MeshData", "NavMeshParams", "walkableClimb", "HeightmapData",
                             "terrainData", "HeightMeshData", "HeightMeshBVNode", "AutoOffMeshLinkData", "m_LinkDirection"})
        EXPECT_NE(std::string::npos, dump.find(name)) << name;
    DestroySingleObject(&data);
    DestroySingleObject(&back);
}
