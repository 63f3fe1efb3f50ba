// Compressed rotation curves: a record laid out by hand by the fixture script
// (Tests/Meshes/Fixtures/write_mesh_fixtures.py) decodes in both byte orders
// and is what our compressor writes for the same keys; key times in truncated
// hundredths with wrapped differences; slopes with and without out-slopes; and
// damaged records whose counts disagree.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Meshes/Compression/CompressedAnimationCurve.h"
#include "Tests/Serialization/StreamedTransferSupport.h"

namespace
{
// What the compressor takes and gives: a record of a rotation curve's path and
// keys, the shape of the clip's own record.
struct QuaternionCurve
{
    // The compressor works on this test-local type through the names path and curve, so both
    // members must keep them.
    std::string path;
    AnimationCurveQuat curve;
};

std::vector<uint8_t> CurveFixture(const char* name)
{
    // Binary mode keeps the bytes as they are on platforms that translate line ends in text files.
    std::ifstream file(std::string(VEZOD_MESH_FIXTURE_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << name;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

CompressedAnimationCurve ReadCurveRecord(const std::vector<uint8_t>& bytes, bool swapped)
{
    CompressedAnimationCurve record;
    // The template argument and the transfer flag both state the byte order and have to agree.
    ReadResult result = swapped ? ReadFromBytes<true>(bytes, record, kTransferSwapBytes) : ReadFromBytes<false>(bytes, record);
    EXPECT_FALSE(result.outOfBounds);
    // The reader must stop exactly at the end of the data; a record read too short would otherwise
    // go unnoticed.
    EXPECT_EQ(bytes.size(), result.endPosition);
    return record;
}

AnimationCurveQuat::Keyframe QuatKey(float time, Quaternionf value, Quaternionf in, Quaternionf out)
{
    AnimationCurveQuat::Keyframe key(time, value);
    key.inSlope = in;
    key.outSlope = out;
    return key;
}

// The keys the fixture script packed.
QuaternionCurve FixtureCurve()
{
    // These keys must stay in step with the fixture script, since the tests compare them with the
    // decoded file and expect the compressor to reproduce its bytes.
    QuaternionCurve source;
    source.path = "Root/Arm";
    const Quaternionf zero(0, 0, 0, 0);
    source.curve.GetKeys().push_back(QuatKey(0.0f, Quaternionf(0, 0, 0, 1), zero, zero));
    source.curve.GetKeys().push_back(QuatKey(0.5f, Quaternionf(0.5f, -0.5f, 0.5f, 0.5f), Quaternionf(1, 0, -1, 0), Quaternionf(1, 0, -1, 0)));
    // The only key whose in-slope and out-slope differ. That one difference makes the record store
    // out-slopes for all three keys.
    source.curve.GetKeys().push_back(QuatKey(1.0f, Quaternionf(0, 0, 0, -1), Quaternionf(0, 0.5f, 0, -0.5f), Quaternionf(0, 0, 0, 1)));
    source.curve.SetPreInfinity(2);    // repeat: stored rule 1
    source.curve.SetPostInfinity(4);   // ping-pong: stored rule 0
    return source;
}

void ExpectQuatNear(const Quaternionf& expected, const Quaternionf& actual, float tolerance, const char* what)
{
    // Components are compared one by one, not as rotations: q and -q turn alike but fail here, so
    // a lost sign is caught.
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
    EXPECT_NEAR(expected.w, actual.w, tolerance) << what;
}

std::vector<float> KeyTimes(const AnimationCurveQuat& curve)
{
    std::vector<float> times;
    for (const AnimationCurveQuat::Keyframe& key : curve.GetKeys())
        times.push_back(key.time);
    return times;
}
}  // namespace

TEST(CompressedAnimationCurve, TheHandMadeRecordDecodesAndIsWhatWeWrite)
{
    const QuaternionCurve source = FixtureCurve();
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped);
        const std::vector<uint8_t> bytes = CurveFixture(swapped ? "compressed-curve-swapped.bin" : "compressed-curve.bin");
        const CompressedAnimationCurve record = ReadCurveRecord(bytes, swapped);
        EXPECT_EQ("Root/Arm", record.m_Path);
        EXPECT_EQ(3u, record.m_Times.m_NumItems);
        // The times are packed as 0, 50 and 50, and 50 is below 64, so six bits are enough.
        EXPECT_EQ(6, record.m_Times.m_BitSize);
        // Three keys, four components each, for in-slopes and again for out-slopes: 3 * 4 * 2 =
        // 24.
        EXPECT_EQ(24u, record.m_Slopes.m_NumItems);
        ASSERT_EQ(12u, record.m_Values.m_Data.size());
        // Both fixtures must give the same bytes here: swapping applies to the record's multi-byte
        // fields, not to its packed data.
        EXPECT_EQ((std::vector<uint8_t>{0xFB, 0xF7, 0xDF, 0x7F}), std::vector<uint8_t>(record.m_Values.m_Data.begin(), record.m_Values.m_Data.begin() + 4));
        EXPECT_EQ(1, record.m_PreInfinity);
        EXPECT_EQ(0, record.m_PostInfinity);

        QuaternionCurve decoded;
        record.DecompressQuatCurve(decoded);
        EXPECT_EQ("Root/Arm", decoded.path);
        EXPECT_EQ((std::vector<float>{0.0f, 0.5f, 1.0f}), KeyTimes(decoded.curve));
        EXPECT_EQ(2, decoded.curve.GetPreInfinity());
        EXPECT_EQ(4, decoded.curve.GetPostInfinity());
        ASSERT_EQ(3, decoded.curve.GetKeyCount());
        // Components in 9 or 10 bits; slopes over [-1, 1] in 63 steps.
        for (int i = 0; i < 3; ++i)
        {
            const AnimationCurveQuat::Keyframe& expected = source.curve.GetKey(i);
            const AnimationCurveQuat::Keyframe& actual = decoded.curve.GetKey(i);
            ExpectQuatNear(expected.value, actual.value, 1.0f / 255.0f, "value");
            // One step is 2 / 63, so rounding is off by at most half of it, 1 / 63. A slope of 0.5
            // lands at 47.25, is stored as 47 and returns as about 0.492. Zero lies midway between
            // steps 31 and 32 and uses up the whole tolerance, so it cannot be made tighter.
            ExpectQuatNear(expected.inSlope, actual.inSlope, 1.0f / 63.0f, "in-slope");
            ExpectQuatNear(expected.outSlope, actual.outSlope, 1.0f / 63.0f, "out-slope");
        }
        EXPECT_LT(decoded.curve.GetKey(2).value.w, -0.999f);   // the dropped component keeps its sign

        CompressedAnimationCurve written;
        written.CompressQuatCurve(source);
        // Stricter than a round trip: bit widths, slope range and padding must all match the
        // fixture byte for byte, in both orders.
        EXPECT_EQ(bytes, swapped ? WriteToBytes<true>(written, kTransferSwapBytes) : WriteToBytes<false>(written));
    }
}

TEST(CompressedAnimationCurve, KeyTimesAreTruncatedHundredthsFromTheEarlierOfZeroAndTheFirstKey)
{
    struct Case
    {
        const char* name;
        std::vector<float> times;
        // The first entry counts from the earlier of zero and the first key, the others from the
        // key before. Times -1, 0, 1 give 0, 100, 100. A step back from 1.0 to 0.5 is -50, which
        // wraps to 0xFFFFFFCE.
        std::vector<uint32_t> packed;
        // The width of the largest packed entry: 12 needs 4 bits, 50 needs 6, 100 needs 7, and a
        // wrapped difference takes all 32.
        int bits;
        // Bits times entries, rounded up to whole bytes: 3 * 6 = 18 bits take 3 bytes, 2 * 32 = 64
        // take 8.
        size_t bytes;
        // The starting point is not stored, so a curve that began at -1 comes back shifted to
        // begin at 0. Wrapped differences undo themselves when added: 100 plus 0xFFFFFFCE is 50
        // again.
        std::vector<float> decoded;
    };
    const Case cases[] = {
        {"half seconds", {0.0f, 0.5f, 1.0f}, {0, 50, 50}, 6, 3, {0.0f, 0.5f, 1.0f}},
        {"truncated", {0.123f}, {12}, 4, 1, {0.12f}},
        {"before zero", {-1.0f, 0.0f, 1.0f}, {0, 100, 100}, 7, 3, {0.0f, 1.0f, 2.0f}},
        {"decreasing", {1.0f, 0.5f}, {100, 0xFFFFFFCEu}, 32, 8, {1.0f, 0.5f}},
        {"no keys", {}, {}, 0, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationCurveQuat curve;
        for (float time : c.times)
            curve.GetKeys().push_back(AnimationCurveQuat::Keyframe(time, Quaternionf(0, 0, 0, 1)));
        CompressedAnimationCurve record;
        record.CompressTimeKeys(curve);
        EXPECT_EQ(c.bits, record.m_Times.m_BitSize);
        EXPECT_EQ(c.bytes, record.m_Times.m_Data.size());
        // UnpackInts is given only a pointer, so the buffer must already have room for m_NumItems
        // entries.
        std::vector<uint32_t> packed(record.m_Times.m_NumItems);
        ASSERT_TRUE(record.m_Times.UnpackInts(packed.data()));
        EXPECT_EQ(c.packed, packed);

        // Keys already present keep their values; the count follows the record.
        AnimationCurveQuat decoded;
        // Four keys are more than any case holds, so decoding has to drop some each time as well
        // as overwrite the times.
        for (int i = 0; i < 4; ++i)
            decoded.GetKeys().push_back(AnimationCurveQuat::Keyframe(9.0f, Quaternionf(1, 0, 0, 0)));
        record.DecompressTimeKeys(decoded);
        EXPECT_EQ(c.decoded, KeyTimes(decoded));
        if (decoded.GetKeyCount() > 0)
        {
            EXPECT_EQ(1.0f, decoded.GetKey(0).value.x);
        }
    }
}

TEST(CompressedAnimationCurve, OutSlopesAreStoredOnlyWhenOneDiffers)
{
    QuaternionCurve source = FixtureCurve();
    AnimationCurveQuat::KeyframeContainer& keys = source.curve.GetKeys();
    // Removes the fixture's only difference between in-slope and out-slope, which leaves 3 * 4 =
    // 12 stored slopes.
    keys[2].outSlope = keys[2].inSlope;
    CompressedAnimationCurve same;
    same.CompressQuatCurve(source);
    EXPECT_EQ(12u, same.m_Slopes.m_NumItems);
    QuaternionCurve decoded;
    same.DecompressQuatCurve(decoded);
    ASSERT_EQ(3, decoded.curve.GetKeyCount());
    for (const AnimationCurveQuat::Keyframe& key : decoded.curve.GetKeys())
        EXPECT_TRUE(key.inSlope == key.outSlope);
    ExpectQuatNear(Quaternionf(0, 0.5f, 0, -0.5f), decoded.curve.GetKey(2).outSlope, 1.0f / 63.0f, "out-slope");

    // One component of one key is enough to bring the out-slopes of all three keys back into the
    // record.
    keys[0].outSlope.w = 0.25f;
    CompressedAnimationCurve differing;
    differing.CompressQuatCurve(source);
    EXPECT_EQ(24u, differing.m_Slopes.m_NumItems);
    differing.DecompressQuatCurve(decoded);
    EXPECT_NEAR(0.25f, decoded.curve.GetKey(0).outSlope.w, 1.0f / 63.0f);
    EXPECT_NEAR(0.0f, decoded.curve.GetKey(0).inSlope.w, 1.0f / 63.0f);

    // No keys: empty vectors, and the wrap rules and path still travel.
    QuaternionCurve empty;
    empty.path = "Empty";
    empty.curve.SetPreInfinity(4);
    CompressedAnimationCurve none;
    none.CompressQuatCurve(empty);
    EXPECT_EQ(0u, none.m_Times.m_NumItems + none.m_Values.m_NumItems + none.m_Slopes.m_NumItems);
    // The target still holds three keys from the previous decode, and an empty record must remove
    // them.
    none.DecompressQuatCurve(decoded);
    EXPECT_EQ(0, decoded.curve.GetKeyCount());
    EXPECT_EQ(4, decoded.curve.GetPreInfinity());
    // Only the pre rule was set above, so 8 is the value an untouched post rule has after the
    // round trip.
    EXPECT_EQ(8, decoded.curve.GetPostInfinity());
    EXPECT_EQ("Empty", decoded.path);
}

// A damaged file's counts decide nothing past the data: the decoder takes the
// keys all three vectors hold, and a vector it cannot decode gives no keys.
TEST(CompressedAnimationCurve, DamagedCountsDecodeTheKeysAllThreeHold)
{
    struct Case
    {
        const char* name;
        void (*damage)(CompressedAnimationCurve&);
        // The smallest number of whole keys among times, quaternions and slopes at four per key: 8
        // slopes give 2 keys. It is 0 when a vector claims more than its data holds, as 5 times of
        // 6 bits need 4 bytes and only 3 exist.
        int keys;
        // Checked only where three keys decode. With 23 slopes there are enough in-slopes for
        // three keys but fewer than the 3 * 8 = 24 needed for both kinds, so the out-slopes are
        // copied from the in-slopes.
        bool outSlopesFromStore;
    };
    const Case cases[] = {
        {"fewer times", [](CompressedAnimationCurve& r) { r.m_Times.m_NumItems = 2; }, 2, true},
        {"more times than data", [](CompressedAnimationCurve& r) { r.m_Times.m_NumItems = 5; }, 0, true},
        {"zero-bit times of a huge count",
         [](CompressedAnimationCurve& r) {
             r.m_Times.m_NumItems = 0xFFFFFFFFu;
             r.m_Times.m_BitSize = 0;
             r.m_Times.m_Data.clear();
         },
         3, true},
        {"fewer quaternions", [](CompressedAnimationCurve& r) { r.m_Values.m_NumItems = 1; }, 1, false},
        {"quaternions past their data", [](CompressedAnimationCurve& r) { r.m_Values.m_NumItems = 4; }, 0, true},
        {"slopes for two keys", [](CompressedAnimationCurve& r) { r.m_Slopes.m_NumItems = 8; }, 2, false},
        {"slopes not a whole key", [](CompressedAnimationCurve& r) { r.m_Slopes.m_NumItems = 23; }, 3, false},
        {"slopes of 33 bits", [](CompressedAnimationCurve& r) { r.m_Slopes.m_BitSize = 33; }, 0, true},
        {"slope data cut short", [](CompressedAnimationCurve& r) { r.m_Slopes.m_Data.resize_uninitialized(5); }, 0, true},
    };
    const CompressedAnimationCurve intact = ReadCurveRecord(CurveFixture("compressed-curve.bin"), false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so damage does not add up.
        CompressedAnimationCurve record = intact;
        c.damage(record);
        QuaternionCurve decoded;
        // Six old keys exceed every expected count, so any left over would show in the key count.
        for (int i = 0; i < 6; ++i)
            decoded.curve.GetKeys().push_back(AnimationCurveQuat::Keyframe(9.0f, Quaternionf(1, 0, 0, 0)));
        record.DecompressQuatCurve(decoded);
        ASSERT_EQ(c.keys, decoded.curve.GetKeyCount());
        if (c.keys >= 2)
        {
            const AnimationCurveQuat::Keyframe& key = decoded.curve.GetKey(1);
            // In-slopes are stored together ahead of the out-slopes, so key 1 reads entries 4 to 7
            // and decodes even from a record cut to 8 slopes.
            ExpectQuatNear(Quaternionf(1, 0, -1, 0), key.inSlope, 1.0f / 63.0f, "in-slope");
            // Key 1's slopes are equal in the fixture, so this holds whether out-slopes are read
            // or copied. With two times but three quaternions, out-slopes still begin at entry 12;
            // starting at 8, after two keys, would pick up key 0's zero slope here.
            EXPECT_TRUE(key.inSlope == key.outSlope);
            ExpectQuatNear(Quaternionf(0.5f, -0.5f, 0.5f, 0.5f), key.value, 1.0f / 255.0f, "value");
        }
        if (c.keys == 3)
        {
            // Out-slopes come from the store only while it holds eight per quaternion.
            const Quaternionf out = decoded.curve.GetKey(2).outSlope;
            ExpectQuatNear(c.outSlopesFromStore ? Quaternionf(0, 0, 0, 1) : Quaternionf(0, 0.5f, 0, -0.5f), out, 1.0f / 63.0f, "out-slope");
        }
        EXPECT_EQ("Root/Arm", decoded.path);
    }
}

// Every truncation and random damage of the hand-made record reads and decodes
// without touching memory outside the record's vectors and the curve's keys
// (run under the address sanitizer), into no more keys than the record holds.
TEST(CompressedAnimationCurve, CutOrDamagedRecordsDecodeWithinTheirData)
{
    const std::vector<uint8_t> intact = CurveFixture("compressed-curve.bin");
    std::vector<std::vector<uint8_t>> inputs;
    // Covers every length from empty to one byte short; the complete record is left out.
    for (size_t length = 0; length < intact.size(); ++length)
        inputs.emplace_back(intact.begin(), intact.begin() + length);
    // The fixed seed gives the same damaged records on every run, so a failure can be repeated.
    std::mt19937 random(54);
    for (int i = 0; i < 400; ++i)
    {
        std::vector<uint8_t> damaged = intact;
        for (int k = 0; k < 3; ++k)
            damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
        inputs.push_back(damaged);
    }
    for (const std::vector<uint8_t>& bytes : inputs)
    {
        CompressedAnimationCurve record;
        // The result is ignored on purpose: running out of data is expected here, and decoding
        // must cope with whatever was read.
        ReadFromBytes<false>(bytes, record);
        QuaternionCurve decoded;
        record.DecompressQuatCurve(decoded);
        const uint32_t keys = static_cast<uint32_t>(decoded.curve.GetKeyCount());
        ASSERT_EQ(record.DecodableKeyCount(), keys);
        ASSERT_LE(keys, std::min(record.m_Times.m_NumItems, record.m_Values.m_NumItems));
        // Each quaternion takes four bytes. The product is formed in 64 bits so that a huge key
        // count cannot wrap round and pass.
        ASSERT_LE(uint64_t(keys) * 4, record.m_Values.m_Data.size());
    }
}
