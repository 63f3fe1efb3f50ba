// The tile reader's status codes, the full content validation and the two
// byte-swap routines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "Runtime/AI/Detour/DetourNavMesh.h"
#include "Tests/AI/NavTestSupport.h"

using namespace Nav;
using NavTest::FlatTile;
using NavTest::Mesh;

namespace
{
class TileFormat : public NavTest::NavFixture
{
};

// Returns a view into the blob's own bytes, so a write through it edits the tile in place.
// Resizing the vector may move the bytes and leave the reference dangling.
dtTileHeader& Header(std::vector<unsigned char>& blob)
{
    return *reinterpret_cast<dtTileHeader*>(blob.data());
}

// Vertices follow the header at 12 bytes each, three floats. Like the helpers below, this takes
// its offset from the counts now in the header, so it needs a header in native byte order, and
// changing a count moves every section behind it.
dtPoly* Polys(std::vector<unsigned char>& blob)
{
    return reinterpret_cast<dtPoly*>(blob.data() + sizeof(dtTileHeader) + 12 * Header(blob).vertCount);
}

dtDetailMesh* DetailMeshes(std::vector<unsigned char>& blob)
{
    return reinterpret_cast<dtDetailMesh*>(reinterpret_cast<unsigned char*>(Polys(blob)) + 32 * Header(blob).polyCount);
}

// Detail vertices have no helper and are stepped over here. A triangle is four uint16_t, 8 bytes,
// so triangle t starts at element 4 * t: element 4 * 2 + 1 is the second corner of triangle 2.
uint16_t* DetailTris(std::vector<unsigned char>& blob)
{
    const dtTileHeader& h = Header(blob);
    return reinterpret_cast<uint16_t*>(reinterpret_cast<unsigned char*>(DetailMeshes(blob)) + 12 * h.detailMeshCount +
                                       12 * h.detailVertCount);
}

dtBoundsNode* Tree(std::vector<unsigned char>& blob)
{
    return reinterpret_cast<dtBoundsNode*>(reinterpret_cast<unsigned char*>(DetailTris(blob)) + 8 * Header(blob).detailTriCount);
}

// The body swap refuses a header in the other order, hence the sequence. A failed ASSERT leaves
// only this helper, not the test that called it.
void SwapAll(std::vector<unsigned char>& blob)
{
    // Native header: swap the body first, then the header.
    ASSERT_TRUE(dtNavMeshDataSwapEndian(blob.data(), static_cast<int>(blob.size())));
    ASSERT_TRUE(dtNavMeshHeaderSwapEndian(blob.data()));
}
}  // namespace

TEST_F(TileFormat, StatusCodesOfTheReader)
{
    Mesh mesh;
    const std::vector<unsigned char> good = NavBuild::WriteTileBlob(FlatTile(0, 0));
    ASSERT_EQ(0x56, good[0]) << "a little-endian blob begins with the bytes 56 41 4E 44";
    ASSERT_EQ(0x44, good[3]);

    // Only the first four bytes are reversed, which is enough for the reader to report the other
    // byte order by its own code.
    std::vector<unsigned char> otherOrder = good;
    std::reverse(otherOrder.begin(), otherOrder.begin() + 4);
    EXPECT_EQ(0x80000001u, mesh.AddBlob(otherOrder));
    std::vector<unsigned char> version = good;
    Header(version).version = 7;
    EXPECT_EQ(0x80000002u, mesh.AddBlob(version));
    // The size must match exactly: one byte too many fails just as one too few does.
    std::vector<unsigned char> longer = good;
    longer.push_back(0);
    EXPECT_EQ(0x80000000u, mesh.AddBlob(longer));
    std::vector<unsigned char> shorter = good;
    shorter.pop_back();
    EXPECT_EQ(0x80000000u, mesh.AddBlob(shorter));
    EXPECT_EQ(0, mesh.nav->getTileCount());

    EXPECT_EQ(DT_SUCCESS, mesh.AddBlob(good, 1));
    EXPECT_EQ(0x80000000u, mesh.AddBlob(good, 1)) << "same surface and cell";
    // The same cell is free again under another surface, so both tiles stay in the mesh.
    EXPECT_EQ(DT_SUCCESS, mesh.AddBlob(good, 2));
    EXPECT_EQ(2, mesh.nav->getTileCount());
}

TEST_F(TileFormat, HostileContentIsRefusedWithTheMeshUnchanged)
{
    const std::vector<unsigned char> good = NavBuild::WriteTileBlob(FlatTile(0, 0, 2));
    // Each entry spoils one thing in an otherwise good tile. For the overflow, 0x08000000 more
    // polygons of 32 bytes add 2^32 bytes, which a 32-bit sum would wrap to zero and so find the
    // size correct. A negative tree index is a skip: from node 0, a skip of bvNodeCount + 1 lands
    // beyond the end, and INT32_MIN cannot be negated in an int.
    const struct
    {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> spoil;
    } cases[] = {
        // Negative counts that keep the total equal to the size.
        {"negative counts", [](std::vector<unsigned char>& b) { Header(b).vertCount += 4; Header(b).detailVertCount -= 4; }},
        {"size overflowing 32 bits", [](std::vector<unsigned char>& b) { Header(b).polyCount += 0x08000000; }},
        {"vertex count 2", [](std::vector<unsigned char>& b) { Polys(b)[0].vertCount = 2; }},
        {"vertex count 7", [](std::vector<unsigned char>& b) { Polys(b)[1].vertCount = 7; }},
        {"vertex index", [](std::vector<unsigned char>& b) { Polys(b)[2].verts[1] = 9; }},
        {"neighbour index", [](std::vector<unsigned char>& b) { Polys(b)[0].edgeNeighbours[1] = 5; }},
        {"border side 9", [](std::vector<unsigned char>& b) { Polys(b)[0].edgeNeighbours[0] = 0x8009; }},
        {"area 32", [](std::vector<unsigned char>& b) { Polys(b)[3].area = 32; }},
        {"detail range", [](std::vector<unsigned char>& b) { DetailMeshes(b)[3].firstDetailTri = 7; }},
        {"polygon without detail", [](std::vector<unsigned char>& b) { DetailMeshes(b)[0].triCount = 0; }},
        {"detail index", [](std::vector<unsigned char>& b) { DetailTris(b)[4 * 2 + 1] = 4; }},
        {"tree leaf", [](std::vector<unsigned char>& b) { Tree(b)[Header(b).bvNodeCount - 1].i = 4; }},
        {"tree skip past the end", [](std::vector<unsigned char>& b) { Tree(b)[0].i = -(Header(b).bvNodeCount + 1); }},
        {"tree skip of the smallest int", [](std::vector<unsigned char>& b) { Tree(b)[1].i = INT32_MIN; }},
        {"quantisation NaN", [](std::vector<unsigned char>& b) { Header(b).treeQuantFactor = std::nanf(""); }},
    };
    for (const auto& c : cases)
    {
        // A new mesh and a new copy for each case, so no case sees what an earlier one left.
        Mesh mesh;
        std::vector<unsigned char> blob = good;
        c.spoil(blob);
        EXPECT_EQ(0x80000000u, mesh.AddBlob(blob)) << c.name;
        EXPECT_EQ(0, mesh.nav->getTileCount()) << c.name;
        EXPECT_EQ(0, mesh.nav->getMaxTiles()) << c.name << ": no slot was taken";
    }
}

TEST_F(TileFormat, TileWithoutTreeIsValid)
{
    Mesh mesh;
    NavBuild::TileSource tile = FlatTile(0, 0);
    tile.buildTree = false;
    ASSERT_EQ(DT_SUCCESS, mesh.Add(tile));
    // The search box spans 0.5 to 1.5 in x and z, and the query has to find a polygon without a
    // tree to walk.
    const float centre[3] = {1, 0, 1}, ext[3] = {0.5f, 1, 0.5f};
    float nearest[3];
    EXPECT_NE(0u, mesh.nav->findNearestPoly(centre, ext, nearest));
}

TEST_F(TileFormat, SwappingTwiceGivesBackTheSameBytes)
{
    std::vector<unsigned char> blob = NavBuild::WriteTileBlob(FlatTile(3, -2, 3));
    // Four different bytes, so a swap done in one direction only would show in the final
    // comparison; a zero would hide it.
    Header(blob).reserved = 0x01020304;
    const std::vector<unsigned char> original = blob;
    SwapAll(blob);
    EXPECT_NE(original, blob);
    EXPECT_EQ(0x44, blob[0]) << "the other order begins with 'D'";
    // The body swap refuses a header still in the other order, unchanged.
    const std::vector<unsigned char> swapped = blob;
    EXPECT_FALSE(dtNavMeshDataSwapEndian(blob.data(), static_cast<int>(blob.size())));
    EXPECT_EQ(swapped, blob);
    // Reading direction: header first, then body.
    ASSERT_TRUE(dtNavMeshHeaderSwapEndian(blob.data()));
    ASSERT_TRUE(dtNavMeshDataSwapEndian(blob.data(), static_cast<int>(blob.size())));
    EXPECT_EQ(original, blob);
}

TEST_F(TileFormat, SwapRoutinesRefuseWhatIsNoTile)
{
    std::vector<unsigned char> blob = NavBuild::WriteTileBlob(FlatTile(0, 0));
    EXPECT_FALSE(dtNavMeshDataSwapEndian(blob.data(), static_cast<int>(blob.size()) - 1));
    Header(blob).version = 15;
    // Taken after the version edit, so the last comparison shows that neither refusal wrote to the
    // blob.
    const std::vector<unsigned char> before = blob;
    EXPECT_FALSE(dtNavMeshHeaderSwapEndian(blob.data()));
    EXPECT_FALSE(dtNavMeshDataSwapEndian(blob.data(), static_cast<int>(blob.size())));
    EXPECT_EQ(before, blob);
}
