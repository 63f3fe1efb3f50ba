// The render settings: defaults and clamps, the final ambient probe of every
// ambient mode against coefficients worked out by hand, the stored probes and
// their tolerance, fog as the device and the pass context see it, the fog
// factor, the awake order towards lights and the default reflection, and the
// stored form with its older layouts, and the global light textures.
//
// Materials and cube maps stand in as classes registered under them, so
// references resolve by class as with the real ones; lights are real, on game
// objects, and their halo and flare managers record what they are told.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/Lighting/LightingTestSupport.h"
#include "Tests/Serialization/ObjectTransferSupport.h"

namespace renderSettingsTests
{
// A class registered under one of the engine's asset classes, so that
// IsDerivedFrom answers as for the real class.
template<int kID, int kBaseID>
class StandIn : public Object
{
public:
    StandIn(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    int GetClassIDVirtualInternal() const override { return kID; }

    static Object* Produce(MemLabelId label, ObjectCreationMode mode) { return ProduceObjectOfClass<StandIn, false>(label, mode); }
    // The base class has to be known before a class can be registered under it. If the base has no
    // RTTI yet, its own registration callback is run first; if it has, that step is skipped, so
    // the base is not registered a second time from here.
    static void RegisterClass()
    {
        if (Object::ClassIDToRTTI(kBaseID) == nullptr)
        {
            const RegisterClassCallbackStruct* slot = GetRegisterClassCallbacks(kBaseID);
            if (slot != nullptr && slot->registerClass != nullptr)
                slot->registerClass();
        }
        // Static so that the characters behind c_str() outlive this call. Each instantiation of
        // the template has its own copy, so kID 304 gives "RenderSettingsStandIn304".
        static const std::string s_Name = "RenderSettingsStandIn" + std::to_string(kID);
        Object::RegisterClass(kID, kBaseID, s_Name.c_str(), static_cast<int>(sizeof(StandIn)), &Produce, false, false);
    }
};

// The three IDs must differ from each other and from the IDs of the classes already registered,
// because Make finds the class to produce by its ID alone.
constexpr int kStandInMaterial = 304;
constexpr int kStandInCubemap = 305;
constexpr int kStandInTexture = 307;
typedef StandIn<kStandInMaterial, kMaterialClassID> StandInMaterial;
typedef StandIn<kStandInCubemap, kCubemapClassID> StandInCubemap;
typedef StandIn<kStandInTexture, kTexture2DClassID> StandInTexture;


// What the services saw, in order.
struct ServiceLog
{
    // One line per call, in call order. Bakes are written as "bake:<material ID>:<colour space>"
    // and reflections as "reflection:<cube map ID or 0>:<intensity>", so a whole sequence can be
    // compared as a vector of strings.
    std::vector<std::string> calls;
    // What the baker hands back for either colour space. A test fills these with two different
    // probes, which shows whether the results end up in the right stored probe.
    SphericalHarmonicsL2 bakedLinear, bakedGamma;
};
// Points at the running test's log between SetUp and TearDown and is null otherwise. The logging
// environment is one static object shared by the tests and uses this pointer without a check, so
// it may be installed only while a test runs.
ServiceLog* s_Log = nullptr;

// The environment's side, logging what it is asked.
class LoggingEnvironment : public IAmbientProbeBaker, public IDefaultReflectionReceiver
{
public:
    // Looks at the probe before overwriting it: the caller has to pass it in zeroed, and a single
    // coefficient other than zero adds ":dirty" to the line, which then no longer matches what the
    // test expects.
    void BakeAmbientProbe(Object& material, int colorSpace, SphericalHarmonicsL2& out) override
    {
        bool zeroed = true;
        for (float c : out.sh)
            zeroed = zeroed && c == 0.0f;
        s_Log->calls.push_back("bake:" + std::to_string(material.GetInstanceID()) + ":" + std::to_string(colorSpace) + (zeroed ? "" : ":dirty"));
        out = colorSpace == kLinearColorSpace ? s_Log->bakedLinear : s_Log->bakedGamma;
    }

    // A null cube map is logged as ID 0. std::to_string writes a float with six decimals, hence
    // "1.000000" in the expected lines.
    void SetDefaultReflection(Object* cubemap, float intensity) override
    {
        s_Log->calls.push_back("reflection:" + std::to_string(cubemap != nullptr ? cubemap->GetInstanceID() : 0) + ":" +
                               std::to_string(intensity));
    }
};
LoggingEnvironment s_LoggingEnvironment;

// Lights are found in no particular order: each run of light set-ups (the
// halo and flare managers' lines) is sorted.
std::vector<std::string> LightRunsSorted(std::vector<std::string> calls)
{
    // Matching the prefix only also takes in the "halo+" and "flare+" lines that report a new
    // handle, so creations and updates are sorted together.
    auto isLightLine = [](const std::string& line) { return line.compare(0, 4, "halo") == 0 || line.compare(0, 5, "flare") == 0; };
    // A run ends at the first line that is not a light line. For {"halo 2", "halo 1",
    // "reflection", "flare 1", "flare 0"} the ranges 0 to 2 and 3 to 5 are sorted and "reflection"
    // keeps its place, so the order of lights relative to other calls still counts.
    for (size_t i = 0; i < calls.size();)
    {
        size_t end = i;
        while (end < calls.size() && isLightLine(calls[end]))
            ++end;
        std::sort(calls.begin() + i, calls.begin() + end);
        // On a line that is not a light line the run is empty and end equals i; stepping by one is
        // what keeps the loop from standing still there.
        i = end > i ? end : i + 1;
    }
    return calls;
}

// Gives the 27 coefficients different values, so a mixed-up index or channel shows in a
// comparison. ProbeOf(1.0f) runs from 1.00 at index 0 to 1.26 at index 26.
SphericalHarmonicsL2 ProbeOf(float base)
{
    SphericalHarmonicsL2 probe;
    for (int i = 0; i < 27; ++i)
        probe.sh[i] = base + 0.01f * static_cast<float>(i);
    return probe;
}

class RenderSettingsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // SetUpTestSuite can run more than once in a process, for instance when the tests are
        // repeated, while the class registrations last. The flag keeps them from being made twice.
        static bool s_Registered = false;
        if (!s_Registered)
        {
            s_Registered = true;
            RegisterInitializeClassCallback(kStandInMaterial, &StandInMaterial::RegisterClass, nullptr, nullptr, nullptr);
            RegisterInitializeClassCallback(kStandInCubemap, &StandInCubemap::RegisterClass, nullptr, nullptr, nullptr);
            RegisterInitializeClassCallback(kStandInTexture, &StandInTexture::RegisterClass, nullptr, nullptr, nullptr);
            EnsureLightingTestClasses();
        }
    }

    void SetUp() override
    {
        // Set before anything else, so that the log is in place by the time a test can install the
        // logging services.
        s_Log = &m_Log;
        m_Graphics.Begin();
    }

    // The services and the settings pointer are unhooked first, so nothing that happens while
    // objects are destroyed can reach the log through them or find settings that are about to go.
    // The log pointer is cleared last for the same reason.
    void TearDown() override
    {
        SetAmbientProbeBaker(nullptr);
        SetDefaultReflectionReceiver(nullptr);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        // IDs are kept instead of pointers, so an object that a test has already destroyed
        // resolves to null and is skipped. Game objects go with their whole hierarchy, which takes
        // their components along.
        for (int id : m_GameObjects)
            if (Object* object = Object::IDToPointer(id))
                DestroyGameObjectHierarchy(*static_cast<Vezod::GameObject*>(object));
        m_Graphics.End();
        for (int id : m_Made)
        {
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        }
        s_Log = nullptr;
    }

    // The new object's ID goes into m_Made, so a test never destroys what it makes; TearDown does
    // that.
    Object* Make(int classID) { return ProduceTestObject(static_cast<ClassIDType>(classID), m_Made); }

    // Reset brings the plain fields to their defaults, which tests rely on for values they don't
    // set, such as intensity 1 and the sky colour 0.212, 0.227, 0.259.
    RenderSettings* MakeSettings()
    {
        RenderSettings* settings = static_cast<RenderSettings*>(Make(kRenderSettingsClassID));
        settings->Reset();
        return settings;
    }

    // Called only by tests that look at bakes or reflections. TearDown removes both again whether
    // or not they were installed.
    void InstallServices()
    {
        SetAmbientProbeBaker(&s_LoggingEnvironment);
        SetDefaultReflectionReceiver(&s_LoggingEnvironment);
    }

    // A light with a halo and a flare on an active game object.
    Light& MakeLightWithHaloAndFlare()
    {
        // The component names are a variable argument list, and the closing nullptr ends it.
        Vezod::GameObject* gameObject = CreateGameObject("Lamp", "Transform", "Light", nullptr);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        Light& light = *static_cast<Light*>(gameObject->QueryComponentImplementation(kLightClassID));
        light.SetDrawHalo(true);
        // The flare asset comes from Make and so is destroyed after the game object that refers to
        // it.
        light.SetFlare(Make(kLightingTestFlareClassID));
        return light;
    }

    // Reads back the value last recorded for a built-in shader vector, looked up by name.
    Vector4f Builtin(const char* name) const { return m_Graphics.Builtin(name); }

    ServiceLog m_Log;
    LightingGraphicsState m_Graphics;
    // Two lists because the two kinds are destroyed differently: single objects one by one, game
    // objects through their hierarchy.
    std::vector<int> m_Made;
    std::vector<int> m_GameObjects;
};

// A probe is laid out as nine coefficients for red, then nine for green, then nine for blue, so a
// failure at coefficient 10 is green's y term. The expectation is worked out in double and the
// tolerance leaves room for float rounding.
void ExpectProbe(const double expected[27], const SphericalHarmonicsL2& probe, const std::string& what)
{
    for (int i = 0; i < 27; ++i)
        EXPECT_NEAR(expected[i], probe.sh[i], 2e-6) << what << " coefficient " << i;
}

void ExpectVector(const Vector4f& expected, const Vector4f& actual, const std::string& what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-6) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-6) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-6) << what;
    EXPECT_NEAR(expected.w, actual.w, 1e-6) << what;
}

// Three pieces: a straight line near black, the sRGB curve up to 1 and a plain 2.2 power from
// there on, since a colour times an intensity can pass 1. 0.5 gives about 0.214, 1.2 gives about
// 1.49, and 1 stays 1.
double SrgbToLinear(double x)
{
    return x <= 0.04045 ? x / 12.92 : x < 1.0 ? std::pow((x + 0.055) / 1.055, 2.4) : std::pow(x, 2.2);
}

// A light of colour c arriving along +y or -y adds, per channel, c times the
// basis value at that direction, times the band's normalisation and the
// 16 pi / 17 scale of a distant light: worked out here from the basis
// polynomials (constant 0.2820948, y 0.48860252 with its minus sign, 3z²-1 term
// 0.9461747 × (0 - 1/3), x²-y² term 0.54627424 × (0 - 1)).
struct DirectionalTerms
{
    double c0, cY, c6, c8;  // coefficient 0, 1, 6 and 8 for a light from +y
};
// The results are about 0.2353, 0.4706, -0.0735 and -0.2206. Both minus signs in cY cancel, so a
// light from above raises the y coefficient. The other basis terms are zero for a direction along
// the y axis, which is why four values are enough.
DirectionalTerms FromAbove()
{
    const double scale = 16.0 * M_PI / 17.0;
    return {scale * 0.2820948 * 0.28209478, scale * -0.48860252 * -0.32573497, scale * (0.9461747 * (-1.0 / 3.0)) * 0.07884789,
            scale * -0.54627424 * 0.13656855};
}

// The expected probe of trilight ambient: the equator colour as the constant,
// sky - equator from above and ground - equator from below.
void TrilightProbe(const double sky[3], const double equator[3], const double ground[3], double out[27])
{
    const DirectionalTerms d = FromAbove();
    for (int ch = 0; ch < 3; ++ch)
    {
        // These are differences from the equator and may be negative. With red 0.6, 0.3 and 0.05
        // for sky, equator and ground, up is 0.3 and down is -0.25: the ground takes light away.
        double up = sky[ch] - equator[ch], down = ground[ch] - equator[ch];
        double* c = out + 9 * ch;
        for (int i = 0; i < 9; ++i)
            c[i] = 0.0;
        // With those numbers the constant is 0.3 + 0.05 × 0.2353 = 0.3118 and the y term 0.55 ×
        // 0.4706 = 0.2588. If the three colours are equal, up and down are zero and only the
        // constant is left.
        c[0] = equator[ch] + (up + down) * d.c0;
        // Only the y term is odd in y: it flips sign for the light from below.
        c[1] = (up - down) * d.cY;
        c[6] = (up + down) * d.c6;
        c[8] = (up + down) * d.c8;
    }
}
}  // namespace renderSettingsTests

using namespace renderSettingsTests;

// Fills both kinds of state, what Reset must keep and what it must put back, then resets once more
// and looks at each. The final probe is checked too, because it has to match the kept probes after
// the reset.
TEST_F(RenderSettingsTest, ResetKeepsTheSceneReferencesAndStoredProbes)
{
    RenderSettings* settings = MakeSettings();
    Object* material = Make(kStandInMaterial);
    Object* cubemap = Make(kStandInCubemap);
    Light* sun = static_cast<Light*>(Make(kLightClassID));
    settings->SetSkyboxMaterial(material);
    settings->SetGeneratedSkyboxReflection(cubemap);
    settings->SetSunInstanceID(sun->GetInstanceID());
    settings->SetAmbientProbe(ProbeOf(1.0f), ProbeOf(2.0f));
    settings->SetUseFog(true);
    settings->SetAmbientIntensity(3.0f);
    settings->SetReflectionBounces(4);

    settings->Reset();
    EXPECT_EQ(material, settings->GetSkyboxMaterial());
    EXPECT_EQ(cubemap, settings->GetGeneratedSkyboxReflection());
    EXPECT_EQ(sun, settings->GetSun());
    // Index 26 is the last coefficient, so this also catches a probe that was only partly kept.
    // The linear and the gamma probe get different bases to show that they are not swapped.
    EXPECT_EQ(ProbeOf(1.0f).sh[26], settings->GetAmbientProbeLinear().sh[26]);
    EXPECT_EQ(ProbeOf(2.0f).sh[26], settings->GetAmbientProbeGamma().sh[26]);
    // From here on the values are back at their defaults: fog off, intensity 1 and one bounce,
    // although 3 and 4 were set above.
    EXPECT_FALSE(settings->GetUseFog());
    EXPECT_EQ(1.0f, settings->GetAmbientIntensity());
    EXPECT_EQ(1, settings->GetReflectionBounces());
    EXPECT_EQ(nullptr, settings->GetCustomReflection());
    // Skybox mode with a live skybox: the final probe is the stored gamma probe.
    EXPECT_FLOAT_EQ(ProbeOf(2.0f).sh[13], settings->GetFinalAmbientProbe().sh[13]);
}

// Two kinds of setter are told apart. Those for bounces and reflection resolution clamp at once;
// those for fog and halo strength take any value, and only CheckConsistency brings it into range.
TEST_F(RenderSettingsTest, CheckConsistencyClampsOnlyWhereItRuns)
{
    RenderSettings* settings = MakeSettings();
    struct Case
    {
        int set, stored;
    };
    // The bounces are held between 1 and 5: 0 and -3 become 1, 9 becomes 5, and 3 passes
    // unchanged.
    for (const Case& c : {Case{0, 1}, Case{9, 5}, Case{-3, 1}, Case{3, 3}})
    {
        settings->SetReflectionBounces(c.set);
        EXPECT_EQ(c.stored, settings->GetReflectionBounces()) << c.set;
    }
    // The resolution has a lower bound of 2, and 4096 passes as it is.
    for (const Case& c : {Case{1, 2}, Case{-7, 2}, Case{4096, 4096}})
    {
        settings->SetDefaultReflectionResolution(c.set);
        EXPECT_EQ(c.stored, settings->GetDefaultReflectionResolution()) << c.set;
    }

    // The fog setters store what they get; the object system's check clamps.
    settings->SetFogDensity(2.0f);
    settings->SetHaloStrength(-1.0f);
    settings->SetLinearFogStart(50.0f);
    settings->SetLinearFogEnd(20.0f);
    // Still out of range at this point, and the fog end of 20 still lies before the start of 50.
    // Without these two checks a setter that clamped by itself would go unnoticed.
    EXPECT_EQ(2.0f, settings->GetFogDensity());
    EXPECT_EQ(20.0f, settings->GetLinearFogEnd());
    settings->CheckConsistency();
    // Density is held to 0..1 and halo strength to 0 or more. The fog end is pushed to at least
    // 0.01 past the start, so 50 and 20 become 50 and 50.01, which keeps the distance between them
    // above zero.
    EXPECT_EQ(1.0f, settings->GetFogDensity());
    EXPECT_EQ(0.0f, settings->GetHaloStrength());
    EXPECT_FLOAT_EQ(50.01f, settings->GetLinearFogEnd());
    settings->SetFogDensity(-0.5f);
    settings->CheckConsistency();
    EXPECT_EQ(0.0f, settings->GetFogDensity());
}

// Covers the modes that build the final probe from colours. Unknown mode values take the trilight
// path, while flat mode and a skybox mode without a usable skybox use the sky colour alone.
TEST_F(RenderSettingsTest, FinalAmbientProbeOfEachColourMode)
{
    const ColorRGBAf sky(0.6f, 0.5f, 0.4f, 1.0f), equator(0.3f, 0.2f, 0.1f, 1.0f), ground(0.05f, 0.1f, 0.15f, 1.0f);
    struct Case
    {
        const char* what;
        RenderSettings::AmbientMode mode;
        bool linear;
        float intensity;
        bool evenFromSky;  // equator and ground replaced by the sky colour
    };
    const Case cases[] = {
        {"trilight", RenderSettings::kAmbientTrilight, false, 1.0f, false},
        {"trilight, intensity 2", RenderSettings::kAmbientTrilight, false, 2.0f, false},
        {"trilight, linear", RenderSettings::kAmbientTrilight, true, 0.5f, false},
        {"mode 2 as trilight", static_cast<RenderSettings::AmbientMode>(2), false, 1.0f, false},
        {"mode 99 as trilight", static_cast<RenderSettings::AmbientMode>(99), false, 1.0f, false},
        {"flat", RenderSettings::kAmbientFlat, false, 1.0f, true},
        {"flat, linear", RenderSettings::kAmbientFlat, true, 1.5f, true},
        {"skybox that does not resolve", RenderSettings::kAmbientSkybox, true, 0.75f, true},
    };
    RenderSettings* settings = MakeSettings();
    settings->SetAmbientSkyColor(sky);
    settings->SetAmbientEquatorColor(equator);
    settings->SetAmbientGroundColor(ground);
    for (const Case& c : cases)
    {
        // The colour space is switched before the setters because the final probe is kept from
        // when it was last built, and switching the space does not rebuild it.
        SetTestColorSpaceLinear(c.linear);
        settings->SetAmbientIntensity(c.intensity);
        settings->SetAmbientMode(c.mode);
        double s[3], e[3], g[3];
        for (int ch = 0; ch < 3; ++ch)
        {
            // The intensity is applied before the conversion to linear, and the order matters: 0.6
            // at intensity 0.5 is 0.3, which is about 0.073 in linear, while converting first and
            // halving afterwards would give about 0.159.
            s[ch] = static_cast<double>(sky[ch]) * c.intensity;
            e[ch] = static_cast<double>(c.evenFromSky ? sky[ch] : equator[ch]) * c.intensity;
            g[ch] = static_cast<double>(c.evenFromSky ? sky[ch] : ground[ch]) * c.intensity;
            if (c.linear)
            {
                s[ch] = SrgbToLinear(s[ch]);
                e[ch] = SrgbToLinear(e[ch]);
                g[ch] = SrgbToLinear(g[ch]);
            }
        }
        double expected[27];
        TrilightProbe(s, e, g, expected);
        ExpectProbe(expected, settings->GetFinalAmbientProbe(), c.what);
        // Index 9 is green's constant and index 10 its y term. The latter must be exactly zero,
        // not just small, because the differences between equal colours vanish.
        if (c.evenFromSky)
        {
            // Only the constant term, the (linearised) sky colour itself.
            EXPECT_NEAR(s[1], settings->GetFinalAmbientProbe().sh[9], 1e-6) << c.what;
            EXPECT_EQ(0.0f, settings->GetFinalAmbientProbe().sh[10]) << c.what;
        }
    }
}

// The old single ambient colour has to reach sky, equator and ground alike. If one of them kept
// its default, the directional terms would not cancel and coefficients other than 0, 9 and 18
// would differ from zero.
TEST_F(RenderSettingsTest, TrilightOfOneColourIsOnlyTheConstantTerm)
{
    RenderSettings* settings = MakeSettings();
    settings->SetAmbientMode(RenderSettings::kAmbientTrilight);
    settings->SetAmbientLightOld(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    const SphericalHarmonicsL2& probe = settings->GetFinalAmbientProbe();
    for (int i = 0; i < 27; ++i)
    {
        const float expected = i == 0 ? 0.25f : i == 9 ? 0.5f : i == 18 ? 0.75f : 0.0f;
        EXPECT_FLOAT_EQ(expected, probe.sh[i]) << i;
    }
}

// In custom mode, and in skybox mode with a live skybox, the final probe is a stored probe times a
// weight. The weight is the intensity itself in gamma space and its linearised value in linear
// space.
TEST_F(RenderSettingsTest, StoredProbeModesWeighTheProbeOfTheActiveColourSpace)
{
    struct Case
    {
        const char* what;
        RenderSettings::AmbientMode mode;
        bool liveSkybox;
        bool linear;
        float intensity;
        // The value also steers the loop below: a case with weight 0 is compared with the default
        // sky colour instead of a scaled probe.
        double weight;  // 0: the colour path, not the stored probe
    };
    const Case cases[] = {
        // 0.214 is the linear value of 0.5.
        {"custom, linear", RenderSettings::kAmbientCustom, false, true, 0.5f, SrgbToLinear(0.5)},
        {"custom, gamma", RenderSettings::kAmbientCustom, false, false, 0.5f, 0.5},
        {"skybox, live", RenderSettings::kAmbientSkybox, true, false, 2.0f, 2.0},
        {"skybox, live, linear", RenderSettings::kAmbientSkybox, true, true, 1.0f, 1.0},
        {"skybox, missing", RenderSettings::kAmbientSkybox, false, false, 1.0f, 0.0},
    };
    // Ties the test's own conversion to a known number, so that the expected weight of the first
    // case does not rest on the helper alone.
    EXPECT_NEAR(0.214, SrgbToLinear(0.5), 5e-4);
    for (const Case& c : cases)
    {
        RenderSettings* settings = MakeSettings();
        // The two probes differ in sign, so picking the one for the wrong colour space cannot pass
        // within the tolerance.
        settings->SetAmbientProbe(ProbeOf(1.0f), ProbeOf(-2.0f));
        settings->SetSkyboxMaterial(c.liveSkybox ? Make(kStandInMaterial) : nullptr);
        SetTestColorSpaceLinear(c.linear);
        settings->SetAmbientIntensity(c.intensity);
        settings->SetAmbientMode(c.mode);
        const SphericalHarmonicsL2 stored = c.linear ? ProbeOf(1.0f) : ProbeOf(-2.0f);
        EXPECT_EQ(stored.sh[5], settings->GetAmbientProbe().sh[5]) << c.what;
        if (c.weight == 0.0)
        {
            // 0.212 is the red of the default sky colour. At intensity 1 in gamma space it becomes
            // the constant term unchanged, which shows that the stored probes were left out.
            EXPECT_NEAR(0.212, settings->GetFinalAmbientProbe().sh[0], 1e-6) << c.what;
            continue;
        }
        for (int i = 0; i < 27; ++i)
            EXPECT_NEAR(stored.sh[i] * c.weight, settings->GetFinalAmbientProbe().sh[i], 1e-5) << c.what << " " << i;
    }
}

// A new pair of probes is taken only if a coefficient of either one moves by more than the
// tolerance of 1e-5. A change in one of them is enough to store the pair.
TEST_F(RenderSettingsTest, SetAmbientProbeChangesNothingWithinTheTolerance)
{
    RenderSettings* settings = MakeSettings();
    settings->SetAmbientMode(RenderSettings::kAmbientCustom);
    settings->SetAmbientProbe(ProbeOf(1.0f), ProbeOf(1.0f));
    // In gamma space at intensity 1 the custom mode's weight is 1, so the final value can be
    // compared exactly with the stored gamma coefficient.
    const float before = settings->GetFinalAmbientProbe().sh[7];

    struct Case
    {
        float linearDelta, gammaDelta;
        bool changes;
    };
    // 9e-6 lies below the tolerance and 2e-5 above it, each tried on the linear and on the gamma
    // probe. The coefficient is about 1.07, where neighbouring floats are roughly 1.2e-7 apart, so
    // both steps survive rounding.
    for (const Case& c : {Case{1e-5f * 0.9f, 0.0f, false}, Case{0.0f, -1e-5f * 0.9f, false}, Case{2e-5f, 0.0f, true},
                          Case{0.0f, -2e-5f, true}})
    {
        // A fresh object for each case, so that the difference is measured from exactly
        // ProbeOf(1.0f) and not from what the case before left behind.
        RenderSettings* other = MakeSettings();
        other->SetAmbientMode(RenderSettings::kAmbientCustom);
        other->SetAmbientProbe(ProbeOf(1.0f), ProbeOf(1.0f));
        SphericalHarmonicsL2 linear = ProbeOf(1.0f), gamma = ProbeOf(1.0f);
        linear.sh[7] += c.linearDelta;
        gamma.sh[7] += c.gammaDelta;
        other->SetAmbientProbe(linear, gamma);
        // The test runs in gamma space, so a change to the linear probe alone does not show in the
        // final probe; the next check on the stored linear probe is what reveals it.
        EXPECT_EQ(c.changes ? gamma.sh[7] : before, other->GetFinalAmbientProbe().sh[7]) << c.linearDelta << " " << c.gammaDelta;
        EXPECT_EQ(c.changes ? linear.sh[7] : ProbeOf(1.0f).sh[7], other->GetAmbientProbeLinear().sh[7]) << c.linearDelta;
    }
}

// Follows the bake from the skybox material through the baker into both stored probes and on to
// the final probe, and makes sure that a missing skybox or another mode never calls the baker.
TEST_F(RenderSettingsTest, AmbientFromTheSkyboxBakesBothProbesOnlyWithALiveSkybox)
{
    InstallServices();
    m_Log.bakedLinear = ProbeOf(3.0f);
    m_Log.bakedGamma = ProbeOf(4.0f);
    RenderSettings* settings = MakeSettings();
    settings->SetAmbientMode(RenderSettings::kAmbientSkybox);

    // No skybox: nothing is baked, but the final probe is rebuilt (here for the
    // colour space switched since it was last built).
    settings->SetSkyboxMaterial(nullptr);
    // Setting the skybox to null can itself hand on a reflection, so the log is emptied before the
    // call under test.
    m_Log.calls.clear();
    SetTestColorSpaceLinear(true);
    settings->CalculateAmbientProbeFromSkybox();
    EXPECT_TRUE(m_Log.calls.empty());
    // About 0.037, the default sky red in linear. The old value of 0.212 here would mean that the
    // probe was not rebuilt after the switch.
    EXPECT_NEAR(SrgbToLinear(0.212), settings->GetFinalAmbientProbe().sh[0], 1e-6);

    // A live skybox: linear first, then gamma, each into a zeroed probe.
    Object* material = Make(kStandInMaterial);
    settings->SetSkyboxMaterial(material);
    settings->CalculateAmbientProbeFromSkybox();
    const std::string id = std::to_string(material->GetInstanceID());
    // The log was not cleared after the skybox was set, so this also shows that setting a live
    // skybox neither bakes nor hands on a reflection. Neither line ends in ":dirty": the second
    // bake does not start from the results of the first.
    EXPECT_EQ((std::vector<std::string>{"bake:" + id + ":1", "bake:" + id + ":0"}), m_Log.calls);
    EXPECT_EQ(ProbeOf(3.0f).sh[20], settings->GetAmbientProbeLinear().sh[20]);
    EXPECT_EQ(ProbeOf(4.0f).sh[20], settings->GetAmbientProbeGamma().sh[20]);
    // The colour space is still linear and the intensity 1, so the final probe is the linear bake
    // without scaling.
    EXPECT_FLOAT_EQ(ProbeOf(3.0f).sh[20], settings->GetFinalAmbientProbe().sh[20]);

    // Only skybox mode bakes.
    m_Log.calls.clear();
    settings->SetAmbientMode(RenderSettings::kAmbientCustom);
    settings->CalculateAmbientProbeFromSkybox();
    EXPECT_TRUE(m_Log.calls.empty());
}

// The same fog state has to arrive in four places: the global mode, the pass context's keywords,
// the built-in vectors and the fog colour. They are compared after each change of mode, on one
// settings object, so leftovers of the previous case would show.
TEST_F(RenderSettingsTest, FogReachesTheDeviceThePassContextAndTheGlobalMode)
{
    struct Case
    {
        const char* what;
        bool fog;
        RenderSettings::FogMode mode;
        float start, end, density;
        // 0 stands for no fog, then 1 linear, 2 exponential and 3 exponential squared. Fog that is
        // switched on with the disabled mode counts as 0 as well.
        int globalMode;
        Vector4f start4, end4, density4, params;
    };
    const float d = 0.02f;
    // With fog off, start and end go to 10000 and 20000, and density and parameters to zero,
    // whatever the settings hold.
    const Vector4f noFogStart(10000, 10000, 10000, 10000), noFogEnd(20000, 20000, 20000, 20000), zero(0, 0, 0, 0);
    // The parameters are density × 1.2011224, density × 1.442695, -1/(end - start) and end/(end -
    // start). For 5 and 45 the last two are -0.025 and 1.125, so distance × z + w is 1 at 5 and 0
    // at 45. They stay zero in the exponential modes and also when start equals end, where the
    // division would be by zero.
    const Case cases[] = {
        {"off", false, RenderSettings::kFogExp2, 5, 45, d, 0, noFogStart, noFogEnd, zero, zero},
        {"on with mode 0", true, RenderSettings::kFogDisabled, 5, 45, d, 0, noFogStart, noFogEnd, zero, zero},
        {"linear", true, RenderSettings::kFogLinear, 5, 45, d, 1, Vector4f(5, 5, 5, 5), Vector4f(45, 45, 45, 45), Vector4f(d, d, d, d),
         Vector4f(d * 1.2011224f, d * 1.442695f, -1.0f / 40.0f, 45.0f / 40.0f)},
        {"linear, start = end", true, RenderSettings::kFogLinear, 30, 30, d, 1, Vector4f(30, 30, 30, 30), Vector4f(30, 30, 30, 30),
         Vector4f(d, d, d, d), Vector4f(d * 1.2011224f, d * 1.442695f, 0, 0)},
        {"exponential", true, RenderSettings::kFogExp, 5, 45, d, 2, Vector4f(5, 5, 5, 5), Vector4f(45, 45, 45, 45), Vector4f(d, d, d, d),
         Vector4f(d * 1.2011224f, d * 1.442695f, 0, 0)},
        {"exponential squared", true, RenderSettings::kFogExp2, 5, 45, d, 3, Vector4f(5, 5, 5, 5), Vector4f(45, 45, 45, 45),
         Vector4f(d, d, d, d), Vector4f(d * 1.2011224f, d * 1.442695f, 0, 0)},
    };
    RenderSettings* settings = MakeSettings();
    const ColorRGBAf color(0.5f, 0.25f, 1.0f, 0.4f);
    for (const Case& c : cases)
    {
        // Another keyword of the pass context stays as it was.
        Rizuzev::g_SharedPassContext->GetKeywords().Enable(keywords::kPoint);
        // The values go in before the mode and the switch, so the last two calls alone have to
        // bring the device and the keywords up to date with what is stored.
        settings->SetFogColor(color);
        settings->SetLinearFogStart(c.start);
        settings->SetLinearFogEnd(c.end);
        settings->SetFogDensity(c.density);
        settings->SetFogMode(c.mode);
        settings->SetUseFog(c.fog);
        EXPECT_EQ(c.globalMode, Rizuzev::g_GlobalFogMode) << c.what;
        const ShaderKeywordSet& set = Rizuzev::g_SharedPassContext->GetKeywords();
        EXPECT_EQ(c.globalMode == 1, set.IsEnabled(keywords::kFogLinear)) << c.what;
        EXPECT_EQ(c.globalMode == 2, set.IsEnabled(keywords::kFogExp)) << c.what;
        EXPECT_EQ(c.globalMode == 3, set.IsEnabled(keywords::kFogExp2)) << c.what;
        EXPECT_TRUE(set.IsEnabled(keywords::kPoint)) << c.what;
        // The point keyword plus at most one fog keyword. A count of 3 would mean that the keyword
        // of the previous case was not taken back.
        EXPECT_EQ(c.globalMode != 0 ? 2 : 1, set.Count()) << c.what;
        ExpectVector(c.start4, Builtin("vezod_FogStart"), c.what);
        ExpectVector(c.end4, Builtin("vezod_FogEnd"), c.what);
        ExpectVector(c.density4, Builtin("vezod_FogDensity"), c.what);
        ExpectVector(c.params, Builtin("vezod_FogParams"), c.what);
        // Written with fog off too; gamma space keeps it as it is.
        ExpectVector(Vector4f(0.5f, 0.25f, 1.0f, 0.4f), Builtin("vezod_FogColor"), c.what);
    }

    // In linear space red, green and blue are linearised and alpha is kept.
    SetTestColorSpaceLinear(true);
    settings->SetFogColor(color);
    // Setting the colour again is enough to publish it in the new space. Blue is 1 and so stays 1.
    ExpectVector(Vector4f(static_cast<float>(SrgbToLinear(0.5)), static_cast<float>(SrgbToLinear(0.25)), 1.0f, 0.4f), Builtin("vezod_FogColor"),
                 "linear");
}

// Compares with 1 - exp(-(density × distance)²) in four modes. At density 0.03 a distance of 10
// gives about 0.086, 50 gives about 0.895 and 400 practically 1.
TEST_F(RenderSettingsTest, FogFactorIsSquaredExponentialWhateverTheMode)
{
    RenderSettings* settings = MakeSettings();
    settings->SetFogDensity(0.03f);
    for (RenderSettings::FogMode mode : {RenderSettings::kFogDisabled, RenderSettings::kFogLinear, RenderSettings::kFogExp,
                                         RenderSettings::kFogExp2})
    {
        settings->SetFogMode(mode);
        for (float distance : {0.0f, 10.0f, 50.0f, 400.0f})
        {
            // With fog off the factor is 0 at any of the distances, so the switch matters here
            // although the mode does not.
            settings->SetUseFog(false);
            EXPECT_EQ(0.0f, settings->CalcFogFactor(distance)) << mode << " " << distance;
            settings->SetUseFog(true);
            const double x = 0.03 * distance;
            EXPECT_NEAR(1.0 - std::exp(-x * x), settings->CalcFogFactor(distance), 1e-6) << mode << " " << distance;
        }
    }
}

// Checks the order of the steps for the ambient vectors: colour times intensity first, then the
// conversion of red, green and blue. Alpha takes the intensity but is never converted, so the
// sky's 0.5 becomes 0.25 in both spaces.
TEST_F(RenderSettingsTest, AmbientBuiltinsAndDeviceColours)
{
    RenderSettings* settings = MakeSettings();
    settings->SetAmbientSkyColor(ColorRGBAf(0.4f, 0.6f, 0.8f, 0.5f));
    settings->SetAmbientEquatorColor(ColorRGBAf(0.2f, 0.3f, 0.4f, 1.0f));
    settings->SetAmbientGroundColor(ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f));
    settings->SetAmbientIntensity(0.5f);
    for (bool linear : {false, true})
    {
        SetTestColorSpaceLinear(linear);
        // Mirrors what the active space does to a colour channel; alpha is given as a plain number
        // in the expectations because it skips this step.
        auto lin = [linear](double v) { return static_cast<float>(linear ? SrgbToLinear(v) : v); };
        // Called by hand because switching the test's colour space does not by itself write the
        // vectors again.
        settings->SetupAmbient();
        const std::string what = linear ? "linear" : "gamma";
        ExpectVector(Vector4f(lin(0.2), lin(0.3), lin(0.4), 0.25f), Builtin("vezod_AmbientSky"), what);
        ExpectVector(Vector4f(lin(0.1), lin(0.15), lin(0.2), 0.5f), Builtin("vezod_AmbientEquator"), what);
        ExpectVector(Vector4f(lin(0.05), lin(0.05), lin(0.05), 0.5f), Builtin("vezod_AmbientGround"), what);
        // Halved, alpha included.
        ExpectVector(Vector4f(lin(0.2) * 0.5f, lin(0.3) * 0.5f, lin(0.4) * 0.5f, 0.125f), Builtin("glstate_lightmodel_ambient"), what);
        // The flat colour is never converted.
        const ColorRGBAf flat = settings->GetFlatAmbientColor();
        EXPECT_FLOAT_EQ(0.2f, flat.r) << what;
        EXPECT_FLOAT_EQ(0.25f, flat.a) << what;
    }
}

// Walks one settings object through loading, awaking and its setters, and checks after each step
// which services were told and which were left alone.
TEST_F(RenderSettingsTest, AwakeAndSettersReachLightsAndTheDefaultReflection)
{
    InstallServices();
    // Collects the calls that reach the halo and flare managers, apart from the environment's log,
    // so the two kinds of notification can be checked separately.
    LightServiceRecorder lights;
    RenderSettings* settings = MakeSettings();
    // Makes this object the current render settings of the manager context. TearDown clears the
    // entry before the object is destroyed.
    SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
    MakeLightWithHaloAndFlare();
    MakeLightWithHaloAndFlare();
    Object* custom = Make(kStandInCubemap);
    Object* generated = Make(kStandInCubemap);
    settings->SetCustomReflection(custom);
    settings->SetGeneratedSkyboxReflection(generated);
    const std::string gen = std::to_string(generated->GetInstanceID()), cus = std::to_string(custom->GetInstanceID());
    // A white light of range 10 at the origin on layer 0: the halo's colour
    // takes the gamma-encoded strength, its size the strength itself.
    auto halo = [](int handle, float strength) {
        // For strength 0.5 the channel comes from the gamma value of about 0.735 while the size is
        // 0.5 × 10 = 5. Adding 0.5 before the cast rounds to the nearest integer.
        const int channel = static_cast<int>(255.0f * LinearToGammaSpace(strength) + 0.5f);
        char line[96];
        snprintf(line, sizeof(line), "halo %d 0,0,0 %d,%d,%d,%d %g 1", handle, channel, channel, channel, channel, strength * 10.0f);
        return std::string(line);
    };
    auto flare = [](int handle, float brightness) {
        char line[96];
        snprintf(line, sizeof(line), "flare %d 0,0,0 0 %g 1,1,1 3 1 6", handle, brightness);
        return std::string(line);
    };
    // Flares are handed on as soon as a light gets its asset, with handles 0 and 1. No halo line
    // appears yet; the halos receive their handles at the awake further down.
    EXPECT_EQ((std::vector<std::string>{"flare+ 0", flare(0, 1), "flare+ 1", flare(1, 1)}), lights.calls) << "the flares came with the assets";

    m_Log.calls.clear();
    lights.calls.clear();
    // An awake after loading from a file hands on the default reflection but leaves the lights as
    // they are. The generated cube map is used because the default reflection mode is still
    // skybox.
    settings->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ((std::vector<std::string>{"reflection:" + gen + ":1.000000"}), m_Log.calls);
    EXPECT_TRUE(lights.calls.empty()) << "loaded from a file: lights untouched";

    m_Log.calls.clear();
    settings->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ((std::vector<std::string>{"reflection:" + gen + ":1.000000"}), m_Log.calls);
    // The default awake sets up both lights: each gets a new halo handle and an update of the
    // flare it already has. Which light comes first is not fixed, hence the sorting on both sides.
    EXPECT_EQ(LightRunsSorted({"halo+ 1", halo(1, 0.5f), flare(0, 1), "halo+ 2", halo(2, 0.5f), flare(1, 1)}), LightRunsSorted(lights.calls));

    m_Log.calls.clear();
    lights.calls.clear();
    settings->SetHaloStrength(0.25f);
    // No "halo+" line is expected: the handles from the awake are kept and only their values
    // change.
    EXPECT_EQ(LightRunsSorted({halo(1, 0.25f), halo(2, 0.25f)}), LightRunsSorted(lights.calls)) << "halos only";
    lights.calls.clear();
    settings->SetFlareStrength(0.5f);
    EXPECT_EQ(LightRunsSorted({flare(0, 0.5f), flare(1, 0.5f)}), LightRunsSorted(lights.calls)) << "flares only";
    // Changing the mode hands on the custom cube map at once, still with intensity 1. Together
    // with the intensity calls below this makes four log lines, not five, because the repeated 0.5
    // is dropped.
    settings->SetDefaultReflectionMode(RenderSettings::kDefaultReflectionCustom);
    settings->SetReflectionIntensity(0.5f);
    settings->SetReflectionIntensity(0.5f);  // unchanged: not handed on again
    settings->SetReflectionIntensity(NAN);
    settings->SetReflectionIntensity(NAN);   // a NaN always differs
    EXPECT_EQ((std::vector<std::string>{"reflection:" + cus + ":1.000000", "reflection:" + cus + ":0.500000", "reflection:" + cus + ":nan",
                                        "reflection:" + cus + ":nan"}),
              m_Log.calls);

    // Without a skybox the generated reflection goes; a live skybox changes nothing else.
    settings->SetDefaultReflectionMode(RenderSettings::kDefaultReflectionSkybox);
    settings->SetSkyboxMaterial(Make(kStandInMaterial));
    EXPECT_EQ(generated, settings->GetGeneratedSkyboxReflection());
    m_Log.calls.clear();
    // Clearing the skybox drops the reference to the generated reflection and hands on a null cube
    // map, logged as ID 0. The intensity is still the NaN set earlier, which is why the expected
    // line ends in "nan".
    settings->SetSkyboxMaterial(nullptr);
    EXPECT_EQ(0, settings->GetGeneratedSkyboxReflectionInstanceID());
    // The settings hold the cube map by ID and do not own it, so giving up the reference must not
    // destroy the object.
    EXPECT_NE(nullptr, Object::IDToPointer(generated->GetInstanceID())) << "the cube map itself stays";
    EXPECT_EQ((std::vector<std::string>{"reflection:0:nan"}), m_Log.calls);
}

// Checks which textures are bound globally by comparing texture IDs in the shared pass context,
// first for the built-in textures and then for a halo texture of the scene's own.
TEST_F(RenderSettingsTest, AwakeBindsTheAttenuationAndHaloFalloffTextures)
{
    // Needed before the awake below, because the built-in textures must exist by the time they are
    // bound.
    builtintex::GenerateBuiltinTextures();
    Texture* attenuation = builtintex::GetAttenuationTexture();
    Texture* builtinHalo = builtintex::GetHaloTexture();
    ASSERT_NE(nullptr, attenuation);
    ASSERT_NE(nullptr, builtinHalo);
    // Returns the texture ID that the pass context holds under a name, or 0 if there is no such
    // property. A caller therefore has to make sure that the ID it expects is not 0.
    auto bound = [](const char* name) {
        const Rizuzev::PropertySheet& sheet = Rizuzev::g_SharedPassContext->GetProperties();
        const int offset = sheet.FindValueOffset(Rizuzev::PropertySheet::kTexture, Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName(name)));
        return offset < 0 ? 0u : sheet.GetValueAt<Rizuzev::PropertySheet::TextureProperty>(offset)->texEnv->m_TextureID.m_ID;
    };
    RenderSettings* settings = MakeSettings();
    settings->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(attenuation->GetTextureID().m_ID, bound("_LightTextureB0"));
    EXPECT_EQ(builtinHalo->GetTextureID().m_ID, bound("_HaloFalloff")) << "no halo texture of its own: the built-in one";

    // The scene's own halo texture, once it resolves to a 2D texture.
    Object* notATexture = Make(kStandInMaterial);
    // The ID leads to a live object, but one of the material class. It must be turned down in
    // favour of the built-in texture instead of being treated as a texture.
    settings->SetHaloTextureInstanceID(notATexture->GetInstanceID());
    settings->ApplyHaloTexture();
    EXPECT_EQ(builtinHalo->GetTextureID().m_ID, bound("_HaloFalloff"));
    Texture* own = static_cast<Texture*>(Make(kTexture2DClassID));
    settings->SetHaloTextureInstanceID(own->GetInstanceID());
    settings->ApplyHaloTexture();
    // Rules out a match between two zeros, since bound also answers 0 when nothing is there.
    EXPECT_NE(0u, own->GetTextureID().m_ID);
    EXPECT_EQ(own->GetTextureID().m_ID, bound("_HaloFalloff"));
}

// The settings take any instance ID, and the class is checked when the reference is resolved. An
// object of another class then reads as null even though it is alive.
TEST_F(RenderSettingsTest, ReferencesResolveOnlyToTheirClass)
{
    RenderSettings* settings = MakeSettings();
    Object* notALight = Make(kStandInCubemap);
    settings->SetSunInstanceID(notALight->GetInstanceID());
    EXPECT_EQ(nullptr, settings->GetSun()) << "not a light, and no directional light in the registry";
    settings->SetSkyboxMaterial(Make(kStandInTexture));
    EXPECT_EQ(nullptr, settings->GetSkyboxMaterial());
    Object* cookie = Make(kStandInTexture);
    settings->SetSpotCookieInstanceID(cookie->GetInstanceID());
    EXPECT_EQ(cookie, settings->GetDefaultSpotCookie());
    Object* notATexture = Make(kStandInMaterial);
    settings->SetSpotCookieInstanceID(notATexture->GetInstanceID());
    EXPECT_EQ(nullptr, settings->GetDefaultSpotCookie());
    // The default awake sets the spot cookie anew from the built-in resources. As these are not
    // available in the test, the ID of the unsuitable object is replaced by 0.
    settings->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(0, settings->GetSpotCookieInstanceID()) << "no built-in resources file here";
}

namespace renderSettingsTests
{
// The stored form up to version 5, after the shared fields: an older file
// carries the fields it had (version 1 with its one ambient colour).
struct OldLayout
{
    // Written as the version of the stored form and also used to choose the fields, so one struct
    // covers the layouts from 1 to 5.
    int version = 5;
    bool fog = true;
    // Kept as a plain integer so that a test can write the number an old file would hold, without
    // going through the current enum.
    int ambientMode = 0;
    float intensity = 0.5f;
    float reflectionIntensity = 0.5f;
    ColorRGBAf ambientLight = ColorRGBAf(0.2f, 0.3f, 0.4f, 1.0f);
    ColorRGBAf equator = ColorRGBAf(0.7f, 0.6f, 0.5f, 1.0f);
    SphericalHarmonicsL2 probe = ProbeOf(0.5f);
    bool oldIntensityName = false;

    // A tolerant read finds fields by name, so the names have to match what the settings look for.
    // The sky colour is not among them: after such a read it is either the value from before or
    // the result of a conversion.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(fog, "m_Fog");
        // Pads the single byte of the bool, so that the next field starts on a multiple of four.
        transfer.Align();
        if (version <= 1)
            transfer.Transfer(ambientLight, "m_Ambient");
        else
            transfer.Transfer(equator, "m_AmbientEquatorColor");
        // The same value under one of two names; the older one has to be accepted as the intensity
        // too.
        transfer.Transfer(intensity, oldIntensityName ? "m_AmbientSkyboxAmount" : "m_AmbientIntensity");
        if (version > 1)
            transfer.Transfer(ambientMode, "m_AmbientMode");
        transfer.Transfer(reflectionIntensity, "m_ReflectionIntensity");
        transfer.Transfer(probe, "m_AmbientProbe");
    }
};
}  // namespace renderSettingsTests

// Writes one object with values that differ from the defaults, checks the field names, types,
// flags and version of the stored form, and reads it back in two ways. At the end it feeds the
// reader data that stops too early.
TEST_F(RenderSettingsTest, StoredFormAndReadsWithAndWithoutTheTypeTree)
{
    RenderSettings* written = MakeSettings();
    written->SetUseFog(true);
    written->SetFogColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    written->SetFogMode(RenderSettings::kFogLinear);
    written->SetFogDensity(0.25f);
    written->SetLinearFogStart(3.0f);
    written->SetLinearFogEnd(90.0f);
    written->SetAmbientSkyColor(ColorRGBAf(0.9f, 0.8f, 0.7f, 1.0f));
    written->SetAmbientEquatorColor(ColorRGBAf(0.6f, 0.5f, 0.4f, 1.0f));
    written->SetAmbientGroundColor(ColorRGBAf(0.3f, 0.2f, 0.1f, 1.0f));
    written->SetAmbientIntensity(1.25f);
    written->SetAmbientMode(RenderSettings::kAmbientCustom);
    written->SetHaloStrength(0.75f);
    written->SetFlareStrength(0.5f);
    written->SetFlareFadeSpeed(6.0f);
    written->SetDefaultReflectionMode(RenderSettings::kDefaultReflectionCustom);
    written->SetDefaultReflectionResolution(256);
    written->SetReflectionBounces(3);
    written->SetReflectionIntensity(0.625f);
    written->SetAmbientProbe(ProbeOf(1.0f), ProbeOf(-1.0f));
    Object* material = Make(kStandInMaterial);
    Object* cubemap = Make(kStandInCubemap);
    Light* sun = static_cast<Light*>(Make(kLightClassID));
    written->SetSkyboxMaterial(material);
    written->SetCustomReflection(cubemap);
    written->SetGeneratedSkyboxReflection(cubemap);
    written->SetSunInstanceID(sun->GetInstanceID());
    // An ID that is only carried through: the test compares the number after reading and never
    // resolves it.
    written->SetSpotCookieInstanceID(4321);
    StoredObject stored = StoreObject(*written);

    std::vector<std::string> fields;
    std::string flagged;
    // Goes through the direct children of the root only, so the parts of colours, probes and
    // references do not appear in the list.
    for (TypeTreeIterator child = stored.tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
        // Gathers the names of the fields whose meta flag has this bit set; both the set of fields
        // and their order are compared below.
        if ((child.GetNode()->m_MetaFlag & 0x800) != 0)
            flagged += std::string(child.Name()) + ";";
    }
    EXPECT_EQ((std::vector<std::string>{
                  "m_Fog:bool", "m_FogColor:ColorRGBA", "m_FogMode:int", "m_FogDensity:float", "m_LinearFogStart:float",
                  "m_LinearFogEnd:float", "m_AmbientSkyColor:ColorRGBA", "m_AmbientEquatorColor:ColorRGBA",
                  "m_AmbientGroundColor:ColorRGBA", "m_AmbientIntensity:float", "m_AmbientMode:int", "m_SkyboxMaterial:PPtr<Material>",
                  "m_HaloStrength:float", "m_FlareStrength:float", "m_FlareFadeSpeed:float", "m_HaloTexture:PPtr<Texture2D>",
                  "m_SpotCookie:PPtr<Texture2D>", "m_DefaultReflectionMode:int", "m_DefaultReflectionResolution:int",
                  "m_ReflectionBounces:int", "m_ReflectionIntensity:float", "m_CustomReflection:PPtr<Cubemap>",
                  "m_AmbientProbe:SphericalHarmonicsL2", "m_AmbientProbeInGamma:SphericalHarmonicsL2",
                  "m_GeneratedSkyboxReflection:PPtr<Cubemap>", "m_Sun:PPtr<Light>"}),
              fields);
    EXPECT_EQ("m_Fog;m_FogColor;m_FogMode;m_FogDensity;m_LinearFogStart;m_LinearFogEnd;m_SkyboxMaterial;m_CustomReflection;"
              "m_GeneratedSkyboxReflection;",
              flagged);
    EXPECT_EQ(6, stored.tree.Root().GetNode()->m_Version);
    std::string probeNames;
    for (size_t i = 0; i < stored.tree.GetNodes().size(); ++i)
    {
        const char* name = stored.tree.IteratorAt(i).Name();
        // Stops after five names of seven characters each, comma included. The index is padded to
        // two places, so the name is "sh[ 0]" and not "sh[0]", and a tolerant read by name depends
        // on that.
        if (std::strncmp(name, "sh[", 3) == 0 && probeNames.size() < 7 * 5)
            probeNames += std::string(name) + ",";
    }
    EXPECT_EQ("sh[ 0],sh[ 1],sh[ 2],sh[ 3],sh[ 4],", probeNames.substr(0, 35));
    // The bool is padded to four bytes: the fog colour's red starts at byte 4.
    float red = 0.0f;
    // Copied byte by byte because the data is a plain byte buffer with no promise of alignment for
    // a float.
    std::memcpy(&red, stored.bytes.data() + 4, sizeof(red));
    EXPECT_EQ(0.1f, red);

    // The streamed read takes the bytes strictly in order and so needs the same field order as the
    // writer, while the tolerant read goes by the stored type tree. Both must give the same
    // object.
    for (bool tolerant : {false, true})
    {
        RenderSettings* read = MakeSettings();
        ASSERT_TRUE(tolerant ? ReadTolerantly(*read, stored) : ReadStreamed(*read, stored.bytes)) << tolerant;
        EXPECT_TRUE(read->GetUseFog()) << tolerant;
        EXPECT_EQ(0.4f, read->GetFogColor().a) << tolerant;
        EXPECT_EQ(RenderSettings::kFogLinear, read->GetFogMode()) << tolerant;
        EXPECT_EQ(0.25f, read->GetFogDensity()) << tolerant;
        EXPECT_EQ(3.0f, read->GetLinearFogStart()) << tolerant;
        EXPECT_EQ(90.0f, read->GetLinearFogEnd()) << tolerant;
        EXPECT_EQ(0.9f, read->GetAmbientSkyColor().r) << tolerant;
        EXPECT_EQ(0.5f, read->GetAmbientEquatorColor().g) << tolerant;
        EXPECT_EQ(0.1f, read->GetAmbientGroundColor().b) << tolerant;
        EXPECT_EQ(1.25f, read->GetAmbientIntensity()) << tolerant;
        EXPECT_EQ(RenderSettings::kAmbientCustom, read->GetAmbientMode()) << tolerant;
        EXPECT_EQ(0.75f, read->GetHaloStrength()) << tolerant;
        EXPECT_EQ(0.5f, read->GetFlareStrength()) << tolerant;
        EXPECT_EQ(6.0f, read->GetFlareFadeSpeed()) << tolerant;
        EXPECT_EQ(RenderSettings::kDefaultReflectionCustom, read->GetDefaultReflectionMode()) << tolerant;
        EXPECT_EQ(256, read->GetDefaultReflectionResolution()) << tolerant;
        EXPECT_EQ(3, read->GetReflectionBounces()) << tolerant;
        EXPECT_EQ(0.625f, read->GetReflectionIntensity()) << tolerant;
        for (int i = 0; i < 27; ++i)
        {
            EXPECT_EQ(ProbeOf(1.0f).sh[i], read->GetAmbientProbeLinear().sh[i]) << tolerant << " " << i;
            EXPECT_EQ(ProbeOf(-1.0f).sh[i], read->GetAmbientProbeGamma().sh[i]) << tolerant << " " << i;
        }
        EXPECT_EQ(material, read->GetSkyboxMaterial()) << tolerant;
        EXPECT_EQ(cubemap, read->GetCustomReflection()) << tolerant;
        EXPECT_EQ(cubemap, read->GetGeneratedSkyboxReflection()) << tolerant;
        EXPECT_EQ(sun, read->GetSun()) << tolerant;
        EXPECT_EQ(4321, read->GetSpotCookieInstanceID()) << tolerant;
        // The final probe is not part of the stored form, so it has to be built again on awake. In
        // custom mode and gamma space coefficient 3 is -0.97 × 1.25 = -1.2125.
        read->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_FLOAT_EQ(ProbeOf(-1.0f).sh[3] * 1.25f, read->GetFinalAmbientProbe().sh[3]) << tolerant;
    }

    // Cut short anywhere, the reader stops at the end of the data.
    for (size_t cut : {size_t(0), size_t(3), stored.bytes.size() / 2, stored.bytes.size() - 1})
    {
        std::vector<uint8_t> shortBytes(stored.bytes.begin(), stored.bytes.begin() + cut);
        RenderSettings* read = MakeSettings();
        EXPECT_FALSE(ReadStreamed(*read, shortBytes)) << cut;
        // An object that was read only in part must still get through the check and the awake,
        // with whatever mix of read and default values it holds.
        read->CheckConsistency();
        read->AwakeFromLoad(kDidLoadFromDisk);
    }
}

// Writes files in the older layouts and checks what the tolerant read makes of them: the mode, the
// sky colour, the two intensities and the gamma probe each have their own rule for when they are
// converted.
TEST_F(RenderSettingsTest, OlderFilesAreConvertedOnATolerantRead)
{
    struct Case
    {
        const char* what;
        int version;
        int ambientMode;
        bool linear;
        bool oldIntensityName;
        RenderSettings::AmbientMode expectedMode;
        float expectedIntensity;
        ColorRGBAf expectedSky;
        bool gammaProbeCopied;
    };
    // The third colour is the default of Reset. It is expected wherever the file has no sky colour
    // and no conversion supplies one.
    const ColorRGBAf oneColour(0.2f, 0.3f, 0.4f, 1.0f), equator(0.7f, 0.6f, 0.5f, 1.0f), resetSky(0.212f, 0.227f, 0.259f, 1.0f);
    const float gammaOfHalf = LinearToGammaSpace(0.5f);
    // Version 1 becomes flat with its one colour, and flat mode in version 2 takes the equator
    // colour as the sky. In version 5 the ambient intensity is converted only for skybox mode in
    // linear space, from 0.5 to about 0.735. The stored probe is copied to the gamma probe for
    // versions 1 and 2 but not for 4 and 5.
    const Case cases[] = {
        {"version 1", 1, 0, false, false, RenderSettings::kAmbientFlat, 0.5f, oneColour, true},
        {"version 2, flat", 2, 3, false, false, RenderSettings::kAmbientFlat, 0.5f, equator, true},
        {"version 4, trilight", 4, 1, false, false, RenderSettings::kAmbientTrilight, 0.5f, resetSky, false},
        {"version 5, skybox, linear", 5, 0, true, false, RenderSettings::kAmbientSkybox, gammaOfHalf, resetSky, false},
        {"version 5, trilight, linear", 5, 1, true, false, RenderSettings::kAmbientTrilight, 0.5f, resetSky, false},
        {"version 5, skybox, gamma", 5, 0, false, false, RenderSettings::kAmbientSkybox, 0.5f, resetSky, false},
        {"version 5, the old intensity name", 5, 0, true, true, RenderSettings::kAmbientSkybox, gammaOfHalf, resetSky, false},
    };
    EXPECT_NEAR(0.735, gammaOfHalf, 1e-3);
    for (const Case& c : cases)
    {
        // Has to come before the read, because the conversion of the ambient intensity depends on
        // the colour space active at that moment.
        SetTestColorSpaceLinear(c.linear);
        OldLayout layout;
        layout.version = c.version;
        layout.ambientMode = c.ambientMode;
        layout.oldIntensityName = c.oldIntensityName;
        StoredObject stored = StoreLayout(layout, "RenderSettings");
        RenderSettings* read = MakeSettings();
        // Marks both probes beforehand. A gamma probe that the file doesn't supply then still
        // shows 9.26 at index 26, while a copied one shows 0.76.
        read->SetAmbientProbe(ProbeOf(9.0f), ProbeOf(9.0f));
        ASSERT_TRUE(ReadTolerantly(*read, stored)) << c.what;
        EXPECT_EQ(c.expectedMode, read->GetAmbientMode()) << c.what;
        EXPECT_NEAR(c.expectedIntensity, read->GetAmbientIntensity(), 1e-6) << c.what;
        EXPECT_NEAR(gammaOfHalf, read->GetReflectionIntensity(), 1e-6) << c.what << ": always converted before version 6";
        EXPECT_EQ(c.expectedSky, read->GetAmbientSkyColor()) << c.what;
        if (c.version == 1)
        {
            // The single colour of version 1 stands for the ambient light from every side, so
            // equator and ground must take it as well as the sky.
            EXPECT_EQ(oneColour, read->GetAmbientEquatorColor());
            EXPECT_EQ(oneColour, read->GetAmbientGroundColor());
        }
        // Older files have one probe, and it is read as the linear one, whichever colour space is
        // active.
        EXPECT_EQ(ProbeOf(0.5f).sh[26], read->GetAmbientProbeLinear().sh[26]) << c.what;
        EXPECT_EQ(c.gammaProbeCopied ? ProbeOf(0.5f).sh[26] : ProbeOf(9.0f).sh[26], read->GetAmbientProbeGamma().sh[26]) << c.what;
    }
}
