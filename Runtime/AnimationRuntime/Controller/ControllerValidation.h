// The check a controller blob read from a file passes once before anything
// evaluates it: the evaluation indexes its arrays without bounds checks, so
// every index, count and selector a file can hold is checked here.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/AnimationRuntime/Controller/Controller.h"

namespace kinetra
{
namespace animation
{
// True when every reference of the blob is set, every index stays inside its
// array (layers' state machines and motion sets, default states, transition
// and selector destinations, per-motion-set tree indices, tree children after
// their parents, leaf clips below clipCount, neighbour lists), every blend
// node's data covers its children and every parameter names a known type and
// a slot of the default values; otherwise false with the first fault.
bool ValidateControllerConstant(const ControllerConstant& constant, uint32_t clipCount, std::string& problem);

// The check after a read: a controller blob that fails validation logs one
// error naming the asset and the fault, and is dropped (root set to null; its
// memory stays in the asset's allocator). True when the blob is kept.
bool CheckControllerConstant(ControllerConstant*& root, uint32_t clipCount, const char* assetName);

bool ValidateBlendTreeConstant(const BlendTreeConstant& tree, uint32_t clipCount, std::string& problem);
}  // namespace animation
}  // namespace kinetra
