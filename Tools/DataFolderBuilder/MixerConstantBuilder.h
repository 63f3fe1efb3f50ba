// Compiles a mixer description into the blob the mixer asset stores: parameter
// slots with their value in every snapshot, groups, effects, snapshots with
// their own values and transition kinds, and exposed parameters. Every block
// comes from the given allocator, as a reader would allocate it, so the
// result can be handed to the runtime, written, or destroyed alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Audio/mixer/AudioMixerConstant.h"

class MixerConstantBuilder
{
public:
    // A slot holding value in every snapshot made afterwards.
    uint32_t AddSlot(float value);
    // The master group first (parent -1); a new slot each for volume (dB) and pitch.
    int AddGroup(const std::string& name, int parent, float volumeDecibels = 0.0f, float pitch = 1.0f);
    void SetGroupFlags(int group, bool mute, bool solo, bool bypassEffects);
    // An effect of a mixer type (-5 to -2), a built-in type (1 to 999), or a
    // plug-in by name; with a wet slot when wetDecibels is given; parameters
    // each get a slot with the given value.
    int AddEffect(int type, int group, const std::vector<float>& parameters = {}, const float* wetDecibels = nullptr);
    int AddPluginEffect(const std::string& pluginName, int group, const std::vector<float>& parameters = {}, const float* wetDecibels = nullptr);
    void SetSendTarget(int send, int target);
    void SetPreviousEffect(int effect, int previous);
    void SetEffectBypass(int effect, bool bypass);
    uint32_t EffectParameterSlot(int effect, int parameter) const { return m_Effects[size_t(effect)].parameters[size_t(parameter)]; }
    uint32_t EffectWetSlot(int effect) const { return m_Effects[size_t(effect)].wet; }
    uint32_t GroupVolumeSlot(int group) const { return m_Groups[size_t(group)].volume; }
    uint32_t GroupPitchSlot(int group) const { return m_Groups[size_t(group)].pitch; }
    int AddSnapshot(const std::string& name);
    void SetSnapshotValue(int snapshot, uint32_t slot, float value);
    void AddTransition(int snapshot, uint32_t slot, uint32_t kind);
    void Expose(const std::string& name, uint32_t slot);
    // Buffers for side-chain targets beyond the mixer's own (plug-in targets).
    void AddSideChainBuffers(uint32_t count) { m_ExtraSideChainBuffers += count; }
    VezodGUID GroupGUID(int group) const { return m_Groups[size_t(group)].guid; }
    void SetGroupGUID(int group, const VezodGUID& guid) { m_Groups[size_t(group)].guid = guid; }
    VezodGUID EffectGUID(int effect) const { return m_Effects[size_t(effect)].guid; }

    audio::mixer::AudioMixerConstant* Build(kinetra::memory::Allocator& allocator) const;

private:
    struct Group
    {
        std::string name;
        int parent;
        uint32_t volume, pitch;
        bool mute = false, solo = false, bypass = false;
        VezodGUID guid;
    };
    struct Effect
    {
        int type;
        int group;
        uint32_t wet = audio::mixer::kNoIndex;
        uint32_t sendTarget = audio::mixer::kNoIndex;
        uint32_t previous = audio::mixer::kNoIndex;
        bool bypass = false;
        std::vector<uint32_t> parameters;
        VezodGUID guid;
    };
    struct Snapshot
    {
        std::string name;
        std::vector<float> values;
        std::vector<uint32_t> types, indices;
    };
    std::vector<float> m_Defaults;
    std::vector<Group> m_Groups;
    std::vector<Effect> m_Effects;
    std::vector<Snapshot> m_Snapshots;
    std::vector<std::string> m_Plugins;
    std::vector<std::pair<uint32_t, uint32_t>> m_Exposed;
    uint32_t m_ExtraSideChainBuffers = 0;
};
