#include "Runtime/Terrain/Wind/WindZone.h"

#include <cmath>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Startup/RuntimeStatic.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/Time/TimeManager.h"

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

// A zone not yet on a game object stands at the origin, facing +z.
static const Transform* ZoneTransform(const WindZone& zone)
{
    const Vezod::GameObject* object = zone.GetGameObjectPtr();
    return object != nullptr ? QueryTransform(*object) : nullptr;
}

Vector3f WindZone::ForwardDirection() const
{
    const Transform* transform = ZoneTransform(*this);
    const Vector3f d = transform != nullptr ? RotateVectorByQuat(transform->GetRotation(), Vector3f(0.0f, 0.0f, 1.0f)) : Vector3f(0.0f, 0.0f, 1.0f);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return Vector3f(d.x / length, d.y / length, d.z / length);
}

static Vector3f ZonePosition(const WindZone& zone)
{
    const Transform* transform = ZoneTransform(zone);
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

float WindZone::SphericalFade(const AABB& bounds) const
{
    const float d2 = CalculateSqrDistance(ZonePosition(*this), bounds);
    return 1.0f - d2 / (m_Radius * m_Radius);
}

bool WindZone::SphericalDirection(const AABB& bounds, Vector3f& direction) const
{
    const Vector3f& c = bounds.m_Center;
    const Vector3f& e = bounds.m_Extent;
    const Vector3f target(c.x, c.y + 0.25f * ((c.y + e.y) - (c.y - e.y)), c.z);
    const Vector3f v = target - ZonePosition(*this);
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
    const float fade = SphericalFade(bounds);
    if (!(fade > 0.0f))
        return false;
    Vector3f direction;
    if (!SphericalDirection(bounds, direction))
        return false;
    wind = Vector4f(direction, m_WindMain);
    return true;
}

Vector4f WindZone::ComputeWindForce(const AABB& bounds, float time) const
{
    const Vector3f& c = bounds.m_Center;
    const float phase = 0.1f * c.x + time * 3.1415927f * m_WindPulseFrequency + 0.1f * c.z;
    // 0.333, not a third: the peak is 1 + 0.999 × magnitude.
    const float pulse = (std::cos(phase) + std::cos(0.375f * phase) + std::cos(0.05f * phase)) * 0.333f * m_WindPulseMagnitude + 1.0f;
    if (m_Mode == Directional)
    {
        const Vector3f d = ForwardDirection();
        return Vector4f(d.x * m_WindMain * pulse, d.y * m_WindMain * pulse, d.z * m_WindMain * pulse, m_WindTurbulence * pulse);
    }
    const float fade = SphericalFade(bounds);
    Vector3f d;
    if (!(fade > 0.0f) || !SphericalDirection(bounds, d))
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    const float s = pulse * fade;
    return Vector4f(d.x * m_WindMain * s, d.y * m_WindMain * s, d.z * m_WindMain * s, m_WindTurbulence * s);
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
