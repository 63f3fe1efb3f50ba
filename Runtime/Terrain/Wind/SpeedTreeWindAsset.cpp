/*
 * Ties a tree wind asset's lifetime to the wind manager and supplies the field names under which
 * its wind is stored. Transfer moves the wind's settings to or from storage, AwakeFromLoad hands
 * the wind's address to the manager, and both MainThreadCleanup and the destructor take it back.
 * The manager keeps that bare address, so the wind must stay registered only while the asset
 * lives. The name functions serve the serialization templates, which index them by run, channel or
 * option number.
 */
#include "Runtime/Terrain/Wind/SpeedTreeWindAsset.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindManager.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindSerialization.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(SpeedTreeWindAsset, kObjectClassFlagsNone)

namespace
{
// The class has nothing of its own to set up or tear down.
void InitializeWindAssetClass() {}
void CleanupWindAssetClass() {}
}  // namespace

void RegisterClass_SpeedTreeWindAsset()
{
    RegisterInitializeClassCallback(kSpeedTreeWindAssetClassID, &SpeedTreeWindAsset::RegisterClass, &InitializeWindAssetClass, nullptr,
                                    &CleanupWindAssetClass);
}

// A static object, so the class registers its callback during static initialisation without any
// explicit call.
static CoreClassRegistration s_SpeedTreeWindAssetRegistration(kSpeedTreeWindAssetClassID, RegisterClass_SpeedTreeWindAsset);

namespace SpeedTreeWindStoredForm
{
// The table is built on the first call and lives until exit, so the returned reference and the
// strings in it stay valid. The index is a Run value and is not range-checked: Names(kTwitchThrow)
// takes entry 9, whose fourth name is "m_afTwitchThrow_3".
const NumberedNames<SpeedTreeWind::kCurveSamples>& Names(int run)
{
    static const NumberedNames<SpeedTreeWind::kCurveSamples> s_Names[kRunCount] = {
        NumberedNames<SpeedTreeWind::kCurveSamples>("m_afGlobalDistance_"),
        NumberedNames<SpeedTreeWind::kCurveSamples>("m_afGlobalDirectionAdherence_"),
        NumberedNames<SpeedTreeWind::kCurveSamples>("m_afDistance_"),
        NumberedNames<SpeedTreeWind::kCurveSamples>("m_afDirectionAdherence_"),
        NumberedNames<SpeedTreeWind::kCurveSamples>("m_afWhip_"),
        NumberedNames<SpeedTreeWind::kCurveSamples>("m_afRippleDistance_"),
        NumberedNames<SpeedTreeWind::kCurveSamples>("m_afTumbleFlip_"),
        NumberedNames<SpeedTreeWind::kCurveSamples>("m_afTumbleTwist_"),
        NumberedNames<SpeedTreeWind::kCurveSamples>("m_afTumbleDirectionAdherence_"),
        NumberedNames<SpeedTreeWind::kCurveSamples>("m_afTwitchThrow_"),
        NumberedNames<SpeedTreeWind::kCurveSamples>("m_afFrondRippleDistance_")};
    return s_Names[run];
}

// Names are built once and kept, since callers receive a bare pointer into the string: channel 3,
// sample 7 gives "Oscillation3_7".
const char* OscillationName(int channel, int sample)
{
    struct Table
    {
        Table()
        {
            for (int c = 0; c < SpeedTreeWind::kOscillationChannels; ++c)
                for (int s = 0; s < SpeedTreeWind::kCurveSamples; ++s)
                    names[c][s] = "Oscillation" + std::to_string(c) + "_" + std::to_string(s);
        }
        std::string names[SpeedTreeWind::kOscillationChannels][SpeedTreeWind::kCurveSamples];
    };
    static const Table s_Table;
    return s_Table.names[channel][sample].c_str();
}

const char* OptionName(int option)
{
    // The position of a name is the index of its flag in m_abOptions, so reordering this list
    // would load stored flags into other options.
    static const char* const kNames[SpeedTreeWind::NUM_WIND_OPTIONS] = {
        "GLOBAL_WIND", "GLOBAL_PRESERVE_SHAPE", "BRANCH_SIMPLE_1", "BRANCH_DIRECTIONAL_1", "BRANCH_DIRECTIONAL_FROND_1",
        "BRANCH_TURBULENCE_1", "BRANCH_WHIP_1", "BRANCH_OSC_COMPLEX_1", "BRANCH_SIMPLE_2", "BRANCH_DIRECTIONAL_2",
        "BRANCH_DIRECTIONAL_FROND_2", "BRANCH_TURBULENCE_2", "BRANCH_WHIP_2", "BRANCH_OSC_COMPLEX_2",
        "LEAF_RIPPLE_VERTEX_NORMAL_1", "LEAF_RIPPLE_COMPUTED_1", "LEAF_TUMBLE_1", "LEAF_TWITCH_1", "LEAF_OCCLUSION_1",
        "LEAF_RIPPLE_VERTEX_NORMAL_2", "LEAF_RIPPLE_COMPUTED_2", "LEAF_TUMBLE_2", "LEAF_TWITCH_2", "LEAF_OCCLUSION_2",
        "FROND_RIPPLE_ONE_SIDED", "FROND_RIPPLE_TWO_SIDED", "FROND_RIPPLE_ADJUST_LIGHTING", "ROLLING"};
    return kNames[option];
}
}  // namespace SpeedTreeWindStoredForm

SpeedTreeWindAsset::SpeedTreeWindAsset(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
{
}

// Unregistering twice does no harm: after MainThreadCleanup the manager finds no entry for this
// wind and changes nothing.
SpeedTreeWindAsset::~SpeedTreeWindAsset()
{
    // An asset freed without its cleanup must not leave the manager holding
    // its wind's address.
    if (SpeedTreeWindManager* manager = SpeedTreeWindManager::GetInstance())
        manager->UnregisterGlobalWind(m_Wind);
    ThreadedCleanup();
}

template<class TransferFunction>
void SpeedTreeWindAsset::Transfer(TransferFunction& transfer)
{
    // The base fields come first; the order of these two calls is the order of the stored data.
    Super::Transfer(transfer);
    transfer.Transfer(m_Wind, "m_Wind");
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(SpeedTreeWindAsset)

void SpeedTreeWindAsset::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Registering advances the wind at once, so it has to follow the loading of the settings.
    // Waking an asset that is already registered leaves its entry as it was.
    if (SpeedTreeWindManager* manager = SpeedTreeWindManager::GetInstance())
        manager->RegisterGlobalWind(m_Wind);
}

void SpeedTreeWindAsset::MainThreadCleanup()
{
    // The manager can be gone by now, as at shutdown, and then there is no list to leave.
    if (SpeedTreeWindManager* manager = SpeedTreeWindManager::GetInstance())
        manager->UnregisterGlobalWind(m_Wind);
    Super::MainThreadCleanup();
}
