// The in-file form of a reference to an object.
#pragma once

#include <cstdint>

struct LocalSerializedObjectIdentifier
{
    // 0 names the file being read or written itself; i > 0 its i-th external reference.
    int32_t localSerializedFileIndex = 0;
    // The object's identifier inside that file.
    int64_t localIdentifierInFile = 0;
};
