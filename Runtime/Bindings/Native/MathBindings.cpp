// VezodEngine.Gizmos, LayerMask, LightProbeGroup and the math unit (Vector3,
// Quaternion, Matrix4x4, Bounds, Mathf). Scripts compare results bit for bit
// with stored data and with their own arithmetic, so the computed calls keep
// their exact single-precision order of operations.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Bindings/Generated/ExportGizmoBindings.h"
#include "Runtime/Bindings/Generated/ExportLayerMaskBindings.h"
#include "Runtime/Bindings/Generated/ExportLightProbeBindings.h"
#include "Runtime/Bindings/Generated/ExportMathBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/FloatToHalf.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Math/MathUtility.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/PerlinNoise.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Lighting/LightProbeGroup.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/TagManager.h"

namespace
{
// Below this an axis has no direction and an angle is no turn.
constexpr float kMathTinyValue = 0.000001f;

// a + (b - a) * t per component along the shorter arc, then normalised.
Quaternionf LerpQuaternion(const Quaternionf& a, Quaternionf b, float t)
{
    // A quaternion and its negation stand for the same rotation, so a negative dot product means b
    // is the far one of the two. Negating it keeps the blend on the shorter arc; a dot of exactly
    // zero leaves b as it is.
    if (Dot(a, b) < 0.0f)
        b = Quaternionf(-b.x, -b.y, -b.z, -b.w);
    // Written as a plus a scaled difference, so t = 0 gives exactly a before normalising. The form
    // a * (1 - t) + b * t rounds differently and would change the bits scripts see.
    Quaternionf r(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
    return Normalize(r);
}

// Takes the turn already halved and in radians, so each caller does its own halving. The axis may
// have any length above the threshold.
Quaternionf AxisAngleHalf(const Vector3f& axis, float half)
{
    float length = Magnitude(axis);
    // A NaN length fails this test as well and ends in the identity.
    if (length > kMathTinyValue)
    {
        // Dividing the sine by the length once stands in for normalising the axis first, which
        // would round each component one more time.
        float s = std::sin(half) / length;
        return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
    }
    return Quaternionf::identity();
}

// A quaternion too short to have a direction becomes the identity.
Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    float length = Magnitude(q);
    if (length < Vector3f::epsilon)
        return Quaternionf::identity();
    return q / length;
}

// Smallest power of two not below v, in wrapping unsigned arithmetic. Zero wraps to all ones and
// back to 0, and so does anything above 0x80000000, whose next power does not fit in 32 bits.
uint32_t NextPowerOfTwoBits(uint32_t v)
{
    // Subtracting one first lets an exact power map to itself. 5 becomes 4 (100), smears to 7
    // (111) and gives 8; 8 becomes 7, which is already filled, and gives 8 again.
    uint32_t n = v - 1;
    n |= n >> 16;
    n |= n >> 8;
    n |= n >> 4;
    n |= n >> 2;
    n |= n >> 1;
    return n + 1;
}

// FloatBits and BitsFloat copy the bytes with memcpy, because reading a float through an integer
// pointer would break the aliasing rules.
uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}
}  // namespace

// --- Gizmos: the player draws none; the state reads as its defaults.

void Gizmos_CUSTOM_INTERNAL_CALL_DrawLine(Vector3f&, Vector3f&) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireSphere(Vector3f&, float) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawSphere(Vector3f&, float) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireCube(Vector3f&, Vector3f&) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawCube(Vector3f&, Vector3f&) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawMesh(ReadOnlyScriptingObjectOfType<Mesh>, int, Vector3f&, Quaternionf&, Vector3f&) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireMesh(ReadOnlyScriptingObjectOfType<Mesh>, int, Vector3f&, Quaternionf&, Vector3f&) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawIcon(Vector3f&, ICallString, ScriptingBool) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawGUITexture(Rectf&, ReadOnlyScriptingObjectOfType<Texture>, int, int, int, int, ReadOnlyScriptingObjectOfType<Vezod::Material>) {}
void Gizmos_CUSTOM_INTERNAL_get_color(ColorRGBAf& value) { value = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f); }
// Setters drop their argument, so a script that sets a colour and reads it back still gets opaque
// white, and likewise the identity for the matrix.
void Gizmos_CUSTOM_INTERNAL_set_color(ColorRGBAf&) {}
void Gizmos_CUSTOM_INTERNAL_get_matrix(Matrix4x4f& value) { value = Matrix4x4f::identity; }
void Gizmos_CUSTOM_INTERNAL_set_matrix(Matrix4x4f&) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawFrustum(Vector3f&, float, float, float, float) {}

// --- LayerMask

MonoString* LayerMask_CUSTOM_LayerToName(int layer)
{
    // A layer outside 0-31 (negative ones too, as unsigned) is logged by the tag
    // manager and reads as the empty name.
    return scripting_string_new(GetTagManager()->LayerToString(static_cast<uint32_t>(layer)));
}

int LayerMask_CUSTOM_NameToLayer(ICallString layerName)
{
    return GetTagManager()->StringToLayer(layerName.AsUTF8());
}

// --- LightProbeGroup: the group's own positions, copied both ways. A null or
// destroyed group raises the null-object exception; a null array sets none.

namespace
{
// Shared check for the getter and the setter. Raising the exception does not leave the native
// code: control comes back with a null pointer, and the caller must return at once.
LightProbeGroup* ProbeGroupReceiver(const ReadOnlyScriptingObjectOfType<Object>& self)
{
    Object* object = self.GetPtr();
    // The class test is what makes the static_cast below valid. An object of another class is
    // treated like a null one.
    if (object == nullptr || !object->IsDerivedFrom(kLightProbeGroupClassID))
    {
        Bindings::SetPendingNullExceptionObject();
        return nullptr;
    }
    return static_cast<LightProbeGroup*>(object);
}
}  // namespace

MonoArray* LightProbeGroup_Get_Custom_PropProbePositions(ReadOnlyScriptingObjectOfType<Object> self)
{
    LightProbeGroup* group = ProbeGroupReceiver(self);
    if (group == nullptr)
        return nullptr;
    // A reference to the group's own storage; the memcpy below gives the script an independent
    // array, so edits to it reach the group only through the setter.
    const dynamic_array<Vector3f>& positions = group->GetPositions();
    MonoClass* vector3 = GetScriptingManager().GetCommonClasses().vector3;
    MonoArray* array = scripting_array_new(vector3, static_cast<int>(sizeof(Vector3f)), positions.size());
    // An empty group still returns an array of length zero, but it has no element 0 whose address
    // could be taken. A failed allocation is returned as null.
    if (array != nullptr && !positions.empty())
        std::memcpy(scripting_array_element_ptr(array, 0, static_cast<int>(sizeof(Vector3f))), positions.data(), positions.size() * sizeof(Vector3f));
    return array;
}

void LightProbeGroup_Set_Custom_PropProbePositions(ReadOnlyScriptingObjectOfType<Object> self, MonoArray* value)
{
    LightProbeGroup* group = ProbeGroupReceiver(self);
    if (group == nullptr)
        return;
    const size_t count = Bindings::ScriptingArrayLength(value);
    // The element address is taken only when there is an element, so empty input reaches
    // SetPositions as a null pointer with count 0.
    const Vector3f* data = count != 0 ? reinterpret_cast<const Vector3f*>(scripting_array_element_ptr(value, 0, static_cast<int>(sizeof(Vector3f)))) : nullptr;
    group->SetPositions(data, count);
}

// --- Vector3

void Vector3_CUSTOM_INTERNAL_CALL_Slerp(Vector3f& a, Vector3f& b, float t, Vector3f& value) { value = Slerp(a, b, Clamp01(t)); }
void Vector3_CUSTOM_INTERNAL_CALL_SlerpUnclamped(Vector3f& a, Vector3f& b, float t, Vector3f& value) { value = Slerp(a, b, t); }
// Both OrthoNormalize calls work in place: the arguments are input and output at once.
void Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize2(Vector3f& a, Vector3f& b) { OrthoNormalize(&a, &b); }
void Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize3(Vector3f& a, Vector3f& b, Vector3f& c) { OrthoNormalize(&a, &b, &c); }

void Vector3_CUSTOM_INTERNAL_CALL_RotateTowards(Vector3f& current, Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta, Vector3f& value)
{
    value = RotateTowards(current, target, maxRadiansDelta, maxMagnitudeDelta);
}

// --- Quaternion

void Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis(float angle, Vector3f& axis, Quaternionf& value)
{
    // Degrees to half radians, in this order: scripts rely on the exact bits.
    float half = angle / 360.0f * 2.0f * 3.1415927f * 0.5f;
    // For 90 degrees half is 0.25 * 2 * 3.1415927 * 0.5, about 0.7854. With axis (0, 2, 0) the
    // scale is 0.7071 / 2, giving y = 0.7071 and w = 0.7071.
    value = AxisAngleHalf(axis, half);
}

void Quaternion_CUSTOM_INTERNAL_CALL_AxisAngle(Vector3f& axis, float angle, Quaternionf& value)
{
    // Unlike AngleAxis, the angle is already in radians here, so only the halving remains.
    value = AxisAngleHalf(axis, angle * 0.5f);
}

void Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation(Vector3f& fromDirection, Vector3f& toDirection, Quaternionf& value)
{
    value = FromToQuaternionSafe(fromDirection, toDirection);
}

void Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(Vector3f& forward, Vector3f& upwards, Quaternionf& value)
{
    Quaternionf result = Quaternionf::identity();
    if (LookRotationToQuaternion(forward, upwards, &result))
    {
        value = result;
        return;
    }
    // The look rotation can fail because forward is too short or because up gives no second
    // direction. The length of forward tells the two apart.
    float length = Magnitude(forward);
    if (length > Vector3f::epsilon)
    {
        // Up parallel to forward: any rotation that turns z onto forward.
        Matrix3x3f m;
        m.SetFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), forward / length);
        MatrixToQuaternion(m, result);
        value = result;
        return;
    }
    // A zero forward is only logged, not raised as an exception, and the script carries on with
    // the identity.
    LogString("Look rotation viewing vector is zero");
    value = Quaternionf::identity();
}

void Quaternion_CUSTOM_INTERNAL_CALL_Slerp(Quaternionf& a, Quaternionf& b, float t, Quaternionf& value) { value = Slerp(a, b, Clamp01(t)); }
void Quaternion_CUSTOM_INTERNAL_CALL_SlerpUnclamped(Quaternionf& a, Quaternionf& b, float t, Quaternionf& value) { value = Slerp(a, b, t); }
void Quaternion_CUSTOM_INTERNAL_CALL_Lerp(Quaternionf& a, Quaternionf& b, float t, Quaternionf& value) { value = LerpQuaternion(a, b, Clamp01(t)); }
void Quaternion_CUSTOM_INTERNAL_CALL_LerpUnclamped(Quaternionf& a, Quaternionf& b, float t, Quaternionf& value) { value = LerpQuaternion(a, b, t); }

// The conjugate: scripts pass unit quaternions, and the length is kept as it is.
void Quaternion_CUSTOM_INTERNAL_CALL_Inverse(Quaternionf& rotation, Quaternionf& value)
{
    value = Quaternionf(-rotation.x, -rotation.y, -rotation.z, rotation.w);
}

void Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad(Quaternionf& rotation, Vector3f& value)
{
    // Scripts may pass a quaternion of any length, a zeroed one included, which reads as the
    // angles of the identity.
    value = QuaternionToEuler(NormalizeOrIdentity(rotation));
}

void Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad(Vector3f& euler, Quaternionf& value)
{
    value = EulerToQuaternion(euler);
}

void Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToAxisAngleRad(Quaternionf& q, Vector3f& axis, float* angle)
{
    // The arc cosine needs w within -1 to 1, hence the normalising first.
    Quaternionf n = NormalizeOrIdentity(q);
    *angle = 2.0f * std::acos(n.w);
    // Without a turn the vector part and the square root are both zero, so the division would be 0
    // / 0; the x axis stands in. For y = w = 0.7071 the angle is 1.5708 and the axis y = 0.7071 /
    // 0.7071 = 1.
    if (std::fabs(*angle) <= kMathTinyValue)
        axis = Vector3f(1.0f, 0.0f, 0.0f);
    else
        axis = Vector3f(n.x, n.y, n.z) / std::sqrt(1.0f - n.w * n.w);
}

// --- Matrix4x4

void Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse(Matrix4x4f& m, Matrix4x4f& value)
{
    // Whatever the inversion leaves is the answer, a singular matrix included.
    Matrix4x4f copy = m;
    // The success flag is dropped on purpose here; Invert is the call that reports it. The output
    // starts as a copy of m, so it holds defined values even if the inversion writes nothing.
    InvertMatrix4x4_Full(m.GetPtr(), copy.GetPtr());
    value = copy;
}

void Matrix4x4_CUSTOM_INTERNAL_CALL_Transpose(Matrix4x4f& m, Matrix4x4f& value)
{
    Matrix4x4f copy = m;
    copy.Transpose();
    value = copy;
}

ScriptingBool Matrix4x4_CUSTOM_INTERNAL_CALL_Invert(Matrix4x4f& inMatrix, Matrix4x4f& dest)
{
    // Reading from a copy lets inMatrix and dest be the same matrix, since dest is written
    // directly.
    Matrix4x4f source = inMatrix;
    return Bindings::ToScripting(InvertMatrix4x4_Full(source.GetPtr(), dest.GetPtr()));
}

ScriptingBool Matrix4x4_Get_Custom_PropIsIdentity(const Matrix4x4f& self)
{
    return Bindings::ToScripting(self.IsIdentity(Vector3f::epsilon));
}

void Matrix4x4_CUSTOM_INTERNAL_CALL_TRS(Vector3f& pos, Quaternionf& q, Vector3f& s, Matrix4x4f& value)
{
    value.SetTRS(pos, q, s);
}

void Matrix4x4_CUSTOM_Ortho(float left, float right, float bottom, float top, float zNear, float zFar, Matrix4x4f& value)
{
    value.SetOrtho(left, right, bottom, top, zNear, zFar);
}

void Matrix4x4_CUSTOM_Perspective(float fov, float aspect, float zNear, float zFar, Matrix4x4f& value)
{
    value.SetPerspective(fov, aspect, zNear, zFar);
}

// --- Bounds

ScriptingBool Bounds_CUSTOM_INTERNAL_CALL_Internal_Contains(AABB& m, Vector3f& point) { return Bindings::ToScripting(m.IsInside(point)); }
float Bounds_CUSTOM_INTERNAL_CALL_Internal_SqrDistance(AABB& m, Vector3f& point) { return CalculateSqrDistance(point, m); }

ScriptingBool Bounds_CUSTOM_INTERNAL_CALL_Internal_IntersectRay(Ray& ray, AABB& bounds, float* dist)
{
    return Bindings::ToScripting(IntersectRayAABB(ray, bounds, dist));
}

void Bounds_CUSTOM_INTERNAL_CALL_Internal_GetClosestPoint(AABB& bounds, Vector3f& point, Vector3f& value)
{
    // CalculateClosestPoint also hands back the squared distance, which this call has no use for.
    float sqrDistance = 0.0f;
    CalculateClosestPoint(point, bounds, value, sqrDistance);
}

// --- Mathf: the integer helpers smear bits of the unsigned value, so 0 and
// negative values give 0 and exact powers return themselves.

int Mathf_CUSTOM_NextPowerOfTwo(int value)
{
    return static_cast<int>(NextPowerOfTwoBits(static_cast<uint32_t>(value)));
}

int Mathf_CUSTOM_ClosestPowerOfTwo(int value)
{
    uint32_t v = static_cast<uint32_t>(value);
    uint32_t n = NextPowerOfTwoBits(v);
    // h is the power below n. For 5 the candidates are 4 and 8 and the distances 1 and 3, so 4
    // wins; for 6 both are 2, so 8 does. An exact power has distance 0 to n and stays.
    uint32_t h = n >> 1;
    // A tie goes to the larger power.
    return static_cast<int>(v - h < n - v ? h : n);
}

ScriptingBool Mathf_CUSTOM_IsPowerOfTwo(int value)
{
    uint32_t v = static_cast<uint32_t>(value);
    // v & (v - 1) clears the lowest set bit, so nothing is left of a single bit: 8 & 7 is 0, while
    // 6 & 5 is 4. Zero has no bit to clear and also answers true.
    return Bindings::ToScripting((v & (v - 1)) == 0);
}

float Mathf_CUSTOM_GammaToLinearSpace(float value)
{
    return GammaToLinearSpace(value);
}

float Mathf_CUSTOM_LinearToGammaSpace(float value)
{
    return LinearToGammaSpace(value);
}

float Mathf_CUSTOM_PerlinNoise(float x, float y)
{
    // Shifts and scales the noise so that -0.69 maps to 0 and 0.793 to 1. Nothing is clamped, so
    // noise beyond those bounds would leave the 0 to 1 range.
    return (PerlinNoise::Noise(x, y) + 0.69f) / 1.483f;
}

unsigned short Mathf_CUSTOM_FloatToHalf(float val)
{
    // The shared converter must be initialised before Convert; asking on each call removes any
    // dependence on start-up order.
    g_FloatToHalf.EnsureInitialized();
    return g_FloatToHalf.Convert(val);
}

float Mathf_CUSTOM_HalfToFloat(unsigned short val)
{
    // The sign moves from bit 15 to bit 31 and stays apart until the end, so the steps between
    // work on the magnitude alone.
    uint32_t sign = static_cast<uint32_t>(val & 0x8000u) << 16;
    uint32_t m = val & 0x7FFFu;
    // Returning the sign bit by itself keeps negative zero: 0x8000 becomes 0x80000000.
    if (m == 0)
        return BitsFloat(sign);
    // Shifting by 13 lines the 10-bit mantissa up with the top of the 23-bit one and puts the five
    // exponent bits at 23 to 27, where the mask below picks them out.
    uint32_t x = m << 13;
    uint32_t exponent = x & 0x0F800000u;
    // A full exponent is infinity or NaN and is widened to all ones with the mantissa kept. A zero
    // exponent is a subnormal: adding 0x38800000 supplies a leading one, and the float subtraction
    // removes it and renormalises, so 0x0001 becomes 2^-24. Other values only need the exponent
    // bias raised from 15 to 127, which is 112 << 23 = 0x38000000: 0x3C00 shifts to 0x07800000 and
    // becomes 0x3F800000, which is 1.0.
    uint32_t bits;
    if (exponent == 0x0F800000u)
        bits = x | 0x70000000u;
    else if (exponent == 0)
        bits = FloatBits(BitsFloat(x + 0x38800000u) - BitsFloat(0x38800000u));
    else
        bits = x + 0x38000000u;
    return BitsFloat(bits | sign);
}
