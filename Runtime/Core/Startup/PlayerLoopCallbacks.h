// The record of optional frame hooks that modules fill when they initialise and
// the player loop calls at fixed points of each frame; a null slot is skipped.
// The slot order is fixed (modules and the loop refer to slots by name).
#pragma once

typedef void (*PlayerLoopHook)();

struct PlayerLookCallbacks
{
    PlayerLoopHook AIUpdate = nullptr;
    PlayerLoopHook AIUpdatePostScript = nullptr;
    PlayerLoopHook PhysicsFixedUpdate = nullptr;
    PlayerLoopHook PhysicsUpdate = nullptr;
    PlayerLoopHook PhysicsRefreshWhenPaused = nullptr;
    PlayerLoopHook PhysicsSkinnedClothUpdate = nullptr;
    PlayerLoopHook PhysicsResetInterpolatedTransformPosition = nullptr;
    PlayerLoopHook Physics2DUpdate = nullptr;
    PlayerLoopHook Physics2DFixedUpdate = nullptr;
    PlayerLoopHook LegacyFixedAnimationUpdate = nullptr;
    PlayerLoopHook LegacyAnimationUpdate = nullptr;
    PlayerLoopHook CanvasManagerEmitWorldGeometry = nullptr;
    PlayerLoopHook CanvasmanagerEmitScreenSpaceCameraGeometry = nullptr;
    PlayerLoopHook CanvasManagerRenderOverlays = nullptr;
    PlayerLoopHook UpdateCanvasRectTransform = nullptr;
    PlayerLoopHook AlignCanvasRectTransformWithCamera = nullptr;
    PlayerLoopHook WillRenderCanvases = nullptr;
    PlayerLoopHook EarlyFrameHook2 = nullptr;
    PlayerLoopHook EarlyFrameHook1 = nullptr;
    PlayerLoopHook TextRenderingGarbageCollect = nullptr;
    PlayerLoopHook ParticleSystemBeginUpdateAll = nullptr;
    PlayerLoopHook ParticleSystemEndUpdateAll = nullptr;
    PlayerLoopHook ParticlesLegacyUpdateAllParticleSystems = nullptr;
    PlayerLoopHook DirectorUpdate = nullptr;
    PlayerLoopHook DirectorLateUpdate = nullptr;
    PlayerLoopHook DirectorFixedUpdate = nullptr;
    PlayerLoopHook DirectorUpdateAnimationBegin = nullptr;
    PlayerLoopHook DirectorUpdateAnimationEnd = nullptr;
    PlayerLoopHook DirectorFixedUpdatePostPhysics = nullptr;
    PlayerLoopHook DirectorRenderImage = nullptr;
    PlayerLoopHook DirectorAdvanceTime = nullptr;
    PlayerLoopHook DirectorFixedAdvanceTime = nullptr;
    PlayerLoopHook WindUpdate = nullptr;
    PlayerLoopHook UpdateEnlightenRuntimeManager = nullptr;
    PlayerLoopHook CloudWebServicesUpdate = nullptr;
    PlayerLoopHook NScreenUpdate = nullptr;
    PlayerLoopHook VezodWebRequestUpdate = nullptr;
    PlayerLoopHook SpareFrameHook = nullptr;
    PlayerLoopHook VRBeginFrame = nullptr;
    PlayerLoopHook VREarlyUpdate = nullptr;
    PlayerLoopHook VRUpdate = nullptr;
    PlayerLoopHook VREndFrame = nullptr;
    PlayerLoopHook IMGUIRenderOverlays = nullptr;
    PlayerLoopHook IMGUISendQueuedEvents = nullptr;
};

static_assert(sizeof(PlayerLookCallbacks) == 44 * sizeof(PlayerLoopHook), "the record holds 44 hooks");

extern PlayerLookCallbacks gPlayerLoopCallbacks;
