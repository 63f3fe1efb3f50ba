// The light probes asset: its stored form (a stream laid out by hand, the
// builder's files in both byte orders, with and without type trees), the
// combined probes with and without the realtime-GI runtime's, the probe-set
// maps, the tetrahedralisation hash, and the refusal of data whose indices or
// values the queries could not follow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Misc/SpookyHash.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Tests/Lighting/LightingTestSupport.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Serialization/SerializedFileTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataFolderBuilder/LightingWriter.h"

namespace
{
// A little-endian stream laid out field by field.
struct Stream
{
    // Name() pads against the length of this whole buffer, so a stream must start empty for its
    // alignment to match the stored form.
    std::vector<uint8_t> bytes;

    // Appends the value's bytes as the host holds them, so the stream comes out little-endian on a
    // little-endian host. The width appended follows T: an int adds four bytes, a uint8_t one.
    template<class T>
    Stream& Put(T value)
    {
        uint8_t raw[sizeof(T)];
        memcpy(raw, &value, sizeof(T));
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
        return *this;
    }
    Stream& Int(int32_t value) { return Put(value); }
    Stream& Float(float value) { return Put(value); }
    Stream& Vector(float x, float y, float z) { return Float(x).Float(y).Float(z); }
    Stream& HashOf(uint8_t first)
    {
        // The cast selects the one-byte Put. first + i is an int, and passing it on as it stands
        // would append 64 bytes instead of 16.
        for (int i = 0; i < 16; ++i)
            Put(static_cast<uint8_t>(first + i));
        return *this;
    }
    Stream& Name(const std::string& name)
    {
        // A string is its length, its characters and zeros up to the next multiple of four.
        // "Probes" takes 4 + 6 + 2 = 12 bytes. The stored length does not count the padding.
        Int(static_cast<int32_t>(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
};

// Gives the same byte pattern as Stream::HashOf, so a hash streamed from one first byte equals the
// one built here from that byte. HashOf(0x10) holds 0x10, 0x11 and so on up to 0x1F.
Hash128 HashOf(uint8_t first)
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.hashData.bytes[i] = static_cast<uint8_t>(first + i);
    return hash;
}

// One cell over four probes, rows e(r, c) = 10 r + c + 0.5, one probe set, one
// entry of the non-tetrahedralised map, one baked probe per position whose
// coefficient i of probe p is p + i / 100.
Stream HandMadeAsset(int tetrahedronIndex0 = 0, int neighbor2 = 0, int setOffset = 0, int mapValue = 0)
{
    // With the defaults the asset is valid, and each argument replaces one index so that a test
    // can break a single rule. The parts take 12 (name), 84 (cells), 16 (rays), 28 (sets), 52
    // (positions), 24 (map) and 436 (baked) bytes, 652 together. Tests that count offsets back
    // from the end depend on these sizes and on their order.
    Stream s;
    s.Name("Probes");
    s.Int(1);  // m_Tetrahedra
    s.Int(tetrahedronIndex0).Int(1).Int(2).Int(3);
    // There is one cell, so 0 is the one neighbour index that exists. The cell names itself as its
    // neighbour on each side.
    s.Int(0).Int(0).Int(neighbor2).Int(0);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            s.Float(10.0f * row + column + 0.5f);
    s.Int(1).Vector(0.0f, 1.0f, 0.0f);  // m_HullRays
    // Offset 0 and size 4 cover exactly the four positions below, so moving the offset by one
    // either way puts the set outside them.
    s.Int(1).HashOf(0x10).Int(setOffset).Int(4);  // m_ProbeSets
    s.Int(4).Vector(0, 0, 0).Vector(1, 0, 0).Vector(0, 1, 0).Vector(0, 0, 1);
    // The key repeats the set's hash and the value is an index into m_ProbeSets, not a probe
    // offset. A lookup goes from the hash to set 0 and returns that set's offset and size, (0, 4).
    s.Int(1).HashOf(0x10).Int(mapValue);  // m_NonTetrahedralizedProbeSetIndexMap
    s.Int(4);
    for (int probe = 0; probe < 4; ++probe)
        for (int i = 0; i < 27; ++i)
            s.Float(probe + i / 100.0f);
    return s;
}

// Adds makers for light probes and for coefficient patterns to the lighting fixture. In the
// patterns each coefficient differs from its neighbours, so a swapped index or channel shows up as
// a wrong number.
class LightProbesTest : public LightingFixture
{
protected:
    // The object starts without data; the tests fill it by reading a stream or through its
    // setters.
    LightProbes* MakeProbes() { return static_cast<LightProbes*>(MakeObject(kLightProbesClassID)); }

    // Four probes at the corners of the unit tetrahedron, built by the builder.
    LightProbes* MakeCornerProbes()
    {
        LightProbeSetSpec set;
        set.hash = HashOf(1);
        set.positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
        std::string error;
        LightProbes* probes = MakeLightProbes("Corners", {set}, PositionFieldProbe, error);
        // An ASSERT cannot be used here because it returns without a value from a function that
        // must return one. A failure is recorded and null is returned, which is why the callers
        // assert on the pointer before using it.
        EXPECT_NE(nullptr, probes) << error;
        // The builder's object does not come from MakeObject, so its ID is added to the fixture's
        // list by hand.
        if (probes != nullptr)
            m_Made.push_back(probes->GetInstanceID());
        return probes;
    }

    // Coefficient i is base + i over the 27 values, nine for each of three colour channels.
    // Probe(100).sh[4] is 104.
    static SphericalHarmonicsL2 Probe(float base)
    {
        SphericalHarmonicsL2 probe;
        for (int i = 0; i < 27; ++i)
            probe.sh[i] = base + i;
        return probe;
    }

    // The order-1 counterpart has four coefficients per channel, 12 in total. Order1(1) runs from
    // 1 to 12.
    static SphericalHarmonicsL1 Order1(float base)
    {
        SphericalHarmonicsL1 probe;
        for (int i = 0; i < 12; ++i)
            probe.sh[i] = base + i;
        return probe;
    }

    // Copies the array into a vector so that EXPECT_EQ compares the values rather than two
    // addresses, and prints them on a mismatch. The comparison is exact, with no tolerance.
    static std::vector<float> Coefficients(const SphericalHarmonicsL2& probe) { return std::vector<float>(probe.sh, probe.sh + 27); }
};
}  // namespace

TEST_F(LightProbesTest, AHandMadeStreamReadsWithItsMatrixStoredByColumns)
{
    const Stream stream = HandMadeAsset();
    LightProbes* probes = MakeProbes();
    // The capture has to exist before the read, or errors logged during it would be missed.
    LogCapture log;
    ASSERT_TRUE(ReadStreamed(*probes, stream.bytes));
    EXPECT_TRUE(log.Errors().empty()) << log.Console();
    EXPECT_STREQ("Probes", probes->GetName());
    const LightProbeData& data = probes->GetLightProbeData();
    ASSERT_EQ(1u, data.m_Tetrahedralization.m_Tetrahedra.size());
    const Tetrahedron& cell = data.m_Tetrahedralization.m_Tetrahedra[0];
    EXPECT_EQ(3, cell.indices[3]);
    // "e12" (row 1, column 2) was the seventh value streamed and is float 3 * 2 + 1.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(10.0f * row + column + 0.5f, cell.matrix.m_Data[3 * column + row]) << row << column;
    // The value 12.5 is 10 * 1 + 2 + 0.5, written out as a number so that the check does not rest
    // on the loop's own index formula.
    EXPECT_EQ(12.5f, cell.matrix.m_Data[7]);
    ASSERT_EQ(1u, data.m_ProbeSets.size());
    EXPECT_EQ(HashOf(0x10), data.m_ProbeSets[0].m_Hash);
    EXPECT_EQ(4, data.m_ProbeSets[0].m_Size);
    EXPECT_EQ(4, probes->GetNumProbes());
    EXPECT_EQ(Vector3f(0, 0, 1), data.m_Positions[3]);
    ASSERT_EQ(4u, probes->GetBakedCoefficients().size());
    // Probe 2, coefficient 26 is 2 + 26 / 100. It is the last coefficient of its probe, so a wrong
    // stride between probes would show here.
    EXPECT_FLOAT_EQ(2.26f, probes->GetBakedCoefficients()[2].sh[26]);
    EXPECT_EQ(std::make_pair(0, 4), probes->GetNonTetrahedralizedProbeSetIndexOffsetAndSize(HashOf(0x10)));

    // The writer lays out the same bytes again.
    EXPECT_EQ(stream.bytes, StoreObject(*probes).bytes);
    // Cut anywhere, the read stops at the end of the data.
    for (size_t cut : {size_t(5), stream.bytes.size() / 2, stream.bytes.size() - 1})
    {
        // Of the 652 bytes, 5 ends inside the name's characters, 326 inside the last coefficient
        // of the first baked probe, and 651 one byte before the end. The read has to report
        // failure in each case.
        std::vector<uint8_t> shortBytes(stream.bytes.begin(), stream.bytes.begin() + cut);
        LightProbes* read = MakeProbes();
        // Takes in whatever the failing read logs; the text itself is not checked.
        LogCapture cutLog;
        EXPECT_FALSE(ReadStreamed(*read, shortBytes)) << cut;
    }
}

TEST_F(LightProbesTest, TheStoredLayoutNamesEveryField)
{
    LightProbes* probes = MakeCornerProbes();
    ASSERT_NE(nullptr, probes);
    StoredObject stored = StoreObject(*probes);
    // Each node of the type tree becomes "name:type", so one string comparison checks both the
    // field's name and its stored type.
    std::vector<std::string> nodes;
    for (size_t i = 0; i < stored.tree.GetNodes().size(); ++i)
    {
        TypeTreeIterator node = stored.tree.IteratorAt(i);
        nodes.push_back(std::string(node.Name()) + ":" + node.Type());
    }
    // This finds an entry anywhere in the tree and says nothing about its order or parent. The
    // order of the matrix elements is checked separately below.
    auto has = [&](const std::string& entry) { return std::find(nodes.begin(), nodes.end(), entry) != nodes.end(); };
    for (const char* entry : {"m_Data:LightProbeData", "m_Tetrahedralization:ProbeSetTetrahedralization", "m_Tetrahedra:vector",
                              "data:Tetrahedron", "indices[3]:int", "neighbors[0]:int", "matrix:Matrix3x4f", "e00:float", "e23:float",
                              "m_HullRays:vector", "m_ProbeSets:vector", "data:ProbeSetIndex", "m_Hash:Hash128", "bytes[15]:UInt8",
                              "m_Offset:int", "m_Size:int", "m_Positions:vector", "data:Vector3f",
                              "m_NonTetrahedralizedProbeSetIndexMap:map", "data:pair", "first:Hash128", "second:int",
                              "m_BakedCoefficients:vector", "data:SphericalHarmonicsL2", "sh[ 0]:float", "sh[26]:float"})
        EXPECT_TRUE(has(entry)) << entry;
    // Row by row in the stream.
    std::vector<std::string> matrixNames;
    // "e00:float" has nine characters, so the length, the leading 'e' and the ending together pick
    // out the matrix elements. The tree describes a vector's element once, however many cells are
    // stored, hence twelve names and not twelve per cell.
    for (const std::string& node : nodes)
        if (node.size() == 9 && node[0] == 'e' && node.substr(3) == ":float")
            matrixNames.push_back(node.substr(0, 3));
    ASSERT_EQ(12u, matrixNames.size());
    // Index 3 ends row 0 and index 4 starts row 1. Stored by columns, index 3 would have been e01.
    EXPECT_EQ("e03", matrixNames[3]);
    EXPECT_EQ("e10", matrixNames[4]);

    // The tolerant reader follows the same layout.
    LightProbes* read = MakeProbes();
    LogCapture log;
    ASSERT_TRUE(ReadTolerantly(*read, stored));
    EXPECT_TRUE(log.Errors().empty()) << log.Console();
    // The hash covers the cells and the hull rays, so one comparison stands for both arrays.
    EXPECT_EQ(probes->GetLightProbeData().m_Tetrahedralization.GetHash(), read->GetLightProbeData().m_Tetrahedralization.GetHash());
    EXPECT_EQ(Coefficients(probes->GetBakedCoefficients()[3]), Coefficients(read->GetBakedCoefficients()[3]));
}

TEST_F(LightProbesTest, TheBuilderRefusesProbesThatMakeCellsOfNoVolume)
{
    struct Case
    {
        // The label is used only in failure messages, while error is a fragment to look for, so
        // the builder's full wording may vary around it.
        const char* what;
        std::vector<Vector3f> positions;
        const char* error;
    };
    // Three steps along each axis give 27 points. The corners of each unit cube share a sphere and
    // those of each face share a plane, so four neighbouring probes can span a cell with no
    // volume.
    std::vector<Vector3f> grid;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                grid.push_back(Vector3f(float(i), float(j), float(k)));
    // The fifth point of the duplicate case repeats the second, (1, 0, 0). The first four alone
    // are the corners that MakeCornerProbes builds successfully.
    const Case cases[] = {
        {"a regular grid", grid, "has no volume"},
        {"a duplicate", {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0)}, "no corner of any cell"},
        {"three probes", {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, "at least four probes"},
    };
    for (const Case& c : cases)
    {
        LightProbeSetSpec set;
        set.positions = c.positions;
        // Declared inside the loop, so a message from an earlier case cannot satisfy a later one.
        std::string error;
        EXPECT_EQ(nullptr, MakeLightProbes("Flat", {set}, PositionFieldProbe, error)) << c.what;
        EXPECT_NE(std::string::npos, error.find(c.error)) << c.what << ": " << error;
    }
}

TEST_F(LightProbesTest, TheBuildersFilesReadBackInBothByteOrdersWithAndWithoutTypeTrees)
{
    LightProbes* written = MakeCornerProbes();
    ASSERT_NE(nullptr, written);
    for (bool bigEndian : {false, true})
        for (bool typeTrees : {true, false})
        {
            // Names the combination in each failure, since the four rounds share the same
            // assertions.
            SCOPED_TRACE(testing::Message() << "big-endian " << bigEndian << ", type trees " << typeTrees);
            SerializedFileWriterOptions options;
            options.bigEndian = bigEndian;
            options.typeTrees = typeTrees;
            SerializedFileWriter writer(options);
            // The object is stored under identifier 1, and ReadObject below must ask for the same
            // number.
            writer.AddObject(*written, 1);
            OpenedSerializedFile opened;
            // Starts before the file is opened, so errors from opening count as well as those from
            // reading.
            LogCapture log;
            opened.OpenBuilt(writer);
            ASSERT_EQ(SerializedFile::kOpened, opened.result);
            LightProbes* read = MakeProbes();
            const TypeTree* stored = nullptr;
            bool tolerant = true;
            opened.file->ReadObject(1, kCreateObjectDefault, true, &stored, &tolerant, *read);
            EXPECT_TRUE(log.Errors().empty()) << log.Console();
            const LightProbeData& a = written->GetLightProbeData();
            const LightProbeData& b = read->GetLightProbeData();
            // This must stop the test on a mismatch: memcmp below takes its length from the first
            // array and would run past the end of a shorter second one.
            ASSERT_EQ(a.m_Tetrahedralization.m_Tetrahedra.size(), b.m_Tetrahedralization.m_Tetrahedra.size());
            // Compares the cells bit for bit, which is stricter than comparing floats: 0 and -0
            // would differ. A byte order handled wrongly in any index or matrix element fails
            // here.
            EXPECT_EQ(0, memcmp(a.m_Tetrahedralization.m_Tetrahedra.data(), b.m_Tetrahedralization.m_Tetrahedra.data(),
                                a.m_Tetrahedralization.m_Tetrahedra.size() * sizeof(Tetrahedron)));
            EXPECT_EQ(a.m_Tetrahedralization.GetHash(), b.m_Tetrahedralization.GetHash());
            EXPECT_EQ(4, read->GetNumProbes());
            EXPECT_EQ(Coefficients(written->GetBakedCoefficients()[1]), Coefficients(read->GetBakedCoefficients()[1]));
        }
}

TEST_F(LightProbesTest, CombinedProbesAddTheScaledRealtimeProbeToTheBakedOne)
{
    LightProbes* probes = MakeCornerProbes();
    ASSERT_NE(nullptr, probes);
    // Coefficient i of probe p is 100 p + i, so a value tells which probe it came from.
    const SphericalHarmonicsL2 baked[4] = {Probe(0), Probe(100), Probe(200), Probe(300)};
    probes->SetBakedCoefficients(baked, 4);

    // Freshly loaded, no realtime GI: exactly the baked probe.
    SphericalHarmonicsL2 out;
    // A scale of 5 must have no effect while no realtime array is set.
    EXPECT_TRUE(probes->GetCombinedProbe(2, 5.0f, out));
    EXPECT_EQ(Coefficients(baked[2]), Coefficients(out));
    EXPECT_EQ(nullptr, probes->GetRealtimeCoefficients());

    // The asset has four probes. Three entries are too few and four are exactly enough.
    dynamic_array<SphericalHarmonicsL1> shortArray(3, Order1(1), kMemTempAlloc);
    dynamic_array<SphericalHarmonicsL1> realtime(4, Order1(1), kMemTempAlloc);
    probes->SetRealtimeCoefficients(&shortArray);
    EXPECT_EQ(nullptr, probes->GetRealtimeCoefficients()) << "one short of the probe count";
    probes->SetRealtimeCoefficients(&realtime);
    // The addresses are equal, so the probes keep a pointer to the caller's array and not a copy.
    // The array must stay alive until another one or null replaces it.
    EXPECT_EQ(&realtime, probes->GetRealtimeCoefficients());
    probes->SetRealtimeCoefficients(&shortArray);
    EXPECT_EQ(&realtime, probes->GetRealtimeCoefficients()) << "the previous array stays";

    // Scale 0: the baked probe; scale 2: plus twice the expanded order-1 probe.
    probes->GetCombinedProbe(1, 0.0f, out);
    EXPECT_EQ(Coefficients(baked[1]), Coefficients(out));
    probes->GetCombinedProbe(1, 2.0f, out);
    // The expected value goes through AddWeighted, so it would share a mistake in that method. The
    // two literal checks below, 102 and 104, do not depend on it.
    SphericalHarmonicsL2 expected = baked[1];
    expected.AddWeighted(realtime[1], 2.0f);
    EXPECT_EQ(Coefficients(expected), Coefficients(out));
    EXPECT_EQ(100.0f + 2.0f * 1.0f, out.sh[0]) << "constant term";
    EXPECT_EQ(104.0f, out.sh[4]) << "band 2 gets nothing";

    // No baked probes: the scaled realtime probe alone; past both arrays: zero.
    probes->SetBakedCoefficients(nullptr, 0);
    // Emptying the baked coefficients leaves the realtime array attached, so it alone supplies the
    // result.
    probes->GetCombinedProbe(3, 0.5f, out);
    SphericalHarmonicsL2 onlyRealtime;
    onlyRealtime.SetZero();
    onlyRealtime.AddWeighted(realtime[3], 0.5f);
    EXPECT_EQ(Coefficients(onlyRealtime), Coefficients(out));
    // An index past both arrays still returns true and writes a zero probe, so the return value
    // does not tell a caller that the index was out of range.
    EXPECT_TRUE(probes->GetCombinedProbe(99, 1.0f, out));
    SphericalHarmonicsL2 zero;
    zero.SetZero();
    EXPECT_EQ(Coefficients(zero), Coefficients(out));

    // In gamma space the active-space form converts; in linear space it does not.
    probes->SetBakedCoefficients(baked, 4);
    // Null detaches the array, unlike an array that is too short, which leaves the previous one in
    // place.
    probes->SetRealtimeCoefficients(nullptr);
    EXPECT_EQ(nullptr, probes->GetRealtimeCoefficients());
    SphericalHarmonicsL2 gamma = baked[1];
    gamma.LinearToGammaSpace();
    probes->GetCombinedProbeInActiveSpace(1, 1.0f, out);
    EXPECT_EQ(Coefficients(gamma), Coefficients(out));
    SetLinear(true);
    probes->GetCombinedProbeInActiveSpace(1, 1.0f, out);
    EXPECT_EQ(Coefficients(baked[1]), Coefficients(out));
}

TEST_F(LightProbesTest, BakedCoefficientsFromOrder1ProbesAndZeroing)
{
    LightProbes* probes = MakeCornerProbes();
    ASSERT_NE(nullptr, probes);
    // Two order-1 probes are given to an asset with four positions. The baked count follows the
    // array passed in, not the number of positions.
    dynamic_array<SphericalHarmonicsL1> order1(2, Order1(10), kMemTempAlloc);
    probes->SetBakedCoefficients(order1);
    ASSERT_EQ(2u, probes->GetBakedCoefficients().size());
    SphericalHarmonicsL2 expanded;
    expanded.Expand(order1[0]);
    EXPECT_EQ(Coefficients(expanded), Coefficients(probes->GetBakedCoefficients()[0]));
    probes->ZeroBakedCoefficients();
    ASSERT_EQ(2u, probes->GetBakedCoefficients().size());
    // Index 3 is among the coefficients an order-1 probe fills, so it can only be zero here if the
    // zeroing reached it.
    EXPECT_EQ(0.0f, probes->GetBakedCoefficients()[1].sh[3]);

    // New data: one zero probe per position, whatever the count was.
    LightProbeData data;
    // Ten positions differ from both the four positions and the two coefficients held before, so a
    // count left over from either would be noticed. No cells are added, which is why HasTetrahedra
    // is false afterwards.
    for (int i = 0; i < 10; ++i)
        data.m_Positions.push_back(Vector3f(float(i), 0, 0));
    probes->SetLightProbeData(data);
    ASSERT_EQ(10u, probes->GetBakedCoefficients().size());
    EXPECT_EQ(0.0f, probes->GetBakedCoefficients()[9].sh[0]);
    EXPECT_FALSE(probes->HasTetrahedra());
    const Vector3f* position = nullptr;
    EXPECT_TRUE(probes->GetLightProbeData().GetPosition(9, position));
    EXPECT_EQ(9.0f, position->x);
    // Starts at a known address to show that a failed lookup leaves the caller's pointer alone.
    // Index 10 is the first one past the ten positions.
    const Vector3f* untouched = &data.m_Positions[0];
    EXPECT_FALSE(probes->GetLightProbeData().GetPosition(10, untouched));
    EXPECT_EQ(&data.m_Positions[0], untouched);
}

TEST_F(LightProbesTest, ProbeSetMapsAreSortedByTheHashOrder)
{
    // Hash order: bytes 0-7 as a little-endian number first, so a hash whose
    // byte 7 is larger sorts later even when its byte 0 is smaller.
    Hash128 low, high;
    // As numbers, 0xFF in byte 0 is 255 and 1 in byte 7 is 2 to the power 56. Comparing byte by
    // byte from byte 0 would give the opposite order.
    low.hashData.bytes[0] = 0xFF;
    high.hashData.bytes[7] = 0x01;
    EXPECT_TRUE(Hash128Less(low, high));
    EXPECT_FALSE(Hash128Less(high, low));
    // The first eight bytes are equal, so byte 8, in the second half, has to decide.
    Hash128 tie = low;
    tie.hashData.bytes[8] = 1;
    EXPECT_TRUE(Hash128Less(low, tie));

    LightProbes* probes = MakeProbes();
    dynamic_array<ProbeSetIndex> sets(kMemTempAlloc);
    for (int i = 0; i < 3; ++i)
    {
        ProbeSetIndex set;
        // The keys come in as 30, 20, 10 with offsets 0, 100, 200, and must come out as 10, 20,
        // 30.
        set.m_Hash.hashData.bytes[7] = static_cast<uint8_t>(30 - 10 * i);  // descending
        set.m_Offset = 100 * i;
        set.m_Size = 5;
        sets.push_back(set);
    }
    probes->SetPendingData(sets);
    const PendingProbeSetMap& pending = probes->GetPendingProbeSets();
    ASSERT_EQ(3u, pending.size());
    EXPECT_EQ(10, pending[0].first.hashData.bytes[7]);
    EXPECT_EQ(30, pending[2].first.hashData.bytes[7]);
    // Every set still returns its own offset, so sorting moved each hash together with its value.
    // For example, key 10 still gives 200.
    for (const ProbeSetIndex& set : sets)
        EXPECT_EQ(set.m_Offset, LightProbes::GetPendingCoefficientsOffset(pending, set.m_Hash));
    // An unknown hash gives -1, which cannot be mistaken for a real offset because 0 is a valid
    // one.
    EXPECT_EQ(-1, LightProbes::GetPendingCoefficientsOffset(pending, HashOf(0x77)));
}

TEST_F(LightProbesTest, OnlyNonTetrahedralizedSetsAreFoundByHashAndTheMapIsSortedWhenRead)
{
    LightProbeSetSpec inner, trees, more;
    // The sets are laid out in the order they are passed: four probes at offset 0, two at 4 and
    // one at 6, seven in total. Their hashes descend, so hash order differs from layout order.
    inner.hash = HashOf(0x30);
    inner.positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    trees.hash = HashOf(0x20);
    trees.positions = {Vector3f(5, 5, 5), Vector3f(6, 5, 5)};
    trees.tetrahedralized = false;
    more.hash = HashOf(0x10);
    more.positions = {Vector3f(7, 7, 7)};
    more.tetrahedralized = false;
    std::string error;
    LightProbes* probes = MakeLightProbes("Sets", {inner, trees, more}, PositionFieldProbe, error);
    ASSERT_NE(nullptr, probes) << error;
    m_Made.push_back(probes->GetInstanceID());
    EXPECT_EQ(std::make_pair(4, 2), probes->GetNonTetrahedralizedProbeSetIndexOffsetAndSize(HashOf(0x20)));
    EXPECT_EQ(std::make_pair(6, 1), probes->GetNonTetrahedralizedProbeSetIndexOffsetAndSize(HashOf(0x10)));
    // The set exists in the asset but not in the map, so it gets the same (-1, 0) answer as the
    // unknown hash below.
    EXPECT_EQ(std::make_pair(-1, 0), probes->GetNonTetrahedralizedProbeSetIndexOffsetAndSize(HashOf(0x30))) << "a tetrahedralised set";
    EXPECT_EQ(std::make_pair(-1, 0), probes->GetNonTetrahedralizedProbeSetIndexOffsetAndSize(HashOf(0x40)));

    // A file storing the map out of order is sorted on reading: both entries are found.
    StoredObject stored = StoreObject(*probes);
    std::vector<uint8_t> swapped = stored.bytes;
    // One map entry is a 16-byte hash and a 4-byte index.
    const size_t entry = 20;
    // Behind the map lie only the baked coefficients: a 4-byte count and 7 * 27 * 4 = 756 bytes.
    // Counting back 760 bytes from the end avoids working out the size of the cells in front.
    const size_t mapEnd = swapped.size() - 4 - 7 * 27 * 4;
    // The first of the two entries is saved before the second is copied over it, then written into
    // the second's place. The count in front of them stays 2.
    std::vector<uint8_t> first(swapped.begin() + mapEnd - 2 * entry, swapped.begin() + mapEnd - entry);
    std::copy(swapped.begin() + mapEnd - entry, swapped.begin() + mapEnd, swapped.begin() + mapEnd - 2 * entry);
    std::copy(first.begin(), first.end(), swapped.begin() + mapEnd - entry);
    ASSERT_NE(stored.bytes, swapped);
    LightProbes* read = MakeProbes();
    ASSERT_TRUE(ReadStreamed(*read, swapped));
    const ProbeSetIndexMap& map = read->GetLightProbeData().m_NonTetrahedralizedProbeSetIndexMap;
    ASSERT_EQ(2u, map.size());
    EXPECT_TRUE(Hash128Less(map[0].first, map[1].first));
    EXPECT_EQ(std::make_pair(4, 2), read->GetNonTetrahedralizedProbeSetIndexOffsetAndSize(HashOf(0x20)));
    EXPECT_EQ(std::make_pair(6, 1), read->GetNonTetrahedralizedProbeSetIndexOffsetAndSize(HashOf(0x10)));

    // Clear empties the map with the sets it indexes.
    LightProbeData data = read->GetLightProbeData();
    data.Clear();
    EXPECT_TRUE(data.m_NonTetrahedralizedProbeSetIndexMap.empty());
    EXPECT_EQ(std::make_pair(-1, 0), data.GetNonTetrahedralizedProbeSetIndexOffsetAndSize(HashOf(0x20)));
}

TEST_F(LightProbesTest, TheTetrahedralisationHashChainsCellsThenRays)
{
    ProbeSetTetrahedralization empty;
    // With no cells and no rays nothing is hashed, and the result is the default hash.
    EXPECT_EQ(Hash128(), empty.GetHash());

    LightProbes* probes = MakeCornerProbes();
    ASSERT_NE(nullptr, probes);
    const ProbeSetTetrahedralization& cells = probes->GetLightProbeData().m_Tetrahedralization;
    // The same bytes laid out independently: indices and neighbours as
    // little-endian int32, the matrix floats by column, then x, y, z per ray.
    uint64_t first = 0, second = 0;
    for (const Tetrahedron& cell : cells.m_Tetrahedra)
    {
        // Each cell gets a fresh stream and its own hash call. One call over all the bytes joined
        // together would give a different result.
        Stream s;
        for (int32_t index : cell.indices)
            s.Int(index);
        for (int32_t neighbor : cell.neighbors)
            s.Int(neighbor);
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 3; ++row)
                s.Float(cell.matrix.Get(row, column));
        // Four indices, four neighbours and twelve floats of four bytes each: 16 + 16 + 48 = 80.
        ASSERT_EQ(80u, s.bytes.size());
        // The two numbers are both seed and result, so each call continues from the one before.
        // The order of the cells therefore matters, and the rays must come after them.
        SpookyHash::Hash128(s.bytes.data(), s.bytes.size(), &first, &second);
    }
    for (const Vector3f& ray : cells.m_HullRays)
    {
        Stream s;
        s.Vector(ray.x, ray.y, ray.z);
        SpookyHash::Hash128(s.bytes.data(), s.bytes.size(), &first, &second);
    }
    Hash128 expected;
    memcpy(expected.hashData.bytes, &first, 8);
    memcpy(expected.hashData.bytes + 8, &second, 8);
    EXPECT_EQ(expected, cells.GetHash());
    // Had both loops run over nothing, the default hash would have equalled itself above. This
    // shows that something was really hashed.
    EXPECT_NE(Hash128(), expected);
}

TEST_F(LightProbesTest, DataTheQueriesCouldNotFollowIsRefusedWithOneLine)
{
    struct Case
    {
        const char* what;
        Stream stream;
        const char* reason;
    };
    // With the 652-byte layout the offset below is 652 - 436 - 24 - 36 + 4 = 160. The positions'
    // values start at 144 and the second position at 156, so its y is at 160.
    Stream nanPosition = HandMadeAsset();
    const float nan = std::nanf("");
    // The second position's y, counted back from the end: baked (4 + 432), map (4 + 20), positions 4 to 1.
    memcpy(&nanPosition.bytes[nanPosition.bytes.size() - 436 - 24 - 36 + 4], &nan, 4);
    // Stops right after the cell count, so there is not a single byte for the 2147483647 cells it
    // announces.
    Stream countTooLarge;
    countTooLarge.Name("Probes").Int(0x7FFFFFFF);
    // Each row breaks one rule of an otherwise valid asset, so its reason can be reported only for
    // that change. Offset 1 with size 4 ends at 5, past four probes, and map value 1 points past
    // the single set.
    const Case cases[] = {
        {"vertex index -5", HandMadeAsset(-5), "a cell names a probe that does not exist"},
        {"vertex index 1e9", HandMadeAsset(1000000000), "a cell names a probe that does not exist"},
        {"neighbour past the cells", HandMadeAsset(0, 1), "a cell's neighbour does not exist"},
        {"neighbour -1", HandMadeAsset(0, -1), "a cell's neighbour does not exist"},
        {"probe set past the positions", HandMadeAsset(0, 0, 1), "a probe set lies outside the probes"},
        {"negative probe set", HandMadeAsset(0, 0, -1), "a probe set lies outside the probes"},
        {"map value past the sets", HandMadeAsset(0, 0, 0, 1), "the non-tetrahedralised map names a probe set that does not exist"},
        {"NaN position", nanPosition, "a position or hull ray is not finite"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LightProbes* probes = MakeProbes();
        LogCapture log;
        // The read itself succeeds because the bytes are complete. The refusal shows as one logged
        // error and an object left without data.
        EXPECT_TRUE(ReadStreamed(*probes, c.stream.bytes));
        // Has to be an ASSERT, as the next line reads the first entry.
        ASSERT_EQ(1u, log.Errors().size());
        // The message includes the name, so the name is kept even though the probe data is
        // dropped.
        EXPECT_EQ(std::string("The light probes 'Probes' cannot be used: ") + c.reason + ".", log.Errors()[0]);
        EXPECT_EQ(0, probes->GetNumProbes());
        EXPECT_FALSE(probes->HasTetrahedra());
        EXPECT_TRUE(probes->GetBakedCoefficients().empty());
        EXPECT_EQ(std::make_pair(-1, 0), probes->GetNonTetrahedralizedProbeSetIndexOffsetAndSize(HashOf(0x10)));
        // The starting values are chosen to reveal writes: the cell must change from 0 to -1 and
        // the weights from 9 to 0, while t must keep its 7.
        int cell = 0;
        Vector4f weights(9, 9, 9, 9);
        float t = 7.0f;
        SphericalHarmonicsL2 out;
        probes->GetInterpolatedLightProbe(Vector3f(0.1f, 0.1f, 0.1f), 1.0f, cell, weights, t, out);
        EXPECT_EQ(-1, cell);
        EXPECT_EQ(Vector4f(0, 0, 0, 0), weights);
        EXPECT_EQ(7.0f, t);
    }

    // A hostile element count is stopped by the bytes left, before anything is allocated.
    LightProbes* probes = MakeProbes();
    LogCapture log;
    EXPECT_FALSE(ReadStreamed(*probes, countTooLarge.bytes));
    EXPECT_EQ(0, probes->GetNumProbes());

    // An outer cell needs a hull ray for each of its corners.
    LightProbes* corners = MakeCornerProbes();
    ASSERT_NE(nullptr, corners);
    // The changes below are made to a copy, so the object's own data stays valid for the last
    // check.
    LightProbeData data = corners->GetLightProbeData();
    // Leaves two rays for four corner probes, so an outer cell now has a corner whose index is
    // past the rays.
    data.m_Tetrahedralization.m_HullRays.resize_uninitialized(2);
    const char* reason = nullptr;
    EXPECT_FALSE(data.Validate(reason));
    EXPECT_STREQ("an outer cell's probe has no hull ray", reason);
    // Takes a new copy first. With the rays still missing, the refusal could not be put down to
    // the matrix alone.
    data = corners->GetLightProbeData();
    // Infinity is refused as well as NaN. Element (1, 3) is in the last column, so the check must
    // reach beyond the first three.
    data.m_Tetrahedralization.m_Tetrahedra[2].matrix.Get(1, 3) = INFINITY;
    EXPECT_FALSE(data.Validate(reason));
    EXPECT_STREQ("a cell's matrix is not finite", reason);
    // The unchanged data passes, so the two refusals above come from the edits and not from the
    // builder's output.
    EXPECT_TRUE(corners->GetLightProbeData().Validate(reason));
}
