// The load of one scene: on the loading thread its preload data, its shared
// assets and its scene file are read; on the main thread the assets that awake
// on their own are integrated a few milliseconds per frame, and then, once
// scripts allow activation, the scene is swapped in (single mode) or added
// (additive mode): its objects awake together by class group and the engine
// runs its after-load steps.
#pragma once

#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/AwakeFromLoadQueue.h"
#include "Runtime/Objects/SceneManager.h"
#include "Runtime/Serialization/LoadOperation.h"

class VezodScene;

class LoadSceneOperation : public LoadOperation
{
public:
    // The scene record belongs to the scene manager and must outlive the job,
    // which the manager's pending-load count ensures.
    LoadSceneOperation(VezodScene& scene, const std::string& scenePath, SceneManager::LoadingMode mode, bool mustCompleteNextFrame);
    ~LoadSceneOperation() override;

    bool GetAllowSceneActivation() override { return m_AllowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow; }
    void Perform() override;
    bool IntegrateTimeSliced(int milliseconds) override;
    void IntegrateMainThread() override;
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    SceneManager::LoadingMode GetLoadingMode() const { return m_LoadingMode; }
    const std::string& GetScenePath() const { return m_ScenePath; }
    // What waits for the completion (filled on the loading thread; read on the
    // main thread only once the job is performed).
    const AwakeFromLoadQueue& GetAwakeQueue() const { return m_AwakeQueue; }

private:
    void CollectPreloadData();
    void ChooseSceneObjects(dynamic_array<int64_t>& keptLocals, dynamic_array<int>& keptClassIDs, dynamic_array<int>& keptNotTimeSliced);
    void UnloadStreams();
    void CleanupMemory();
    // Registers the queue's objects and awakes them by class group between the
    // before- and after-awake callbacks; with loadManagers the level managers go
    // to their context slots first.
    void AwakeSceneObjects(bool loadManagers);
    void PostLoadSceneAdditive();
    void PlayerLoadSceneFromThread();
    void CompletePreloadManagerLoadScene();
    void CompletePreloadMainData();

    VezodScene* m_Scene;
    std::string m_ScenePath;
    // Copied from the record when the job is made: the loading thread must not
    // read the main thread's record.
    std::string m_AssetPath;
    int m_SceneHandle;
    int m_BuildIndex;
    dynamic_array<int> m_PreloadInstanceIDs;
    AwakeFromLoadQueue m_AwakeQueue;
    SceneManager::LoadingMode m_LoadingMode;
    bool m_AllowSceneActivation;
    bool m_ActivationStepTaken;
    bool m_MustCompleteNextFrame;
    bool m_Integrated;
};

// Makes the scene manager queue its loads through the preload manager. Runs at
// start-up; exposed for tests that uninstall the host.
void InstallSceneLoadingHost();
