// A component that plays one playable graph through the controller it owns.
// The class is abstract: concrete players override the stage list, the
// topology hook, the update mode and the prepare stage.
#pragma once

#include "Runtime/Director/DirectorTypes.h"
#include "Runtime/Objects/Behaviour.h"

class Playable;
class PlayableController;
struct FrameData;

class DirectorPlayer : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(DirectorPlayer, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    DirectorPlayer(MemLabelId label, ObjectCreationMode mode);
    ~DirectorPlayer() override;

    void AddToManager() override {}
    void RemoveFromManager() override {}
    virtual void GetStages(dynamic_array<StageDesc>& stages);
    virtual void PostProcessTopologyChangeMultithreaded(const FrameData& frame, Playable* root, int outputIndex);
    virtual void SetTimeUpdateMode(DirectorUpdateMode mode);
    virtual DirectorUpdateMode GetTimeUpdateMode() const;
    virtual void SetTime(double time);
    virtual double GetTime() const;
    virtual void Play(Playable* root, MonoObject* userData);
    virtual void Stop();
    virtual void SetPrepareStage();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    PlayableController* GetPlayableController() const { return m_PlayableController; }

    static void OnProcessStage(const dynamic_array<DirectorJob>& jobs);

protected:
    PlayableController* m_PlayableController;
};
