// The reverb filter: an audio filter running the layer's SFX reverb unit in the
// chain of the source or listener beside it. Under a table preset (0 to 26)
// twelve of its fields are overwritten from the preset row at every update;
// under the user preset every field is its own. Main thread only.
#pragma once

#include "Runtime/Audio/Filters/AudioFilter.h"

class AudioReverbFilter : public AudioFilter
{
    VEZOD_DECLARE_OBJECT_CLASS(AudioReverbFilter, AudioFilter)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    AudioReverbFilter(MemLabelId label, ObjectCreationMode mode);
    ~AudioReverbFilter() override;
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;

    // Copies the preset row's twelve columns into the fields (table presets only).
    void ChangeProperties();
    void SetReverbPreset(int preset);
    int GetReverbPreset() const { return m_ReverbPreset; }

    float m_DryLevel;
    float m_Room;
    float m_RoomHF;
    float m_RoomRolloff;
    float m_DecayTime;
    float m_DecayHFRatio;
    float m_ReflectionsLevel;
    float m_ReflectionsDelay;
    float m_ReverbLevel;
    float m_ReverbDelay;
    float m_Diffusion;
    float m_Density;
    float m_HFReference;
    float m_RoomLF;
    float m_LFReference;
    int m_ReverbPreset;

private:
    void SetDefaults();
};
