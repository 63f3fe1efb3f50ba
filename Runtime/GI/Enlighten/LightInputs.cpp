/*
 * Collects the scene's usable lights and light-probe groups and converts light values to the form
 * the solver takes. ExtractLights picks from the light manager's list; a record from
 * MakeEmptyInputLight can then be filled by ConvertToDynamicLight, which uses the direction and
 * colour functions here. The remaining functions answer single questions about a light, such as
 * its axes, its matrix or its fitness for baking. The lists receive plain pointers and take no
 * ownership.
 */
#include "Runtime/GI/Enlighten/LightInputs.h"

#include <cmath>
#include <cstring>

#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightProbeGroup.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
Transform* TransformOfLight(const Light& light)
{
    Vezod::GameObject* go = light.GetGameObjectPtr();
    return go ? QueryTransform(*go) : nullptr;
}

// A light without a game object or transform counts as unrotated.
Quaternionf RotationOf(const Light& light)
{
    Transform* t = TransformOfLight(light);
    return t ? t->GetRotation() : Quaternionf::identity();
}

bool IsEligible(const Light& light)
{
    if (light.IsPersistent() || !light.GetEnabled())
        return false;
    Vezod::GameObject* go = light.GetGameObjectPtr();
    return go && go->IsActive();
}
}  // namespace

// 0.5 gives about 0.214. The two upper branches meet at 1, where both give 1; beyond it a plain
// power takes over, so 2 gives about 4.59. Negative input takes the linear branch and stays
// negative.
float GIGammaToLinear(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    return std::pow(v, 2.2f);
}

int ExtractLights(dynamic_array<Light*>& lights, int filter)
{
    LightManager* manager = GetLightManagerPtr();
    if (!manager)
        return 0;
    int count = 0;
    const LightManager::LightList& all = manager->GetAllLights();
    for (const Light::LightListNode* node = all.front(); node != all.end(); node = node->GetNext())
    {
        Light* light = const_cast<Light*>(node->GetData());
        if (!IsEligible(*light))
            continue;
        const int mode = light->GetLightmappingForBake();
        // A light passes when the filter contains every bit of its mode: mode 4 passes filter 6
        // but not filter 2.
        if ((mode & filter) != mode)
            continue;
        lights.push_back(light);
        ++count;
    }
    return count;
}

int ExtractLights(dynamic_array<Light*>& lights)
{
    LightManager* manager = GetLightManagerPtr();
    if (!manager)
        return 0;
    int count = 0;
    const LightManager::LightList& all = manager->GetAllLights();
    for (const Light::LightListNode* node = all.front(); node != all.end(); node = node->GetNext())
    {
        Light* light = const_cast<Light*>(node->GetData());
        if (!IsEligible(*light))
            continue;
        lights.push_back(light);
        ++count;
    }
    return count;
}

// ConvertToDynamicLight does not write m_Enabled, so the 1 set here carries through.
Enlighten::InputLight MakeEmptyInputLight()
{
    Enlighten::InputLight record;
    memset(&record, 0, sizeof(record));
    record.m_Type = -1;
    record.m_Enabled = 1;
    return record;
}

// Intensity and bounce are multiplied in before the curve and are bent by it too: a channel of 1
// at intensity 2 and bounce 1 gives about 4.59, not 2. Alpha is scaled but not linearised.
void GetEnlightenLightColor(const Light& light, float out[4])
{
    const ColorRGBAf& c = light.GetColor();
    const float scale = light.GetIntensity() * light.GetBounceIntensity();
    const float rgba[4] = {c.r * scale, c.g * scale, c.b * scale, c.a * scale};
    for (int k = 0; k < 3; ++k)
        out[k] = GIGammaToLinear(rgba[k]);
    out[3] = rgba[3];
}

// Go by the return value, not the type: with zero bounce the type is already written while the
// rest of the record is untouched.
bool ConvertToDynamicLight(const Light& light, Enlighten::InputLight& record, const Enlighten::InputLightFalloffTable* falloffTable)
{
    switch (light.GetType())
    {
        case kLightSpot: record.m_Type = Enlighten::LIGHT_TYPE_SPOT_LIGHT; break;
        case kLightPoint: record.m_Type = Enlighten::LIGHT_TYPE_POINT_LIGHT; break;
        case kLightDirectional: record.m_Type = Enlighten::LIGHT_TYPE_DIRECTIONAL_LIGHT; break;
        default: record.m_Type = -1; return false;
    }
    if (light.GetBounceIntensity() == 0.0f)
        return false;
    const Vector3f& p = light.GetWorldPosition();
    const float position[4] = {p.x, p.y, p.z, 1.0f};
    memcpy(record.m_Position, position, sizeof(position));
    const Vector4f d = GetEnlightenLightDirection(light);
    const float direction[4] = {d.x, d.y, d.z, d.w};
    memcpy(record.m_Direction, direction, sizeof(direction));
    GetEnlightenLightColor(light, record.m_Colour);
    record.m_Reserved1 = 0.0f;
    record.m_Radius = light.GetRange();
    if (light.GetType() == kLightSpot)
    {
        const double a = light.GetSpotAngle();
        const double twoPi = 2.0 * 3.14159265358979323846;
        // Both values are full cone angles in radians. For 90 degrees the outer one is about
        // 1.571; the inner one shrinks the tangent of the half angle, 2 * atan(1 * 0.71875), about
        // 1.246.
        record.m_CosOuterAngle = float(a / 360.0 * twoPi);
        record.m_CosInnerAngle = float(2.0 * std::atan(std::tan(a / 2.0 / 360.0 * twoPi) * 0.71875));
    }
    else
    {
        record.m_CosOuterAngle = 0.0f;
        record.m_CosInnerAngle = 0.0f;
    }
    // The record keeps just the pointer, so the table must live as long as the record is in use.
    record.m_FalloffTable = falloffTable;
    return true;
}

int GetEnlightenLightUsage(const Light& light)
{
    const int mode = light.GetLightmappingForBake();
    // Tested first, so a mode that also had the realtime bit would still count as baked.
    if (mode & (Light::kLightmappingMixed | Light::kLightmappingBakedOnly))
        return 0;
    return (mode & Light::kLightmappingRealtimeOnly) ? 1 : -1;
}

const char* GetEnlightenLightUsageString(const Light& light)
{
    switch (GetEnlightenLightUsage(light))
    {
        case 0: return "baked";
        case 1: return "dynamic";
        default: return "invalid";
    }
}

Vector4f GetEnlightenLightPosition(const Light& light)
{
    const Vector3f& p = light.GetWorldPosition();
    return Vector4f(p.x, p.y, p.z, 1.0f);
}

// The light's local +z axis in world space, with w 0 where a position has 1. A point light has no
// direction and gives the zero vector.
Vector4f GetEnlightenLightDirection(const Light& light)
{
    if (light.GetType() == kLightPoint)
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector3f forward = RotateVectorByQuat(RotationOf(light), Vector3f(0.0f, 0.0f, 1.0f));
    return Vector4f(forward.x, forward.y, forward.z, 0.0f);
}

Vector4f GetEnlightenLightUp(const Light& light)
{
    if (light.GetType() == kLightPoint)
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector3f up = RotateVectorByQuat(RotationOf(light), Vector3f(0.0f, 1.0f, 0.0f));
    return Vector4f(up.x, up.y, up.z, 0.0f);
}

// A point light skips the rotation but still gets the column swap and its position. Swapping two
// columns turns a rotation into a mirrored matrix with determinant -1.
Matrix4x4f GetLightTransformationMatrix(const Light& light)
{
    Matrix4x4f m = Matrix4x4f::identity;
    if (light.GetType() != kLightPoint)
        QuaternionToMatrix(RotationOf(light), m);
    // Columns 1 and 2 (the up and forward axes) change places.
    float* e = m.GetPtr();
    // Elements are stored column by column, so 4 to 7 are column 1 and 8 to 11 are column 2.
    for (int r = 0; r < 4; ++r)
        std::swap(e[4 + r], e[8 + r]);
    const Vector3f& p = light.GetWorldPosition();
    e[12] = p.x;
    e[13] = p.y;
    e[14] = p.z;
    e[15] = 1.0f;
    return m;
}

// Up is passed first and forward second, the same exchange of axes as in
// GetLightTransformationMatrix. The result is false for a null pointer or when the look rotation
// reports failure.
bool GetRectangleLightRotation(const Light& light, Quaternionf* rotation)
{
    if (!rotation)
        return false;
    const Vector4f up = GetEnlightenLightUp(light);
    const Vector4f forward = GetEnlightenLightDirection(light);
    return LookRotationToQuaternion(Vector3f(up.x, up.y, up.z), Vector3f(forward.x, forward.y, forward.z), rotation);
}

float GetFar(const Light& light) { return light.GetRange(); }
float GetShadowBias(const Light& light) { return light.GetShadowSettings().m_Bias; }

// A realtime-only light contributes through its bounce alone here, so without bounce it is
// rejected whatever its intensity. A NaN intensity fails the last comparison and is rejected too.
bool IsValidLightForBaking(const Light& light)
{
    if (light.GetLightmappingForBake() == Light::kLightmappingRealtimeOnly && light.GetBounceIntensity() <= 0.0f)
        return false;
    return light.GetIntensity() > 0.0f;
}

bool GetShadows(const Light& light) { return light.GetShadowSettings().m_Type != 0; }

namespace gi
{
// Unlike ExtractLights, this replaces the list's contents instead of appending to them.
void ExtractLightProbeGroupsRuntime(dynamic_array<LightProbeGroup*>& groups)
{
    groups.clear();
    LightProbeGroupList& list = GetLightProbeGroups();
    for (LightProbeGroupNode* node = list.front(); node != list.end(); node = node->GetNext())
    {
        LightProbeGroup* group = node->GetData();
        Vezod::GameObject* go = group ? group->GetGameObjectPtr() : nullptr;
        if (go && go->IsActive())
            groups.push_back(group);
    }
}
}  // namespace gi
