// Dampers that smooth a parameter towards a target over time: each step moves
// the value by the fraction |dt| / (|dt| + damp time) of the distance left, so
// it never overshoots, and a backwards step smooths as a forward one.
#pragma once

#include <cmath>

#include "Runtime/AnimationRuntime/Math/Xform.h"

namespace kinetra
{
namespace dynamics
{
struct ScalDamp
{
    float m_DampTime = 0.0f;
    float m_Value = 0.0f;

    // A damp time of 0, below 0 or NaN snaps to the target.
    void Evaluate(float target, float deltaTime)
    {
        const float dt = std::fabs(deltaTime);
        if (m_DampTime > 0.0f)
            m_Value = m_Value + (target - m_Value) * dt / (dt + m_DampTime);
        else
            m_Value = target;
    }
};

struct alignas(16) VectorDamp
{
    float m_DampTime = 0.0f;
    math::float4 m_Value = math::float4Make(0.0f, 0.0f, 0.0f, 0.0f);

    void Evaluate(const math::float4& target, float deltaTime)
    {
        const float dt = std::fabs(deltaTime);
        if (!(m_DampTime > 0.0f))
        {
            m_Value = target;
            return;
        }
        const float d = dt + m_DampTime;
        m_Value.x = m_Value.x + (target.x - m_Value.x) * dt / d;
        m_Value.y = m_Value.y + (target.y - m_Value.y) * dt / d;
        m_Value.z = m_Value.z + (target.z - m_Value.z) * dt / d;
        m_Value.w = m_Value.w + (target.w - m_Value.w) * dt / d;
    }
};
}  // namespace dynamics
}  // namespace kinetra
