// Our tree wind model: the stored settings of one tree's wind and a small,
// deterministic simulation over them.
//
// The simulation keeps a current direction and strength that approach a
// target at the rates of the two response settings, adds gusts drawn from a
// generator held inside the object (so a copy continues exactly as the
// original would), and turns the result into a 15 x 4 table of shader values
// and ten oscillation increments. Everything is plain data: copying the
// object copies its whole state, and nothing points outside it.
#pragma once

#include <cstdint>

class SpeedTreeWind
{
public:
    // Ten samples of a value over wind strength 0 to 1 (read with linear
    // interpolation between them).
    static constexpr int kCurveSamples = 10;
    static constexpr int kOscillationChannels = 10;
    static constexpr int kShaderRows = 15;
    static constexpr int kShaderFloats = kShaderRows * 4;

    enum EOptions
    {
        GLOBAL_WIND,
        GLOBAL_PRESERVE_SHAPE,
        BRANCH_SIMPLE_1,
        BRANCH_DIRECTIONAL_1,
        BRANCH_DIRECTIONAL_FROND_1,
        BRANCH_TURBULENCE_1,
        BRANCH_WHIP_1,
        BRANCH_OSC_COMPLEX_1,
        BRANCH_SIMPLE_2,
        BRANCH_DIRECTIONAL_2,
        BRANCH_DIRECTIONAL_FROND_2,
        BRANCH_TURBULENCE_2,
        BRANCH_WHIP_2,
        BRANCH_OSC_COMPLEX_2,
        LEAF_RIPPLE_VERTEX_NORMAL_1,
        LEAF_RIPPLE_COMPUTED_1,
        LEAF_TUMBLE_1,
        LEAF_TWITCH_1,
        LEAF_OCCLUSION_1,
        LEAF_RIPPLE_VERTEX_NORMAL_2,
        LEAF_RIPPLE_COMPUTED_2,
        LEAF_TUMBLE_2,
        LEAF_TWITCH_2,
        LEAF_OCCLUSION_2,
        FROND_RIPPLE_ONE_SIDED,
        FROND_RIPPLE_TWO_SIDED,
        FROND_RIPPLE_ADJUST_LIGHTING,
        ROLLING,
        NUM_WIND_OPTIONS
    };

    // The ten oscillation channels, in the order of the consumers' accumulated times.
    enum EOscillation
    {
        OSC_GLOBAL,
        OSC_BRANCH_1,
        OSC_BRANCH_2,
        OSC_LEAF_1_RIPPLE,
        OSC_LEAF_1_TUMBLE,
        OSC_LEAF_1_TWITCH,
        OSC_LEAF_2_RIPPLE,
        OSC_LEAF_2_TUMBLE,
        OSC_LEAF_2_TWITCH,
        OSC_FROND_RIPPLE
    };

    struct SBranchWindLevel
    {
        float m_afDistance[kCurveSamples] = {};
        float m_afDirectionAdherence[kCurveSamples] = {};
        float m_afWhip[kCurveSamples] = {};
        float m_fTurbulence = 0.3f;
        float m_fTwitch = 0.75f;
        float m_fTwitchFreqScale = 0.3f;
    };

    struct SWindGroup
    {
        float m_afRippleDistance[kCurveSamples] = {};
        float m_afTumbleFlip[kCurveSamples] = {};
        float m_afTumbleTwist[kCurveSamples] = {};
        float m_afTumbleDirectionAdherence[kCurveSamples] = {};
        float m_afTwitchThrow[kCurveSamples] = {};
        float m_fTwitchSharpness = 20.0f;
        float m_fRollMaxScale = 1.0f;
        float m_fRollMinScale = 1.0f;
        float m_fRollSpeed = 0.3f;
        float m_fRollSeparation = 0.005f;
        float m_fLeewardScalar = 1.0f;
    };

    struct SParams
    {
        float m_fStrengthResponse = 5.0f;
        float m_fDirectionResponse = 2.5f;
        float m_fAnchorOffset = 0.0f;
        float m_fAnchorDistanceScale = 1.0f;
        // [channel][sample]: the channel's oscillation frequency (cycles a
        // second) sampled over wind strength.
        float m_afOscillation[kOscillationChannels][kCurveSamples] = {};
        float m_fGlobalHeight = 50.0f;
        float m_fGlobalHeightExponent = 2.0f;
        float m_afGlobalDistance[kCurveSamples] = {};
        float m_afGlobalDirectionAdherence[kCurveSamples] = {};
        SBranchWindLevel m_sBranch[2];
        SWindGroup m_sLeaf[2];
        float m_afFrondRippleDistance[kCurveSamples] = {};
        float m_fFrondRippleTile = 10.0f;
        float m_fFrondRippleLightingScalar = 1.0f;
        float m_fRollingNoiseSize = 0.005f;
        float m_fRollingNoiseTwist = 9.0f;
        float m_fRollingNoiseTurbulence = 32.0f;
        float m_fRollingNoisePeriod = 0.4f;
        float m_fRollingNoiseSpeed = 0.05f;
        float m_fRollingBranchFieldMin = 0.5f;
        float m_fRollingBranchLightingAdjust = 0.5f;
        float m_fRollingBranchVerticalOffset = -0.5f;
        float m_fRollingLeafRippleMin = 0.5f;
        float m_fRollingLeafTumbleMin = 0.5f;
        // Gusts a second on average; 0 means none.
        float m_fGustFrequency = 0.0f;
        float m_fGustStrengthMin = 0.5f;
        float m_fGustStrengthMax = 1.0f;
        float m_fGustDurationMin = 1.0f;
        float m_fGustDurationMax = 4.0f;
        float m_fGustRiseScalar = 1.0f;
        float m_fGustFallScalar = 1.0f;
    };

    // Direction and strength count as reached within this distance.
    static constexpr float kSettleEpsilon = 1e-4f;

    SpeedTreeWind();

    // With update: moves the state to time (the elapsed time is the difference
    // to the previous advance, none on the first), then recomputes the shader
    // table and the oscillation increments. Without: records the time and puts
    // the table at rest (the current direction, no strength, no oscillation).
    void Advance(bool update, double time);
    // Records the time only, so that the next Advance does not count the time between.
    void AdvanceWithoutUpdate(double time);

    // x, y, z a unit direction, w the strength. A value that is not a finite
    // number leaves the target as it was: a NaN would never settle and would
    // spread to every tree drawn with this wind.
    void SetDirectionAndStrength(const float target[4]);
    bool InTransition() const;

    // The stored settings only; the simulation state stays.
    void CopySettingsFrom(const SpeedTreeWind& other);

    const float* GetShaderTable() const { return m_afShaderTable; }
    // Adds the last Advance's ten increments to a consumer's accumulated times.
    void ComputeOscillationTimes(float times[kOscillationChannels]) const;

    const float* GetCurrentDirection() const { return m_afCurrentDirection; }
    float GetCurrentStrength() const { return m_fCurrentStrength; }
    const float* GetTargetDirection() const { return m_afTargetDirection; }
    float GetTargetStrength() const { return m_fTargetStrength; }
    // The strength the table was last built with: the current one raised by any gust.
    float GetEffectiveStrength() const { return m_fEffectiveStrength; }
    double GetLastAdvanceTime() const { return m_dLastTime; }
    bool HasAdvanced() const { return m_bAdvanced; }

    // The stored part.
    SParams m_sParams;
    float m_afBranchWindAnchor[3];
    float m_fMaxBranchLevel1Length;
    bool m_abOptions[NUM_WIND_OPTIONS];

private:
    void Simulate(float elapsed);
    void UpdateGust(float elapsed);
    void BuildShaderTable(float strength, float elapsed);
    float NextRandom();

    float m_afCurrentDirection[3];
    float m_fCurrentStrength;
    float m_afTargetDirection[3];
    float m_fTargetStrength;
    float m_fEffectiveStrength;
    double m_dLastTime;
    bool m_bAdvanced;

    uint32_t m_uRandomState;
    double m_dClock;          // simulated seconds, for the gust schedule
    double m_dNextGust;
    double m_dGustStart;
    float m_fGustDuration;    // 0 while no gust blows
    float m_fGustStrength;
    float m_fGust;            // the gust's present share of the strength

    float m_afShaderTable[kShaderFloats];
    float m_afOscillationIncrements[kOscillationChannels];
};
