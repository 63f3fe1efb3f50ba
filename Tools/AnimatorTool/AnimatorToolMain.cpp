// vezod-animator: Animator components run headless, frame by frame through
// the player loop's director hooks, printing what each frame did and
// checking it against values worked out independently.
//
//   stages     one humanoid per update mode (normal, animate physics,
//              unscaled time) at time scale 0.5: per frame the hook each
//              call came in (OnAnimatorMove, OnAnimatorIK with its
//              layer, the pose written), the state messages of the
//              frame's state machines, the clip
//              events the frame's window covered, and the state's time
//              against the clock of its mode.
//   culling    three walkers in culling modes 0, 1 and 2, seen by a camera,
//              lost and seen again: who moves its root, who its hierarchy.
//   body       a walk's root motion taken by a kinematic Rigidbody in the
//              fixed steps, against the clip's analytic walk.
//   match      a humanoid's root matched to a target: progress per frame,
//              within 1e-4 of the target at the target time.
//   replay     a walk recorded, its recorder times against the ring rules,
//              and played back at recorded times.
//   crowd      1, 100 and 1,000 Animators in every update and culling mode
//              (half with a renderer the camera sees), run with no worker,
//              one and several: the same Transforms bit for bit.
//
// vezod-animator [SECTION...] [--workers N] [--quiet]
// With no section every one runs; --quiet prints only the checks. The run
// ends with "vezod-animator: ok" or the number of checks that failed.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Runtime/Animator/GenericAnimationBindingCache.h"
#include "Runtime/AnimationRuntime/StateMachine/StateMachine.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Tests/Animator/Support/AnimatorScene.h"
#include "Tests/Animator/Support/HumanoidRig.h"

using namespace animatortest;
using VezodEngine::Animation::kBindTransformPosition;

namespace
{
// Counts the failed checks across the sections that ran. Check raises it and main turns any count
// above zero into exit code 1.
int s_Failures = 0;
bool s_Quiet = false;

// A failed check does not stop its section: the failure is counted and the run goes on, so one run
// can show several. The line is printed with --quiet too, since this does not go through Print.
void Check(bool condition, const std::string& what)
{
    std::printf("  %s: %s\n", condition ? "ok" : "FAILED", what.c_str());
    if (!condition)
        ++s_Failures;
}

void Print(const std::string& line)
{
    if (!s_Quiet)
        std::printf("%s\n", line.c_str());
}

// Four decimals fit the 1e-4 tolerances of the checks: an error of 0.00004 prints as 0.0000 and
// one of 0.0002 as 0.0002. It is for printing alone; the checks compare the floats themselves.
std::string F(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.4f", double(value));
    return text;
}

// Dereferences the query's result without a test, so the object must have a Transform.
Transform& T(Vezod::GameObject& object)
{
    return *QueryTransform(object);
}

// ---------------------------------------------------------------------------
// A player frame hook by hook, each call logged with the hook it came in.

struct FrameLog
{
    // Set by Hook before the callback runs, so an entry added from inside a callback is filed
    // under the hook that is running. It points at the string literals RunFrame passes, so nothing
    // here owns it.
    const char* hook = "";
    std::vector<std::pair<std::string, std::string>> entries;   // hook, what
    void Add(const std::string& what) { entries.push_back({hook, what}); }
};
// The log of the frame in progress, or null when nobody listens. RunStages points it at a local of
// its frame loop and clears it before reading the entries; the probes and Hook test it for null
// before adding to it.
FrameLog* s_Log = nullptr;

// The Transforms whose change is logged as the pose written, per hook.
std::vector<Transform*> s_Watched;
// Set by RunBody for the time its physics manager lives. While it is null, RunFrame leaves the
// physics step out of the fixed loop.
PhysicsManager* s_Physics = nullptr;

// Runs one player loop callback and logs which watched Transforms it changed. It finds writes by
// comparing local position and rotation before and after, so a write that leaves the same values
// is not logged.
void Hook(const char* name, PlayerLoopHook hook)
{
    // A callback slot may be empty; such a hook is skipped and leaves the log's current hook name
    // as it was.
    if (hook == nullptr)
        return;
    if (s_Log != nullptr)
        s_Log->hook = name;
    std::vector<std::pair<Vector3f, Quaternionf>> before;
    for (Transform* t : s_Watched)
        before.push_back({t->GetLocalPosition(), t->GetLocalRotation()});
    hook();
    // The comparison is made after the callback has returned, so a "pose written" entry stands
    // behind the calls that the same hook logged itself. The order check in RunStages reads the
    // entries in this sequence.
    for (size_t i = 0; i < s_Watched.size() && s_Log != nullptr; ++i)
        if (!(before[i].first == s_Watched[i]->GetLocalPosition()) || !(before[i].second == s_Watched[i]->GetLocalRotation()))
            s_Log->Add(std::string("pose written (") + s_Watched[i]->GetName() + ")");
}

// As AnimationScene::RunDirectorFrame, with the physics step between the
// fixed hooks; answers the fixed steps taken.
int RunFrame(AnimationScene& scene)
{
    TimeManager& time = scene.Time();
    // The clock moves first: the hooks and the fixed loop below work from the times this sets.
    time.Update();
    Hook("AdvanceTime", gPlayerLoopCallbacks.DirectorAdvanceTime);
    int steps = 0;
    // Runs zero or more times, as the fixed clock catches up with the frame's time. With a fixed
    // step of 0.02 and frames that advance 0.01 of scaled time, about every other frame takes a
    // step.
    while (time.StepFixedTime())
    {
        ++steps;
        Hook("FixedAdvanceTime", gPlayerLoopCallbacks.DirectorFixedAdvanceTime);
        Hook("FixedUpdate", gPlayerLoopCallbacks.DirectorFixedUpdate);
        Hook("LegacyFixed", gPlayerLoopCallbacks.LegacyAnimationUpdate);
        // Stands between the two fixed director hooks so that a root motion handed to a Rigidbody
        // before physics is simulated in the same step. Moved behind the post-physics hook, the
        // body would lag the walk by a step and RunBody's comparison would fail.
        if (s_Physics != nullptr)
            s_Physics->FixedUpdate();
        Hook("FixedUpdatePostPhysics", gPlayerLoopCallbacks.DirectorFixedUpdatePostPhysics);
    }
    Hook("Update", gPlayerLoopCallbacks.DirectorUpdate);
    Hook("AnimationBegin", gPlayerLoopCallbacks.DirectorUpdateAnimationBegin);
    Hook("Legacy", gPlayerLoopCallbacks.LegacyAnimationUpdate);
    Hook("AnimationEnd", gPlayerLoopCallbacks.DirectorUpdateAnimationEnd);
    Hook("LateUpdate", gPlayerLoopCallbacks.DirectorLateUpdate);
    return steps;
}

// The state messages the frame just run has for each layer's behaviours
// (enter, exit, update), read from the state machines' outputs the way the
// Animator reads them to send them.
std::vector<std::string> FrameStateMessages(Animator& animator)
{
    std::vector<std::string> messages;
    // The playable, its constant, memory and workspace can each be null, for instance on an
    // Animator without a controller. The answer is then an empty list, not an error.
    AnimatorControllerPlayable* playable = animator.GetControllerPlayable();
    const kinetra::animation::ControllerConstant* constant = playable != nullptr ? playable->GetControllerConstant() : nullptr;
    const kinetra::animation::ControllerMemory* memory = playable != nullptr ? playable->GetControllerMemory() : nullptr;
    const kinetra::animation::ControllerWorkspace* workspace = playable != nullptr ? playable->GetControllerWorkspace() : nullptr;
    if (constant == nullptr || memory == nullptr || workspace == nullptr)
        return messages;
    // Indexed by bit number, so the order must match the message bits: bit 0 is enter, bit 1 exit,
    // bit 2 update. A set of 5 (binary 101) therefore gives "enter" and "update".
    static const char* const names[] = {"enter", "exit", "update"};
    for (uint32_t layer = 0; layer < constant->m_LayerCount; ++layer)
    {
        const kinetra::animation::LayerConstant* layerConstant = constant->m_LayerArray.Get()[layer].Get();
        // A layer without a constant gets ~0u, which the range test below rejects, so one test
        // covers both a missing layer and an index beyond either array.
        const uint32_t machine = layerConstant != nullptr ? layerConstant->m_StateMachineIndex : ~0u;
        if (machine >= workspace->m_MachineCount || machine >= memory->m_StateMachineCount)
            continue;
        const kinetra::statemachine::StateMachineOutput* output = workspace->m_MachineOutputs[machine];
        const kinetra::statemachine::StateMachineMemory* machineMemory = memory->m_StateMachineMemory.Get()[machine].Get();
        if (output == nullptr || machineMemory == nullptr)
            continue;
        const int a = output->m_CurrentStateMessage;
        const int b = output->m_NextStateMessage;
        // The exit bit in the first set tells that a transition has just ended and the machine has
        // moved on. The first set then belongs to the state left behind and the second to the one
        // now current; otherwise they belong to the current and the next state. At the end of Walk
        // into Turn this gives exit for Walk and enter or update for Turn.
        const bool exiting = (a & kinetra::statemachine::kOnStateExit) != 0;
        const uint32_t states[] = {exiting ? machineMemory->m_ExitStateIndex : machineMemory->m_CurrentStateIndex,
                                   exiting ? machineMemory->m_CurrentStateIndex : machineMemory->m_NextStateIndex};
        const int sets[] = {a, b};
        for (int k = 0; k < 2; ++k)
        {
            AnimatorStateInfo info;
            // A set without a message is skipped before its state is looked up, as there may be no
            // next state when no transition runs. A state index the playable does not know is
            // skipped too.
            if (sets[k] == kinetra::statemachine::kNoMessage ||
                !playable->GetAnimatorStateInfoFromStateIndex(static_cast<int>(layer), static_cast<int>(states[k]), info))
                continue;
            for (int bit = 0; bit < 3; ++bit)
                if ((sets[k] & (1 << bit)) != 0)
                    messages.push_back("state " + std::string(names[bit]) + " L" + std::to_string(layer) + " " +
                                       playable->ResolveHash(info.nameHash));
        }
    }
    return messages;
}

// The clip events the controller node collects for the frame just run,
// each with the window it fell in.
std::vector<std::string> FrameEvents(Animator& animator)
{
    std::vector<std::string> fired;
    // Filled by the playable with one entry per clip that has events to walk; it stays empty when
    // the Animator has no controller playable.
    dynamic_array<AnimationClipEventInfo> events(kMemTempAlloc);
    if (AnimatorControllerPlayable* playable = animator.GetControllerPlayable())
        playable->PrepareAnimationEvents(1.0f, events);
    // The walk goes from the clip's last time to its present one, and the sign of the speed gives
    // the direction. Unlike speed < 0, signbit is also true for -0.0.
    for (AnimationClipEventInfo& info : events)
        info.clip->WalkAnimationEvents(info.lastTime, info.time, std::signbit(info.speed), [&](AnimationEvent& event) {
            fired.push_back("event " + event.functionName + " at " + F(event.time) + " (window " + F(info.lastTime) + " to " + F(info.time) +
                            ", weight " + F(info.clipInfo.weight) + ")");
        });
    return fired;
}

// ---------------------------------------------------------------------------
// stages

struct ModeExpectation
{
    // One of the Animator's update modes. RunStages also picks the clock to compare with by it.
    int mode;
    const char* name;
    const char* forward;   // the hook of the forward pass
    const char* ik;        // the hook of the IK pass and the write
};

// Builds a fresh scene and rig per mode, runs ten frames and gathers the results in flags, so that
// each check covers the whole run and is printed once per mode. The expected hooks come from the
// table, the expected state time from a clock summed here.
void RunStages()
{
    std::printf("== stages: a humanoid per update mode, time scale 0.5\n");
    const ModeExpectation modes[] = {{Animator::kUpdateNormal, "normal", "AnimationBegin", "AnimationEnd"},
                                     {Animator::kUpdateFixed, "animate physics", "FixedUpdate", "FixedUpdatePostPhysics"},
                                     {Animator::kUpdateUnscaled, "unscaled time", "AnimationBegin", "AnimationEnd"}};
    for (const ModeExpectation& m : modes)
    {
        AnimationScene scene;
        scene.Time().SetTimeScale(0.5f);
        Vezod::GameObject& rig = BuildRig(HumanoidJoints());
        Avatar& avatar = MakeHumanoidAvatar(scene, rig);
        AnimationClip& walk = MakeWalk(scene, "Walk", 1.0f, true);
        AnimationClip& turn = MakeWalk(scene, "Turn", 0.5f, true);
        // The event lies at 0.25 of Walk and Turn has none. Walk runs in three layers, so one
        // crossing gives the three events the check below asks for.
        AnimationEvent step;
        step.time = 0.25f;
        step.functionName = "Step";
        walk.AddRuntimeEvent(step);
        // Walk at 8 times its speed, into Turn from half its length.
        AnimatorController& controller = MakeLayeredController(scene,
                                                               "clip 1\nclip 1\n"
                                                               "state Walk speed 8\n  tree 0\n    leaf 0\n  end\n"
                                                               "state Turn\n  tree 0\n    leaf 1\n  end\n"
                                                               "transition Walk Turn duration 0.1 exit 0.5\n"
                                                               "default Walk\n",
                                                               {&walk, &turn}, {true, false, true});
        // Culling is off, so the pose is written although this scene has no camera that could see
        // the rig.
        Animator& animator = AddAnimator(rig, &controller, &avatar, Animator::kCullingNone, m.mode);
        AnimatorProbe& probe = AddProbe(rig, true, true, false);
        // The probe's callbacks outlive a frame's log, so they test s_Log when called and do not
        // capture a log.
        probe.onMove = []() {
            if (s_Log != nullptr)
                s_Log->Add("OnAnimatorMove");
        };
        probe.onIK = [](int layer) {
            if (s_Log != nullptr)
                s_Log->Add("OnAnimatorIK L" + std::to_string(layer));
        };
        // One bone stands for the whole pose. If the path does not resolve, the exception ends the
        // run through main's handler, since none of this section's checks could mean anything.
        Transform* spine = FindRelativeTransformWithPath(T(rig), "Armature/rig_Hips/rig_Spine");
        if (spine == nullptr)
            throw std::runtime_error("the rig has no spine");
        s_Watched = {spine};

        std::printf("-- %s (mode %d)\n", m.name, m.mode);
        // These start true and are only ever narrowed with &&, so one bad frame fails the check
        // for the whole mode.
        bool hooksRight = true, orderRight = true, ikLayersRight = true, timeRight = true;
        int events = 0, enters = 0, exits = 0;
        bool wrote = false;
        bool eventInItsWindow = true;
        // Kept in double so that the sum itself adds no rounding worth noting against the 1e-4
        // tolerance.
        double clock = 0.0;
        float previousNormalized = 0.0f;
        for (int frame = 1; frame <= 10; ++frame)
        {
            // Unscaled time is real time: a frame's worth of it passes.
            if (m.mode == Animator::kUpdateUnscaled)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            FrameLog log;
            s_Log = &log;
            const int steps = RunFrame(scene);
            s_Log = nullptr;
            const TimeManager& time = scene.Time();
            // The clock that should drive the mode: scaled delta time, the fixed steps really
            // taken, or real time. A fixed mode frame without a step adds 0, and Walk's time must
            // then stand still.
            clock += m.mode == Animator::kUpdateNormal ? time.GetDeltaTime()
                     : m.mode == Animator::kUpdateFixed ? steps * time.GetFixedDeltaTime()
                                                         : time.GetRealtimeDeltaTime();
            std::string line = "frame " + std::to_string(frame) + " (" + std::to_string(steps) + " fixed):";
            int lastPhase = 0;
            std::vector<int> ikLayers;
            for (const auto& entry : log.entries)
            {
                line += " [" + entry.first + "] " + entry.second + ";";
                const std::string& what = entry.second;
                // rfind with position 0 tests for a prefix: it looks for the text at the start of
                // the entry and nowhere else.
                const bool ikSide = what.rfind("OnAnimatorIK", 0) == 0 || what.rfind("pose written", 0) == 0;
                hooksRight = hooksRight && entry.first == (ikSide ? m.ik : m.forward);
                // The move, then IK, then the write.
                const int phase = what.rfind("pose written", 0) == 0 ? 4 : ikSide ? 3 : what == "OnAnimatorMove" ? 2 : 1;
                // Phases may repeat but not fall within a frame: 2, 3, 3, 4 passes and 3, 2 does
                // not. A second fixed step in the same frame would begin again with the move, so
                // this relies on frames that take at most one step.
                orderRight = orderRight && phase >= lastPhase;
                lastPhase = phase;
                // The number starts at character 14, behind "OnAnimatorIK L". Changing the text
                // the probe logs means changing this offset too.
                if (entry.second.rfind("OnAnimatorIK L", 0) == 0)
                    ikLayers.push_back(std::atoi(entry.second.c_str() + 14));
            }
            // A frame that logged nothing ran no animation, as when a fixed mode frame has no
            // step. Reading the state machines then would count the messages of the last step
            // again.
            for (const std::string& message : log.entries.empty() ? std::vector<std::string>() : FrameStateMessages(animator))
            {
                line += " " + message + ";";
                // The spaces are part of the match: a message reads "state enter L0 Turn", so a
                // state whose name merely contains the word is not counted.
                enters += message.find(" enter ") != std::string::npos ? 1 : 0;
                exits += message.find(" exit ") != std::string::npos ? 1 : 0;
            }
            // The controller is built with the IK pass on for its first and third layers, so the
            // callbacks must come in pairs that begin 0, 2. A frame without IK calls is left out,
            // as it may have run no step.
            if (!ikLayers.empty())
                ikLayersRight = ikLayersRight && ikLayers.size() % 2 == 0 && ikLayers[0] == 0 && ikLayers[1] == 2;
            AnimatorStateInfo info;
            animator.GetAnimatorStateInfo(0, kCurrentState, info);
            // Only a frame that ran the forward pass collected events.
            const bool ran = !log.entries.empty();
            for (const std::string& event : ran ? FrameEvents(animator) : std::vector<std::string>())
            {
                line += " " + event + ";";
                ++events;
                // The state's time before and after the frame must enclose the event: from 0.24 to
                // 0.32 it does, from 0.32 to 0.40 it does not. Both ends count as inside.
                eventInItsWindow = eventInItsWindow && previousNormalized <= 0.25f && info.normalizedTime >= 0.25f;
            }
            wrote = wrote || (ran && lastPhase == 4);
            const std::string state = animator.GetControllerPlayable()->ResolveHash(info.nameHash);
            line += " state " + state + " at " + F(info.normalizedTime);
            // Walk is the first frame's state, and while it is the current
            // state its time is eight times the mode's clock. (How many frames
            // pass before the transition depends, for the unscaled clock, on
            // how long the frames really took.)
            if (frame == 1)
                timeRight = timeRight && state == "Walk";
            // Once Turn is current, the time reported is Turn's own and has no fixed relation to
            // the clock, so the comparison ends there. Before that, a clock of 0.05 must show Walk
            // at 0.40.
            if (state == "Walk")
                timeRight = timeRight && std::fabs(info.normalizedTime - float(8.0 * clock)) < 1e-4f;
            previousNormalized = info.normalizedTime;
            Print(line);
        }
        Check(hooksRight, std::string(m.name) + ": the forward pass's calls in " + m.forward + ", OnAnimatorIK and the write in " + m.ik);
        Check(orderRight, std::string(m.name) + ": each frame runs OnAnimatorMove, then OnAnimatorIK, then writes");
        Check(ikLayersRight, std::string(m.name) + ": OnAnimatorIK for layers 0 and 2 only (their IK pass is on)");
        Check(timeRight, std::string(m.name) + ": Walk's time is 8 times the " + (m.mode == 0 ? "scaled" : m.mode == 1 ? "fixed" : "unscaled") +
                             " clock");
        Check(wrote, std::string(m.name) + ": the spine's pose is written");
        Check(events == 3 && eventInItsWindow,
              std::string(m.name) + ": the Step event once per layer, in the frame whose window crosses 0.25 (" + std::to_string(events) + ")");
        // At least three, one per layer: Walk's own first enter may be among the enters, so an
        // exact count would not fit here.
        Check(enters >= 3 && exits >= 3, std::string(m.name) + ": each layer enters Turn and exits Walk (" + std::to_string(enters) +
                                             " enters, " + std::to_string(exits) + " exits)");
        // The watch list holds plain pointers into the rig. Clear it before the rig is destroyed,
        // or the next Hook call would read freed Transforms.
        s_Watched.clear();
        DestroyRig(rig);
    }
}

// ---------------------------------------------------------------------------
// culling

// A walker: its root moves 2 a second by root motion, its hip slides 1 a
// second along x; a cube under the hip for the camera.
AnimationClip& WalkAndSlide(AnimationScene& scene)
{
    // The position binding takes curves 0 to 2 (x, y, z) and the seven muscle bindings follow from
    // curve 3, which is why slot 0 maps to 3 and slot 6 to 9. A binding put in between would shift
    // these numbers.
    std::vector<VezodEngine::Animation::GenericBinding> bindings = {TransformCurve("Hip", kBindTransformPosition)};
    for (int slot = 0; slot < 7; ++slot)
        bindings.push_back(MuscleCurve(slot));
    std::vector<std::pair<int, int>> muscles;
    for (int slot = 0; slot < 7; ++slot)
        muscles.push_back({slot, 3 + slot});
    // Four moving curves and six constants make up the ten: hip x from 0 to 1, hip y at 1, hip z
    // at 0, root x from 0 to 2, then the root's y and z at 0 and its rotation as 0, 0, 0, 1. The
    // hip's y of 1 matches the height it is created at, so the clip does not lift it.
    return MakeClip(scene, "WalkAndSlide", {{0, 1}, {1, 1}, {0, 0}, {0, 2}}, {0, 0, 0, 0, 0, 1}, bindings, muscles, true);
}

void RunCulling()
{
    std::printf("== culling: modes 0, 1 and 2, seen for 3 frames, lost for 4, seen again\n");
    AnimationScene scene(true);
    AnimatorController& controller = MakeOneClipController(scene, WalkAndSlide(scene));
    Camera& camera = scene.MakeCamera(Vector3f(0, 0, -10));
    std::vector<Animator*> animators;
    std::vector<Vezod::GameObject*> roots, hips;
    for (int mode = 0; mode < 3; ++mode)
    {
        // The walkers stand at x -3, 0 and 3. The loop index doubles as the culling mode and as
        // the index into the vectors below.
        Vezod::GameObject& root = scene.MakeObject("Walker", nullptr, Vector3f(float(mode) * 3.0f - 3.0f, 0, 0));
        Vezod::GameObject& hip = scene.MakeObject("Hip", &root, Vector3f(0, 1, 0));
        Vezod::GameObject& body = scene.MakeObject("Body", &hip);
        scene.AddCubeRenderer(body);
        Animator& animator = AddAnimator(root, &controller, nullptr, mode);
        animator.SetApplyRootMotion(true);
        animators.push_back(&animator);
        roots.push_back(&root);
        hips.push_back(&hip);
    }
    Transform& eye = T(camera.GetGameObject());
    bool right = true;
    std::vector<float> lastRoot(3), lastHip(3);
    for (int i = 0; i < 3; ++i)
    {
        lastRoot[i] = T(*roots[i]).GetPosition().x;
        lastHip[i] = T(*hips[i]).GetLocalPosition().x;
    }
    for (int frame = 1; frame <= 10; ++frame)
    {
        const bool seen = frame <= 3 || frame >= 8;
        // Behind the walkers the camera sees none of them.
        eye.SetPosition(Vector3f(0, 0, seen ? -10.0f : 50.0f));
        // Read before the frame, because the animation runs with the visibility of the previous
        // frame's cull. On frame 4 the camera has already turned away, yet the walkers still count
        // as visible and must move; culling shows from frame 5.
        const bool wasVisible[3] = {animators[0]->IsVisible(), animators[1]->IsVisible(), animators[2]->IsVisible()};
        RunFrame(scene);
        // Comes after RunFrame on purpose: the expectations below assume that culling follows
        // animation. Swapped, frame 4 would already run as culled.
        scene.CullFrame(camera);
        std::string line = "frame " + std::to_string(frame) + (seen ? " seen:" : " lost:");
        for (int i = 0; i < 3; ++i)
        {
            const float root = T(*roots[i]).GetPosition().x;
            const float hip = T(*hips[i]).GetLocalPosition().x;
            const bool rootMoved = std::fabs(root - lastRoot[i]) > 1e-6f;
            const bool hipMoved = std::fabs(hip - lastHip[i]) > 1e-6f;
            line += " mode " + std::to_string(i) + (animators[i]->IsVisible() ? " visible" : " culled") + " root " + F(root) + " hip " + F(hip) +
                    ";";
            // Mode 0 always animates; mode 1 culled moves only its root;
            // mode 2 culled does nothing. The camera culls after the
            // animation: the frame runs with the last cull's visibility, and
            // one that becomes visible is posed then and there (its state
            // machine ran on meanwhile).
            const bool animatesAll = i == 0 || wasVisible[i] || animators[i]->IsVisible();
            const bool expectRoot = i == 0 || i == 1 || animatesAll;
            // The first frame just sets the positions that the second is compared with.
            if (frame > 1)
                right = right && rootMoved == expectRoot && hipMoved == animatesAll;
            lastRoot[i] = root;
            lastHip[i] = hip;
        }
        Print(line);
    }
    Check(right, "culled, mode 1 moves only its root and mode 2 nothing; seen, all three animate, posed in the frame they are seen again");
}

// ---------------------------------------------------------------------------
// body

void RunBody()
{
    std::printf("== body: a walk of 2 a second taken by a kinematic Rigidbody, animate physics\n");
    AnimationScene scene;
    // The manager is produced, reset and registered before AwakeFromLoad, and all of it before the
    // Rigidbody is added, so that the body finds the manager in its context.
    PhysicsManager& physics = *static_cast<PhysicsManager*>(Object::Produce(kPhysicsManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    physics.Reset();
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, &physics);
    physics.AwakeFromLoad(kDefaultAwakeFromLoad);
    s_Physics = &physics;
    {
        Vezod::GameObject& root = scene.MakeObject("Walker");
        std::string error;
        Rigidbody& body = *static_cast<Rigidbody*>(AddComponent(root, "Rigidbody", &error));
        // A kinematic body is not moved by forces, so what moves it here is the Animator's root
        // motion.
        body.SetIsKinematic(true);
        Animator& animator = AddAnimator(root, &MakeOneClipController(scene, MakeWalk(scene, "Walk", 2.0f, false)), nullptr, 0,
                                         Animator::kUpdateFixed);
        animator.SetApplyRootMotion(true);
        // Counts fixed time alone, since that is what an Animator in this mode lives on. Fifty
        // steps of 0.02 make 1.0 and put the expected x at 2.0; the value is not wrapped, so a
        // loop that threw the root back to its start would show as a large error.
        double elapsed = 0.0;
        float worst = 0.0f;
        for (int frame = 1; frame <= 75; ++frame)
        {
            const int steps = RunFrame(scene);
            elapsed += steps * scene.Time().GetFixedDeltaTime();
            const float expected = float(2.0 * elapsed);
            // Measured at the body and not the Transform, which is printed for comparison but
            // takes no part in the check.
            const Vector3f at = body.GetPosition();
            worst = std::max(worst, std::fabs(at.x - expected));
            if (frame % 15 == 0)
                Print("frame " + std::to_string(frame) + ": body at x " + F(at.x) + ", the walk's " + F(expected) + ", Transform x " +
                      F(T(root).GetPosition().x));
        }
        Check(worst < 1e-4f, "the body follows the walk across its loops (worst " + F(worst) + ")");
        // The walker goes while the physics manager still exists, as its Rigidbody belongs to that
        // manager's world. The lines below then drop the pointers to the manager before it is
        // destroyed.
        scene.Destroy(root);
    }
    s_Physics = nullptr;
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
    DestroySingleObject(&physics);
}

// ---------------------------------------------------------------------------
// match

void RunMatch()
{
    std::printf("== match: a humanoid's root to (0.4, 0, 0.3) from 0 to 0.5 of its walk\n");
    AnimationScene scene;
    Vezod::GameObject& rig = BuildRig(HumanoidJoints());
    Avatar& avatar = MakeHumanoidAvatar(scene, rig);
    Animator& animator = AddAnimator(rig, &MakeOneClipController(scene, MakeWalk(scene, "Walk", 1.0f, true)), &avatar);
    animator.SetApplyRootMotion(true);
    // One frame runs first, so that the match is asked of a state that is already playing.
    RunFrame(scene);
    const Vector3f target(0.4f, 0.0f, 0.3f);
    // The mask weighs x and z fully, y not at all, and rotation at 0. That is why the distance and
    // the final check leave y out and the identity rotation has no effect. The last two numbers
    // are the window in normalized time.
    animator.MatchTarget(target, Quaternionf(0, 0, 0, 1), 0, MatchTargetWeightMask(Vector3f(1, 0, 1), 0.0f), 0.0f, 0.5f);
    Check(animator.IsMatchingTarget(), "the match is taken");
    const auto now = [&]() {
        AnimatorStateInfo info;
        animator.GetAnimatorStateInfo(0, kCurrentState, info);
        return info.normalizedTime;
    };
    int frame = 0;
    // Summed float steps can land a hair below 0.5, and without the 1e-4 margin the loop would
    // then run one frame past the target time. The limit of 100 frames ends the loop if the time
    // does not advance; the check after it then fails.
    while (now() < 0.5f - 1e-4f && frame < 100)
    {
        RunFrame(scene);
        ++frame;
        const Vector3f at = T(rig).GetPosition();
        const float left = std::sqrt((at.x - target.x) * (at.x - target.x) + (at.z - target.z) * (at.z - target.z));
        Print("frame " + std::to_string(frame) + ": time " + F(now()) + ", root (" + F(at.x) + ", " + F(at.z) + "), " + F(left) + " to go" +
              (animator.IsMatchingTarget() ? "" : ", matched"));
    }
    const Vector3f at = T(rig).GetPosition();
    Check(std::fabs(now() - 0.5f) < 1e-4f && std::fabs(at.x - target.x) < 1e-4f && std::fabs(at.z - target.z) < 1e-4f,
          "at the target time the root stands on the target within 1e-4");
    DestroyRig(rig);
}

// ---------------------------------------------------------------------------
// replay

void RunReplay()
{
    std::printf("== replay: 25 frames of a walk recorded, then played back\n");
    AnimationScene scene;
    Vezod::GameObject& root = scene.MakeObject("Walker");
    Animator& animator = AddAnimator(root, &MakeOneClipController(scene, MakeWalk(scene, "Walk", 2.0f, false)));
    animator.SetApplyRootMotion(true);
    animator.StartRecording(0);
    // Entry k is the root's x after recorded frame k, and the playback below looks it up by the
    // same k.
    std::vector<float> positions;
    float stop = 0.0f;
    for (int frame = 0; frame < 25; ++frame)
    {
        RunFrame(scene);
        positions.push_back(T(root).GetPosition().x);
        // A frame's time is the previous one's plus its step, in float.
        if (frame > 0)
            stop += scene.Time().GetDeltaTime();
    }
    animator.StopRecording();
    Print("recorded " + F(animator.GetRecorderStartTime()) + " to " + F(animator.GetRecorderStopTime()));
    Check(animator.GetRecorderStartTime() == 0.0f && std::fabs(animator.GetRecorderStopTime() - stop) < 1e-6f,
          "the recording runs from 0 to the sum of its steps (" + F(stop) + ")");
    animator.StartPlayback();
    bool right = true;
    // Jumps forwards and backwards and takes in both ends of the recording, so playback cannot
    // pass by merely running on from the last pose. Frame 24 is asked for at 0.48, the last
    // recorded time.
    for (int k : {10, 0, 24, 5})
    {
        const float at = 0.02f * float(k);
        animator.SetPlaybackTime(at);
        // Setting the time does not by itself give the pose to compare: the frame run here applies
        // it to the root.
        RunFrame(scene);
        const float x = T(root).GetPosition().x;
        Print("played at " + F(at) + ": root x " + F(x) + ", recorded " + F(positions[k]));
        right = right && std::fabs(x - positions[k]) < 1e-4f;
    }
    Check(right, "each playback time shows the frame recorded then");
    animator.StopPlayback();
    Check(animator.GetPlaybackTime() == -1.0f, "stopped, there is no playback time");
}

// ---------------------------------------------------------------------------
// crowd

struct CrowdResult
{
    // Covers the walkers in scaled and fixed time, in the order they were created.
    uint32_t hash;
    double milliseconds;
    // How many walkers were left out of the hash.
    int unscaled;
};

// Builds the same crowd from nothing on each call, so that the number of workers is all that
// differs between two runs compared by hash. With 0 workers no job queue is created.
CrowdResult RunCrowdOnce(int count, int workers)
{
    if (workers > 0)
        CreateJobQueue(workers);
    CrowdResult result{CRCBegin(), 0.0, 0};
    {
        // The inner block destroys the scene before the job queue goes, so nothing in the scene
        // outlives the workers it may have used.
        AnimationScene scene(true);
        AnimatorController& controller = MakeOneClipController(scene, WalkAndSlide(scene));
        Camera& camera = scene.MakeCamera(Vector3f(0, 0, -60));
        std::vector<std::pair<Vezod::GameObject*, Vezod::GameObject*>> hashed;
        // Smallest square grid that holds the crowd: 100 walkers give a side of 10 and 1,000 a
        // side of 32, with the last row left partly empty.
        const int side = int(std::ceil(std::sqrt(double(count))));
        for (int i = 0; i < count; ++i)
        {
            Vezod::GameObject& root = scene.MakeObject("Walker", nullptr, Vector3f(float(i % side) - side * 0.5f, float(i / side) - side * 0.5f, 0));
            Vezod::GameObject& hip = scene.MakeObject("Hip", &root, Vector3f(0, 1, 0));
            if (i % 2 == 0)
                scene.AddCubeRenderer(scene.MakeObject("Body", &hip));
            // Update and culling mode together repeat after nine walkers: walker 4 has mode 1 in
            // both, walker 8 mode 2 in both. As nine is odd and the cubes go to even indices,
            // walkers i and i + 9 share the modes but differ in having a cube.
            const int mode = i % 3;
            Animator& animator = AddAnimator(root, &controller, nullptr, (i / 3) % 3, mode);
            animator.SetApplyRootMotion(true);
            // Speeds run from 0.5 to 0.99 and repeat after 50 walkers, so the walkers spread out
            // in time and a result given to the wrong one changes the hash.
            animator.SetSpeed(0.5f + 0.01f * float(i % 50));
            // Unscaled time is real time: not the same from run to run.
            if (mode == Animator::kUpdateUnscaled)
                ++result.unscaled;
            else
                hashed.push_back({&root, &hip});
        }
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < 30; ++frame)
        {
            RunFrame(scene);
            scene.CullFrame(camera);
        }
        // The average over the 30 frames, culling included; building the scene and hashing stay
        // outside the timing.
        result.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / 30.0;
        for (const auto& walker : hashed)
        {
            const Vector3f root = T(*walker.first).GetPosition();
            const Vector3f hip = T(*walker.second).GetLocalPosition();
            // Feeds the raw bytes, so a difference in the last bit of one coordinate changes the
            // hash. The order of the walkers matters as well, which is why it is taken from the
            // creation order.
            result.hash = CRCFeed(result.hash, &root, sizeof(root));
            result.hash = CRCFeed(result.hash, &hip, sizeof(hip));
        }
    }
    if (workers > 0)
        DestroyJobQueue();
    result.hash = CRCDone(result.hash);
    return result;
}

void RunCrowd(int workers)
{
    std::printf("== crowd: update modes i %% 3, culling modes (i / 3) %% 3, every other one with a cube; 30 frames\n");
    for (int count : {1, 100, 1000})
    {
        std::vector<uint32_t> hashes;
        // main keeps the last count at 2 or more, so the three runs do differ. The run without a
        // queue is the reference for the others.
        for (int w : {0, 1, workers})
        {
            const CrowdResult r = RunCrowdOnce(count, w);
            char line[160];
            std::snprintf(line, sizeof(line), "%d animators, %d workers: hash %08x, %.3f ms a frame (%d in unscaled time left out of the hash)", count,
                          w, r.hash, r.milliseconds, r.unscaled);
            Print(line);
            hashes.push_back(r.hash);
        }
        Check(hashes[0] == hashes[1] && hashes[1] == hashes[2], std::to_string(count) + " animators: the same hash with 0, 1 and " +
                                                                   std::to_string(workers) + " workers");
    }
}
}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> sections;
    // hardware_concurrency may answer 0 when it does not know; the bounds then give 2. A machine
    // with 16 threads gets 8.
    int workers = std::max(2, std::min(8, int(std::thread::hardware_concurrency())));
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--quiet") == 0)
            s_Quiet = true;
        else if (std::strcmp(argv[i], "--workers") == 0 && i + 1 < argc)
            workers = std::max(2, std::atoi(argv[++i]));
        else
            sections.push_back(argv[i]);
    }
    const char* const known[] = {"stages", "culling", "body", "match", "replay", "crowd"};
    // The names are checked before the engine is started, so a mistyped section exits with 2
    // without running anything.
    for (const std::string& s : sections)
        if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return s == k; }) == std::end(known))
        {
            std::fprintf(stderr, "usage: vezod-animator [stages|culling|body|match|replay|crowd]... [--workers N] [--quiet]\n");
            return 2;
        }
    // Sections run in the fixed order below, not in the order they were named, and naming one
    // twice runs it once.
    const auto wanted = [&](const char* name) { return sections.empty() || std::find(sections.begin(), sections.end(), name) != sections.end(); };
    EnsureAnimatorTestEngine(true);
    try
    {
        if (wanted("stages"))
            RunStages();
        if (wanted("culling"))
            RunCulling();
        if (wanted("body"))
            RunBody();
        if (wanted("match"))
            RunMatch();
        if (wanted("replay"))
            RunReplay();
        if (wanted("crowd"))
            RunCrowd(workers);
    }
    catch (const std::exception& error)
    {
        // An exception ends the whole run: later sections are not started, and the exit code is 1
        // as for failed checks.
        std::printf("vezod-animator: FAILED: %s\n", error.what());
        return 1;
    }
    if (s_Failures != 0)
    {
        std::printf("vezod-animator: %d checks FAILED\n", s_Failures);
        return 1;
    }
    std::printf("vezod-animator: ok\n");
    return 0;
}
