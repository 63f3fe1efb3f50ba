// Ids of names: the runtime compares names only by the standard CRC-32 of
// their bytes. The keyword table holds the ids of the reserved value names the
// runtime looks up itself.
#pragma once

#include <cstdint>

namespace kinetra
{
// The standard reflected CRC-32 of the name's bytes (the empty name is 0).
uint32_t processCRC32(const char* name);

// Indices of the keyword table; the names are in KeywordTable.cpp.
enum eString
{
    eT = 0,
    eGravityWeight = 43,
    ePositionX = 92,
    ePositionY = 93,
    ePositionZ = 94,
    eQuaternionX = 95,
    eQuaternionY = 96,
    eQuaternionZ = 97,
    eQuaternionW = 98,
    eScaleX = 99,
    eScaleY = 100,
    eScaleZ = 101,
    eDynamicCurve = 102,
    eLastString = 103
};

struct ReserveKeyword
{
    uint32_t m_ID;
    const char* m_Keyword;
};

// Builds the table on first use (safe when threads arrive first together).
const ReserveKeyword* ReserveKeywordTable();
uint32_t CRCKey(eString index);
}  // namespace kinetra
