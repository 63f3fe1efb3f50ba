// Writing GI data files: what the precompute tool and the tests use to lay out
// a scene's GI data folder in the form the player reads.
#pragma once

#include <functional>
#include <string>

#include "External/Enlighten/EnlightenPrecompute.h"
#include "Runtime/Core/Misc/Hash128.h"

// Writes one piece through the engine's stream; the folder below the GI data
// folder is created. False when the file cannot be written.
bool WriteHashedFile(const std::string& folder, const std::string& relativePath, const std::function<bool(Geo::IGeoStream&)>& write);

// All six pieces of a system under its data hash: "iws", "vis", "rsc", "taw",
// "rnt" (the directionality image: each output texel's cluster normal) and
// "ecm" (the quad of each pixel of the image the albedo is drawn into, twice
// the albedo size in each axis, -1 for none).
bool WriteSystemFiles(const std::string& folder, const Hash128& hash, const Enlighten::PrecomputedSystem& system);
bool WriteProbeSetFile(const std::string& folder, const Hash128& hash, const Enlighten::RadProbeSetCore& core);
