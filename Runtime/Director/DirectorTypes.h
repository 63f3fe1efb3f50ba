// The records the director manager hands to players: stages, update modes,
// jobs and stage descriptions.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class DirectorPlayer;
class Playable;
class PlayableController;

enum DirectorStage
{
    kDirectorStageFixedUpdate = 0,
    kDirectorStageFixedUpdatePostPhysics = 1,
    kDirectorStageUpdate = 2,
    kDirectorStageAnimationBegin = 3,
    kDirectorStageAnimationEnd = 4,
    kDirectorStageLateUpdate = 5,
    kDirectorStageRenderImage = 6,
    kDirectorStageCount = 7
};

// The time source of a controller.
enum DirectorUpdateMode
{
    kDirectorUpdateModeDSPClock = 0,
    kDirectorUpdateModeGameTime = 1,
    kDirectorUpdateModeUnscaledGameTime = 2,
    kDirectorUpdateModeManual = 3
};

// One bound graph of one player.
struct DirectorJob
{
    PlayableController* m_PlayableController;
    DirectorPlayer* m_Player;
    int m_OutputIndex;
    Playable* m_Playable;
    uint64_t m_TopologyHash;
};

typedef void (*DirectorStageFunction)(const dynamic_array<DirectorJob>& jobs);

struct StageDesc
{
    DirectorStageFunction m_Function;
    DirectorStage m_Stage;
};
