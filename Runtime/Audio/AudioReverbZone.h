// A reverb zone: a 3D reverb of the sound layer at its game object's place,
// weighed by the listener's distance between its minimum and maximum distance.
// Its properties are a preset row or, under the user preset, its own fields.
// The audio manager moves the reverbs of the zones it lists once a frame.
// Main thread only.
#pragma once

#include "External/FMOD/fmod.hpp"
#include "Runtime/Audio/sound/SoundTypes.h"
#include "Runtime/Objects/Behaviour.h"

class AudioReverbZone : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(AudioReverbZone, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    AudioReverbZone(MemLabelId label, ObjectCreationMode mode);
    ~AudioReverbZone() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void Init();
    void SetFMODValues();
    void ChangeProperties();
    void VerifyValues();
    void Cleanup();
    FMOD_REVERB_PROPERTIES GetReverbProperty(int preset) const;

    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    int GetReverbPreset() const { return m_ReverbPreset; }
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    void SetReverbPreset(int preset);
    FMOD::Reverb* GetFMODReverb() const { return m_FMODReverb; }

    AudioListNode<AudioReverbZone> m_Node;
    float m_MinDistance;
    float m_MaxDistance;
    int m_ReverbPreset;
    int m_Room;
    int m_RoomHF;
    int m_RoomLF;
    float m_DecayTime;
    float m_DecayHFRatio;
    int m_Reflections;
    float m_ReflectionsDelay;
    int m_Reverb;
    float m_ReverbDelay;
    float m_HFReference;
    float m_LFReference;
    float m_RoomRolloffFactor;
    float m_Diffusion;
    float m_Density;

private:
    void SetDefaults();
    FMOD::Reverb* m_FMODReverb;
};
