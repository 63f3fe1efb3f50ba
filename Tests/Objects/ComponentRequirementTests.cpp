/*
 * Checks the lookups that say which components a class requires, which ones it conflicts with and
 * whether it may be included more than once. Each test asks by numeric class ID and compares the
 * answer with literal values; no component is created. The direct lookup returns its own set,
 * while the recursive one fills a set supplied by the caller and also puts the class asked for
 * into it. Sets are compared as vectors, so their iteration order counts too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Objects/ComponentRequirement.h"
#include "Tests/Objects/ObjectTestSupport.h"

namespace
{
class ComponentRequirementTests : public ObjectTestFixture
{
protected:
    // Copies the set in iteration order. The closure test sorts its expected list before
    // comparing, so the set has to iterate in ascending class ID.
    static std::vector<int> Ids(const ClassIDSet& set) { return std::vector<int>(set.begin(), set.end()); }
};

TEST_F(ComponentRequirementTests, RequirementsOfABaseHoldForEveryDerivedClass)
{
    // MeshRenderer inherits Renderer's requirement; the right-hand side keeps the
    // exact class given.
    EXPECT_EQ(Ids(FindRequiredComponentsForComponent(kMeshRendererClassID)), std::vector<int>({kTransformClassID}));
    EXPECT_EQ(Ids(FindRequiredComponentsForComponent(kHingeJoint2DClassID)), std::vector<int>({kTransformClassID, kRigidbody2DClassID}));
    EXPECT_EQ(Ids(FindRequiredComponentsForComponent(kAudioEchoFilterClassID)), std::vector<int>({kAudioBehaviourClassID}));
    EXPECT_EQ(Ids(FindRequiredComponentsForComponent(kCanvasClassID)), std::vector<int>({kRectTransformClassID}));
    EXPECT_EQ(Ids(FindRequiredComponentsForComponent(kClothClassID)), std::vector<int>({kTransformClassID, kSkinnedMeshRendererClassID}));
}

TEST_F(ComponentRequirementTests, TheClosureHoldsTheClassAndEverythingItNeedsOnce)
{
    struct Case
    {
        int classID;
        std::vector<int> closure;
    };
    // The rows name what is needed before what needs it. MeshRenderer requires a Transform of its
    // own, yet the TextMesh row holds the Transform once; a Transform requires nothing, so its
    // closure is itself.
    const Case cases[] = {
        {kHingeJoint2DClassID, {kTransformClassID, kRigidbody2DClassID, kHingeJoint2DClassID}},
        {kFlareLayerClassID, {kTransformClassID, kCameraClassID, kFlareLayerClassID}},
        {kTextMeshClassID, {kTransformClassID, kMeshRendererClassID, kTextMeshClassID}},
        {kConstantForce2DClassID, {kTransformClassID, kRigidbody2DClassID, kConstantForce2DClassID}},
        {kTransformClassID, {kTransformClassID}},
    };
    for (const Case& c : cases)
    {
        ClassIDSet closure(kMemTempAlloc);
        FindAllRequiredComponentsRecursive(c.classID, closure);
        // The case is const, so a copy is sorted to bring the row into the set's order.
        std::vector<int> expected = c.closure;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Ids(closure), expected) << "class " << c.classID;
    }
}

TEST_F(ComponentRequirementTests, AClassAlreadyInTheSetIsNotExpandedAgain)
{
    ClassIDSet closure(kMemTempAlloc);
    // With the class already present the recursion stops at once: MeshRenderer and Transform,
    // which the same class brings into an empty set, stay out. A caller must therefore not insert
    // the class itself beforehand if it wants the closure.
    closure.insert(kTextMeshClassID);
    FindAllRequiredComponentsRecursive(kTextMeshClassID, closure);
    EXPECT_EQ(Ids(closure), std::vector<int>({kTextMeshClassID}));
}

TEST_F(ComponentRequirementTests, ConflictsFollowDerivationOnTheLeftOnlyAndOneDirectionPerRow)
{
    // BoxCollider conflicts with 2D physics through Collider.
    EXPECT_TRUE(FindConflictingComponents(kBoxColliderClassID).contains(kRigidbody2DClassID));
    EXPECT_TRUE(FindConflictingComponents(kHingeJoint2DClassID).contains(kRigidbodyClassID));
    EXPECT_TRUE(FindConflictingComponents(kAreaEffector2DClassID).contains(kEffector2DClassID));
    EXPECT_TRUE(FindConflictingComponents(kConstantForce2DClassID).contains(kColliderClassID));
    // A conflict holds for the listed ID alone: the 3D collider is in this set, the 3D constant
    // force is not.
    EXPECT_FALSE(FindConflictingComponents(kConstantForce2DClassID).contains(kConstantForceClassID));
    // The 3D classes do not list the 2D behaviours back.
    EXPECT_FALSE(FindConflictingComponents(kRigidbodyClassID).contains(kEffector2DClassID));
    EXPECT_FALSE(FindConflictingComponents(kRigidbodyClassID).contains(kPhysicsUpdateBehaviour2DClassID));
    EXPECT_EQ(Ids(FindConflictingComponents(kMeshRendererClassID)), std::vector<int>({kSpriteRendererClassID}));
}

TEST_F(ComponentRequirementTests, MultipleInclusionIsForExactClassesOnly)
{
    // Collider refuses while BoxCollider accepts, so the answer for a base class must not be
    // reused for a class derived from it.
    EXPECT_FALSE(DoesComponentAllowMultipleInclusion(kColliderClassID));
    EXPECT_TRUE(DoesComponentAllowMultipleInclusion(kBoxColliderClassID));
    EXPECT_TRUE(DoesComponentAllowMultipleInclusion(kMonoBehaviourClassID));
    EXPECT_FALSE(DoesComponentAllowMultipleInclusion(kMeshRendererClassID));
    EXPECT_FALSE(DoesComponentAllowMultipleInclusion(kCharacterControllerClassID));
}

TEST_F(ComponentRequirementTests, UnknownClassesGetEmptySetsAndNoReplacementClass)
{
    // IDs without an entry are valid input to each lookup, so callers need not check the ID first.
    for (int classID : {static_cast<int>(kUndefinedClassID), 17, 296, 5000})
    {
        EXPECT_TRUE(FindRequiredComponentsForComponent(classID).empty());
        EXPECT_TRUE(FindConflictingComponents(classID).empty());
        EXPECT_FALSE(DoesComponentAllowMultipleInclusion(classID));
        EXPECT_EQ(GetAllowComponentReplacementClass(classID), -1);
    }
    // A known class can also answer -1, so that value does not tell an unknown ID from a class
    // without a replacement.
    EXPECT_EQ(GetAllowComponentReplacementClass(kBoxColliderClassID), -1);
}
}  // namespace
