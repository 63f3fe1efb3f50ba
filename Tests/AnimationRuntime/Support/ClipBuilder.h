// Builds runtime clips from analytic descriptions, for tests and benchmarks:
// streamed curves from cubic keys (the key stream written word by word, with
// its +infinity end), dense frames and constants. The clip and its arrays come
// from the allocator given and go back with DestroyClip.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "Runtime/AnimationRuntime/Clips/ClipSampling.h"

namespace kinetratest
{
struct CubicKey
{
    float time;
    float c[4];
};

struct ClipDescription
{
    // Per streamed curve, its keys in ascending time.
    std::vector<std::vector<CubicKey>> streamed;
    // Dense part: frames x curves, frame-major.
    int32_t denseFrames = 0;
    uint32_t denseCurves = 0;
    float sampleRate = 0.0f;
    float beginTime = 0.0f;
    std::vector<float> samples;
    std::vector<float> constants;
};

inline std::vector<uint32_t> WriteKeyStream(const std::vector<std::vector<CubicKey>>& curves)
{
    std::map<float, std::vector<std::pair<uint32_t, const CubicKey*>>> frames;
    for (uint32_t curve = 0; curve < curves.size(); ++curve)
        for (const CubicKey& key : curves[curve])
            frames[key.time].push_back({curve, &key});
    std::vector<uint32_t> words;
    auto push = [&words](float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        words.push_back(w);
    };
    for (auto& frame : frames)
    {
        push(frame.first);
        words.push_back(uint32_t(frame.second.size()));
        for (auto& key : frame.second)
        {
            words.push_back(key.first);
            for (float c : key.second->c)
                push(c);
        }
    }
    push(std::numeric_limits<float>::infinity());
    words.push_back(0);
    return words;
}

template<typename T>
void FillArray(const std::vector<T>& from, uint32_t& count, OffsetPtr<T>& to, kinetra::memory::Allocator& alloc)
{
    count = 0;
    to.Set(nullptr);
    if (from.empty())
        return;
    T* data = static_cast<T*>(alloc.Allocate(sizeof(T) * from.size(), 16));
    std::copy(from.begin(), from.end(), data);
    count = uint32_t(from.size());
    to.Set(data);
}

inline kinetra::animation::Clip* BuildClip(const ClipDescription& d, kinetra::memory::Allocator& alloc)
{
    using namespace kinetra::animation;
    Clip* clip = CreateClipSimple(0, alloc);
    if (!d.streamed.empty())
    {
        FillArray(WriteKeyStream(d.streamed), clip->m_StreamedClip.dataSize, clip->m_StreamedClip.data, alloc);
        clip->m_StreamedClip.curveCount = uint32_t(d.streamed.size());
    }
    clip->m_DenseClip.m_FrameCount = d.denseFrames;
    clip->m_DenseClip.m_CurveCount = d.denseCurves;
    clip->m_DenseClip.m_SampleRate = d.sampleRate;
    clip->m_DenseClip.m_BeginTime = d.beginTime;
    FillArray(d.samples, clip->m_DenseClip.m_SampleArraySize, clip->m_DenseClip.m_SampleArray, alloc);
    FillArray(d.constants, clip->m_ConstantClip.dataSize, clip->m_ConstantClip.data, alloc);
    return clip;
}

// A key's segment at t, in double.
inline double CubicAt(const CubicKey& key, double t)
{
    const double d = t - double(key.time);
    return ((double(key.c[0]) * d + key.c[1]) * d + key.c[2]) * d + key.c[3];
}

// The value of a streamed curve at t from its keys, in double: the last key at
// or before t, 0 before the first.
inline double CubicOracle(const std::vector<CubicKey>& keys, double t)
{
    const CubicKey* in = nullptr;
    for (const CubicKey& key : keys)
        if (key.time <= t)
            in = &key;
    return in == nullptr ? 0.0 : CubicAt(*in, t);
}
}  // namespace kinetratest
