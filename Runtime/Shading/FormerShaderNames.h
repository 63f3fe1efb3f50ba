// Shader names that shaders had in former versions of the engine, with the
// name each has now: lookups by name fall back to this table when the name
// itself is not found.
#pragma once

#include <string>

namespace Rizuzev
{
    // The current name of a former shader name (exact, case-sensitive; some
    // former names begin with a space), or empty when the name is not a former one.
    std::string FindCurrentShaderName(const std::string& formerName);
    // The number of former names (each occurs once).
    int GetFormerShaderNameCount();
}
