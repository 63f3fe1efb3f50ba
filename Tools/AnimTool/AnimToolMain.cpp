// vezod-animtool play [SCENE...]: legacy Animation components stepped with
// injected times (or through the player's frame clock), printing their
// states, weights, written values and curve masks: cross-fades, queues,
// layers, additive blending, mixing transforms, synchronised layers, wrap
// modes, fixed steps, and culling by a MeshRenderer that a camera sees and
// then loses. Each scene checks what it shows; the run ends with
// "vezod-animtool: ok", or names the checks that failed.
//
// vezod-animtool avatar: avatars and their blobs, the avatar root, hierarchy
// optimisation and one-shot sampling (AvatarTool.h).
//
// vezod-animtool skin: a skinned mesh renderer whose bones are skeleton nodes
// of an optimised Animator (SkinTool.h).
//
// vezod-animtool bind: clips bound to a hierarchy in full and optimised form,
// evaluated and written, and the humanoid avatar steps in order (BindTool.h).
//
// vezod-animtool dump <file> <path ID>: reads the AnimationClip at that path
// ID of a serialized file as the player reads it (streamed, swapped or
// tolerantly, as the file asks) and prints its fields, curves and their keys,
// events, muscle clip (the key stream group by group) and bindings.
//
// vezod-animtool write <out> <kind> <path ID> [muscle-clip <blob file>]
// <animation-clip statement>: writes the clip a data-folder statement
// describes (with the stored muscle clip of a blob file, when given) into a
// serialized file of that kind: native or swapped without type trees, trees (the current stored
// layout), tolerant or tolerant-swapped (a stored layout with a field the
// reader does not know, so it reads tolerantly).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tools/AnimTool/AnimationScene.h"
#include "Tools/AnimTool/AvatarTool.h"
#include "Tools/AnimTool/BindTool.h"
#include "Tools/AnimTool/SkinTool.h"
#include "Tools/AnimTool/ClipFileTool.h"

using animscene::Format;

namespace
{
int s_Failures = 0;

// The text names what should hold, so a FAILED line reads as the expectation that was not met.
// Nothing is thrown or returned: the scene goes on, and later checks may fail as a result.
void Check(bool condition, const std::string& what)
{
    if (!condition)
    {
        ++s_Failures;
        std::printf("  FAILED: %s\n", what.c_str());
    }
}

bool Near(float a, float b, float tolerance = 1e-4f)
{
    // The tolerance is absolute and inclusive. A NaN on either side compares false, so a broken
    // value fails its check instead of slipping through.
    return std::fabs(a - b) <= tolerance;
}

Vector3f LocalPosition(Vezod::GameObject& object)
{
    return QueryTransform(object)->GetLocalPosition();
}

// x goes from 0 to 10 over one second, linearly (tangents of the line).
AnimationClip& MakeSlide(AnimationScene& scene, const char* name, int wrapMode, float endX = 10.0f, const char* path = "")
{
    AnimationClip& clip = scene.MakeClip(name, wrapMode);
    // Over a length of one second the slope equals endX, which makes the cubic between the keys a
    // straight line: with endX 10, x is 2.5 at 0.25 s. An empty path addresses the animated object
    // itself.
    const Vector3f slope(endX, 0.0f, 0.0f);
    AddPositionCurve(clip, path,
                     {MakeKey(0.0f, Vector3f(0.0f, 0.0f, 0.0f), slope, slope), MakeKey(1.0f, Vector3f(endX, 0.0f, 0.0f), slope, slope)});
    return clip;
}

// y held at a constant height for one second.
AnimationClip& MakeHold(AnimationScene& scene, const char* name, float y, int wrapMode = kWrapModeLoop)
{
    AnimationClip& clip = scene.MakeClip(name, wrapMode);
    // Two equal keys instead of one give the clip its length of one second, which the queue and
    // the loops depend on.
    AddPositionCurve(clip, "", {FlatKey(0.0f, Vector3f(0.0f, y, 0.0f)), FlatKey(1.0f, Vector3f(0.0f, y, 0.0f))});
    return clip;
}

// The game time moves to the time (states read it when enabled), then the
// component updates to it.
void Step(AnimationScene& scene, Animation& animation, Vezod::GameObject& object, double time)
{
    scene.Time().SetTime(time);
    animation.UpdateAnimation(time);
    std::printf(" t=%s position %s\n%s", Format(float(time)).c_str(), Format(LocalPosition(object)).c_str(),
                animscene::DescribeStates(animation).c_str());
}

// Checks both sides of the shortest fade: 0.001 s switches at once, 0.0011 s is a real fade. Then
// a 0.5 s fade is followed to its end. Low holds y at 1 and High at 3, so y tells which clip acts.
void SceneCrossFade()
{
    AnimationScene scene;
    Vezod::GameObject& object = scene.MakeObject("Actor");
    AnimationClip& low = MakeHold(scene, "Low", 1.0f);
    AnimationClip& high = MakeHold(scene, "High", 3.0f);
    Animation& animation = scene.AddAnimation(object, {&low, &high});
    animation.Play("Low", Animation::kPlayModeStopSameLayer);
    std::printf("cross-fade of 0.001 to High (instant):\n");
    animation.CrossFade("High", 0.001f, Animation::kPlayModeStopSameLayer);
    Step(scene, animation, object, 0.1);
    Check(Near(LocalPosition(object).y, 3.0f) && !animation.GetState("Low")->GetEnabled(), "0.001 stops Low at once");
    std::printf("cross-fade of 0.0011 back to Low (fades):\n");
    animation.CrossFade("Low", 0.0011f, Animation::kPlayModeStopSameLayer);
    // Nothing has been updated since the CrossFade call, so High is still enabled with its full
    // weight; the weights move in the steps that follow.
    Check(animation.GetState("High")->GetEnabled() && Near(animation.GetState("High")->GetWeight(), 1.0f), "0.0011 fades High out");
    Step(scene, animation, object, 0.1);
    Step(scene, animation, object, 0.2);
    // The step from 0.1 to 0.2 is far longer than the fade, so High is stopped by then, yet its
    // last small share is still written: y stays just above 1 and reaches 1 only in the step to
    // 0.3.
    Check(!animation.GetState("High")->GetEnabled() && LocalPosition(object).y > 1.0f, "High stops, and is sampled once more at a trace");
    Step(scene, animation, object, 0.3);
    Check(Near(LocalPosition(object).y, 1.0f), "then Low alone decides y");
    std::printf("cross-fade of 0.5 to High:\n");
    animation.CrossFade("High", 0.5f, Animation::kPlayModeStopSameLayer);
    // The fade starts from the 0.3 the clock holds: 0.55 is its middle, and 0.3 + 0.5 = 0.8 is its
    // end.
    for (double t : {0.4, 0.55, 0.8})
        Step(scene, animation, object, t);
    Check(Near(LocalPosition(object).y, 3.0f), "the 0.5 s fade has ended by 0.8");
}

void SceneQueue()
{
    AnimationScene scene;
    Vezod::GameObject& object = scene.MakeObject("Actor");
    AnimationClip& slide = MakeSlide(scene, "Slide", kWrapModeOnce);
    AnimationClip& high = MakeHold(scene, "High", 5.0f, kWrapModeOnce);
    Animation& animation = scene.AddAnimation(object, {&slide, &high});
    animation.Play("Slide", Animation::kPlayModeStopSameLayer);
    AnimationState* clone = animation.QueueCrossFade("High", 0.25f, Animation::kQueueModeCompleteOthers, Animation::kPlayModeStopSameLayer);
    std::printf("queued %s behind Slide (fade 0.25):\n", clone != nullptr ? clone->GetName().c_str() : "nothing");
    // Slide lasts 1 s, so it has 0.25 s left at 0.75: the step to 0.5 is too early and the step to
    // 0.8 is the first that can start the clone. Its fade is over by about 1.05, so 1.2 shows the
    // clone alone.
    for (double t : {0.5, 0.8, 0.9, 1.0, 1.2})
        Step(scene, animation, object, t);
    Check(animation.IsPlaying("High"), "the queued clone plays once Slide has 0.25 s left");
    Check(Near(LocalPosition(object).y, 5.0f), "the clone alone decides y after the fade");
    std::printf("queued behind a looping state it waits:\n");
    AnimationClip& loop = MakeHold(scene, "Loop", 2.0f, kWrapModeLoop);
    animation.AddClip(loop);
    animation.Play("Loop", Animation::kPlayModeStopAll);
    animation.QueueCrossFade("Slide", 0.0f, Animation::kQueueModeCompleteOthers, Animation::kPlayModeStopSameLayer);
    // The loop was started at 1.2, so the step to 3.0 is past its first one-second round and shows
    // that finishing a round does not count as completing.
    for (double t : {1.5, 3.0})
        Step(scene, animation, object, t);
    Check(!animation.IsPlaying("Slide"), "a looping state holds the queue back");
    animation.Stop("Loop");
    // Stop only removes the obstacle. The queued entry starts in an update, so a step has to
    // follow before IsPlaying is asked.
    Step(scene, animation, object, 3.1);
    Check(animation.IsPlaying("Slide"), "stopping the loop lets the entry start");
}

void SceneLayers()
{
    AnimationScene scene;
    Vezod::GameObject& object = scene.MakeObject("Actor");
    AnimationClip& top = MakeHold(scene, "Top", 10.0f);
    AnimationClip& base = MakeHold(scene, "Base", 0.0f);
    Animation& animation = scene.AddAnimation(object, {&top, &base});
    // Base holds y at 0, so the result shows Top's share directly: 10 * 0.3 + 0 * 0.7 = 3.
    animation.GetState("Top")->SetLayer(1);
    animation.Blend("Top", 0.3f, 0.0f);
    animation.Blend("Base", 1.0f, 0.0f);
    std::printf("layer 1 at weight 0.3 over layer 0 at weight 1:\n");
    Step(scene, animation, object, 0.1);
    Check(Near(LocalPosition(object).y, 3.0f), "the upper layer takes 0.3, the lower the remaining 0.7");
    std::printf("bound curves: %d, mask of curve 0: %u, active states %d\n", int(animation.GetBoundCurves().size()),
                animation.GetBoundCurves().empty() ? 0u : animation.GetBoundCurves()[0].stateMask, animation.GetActiveStateCount());
}

void SceneAdditive()
{
    AnimationScene scene;
    Vezod::GameObject& object = scene.MakeObject("Actor");
    AnimationClip& base = MakeHold(scene, "Base", 1.0f);
    AnimationClip& bob = scene.MakeClip("Bob", kWrapModeLoop);
    // Bob starts at 0, so its value and its difference from its first frame are the same number,
    // and the expected sum needs no reference pose taken away.
    AddPositionCurve(bob, "", {FlatKey(0.0f, Vector3f(0.0f, 0.0f, 0.0f)), FlatKey(1.0f, Vector3f(0.0f, 2.0f, 0.0f))});
    Animation& animation = scene.AddAnimation(object, {&base, &bob});
    animation.Play("Base", Animation::kPlayModeStopSameLayer);
    AnimationState& additive = *animation.GetState("Bob");
    additive.SetBlendMode(kBlendModeAdditive);
    additive.SetLayer(1);
    animation.Blend("Bob", 1.5f, 0.0f);
    std::printf("additive Bob at weight 1.5 over Base:\n");
    // The step below adds 0.1 s to this 0.5, which puts Bob at 0.6 s.
    additive.SetTime(0.5f);
    Step(scene, animation, object, 0.1);
    // Bob at 0.6 s: a flat-tangent segment from 0 to 2, added with weight 1.
    const double u = 0.6;
    // With flat tangents the segment follows 3u^2 - 2u^3: at 0.6 that is 0.648, so Bob gives 1.296
    // and the sum is 2.296. An unclamped weight of 1.5 would give 2.944, well outside the
    // tolerance.
    const float expected = float(1.0 + 2.0 * (3.0 * u * u - 2.0 * u * u * u));
    Check(Near(LocalPosition(object).y, expected), "the additive state acts with weight 1 (1.5 clamped)");
}

void SceneMixing()
{
    AnimationScene scene;
    Vezod::GameObject& root = scene.MakeObject("Root");
    Vezod::GameObject& arm = scene.MakeObject("Arm", &root);
    AnimationClip& wave = scene.MakeClip("Wave", kWrapModeLoop);
    // A single key holds its value at all times. The clip has one curve for the root and one for
    // the Arm, so leaving out the root is the work of the mixing transform alone.
    AddPositionCurve(wave, "", {FlatKey(0.0f, Vector3f(0.0f, 1.0f, 0.0f))});
    AddPositionCurve(wave, "Arm", {FlatKey(0.0f, Vector3f(0.0f, 9.0f, 0.0f))});
    Animation& animation = scene.AddAnimation(root, {&wave});
    animation.GetState("Wave")->AddMixingTransform(*QueryTransform(arm), true);
    animation.Play("Wave", Animation::kPlayModeStopSameLayer);
    std::printf("Wave limited to the Arm:\n");
    Step(scene, animation, root, 0.1);
    std::printf("  arm %s\n", Format(LocalPosition(arm)).c_str());
    Check(Near(LocalPosition(root).y, 0.0f) && Near(LocalPosition(arm).y, 9.0f), "only the mixing transform is animated");
}

void SceneSyncedLayer()
{
    AnimationScene scene;
    Vezod::GameObject& object = scene.MakeObject("Actor");
    AnimationClip& walk = MakeSlide(scene, "Walk", kWrapModeLoop, 1.0f);
    AnimationClip& run = scene.MakeClip("Run", kWrapModeLoop);
    // Both clips move at 1 unit a second but last 1 s and 2 s. Left apart, they would be at phases
    // 0.5 and 0.25 after half a second.
    const Vector3f slope(1.0f, 0.0f, 0.0f);
    AddPositionCurve(run, "", {MakeKey(0.0f, Vector3f(0.0f, 0.0f, 0.0f), slope, slope), MakeKey(2.0f, Vector3f(2.0f, 0.0f, 0.0f), slope, slope)});
    Animation& animation = scene.AddAnimation(object, {&walk, &run});
    animation.SyncLayer(0);
    animation.Blend("Walk", 1.0f, 0.0f);
    animation.Blend("Run", 1.0f, 0.0f);
    std::printf("Walk (1 s) and Run (2 s) synchronised on layer 0:\n");
    for (double t : {0.25, 0.5})
        Step(scene, animation, object, t);
    // Dividing by each clip's length gives the phase. By 0.5 s neither phase has come round to 0
    // again, so a plain difference is enough to compare them.
    const float walkPhase = animation.GetState("Walk")->GetWrappedTime() / 1.0f;
    const float runPhase = animation.GetState("Run")->GetWrappedTime() / 2.0f;
    Check(Near(walkPhase, runPhase, 1e-3f), "both states keep one normalised time");
}

void SceneWrapModes()
{
    AnimationScene scene;
    struct Mode
    {
        const char* name;
        int mode;
        // At 2.25 s Loop drops two rounds and leaves 0.25; PingPong has a period of 2 s and is
        // 0.25 into a new forward pass; ClampForever stays at the end, 1; Once has stopped and
        // gone back to 0, and Default acts as Once here.
        float expected;
    };
    // The wrapped time at 2.25 s of a one-second clip.
    const Mode modes[] = {{"Once", kWrapModeOnce, 0.0f}, {"Loop", kWrapModeLoop, 0.25f}, {"PingPong", kWrapModePingPong, 0.25f},
                          {"ClampForever", kWrapModeClampForever, 1.0f}, {"Default", kWrapModeDefault, 0.0f}};
    for (const Mode& mode : modes)
    {
        Vezod::GameObject& object = scene.MakeObject(mode.name);
        AnimationClip& clip = MakeSlide(scene, mode.name, mode.mode);
        Animation& animation = scene.AddAnimation(object, {&clip});
        // Each mode starts from time 0 again.
        scene.Time().SetTime(0.0);
        animation.Play(mode.name, Animation::kPlayModeStopSameLayer);
        std::printf("wrap mode %s:\n", mode.name);
        for (double t : {0.75, 1.5, 2.25})
            Step(scene, animation, object, t);
        AnimationState& state = *animation.GetState(mode.name);
        Check(Near(state.GetWrappedTime(), mode.expected), std::string(mode.name) + ": the wrapped time at 2.25 s");
    }
}

void SceneFixedSteps()
{
    // 50 frames a second, fixed steps of 0.01 s: two fixed updates a frame.
    AnimationScene scene(false, 50, 0.01f);
    Vezod::GameObject& object = scene.MakeObject("Body");
    AnimationClip& slide = MakeSlide(scene, "Slide", kWrapModeLoop);
    // The two scenes that pass true here never call Step; RunFrame moves the clock and updates the
    // component.
    Animation& animation = scene.AddAnimation(object, {&slide}, true);
    animation.SetAnimatePhysics(true);
    std::printf("animate physics, frames of 0.02 s in fixed steps of 0.01 s:\n");
    for (int frame = 1; frame <= 4; ++frame)
    {
        scene.RunFrame();
        std::printf(" frame %d fixed time %s position %s\n", frame, Format(float(scene.Time().GetFixedTime())).c_str(),
                    Format(LocalPosition(object)).c_str());
    }
    // The slide moves 10 units a second, so x is ten times the fixed time, 0.8 at 0.08 s. The
    // comparison uses the time the clock reports, not a counted number of steps.
    Check(Near(LocalPosition(object).x, float(scene.Time().GetFixedTime()) * 10.0f, 1e-3f), "the states follow the fixed-step time");
}

void SceneCulling()
{
    AnimationScene scene(true);
    Vezod::GameObject& object = scene.MakeObject("Seen", nullptr, Vector3f(0.0f, 0.0f, 5.0f));
    scene.AddCubeRenderer(object);
    AnimationClip& slide = scene.MakeClip("Rise", kWrapModeLoop);
    const Vector3f slope(0.0f, 1.0f, 0.0f);
    // The curve writes the whole position, so each key repeats z = 5; otherwise the cube would
    // jump to the camera. y rises 1 unit a second for 10 s, long enough to show elapsed time
    // without wrapping.
    AddPositionCurve(slide, "", {MakeKey(0.0f, Vector3f(0.0f, 0.0f, 5.0f), slope, slope), MakeKey(10.0f, Vector3f(0.0f, 10.0f, 5.0f), slope, slope)});
    Animation& animation = scene.AddAnimation(object, {&slide}, true);
    animation.SetCullingType(Animation::kCullingBasedOnRenderers);
    Camera& camera = scene.MakeCamera(Vector3f(0.0f, 0.0f, 0.0f));
    std::printf("culling by renderers: the camera looks at the cube, turns away, looks back:\n");
    const auto frame = [&](int index) {
        // The frame runs before the camera culls, so the update in RunFrame works with the
        // visibility found in the frame before.
        scene.RunFrame();
        scene.CullFrame(camera);
        std::printf(" frame %d time %s visible %d in manager %d y %s\n", index, Format(float(scene.Time().GetCurTime())).c_str(),
                    int(animation.IsVisible()), int(animation.IsInManager()), Format(LocalPosition(object).y).c_str());
    };
    for (int i = 1; i <= 3; ++i)
        frame(i);
    Check(animation.IsVisible() && animation.IsInManager(), "seen: the component animates");
    QueryTransform(camera.GetGameObject())->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 3.14159265f));
    for (int i = 4; i <= 6; ++i)
        frame(i);
    const float lostAt = LocalPosition(object).y;
    Check(!animation.IsVisible() && !animation.IsInManager(), "lost: the component leaves the manager");
    QueryTransform(camera.GetGameObject())->SetLocalRotation(Quaternionf::identity());
    frame(7);
    // The clip's time went on while y stood still. This one frame has to make up for the lost
    // ones, and since the cull comes last in the frame, being seen has to bring the new position
    // with it.
    Check(LocalPosition(object).y > lostAt + 0.05f && animation.IsInManager(), "seen again: it catches up at once");
}

struct Scene
{
    const char* name;
    void (*run)();
};
// The order here is the running order when no scene is named, and the order in the usage text.
// main keeps pointers to these rows. A new scene needs only its function and a row.
const Scene kScenes[] = {{"crossfade", &SceneCrossFade}, {"queue", &SceneQueue},           {"layers", &SceneLayers},
                         {"additive", &SceneAdditive},   {"mixing", &SceneMixing},         {"synced", &SceneSyncedLayer},
                         {"wrap", &SceneWrapModes},      {"fixed", &SceneFixedSteps},      {"culling", &SceneCulling}};

// Prints to stderr, apart from the results on stdout, and returns 2 so that a caller can pass it
// straight on as the exit code.
int Usage()
{
    std::fprintf(stderr,
                 "usage: vezod-animtool play [SCENE...]\n"
                 "       vezod-animtool avatar\n"
                 "       vezod-animtool skin\n"
                 "       vezod-animtool bind\n"
                 "       vezod-animtool dump <file> <path ID>\n"
                 "       vezod-animtool write <out> <kind> <path ID> [muscle-clip <blob file>] <animation-clip statement>\n"
                 "kinds: %s\nscenes:",
                 ClipFileKinds());
    for (const Scene& scene : kScenes)
        std::fprintf(stderr, " %s", scene.name);
    std::fprintf(stderr, "\n");
    return 2;
}

// A whole path ID or nothing.
bool ReadPathID(const char* text, long long& pathID)
{
    char* end = nullptr;
    // Both conditions below are needed: an empty text leaves end at its start, and "12x" stops at
    // the x, while "12" and "-12" are read to the end. pathID is written even when the result is
    // false, so it counts only on true.
    pathID = std::strtoll(text, &end, 10);
    return end != text && *end == '\0';
}

int RunFileCommand(int argc, char** argv)
{
    long long pathID = 0;
    const bool dump = std::strcmp(argv[1], "dump") == 0;
    // dump takes exactly a file and a path ID. write needs at least one word after its path ID, so
    // 6 counts the program and command names too. Refusing here, before anything is started, means
    // that Usage needs no cleanup.
    if (dump ? (argc != 4 || !ReadPathID(argv[3], pathID)) : (argc < 6 || !ReadPathID(argv[4], pathID)))
        return Usage();
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    FileSystem::Start();
    InitializeAsyncReadManager();
    EnsureAnimationEngine();
    // Everything from argv[5] on is passed as separate words, including a leading muscle-clip and
    // its blob file when given. The result is kept so that cleanup runs before it is returned.
    const int result = dump ? DumpClipFile(argv[2], pathID)
                            : WriteClipFile(argv[2], argv[3], pathID, std::vector<std::string>(argv + 5, argv + argc));
    CleanupAsyncReadManager();
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    return result;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "dump") == 0 || std::strcmp(argv[1], "write") == 0))
        return RunFileCommand(argc, argv);
    // These commands take no arguments. With an extra word this test fails, the play test below
    // fails too, and the usage text is shown.
    if (argc == 2 && (std::strcmp(argv[1], "avatar") == 0 || std::strcmp(argv[1], "skin") == 0 || std::strcmp(argv[1], "bind") == 0))
    {
        CurrentThread::SetMainThread();
        GetMemoryManager().StaticInitialize();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        EnsureAnimationEngine();
        const int result = std::strcmp(argv[1], "avatar") == 0 ? RunAvatarTool() : std::strcmp(argv[1], "skin") == 0 ? RunSkinTool() : RunBindTool();
        RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
        return result;
    }
    if (argc < 2 || std::strcmp(argv[1], "play") != 0)
        return Usage();
    std::vector<const Scene*> chosen;
    // Names are resolved before anything is started, so one unknown name refuses the whole run.
    // Scenes run in the order given, and a name given twice runs twice.
    for (int i = 2; i < argc; ++i)
    {
        const Scene* found = nullptr;
        for (const Scene& scene : kScenes)
            if (std::strcmp(scene.name, argv[i]) == 0)
                found = &scene;
        if (found == nullptr)
            return Usage();
        chosen.push_back(found);
    }
    if (chosen.empty())
        for (const Scene& scene : kScenes)
            chosen.push_back(&scene);
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    for (const Scene* scene : chosen)
    {
        std::printf("== %s\n", scene->name);
        scene->run();
    }
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    // The count covers all the scenes that ran, as a failed check stops none of them. Exit code 1
    // tells failed checks from a usage mistake, which gives 2.
    if (s_Failures != 0)
    {
        std::printf("vezod-animtool: %d checks FAILED\n", s_Failures);
        return 1;
    }
    std::printf("vezod-animtool: ok\n");
    return 0;
}
