// Each 2D rigid body's record of the poses the step and the interpolation
// need, and of a pending one-step move. The fixed step and the rigid body read
// and write its fields.
#pragma once

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

class Rigidbody2D;

struct RigidbodyMovementState2D
{
    Rigidbody2D* m_Owner = nullptr;
    Vector3f m_PreviousPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf m_PreviousRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f m_TransformPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf m_TransformRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f m_StepPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf m_StepRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    // Velocities saved by a pending move (angular in radians per second).
    Vector2f m_SavedLinearVelocity = Vector2f(0.0f, 0.0f);
    float m_SavedAngularVelocity = 0.0f;
    bool m_WritingTransform = false;
    bool m_InterpolationValid = false;
    bool m_LinearMoveActive = false;
    bool m_AngularMoveActive = false;

    // The pose before the last step becomes the step's start.
    void SetInterpolationState()
    {
        m_PreviousPosition = m_StepPosition;
        m_PreviousRotation = m_StepRotation;
        m_InterpolationValid = true;
    }
    // Invalid; with keepPose the step pose restarts at the transform pose.
    void ResetInterpolationState(bool toTransformPose)
    {
        if (toTransformPose)
        {
            m_StepPosition = m_PreviousPosition = m_TransformPosition;
            m_StepRotation = m_PreviousRotation = m_TransformRotation;
        }
        m_InterpolationValid = false;
    }
    void SetTransformPose(const Vector3f& position, const Quaternionf& rotation)
    {
        m_TransformPosition = position;
        m_TransformRotation = rotation;
    }
    // A one-step move: the body takes the velocity that carries it to the
    // target in the next fixed step, without damping; the end of that step
    // gives back the saved velocity and the stored drag.
    void SetLinearMoveState(const Vector2f& target);
    void SetAngularMoveState(float targetRadians);
    void ResetLinearMoveState();
    void ResetAngularMoveState();
};
