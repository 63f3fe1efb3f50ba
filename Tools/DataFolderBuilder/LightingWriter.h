// Baked lighting data for data folders and tests, made as the player's own
// classes so that the builder's writer stores them through their Transfer:
// light probes assets with their cells, lightmap settings with lightmap slots
// and realtime-GI atlases, and light probe groups.
//
// The cells of a probe set: Qhull's Delaunay tetrahedra as the inner cells,
// and over every hull triangle an outer cell that extends the hull to infinity
// along the hull rays of its corners (from the probes' centroid through the
// corner, so that the outer cells are cones that cover all space outside the
// hull). An outer
// cell's rows are the coefficients of det[Q1 - Q0, Q2 - Q0, x - Q0] = 0 with
// Qi = Pi + t Ri, expanded in long double and made monic; when the rays of a
// triangle are parallel the cubic term vanishes and the rows are the quadratic
// ones. Positions must be in general position: four probes on one plane or
// sphere make cells of no volume, which the builder refuses.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Lighting/LightProbeData.h"
#include "Tools/GIPrecompute/GIPrecompute.h"

class LightProbes;
class LightProbeGroup;
class LightmapSettings;
class Mesh;
class MeshRenderer;

// The cells of the probes whose indices are listed (indices into positions;
// the cells name probes by those indices). False with a reason.
bool BuildProbeTetrahedralization(const dynamic_array<Vector3f>& positions, const std::vector<int>& probes, ProbeSetTetrahedralization& cells,
                                  std::string& error);

struct LightProbeSetSpec
{
    Hash128 hash;
    std::vector<Vector3f> positions;
    // False: read probe by probe (listed in the non-tetrahedralised map).
    bool tetrahedralized = true;
};

typedef std::function<SphericalHarmonicsL2(const Vector3f&)> ProbeField;

// A linear light field: the constant terms of red, green and blue are the
// position's x, y and z, every other coefficient 0. Weights that give the
// position back give its probe back, so interpolated probes read as places.
SphericalHarmonicsL2 PositionFieldProbe(const Vector3f& position);

// A light probes asset of the sets in order (one run of positions each), the
// tetrahedralised sets' probes in one set of cells, each probe's baked
// coefficients from the field. Null with a reason.
LightProbes* MakeLightProbes(const std::string& name, const std::vector<LightProbeSetSpec>& sets, const ProbeField& field, std::string& error,
                             int instanceID = 0);

struct LightmapSettingsSpec
{
    // Slots with null textures (they bind the black texture).
    int lightmaps = 0;
    // Realtime-GI atlases, one system each.
    int atlases = 0;
    int lightmapsMode = 1;
    // The light probes asset, or none.
    LightProbes* lightProbes = nullptr;
    float indirectOutputScale = 1.0f;
};

LightmapSettings* MakeLightmapSettings(const LightmapSettingsSpec& spec, int instanceID = 0);
// An enabled group, on no game object.
LightProbeGroup* MakeLightProbeGroup(int instanceID = 0);

// Realtime GI: systems of static renderers, precomputed from their meshes.
struct RealtimeGIRendererSpec
{
    GIPrecomputeRenderer geometry;
    // Gets the system's realtime lightmap index and its block's scale and
    // offset in the atlas; null: the scene mapping's record names no renderer.
    MeshRenderer* renderer = nullptr;
    int rendererInstanceID = 0;
    // When given, its UV set 2 (the realtime lightmap's coordinates) takes each
    // vertex's place in the block. Without one the mesh's own set 2 must
    // already hold them (a one-rectangle mesh whose corners are at 0 and 1).
    Mesh* mesh = nullptr;
};

struct RealtimeGISystemSpec
{
    std::string name;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;  // the data files' hash
    Hash128 atlasHash;
    // The system sits at the origin of an atlas of its own, atlasSize texels
    // square.
    int atlasSize = 32;
    std::vector<RealtimeGIRendererSpec> renderers;
};

// Precomputes every system, writes its data files below folder (the scene's
// GI data folder) and fills the settings' scene mapping (an atlas, a system
// and a record per renderer each) and the renderers' realtime lightmap slots.
// False with a reason: a system that does not fit its atlas, geometry the
// precompute refuses, a file that cannot be written.
bool WriteRealtimeGI(const std::vector<RealtimeGISystemSpec>& systems, LightmapSettings& settings, const std::string& folder, std::string& error);
