/*
 * Reads the demo room from its text description and computes reference lighting for such a room.
 * The reader takes one statement per line and keeps object positions and rotations in maps until a
 * quad, lamp or camera names the object, so an object has to be described before what refers to
 * it. The dense solver is independent of the reader: it takes precomputed system data and gives
 * the converged bounce light per cluster through a full matrix solve.
 */
#include "Tests/GI/DemoGIRoomDescription.h"

#include <Eigen/Dense>
#include <fstream>
#include <sstream>

bool ReadDemoGIRoom(const std::string& path, DemoGIRoomDescription& room, std::string& error)
{
    std::ifstream file(path);
    if (!file)
    {
        error = "cannot read " + path;
        return false;
    }
    std::map<std::string, Vector3f> positions, rotations;
    std::string line, cameraSpec;
    bool lamp = false;
    while (std::getline(file, line))
    {
        // Everything from '#' on is dropped; a line left blank yields no statement and is skipped.
        const size_t comment = line.find('#');
        if (comment != std::string::npos)
            line.erase(comment);
        std::istringstream words(line);
        std::string statement;
        if (!(words >> statement))
            continue;
        if (statement == "object")
        {
            std::string name, word;
            words >> name;
            // Words other than the two keywords are passed over, so an object line may carry
            // further fields.
            while (words >> word)
            {
                if (word == "position")
                    words >> positions[name].x >> positions[name].y >> positions[name].z;
                else if (word == "rotation")
                    words >> rotations[name].x >> rotations[name].y >> rotations[name].z;
            }
        }
        else if (statement == "gi-system")
        {
            DemoGISystem system;
            if (!ParseDemoGISystem(words, system, error))
                return false;
            room.systems.push_back(system);
        }
        else if (statement == "gi-quad")
        {
            DemoGIQuad quad;
            if (!ParseDemoGIQuad(words, quad, error))
                return false;
            room.quads.push_back(quad);
            // Kept in step with quads: entry i is the position of quad i's object.
            room.positions.push_back(positions[quad.object]);
        }
        else if (statement == "material")
        {
            std::string material, shader, word;
            words >> material >> shader;
            while (words >> word)
            {
                std::string property;
                if (word == "color" && (words >> property) && property == "_Color")
                {
                    ColorRGBAf& c = room.materialColors[material];
                    words >> c.r >> c.g >> c.b >> c.a;
                }
                else if (word == "float" && (words >> property))
                {
                    float value = 0;
                    words >> value;
                    if (property == "_Exposure")
                        room.materialExposures[material] = value;
                }
            }
        }
        else if (statement == "light")
        {
            std::string object, spec;
            words >> object >> spec;
            if (object == "GILamp")
            {
                if (!ParseLightSpec(spec, room.lamp, error))
                    return false;
                room.lampPosition = positions[object];
                lamp = true;
            }
        }
        else if (statement == "camera")
        {
            std::string object;
            words >> object;
            if (object == "GIEye")
            {
                words >> cameraSpec;
                room.eyePosition = positions[object];
                room.eyeEuler = rotations[object];
            }
        }
        else if (statement == "gi-settings")
        {
            float threshold = 0;
            words >> room.indirectScale >> threshold;
        }
    }
    // Parsed after the loop from the camera's spec: "fov=45" gives 45, as stof stops at the first
    // character that is not part of the number. Without it eyeFov keeps its value.
    const size_t fov = cameraSpec.find("fov=");
    if (fov != std::string::npos)
        room.eyeFov = std::stof(cameraSpec.substr(fov + 4));
    // By now the room may already be partly filled, so a caller must not use it after false.
    if (room.systems.empty() || room.quads.empty() || !lamp || cameraSpec.empty())
    {
        error = "the description has no GI room (a gi-system with its gi-quads, GILamp and GIEye)";
        return false;
    }
    return true;
}

std::vector<double> DenseIrradiance(const Enlighten::RadSystemCore& core, const Enlighten::InputWorkspace& workspace,
                                    const std::vector<double>& albedo, const DensePointLight& light, double (*falloff)(double),
                                    double indirectScale)
{
    const int n = core.numClusters;
    Eigen::MatrixXd F = Eigen::MatrixXd::Zero(n, n);
    // Row c holds the entries from rowStart[c] up to rowStart[c + 1]; += sums entries that name
    // the same target.
    for (int c = 0; c < n; ++c)
        for (int f = core.rowStart[c]; f < core.rowStart[c + 1]; ++f)
            F(c, core.formFactors[f].target) += core.formFactors[f].value;
    Eigen::MatrixXd D = Eigen::MatrixXd::Zero(n, 3);
    std::vector<int> count(size_t(n), 0);
    for (const Enlighten::InputPoint& p : workspace.points)
    {
        double to[3], distance = 0;
        for (int k = 0; k < 3; ++k)
        {
            to[k] = light.position[k] - p.position[k];
            distance += to[k] * to[k];
        }
        distance = std::sqrt(distance);
        // Counted before the distance check, so a point exactly at the light adds no light but
        // still weighs in its cluster's average.
        ++count[size_t(p.cluster)];
        if (distance <= 0)
            continue;
        const double ndl = std::max(0.0, (p.normal[0] * to[0] + p.normal[1] * to[1] + p.normal[2] * to[2]) / distance);
        const double a = falloff(distance / light.range);
        for (int k = 0; k < 3; ++k)
            D(p.cluster, k) += light.colour[k] * ndl * a;
    }
    // Clusters without input points stay dark, which also avoids dividing by zero.
    for (int c = 0; c < n; ++c)
        if (count[size_t(c)])
            D.row(c) /= count[size_t(c)];
    std::vector<double> out(size_t(n) * 3, 0.0);
    for (int k = 0; k < 3; ++k)
    {
        Eigen::VectorXd rho(n);
        for (int c = 0; c < n; ++c)
            rho(c) = albedo[size_t(c) * 3 + k];
        // B = rho (D + F B) rearranged is (I - rho F) B = rho D, solved per colour channel. Take
        // two clusters with rho 0.5 that see each other with factor 0.5, the first lit with 1: B
        // is 0.533 and 0.133, so the incident light is 0.067 and 0.267. The direct light D itself
        // is not in the result.
        const Eigen::MatrixXd A = Eigen::MatrixXd::Identity(n, n) - rho.asDiagonal() * F;
        const Eigen::VectorXd B = A.partialPivLu().solve(rho.cwiseProduct(D.col(k)));
        const Eigen::VectorXd incident = F * B;
        for (int c = 0; c < n; ++c)
            out[size_t(c) * 3 + k] = indirectScale * incident(c);
    }
    return out;
}
