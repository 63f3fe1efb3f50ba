// The property names a set of GPU programs reads, with the bytes their values
// take in a prepared parameter buffer. Program reflection fills it while programs
// are created; the shader code uses it to know which properties a pass needs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"

struct PropertyNamesSet
{
    std::vector<Rizuzev::FastPropertyName> names;   // sorted, each name once
    uint32_t valuesSize = 0;

    // Inserts the name at its sorted place; true when it was not there yet.
    bool insert_one(Rizuzev::FastPropertyName name)
    {
        auto position = std::lower_bound(names.begin(), names.end(), name);
        if (position != names.end() && *position == name)
            return false;
        names.insert(position, name);
        return true;
    }
    bool contains(Rizuzev::FastPropertyName name) const { return std::binary_search(names.begin(), names.end(), name); }
};
