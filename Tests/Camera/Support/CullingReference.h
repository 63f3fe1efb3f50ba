// A brute-force culling reference in double precision, derived from the
// camera's own fields (position, lens, clip planes, layer distances) rather
// than from its matrices, and a reproducible synthetic scene to run it on.
// Used by the culling tests and the culling benchmark.
#pragma once

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <random>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Renderers/SceneNode.h"

namespace cullingref
{
struct SyntheticScene
{
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;

    // Boxes spread around a camera near the origin looking along +Z, on layers
    // 0-9; about one in fifty disabled and one in a hundred without renderer.
    SyntheticScene(int count, uint32_t seed, BaseRenderer* renderer)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> xy(-80.0f, 80.0f), z(-20.0f, 140.0f), size(0.1f, 3.0f);
        std::uniform_int_distribution<int> layer(0, 9), odds(0, 99);
        nodes.resize(static_cast<size_t>(count));
        bounds.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            SceneNode& node = nodes[static_cast<size_t>(i)];
            node.renderer = odds(random) == 0 ? nullptr : renderer;
            node.layer = static_cast<uint32_t>(layer(random));
            node.disabled = odds(random) < 2;
            bounds[static_cast<size_t>(i)] = AABB(Vector3f(xy(random), xy(random), z(random)), Vector3f(size(random), size(random), size(random)));
        }
    }
};

struct Plane64
{
    glm::dvec3 normal;
    double distance;
};

// Distances of a box's nearest-inside corner: negative means wholly outside.
inline double BoxMargin(const Plane64& plane, const AABB& box)
{
    const glm::dvec3 c(box.m_Center.x, box.m_Center.y, box.m_Center.z), e(box.m_Extent.x, box.m_Extent.y, box.m_Extent.z);
    return glm::dot(plane.normal, c) + plane.distance + glm::dot(glm::abs(plane.normal), e);
}

struct Reference
{
    Plane64 frustum[6];
    glm::dvec3 position;
    glm::dvec3 forward;
    double farClip;
};

// Only for an unrotated camera: the world-to-clip matrix is built from the
// lens and the position in double, with GLM.
inline Reference MakeReference(const Camera& camera)
{
    Reference r;
    const Vector3f p = camera.GetPosition();
    r.position = glm::dvec3(p.x, p.y, p.z);
    r.forward = glm::dvec3(0, 0, 1);
    r.farClip = camera.GetFar();
    const glm::dmat4 projection =
        glm::perspective(glm::radians(static_cast<double>(camera.GetFov())), static_cast<double>(camera.GetAspect()),
                         static_cast<double>(camera.GetNear()), static_cast<double>(camera.GetFar()));
    const glm::dmat4 view = glm::scale(glm::dmat4(1.0), glm::dvec3(1, 1, -1)) * glm::translate(glm::dmat4(1.0), -r.position);
    const glm::dmat4 m = projection * view;
    const glm::dvec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]), row1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::dvec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]), row3(m[0][3], m[1][3], m[2][3], m[3][3]);
    const glm::dvec4 rows[6] = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
    for (int i = 0; i < 6; ++i)
    {
        const double length = glm::length(glm::dvec3(rows[i]));
        r.frustum[i] = Plane64{glm::dvec3(rows[i]) / length, rows[i].w / length};
    }
    return r;
}

// The signed margins of the tests a node passes or fails by; a node whose
// smallest absolute margin is tiny may go either way in single precision.
inline double SmallestMargin(const Camera& camera, const Reference& r, const SceneNode& node, const AABB& box, bool* visible)
{
    double smallest = 1e30;
    bool inside = true;
    for (const Plane64& plane : r.frustum)
    {
        const double margin = BoxMargin(plane, box);
        smallest = std::min(smallest, std::fabs(margin));
        inside = inside && margin >= 0.0;
    }
    const double layerDistance = camera.GetLayerCullDistances()[node.layer & 31];
    if (camera.GetLayerCullSpherical())
    {
        if (layerDistance != 0.0)
        {
            const glm::dvec3 c(box.m_Center.x, box.m_Center.y, box.m_Center.z);
            const double d2 = glm::dot(c - r.position, c - r.position);
            smallest = std::min(smallest, std::fabs(d2 - layerDistance * layerDistance) / (2.0 * layerDistance));
            inside = inside && d2 <= layerDistance * layerDistance;
        }
    }
    else
    {
        // A plane facing the camera at the layer's distance in front of it.
        const double distance = layerDistance != 0.0 ? layerDistance : r.farClip;
        const Plane64 plane{-r.forward, glm::dot(r.forward, r.position) + distance};
        const double margin = BoxMargin(plane, box);
        smallest = std::min(smallest, std::fabs(margin));
        inside = inside && margin >= 0.0;
    }
    *visible = inside;
    return smallest;
}

inline bool PassesFastPart(const Camera& camera, const SceneNode& node)
{
    return (camera.GetCullingMask() & (1u << (node.layer & 31))) != 0 && node.renderer != nullptr && !node.disabled && node.lodMask == 0;
}

inline std::vector<uint32_t> BruteForceVisible(const Camera& camera, const SyntheticScene& scene)
{
    const Reference r = MakeReference(camera);
    std::vector<uint32_t> visible;
    for (size_t i = 0; i < scene.nodes.size(); ++i)
    {
        if (!PassesFastPart(camera, scene.nodes[i]))
            continue;
        bool inside = false;
        SmallestMargin(camera, r, scene.nodes[i], scene.bounds[i], &inside);
        if (inside)
            visible.push_back(static_cast<uint32_t>(i));
    }
    return visible;
}

// Removes from both lists the nodes within rounding of a boundary.
inline void DropAmbiguous(const Camera& camera, const SyntheticScene& scene, std::vector<uint32_t>& a, std::vector<uint32_t>& b)
{
    const Reference r = MakeReference(camera);
    const auto ambiguous = [&](uint32_t index) {
        bool inside = false;
        return SmallestMargin(camera, r, scene.nodes[index], scene.bounds[index], &inside) < 1e-3;
    };
    a.erase(std::remove_if(a.begin(), a.end(), ambiguous), a.end());
    b.erase(std::remove_if(b.begin(), b.end(), ambiguous), b.end());
}
}  // namespace cullingref
