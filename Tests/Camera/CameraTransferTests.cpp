// The camera's stored form: version 2 against bytes laid out by hand from the
// field table, its type tree with the flags and aligns readers rely on, and
// an older layout read tolerantly ("is ortho graphic", a version-1 mask).
#include <cstring>

#include "Runtime/Objects/DestroyObject.h"
#include "Tests/Camera/Support/CameraTestSupport.h"
#include "Tests/Serialization/ObjectTransferSupport.h"

namespace
{
// Collects the expected bytes one value at a time, without the engine's writer, so the stored form
// is compared with something independent of it. Both methods return the object, which lets a row
// of fields be chained in stored order.
struct HandBytes
{
    std::vector<uint8_t> bytes;

    // Appends the value's raw bytes in the machine's own order and adds no padding. The argument's
    // type sets the width: Put(0.1f) adds four bytes, while Put<int64_t>(0) has to name the type
    // to add eight.
    template<class T>
    HandBytes& Put(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
        return *this;
    }
    // Pads with zeros to a multiple of four counted from the start of the buffer: 13 bytes become
    // 16, and 16 stay 16.
    HandBytes& AlignTo4()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
};

// Keeps the type name "BitField" and states version 1, so a tolerant reader can recognise the type
// and still see that its bits need converting.
struct OldBitField
{
    uint32_t m_Bits = 0;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_Bits, "m_Bits");
    }
};

// A camera as an older file has it: the old name of the projection flag and
// a mask from before 32 layers.
struct OldCameraLayout
{
    uint32_t clearFlags = 2;
    bool orthographic = true;
    float size = 7.0f;
    OldBitField mask;

    // The strings are what a tolerant reader has to match on, and the order of calls is the order
    // of the bytes. There is no far clip plane here, which the test of the older layout depends
    // on.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(clearFlags, "m_ClearFlags");
        transfer.Transfer(orthographic, "is ortho graphic");
        // The flags and the bool take 4 + 1 = 5 bytes; aligning moves the float that follows to
        // offset 8.
        transfer.Align();
        transfer.Transfer(size, "orthographic size");
        transfer.Transfer(mask, "m_CullingMask");
    }
};

class CameraTransferTest : public CameraTest
{
protected:
    // The standalone cameras go first, while what the base fixture set up still exists.
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        CameraTest::TearDown();
    }

    // Makes a camera that belongs to no game object, which is why its stored game object reference
    // is all zeros. Reset gives it default values before a test changes some. The reference stays
    // good until TearDown, since the vector holds pointers and may grow without moving a camera.
    Camera& MakeStandalone()
    {
        Camera* camera = static_cast<Camera*>(Object::Produce(kCameraClassID, 0, kMemBaseObject, kCreateObjectDefault));
        camera->Reset();
        m_Objects.push_back(camera);
        return *camera;
    }

    std::vector<Object*> m_Objects;
};

TEST_F(CameraTransferTest, Version2MatchesTheFieldTableByteForByte)
{
    Camera& written = MakeStandalone();
    written.SetClearFlags(kClearDepthOnly);
    written.SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    written.SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.5f, 0.6f));
    written.SetNear(0.5f);
    written.SetFar(300.0f);
    written.SetFov(45.0f);
    written.SetOrthographic(true);
    written.SetOrthographicSize(4.0f);
    written.SetDepth(2.0f);
    written.SetCullingMask(0x0000FF0Fu);
    written.SetRenderingPath(3);
    written.SetTargetDisplay(1);
    written.SetTargetEye(2);
    written.SetHDR(true);
    written.SetOcclusionCulling(false);
    written.SetStereoMirrorMode(true);
    HandBytes expected;
    // A null reference is a 32-bit and a 64-bit zero, 12 bytes; the enabled byte makes 13, padded
    // to 16.
    expected.Put<int32_t>(0).Put<int64_t>(0).Put<uint8_t>(1).AlignTo4();  // game object, enabled
    expected.Put<uint32_t>(3).Put(0.1f).Put(0.2f).Put(0.3f).Put(0.4f);
    expected.Put(0.1f).Put(0.2f).Put(0.5f).Put(0.6f);
    expected.Put(0.5f).Put(300.0f).Put(45.0f);
    expected.Put<uint8_t>(1).AlignTo4();
    expected.Put(4.0f).Put(2.0f).Put<uint32_t>(0x0000FF0Fu).Put<int32_t>(3);
    expected.Put<int32_t>(0).Put<int64_t>(0);  // no target texture
    expected.Put<uint32_t>(1).Put<int32_t>(2);
    // HDR on and occlusion culling off give 1, 0, so swapping the two would show. They share one
    // aligned group of four bytes.
    expected.Put<uint8_t>(1).Put<uint8_t>(0).AlignTo4();
    // Stereo convergence and separation, which the test leaves as Reset made them. The closing
    // bool has no padding after it, so the data ends at 117 bytes.
    expected.Put(10.0f).Put(0.022f).Put<uint8_t>(1);
    const StoredObject stored = StoreObject(written);
    EXPECT_EQ(expected.bytes, stored.bytes);

    Camera& read = MakeStandalone();
    // Reads the hand-made bytes, not the stored ones, so reading is checked on its own even when
    // the comparison above fails.
    ASSERT_TRUE(ReadStreamed(read, expected.bytes));
    EXPECT_EQ(kClearDepthOnly, read.GetClearFlags());
    EXPECT_EQ(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), read.GetBackgroundColor());
    EXPECT_EQ(Rectf(0.1f, 0.2f, 0.5f, 0.6f), read.GetNormalizedViewportRect());
    EXPECT_EQ(300.0f, read.GetFar());
    EXPECT_TRUE(read.GetOrthographic());
    EXPECT_EQ(4.0f, read.GetOrthographicSize());
    EXPECT_EQ(0x0000FF0Fu, read.GetCullingMask());
    EXPECT_EQ(1, read.GetTargetDisplay());
    EXPECT_EQ(2, read.GetTargetEye());
    EXPECT_TRUE(read.GetHDR());
    EXPECT_FALSE(read.GetOcclusionCulling());
    EXPECT_TRUE(read.GetStereoMirrorMode());
}

TEST_F(CameraTransferTest, TheTypeTreeCarriesTheNamesTypesFlagsAndAligns)
{
    const StoredObject stored = StoreObject(MakeStandalone());
    EXPECT_EQ(2, stored.tree.Root().GetNode()->m_Version);
    const uint32_t kColorFlowFlag = 0x200000;
    struct Field
    {
        std::string name, type;
        uint32_t flags;
    };
    // Only the root's direct children are listed, not the parts of a colour or rectangle. The two
    // masked bits are taken out of the actual flags, so the table says nothing about them.
    std::vector<Field> fields;
    for (TypeTreeIterator child = stored.tree.Root().Children(); !child.IsNull(); child = child.Next())
        fields.push_back({child.Name(), child.Type(), child.GetNode()->m_MetaFlag & ~(kMetaChildAligns | kColorFlowFlag)});
    // Order matters, as entries are compared by index. kMetaAlignAfter stands on "orthographic"
    // and "m_OcclusionCulling", where the byte test pads, and not on "m_HDR", whose byte is
    // followed directly by the next bool.
    const std::vector<Field> expected = {
        {"m_GameObject", "PPtr<GameObject>", 0x10041},
        {"m_Enabled", "UInt8", 0x4101},
        {"m_ClearFlags", "unsigned int", 0x800},
        {"m_BackGroundColor", "ColorRGBA", 0x800},
        {"m_NormalizedViewPortRect", "Rectf", 0},
        {"near clip plane", "float", 0},
        {"far clip plane", "float", 0},
        {"field of view", "float", 0x800},
        {"orthographic", "bool", kMetaAlignAfter},
        {"orthographic size", "float", 0},
        {"m_Depth", "float", 0},
        {"m_CullingMask", "BitField", 0},
        {"m_RenderingPath", "int", 0},
        {"m_TargetTexture", "PPtr<RenderTexture>", 0},
        {"m_TargetDisplay", "unsigned int", 0},
        {"m_TargetEye", "int", 0},
        {"m_HDR", "bool", 0},
        {"m_OcclusionCulling", "bool", kMetaAlignAfter},
        {"m_StereoConvergence", "float", 0},
        {"m_StereoSeparation", "float", 0},
        {"m_StereoMirrorMode", "bool", 0},
    };
    // Has to stop the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(expected.size(), fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
    {
        EXPECT_EQ(expected[i].name, fields[i].name) << i;
        EXPECT_EQ(expected[i].type, fields[i].type) << expected[i].name;
        EXPECT_EQ(expected[i].flags, fields[i].flags) << expected[i].name;
    }
}

TEST_F(CameraTransferTest, AnOlderLayoutReadsWithItsConversions)
{
    OldCameraLayout layout;
    // Bits 0 and 5. Both survive the conversion, and bit 5 also turns on the upper sixteen, giving
    // 0xFFFF0021.
    layout.mask.m_Bits = 0x21;
    const StoredObject stored = StoreLayout(layout, "Camera");
    Camera& read = MakeStandalone();
    read.SetFar(77.0f);
    // Takes the whole stored object, type tree included, where ReadStreamed gets bare bytes:
    // fields can only be matched by name when the tree is there.
    ASSERT_TRUE(ReadTolerantly(read, stored));
    EXPECT_EQ(kClearSolidColor, read.GetClearFlags());
    // The old name of the projection flag, and layer 5 standing for 16-31.
    EXPECT_TRUE(read.GetOrthographic());
    EXPECT_EQ(7.0f, read.GetOrthographicSize());
    EXPECT_EQ(0xFFFF0021u, read.GetCullingMask());
    // A field the file does not have keeps its value.
    EXPECT_EQ(77.0f, read.GetFar());
}
}  // namespace
