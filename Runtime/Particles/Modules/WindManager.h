// The registry of enabled wind zones that the particles' external forces
// read. The terrain and wind components own it once they exist; until then
// the list stays empty outside tests, which add zones through the hook below.
#pragma once

#include <cstdint>
#include <vector>

class Transform;
namespace Vezod
{
class GameObject;
}

// The settings of one wind zone that the particle wind cache reads.
struct WindZone
{
    Vezod::GameObject* gameObject = nullptr;  // gives the zone's position and forward axis
    int32_t m_Mode = 0;                        // 0 directional, 1 spherical
    float m_Radius = 20.0f;
    float m_WindMain = 1.0f;
    float m_WindTurbulence = 1.0f;
    float m_WindPulseMagnitude = 0.5f;
    float m_WindPulseFrequency = 0.01f;

    // Null when the zone has no game object or that has no transform.
    const Transform* GetTransform() const;
};

class WindManager
{
public:
    typedef std::vector<WindZone*> WindZoneList;

    static WindManager& GetInstance();
    const WindZoneList& GetList() const { return m_Zones; }

    // Test hook: zones join and leave the list in call order; the caller keeps
    // them alive while listed.
    void AddZoneForTests(WindZone& zone);
    void RemoveZoneForTests(WindZone& zone);

private:
    WindZoneList m_Zones;
};
