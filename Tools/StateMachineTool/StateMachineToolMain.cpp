// vezod-statemachine: builds a state machine from a text description and
// steps it headless from a script of frames, printing for each frame the
// state indices, the transition's progress, the mixer weights, the clip
// times and speeds, the message sets and the consumed triggers.
//
//   vezod-statemachine <description> <script> [<expectations>]
//
// With expectations (lines "<frame> <text>": that frame's line must contain
// the text), it ends with "vezod-statemachine: ok" or a FAILED line for
// each one that does not hold.
//
// Description, one statement a line ('#' starts a comment):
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
//
// Script, one frame a line: <delta time> [name=value ...] [crossfade S D]
// (a line "repeat N <delta time>" steps N frames).
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Tests/AnimationRuntime/Support/StateMachineBuilder.h"
#include "Tools/StateMachineTool/StateMachineDescription.h"

namespace
{
using namespace kinetratest;
using namespace statemachinetext;
namespace sm = kinetra::statemachine;

std::string NameOf(const Description& d, uint32_t id)
{
    for (const auto& p : d.parameters)
        if (NameID(p.first) == id)
            return p.first;
    return std::to_string(id);
}

// Every printf of a frame also goes into its line, for the expectations.
std::string g_Line;

void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Print(const char* format, ...)
{
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    g_Line += buffer;
}

void PrintSlot(const MachineRunner& runner, uint32_t motionSet, uint32_t slot)
{
    const sm::StatePlayable* mixer = runner.Slot(motionSet, slot);
    if (mixer == nullptr)
    {
        Print(" -");
        return;
    }
    if (mixer->GetStateKind() == sm::kStatePosePlayable)
    {
        Print(" [pose]");
        return;
    }
    Print(" [");
    for (uint32_t i = 0; i < mixer->GetStateInputCount(); ++i)
    {
        const sm::StatePlayable* p = mixer->GetStateInput(i);
        if (i)
            Print(" ");
        if (p == nullptr)
            Print("empty");
        else if (p->GetStateKind() == sm::kStatePosePlayable)
            Print("pose");
        else
        {
            const AnimationClipPlayable& c = static_cast<const AnimationClipPlayable&>(*p);
            Print("clip%d w=%.3f t=%.3f s=%.3f msg=%d", c.GetStateClip()->m_InstanceID - 1, mixer->GetStateInputWeight(i), c.GetTime(),
                        c.GetClipSpeed(), c.GetStateMachineMessage());
        }
    }
    Print("]");
}

void PrintFrame(int frame, const MachineRunner& runner, const Description& d, const std::vector<uint32_t>& consumed)
{
    const sm::StateMachineMemory& m = *runner.m_Memory;
    Print("frame %d state %u next %u in %d t=%.3f", frame, m.m_CurrentStateIndex, m.m_NextStateIndex, m.m_InTransition ? 1 : 0,
                m.m_TransitionTime);
    for (uint32_t s = 0; s < runner.m_Mixers.size(); ++s)
    {
        Print(" | set%u w=%.3f,%.3f", s, runner.m_Mixers[s]->GetInputWeight(0), runner.m_Mixers[s]->GetInputWeight(1));
        PrintSlot(runner, s, 0);
        PrintSlot(runner, s, 1);
    }
    Print(" | msg %d %d | consumed", runner.m_Output->m_CurrentStateMessage, runner.m_Output->m_NextStateMessage);
    for (uint32_t id : consumed)
        Print(" %s", NameOf(d, id).c_str());
    std::printf("%s\n", g_Line.c_str());
}

void SetParameter(int line, Parameters& parameters, const Description& d, const std::string& assignment)
{
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos)
        Fail(line, "'" + assignment + "' is not name=value");
    const std::string name = assignment.substr(0, eq);
    const float value = ToFloat(line, assignment.substr(eq + 1));
    for (const auto& p : d.parameters)
    {
        if (p.first != name)
            continue;
        if (p.second == kinetra::kFloatType)
            parameters.SetFloat(name.c_str(), value);
        else if (p.second == kinetra::kInt32Type)
            parameters.SetInt(name.c_str(), int32_t(value));
        else
            parameters.SetBool(name.c_str(), value != 0.0f);
        return;
    }
    Fail(line, "no parameter " + name);
}

// Frame number and text from the expectations file.
std::vector<std::pair<int, std::string>> ReadExpectations(const char* path, bool& ok)
{
    std::vector<std::pair<int, std::string>> expected;
    std::ifstream file(path);
    ok = bool(file);
    std::string text;
    while (ok && std::getline(file, text))
    {
        if (text.empty() || text[0] == '#')
            continue;
        const size_t space = text.find(' ');
        try
        {
            expected.push_back({std::stoi(text.substr(0, space)), space == std::string::npos ? "" : text.substr(space + 1)});
        }
        catch (...)
        {
            ok = false;
        }
    }
    return expected;
}

int Run(const char* descriptionPath, const char* scriptPath, const char* expectationsPath)
{
    bool expectationsRead = true;
    std::vector<std::pair<int, std::string>> expected;
    if (expectationsPath != nullptr)
        expected = ReadExpectations(expectationsPath, expectationsRead);
    if (!expectationsRead)
    {
        std::fprintf(stderr, "vezod-statemachine: cannot read the expectations %s\n", expectationsPath);
        return 2;
    }
    int failures = 0;
    std::ifstream descriptionFile(descriptionPath), scriptFile(scriptPath);
    if (!descriptionFile || !scriptFile)
    {
        std::fprintf(stderr, "vezod-statemachine: cannot open %s\n", !descriptionFile ? descriptionPath : scriptPath);
        return 2;
    }
    Description d;
    try
    {
        d = ReadDescription(descriptionFile);
    }
    catch (const ParseError& e)
    {
        std::fprintf(stderr, "%s: %s\n", descriptionPath, e.message.c_str());
        return 1;
    }
    kinetra::memory::KinetraAllocator alloc(kMemAnimation);
    Parameters parameters(alloc, d.parameters);
    ClipTable clips(d.clipLengths);
    for (const auto& v : d.initialValues)
        SetParameter(0, parameters, d, v.first + "=" + std::to_string(v.second));
    MachineRunner runner(d.spec, alloc, parameters, clips);
    std::printf("states %zu selectors %zu motion sets %u clips %zu\n", d.spec.states.size(), d.spec.selectors.size(), d.spec.motionSets,
                d.clipLengths.size());
    std::string text;
    int line = 0, frame = 0;
    try
    {
        while (std::getline(scriptFile, text))
        {
            ++line;
            std::vector<std::string> w;
            std::stringstream words(text);
            for (std::string word; words >> word;)
                w.push_back(word);
            if (w.empty() || w[0][0] == '#')
                continue;
            int repeat = 1;
            size_t at = 0;
            if (w[0] == "repeat")
            {
                if (w.size() < 3)
                    Fail(line, "repeat <count> <delta time>");
                repeat = int(ToIndex(line, w[1], 100000, "repeat count"));
                at = 2;
            }
            const float dt = ToFloat(line, w[at]);
            for (size_t i = at + 1; i < w.size(); ++i)
            {
                if (w[i] == "crossfade")
                {
                    if (i + 2 >= w.size())
                        Fail(line, "crossfade <state> <duration>");
                    runner.CrossFade(w[i + 1], ToFloat(line, w[i + 2]));
                    i += 2;
                }
                else
                    SetParameter(line, parameters, d, w[i]);
            }
            for (int r = 0; r < repeat; ++r)
            {
                std::vector<uint32_t> consumed = runner.Step(dt);
                g_Line.clear();
                PrintFrame(frame, runner, d, consumed);
                for (const auto& e : expected)
                    if (e.first == frame && g_Line.find(e.second) == std::string::npos)
                    {
                        std::printf("FAILED: frame %d lacks \"%s\"\n", frame, e.second.c_str());
                        ++failures;
                    }
                ++frame;
            }
        }
    }
    catch (const ParseError& e)
    {
        std::fprintf(stderr, "%s: %s\n", scriptPath, e.message.c_str());
        return 1;
    }
    for (const auto& e : expected)
        if (e.first >= frame)
        {
            std::printf("FAILED: the script has no frame %d\n", e.first);
            ++failures;
        }
    if (expectationsPath != nullptr && failures == 0)
        std::printf("vezod-statemachine: ok\n");
    return failures == 0 ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::fprintf(stderr, "usage: vezod-statemachine <description> <script> [<expectations>]\n");
        return 2;
    }
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    return Run(argv[1], argv[2], argc == 4 ? argv[3] : nullptr);
}
