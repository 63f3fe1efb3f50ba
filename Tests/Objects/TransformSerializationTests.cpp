// Stored layout of transforms, reading and the repairs after loading.
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/Objects/TransformTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Appears below only as stored input: NaN is unequal to itself, so an expected value of NaN would
// fail EXPECT_EQ even when the result was right.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// Stored bytes can be made in two ways here: Write runs the transform's own transfer code, while
// Encode lays the fields out by hand. Comparing the two pins the format, and Encode can also build
// data that a healthy hierarchy would not produce, such as the same child listed three times.
class TransformSerializationTests : public TransformTestFixture
{
protected:
    static std::vector<uint8_t> Write(Transform& transform, TransferInstructionFlags flags = kNoTransferInstructionFlags)
    {
        dynamic_array<uint8_t> array(kMemTempAlloc);
        MemoryCacheWriter cacher(array);
        StreamedBinaryWrite<false> transfer;
        transfer.Init(flags, BuildTargetSelection()).InitWrite(cacher);
        transform.VirtualRedirectTransfer(transfer);
        // The cached writer has to finish before the array is copied out below, or the result
        // could lack the last bytes.
        transfer.GetCachedWriter().CompleteWriting();
        return std::vector<uint8_t>(array.begin(), array.end());
    }
    // Reads from an allocation of exactly these bytes; true when the reader stayed inside them.
    static bool Read(const std::vector<uint8_t>& bytes, Transform& transform, TransferInstructionFlags flags = kNoTransferInstructionFlags)
    {
        // The copy drops any spare capacity of the caller's vector, so a read past the last byte
        // leaves the allocation, where a memory checker can notice it. It is declared before the
        // array and the reader and so outlives both.
        std::vector<uint8_t> exact(bytes);
        dynamic_array<uint8_t> array(kMemTempAlloc);
        array.assign_external(exact.data(), exact.data() + exact.size());
        MemoryCacheReader cacher(array);
        StreamedBinaryRead<false> transfer;
        transfer.Init(flags, kMemTempAlloc).InitRead(cacher, 0, exact.size());
        transform.VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
        // The result speaks about bounds alone. A read that drops an unloadable child still
        // returns true, as the broken-links test relies on.
        return !transfer.GetCachedReader().IsOutOfBounds();
    }

    // The stored form: owner reference, 10 floats, child count and references, parent reference.
    struct Stored
    {
        int ownerID = 0;
        // Indices 0 to 3 are the rotation as x, y, z, w, 4 to 6 the position and 7 to 9 the scale.
        // The defaults are the identity rotation, position zero and scale one, so a test fills in
        // just what it is about.
        float values[10] = {0, 0, 0, 1, 0, 0, 0, 1, 1, 1};
        std::vector<int> children;
        int fatherID = 0;
    };
    // A reference takes 12 bytes: the 32-bit instance ID, then a 64-bit zero. The tests use ID 0
    // for an absent owner or parent.
    static void AppendReference(std::vector<uint8_t>& bytes, int instanceID)
    {
        Append(bytes, static_cast<int32_t>(instanceID));
        Append(bytes, static_cast<int64_t>(0));
    }
    // Copies the value's bytes in host order with no padding between calls, so the argument's type
    // decides the stored width. That is why the callers cast to fixed-width integers first.
    template<class T>
    static void Append(std::vector<uint8_t>& bytes, T value)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    // Without children a record has 12 + 40 + 4 + 12 = 68 bytes, and each child adds 12. The child
    // count therefore sits at offset 52, which the truncation test depends on.
    static std::vector<uint8_t> Encode(const Stored& stored)
    {
        std::vector<uint8_t> bytes;
        AppendReference(bytes, stored.ownerID);
        for (float v : stored.values)
            Append(bytes, v);
        Append(bytes, static_cast<uint32_t>(stored.children.size()));
        for (int child : stored.children)
            AppendReference(bytes, child);
        AppendReference(bytes, stored.fatherID);
        return bytes;
    }
};

TEST_F(TransformSerializationTests, TheStoredLayoutRoundTrips)
{
    Transform& parent = MakeTransform("Parent");
    Transform& source = MakeTransform("Source", &parent);
    Transform& child = MakeTransform("Child", &source);
    source.SetLocalTRS(Vector3f(1, 2, 3), Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)), Vector3f(2, 2, 2));

    std::vector<uint8_t> bytes = Write(source);
    Stored expected;
    expected.ownerID = source.GetGameObject().GetInstanceID();
    // These copies rely on Quaternionf being four consecutive floats and Vector3f three. Copying
    // bytes keeps the exact bit patterns, which the byte comparison with the written data needs.
    memcpy(expected.values, &source.GetLocalRotation(), 16);
    memcpy(expected.values + 4, &source.GetLocalPosition(), 12);
    memcpy(expected.values + 7, &source.GetLocalScale(), 12);
    expected.children = {child.GetInstanceID()};
    expected.fatherID = parent.GetInstanceID();
    EXPECT_EQ(Encode(expected), bytes);

    // The copy has no game object of its own; the owner, parent and child it ends up with come
    // from the bytes.
    Transform& copy = MakeDetachedTransform();
    ASSERT_TRUE(Read(bytes, copy));
    EXPECT_EQ(source.GetLocalRotation(), copy.GetLocalRotation());
    EXPECT_EQ(source.GetLocalPosition(), copy.GetLocalPosition());
    EXPECT_EQ(source.GetLocalScale(), copy.GetLocalScale());
    EXPECT_EQ(kUniformScaleTransform, copy.GetLocalTransformType()) << "recomputed straight after reading";
    EXPECT_EQ(&parent, copy.GetParent());
    ASSERT_EQ(1, copy.GetChildrenCount());
    EXPECT_EQ(&child, &copy.GetChild(0));
    // Reading made the copy point at source's owner, parent and child, although parent and child
    // still belong to source. The internal calls undo this on the copy's side, so source's
    // hierarchy stays as it was.
    copy.GetChildrenInternal().clear();
    copy.SetParentInternal(nullptr);
    Vezod::GameObject::RemoveComponentFromGameObjectInternal(copy);
}

TEST_F(TransformSerializationTests, CopiesInMemoryLeaveTheHierarchyOut)
{
    Transform& parent = MakeTransform("Parent");
    Transform& source = MakeTransform("Source", &parent);
    MakeTransform("Child", &source);
    source.SetLocalScale(Vector3f(1, 3, 1));
    // Reader and writer must use the same flag. Without it the reader would take the first 12
    // bytes, which are rotation here, for the owner reference.
    std::vector<uint8_t> bytes = Write(source, kTransferInMemoryCopy);
    EXPECT_EQ(40u, bytes.size()) << "ten floats, no owner, no children, no parent";

    // The target gets a parent of its own, so a read that touched the hierarchy would show up as a
    // lost or changed parent.
    Transform& copyParent = MakeTransform("CopyParent");
    Transform& copy = MakeTransform("Copy", &copyParent);
    ASSERT_TRUE(Read(bytes, copy, kTransferInMemoryCopy));
    EXPECT_EQ(&copyParent, copy.GetParent()) << "untouched";
    EXPECT_EQ(0, copy.GetChildrenCount());
    EXPECT_EQ(kNonUniformScaleTransform, copy.GetLocalTransformType()) << "the type follows the scale even without the hierarchy";
}

TEST_F(TransformSerializationTests, TruncatedDataStaysInBounds)
{
    Transform& source = MakeTransform("Source");
    std::vector<uint8_t> bytes = Write(source);
    Stored hostile;
    hostile.children.resize(3);
    std::vector<uint8_t> huge = Encode(hostile);
    // A child count far beyond the data.
    uint32_t count = 0x40000000;
    // Offset 52 is the child count, after the 12-byte owner and 40 bytes of floats. The value is
    // also chosen for its product: 0x40000000 entries of 12 bytes make 0x300000000, whose low 32
    // bits are zero, so a size computed in 32 bits would look empty.
    memcpy(huge.data() + 12 + 40, &count, 4);
    // Thirty bytes end inside a value: 12 for the owner, 16 for the rotation and 2 of the 4 bytes
    // of the first position float.
    for (const std::vector<uint8_t>& data : {std::vector<uint8_t>(bytes.begin(), bytes.begin() + 30), huge})
    {
        Transform& target = MakeDetachedTransform();
        LogCapture capture;
        EXPECT_FALSE(Read(data, target));
        // Three child references really follow the count, so a longer list would mean the stored
        // count had been believed over the data.
        EXPECT_LE(target.GetChildrenCount(), 3);
        target.GetChildrenInternal().clear();
        target.SetParentInternal(nullptr);
    }
}

TEST_F(TransformSerializationTests, TheTypeTreeNamesTheFieldsWithTheirFlags)
{
    Transform& t = MakeTransform("T");
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(t, tree);
    std::string text;
    tree.Root().DebugPrint(text);
    // Each text is searched for separately, so the order of the fields is not checked, and an
    // entry that stops after the type leaves its size and flags open.
    const char* expected[] = {
        "Base Type:Transform",
        "m_GameObject Type:PPtr<GameObject>",
        "m_LocalRotation Type:Quaternionf ByteSize:16 MetaFlag:2099200",  // 0x200800
        "m_LocalPosition Type:Vector3f ByteSize:12 MetaFlag:2099200",
        "m_LocalScale Type:Vector3f ByteSize:12 MetaFlag:2099200",
        "m_Children Type:vector",
        "data Type:PPtr<Transform>",
        "m_Father Type:PPtr<Transform> ByteSize:12 MetaFlag:65537",  // 0x10001
    };
    for (const char* line : expected)
        EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
    // The list has no fixed length, hence the size of -1. Its flags differ from those of m_Father
    // by the 0x40 bit alone.
    EXPECT_NE(std::string::npos, text.find("m_Children Type:vector ByteSize:-1 MetaFlag:65601")) << text;  // 0x10041
}

// ---------------------------------------------------------------------------
// Repairs

TEST_F(TransformSerializationTests, NonFiniteValuesBecomeZero)
{
    struct Case
    {
        Quaternionf rotation;
        Vector3f position;
        Vector3f scale;
        Quaternionf expectedRotation;
        Vector3f expectedPosition;
        Vector3f expectedScale;
    };
    // Position and scale are repaired per component: infinity, 2, -infinity becomes 0, 2, 0. The
    // rotation has to come out with unit length: 0, 0, 0, 2 is normalised to 0, 0, 0, 1, and the
    // zero quaternion, which has no direction to normalise, becomes the identity.
    const Case cases[] = {
        {Quaternionf(kNaN, 0, 0, 1), Vector3f(1, 2, 3), Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1), Vector3f(1, 2, 3), Vector3f(1, 1, 1)},
        {Quaternionf(0, 0, 0, 0), Vector3f(kInfinity, 2, -kInfinity), Vector3f(kNaN, 2, 2), Quaternionf(0, 0, 0, 1), Vector3f(0, 2, 0),
         Vector3f(0, 2, 2)},
        {Quaternionf(0, 0, 0, 2), Vector3f::zero, Vector3f::one, Quaternionf(0, 0, 0, 1), Vector3f::zero, Vector3f::one},
    };
    for (const Case& c : cases)
    {
        Stored stored;
        memcpy(stored.values, &c.rotation, 16);
        memcpy(stored.values + 4, &c.position, 12);
        memcpy(stored.values + 7, &c.scale, 12);
        Transform& t = MakeDetachedTransform();
        ASSERT_TRUE(Read(Encode(stored), t));
        // Capturing starts after the read, so what it holds comes from CheckConsistency.
        LogCapture capture;
        t.CheckConsistency();
        EXPECT_TRUE(capture.Errors().empty()) << "value repairs are silent";
        EXPECT_EQ(c.expectedRotation, t.GetLocalRotation());
        EXPECT_EQ(c.expectedPosition, t.GetLocalPosition());
        EXPECT_EQ(c.expectedScale, t.GetLocalScale());
        // The type is derived from the scale, so it has to follow the repaired scale and not the
        // NaN that was read.
        EXPECT_EQ(ComputeLocalTransformType(c.expectedScale), t.GetLocalTransformType());
    }
}

TEST_F(TransformSerializationTests, BrokenChildLinksAreRepairedWithTheirMessages)
{
    Transform& parent = MakeTransform("Parent");
    Transform& child = MakeTransform("Child", &parent);
    Transform& other = MakeTransform("Other");
    Transform& stray = MakeTransform("Stray", &other);
    Transform& orphan = MakeTransform("Orphan");

    // The stored list: child three times, an unloadable entry, another's child.
    Stored stored;
    stored.ownerID = parent.GetGameObject().GetInstanceID();
    stored.children = {child.GetInstanceID(), child.GetInstanceID(), -999998, child.GetInstanceID(), stray.GetInstanceID()};
    // Empties the parent's side only; child still names parent as its parent, which is what makes
    // one of its stored links valid.
    parent.GetChildrenInternal().clear();
    LogCapture capture;
    // The unloadable entry is dropped as it is read (an on-demand load runs no
    // repair), with the repair's message; no reader ever meets an empty entry.
    ASSERT_TRUE(Read(Encode(stored), parent));
    // Five entries were stored and one could not be loaded. The duplicates and the stray are still
    // present, because reading leaves them to CheckConsistency.
    ASSERT_EQ(4, parent.GetChildrenCount());
    for (Transform* entry : parent.GetChildrenInternal())
        EXPECT_NE(nullptr, entry);
    EXPECT_EQ((std::vector<std::string>{"CheckConsistency: Transform child can't be loaded"}), capture.Errors());

    capture.Clear();
    // The list going in is child, child, child, stray. The two extra links to child share one
    // message, stray causes the other, and a single entry remains.
    parent.CheckConsistency();
    EXPECT_EQ((std::vector<std::string>{
                  "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent",
                  "CheckConsistency: Transform child has another parent",
              }),
              capture.Errors());
    ASSERT_EQ(1, parent.GetChildrenCount());
    EXPECT_EQ(&child, &parent.GetChild(0));
    EXPECT_EQ(1, other.GetChildrenCount()) << "the other parent is not changed";

    // A child naming a parent that does not list it is appended there, silently.
    orphan.SetParentInternal(&parent);
    capture.Clear();
    orphan.CheckConsistency();
    EXPECT_TRUE(capture.Errors().empty());
    ASSERT_EQ(2, parent.GetChildrenCount());
    // Index 1 shows that the repair appends at the end and leaves the existing child in its place.
    EXPECT_EQ(&orphan, &parent.GetChild(1));
}
}  // namespace
