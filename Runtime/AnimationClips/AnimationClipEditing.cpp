/*
 * Reads, writes, adds and removes curves in a clip's lists, and cuts or copies those lists from
 * one clip into another. GetCurve and SetCurve pick a list from the class and the start of the
 * property name: a Transform channel is one component of a combined record found by path, while
 * other channels are float records found by path, class, script and attribute. SetCurve runs the
 * clip's modification steps itself when update is set; the Add methods, ClipAnimation and
 * CopyAnimation leave that to the caller. Cutting handles each list through ClipAnimations, which
 * appends to the target, whereas copying replaces the target's lists.
 */
#include "Runtime/AnimationClips/AnimationClipEditing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/AnimationClips/AnimationCurveUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// The clamp wrap mode, as the curves' setters take it.
constexpr int kClampWrapMode = 1;

// A text shorter than the prefix compares unequal, so an empty property matches none of the names.
// "m_LocalRotation" and "m_LocalRotation.x" both match the prefix "m_LocalRotation".
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The first record wins when a path occurs twice, which the Add methods allow. The pointer goes
// into the vector, so it holds only until the list grows or shrinks.
template<class Record>
Record* FindTransformRecord(std::vector<Record>& records, const std::string& path)
{
    for (Record& record : records)
        if (record.path == path)
            return &record;
    return nullptr;
}

// All four keys must match, since one object can have many animated attributes and several scripts
// can share a class ID. The pointer has the same short life as FindTransformRecord's.
AnimationClip::FloatCurve* FindFloatRecord(AnimationClip::FloatCurves& records, const std::string& path, int classID,
                                           PPtr<MonoScript> script, const std::string& attribute)
{
    for (AnimationClip::FloatCurve& record : records)
        if (record.classID == classID && record.path == path && record.attribute == attribute && record.script == script)
            return &record;
    return nullptr;
}

// 'x' 0, 'y' 1, 'z' 2 and, for rotations, 'w' 3; -1 for any other letter.
int ComponentOf(const std::string& property, bool rotation)
{
    // Only the last letter counts: "m_LocalPosition.y" gives 1, while the bare "m_LocalPosition"
    // ends in 'n' and gives -1. The empty check is needed because back() on an empty string is
    // undefined.
    switch (property.empty() ? '\0' : property.back())
    {
        case 'x': return 0;
        case 'y': return 1;
        case 'z': return 2;
        case 'w': return rotation ? 3 : -1;
        default: return -1;
    }
}

// Only logs; control returns to the caller, so each caller must itself stop or skip the edit.
void EditingError(const std::string& message)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError, 0);
}

// Takes one component out of a combined curve. A missing path is an ordinary false, an unknown
// component also logs an error, and in both cases out is left untouched.
template<class T, class Record>
bool GetComponentCurve(std::vector<Record>& records, const std::string& path, const std::string& property, AnimationCurve* out)
{
    Record* record = FindTransformRecord(records, path);
    if (record == nullptr)
        return false;
    constexpr int kCount = TToArray::CoordinateCount<T>();
    const int component = ComponentOf(property, kCount == 4);
    if (component < 0)
    {
        EditingError("Can't get curve because " + property + " is not a valid Transform property.");
        return false;
    }
    // The expansion takes one destination per component, so the unwanted ones go to scratch
    // curves. For "m_LocalPosition.y" the destinations are scratch[0], out and scratch[2].
    AnimationCurve scratch[kCount];
    AnimationCurve* curves[kCount];
    for (int i = 0; i < kCount; ++i)
        curves[i] = i == component ? out : &scratch[i];
    if constexpr (kCount == 4)
        ExpandQuaternionCurve(record->curve, curves);
    else
        ExpandVector3Curve(record->curve, curves);
    return true;
}

// Writes or removes one component of a Transform curve list; false for an
// early return (nothing to update).
template<class T, class Record>
bool SetComponentCurve(std::vector<Record>& records, const std::string& path, const std::string& property, const char* const wholeNames[2],
                       const std::string& removalError, AnimationCurve* curve)
{
    typename std::vector<Record>::iterator found =
        std::find_if(records.begin(), records.end(), [&](const Record& record) { return record.path == path; });
    if (curve == nullptr)
    {
        // One record holds all components of a path's curve, so removal works only on the whole:
        // "m_LocalScale" or "localScale" is accepted, "m_LocalScale.x" is refused with an error.
        if (property != wholeNames[0] && property != wholeNames[1])
        {
            EditingError(removalError);
            return false;
        }
        if (found == records.end())
            return false;
        records.erase(found);
        return true;
    }
    if (found == records.end())
    {
        records.push_back(Record());
        records.back().path = path;
        // push_back may move the storage and invalidates the old end iterator, so found is taken
        // afresh from the new last element.
        found = records.end() - 1;
    }
    constexpr int kCount = TToArray::CoordinateCount<T>();
    const int component = ComponentOf(property, kCount == 4);
    if (component < 0)
        EditingError("Can't assign curve because " + property + " is not a valid Transform property.");
    else
        CombineCurve<T>(*curve, component, found->curve);
    return true;
}
}  // namespace

// Leaves the target's own curve alone, so ClipAnimations can call it after the cut keys are in
// place. The hash may travel along because it depends on the names, not on the keys.
void AnimationClip::FloatCurve::CopyWithoutCurve(FloatCurve& target) const
{
    target.path = path;
    target.attribute = attribute;
    target.classID = classID;
    target.script = script;
    target.hash = hash;
}

bool AnimationClip::GetCurve(const std::string& path, int classID, PPtr<MonoScript> script, const std::string& property, AnimationCurve* out)
{
    if (classID == kTransformClassID && StartsWith(property, "m_LocalRotation"))
        return GetComponentCurve<Quaternionf>(m_RotationCurves, path, property, out);
    if (classID == kTransformClassID && (StartsWith(property, "m_LocalPosition") || StartsWith(property, "m_LocalScale")))
        return GetComponentCurve<Vector3f>(StartsWith(property, "m_LocalPosition") ? m_PositionCurves : m_ScaleCurves, path, property, out);
    // Float curves are looked up by the full property name, with no splitting into components.
    FloatCurve* record = FindFloatRecord(m_FloatCurves, path, classID, script, property);
    if (record == nullptr)
        return false;
    *out = record->curve;
    return true;
}

// Refused edits only log an error and leave the clip as it was. A caller making many edits can
// pass update as false and run the modification steps once at the end.
void AnimationClip::SetCurve(const std::string& path, int classID, PPtr<MonoScript> script, const std::string& property, AnimationCurve* curve,
                             bool, bool update)
{
    if (!IsLegacy())
    {
        EditingError("Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips");
        return;
    }
    if (classID == -1)
    {
        EditingError("Can't assign curve because the type does not inherit from Component.");
        return;
    }
    static const char* const kRotation[2] = {"m_LocalRotation", "localRotation"};
    static const char* const kPosition[2] = {"m_LocalPosition", "localPosition"};
    static const char* const kScale[2] = {"m_LocalScale", "localScale"};
    const bool transform = VezodEngine::Animation::IsTransformType(classID);
    bool changed;
    if (transform && (StartsWith(property, kRotation[0]) || StartsWith(property, kRotation[1])))
        changed = SetComponentCurve<Quaternionf>(m_RotationCurves, path, property, kRotation,
                                                 "Can't remove individual animation rotation curve " + property +
                                                     " you must remove the entire animation curve with m_LocalRotation.",
                                                 curve);
    else if (classID == kTransformClassID && (StartsWith(property, kPosition[0]) || StartsWith(property, kPosition[1])))
        changed = SetComponentCurve<Vector3f>(m_PositionCurves, path, property, kPosition,
                                              "Can't remove individual position animation curve " + property +
                                                  " you must remove the entire animation curve with m_LocalPosition.",
                                              curve);
    else if (transform && (StartsWith(property, kScale[0]) || StartsWith(property, kScale[1])))
        changed = SetComponentCurve<Vector3f>(m_ScaleCurves, path, property, kScale,
                                              "Can't remove individual scale animation curve " + property +
                                                  " you must remove the entire animation curve with m_LocalScale.",
                                              curve);
    else
    {
        FloatCurve* record = FindFloatRecord(m_FloatCurves, path, classID, script, property);
        // Setting a float curve counts as a change even if the new keys equal the old; only
        // removing a curve that isn't there leaves nothing to update.
        changed = true;
        if (curve == nullptr)
        {
            if (record == nullptr)
                changed = false;
            else
                m_FloatCurves.erase(m_FloatCurves.begin() + (record - m_FloatCurves.data()));
        }
        else if (record != nullptr)
            record->curve = *curve;
        else
        {
            m_FloatCurves.push_back(FloatCurve());
            FloatCurve& added = m_FloatCurves.back();
            added.path = path;
            added.attribute = property;
            added.classID = classID;
            added.script = script;
            added.curve = *curve;
        }
    }
    if (changed && update)
        ClipWasModifiedAndUpdateClipSettings();
}

// Appends without looking for a record at the same path. After adding a path twice, GetCurve and
// SetCurve reach only the first of the two.
void AnimationClip::AddRotationCurve(const AnimationCurveQuat& curve, const std::string& path)
{
    m_RotationCurves.push_back(QuaternionCurve());
    m_RotationCurves.back().curve = curve;
    m_RotationCurves.back().path = path;
}

void AnimationClip::AddPositionCurve(const AnimationCurveVec3& curve, const std::string& path)
{
    m_PositionCurves.push_back(Vector3Curve());
    m_PositionCurves.back().curve = curve;
    m_PositionCurves.back().path = path;
}

void AnimationClip::AddScaleCurve(const AnimationCurveVec3& curve, const std::string& path)
{
    m_ScaleCurves.push_back(Vector3Curve());
    m_ScaleCurves.back().curve = curve;
    m_ScaleCurves.back().path = path;
}

// The script keeps its default value, so a later lookup finds this curve only when it passes an
// equal script reference.
void AnimationClip::AddFloatCurve(const AnimationCurve& curve, const std::string& path, int classID, const std::string& attribute)
{
    m_FloatCurves.push_back(FloatCurve());
    FloatCurve& added = m_FloatCurves.back();
    added.curve = curve;
    added.path = path;
    added.classID = classID;
    added.attribute = attribute;
}

void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_PPtrCurves.clear();
    // Runs after the lists are emptied, so whoever reacts to the change reads the final state.
    // Passing true also asks for the runtime data derived from the old curves to be dropped.
    ClipWasModified(true);
}

// Changes the rotation keys and slopes in place, then tells the playing states, which may still
// hold what they read before.
void AnimationClip::EnsureQuaternionContinuity()
{
    for (QuaternionCurve& record : m_RotationCurves)
        EnsureQuaternionContinuityAndRecalculateSlope(record.curve);
    NotifyPlayingStates();
}

// Does nothing for floats and vectors, which have one representation per value. A quaternion and
// its negation are the same rotation, so only rotations need the specialisation below, which must
// be declared before ClipAnimations first uses it.
template<class T>
void EnsureLoopFrameContinuity(AnimationCurveTpl<T>&)
{
}

template<>
void EnsureLoopFrameContinuity<Quaternionf>(AnimationCurveQuat& curve)
{
    EnsureQuaternionContinuityLoopFrame(curve);
}

namespace
{
// Serves the Transform records. Float records pick the plain overload below, since this one would
// lose their attribute, class and script.
template<class Curve>
void CopyRecordFields(const Curve& source, Curve& target)
{
    target.path = source.path;
    target.hash = source.hash;
}
void CopyRecordFields(const AnimationClip::FloatCurve& source, AnimationClip::FloatCurve& target)
{
    source.CopyWithoutCurve(target);
}
}  // namespace

// Source and target must be different lists, because push_back may move the storage being walked.
// sampleRate must not be zero when addLoopFrame is set, as it is divided by.
template<class T, class Curve>
void ClipAnimations(const std::vector<Curve>& source, float begin, float end, float sampleRate, bool addLoopFrame, std::vector<Curve>& target)
{
    for (const Curve& record : source)
    {
        Curve clipped;
        // A curve for which the cut reports failure gets no record, so the target may gain fewer
        // curves than the source holds.
        if (!ClipAnimationCurve<T>(record.curve, clipped.curve, begin, end))
            continue;
        CopyRecordFields(record, clipped);
        clipped.curve.SetPreInfinity(kClampWrapMode);
        clipped.curve.SetPostInfinity(kClampWrapMode);
        if (addLoopFrame)
        {
            // Times are already relative to the window: from 1 to 2 seconds at 30 frames a second,
            // the extra key lands at 1 + 1/30, about 1.033. The continuity step must follow, as it
            // works on the curve with that key in place.
            AddLoopingFrame<T>(clipped.curve, end - begin + 1.0f / sampleRate);
            EnsureLoopFrameContinuity<T>(clipped.curve);
        }
        target.push_back(clipped);
    }
}

void ClipAnimation(AnimationClip& source, AnimationClip& target, float begin, float end, bool addLoopFrame)
{
    const float lo = std::min(begin, end);
    const float hi = std::max(begin, end);
    // A rate from data that cannot be divided by counts as 60 frames a second.
    const float stored = source.GetSampleRate();
    // NaN, zero and negative rates fail the first test and infinity the second. An infinite rate
    // would give a frame of length 0 and put the loop key on the window's end.
    const float rate = stored > 0.0f && std::isfinite(stored) ? stored : 60.0f;
    ClipAnimations<Quaternionf>(source.GetRotationCurves(), lo, hi, rate, addLoopFrame, target.GetRotationCurves());
    ClipAnimations<Vector3f>(source.GetPositionCurves(), lo, hi, rate, addLoopFrame, target.GetPositionCurves());
    ClipAnimations<Vector3f>(source.GetScaleCurves(), lo, hi, rate, addLoopFrame, target.GetScaleCurves());
    ClipAnimations<float>(source.GetFloatCurves(), lo, hi, rate, addLoopFrame, target.GetFloatCurves());
}

// Sample rate, wrap mode, bounds and the legacy flag stay the target's own.
void CopyAnimation(AnimationClip& source, AnimationClip& target)
{
    target.GetRotationCurves() = source.GetRotationCurves();
    target.GetPositionCurves() = source.GetPositionCurves();
    target.GetScaleCurves() = source.GetScaleCurves();
    target.GetFloatCurves() = source.GetFloatCurves();
}

// The header only declares these templates, so other source files can link only to the instances
// made here. A new curve type needs its own line.
template void ClipAnimations<Quaternionf, AnimationClip::QuaternionCurve>(const AnimationClip::QuaternionCurves&, float, float, float, bool,
                                                                          AnimationClip::QuaternionCurves&);
template void ClipAnimations<Vector3f, AnimationClip::Vector3Curve>(const AnimationClip::Vector3Curves&, float, float, float, bool,
                                                                    AnimationClip::Vector3Curves&);
template void ClipAnimations<float, AnimationClip::FloatCurve>(const AnimationClip::FloatCurves&, float, float, float, bool,
                                                               AnimationClip::FloatCurves&);
// The quaternion version needs no line, because its full specialisation is already a defined
// function.
template void EnsureLoopFrameContinuity<float>(AnimationCurve&);
template void EnsureLoopFrameContinuity<Vector3f>(AnimationCurveVec3&);
