// The project-wide settings of 2D physics: gravity, the default material, the
// solver's iteration counts and tuning values, the query and callback switches
// and the 32 x 32 layer collision matrix. Main thread only.
#pragma once

#include <vector>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

class PhysicsMaterial2D;

// Setters defined in the .cpp check their input and, apart from the iteration counts, publish the
// result. The inline ones only store, so their values take effect when other code reads them
// through the getters.
class Physics2DSettings : public GlobalGameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    // Tied to the width of the matrix rows: each layer is one bit of a uint32_t, so more layers
    // would need a wider row type as well as a higher count.
    static constexpr int kLayerCount = 32;

    Physics2DSettings(MemLabelId label, ObjectCreationMode mode);
    ~Physics2DSettings() override;

    static void InitializeClass();
    static void CleanupClass();

    // Overwrites every stored setting with its default and publishes the solver values, but does
    // not write gravity into the world.
    void Reset() override;
    void CheckConsistency() override;
    // The point at which loaded data takes effect: values are repaired, then gravity and the
    // solver values are passed on.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    const Vector2f& GetGravity() const { return m_Gravity; }
    // Wakes sleeping dynamic bodies that gravity acts on, unless the new gravity is zero.
    void SetGravity(const Vector2f& gravity);
    PPtr<PhysicsMaterial2D> GetDefaultMaterial() const { return m_DefaultMaterial; }
    void SetDefaultMaterial(PPtr<PhysicsMaterial2D> material) { m_DefaultMaterial = material; }
    int GetVelocityIterations() const { return m_VelocityIterations; }
    // Counts below 1 are raised to 1, here and for the position iterations.
    void SetVelocityIterations(int iterations);
    int GetPositionIterations() const { return m_PositionIterations; }
    void SetPositionIterations(int iterations);

    float GetVelocityThreshold() const { return m_VelocityThreshold; }
    // The tuning setters from here on clamp to 0.0001 at the low end and ignore NaN, so the getter
    // may return something other than what was passed.
    void SetVelocityThreshold(float value);
    float GetMaxLinearCorrection() const { return m_MaxLinearCorrection; }
    void SetMaxLinearCorrection(float value);
    float GetMaxAngularCorrection() const { return m_MaxAngularCorrection; }
    void SetMaxAngularCorrection(float value);
    float GetMaxTranslationSpeed() const { return m_MaxTranslationSpeed; }
    void SetMaxTranslationSpeed(float value);
    float GetMaxRotationSpeed() const { return m_MaxRotationSpeed; }
    void SetMaxRotationSpeed(float value);
    float GetMinPenetrationForPenalty() const { return m_MinPenetrationForPenalty; }
    void SetMinPenetrationForPenalty(float value);
    float GetBaumgarteScale() const { return m_BaumgarteScale; }
    void SetBaumgarteScale(float value);
    float GetBaumgarteTOIScale() const { return m_BaumgarteTimeOfImpactScale; }
    void SetBaumgarteTOIScale(float value);
    float GetTimeToSleep() const { return m_TimeToSleep; }
    void SetTimeToSleep(float value);
    float GetLinearSleepTolerance() const { return m_LinearSleepTolerance; }
    void SetLinearSleepTolerance(float value);
    float GetAngularSleepTolerance() const { return m_AngularSleepTolerance; }
    void SetAngularSleepTolerance(float value);

    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitTriggers(bool value) { m_QueriesHitTriggers = value; }
    bool GetQueriesStartInColliders() const { return m_QueriesStartInColliders; }
    void SetQueriesStartInColliders(bool value) { m_QueriesStartInColliders = value; }
    bool GetChangeStopsCallbacks() const { return m_ChangeStopsCallbacks; }
    void SetChangeStopsCallbacks(bool value) { m_ChangeStopsCallbacks = value; }

    // Symmetric: the order of the two layers does not matter. Out-of-range layers log an error and
    // change nothing.
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    // Row i is the mask of the layers that layer i collides with; a cleared bit means the pair is
    // ignored.
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

    // Writes the solver values the library takes from us, and names once the
    // loaded values it cannot honour.
    void UpdateBox2DProperties();
    void UpdateBox2DGravity();

private:
    // Brings every numeric field into range and the matrix to 32 rows. Running it again changes
    // nothing, so CheckConsistency and AwakeFromLoad can both call it.
    void ClampValues();
    void ReportUnhonouredValues();

    // The members down to the matrix are given their values by Reset, which the constructor calls;
    // a new one needs a line there, and in Transfer if it is to be stored.
    Vector2f m_Gravity;
    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    int m_VelocityIterations;
    int m_PositionIterations;
    float m_VelocityThreshold;
    float m_MaxLinearCorrection;
    float m_MaxAngularCorrection;
    float m_MaxTranslationSpeed;
    float m_MaxRotationSpeed;
    float m_MinPenetrationForPenalty;
    float m_BaumgarteScale;
    float m_BaumgarteTimeOfImpactScale;
    float m_TimeToSleep;
    float m_LinearSleepTolerance;
    float m_AngularSleepTolerance;
    bool m_QueriesHitTriggers;
    bool m_QueriesStartInColliders;
    bool m_ChangeStopsCallbacks;
    std::vector<uint32_t> m_LayerCollisionMatrix;
    // Not serialized and not cleared by Reset, so the message appears at most once in an object's
    // lifetime.
    bool m_ReportedUnhonoured = false;
};

// The reference form requires that the settings object exists; the pointer form returns null when
// it does not.
Physics2DSettings& GetPhysics2DSettings();
Physics2DSettings* GetPhysics2DSettingsPtr();

// The solver values our layer hands to each shape and fixture as it makes them:
// the polygon skin radius and the restitution velocity threshold.
float GetPhysics2DPolygonRadius();
// Neither function needs a settings object: before one exists they return the built-in defaults.
float GetPhysics2DVelocityThreshold();
