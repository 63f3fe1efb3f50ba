// The legacy animation scene builder shared by the animation tests, the
// vezod-animtool command and the benchmarks: the engine's classes registered
// once, a time manager in its slot, hierarchies of game objects, legacy clips
// made from keys, Animation components added as the player adds them, frames
// run the way the player loop runs them (time, fixed steps, the animation
// hook), and optionally cameras that cull MeshRenderers so that renderers
// become visible and invisible as the player's frame makes them.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

class Animation;
class AnimationClip;
class Animator;
class Avatar;
class AnimationState;
class Camera;
class Renderer;
class TimeManager;
class Transform;
class Object;
namespace Vezod
{
class GameObject;
}

// Registers the classes and message handlers once per process; with cameras,
// also the display table and the batch-mode screen that culling reads.
void EnsureAnimationEngine(bool withCameras = false);
// For a harness that registered and initialised the classes itself (the
// scripting tests' runtime): EnsureAnimationEngine then leaves them alone.
void MarkAnimationEngineStarted();

template<class T>
KeyframeTpl<T> MakeKey(float time, const T& value, const T& inSlope, const T& outSlope)
{
    KeyframeTpl<T> key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}
// A key with flat tangents.
KeyframeTpl<float> FlatKey(float time, float value);
KeyframeTpl<Vector3f> FlatKey(float time, const Vector3f& value);
KeyframeTpl<Quaternionf> FlatKey(float time, const Quaternionf& value);

// The curves of a clip, added as the clip's stored form holds them.
void AddPositionCurve(AnimationClip& clip, const char* path, const std::vector<KeyframeTpl<Vector3f> >& keys);
void AddScaleCurve(AnimationClip& clip, const char* path, const std::vector<KeyframeTpl<Vector3f> >& keys);
void AddRotationCurve(AnimationClip& clip, const char* path, const std::vector<KeyframeTpl<Quaternionf> >& keys);
void AddFloatCurve(AnimationClip& clip, const char* path, int classID, const char* attribute, const std::vector<KeyframeTpl<float> >& keys,
                   Object* script = nullptr);

class AnimationScene
{
public:
    // captureRate frames per second (the frame clock's advance), fixed step dt.
    explicit AnimationScene(bool withCameras = false, int captureRate = 50, float fixedDeltaTime = 0.02f);
    ~AnimationScene();
    AnimationScene(const AnimationScene&) = delete;
    AnimationScene& operator=(const AnimationScene&) = delete;

    TimeManager& Time() { return *m_Time; }

    Vezod::GameObject& MakeObject(const char* name, Vezod::GameObject* parent = nullptr,
                                  const Vector3f& localPosition = Vector3f(0.0f, 0.0f, 0.0f));
    // A legacy clip (or not, for the warnings) with the wrap mode; destroyed
    // with the scene unless destroyed before.
    AnimationClip& MakeClip(const char* name, int wrapMode = 0, bool legacy = true);
    // An Animation component added as the player adds one from code, then
    // given its clips (the first is the default clip unless told otherwise).
    // With playAutomatically it awakes again as an activated object does.
    Animation& AddAnimation(Vezod::GameObject& object, const std::vector<AnimationClip*>& clips, bool playAutomatically = false,
                            AnimationClip* defaultClip = nullptr);
    // A unit cube drawn by a MeshRenderer, at the position.
    Renderer& AddCubeRenderer(Vezod::GameObject& object);
    // A camera at the position looking along +Z.
    Camera& MakeCamera(const Vector3f& position);

    // One player frame: the clock advances, every fixed step runs the
    // animation hook, then the frame's animation hook runs.
    void RunFrame();
    // One player frame with the director's hooks where the player loop calls
    // them (time, the fixed steps' stages 0 and 1, then stages 2 to 5 around
    // the legacy animation hook), for Animators and playable graphs.
    void RunDirectorFrame();
    // An asset destroyed with the scene, after the components that use it.
    void Keep(Object& asset);
    // An Animator added from code over a generic avatar of the hierarchy
    // below the object as it stands now (the avatar kept by the scene), its
    // Transforms kept or optimised away.
    Animator& AddGenericAnimator(Vezod::GameObject& object, bool hasTransformHierarchy = true, const char* avatarName = "Generic");
    // The end of the frame's rendering part: renderers update, the camera
    // culls (renderers it sees become visible) and renderers no camera saw
    // this frame become invisible.
    void CullFrame(Camera& camera);
    // A game object goes with its hierarchy; a component leaves its game object.
    void Destroy(Object& object);

private:
    TimeManager* m_Time;
    bool m_WithCameras;
    int m_Mesh;
    std::vector<int> m_Objects;
};

// Printing for the tool and test messages (four decimals).
namespace animscene
{
std::string Format(float value);
std::string Format(const Vector3f& value);
std::string Format(const Quaternionf& value);
// One line per state: name, enabled, weight, time, wrapped time, layer.
std::string DescribeStates(const Animation& animation);
}  // namespace animscene
