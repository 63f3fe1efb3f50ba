// The classes read back from stored data of the older version: the renamed
// fields, the short layer matrix, and stored values the setters would refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tests/Physics3D/StoredForm.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/Physics2DScene/Physics2DSceneBuilder.h"

namespace
{
// Stands in for the settings as version 1 stored them, with the old raycast names for what are now
// the query flags. It reports the current class's type name and holds only the fields this test
// needs.
struct StoredSettingsVersion1
{
    Vector2f gravity = Vector2f(0.0f, -3.0f);
    // NaN is a value the setter refuses, so the load has to deal with it.
    float timeToSleep = NAN;
    float baumgarte = 0.5f;
    bool raycastsHitTriggers = false;
    bool raycastsStartInColliders = false;
    // Two rows instead of 32. Row 0 has bit 0 clear and row 1 has bit 1 clear, so each of these
    // layers ignores itself and the rows can be told from filled ones.
    std::vector<uint32_t> matrix = {0xFFFFFFFEu, 0xFFFFFFFDu};
    static const char* GetTypeString() { return "Physics2DSettings"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Marks the data as version 1, the version in which the old field names apply.
        transfer.SetVersion(1);
        transfer.Transfer(gravity, "m_Gravity");
        transfer.Transfer(baumgarte, "m_BaumgarteScale");
        transfer.Transfer(timeToSleep, "m_TimeToSleep");
        transfer.Transfer(raycastsHitTriggers, "m_RaycastsHitTriggers");
        transfer.Transfer(raycastsStartInColliders, "m_RaycastsStartInColliders");
        // The two flags take a byte each, so the stream is padded before the matrix that follows.
        transfer.Align();
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    }
};

// The old body kept a single flag where the current one has constraint bits. Its mass of 0 is
// under the allowed minimum, so each load also exercises the mass repair.
struct StoredBodyVersion1
{
    float mass = 0.0f;
    bool fixedAngle = false;
    static const char* GetTypeString() { return "Rigidbody2D"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(mass, "m_Mass");
        transfer.Transfer(fixedAngle, "m_FixedAngle");
        transfer.Align();
    }
};

// The old box called its offset the centre; its size kept the same name.
struct StoredBoxVersion1
{
    Vector2f size = Vector2f(1.0f, 2.0f);
    Vector2f center = Vector2f(3.0f, 4.0f);
    static const char* GetTypeString() { return "BoxCollider2D"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(size, "m_Size");
        transfer.Transfer(center, "m_Center");
    }
};

// The class ID must match T, as the cast is unchecked. The caller destroys the object.
template<class T>
T& Produced(int classID)
{
    T& object = *static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    object.Reset();
    return object;
}
}  // namespace

// Follows the order of a load: read the fields, repair them, then awake. The matrix must be full
// and the NaN gone by the end of it.
TEST(Physics2DStoredForm, OldSettingsTakeTheirRenamedFieldsAndAFullMatrix)
{
    Physics2DScene scene;
    Physics2DSettings& settings = Produced<Physics2DSettings>(kPhysics2DSettingsClassID);
    StoredSettingsVersion1 stored;
    ReadVersionOne(stored, settings);
    // Starts before the first awake, so that the count below covers both awakes.
    LogCapture log;
    settings.CheckConsistency();
    settings.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_FALSE(settings.GetQueriesHitTriggers());
    EXPECT_FALSE(settings.GetQueriesStartInColliders());
    EXPECT_EQ(-3.0f, settings.GetGravity().y);
    // A stored NaN takes the field's default rather than being kept.
    EXPECT_EQ(0.5f, settings.GetTimeToSleep());
    const std::vector<uint32_t>& matrix = settings.GetLayerCollisionMatrix();
    // An assertion and not an expectation, because the rows are indexed right after it.
    ASSERT_EQ(32u, matrix.size());
    EXPECT_EQ(0xFFFFFFFEu, matrix[0]);
    EXPECT_EQ(0xFFFFFFFDu, matrix[1]);
    // Rows absent from the stored data come back with every bit set, so those layers collide with
    // everything in their own rows.
    for (size_t layer = 2; layer < matrix.size(); ++layer)
        EXPECT_EQ(0xFFFFFFFFu, matrix[layer]) << layer;
    // The solver value it cannot honour is named once, however often it loads.
    settings.AwakeFromLoad(kDidLoadFromDisk);
    int named = 0;
    // Each match adds 1 to the count, so the total is the number of entries that name the field.
    for (const CapturedLog& entry : log.Entries())
        named += entry.message.find("keeps its built-in values for m_BaumgarteScale") != std::string::npos;
    EXPECT_EQ(1, named);
    DestroySingleObject(&settings);
}

// The flag must decide the constraint both ways: set it when true and clear it when false.
TEST(Physics2DStoredForm, AnOldBodyTurnsItsFixedAngleIntoTheRotationConstraint)
{
    Physics2DScene scene;
    for (bool fixedAngle : {true, false})
    {
        Rigidbody2D& body = Produced<Rigidbody2D>(kRigidbody2DClassID);
        // The body starts with the opposite of the expected result. With a true flag it goes from
        // 0 to frozen, with a false one from frozen to 0, so a load that ignored the flag would
        // fail either way.
        body.SetConstraints(fixedAngle ? 0 : Rigidbody2D::kFreezeRotation);
        StoredBodyVersion1 stored;
        stored.fixedAngle = fixedAngle;
        ReadVersionOne(stored, body);
        body.CheckConsistency();
        EXPECT_EQ(fixedAngle ? Rigidbody2D::kFreezeRotation : 0, body.GetConstraints()) << fixedAngle;
        // The stored mass of 0 is raised to the minimum, whatever the flag says.
        EXPECT_EQ(0.0001f, body.GetMass()) << fixedAngle;
        DestroySingleObject(&body);
    }
}

TEST(Physics2DStoredForm, AnOldBoxTakesItsCentreAsTheOffset)
{
    Physics2DScene scene;
    // The second row has NaN in x alone, yet the whole offset becomes (0, 0): the finite 4 in y is
    // dropped with it.
    const struct
    {
        Vector2f center, offset;
    } cases[] = {
        {Vector2f(3.0f, 4.0f), Vector2f(3.0f, 4.0f)},
        {Vector2f(NAN, 4.0f), Vector2f(0.0f, 0.0f)},
    };
    for (const auto& c : cases)
    {
        BoxCollider2D& box = Produced<BoxCollider2D>(kBoxCollider2DClassID);
        StoredBoxVersion1 stored;
        stored.center = c.center;
        ReadVersionOne(stored, box);
        EXPECT_EQ(c.offset, box.GetOffset());
        // The size is the same in both rows, so a refused centre must not disturb the field read
        // before it.
        EXPECT_EQ(Vector2f(1.0f, 2.0f), box.GetSize());
        DestroySingleObject(&box);
    }
}
