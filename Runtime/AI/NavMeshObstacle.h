// The navigation obstacle: a box or an upright capsule around its game object
// that the navigation manager makes an obstacle of the crowd (agents steer
// round it) or, with carving on and the obstacle at rest, cuts out of the
// mesh. The component keeps the shape, follows its Transform and velocity,
// decides once a frame whether it is moving, counts the changes that need a
// new carve (its version) and gives its world centre, axes, extents and
// bounds. Small movements add up against the last snapshot instead of
// re-carving every frame.
#pragma once

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"

class Transform;

enum NavMeshObstacleShape
{
    kObstacleShapeCapsule = 0,
    kObstacleShapeBox = 1
};

// What the carving receives of an obstacle: 88 bytes.
struct NavMeshCarveData
{
    int shape;
    Vector3f position;
    Vector3f extents;
    Vector3f axisX;
    Vector3f axisY;
    Vector3f axisZ;
    MinMaxAABB bounds;
};
static_assert(sizeof(NavMeshCarveData) == 88, "the carve record");

class NavMeshObstacle : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(NavMeshObstacle, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    enum ChangeFlags
    {
        kPositionChanged = 1,
        kRotationChanged = 2,
        kScaleChanged = 4,
        kForceRebuild = 8
    };

    NavMeshObstacle(MemLabelId label, ObjectCreationMode mode);
    ~NavMeshObstacle() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SmartReset() override;
    uint32_t CalculateSupportedMessages() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The manager's calls.
    void OnNavMeshInitialize() {}
    void OnNavMeshCleanup() {}
    void UpdateState();
    bool HasMoved(float threshold) const;
    void SnapshotTransform();
    void OnTransformChanged(int mask);
    void OnVelocityChanged(const Vector3f& velocity);

    // Settings.
    NavMeshObstacleShape GetShape() const { return static_cast<NavMeshObstacleShape>(m_Shape); }
    void SetShape(NavMeshObstacleShape shape);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& centre);
    const Vector3f& GetExtents() const { return m_Extents; }
    void SetExtents(const Vector3f& extents);
    void SetRadius(float radius);
    void SetHeight(float height);
    bool GetCarving() const { return m_Carve; }
    void SetCarving(bool carve);
    bool GetCarveOnlyStationary() const { return m_CarveOnlyStationary; }
    void SetCarveOnlyStationary(bool value);
    float GetMoveThreshold() const { return m_MoveThreshold; }
    void SetMoveThreshold(float threshold);
    float GetTimeToStationary() const { return m_TimeToStationary; }
    void SetTimeToStationary(float seconds);
    const Vector3f& GetVelocity() const { return m_Velocity; }
    void SetVelocity(const Vector3f& velocity) { m_Velocity = velocity; }
    void FitExtents();

    // State.
    bool IsMoving() const { return m_Moving != 0; }
    int GetVersion() const { return m_Version; }
    int GetChangeFlags() const { return m_ChangeFlags; }
    float GetStationaryTime() const { return m_StationaryTime; }

    // World values.
    Vector3f GetWorldExtents() const;
    Vector3f GetWorldCenter() const;
    void GetWorldCenterAndAxes(Vector3f& centre, Vector3f& axisX, Vector3f& axisY, Vector3f& axisZ) const;
    void GetCarveData(NavMeshCarveData& data) const;

    // The index in the manager's obstacle list; -1 while unregistered.
    int m_ManagerHandle;

private:
    Transform& GetTransform() const;
    Vector3f GetWorldExtents(const Vector3f& scale) const;
    void Force() { m_ChangeFlags |= kForceRebuild; }

    int m_Shape;
    Vector3f m_Center;
    Vector3f m_Extents;
    bool m_Carve;
    bool m_CarveOnlyStationary;
    float m_MoveThreshold;
    float m_TimeToStationary;
    Vector3f m_Velocity;
    Vector3f m_SnapshotPosition;
    Quaternionf m_SnapshotRotation;
    Vector3f m_SnapshotScale;
    float m_SnapshotExtentsSqr;
    int m_ChangeFlags;
    int m_Moving;
    float m_StationaryTime;
    int m_Version;
};
