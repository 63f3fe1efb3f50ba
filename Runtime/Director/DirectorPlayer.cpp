/*
 * Drives one playable graph at a time through a controller that exists from Play until
 * MainThreadCleanup. Calls on time, stopping and the prepare stage are forwarded to that
 * controller and do nothing without one. Processing takes a separate path: GetStages offers a
 * static function, which gets a batch of jobs and walks each job's graph.
 */
#include "Runtime/Director/DirectorPlayer.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(DirectorPlayer, kObjectClassAbstract)

void RegisterClass_DirectorPlayer()
{
    RegisterInitializeClassCallback(kDirectorPlayerClassID, &DirectorPlayer::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_DirectorPlayerRegistration(kDirectorPlayerClassID, RegisterClass_DirectorPlayer);

DirectorPlayer::DirectorPlayer(MemLabelId label, ObjectCreationMode mode) : Super(label, mode), m_PlayableController(nullptr)
{
}

DirectorPlayer::~DirectorPlayer()
{
}

template<class TransferFunction>
void DirectorPlayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(DirectorPlayer)

void DirectorPlayer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
}

void DirectorPlayer::GetStages(dynamic_array<StageDesc>& stages)
{
    // Appends without clearing, so entries already in the array stay.
    stages.push_back({&DirectorPlayer::OnProcessStage, kDirectorStageUpdate});
}

void DirectorPlayer::PostProcessTopologyChangeMultithreaded(const FrameData&, Playable*, int)
{
}

// The mode is ignored here: GetTimeUpdateMode keeps answering game time unless a subclass
// overrides it.
void DirectorPlayer::SetTimeUpdateMode(DirectorUpdateMode)
{
}

DirectorUpdateMode DirectorPlayer::GetTimeUpdateMode() const
{
    return kDirectorUpdateModeGameTime;
}

void DirectorPlayer::SetTime(double time)
{
    if (m_PlayableController != nullptr)
        m_PlayableController->SetTime(time);
}

double DirectorPlayer::GetTime() const
{
    // Without a controller the result is 0.0, which a caller can't tell from a graph at time zero.
    return m_PlayableController != nullptr ? m_PlayableController->GetTime() : 0.0;
}

void DirectorPlayer::Play(Playable* root, MonoObject* userData)
{
    if (m_PlayableController != nullptr)
        m_PlayableController->Destroy();
    m_PlayableController = VEZOD_NEW(PlayableController, kMemDirector)();
    m_PlayableController->SetTimeUpdateMode(GetTimeUpdateMode());
    // Must follow the creation above, since SetPrepareStage skips a null controller. Being
    // virtual, it lets a subclass pick another stage.
    SetPrepareStage();
    m_PlayableController->Bind(root, this, -1, userData);
    m_PlayableController->Play();
}

void DirectorPlayer::Stop()
{
    if (m_PlayableController != nullptr)
        m_PlayableController->Stop();
}

void DirectorPlayer::SetPrepareStage()
{
    if (m_PlayableController != nullptr)
        m_PlayableController->SetPrepareStage(kDirectorStageUpdate);
}

void DirectorPlayer::MainThreadCleanup()
{
    // The manager is called directly because this class's own RemoveFromManager is empty.
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->RemoveFromManager(this);
    if (m_PlayableController != nullptr)
        m_PlayableController->Destroy();
    // With the pointer null, a later Stop or SetTime has no effect.
    m_PlayableController = nullptr;
    Super::MainThreadCleanup();
}

void DirectorPlayer::OnProcessStage(const dynamic_array<DirectorJob>& jobs)
{
    for (const DirectorJob& job : jobs)
    {
        // With false, an input of weight 0 is skipped with everything below it, even if playing.
        RecursivePlayableTraverser traverser(&Playable::ProcessVisitor, false);
        // Weights multiply downwards from 1.0: an input at 0.5 feeding from one at 0.5 is entered
        // with 0.25.
        traverser.Traverse(job.m_PlayableController->GetFrameData(), job.m_Playable, nullptr, job.m_Player,
                           job.m_OutputIndex, nullptr, 1.0f);
    }
}
