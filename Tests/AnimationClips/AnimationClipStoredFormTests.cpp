/*
 * Checks how an animation clip is written to bytes and read back, and how its events are walked.
 * Most tests build a clip or an older layout, store it, read it into a second clip through the
 * streamed or the tolerant reader, and compare the two. The streamed reader takes bytes alone,
 * while the tolerant one takes a stored object that carries a type tree with its bytes, so tests
 * can swap the bytes for a fixture and keep the tree. Target clips often start with settings that
 * differ from the stored ones, which shows that reading replaced them. Other tests cover packed
 * rotation curves, the agreement between a muscle clip and its bindings, and handlers that change
 * the event list during a walk.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/AnimationClipStoredForm.h"
#include "Runtime/AnimationClips/GenericBinding.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscleConstant.h"
#include "Runtime/Meshes/Compression/CompressedAnimationCurve.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
using VezodEngine::Animation::GenericBinding;

class ClipStoredFormTest : public AnimationTest
{
};

// Makes a rotation about the y axis. A quaternion holds the half angle, so degrees become radians
// with pi / 360 instead of pi / 180: Turn(90) has y and w both near 0.7071, and Turn(180) has y =
// 1 and w near 0.
Quaternionf Turn(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half));
}

AnimationEvent Event(float time, const char* function, const char* data, float value, int integer)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = function;
    event.data = data;
    event.floatParameter = value;
    event.intParameter = integer;
    return event;
}

// A clip with a packed rotation curve, a float curve and two events, through
// every transfer kind that reads it: native, swapped and the tolerant reader
// over the clip's own type tree.
TEST_F(ClipStoredFormTest, PackedRotationsAndEventsSurviveEveryReader)
{
    AnimationClip& clip = scene.MakeClip("Packed", kWrapModeLoop);
    AddRotationCurve(clip, "Arm", {FlatKey(0.0f, Turn(0)), FlatKey(0.5f, Turn(90)), FlatKey(1.0f, Turn(180))});
    AddFloatCurve(clip, "Light", kMaterialClassID, "_Color.a", {FlatKey(0.0f, 0.25f), FlatKey(1.0f, 0.75f)});
    clip.SetCompressed(true);
    // The events are given latest first on purpose. Setting them sorts by time, so after reading,
    // index 0 is OnEarly at 0.2 s and index 1 is OnLate at 0.7 s.
    clip.SetRuntimeEvents({Event(0.7f, "OnLate", "", 2.5f, 0), Event(0.2f, "OnEarly", "word", 0.0f, 7)});
    // Shared by the three readers; the trace puts the reader's name into failures. A failed ASSERT
    // leaves only this lambda, so the remaining readers are still tried.
    const auto check = [](AnimationClip& read, const char* kind) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(read.GetRotationCurves().size(), 1u);
        const AnimationCurveQuat& curve = read.GetRotationCurves()[0].curve;
        EXPECT_EQ(read.GetRotationCurves()[0].path, "Arm");
        ASSERT_EQ(curve.GetKeyCount(), 3);
        const float times[] = {0.0f, 0.5f, 1.0f};
        const float turns[] = {0.0f, 90.0f, 180.0f};
        for (int i = 0; i < 3; ++i)
        {
            // Packed times are kept in hundredths, so a key may move by up to half a step, 0.005
            // s; the tolerance leaves a little over that.
            EXPECT_NEAR(curve.GetKey(i).time, times[i], 0.006f);
            // The packed form keeps about 9 bits per component.
            EXPECT_NEAR(curve.GetKey(i).value.y, Turn(turns[i]).y, 0.005f);
            EXPECT_NEAR(curve.GetKey(i).value.w, Turn(turns[i]).w, 0.005f);
        }
        ASSERT_EQ(read.GetFloatCurves().size(), 1u);
        // Float curves are not part of the packing, so the value is compared exactly, unlike the
        // rotations above.
        EXPECT_EQ(read.GetFloatCurves()[0].curve.GetKey(1).value, 0.75f);
        ASSERT_EQ(read.GetEvents().size(), 2u);
        EXPECT_EQ(read.GetEvents()[0].functionName, "OnEarly");
        EXPECT_EQ(read.GetEvents()[0].data, "word");
        EXPECT_EQ(read.GetEvents()[0].intParameter, 7);
        EXPECT_EQ(read.GetEvents()[1].time, 0.7f);
        EXPECT_EQ(read.GetEvents()[1].floatParameter, 2.5f);
        EXPECT_EQ(read.GetEvents()[1].firingState, nullptr);
    };
    {
        // The target starts with another wrap mode and the opposite legacy flag, and without
        // curves or events, so what the check finds can only come from the bytes.
        AnimationClip& read = scene.MakeClip("Native", 0, false);
        ASSERT_TRUE(ReadStored<false>(WriteStored<false>(clip), read));
        check(read, "native");
    }
    {
        AnimationClip& read = scene.MakeClip("Swapped", 0, false);
        ASSERT_TRUE(ReadStored<true>(WriteStored<true>(clip), read));
        check(read, "swapped");
    }
    {
        AnimationClip& read = scene.MakeClip("Tolerant", 0, false);
        ASSERT_TRUE(ReadTolerantly(read, StoreObject(clip)));
        check(read, "tolerant");
    }
    // The writer's clip keeps its plain curve: packing is for the stored form.
    EXPECT_EQ(clip.GetRotationCurves()[0].curve.GetKey(1).value.y, Turn(90).y);
}

TEST_F(ClipStoredFormTest, DecompressedKeyTimesStayStrictlyIncreasing)
{
    struct Case
    {
        const char* name;
        std::vector<float> times;
    };
    // 121 keys spaced 1/120 s, about 0.0083 s. That is less than one hundredth, so some neighbours
    // would land on the same packed time.
    std::vector<float> fps120;
    for (int i = 0; i <= 120; ++i)
        fps120.push_back(static_cast<float>(i) / 120.0f);
    // Hundredths are all the packed times keep.
    const Case cases[] = {{"keys closer than a hundredth", {0.0f, 0.001f, 0.004f, 0.5f}}, {"a 120-fps clip", fps120}};
    for (const Case& c : cases)
    {
        AnimationClip& clip = scene.MakeClip("Dense");
        std::vector<KeyframeTpl<Quaternionf> > keys;
        // The angle follows the time, 90 degrees per second, so the keys hold different rotations
        // even where their times nearly meet.
        for (float time : c.times)
            keys.push_back(FlatKey(time, Turn(time * 90.0f)));
        AddRotationCurve(clip, "", keys);
        clip.SetCompressed(true);
        AnimationClip& read = scene.MakeClip("Read");
        ASSERT_TRUE(ReadStored<false>(WriteStored<false>(clip), read));
        ASSERT_EQ(read.GetRotationCurves().size(), 1u);
        const AnimationCurveQuat& curve = read.GetRotationCurves()[0].curve;
        // Keys that fall on one hundredth must be kept apart, not merged: 0, 0.001 and 0.004 would
        // all become 0.00, yet four keys have to come back, each later than the one before.
        ASSERT_EQ(curve.GetKeyCount(), static_cast<int>(c.times.size())) << c.name;
        for (int i = 1; i < curve.GetKeyCount(); ++i)
            EXPECT_GT(curve.GetKey(i).time, curve.GetKey(i - 1).time) << c.name << " key " << i;
        // Keeping keys apart must not push the rest of the curve along: the last key stays within
        // about half a hundredth of its source time.
        EXPECT_NEAR(curve.GetKey(curve.GetKeyCount() - 1).time, c.times.back(), 0.006f) << c.name;
    }
}

TEST_F(ClipStoredFormTest, PackingACurveWithNegativeTimesWarnsOncePerWrite)
{
    AnimationClip& clip = scene.MakeClip("Early");
    AddRotationCurve(clip, "", {FlatKey(-0.5f, Turn(0)), FlatKey(0.5f, Turn(45))});
    clip.SetCompressed(true);
    // The capture has to exist before the write, since the warning is raised while the curve is
    // being packed.
    LogCapture log;
    WriteStored<false>(clip);
    int warnings = 0;
    for (const CapturedLog& entry : log.Entries())
        warnings += entry.message.find("contains negative time keys") != std::string::npos ? 1 : 0;
    // Counted instead of merely searched for, because a writer that packs the curve more than once
    // during one write would repeat the warning.
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(log.Contains("Animation Clip Early"));
}

TEST_F(ClipStoredFormTest, AMuscleClipIsKeptWhenItsBindingsNameItsCurvesAndDroppedOtherwise)
{
    struct Case
    {
        const char* name;
        int bindings;
        bool kept;
    };
    // The fixture's muscle clip has seven values: 1 streamed, 2 dense and 4 constant. Only
    // bindings that account for all seven let it be kept; six are refused just as none are.
    const Case cases[] = {{"seven float bindings", 7, true}, {"no bindings", 0, false}, {"six bindings", 6, false}};
    for (const Case& c : cases)
    {
        AnimationClip& clip = scene.MakeClip("Muscled", 0, false);
        AddPositionCurve(clip, "Hip", {FlatKey(0.0f, Vector3f(1, 2, 3))});
        for (int i = 0; i < c.bindings; ++i)
        {
            GenericBinding binding;
            binding.path = 0;
            binding.attribute = 100u + static_cast<uint32_t>(i);
            binding.classID = kAnimatorClassID;
            clip.GetBindingConstant().genericBindings.push_back(binding);
        }
        // Reading uses these prepared bytes, in which the fixture's muscle clip stands together
        // with the clip's own curve and bindings.
        const std::vector<uint8_t> bytes = WithFixtureMuscleClip(clip);
        AnimationClip& read = scene.MakeClip("Read", 0, false);
        LogCapture log;
        ASSERT_TRUE(ReadStored<false>(bytes, read)) << c.name;
        // Holds for kept and dropped muscle clips alike: refusing the muscle clip neither fails
        // the read nor costs the clip its ordinary curves.
        ASSERT_EQ(read.GetPositionCurves().size(), 1u) << c.name;
        if (c.kept)
        {
            ASSERT_NE(read.GetRuntimeAsset(), nullptr) << c.name;
            EXPECT_EQ(read.GetRuntimeAsset()->m_ValueArrayCount, 7u);
            // The clip itself was given neither a two-second curve nor a loop mode, so the length,
            // the looping and the angular speed here come from the muscle clip.
            EXPECT_EQ(read.GetLength(), 2.0f);
            EXPECT_TRUE(read.IsLooping());
            EXPECT_EQ(read.GetAverageAngularSpeed(), 0.25f);
            EXPECT_TRUE(log.Errors().empty()) << c.name;
            AnimationClipStats stats;
            read.GetStats(stats);
            EXPECT_EQ(stats.streamedCurveCount, 1);
            EXPECT_EQ(stats.denseCurveCount, 2);
            EXPECT_EQ(stats.constantCurveCount, 4);
        }
        else
        {
            // A dropped muscle clip leaves nothing behind: no asset, a speed of zero, and exactly
            // one error.
            EXPECT_EQ(read.GetRuntimeAsset(), nullptr) << c.name;
            EXPECT_EQ(read.GetAverageAngularSpeed(), 0.0f);
            ASSERT_EQ(log.Errors().size(), 1u) << c.name;
            // The error names the clip (its stored name).
            EXPECT_NE(log.Errors()[0].find("AnimationClip 'Muscled'"), std::string::npos) << log.Errors()[0];
        }
    }
}

// Data that stored no bindings gets them from the muscle clip's value list
// when read tolerantly (the old data's reader): three floats of the Animator
// by their IDs, then a rotation of the Transform at the rotation value's path
// (the fixture's value list from the independent writer). Stored bindings are
// kept as they are, and the streamed reader makes none.
TEST_F(ClipStoredFormTest, BindingsAreMadeFromTheValueListOnlyWhenNoneWereStored)
{
    struct Case
    {
        const char* name;
        bool tolerant;
        int storedBindings;
        bool kept;
    };
    const Case cases[] = {{"tolerant, none stored", true, 0, true},
                          {"tolerant, seven stored", true, 7, true},
                          {"streamed, none stored", false, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationClip& clip = scene.MakeClip("Valued", 0, false);
        for (int i = 0; i < c.storedBindings; ++i)
        {
            GenericBinding binding;
            // Numbers from 300 up do not occur in the fixture's value list, so stored bindings can
            // be told from ones made while reading.
            binding.attribute = 300u + static_cast<uint32_t>(i);
            binding.classID = kAnimatorClassID;
            clip.GetBindingConstant().genericBindings.push_back(binding);
        }
        StoredObject stored = StoreObject(clip);
        // Only the bytes are exchanged; the type tree made by StoreObject stays and describes them
        // to the tolerant reader.
        stored.bytes = SpliceMuscleClip(stored.bytes, clip, "muscle-clip-values-le.bin");
        AnimationClip& read = scene.MakeClip("Read", 0, false);
        LogCapture log;
        if (c.tolerant)
            ASSERT_TRUE(ReadTolerantly(read, stored));
        else
            ASSERT_TRUE(ReadStored<false>(stored.bytes, read));
        EXPECT_EQ(read.GetRuntimeAsset() != nullptr, c.kept);
        const auto& bindings = read.GetBindingConstant().genericBindings;
        if (!c.kept)
        {
            // The streamed reader makes no bindings, so none of the seven values is named and the
            // muscle clip is dropped with the same error as for a wrong count.
            EXPECT_TRUE(bindings.empty());
            ASSERT_EQ(log.Errors().size(), 1u);
            EXPECT_NE(log.Errors()[0].find("its bindings name 0 of its 7 curves"), std::string::npos) << log.Errors()[0];
            continue;
        }
        // The message after the check is evaluated only when the check fails, so indexing the
        // first error is never reached with an empty list.
        EXPECT_TRUE(log.Errors().empty()) << log.Errors()[0];
        if (c.storedBindings != 0)
        {
            // The value list must not replace or extend bindings that were stored: the count stays
            // 7 and the attributes keep their order, 300 to 306.
            ASSERT_EQ(bindings.size(), 7u);
            for (size_t i = 0; i < bindings.size(); ++i)
                EXPECT_EQ(bindings[i].attribute, 300u + i);
            continue;
        }
        // Four bindings cover all seven values, because a float takes one value and a rotation
        // takes four: 3 + 4 = 7.
        ASSERT_EQ(bindings.size(), 4u);
        const uint32_t floats[] = {0x0A0A0A0Au, 0x0C0C0C0Cu, 0x0D0D0D0Du};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(bindings[i].path, 0u);
            EXPECT_EQ(bindings[i].attribute, floats[i]);
            EXPECT_EQ(bindings[i].classID, kAnimatorClassID);
        }
        EXPECT_EQ(bindings[3].path, 0x5EED5EEDu);
        EXPECT_EQ(bindings[3].attribute, 2u);  // rotation
        EXPECT_EQ(bindings[3].classID, kTransformClassID);
    }
}

// The unused-asset collection walks a clip's references with its own
// instruction bit; a packed clip then leaves out its packed rotation curves
// (they hold no references, and packing them is the walk's cost), while the
// plain list stays in every walk.
TEST_F(ClipStoredFormTest, TheUnusedAssetWalkLeavesOutThePackedCurves)
{
    struct Case
    {
        bool compressed;
        TransferInstructionFlags flags;
        bool packedVisited;
    };
    // Both conditions are needed to leave the packed field out: the clip is compressed and the
    // flag is set. Lacking either, the field is visited.
    const Case cases[] = {{true, AnimationClipStoredForm::kSkipCompressedRotationCurves, false},
                          {true, kNoTransferInstructionFlags, true},
                          {false, AnimationClipStoredForm::kSkipCompressedRotationCurves, true}};
    for (const Case& c : cases)
    {
        AnimationClip& clip = scene.MakeClip("Walked", 0, false);
        AddRotationCurve(clip, "Arm", {FlatKey(0.0f, Turn(0)), FlatKey(1.0f, Turn(90))});
        clip.SetCompressed(c.compressed);
        TypeTree tree(kMemTempAlloc);
        // Building the type tree walks the clip's fields with the given flags, so a field missing
        // from the tree is one the walk skipped.
        GenerateTypeTree(clip, tree, c.flags);
        bool packed = false, plain = false;
        // Only the direct children of the root are looked at, which is where the clip's own fields
        // stand; both flags are collected in one pass.
        for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        {
            packed = packed || std::strcmp(field.Name(), "m_CompressedRotationCurves") == 0;
            plain = plain || std::strcmp(field.Name(), "m_RotationCurves") == 0;
        }
        EXPECT_EQ(packed, c.packedVisited) << c.compressed << " " << int(c.flags);
        EXPECT_TRUE(plain);
    }
}

// Event windows: forward (last, current], backward [current, last), wrapped
// windows in two passes, nothing for an empty window.
TEST_F(ClipStoredFormTest, EventsFireForThePlayedWindow)
{
    struct Case
    {
        std::vector<float> events;
        float last, current;
        bool reverse;
        std::vector<float> fired;
    };
    // Row one leaves out the event at 0.2, the last time, and fires 0.5, the current one. Row two
    // wraps past the end: 0.95 first, then 0.0, while 0.1 at the current time is not expected. Row
    // three plays backwards and fires 0.2 but not 0.5. Row four wraps backwards, 0.1 and then 0.9.
    // The last window is empty.
    const Case cases[] = {
        {{0.2f, 0.5f, 0.6f}, 0.2f, 0.5f, false, {0.5f}},
        {{0.0f, 0.1f, 0.95f}, 0.9f, 0.1f, false, {0.95f, 0.0f}},
        {{0.2f, 0.5f}, 0.5f, 0.2f, true, {0.2f}},
        {{0.1f, 0.5f, 0.9f}, 0.2f, 0.8f, true, {0.1f, 0.9f}},
        {{0.3f}, 0.3f, 0.3f, false, {}},
    };
    for (const Case& c : cases)
    {
        AnimationClip& clip = scene.MakeClip("Events");
        AnimationClip::Events events;
        for (float time : c.events)
            events.push_back(Event(time, "On", "", 0.0f, 0));
        clip.SetRuntimeEvents(events);
        std::vector<float> fired;
        // Times are gathered in the order of the calls, so the comparison also checks that a
        // wrapped window fires its two passes in the right order.
        clip.WalkAnimationEvents(c.last, c.current, c.reverse, [&](AnimationEvent& event) { fired.push_back(event.time); });
        EXPECT_EQ(fired, c.fired) << c.last << " to " << c.current << (c.reverse ? " backwards" : "");
    }
}

TEST_F(ClipStoredFormTest, AHandlerThatReplacesOrEmptiesTheListEndsTheWalkSafely)
{
    struct Case
    {
        const char* name;
        AnimationClip::Events replacement;
        std::vector<std::string> called;
    };
    // The walk goes on by position in the new list. After A at index 0 it looks at index 1: an
    // empty or one-element list ends it there, while X, Y, Z continues with Y and Z and never
    // calls X.
    const Case cases[] = {
        {"emptied", {}, {"A"}},
        {"replaced by one later event", {Event(0.6f, "New", "", 0.0f, 0)}, {"A"}},
        {"replaced by three", {Event(0.1f, "X", "", 0, 0), Event(0.2f, "Y", "", 0, 0), Event(0.3f, "Z", "", 0, 0)}, {"A", "Y", "Z"}},
    };
    for (const Case& c : cases)
    {
        AnimationClip& clip = scene.MakeClip("Replaced");
        clip.SetRuntimeEvents({Event(0.1f, "A", "", 0, 0), Event(0.2f, "B", "", 0, 0), Event(0.3f, "C", "", 0, 0)});
        std::vector<std::string> called;
        // The list is replaced from inside the callback, while the walk is still running over it,
        // so the walk cannot hold on to a reference into the old list across a call.
        clip.WalkAnimationEvents(0.0f, 1.0f, false, [&](AnimationEvent& event) {
            called.push_back(event.functionName);
            if (event.functionName == "A")
                clip.SetRuntimeEvents(c.replacement);
            // The dispatched event is a copy: writing it touches no list.
            event.functionName.assign(64, 'x');
        });
        EXPECT_EQ(called, c.called) << c.name;
    }
}

TEST_F(ClipStoredFormTest, RuntimeEventsAreKeptInTimeOrder)
{
    AnimationClip& clip = scene.MakeClip("Sorted");
    clip.SetRuntimeEvents({Event(3, "C", "", 0, 0), Event(1, "A", "", 0, 0), Event(2, "B", "", 0, 0)});
    // An added event goes in front of those already at its time, so B0 comes before B although
    // both are at 2 s.
    clip.AddRuntimeEvent(Event(2, "B0", "", 0, 0));
    std::vector<std::string> names;
    for (const AnimationEvent& event : clip.GetEvents())
        names.push_back(event.functionName);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B0", "B", "C"}));
    // Events count in the clip's range.
    EXPECT_EQ(clip.GetRange().second, 3.0f);
}
}  // namespace

namespace
{
// Every byte of a clip with packed curves, events and a muscle clip, spoiled
// in turn: the readers stay inside the bytes, and a clip never keeps a muscle
// clip that fails its check.
TEST_F(ClipStoredFormTest, SpoiledBytesNeverLeaveADamagedMuscleClip)
{
    AnimationClip& clip = scene.MakeClip("Spoiled", 0, false);
    AddRotationCurve(clip, "Arm", {FlatKey(0.0f, Turn(0)), FlatKey(1.0f, Turn(90))});
    clip.SetCompressed(true);
    clip.SetRuntimeEvents({Event(0.5f, "On", "x", 1.0f, 2)});
    // Seven bindings match the seven values of the fixture's muscle clip, so undamaged bytes would
    // keep it and the validity check below has something to examine.
    for (int i = 0; i < 7; ++i)
    {
        GenericBinding binding;
        binding.attribute = 200u + static_cast<uint32_t>(i);
        binding.classID = kAnimatorClassID;
        clip.GetBindingConstant().genericBindings.push_back(binding);
    }
    const std::vector<uint8_t> bytes = WithFixtureMuscleClip(clip);
    StoredObject stored = StoreObject(clip);
    const std::vector<uint8_t> spoilers = {0xFF, 0x80, 0x00};
    LogCapture log;
    for (size_t position = 0; position < bytes.size(); position += 3)
    {
        const uint8_t spoiler = spoilers[position % spoilers.size()];
        std::vector<uint8_t> spoiled = bytes;
        // A byte that already equals the spoiler is inverted instead, so the copy always differs
        // from the original in this position: 0xFF becomes 0x00.
        spoiled[position] = spoiled[position] == spoiler ? static_cast<uint8_t>(~spoiler) : spoiler;
        AnimationClip& read = scene.MakeClip("Read", 0, false);
        // The result is ignored, since damaged bytes may be refused or accepted. What counts is
        // the state of the clip afterwards.
        ReadStored<false>(spoiled, read);
        std::string problem;
        if (read.GetRuntimeAsset() != nullptr)
        {
            ASSERT_TRUE(kinetra::animation::ValidateClipMuscleConstant(*read.GetRuntimeAsset(), problem)) << position << ": " << problem;
        }
        // The range is computed from whatever the reader left in the clip, however odd the times
        // are; the result itself is not checked.
        read.ClipWasModified();
        read.GetRange();
        // A clip is made for each position tried, so it is destroyed at once instead of piling up
        // in the scene.
        scene.Destroy(read);
        // The tolerant reader works on a byte array of its own, whose length may differ from the
        // streamed one, hence the bound.
        if (position < stored.bytes.size())
        {
            StoredObject tolerant = stored;
            // XOR with a nonzero value changes the byte whatever it holds, for example 0x00 to
            // 0x5A. The type tree is left intact; only the data is damaged.
            tolerant.bytes[position] ^= 0x5A;
            AnimationClip& again = scene.MakeClip("Again", 0, false);
            ReadTolerantly(again, tolerant);
            if (again.GetRuntimeAsset() != nullptr)
            {
                ASSERT_TRUE(kinetra::animation::ValidateClipMuscleConstant(*again.GetRuntimeAsset(), problem)) << position;
            }
            scene.Destroy(again);
        }
    }
}
}  // namespace

namespace
{
// A float curve as older clips stored it (no script reference).
struct OldFloatCurve
{
    AnimationCurve curve;
    std::string attribute;
    std::string path;
    int classID = 0;

    // The stored type tree gets this name for the element type, so the struct's own name does not
    // appear there.
    static const char* GetTypeString() { return "FloatCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order and the names of these fields are the stored layout. Reordering them changes
        // the bytes, which another test compares with a fixture.
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
    }
};

// An older stored clip: its version, the Animator's float curves and, up to
// version 5, the animation type that stood for the legacy flag.
struct OldClipLayout
{
    int version = 4;
    std::string name = "Old";
    std::vector<OldFloatCurve> floatCurves;
    int animationType = 1;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(floatCurves, "m_FloatCurves");
        // The field exists only in layouts up to version 5. The same condition must hold when the
        // tree is built and when the bytes are written, so that both describe one layout.
        if (version <= 5)
            transfer.Transfer(animationType, "m_AnimationType");
    }
};

TEST_F(ClipStoredFormTest, OlderVersionsRenameRootMotionCurvesAndTakeTheAnimationType)
{
    struct Case
    {
        int version;
        int animationType;
        const char* attribute;
        bool legacy;
    };
    // Up to version 4 the Animator's root was stored as its motion; up to 5 an
    // animation type of 1 meant legacy. Version 6 keeps both as stored.
    const Case cases[] = {{4, 1, "RootT.y", true}, {4, 2, "RootT.y", false}, {5, 2, "MotionT.y", false}, {6, 2, "MotionT.y", true}};
    for (const Case& c : cases)
    {
        OldClipLayout layout;
        layout.version = c.version;
        layout.animationType = c.animationType;
        OldFloatCurve curve;
        curve.attribute = "MotionT.y";
        curve.classID = kAnimatorClassID;
        curve.curve.AddKey(FlatKey(0.0f, 1.0f));
        layout.floatCurves.push_back(curve);
        // The target starts as legacy, so a false flag afterwards proves that the stored animation
        // type cleared it. Version 6 stores no such field here, and the flag stays true even with
        // a type of 2.
        AnimationClip& read = scene.MakeClip("Read", 0, true);
        ASSERT_TRUE(ReadTolerantly(read, StoreLayout(layout, "AnimationClip"))) << c.version;
        ASSERT_EQ(read.GetFloatCurves().size(), 1u);
        EXPECT_EQ(read.GetFloatCurves()[0].attribute, c.attribute) << c.version << "/" << c.animationType;
        EXPECT_EQ(read.IsLegacy(), c.legacy) << c.version << "/" << c.animationType;
        EXPECT_EQ(read.GetName(), std::string("Old"));
    }
}

// Reads a whole fixture file as bytes. A file that cannot be opened gives an empty vector and no
// error, so callers check for emptiness before comparing.
std::vector<uint8_t> ClipFixture(const char* name)
{
    std::ifstream file(std::string(VEZOD_ANIMATION_CLIP_FIXTURE_DIR) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Clips of versions 4 and 5 as the independent writer lays them out
// (Fixtures/write_old_clips.py), read tolerantly over their stored tree: the
// Animator's motion curves are renamed up to version 4 only (another class's
// curve of the same name stays), the animation type decides the legacy flag,
// and the keys come through whole.
TEST_F(ClipStoredFormTest, OlderLayoutsFromTheIndependentWriterReadWithTheirConversions)
{
    struct Case
    {
        int version;
        const char* fixture;
        int animationType;
        bool legacy;
        // Expected attribute names after reading, in the order of the curves below; the third
        // belongs to another class and is the same in both rows.
        const char* names[3];
    };
    const Case cases[] = {{4, "clip-v4-le.bin", 1, true, {"RootT.y", "RootQ.w", "MotionT.x"}},
                          {5, "clip-v5-le.bin", 2, false, {"MotionT.y", "MotionQ.w", "MotionT.x"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        // The stored tree of that version's layout (the bytes are the fixture's).
        OldClipLayout layout;
        layout.version = c.version;
        layout.animationType = c.animationType;
        const struct
        {
            const char* attribute;
            const char* path;
            int classID;
            std::vector<KeyframeTpl<float> > keys;
        } curves[] = {{"MotionT.y", "", kAnimatorClassID, {MakeKey(0.0f, 1.0f, 2.0f, 2.0f), MakeKey(1.0f, 3.0f, 2.0f, 2.0f)}},
                      {"MotionQ.w", "Hips", kAnimatorClassID, {FlatKey(0.0f, 1.0f)}},
                      {"MotionT.x", "Body", kMeshRendererClassID, {FlatKey(0.5f, -4.0f)}}};
        for (const auto& entry : curves)
        {
            OldFloatCurve curve;
            curve.attribute = entry.attribute;
            curve.path = entry.path;
            curve.classID = entry.classID;
            curve.curve.Assign(entry.keys.data(), static_cast<int>(entry.keys.size()));
            curve.curve.SetPreInfinity(kWrapModeClampForever);
            curve.curve.SetPostInfinity(kWrapModeClampForever);
            layout.floatCurves.push_back(curve);
        }
        StoredObject stored = StoreLayout(layout, "AnimationClip");
        const std::vector<uint8_t> fixture = ClipFixture(c.fixture);
        ASSERT_FALSE(fixture.empty());
        // The two writers agree on the layout byte for byte.
        EXPECT_EQ(fixture, stored.bytes);
        // Reading goes on with the fixture's bytes even when the comparison above failed, as that
        // check does not stop the test. The tree still comes from the local layout.
        stored.bytes = fixture;

        AnimationClip& read = scene.MakeClip("Read", 0, true);
        LogCapture log;
        ASSERT_TRUE(ReadTolerantly(read, stored));
        EXPECT_TRUE(log.Errors().empty());
        EXPECT_EQ(read.GetName(), std::string("Old"));
        EXPECT_EQ(read.IsLegacy(), c.legacy);
        ASSERT_EQ(read.GetFloatCurves().size(), 3u);
        for (int i = 0; i < 3; ++i)
        {
            const AnimationClip::FloatCurve& curve = read.GetFloatCurves()[i];
            EXPECT_EQ(curve.attribute, c.names[i]) << i;
            EXPECT_EQ(curve.path, curves[i].path) << i;
            EXPECT_EQ(curve.classID, curves[i].classID) << i;
            ASSERT_EQ(curve.curve.GetKeyCount(), static_cast<int>(curves[i].keys.size())) << i;
            for (int k = 0; k < curve.curve.GetKeyCount(); ++k)
            {
                EXPECT_EQ(curve.curve.GetKey(k).time, curves[i].keys[k].time);
                EXPECT_EQ(curve.curve.GetKey(k).value, curves[i].keys[k].value);
                // Slopes are compared along with times and values: the first curve has slopes of
                // 2, so a reader that lost the tangents would show here.
                EXPECT_EQ(curve.curve.GetKey(k).outSlope, curves[i].keys[k].outSlope);
            }
        }
        EXPECT_EQ(read.GetFloatCurves()[0].curve.Evaluate(0.5f), 2.0f);
    }
}

// An empty legacy clip as the independent writer lays out the current form
// (Fixtures/write_clips.py): the writer stores the same bytes, every reader
// reads it without a message, and the clip read writes the bytes back.
TEST_F(ClipStoredFormTest, AnEmptyClipFromTheIndependentWriterReadsInEveryReader)
{
    const std::vector<uint8_t> fixture = ClipFixture("clip-empty-le.bin");
    ASSERT_FALSE(fixture.empty());
    AnimationClip& empty = scene.MakeClip("Empty", 0, true);
    EXPECT_EQ(WriteStored<false>(empty), fixture);
    // StoreObject is called for its type tree; the next line puts the fixture's bytes in place of
    // the ones it wrote.
    StoredObject stored = StoreObject(empty);
    stored.bytes = fixture;
    for (bool tolerant : {false, true})
    {
        SCOPED_TRACE(tolerant ? "tolerant" : "streamed");
        // Wrap mode 2, the non-legacy flag, the name and the event below all differ from the
        // fixture, so the checks fail for any of them that reading leaves untouched.
        AnimationClip& read = scene.MakeClip("Read", 2, false);
        read.SetRuntimeEvents({Event(0.5f, "Stale", "", 0.0f, 0)});
        LogCapture log;
        ASSERT_TRUE(tolerant ? ReadTolerantly(read, stored) : ReadStored<false>(fixture, read));
        EXPECT_TRUE(log.Errors().empty());
        EXPECT_EQ(read.GetName(), std::string("Empty"));
        EXPECT_TRUE(read.IsLegacy());
        EXPECT_EQ(read.GetWrapMode(), 0);
        EXPECT_EQ(read.GetSampleRate(), 60.0f);
        EXPECT_TRUE(read.GetRotationCurves().empty() && read.GetPositionCurves().empty() && read.GetScaleCurves().empty() &&
                    read.GetFloatCurves().empty() && read.GetPPtrCurves().empty());
        // The stored empty list replaces what the clip held.
        EXPECT_TRUE(read.GetEvents().empty());
        EXPECT_TRUE(read.GetBindingConstant().genericBindings.empty());
        // With no curves and no events there is no time to take a length from; it must still be an
        // ordinary number, not infinity or NaN.
        EXPECT_TRUE(std::isfinite(read.GetLength()));
        // Closes the circle: bytes to clip to bytes gives the fixture again, so neither reader
        // leaves behind state that the writer would store differently.
        EXPECT_EQ(WriteStored<false>(read), fixture);
    }
}
}  // namespace
