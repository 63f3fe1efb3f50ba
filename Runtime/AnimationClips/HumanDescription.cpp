/*
 * Copies the human description and its bone and limit records between native structs and the value
 * data of managed records. Each exported converter first asks GetLayout for the field offsets,
 * returns at once when there are none, and then moves the fields through the small Put, Get and
 * PutReference helpers. The description converters build on the bone converters, and human bones
 * build on the limit helpers. The offsets sit in one static record, rebuilt when the scripting
 * manager reports different bone classes. Strings and arrays are managed allocations, so the order
 * in which they are made and stored matters.
 */
#include "Runtime/AnimationClips/HumanDescription.h"

#include <cstring>

#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingLayout.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace
{
// Offsets into the value data of the managed records, by field name.
struct HumanRecordLayout
{
    // The two bone classes double as the cache key: GetLayout rebuilds the record when either
    // differs from the manager's. They are also the element classes of the arrays that
    // HumanDescriptionToMono creates.
    MonoClass* skeletonBoneClass = nullptr;
    MonoClass* humanBoneClass = nullptr;
    MonoClass* descriptionClass = nullptr;
    int skeletonBoneSize = 0, humanBoneSize = 0;
    // In the offsets, -1 means the field was not found. Limit offsets count from the start of the
    // limit itself, so a limit nested in a human bone is reached by adding humanLimit first.
    int boneName = -1, bonePosition = -1, boneRotation = -1, boneScale = -1, boneModified = -1;
    int limitMin = -1, limitMax = -1, limitCenter = -1, limitAxisLength = -1, limitUseDefaults = -1;
    int humanBoneName = -1, humanHumanName = -1, humanLimit = -1;
    int descHuman = -1, descSkeleton = -1, descFloats[7] = {-1, -1, -1, -1, -1, -1, -1}, descTranslationDoF = -1;
    // Set when both classes looked up by name and each offset were found; GetLayout hands out no
    // partial layout.
    bool complete = false;
};

// Mono counts a field's offset from the start of the boxed object, header included, while these
// records are addressed by their value data, so the header size is taken off. With a 16-byte
// header, a reported offset of 24 becomes 8. A null class or an unknown name gives -1.
int Offset(MonoClass* klass, const char* name)
{
    MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, name) : nullptr;
    return field != nullptr ? static_cast<int>(mono_field_get_offset(field)) - GetScriptingLayout().objectHeaderSize : -1;
}

// Returns the shared static layout, or null while the bone classes are unknown or when a class or
// field was not found. The lookups by name run once per pair of bone classes; later calls just
// compare the two pointers. An incomplete result is cached as well, so the converters stay idle
// until the classes change.
const HumanRecordLayout* GetLayout()
{
    static HumanRecordLayout s_Layout;
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoClass* skeletonBone = manager != nullptr ? manager->GetCommonClasses().skeletonBone : nullptr;
    MonoClass* humanBone = manager != nullptr ? manager->GetCommonClasses().humanBone : nullptr;
    if (skeletonBone == nullptr || humanBone == nullptr)
        return nullptr;
    if (s_Layout.skeletonBoneClass != skeletonBone || s_Layout.humanBoneClass != humanBone)
    {
        // Built in a fresh local, so a field that the new classes lack reads -1 and does not keep
        // the offset found for the previous ones.
        HumanRecordLayout l;
        l.skeletonBoneClass = skeletonBone;
        l.humanBoneClass = humanBone;
        l.descriptionClass = mono_class_from_name(mono_class_get_image(skeletonBone), "VezodEngine", "HumanDescription");
        MonoClass* limit = mono_class_from_name(mono_class_get_image(skeletonBone), "VezodEngine", "HumanLimit");
        uint32_t alignment = 0;
        // The value size leaves out the object header, which makes it the stride between elements
        // in an array of these records.
        l.skeletonBoneSize = mono_class_value_size(skeletonBone, &alignment);
        l.humanBoneSize = mono_class_value_size(humanBone, &alignment);
        l.boneName = Offset(skeletonBone, "name");
        l.bonePosition = Offset(skeletonBone, "position");
        l.boneRotation = Offset(skeletonBone, "rotation");
        l.boneScale = Offset(skeletonBone, "scale");
        l.boneModified = Offset(skeletonBone, "transformModified");
        l.limitMin = Offset(limit, "m_Min");
        l.limitMax = Offset(limit, "m_Max");
        l.limitCenter = Offset(limit, "m_Center");
        l.limitAxisLength = Offset(limit, "m_AxisLength");
        l.limitUseDefaults = Offset(limit, "m_UseDefaultValues");
        l.humanBoneName = Offset(humanBone, "m_BoneName");
        l.humanHumanName = Offset(humanBone, "m_HumanName");
        l.humanLimit = Offset(humanBone, "limit");
        l.descHuman = Offset(l.descriptionClass, "human");
        l.descSkeleton = Offset(l.descriptionClass, "skeleton");
        // The float arrays in HumanDescriptionToMono and HumanDescriptionFromMono use this same
        // order: index 0 is the arm twist in all three and index 6 the feet spacing. A change here
        // has to be made there too.
        const char* floats[7] = {"m_ArmTwist", "m_ForeArmTwist", "m_UpperLegTwist", "m_LegTwist", "m_ArmStretch", "m_LegStretch", "m_FeetSpacing"};
        bool complete = l.descriptionClass != nullptr && limit != nullptr;
        for (int i = 0; i < 7; ++i)
        {
            l.descFloats[i] = Offset(l.descriptionClass, floats[i]);
            complete = complete && l.descFloats[i] >= 0;
        }
        l.descTranslationDoF = Offset(l.descriptionClass, "m_HasTranslationDoF");
        for (int offset : {l.boneName, l.bonePosition, l.boneRotation, l.boneScale, l.boneModified, l.limitMin, l.limitMax, l.limitCenter,
                           l.limitAxisLength, l.limitUseDefaults, l.humanBoneName, l.humanHumanName, l.humanLimit, l.descHuman,
                           l.descSkeleton, l.descTranslationDoF})
            complete = complete && offset >= 0;
        l.complete = complete;
        s_Layout = l;
    }
    return s_Layout.complete ? &s_Layout : nullptr;
}

// Writes exactly sizeof(T) bytes, so T must have the width of the managed field; callers name
// int32_t or uint8_t where the native member is a bool. Copying bytes asks nothing of the
// address's alignment.
template<class T>
void Put(void* base, int offset, const T& value)
{
    std::memcpy(static_cast<char*>(base) + offset, &value, sizeof(T));
}
template<class T>
T Get(const void* base, int offset)
{
    T value;
    std::memcpy(&value, static_cast<const char*>(base) + offset, sizeof(T));
    return value;
}
// References go through the collector's write barrier.
void PutReference(void* base, int offset, void* object)
{
    mono_gc_wbarrier_generic_store(static_cast<char*>(base) + offset, static_cast<MonoObject*>(object));
}
template<class T>
T* GetReference(const void* base, int offset)
{
    return Get<T*>(base, offset);
}
// A null managed string becomes an empty native one. Written back, it goes through
// scripting_string_new with length 0, so null is not restored.
std::string NativeString(const void* base, int offset)
{
    MonoString* text = GetReference<MonoString>(base, offset);
    return text != nullptr ? scripting_cpp_string_for(text) : std::string();
}

void LimitToMono(const HumanRecordLayout& l, const SkeletonBoneLimit& limit, void* managed)
{
    Put(managed, l.limitMin, limit.min);
    Put(managed, l.limitMax, limit.max);
    Put(managed, l.limitCenter, limit.center);
    Put(managed, l.limitAxisLength, limit.axisLength);
    // The managed flag has the opposite sense: modified true is stored as 0, modified false as 1.
    Put<int32_t>(managed, l.limitUseDefaults, limit.modified ? 0 : 1);
}

void LimitFromMono(const HumanRecordLayout& l, const void* managed, SkeletonBoneLimit& limit)
{
    limit.min = Get<Vector3f>(managed, l.limitMin);
    limit.max = Get<Vector3f>(managed, l.limitMax);
    limit.center = Get<Vector3f>(managed, l.limitCenter);
    limit.axisLength = Get<float>(managed, l.limitAxisLength);
    // Anything but 1 counts as custom limits.
    limit.modified = Get<int32_t>(managed, l.limitUseDefaults) != 1;
}
}  // namespace

void SkeletonBoneToMono(const SkeletonBone& bone, void* managed)
{
    const HumanRecordLayout* l = GetLayout();
    if (l == nullptr || managed == nullptr)
        return;
    // The string first: the collector may run while it is made, and the
    // record is only written once nothing more is allocated.
    MonoString* name = scripting_string_new(bone.name.data(), unsigned(bone.name.size()));
    PutReference(managed, l->boneName, name);
    Put(managed, l->bonePosition, bone.position);
    Put(managed, l->boneRotation, bone.rotation);
    Put(managed, l->boneScale, bone.scale);
    Put<int32_t>(managed, l->boneModified, bone.transformModified ? 1 : 0);
}

void SkeletonBoneFromMono(const void* managed, SkeletonBone& bone)
{
    const HumanRecordLayout* l = GetLayout();
    if (l == nullptr || managed == nullptr)
        return;
    bone.name = NativeString(managed, l->boneName);
    bone.position = Get<Vector3f>(managed, l->bonePosition);
    bone.rotation = Get<Quaternionf>(managed, l->boneRotation);
    bone.scale = Get<Vector3f>(managed, l->boneScale);
    // Any non-zero value counts as modified here, unlike the limit's flag, which is compared with
    // 1.
    bone.transformModified = Get<int32_t>(managed, l->boneModified) != 0;
}

void HumanLimitToMono(const SkeletonBoneLimit& limit, void* managed)
{
    if (const HumanRecordLayout* l = GetLayout())
        if (managed != nullptr)
            LimitToMono(*l, limit, managed);
}

void HumanLimitFromMono(const void* managed, SkeletonBoneLimit& limit)
{
    if (const HumanRecordLayout* l = GetLayout())
        if (managed != nullptr)
            LimitFromMono(*l, managed, limit);
}

void HumanBoneToMono(const HumanBone& bone, void* managed)
{
    const HumanRecordLayout* l = GetLayout();
    if (l == nullptr || managed == nullptr)
        return;
    MonoString* boneName = scripting_string_new(bone.boneName.data(), unsigned(bone.boneName.size()));
    // Stored before the second string is made, so the first is already referenced from the record
    // when that allocation lets the collector run.
    PutReference(managed, l->humanBoneName, boneName);
    MonoString* humanName = scripting_string_new(bone.humanName.data(), unsigned(bone.humanName.size()));
    PutReference(managed, l->humanHumanName, humanName);
    // The limit lies inside the bone by value, so the two offsets add up: with the limit at 16 and
    // its maximum at 12, the maximum is written at byte 28 of the bone.
    LimitToMono(*l, bone.limit, static_cast<char*>(managed) + l->humanLimit);
}

void HumanBoneFromMono(const void* managed, HumanBone& bone)
{
    const HumanRecordLayout* l = GetLayout();
    if (l == nullptr || managed == nullptr)
        return;
    bone.boneName = NativeString(managed, l->humanBoneName);
    bone.humanName = NativeString(managed, l->humanHumanName);
    LimitFromMono(*l, static_cast<const char*>(managed) + l->humanLimit, bone.limit);
}

void HumanDescriptionToMono(const HumanDescription& description, void* managed)
{
    const HumanRecordLayout* l = GetLayout();
    if (l == nullptr || managed == nullptr)
        return;
    MonoArray* skeleton = scripting_array_new(l->skeletonBoneClass, l->skeletonBoneSize, description.skeleton.size());
    // The new arrays are held on this stack, which the collector scans
    // conservatively: they stay put while their elements' strings are made.
    for (size_t i = 0; i < description.skeleton.size(); ++i)
        SkeletonBoneToMono(description.skeleton[i], scripting_array_element_ptr(skeleton, intptr_t(i), l->skeletonBoneSize));
    // Stored before the human array is made, so the record already refers to the finished skeleton
    // during the allocations that follow.
    PutReference(managed, l->descSkeleton, skeleton);
    MonoArray* human = scripting_array_new(l->humanBoneClass, l->humanBoneSize, description.human.size());
    for (size_t i = 0; i < description.human.size(); ++i)
        HumanBoneToMono(description.human[i], scripting_array_element_ptr(human, intptr_t(i), l->humanBoneSize));
    PutReference(managed, l->descHuman, human);
    const float floats[7] = {description.armTwist, description.foreArmTwist, description.upperLegTwist, description.legTwist,
                             description.armStretch, description.legStretch, description.feetSpacing};
    for (int i = 0; i < 7; ++i)
        Put(managed, l->descFloats[i], floats[i]);
    Put<uint8_t>(managed, l->descTranslationDoF, description.hasTranslationDoF ? 1 : 0);
}

void HumanDescriptionFromMono(const void* managed, HumanDescription& description)
{
    const HumanRecordLayout* l = GetLayout();
    if (l == nullptr || managed == nullptr)
        return;
    // The vector is cleared before it is filled, so bones from an earlier conversion do not
    // survive, and a null managed array leaves it empty. The same holds for the human bones below.
    ScriptingStructArrayToVector(GetReference<MonoArray>(managed, l->descSkeleton), description.skeleton, l->skeletonBoneSize,
                                 [](const void* element, SkeletonBone& bone) { SkeletonBoneFromMono(element, bone); });
    ScriptingStructArrayToVector(GetReference<MonoArray>(managed, l->descHuman), description.human, l->humanBoneSize,
                                 [](const void* element, HumanBone& bone) { HumanBoneFromMono(element, bone); });
    float* floats[7] = {&description.armTwist, &description.foreArmTwist, &description.upperLegTwist, &description.legTwist,
                        &description.armStretch, &description.legStretch, &description.feetSpacing};
    for (int i = 0; i < 7; ++i)
        *floats[i] = Get<float>(managed, l->descFloats[i]);
    description.hasTranslationDoF = Get<uint8_t>(managed, l->descTranslationDoF) != 0;
}
