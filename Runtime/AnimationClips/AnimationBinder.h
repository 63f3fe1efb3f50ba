// Binding legacy clip curves by name. A curve names its target with a
// Transform path below the animated root, a class ID, an attribute and, for
// script components, a MonoScript; the binder resolves such a name once,
// against one hierarchy, into a record that holds a direct address (or a
// material slot) and a target type code, so that sampling writes every frame
// without any lookup. It also caches one type tree per native class, through
// which float, bool and object-reference fields are found by name.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Runtime/Core/Containers/dynamic_array.h"

class MonoScript;
class Object;
class Transform;
class TypeTree;
class TypeTreeIterator;
namespace Vezod
{
class GameObject;
}

// The name of one curve. It does not own its strings: they belong to the
// clip's curve records, which outlive every lookup that holds the key.
struct CurveID
{
    const char* path;
    int classID;
    const char* attribute;
    MonoScript* script;
    uint32_t hash;

    CurveID() : path(""), classID(-1), attribute(""), script(nullptr), hash(0) {}
    CurveID(const char* curvePath, int curveClassID, const char* curveAttribute, MonoScript* curveScript, uint32_t cachedHash)
        : path(curvePath), classID(curveClassID), attribute(curveAttribute), script(curveScript), hash(cachedHash)
    {
    }

    // The ELF hash of the path, XOR 4, XOR the ELF hash of the attribute; 0 and
    // 1 mark the lookup's empty and deleted slots, so a result below 2 is 2.
    void CalculateHash();
    bool operator==(const CurveID& other) const;
};

// The classic ELF string hash, each byte taken as a signed 8-bit value.
uint32_t ElfStringHash(const char* text);

struct hash_curve
{
    size_t operator()(const CurveID& curve) const { return curve.hash; }
};

typedef google::dense_hash_map<CurveID, unsigned int, hash_curve> CurveIDLookup;

// Target type codes, in bits 0 to 3 of a record's targetType.
enum LegacyTargetType
{
    kLegacyTargetNone = 0,
    kLegacyTargetPosition = 1,
    kLegacyTargetRotation = 2,
    kLegacyTargetScale = 3,
    kLegacyTargetFloat = 5,
    kLegacyTargetBool = 6,
    kLegacyTargetBlendShape = 7,
    kLegacyTargetGameObjectActive = 8,
    kLegacyTargetMaterialReference = 9,
    kLegacyTargetSpriteReference = 10,
    kLegacyTargetMaterialFloat = 11,
    kLegacyTargetMaterialColor = 12,
    kLegacyTargetMaterialTextureST = 13
};

constexpr uint32_t kLegacyTargetTypeMask = 0xF;
// A float or bool field of a script's managed instance: targetPtr holds the
// field's offset inside the instance, which is looked up at every write (a
// script's instance can be replaced while the binding lives).
constexpr uint32_t kLegacyTargetManagedField = 1u << 4;

// A float written to a bool or an active flag: true beyond 0.001 either way.
inline bool IsLegacyBoolTrue(float value)
{
    return value > 0.001f || value < -0.001f;
}

inline int GetLegacyTargetCode(uint32_t targetType)
{
    return static_cast<int>(targetType & kLegacyTargetTypeMask);
}

struct BoundCurveDeprecated
{
    int targetInstanceID = 0;
    void* targetPtr = nullptr;
    uint32_t targetType = kLegacyTargetNone;
    // Owned by the legacy component: bit k is set when its k-th active state
    // animates this curve. The binder never writes it.
    uint32_t stateMask = 0;
    Object* targetObject = nullptr;
};

typedef dynamic_array<BoundCurveDeprecated> BoundCurves;

class AnimationBinder
{
public:
    AnimationBinder() = default;
    ~AnimationBinder();
    AnimationBinder(const AnimationBinder&) = delete;
    AnimationBinder& operator=(const AnimationBinder&) = delete;

    static void InitCurveIDLookup(CurveIDLookup& lookup);
    // The index of the key: the existing one for a name already present, else
    // the number of entries before it. The caller computes the hash first.
    static unsigned InsertCurveIDIntoLookup(CurveIDLookup& lookup, const CurveID& curve);

    // Binds every entry of the lookup below root; the record of an entry is at
    // its index. The topmost animated Transforms go into affectedRoots, and
    // transformChangeMask receives the kinds of Transform values animated.
    void BindCurves(const CurveIDLookup& lookup, Transform& root, BoundCurves& boundCurves, std::vector<Transform*>& affectedRoots,
                    int& transformChangeMask);
    void BindCurves(const CurveIDLookup& lookup, Vezod::GameObject& rootObject, BoundCurves& boundCurves);
    // Binds one curve; false (the record as it was) when its path, component
    // or attribute cannot be resolved.
    bool BindCurve(const CurveID& curve, BoundCurveDeprecated& bound, Transform& root);
    static void RemoveUnboundCurves(const CurveIDLookup& lookup, BoundCurves& boundCurves);

    // Resolves an attribute on an already found target object.
    bool CalculateTargetPtr(int classID, Object* target, const char* attribute, void** targetPtr, uint32_t* targetType);

    // Writes one sampled float into a target other than a Transform value.
    static bool SetFloatValue(const BoundCurveDeprecated& bound, float value);
    // Tells a component that one of its fields was written directly.
    static void SetValueAwakeGeneric(const BoundCurveDeprecated& bound);

    static void InitializeClass(void*);
    static void CleanupClass(void*);

private:
    std::map<int, TypeTree*> m_TypeTrees;
};

AnimationBinder& GetAnimationBinder();

// Depth first from the root, children in order: a marked Transform is
// appended and its subtree is not visited.
void CalculateTransformRoots(Transform& root, const std::vector<Transform*>& marked, std::vector<Transform*>& roots);
// The target type code a type-tree node can be animated as; 0 when none.
int GetAnimatableBindType(const TypeTreeIterator& node);
