/*
 * Holds the project's 2D physics settings, keeps them in range and passes them to Box2D by two
 * routes. Gravity is written straight into the live world, while the polygon radius and velocity
 * threshold go into file statics that free functions hand out. After a load, AwakeFromLoad repairs
 * the values before either route runs; the setters check one value at a time and then publish it.
 * The class hooks set up and tear down the physics manager and have the world recreated after it
 * is destroyed. Tuning values that Box2D cannot take are stored all the same, and a difference is
 * logged once per object.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Physics2DSettings, kObjectClassFlagsNone)

namespace
{
constexpr TransferMetaFlags kSettingsVectorFlag = static_cast<TransferMetaFlags>(0x200000);
constexpr TransferMetaFlags kMetaFlagMatrix = static_cast<TransferMetaFlags>(1);
// The floor for every tuning value: zero or negative input becomes 0.0001, so a clamped field is
// never zero.
constexpr float kTuningMin = 0.0001f;
constexpr float kTuningMax = 1000000.0f;

// The values the shapes and fixtures our layer makes take from the settings;
// they start at the defaults so that shapes made before the settings load
// match a freshly reset settings object.
float s_PolygonRadius = 0.01f;
float s_VelocityThreshold = 1.0f;

// These serve three purposes: Reset assigns them, ClampValues falls back to them for NaN, and
// ReportUnhonouredValues treats them as the values compiled into Box2D. Changing one of the nine
// compared there alters what gets logged, not how the solver behaves.
struct Defaults
{
    static constexpr float velocityThreshold = 1.0f;
    static constexpr float maxLinearCorrection = 0.2f;
    static constexpr float maxAngularCorrection = 8.0f;
    static constexpr float maxTranslationSpeed = 100.0f;
    static constexpr float maxRotationSpeed = 360.0f;
    static constexpr float minPenetrationForPenalty = 0.01f;
    static constexpr float baumgarteScale = 0.2f;
    static constexpr float baumgarteTOIScale = 0.75f;
    static constexpr float timeToSleep = 0.5f;
    static constexpr float linearSleepTolerance = 0.01f;
    static constexpr float angularSleepTolerance = 2.0f;
};

// Infinities end at the nearer bound. NaN would come out as low, because std::max returns its
// first argument when the comparison is false, so both callers test for NaN first.
float Clamped(float value, float low, float high)
{
    return std::min(high, std::max(low, value));
}

// A non-finite value keeps what was there: the clamps compare false for NaN.
void StoreTuning(float& field, float value, float high = kTuningMax)
{
    if (!std::isnan(value))
        field = Clamped(value, kTuningMin, high);
}

// Runs on the didDestroyWorld callback, so that 2D physics has a world again afterwards.
void DidDestroyWorld()
{
    RecreatePhysicsWorld2D();
}
}  // namespace

void RegisterClass_Physics2DSettings()
{
    RegisterInitializeClassCallback(kPhysics2DSettingsClassID, &Physics2DSettings::RegisterClass, &Physics2DSettings::InitializeClass, nullptr,
                                    &Physics2DSettings::CleanupClass);
}

// Null when no manager is registered in this slot or when it is of another class; the check makes
// the static cast below valid.
Physics2DSettings* GetPhysics2DSettingsPtr()
{
    Object* manager = GetManagerFromContext(ManagerContext::kPhysics2DSettings);
    if (manager == nullptr || !manager->IsDerivedFrom(kPhysics2DSettingsClassID))
        return nullptr;
    return static_cast<Physics2DSettings*>(manager);
}

// Dereferences without a check, so call it only where the settings object is known to exist;
// otherwise use the pointer form.
Physics2DSettings& GetPhysics2DSettings()
{
    return *GetPhysics2DSettingsPtr();
}

float GetPhysics2DPolygonRadius()
{
    return s_PolygonRadius;
}

float GetPhysics2DVelocityThreshold()
{
    return s_VelocityThreshold;
}

void Physics2DSettings::InitializeClass()
{
    GlobalCallbacks::Get().didDestroyWorld.Register(&DidDestroyWorld);
    InitializePhysicsManager2D();
}

void Physics2DSettings::CleanupClass()
{
    // Unregistered before the manager is torn down, so that a world destroyed from here on does
    // not trigger a recreation.
    GlobalCallbacks::Get().didDestroyWorld.Unregister(&DidDestroyWorld);
    CleanupPhysicsManager2D();
}

Physics2DSettings::Physics2DSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // Most members have no initialiser in the class, so this call gives them their first values.
    // It also publishes the two statics, which means that constructing a settings object already
    // resets what new shapes receive.
    Reset();
}

Physics2DSettings::~Physics2DSettings() = default;

void Physics2DSettings::Reset()
{
    Super::Reset();
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = Defaults::velocityThreshold;
    m_MaxLinearCorrection = Defaults::maxLinearCorrection;
    m_MaxAngularCorrection = Defaults::maxAngularCorrection;
    m_MaxTranslationSpeed = Defaults::maxTranslationSpeed;
    m_MaxRotationSpeed = Defaults::maxRotationSpeed;
    m_MinPenetrationForPenalty = Defaults::minPenetrationForPenalty;
    m_BaumgarteScale = Defaults::baumgarteScale;
    m_BaumgarteTimeOfImpactScale = Defaults::baumgarteTOIScale;
    m_TimeToSleep = Defaults::timeToSleep;
    m_LinearSleepTolerance = Defaults::linearSleepTolerance;
    m_AngularSleepTolerance = Defaults::angularSleepTolerance;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    // One mask per layer with every bit set: all layers collide with all others and with
    // themselves.
    m_LayerCollisionMatrix.assign(kLayerCount, 0xFFFFFFFFu);
    UpdateBox2DProperties();
}

// One list serves every transfer direction. The order of the calls is the stored order, so moving,
// adding or removing a field changes the format and needs a version step like the one below.
template<class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Gravity, "m_Gravity", kSettingsVectorFlag);
    transfer.TransferWithTypeString(m_DefaultMaterial, "m_DefaultMaterial", "PPtr<PhysicsMaterial2D>");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    // Version 1 stored the same two switches under their raycast names. Only the names differ, so
    // the values land in the same members without conversion.
    if (transfer.IsOldVersion(1))
    {
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
        transfer.Transfer(m_QueriesStartInColliders, "m_RaycastsStartInColliders");
    }
    else
    {
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
        transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
    }
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    // The three bools would otherwise leave the 32-bit masks that follow unaligned in the stream.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kMetaFlagMatrix);
    // The matrix is always read as 32 masks: a shorter stored one is padded
    // with layers that collide with everything, a longer one cut.
    if (transfer.IsReading())
        m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Physics2DSettings)

void Physics2DSettings::ClampValues()
{
    // At least one iteration of each kind is kept; there is no upper limit.
    m_VelocityIterations = std::max(1, m_VelocityIterations);
    m_PositionIterations = std::max(1, m_PositionIterations);
    // Stored NaN takes the field's default; the clamps alone would keep it.
    auto repair = [](float& field, float fallback, float high) {
        field = std::isnan(field) ? fallback : Clamped(field, kTuningMin, high);
    };
    repair(m_VelocityThreshold, Defaults::velocityThreshold, kTuningMax);
    repair(m_MaxLinearCorrection, Defaults::maxLinearCorrection, kTuningMax);
    repair(m_MaxAngularCorrection, Defaults::maxAngularCorrection, kTuningMax);
    repair(m_MaxTranslationSpeed, Defaults::maxTranslationSpeed, kTuningMax);
    repair(m_MaxRotationSpeed, Defaults::maxRotationSpeed, kTuningMax);
    // This field becomes the polygon radius of new shapes and has its own ceiling of 1, the same
    // as in its setter: a stored 5 becomes 1.
    repair(m_MinPenetrationForPenalty, Defaults::minPenetrationForPenalty, 1.0f);
    repair(m_BaumgarteScale, Defaults::baumgarteScale, kTuningMax);
    repair(m_BaumgarteTimeOfImpactScale, Defaults::baumgarteTOIScale, kTuningMax);
    repair(m_TimeToSleep, Defaults::timeToSleep, kTuningMax);
    repair(m_LinearSleepTolerance, Defaults::linearSleepTolerance, kTuningMax);
    repair(m_AngularSleepTolerance, Defaults::angularSleepTolerance, kTuningMax);
    // One bad component discards the whole vector: (infinity, -5) becomes (0, -9.81), not (0, -5).
    if (!IsFinite2D(m_Gravity.x) || !IsFinite2D(m_Gravity.y))
        m_Gravity = Vector2f(0.0f, -9.81f);
    // The layer functions index rows 0 to 31 without looking at the vector's size, so it must hold
    // exactly 32 entries.
    m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
}

void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    ClampValues();
}

void Physics2DSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The repair comes first because the calls after it pass the members on as they stand.
    // Reporting comes last, so it compares repaired values: a stored NaN has become the default by
    // then and is not named.
    ClampValues();
    UpdateBox2DGravity();
    UpdateBox2DProperties();
    ReportUnhonouredValues();
}

void Physics2DSettings::SetGravity(const Vector2f& gravity)
{
    // A vector with any non-finite component is dropped whole and the old gravity stays, unlike a
    // load, which falls back to the default.
    if (!IsFinite2D(gravity.x) || !IsFinite2D(gravity.y))
        return;
    m_Gravity = gravity;
    UpdateBox2DGravity();
}

void Physics2DSettings::UpdateBox2DGravity()
{
    // There may be no state or no world yet. The member keeps the value, and a later call can
    // still apply it.
    b2World* world = g_Physics2DState != nullptr ? g_Physics2DState->world : nullptr;
    if (world == nullptr)
        return;
    world->SetGravity(b2Vec2(m_Gravity.x, m_Gravity.y));
    // Without gravity there is no new pull that sleeping bodies would have to answer, so they are
    // left asleep.
    if (m_Gravity.x == 0.0f && m_Gravity.y == 0.0f)
        return;
    // Box2D does not wake bodies when the world's gravity changes, and a sleeping body is not
    // simulated: it would hang where it is under the new gravity. Only dynamic bodies with a
    // non-zero gravity scale feel gravity, so the others are left alone.
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f && !body->IsAwake())
            body->SetAwake(true);
    }
}

void Physics2DSettings::SetVelocityIterations(int iterations)
{
    m_VelocityIterations = std::max(1, iterations);
}

void Physics2DSettings::SetPositionIterations(int iterations)
{
    m_PositionIterations = std::max(1, iterations);
}

#define VEZOD_PHYSICS2D_TUNING_SETTER(Name, field, high) \
    void Physics2DSettings::Set##Name(float value)        \
    {                                                      \
        StoreTuning(field, value, high);                   \
        UpdateBox2DProperties();                           \
    }
VEZOD_PHYSICS2D_TUNING_SETTER(VelocityThreshold, m_VelocityThreshold, kTuningMax)
VEZOD_PHYSICS2D_TUNING_SETTER(MaxLinearCorrection, m_MaxLinearCorrection, kTuningMax)
VEZOD_PHYSICS2D_TUNING_SETTER(MaxAngularCorrection, m_MaxAngularCorrection, kTuningMax)
VEZOD_PHYSICS2D_TUNING_SETTER(MaxTranslationSpeed, m_MaxTranslationSpeed, kTuningMax)
VEZOD_PHYSICS2D_TUNING_SETTER(MaxRotationSpeed, m_MaxRotationSpeed, kTuningMax)
VEZOD_PHYSICS2D_TUNING_SETTER(MinPenetrationForPenalty, m_MinPenetrationForPenalty, 1.0f)
VEZOD_PHYSICS2D_TUNING_SETTER(BaumgarteScale, m_BaumgarteScale, kTuningMax)
VEZOD_PHYSICS2D_TUNING_SETTER(BaumgarteTOIScale, m_BaumgarteTimeOfImpactScale, kTuningMax)
VEZOD_PHYSICS2D_TUNING_SETTER(TimeToSleep, m_TimeToSleep, kTuningMax)
VEZOD_PHYSICS2D_TUNING_SETTER(LinearSleepTolerance, m_LinearSleepTolerance, kTuningMax)
VEZOD_PHYSICS2D_TUNING_SETTER(AngularSleepTolerance, m_AngularSleepTolerance, kTuningMax)
#undef VEZOD_PHYSICS2D_TUNING_SETTER

// Box2D as installed takes two of these values per shape and per fixture, and
// those our layer honours; the other nine are constants compiled into it.
void Physics2DSettings::UpdateBox2DProperties()
{
    // Only the statics change here; shapes and fixtures that already exist are not touched.
    s_PolygonRadius = m_MinPenetrationForPenalty;
    s_VelocityThreshold = m_VelocityThreshold;
}

// Names the fields whose value differs from what the solver uses, so that a project relying on
// them can tell why they have no effect.
void Physics2DSettings::ReportUnhonouredValues()
{
    if (m_ReportedUnhonoured)
        return;
    struct Entry
    {
        const char* name;
        float value;
        float compiled;
    };
    const Entry entries[] = {
        {"m_MaxLinearCorrection", m_MaxLinearCorrection, Defaults::maxLinearCorrection},
        {"m_MaxAngularCorrection", m_MaxAngularCorrection, Defaults::maxAngularCorrection},
        {"m_MaxTranslationSpeed", m_MaxTranslationSpeed, Defaults::maxTranslationSpeed},
        {"m_MaxRotationSpeed", m_MaxRotationSpeed, Defaults::maxRotationSpeed},
        {"m_BaumgarteScale", m_BaumgarteScale, Defaults::baumgarteScale},
        {"m_BaumgarteTimeOfImpactScale", m_BaumgarteTimeOfImpactScale, Defaults::baumgarteTOIScale},
        {"m_TimeToSleep", m_TimeToSleep, Defaults::timeToSleep},
        {"m_LinearSleepTolerance", m_LinearSleepTolerance, Defaults::linearSleepTolerance},
        {"m_AngularSleepTolerance", m_AngularSleepTolerance, Defaults::angularSleepTolerance},
    };
    std::string names;
    for (const Entry& entry : entries)
    {
        // Exact comparison is intended: an untouched field holds the very same constant. The
        // separator goes before each name but the first, as in "m_TimeToSleep, m_BaumgarteScale"
        // for two entries.
        if (entry.value != entry.compiled)
            names += names.empty() ? entry.name : std::string(", ") + entry.name;
    }
    if (names.empty())
        return;
    // Set only once something was found, so an object that first loads with defaults can still
    // report after a later load.
    m_ReportedUnhonoured = true;
    LogString(("Physics2DSettings: the 2D solver keeps its built-in values for " + names).c_str());
}

void Physics2DSettings::IgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    // The check guards both the row index and the shift, since shifting a 32-bit value by 32 or
    // more is undefined.
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "Failed IgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1);
        ErrorString(text);
        return;
    }
    if (ignore)
    {
        // Both rows are changed to keep the matrix symmetric. Ignoring layers 3 and 5 in a full
        // matrix turns row 3 into 0xFFFFFFDF and row 5 into 0xFFFFFFF7. With equal layers the same
        // bit is simply cleared twice.
        m_LayerCollisionMatrix[layerA] &= ~(1u << layerB);
        m_LayerCollisionMatrix[layerB] &= ~(1u << layerA);
    }
    else
    {
        m_LayerCollisionMatrix[layerA] |= 1u << layerB;
        m_LayerCollisionMatrix[layerB] |= 1u << layerA;
    }
}

bool Physics2DSettings::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1);
        ErrorString(text);
        // A bad layer number gives the same answer as a pair that collides; only the logged error
        // tells them apart.
        return false;
    }
    // A set bit means the pair collides, so the result is the inverse of the bit. Reading one row
    // is enough for pairs set through IgnoreLayerCollision, which writes both.
    return (m_LayerCollisionMatrix[layerA] & (1u << layerB)) == 0;
}
