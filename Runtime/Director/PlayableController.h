// The clock and binding record of one played graph: its time and frame data,
// the players and roots it is bound to, the stage in which its graph is
// prepared and the time source that advances it. Main thread only, except
// Tick and PrepareFrame, which the manager may run in jobs (each touches only
// this controller and its own graph).
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Director/DirectorTypes.h"
#include "Runtime/Director/Playable.h"

class PlayableController
{
public:
    PlayableController();
    ~PlayableController();
    PlayableController(const PlayableController&) = delete;
    PlayableController& operator=(const PlayableController&) = delete;

    void Bind(Playable* root, DirectorPlayer* player, int outputPort, MonoObject* userObject);
    void Play();
    void Stop();
    // Ends the controller: a playing one is handed to the removal queue and
    // deleted when it is drained; one neither playing nor queued is deleted at
    // once. The caller must not use the pointer afterwards.
    void Destroy();

    void Tick(float delta);
    void SetTime(double time) { m_FrameData.m_Time = time; }
    double GetTime() const { return m_FrameData.m_Time; }
    // The prepare walk from the root; returns its topology hash. With
    // onWorker set, nodes that need the main thread are not visited and the
    // result reports whether any was met.
    uint64_t PrepareFrame(Playable* root, bool* isMultithreadable = nullptr, bool onWorker = false);
    void GetBindingInfo(dynamic_array<DirectorPlayer*>& players, dynamic_array<Playable*>& playables,
                        dynamic_array<int>& outputIndices) const;
    FrameData& GetFrameData() { return m_FrameData; }
    const FrameData& GetFrameData() const { return m_FrameData; }

    void SetPrepareStage(DirectorStage stage);
    DirectorStage GetPrepareStage() const { return m_PrepareStage; }
    void SetTimeUpdateMode(DirectorUpdateMode mode);
    DirectorUpdateMode GetTimeUpdateMode() const { return m_TimeUpdateMode; }
    bool IsPlaying() const { return m_IsPlaying; }
    bool IsDestroyed() const { return m_IsDestroyed; }

    const dynamic_array<DirectorPlayer*>& GetPlayers() const { return m_Players; }
    const dynamic_array<Playable*>& GetPlayables() const { return m_Playables; }
    const dynamic_array<uint64_t>& GetTopologyHashes() const { return m_TopologyHashes; }
    const dynamic_array<int>& GetOutputIndices() const { return m_OutputIndices; }

    // A destroyed root no longer feeds this controller.
    void ForgetPlayable(const Playable* playable);

    // Removal-queue bookkeeping of the manager.
    std::atomic<int> m_QueuedRemovals{0};

private:
    DirectorUpdateMode m_TimeUpdateMode;
    dynamic_array<DirectorPlayer*> m_Players;
    dynamic_array<Playable*> m_Playables;
    dynamic_array<uint64_t> m_TopologyHashes;
    dynamic_array<int> m_OutputIndices;
    FrameData m_FrameData;
    DirectorStage m_PrepareStage;
    bool m_IsPlaying;
    bool m_IsDestroyed;
    uint32_t m_UserDataHandle;
};
