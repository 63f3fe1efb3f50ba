// Local and world values, matrices and change notification of transforms,
// checked against chains composed independently with GLM in double precision.
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "Tests/Objects/TransformTestSupport.h"

namespace
{
using Vezod::GameObject;

// NaN differs from itself, so a setter that compares old and new values sees a change each time,
// and a result that should be NaN has to be tested with isnan.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Relative tolerance: errors grow with the magnitude of the values compared.
void ExpectNear(const glm::dvec3& expected, const Vector3f& actual, double tolerance, const char* what)
{
    // The floor of 1 makes the tolerance absolute for short vectors. For a vector of length 50 and
    // a tolerance of 1e-5, each component may be off by 5e-4.
    double scale = std::max(1.0, glm::length(expected));
    EXPECT_NEAR(expected.x, actual.x, tolerance * scale) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance * scale) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance * scale) << what;
}

void ExpectSameRotation(const glm::dquat& expected, const Quaternionf& actual, double tolerance)
{
    // q and -q are the same rotation.
    double dot = expected.x * actual.x + expected.y * actual.y + expected.z * actual.z + expected.w * actual.w;
    // For unit quaternions the absolute dot product is the cosine of half the angle between them,
    // so the tolerance is not an angle: 2e-5 admits about 0.013 radians. A result that has lost
    // its unit length can fail here too.
    EXPECT_NEAR(1.0, std::fabs(dot), tolerance);
}

void ExpectMatrixNear(const glm::dmat4& expected, const Matrix4x4f& actual, double tolerance)
{
    // GLM indexes the column first while Get takes the row first. Mixing them up would compare
    // against the transpose, which for a pure rotation is its inverse.
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            // Each element is scaled by its own magnitude, so a large translation does not loosen
            // the check of the rotation elements.
            double scale = std::max(1.0, std::fabs(expected[column][row]));
            EXPECT_NEAR(expected[column][row], actual.Get(row, column), tolerance * scale) << "row " << row << " column " << column;
        }
    }
}

glm::dvec3 ToGlm(const Vector3f& v)
{
    return glm::dvec3(v.x, v.y, v.z);
}

// Works on transforms without game objects, so the values and matrices are tested with no messages
// involved. The chains it builds match a list of LocalTRS index by index, which lets the same list
// feed the oracle.
class TransformValueTests : public TransformTestFixture
{
protected:
    // A chain of transforms without game objects, root first.
    std::vector<Transform*> MakeChain(const std::vector<LocalTRS>& values)
    {
        std::vector<Transform*> chain;
        for (const LocalTRS& trs : values)
        {
            Transform& t = MakeDetachedTransform();
            t.SetLocalTRS(trs.position, trs.rotation, trs.scale);
            // The first transform stays a root. For the others kKeepLocalValues keeps what was
            // just set; keeping world values instead would rewrite the locals, and they would no
            // longer equal the list given to the oracle.
            if (!chain.empty())
                t.SetParent(chain.back(), Transform::kKeepLocalValues);
            chain.push_back(&t);
        }
        return chain;
    }
};

// ---------------------------------------------------------------------------
// Classification

TEST(TransformTypeTests, LocalScalesClassify)
{
    struct Case
    {
        Vector3f scale;
        // A set of bits: 1 for a uniform scale, 2 for a non-uniform one and 4 for mirroring; 0
        // means no scale.
        int type;
    };
    // A difference of 0.00005 from 1 still counts as no scale, 0.0002 does not. The mirror bit
    // follows the sign of the product of the components: one or three negative ones give 6, two
    // cancel and leave 2. A zero component is not negative, so 0, 1, 1 is plain non-uniform. Equal
    // negative components count as non-uniform, not uniform.
    const Case cases[] = {
        {Vector3f(1.0f, 1.0f, 1.0f), 0},
        {Vector3f(1.0f, 1.00005f, 1.0f), 0},
        {Vector3f(1.0f, 1.0002f, 1.0f), 2},
        {Vector3f(2.0f, 2.0f, 2.0f), 1},
        {Vector3f(-2.0f, -2.0f, -2.0f), 6},
        {Vector3f(-1.0f, -1.0f, -1.0f), 6},
        {Vector3f(1.0f, -1.0f, 1.0f), 6},
        {Vector3f(-1.0f, -1.0f, 1.0f), 2},
        {Vector3f(1.0f, 2.0f, 3.0f), 2},
        {Vector3f(0.0f, 1.0f, 1.0f), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type, ComputeLocalTransformType(c.scale)) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
}

TEST(TransformTypeTests, MakeNiceSnapsNearIntegers)
{
    struct Case
    {
        float in;
        float out;
    };
    // Values 5e-6 or less from an integer snap to it, while 0.25 and 1.5 stay. From 16777216,
    // which is 2 to the 24th, upward in size a float has no fraction left, so such values must
    // come back unchanged.
    const Case cases[] = {
        {2.999995f, 3.0f}, {-2.999995f, -3.0f}, {1.000004f, 1.0f}, {1.5f, 1.5f}, {0.25f, 0.25f},
        {16777216.0f, 16777216.0f}, {-3e7f, -3e7f}, {1e-9f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, MakeNice(Vector3f(c.in, 0.0f, 0.0f)).x) << c.in;
    // Snapping gives negative zero, which compares equal to 0. The equality check below cannot
    // tell the two apart, hence the separate test of the sign bit.
    Vector3f tiny = MakeNice(Vector3f(-0.000004f, 0.0f, 0.0f));
    EXPECT_EQ(0.0f, tiny.x);
    EXPECT_TRUE(std::signbit(tiny.x)) << "the sign is kept";
    EXPECT_TRUE(std::isnan(MakeNice(Vector3f(kNaN, 0.0f, 0.0f)).x));
}

TEST_F(TransformValueTests, ANewTransformStartsDirtyWithPendingTRS)
{
    Transform& t = MakeDetachedTransform();
    EXPECT_EQ(nullptr, t.GetParent());
    EXPECT_EQ(0, t.GetChildrenCount());
    EXPECT_FALSE(t.HasCachedTransformMatrix());
    EXPECT_TRUE(t.GetChangedFlag());
    // 0x0B joins 0x01 for position, 0x02 for rotation and 0x08 for scale. A new transform owes its
    // listeners all three, and the first notification it sends carries them.
    EXPECT_EQ(0x0B, t.GetPendingChangeMask());
    EXPECT_FALSE(t.GetSupportsTransformChanged());
    EXPECT_EQ(kTransformClassID, t.GetClassID());
    EXPECT_STREQ("Transform", Object::ClassIDToString(kTransformClassID));
    EXPECT_TRUE(Object::IsClassIDProducible(kTransformClassID));
    EXPECT_EQ(kComponentClassID, Object::GetSuperClassID(kTransformClassID));
}

// ---------------------------------------------------------------------------
// World values against the oracle

class TransformChainTests : public TransformValueTests, public ::testing::WithParamInterface<size_t>
{
};

TEST_P(TransformChainTests, WorldValuesMatchTheComposedChain)
{
    const size_t depth = GetParam();
    // Mirrored chains run separately, since negative scales change the sign of the determinant and
    // are where mixing up scale and rotation would show.
    for (bool mirrors : {false, true})
    {
        // The seed differs for each combination, for example 70 and 71 at depth 10, yet is the
        // same in each run, so a failure can be repeated.
        std::vector<LocalTRS> values = MakeRandomChain(depth, static_cast<unsigned>(depth * 7 + mirrors), mirrors);
        std::vector<Transform*> chain = MakeChain(values);
        const Transform& leaf = *chain.back();
        glm::dmat4 world = OracleWorldMatrix(values, depth);
        glm::dquat rotation = OracleWorldRotation(values, depth);
        // Rounding errors add up level by level in the float chain, so the tolerance grows with
        // it: 2e-5 for a lone root, 8e-4 at depth 40.
        const double tolerance = 2e-5 * static_cast<double>(depth);

        // Column 3 of a GLM matrix is the translation, which is the world position of the leaf.
        ExpectNear(glm::dvec3(world[3]), leaf.GetPosition(), tolerance, "position");
        ExpectSameRotation(rotation, leaf.GetRotation(), tolerance);
        Vector3f position;
        Quaternionf q;
        leaf.GetPositionAndRotation(position, q);
        // Exact equality is intended: the combined getter has to give the same position as the
        // single one, not just a close one.
        EXPECT_EQ(leaf.GetPosition(), position);

        // The lossy scale: what remains of the world 3x3 once the world rotation is taken out.
        glm::dmat3 scaleAndShear = glm::transpose(glm::mat3_cast(rotation)) * glm::dmat3(world);
        // Only the diagonal is compared. Elements off the diagonal are shear, which a scale of
        // three components cannot express.
        ExpectNear(glm::dvec3(scaleAndShear[0][0], scaleAndShear[1][1], scaleAndShear[2][2]), leaf.GetWorldScaleLossy(), tolerance,
                   "lossy scale");

        const Vector3f point(0.5f, -1.25f, 2.0f);
        // The fourth component decides whether translation applies: 1 makes the input a point, 0 a
        // vector that is rotated and scaled but not moved.
        ExpectNear(glm::dvec3(world * glm::dvec4(ToGlm(point), 1.0)), leaf.TransformPoint(point), tolerance, "TransformPoint");
        ExpectNear(glm::dvec3(world * glm::dvec4(ToGlm(point), 0.0)), leaf.TransformVector(point), tolerance, "TransformVector");
        // Inverting divides by the accumulated scale, which can lie below 1 and then enlarges the
        // errors, so the inverse checks are given four times the tolerance.
        ExpectNear(glm::dvec3(glm::inverse(world) * glm::dvec4(ToGlm(point), 1.0)), leaf.InverseTransformPoint(point), tolerance * 4,
                   "InverseTransformPoint");
        ExpectNear(glm::dvec3(glm::inverse(world) * glm::dvec4(ToGlm(point), 0.0)), leaf.InverseTransformVector(point), tolerance * 4,
                   "InverseTransformVector");
        // A direction is turned by the world rotation alone, so its length must survive the scales
        // in the chain.
        ExpectNear(rotation * ToGlm(point), leaf.TransformDirection(point), tolerance, "TransformDirection");

        Matrix4x4f matrix;
        leaf.CalculateTransformMatrix(matrix);
        ExpectMatrixNear(world, matrix, tolerance);
        ExpectMatrixNear(glm::inverse(world), leaf.GetWorldToLocalMatrix(), tolerance * 4);
        Matrix4x4f iterative;
        // CalculateTransformMatrix has just been called on the leaf. Dropping its cached matrix
        // makes the iterative version work the result out instead of returning the stored one.
        chain.back()->SetCacheDirty();
        leaf.CalculateTransformMatrixIterative(iterative);
        ExpectMatrixNear(world, iterative, tolerance);

        // The transforms stay on the fixture's list until tear-down, so the links are cut in both
        // directions before the next pass builds another chain.
        for (Transform* t : chain)
            t->SetParentInternal(nullptr), t->GetChildrenInternal().clear();
    }
}

// Depth 1 is a root without parents, 10 fits within the 32 matrices that one calculation caches,
// and 40 goes beyond them.
INSTANTIATE_TEST_SUITE_P(Depths, TransformChainTests, ::testing::Values(size_t(1), size_t(10), size_t(40)));

TEST_F(TransformValueTests, LossyScaleDropsTheShearOfARotatedNonUniformChild)
{
    // The parent stretches y by 2 and the child is turned by 45 degrees, so the stretch runs
    // diagonally through the child's axes. With the world rotation taken out, the upper 2x2 has
    // the rows 1.5, 1 and 0.5, 3. The lossy scale is the diagonal, 1.5, 3, 1, and the rest is
    // shear.
    std::vector<LocalTRS> values = {
        {Vector3f::zero, Quaternionf::identity(), Vector3f(1.0f, 2.0f, 1.0f)},
        {Vector3f::zero, AxisAngleToQuaternion(Vector3f::zAxis, 3.14159265f / 4.0f), Vector3f(1.0f, 2.0f, 1.0f)},
    };
    std::vector<Transform*> chain = MakeChain(values);
    glm::dmat4 world = OracleWorldMatrix(values, 2);
    glm::dmat3 scaleAndShear = glm::transpose(glm::mat3_cast(OracleWorldRotation(values, 2))) * glm::dmat3(world);
    // Guards the test itself: if the values were changed so that no shear remained, lossy and full
    // scale would agree and the test would prove nothing. The element is 1 with the present
    // values.
    ASSERT_GT(std::fabs(scaleAndShear[1][0]), 0.1) << "the fixture must shear";
    ExpectNear(glm::dvec3(scaleAndShear[0][0], scaleAndShear[1][1], scaleAndShear[2][2]), chain[1]->GetWorldScaleLossy(), 1e-5,
               "lossy scale");
    Matrix3x3f full = chain[1]->GetWorldScale();
    // GLM's column 1, row 0 is Get's row 0, column 1, so both sides name the same element.
    EXPECT_NEAR(scaleAndShear[1][0], full.Get(0, 1), 1e-5) << "GetWorldScale keeps the shear";
}

TEST_F(TransformValueTests, InverseConversionsSkipDegenerateAndUnitScales)
{
    Transform& parent = MakeDetachedTransform();
    Transform& child = MakeDetachedTransform();
    child.SetParent(&parent, Transform::kKeepLocalValues);
    // The child keeps its identity values, so the conversions below show the effect of the
    // parent's scale alone.
    parent.SetLocalScale(Vector3f(0.0f, 1.0f, 1.0f));
    Vector3f local = child.InverseTransformPoint(Vector3f(3.0f, 4.0f, 5.0f));
    EXPECT_EQ(0.0f, local.x) << "a zero scale component gives 0, not a division by zero";
    EXPECT_FLOAT_EQ(4.0f, local.y);
    EXPECT_FLOAT_EQ(5.0f, local.z);

    // Type 0 tolerates a scale up to 1e-4 away from 1 and does not apply it.
    parent.SetLocalScale(Vector3f(1.00005f, 1.00005f, 1.00005f));
    ASSERT_EQ(kNoScaleTransform, parent.GetLocalTransformType());
    // The comparison is exact on purpose. Had the scale been applied, x would be 3 / 1.00005,
    // about 2.99985.
    EXPECT_EQ(3.0f, child.InverseTransformPoint(Vector3f(3.0f, 4.0f, 5.0f)).x);
}

TEST_F(TransformValueTests, ARootStoresWorldValuesAsGiven)
{
    Transform& root = MakeDetachedTransform();
    Quaternionf q = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    root.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    root.SetRotation(q);
    // Without a parent there is nothing to convert, so the values must arrive without any rounding
    // and the comparisons are exact.
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), root.GetLocalPosition());
    EXPECT_EQ(q, root.GetLocalRotation());
    EXPECT_EQ(root.GetLocalPosition(), root.GetPosition());
}

TEST_F(TransformValueTests, WorldSettersRoundTripThroughAParent)
{
    // MakeRandomChain cycles through unit, uniform and non-uniform scale, so at depth 3 only the
    // leaf is non-uniform. The levels above it add no shear, and the leaf can take on any world
    // rotation without distortion.
    std::vector<LocalTRS> values = MakeRandomChain(3, 11);
    std::vector<Transform*> chain = MakeChain(values);
    Transform& leaf = *chain.back();
    const Vector3f target(4.0f, -3.0f, 2.5f);
    const Quaternionf rotation = Normalize(Quaternionf(0.3f, -0.2f, 0.5f, 0.7f));
    leaf.SetPositionAndRotationSafe(target, rotation);
    EXPECT_NEAR(0.0f, Magnitude(leaf.GetPosition() - target), 1e-4f);
    EXPECT_NEAR(1.0f, std::fabs(Dot(leaf.GetRotation(), rotation)), 1e-5f);

    // A local offset lands on the world point.
    const Vector3f offset(0.0f, 1.0f, 0.0f);
    // The position stored is not the target: the offset, turned and scaled by the leaf, has to be
    // subtracted from it first. TransformPoint then applies the offset again and must arrive at
    // the target.
    leaf.SetPositionWithLocalOffset(target, offset);
    EXPECT_NEAR(0.0f, Magnitude(leaf.TransformPoint(offset) - target), 1e-4f);

    // Keeping the world rotation-and-scale gives the same scale back.
    Vector3f scaleBefore = leaf.GetLocalScale();
    Quaternionf rotationBefore = leaf.GetLocalRotation();
    leaf.SetWorldRotationAndScaleWithoutNotification(leaf.GetWorldRotationAndScale());
    // The scale is worked out back through the parents and may round, so it is compared with a
    // tolerance; the rotation on the next line has to come back exactly.
    EXPECT_NEAR(0.0f, Magnitude(leaf.GetLocalScale() - scaleBefore), 1e-5f);
    EXPECT_EQ(rotationBefore, leaf.GetLocalRotation());
}

TEST_F(TransformValueTests, RotationsAboutAnAxis)
{
    Transform& parent = MakeDetachedTransform();
    Transform& child = MakeDetachedTransform();
    child.SetParent(&parent, Transform::kKeepLocalValues);
    // A quarter turn, in radians, makes the child's local axes differ from the world axes, so
    // confusing the two kinds of rotation cannot pass unnoticed.
    parent.SetLocalRotation(AxisAngleToQuaternion(Vector3f::xAxis, 1.5707964f));
    const float angle = 0.5f;

    // About a world axis: the world rotation gains exactly that rotation.
    Quaternionf before = child.GetRotation();
    child.RotateAround(Vector3f::yAxis, angle);
    // A rotation about a world axis is multiplied on the left of the old rotation. The local form
    // checked at the end of this test multiplies on the right.
    Quaternionf expected = AxisAngleToQuaternion(Vector3f::yAxis, angle) * before;
    EXPECT_NEAR(1.0f, std::fabs(Dot(child.GetRotation(), expected)), 1e-6f);

    // The safe forms normalise the axis and ignore a null one.
    Quaternionf local = child.GetLocalRotation();
    // An axis of length 0.001 already counts as null, so the rotation has to stay exactly as it
    // was.
    child.RotateAroundLocalSafe(Vector3f(0.0f, 0.0f, 0.001f), angle);
    EXPECT_EQ(local, child.GetLocalRotation());
    // Length 10 must act like the unit z axis; an axis used without normalising would give a
    // quaternion that is not of unit length.
    child.RotateAroundLocalSafe(Vector3f(0.0f, 0.0f, 10.0f), angle);
    EXPECT_NEAR(1.0f, std::fabs(Dot(child.GetLocalRotation(), local * AxisAngleToQuaternion(Vector3f::zAxis, angle))), 1e-6f);
}

TEST_F(TransformValueTests, EulerAnglesAreDegrees)
{
    Transform& t = MakeDetachedTransform();
    t.SetLocalEulerAngles(Vector3f(0.0f, 90.0f, 0.0f));
    // Turning by 90 degrees about y carries the z axis onto the x axis. This checks the unit and
    // the direction of the turn independently of the Euler getter below.
    EXPECT_NEAR(0.0f, Magnitude(RotateVectorByQuat(t.GetLocalRotation(), Vector3f::zAxis) - Vector3f::xAxis), 1e-6f);
    EXPECT_NEAR(90.0f, t.GetLocalEulerAngles().y, 1e-4f);
}

// ---------------------------------------------------------------------------
// Matrix cache and combined types

TEST_F(TransformValueTests, ADeepChainCachesTheDeepest32)
{
    std::vector<LocalTRS> values = MakeRandomChain(40, 5);
    std::vector<Transform*> chain = MakeChain(values);
    // Precondition for the counts below: building the chain must not have cached anything already.
    for (Transform* t : chain)
        ASSERT_FALSE(t->HasCachedTransformMatrix());
    Matrix4x4f matrix;
    chain.back()->CalculateTransformMatrix(matrix);
    ExpectMatrixNear(OracleWorldMatrix(values, 40), matrix, 1e-3);
    // One calculation from the leaf stores at most 32 matrices, nearest the leaf first. Of 40
    // transforms, those at indices 8 to 39 are filled and the eight nearest the root stay without.
    for (size_t i = 0; i < chain.size(); ++i)
        EXPECT_EQ(i >= 8, chain[i]->HasCachedTransformMatrix()) << "transform " << i;

    // Every cached intermediate holds its own world matrix.
    for (size_t i = 8; i < chain.size(); i += 7)
    {
        Matrix4x4f cached;
        chain[i]->CalculateTransformMatrix(cached);
        ExpectMatrixNear(OracleWorldMatrix(values, i + 1), cached, 1e-3);
    }

    // A change on an ancestor invalidates the whole subtree.
    chain[20]->SetLocalPosition(Vector3f(9.0f, 9.0f, 9.0f));
    for (size_t i = 20; i < chain.size(); ++i)
        EXPECT_FALSE(chain[i]->HasCachedTransformMatrix()) << "transform " << i;
    // Invalidation runs downward only: the parent of the changed transform does not depend on it
    // and keeps its matrix.
    EXPECT_TRUE(chain[19]->HasCachedTransformMatrix());
    // The oracle's list has to follow the change, or the comparison below would use the old
    // position. The new matrix then also shows that ancestors still cached combine correctly with
    // recalculated ones.
    values[20].position = Vector3f(9.0f, 9.0f, 9.0f);
    chain.back()->CalculateTransformMatrix(matrix);
    ExpectMatrixNear(OracleWorldMatrix(values, 40), matrix, 1e-3);
}

TEST_F(TransformValueTests, CombinedTypesFollowParityAndSupersession)
{
    struct Case
    {
        Vector3f parentScale;
        Vector3f childScale;
        int childWorldType;
    };
    // Mirror bits combine by parity: 6 with 6 loses the 4 and leaves 2. The uniform bit gives way
    // to the non-uniform one, so 1 with 2 gives 2 and not 3.
    const Case cases[] = {
        {Vector3f(-1.0f, 1.0f, 1.0f), Vector3f(1.0f, -1.0f, 1.0f), 2},  // two mirrors cancel
        {Vector3f(-1.0f, 1.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f), 6},   // one mirror inherited
        {Vector3f(2.0f, 2.0f, 2.0f), Vector3f(1.0f, 2.0f, 1.0f), 2},    // non-uniform clears uniform
        {Vector3f(2.0f, 2.0f, 2.0f), Vector3f(1.0f, 1.0f, 1.0f), 1},
        {Vector3f(1.0f, 1.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f), 0},
    };
    for (const Case& c : cases)
    {
        Transform& parent = MakeDetachedTransform();
        Transform& child = MakeDetachedTransform();
        Transform& grandchild = MakeDetachedTransform();
        child.SetParent(&parent, Transform::kKeepLocalValues);
        grandchild.SetParent(&child, Transform::kKeepLocalValues);
        parent.SetLocalScale(c.parentScale);
        child.SetLocalScale(c.childScale);
        Matrix4x4f matrix;
        // Through the cache (filling parent and child), iteratively, and by walking.
        EXPECT_EQ(c.childWorldType, child.CalculateTransformMatrix(matrix));
        EXPECT_EQ(c.childWorldType, grandchild.CalculateTransformMatrix(matrix)) << "an unscaled grandchild inherits the type";
        // Both caches are emptied so that the iterative walk has to combine the types again;
        // otherwise the check after it could read the values cached by the calls above.
        grandchild.SetCacheDirty();
        child.SetCacheDirty();
        grandchild.CalculateTransformMatrixIterative(matrix);
        // The type is read through the caching call, because that shows what the iterative walk
        // left in the cache.
        EXPECT_EQ(c.childWorldType, grandchild.CalculateTransformMatrix(matrix)) << "the iterative walk caches the fixed type";
        Vector3f position;
        Quaternionf rotation;
        EXPECT_EQ(c.childWorldType, child.GetPositionAndRotationWithTransformType(position, rotation));
        // Compares with an independent source: the determinant of the product is negative exactly
        // when an odd number of the scale factors is. Two mirrors give a positive one, so the bit
        // must be clear.
        EXPECT_EQ(glm::determinant(glm::dmat3(OracleLocalMatrix({Vector3f::zero, Quaternionf::identity(), c.parentScale}) *
                                              OracleLocalMatrix({Vector3f::zero, Quaternionf::identity(), c.childScale}))) < 0,
                  (c.childWorldType & 4) != 0)
            << "the mirror bit agrees with the sign of the determinant";
    }
}

TEST_F(TransformValueTests, ScaleDeltaAndNoScaleMatrices)
{
    Transform& parent = MakeDetachedTransform();
    Transform& child = MakeDetachedTransform();
    child.SetParent(&parent, Transform::kKeepLocalValues);
    parent.SetLocalPositionAndRotation(Vector3f(1.0f, 2.0f, 3.0f), AxisAngleToQuaternion(Vector3f::yAxis, 0.7f));
    child.SetLocalPosition(Vector3f(0.0f, 1.0f, 0.0f));

    // Rotation but no scale: the delta is the identity.
    Matrix4x4f delta;
    // The delta holds what scale adds to the unscaled pose, so position and rotation, the parent's
    // included, must leave no trace in it.
    EXPECT_EQ(kNoScaleTransform, child.CalculateTransformMatrixScaleDelta(delta));
    EXPECT_TRUE(delta.IsIdentity());

    parent.SetLocalScale(Vector3f(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(kNonUniformScaleTransform, child.CalculateTransformMatrixScaleDelta(delta));
    Matrix4x4f rebuilt = child.GetLocalToWorldMatrixNoScale() * delta;
    // Elements 12 to 14 are the translation. Taking them from the world matrix confines the
    // comparison to the 3x3 part, where pose times delta has to reproduce rotation and scale.
    rebuilt[12] = child.GetLocalToWorldMatrix()[12];
    rebuilt[13] = child.GetLocalToWorldMatrix()[13];
    rebuilt[14] = child.GetLocalToWorldMatrix()[14];
    EXPECT_TRUE(CompareApproximately(child.GetLocalToWorldMatrix(), rebuilt, 1e-5f)) << "pose times delta is the world matrix";

    Matrix4x4f inverse = child.GetWorldToLocalMatrixNoScale();
    EXPECT_TRUE((child.GetLocalToWorldMatrixNoScale() * inverse).IsIdentity(1e-5f));
}

// ---------------------------------------------------------------------------
// Setters and their notifications

class TransformNotificationTests : public TransformTestFixture
{
protected:
    // The masks "OnTransformChanged" carried to the game object named name.
    std::vector<int> MasksFor(const std::vector<TransformEvent>& events, const char* name)
    {
        // Order and repeats are kept, so an empty result means no message was sent and two entries
        // mean it was sent twice. Other messages and other game objects are left out.
        std::vector<int> masks;
        for (const TransformEvent& e : events)
        {
            if (e.gameObject == name && e.message == "OnTransformChanged")
                masks.push_back(e.mask);
        }
        return masks;
    }
};

TEST_F(TransformNotificationTests, AListenerMakesTheTransformSupportTheMessage)
{
    Transform& t = MakeTransform("T");
    EXPECT_FALSE(t.GetSupportsTransformChanged());
    // The transform exists before the listener does, so support has to be updated when a component
    // is added, not just when the transform is made.
    AddNew<TestTransformListener>(t.GetGameObject());
    EXPECT_TRUE(t.GetSupportsTransformChanged());
    EXPECT_NE(0u, t.GetGameObject().GetSupportedMessages() & GameObject::kSupportsTransformChanged);
}

TEST_F(TransformNotificationTests, SettersCompareBeforeTheyNotify)
{
    Transform& t = MakeListeningTransform("T");
    t.SendTransformChanged(0);  // consume the initial pending mask
    TakeEvents();

    struct Step
    {
        const char* what;
        void (*apply)(Transform&);
        std::vector<int> masks;
    };
    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    // The steps hold plain function pointers, and a lambda that captures cannot convert to one. A
    // static local can be used without capturing it.
    static Quaternionf s_Q;
    s_Q = q;
    // The steps build on each other, so their order matters. A plain position or rotation setter
    // compares first, and NaN always counts as new. SetLocalTRS reports position and rotation
    // together as 0x03, or 0x0B once the scale differs. SetLocalPositionAndRotation reports 0x03
    // even for equal values. After the step without notification, the lone 0x02 of the next one
    // shows that no pending position bit was left behind.
    const Step steps[] = {
        {"new position", [](Transform& x) { x.SetLocalPosition(Vector3f(1, 2, 3)); }, {0x01}},
        {"same position", [](Transform& x) { x.SetLocalPosition(Vector3f(1, 2, 3)); }, {}},
        {"NaN position", [](Transform& x) { x.SetLocalPosition(Vector3f(kNaN, 0, 0)); }, {0x01}},
        {"NaN position again", [](Transform& x) { x.SetLocalPosition(Vector3f(kNaN, 0, 0)); }, {0x01}},
        {"new rotation", [](Transform& x) { x.SetLocalRotation(s_Q); }, {0x02}},
        {"same rotation", [](Transform& x) { x.SetLocalRotation(s_Q); }, {}},
        {"new scale", [](Transform& x) { x.SetLocalScale(Vector3f(2, 2, 2)); }, {0x0B}},
        {"same scale", [](Transform& x) { x.SetLocalScale(Vector3f(2, 2, 2)); }, {}},
        {"TRS, same", [](Transform& x) { x.SetLocalTRS(Vector3f(0, 0, 0), s_Q, Vector3f(2, 2, 2)); }, {0x03}},
        {"TRS, same again", [](Transform& x) { x.SetLocalTRS(Vector3f(0, 0, 0), s_Q, Vector3f(2, 2, 2)); }, {}},
        {"TRS, new position", [](Transform& x) { x.SetLocalTRS(Vector3f(5, 0, 0), s_Q, Vector3f(2, 2, 2)); }, {0x03}},
        {"TRS, new scale", [](Transform& x) { x.SetLocalTRS(Vector3f(5, 0, 0), s_Q, Vector3f(3, 3, 3)); }, {0x0B}},
        {"position and rotation, unchanged", [](Transform& x) { x.SetLocalPositionAndRotation(Vector3f(5, 0, 0), s_Q); }, {0x03}},
        {"world rotation and scale", [](Transform& x) { x.SetWorldRotationAndScale(x.GetWorldRotationAndScale()); }, {0x0B}},
        {"without notification", [](Transform& x) { x.SetPositionAndRotationWithoutNotification(Vector3f(7, 0, 0), s_Q); }, {}},
        {"rotate around", [](Transform& x) { x.RotateAroundLocal(Vector3f::yAxis, 0.1f); }, {0x02}},
        {"reset", [](Transform& x) { x.Reset(); }, {0x0B}},
    };
    for (const Step& step : steps)
    {
        // TakeEvents empties the record after each step, so a message is counted against the step
        // that caused it.
        step.apply(t);
        EXPECT_EQ(step.masks, MasksFor(TakeEvents(), "T")) << step.what;
    }
    EXPECT_EQ(Vector3f::zero, t.GetLocalPosition()) << "reset";
    EXPECT_EQ(kNoScaleTransform, t.GetLocalTransformType());
}

TEST_F(TransformNotificationTests, OnCompareSettersOnlyRecordPendingBits)
{
    Transform& root = MakeListeningTransform("Root");
    Transform& child = MakeListeningTransform("Child", &root);
    root.SendTransformChanged(0);
    TakeEvents();

    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    child.SetLocalRotation(q);
    TakeEvents();
    // The move of 5e-6 is below the 1e-5 threshold, and -q is the same rotation as q, so neither
    // may replace the stored value or leave a pending bit.
    child.SetLocalPositionOnCompareWithoutNotification(Vector3f(0.000005f, 0, 0));
    child.SetLocalRotationOnCompareWithoutNotification(-q);
    EXPECT_EQ(0, child.GetPendingChangeMask()) << "moves within 1e-5 and the negated quaternion change nothing";
    EXPECT_EQ(Vector3f::zero, child.GetLocalPosition());
    EXPECT_EQ(q, child.GetLocalRotation());

    child.SetLocalPositionOnCompareWithoutNotification(Vector3f(1, 0, 0));
    child.SetLocalScaleOnCompareWithoutNotification(Vector3f(2, 2, 2));
    // 0x01 for the position plus 0x08 for the scale. The notifying scale setter reports 0x0B
    // instead, so the two kinds of setter are not interchangeable in their masks.
    EXPECT_EQ(0x09, child.GetPendingChangeMask());
    // The type is already up to date although no message has gone out; only the notification is
    // postponed.
    EXPECT_EQ(kUniformScaleTransform, child.GetLocalTransformType());
    EXPECT_TRUE(TakeEvents().empty());

    // One pass sends the pending mask; the pending transform's own mask drops 0x100.
    root.SendTransformChangedToModifiedTransforms();
    EXPECT_EQ(std::vector<int>{0x09}, MasksFor(TakeEvents(), "Child"));
    // Sending consumes the pending bits, so a second pass would not report the same change again.
    EXPECT_EQ(0, child.GetPendingChangeMask());
}

TEST_F(TransformNotificationTests, PropagationAddsPositionAndAncestorBits)
{
    Transform& root = MakeListeningTransform("Root");
    Transform& child = MakeListeningTransform("Child", &root);
    Transform& grandchild = MakeListeningTransform("Grandchild", &child);
    root.SendTransformChanged(0);
    TakeEvents();

    root.SendTransformChanged(0x02);
    std::vector<TransformEvent> events = TakeEvents();
    // The children did not turn themselves, but the root's rotation turns and moves them: 0x02
    // gains 0x01 for the position and 0x100 for a change that came from an ancestor, which makes
    // 0x103.
    std::vector<TransformEvent> expected = {
        {"Root", "OnTransformChanged", 0x02},
        {"Child", "OnTransformChanged", 0x103},
        {"Grandchild", "OnTransformChanged", 0x103},
    };
    EXPECT_EQ(expected, events) << "depth first, parent before children";

    // A child with pending bits hears its change as its own.
    grandchild.SetLocalScaleOnCompareWithoutNotification(Vector3f(2, 2, 2));
    root.SendTransformChanged(0x02);
    // The pending 0x08 joins the inherited 0x02 and 0x01 to give 0x0B, and 0x100 is left out
    // because the transform has a change of its own.
    EXPECT_EQ(std::vector<int>{0x0B}, MasksFor(TakeEvents(), "Grandchild"));

    // Every level is invalidated.
    Matrix4x4f m;
    // Calculating from the grandchild also fills the child's cache. Together with clearing the
    // changed flag, this gives the checks below a state that the notification has to alter.
    grandchild.CalculateTransformMatrix(m);
    ASSERT_TRUE(child.HasCachedTransformMatrix());
    grandchild.SetChangedFlag(false);
    root.SendTransformChanged(0x01);
    EXPECT_FALSE(child.HasCachedTransformMatrix());
    EXPECT_FALSE(grandchild.HasCachedTransformMatrix());
    EXPECT_TRUE(grandchild.GetChangedFlag());
}

TEST_F(TransformNotificationTests, AwakeInTheDefaultModeTellsTheHierarchy)
{
    Transform& root = MakeListeningTransform("Root");
    MakeListeningTransform("Child", &root);
    root.SendTransformChanged(0);
    TakeEvents();

    root.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_TRUE(TakeEvents().empty()) << "loaded transforms are told by their loader";
    root.AwakeFromLoad(kDefaultAwakeFromLoad);
    // 0x4B is the full local change, 0x0B, with an added 0x40 that none of the setters tested
    // above send.
    EXPECT_EQ(std::vector<int>{0x4B}, MasksFor(TakeEvents(), "Root"));
}

TEST_F(TransformNotificationTests, BroadcastAndBeforeParentingReachTheWholeSubtree)
{
    Transform& root = MakeListeningTransform("Root");
    Transform& a = MakeListeningTransform("A", &root);
    MakeListeningTransform("A1", &a);
    MakeListeningTransform("B", &root);
    root.SendBeforeParentingChanged();
    // The subtree of A is finished before its sibling B is reached, and the sender itself comes
    // first. The mask is -1 because this message carries no change mask.
    std::vector<TransformEvent> expected = {
        {"Root", "OnBeforeTransformParentChanged", -1},
        {"A", "OnBeforeTransformParentChanged", -1},
        {"A1", "OnBeforeTransformParentChanged", -1},
        {"B", "OnBeforeTransformParentChanged", -1},
    };
    EXPECT_EQ(expected, TakeEvents());

    MessageData data;
    root.BroadcastMessageAny(kTransformChildrenChanged, data);
    // The root counts as a receiver too, so four transforms give four messages; this check looks
    // at the number and not at the order.
    EXPECT_EQ(4u, TakeEvents().size());
}
}  // namespace
