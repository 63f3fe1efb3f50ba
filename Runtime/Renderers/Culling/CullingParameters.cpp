#include "Runtime/Renderers/Culling/CullingParameters.h"

#include <algorithm>

#include "Runtime/Core/Math/Intersection.h"

void SetCullingPlanes(CullingParameters& parameters, const Plane* planes, int count)
{
    count = std::max(0, std::min(count, kMaxCullingPlanes));
    std::copy(planes, planes + count, parameters.cullingPlanes);
    parameters.cullingPlaneCount = count;
    PrepareOptimizedPlanes(parameters.cullingPlanes, count, parameters.optimizedCullingPlanes);
}
