// Wind zones against an independent double-precision evaluation of their
// force, the manager's list as zones are enabled, disabled, deactivated and
// destroyed, and the stored form read back, cut short and with hostile values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Terrain/Wind/WindZone.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Terrain/WindTestSupport.h"

namespace
{
// Kept in double so that the expected force is free of the zone's float rounding; the test narrows
// each value when it sets the zone. Mode 0 is directional.
struct Settings
{
    int mode;
    double radius, main, turbulence, magnitude, frequency;
};

// The force written out again in double from the zone's rules: the phase, the
// three-cosine pulse with its 0.333, the fade 1 − d²/r² and the target point a
// quarter of the box's height above its centre.
void OracleForce(const Settings& s, const double position[3], const double forward[3], const AABB& box, double t, double out[4])
{
    const double cx = box.m_Center.x, cy = box.m_Center.y, cz = box.m_Center.z;
    // Only x and z of the box's centre shift the phase; its height plays no part.
    const double phase = 0.1 * cx + t * 3.14159265358979 * s.frequency + 0.1 * cz;
    // At phase 0 all three cosines are 1, so magnitude 0.5 gives 3 * 0.333 * 0.5 + 1 = 1.4995.
    const double pulse = (std::cos(phase) + std::cos(0.375 * phase) + std::cos(0.05 * phase)) * 0.333 * s.magnitude + 1.0;
    // A directional zone uses neither its position nor its radius: the box matters through the
    // phase alone, and nothing fades.
    if (s.mode == 0)
    {
        const double l = std::sqrt(forward[0] * forward[0] + forward[1] * forward[1] + forward[2] * forward[2]);
        for (int i = 0; i < 3; ++i)
            out[i] = forward[i] / l * s.main * pulse;
        out[3] = s.turbulence * pulse;
        return;
    }
    double d2 = 0.0;
    const double c[3] = {cx, cy, cz};
    const double e[3] = {box.m_Extent.x, box.m_Extent.y, box.m_Extent.z};
    for (int i = 0; i < 3; ++i)
    {
        // The gap along one axis between the zone and the box, 0 when the zone lies between the
        // two faces. For a zone at 0 and a box with centre 12 and extent 2, below is 10 and d2
        // gains 100.
        const double below = (c[i] - e[i]) - position[i];
        const double above = position[i] - (c[i] + e[i]);
        const double gap = below > 0.0 ? below : (above > 0.0 ? above : 0.0);
        d2 += gap * gap;
    }
    const double fade = 1.0 - d2 / (s.radius * s.radius);
    // Written as a negated comparison so that NaN ends here too. Radius 0 with the zone inside the
    // box gives 0 / 0, and a plain fade <= 0 would let it through.
    if (!(fade > 0.0))
    {
        out[0] = out[1] = out[2] = out[3] = 0.0;
        return;
    }
    // m_Extent is half the box's size, so half of it is the quarter of the height that the target
    // lies above the centre.
    const double v[3] = {cx - position[0], cy + 0.5 * e[1] - position[1], cz - position[2]};
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i)
        out[i] = v[i] / l * s.main * pulse * fade;
    // Turbulence has no direction, but it pulses and fades like the main wind.
    out[3] = s.turbulence * pulse * fade;
}

// Runs each test with its own clock and removes the objects made through MakeZone. The wind
// manager is one for the whole process, so a zone left behind would blow in the next test as well.
class WindZoneTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureWindEngine(); }
    void SetUp() override
    {
        SetIsWorldPlaying(true);
        // A fresh clock, reset and put into the manager context, is what the manager's
        // ComputeWindForce reads when it is called without a time.
        m_Time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->Reset();
        m_Time->ResetTime(true);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    }
    void TearDown() override
    {
        // Goes by instance ID and backwards through creation. An object that a test destroyed
        // itself no longer resolves and is skipped.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DestroyGameObjectHierarchy(*static_cast<Vezod::GameObject*>(object));
        }
        EXPECT_TRUE(WindManager::GetInstance().GetList().empty()) << "every zone left the list with its object";
        // The context lets go of the clock before it is destroyed, so it does not keep a dangling
        // pointer.
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        DestroySingleObject(m_Time);
    }

    // A zone on its own active game object, added as the player adds components.
    WindZone& MakeZone(const char* name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        Vezod::GameObject* object = CreateGameObject(name, "Transform", nullptr);
        // The ID is kept rather than the pointer, because tests may destroy the object before
        // TearDown.
        m_Objects.push_back(object->GetInstanceID());
        QueryTransform(*object)->SetPosition(position);
        std::string error;
        WindZone* zone = static_cast<WindZone*>(AddComponent(*object, kWindZoneClassID, nullptr, &error));
        EXPECT_NE(nullptr, zone) << error;
        return *zone;
    }

    // Copies the manager's linked list into a vector in list order, so that a test can compare
    // membership and order in one step.
    static std::vector<const WindZone*> Listed()
    {
        std::vector<const WindZone*> zones;
        const WindManager::WindZoneList& list = WindManager::GetInstance().GetList();
        // end() is a node that holds no zone; the walk stops on reaching it, not on null.
        for (const WindZone::WindZoneNode* node = list.front(); node != list.end(); node = node->GetNext())
            zones.push_back(node->GetData());
        return zones;
    }

    TimeManager* m_Time = nullptr;
    std::vector<int> m_Objects;
};

void ExpectForce(const double expected[4], const Vector4f& got, const char* what)
{
    // The tolerance is absolute near zero and grows with the value: 2e-5 for an expected 0, 6e-5
    // for an expected 2.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(expected[i], got[i], 2e-5 * (1.0 + std::fabs(expected[i]))) << what << ", component " << i;
}
}  // namespace

TEST_F(WindZoneTest, ForceMatchesTheDoublePrecisionFormula)
{
    const Settings defaults = {0, 20.0, 1.0, 1.0, 0.5, 0.01};
    // The boxes sit on the edges of the rule. For the one at the radius, the nearest face is at 12
    // - 2 = 10 and the radius is 10, so the fade is exactly 0 and no force is left. Mode 7 stands
    // for the values that are neither 0 nor 1.
    const struct
    {
        const char* what;
        Settings settings;
        Vector3f position;
        Vector3f euler;  // degrees
        Vector3f scale;
        AABB box;
        float time;
    } cases[] = {
        {"default directional at phase 0", defaults, Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 1, 1), AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 0.0f},
        {"rotated, scaled directional later", {0, 20.0, 2.5, 0.7, 0.8, 0.3}, Vector3f(3, 1, -2), Vector3f(20, 70, 0), Vector3f(3, 0.5f, 4),
         AABB(Vector3f(12, 3, -7), Vector3f(2, 5, 1)), 17.25f},
        {"spherical inside its reach", {1, 30.0, 2.0, 0.5, 0.25, 0.1}, Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 1, 1),
         AABB(Vector3f(10, 2, 5), Vector3f(1, 1, 1)), 4.0f},
        {"spherical box around the zone: no fade", {1, 5.0, 1.5, 1.0, 0.5, 0.01}, Vector3f(1, 0.2f, 1), Vector3f(0, 0, 0), Vector3f(1, 1, 1),
         AABB(Vector3f(1, 0, 1), Vector3f(2, 2, 2)), 3.0f},
        {"spherical beyond its reach", {1, 10.0, 1.0, 1.0, 0.5, 0.01}, Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 1, 1),
         AABB(Vector3f(30, 0, 0), Vector3f(1, 1, 1)), 0.0f},
        {"spherical whose nearest box point is at the radius", {1, 10.0, 1.0, 1.0, 0.5, 0.01}, Vector3f(0, 0, 0), Vector3f(0, 0, 0),
         Vector3f(1, 1, 1), AABB(Vector3f(12, 0, 0), Vector3f(2, 1, 1)), 0.0f},
        {"spherical of radius 0 inside the box", {1, 0.0, 1.0, 1.0, 0.5, 0.01}, Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 1, 1),
         AABB(Vector3f(0, 0, 0), Vector3f(3, 3, 3)), 0.0f},
        {"any mode but 0 is spherical", {7, 30.0, 1.0, 1.0, 0.0, 0.01}, Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 1, 1),
         AABB(Vector3f(0, 0, 10), Vector3f(1, 1, 1)), 2.0f},
    };
    for (const auto& c : cases)
    {
        WindZone& zone = MakeZone(c.what, c.position);
        Transform& transform = *QueryTransform(zone.GetGameObject());
        transform.SetRotation(EulerToQuaternion(c.euler * (3.14159265f / 180.0f)));
        // OracleForce is never given the scale, so a zone whose force depended on it would fail
        // here.
        transform.SetLocalScale(c.scale);
        zone.SetMode(c.settings.mode);
        zone.SetRadius(static_cast<float>(c.settings.radius));
        zone.SetWindMain(static_cast<float>(c.settings.main));
        zone.SetWindTurbulence(static_cast<float>(c.settings.turbulence));
        zone.SetWindPulseMagnitude(static_cast<float>(c.settings.magnitude));
        zone.SetWindPulseFrequency(static_cast<float>(c.settings.frequency));
        // The axis is taken from the transform's own rotation, so this test checks the force and
        // not the conversion from Euler angles.
        const Vector3f forward = RotateVectorByQuat(transform.GetRotation(), Vector3f(0, 0, 1));
        const double position[3] = {c.position.x, c.position.y, c.position.z};
        const double axis[3] = {forward.x, forward.y, forward.z};
        double expected[4];
        OracleForce(c.settings, position, axis, c.box, c.time, expected);
        ExpectForce(expected, zone.ComputeWindForce(c.box, c.time), c.what);
        // Alone in the list, the zone is the whole sum.
        ExpectForce(expected, WindManager::GetInstance().ComputeWindForce(c.box, c.time), c.what);
        // Destroyed within the pass, so that the next case's zone is again the only one in the
        // manager's list.
        DestroyGameObjectHierarchy(zone.GetGameObject());
    }
}

TEST_F(WindZoneTest, DefaultZoneAtPhaseZeroPulsesTo1_4995)
{
    WindZone& zone = MakeZone("default");
    // The centre is off the origin in y alone, which leaves the phase at 0.
    const AABB box(Vector3f(0, 5, 0), Vector3f(1, 1, 1));
    const Vector4f force = zone.ComputeWindForce(box, 0.0f);
    EXPECT_NEAR(1.4995f, Magnitude(force.xyz()), 1e-6f);
    // An unrotated zone blows along +z with strength 1, so z holds the whole length, and w holds
    // turbulence 1 times the same pulse.
    EXPECT_NEAR(1.4995f, force.z, 1e-6f);
    EXPECT_NEAR(1.4995f, force.w, 1e-6f);
    // The manager reads the scene clock, which has not moved yet.
    EXPECT_EQ(force, WindManager::GetInstance().ComputeWindForce(box));
    // Without pulse the factor is exactly 1 at any time and place.
    zone.SetWindPulseMagnitude(0.0f);
    // A magnitude of 0 multiplies the cosines away and leaves 1, so the comparison can be exact.
    EXPECT_EQ(Vector4f(0, 0, 1, 1), zone.ComputeWindForce(AABB(Vector3f(31, -4, 9), Vector3f(1, 1, 1)), 123.0f));
}

TEST_F(WindZoneTest, SphericalVectorIsFullStrengthInsideAndUntouchedOutside)
{
    WindZone& zone = MakeZone("sphere", Vector3f(0, 0, 0));
    zone.SetMode(WindZone::Spherical);
    zone.SetRadius(10.0f);
    zone.SetWindMain(3.0f);
    // A value no case produces: if ComputeWindVector wrote to its output before returning false,
    // the nines would be gone.
    const Vector4f untouched(9, 9, 9, 9);
    // The result is a unit direction in xyz and the main strength, 3, in w, with no fade or pulse
    // in it. The first box has its near face at 10.99 - 1 = 9.99, a fade of about 0.002, and still
    // gives 3. The last has its target at -3 + 2 = -1, straight below the zone.
    const struct
    {
        AABB box;
        bool reached;
        Vector4f vector;
    } cases[] = {
        // Nearest point 9.99 away: faded almost to nothing, yet the full strength.
        {AABB(Vector3f(10.99f, 0, 0), Vector3f(1, 0, 1)), true, Vector4f(1, 0, 0, 3)},
        {AABB(Vector3f(12, 0, 0), Vector3f(2, 0, 1)), false, untouched},
        {AABB(Vector3f(0, 0, 20), Vector3f(1, 1, 1)), false, untouched},
        // The target point, a quarter of the box's height (8) above its centre,
        // is the zone itself: no direction to blow in.
        {AABB(Vector3f(0, -2, 0), Vector3f(1, 4, 1)), false, untouched},
        {AABB(Vector3f(0, -3, 0), Vector3f(1, 4, 1)), true, Vector4f(0, -1, 0, 3)},
    };
    for (const auto& c : cases)
    {
        Vector4f wind = untouched;
        EXPECT_EQ(c.reached, zone.ComputeWindVector(c.box, wind)) << c.box.m_Center.x << "," << c.box.m_Center.y;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c.vector[i], wind[i], 1e-6f);
    }
    // The zone at the box's own target point has no direction: it adds nothing
    // rather than NaN.
    const AABB onTarget(Vector3f(0, -2, 0), Vector3f(1, 4, 1));
    // The zone lies inside the box, so the fade is 1 and only the missing direction can make the
    // force zero.
    EXPECT_EQ(Vector4f(0, 0, 0, 0), zone.ComputeWindForce(onTarget, 0.0f));
}

TEST_F(WindZoneTest, ListFollowsEnabledAndActiveInAddOrder)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // Holds only because TearDown of the earlier tests left the shared list empty.
    EXPECT_EQ(Vector4f(0, 0, 0, 0), WindManager::GetInstance().ComputeWindForce(box, 0.0f)) << "no zone, no wind";
    WindZone& a = MakeZone("a");
    WindZone& b = MakeZone("b");
    WindZone& c = MakeZone("c");
    EXPECT_EQ((std::vector<const WindZone*>{&a, &b, &c}), Listed());
    // The sum adds each zone's force in list order.
    b.SetWindMain(2.0f);
    c.SetMode(WindZone::Spherical);
    // The box's near face is at z = -1, 4 away from the zone, so with the default radius of 20 the
    // fade is 1 - 16 / 400 = 0.96 and the spherical zone does add to the sum.
    QueryTransform(c.GetGameObject())->SetPosition(Vector3f(0, 0, -5));
    const Vector4f sum = WindManager::GetInstance().ComputeWindForce(box, 1.5f);
    // Added up in the list's order a, b, c because the comparison is exact and float addition can
    // round differently in another order.
    Vector4f expected = a.ComputeWindForce(box, 1.5f);
    expected += b.ComputeWindForce(box, 1.5f);
    expected += c.ComputeWindForce(box, 1.5f);
    EXPECT_EQ(expected, sum);

    a.SetEnabled(false);
    EXPECT_EQ((std::vector<const WindZone*>{&b, &c}), Listed()) << "a disabled zone contributes nothing";
    a.SetEnabled(true);
    EXPECT_EQ((std::vector<const WindZone*>{&b, &c, &a}), Listed()) << "enabled again, it goes to the end";
    b.GetGameObject().SetSelfActive(false);
    EXPECT_EQ((std::vector<const WindZone*>{&c, &a}), Listed()) << "an inactive object's zone contributes nothing";
    // Adding a zone that is listed moves it; removing one that is not does nothing.
    c.AddToManager();
    // b left the list when its object was made inactive, so this call finds nothing to remove.
    // Moving c to the end is what turns c, a into a, c.
    b.RemoveFromManager();
    EXPECT_EQ((std::vector<const WindZone*>{&a, &c}), Listed());
    DestroyGameObjectHierarchy(c.GetGameObject());
    EXPECT_EQ((std::vector<const WindZone*>{&a}), Listed());
}

TEST_F(WindZoneTest, ManagerTornDownLeavesItsZonesUnlinked)
{
    WindZone& zone = MakeZone("zone");
    // MakeZone put the zone into the shared list, and its one node can be linked into only one
    // list at a time.
    zone.RemoveFromManager();
    {
        // A manager with the scope's lifetime: its destructor runs at the closing brace and has to
        // unlink the node, or the zone would keep pointers into a list that no longer exists.
        WindManager local;
        // GetNode gives read-only access, while linking has to change the node's pointers.
        local.GetList().push_back(const_cast<WindZone::WindZoneNode&>(zone.GetNode()));
        EXPECT_TRUE(zone.GetNode().IsInList());
    }
    EXPECT_FALSE(zone.GetNode().IsInList());
    EXPECT_EQ(nullptr, zone.GetNode().GetPrev());
    EXPECT_EQ(nullptr, zone.GetNode().GetNext());
    // Removing an unlinked zone must do nothing, and the add after it shows that the node can
    // still be used.
    zone.RemoveFromManager();
    zone.AddToManager();
    EXPECT_EQ((std::vector<const WindZone*>{&zone}), Listed());
}

namespace
{
// Stores a zone through the same VirtualRedirectTransfer that ReadZone uses; the type of the
// transfer object decides whether fields are written or read.
dynamic_array<uint8_t> WriteZone(WindZone& zone)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter cacher(bytes);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    zone.VirtualRedirectTransfer(transfer);
    // Finishes the cached writing before the bytes are handed back.
    EXPECT_TRUE(transfer.GetCachedWriter().CompleteWriting());
    return bytes;
}

// Returns false when the fields wanted more bytes than there were. The bounds are asked for before
// End closes the reader.
bool ReadZone(WindZone& zone, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader cacher(bytes);
    StreamedBinaryRead<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, zone.GetMemoryLabel()).InitRead(cacher, 0, bytes.size());
    zone.VirtualRedirectTransfer(transfer);
    const bool inBounds = !transfer.GetCachedReader().IsOutOfBounds();
    transfer.GetCachedReader().End();
    return inBounds;
}

// A zone without a game object. It is not in m_Objects, so TearDown does not know it and the
// caller has to destroy it.
WindZone& LooseZone()
{
    return *static_cast<WindZone*>(Object::Produce(kWindZoneClassID, 0, kMemBaseObject, kCreateObjectDefault));
}
}  // namespace

TEST_F(WindZoneTest, StoredFormFollowsTheBehaviourFieldsInOrder)
{
    WindZone& source = LooseZone();
    source.SetMode(WindZone::Spherical);
    source.SetRadius(7.5f);
    source.SetWindMain(2.0f);
    source.SetWindTurbulence(0.25f);
    source.SetWindPulseMagnitude(0.75f);
    source.SetWindPulseFrequency(0.125f);
    const dynamic_array<uint8_t> bytes = WriteZone(source);
    // The six settings close the record: an int and five floats.
    ASSERT_GE(bytes.size(), 24u);
    // The settings are 4 + 5 * 4 = 24 bytes long. Counting from the end keeps the check free of
    // how many bytes the base class's fields take up before them.
    const uint8_t* tail = bytes.data() + bytes.size() - 24;
    int32_t mode;
    float floats[5];
    // Copied out rather than read through a cast pointer, since the tail need not be aligned for
    // an int or a float.
    std::memcpy(&mode, tail, 4);
    std::memcpy(floats, tail + 4, 20);
    EXPECT_EQ(1, mode);
    // Each value is a sum of powers of two and so exact in a float, which allows comparing without
    // a tolerance here and after reading back.
    const float expected[5] = {7.5f, 2.0f, 0.25f, 0.75f, 0.125f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(expected[i], floats[i]) << "float " << i;

    WindZone& copy = LooseZone();
    ASSERT_TRUE(ReadZone(copy, bytes));
    EXPECT_EQ(1, copy.GetMode());
    EXPECT_EQ(7.5f, copy.GetRadius());
    EXPECT_EQ(2.0f, copy.GetWindMain());
    EXPECT_EQ(0.25f, copy.GetWindTurbulence());
    EXPECT_EQ(0.75f, copy.GetWindPulseMagnitude());
    EXPECT_EQ(0.125f, copy.GetWindPulseFrequency());

    // Cut short: the reader reports it and reads nothing past the end.
    dynamic_array<uint8_t> cut(kMemTempAlloc);
    // Six bytes less leave 18 of the 24: the mode, three whole floats and two bytes of the fourth,
    // so the reading fails in the middle of a value.
    cut.assign(bytes.begin(), bytes.begin() + bytes.size() - 6);
    WindZone& shortRead = LooseZone();
    // Has to exist before ReadZone, whose message it is meant to catch.
    LogCapture log;
    EXPECT_FALSE(ReadZone(shortRead, cut));
    EXPECT_TRUE(log.Contains("reads past its data"));
    DestroySingleObject(&source);
    DestroySingleObject(&copy);
    DestroySingleObject(&shortRead);
}

TEST_F(WindZoneTest, HostileSettingsGiveNoWindOrPlainNumbersWithoutFailing)
{
    WindZone& zone = MakeZone("hostile");
    // The box runs from 0 to 2 on each axis and touches the zone at the origin, so the squared
    // distance is 0 and the radius alone decides the result.
    const AABB box(Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    // A NaN radius or a negative one fades a spherical zone to nothing.
    zone.SetMode(WindZone::Spherical);
    // NaN stays NaN, and both zeros give 0 / 0, so in each pass the fade is NaN and must count as
    // out of reach.
    for (float radius : {NAN, 0.0f, -0.0f})
    {
        zone.SetRadius(radius);
        Vector4f wind(5, 5, 5, 5);
        EXPECT_FALSE(zone.ComputeWindVector(box, wind)) << radius;
        EXPECT_EQ(Vector4f(5, 5, 5, 5), wind);
        EXPECT_EQ(Vector4f(0, 0, 0, 0), zone.ComputeWindForce(box, 0.0f)) << radius;
    }
    // NaN strengths are stored as given; the force carries them and nothing else breaks.
    zone.SetMode(WindZone::Directional);
    zone.SetWindMain(NAN);
    const Vector4f force = zone.ComputeWindForce(box, 0.0f);
    // The main strength scales the direction only; w comes from turbulence and the pulse, so it
    // stays a number.
    EXPECT_TRUE(std::isnan(force.z));
    EXPECT_FALSE(std::isnan(force.w));
}
