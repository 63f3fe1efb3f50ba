/*
 * Builds small animation scenes in code, steps them frame by frame and prints their state as text.
 * The engine is set up once per process, while each scene brings its own time manager, which the
 * frame methods advance before they call the player loop's hooks. Objects, clips and avatars are
 * tracked by instance ID in one list whose order decides the order of destruction. The time
 * manager slot holds one manager, so scenes must follow one another rather than overlap.
 */
#include "Tools/AnimTool/AnimationScene.h"

#include <SDL2/SDL.h>

#include <cstdio>

#include "Platform/Linux/Window/DisplayManager.h"
#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationRuntime/Clips/MuscleClipTables.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Runtime/Animator/Assets/AvatarBuilder.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"

namespace
{
bool s_Registered = false;
// Kept apart from s_Registered so that a process whose first scene had no cameras can still get
// its displays when a later scene asks for them.
bool s_Displays = false;

// A hook that nothing has filled in is null and is skipped, so a frame runs with whichever hooks
// are present.
void CallHook(void (*hook)())
{
    if (hook != nullptr)
        hook();
}

}  // namespace

// Has to run before the first EnsureAnimationEngine or AnimationScene to have an effect. It skips
// the muscle-clip tables along with the class registration, but not the display setup.
void MarkAnimationEngineStarted()
{
    s_Registered = true;
}

void EnsureAnimationEngine(bool withCameras)
{
    if (!s_Registered)
    {
        s_Registered = true;
        // As the player's animation module does before any clip is read:
        // humanoid curves are recognised by their muscle-clip names.
        kinetra::animation::InitializeMuscleClipTables();
        // The order matters: classes are registered before they are initialised, and the message
        // identifiers are set up before CallInitializeClass, the message handlers after it.
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vezod::GameObject::InitializeMessageIdentifiers();
        ManagerContextInitializeClasses();
        Object::CallInitializeClass();
        Vezod::GameObject::InitializeMessageHandlers();
    }
    if (withCameras && !s_Displays)
    {
        s_Displays = true;
        // The player's display table, from SDL's video displays off screen.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        // SDL picks its video driver here, so the hint has to be set already, and the display
        // table below needs the video subsystem running.
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        VezodDisplayManager_Initialize();
        InitScreenManager();
        GetScreenManager().SwitchToBatchmode();
    }
}

KeyframeTpl<float> FlatKey(float time, float value)
{
    // No slope is set here, unlike in MakeKey: the flat tangents rest on what the two-argument
    // constructor leaves in inSlope and outSlope.
    return KeyframeTpl<float>(time, value);
}

KeyframeTpl<Vector3f> FlatKey(float time, const Vector3f& value)
{
    return KeyframeTpl<Vector3f>(time, value);
}

KeyframeTpl<Quaternionf> FlatKey(float time, const Quaternionf& value)
{
    return KeyframeTpl<Quaternionf>(time, value);
}

// Each call appends a new record without looking for one with the same path, so two calls for one
// path leave two curves in the clip. Empty keys still add a record, with a key count of 0.
void AddPositionCurve(AnimationClip& clip, const char* path, const std::vector<KeyframeTpl<Vector3f> >& keys)
{
    clip.GetPositionCurves().emplace_back();
    clip.GetPositionCurves().back().path = path;
    clip.GetPositionCurves().back().curve.Assign(keys.data(), static_cast<int>(keys.size()));
    // Comes last, so that the clip is told of the change once the new record has both its path and
    // its keys.
    clip.ClipWasModified();
}

void AddScaleCurve(AnimationClip& clip, const char* path, const std::vector<KeyframeTpl<Vector3f> >& keys)
{
    clip.GetScaleCurves().emplace_back();
    clip.GetScaleCurves().back().path = path;
    clip.GetScaleCurves().back().curve.Assign(keys.data(), static_cast<int>(keys.size()));
    clip.ClipWasModified();
}

void AddRotationCurve(AnimationClip& clip, const char* path, const std::vector<KeyframeTpl<Quaternionf> >& keys)
{
    clip.GetRotationCurves().emplace_back();
    clip.GetRotationCurves().back().path = path;
    clip.GetRotationCurves().back().curve.Assign(keys.data(), static_cast<int>(keys.size()));
    clip.ClipWasModified();
}

void AddFloatCurve(AnimationClip& clip, const char* path, int classID, const char* attribute, const std::vector<KeyframeTpl<float> >& keys,
                   Object* script)
{
    AnimationClip::FloatCurve record;
    record.path = path;
    record.classID = classID;
    record.attribute = attribute;
    // Instance ID 0 is the null reference, used for curves that do not belong to a script.
    record.script = PPtr<MonoScript>(script != nullptr ? script->GetInstanceID() : 0);
    record.curve.Assign(keys.data(), static_cast<int>(keys.size()));
    // The list receives a copy, so every field of the record must be filled in before this line.
    clip.GetFloatCurves().push_back(record);
    clip.ClipWasModified();
}

// The engine must be ready before the time manager can be produced. The two rates together set the
// fixed steps per frame: the defaults, 50 frames a second and 0.02 s, give about one, while a
// captureRate of 25 advances 0.04 s and gives about two.
AnimationScene::AnimationScene(bool withCameras, int captureRate, float fixedDeltaTime) : m_WithCameras(withCameras), m_Mesh(0)
{
    EnsureAnimationEngine(withCameras);
    SetIsWorldPlaying(true);
    m_Time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Time->Reset();
    m_Time->SetFixedDeltaTime(fixedDeltaTime);
    m_Time->ResetTime(true);
    m_Time->SetCaptureFramerate(captureRate);
    SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
}

AnimationScene::~AnimationScene()
{
    // Walks backwards so that game objects go first, newest to oldest, and the clips and avatars
    // at the front go last. Making clip A, object X, then clip B gives the list B, A, X, destroyed
    // as X, A, B.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
    {
        // Looking up the ID rather than storing a pointer lets anything destroyed earlier, through
        // Destroy or otherwise, come back null and be skipped.
        Object* object = Object::IDToPointer(*it);
        if (object == nullptr)
            continue;
        if (object->IsDerivedFrom(kGameObjectClassID))
            DestroyGameObjectHierarchy(*static_cast<Vezod::GameObject*>(object));
        else
            DestroySingleObject(object);
    }
    if (Object* mesh = Object::IDToPointer(m_Mesh))
        DestroySingleObject(mesh);
    if (m_WithCameras)
    {
        // These lists are static and outlive the scene, so they are emptied to keep this scene's
        // renderers out of the next one.
        Renderer::GetRenderersToUpdate().clear();
        Renderer::GetNextFrameUpdateRenderers().clear();
    }
    // The slot is cleared before the manager is destroyed, so the context is not left pointing at
    // a dead object.
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    DestroySingleObject(m_Time);
}

Vezod::GameObject& AnimationScene::MakeObject(const char* name, Vezod::GameObject* parent, const Vector3f& localPosition)
{
    Vezod::GameObject* object = CreateGameObject(name, "Transform", nullptr);
    Transform& transform = *QueryTransform(*object);
    if (parent != nullptr)
        transform.SetParent(QueryTransform(*parent));
    // Set after parenting, so the position counts in the parent's space whatever SetParent did to
    // the local values.
    transform.SetLocalPosition(localPosition);
    // Children are left out because they go with their root's hierarchy. A child later moved to
    // the top level is therefore not destroyed by the scene.
    if (parent == nullptr)
        m_Objects.push_back(object->GetInstanceID());
    return *object;
}

AnimationClip& AnimationScene::MakeClip(const char* name, int wrapMode, bool legacy)
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(kAnimationClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    clip->SetName(name);
    clip->SetWrapMode(wrapMode);
    clip->SetLegacy(legacy);
    clip->AwakeFromLoad(kDefaultAwakeFromLoad);
    // Clips go first in the list, so that they outlive the components playing them.
    m_Objects.insert(m_Objects.begin(), clip->GetInstanceID());
    return *clip;
}

Animation& AnimationScene::AddAnimation(Vezod::GameObject& object, const std::vector<AnimationClip*>& clips, bool playAutomatically,
                                        AnimationClip* defaultClip)
{
    std::string error;
    Animation& animation = *static_cast<Animation*>(AddComponent(object, kAnimationClassID, nullptr, &error));
    Animation::Animations references;
    for (AnimationClip* clip : clips)
        references.push_back(PPtr<AnimationClip>(clip));
    animation.SetClips(references);
    // An explicit default wins, then the first clip; with neither, the reference is null.
    animation.SetClip(PPtr<AnimationClip>(defaultClip != nullptr ? defaultClip : (clips.empty() ? nullptr : clips.front())));
    animation.SetPlayAutomatically(playAutomatically);
    // The component was added before it had clips or its play flag, so it has to awake again now
    // that both are set.
    if (playAutomatically)
        animation.AwakeFromLoad(kActivateAwakeFromLoad);
    return animation;
}

Renderer& AnimationScene::AddCubeRenderer(Vezod::GameObject& object)
{
    // One mesh serves every cube of the scene. It is built on first use, and again if it was
    // destroyed or could not be made, since m_Mesh is then 0 or stale.
    if (Object::IDToPointer(m_Mesh) == nullptr)
    {
        std::string error;
        MeshSpec spec;
        spec.name = "Cube";
        spec.shape = "cube";
        Object* mesh = MakeShapeMesh(spec, error);
        m_Mesh = mesh != nullptr ? mesh->GetInstanceID() : 0;
    }
    std::string error;
    MeshFilter& filter = *static_cast<MeshFilter*>(AddComponent(object, kMeshFilterClassID, nullptr, &error));
    filter.SetSharedMesh(PPtr<Mesh>(m_Mesh));
    return *static_cast<Renderer*>(AddComponent(object, kMeshRendererClassID, nullptr, &error));
}

Camera& AnimationScene::MakeCamera(const Vector3f& position)
{
    Vezod::GameObject& object = MakeObject("Camera", nullptr, position);
    std::string error;
    return *static_cast<Camera*>(AddComponent(object, kCameraClassID, nullptr, &error));
}

// The hook runs once per fixed step and once more for the frame: two fixed steps make three calls.
// A frame too short to reach the next fixed step makes just one.
void AnimationScene::RunFrame()
{
    m_Time->Update();
    while (m_Time->StepFixedTime())
        CallHook(gPlayerLoopCallbacks.LegacyAnimationUpdate);
    CallHook(gPlayerLoopCallbacks.LegacyAnimationUpdate);
}

// Unlike RunFrame, this wraps the legacy hook in the director's stages, both in the fixed steps
// and in the frame. With two fixed steps that is 4 calls in each, plus 1 before and 5 after the
// loop, 14 in all.
void AnimationScene::RunDirectorFrame()
{
    m_Time->Update();
    CallHook(gPlayerLoopCallbacks.DirectorAdvanceTime);
    while (m_Time->StepFixedTime())
    {
        CallHook(gPlayerLoopCallbacks.DirectorFixedAdvanceTime);
        CallHook(gPlayerLoopCallbacks.DirectorFixedUpdate);
        CallHook(gPlayerLoopCallbacks.LegacyAnimationUpdate);
        CallHook(gPlayerLoopCallbacks.DirectorFixedUpdatePostPhysics);
    }
    CallHook(gPlayerLoopCallbacks.DirectorUpdate);
    CallHook(gPlayerLoopCallbacks.DirectorUpdateAnimationBegin);
    CallHook(gPlayerLoopCallbacks.LegacyAnimationUpdate);
    CallHook(gPlayerLoopCallbacks.DirectorUpdateAnimationEnd);
    CallHook(gPlayerLoopCallbacks.DirectorLateUpdate);
}

void AnimationScene::Keep(Object& asset)
{
    // Inserting at the front puts the asset behind every game object in the destructor's backward
    // walk.
    m_Objects.insert(m_Objects.begin(), asset.GetInstanceID());
}

Animator& AnimationScene::AddGenericAnimator(Vezod::GameObject& object, bool hasTransformHierarchy, const char* avatarName)
{
    Avatar& avatar = *static_cast<Avatar*>(Object::Produce(kAvatarClassID, 0, kMemBaseObject, kCreateObjectDefault));
    avatar.SetName(avatarName);
    // Handed to the scene before the build, so the avatar is cleaned up even when building fails.
    Keep(avatar);
    // The builder names nodes by their paths from the top of the hierarchy;
    // the object stands alone while it builds, so the paths start below it.
    Transform& transform = *QueryTransform(object);
    // Remembered so the object can be put back. Both moves keep local values, so an object at
    // local (1, 0, 0) still has that position under its parent afterwards.
    Transform* parent = transform.GetParent();
    if (parent != nullptr)
        transform.SetParent(nullptr, Transform::kKeepLocalValues);
    const std::string error =
        AvatarBuilder::BuildAvatar(avatar, object, HumanDescription(), AvatarBuilder::Options(AvatarBuilder::kAvatarTypeGeneric, true, false));
    if (parent != nullptr)
        transform.SetParent(parent, Transform::kKeepLocalValues);
    // A failed build is reported but does not stop the method: the Animator is still added and
    // given this avatar.
    if (!error.empty())
        std::fprintf(stderr, "generic avatar of %s: %s\n", object.GetName(), error.c_str());
    std::string addError;
    Animator& animator = *static_cast<Animator*>(AddComponent(object, kAnimatorClassID, nullptr, &addError));
    animator.SetAvatar(&avatar);
    animator.SetHasTransformHierarchy(hasTransformHierarchy);
    return animator;
}

// Renderers update first so that culling works on this frame's state. The results are dropped, as
// the visibility changes are what matters here. Invisibility is settled at the end of each call,
// so a frame is meant to have one camera.
void AnimationScene::CullFrame(Camera& camera)
{
    GetPlayerGraphicsServices().UpdateAllRenderers();
    CullResults results;
    camera.Cull(results);
    GetPlayerGraphicsServices().NotifyInvisible();
}

// The list of tracked IDs is left alone; the destructor skips those that no longer resolve.
void AnimationScene::Destroy(Object& object)
{
    if (object.IsDerivedFrom(kGameObjectClassID))
        DestroyGameObjectHierarchy(static_cast<Vezod::GameObject&>(object));
    else if (object.IsDerivedFrom(kComponentClassID))
        DestroyObjectHighLevel(&object);
    else
        DestroySingleObject(&object);
}

namespace animscene
{
std::string Format(float value)
{
    char text[32];
    // Gives "1.5000" for 1.5, and "-0.0000" for a tiny negative value. Output is cut to 31
    // characters, which affects magnitudes from about 1e25 up.
    std::snprintf(text, sizeof(text), "%.4f", value);
    return text;
}

std::string Format(const Vector3f& value)
{
    return "(" + Format(value.x) + ", " + Format(value.y) + ", " + Format(value.z) + ")";
}

std::string Format(const Quaternionf& value)
{
    return "(" + Format(value.x) + ", " + Format(value.y) + ", " + Format(value.z) + ", " + Format(value.w) + ")";
}

// Returns an empty string when there are no states. The padded "on " keeps the columns level with
// "off".
std::string DescribeStates(const Animation& animation)
{
    std::string text;
    for (const AnimationState* state : animation.GetAnimationStates())
    {
        text += "  " + state->GetName() + ": " + (state->GetEnabled() ? "on " : "off") + " weight " + Format(state->GetWeight()) + " time " +
                Format(static_cast<float>(state->GetTime())) + " wrapped " + Format(state->GetWrappedTime()) + " layer " +
                std::to_string(state->GetLayer()) + "\n";
    }
    return text;
}
}  // namespace animscene
