/*
 * Hashes names to CRC-32 ids and keeps a table of the reserved names with theirs. The table is
 * filled once, on the first request, and CRCKey reads it through the same accessor, so no caller
 * can see it half built.
 */
#include "Runtime/AnimationRuntime/Identifiers/KeywordTable.h"

#include <cstring>
#include <mutex>

#include "Runtime/Core/Misc/CRC32.h"

namespace kinetra
{
namespace
{
// A name's position is its eString value: "GravityWeight" is entry 43 and "PositionX" entry 92.
// Inserting a name shifts all later ones, so the enum has to change with it. Every slot needs a
// name, as an unfilled one would pass a null pointer to strlen.
const char* const kReservedKeywords[eLastString] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax", "MaxMin",
    "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB", "WeightC", "WeightD", "WeightE",
    "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime", "DeltaTime", "PreviousValue", "GravityWeight", "SrcRefX",
    "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight", "PivotWeight", "XI", "XO", "Condition", "StateTime", "StateSpeed",
    "StateExitTime", "DoTransition", "NextStateStartTime", "TransitionDuration", "TransitionOffset", "TransitionStartTime",
    "StateMachineWeight", "TransitionTime", "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT",
    "LeftFoot.WeightR", "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX", "RightFootX",
    "LeftFootSpeedT", "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT", "LeftFootStableQ",
    "RightFootStableT", "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX",
    "RightFootProjX", "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX",
    "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ", "DynamicCurve"};
static_assert(sizeof(kReservedKeywords) / sizeof(kReservedKeywords[0]) == eLastString, "one name per keyword index");

ReserveKeyword s_KeywordTable[eLastString];
std::once_flag s_KeywordTableBuilt;

void BuildKeywordTable()
{
    for (int i = 0; i < eLastString; ++i)
    {
        s_KeywordTable[i].m_Keyword = kReservedKeywords[i];
        s_KeywordTable[i].m_ID = processCRC32(kReservedKeywords[i]);
    }
}
}  // namespace

uint32_t processCRC32(const char* name)
{
    // The terminating zero is not hashed, and upper and lower case give different ids.
    return CRCDone(CRCFeed(CRCBegin(), name, std::strlen(name)));
}

const ReserveKeyword* ReserveKeywordTable()
{
    std::call_once(s_KeywordTableBuilt, BuildKeywordTable);
    return s_KeywordTable;
}

uint32_t CRCKey(eString index)
{
    // The index is not checked, so it must be below eLastString.
    return ReserveKeywordTable()[index].m_ID;
}
}  // namespace kinetra
