// VezodEngine.Time, Random and PlayerPrefs: the time manager's clocks and
// settings, the scripts' random generator, and per-user preferences.
#include <cmath>

#include "Runtime/Bindings/Generated/ExportPlayerPrefsBindings.h"
#include "Runtime/Bindings/Generated/ExportVezodEngineRandomBindings.h"
#include "Runtime/Bindings/Generated/ExportVezodEngineTimeBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rand.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Preferences/PlayerPrefs.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"

// --- Time: the manager keeps doubles; scripts see floats.

float Time_Get_Custom_PropTime() { return static_cast<float>(GetTimeManager().GetCurTime()); }
// Narrowing to float costs resolution as a clock grows: near 100000 seconds neighbouring floats
// are 1/128 s apart, so subtracting two reads of a clock is coarser than asking for the delta.
float Time_Get_Custom_PropTimeSinceLevelLoad() { return static_cast<float>(GetTimeManager().GetTimeSinceLevelLoad()); }
float Time_Get_Custom_PropDeltaTime() { return GetTimeManager().GetDeltaTime(); }
float Time_Get_Custom_PropFixedTime() { return static_cast<float>(GetTimeManager().GetFixedTime()); }
float Time_Get_Custom_PropUnscaledTime() { return static_cast<float>(GetTimeManager().GetRealtimeStartOfFrame()); }
float Time_Get_Custom_PropUnscaledDeltaTime() { return static_cast<float>(GetTimeManager().GetRealtimeDeltaTime()); }
float Time_Get_Custom_PropFixedDeltaTime() { return GetTimeManager().GetFixedDeltaTime(); }
void Time_Set_Custom_PropFixedDeltaTime(float value) { GetTimeManager().SetFixedDeltaTime(value); }
float Time_Get_Custom_PropMaximumDeltaTime() { return GetTimeManager().GetMaximumDeltaTime(); }
void Time_Set_Custom_PropMaximumDeltaTime(float value) { GetTimeManager().SetMaximumDeltaTime(value); }
float Time_Get_Custom_PropSmoothDeltaTime() { return GetTimeManager().GetSmoothDeltaTime(); }
float Time_Get_Custom_PropTimeScale() { return GetTimeManager().GetTimeScale(); }
void Time_Set_Custom_PropTimeScale(float value) { GetTimeManager().SetTimeScale(value); }
int Time_Get_Custom_PropFrameCount() { return GetTimeManager().GetFrameCount(); }
int Time_Get_Custom_PropRenderedFrameCount() { return GetTimeManager().GetRenderFrameCount(); }
float Time_Get_Custom_PropRealtimeSinceStartup() { return static_cast<float>(GetTimeManager().GetRealtime()); }
int Time_Get_Custom_PropCaptureFramerate() { return GetTimeManager().GetCaptureFramerate(); }
void Time_Set_Custom_PropCaptureFramerate(int value) { GetTimeManager().SetCaptureFramerate(value); }

// --- Random: every draw is one or more steps of the one scripting generator.

namespace
{
// A full turn in radians, the unit std::cos and std::sin take.
constexpr float kTwoPi = 6.2831855f;

// (1 - t) * max + t * min: t = 0 gives max, t = 1 gives min.
float RangeOfStep(Rand& rand, float min, float max)
{
    // This single GetFloat is the whole cost of a range draw. With min 10, max 20 and t 0.25 the
    // result is 0.75 * 20 + 0.25 * 10 = 17.5. Nothing here needs min to be the smaller bound.
    float t = rand.GetFloat();
    return (1.0f - t) * max + t * min;
}

// Height and angle are drawn evenly because equal slices of a sphere's height carry equal surface
// area; the points therefore do not crowd at the poles. The height is drawn before the angle, and
// swapping them would change the points a given seed produces.
Vector3f PointOnSphere(Rand& rand, float radius)
{
    float z = RangeOfStep(rand, -1.0f, 1.0f);
    float angle = RangeOfStep(rand, 0.0f, kTwoPi);
    // Radius of the circle at height z: z = 0.6 gives 0.8. It relies on GetFloat staying within 0
    // to 1, since a z beyond -1 to 1 would put a negative number under the root.
    float s = std::sqrt(1.0f - z * z);
    return Vector3f(std::cos(angle) * s * radius, std::sin(angle) * s * radius, z * radius);
}
}  // namespace

int Random_Get_Custom_PropSeed()
{
    return static_cast<int>(GetScriptingRand().x);
}

void Random_Set_Custom_PropSeed(int value)
{
    // Reseeding affects every Random binding here, as they share this generator. The cast makes
    // negative seeds usable: -1 becomes 4294967295.
    GetScriptingRand().SetSeed(static_cast<uint32_t>(value));
}

// Takes a step even when min equals max, unlike the integer version, which returns before drawing.
float Random_CUSTOM_Range(float min, float max)
{
    return RangeOfStep(GetScriptingRand(), min, max);
}

// The difference is taken as unsigned, so the full int range works without overflow.
int Random_CUSTOM_RandomRangeInt(int min, int max)
{
    // Equal bounds would make the modulo below divide by zero. Returning here also leaves the
    // generator's sequence untouched.
    if (min == max)
        return min;
    Rand& rand = GetScriptingRand();
    uint32_t r = rand.Get();
    // min can be returned and max cannot. For -3 to 5 the width is 8, so r = 21 leaves 5 and gives
    // 2.
    if (min < max)
        return static_cast<int>(static_cast<uint32_t>(min) + r % (static_cast<uint32_t>(max) - static_cast<uint32_t>(min)));
    // With reversed bounds the count runs downwards from min, and max is still excluded: min 5 and
    // max 2 give 5, 4 or 3.
    return static_cast<int>(static_cast<uint32_t>(min) - r % (static_cast<uint32_t>(min) - static_cast<uint32_t>(max)));
}

float Random_Get_Custom_PropValue()
{
    return GetScriptingRand().GetFloat();
}

void Random_CUSTOM_INTERNAL_get_insideUnitSphere(Vector3f& value)
{
    Rand& rand = GetScriptingRand();
    float z = RangeOfStep(rand, -1.0f, 1.0f);
    float angle = RangeOfStep(rand, 0.0f, kTwoPi);
    // Volume grows with the cube of the radius, so the cube root spreads points evenly: a draw of
    // 0.125 gives radius 0.5, the ball holding one eighth of the volume. Passing this draw as
    // PointOnSphere's radius argument would take it before z and angle and change the seeded
    // sequence.
    float radius = std::pow(rand.GetFloat(), 0.33333334f);
    float s = std::sqrt(1.0f - z * z);
    value = Vector3f(std::cos(angle) * s * radius, std::sin(angle) * s * radius, z * radius);
}

void Random_CUSTOM_GetRandomUnitCircle(Vector2fIcall& output)
{
    Rand& rand = GetScriptingRand();
    float angle = RangeOfStep(rand, 0.0f, kTwoPi);
    // Area grows with the square of the radius, hence the root: a draw of 0.25 gives 0.5, the disc
    // holding a quarter of the area.
    float radius = std::sqrt(RangeOfStep(rand, 0.0f, 1.0f));
    output.x = radius * std::cos(angle);
    output.y = radius * std::sin(angle);
}

void Random_CUSTOM_INTERNAL_get_onUnitSphere(Vector3f& value)
{
    value = PointOnSphere(GetScriptingRand(), 1.0f);
}

// Normalises a point drawn from a four-dimensional cube, which favours directions towards the
// cube's corners. rotationUniform spreads rotations evenly and uses three steps instead of four.
void Random_CUSTOM_INTERNAL_get_rotation(Quaternionf& value)
{
    Rand& rand = GetScriptingRand();
    // Separate statements fix the order of the four draws; as constructor arguments their
    // evaluation order would not be guaranteed.
    float x = RangeOfStep(rand, -1.0f, 1.0f);
    float y = RangeOfStep(rand, -1.0f, 1.0f);
    float z = RangeOfStep(rand, -1.0f, 1.0f);
    float w = RangeOfStep(rand, -1.0f, 1.0f);
    float length = std::sqrt(x * x + y * y + z * z + w * w);
    // A length near zero has no usable direction, so identity replaces the division.
    Quaternionf q = length < Vector3f::epsilon ? Quaternionf::identity() : Quaternionf(x / length, y / length, z / length, w / length);
    // q and -q are the same rotation; flipping the signs gives scripts the form whose w is not
    // negative.
    if (q.w < 0.0f)
        q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
    value = q;
}

void Random_CUSTOM_INTERNAL_get_rotationUniform(Quaternionf& value)
{
    Rand& rand = GetScriptingRand();
    // u shares the squared length between two pairs of components, so the result has unit length
    // without normalising: u = 0.36 gives outer 0.8 and inner 0.6, and 0.64 + 0.36 = 1.
    float u = RangeOfStep(rand, 0.0f, 1.0f);
    float a2 = RangeOfStep(rand, 0.0f, kTwoPi);
    float a1 = RangeOfStep(rand, 0.0f, kTwoPi);
    float outer = std::sqrt(1.0f - u);
    float inner = std::sqrt(u);
    Quaternionf q(outer * std::sin(a2), outer * std::cos(a2), inner * std::sin(a1), inner * std::cos(a1));
    if (q.w < 0.0f)
        q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
    value = q;
}

// --- PlayerPrefs

ScriptingBool PlayerPrefs_CUSTOM_TrySetInt(ICallString key, int value)
{
    // The store's success flag goes back to the caller; no exception is raised here when a write
    // is refused.
    return Bindings::ToScripting(PlayerPrefs::SetInt(key.AsUTF8(), value));
}

ScriptingBool PlayerPrefs_CUSTOM_TrySetFloat(ICallString key, float value)
{
    return Bindings::ToScripting(PlayerPrefs::SetFloat(key.AsUTF8(), value));
}

ScriptingBool PlayerPrefs_CUSTOM_TrySetSetString(ICallString key, ICallString value)
{
    return Bindings::ToScripting(PlayerPrefs::SetString(key.AsUTF8(), value.AsUTF8()));
}

int PlayerPrefs_CUSTOM_GetInt(ICallString key, int defaultValue)
{
    return PlayerPrefs::GetInt(key.AsUTF8(), defaultValue);
}

float PlayerPrefs_CUSTOM_GetFloat(ICallString key, float defaultValue)
{
    return PlayerPrefs::GetFloat(key.AsUTF8(), defaultValue);
}

MonoString* PlayerPrefs_CUSTOM_GetString(ICallString key, ICallString defaultValue)
{
    return scripting_string_new(PlayerPrefs::GetString(key.AsUTF8(), defaultValue.AsUTF8()));
}

ScriptingBool PlayerPrefs_CUSTOM_HasKey(ICallString key)
{
    return Bindings::ToScripting(PlayerPrefs::HasKey(key.AsUTF8()));
}

void PlayerPrefs_CUSTOM_DeleteKey(ICallString key)
{
    PlayerPrefs::DeleteKey(key.AsUTF8());
}

void PlayerPrefs_CUSTOM_DeleteAll()
{
    PlayerPrefs::DeleteAll();
}

void PlayerPrefs_CUSTOM_Save()
{
    // None of the setters or deletes above calls Sync itself, so this is the binding through which
    // a script requests it.
    PlayerPrefs::Sync();
}
