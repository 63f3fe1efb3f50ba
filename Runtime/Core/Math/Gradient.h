// Colour gradient with up to eight colour keys and eight alpha keys, evaluated in
// 8-bit fixed point, and its baked form for per-particle evaluation.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"

// Merged and sorted key table of a gradient: one search and one multiply per
// evaluation instead of two searches and a division.
struct OptimizedGradient
{
    ColorRGBA32 colors[16];
    uint32_t times[16];        // 0..65535, strictly increasing over the valid entries
    uint32_t multipliers[16];  // entry i >= 1: 16777216 / span(i - 1, i) + 1
    uint32_t count = 0;

    // time on the 0..65535 scale.
    ColorRGBA32 Evaluate(uint32_t time) const;
};

class GradientNEW
{
public:
    enum { kMaxNumKeys = 8 };

    struct ColorKey
    {
        ColorRGBAf m_Color;  // alpha ignored
        float m_Time;
        ColorKey() : m_Time(0.0f) {}
        ColorKey(const ColorRGBAf& color, float time) : m_Color(color), m_Time(time) {}
    };
    struct AlphaKey
    {
        float m_Alpha;
        float m_Time;
        AlphaKey() : m_Alpha(0.0f), m_Time(0.0f) {}
        AlphaKey(float alpha, float time) : m_Alpha(alpha), m_Time(time) {}
    };

    GradientNEW();

    void SetColorKeys(const ColorKey* keys, int count);
    void SetAlphaKeys(const AlphaKey* keys, int count);
    void SetKeys(const ColorKey* colorKeys, int colorCount, const AlphaKey* alphaKeys, int alphaCount);
    void SwapColorKeys(int i, int j);
    void SwapAlphaKeys(int i, int j);
    void ValidateColorKeys();
    void ValidateAlphaKeys();

    void SetConstantColor(ColorRGBA32 color);
    ColorRGBA32 GetConstantColor() const { return m_Keys[0]; }

    ColorRGBA32 Evaluate(float time) const;
    void InitializeOptimized(OptimizedGradient& out) const;

    // Stored data may hold any count: counts above eight are held to eight and counts
    // below two repaired, so no evaluation reads past the key arrays. Readers of
    // stored gradients call this after the fields are read.
    void RepairKeyCountsAfterRead();

    // The stored form: keys, colour times, alpha times and the two counts, in
    // member order, then alignment to 4 (66 bytes of fields). Defined and
    // instantiated for every transfer kind by the serialization layer.
    static const char* GetTypeString() { return "GradientNEW"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int GetNumColorKeys() const { return m_NumColorKeys; }
    int GetNumAlphaKeys() const { return m_NumAlphaKeys; }
    ColorRGBA32 GetKey(int i) const { return m_Keys[i]; }
    uint16_t GetColorTime(int i) const { return m_ColorTimes[i]; }
    uint16_t GetAlphaTime(int i) const { return m_AlphaTimes[i]; }

private:
    friend struct GradientTestAccess;  // lets tests stand in for a reader of stored data

    // Field order is the stored layout: keys, colour times, alpha times, counts.
    ColorRGBA32 m_Keys[kMaxNumKeys];
    uint16_t m_ColorTimes[kMaxNumKeys];
    uint16_t m_AlphaTimes[kMaxNumKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
};
