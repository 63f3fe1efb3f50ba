// The state of the components a network view can observe, as the packer writes
// and reads it: a Transform's local position, rotation and scale, a Rigidbody's
// position, rotation and velocities, a legacy Animation's states, or whatever a
// script's "OnSerializeNetworkView" writes. Each returns the packer's changed
// flag.
//
// State from the network is not applied when a position, rotation, scale or
// velocity is not finite: one such value would spread into physics and every
// transform below it.
#pragma once

class Animation;
class BitstreamPacker;
class MonoBehaviour;
class Rigidbody;
class Transform;
struct NetworkMessageInfo;

// The maximum deltas below which a value counts as unchanged.
constexpr float kPositionDelta = 0.00001f;
constexpr float kRotationDelta = 0.0001f;
constexpr float kScaleDelta = 0.00001f;
constexpr float kVelocityDelta = 0.00001f;
constexpr float kAnimationDelta = 0.01f;

bool PackTransform(Transform& transform, BitstreamPacker& packer);
bool UnpackTransform(Transform& transform, BitstreamPacker& packer);
bool SerializeRigidbody(Rigidbody& body, BitstreamPacker& packer);
// False without touching the stream when the animation module is absent.
bool SerializeAnimation(Animation& animation, BitstreamPacker& packer);
// The script's "OnSerializeNetworkView" with a managed BitStream over the
// packer, which the script can no longer reach once the call returns.
bool SerializeMono(MonoBehaviour& behaviour, BitstreamPacker& packer, const NetworkMessageInfo& info);
