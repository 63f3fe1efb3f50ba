// The value records the joints share, laid out as scripts see them (32-bit
// fields in order): limits, springs, motors, drives. Angles are degrees.
#pragma once

#include <cstdint>

#include "Runtime/Objects/Transfer/TransferBase.h"

// Field flag of the records' members (recorded in the type tree only).
constexpr TransferMetaFlags kJointRecordFieldFlags = static_cast<TransferMetaFlags>(0x800);

struct SoftJointLimit
{
    float limit = 0.0f;
    float bounciness = 0.0f;
    float contactDistance = 0.0f;

    static const char* GetTypeString() { return "SoftJointLimit"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit", kJointRecordFieldFlags);
        transfer.Transfer(bounciness, "bounciness", kJointRecordFieldFlags);
        transfer.Transfer(contactDistance, "contactDistance", kJointRecordFieldFlags);
    }
};

// A spring of the physics components: strength, damper rate and the position
// it pulls towards (for a wheel's suspension, the rest position as a fraction
// of the travel from the top).
struct JointSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetPosition = 0.0f;

    JointSpring() = default;
    JointSpring(float s, float d, float t) : spring(s), damper(d), targetPosition(t) {}
    bool operator==(const JointSpring& o) const { return spring == o.spring && damper == o.damper && targetPosition == o.targetPosition; }
    bool operator!=(const JointSpring& o) const { return !(*this == o); }

    // The default suspension spring of a wheel.
    void SetToDefault()
    {
        spring = 35000.0f;
        damper = 4500.0f;
        targetPosition = 0.5f;
    }
    static const char* GetTypeString() { return "JointSpring"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring", kJointRecordFieldFlags);
        transfer.Transfer(damper, "damper", kJointRecordFieldFlags);
        transfer.Transfer(targetPosition, "targetPosition", kJointRecordFieldFlags);
    }
};

struct JointMotor
{
    float targetVelocity = 0.0f;
    float force = 0.0f;
    int32_t freeSpin = 0;

    static const char* GetTypeString() { return "JointMotor"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetVelocity, "targetVelocity", kJointRecordFieldFlags);
        transfer.Transfer(force, "force");
        transfer.Transfer(freeSpin, "freeSpin", static_cast<TransferMetaFlags>(0x100));
    }
};

struct JointLimits
{
    float min = 0.0f;
    float max = 0.0f;
    float bounciness = 0.0f;
    float bounceMinVelocity = 0.2f;
    float contactDistance = 0.0f;

    static const char* GetTypeString() { return "JointLimits"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The limit layout of older data: a limit with its own spring.
struct SoftJointLimitOld
{
    float limit = 0.0f;
    float bounciness = 0.0f;
    float spring = 0.0f;
    float damper = 0.0f;

    static const char* GetTypeString() { return "SoftJointLimit_Vezod4"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit", kJointRecordFieldFlags);
        transfer.Transfer(bounciness, "bounciness", kJointRecordFieldFlags);
        transfer.Transfer(spring, "spring", kJointRecordFieldFlags);
        transfer.Transfer(damper, "damper", kJointRecordFieldFlags);
    }
};

struct SoftJointLimitSpring
{
    float spring = 0.0f;
    float damper = 0.0f;

    static const char* GetTypeString() { return "SoftJointLimitSpring"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring", kJointRecordFieldFlags);
        transfer.Transfer(damper, "damper", kJointRecordFieldFlags);
    }
};

// mode: bit 1 uses positionSpring as the stiffness, bit 2 positionDamper as
// the damping.
struct JointDrive
{
    int32_t mode = 0;
    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    float maximumForce = 3.40282347e38f;

    static const char* GetTypeString() { return "JointDrive"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(mode, "mode", kJointRecordFieldFlags);
        transfer.Transfer(positionSpring, "positionSpring", kJointRecordFieldFlags);
        transfer.Transfer(positionDamper, "positionDamper", kJointRecordFieldFlags);
        transfer.Transfer(maximumForce, "maximumForce", kJointRecordFieldFlags);
        // Older drives in position mode had no force limit.
        if (transfer.IsOldVersion(1) && mode == 1)
            maximumForce = 3.40282347e38f;
    }
};
