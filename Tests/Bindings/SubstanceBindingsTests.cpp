// VezodEngine.ProceduralMaterial and ProceduralTexture from a script: the
// input descriptions, the inputs by name with their clamping, the material's
// state (a cache size without substance data, the load-time flag that an
// animated material keeps), a rebuild with a new tint through the substance
// system whose pixels are read back against the reference loops, and
// destroyed receivers raising.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Substance/SubstanceArchive.h"
#include "Runtime/Substance/SubstanceSystem.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/Substance/SubstanceTestGraph.h"

namespace
{
// Cuts a probe's answer at each bar. Empty parts between two bars are kept, but a bar at the very
// end adds no part, and an empty text gives an empty list: "a||b" gives three parts, "a|" gives
// one. The size checks in the tests depend on this.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, '|'))
        parts.push_back(part);
    return parts;
}

// Makes an object of class T with its defaults and a name. The class ID comes from T itself, so
// the cast matches what was produced. The caller has to see to its destruction; Material does so
// by adding to m_Made.
template<class T>
T* Produce(const char* name)
{
    T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    object->SetName(name);
    return object;
}

// Fills an input by hand. The descriptions below show how type reads in a script: 1 is Float, 3 is
// Vector3, 7 is Enum and 8 is Texture.
SubstanceInput Input(const char* name, int type, int internalType, float minimum, float maximum, uint32_t identifier)
{
    SubstanceInput input;
    input.name = name;
    input.type = type;
    input.internalType = internalType;
    input.minimum = minimum;
    input.maximum = maximum;
    // Inputs start out ranged; a test that wants one without a range must clear that flag
    // afterwards.
    input.flags = kSubstanceInputHasRange | kSubstanceInputForceApply;
    input.internalIdentifier = identifier;
    return input;
}

class SubstanceBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }
    void SetUp() override { SetGfxDevice(&m_Device); }
    // Objects are destroyed while the recording device is still installed, and only then is the
    // device taken away.
    void TearDown() override
    {
        for (Object* object : m_Made)
            DestroySingleObject(object);
        SetGfxDevice(nullptr);
    }
    // A material of the tests' graph with a diffuse texture (raw, one level),
    // from an archive; behaviour 0 (generated when asked).
    ProceduralMaterial* Material(std::vector<SubstanceInput> inputs, uint32_t flags)
    {
        SubstanceArchive* archive = Produce<SubstanceArchive>("Bricks.sbsar");
        const std::vector<uint8_t> bytes = substancetest::MakePackageBytes();
        archive->SetPackageData(bytes.data(), bytes.size());
        // The awake comes after the package bytes are in place, the order a load from disk would
        // give.
        archive->AwakeFromLoad(kDidLoadFromDisk);
        ProceduralTexture* texture = Produce<ProceduralTexture>("Bricks_Diffuse");
        texture->GetTextureRecord().outputFormat = kSubstanceOutputRawAlpha;
        // The same identifier fills both halves of the 64-bit value. The cast comes before the
        // shift, so the upper half is not lost: an identifier of 5 would give 0x500000005.
        texture->GetTextureRecord().SetSubstanceTextureUID((uint64_t(substancetest::kDiffuseUID) << 32) | substancetest::kDiffuseUID);
        texture->GetTextureRecord().usage = 1;
        texture->GetTextureRecord().mipmaps = 1;
        texture->GetTextureRecord().alphaSourceIsGrayscale = false;
        texture->AwakeFromLoad(kDidLoadFromDisk);
        ProceduralMaterial* material = Produce<ProceduralMaterial>("Bricks");
        // Texture and material refer to each other, and both links are set before the material
        // awakes.
        texture->SetSubstanceMaterial(material);
        material->SetTextures({PPtr<ProceduralTexture>(texture)});
        material->SetSubstancePackage(archive);
        material->SetLoadingBehavior(kLoadOnDemand);
        material->SetProceduralFlags(flags);
        material->SetPrototypeName("Bricks");
        // Written straight into the material's list, past the setters by name, so the values stay
        // as the test gave them until the awake.
        material->GetInputs() = std::move(inputs);
        material->AwakeFromLoad(kDidLoadFromDisk);
        // The material must stay first: the test of destroyed materials removes the first entry to
        // take it out of the list.
        m_Made.insert(m_Made.end(), {static_cast<Object*>(material), texture, archive});
        return material;
    }
    RecordingGfxDevice m_Device;
    // What TearDown will destroy. A test that destroys an entry itself must also remove it, or it
    // would be destroyed twice.
    std::vector<Object*> m_Made;
};

TEST_F(SubstanceBindings, ScriptsDescribeAndSetTheInputsByName)
{
    SubstanceInput gloss = Input("gloss", 1, 0, 0, 1, 0);
    gloss.label = "Gloss";
    gloss.group = "Surface";
    gloss.step = 0.25f;
    SubstanceInput tiles = Input("tiles", 3, 9, -10, 10, 0);
    tiles.componentLabels = {"u", "v", "w"};
    // The range flag reads False in the description, yet the limits -10 and 10 are still reported.
    tiles.flags &= ~static_cast<uint32_t>(kSubstanceInputHasRange);
    SubstanceInput mode = Input("mode", 7, 4, 0, 5, 0);
    // The values 0 and 5 differ from the indexes 0 and 1, so an index can be told from a stored
    // value.
    mode.enumValues = {{0, "Plain"}, {5, "Striped"}};
    ProceduralMaterial* material = Material({gloss, Input("count", 1, 4, 0, 10, 0), Input("flag", 0, 4, 0, 1, 0), tiles, Input("tint", 6, 3, 0, 1, 0), mode,
                                             Input("picture", 8, 5, 0, 0, 0)},
                                            kProceduralFlagAnimated | kProceduralFlagReadable);
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(material);
    const std::vector<std::string> descriptions = Split(CallProbe("ProceduralDescriptions", wrapper));
    // Part 0 is the count and part i + 1 describes input i: "tiles" is input 3 and so part 4.
    // Seven inputs make eight parts.
    ASSERT_EQ(8u, descriptions.size());
    EXPECT_EQ("7", descriptions[0]);
    // The fields are name, label, group, type, ranged or not, minimum, maximum, step, enum names
    // and component labels; unset ones stay empty between their semicolons.
    EXPECT_EQ("gloss;Gloss;Surface;Float;True;0;1;0.25;;", descriptions[1]);
    EXPECT_EQ("tiles;;;Vector3;False;-10;10;0;;u,v,w", descriptions[4]);
    EXPECT_EQ("mode;;;Enum;True;0;5;0;Plain,Striped;", descriptions[6]);
    EXPECT_EQ("picture;;;Texture;True;0;0;0;;", descriptions[7]);
    // Ranged floats and integers clamp (integers round half up), unranged
    // integer vectors keep what their components convert to, enums go by index.
    const std::vector<std::string> inputs = Split(CallProbe("ProceduralInputs", wrapper));
    ASSERT_EQ(9u, inputs.size());
    EXPECT_EQ("True False", inputs[0]);
    EXPECT_EQ("1", inputs[1]);
    EXPECT_EQ("4", inputs[2]);
    EXPECT_EQ("True True", inputs[3]);
    EXPECT_EQ("2,-1,9,0", inputs[4]);
    EXPECT_EQ("0,1,0,1", inputs[5]);
    EXPECT_EQ("1", inputs[6]);
    EXPECT_EQ("True False", inputs[7]);
    EXPECT_EQ("True 0", inputs[8]);
    // A material without inputs describes none.
    ProceduralMaterial* empty = Material({}, 0);
    EXPECT_EQ("0", CallProbe("ProceduralDescriptions", Scripting::ScriptingWrapperFor(empty)));
}

TEST_F(SubstanceBindings, ScriptsReadTheStateAndAnAnimatedMaterialStaysLoadTimeGenerated)
{
    ProceduralMaterial* material = Material({}, kProceduralFlagAnimated | kProceduralFlagReadable);
    const std::vector<std::string> state = Split(CallProbe("ProceduralState", Scripting::ScriptingWrapperFor(material)));
    ASSERT_EQ(7u, state.size());
    // Without substance data the cache size reads None (4) and a set does nothing.
    EXPECT_EQ("None None", state[0]);
    EXPECT_EQ("42 100", state[1]);
    // The second number of the pair above must also be what the native material holds.
    EXPECT_EQ(100, material->GetAnimationUpdateRate());
    EXPECT_EQ("True DoNothing", state[2]);
    EXPECT_EQ("True False", state[3]);
    EXPECT_EQ("True One", state[4]);
    EXPECT_EQ("False False", state[5]);
    EXPECT_EQ("True", state[6]);
}

TEST_F(SubstanceBindings, ARebuildFromAScriptGeneratesThePixelsItReadsBack)
{
    // Started before the material is made and shut down by the test itself, as the other tests
    // here do without the system.
    SubstanceSystem::Initialize();
    std::vector<SubstanceInput> inputs = {Input("$outputsize", 1, 8, 0, 12, 1), Input("$randomseed", 1, 4, 0, 1000, 2), Input("tint", 6, 3, 0, 1, 3)};
    // The size is given as a power of two: 4 stands for 16, so the texture is 16 x 16 and has the
    // 256 pixels expected below.
    inputs[0].value.scalar[0] = inputs[0].value.scalar[1] = 4;
    inputs[1].value.scalar[0] = 7;
    // Names the diffuse texture as the one that the tint alters.
    inputs[2].alteredTexturesUID = {substancetest::kDiffuseUID};
    // Input leaves the index alone, so each input gets its place in the list here, before the list
    // is copied into the material.
    for (size_t i = 0; i < inputs.size(); ++i)
        inputs[i].internalIndex = static_cast<uint32_t>(i);
    ProceduralMaterial* material = Material(inputs, kProceduralFlagReadable);
    const std::vector<std::string> rebuilt = Split(CallProbe("ProceduralRebuild", Scripting::ScriptingWrapperFor(material)));
    ASSERT_EQ(3u, rebuilt.size());
    EXPECT_EQ("False 1 True True", rebuilt[0]);
    EXPECT_EQ("Diffuse True True True RGBA32", rebuilt[1]);
    // The whole texture, whatever block is asked for, as the reference makes it.
    const float green[4] = {0, 1, 0, 1};
    // Takes the same size and seed as the inputs above, with green as the tint.
    const std::vector<uint8_t> reference = substancetest::ReferenceDiffuse(16, 16, 7, green);
    std::string expected = "256";
    // Checks three pixels at four bytes each: the first, number 17 at column 1 of row 1 (bytes 68
    // to 71), and the last.
    for (int i : {0, 17, 255})
        expected += "," + std::to_string(reference[i * 4]) + " " + std::to_string(reference[i * 4 + 1]) + " " + std::to_string(reference[i * 4 + 2]) + " " +
                    std::to_string(reference[i * 4 + 3]);
    EXPECT_EQ(expected, rebuilt[2]);
    // Waits for the system's work to end before the objects it may be working on are destroyed.
    SubstanceSystem::Get()->WaitFinished(static_cast<LoadProgress*>(nullptr));
    for (Object* object : m_Made)
        DestroySingleObject(object);
    // The objects went early so that they are gone before the shutdown; emptying the list keeps
    // TearDown from destroying them again.
    m_Made.clear();
    SubstanceSystem::Shutdown();
}

TEST_F(SubstanceBindings, DestroyedMaterialsRaiseTheNullObjectException)
{
    ProceduralMaterial* material = Material({Input("gloss", 1, 0, 0, 1, 0)}, 0);
    // The wrapper is taken while the material is alive and then outlives it, which is the state
    // the probe is after.
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(material);
    // Drops the material, the first entry, and leaves the texture and archive for TearDown.
    m_Made.erase(m_Made.begin());
    DestroySingleObject(material);
    EXPECT_EQ("null null null", CallProbe("ProceduralNull", wrapper));
}
}  // namespace
