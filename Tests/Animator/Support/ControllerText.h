// Controller blobs made from state-machine text (the vezod-statemachine
// description), shared by the controller asset's tests, the
// vezod-animation-assets tool, the benchmarks and the demo's builder: one
// layer over the described machine, the described parameters with their
// initial values as defaults, and the names behind every identifier the blob
// uses. Also the text of a large controller of any number of states.
//
// Beside the machine's statements the text may add layers after the first,
// each playing the first layer's machine with another of its motion sets:
//   layer <name> synced <motion set from 1> [additive] [timing] [weight W]
// (additive lays its motion over the layers below instead of replacing it,
// timing lets its motions' lengths share in the state's time; weight is the
// layer's default, 0 when not given).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Runtime/AnimationRuntime/Controller/Controller.h"
#include "Runtime/AnimationRuntime/Memory/ChainedAllocator.h"
#include "Tests/AnimationRuntime/Support/StateMachineBuilder.h"
#include "Tools/StateMachineTool/StateMachineDescription.h"

namespace animatortest
{
struct TextController
{
    kinetra::memory::ChainedAllocator alloc{16384};
    statemachinetext::Description description;
    std::unique_ptr<kinetratest::BuiltMachine> machine;
    kinetra::animation::ControllerConstant* constant = nullptr;
    // Identifier -> name, for every parameter, state, path and transition.
    std::map<uint32_t, std::string> tos;
};

// Throws statemachinetext::ParseError for a faulty text.
std::unique_ptr<TextController> ControllerFromText(const std::string& text);

// States "S0" to "S<n-1>" in a ring: each a 1-D blend on "Speed" of two of
// four clips, a transition to the next when "Speed" passes a threshold, and
// an any-state transition back to S0 on the trigger "Reset"; every tenth
// state (from S5) at speed 1.5, every seventh (from S3) with a cycle offset
// of 0.25.
std::string RingControllerText(int states);
}  // namespace animatortest
