#include "External/SpeedTreeWind/SpeedTreeWind.h"

#include <cmath>
#include <cstring>

namespace
{
// Every wind starts its gust generator from the same state: two trees loaded
// alike gust alike, and a copy carries the state on.
constexpr uint32_t kRandomSeed = 0x2545F491u;

float Clamp01(float value)
{
    // A NaN strength reads the first sample.
    if (!(value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

// The curve's value at a strength between 0 and 1, interpolated linearly
// between its ten samples.
float Curve(const float samples[SpeedTreeWind::kCurveSamples], float strength)
{
    const float x = Clamp01(strength) * static_cast<float>(SpeedTreeWind::kCurveSamples - 1);
    int i = static_cast<int>(x);
    if (i >= SpeedTreeWind::kCurveSamples - 1)
        return samples[SpeedTreeWind::kCurveSamples - 1];
    const float t = x - static_cast<float>(i);
    return samples[i] + (samples[i + 1] - samples[i]) * t;
}

// The share of the remaining distance covered in the elapsed time at that
// response (an exponential approach). A response that is not a positive
// number jumps at once: it must not leave a transition that never ends.
float ApproachFactor(float response, float elapsed)
{
    if (!(response > 0.0f) || !std::isfinite(response))
        return 1.0f;
    return 1.0f - std::exp(-response * elapsed);
}

bool Finite(float value)
{
    return std::isfinite(value);
}
}  // namespace

SpeedTreeWind::SpeedTreeWind()
    : m_afBranchWindAnchor{0.0f, 0.0f, 0.0f},
      m_fMaxBranchLevel1Length(0.0f),
      m_abOptions{},
      m_afCurrentDirection{1.0f, 0.0f, 0.0f},
      m_fCurrentStrength(0.0f),
      m_afTargetDirection{1.0f, 0.0f, 0.0f},
      m_fTargetStrength(0.0f),
      m_fEffectiveStrength(0.0f),
      m_dLastTime(0.0),
      m_bAdvanced(false),
      m_uRandomState(kRandomSeed),
      m_dClock(0.0),
      m_dNextGust(0.0),
      m_dGustStart(0.0),
      m_fGustDuration(0.0f),
      m_fGustStrength(0.0f),
      m_fGust(0.0f),
      m_afShaderTable{},
      m_afOscillationIncrements{}
{
    BuildShaderTable(0.0f, 0.0f);
}

float SpeedTreeWind::NextRandom()
{
    uint32_t x = m_uRandomState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    m_uRandomState = x;
    return static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
}

void SpeedTreeWind::Advance(bool update, double time)
{
    if (!update)
    {
        m_dLastTime = time;
        m_bAdvanced = true;
        m_fGust = 0.0f;
        BuildShaderTable(0.0f, 0.0f);
        return;
    }
    double elapsed = m_bAdvanced ? time - m_dLastTime : 0.0;
    // Time running backwards (a reloaded scene) or a NaN moves nothing.
    if (!(elapsed > 0.0))
        elapsed = 0.0;
    m_dLastTime = time;
    m_bAdvanced = true;
    Simulate(static_cast<float>(elapsed));
}

void SpeedTreeWind::AdvanceWithoutUpdate(double time)
{
    m_dLastTime = time;
    m_bAdvanced = true;
}

void SpeedTreeWind::SetDirectionAndStrength(const float target[4])
{
    if (!Finite(target[0]) || !Finite(target[1]) || !Finite(target[2]) || !Finite(target[3]))
        return;
    m_afTargetDirection[0] = target[0];
    m_afTargetDirection[1] = target[1];
    m_afTargetDirection[2] = target[2];
    m_fTargetStrength = target[3];
}

bool SpeedTreeWind::InTransition() const
{
    // The approach snaps onto the target once within the settle distance, so
    // equality ends every transition.
    return m_fCurrentStrength != m_fTargetStrength || m_afCurrentDirection[0] != m_afTargetDirection[0] ||
           m_afCurrentDirection[1] != m_afTargetDirection[1] || m_afCurrentDirection[2] != m_afTargetDirection[2];
}

void SpeedTreeWind::CopySettingsFrom(const SpeedTreeWind& other)
{
    m_sParams = other.m_sParams;
    std::memcpy(m_afBranchWindAnchor, other.m_afBranchWindAnchor, sizeof(m_afBranchWindAnchor));
    m_fMaxBranchLevel1Length = other.m_fMaxBranchLevel1Length;
    std::memcpy(m_abOptions, other.m_abOptions, sizeof(m_abOptions));
}

void SpeedTreeWind::ComputeOscillationTimes(float times[kOscillationChannels]) const
{
    for (int i = 0; i < kOscillationChannels; ++i)
        times[i] += m_afOscillationIncrements[i];
}

void SpeedTreeWind::Simulate(float elapsed)
{
    // Direction: turn along the great circle toward the target by the
    // response's share of the remaining angle (a straight-line blend would
    // never leave a direction exactly opposite the target); snap once close.
    const float kd = ApproachFactor(m_sParams.m_fDirectionResponse, elapsed);
    const float* c = m_afCurrentDirection;
    const float* t = m_afTargetDirection;
    const float targetLength = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    float d[3];
    if (!(targetLength > 1e-6f))
    {
        // No direction to turn to: keep the present one.
        std::memcpy(d, c, sizeof(d));
    }
    else
    {
        const float u[3] = {t[0] / targetLength, t[1] / targetLength, t[2] / targetLength};
        float cosine = c[0] * u[0] + c[1] * u[1] + c[2] * u[2];
        cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
        // The unit vector in the plane of both, at right angles to the current one.
        float perpendicular[3] = {u[0] - c[0] * cosine, u[1] - c[1] * cosine, u[2] - c[2] * cosine};
        float length = std::sqrt(perpendicular[0] * perpendicular[0] + perpendicular[1] * perpendicular[1] +
                                 perpendicular[2] * perpendicular[2]);
        // From the sine and cosine together: the arc cosine alone reads a
        // small angle as none once its cosine rounds to 1, and the turn stalls
        // short of the settle distance.
        const float angle = std::atan2(length, cosine);
        if (!(length > 1e-6f))
        {
            // Opposite directions share no plane: turn through the one that
            // holds the vertical if it can, else through the z axis.
            const float axis[3] = {0.0f, std::fabs(c[1]) < 0.9f ? 1.0f : 0.0f, std::fabs(c[1]) < 0.9f ? 0.0f : 1.0f};
            const float along = c[0] * axis[0] + c[1] * axis[1] + c[2] * axis[2];
            for (int i = 0; i < 3; ++i)
                perpendicular[i] = axis[i] - c[i] * along;
            length = std::sqrt(perpendicular[0] * perpendicular[0] + perpendicular[1] * perpendicular[1] +
                               perpendicular[2] * perpendicular[2]);
        }
        const float turned = angle * kd;
        for (int i = 0; i < 3; ++i)
            d[i] = c[i] * std::cos(turned) + perpendicular[i] / length * std::sin(turned);
        float distance2 = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            const float gap = d[i] - u[i];
            distance2 += gap * gap;
        }
        if (!(distance2 > kSettleEpsilon * kSettleEpsilon) || kd >= 1.0f)
            std::memcpy(d, t, sizeof(d));
    }
    std::memcpy(m_afCurrentDirection, d, sizeof(d));

    const float ks = ApproachFactor(m_sParams.m_fStrengthResponse, elapsed);
    float s = m_fCurrentStrength + (m_fTargetStrength - m_fCurrentStrength) * ks;
    if (!(std::fabs(s - m_fTargetStrength) > kSettleEpsilon))
        s = m_fTargetStrength;
    m_fCurrentStrength = s;

    UpdateGust(elapsed);
    BuildShaderTable(m_fCurrentStrength * (1.0f + m_fGust), elapsed);
}

void SpeedTreeWind::UpdateGust(float elapsed)
{
    m_dClock += elapsed;
    const SParams& p = m_sParams;
    if (!(p.m_fGustFrequency > 0.0f) || !std::isfinite(p.m_fGustFrequency) || !(m_fCurrentStrength > 0.0f))
    {
        m_fGust = 0.0f;
        m_fGustDuration = 0.0f;
        return;
    }
    if (m_fGustDuration == 0.0f && m_dClock >= m_dNextGust)
    {
        m_fGustStrength = p.m_fGustStrengthMin + (p.m_fGustStrengthMax - p.m_fGustStrengthMin) * NextRandom();
        const float duration = p.m_fGustDurationMin + (p.m_fGustDurationMax - p.m_fGustDurationMin) * NextRandom();
        m_fGustDuration = duration > 0.01f ? duration : 0.01f;
        m_dGustStart = m_dClock;
    }
    if (m_fGustDuration == 0.0f)
    {
        m_fGust = 0.0f;
        return;
    }
    const double u = (m_dClock - m_dGustStart) / m_fGustDuration;
    if (u >= 1.0)
    {
        m_fGust = 0.0f;
        m_fGustDuration = 0.0f;
        m_dNextGust = m_dClock + (0.5 + NextRandom()) / p.m_fGustFrequency;
        return;
    }
    // Up and down along half a sine; the rise and fall scalars sharpen or
    // soften each half.
    const float envelope = static_cast<float>(std::sin(3.14159265358979 * u));
    float exponent = u < 0.5 ? p.m_fGustRiseScalar : p.m_fGustFallScalar;
    if (!(exponent > 0.01f))
        exponent = 0.01f;
    const float gust = m_fGustStrength * std::pow(envelope > 0.0f ? envelope : 0.0f, exponent);
    m_fGust = std::isfinite(gust) ? gust : 0.0f;
}

void SpeedTreeWind::BuildShaderTable(float strength, float elapsed)
{
    const SParams& p = m_sParams;
    const float s = Clamp01(strength);
    m_fEffectiveStrength = strength;
    float* row = m_afShaderTable;
    auto put = [&row](int index, float x, float y, float z, float w) {
        float* r = row + index * 4;
        r[0] = x;
        r[1] = y;
        r[2] = z;
        r[3] = w;
    };
    const bool global = m_abOptions[GLOBAL_WIND];
    // Row 0: where the wind blows and how hard.
    put(0, m_afCurrentDirection[0], m_afCurrentDirection[1], m_afCurrentDirection[2], strength);
    // Row 1: the whole tree's sway; x is the consumer's global time.
    put(1, 0.0f, global ? Curve(p.m_afGlobalDistance, s) : 0.0f, p.m_fGlobalHeight, p.m_fGlobalHeightExponent);
    // Row 2: branch sway distances; x and z are the two levels' times.
    put(2, 0.0f, Curve(p.m_sBranch[0].m_afDistance, s), 0.0f, Curve(p.m_sBranch[1].m_afDistance, s));
    put(3, p.m_sBranch[0].m_fTwitch * s, p.m_sBranch[0].m_fTwitchFreqScale, p.m_sBranch[1].m_fTwitch * s,
        p.m_sBranch[1].m_fTwitchFreqScale);
    put(4, Curve(p.m_sBranch[0].m_afWhip, s), Curve(p.m_sBranch[1].m_afWhip, s), 0.0f, 0.0f);
    put(5, m_afBranchWindAnchor[0], m_afBranchWindAnchor[1], m_afBranchWindAnchor[2], m_fMaxBranchLevel1Length);
    put(6, Curve(p.m_afGlobalDirectionAdherence, s), Curve(p.m_sBranch[0].m_afDirectionAdherence, s),
        Curve(p.m_sBranch[1].m_afDirectionAdherence, s), p.m_fAnchorOffset);
    put(7, p.m_sBranch[0].m_fTurbulence * s, p.m_sBranch[1].m_fTurbulence * s, p.m_fAnchorDistanceScale, 0.0f);
    for (int g = 0; g < 2; ++g)
    {
        const SWindGroup& leaf = p.m_sLeaf[g];
        const int base = 8 + 3 * g;
        // Ripple and tumble: x is the consumer's time; twitch: z.
        put(base, 0.0f, Curve(leaf.m_afRippleDistance, s), leaf.m_fLeewardScalar, 0.0f);
        put(base + 1, 0.0f, Curve(leaf.m_afTumbleFlip, s), Curve(leaf.m_afTumbleTwist, s), Curve(leaf.m_afTumbleDirectionAdherence, s));
        put(base + 2, Curve(leaf.m_afTwitchThrow, s), leaf.m_fTwitchSharpness, 0.0f, 0.0f);
    }
    put(14, 0.0f, Curve(p.m_afFrondRippleDistance, s), p.m_fFrondRippleTile, p.m_fFrondRippleLightingScalar);

    for (int i = 0; i < kOscillationChannels; ++i)
    {
        const float frequency = Curve(p.m_afOscillation[i], s);
        const float increment = elapsed * frequency;
        m_afOscillationIncrements[i] = std::isfinite(increment) ? increment : 0.0f;
    }
}
