// The listener: the ears of the scene. While enabled on an active game object
// it is registered with the audio manager, hands its world position, velocity
// and orientation to the sound layer as listener 0, and hangs the filters of its
// game object (built-in filters and script filters) on "FX_IgnoreVol", so that
// they process everything routed through the "FX" groups. Main thread only.
#pragma once

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/sound/SoundTypes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"

class Transform;

class AudioListener : public AudioBehaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    AudioListener(MemLabelId label, ObjectCreationMode mode);
    ~AudioListener() override;

    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void DoUpdate();
    // Puts the filter units of the game object, in component order, on the
    // "FX_IgnoreVol" group (a script filter a source plays as its generator is
    // left with that source).
    void ApplyFilters();
    // Lets every built-in filter of the game object release its unit (the sound
    // system is shutting down).
    void Cleanup();
    Transform& GetCurrentTransform() const;
    void SetAlternativeTransform(Transform* transform);

    const Vector3f& GetPosition() const { return m_LastPosition; }
    const Matrix4x4f& GetListenerMatrix() const { return m_ListenerMatrix; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }

    static void InitializeClass();
    static void CleanupClass() {}

    AudioListNode<AudioListener> m_Node;

private:
    Vector3f m_LastPosition;
    int m_VelocityUpdateMode;
    PPtr<Transform> m_AlternativeTransform;
    Matrix4x4f m_ListenerMatrix;
};
