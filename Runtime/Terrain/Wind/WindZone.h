// A behaviour that blows wind over the whole scene (directional) or outward
// from its position up to a radius (spherical), and the registry of the zones
// that are enabled in active game objects.
//
// Trees, tree renderers and the particles' external forces all read the same
// zones: the trees through the summed force, the particles by walking the list
// and reading each zone's transform and fields themselves.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Objects/Behaviour.h"

class Transform;

class WindZone : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(WindZone, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    // Any stored value other than Directional behaves as Spherical.
    enum WindZoneMode
    {
        Directional = 0,
        Spherical = 1
    };
    typedef ListNode<WindZone> WindZoneNode;

    WindZone(MemLabelId label, ObjectCreationMode mode);
    ~WindZone() override;

    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The wind direction at the box with the main strength in w, without the
    // pulse or the fade; false (output untouched) when a spherical zone does
    // not reach the box.
    bool ComputeWindVector(const AABB& bounds, Vector4f& wind) const;
    // The pulsing, fading force at the box at time t: xyz the wind, w the turbulence.
    Vector4f ComputeWindForce(const AABB& bounds, float time) const;

    // Setters store the value as given: the scripting API has no range check.
    int32_t GetMode() const { return m_Mode; }
    void SetMode(int32_t value) { m_Mode = value; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float value) { m_Radius = value; }
    float GetWindMain() const { return m_WindMain; }
    void SetWindMain(float value) { m_WindMain = value; }
    float GetWindTurbulence() const { return m_WindTurbulence; }
    void SetWindTurbulence(float value) { m_WindTurbulence = value; }
    float GetWindPulseMagnitude() const { return m_WindPulseMagnitude; }
    void SetWindPulseMagnitude(float value) { m_WindPulseMagnitude = value; }
    float GetWindPulseFrequency() const { return m_WindPulseFrequency; }
    void SetWindPulseFrequency(float value) { m_WindPulseFrequency = value; }

    const WindZoneNode& GetNode() const { return m_Node; }
    // The game object's transform, or null off a game object.
    const Transform* ZoneTransform() const;

private:
    // The unit forward axis of the zone's rotation; scale never enters.
    Vector3f ForwardDirection() const;
    Vector3f ForwardDirection(const Transform* transform) const;
    // The unit vector from the zone's position to the target point of the box;
    // false when the two coincide (no direction to blow in).
    bool SphericalDirection(const Vector3f& position, const AABB& bounds, Vector3f& direction) const;

    int32_t m_Mode;
    float m_Radius;
    float m_WindMain;
    float m_WindTurbulence;
    float m_WindPulseMagnitude;
    float m_WindPulseFrequency;
    WindZoneNode m_Node;
    // The transform last found on the game object (checked before each use).
    mutable const Transform* m_CachedTransform = nullptr;
    // The forward axis worked out for the last rotation seen.
    mutable bool m_HasCachedForward = false;
    mutable Quaternionf m_CachedRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    mutable Vector3f m_CachedForward = Vector3f(0.0f, 0.0f, 1.0f);
};

class WindManager
{
public:
    typedef List<WindZone::WindZoneNode> WindZoneList;

    WindManager() = default;
    // Leaves every zone still listed unlinked, so its later removal does nothing.
    ~WindManager() { m_Zones.clear(); }
    WindManager(const WindManager&) = delete;
    WindManager& operator=(const WindManager&) = delete;

    // Exists from the runtime's static initialisation to its cleanup.
    static WindManager& GetInstance();

    // Walk from front() until end(); each node's data is its zone, in the order
    // the zones were added.
    WindZoneList& GetList() { return m_Zones; }
    const WindZoneList& GetList() const { return m_Zones; }

    // The sum of every listed zone's force at the time since the scene loaded.
    Vector4f ComputeWindForce(const AABB& bounds) const;
    // The same sum at a given time.
    Vector4f ComputeWindForce(const AABB& bounds, float time) const;

private:
    WindZoneList m_Zones;
};
