// What the natives of the legacy networking offer besides their calls.
#pragma once

#include <vector>

#include "Runtime/Mono/Backend/ScriptingTypes.h"

struct HostData;

// A new managed array of host data objects, one per record, its fields
// written from the record's by name; null when the engine assembly has no
// host data class.
MonoArray* HostListToScripting(const std::vector<HostData>& hosts);
