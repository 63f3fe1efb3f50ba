/*
 * Reads the text line by line in a single pass, gathering vertices in one list for the whole text
 * and faces in the renderer opened last. Each face corner is turned from an index into the shared
 * list into an index of that renderer's own vertices. The caller's renderers are filled only after
 * the last line, so a failure leaves them empty.
 */
#include "Tools/GIPrecompute/GIPrecomputeScene.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <unordered_map>

namespace
{
// One renderer being read: its faces name the file's vertices, which it
// takes in the order it first uses them. A map, not a table the size of the
// file's vertices per renderer: a text of many objects and many vertices
// would otherwise ask for their product.
struct ReadRenderer
{
    GIPrecomputeRenderer geometry;
    // From an index into the text's vertices to the index in geometry.positions.
    std::unordered_map<size_t, uint32_t> local;
};
}  // namespace

bool ReadGIPrecomputeScene(const std::string& path, const std::string& text, float clusterSize, std::vector<GIPrecomputeRenderer>& renderers,
                           std::string& error)
{
    renderers.clear();
    std::vector<Vector3f> vertices;
    std::vector<ReadRenderer> read;
    std::istringstream lines(text);
    std::string line;
    size_t number = 0;
    // Captures number by reference, so the message names the line being read at the time of the
    // call.
    auto fail = [&](const std::string& why) {
        error = path + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line))
    {
        ++number;
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword) || keyword[0] == '#')
            continue;
        if (keyword == "v")
        {
            Vector3f v;
            if (!(words >> v.x >> v.y >> v.z) || !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                return fail("a vertex needs three finite coordinates");
            vertices.push_back(v);
        }
        else if (keyword == "o" || keyword == "g")
        {
            std::string name;
            std::getline(words >> std::ws, name);
            // getline keeps the carriage return of a CRLF text, which would otherwise become part
            // of the name.
            while (!name.empty() && (name.back() == '\r' || name.back() == ' ' || name.back() == '\t'))
                name.pop_back();
            if (name.empty())
                return fail("\"" + keyword + "\" needs a name");
            ReadRenderer renderer;
            renderer.geometry.name = name;
            renderer.geometry.clusterSize = clusterSize;
            read.push_back(renderer);
        }
        else if (keyword == "f")
        {
            if (read.empty())
                return fail("a face before the first \"o\"");
            ReadRenderer& renderer = read.back();
            std::vector<uint32_t> corners;
            std::string corner;
            while (words >> corner)
            {
                char* end = nullptr;
                const long long index = std::strtoll(corner.c_str(), &end, 10);
                if (end == corner.c_str() || (*end != '\0' && *end != '/'))
                    return fail("\"" + corner + "\" is not a vertex index");
                const long long count = (long long)vertices.size();
                // Only vertices read so far count, so a face cannot name a later one. A number too
                // large for strtoll is clamped by it and refused here as well.
                if (index == 0 || index > count || index < -count)
                    return fail("vertex " + corner + " is not among the " + std::to_string(count) + " vertices before it");
                // With 8 vertices read, index 1 gives 0, 8 gives 7, -1 gives 7 and -8 gives 0.
                const size_t at = size_t(index > 0 ? index - 1 : count + index);
                // The size before the push is the index the new vertex will get; on a repeated
                // vertex emplace changes nothing and returns the earlier index.
                auto found = renderer.local.emplace(at, uint32_t(renderer.geometry.positions.size()));
                if (found.second)
                    renderer.geometry.positions.push_back(vertices[at]);
                corners.push_back(found.first->second);
            }
            if (corners.size() < 3)
                return fail("a face needs three corners");
            // Corners 0, 1, 2, 3 become (0, 1, 2) and (0, 2, 3), which share the diagonal
            // FindMeshRectangles looks for.
            for (size_t k = 1; k + 1 < corners.size(); ++k)
                renderer.geometry.triangles.insert(renderer.geometry.triangles.end(), {corners[0], corners[k], corners[k + 1]});
        }
    }
    // Drops renderers without faces, such as an "o" followed directly by a "g", which
    // PrecomputeGISystem would refuse.
    for (ReadRenderer& renderer : read)
        if (!renderer.geometry.triangles.empty())
            renderers.push_back(renderer.geometry);
    if (renderers.empty())
    {
        error = path + ": no object with faces";
        return false;
    }
    return true;
}
