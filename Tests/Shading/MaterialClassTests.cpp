// The material asset over a shader parsed from text, on the recording device:
// defaults and queues, colours in gamma and linear space, keywords, tags, the
// stored form against a hand-written byte fixture and back, the look's CRC
// against zlib, instantiated copies, and pass set-up with its recordings on a
// device that records. Then shader variant collections: adding, refusing,
// warming up and their stored form.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Shading/ShaderTags.h"
#include "Runtime/Shading/ShaderVariantCollection.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/Shading/Asset/ShaderAssetTestSupport.h"
#include "Tests/Shading/FixedColorSpace.h"
#include "Tests/Shading/StoredBytes.h"
#include "Tests/Textures/Support/TextureTestSupport.h"
#include "Tests/Support/LogCapture.h"

using Vezod::Material;

namespace
{
    // The tests below depend on this text. "Geometry+5" is the queue 2005 they expect, "Opaque" is
    // the tag they read, and the three declared properties are the ones that appear in the stored
    // bytes and in the CRC. Adding or renaming a property changes those results.
    const char* const kFixtureShader = R"(Shader "Test/MaterialFixture" {
Properties {
    _Color ("Colour", Color) = (1, 1, 1, 1)
    _Glossiness ("Gloss", Float) = 0.5
    _MainTex ("Albedo", 2D) = "white" {}
}
SubShader {
    Tags { "Queue" = "Geometry+5" "RenderType" = "Opaque" }
    Pass {
        Program "vp" { SubProgram "opengl " { Vector 0 [_Color] "!!GLSL" } }
        Program "fp" { SubProgram "opengl " { "!!GLSL" } }
    }
}
Fallback Off
})";

    // A recording that notes its replays and its destruction.
    class NotedList : public GfxDisplayList
    {
    public:
        // The two counters belong to the device, so a list must not outlive the device that made
        // it. TearDown keeps to this by destroying the materials before the device.
        NotedList(int* calls, int* destroyed) : m_Calls(calls), m_Destroyed(destroyed) {}
        ~NotedList() override { ++*m_Destroyed; }
        void Call(Rizuzev::ShaderPassContext&) override { ++*m_Calls; }

    private:
        int* m_Calls;
        int* m_Destroyed;
    };

    // The recording device, able to record display lists as the threaded device does.
    class ListRecordingDevice : public RecordingGfxDevice
    {
    public:
        // Counts the attempt before answering, so begun also grows when the device refuses to
        // record.
        bool BeginRecording() override
        {
            ++begun;
            return canRecord;
        }
        // Hands a new list to the caller through out. The device keeps no pointer to it, so the
        // destroyed counter shows when the caller gives the recording up.
        bool EndRecording(GfxDisplayList** out, const Rizuzev::ShaderPassContext&) override
        {
            *out = new NotedList(&replays, &destroyed);
            return true;
        }
        // Set to false by a test to act as a device without display lists.
        bool canRecord = true;
        int begun = 0, replays = 0, destroyed = 0;
    };

    // Turns a text into the property name key that the material and sheet functions take.
    Rizuzev::FastPropertyName Name(const char* text)
    {
        Rizuzev::FastPropertyName name;
        name.Init(text);
        return name;
    }

    // Gives a test a fresh device, a selectable colour space and a list of the objects it makes.
    // The objects are looked up by ID at the end, so a test need not destroy them itself.
    class MaterialClassTest : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite() { shaderasset::Files::RegisterClassesOnce(); }
        void SetUp() override
        {
            // Saved before the device is made and put back last in TearDown, so changes to the
            // global caps during a test do not reach the next one.
            m_SavedCaps = gGraphicsCaps;
            m_Device.reset(new ListRecordingDevice());
            SetGfxDevice(m_Device.get());
            SetColorSpaceSource(&m_Space);
        }
        void TearDown() override
        {
            // Newest first, so a material goes before the shader it was made from. This runs while
            // the device is still installed, because destroying a material can also destroy its
            // recordings.
            for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            {
                // An object that a test has already destroyed gives null here and is passed over,
                // which a stored pointer could not tell.
                if (Object* object = Object::IDToPointer(*it))
                    DestroySingleObject(object);
            }
            ClearColorSpaceSource(&m_Space);
            // The global pointer is cleared before the device is deleted, so that it never points
            // to a dead device.
            SetGfxDevice(nullptr);
            m_Device.reset();
            gGraphicsCaps = m_SavedCaps;
        }

        // Takes the steps of a shader made from code: produce the object, reset it, give it the
        // text, then wake it. The ID is noted last, for TearDown.
        Shader* MakeShader(const char* text)
        {
            Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
            shader->Reset();
            shader->SetScript(text, false);
            shader->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
            m_Made.push_back(shader->GetInstanceID());
            return shader;
        }
        Material* MakeMaterial(Shader& shader)
        {
            Material* material = Material::CreateMaterial(shader, 0);
            m_Made.push_back(material->GetInstanceID());
            return material;
        }
        // Passes a material through and notes it for TearDown. Null is allowed, so a test can wrap
        // a call that might fail and assert on the result afterwards.
        Material* Track(Material* material)
        {
            if (material != nullptr)
                m_Made.push_back(material->GetInstanceID());
            return material;
        }
        // kSwap picks the byte order: true writes the form with swapped bytes, and Read needs the
        // same choice to understand it.
        template<bool kSwap>
        static std::vector<uint8_t> Write(Object& object) { return texturestore::Write(object, kSwap); }
        template<bool kSwap>
        static bool Read(Object& object, const std::vector<uint8_t>& bytes) { return texturestore::ReadStreamed(object, bytes, kSwap); }

        GraphicsCaps m_SavedCaps;
        std::unique_ptr<ListRecordingDevice> m_Device;
        FixedColorSpace m_Space;
        // Instance IDs in the order of creation; TearDown walks them backwards.
        std::vector<int> m_Made;
    };

}

TEST_F(MaterialClassTest, ANewMaterialTakesTheShadersQueueAndKeepsItsOwnOnANullShader)
{
    Shader* shader = MakeShader(kFixtureShader);
    ASSERT_NE(nullptr, shader->GetRizuzevShader());
    Material* material = MakeMaterial(*shader);
    // -1 stands for no custom queue; the actual queue then comes from the shader, 2000 for
    // Geometry plus 5.
    EXPECT_EQ(-1, material->GetCustomRenderQueue());
    EXPECT_EQ(kMaterialGIDefault, material->GetGlobalIlluminationFlags());
    EXPECT_EQ("", material->GetShaderKeywords());
    EXPECT_EQ(2005, material->GetActualRenderQueue());
    ASSERT_NE(nullptr, material->GetPropertySheet());

    material->SetCustomRenderQueue(3100);
    EXPECT_EQ(3100, material->GetActualRenderQueue());
    // Kept to show that taking the shader away leaves the same sheet in place instead of building
    // another.
    Rizuzev::PropertySheet* sheet = material->GetPropertySheet();
    material->SetShader(nullptr);
    EXPECT_EQ(0, material->GetShaderPPtr().GetInstanceID());
    EXPECT_EQ(sheet, material->GetPropertySheet());
    // The custom queue survives a null shader, but not a real one, as the next step shows.
    EXPECT_EQ(3100, material->GetCustomRenderQueue());
    // A shader replaces the custom queue with its own.
    material->SetShader(shader);
    // The custom queue now holds 2005 itself and not -1, so setting a shader on an existing
    // material differs from creating one with it.
    EXPECT_EQ(2005, material->GetCustomRenderQueue());
    EXPECT_EQ(2005, material->GetActualRenderQueue());
}

// A colour lives in two places: as given in the saved properties, and in the sheet in the form the
// device needs. In linear space the two differ, and GetColor has to undo the conversion.
TEST_F(MaterialClassTest, ColoursAreLinearisedInTheSheetAndSavedAsGiven)
{
    Shader* shader = MakeShader(kFixtureShader);
    const Rizuzev::FastPropertyName color = Name("_Color");
    struct Case { int space; float sheet; };
    // The sRGB curve takes 0.5 to ((0.5 + 0.055) / 1.055)^2.4, about 0.21404. In gamma space the
    // value stays as it is.
    const Case cases[] = {{kGammaColorSpace, 0.5f}, {kLinearColorSpace, 0.2140411f}};
    for (const Case& c : cases)
    {
        // The colour space is set before the material is made and coloured, so both steps work in
        // the same space.
        m_Space.space = c.space;
        Material* material = MakeMaterial(*shader);
        material->SetColor(color, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
        const Rizuzev::PropertySheet& sheet = *material->GetPropertySheet();
        const Vector4f& stored = *sheet.GetValueAt<Vector4f>(sheet.FindValueOffset(Rizuzev::PropertySheet::kVector, color));
        EXPECT_NEAR(c.sheet, stored.x, 1e-5f) << c.space;
        // Alpha is not a colour channel and stays 0.5 in both spaces.
        EXPECT_EQ(0.5f, stored.w);
        // The saved value is compared exactly: it has not been through the curve, so saving in
        // linear space loses nothing.
        EXPECT_EQ(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), material->GetSavedProperties().m_Colors.at(color));
        const ColorRGBAf back = material->GetColor(color);
        // The way there and back passes through the curve twice in linear space, so red gets a
        // tolerance where alpha is compared exactly.
        EXPECT_NEAR(0.5f, back.r, 1e-4f);
        EXPECT_EQ(0.5f, back.a);

        // One channel: alpha is stored and read back as given.
        material->SetColorIndexed(color, 3, 0.25f);
        // Index 3 is alpha and index 1 is green, and green takes the conversion that alpha skips.
        material->SetColorIndexed(color, 1, 0.5f);
        EXPECT_EQ(0.25f, material->GetColor(color).a);
        EXPECT_NEAR(0.5f, material->GetColor(color).g, 1e-4f);
        EXPECT_EQ(0.25f, material->GetSavedProperties().m_Colors.at(color).a);

        // A colour the shader does not declare lives in the sheet alone.
        material->SetColor(Name("_Undeclared"), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
        EXPECT_EQ(0u, material->GetSavedProperties().m_Colors.count(Name("_Undeclared")));
        EXPECT_EQ(0.5f, material->GetColor(Name("_Undeclared")).r);
        // Rebuilding makes the sheet anew from what was saved. The undeclared colour was never
        // saved, so it is gone and reads as zeros.
        material->BuildProperties();
        EXPECT_EQ(ColorRGBAf(0, 0, 0, 0), material->GetColor(Name("_Undeclared")));
    }
}

TEST_F(MaterialClassTest, KeywordStringsAreNormalisedOnlyWhenTheSetChanges)
{
    Material* material = MakeMaterial(*MakeShader(kFixtureShader));
    // Two blanks and a repeated name: the string that comes back has each name once, sorted, with
    // single blanks.
    material->SetShaderKeywords(std::string("MATB  MATA MATA"));
    EXPECT_EQ("MATA MATB", material->GetShaderKeywords());
    EXPECT_TRUE(material->IsKeywordEnabled("MATA"));
    // The same two names in another order make the same set, so the text that reads back does not
    // change.
    material->SetShaderKeywords(std::string("MATB MATA"));
    EXPECT_EQ("MATA MATB", material->GetShaderKeywords());
    material->DisableKeyword("MATA");
    EXPECT_EQ("MATB", material->GetShaderKeywords());
    material->EnableKeyword("MATC");
    std::vector<std::string> names;
    material->GetShaderKeywordNames(names);
    // The names come back as separate strings, in the same order as in the joined text.
    EXPECT_EQ((std::vector<std::string>{"MATB", "MATC"}), names);
}

TEST_F(MaterialClassTest, OverrideTagsWinUntilRemoved)
{
    Material* material = MakeMaterial(*MakeShader(kFixtureShader));
    EXPECT_EQ("Opaque", material->GetTag("RenderType", false, "none"));
    // A tag found neither in the material nor in the shader gives the caller's default.
    EXPECT_EQ("none", material->GetTag("NoSuchTag", false, "none"));
    material->SetOverrideTag("RenderType", "Transparent");
    EXPECT_EQ("Transparent", material->GetTag("RenderType", false, "none"));
    // The lower-case name reaches the tag set as "RenderType", so tag names do not depend on case.
    // Without the override, the shader's own value shows through again.
    material->SetOverrideTag("rendertype", "");
    EXPECT_EQ("Opaque", material->GetTag("RenderType", false, "none"));
    // The entry has left the map, so it would not be written into the stored form either.
    EXPECT_TRUE(material->GetOverrideTags().empty());
}

// The streamed layout written field by field (names sorted by strcmp, the
// texture entry texture first), read back into a fresh material.
TEST_F(MaterialClassTest, TheStoredFormMatchesTheFixtureAndReadsBack)
{
    Shader* shader = MakeShader(kFixtureShader);
    Material* material = MakeMaterial(*shader);
    material->SetName("Fixture");
    material->SetShaderKeywords(std::string("MATK"));
    material->SetCustomRenderQueue(2500);
    material->SetGlobalIlluminationFlags(kMaterialGIBakedEmissive);
    // Set in the order B, A, while the fixture expects A first: the stored order follows the names
    // and not the calls.
    material->SetOverrideTag("MatTagB", "MatValueTwo");
    material->SetOverrideTag("MatTagA", "MatValueOne");
    material->SetColor(Name("_Color"), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    material->SetFloat(Name("_Glossiness"), 0.75f);
    material->SetTextureScale(Name("_MainTex"), Vector2f(2, 3));
    material->SetTextureOffset(Name("_MainTex"), Vector2f(0.5f, 0.25f));

    StoredBytes expected;
    // The fixed part comes first: name, shader reference as an int and a 64-bit number, keyword
    // text, illumination flags and custom queue. The shader's ID differs from run to run, so it is
    // taken from the live object.
    expected.Text("Fixture").Int(shader->GetInstanceID()).Long(0).Text("MATK").Int(kMaterialGIBakedEmissive).Int(2500);
    // A map is stored as its count followed by its entries, here two pairs of tag name and value.
    expected.Int(2).Text("MatTagA").Text("MatValueOne").Text("MatTagB").Text("MatValueTwo");
    // The texture entry has no texture, so its reference is 0 and 0, followed by the scale 2, 3
    // and the offset 0.5, 0.25.
    expected.Int(1).Text("_MainTex").Int(0).Long(0).Float(2).Float(3).Float(0.5f).Float(0.25f);
    expected.Int(1).Text("_Glossiness").Float(0.75f);
    // A colour is stored as four floats, as it was given and not as the sheet holds it.
    expected.Int(1).Text("_Color").Float(0.25f).Float(0.5f).Float(0.75f).Float(1);
    const std::vector<uint8_t> written = Write<false>(*material);
    EXPECT_EQ(expected.data, written);

    // The first round reads the bytes compared above, the second reads a swapped copy. Both must
    // end in the same material.
    for (bool swapped : {false, true})
    {
        Material* back = Track(static_cast<Material*>(Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        ASSERT_TRUE(swapped ? Read<true>(*back, Write<true>(*material)) : Read<false>(*back, written));
        // The read only fills in the stored fields; waking comes after it and before the look-ups
        // that use the shader and the keyword set.
        back->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_STREQ("Fixture", back->GetName());
        // The reference resolves to the very same shader because that object is still alive under
        // the stored ID.
        EXPECT_EQ(shader, back->GetShader());
        EXPECT_EQ("MATK", back->GetShaderKeywords());
        EXPECT_TRUE(back->GetShaderKeywordSet().IsEnabled(keywords::Create("MATK")));
        // The stored custom queue wins over the 2005 of the shader.
        EXPECT_EQ(2500, back->GetActualRenderQueue());
        EXPECT_EQ(kMaterialGIBakedEmissive, back->GetGlobalIlluminationFlags());
        EXPECT_EQ("MatValueOne", back->GetTag("MatTagA", false, ""));
        EXPECT_EQ("MatValueTwo", back->GetTag("MatTagB", false, ""));
        EXPECT_EQ(0.75f, back->GetFloat(Name("_Glossiness")));
        EXPECT_EQ(Vector2f(2, 3), back->GetTextureScale(Name("_MainTex")));
        EXPECT_EQ(Vector2f(0.5f, 0.25f), back->GetTextureOffset(Name("_MainTex")));
        // Equal CRCs cover the shader, keywords, textures, floats and colours in one go, including
        // values not tested one by one above.
        EXPECT_EQ(material->ComputeCRC(), back->ComputeCRC());
    }
}

// Duplicate tag names that fold onto one tag keep the last; duplicate property
// names keep the first; negative counts read as empty maps.
TEST_F(MaterialClassTest, BadCountsAndDuplicatesInAFile)
{
    Shader* shader = MakeShader(kFixtureShader);
    StoredBytes bytes;
    // Name, shader reference, keyword text, illumination flags 5 and queue -1, in the layout of
    // the fixture above.
    bytes.Text("Odd").Int(shader->GetInstanceID()).Long(0).Text("").Int(5).Int(-1);
    bytes.Int(2).Text("MatTagDup").Text("MatFirst").Text("mattagdup").Text("MatSecond");
    // A negative texture count takes up its four bytes and no entries, so the float map must start
    // right behind it. Reading any entry here would shift everything that follows.
    bytes.Int(-3);
    bytes.Int(2).Text("_Glossiness").Float(0.25f).Text("_Glossiness").Float(0.5f);
    // The smallest int has no positive counterpart, so a reader that negated the count would not
    // get a usable one. Nothing follows it, and a reader that tried to fetch colours would run out
    // of bytes.
    bytes.Int(INT32_MIN);
    Material* material = Track(static_cast<Material*>(Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    // None of this makes the read fail; the oddities are resolved while reading.
    ASSERT_TRUE(Read<false>(*material, bytes.data));
    EXPECT_EQ("MatSecond", material->GetTag("MatTagDup", false, ""));
    EXPECT_TRUE(material->GetSavedProperties().m_TexEnvs.empty());
    // The first of the two floats, 0.25, stays, whereas for the tags above the later value
    // replaced the earlier one.
    EXPECT_EQ(0.25f, material->GetSavedProperties().m_Floats.at(Name("_Glossiness")));
    EXPECT_TRUE(material->GetSavedProperties().m_Colors.empty());
}

// The CRC fed in its order: shader ID, keyword words, textures, floats, colours.
TEST_F(MaterialClassTest, TheLookCRCEqualsZlibOverTheSameBytes)
{
    Shader* shader = MakeShader(kFixtureShader);
    Material* material = MakeMaterial(*shader);
    material->EnableKeyword("MATCRC");
    material->SetFloat(Name("_Glossiness"), 0.125f);
    std::vector<uint8_t> bytes;
    // Appends raw memory, so values go in with the machine's own byte order and without padding
    // between fields.
    auto feed = [&bytes](const void* p, size_t n) { bytes.insert(bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); };
    const int32_t id = shader->GetInstanceID();
    feed(&id, 4);
    // The keyword set goes in as four 32-bit words, including words that are zero. Leaving out an
    // empty word would change the sum.
    for (int w = 0; w < 4; ++w)
    {
        const uint32_t word = material->GetShaderKeywordSet().GetWord(w);
        feed(&word, 4);
    }
    for (const auto& e : material->GetSavedProperties().m_TexEnvs)
    {
        // Names go in as their indices, not as text. The order is also not that of the stored
        // form: scale and offset come before the texture's ID, which comes last.
        const int32_t name = e.first.index, texture = e.second.m_Texture.GetInstanceID();
        feed(&name, 4);
        feed(&e.second.m_Scale, 8);
        feed(&e.second.m_Offset, 8);
        feed(&texture, 4);
    }
    // The maps are walked in their own order, and the material has to feed them in the same order
    // for the sums to agree.
    for (const auto& e : material->GetSavedProperties().m_Floats)
    {
        const int32_t name = e.first.index;
        feed(&name, 4);
        feed(&e.second, 4);
    }
    for (const auto& e : material->GetSavedProperties().m_Colors)
    {
        const int32_t name = e.first.index;
        feed(&name, 4);
        // 16 bytes: the four floats of the saved colour, which do not depend on the colour space.
        feed(&e.second, 16);
    }
    // The material's result must equal one zlib call over the joined bytes, starting from 0,
    // however the material splits up its own updates.
    EXPECT_EQ(static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))), material->ComputeCRC());
    const uint32_t before = material->ComputeCRC();
    material->SetFloat(Name("_Glossiness"), 0.25f);
    // A changed property must change the sum, so a result kept from before SetFloat would fail
    // here.
    EXPECT_NE(before, material->ComputeCRC());
}

TEST_F(MaterialClassTest, AnInstantiatedMaterialBelongsToItsOwner)
{
    Shader* shader = MakeShader(kFixtureShader);
    Material* shared = MakeMaterial(*shader);
    shared->SetName("Shared");
    shared->SetFloat(Name("_Glossiness"), 0.75f);
    // The owner only has to be some object other than the material; a plain texture will do.
    Texture2D* owner = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(owner->GetInstanceID());
    LogCapture log;
    Material* copy = Track(Material::GetInstantiatedMaterial(shared, *owner, true));
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(shared, copy);
    // The copy's name is the source's with " (Instance)" added.
    EXPECT_STREQ("Shared (Instance)", copy->GetName());
    EXPECT_EQ(0.75f, copy->GetFloat(Name("_Glossiness")));
    // A copy that already belongs to this owner is returned as it is, so asking repeatedly with
    // the result does not pile up copies.
    EXPECT_EQ(copy, Material::GetInstantiatedMaterial(copy, *owner, true));
    // Asking again with the shared material makes another copy. A caller has to keep the first
    // result if it wants to go on using it.
    Material* second = Track(Material::GetInstantiatedMaterial(shared, *owner, true));
    EXPECT_NE(copy, second);
    // Changing the copy leaves the shared material alone.
    copy->SetFloat(Name("_Glossiness"), 0.25f);
    EXPECT_EQ(0.75f, shared->GetFloat(Name("_Glossiness")));
    // None of these calls logs an error.
    EXPECT_TRUE(log.Errors().empty());
}

// With caching on a device that records: the first set-up records, the second
// replays; a property change drops the recordings before the next look-up; the
// caller's keywords are back after every call; a reset empties the list.
TEST_F(MaterialClassTest, PassSetUpRecordsReplaysAndDropsRecordings)
{
    // The recording device takes programs as a device without a render thread
    // does and says so; that is not what this test is about.
    LogCapture quiet;
    Shader* shader = MakeShader(kFixtureShader);
    Material* material = MakeMaterial(*shader);
    // Taken from the active subshader, where the fixture has a single pass.
    Rizuzev::Pass* pass = shader->GetRizuzevShader()->GetActiveSubShader().GetPass(0);
    Rizuzev::ShaderPassContext context;
    context.GetKeywords().Enable(keywords::Create("MATCTX"));
    // A copy of the caller's set. SetPassFast needs the material's MATOWN while it works, so the
    // copy is what the context must be back to afterwards.
    const ShaderKeywordSet callerKeywords = context.GetKeywords();
    material->EnableKeyword("MATOWN");

    // The last argument turns on caching. This call finds no recording, so it records one and puts
    // the material on the list of materials with cached passes.
    const ChannelAssigns* first = material->SetPassFast(pass, context, shader, 0, true);
    EXPECT_EQ(callerKeywords, context.GetKeywords());
    EXPECT_EQ(1, m_Device->begun);
    EXPECT_TRUE(material->IsInCachedMaterialsList());
    const ChannelAssigns* second = material->SetPassFast(pass, context, shader, 0, true);
    // The replay returns the same channel assignment pointer as the recording call, so a caller
    // sees no difference between the two.
    EXPECT_EQ(first, second);
    EXPECT_EQ(1, m_Device->replays);
    // Still one recording begun: the second call used the stored list alone.
    EXPECT_EQ(1, m_Device->begun);
    EXPECT_EQ(callerKeywords, context.GetKeywords());

    // Without caching the pass is applied and nothing recorded.
    material->SetPassFast(pass, context, shader, 0, false);
    EXPECT_EQ(1, m_Device->begun);
    // With caching off, the existing recording is neither replayed nor dropped.
    EXPECT_EQ(1, m_Device->replays);

    material->SetColor(Name("_Color"), ColorRGBAf(1, 0, 0, 1));
    // The setter itself destroys nothing; the stale recording goes in the next SetPassFast call,
    // which then records again. Several changes in a row thus cost one new recording.
    EXPECT_EQ(0, m_Device->destroyed);
    material->SetPassFast(pass, context, shader, 0, true);
    EXPECT_EQ(1, m_Device->destroyed);
    EXPECT_EQ(2, m_Device->begun);

    const int listed = Material::CountCachedMaterials();
    // At least 1 and not exactly 1, because the count covers all materials, not just the one made
    // here.
    EXPECT_GE(listed, 1);
    Material::ResetAllMaterialsCachedPasses();
    EXPECT_EQ(0, Material::CountCachedMaterials());
    // The reset destroys the second recording, which makes two in all, and takes the material off
    // the list.
    EXPECT_EQ(2, m_Device->destroyed);
    EXPECT_FALSE(material->IsInCachedMaterialsList());
    Material::ResetAllMaterialsCachedPasses();   // an empty list: nothing happens
    material->SetPassFast(pass, context, shader, 0, true);
    EXPECT_TRUE(material->IsInCachedMaterialsList());
    // The material can be cached again after a reset: a third recording is begun and it returns to
    // the list.
    EXPECT_EQ(3, m_Device->begun);

    // A device that cannot record: applied every time, the material stays out.
    Material* other = MakeMaterial(*shader);
    m_Device->canRecord = false;
    other->SetPassFast(pass, context, shader, 0, true);
    // Called twice because a failed first attempt must not leave an entry behind that the second
    // call would take for a recording.
    other->SetPassFast(pass, context, shader, 0, true);
    EXPECT_FALSE(other->IsInCachedMaterialsList());
}

// A texture's UV scale changing under a material's sheet rewrites its "_ST"
// vector and marks the material's recorded passes for rebuilding; a sheet
// without a material only gets the vector.
TEST_F(MaterialClassTest, AUVScaleChangeMarksTheOwningMaterialsPassesDirty)
{
    Shader* shader = MakeShader(kFixtureShader);
    Material* material = MakeMaterial(*shader);
    material->SetTextureScale(Name("_MainTex"), Vector2f(2, 3));
    Rizuzev::PropertySheet* sheet = material->GetPropertySheet();
    ASSERT_NE(nullptr, sheet);
    // Earlier property changes have marked the passes dirty. This clears the mark, so that the one
    // tested below can only come from the scale change.
    material->InvalidateDisplayLists();
    ASSERT_FALSE(material->GetPassesDirty());
    Rizuzev::TexEnv* env = sheet->GetOrCreateTextureProperty(Name("_MainTex"))->texEnv;
    // Reaches the material through the texture entry in its sheet; no material function is called.
    env->TextureUVScaleChanged(0.5f, 0.25f);
    EXPECT_TRUE(material->GetPassesDirty());
    const int st = sheet->FindValueOffset(Rizuzev::PropertySheet::kVector, Name("_MainTex_ST"));
    // A negative offset means that the sheet has no such vector, and reading at it would go
    // outside the data.
    ASSERT_GE(st, 0);
    // The material's scale times the texture's: 2 * 0.5 = 1 and 3 * 0.25 = 0.75. The offset in z
    // and w stays 0.
    EXPECT_EQ(Vector4f(1.0f, 0.75f, 0.0f, 0.0f), *sheet->GetValueAt<Vector4f>(st));

    // This sheet has no owning material, so the notification must do without one and still write
    // the vector.
    Rizuzev::PropertySheet loose(kMemShader);
    loose.SetRectTextureID(Name("_LooseTex"), TextureID(3), 8, 8, 0.125f, 0.125f, 1, 1);
    loose.GetOrCreateTextureProperty(Name("_LooseTex"))->texEnv->TextureUVScaleChanged(0.5f, 0.5f);
    const int looseST = loose.FindValueOffset(Rizuzev::PropertySheet::kVector, Name("_LooseTex_ST"));
    ASSERT_GE(looseST, 0);
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.0f, 0.0f), *loose.GetValueAt<Vector4f>(looseST));
}

TEST_F(MaterialClassTest, ReleasingSheetsOnDeviceLossRebuildsThemOnUse)
{
    Shader* shader = MakeShader(kFixtureShader);
    Material* material = MakeMaterial(*shader);
    material->SetFloat(Name("_Glossiness"), 0.75f);
    ASSERT_NE(nullptr, material->GetPropertySheet());
    // Acts on all materials. The sheets hold what was prepared for the device, while the saved
    // properties stay and are enough to build them again.
    Material::ReleaseAllMaterialsPropertySheets();
    // Asking for the sheet does not build one, so callers can get null after a device loss.
    EXPECT_EQ(nullptr, material->GetPropertySheet());
    EXPECT_TRUE(material->GetPassesDirty());
    // Reading a property rebuilds the sheet from the saved values, which is why the 0.75 is still
    // there and the next line finds a sheet.
    EXPECT_EQ(0.75f, material->GetFloat(Name("_Glossiness")));
    EXPECT_NE(nullptr, material->GetPropertySheet());
}

// ---- Shader variant collections ----

namespace
{
    // Two subshaders: the first above LOD 300 with a forward-base pass, the
    // second at LOD 100 with a forward-base and a shadow-caster pass.
    const char* const kLodShader = R"(Shader "Test/VariantFixture" {
SubShader {
    LOD 400
    Pass {
        Tags { "LightMode" = "ForwardBase" }
        Program "vp" { SubProgram "opengl " { "!!GLSL" } }
        Program "fp" { SubProgram "opengl " { "!!GLSL" } }
    }
}
SubShader {
    LOD 100
    Pass {
        Tags { "LightMode" = "ForwardBase" }
        Program "vp" { SubProgram "opengl " { "!!GLSL" } SubProgram "opengl " { Keywords { "LIGHTMAP_ON" } "!!GLSL" } }
        Program "fp" { SubProgram "opengl " { "!!GLSL" } }
    }
    Pass {
        Tags { "LightMode" = "ShadowCaster" }
        Program "vp" { SubProgram "opengl " { "!!GLSL" } }
        Program "fp" { SubProgram "opengl " { "!!GLSL" } }
    }
}
Fallback Off
})";

    // Notes the new collection in the caller's list, so that TearDown destroys it with the other
    // objects.
    ShaderVariantCollection* NewCollection(std::vector<int>& made)
    {
        ShaderVariantCollection* collection = ShaderVariantCollection::CreateShaderVariantCollection();
        made.push_back(collection->GetInstanceID());
        return collection;
    }

    // A pass type of the light modes: 4 forward base, 8 shadow caster.
    const int kForwardBase = 4;
    const int kShadowCaster = 8;
}

TEST_F(MaterialClassTest, VariantCollectionsAddOnceAndRefuseBadInput)
{
    Shader* shader = MakeShader(kLodShader);
    ShaderVariantCollection* collection = NewCollection(m_Made);
    // The blank and the tab around the name are cut off, so this is the same variant as plain
    // "FOG_LINEAR".
    const std::vector<std::string> fog = {" FOG_LINEAR\t"};
    EXPECT_TRUE(collection->AddVariant(shader, kForwardBase, fog));
    // Empty and blank names are dropped before the comparison. What remains is the set already
    // added, so the call reports false and the count stays 1.
    EXPECT_FALSE(collection->AddVariant(shader, kForwardBase, std::vector<std::string>{"FOG_LINEAR", "", "  "}));
    EXPECT_EQ(1, collection->GetVariantCount());
    struct Case { Shader* shader; int passType; };
    // A null shader and two pass types outside the accepted range, one above and one below it.
    const Case refused[] = {{nullptr, kForwardBase}, {shader, 12}, {shader, -1}};
    for (const Case& c : refused)
    {
        // The keywords are those of a variant that is present, so a false answer can only be due
        // to the shader or the pass type.
        EXPECT_FALSE(collection->AddVariant(c.shader, c.passType, fog)) << c.passType;
        EXPECT_FALSE(collection->ContainsVariant(c.shader, c.passType, fog)) << c.passType;
        EXPECT_FALSE(collection->RemoveVariant(c.shader, c.passType, fog)) << c.passType;
    }
    EXPECT_EQ(1, collection->GetVariantCount());
    EXPECT_TRUE(collection->ContainsVariant(shader, kForwardBase, std::vector<std::string>{"FOG_LINEAR"}));
    EXPECT_TRUE(collection->RemoveVariant(shader, kForwardBase, fog));
    EXPECT_EQ(0, collection->GetVariantCount());
    // Removing the last variant leaves the shader's entry behind with nothing in it; ClearVariants
    // takes the entry away too.
    EXPECT_EQ(1, collection->GetShaderCount());
    collection->ClearVariants();
    EXPECT_EQ(0, collection->GetShaderCount());
}

TEST_F(MaterialClassTest, AWarmUpDrawsEachVariantOnceInTheFirstEligibleSubShader)
{
    Shader* shader = MakeShader(kLodShader);
    ASSERT_NE(nullptr, shader->GetRizuzevShader());
    ShaderVariantCollection* collection = NewCollection(m_Made);
    ASSERT_TRUE(collection->AddVariant(shader, kForwardBase, std::vector<std::string>{}));
    ASSERT_TRUE(collection->AddVariant(shader, kShadowCaster, std::vector<std::string>{}));
    // Adding looks at the range of the pass type, not at the shader's passes, so this one is
    // accepted and found to be missing only during the warm-up.
    ASSERT_TRUE(collection->AddVariant(shader, 2, std::vector<std::string>{}));   // no such pass: skipped
    EXPECT_FALSE(collection->IsWarmedUp());

    // The limit is global to all shaders and is put back at the end of the collection part.
    const int savedLOD = Shader::GetGlobalMaximumShaderLOD();
    // 300 lies between the two subshaders: the LOD 400 one is ruled out, and index 1 with LOD 100
    // becomes the first eligible.
    Shader::SetGlobalMaximumShaderLOD(300);
    struct Seen { int subShader; Rizuzev::Pass* pass; };
    std::vector<Seen> seen;
    // The callback replaces the drawing, so the test sees which subshader and pass each variant
    // resolves to. It captures nothing and gets the result list through the user pointer.
    collection->WarmupShadersImpl(
        [](Shader&, int subShader, Rizuzev::Pass& pass, const ShaderKeywordSet&, DynamicVBO*, void* user) {
            static_cast<std::vector<Seen>*>(user)->push_back({subShader, &pass});
        },
        nullptr, &seen);
    // Three variants were added, but the one without a matching pass does not reach the callback.
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(1, seen[0].subShader);
    // The forward-base variant finds pass 0 and the shadow-caster variant pass 1, each through the
    // pass's LightMode tag.
    EXPECT_EQ(shader->GetRizuzevShader()->GetSubShader(1).GetPass(0), seen[0].pass);
    EXPECT_EQ(shader->GetRizuzevShader()->GetSubShader(1).GetPass(1), seen[1].pass);

    const int drawsBefore = m_Device->drawCallCount;
    Rizuzev::ShaderPassContextStaticInitialize();
    // The warm-up sets keywords in the shared context for the variants it draws, so one of the
    // caller's own is enabled to show that the set is restored.
    Rizuzev::g_SharedPassContext->GetKeywords().Enable(keywords::Create("WARMUP_CALLER"));
    const ShaderKeywordSet caller = Rizuzev::g_SharedPassContext->GetKeywords();
    collection->WarmupShaders();
    EXPECT_TRUE(collection->IsWarmedUp());
    // One draw for each of the two variants with a pass. Drawing at all shows that the earlier run
    // with a callback did not mark the collection as warmed up.
    EXPECT_EQ(drawsBefore + 2, m_Device->drawCallCount);
    EXPECT_EQ(caller, Rizuzev::g_SharedPassContext->GetKeywords());
    collection->WarmupShaders();
    // Once the flag is set, a second warm-up returns without drawing.
    EXPECT_EQ(drawsBefore + 2, m_Device->drawCallCount);
    // A change clears the flag.
    EXPECT_TRUE(collection->AddVariant(shader, kForwardBase, std::vector<std::string>{"LIGHTMAP_ON"}));
    // The new variant has not been drawn yet, so the flag must not make the next warm-up skip it.
    EXPECT_FALSE(collection->IsWarmedUp());
    Shader::SetGlobalMaximumShaderLOD(savedLOD);
    // The shared context outlives the test; an empty set keeps WARMUP_CALLER out of later tests.
    Rizuzev::g_SharedPassContext->GetKeywords() = ShaderKeywordSet();

    // Every variant of every loaded shader, counted in the summary line.
    LogCapture log;
    WarmupAllShaders();
    // Only the fixed words are looked for, since the number of combinations depends on the shaders
    // loaded at that moment.
    EXPECT_NE(std::string::npos, log.Console().find("Shader warmup: ")) << log.Console();
    EXPECT_NE(std::string::npos, log.Console().find(" combinations ")) << log.Console();
}

// A stored collection whose variants are out of order and repeated.
TEST_F(MaterialClassTest, AStoredCollectionIsSortedAndDeduplicatedAsItIsRead)
{
    Shader* shader = MakeShader(kLodShader);
    StoredBytes bytes;
    // The collection's name, one shader, and the reference to it as an ID and a 64-bit number; the
    // variants follow with their own count.
    bytes.Text("Stored").Int(1).Int(shader->GetInstanceID()).Long(0);
    // Each variant is its keyword text followed by the pass type. The third repeats the first, and
    // the one without keywords comes last although it sorts first.
    bytes.Int(4).Text("SVC_B").Int(kShadowCaster).Text("SVC_A").Int(kForwardBase).Text("SVC_B").Int(kShadowCaster).Text("").Int(kForwardBase);
    ShaderVariantCollection* collection =
        static_cast<ShaderVariantCollection*>(Object::Produce(kShaderVariantCollectionClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Made.push_back(collection->GetInstanceID());
    ASSERT_TRUE(Read<false>(*collection, bytes.data));
    EXPECT_STREQ("Stored", collection->GetName());
    // Four variants read, one of them a repeat.
    EXPECT_EQ(3, collection->GetVariantCount());
    EXPECT_TRUE(collection->ContainsVariant(shader, kShadowCaster, std::vector<std::string>{"SVC_B"}));
    EXPECT_TRUE(collection->ContainsVariant(shader, kForwardBase, std::vector<std::string>{"SVC_A"}));
    EXPECT_TRUE(collection->ContainsVariant(shader, kForwardBase, std::vector<std::string>{}));
    // The collection is ready for use straight after the read: adding finds the stored variant and
    // refuses it.
    EXPECT_FALSE(collection->AddVariant(shader, kShadowCaster, std::vector<std::string>{"SVC_B"}));
    // Written back in variant order.
    StoredBytes sorted;
    sorted.Text("Stored").Int(1).Int(shader->GetInstanceID()).Long(0);
    // The count is the reduced one, 3, so reading and writing a collection once brings its stored
    // form into order.
    sorted.Int(3).Text("").Int(kForwardBase).Text("SVC_A").Int(kForwardBase).Text("SVC_B").Int(kShadowCaster);
    EXPECT_EQ(sorted.data, Write<false>(*collection));
}
