// The stored forms of the audio components and assets besides clips and
// sources: listeners, reverb zones, the six filters, mixers with their
// compiled constant, snapshots and groups, each transcribed from its class's
// field list.
#include <gtest/gtest.h>

#include "Runtime/Objects/ClassIDs.h"
#include "Tests/Serialization/StoredForms/StoredFormLayout.h"

using namespace StoredForm;

namespace
{
// The listener adds nothing to the behaviour base, so its whole stored form is what
// BehaviourFields yields. A field added to the listener would have to be appended here in stored
// order.
std::vector<Field> AudioListenerFields(Context&)
{
    return BehaviourFields(0, true);
}

// No version; the last two fields stand out of their declared order.
std::vector<Field> AudioReverbZoneFields(Context&)
{
    // List order is stored order. The preset sits third here but last in the reverb filter, and
    // the room and reverb levels are ints here but floats there, so neither list can be copied
    // into the other.
    return BehaviourFields(0, true) + std::vector<Field>{
                                          Leaf("m_MinDistance", "float", 5),
                                          Leaf("m_MaxDistance", "float", 25),
                                          Leaf("m_ReverbPreset", "int", 27),
                                          Leaf("m_Room", "int", -900),
                                          Leaf("m_RoomHF", "int", -200),
                                          Leaf("m_DecayTime", "float", 2.5f),
                                          Leaf("m_DecayHFRatio", "float", 0.75f),
                                          Leaf("m_Reflections", "int", -1500),
                                          Leaf("m_ReflectionsDelay", "float", 0.02f),
                                          Leaf("m_Reverb", "int", 100),
                                          Leaf("m_ReverbDelay", "float", 0.03f),
                                          Leaf("m_HFReference", "float", 4000),
                                          Leaf("m_RoomRolloffFactor", "float", 2),
                                          Leaf("m_Diffusion", "float", 80),
                                          Leaf("m_Density", "float", 90),
                                          Leaf("m_LFReference", "float", 300),
                                          Leaf("m_RoomLF", "int", -50),
                                      };
}

// Seven floats in a row with no alignment between them. The values all differ, so two fields read
// in swapped order give visibly different results.
std::vector<Field> AudioChorusFilterFields(Context&)
{
    return BehaviourFields(0, true) + std::vector<Field>{Leaf("m_DryMix", "float", 0.25f),  Leaf("m_WetMix1", "float", 0.5f), Leaf("m_WetMix2", "float", 0.75f),
                                                         Leaf("m_WetMix3", "float", 0.125f), Leaf("m_Delay", "float", 30),  Leaf("m_Rate", "float", 1.5f),
                                                         Leaf("m_Depth", "float", 0.05f)};
}

// One float after the behaviour part. The second base argument is false here, while the other
// behaviours in this table pass true, so both values of it are covered.
std::vector<Field> AudioDistortionFilterFields(Context&)
{
    return BehaviourFields(0, false) + std::vector<Field>{Leaf("m_DistortionLevel", "float", 0.75f)};
}

// The wet mix is stored before the dry mix.
std::vector<Field> AudioEchoFilterFields(Context&)
{
    // The delay is an unsigned int here, although the chorus filter stores a float under the same
    // name. The two mixes hold 0.5 and 0.75, so reading dry before wet would show up.
    return BehaviourFields(0, true) + std::vector<Field>{Leaf("m_Delay", "unsigned int", 250), Leaf("m_DecayRatio", "float", 0.25f),
                                                         Leaf("m_WetMix", "float", 0.5f), Leaf("m_DryMix", "float", 0.75f)};
}

// The cut-off comes first and the resonance second, the reverse of the low-pass filter, whose
// cut-off is a curve rather than a single float.
std::vector<Field> AudioHighPassFilterFields(Context&)
{
    return BehaviourFields(0, true) + std::vector<Field>{Leaf("m_CutoffFrequency", "float", 800), Leaf("m_HighpassResonanceQ", "float", 2)};
}

// Version 3: the resonance before the cut-off curve.
std::vector<Field> AudioLowPassFilterFields(Context&)
{
    // The two curve keys differ in every number: the level falls from 1 to 0.25 between 0 and 1,
    // and -0.75 is exactly that change.
    return BehaviourFields(0, true) +
           std::vector<Field>{Leaf("m_LowpassResonanceQ", "float", 3), Curve("lowpassLevelCustomCurve", {{0, 1, 0, 0}, {1, 0.25f, -0.75f, -0.75f}})};
}

// No version: fifteen floats, then the preset.
std::vector<Field> AudioReverbFilterFields(Context&)
{
    // The low-frequency pair runs room then reference, opposite to the reverb zone, and the
    // reflections delay comes after both instead of beside the reflections level.
    return BehaviourFields(0, true) + std::vector<Field>{
                                          Leaf("m_DryLevel", "float", -100),
                                          Leaf("m_Room", "float", -200),
                                          Leaf("m_RoomHF", "float", -300),
                                          Leaf("m_RoomRolloff", "float", -5),
                                          Leaf("m_DecayTime", "float", 2),
                                          Leaf("m_DecayHFRatio", "float", 0.75f),
                                          Leaf("m_ReflectionsLevel", "float", -2000),
                                          Leaf("m_ReverbLevel", "float", 500),
                                          Leaf("m_ReverbDelay", "float", 0.05f),
                                          Leaf("m_Diffusion", "float", 90),
                                          Leaf("m_Density", "float", 80),
                                          Leaf("m_HFReference", "float", 4000),
                                          Leaf("m_RoomLF", "float", -400),
                                          Leaf("m_LFReference", "float", 200),
                                          Leaf("m_ReflectionsDelay", "float", 0.01f),
                                          Leaf("m_ReverbPreset", "int", 27),
                                      };
}

// Four 32-bit words, of which only the first varies. Callers pass a different first word for each
// stored identifier (1 and 2 for groups, 3 for the effect, 4 for the snapshot), so one cannot pass
// for another.
Field Guid(const char* name, uint32_t first)
{
    return Struct(name, "GUID",
                  {Leaf("data[0]", "unsigned int", first), Leaf("data[1]", "unsigned int", 0x11111111u), Leaf("data[2]", "unsigned int", 0x22222222u),
                   Leaf("data[3]", "unsigned int", 0x33333333u)});
}

// Stores text as a vector of single chars, not as a string field, so embedded nulls count as
// elements. Alignment follows the whole vector, not each char; empty text still gives a vector,
// with no elements.
Field Characters(const char* name, const std::string& text)
{
    std::vector<Field> elements;
    for (char c : text)
        elements.push_back(Leaf("data", "char", c));
    Field field = Array(name, "vector", Leaf("data", "char", 0), elements);
    field.Aligned();
    return field;
}

// The parent is an index into the same groups array, with -1 for the root. The volume and pitch
// arguments are indices into a snapshot's values, not levels themselves.
Field Group(int32_t parent, uint32_t volume, uint32_t pitch, bool mute)
{
    // The three flags are stored back to back, and alignment follows only the last. Aligning each
    // one would move every later field of the constant.
    return Struct("data", "GroupConstant",
                  {Leaf("parentConstantIndex", "int", parent), Leaf("volumeIndex", "unsigned int", volume), Leaf("pitchIndex", "unsigned int", pitch),
                   Leaf("mute", "bool", mute), Leaf("solo", "bool", false), Leaf("bypassEffects", "bool", false).Aligned()});
}

// The send target and previous effect are fixed at 0xFFFFFFFF, which is no index into the
// one-effect array built below. Alignment comes after the bypass flag so that the parameter vector
// starts on a boundary.
Field Effect(int32_t type, uint32_t group, uint32_t wet, const std::vector<uint32_t>& parameters)
{
    return Struct("data", "EffectConstant",
                  {Leaf("type", "int", type), Leaf("groupConstantIndex", "unsigned int", group), Leaf("sendTargetEffectIndex", "unsigned int", 0xFFFFFFFFu),
                   Leaf("wetMixLevelIndex", "unsigned int", wet), Leaf("prevEffectIndex", "unsigned int", 0xFFFFFFFFu), Leaf("bypass", "bool", false).Aligned(),
                   UInts("parameterIndices", parameters)});
}

// The values are shared by all groups and found by index. The transition lists have one entry each
// whatever values are passed, so even the element template with no values carries them.
Field Snapshot(uint32_t nameHash, const std::vector<float>& values)
{
    return Struct("data", "SnapshotConstant",
                  {Leaf("nameHash", "unsigned int", nameHash), Floats("values", values), UInts("transitionTypes", {2}), UInts("transitionIndices", {0})});
}

// No version: the output and master groups, the snapshots, the start
// snapshot, the suspend settings and alignment, then the compiled constant
// (a master group and one child, the master's fader, one snapshot) and
// alignment.
std::vector<Field> AudioMixerFields(Context& context)
{
    // The snapshot's ID is kept in a variable because the snapshot list and the start snapshot
    // must name the same object.
    const int32_t master = context.MakeID(kAudioMixerGroupClassID);
    const int32_t snapshot = context.MakeID(kAudioMixerSnapshotClassID);
    // In each array the first element given is the template for the element type, and the braces
    // hold what is stored. The indices must agree: the master uses values 0 and 1 (volume 0, pitch
    // 1), the child 2 and 3 (volume -6, pitch 1), and the exposed parameter points at 2, the
    // child's volume. Each GUID array matches its partner in length. The name buffers pass
    // explicit lengths, since a plain literal would end at its first null: "Master" and "Music"
    // with their nulls make 13.
    const Field constant =
        Struct("m_MixerConstant", "AudioMixerConstant",
               {Array("groups", "vector", Group(0, 0, 0, false), {Group(-1, 0, 1, false), Group(0, 2, 3, true)}),
                Array("groupGUIDs", "vector", Guid("data", 0), {Guid("data", 1), Guid("data", 2)}),
                Array("effects", "vector", Effect(0, 0, 0, {}), {Effect(-2, 0, 0xFFFFFFFFu, {})}),
                Array("effectGUIDs", "vector", Guid("data", 0), {Guid("data", 3)}),
                Leaf("numSideChainBuffers", "unsigned int", 0),
                Array("snapshots", "vector", Snapshot(0, {}), {Snapshot(0x5A5A1234u, {0, 1, -6, 1})}),
                Array("snapshotGUIDs", "vector", Guid("data", 0), {Guid("data", 4)}),
                Characters("groupNameBuffer", std::string("Master\0Music\0", 13)),
                Characters("snapshotNameBuffer", std::string("Snapshot\0", 9)),
                Characters("pluginEffectNameBuffer", ""),
                UInts("exposedParameterNames", {0x0BADF00Du}),
                UInts("exposedParameterIndices", {2})});
    // Aligned marks the field it is called on, and the constant is const, so a copy takes the
    // mark.
    Field storedConstant = constant;
    storedConstant.Aligned();
    return NamedObjectFields("Main") + std::vector<Field>{
                                           Ref("m_OutputGroup", "AudioMixerGroup", 0),
                                           Ref("m_MasterGroup", "AudioMixerGroup", master),
                                           References("m_Snapshots", "AudioMixerSnapshot", {snapshot}),
                                           Ref("m_StartSnapshot", "AudioMixerSnapshot", snapshot),
                                           Leaf("m_SuspendThreshold", "float", -60),
                                           Leaf("m_EnableSuspend", "bool", false).Aligned(),
                                           storedConstant,
                                       };
}

// The mixer reference points back from snapshot to owner. The identifier 7 need not match the
// mixer's own snapshot GUID, because each class's form is built separately.
std::vector<Field> AudioMixerSnapshotFields(Context& context)
{
    return NamedObjectFields("Calm") + std::vector<Field>{Ref("m_AudioMixer", "AudioMixer", context.MakeID(kAudioMixerClassID)), Guid("m_SnapshotID", 7)};
}

// Stored like the snapshot, with the child list last. That list holds object references, whereas
// the mixer's constant expresses the same tree through parent indices.
std::vector<Field> AudioMixerGroupFields(Context& context)
{
    return NamedObjectFields("Music") + std::vector<Field>{Ref("m_AudioMixer", "AudioMixer", context.MakeID(kAudioMixerClassID)), Guid("m_GroupID", 9),
                                                           References("m_Children", "AudioMixerGroup", {context.MakeID(kAudioMixerGroupClassID)})};
}

// Each row ties a class name and ID to the function that builds its fields, and all three must
// belong to the same class. A fields function takes part only once it has a row. Unlike some asset
// rows, none here adds a check function.
const StoredFormClass kAudioLayouts[] = {
    {"AudioListener", kAudioListenerClassID, AudioListenerFields},
    {"AudioReverbZone", kAudioReverbZoneClassID, AudioReverbZoneFields},
    {"AudioChorusFilter", kAudioChorusFilterClassID, AudioChorusFilterFields},
    {"AudioDistortionFilter", kAudioDistortionFilterClassID, AudioDistortionFilterFields},
    {"AudioEchoFilter", kAudioEchoFilterClassID, AudioEchoFilterFields},
    {"AudioHighPassFilter", kAudioHighPassFilterClassID, AudioHighPassFilterFields},
    {"AudioLowPassFilter", kAudioLowPassFilterClassID, AudioLowPassFilterFields},
    {"AudioReverbFilter", kAudioReverbFilterClassID, AudioReverbFilterFields},
    {"AudioMixer", kAudioMixerClassID, AudioMixerFields},
    {"AudioMixerSnapshot", kAudioMixerSnapshotClassID, AudioMixerSnapshotFields},
    {"AudioMixerGroup", kAudioMixerGroupClassID, AudioMixerGroupFields},
};
// Hands the finished table to the shared stored-form tests, so it has to stay below the array's
// definition.
VEZOD_STORED_FORM_CLASSES(kAudioLayouts);
}  // namespace
