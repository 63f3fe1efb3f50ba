/*
 * Turns a content hash into a piece's relative path, then writes and reads pieces through such
 * paths in a temporary folder. The piece type given to the templates picks the extension and the
 * reader, so the tests of paths and of reads rest on the same lookup. The round trip writes a
 * precomputed system under one hash and loads its pieces back. The failure tests plant raw bytes
 * at the same paths and check the return value, the out pointer and the log together. A piece that
 * loads belongs to the test, which must release it.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Files/File.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIDataWriter.h"
#include "Tests/GI/GITestScenes.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
TEST(GIDataFiles, PiecesLieInTheFolderOfTheirFirstByte)
{
    Hash128 hash = TestHash(0x3f, 0xa0);
    std::string digits = Hash128ToString(hash);
    ASSERT_EQ(digits.substr(0, 2), "3f");
    // Solver type -1 asks for the current platform's extension, here sse, while the explicit 0
    // further down gives ref. Pieces without a solver extension end after their own.
    EXPECT_EQ(GetHashedDataPath<Enlighten::RadSystemCore>(hash, -1), "3f/" + digits + ".rsc.sse");
    EXPECT_EQ(GetHashedDataPath<RadiosityNormalTexture>(hash, -1), "3f/" + digits + ".rnt");
    EXPECT_EQ(GetHashedDataPath<Enlighten::InputWorkspace>(hash, 0), "3f/" + digits + ".iws.ref");
    EXPECT_EQ(GetHashedDataPath<ChartMask>(hash, -1), "3f/" + digits + ".ecm");
    EXPECT_EQ(GetRelativeHashFilePath(hash, ""), "3f/" + digits);
    // The four kinds with a solver extension are those whose null data names one.
    EXPECT_STREQ(GetPlatformSpecificExtension<Enlighten::RadProbeSetCore>(nullptr), "ref");
}

TEST(GIDataFiles, SolverExtensionsAndBuildTargets)
{
    // The two lookups differ in the first row only: -1 has no postfix of its own, but as a request
    // for the current platform it resolves to sse.
    const struct
    {
        int type;
        const char* postfix;
        const char* current;
    } extensions[] = {{-1, "nil", "sse"}, {0, "ref", "ref"}, {1, "sse", "sse"}, {2, "nil", "nil"}, {3, "ps3", "ps3"},
                      {4, "nil", "nil"}, {5, "neo", "neo"}, {6, "nil", "nil"}};
    for (const auto& e : extensions)
    {
        EXPECT_STREQ(GetEnlightenPlatformPostfix(e.type), e.postfix) << e.type;
        EXPECT_STREQ(GetCurrentPlatformExtension(e.type), e.current) << e.type;
    }
    // The solver numbers are the types of the table above: 5 is neo, 1 is sse and 0 is ref.
    // Targets such as 34 and -5 fall to ref.
    const struct
    {
        int target, solver;
    } targets[] = {{9, 5}, {13, 5}, {30, 5}, {32, 5}, {2, 1}, {4, 1}, {7, 1}, {14, 1}, {33, 1}, {3, 0}, {8, 0}, {1, 0}, {34, 0}, {-5, 0}};
    for (const auto& t : targets)
        EXPECT_EQ(GetSolverTypeForBuildTarget(t.target), t.solver) << t.target;
}

TEST(GIDataFiles, OnlyBundleFoldersHaveAFallback)
{
    // The archive's first folder is kept and the rest replaced: /A/B/C becomes /A/Lightmaps. A
    // plain path gives an empty string, meaning no fallback.
    EXPECT_EQ(GetGIFallbackFolder("archive:/A/B/C"), "archive:/A/Lightmaps");
    EXPECT_EQ(GetGIFallbackFolder("/data/GI/level0"), "");
    TemporaryFolder folder("gi-files");
    LogCapture log;
    // The address 1 is a marker that is never dereferenced. It shows that a missing file leaves
    // the caller's pointer untouched.
    Enlighten::RadSystemCore* core = reinterpret_cast<Enlighten::RadSystemCore*>(1);
    EXPECT_FALSE(ReadHashedData(&core, folder.Path(), TestHash(1), -1, true));
    EXPECT_EQ(core, reinterpret_cast<Enlighten::RadSystemCore*>(1));
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_FALSE(ReadHashedData(&core, folder.Path(), TestHash(1), -1, false));
    EXPECT_TRUE(log.Contains("Failed opening GI file: '" + GetHashedDataPath<Enlighten::RadSystemCore>(TestHash(1), -1) + "'."));
}

TEST(GIDataFiles, WrittenSystemPiecesReadBack)
{
    TemporaryFolder folder("gi-files");
    Enlighten::PrecomputedSystem system = PrecomputeBoxRoom(TestGuid(1, 2), 2);
    Hash128 hash = TestHash(0x42);
    ASSERT_TRUE(WriteSystemFiles(folder.Path(), hash, system));
    Enlighten::RadSystemCore* core = nullptr;
    ASSERT_TRUE(ReadHashedData(&core, folder.Path(), hash, -1, false));
    // Six quads of 2 x 2 clusters each make 24.
    EXPECT_EQ(core->numClusters, 24);
    EXPECT_EQ(core->header.guid, TestGuid(1, 2));
    EXPECT_EQ(core->formFactors.size(), system.core.formFactors.size());
    RadiosityNormalTexture* normals = nullptr;
    ASSERT_TRUE(ReadHashedData(&normals, folder.Path(), hash, -1, false));
    EXPECT_EQ(normals->width, core->outputWidth);
    // The texels lie in the piece's own allocation, right after a 16-byte header, so they must not
    // be freed separately.
    EXPECT_EQ(normals->texels, reinterpret_cast<uint8_t*>(normals) + 16);
    ChartMask* mask = nullptr;
    ASSERT_TRUE(ReadHashedData(&mask, folder.Path(), hash, -1, false));
    // The mask covers the image the albedo is drawn into, twice its size, one
    // chart per quad: the floor (quad 0) starts the first row.
    EXPECT_EQ(mask->width, 2 * core->albedoWidth);
    EXPECT_EQ(mask->height, 2 * core->albedoHeight);
    EXPECT_EQ(mask->values[0], 0);
    // This is the first value of the last row, which belongs to the last of the six quads, number
    // 5.
    EXPECT_EQ(mask->values[size_t(mask->width) * (mask->height - 1)], 5);
    Enlighten::PrecomputedVisibilityData* vis = nullptr;
    ASSERT_TRUE(ReadHashedData(&vis, folder.Path(), hash, -1, false));
    EXPECT_EQ(vis->numPoints, int32_t(system.workspace.points.size()));
    ReleasePiece(core);
    ReleasePiece(normals);
    ReleasePiece(mask);
    ReleasePiece(vis);
}

// Truncated, oversized and negative headers: one error each, no piece, no crash.
TEST(GIDataFiles, BadNormalTexturesChartMasksAndVisibilityAreRefused)
{
    TemporaryFolder folder("gi-files");
    Hash128 hash = TestHash(0x10);
    const std::string rnt = folder.Path(GetHashedDataPath<RadiosityNormalTexture>(hash, -1));
    const std::string ecm = folder.Path(GetHashedDataPath<ChartMask>(hash, -1));
    const std::string vis = folder.Path(GetHashedDataPath<Enlighten::PrecomputedVisibilityData>(hash, -1));
    // Some cases pass a careless check. 65536 x 65536 x 4 is 2^34, which wraps to 0 in 32 bits,
    // and -2 x -3 is a plausible 6. The visibility length of 8 matches the bytes that follow it,
    // yet is too small for a block.
    const struct
    {
        const std::string* path;
        std::string bytes;
        const char* what;
    } cases[] = {
        {&rnt, Int32Bytes({2, 2, 1, 2, 3}), "texels end early"},
        {&rnt, Int32Bytes({-1, 4}), "negative width"},
        {&rnt, Int32Bytes({65536, 65536, 0}), "w x h x 4 past 2^32"},
        {&rnt, Int32Bytes({1000, 1000, 0}), "more texels than bytes"},
        {&rnt, Int32Bytes({3}), "no height"},
        {&ecm, Int32Bytes({2, 2, 5}), "values end early"},
        {&ecm, Int32Bytes({-2, 3}), "negative width"},
        {&ecm, Int32Bytes({-2, -3}), "both negative"},
        {&ecm, Int32Bytes({0x7fffffff, 0x7fffffff}), "huge"},
        {&vis, Int32Bytes({100, 1, 2}), "length past the file"},
        {&vis, Int32Bytes({-1}), "length of 4 GiB"},
        {&vis, Int32Bytes({8, 0, 0}), "too short for a block"},
        {&vis, std::string("\x01\x00", 2), "truncated length"},
    };
    for (const auto& c : cases)
    {
        // Clearing the folder keeps an earlier case's file from being read in place of this one.
        DeleteFileOrDirectoryIfExists(folder.Path().c_str(), true);
        WriteRawFile(*c.path, c.bytes);
        LogCapture log;
        bool read = false;
        // The cases point at the three strings above, so comparing addresses is enough to choose
        // the piece type.
        if (c.path == &rnt)
        {
            RadiosityNormalTexture* t = nullptr;
            read = ReadHashedData(&t, folder.Path(), hash, -1, false);
            EXPECT_EQ(t, nullptr) << c.what;
        }
        else if (c.path == &ecm)
        {
            ChartMask* m = nullptr;
            read = ReadHashedData(&m, folder.Path(), hash, -1, false);
            EXPECT_EQ(m, nullptr) << c.what;
        }
        else
        {
            Enlighten::PrecomputedVisibilityData* v = nullptr;
            read = ReadHashedData(&v, folder.Path(), hash, -1, false);
            EXPECT_EQ(v, nullptr) << c.what;
        }
        EXPECT_FALSE(read) << c.what;
        // Exactly one error: a refusal must not be reported again by an outer layer.
        ASSERT_EQ(log.Errors().size(), 1u) << c.what;
        EXPECT_NE(log.Errors()[0].find("Failed reading from: '"), std::string::npos) << c.what;
    }
}

TEST(GIDataFiles, EmptyChartMaskAndSilentUnreadablePieces)
{
    TemporaryFolder folder("gi-files");
    Hash128 hash = TestHash(0x11);
    // A width of 0 is valid, unlike a negative one: the mask loads without values and keeps its
    // height.
    WriteRawFile(folder.Path(GetHashedDataPath<ChartMask>(hash, -1)), Int32Bytes({0, 5}));
    ChartMask* mask = nullptr;
    ASSERT_TRUE(ReadHashedData(&mask, folder.Path(), hash, -1, false));
    EXPECT_EQ(mask->values, nullptr);
    EXPECT_EQ(mask->height, 5);
    mask->Release();
    // A silent read of a file that opens but does not read is a failure too.
    WriteRawFile(folder.Path(GetHashedDataPath<RadiosityNormalTexture>(hash, -1)), Int32Bytes({4}));
    LogCapture log;
    // Here the marker is replaced by null, because the file was opened. Only a file that is
    // missing leaves the pointer as it was.
    RadiosityNormalTexture* t = reinterpret_cast<RadiosityNormalTexture*>(1);
    EXPECT_FALSE(ReadHashedData(&t, folder.Path(), hash, -1, true));
    EXPECT_EQ(t, nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

TEST(GIDataFiles, HashVariantsDependOnNameAndHash)
{
    // The same name and hash must give the same variant, or data stored under it could not be
    // found again.
    Hash128 a = CreateHashVariant("albedo", TestHash(1));
    EXPECT_EQ(a, CreateHashVariant("albedo", TestHash(1)));
    EXPECT_NE(a, CreateHashVariant("emission", TestHash(1)));
    EXPECT_NE(a, CreateHashVariant("albedo", TestHash(2)));
}
}  // namespace
