// Tracked poses against GLM: eye view matrices, camera poses placed on their
// reference, the parent's scale, the eye separation and the head blend.
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "Runtime/Objects/Transform.h"
#include "Runtime/VR/OVRPlugin.h"
#include "Runtime/VR/VRInput.h"
#include "Tests/VR/VRTestSupport.h"

namespace
{
using vrtest::FromGLM;
using vrtest::ToGLM;

// A plain input whose poses the test sets.
class ScriptedInput final : public VRInput
{
public:
    // Leaves the stored poses alone, so what a test passes to SetNodePose stands until the test
    // changes it.
    void Update(unsigned int) override {}
};

// Absolute, per component. Coordinates here stay within a few units, where neighbouring floats lie
// at most about 5e-7 apart, so this leaves room for a chain of matrix and quaternion products.
const float kTolerance = 1e-5f;

// The view of an eye whose world pose is (position, rotation): camera space
// looks down -z.
glm::mat4 ViewOfWorldPose(const glm::vec3& position, const glm::quat& rotation)
{
    // Rotation first, then translation. In the other order the position would be swung around the
    // origin.
    const glm::mat4 world = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation);
    // The inverse brings world points into the eye's frame, where forward is +z; the flip comes
    // last. For an eye at the origin, a point at (0, 0, 1) ends at (0, 0, -1).
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(world);
}

// Each axis is checked on its own, so a failure names the axis. A NaN in actual fails too, because
// no comparison with NaN holds; the bad pose test depends on that.
void ExpectVectorNear(const Vector3f& actual, const glm::vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

// Equal as rotations (q and -q are the same rotation).
void ExpectRotationNear(const Quaternionf& actual, const glm::quat& expected)
{
    // A negative dot product means the two lie in opposite hemispheres, so expected is negated
    // before the comparison. With actual (0, 0, 0, 1) and expected (0, 0, 0, -1) the dot is -1 and
    // the parts then agree.
    const float sign = Dot(actual, FromGLM(expected)) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(actual.x, sign * expected.x, kTolerance);
    EXPECT_NEAR(actual.y, sign * expected.y, kTolerance);
    EXPECT_NEAR(actual.z, sign * expected.z, kTolerance);
    EXPECT_NEAR(actual.w, sign * expected.w, kTolerance);
}

// Takes degrees and an axis of any nonzero length. The axis is normalized because angleAxis gives
// a unit quaternion only for a unit axis; {1, 0.3f, 0} would otherwise scale the result.
glm::quat AxisAngle(float degrees, const glm::vec3& axis)
{
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

class VRInputTest : public VRTest
{
protected:
    // Makes a game object and returns its transform with the given local pose. Without a parent
    // the local pose is also the world pose.
    Transform& MakeTransform(const Vector3f& localPosition, const glm::quat& localRotation, Transform* parent = nullptr)
    {
        Transform& transform = *QueryTransform(MakeGameObject("Transform", nullptr));
        if (parent != nullptr)
            transform.SetParent(parent, Transform::kKeepLocalValues);
        // Set after the parent is attached, so the values count in the parent's space.
        transform.SetLocalPosition(localPosition);
        transform.SetLocalRotation(FromGLM(localRotation));
        return transform;
    }
};
}  // namespace

TEST_F(VRInputTest, FreshInputHasZeroPosesAndTheFlipOnlyView)
{
    ScriptedInput input;
    for (int node = 0; node < 4; ++node)
    {
        // A null reference means no reference pose, so the stored pose comes back as it is. The
        // comparison is exact: a fresh pose has to be precisely zero and identity.
        EXPECT_EQ(input.GetLocalPosition(static_cast<VRNode>(node), PPtr<Transform>()), Vector3f(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(input.GetLocalRotation(static_cast<VRNode>(node), PPtr<Transform>()), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    }
    // The tolerance of 0 asks for exactly diag(1, 1, -1, 1), with no rounding left from an inverse
    // or a product.
    cameratest::ExpectMatrixNear(input.GetWorldToCameraMatrix(kVRNodeLeftEye, PPtr<Transform>()),
                                 glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)), 0.0f);
}

TEST_F(VRInputTest, EyeViewsMatchTheWorldPoseOfTheEyeOnTheReference)
{
    struct Case
    {
        const char* name;
        glm::vec3 referencePosition;
        glm::quat referenceRotation;
        glm::vec3 eyePosition;
        glm::quat eyeRotation;
        float parentScale;  // 0: no parent
    };
    // The rows add one factor at a time: the eye pose alone, then a turned reference, then a
    // parent with its own turn and scale. In the second row the 90 degree turn sends the eye
    // offset (0.032, 0, 0) to (0, 0, -0.032), so the eye sits at (1, 1.6, -2.032).
    const Case cases[] = {
        {"identity reference", {0, 0, 0}, AxisAngle(0, {0, 1, 0}), {-0.032f, 0.1f, 0.02f}, AxisAngle(10, {0, 1, 0}), 0},
        {"turned reference", {1, 1.6f, -2}, AxisAngle(90, {0, 1, 0}), {0.032f, 0, 0}, AxisAngle(-25, {1, 0.3f, 0}), 0},
        {"parent scaled by 2", {0.5f, 1.6f, 0}, AxisAngle(30, {0, 1, 0}), {0.032f, 0.05f, -0.01f}, AxisAngle(5, {0, 0, 1}), 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transform* parent = nullptr;
        glm::mat4 parentWorld(1.0f);
        if (c.parentScale != 0.0f)
        {
            parent = &MakeTransform(Vector3f(3, 0, 1), AxisAngle(-40, {0, 1, 0}));
            parent->SetLocalScale(Vector3f(c.parentScale, c.parentScale, c.parentScale));
            // Built without the scale, which goes into the offsets below instead. That also keeps
            // the upper 3x3 a pure rotation, as quat_cast needs.
            parentWorld = glm::translate(glm::mat4(1.0f), glm::vec3(3, 0, 1)) * glm::mat4_cast(AxisAngle(-40, {0, 1, 0}));
        }
        Transform& camera = MakeTransform(FromGLM(c.referencePosition), c.referenceRotation, parent);
        ScriptedInput input;
        input.SetNodePose(kVRNodeLeftEye, FromGLM(c.eyePosition), FromGLM(c.eyeRotation));
        // Captures the camera's local pose as it is now, so the parent and the local values have
        // to be in place before this call.
        input.InsertReferenceTransformIfNecessary(&camera);

        // The eye's pose in the parent's space, then in the world: the
        // parent's scale stretches the offsets, never the rotation.
        const float scale = c.parentScale != 0.0f ? c.parentScale : 1.0f;
        // In the third row the eye offset turned by 30 degrees is about (0.0227, 0.05, -0.0247).
        // Added to the reference it gives (0.5227, 1.65, -0.0247), and the scale of 2 makes that
        // (1.0454, 3.3, -0.0493).
        const glm::vec3 local = scale * (c.referencePosition + c.referenceRotation * c.eyePosition);
        const glm::quat parentRotation = glm::quat_cast(parentWorld);
        const glm::vec3 world = glm::vec3(parentWorld * glm::vec4(local, 1.0f));
        // The rightmost rotation applies first: the eye within the reference, the reference within
        // the parent, the parent within the world.
        const glm::mat4 expected = ViewOfWorldPose(world, parentRotation * c.referenceRotation * c.eyeRotation);
        cameratest::ExpectMatrixNear(input.GetWorldToCameraMatrix(kVRNodeLeftEye, &camera), expected, kTolerance);

        // Unlike the view, the local pose leaves the parent's scale out: x is 0.5227 in the third
        // row, not 1.0454. The scale takes effect once the value sits on a transform below that
        // parent.
        ExpectVectorNear(input.GetLocalPosition(kVRNodeLeftEye, &camera), c.referencePosition + c.referenceRotation * c.eyePosition);
        ExpectRotationNear(input.GetLocalRotation(kVRNodeLeftEye, &camera), c.referenceRotation * c.eyeRotation);
    }
}

// All four valid nodes get a nonzero pose first, so an index that was clamped or wrapped into
// their range would show up as a wrong value.
TEST_F(VRInputTest, NodesAboveThreeUseNoPose)
{
    Transform& camera = MakeTransform(Vector3f(0, 1.6f, 0), AxisAngle(20, {0, 1, 0}));
    ScriptedInput input;
    for (int node = 0; node < 4; ++node)
        input.SetNodePose(static_cast<VRNode>(node), Vector3f(0.1f, 0.2f, 0.3f), FromGLM(AxisAngle(45, {1, 0, 0})));
    input.InsertReferenceTransformIfNecessary(&camera);
    for (int node : {4, 7, 1000, -1})
    {
        SCOPED_TRACE(node);
        // Zero although the camera has a reference at height 1.6: for such a node the local
        // getters apply neither a pose nor the reference, while the view matrix below still uses
        // the reference.
        EXPECT_EQ(input.GetLocalPosition(static_cast<VRNode>(node), &camera), Vector3f(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(input.GetLocalRotation(static_cast<VRNode>(node), &camera), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
        // Only the flip and the reference: the camera's own captured pose.
        cameratest::ExpectMatrixNear(input.GetWorldToCameraMatrix(static_cast<VRNode>(node), &camera),
                                     ViewOfWorldPose(glm::vec3(0, 1.6f, 0), AxisAngle(20, {0, 1, 0})), kTolerance);
    }
}

TEST_F(VRInputTest, ReferenceIsCapturedOnceAndRestoredByTheReset)
{
    Transform& camera = MakeTransform(Vector3f(0, 1.6f, 0), AxisAngle(0, {0, 1, 0}));
    ScriptedInput input;
    // Never driven: the identity reference, so the raw pose.
    input.SetNodePose(kVRNodeHead, Vector3f(0, 0.1f, 0), Quaternionf(0, 0, 0, 1));
    ExpectVectorNear(input.GetLocalPosition(kVRNodeHead, &camera), glm::vec3(0, 0.1f, 0));

    input.InsertReferenceTransformIfNecessary(&camera);
    // Drives the camera with its own result, so its current pose now differs from the captured
    // one: 1.6 + 0.1 = 1.7.
    camera.SetLocalPosition(input.GetLocalPosition(kVRNodeHead, &camera));
    ExpectVectorNear(camera.GetLocalPosition(), glm::vec3(0, 1.7f, 0));
    // A second capture keeps the first reference.
    input.InsertReferenceTransformIfNecessary(&camera);
    // Had the second call captured the driven pose, this would be 1.7 + 0.1 = 1.8.
    ExpectVectorNear(input.GetLocalPosition(kVRNodeHead, &camera), glm::vec3(0, 1.7f, 0));

    // Puts the captured pose back on the camera, drops the reference and also zeroes the node
    // poses, which the last check shows: a kept head pose would still give y = 0.1.
    input.ResetAllReferenceTransforms();
    ExpectVectorNear(camera.GetLocalPosition(), glm::vec3(0, 1.6f, 0));
    EXPECT_EQ(input.GetReferenceCount(), 0u);
    EXPECT_EQ(input.GetLocalPosition(kVRNodeHead, PPtr<Transform>()), Vector3f(0.0f, 0.0f, 0.0f));
}

// The device places each frame's cameras by their place in its list: a place
// that holds another camera than last frame, or the same after a reset, finds
// that camera's own reference.
TEST_F(VRInputTest, PlacedCamerasKeepTheirOwnReferenceWhateverTheirSlot)
{
    Transform& left = MakeTransform(Vector3f(-1, 0, 0), AxisAngle(0, {0, 1, 0}));
    Transform& right = MakeTransform(Vector3f(1, 0, 0), AxisAngle(90, {0, 1, 0}));
    ScriptedInput input;
    input.SetNodePose(kVRNodeHead, Vector3f(0, 0, 1), Quaternionf(0, 0, 0, 1));
    struct Frame
    {
        Transform* slots[2];
    };
    // The second frame swaps the places, the third leaves one empty and does not place the left
    // camera, and the fourth brings it back to a place that last held the right one.
    const Frame frames[] = {{{&left, &right}}, {{&right, &left}}, {{&right, nullptr}}, {{&left, &right}}};
    for (const Frame& frame : frames)
    {
        for (size_t slot = 0; slot < 2; ++slot)
        {
            Transform* transform = frame.slots[slot];
            if (transform == nullptr)
                continue;
            Vector3f position;
            Quaternionf rotation;
            // No separate capture is made here: the first placement of a camera takes its
            // reference, and later ones reuse it.
            input.PlaceNodeOnReference(kVRNodeHead, *transform, slot, position, rotation);
            // Left looks down +z, right was turned to +x: the head's step forward follows.
            ExpectVectorNear(position, transform == &left ? glm::vec3(-1, 0, 1) : glm::vec3(2, 0, 0));
            ExpectRotationNear(rotation, transform == &left ? AxisAngle(0, {0, 1, 0}) : AxisAngle(90, {0, 1, 0}));
            // Moves the camera off its captured pose, so a reference taken anew would drift: the
            // left camera would reach z = 2 in the second frame instead of 1.
            transform->SetLocalPosition(position);
        }
        // Still two after the third frame, so a camera that sits out a frame keeps its reference.
        EXPECT_EQ(input.GetReferenceCount(), 2u);
    }
    // After a reset the places hold nothing: the cameras are captured where
    // they were put back, not where they were driven to.
    input.ResetAllReferenceTransforms();
    // The reset put the camera back at x = -1. The move makes a stale entry visible, since place 0
    // held this same camera in the last frame and would answer -1.
    left.SetLocalPosition(Vector3f(-3, 0, 0));
    Vector3f position;
    Quaternionf rotation;
    input.PlaceNodeOnReference(kVRNodeHead, left, 0, position, rotation);
    // z is 0 rather than 1 because the reset cleared the head pose as well.
    ExpectVectorNear(position, glm::vec3(-3, 0, 0));
    EXPECT_EQ(input.GetReferenceCount(), 1u);
}

TEST_F(VRInputTest, ResetSkipsACameraDestroyedWhileReferenced)
{
    Transform& camera = MakeTransform(Vector3f(1, 2, 3), AxisAngle(0, {0, 1, 0}));
    ScriptedInput input;
    input.InsertReferenceTransformIfNecessary(&camera);
    // Destroyed while its entry is still listed, so the reset has to pass over the dead camera and
    // yet drop the entry.
    Destroy(camera.GetGameObject());
    input.ResetAllReferenceTransforms();
    EXPECT_EQ(input.GetReferenceCount(), 0u);
}

TEST_F(VRInputTest, EyeSeparationIsMeasuredInEachEyesOwnFrame)
{
    ScriptedInput input;
    // Uneven halves on purpose: 0.03 + 0.034 = 0.064, whereas doubling either eye's offset would
    // give 0.06 or 0.068.
    input.SetNodePose(kVRNodeLeftEye, Vector3f(-0.03f, 0, 0), Quaternionf(0, 0, 0, 1));
    input.SetNodePose(kVRNodeRightEye, Vector3f(0.034f, 0, 0), Quaternionf(0, 0, 0, 1));
    EXPECT_NEAR(input.GetEyeSeparation(), 0.064f, kTolerance);

    const glm::quat turn = AxisAngle(35, {0, 1, 0});
    const glm::vec3 left = turn * glm::vec3(-0.032f, 0, 0), right = turn * glm::vec3(0.032f, 0, 0);
    input.SetNodePose(kVRNodeLeftEye, FromGLM(left), FromGLM(turn));
    input.SetNodePose(kVRNodeRightEye, FromGLM(right), FromGLM(turn));
    // The conjugate of a unit quaternion is its inverse, so this undoes the head turn. Plain x
    // values would differ by only 0.064 * cos(35°), about 0.0524.
    const float expected = std::fabs((glm::conjugate(turn) * right).x - (glm::conjugate(turn) * left).x);
    EXPECT_NEAR(input.GetEyeSeparation(), expected, kTolerance);
    EXPECT_NEAR(input.GetEyeSeparation(), 0.064f, kTolerance);
}

// The plug-in's input, fed by the substitute headset's pose script.
class VRInputOculusTest : public VRInputTest
{
protected:
    // Each step feeds the next: the handle serves both the substitute's control calls and the
    // function table, and the input gets the table last. The assertions stop the setup before a
    // later step uses what an earlier one failed to give.
    void SetUp() override
    {
        VRInputTest::SetUp();
        m_Library = vrtest::OpenLibrary(VEZOD_OVRPLUGIN_SUBSTITUTE);
        ASSERT_TRUE(m_Substitute.Bind(m_Library));
        m_Substitute.reset();
        ASSERT_TRUE(LoadOVRPluginFromHandle(m_Library, &m_Table));
        m_Input.SetOculusPlugin(&m_Table);
    }

    vrtest::Substitute m_Substitute;
    void* m_Library = nullptr;
    // Declared before m_Input, which is given its address: members are destroyed in reverse order,
    // so the table outlives the input.
    OVRPlugin m_Table;
    VRInputOculus m_Input;
};

TEST_F(VRInputOculusTest, PosesChangeHandednessAndTheHeadBlendsTheShortWay)
{
    // Plug-in axes are right-handed: z and the x, y rotation parts flip.
    const glm::quat left = AxisAngle(170, {0, 1, 0});
    // The same kind of turn but with the quaternion of the other hemisphere.
    const glm::quat right = -AxisAngle(-170, {0, -1, 0.1f});
    // The initializers run rotation x, y, z, w and then position x, y, z, with the left eye first.
    const ovrpPosef poses[] = {{left.x, left.y, left.z, left.w, -0.032f, 1.5f, 0.25f}, {right.x, right.y, right.z, right.w, 0.032f, 1.5f, 0.2f}};
    // Guards the test data: the dot is about -0.995, so averaging the two without negating one
    // would nearly cancel them and the short way is really exercised.
    ASSERT_LT(glm::dot(left, right), 0.0f);
    m_Substitute.setPoseScript(poses, 1);
    m_Input.Update(1);

    // glm::quat takes w first. The left eye's turn of 170 degrees about y becomes one of -170
    // degrees.
    const glm::quat engineLeft(left.w, -left.x, -left.y, left.z), engineRight(right.w, -right.x, -right.y, right.z);
    ExpectVectorNear(m_Input.GetLocalPosition(kVRNodeLeftEye, PPtr<Transform>()), glm::vec3(-0.032f, 1.5f, -0.25f));
    ExpectVectorNear(m_Input.GetLocalPosition(kVRNodeRightEye, PPtr<Transform>()), glm::vec3(0.032f, 1.5f, -0.2f));
    ExpectRotationNear(m_Input.GetLocalRotation(kVRNodeLeftEye, PPtr<Transform>()), engineLeft);
    for (VRNode node : {kVRNodeCenterEye, kVRNodeHead})
    {
        // The midpoint of the eyes after conversion: x is (-0.032 + 0.032) / 2 = 0 and z is (-0.25
        // - 0.2) / 2 = -0.225.
        ExpectVectorNear(m_Input.GetLocalPosition(node, PPtr<Transform>()), glm::vec3(0.0f, 1.5f, -0.225f));
        // The short-way midpoint: what slerp gives at one half.
        ExpectRotationNear(m_Input.GetLocalRotation(node, PPtr<Transform>()), glm::slerp(engineLeft, engineRight, 0.5f));
    }
    // Searched as one string, so the frame update must come before both eye reads, with no other
    // recorded call in between.
    EXPECT_NE(m_Substitute.CallRecord().find("ovrp_Update(1)\novrp_GetEyePose(0)\novrp_GetEyePose(1)\n"), std::string::npos);
}

TEST_F(VRInputOculusTest, BadPosesKeepTheLastGoodOne)
{
    const ovrpPosef good[] = {{0, 0, 0, 1, -0.03f, 1, 0}, {0, 0, 0, 1, 0.03f, 1, 0}};
    m_Substitute.setPoseScript(good, 1);
    m_Input.Update(1);
    const float nan = std::nanf("");
    // The left pose has NaN in both rotation and position. The right one has a usable position but
    // an all-zero quaternion, which is no rotation.
    const ovrpPosef bad[] = {{nan, 0, 0, 1, nan, 1, 0}, {0, 0, 0, 0, 0.5f, 1, 0}};
    m_Substitute.setPoseScript(bad, 1);
    m_Input.Update(2);
    ExpectVectorNear(m_Input.GetLocalPosition(kVRNodeLeftEye, PPtr<Transform>()), glm::vec3(-0.03f, 1, 0));
    // 0.5 here would mean the position was taken although its rotation was refused; a pose is
    // accepted or refused as a whole.
    ExpectVectorNear(m_Input.GetLocalPosition(kVRNodeRightEye, PPtr<Transform>()), glm::vec3(0.03f, 1, 0));
    EXPECT_NEAR(m_Input.GetEyeSeparation(), 0.06f, kTolerance);
}
