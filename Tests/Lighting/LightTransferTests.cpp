// The light's stored form: version 6 against bytes laid out by hand from the
// field table, its type tree with the flags and the align readers rely on,
// versions 1, 2 and 5 read tolerantly with their conversions, cut and damaged
// data, and lights and render settings the data-folder builder writes, loaded
// back through the persistent manager.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Lighting/LightingTestSupport.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/DataFolderBuilder/LightWriter.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"
#include "Tools/DataFolderBuilder/TextureWriter.h"

namespace
{
// Little-endian bytes appended field by field, as the table lists them.
struct HandBytes
{
    std::vector<uint8_t> bytes;

    // Copies the value's in-memory bytes, so the width comes from T. Integers and enums name T at
    // the call to pin that width, while a float literal such as 1.5f deduces to four bytes.
    template<class T>
    HandBytes& Put(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
        return *this;
    }
    // A reference takes 12 bytes here: the instance ID in the first four, then a zero 64-bit part.
    // A null reference is therefore twelve zero bytes.
    HandBytes& Reference(int32_t instanceID) { return Put<int32_t>(instanceID).Put<int64_t>(0); }
    // Pads with zeros up to a multiple of four counted from the start of the buffer, and adds
    // nothing when already there. After a reference and one flag the size is 13, so three zeros
    // bring it to 16.
    HandBytes& AlignTo4()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
};

// A mask as stored before version 2 of the layer mask.
struct OldBitField
{
    uint32_t m_Bits = 0;
    // The same type name as the current mask, so that only the version tells the two stored forms
    // apart.
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_Bits, "m_Bits");
    }
};

// The fields an older light had, under their names then.
struct OldLightLayout
{
    // Written as the light's own version. It also decides below whether the cookie size is stored.
    int version = 5;
    int32_t type = kLightSpot;
    float intensity = 0.5f;
    float spotAngle = 40.0f;
    float cookieSize = 3.0f;
    // Holds the bits for both stored forms; maskOfVersionOne picks the form they are written in,
    // independently of the light's version.
    OldBitField mask;
    bool maskOfVersionOne = false;
    float bounce = 0.25f;

    // Stores only some of a light's fields. Colour, range, shadows and the others are absent, so a
    // light reading this must already hold sensible values for them.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(intensity, "m_Intensity");
        transfer.Transfer(spotAngle, "m_SpotAngle");
        // Versions 1 and 2 leave the field out, which makes the reader derive it: a spot angle of
        // 40 gives an expected cookie size of 80, not the 3 held here.
        if (version > 2)
            transfer.Transfer(cookieSize, "m_CookieSize");
        if (maskOfVersionOne)
            transfer.Transfer(mask, "m_CullingMask");
        else
        {
            // Going through the real BitField gives the mask its current version in the type tree,
            // so its bits must come back unchanged.
            BitField current;
            current.m_Bits = mask.m_Bits;
            transfer.Transfer(current, "m_CullingMask");
        }
        // The light's present name for this value is m_BounceIntensity; storing it under the older
        // name checks that the reader still finds it.
        transfer.Transfer(bounce, "m_IndirectIntensity");
    }
};

class LightTransferTest : public LightTestFixture
{
protected:
    // A standalone light with every stored field away from its default.
    Light& MakeStoredLight(Texture2D* cookie, Object* flare)
    {
        // Reset comes before the setters, which then replace its defaults. Either reference may be
        // null. The values lie within the light's limits, so a difference after a round trip comes
        // from the transfer and not from clamping.
        Light& light = *static_cast<Light*>(MakeObject(kLightClassID));
        light.Reset();
        light.SetType(kLightSpot);
        light.SetColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
        light.SetIntensity(1.5f);
        light.SetRange(7.0f);
        light.SetSpotAngle(45.0f);
        light.SetCookieSize(3.0f);
        // The shadow fields are written straight into the settings, in the order in which they are
        // stored.
        ShadowSettings& shadows = light.GetWritableShadowSettings();
        shadows.m_Type = 2;
        shadows.m_Resolution = 1024;
        shadows.m_Strength = 0.75f;
        shadows.m_Bias = 0.1f;
        shadows.m_NormalBias = 0.5f;
        light.SetCookie(cookie);
        light.SetDrawHalo(true);
        light.SetActuallyLightmapped(true);
        light.SetFlare(flare);
        light.SetRenderMode(kLightRenderModeImportant);
        light.SetCullingMask(0x00FF00F0u);
        light.SetLightmapping(Light::kLightmappingBakedOnly);
        light.SetBounceIntensity(0.8f);
        return light;
    }
};
}  // namespace

// Stores a light once, compares the whole byte vector, then reads it with both readers. Comparing
// whole vectors catches a field that is missing, added, moved or resized. The expected layout adds
// up to 116 bytes: 16 up to the first align, 72 after the shadows, 88 after the second align, 100
// after the flare.
TEST_F(LightTransferTest, Version6MatchesTheFieldTableByteForByte)
{
    Texture2D* cookie = MakeTexture2D(8, 8);
    Object* flare = MakeObject(kLightingTestFlareClassID);
    Light& written = MakeStoredLight(cookie, flare);
    HandBytes expected;
    expected.Reference(0).Put<uint8_t>(1).AlignTo4();  // the component's game object, the behaviour's enabled flag
    expected.Put<int32_t>(kLightSpot);
    expected.Put(0.1f).Put(0.2f).Put(0.3f).Put(0.4f);
    expected.Put(1.5f).Put(7.0f).Put(45.0f).Put(3.0f);
    expected.Put<int32_t>(2).Put<int32_t>(1024).Put(0.75f).Put(0.1f).Put(0.5f);
    // The reference is the plain instance ID, because StoreObject is used without a file around
    // it. The data-folder test further down writes file references instead.
    expected.Reference(cookie->GetInstanceID());
    expected.Put<uint8_t>(1).Put<uint8_t>(1).AlignTo4();  // halo, actually lightmapped, then the align
    expected.Reference(flare->GetInstanceID());
    expected.Put<int32_t>(kLightRenderModeImportant).Put<uint32_t>(0x00FF00F0u).Put<int32_t>(2).Put(0.8f);
    const StoredObject stored = StoreObject(written);
    EXPECT_EQ(expected.bytes, stored.bytes);

    // The hand-laid bytes read back into every field.
    Light& read = *static_cast<Light*>(MakeObject(kLightClassID));
    // Reads the hand-laid bytes, not the stored ones, so the reader is checked against the table
    // on its own. Exact float comparisons hold because the values are copied without arithmetic.
    ASSERT_TRUE(ReadStreamed(read, expected.bytes));
    EXPECT_EQ(kLightSpot, read.GetType());
    EXPECT_EQ(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), read.GetColor());
    EXPECT_EQ(1.5f, read.GetIntensity());
    EXPECT_EQ(7.0f, read.GetRange());
    EXPECT_EQ(45.0f, read.GetSpotAngle());
    EXPECT_EQ(3.0f, read.GetCookieSize());
    EXPECT_EQ(2, read.GetShadowSettings().m_Type);
    EXPECT_EQ(1024, read.GetShadowSettings().m_Resolution);
    EXPECT_EQ(0.75f, read.GetShadowSettings().m_Strength);
    EXPECT_EQ(0.1f, read.GetShadowSettings().m_Bias);
    EXPECT_EQ(0.5f, read.GetShadowSettings().m_NormalBias);
    EXPECT_EQ(static_cast<Texture*>(cookie), read.GetCookie());
    EXPECT_TRUE(read.GetDrawHalo());
    EXPECT_TRUE(read.GetActuallyLightmapped());
    // The flare is compared by instance ID, whereas the cookie above must resolve to the very
    // texture object.
    EXPECT_EQ(flare->GetInstanceID(), read.GetFlareInstanceID());
    EXPECT_EQ(kLightRenderModeImportant, read.GetRenderMode());
    EXPECT_EQ(0x00FF00F0u, read.GetCullingMask());
    EXPECT_EQ(Light::kLightmappingBakedOnly, read.GetLightmapping());
    EXPECT_EQ(0.8f, read.GetBounceIntensity());

    // The same through the tolerant reader: version 6 converts nothing.
    Light& tolerant = *static_cast<Light*>(MakeObject(kLightClassID));
    // This reader needs the type tree as well as the bytes, hence the whole StoredObject. Had the
    // older conversions run, the intensity of 1.5 would have been doubled and the cookie size
    // would be 90, twice the spot angle.
    ASSERT_TRUE(ReadTolerantly(tolerant, stored));
    EXPECT_EQ(1.5f, tolerant.GetIntensity());
    EXPECT_EQ(3.0f, tolerant.GetCookieSize());
    EXPECT_EQ(0x00FF00F0u, tolerant.GetCullingMask());
}

TEST_F(LightTransferTest, TheTypeTreeCarriesTheNamesTypesFlagsAndAlign)
{
    // Only the tree matters here, so the light keeps whatever values it was made with.
    const StoredObject stored = StoreObject(*MakeObject(kLightClassID));
    // What every colour field carries in type trees, whoever holds it.
    const uint32_t kColorFlowFlag = 0x200000;
    // The root's version is what a tolerant read goes by when it decides which conversions apply.
    EXPECT_EQ(6, stored.tree.Root().GetNode()->m_Version);
    struct Field
    {
        std::string name, type;
        uint32_t flags;
    };
    // Collects the root's direct children in stored order. Two flag bits are masked out so that
    // the table below lists only what is particular to each field.
    std::vector<Field> fields;
    for (TypeTreeIterator child = stored.tree.Root().Children(); !child.IsNull(); child = child.Next())
        fields.push_back({child.Name(), child.Type(), child.GetNode()->m_MetaFlag & ~(kMetaChildAligns | kColorFlowFlag)});
    // The order is part of the expectation, as entries are compared by index. Only
    // m_ActuallyLightmapped names the align flag: it ends the pair of one-byte bools, which needs
    // two bytes of padding before the flare reference.
    const std::vector<Field> expected = {
        {"m_GameObject", "PPtr<GameObject>", 0x10041}, {"m_Enabled", "UInt8", 0x4101},
        {"m_Type", "int", 0x800},                       {"m_Color", "ColorRGBA", 0x800},
        {"m_Intensity", "float", 0},                    {"m_Range", "float", 0x800},
        {"m_SpotAngle", "float", 0x800},                {"m_CookieSize", "float", 0},
        {"m_Shadows", "ShadowSettings", 0},             {"m_Cookie", "PPtr<Texture>", 0},
        {"m_DrawHalo", "bool", 0x800},                  {"m_ActuallyLightmapped", "bool", 0x800001 | kMetaAlignAfter},
        {"m_Flare", "PPtr<Flare>", 0},                  {"m_RenderMode", "int", 0},
        {"m_CullingMask", "BitField", 0},               {"m_Lightmapping", "int", 0},
        {"m_BounceIntensity", "float", 0},
    };
    // Must stop the test on a mismatch, since the loop indexes both vectors with the same i.
    ASSERT_EQ(expected.size(), fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
    {
        EXPECT_EQ(expected[i].name, fields[i].name) << i;
        EXPECT_EQ(expected[i].type, fields[i].type) << expected[i].name;
        EXPECT_EQ(expected[i].flags, fields[i].flags) << expected[i].name;
    }
    // The nested types, child by child.
    auto children = [&](const char* name) {
        // Each entry reads name:type:flags:version. The flags are decimal and unmasked, so 2048 is
        // 0x800, and the version is that of the enclosing field, repeated for each of its
        // children. A name that is not found gives an empty vector, which fails the comparison.
        std::vector<std::string> result;
        for (TypeTreeIterator child = stored.tree.Root().Children(); !child.IsNull(); child = child.Next())
            if (std::string(child.Name()) == name)
                for (TypeTreeIterator grandchild = child.Children(); !grandchild.IsNull(); grandchild = grandchild.Next())
                    result.push_back(std::string(grandchild.Name()) + ":" + grandchild.Type() + ":" + std::to_string(grandchild.GetNode()->m_MetaFlag) +
                                     ":v" + std::to_string(child.GetNode()->m_Version));
        return result;
    };
    EXPECT_EQ((std::vector<std::string>{"m_Type:int:2048:v1", "m_Resolution:int:0:v1", "m_Strength:float:0:v1", "m_Bias:float:0:v1",
                                        "m_NormalBias:float:0:v1"}),
              children("m_Shadows"));
    EXPECT_EQ(std::vector<std::string>{"m_Bits:unsigned int:4194305:v2"}, children("m_CullingMask"));
}

// Each case stores an old layout with its type tree, reads it into a fresh light and checks the
// converted fields along with two that only need to be found. The last part shows that the
// streamed reader leaves values alone.
TEST_F(LightTransferTest, OlderVersionsAreConvertedOnATolerantRead)
{
    struct Case
    {
        const char* what;
        int version;
        bool linear;
        float intensity;
        uint32_t mask;
        bool maskOfVersionOne;
        float expectedIntensity;
        float expectedCookieSize;
        uint32_t expectedMask;
    };
    // Intensity 0.5 doubles to 1.0, which gamma encoding leaves at 1.0, so that linear case cannot
    // show whether encoding took place. The case with 0.25 can: it doubles to 0.5, which encoding
    // changes. For the masks, bit 5 in version 1 also turns on bits 16 to 31, so 0x20 becomes
    // 0xFFFF0020, while 0x8 stays as it is.
    const Case cases[] = {
        {"version 2: cookie size twice the spot angle", 2, false, 0.5f, 0x1u, false, 1.0f, 80.0f, 0x1u},
        {"version 5, gamma: intensity doubled", 5, false, 0.5f, 0x1u, false, 1.0f, 3.0f, 0x1u},
        {"version 5, linear: doubled, then gamma-encoded", 5, true, 0.5f, 0x1u, false, 1.0f, 3.0f, 0x1u},
        {"version 5, linear, intensity 0.25", 5, true, 0.25f, 0x1u, false, LinearToGammaSpace(0.5f), 3.0f, 0x1u},
        {"version 1 mask with bit 5: the layers above too", 1, false, 0.5f, 0x20u, true, 1.0f, 80.0f, 0xFFFF0020u},
        {"version 1 mask without bit 5", 1, false, 0.5f, 0x8u, true, 1.0f, 80.0f, 0x8u},
        {"version 2 mask with bit 5 stays", 5, false, 0.5f, 0x20u, false, 1.0f, 3.0f, 0x20u},
    };
    for (const Case& c : cases)
    {
        // Set for every case before the read, because the intensity conversion depends on the
        // colour space and the previous case may have left it linear.
        SetLinear(c.linear);
        OldLightLayout layout;
        layout.version = c.version;
        layout.intensity = c.intensity;
        layout.mask.m_Bits = c.mask;
        layout.maskOfVersionOne = c.maskOfVersionOne;
        const StoredObject stored = StoreLayout(layout, "Light");
        Light& read = *static_cast<Light*>(MakeObject(kLightClassID));
        // Gives the fields that the old layout lacks their defaults before the read.
        read.Reset();
        ASSERT_TRUE(ReadTolerantly(read, stored)) << c.what;
        // The intensity has been through arithmetic and gets a tolerance of a few units in the
        // last place; the cookie size and spot angle are compared exactly.
        EXPECT_FLOAT_EQ(c.expectedIntensity, read.GetIntensity()) << c.what;
        EXPECT_EQ(c.expectedCookieSize, read.GetCookieSize()) << c.what;
        EXPECT_EQ(c.expectedMask, read.GetCullingMask()) << c.what;
        EXPECT_EQ(40.0f, read.GetSpotAngle()) << c.what;
        EXPECT_EQ(0.25f, read.GetBounceIntensity()) << c.what << ": read from its old name";
    }
    // The streamed reader reads the current layout only, without conversions.
    Light& current = MakeStoredLight(nullptr, nullptr);
    const StoredObject stored = StoreObject(current);
    // Linear is the setting in which a version 5 conversion would both double and encode, so an
    // untouched 1.5 shows that neither step ran.
    SetLinear(true);
    Light& streamed = *static_cast<Light*>(MakeObject(kLightClassID));
    ASSERT_TRUE(ReadStreamed(streamed, stored.bytes));
    EXPECT_EQ(1.5f, streamed.GetIntensity());
}

// Reads every proper prefix of a stored light, then 200 randomly damaged copies. After each read
// the light must survive consistency check, awake and vertex data, and end up within its limits
// whatever the bytes said.
TEST_F(LightTransferTest, CutOrDamagedDataStaysWithinItsBytesAndTheClamps)
{
    const StoredObject stored = StoreObject(MakeStoredLight(MakeTexture2D(8, 8), nullptr));
    LogCapture quiet;
    auto check = [&](Light& light, const std::string& what) {
        // Comes first because it brings the raw values into range; the awake and the vertex light
        // data then work from the repaired ones.
        light.CheckConsistency();
        light.AwakeFromLoad(kDidLoadFromDisk);
        // The result is dropped: the call is there to run the derived-data code on values that
        // came from bad bytes.
        light.GetVertexLightData();
        EXPECT_GE(light.GetType(), kLightSpot) << what;
        EXPECT_LE(light.GetType(), kLightArea) << what;
        // The accepted values 1, 2 and 4 have a gap at 3, so a range check would not do.
        EXPECT_TRUE(light.GetLightmapping() == 1 || light.GetLightmapping() == 2 || light.GetLightmapping() == 4) << what;
        // Comparisons with NaN are false, so these bounds also fail when damaged bytes leave a NaN
        // in the field.
        EXPECT_GE(light.GetRange(), 0.0f) << what;
        EXPECT_GE(light.GetSpotAngle(), 1.0f) << what;
        EXPECT_LE(light.GetSpotAngle(), 179.0f) << what;
        EXPECT_GE(light.GetCookieSize(), 0.0f) << what;
        EXPECT_GE(light.GetShadowSettings().m_Bias, 0.0f) << what;
        EXPECT_LE(light.GetShadowSettings().m_NormalBias, 3.0f) << what;
    };
    // The full length is left out because it reads successfully. The data ends in the bounce
    // intensity without padding, so even a cut of one byte takes away part of a field and the read
    // must report failure.
    for (size_t cut = 0; cut < stored.bytes.size(); ++cut)
    {
        Light& read = *static_cast<Light*>(MakeObject(kLightClassID));
        read.Reset();
        const std::vector<uint8_t> shortBytes(stored.bytes.begin(), stored.bytes.begin() + cut);
        EXPECT_FALSE(ReadStreamed(read, shortBytes)) << cut;
        check(read, "cut at " + std::to_string(cut));
    }
    // A fixed seed makes a failing round repeat with the same damage on the next run.
    std::mt19937 random(58);
    for (int round = 0; round < 200; ++round)
    {
        // Starts from the intact copy each round so that damage does not pile up. Only the value
        // bytes are changed, the type tree stays whole. Two of the four hits may land on the same
        // byte.
        StoredObject damaged = stored;
        for (int i = 0; i < 4; ++i)
            damaged.bytes[random() % damaged.bytes.size()] = static_cast<uint8_t>(random());
        Light& read = *static_cast<Light*>(MakeObject(kLightClassID));
        read.Reset();
        // Even rounds use the streamed reader and odd ones the tolerant reader. The results are
        // ignored, since damaged bytes can still form a complete light; what counts is the state
        // that check finds.
        if (round % 2 == 0)
            ReadStreamed(read, damaged.bytes);
        else
            ReadTolerantly(read, damaged);
        check(read, "damage round " + std::to_string(round));
    }
}

// Builds a small scene file through the builder's functions, destroys the objects and loads them
// back under the same instance IDs, once with type trees and once without. The built-in resource
// file has to be written, remapped and registered first, because the render settings refer to the
// default cookie in it.
TEST_F(LightTransferTest, TheBuildersLightsAndRenderSettingsLoadThroughThePersistentManager)
{
    if (!FileSystemIsMounted())
        FileSystem::Start();
    InitializeAsyncReadManager();
    TemporaryFolder folder("light-scene");
    ASSERT_FALSE(folder.Path().empty());
    InitPathNamePersistentManager();
    PersistentManager& manager = GetPersistentManager();

    // The player's built-in resources: the default spot cookie.
    TextureSpec softSpec;
    softSpec.className = "Texture2D";
    softSpec.name = "Soft";
    softSpec.source = "spot";
    softSpec.size = 32;
    std::string error;
    Object* soft = MakeTexture(softSpec, error);
    ASSERT_NE(nullptr, soft) << error;
    SerializedFileWriter resources;
    resources.AddObject(*soft, 10001);
    // The texture can go before the file is written: WriteToFile works from what AddObject took
    // from it.
    DestroySingleObject(soft);
    ASSERT_TRUE(resources.WriteToFile(folder.Path("vezod default resources")));
    // Sends the fixed library path to the temporary folder. It has to be in place before the
    // built-in resources are set up again below.
    manager.SetPathRemap("library/vezod default resources", folder.Path("vezod default resources"));
    // Tears the resource managers down before creating them, so that nothing registered earlier
    // keeps its old state.
    BuiltinResourceManager::StaticDestroy();
    BuiltinResourceManager::StaticInitialize();
    BuiltinResourceManager::InitializeAllResources();

    for (bool typeTrees : {true, false})
    {
        SCOPED_TRACE(typeTrees ? "with type trees" : "without type trees");
        const std::string path = folder.Path(typeTrees ? "lights-tt.scene" : "lights.scene");
        // References inside the file are written relative to it: an empty file
        // stands in while its objects are written.
        ASSERT_TRUE(SerializedFileWriter().WriteToFile(path));
        ASSERT_NE(nullptr, manager.GetSerializedFileInternal(path));
        // The file's index in the manager. It selects the file that counts as local while
        // references are written.
        const int fileIndex = manager.InsertPathNameInternal(path, false);
        // Turns a local ID of this file into an instance ID. Objects are produced under these IDs,
        // and the same calls find the loaded ones afterwards.
        auto id = [&](int64_t local) { return manager.GetInstanceIDFromPathAndFileID(path, local); };
        std::vector<Object*> objects;
        std::vector<int64_t> locals;
        LightSpec specs[2];
        std::string specError;
        ASSERT_TRUE(ParseLightSpec("spot:color=1,0.5,0.25:intensity=2:range=12:spot-angle=60:shadows=1:culling-mask=0x30", specs[0], specError));
        ASSERT_TRUE(ParseLightSpec("directional:intensity=0.5:render-mode=2", specs[1], specError));
        for (int i = 0; i < 2; ++i)
        {
            // Three consecutive local IDs for each light: 1, 2, 3 for the spot's game object,
            // transform and light, and 4, 5, 6 for the sun's. Hence the lookups of 3 and 6 after
            // loading.
            const int64_t first = 1 + 3 * i;
            Vezod::GameObject* gameObject = static_cast<Vezod::GameObject*>(Object::Produce(kGameObjectClassID, id(first), kMemBaseObject, kCreateObjectDefault));
            Transform* transform = static_cast<Transform*>(Object::Produce(kTransformClassID, id(first + 1), kMemBaseObject, kCreateObjectDefault));
            gameObject->SetName(i == 0 ? "Spot" : "Sun");
            gameObject->SetSelfActiveInternal(true);
            Vezod::GameObject::AddComponentInternal(*gameObject, *transform);
            transform->SetLocalPositionOnCompareWithoutNotification(Vector3f(1.0f + i, 2.0f, 3.0f));
            // The leading :: picks the builder's function; the fixture has a MakeLight of its own,
            // used further down, that would hide it.
            Light* light = ::MakeLight(specs[i], id(first + 2));
            ASSERT_NE(nullptr, light);
            Vezod::GameObject::AddComponentInternal(*gameObject, *light);
            // objects and locals must grow in step, as the writer pairs them by index.
            objects.insert(objects.end(), {gameObject, transform, light});
            locals.insert(locals.end(), {first, first + 1, first + 2});
        }
        RenderSettingsSpec environment;
        // Both parsers fill the same spec, one the fog part and the other the ambient part.
        ASSERT_TRUE(ParseFogSpec("linear 0.5,0.6,0.7 0.03 5 45", environment, specError));
        ASSERT_TRUE(ParseAmbientSpec("trilight 1.5 0.4,0.5,0.6 0.2,0.2,0.2 0.1,0.05,0", environment, specError));
        objects.push_back(MakeRenderSettings(environment, id(10)));
        locals.push_back(10);

        SerializedFileWriterOptions options;
        options.typeTrees = typeTrees;
        SerializedFileWriter writer(options);
        // While this is active, references to objects of this file are written as local ones. It
        // must cover all AddObject calls and be cleared before anything else is transferred.
        manager.SetActiveNameSpace(fileIndex, PersistentManager::kWritingNameSpace);
        for (size_t i = 0; i < objects.size(); ++i)
            writer.AddObject(*objects[i], locals[i], kTransferFileReferences);
        manager.ClearActiveNameSpace(PersistentManager::kWritingNameSpace);
        // Frees the instance IDs, so that the objects found after the load can only be the ones
        // read from the file.
        for (Object* object : objects)
            DestroySingleObject(object);
        manager.UnloadStream(path);
        ASSERT_TRUE(writer.WriteToFile(path));

        // Starts after the writing, so the errors checked below come from the load alone.
        LogCapture log;
        manager.LoadFileCompletely(path);
        // A missing object and one of the wrong type both give null here, which the assertion
        // below reports along with the log.
        Light* spot = dynamic_cast<Light*>(Object::IDToPointer(id(3)));
        Light* sun = dynamic_cast<Light*>(Object::IDToPointer(id(6)));
        RenderSettings* settings = dynamic_cast<RenderSettings*>(Object::IDToPointer(id(10)));
        ASSERT_TRUE(spot != nullptr && sun != nullptr && settings != nullptr) << log.Console();
        EXPECT_TRUE(log.Errors().empty()) << log.Console();
        // Objects of a file loaded outside a scene are assets: their game
        // objects are never active, so their lights stay out of the registry.
        EXPECT_EQ(0u, GetLightManager().GetLightCount());
        EXPECT_EQ(kLightSpot, spot->GetType());
        // Colour times intensity, alpha included: (1, 0.5, 0.25, 1) times 2.
        EXPECT_EQ(ColorRGBAf(2.0f, 1.0f, 0.5f, 2.0f), spot->GetFinalColor());
        EXPECT_EQ(12.0f, spot->GetRange());
        // The cotangent of half the 60 degree angle, cot(30°), which is the square root of 3.
        EXPECT_NEAR(1.7320508f, spot->GetCotanHalfSpotAngle(), 1e-6);
        EXPECT_EQ(1, spot->GetShadows());
        EXPECT_EQ(0x30u, spot->GetCullingMask());
        EXPECT_EQ(kLightRenderModeNotImportant, sun->GetRenderMode());
        EXPECT_EQ(nullptr, FindBrightestDirectionalLight(false)) << "a sun that is not important is no main light";

        // The scene's settings: fog and ambient as written, the default cookie
        // from the built-in resources.
        EXPECT_TRUE(settings->GetUseFog());
        EXPECT_EQ(RenderSettings::kFogLinear, settings->GetFogMode());
        EXPECT_EQ(45.0f, settings->GetLinearFogEnd());
        EXPECT_EQ(RenderSettings::kAmbientTrilight, settings->GetAmbientMode());
        EXPECT_EQ(1.5f, settings->GetAmbientIntensity());
        // The ground colour is the third colour of the trilight spec; the spec gives no alpha, so
        // 1 is expected.
        EXPECT_EQ(ColorRGBAf(0.1f, 0.05f, 0.0f, 1.0f), settings->GetAmbientGroundColor());
        Object* cookie = settings->GetDefaultSpotCookie();
        ASSERT_NE(nullptr, cookie);
        EXPECT_EQ(cookie, GetBuiltinResourceManager()->GetResource(kTexture2DClassID, "Soft.psd"));
        // Once these settings are the active ones, an awake that did not come
        // from a file sets every light up again: a spot in the running scene
        // takes the cookie.
        Light& running = MakeLight(kLightSpot);
        // The fixture's own settings are still the active ones at this point and provide no
        // default cookie.
        EXPECT_EQ(nullptr, running.GetLightTexture());
        SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
        settings->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(cookie, static_cast<Object*>(running.GetLightTexture()));
        EXPECT_EQ(nullptr, spot->GetLightTexture()) << "an asset's spot takes no default cookie";

        // The fixture's settings go back in before the loaded ones are destroyed, or the context
        // would keep a pointer to a dead object. Removing the running light also matters for the
        // second round, which expects an empty light registry.
        SetManagerPtrInContext(ManagerContext::kRenderSettings, m_Settings);
        DestroyGameObjectHierarchy(running.GetGameObject());
        DestroyGameObjectHierarchy(spot->GetGameObject());
        DestroyGameObjectHierarchy(sun->GetGameObject());
        DestroySingleObject(settings);
    }
    // Releases the built-in resources while the persistent manager they were loaded through still
    // exists.
    GetBuiltinResourceManager()->DestroyAllResources();
    CleanupPersistentManager();
}

TEST_F(LightTransferTest, TheBuildersLightAndEnvironmentSpecs)
{
    struct Case
    {
        const char* text;
        bool ok;
    };
    // The failing texts each break one rule: an unknown light type, a value that is no number, a
    // choice outside the allowed set, a colour with two components, NaN, a key without a value and
    // an unknown key.
    const Case lights[] = {
        {"point", true},
        {"spot:range=5:spot-angle=20:color=1,0,0,0.5:shadows=2:culling-mask=0xFF:render-mode=1:lightmapping=2:halo=1", true},
        {"area:cookie-size=4", true},
        {"sun", false},
        {"point:range=far", false},
        {"point:shadows=3", false},
        {"point:lightmapping=3", false},
        {"point:color=1,1", false},
        {"point:intensity=nan", false},
        {"point:range", false},
        {"point:glow=1", false},
    };
    for (const Case& c : lights)
    {
        LightSpec spec;
        // A marker that none of the texts sets, so a parser that changed the range before failing
        // would be noticed.
        spec.range = -7.0f;
        std::string error;
        EXPECT_EQ(c.ok, ParseLightSpec(c.text, spec, error)) << c.text;
        // The message must be empty exactly when parsing succeeds, so both directions are checked.
        EXPECT_EQ(c.ok, error.empty()) << c.text << ": " << error;
        if (!c.ok)
        {
            EXPECT_EQ(-7.0f, spec.range) << c.text << ": unchanged on failure";
        }
    }
    LightSpec spec;
    std::string error;
    ASSERT_TRUE(ParseLightSpec("spot:range=5:spot-angle=20:color=1,0,0,0.5:culling-mask=0xFF:halo=1", spec, error));
    // Without an instance ID argument the builder's function chooses one itself, so the light is
    // entered in the fixture's list by hand.
    Light* light = ::MakeLight(spec);
    ASSERT_NE(nullptr, light);
    m_Made.push_back(light->GetInstanceID());
    EXPECT_EQ(kLightSpot, light->GetType());
    EXPECT_EQ(5.0f, light->GetRange());
    EXPECT_EQ(20.0f, light->GetSpotAngle());
    // A fourth colour component sets the alpha; the scene test covers the form with three.
    EXPECT_EQ(ColorRGBAf(1.0f, 0.0f, 0.0f, 0.5f), light->GetColor());
    EXPECT_EQ(0xFFu, light->GetCullingMask());
    EXPECT_TRUE(light->GetDrawHalo());

    // Linear fog needs both a start and an end after the density, so a single distance is refused.
    // The exponential modes are given with colour and density only.
    const Case fogs[] = {{"exp2 0.5,0.5,0.5 0.02", true}, {"linear 1,1,1 0.1 5 50", true}, {"linear 1,1,1 0.1 5", false},
                         {"mist 1,1,1 0.1", false},       {"exp 1,1 0.1", false}};
    for (const Case& c : fogs)
    {
        RenderSettingsSpec environment;
        EXPECT_EQ(c.ok, ParseFogSpec(c.text, environment, error)) << c.text;
        // The spec is new for each text, so this flag shows whether the parser marked fog as
        // given, which it must not do on failure.
        EXPECT_EQ(c.ok, environment.fog) << c.text;
    }
    // The number of colours has to fit the mode: trilight takes three and refuses one, flat takes
    // one and refuses three. The value after the mode is the intensity and must be a number, which
    // rules out "bright".
    const Case ambients[] = {{"flat 1 0.2,0.2,0.2", true},           {"trilight 1 0.2,0.2,0.2 0.1,0.1,0.1 0,0,0", true},
                             {"trilight 1 0.2,0.2,0.2", false},     {"flat 1 0.2,0.2,0.2 0.1,0.1,0.1 0,0,0", false},
                             {"skybox bright 0.2,0.2,0.2", false}, {"custom 0.5 1,1,1", true}};
    for (const Case& c : ambients)
    {
        RenderSettingsSpec environment;
        EXPECT_EQ(c.ok, ParseAmbientSpec(c.text, environment, error)) << c.text;
        EXPECT_EQ(c.ok, environment.ambient) << c.text;
    }
}
