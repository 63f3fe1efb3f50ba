// Keyframed curves over float, Vector3f and Quaternionf: cubic Hermite segments
// between time-sorted keys, wrap rules before the first and after the last key, and
// two one-segment caches that make evaluation at slowly advancing times cheap.
//
// Evaluate and EvaluateClamp write a cache: one curve must not be evaluated through
// them from two threads at once. EvaluateWithoutCache, WrapTime, FindIndex and
// GetRange only read.
//
// The stored form (keys, pre and post wrap values) is read and written by the
// serialization layer (MathSerialization.cpp).
#pragma once

#include <iterator>  // dynamic_array.h uses std::distance without including it
#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl();
    KeyframeTpl(float time, const T& value);

    // Stored as time, value, inSlope, outSlope with no padding: arrays of keys move
    // in one copy. The transfer is defined by the serialization layer.
    static constexpr bool AllowTransferOptimization() { return true; }
    static const char* GetTypeString() { return "Keyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Wrap values as stored in the curve; the public setters and getters use the
// animation wrap-mode codes (2 repeat, 4 ping-pong, 8 clamp) instead.
enum
{
    kInternalPingPong = 0,
    kInternalRepeat = 1,
    kInternalClamp = 2
};

template<class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;
    typedef dynamic_array<Keyframe> KeyframeContainer;

    // Inside [time, timeEnd) the curve equals ((c0 u + c1) u + c2) u + c3, u = t - time.
    struct Cache
    {
        int index;
        float time;
        float timeEnd;
        T coeff[4];

        Cache() { Invalidate(); }
        void Invalidate();
    };

    explicit AnimationCurveTpl(MemLabelId label = kMemDynamicArray);

    T Evaluate(float time) const;
    T EvaluateClamp(float time) const;
    void EvaluateWithoutCache(float time, T& output) const;
    float WrapTime(float time) const;

    void FindIndexForSampling(const Cache& cache, float time, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;
    int FindIndex(float time) const;
    int FindIndex(const Cache& cache, float time) const;

    // The key's index; -1 for a time already taken, or (with a warning) for a
    // time that is not a finite number.
    int AddKey(const Keyframe& key);
    // Replaces the keys with the given ones in time order. Keys whose time is
    // not a finite number would break the order every look-up relies on: they
    // are left out with a warning. Answers how many keys the curve holds.
    int Assign(const Keyframe* keys, int count);
    void RemoveKeys(int first, int last);
    void InvalidateCache() const;

    std::pair<float, float> GetRange() const;

    void SetPreInfinity(int mode);
    void SetPostInfinity(int mode);
    int GetPreInfinity() const { return FromInternalInfinity(m_PreInfinity); }
    int GetPostInfinity() const { return FromInternalInfinity(m_PostInfinity); }

    static int ToInternalInfinity(int mode);
    static int FromInternalInfinity(int stored);

    int GetKeyCount() const { return (int)m_Curve.size(); }
    const Keyframe& GetKey(int index) const { return m_Curve[index]; }
    const KeyframeContainer& GetKeys() const { return m_Curve; }
    // Direct edits must keep the keys sorted by strictly increasing time and call
    // InvalidateCache afterwards.
    KeyframeContainer& GetKeys() { return m_Curve; }

    const Cache& GetEvaluationCache() const { return m_Cache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

    // The stored form (version 2): "m_Curve", "m_PreInfinity", "m_PostInfinity";
    // both caches are invalidated after a read. Defined and instantiated for every
    // transfer kind by the serialization layer.
    static const char* GetTypeString() { return "AnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    T EvaluateSegment(const Cache& cache, float time) const;
    void SetConstantCache(Cache& cache, float from, float to, const T& value) const;
    float KeyTime(int index) const { return m_Curve[index].time; }
    int LowerBound(float time) const;

    mutable Cache m_Cache;
    mutable Cache m_ClampCache;
    KeyframeContainer m_Curve;
    int m_PreInfinity;
    int m_PostInfinity;
};

typedef KeyframeTpl<float> KeyframeFloat;
typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

// For a stepped segment (an infinite leaving or arriving slope) the coefficients
// become a constant at the left key's value.
template<class T>
void SetupStepped(T coeff[4], const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs);
template<class T>
void HandleSteppedCurve(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& value);
template<class T>
void HandleSteppedTangent(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& tangent);

void ScaleCurveValue(AnimationCurve& curve, float scale);
void OffsetCurveValue(AnimationCurve& curve, float offset);
void ScaleCurveTime(AnimationCurve& curve, float scale);
void OffsetCurveTime(AnimationCurve& curve, float offset);
