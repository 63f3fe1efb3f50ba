// The joint scenes of vezod-physics-scene: each prints its fixed steps (angles,
// velocities, the records the kit holds, break messages) and answers the
// scene's hash.
#pragma once

#include <cstdint>

uint64_t SceneJointPendulum();
uint64_t SceneJointDoor();
uint64_t SceneJointSpringPair();
uint64_t SceneJointRagdoll();
uint64_t SceneJointSixAxis();
uint64_t SceneJointBreak();
