/*
 * Answers which component classes another class needs, excludes or may repeat, from static tables
 * that the first query fills. The start-up hook only allocates empty tables; each public query
 * goes through InitComponentRequirements, which fills them once from the class registry's
 * derivation data. Rules for required and conflicting classes are spread over derived classes
 * while filling, so a query is a lookup of one exact class ID. The recursive query follows the
 * direct requirements to their closure in the caller's set. The shutdown hook frees the tables and
 * clears the flag, so a later query would build them again.
 */
#include "Runtime/Objects/ComponentRequirement.h"

#include <algorithm>
#include <map>
#include <set>

#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"

bool ClassIDSet::insert(int classID)
{
    // lower_bound gives the first element not less than classID, which is both the duplicate check
    // and the place that keeps the array ascending: inserting 5 into {1, 4, 9} finds 9 and yields
    // {1, 4, 5, 9}. The binary search in contains() depends on this order.
    int* position = std::lower_bound(m_IDs.begin(), m_IDs.end(), classID);
    if (position != m_IDs.end() && *position == classID)
        return false;
    m_IDs.insert(position, classID);
    return true;
}

bool ClassIDSet::contains(int classID) const
{
    return std::binary_search(m_IDs.begin(), m_IDs.end(), classID);
}

namespace
{
typedef std::map<int, ClassIDSet> ClassIDSetMap;

// Constant-initialized, so these pointers are already null when static constructors in other
// translation units run a query.
ClassIDSetMap* gRequiredClasses = nullptr;
ClassIDSetMap* gConflictingClasses = nullptr;
std::set<int>* gAllowsMultipleInclusion = nullptr;
// Nothing fills it; kept so that the replacement query has the shape callers expect.
std::set<int>* gDoesComponentAllowReplacement = nullptr;
bool gComponentRequirementsInitialized = false;

void CreateComponentRequirementTables(void*)
{
    // A query made before the start-up hook has already built and filled the tables; returning
    // here keeps them instead of replacing them with empty ones.
    if (gRequiredClasses != nullptr)
        return;
    gRequiredClasses = VEZOD_NEW(ClassIDSetMap, kMemResource)();
    gConflictingClasses = VEZOD_NEW(ClassIDSetMap, kMemResource)();
    gAllowsMultipleInclusion = VEZOD_NEW(std::set<int>, kMemResource)();
    gDoesComponentAllowReplacement = VEZOD_NEW(std::set<int>, kMemResource)();
    gComponentRequirementsInitialized = false;
}

void DestroyComponentRequirementTables(void*)
{
    // The four tables are created and deleted together, so this one pointer stands for all of
    // them.
    if (gRequiredClasses == nullptr)
        return;
    VEZOD_DELETE(gRequiredClasses, kMemResource);
    VEZOD_DELETE(gConflictingClasses, kMemResource);
    VEZOD_DELETE(gAllowsMultipleInclusion, kMemResource);
    VEZOD_DELETE(gDoesComponentAllowReplacement, kMemResource);
    gRequiredClasses = nullptr;
    gConflictingClasses = nullptr;
    gAllowsMultipleInclusion = nullptr;
    gDoesComponentAllowReplacement = nullptr;
    gComponentRequirementsInitialized = false;
}

RegisterRuntimeInitializeAndCleanup s_ComponentRequirementTables(CreateComponentRequirementTables, DestroyComponentRequirementTables);

// Adds an empty set when the class has none, so even a lookup may write to the map. std::map never
// moves its nodes, so a returned reference stays valid while other classes are added, until the
// tables are destroyed.
ClassIDSet& SetOf(ClassIDSetMap& map, int classID)
{
    ClassIDSetMap::iterator it = map.find(classID);
    if (it == map.end())
        it = map.emplace(classID, ClassIDSet(kMemResource)).first;
    return it->second;
}

// A rule declared for a class holds for the class and everything derived from it,
// abstract classes included.
void AddForClassAndDerived(ClassIDSetMap& map, int classID, int target)
{
    dynamic_array<int> derived(kMemTempAlloc);
    Object::FindAllDerivedClasses(classID, derived, false);
    // The class itself must carry the rule too, so it is added when the registry's list leaves it
    // out.
    if (std::find(derived.begin(), derived.end(), classID) == derived.end())
        derived.push_back(classID);
    // Only the left-hand side is expanded. The target is stored as the exact ID given, so
    // contains() on such a set does not match a class merely derived from the target.
    for (int derivedClassID : derived)
        SetOf(map, derivedClassID).insert(target);
}

void Require(int classID, int required)
{
    AddForClassAndDerived(*gRequiredClasses, classID, required);
}

void Conflict(int classID, int conflicting)
{
    AddForClassAndDerived(*gConflictingClasses, classID, conflicting);
}

void FillRequiredClasses()
{
    static const int kNeedTransform[] = {
        kRendererClassID, kMeshFilterClassID, kParticleAnimatorClassID, kEllipsoidParticleEmitterClassID,
        kWorldParticleColliderClassID, kParticleSystemClassID, kParticleSystemRendererClassID, kCameraClassID,
        kLightClassID, kSpriteRendererClassID, kRigidbodyClassID, kRigidbody2DClassID, kCollider2DClassID,
        kJoint2DClassID, kGUIElementClassID, kAudioSourceClassID, kAudioListenerClassID, kAudioReverbZoneClassID,
        kTextMeshClassID, kColliderClassID, kHaloClassID, kClothClassID};
    for (int classID : kNeedTransform)
        Require(classID, kTransformClassID);

    static const int kAudioFilters[] = {kAudioLowPassFilterClassID, kAudioEchoFilterClassID, kAudioDistortionFilterClassID,
                                        kAudioReverbFilterClassID, kAudioHighPassFilterClassID, kAudioChorusFilterClassID};
    for (int classID : kAudioFilters)
        Require(classID, kAudioBehaviourClassID);

    // Rules accumulate in one set per class: kJoint2DClassID already holds kTransformClassID from
    // the list above and now holds kRigidbody2DClassID as well.
    Require(kJoint2DClassID, kRigidbody2DClassID);
    Require(kConstantForce2DClassID, kRigidbody2DClassID);
    Require(kTextMeshClassID, kMeshRendererClassID);
    Require(kJointClassID, kRigidbodyClassID);
    Require(kConstantForceClassID, kRigidbodyClassID);
    Require(kFlareLayerClassID, kCameraClassID);
    Require(kGUILayerClassID, kCameraClassID);
    Require(kCanvasClassID, kRectTransformClassID);
    Require(kClothClassID, kSkinnedMeshRendererClassID);
}

void FillConflictingClasses()
{
    // Conflict() writes only into the set of its first argument, so a mutual exclusion takes two
    // calls, one for each direction.
    Conflict(kMeshFilterClassID, kTextMeshClassID);
    Conflict(kMeshFilterClassID, kSpriteRendererClassID);
    Conflict(kTextMeshClassID, kMeshFilterClassID);
    Conflict(kSpriteRendererClassID, kMeshFilterClassID);
    Conflict(kSpriteRendererClassID, kMeshRendererClassID);
    Conflict(kMeshRendererClassID, kSpriteRendererClassID);

    // 3D and 2D physics exclude each other on one game object.
    static const int kPhysics3D[] = {kRigidbodyClassID, kColliderClassID, kJointClassID, kConstantForceClassID};
    static const int kPhysics2D[] = {kRigidbody2DClassID, kCollider2DClassID, kJoint2DClassID};
    for (int classID : kPhysics3D)
        for (int conflicting : kPhysics2D)
            Conflict(classID, conflicting);
    for (int classID : kPhysics2D)
        for (int conflicting : kPhysics3D)
            Conflict(classID, conflicting);

    // One-directional: the 3D classes do not list these back.
    static const int kPhysics3DBodies[] = {kRigidbodyClassID, kColliderClassID, kJointClassID};
    // kConstantForceClassID is in kPhysics3D but not in this list, so these two 2D classes do not
    // name it as a conflict.
    for (int conflicting : kPhysics3DBodies)
    {
        Conflict(kPhysicsUpdateBehaviour2DClassID, conflicting);
        Conflict(kEffector2DClassID, conflicting);
    }
    // At most one effector per game object.
    Conflict(kEffector2DClassID, kEffector2DClassID);
}

void FillMultipleInclusion()
{
    static const int kMultiple[] = {
        kSpringJoint2DClassID, kDistanceJoint2DClassID, kHingeJoint2DClassID, kSliderJoint2DClassID, kWheelJoint2DClassID,
        kConstantForce2DClassID, kHingeJointClassID, kFixedJointClassID, kCharacterJointClassID, kConfigurableJointClassID,
        kSpringJointClassID, kAudioSourceClassID, kOffMeshLinkClassID, kSkyboxClassID, kMonoBehaviourClassID,
        kNetworkViewClassID, kBoxColliderClassID, kSphereColliderClassID, kCapsuleColliderClassID, kMeshColliderClassID,
        kCircleCollider2DClassID, kBoxCollider2DClassID, kEdgeCollider2DClassID, kPolygonCollider2DClassID};
    // Unlike the other tables, these IDs go in without their derived classes, so each repeatable
    // class has to be listed itself; kJointClassID, for example, is not in the table although
    // several joints are.
    gAllowsMultipleInclusion->insert(std::begin(kMultiple), std::end(kMultiple));
}
}  // namespace

void InitComponentRequirements()
{
    // The flag rather than the table pointers tells whether the rules are in, because the start-up
    // hook leaves allocated but empty tables.
    if (gComponentRequirementsInitialized)
        return;
    // Queries made outside the runtime's start-up and shutdown (early static code)
    // still get tables.
    CreateComponentRequirementTables(nullptr);
    // Set after the tables are created, because creating them clears the flag.
    gComponentRequirementsInitialized = true;
    FillRequiredClasses();
    FillConflictingClasses();
    FillMultipleInclusion();
}

const ClassIDSet& FindRequiredComponentsForComponent(int classID)
{
    InitComponentRequirements();
    return SetOf(*gRequiredClasses, classID);
}

const ClassIDSet& FindConflictingComponents(int classID)
{
    InitComponentRequirements();
    return SetOf(*gConflictingClasses, classID);
}

void FindAllRequiredComponentsRecursive(int classID, ClassIDSet& result)
{
    InitComponentRequirements();
    // A class already in the set counts as expanded, so a caller that puts classID in beforehand
    // gets none of its requirements. Starting empty with kJoint2DClassID, the result gains the
    // joint, kTransformClassID and kRigidbody2DClassID; the transform that the rigidbody also
    // requires is then found present and skipped.
    if (!result.insert(classID))
        return;
    // The set may grow while a nested call runs; the requirements of one class
    // are a separate set that no call modifies.
    const ClassIDSet& required = FindRequiredComponentsForComponent(classID);
    for (int requiredClassID : required)
        FindAllRequiredComponentsRecursive(requiredClassID, result);
}

bool DoesComponentAllowMultipleInclusion(int classID)
{
    InitComponentRequirements();
    return gAllowsMultipleInclusion->count(classID) != 0;
}

int GetAllowComponentReplacementClass(int classID)
{
    InitComponentRequirements();
    // Walks from the class towards the root. kObjectClassID is tested before the loop stops at it,
    // and a class without a known base ends the walk through kUndefinedClassID.
    for (int current = classID; current != kUndefinedClassID; current = Object::GetSuperClassID(current))
    {
        if (gDoesComponentAllowReplacement->count(current) != 0)
            return current;
        if (current == kObjectClassID)
            break;
    }
    return -1;
}
