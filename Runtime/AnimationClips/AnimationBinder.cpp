/*
 * Turns the names in animation curves into direct write targets and writes float values through
 * them. InsertCurveIDIntoLookup gives each distinct CurveID a dense index, BindCurves resolves
 * that curve into the BoundCurveDeprecated record at the same index, and SetFloatValue later
 * writes through the record without another name search. A lookup has to pass through
 * InitCurveIDLookup before its first insertion. Records hold raw pointers into live objects, so
 * they are usable only while those objects and the layout they were bound against stand. One
 * shared binder also keeps a type tree per class, so that binding many curves of a class builds
 * its tree once.
 */
#include "Runtime/AnimationClips/AnimationBinder.h"

#include <cstring>
#include <new>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/Meshes/BlendShapes/BlendShapeData.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectFind.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/TransferUtility.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Shading/Material.h"

namespace
{
// Null before start-up and after clean-up; GetAnimationBinder creates the binder on demand in
// either case.
AnimationBinder* s_Binder = nullptr;
RegisterRuntimeInitializeAndCleanup s_BinderRegistration(&AnimationBinder::InitializeClass, &AnimationBinder::CleanupClass);

// Marks a type tree offset that counts from a script's managed instance, not from the native
// object. CalculateTargetPtr strips it before storing the offset.
constexpr uint32_t kManagedOffsetBit = 0x80000000u;
// Material property indices are stored in 24 bits of the target type.
constexpr int kMaxMaterialPropertyIndex = (1 << 24) - 1;
// The integer-as-boolean meta flag of a UInt8 field.
constexpr uint32_t kTreatIntegerValueAsBoolean = 1u << 8;

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The material attribute grammar: an optional "[slot]." prefix, a property
// name, then nothing (a float), a channel letter or ".offset"/".scale" with a
// component letter.
bool ParseMaterialAttribute(const char* attribute, void** targetPtr, uint32_t* targetType)
{
    // Without a prefix the first material is meant. "[2]._Color.g" gives slot 2, property "_Color"
    // and channel 1.
    int slot = 0;
    const char* property = attribute;
    if (attribute[0] == '[')
    {
        const char* dot = std::strchr(attribute + 1, '.');
        if (dot == nullptr)
            return false;
        const long stored = StringToInt(attribute + 1);
        // A slot that is negative or beyond an int names no material.
        if (stored < 0 || stored > 0x7FFFFFFF)
            return false;
        slot = static_cast<int>(stored);
        property = dot + 1;
    }
    // This dot ends the property name. With none, the whole remainder is the name of a float
    // property.
    const char* end = std::strchr(property, '.');
    int code = kLegacyTargetMaterialFloat;
    int channel = 0;
    std::string name;
    if (end == nullptr)
        name = property;
    else
    {
        name.assign(property, end);
        // For an attribute ending in a dot this reads the terminator, which falls to the default
        // case and is rejected.
        const char selector = end[1];
        const size_t length = std::strlen(attribute);
        const char last = length > 0 ? attribute[length - 1] : '\0';
        code = kLegacyTargetMaterialColor;
        switch (selector)
        {
            case 'r':
                // "r" is a channel only as the attribute's last character: a
                // longer suffix beginning with it names nothing.
                if (end + 2 != attribute + length)
                    return false;
                channel = 0;
                break;
            case 'x': channel = 0; break;
            case 'g':
            case 'y': channel = 1; break;
            case 'b':
            case 'z': channel = 2; break;
            case 'a':
            case 'w': channel = 3; break;
            // Scale and offset share one four-component value, scale in 0 and 1, offset in 2 and
            // 3: "_MainTex.scale.x" gives channel 0 and "_MainTex.offset.y" gives channel 3. Only
            // the last character tells the components apart.
            case 'o':
                code = kLegacyTargetMaterialTextureST;
                channel = last == 'x' ? 2 : 3;
                break;
            case 's':
                code = kLegacyTargetMaterialTextureST;
                channel = last == 'x' ? 0 : 1;
                break;
            default:
                *targetPtr = nullptr;
                *targetType = kLegacyTargetNone;
                return false;
        }
    }
    const int index = Rizuzev::GetFastPropertyIndexByName(name.c_str());
    // Built-in names carry tags in their top bits and do not fit the record.
    if (index < 0 || index > kMaxMaterialPropertyIndex)
        return false;
    *targetPtr = reinterpret_cast<void*>(static_cast<uintptr_t>(slot));
    *targetType = static_cast<uint32_t>(code) | (static_cast<uint32_t>(index) << 4) | (static_cast<uint32_t>(channel) << 28);
    // The packed type holds the code in bits 0 to 3, the property index in bits 4 to 27 and the
    // channel in bits 28 to 31. Index 5 with channel 1 gives 0x10000050 plus the code. The pointer
    // carries the slot number and must not be dereferenced; SetFloatValue unpacks both, so the two
    // layouts have to change together.
    return true;
}

// Walks depth first and stops at the first marked Transform on each branch. If both "Hips" and
// "Hips/Spine" are marked, only "Hips" is added, so no root lies below another one.
void MarkedRootsRecurse(Transform& transform, const std::vector<Transform*>& marked, std::vector<Transform*>& roots)
{
    for (Transform* candidate : marked)
    {
        if (candidate == &transform)
        {
            roots.push_back(&transform);
            return;
        }
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        MarkedRootsRecurse(transform.GetChild(i), marked, roots);
}
}  // namespace

// ---------------------------------------------------------------------------
// Curve names

uint32_t ElfStringHash(const char* text)
{
    uint32_t h = 0;
    for (const char* c = text; *c != '\0'; ++c)
    {
        // Characters are added as signed values, so a byte of 0x80 or more lowers the sum: 0xE9
        // adds -23. Plain ASCII is unaffected: "ab" gives 0x61, then 0x610 + 0x62 = 0x672.
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
        // Folds the top four bits into bits 4 to 7 and clears them, so the hash stays below
        // 0x10000000 after every character and the next shift loses nothing.
        const uint32_t g = h & 0xF0000000u;
        h ^= g | (g >> 24);
    }
    return h;
}

// Has to run after path and attribute are set and before the ID is looked up or compared, since
// equality tests the hash too. Class and script are left out of the hash: curves that differ only
// there share a hash and are separated by operator==.
void CurveID::CalculateHash()
{
    hash = ElfStringHash(path) ^ 4u ^ ElfStringHash(attribute);
    // Keeps real curves off 0 and 1; InitCurveIDLookup gives the deleted key the hash 1.
    if (hash < 2)
        hash = 2;
}

// The hash comes first as the cheap way to reject a mismatch. Strings are compared by content, so
// equal names held in different clips count as one curve.
bool CurveID::operator==(const CurveID& other) const
{
    // The lookup compares every bucket it walks with its empty key, whose
    // strings are the same literals in every bucket: the same pointer needs
    // no byte comparison.
    return hash == other.hash && classID == other.classID && (path == other.path || std::strcmp(path, other.path) == 0) &&
           (attribute == other.attribute || std::strcmp(attribute, other.attribute) == 0) && script == other.script;
}

// ---------------------------------------------------------------------------
// The lookup

void AnimationBinder::InitCurveIDLookup(CurveIDLookup& lookup)
{
    // The map needs its empty key before any insertion, and a deleted key that differs from it.
    // Neither may equal a real curve.
    CurveID empty;
    lookup.set_empty_key(empty);
    CurveID deleted;
    deleted.hash = 1;
    lookup.set_deleted_key(deleted);
    // Reserves buckets, not entries: size() is still 0, so the first curve gets index 0, and early
    // insertions need no rehash.
    lookup.resize(1024);
}

// Returns the index of the curve's record. A curve already present keeps its first index because
// insert does not overwrite: inserting A, B, A returns 0, 1, 0. The indices stay dense only while
// nothing is erased from the lookup.
unsigned AnimationBinder::InsertCurveIDIntoLookup(CurveIDLookup& lookup, const CurveID& curve)
{
    // Read before the insertion, which would otherwise already have raised the count.
    const unsigned next = static_cast<unsigned>(lookup.size());
    return lookup.insert(std::make_pair(curve, next)).first->second;
}

// ---------------------------------------------------------------------------
// Binding

AnimationBinder::~AnimationBinder()
{
    // The map owns the trees that CalculateTargetPtr caches. Script trees never enter it and are
    // freed there after use.
    for (auto& entry : m_TypeTrees)
        delete entry.second;
    m_TypeTrees.clear();
}

void AnimationBinder::InitializeClass(void*)
{
    // The binder may already exist, because GetAnimationBinder can create it ahead of the
    // registered start-up call.
    if (s_Binder != nullptr)
        return;
    void* memory = VEZOD_MALLOC_ALIGNED(kMemAnimation, sizeof(AnimationBinder), 16);
    s_Binder = new (memory) AnimationBinder();
}

void AnimationBinder::CleanupClass(void*)
{
    if (s_Binder == nullptr)
        return;
    // The object was built by placement new in labelled memory, so it needs an explicit destructor
    // call and the matching free instead of delete.
    s_Binder->~AnimationBinder();
    VEZOD_FREE(kMemAnimation, s_Binder);
    s_Binder = nullptr;
}

AnimationBinder& GetAnimationBinder()
{
    // A tool or test that did not run the runtime's start-up still binds.
    if (s_Binder == nullptr)
        AnimationBinder::InitializeClass(nullptr);
    return *s_Binder;
}

void CalculateTransformRoots(Transform& root, const std::vector<Transform*>& marked, std::vector<Transform*>& roots)
{
    // With nothing marked the walk over the whole hierarchy is skipped. Roots are appended, so the
    // caller clears the list.
    if (!marked.empty())
        MarkedRootsRecurse(root, marked, roots);
}

// Type names must match exactly. A field of another type, such as "int", yields kLegacyTargetNone
// and its curve stays unbound.
int GetAnimatableBindType(const TypeTreeIterator& node)
{
    const char* type = node.Type();
    if (type == nullptr)
        return kLegacyTargetNone;
    if (std::strcmp(type, "float") == 0)
        return kLegacyTargetFloat;
    if (std::strcmp(type, "bool") == 0)
        return kLegacyTargetBool;
    // A UInt8 may be a number or a stored boolean; only the meta flag tells them apart, and plain
    // numbers are not animated.
    if (std::strcmp(type, "UInt8") == 0)
        return (node.GetNode()->m_MetaFlag & kTreatIntegerValueAsBoolean) != 0 ? kLegacyTargetBool : kLegacyTargetNone;
    if (std::strcmp(type, "PPtr<Material>") == 0)
        return kLegacyTargetMaterialReference;
    if (std::strcmp(type, "PPtr<Sprite>") == 0)
        return kLegacyTargetSpriteReference;
    return kLegacyTargetNone;
}

// Resolves an attribute to a pointer and a packed type. What the pointer means depends on the
// type: the address of a value, the target object itself, a material slot, or an offset into a
// managed instance. Special attributes are tried first; most names they do not match go on to the
// type tree. The outputs count only when this returns true.
bool AnimationBinder::CalculateTargetPtr(int classID, Object* target, const char* attribute, void** targetPtr, uint32_t* targetType)
{
    if (target == nullptr || attribute == nullptr)
        return false;
    switch (classID)
    {
        case kGameObjectClassID:
            if (std::strcmp(attribute, "m_IsActive") == 0)
            {
                *targetPtr = target;
                *targetType = kLegacyTargetGameObjectActive;
                return true;
            }
            break;
        // These pointers lead straight to the values stored in the Transform, so a write through
        // them bypasses its setters. That is why BindCurves also reports the affected roots and a
        // change mask. SetFloatValue has no case for these three codes.
        case kTransformClassID:
        {
            Transform& transform = *static_cast<Transform*>(target);
            if (std::strcmp(attribute, "m_LocalPosition") == 0)
            {
                *targetPtr = const_cast<Vector3f*>(&transform.GetLocalPosition());
                *targetType = kLegacyTargetPosition;
                return true;
            }
            if (std::strcmp(attribute, "m_LocalRotation") == 0)
            {
                *targetPtr = const_cast<Quaternionf*>(&transform.GetLocalRotation());
                *targetType = kLegacyTargetRotation;
                return true;
            }
            if (std::strcmp(attribute, "m_LocalScale") == 0)
            {
                *targetPtr = const_cast<Vector3f*>(&transform.GetLocalScale());
                *targetType = kLegacyTargetScale;
                return true;
            }
            break;
        }
        // The target here is a Renderer, as BindCurve picks it, so there is no fall-through to the
        // type tree: its fields are not material properties.
        case kMaterialClassID:
            return ParseMaterialAttribute(attribute, targetPtr, targetType);
        case kSkinnedMeshRendererClassID:
            if (StartsWith(attribute, "blendShape."))
            {
                SkinnedMeshRenderer& renderer = *static_cast<SkinnedMeshRenderer*>(target);
                if (Mesh* mesh = renderer.GetMesh())
                {
                    // The channel index is fixed at binding, from the mesh the renderer has at
                    // that moment. Channel 3 is stored as 0x30 plus the code. Without a mesh or a
                    // matching channel, the name is still tried against the type tree.
                    const int channel = GetChannelIndex(mesh->GetBlendShapeData(), attribute + std::strlen("blendShape."));
                    if (channel >= 0)
                    {
                        *targetPtr = target;
                        *targetType = kLegacyTargetBlendShape | (static_cast<uint32_t>(channel) << 4);
                        return true;
                    }
                }
            }
            break;
        default:
            break;
    }

    // Fields found by name through the class's type tree.
    TypeTree* tree = nullptr;
    TypeTree* scriptTree = nullptr;
    auto cached = m_TypeTrees.find(classID);
    if (cached != m_TypeTrees.end())
        tree = cached->second;
    else
    {
        tree = new TypeTree();
        // The tree is built from the first target of the class and reused for later ones, so a
        // cached class must have the same field offsets in all its objects.
        GenerateTypeTree(*target, *tree);
        // A script's layout depends on its script: its tree is not kept.
        if (classID == kMonoBehaviourClassID)
            scriptTree = tree;
        else
            m_TypeTrees[classID] = tree;
    }
    bool bound = false;
    *targetPtr = nullptr;
    *targetType = kLegacyTargetNone;
    TypeTreeIterator node = FindAttributeInTypeTreeNoArrays(tree->Root(), attribute);
    // A node without a byte offset has no place in memory to write to, even though its name was
    // found.
    if (!node.IsNull() && node.ByteOffset() != TypeTreeNode::kNoByteOffset)
    {
        const int code = GetAnimatableBindType(node);
        if (code != kLegacyTargetNone)
        {
            const uint32_t offset = node.ByteOffset();
            // An offset of 0x80000018 is stored as 0x18 with the managed flag, and the instance's
            // address is added at each write. A native offset of 0x18 becomes a final address
            // right here.
            if ((offset & kManagedOffsetBit) != 0)
            {
                *targetPtr = reinterpret_cast<void*>(static_cast<uintptr_t>(offset & ~kManagedOffsetBit));
                *targetType = static_cast<uint32_t>(code) | kLegacyTargetManagedField;
            }
            else
            {
                *targetPtr = reinterpret_cast<char*>(target) + offset;
                *targetType = static_cast<uint32_t>(code);
            }
            bound = true;
        }
    }
    // Has to wait until the iterator, which points into this tree, is done with. For cached trees
    // the pointer is null and the delete does nothing.
    delete scriptTree;
    return bound;
}

// Fills the record only on success and leaves it untouched on failure, so BindCurves clears the
// target fields first.
bool AnimationBinder::BindCurve(const CurveID& curve, BoundCurveDeprecated& bound, Transform& root)
{
    Transform* transform = curve.path[0] == '\0' ? &root : FindRelativeTransformWithPath(root, curve.path, false);
    // ".." and "/" can name Transforms outside the animated hierarchy, which
    // the component neither owns nor revalidates: those stay unbound.
    if (transform == nullptr || !IsChildOrSameTransform(*transform, root))
        return false;
    Vezod::GameObject* gameObject = transform->GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    Object* target = nullptr;
    // A material is not a component, so its curves are bound to the Renderer that uses it, and the
    // slot in the attribute selects the material.
    if (curve.classID == kMaterialClassID)
        target = GetComponentWithScript(*gameObject, kRendererClassID, static_cast<Object*>(curve.script));
    else if (curve.classID == kGameObjectClassID)
        target = gameObject;
    else
        target = GetComponentWithScript(*gameObject, curve.classID, static_cast<Object*>(curve.script));
    if (target == nullptr)
        return false;
    void* targetPtr = nullptr;
    uint32_t targetType = kLegacyTargetNone;
    if (!CalculateTargetPtr(curve.classID, target, curve.attribute, &targetPtr, &targetType))
        return false;
    bound.targetPtr = targetPtr;
    bound.targetType = targetType;
    bound.targetObject = target;
    // Kept beside the raw pointer because the ID can be checked later without touching an object
    // that may be gone.
    bound.targetInstanceID = target->GetInstanceID();
    return true;
}

void AnimationBinder::BindCurves(const CurveIDLookup& lookup, Transform& root, BoundCurves& boundCurves,
                                 std::vector<Transform*>& affectedRoots, int& transformChangeMask)
{
    const size_t oldSize = boundCurves.size();
    // Lookup indices run from 0 to size() - 1, so one record per entry fits exactly. Added records
    // are raw memory until the loop below assigns them.
    boundCurves.resize_uninitialized(lookup.size());
    // New records start with a clear state mask; old ones keep theirs.
    for (size_t i = oldSize; i < boundCurves.size(); ++i)
        boundCurves[i] = BoundCurveDeprecated();
    affectedRoots.clear();
    transformChangeMask = 0;
    std::vector<Transform*> marked;
    for (const auto& entry : lookup)
    {
        // The map is walked in bucket order, so the stored index, not the position in the walk,
        // picks the record. Only the target fields are reset, which keeps the record's state mask.
        BoundCurveDeprecated& bound = boundCurves[entry.second];
        bound.targetInstanceID = 0;
        bound.targetPtr = nullptr;
        bound.targetType = kLegacyTargetNone;
        bound.targetObject = nullptr;
        const CurveID& curve = entry.first;
        if (!BindCurve(curve, bound, root) || curve.classID != kTransformClassID)
            continue;
        Transform* transform = static_cast<Transform*>(bound.targetObject);
        // Position, rotation and scale curves of one Transform mark it once.
        bool known = false;
        for (Transform* seen : marked)
            known = known || seen == transform;
        if (!known)
            marked.push_back(transform);
        // Collects which parts of any Transform are animated: 1 for position, 2 for rotation, 8
        // for scale. Position and scale curves together give 9, even when they belong to different
        // Transforms.
        if (StartsWith(curve.attribute, "m_LocalPosition"))
            transformChangeMask |= 1;
        else if (StartsWith(curve.attribute, "m_LocalRotation"))
            transformChangeMask |= 2;
        else if (StartsWith(curve.attribute, "m_LocalScale"))
            transformChangeMask |= 8;
    }
    CalculateTransformRoots(root, marked, affectedRoots);
}

// For callers that need only the records: the roots and the change mask are dropped. An object
// without a Transform leaves the records as they were.
void AnimationBinder::BindCurves(const CurveIDLookup& lookup, Vezod::GameObject& rootObject, BoundCurves& boundCurves)
{
    Transform* root = QueryTransform(rootObject);
    if (root == nullptr)
        return;
    std::vector<Transform*> roots;
    int mask = 0;
    BindCurves(lookup, *root, boundCurves, roots, mask);
}

void AnimationBinder::RemoveUnboundCurves(const CurveIDLookup& lookup, BoundCurves& boundCurves)
{
    // Unbound curves keep their records (type 0, skipped by every writer), so
    // the indices handed to the states stay the lookup's.
    if (boundCurves.size() == lookup.size())
        return;
    // When the lookup has grown, the loop clears the added records; when it has shrunk, the
    // surplus is cut off and the loop does not run.
    const size_t oldSize = boundCurves.size();
    boundCurves.resize_uninitialized(lookup.size());
    for (size_t i = oldSize; i < boundCurves.size(); ++i)
        boundCurves[i] = BoundCurveDeprecated();
}

// ---------------------------------------------------------------------------
// Writing

bool AnimationBinder::SetFloatValue(const BoundCurveDeprecated& bound, float value)
{
    // Returns whether a value was written, so a caller can tell a skipped curve from one whose
    // target needs a follow-up.
    const int code = GetLegacyTargetCode(bound.targetType);
    void* address = bound.targetPtr;
    if ((code == kLegacyTargetFloat || code == kLegacyTargetBool) && (bound.targetType & kLegacyTargetManagedField) != 0)
    {
        // The managed instance is fetched for every write, since the record holds only an offset.
        // A script without an instance is skipped.
        MonoObject* instance = bound.targetObject != nullptr ? static_cast<MonoBehaviour*>(bound.targetObject)->GetInstance() : nullptr;
        if (instance == nullptr)
            return false;
        address = reinterpret_cast<char*>(instance) + reinterpret_cast<uintptr_t>(bound.targetPtr);
    }
    switch (code)
    {
        case kLegacyTargetFloat:
            *static_cast<float*>(address) = value;
            return true;
        case kLegacyTargetBool:
            *static_cast<uint8_t*>(address) = IsLegacyBoolTrue(value) ? 1 : 0;
            return true;
        case kLegacyTargetBlendShape:
            static_cast<SkinnedMeshRenderer*>(bound.targetObject)->SetBlendShapeWeight(static_cast<int>(bound.targetType >> 4), value);
            return true;
        case kLegacyTargetGameObjectActive:
            // A deactivation can reach the Animation component and drop its bindings, so the
            // record must not be used after this call. Animation collects such writes and applies
            // them after its pass.
            static_cast<Vezod::GameObject*>(bound.targetObject)->SetSelfActive(IsLegacyBoolTrue(value));
            return true;
        case kLegacyTargetMaterialFloat:
        case kLegacyTargetMaterialColor:
        case kLegacyTargetMaterialTextureST:
        {
            Renderer& renderer = *static_cast<Renderer*>(bound.targetObject);
            const uintptr_t slot = reinterpret_cast<uintptr_t>(bound.targetPtr);
            // The renderer's material count may have changed since binding, so the slot is checked
            // at each write.
            if (slot >= static_cast<uintptr_t>(renderer.GetMaterialCount()))
                return false;
            Vezod::Material* material = static_cast<Vezod::Material*>(renderer.GetAndAssignInstantiatedMaterial(static_cast<int>(slot), true));
            if (material == nullptr)
                return false;
            // Undoes the packing of ParseMaterialAttribute: 0x10000050 plus the code gives
            // property index 5 and channel 1. The type is unsigned, so the shift brings in no sign
            // bits.
            const Rizuzev::FastPropertyName property(static_cast<int32_t>((bound.targetType >> 4) & 0xFFFFFFu));
            const int channel = static_cast<int>(bound.targetType >> 28);
            if (code == kLegacyTargetMaterialTextureST)
                material->SetTextureScaleAndOffsetIndexed(property, channel, value);
            else if (code == kLegacyTargetMaterialColor)
                material->SetColorIndexed(property, channel, value);
            else
                material->SetFloat(property, value);
            return true;
        }
        // Covers unbound records and the codes that a single float cannot express, such as
        // rotations and object references.
        default:
            return false;
    }
}

void AnimationBinder::SetValueAwakeGeneric(const BoundCurveDeprecated& bound)
{
    const int code = GetLegacyTargetCode(bound.targetType);
    // Float and bool fields are written straight into memory, so the object learns of the change
    // only through this call; the other codes SetFloatValue handles go through setters. The awake
    // can change states and bindings, so a caller walking the records must check for that before
    // going on.
    if ((code == kLegacyTargetFloat || code == kLegacyTargetBool) && bound.targetObject != nullptr)
        bound.targetObject->AwakeFromLoad(static_cast<AwakeFromLoadMode>(16));
}
