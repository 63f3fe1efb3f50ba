// The text description of a state machine (parameters, clip lengths,
// states with their blend trees, transitions, entry and exit selectors)
// read into the animation runtime's test-support builder specs, for the
// vezod-statemachine tool, the controller writers of the data-folder tools
// and their tests. Faults throw ParseError with the line and what is wrong.
//
// One statement a line ('#' starts a comment):
//   param <name> float|int|bool|trigger [value]
//   clip <length in seconds>                 (clips are numbered in order)
//   motionsets <count>
//   state <name> [speed S] [speedparam P] [mirror] [mirrorparam P]
//         [cycle C] [cycleparam P] [nowritedefaults] [ikonfeet]
//     tree <motion set>                      (nodes follow, the root first)
//       leaf <clip> [duration D] [mirror] [cycle C]
//       1d <param> <child,...> <threshold,...>
//       2d simple|freeform|cartesian <x param> <y param> <child,...> <x:y,...>
//       direct <child,...> <param,...> [normalized]
//     end
//   transition <from state|any> <to state|>selector> [duration D] [offset O]
//         [exit E] [fixed] [interrupt N] [unordered] [self]
//         [if P] [ifnot P] [gt P V] [lt P V] [eq P V] [ne P V]
//   selector <name> entry|exit
//     to <state|>selector> [conditions as for transitions]
//   default <state>
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Tests/AnimationRuntime/Support/StateMachineBuilder.h"

namespace statemachinetext
{
struct ParseError
{
    std::string message;
};

[[noreturn]] void Fail(int line, const std::string& what);
std::vector<std::string> Split(const std::string& text, char separator);
float ToFloat(int line, const std::string& text);
uint32_t ToIndex(int line, const std::string& text, uint32_t limit, const char* what);

struct Description
{
    std::vector<std::pair<std::string, uint32_t>> parameters;
    std::vector<std::pair<std::string, float>> initialValues;
    std::vector<float> clipLengths;
    kinetratest::MachineSpec spec;
    std::map<std::string, uint32_t> stateIndex, selectorIndex;
};

Description ReadDescription(std::istream& in);
}  // namespace statemachinetext
