// The stored forms of the projector, the halo, the lens flare and the flare
// asset: round trips through the streamed writer and reader, the projector's
// old field names and old layer masks read tolerantly, the halo colour's
// byte order, and cut data refused without reading past the end.
#include <cstring>

#include "Runtime/Environment/Flare.h"
#include "Runtime/Environment/FlareManager.h"
#include "Runtime/Environment/Halo.h"
#include "Runtime/Environment/Projector.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Tests/Environment/EffectsTestSupport.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// A layer mask as stored before version 2.
struct EffectsOldBitField
{
    // The old form of a mask is a bare 32-bit word. The name "BitField" returned by the type
    // string must match the stored type of a current mask for the reader to recognise it.
    uint32_t m_Bits = 0;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes in ahead of the field, so a reader can tell this mask from a current
        // one and convert it.
        transfer.SetVersion(1);
        transfer.Transfer(m_Bits, "m_Bits");
    }
};

// A version-1 projector: its old names for the orthographic fields and an
// old mask.
struct OldProjectorLayout
{
    // The four floats differ enough in meaning to matter: only the near plane, the orthographic
    // flag, the size and the mask are checked after conversion, while the rest keep the layout
    // complete.
    float nearClip = 2.0f, farClip = 30.0f, fov = 45.0f, aspect = 2.0f;
    bool orthographic = true;
    float size = 6.0f;
    EffectsOldBitField ignore;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(nearClip, "m_NearClipPlane");
        transfer.Transfer(farClip, "m_FarClipPlane");
        transfer.Transfer(fov, "m_FieldOfView");
        transfer.Transfer(aspect, "m_AspectRatio");
        transfer.Transfer(orthographic, "m_IsOrthoGraphic");
        // The flag is shorter than the float after it, so the padding has to be written here to
        // keep the size where an aligned layout expects it.
        transfer.Align();
        transfer.Transfer(size, "m_OrthoGraphicSize");
        transfer.Transfer(ignore, "m_IgnoreLayers");
    }
};

// Fixture whose tests write one object and read the bytes into a second, freshly reset one, so a
// value that arrives can only have come through the stored form.
class EffectTransferTest : public EffectsGLTest
{
protected:
    template<class T>
    T& Make(int classID)
    {
        // The cast is unchecked: the class ID passed in has to name T itself. Tracking hands the
        // object to the fixture, which destroys it in TearDown, so callers keep only a reference.
        T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        object->Reset();
        Track(*object);
        return *object;
    }
};

// Covers three readings of a projector: a full round trip, data cut short, and a version-1 layout
// converted by the tolerant reader.
TEST_F(EffectTransferTest, ProjectorRoundTripsAndReadsItsOldNames)
{
    Projector& source = Make<Projector>(kProjectorClassID);
    source.SetNearClipPlane(0.5f);
    source.SetFarClipPlane(12.0f);
    source.SetFieldOfView(20.0f);
    source.SetAspectRatio(0.75f);
    source.SetOrthographic(true);
    source.SetOrthographicSize(3.5f);
    // 0x81 sets bits 0 and 7.
    source.SetIgnoreLayers(0x81u);
    // Just the instance ID is compared afterwards, so no material with this ID has to exist.
    source.SetMaterialInstanceID(4242);
    const StoredObject stored = StoreObject(source);
    Projector& copy = Make<Projector>(kProjectorClassID);
    ASSERT_TRUE(ReadStreamed(copy, stored.bytes));
    EXPECT_EQ(0.5f, copy.GetNearClipPlane());
    EXPECT_EQ(12.0f, copy.GetFarClipPlane());
    EXPECT_EQ(20.0f, copy.GetFieldOfView());
    EXPECT_EQ(0.75f, copy.GetAspectRatio());
    EXPECT_TRUE(copy.GetOrthographic());
    EXPECT_EQ(3.5f, copy.GetOrthographicSize());
    EXPECT_EQ(0x81u, copy.GetIgnoreLayers());
    EXPECT_EQ(4242, copy.GetMaterialInstanceID());

    // Cut anywhere, the streamed reader stops at the end of the data and says so.
    {
        LogCapture log;
        // A step of three lands inside four-byte fields as well as between them: 0, 3, 6, 9, 12
        // and so on. The full length is excluded by the loop condition, since that read would
        // succeed.
        for (size_t size = 0; size < stored.bytes.size(); size += 3)
        {
            // A new object for each cut keeps values from an earlier partial read out of the next
            // one.
            Projector& cut = Make<Projector>(kProjectorClassID);
            EXPECT_FALSE(ReadStreamed(cut, std::vector<uint8_t>(stored.bytes.begin(), stored.bytes.begin() + size))) << size;
        }
        EXPECT_TRUE(log.Contains("reads past its data"));
    }

    OldProjectorLayout old;
    old.ignore.m_Bits = 0x21u;  // bit 5 of an old mask meant every layer above it
    Projector& converted = Make<Projector>(kProjectorClassID);
    // The layout is stored under the type name "Projector", so the reader meets old field names
    // inside a type it knows and has to map them to the current fields.
    ASSERT_TRUE(ReadTolerantly(converted, StoreLayout(old, "Projector")));
    EXPECT_TRUE(converted.GetOrthographic());
    EXPECT_EQ(6.0f, converted.GetOrthographicSize());
    EXPECT_EQ(2.0f, converted.GetNearClipPlane());
    // Bits 0 and 5 stay as stored and the upper sixteen bits are added: 0x00000021 | 0xFFFF0000 =
    // 0xFFFF0021. Bits 6 to 15 stay clear.
    EXPECT_EQ(0xFFFF0021u, converted.GetIgnoreLayers());
}

TEST_F(EffectTransferTest, HaloColourIsStoredRedFirstAndLensFlareRoundTrips)
{
    Halo& halo = Make<Halo>(kHaloClassID);
    // Four different channel values make any swap of channels visible in the bytes.
    halo.SetColor(ColorRGBA32(1, 2, 3, 4));
    halo.SetSize(2.5f);
    const StoredObject stored = StoreObject(halo);
    // The colour and the size close the stored form.
    ASSERT_GE(stored.bytes.size(), 8u);
    // Four colour bytes and a four-byte float make up the last eight bytes. The length assertion
    // above keeps this pointer inside the buffer.
    const uint8_t* tail = stored.bytes.data() + stored.bytes.size() - 8;
    const uint8_t rgba[4] = {1, 2, 3, 4};
    EXPECT_EQ(0, std::memcmp(rgba, tail, 4));
    float size;
    // Copied out byte by byte because the tail has no guaranteed alignment for a float.
    std::memcpy(&size, tail + 4, 4);
    EXPECT_EQ(2.5f, size);
    Halo& haloCopy = Make<Halo>(kHaloClassID);
    ASSERT_TRUE(ReadTolerantly(haloCopy, stored));
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), haloCopy.GetColor());

    LensFlare& lens = Make<LensFlare>(kLensFlareClassID);
    // A lens flare that has only been reset ignores layers 1 and 2 (binary 110).
    EXPECT_EQ(6u, lens.GetIgnoreLayers());
    lens.SetBrightness(0.5f);
    lens.SetFadeSpeed(9.0f);
    lens.SetColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    lens.SetIgnoreLayers(0xF0u);
    lens.SetDirectional(true);
    const StoredObject lensStored = StoreObject(lens);
    EXPECT_EQ(1u, lensStored.bytes.back());  // the directional flag is the last byte
    LensFlare& lensCopy = Make<LensFlare>(kLensFlareClassID);
    ASSERT_TRUE(ReadStreamed(lensCopy, lensStored.bytes));
    EXPECT_EQ(0.5f, lensCopy.GetBrightness());
    EXPECT_EQ(9.0f, lensCopy.GetFadeSpeed());
    EXPECT_EQ(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), lensCopy.GetColor());
    EXPECT_EQ(0xF0u, lensCopy.GetIgnoreLayers());
    EXPECT_TRUE(lensCopy.GetDirectional());
}

TEST_F(EffectTransferTest, FlareElementsRoundTripAndCutDataIsRefused)
{
    Flare& flare = Make<Flare>(kFlareClassID);
    ASSERT_EQ(1u, flare.GetElements().size());
    // Taken by value, so it stays valid when push_back below reallocates the element array.
    const Flare::FlareElement reset = flare.GetElements()[0];
    EXPECT_EQ(0.5f, reset.m_Size);
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 0), reset.m_Color);
    EXPECT_TRUE(reset.m_UseLightColor && !reset.m_Rotate && reset.m_Zoom && reset.m_Fade);
    Flare::FlareElement second;
    second.m_ImageIndex = 7;
    second.m_Position = -0.5f;
    // Rotate and fade are set opposite to the reset element, so a reader that fell back to those
    // values would be caught.
    second.m_Rotate = true;
    second.m_Fade = false;
    flare.GetElements().push_back(second);
    flare.SetTextureLayout(4);
    flare.SetUseFog(false);
    const StoredObject stored = StoreObject(flare);
    EXPECT_EQ(0u, stored.bytes.back());  // the fog flag is the last byte
    Flare& copy = Make<Flare>(kFlareClassID);
    ASSERT_TRUE(ReadTolerantly(copy, stored));
    ASSERT_EQ(2u, copy.GetElements().size());
    EXPECT_EQ(7u, copy.GetElements()[1].m_ImageIndex);
    EXPECT_EQ(-0.5f, copy.GetElements()[1].m_Position);
    EXPECT_TRUE(copy.GetElements()[1].m_Rotate);
    EXPECT_FALSE(copy.GetElements()[1].m_Fade);
    EXPECT_EQ(4, copy.GetTextureLayout());
    EXPECT_FALSE(copy.GetUseFog());
    // Capturing starts after the good reads, so the message looked for at the end can only come
    // from the cut ones.
    LogCapture log;
    // Every length from empty to one byte short is tried; the last one lacks nothing but the fog
    // flag and must still be refused.
    for (size_t size = 0; size < stored.bytes.size(); ++size)
    {
        Flare& cut = Make<Flare>(kFlareClassID);
        EXPECT_FALSE(ReadStreamed(cut, std::vector<uint8_t>(stored.bytes.begin(), stored.bytes.begin() + size))) << size;
    }
    EXPECT_TRUE(log.Contains("reads past its data"));
}
}  // namespace
