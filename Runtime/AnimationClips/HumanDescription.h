// The humanoid description the avatar builder works from, natively and as
// scripts hand it over: which model Transform plays which human bone, the
// skeleton's Transforms with their poses, per-bone limits and seven tuning
// values. The converters go field by field in both directions; the managed
// records are read and written where Mono lays them out (their sizes and
// field offsets are looked up by name once, never assumed).
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"

struct SkeletonBone
{
    std::string name;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f scale = Vector3f(1.0f, 1.0f, 1.0f);
    bool transformModified = false;
};

struct SkeletonBoneLimit
{
    Vector3f min = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f max = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f center = Vector3f(0.0f, 0.0f, 0.0f);
    float axisLength = 0.0f;
    // True: the builder applies these values; false: it keeps its defaults.
    bool modified = false;
};

struct HumanBone
{
    HumanBone() {}
    explicit HumanBone(const std::string& human) : humanName(human) {}

    std::string boneName;
    std::string humanName;
    SkeletonBoneLimit limit;
};

struct HumanDescription
{
    std::vector<HumanBone> human;
    std::vector<SkeletonBone> skeleton;
    float armTwist = 0.5f;
    float foreArmTwist = 0.5f;
    float upperLegTwist = 0.5f;
    float legTwist = 0.5f;
    float armStretch = 0.05f;
    float legStretch = 0.05f;
    float feetSpacing = 0.0f;
    std::string rootMotionBoneName;
    bool hasTranslationDoF = false;
};

// The managed records are addressed by the start of their value data (an
// unboxed value, or an array element). The classes come from the common
// scripting classes; without the engine assembly the converters do nothing
// and the FromMono ones leave their destination as it was.
void SkeletonBoneToMono(const SkeletonBone& bone, void* managed);
void SkeletonBoneFromMono(const void* managed, SkeletonBone& bone);
void HumanLimitToMono(const SkeletonBoneLimit& limit, void* managed);
void HumanLimitFromMono(const void* managed, SkeletonBoneLimit& limit);
void HumanBoneToMono(const HumanBone& bone, void* managed);
void HumanBoneFromMono(const void* managed, HumanBone& bone);
// The managed description has no root-motion bone name: FromMono leaves the
// native one as it was.
void HumanDescriptionToMono(const HumanDescription& description, void* managed);
void HumanDescriptionFromMono(const void* managed, HumanDescription& description);

// Clears the vector and, for a non-null array, fills it with one converted
// element per managed element.
template<class T, class Convert>
void ScriptingStructArrayToVector(MonoArray* array, std::vector<T>& vector, int elementSize, Convert convert)
{
    vector.clear();
    if (array == nullptr)
        return;
    vector.resize(mono_array_length_safe(array));
    for (size_t i = 0; i < vector.size(); ++i)
        convert(scripting_array_element_ptr(array, intptr_t(i), elementSize), vector[i]);
}

