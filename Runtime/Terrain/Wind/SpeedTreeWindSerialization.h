// The stored form of the tree wind: every scalar a float or a one-byte bool,
// runs of ten samples stored as numbered fields, no versions and no padding
// after the 28 option bytes.
#pragma once

#include <cstdio>
#include <string>

#include "External/SpeedTreeWind/SpeedTreeWind.h"
#include "Runtime/Objects/Transfer/SerializeTraits.h"

namespace SpeedTreeWindStoredForm
{
// The names of one numbered run: prefix followed by 0 to count − 1.
template<int Count>
struct NumberedNames
{
    // The strings are stored rather than built per call, so the pointers taken from them last as
    // long as this object. With ten samples the prefix "m_afWhip_" yields "m_afWhip_0" to
    // "m_afWhip_9".
    explicit NumberedNames(const char* prefix)
    {
        for (int i = 0; i < Count; ++i)
            names[i] = std::string(prefix) + std::to_string(i);
    }
    std::string names[Count];
};

// Passes each sample as a separate named field instead of one array, so the names and their order
// are part of the stored format. The same code reads and writes, depending on the transfer object.
template<class TransferFunction>
void TransferRun(TransferFunction& transfer, float* values, const NumberedNames<SpeedTreeWind::kCurveSamples>& names)
{
    for (int i = 0; i < SpeedTreeWind::kCurveSamples; ++i)
        transfer.Transfer(values[i], names.names[i].c_str());
}

// The argument must be a Run value below kRunCount; it indexes the table unchecked.
const NumberedNames<SpeedTreeWind::kCurveSamples>& Names(int run);
// "Oscillation<channel>_<sample>", channel outer.
const char* OscillationName(int channel, int sample);
// Expects an index from 0 to NUM_WIND_OPTIONS - 1, also unchecked.
const char* OptionName(int option);

// Each value is an index into the name table behind Names, so both lists must keep the same order.
// A new run needs its prefix at the matching place, or samples would be stored under another run's
// name. The stored order comes from the Transfer functions, not from here.
enum Run
{
    kGlobalDistance,
    kGlobalDirectionAdherence,
    kBranchDistance,
    kBranchDirectionAdherence,
    kBranchWhip,
    kRippleDistance,
    kTumbleFlip,
    kTumbleTwist,
    kTumbleDirectionAdherence,
    kTwitchThrow,
    kFrondRippleDistance,
    // Stays last: it is the number of runs and sizes the name table.
    kRunCount
};
}  // namespace SpeedTreeWindStoredForm

// One branch level is three runs and three scalars, 33 floats in all. Both levels use the same
// field names and are told apart by the name of the enclosing field.
template<>
struct SerializeTraits<SpeedTreeWind::SBranchWindLevel> : SerializeTraitsBase<SpeedTreeWind::SBranchWindLevel>
{
    static const char* GetTypeString(const void* = nullptr) { return "SBranchWindLevel"; }
    template<class TransferFunction>
    static void Transfer(SpeedTreeWind::SBranchWindLevel& data, TransferFunction& transfer)
    {
        using namespace SpeedTreeWindStoredForm;
        TransferRun(transfer, data.m_afDistance, Names(kBranchDistance));
        TransferRun(transfer, data.m_afDirectionAdherence, Names(kBranchDirectionAdherence));
        TransferRun(transfer, data.m_afWhip, Names(kBranchWhip));
        transfer.Transfer(data.m_fTurbulence, "m_fTurbulence");
        transfer.Transfer(data.m_fTwitch, "m_fTwitch");
        transfer.Transfer(data.m_fTwitchFreqScale, "m_fTwitchFreqScale");
    }
};

// One leaf group is five runs and six scalars, 56 floats in all, and both groups share these names
// in the same way.
template<>
struct SerializeTraits<SpeedTreeWind::SWindGroup> : SerializeTraitsBase<SpeedTreeWind::SWindGroup>
{
    static const char* GetTypeString(const void* = nullptr) { return "SWindGroup"; }
    template<class TransferFunction>
    static void Transfer(SpeedTreeWind::SWindGroup& data, TransferFunction& transfer)
    {
        using namespace SpeedTreeWindStoredForm;
        TransferRun(transfer, data.m_afRippleDistance, Names(kRippleDistance));
        TransferRun(transfer, data.m_afTumbleFlip, Names(kTumbleFlip));
        TransferRun(transfer, data.m_afTumbleTwist, Names(kTumbleTwist));
        TransferRun(transfer, data.m_afTumbleDirectionAdherence, Names(kTumbleDirectionAdherence));
        TransferRun(transfer, data.m_afTwitchThrow, Names(kTwitchThrow));
        transfer.Transfer(data.m_fTwitchSharpness, "m_fTwitchSharpness");
        transfer.Transfer(data.m_fRollMaxScale, "m_fRollMaxScale");
        transfer.Transfer(data.m_fRollMinScale, "m_fRollMinScale");
        transfer.Transfer(data.m_fRollSpeed, "m_fRollSpeed");
        transfer.Transfer(data.m_fRollSeparation, "m_fRollSeparation");
        transfer.Transfer(data.m_fLeewardScalar, "m_fLeewardScalar");
    }
};

// The calls below define the stored layout, in which nothing marks a version. Adding, removing or
// swapping one would shift all later values in data read by position. Counted through, the block
// is 333 floats: 100 oscillation samples, 66 for the branch levels, 112 for the leaf groups and 55
// others.
template<>
struct SerializeTraits<SpeedTreeWind::SParams> : SerializeTraitsBase<SpeedTreeWind::SParams>
{
    static const char* GetTypeString(const void* = nullptr) { return "SParams"; }
    template<class TransferFunction>
    static void Transfer(SpeedTreeWind::SParams& p, TransferFunction& transfer)
    {
        using namespace SpeedTreeWindStoredForm;
        transfer.Transfer(p.m_fStrengthResponse, "m_fStrengthResponse");
        transfer.Transfer(p.m_fDirectionResponse, "m_fDirectionResponse");
        transfer.Transfer(p.m_fAnchorOffset, "m_fAnchorOffset");
        transfer.Transfer(p.m_fAnchorDistanceScale, "m_fAnchorDistanceScale");
        // All samples of one channel are passed before the next channel begins, so channel 3,
        // sample 7 is field 3 * 10 + 7 = 37 counted from zero.
        for (int channel = 0; channel < SpeedTreeWind::kOscillationChannels; ++channel)
            for (int sample = 0; sample < SpeedTreeWind::kCurveSamples; ++sample)
                transfer.Transfer(p.m_afOscillation[channel][sample], OscillationName(channel, sample));
        transfer.Transfer(p.m_fGlobalHeight, "m_fGlobalHeight");
        transfer.Transfer(p.m_fGlobalHeightExponent, "m_fGlobalHeightExponent");
        // These two runs belong to the whole tree; the similar ones for branches carry names
        // without "Global", so the two kinds do not collide.
        TransferRun(transfer, p.m_afGlobalDistance, Names(kGlobalDistance));
        TransferRun(transfer, p.m_afGlobalDirectionAdherence, Names(kGlobalDirectionAdherence));
        // Nested structures go through their own SerializeTraits above. The stored names count
        // from 1 while the arrays count from 0, so BranchLevel1 is element 0.
        transfer.Transfer(p.m_sBranch[0], "BranchLevel1");
        transfer.Transfer(p.m_sBranch[1], "BranchLevel2");
        transfer.Transfer(p.m_sLeaf[0], "LeafGroup1");
        transfer.Transfer(p.m_sLeaf[1], "LeafGroup2");
        TransferRun(transfer, p.m_afFrondRippleDistance, Names(kFrondRippleDistance));
        // From here on come 19 single floats. They are passed as they stand, with no clamping and
        // no check of one against another.
        transfer.Transfer(p.m_fFrondRippleTile, "m_fFrondRippleTile");
        transfer.Transfer(p.m_fFrondRippleLightingScalar, "m_fFrondRippleLightingScalar");
        transfer.Transfer(p.m_fRollingNoiseSize, "m_fRollingNoiseSize");
        transfer.Transfer(p.m_fRollingNoiseTwist, "m_fRollingNoiseTwist");
        transfer.Transfer(p.m_fRollingNoiseTurbulence, "m_fRollingNoiseTurbulence");
        transfer.Transfer(p.m_fRollingNoisePeriod, "m_fRollingNoisePeriod");
        transfer.Transfer(p.m_fRollingNoiseSpeed, "m_fRollingNoiseSpeed");
        transfer.Transfer(p.m_fRollingBranchFieldMin, "m_fRollingBranchFieldMin");
        transfer.Transfer(p.m_fRollingBranchLightingAdjust, "m_fRollingBranchLightingAdjust");
        transfer.Transfer(p.m_fRollingBranchVerticalOffset, "m_fRollingBranchVerticalOffset");
        transfer.Transfer(p.m_fRollingLeafRippleMin, "m_fRollingLeafRippleMin");
        transfer.Transfer(p.m_fRollingLeafTumbleMin, "m_fRollingLeafTumbleMin");
        transfer.Transfer(p.m_fGustFrequency, "m_fGustFrequency");
        transfer.Transfer(p.m_fGustStrengthMin, "m_fGustStrengthMin");
        transfer.Transfer(p.m_fGustStrengthMax, "m_fGustStrengthMax");
        transfer.Transfer(p.m_fGustDurationMin, "m_fGustDurationMin");
        transfer.Transfer(p.m_fGustDurationMax, "m_fGustDurationMax");
        transfer.Transfer(p.m_fGustRiseScalar, "m_fGustRiseScalar");
        transfer.Transfer(p.m_fGustFallScalar, "m_fGustFallScalar");
    }
};

// Only settings are stored: the parameters, the branch anchor, one length and the option flags.
// Target, transition and timing state are not passed, so after loading they are left to the
// manager's calls to Advance.
template<>
struct SerializeTraits<SpeedTreeWind> : SerializeTraitsBase<SpeedTreeWind>
{
    static const char* GetTypeString(const void* = nullptr) { return "SpeedTreeWind"; }
    template<class TransferFunction>
    static void Transfer(SpeedTreeWind& wind, TransferFunction& transfer)
    {
        transfer.Transfer(wind.m_sParams, "m_sParams");
        // The three anchor components are separate fields, not a vector, and their names have to
        // stay distinct.
        transfer.Transfer(wind.m_afBranchWindAnchor[0], "BranchWindAnchor0");
        transfer.Transfer(wind.m_afBranchWindAnchor[1], "BranchWindAnchor1");
        transfer.Transfer(wind.m_afBranchWindAnchor[2], "BranchWindAnchor2");
        transfer.Transfer(wind.m_fMaxBranchLevel1Length, "m_fMaxBranchLevel1Length");
        // 28 bytes keep the stream at a multiple of four: no alignment follows.
        for (int i = 0; i < SpeedTreeWind::NUM_WIND_OPTIONS; ++i)
            transfer.Transfer(wind.m_abOptions[i], SpeedTreeWindStoredForm::OptionName(i));
    }
};
