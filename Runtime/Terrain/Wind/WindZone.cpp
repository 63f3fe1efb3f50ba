#include "Runtime/Terrain/Wind/WindZone.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Startup/RuntimeStatic.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(WindZone, kObjectClassFlagsNone)

void RegisterClass_WindZone()
{
    RegisterInitializeClassCallback(kWindZoneClassID, &WindZone::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_WindZoneRegistration(kWindZoneClassID, RegisterClass_WindZone);

static RuntimeStatic<WindManager> s_WindManager(kMemPhysics, "WindManager");

WindManager& WindManager::GetInstance()
{
    return *s_WindManager.Get();
}

WindZone::WindZone(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_Mode(Directional),
      m_Radius(20.0f),
      m_WindMain(1.0f),
      m_WindTurbulence(1.0f),
      m_WindPulseMagnitude(0.5f),
      m_WindPulseFrequency(0.01f),
      m_Node(this)
{
}

WindZone::~WindZone()
{
    m_Node.RemoveFromList();
}

void WindZone::Reset()
{
    Super::Reset();
    m_Mode = Directional;
    m_Radius = 20.0f;
    m_WindMain = 1.0f;
    m_WindTurbulence = 1.0f;
    m_WindPulseMagnitude = 0.5f;
    m_WindPulseFrequency = 0.01f;
}

template<class TransferFunction>
void WindZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(WindZone)

void WindZone::AddToManager()
{
    // Enabling again moves the zone to the end of the list.
    m_Node.RemoveFromList();
    WindManager::GetInstance().GetList().push_back(m_Node);
}

void WindZone::RemoveFromManager()
{
    m_Node.RemoveFromList();
}

static bool SameBits(const Quaternionf& a, const Quaternionf& b)
{
    uint32_t x[4], y[4];
    std::memcpy(x, &a, sizeof(x));
    std::memcpy(y, &b, sizeof(y));
    return x[0] == y[0] && x[1] == y[1] && x[2] == y[2] && x[3] == y[3];
}

// A zone not yet on a game object stands at the origin, facing +z.
const Transform* WindZone::ZoneTransform() const
{
    const Vezod::GameObject* object = GetGameObjectPtr();
    if (object == nullptr)
        return nullptr;
    // The transform found last time, while it is still the object's first
    // component (where a game object keeps it): finding it costs a walk over
    // the components with a class check each, for every zone and every box.
    if (m_CachedTransform != nullptr && object->GetComponentCount() > 0)
    {
        const Vezod::Component* first = object->GetComponentPtrAtIndex(0);
        if (first == m_CachedTransform && (first->GetClassID() == kTransformClassID || first->GetClassID() == kRectTransformClassID))
            return m_CachedTransform;
    }
    m_CachedTransform = QueryTransform(*object);
    return m_CachedTransform;
}

Vector3f WindZone::ForwardDirection() const
{
    return ForwardDirection(ZoneTransform());
}

Vector3f WindZone::ForwardDirection(const Transform* transform) const
{
    const Quaternionf q = transform != nullptr ? transform->GetRotation() : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    // Trees and particles ask every zone once per box: the turned, normalised
    // axis is kept for the rotation it came from (compared by value, so a
    // rotated zone is never read stale).
    if (!m_HasCachedForward || !SameBits(q, m_CachedRotation))
    {
        const Vector3f d = RotateVectorByQuat(q, Vector3f(0.0f, 0.0f, 1.0f));
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        m_CachedForward = Vector3f(d.x / length, d.y / length, d.z / length);
        m_CachedRotation = q;
        m_HasCachedForward = true;
    }
    return m_CachedForward;
}

static Vector3f ZonePosition(const WindZone& zone)
{
    const Transform* transform = zone.ZoneTransform();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// The squared distance from the position to the box, axis by axis (the gap
// outside the box along each). Inline: it runs for every zone and every box.
static inline float SquaredDistance(const Vector3f& position, const AABB& bounds)
{
    float d2 = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float low = bounds.m_Center[i] - bounds.m_Extent[i];
        const float high = bounds.m_Center[i] + bounds.m_Extent[i];
        const float gap = std::max(std::max(low - position[i], position[i] - high), 0.0f);
        d2 += gap * gap;
    }
    return d2;
}


bool WindZone::SphericalDirection(const Vector3f& position, const AABB& bounds, Vector3f& direction) const
{
    const Vector3f& c = bounds.m_Center;
    const Vector3f& e = bounds.m_Extent;
    const Vector3f target(c.x, c.y + 0.25f * ((c.y + e.y) - (c.y - e.y)), c.z);
    const Vector3f v = target - position;
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zone sitting on the target point has no outward direction there; it
    // adds nothing rather than a NaN that would poison the whole sum.
    if (!(length > 0.0f))
        return false;
    direction = Vector3f(v.x / length, v.y / length, v.z / length);
    return true;
}

bool WindZone::ComputeWindVector(const AABB& bounds, Vector4f& wind) const
{
    if (m_Mode == Directional)
    {
        wind = Vector4f(ForwardDirection(), m_WindMain);
        return true;
    }
    const Vector3f position = ZonePosition(*this);
    // 1 − d²/r²: not greater than 0 (or NaN) outside the zone's reach.
    const float fade = 1.0f - SquaredDistance(position, bounds) / (m_Radius * m_Radius);
    if (!(fade > 0.0f))
        return false;
    Vector3f direction;
    if (!SphericalDirection(position, bounds, direction))
        return false;
    wind = Vector4f(direction, m_WindMain);
    return true;
}

// Inline: it runs for every zone and every box.
static inline float Pulse(const AABB& bounds, float time, float frequency, float magnitude)
{
    const Vector3f& c = bounds.m_Center;
    const float phase = 0.1f * c.x + time * 3.1415927f * frequency + 0.1f * c.z;
    // 0.333, not a third: the peak is 1 + 0.999 × magnitude.
    return (std::cos(phase) + std::cos(0.375f * phase) + std::cos(0.05f * phase)) * 0.333f * magnitude + 1.0f;
}

Vector4f WindZone::ComputeWindForce(const AABB& bounds, float time) const
{
    const Transform* transform = ZoneTransform();
    if (m_Mode == Directional)
    {
        const float pulse = Pulse(bounds, time, m_WindPulseFrequency, m_WindPulseMagnitude);
        const Vector3f d = ForwardDirection(transform);
        return Vector4f(d.x * m_WindMain * pulse, d.y * m_WindMain * pulse, d.z * m_WindMain * pulse, m_WindTurbulence * pulse);
    }
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const float fade = 1.0f - SquaredDistance(position, bounds) / (m_Radius * m_Radius);
    // Out of reach, the three cosines of the pulse are not worth working out.
    if (!(fade > 0.0f))
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector3f& c = bounds.m_Center;
    const Vector3f& e = bounds.m_Extent;
    const Vector3f v(c.x - position.x, (c.y + 0.25f * ((c.y + e.y) - (c.y - e.y))) - position.y, c.z - position.z);
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zone sitting on the target point blows nowhere (see SphericalDirection).
    if (!(length > 0.0f))
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    const float s = Pulse(bounds, time, m_WindPulseFrequency, m_WindPulseMagnitude) * fade;
    const float k = m_WindMain * s / length;
    return Vector4f(v.x * k, v.y * k, v.z * k, m_WindTurbulence * s);
}

Vector4f WindManager::ComputeWindForce(const AABB& bounds, float time) const
{
    Vector4f force(0.0f, 0.0f, 0.0f, 0.0f);
    for (const WindZone::WindZoneNode* node = m_Zones.front(); node != m_Zones.end(); node = node->GetNext())
        force += node->GetData()->ComputeWindForce(bounds, time);
    return force;
}

Vector4f WindManager::ComputeWindForce(const AABB& bounds) const
{
    const TimeManager* time = GetTimeManagerPtr();
    return ComputeWindForce(bounds, time != nullptr ? static_cast<float>(time->GetTimeSinceLevelLoad()) : 0.0f);
}
