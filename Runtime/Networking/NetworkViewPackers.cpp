/*
 * Each function here carries one component's state through a BitstreamPacker: it loads the current
 * values, passes them through Serialize by reference and returns the packer's changed flag. The
 * values carry no names or tags, so the order of the Serialize calls is the wire layout, and
 * writer and reader have to keep it identical. The transform has one function per direction; the
 * rigidbody, animation and script functions serve both, the first two asking IsReading() whether
 * to store the result back. A script's state is left to the script, which gets a managed stream
 * over the same packer for the length of one call.
 */
#include "Runtime/Networking/NetworkViewPackers.h"

#include <cmath>
#include <vector>

#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Networking/BitstreamPacker.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/Rigidbody.h"

namespace
{
// One NaN or infinite component is enough to fail the whole value: (1, NaN, 3) is refused even
// though two of its components are usable.
bool StateIsFinite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool StateIsFinite(const Quaternionf& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

// Logs only. The caller still has to return before its store, which is what keeps the bad state
// off the object.
void RefuseNonFinite(const Object& target, const char* what)
{
    DebugStringToFile(("Refused the network state of " + std::string(target.GetName()) + ": its " + what + " is not a finite number.").c_str(), 0, __FILE__, __LINE__,
                      kError, target.GetInstanceID());
}

// Up to this many animation states are packed through a buffer on the stack.
constexpr int kStackAnimationStates = 1999 / int(sizeof(AnimationStateForNetwork));
}  // namespace

// The packer works on local copies, so the transform itself is not changed here. UnpackTransform
// is the counterpart for reading; with a reading packer this function would drop the values it
// read.
bool PackTransform(Transform& transform, BitstreamPacker& packer)
{
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    // Position, rotation, scale: the order and the deltas must stay those of UnpackTransform, or
    // the reader takes one value's bits for another's.
    packer.Serialize(position, kPositionDelta);
    packer.Serialize(rotation, kRotationDelta);
    packer.Serialize(scale, kScaleDelta);
    return packer.HasChanged();
}

// Reads the three values over copies of the current ones, so a value the packer leaves alone goes
// back to the transform as it was.
bool UnpackTransform(Transform& transform, BitstreamPacker& packer)
{
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, kPositionDelta);
    packer.Serialize(rotation, kRotationDelta);
    packer.Serialize(scale, kScaleDelta);
    // Tested after all three values are read, so the stream stands behind the whole transform even
    // when it is refused. The test covers them together: a good position with an infinite scale
    // leaves the position unapplied too.
    if (!StateIsFinite(position) || !StateIsFinite(rotation) || !StateIsFinite(scale))
    {
        // Names the first value that failed; "scale" needs no test of its own, because the outer
        // condition leaves nothing else.
        RefuseNonFinite(transform, !StateIsFinite(position) ? "position" : !StateIsFinite(rotation) ? "rotation" : "scale");
        return packer.HasChanged();
    }
    transform.SetLocalTRS(position, rotation, scale);
    return packer.HasChanged();
}

// Serves both directions: when writing, the packer takes the values out of the state; when
// reading, it overwrites them and the state is then given back to physics. Without the physics
// module it returns false and the stream is untouched.
bool SerializeRigidbody(Rigidbody& body, BitstreamPacker& packer)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return false;
    IPhysics::RigidBodyState state;
    // Reading starts from the body's own state, which stays where the message
    // is cut.
    physics->GetRigidBodyState(body, state);
    // Both directions run these four calls, so writer and reader cannot drift apart in order. A
    // new field has to be added on both peers at once, since nothing in the stream marks where a
    // field begins.
    packer.Serialize(state.position, kPositionDelta);
    packer.Serialize(state.rotation, kRotationDelta);
    packer.Serialize(state.velocity, kVelocityDelta);
    packer.Serialize(state.angularVelocity, kVelocityDelta);
    if (packer.IsReading())
    {
        if (!StateIsFinite(state.position) || !StateIsFinite(state.rotation) || !StateIsFinite(state.velocity) || !StateIsFinite(state.angularVelocity))
        {
            // "velocity" stands for the linear and the angular one alike; the message does not
            // tell them apart.
            RefuseNonFinite(body, !StateIsFinite(state.position) ? "position" : !StateIsFinite(state.rotation) ? "rotation" : "velocity");
            // Returns before SetRigidBodyState, so a refused message leaves all four values of the
            // body as they were.
            return packer.HasChanged();
        }
        physics->SetRigidBodyState(body, state);
    }
    return packer.HasChanged();
}

// The number of states is not written to the stream: each side loops over its own component's
// count. Sender and receiver therefore need the same states in the same order. With 3 states, nine
// values travel: enabled, weight and time for each in turn.
bool SerializeAnimation(Animation& animation, BitstreamPacker& packer)
{
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    if (provider == nullptr)
        return false;
    const int count = provider->GetNetworkAnimationStateCount(animation);
    // Nothing is packed for a component without states, and the answer is whatever flag the packer
    // already had.
    if (count <= 0)
        return packer.HasChanged();
    AnimationStateForNetwork onStack[kStackAnimationStates];
    std::vector<AnimationStateForNetwork> onHeap;
    AnimationStateForNetwork* states = onStack;
    // A count equal to the stack limit still fits the array; one more moves all the states to the
    // heap, not just the surplus. The vector is declared outside this block because the states
    // pointer must stay valid until the end of the function.
    if (count > kStackAnimationStates)
    {
        onHeap.resize(size_t(count));
        states = onHeap.data();
    }
    // Reading also starts from the component's own states, which stay where the
    // message is cut.
    provider->GetNetworkAnimationState(animation, states, count);
    for (int i = 0; i < count; ++i)
    {
        // The enabled flag has no delta. Weight and time do, so a change below kAnimationDelta
        // counts as none.
        packer.Serialize(states[i].enabled);
        packer.Serialize(states[i].weight, kAnimationDelta);
        packer.Serialize(states[i].time, kAnimationDelta);
    }
    if (packer.IsReading())
        provider->SetNetworkAnimationState(animation, states, count);
    return packer.HasChanged();
}

// The script decides what is packed, in either direction, by calling the managed stream. Its reads
// and writes must match between peers, as nothing here checks them.
bool SerializeMono(MonoBehaviour& behaviour, BitstreamPacker& packer, const NetworkMessageInfo& info)
{
    Vezod::GameObject* gameObject = behaviour.GetGameObjectPtr();
    MonoObject* instance = behaviour.GetInstance();
    // An inactive game object or a script without a managed instance packs nothing and passes on
    // the packer's flag as it stands. The same holds below when the class has no such method.
    if (gameObject == nullptr || !gameObject->IsActive() || instance == nullptr)
        return packer.HasChanged();
    const ScriptingMethodMono method = behaviour.GetMethod(kSlotSerializeNetworkView);
    ScriptingManager* scripting = GetScriptingManagerPtr();
    if (method.IsNull() || scripting == nullptr || scripting->GetCommonClasses().bitStream == nullptr)
        return packer.HasChanged();
    MonoObject* stream = scripting_object_new(scripting->GetCommonClasses().bitStream);
    if (stream == nullptr)
        return packer.HasChanged();
    // The managed object holds the bare address of the caller's packer and does not own it. It is
    // valid only during the call, hence the reset to null afterwards.
    Bindings::SetIntPtrFieldOf(stream, &packer);
    // The argument is passed by address, so this copy has to live until Invoke returns; it also
    // keeps the caller's const information out of the script's reach.
    NetworkMessageInfo copy = info;
    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.objectInstanceIDContextForException = behaviour.GetInstanceID();
    invocation.arguments.AddObject(stream);
    invocation.arguments.AddStruct(&copy);
    // "OnSerializeNetworkView" may leave out the message information.
    invocation.AdjustArgumentsToMatchMethod();
    invocation.Invoke();
    // A script that kept the stream finds it empty.
    Bindings::SetIntPtrFieldOf(stream, nullptr);
    return packer.HasChanged();
}
