// vezod-crowd-sim: runs the crowd a text file describes on a mesh baked with
// the navigation bake (flat, ramps, floors) and prints, for the frames asked
// for, every agent's position, velocity, state, request state and path
// status, then how many agents arrived and the closest any two came.
//   vezod-crowd-sim SCENE-FILE [-workers N]
//
// Scene file, one statement a line ("#" starts a comment):
//   mesh NAME                         flat, ramps or floors
//   dt SECONDS | frames N | print EVERY | workers N
//   agent X Y Z TX TY TZ [KEY VALUE]...
//   group COUNT X0 Z0 X1 Z1 TX0 TZ0 TX1 TZ1 [KEY VALUE]...
//        COUNT agents on a grid over the first rectangle, each bound for the
//        same place on the grid over the second; keys y and ty give heights
//   box X Y Z EX EY EZ YAW [VX VZ]    an obstacle turned by YAW degrees about y
//   cylinder X Y Z RADIUS HALFHEIGHT [VX VZ]
//   link SX SY SZ EX EY EZ            an off-mesh connection both ways
// Agent keys: radius, height, speed, accel, stop, priority (0-255, larger
// more important), avoidance (type), flags (1 avoidance, 2 traverse links,
// 4 braking, 8 repath).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/AI/Detour/DetourCommon.h"
#include "Runtime/AI/Detour/DetourCrowd.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshMemory.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Tools/NavMeshBake/NavMeshRecastBake.h"

namespace
{
// One agent as the scene gives it. The target stays apart from params because Run passes the two
// on in separate calls: params with the start to addAgent, the target to requestMoveTarget.
struct AgentSpec
{
    float start[3] = {0, 0, 0};
    float target[3] = {0, 0, 0};
    // Filled by position, so the values must keep the order in which dtCrowdAgentParams declares
    // its fields. 1 | 2 | 4 | 8 makes 15, all four behaviours at once, which is also the largest
    // value ReadKeys takes for "flags".
    Nav::dtCrowdAgentParams params = {0.5f, 2.0f, 8.0f, 3.5f, 0.0f, 0xffffffffu, 50, 1 | 2 | 4 | 8, 4};
};

// Both shapes share extents: a box keeps its three values there, a cylinder its radius, half
// height and radius again. The yaw stays in degrees until Run turns it into axes, and the
// velocity's y stays 0, so obstacles move level.
struct ObstacleSpec
{
    int shape = Nav::DT_CROWD_OBSTACLE_BOX;
    float position[3] = {0, 0, 0};
    float extents[3] = {0, 0, 0};
    float yaw = 0.0f;
    float velocity[3] = {0, 0, 0};
};

// The ends have no defaults. A link line short of a number makes ReadScene fail, so Run gets only
// links whose six numbers were all read.
struct LinkSpec
{
    float start[3];
    float end[3];
};

// The defaults stand for statements the scene leaves out, and a repeated setting replaces the
// earlier one. An agent's index in the vector is the number it is printed under.
struct SceneSpec
{
    std::string mesh = "flat";
    float dt = 0.05f;
    int frames = 100;
    int printEvery = 1;
    int workers = 0;
    std::vector<AgentSpec> agents;
    std::vector<ObstacleSpec> obstacles;
    std::vector<LinkSpec> links;
};

// Reads key and value pairs until the line runs out. y and ty are null for a single agent, whose
// heights are among its coordinates, and the two keys then count as unknown. The ranges are part
// of the conditions, so "priority 300" falls through to the last branch and is reported as an
// unknown key or value. On false, agent may already hold the keys before the bad one.
bool ReadKeys(std::istringstream& in, AgentSpec& agent, float* y, float* ty, std::string& error)
{
    std::string key;
    while (in >> key)
    {
        float value = 0.0f;
        if (!(in >> value))
        {
            error = "key '" + key + "' has no value";
            return false;
        }
        Nav::dtCrowdAgentParams& p = agent.params;
        if (key == "radius")
            p.radius = value;
        else if (key == "height")
            p.height = value;
        else if (key == "speed")
            p.maxSpeed = value;
        else if (key == "accel")
            p.maxAcceleration = value;
        else if (key == "stop")
            p.stoppingDistance = value;
        else if (key == "priority" && value >= 0 && value <= 255)
            p.priority = static_cast<unsigned char>(value);
        else if (key == "avoidance" && value >= 0 && value <= 255)
            p.obstacleAvoidanceType = static_cast<unsigned char>(value);
        else if (key == "flags" && value >= 0 && value <= 15)
            p.behaviourFlags = static_cast<unsigned char>(value);
        else if (key == "y" && y != nullptr)
            *y = value;
        else if (key == "ty" && ty != nullptr)
            *ty = value;
        else
        {
            error = "unknown key or value '" + key + "'";
            return false;
        }
    }
    return true;
}

// Stops at the first bad statement with a message. The scene is then partly filled, and main ends
// without using it.
bool ReadScene(const char* path, SceneSpec& scene)
{
    std::ifstream file(path);
    if (!file)
    {
        std::fprintf(stderr, "%s: cannot be read\n", path);
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(file, line))
    {
        // Counted before empty and comment lines are skipped, so that the number in a message is
        // the line's place in the file.
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word))
            continue;
        std::string error;
        bool ok = true;
        if (word == "mesh")
            ok = static_cast<bool>(in >> scene.mesh);
        else if (word == "dt")
            ok = static_cast<bool>(in >> scene.dt) && scene.dt > 0.0f;
        else if (word == "frames")
            ok = static_cast<bool>(in >> scene.frames) && scene.frames >= 0;
        else if (word == "print")
            ok = static_cast<bool>(in >> scene.printEvery) && scene.printEvery > 0;
        else if (word == "workers")
            ok = static_cast<bool>(in >> scene.workers) && scene.workers >= 0;
        else if (word == "agent")
        {
            AgentSpec a;
            // The keys are read only once all six coordinates came, since && stops at the first
            // failure.
            ok = static_cast<bool>(in >> a.start[0] >> a.start[1] >> a.start[2] >> a.target[0] >> a.target[1] >> a.target[2]) &&
                 ReadKeys(in, a, nullptr, nullptr, error);
            scene.agents.push_back(a);
        }
        else if (word == "group")
        {
            int count = 0;
            float from[4], to[4];
            ok = static_cast<bool>(in >> count >> from[0] >> from[1] >> from[2] >> from[3] >> to[0] >> to[1] >> to[2] >> to[3]) &&
                 count > 0 && count <= 100000;
            AgentSpec a;
            float y = 0.0f, ty = 0.0f;
            // The keys go into one pattern agent before the grid is laid, so each member of the
            // group gets the same settings and heights.
            ok = ok && ReadKeys(in, a, &y, &ty, error);
            if (ok)
            {
                // As square a grid as the count allows.
                const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
                // Rounded up, so the last row may be part full: 10 agents give 4 columns and (10 +
                // 3) / 4 = 3 rows, with two agents in the last.
                const int rows = (count + columns - 1) / columns;
                for (int i = 0; i < count; ++i)
                {
                    // u and v run from 0 to 1 across the rectangle. A lone column or row sits in
                    // the middle at 0.5, which also avoids dividing by zero. With 10 agents, agent
                    // 9 is in column 1 of row 2, so u is 1/3 and v is 1.
                    const float u = columns > 1 ? static_cast<float>(i % columns) / static_cast<float>(columns - 1) : 0.5f;
                    const float v = rows > 1 ? static_cast<float>(i / columns) / static_cast<float>(rows - 1) : 0.5f;
                    AgentSpec g = a;
                    Nav::dtVset(g.start, from[0] + (from[2] - from[0]) * u, y, from[1] + (from[3] - from[1]) * v);
                    // The same u and v place the target, so the group keeps its formation from one
                    // rectangle to the other, stretched or mirrored as the corners say.
                    Nav::dtVset(g.target, to[0] + (to[2] - to[0]) * u, ty, to[1] + (to[3] - to[1]) * v);
                    scene.agents.push_back(g);
                }
            }
        }
        else if (word == "box" || word == "cylinder")
        {
            ObstacleSpec o;
            if (word == "box")
            {
                ok = static_cast<bool>(in >> o.position[0] >> o.position[1] >> o.position[2] >> o.extents[0] >> o.extents[1] >> o.extents[2] >>
                                       o.yaw);
            }
            else
            {
                o.shape = Nav::DT_CROWD_OBSTACLE_CYLINDER;
                float radius = 0.0f, half = 0.0f;
                ok = static_cast<bool>(in >> o.position[0] >> o.position[1] >> o.position[2] >> radius >> half);
                // The radius goes in both x and z, with the half height between them, to fit the
                // one extents array that a box uses too.
                Nav::dtVset(o.extents, radius, half, radius);
            }
            float vx = 0.0f, vz = 0.0f;
            // The velocity is optional, so its failure to read does not touch ok. Without both
            // numbers the obstacle stands still.
            if (in >> vx >> vz)
                Nav::dtVset(o.velocity, vx, 0.0f, vz);
            scene.obstacles.push_back(o);
        }
        else if (word == "link")
        {
            LinkSpec l;
            ok = static_cast<bool>(in >> l.start[0] >> l.start[1] >> l.start[2] >> l.end[0] >> l.end[1] >> l.end[2]);
            scene.links.push_back(l);
        }
        else
        {
            error = "unknown statement '" + word + "'";
            ok = false;
        }
        if (!ok)
        {
            // error is empty when a statement's own numbers were missing or out of range; only
            // ReadKeys and the unknown statement branch word their own reason.
            std::fprintf(stderr, "%s:%d: %s\n", path, number, error.empty() ? "malformed statement" : error.c_str());
            return false;
        }
    }
    return true;
}

const char* StateName(unsigned char state)
{
    switch (state)
    {
        case Nav::DT_CROWDAGENT_STATE_IDLE: return "idle";
        case Nav::DT_CROWDAGENT_STATE_WALKING: return "walking";
        case Nav::DT_CROWDAGENT_STATE_OFFMESH: return "offmesh";
        default: return "waiting-link";
    }
}

const char* RequestName(unsigned char state)
{
    switch (state)
    {
        case Nav::DT_CROWDAGENT_TARGET_NONE: return "none";
        case Nav::DT_CROWDAGENT_TARGET_REQUESTING: return "requesting";
        default: return "waiting";
    }
}

// Validity is tested first, so an invalid path is never also called partial or stale. The other
// two properties combine into four names.
const char* PathName(const Nav::dtPathCorridor& corridor)
{
    if (!corridor.isPathValid())
        return "invalid";
    if (corridor.isPathPartial())
        return corridor.isPathStale() ? "partial-stale" : "partial";
    return corridor.isPathStale() ? "complete-stale" : "complete";
}

// Bakes the mesh, adds its tiles and links, fills the crowd and steps it frame by frame. Returns 2
// for an unknown mesh name, 1 when a set-up step fails and 0 otherwise: links, agents or targets
// that find no mesh are printed, but do not change the status.
int Run(const SceneSpec& scene)
{
    // Holds the chosen scene's function, so that geometry is built only after the name is known;
    // null means that no name matched.
    NavBuild::BakeGeometry (*make)() = nullptr;
    if (scene.mesh == "flat")
        make = NavBuild::FlatFloorScene;
    else if (scene.mesh == "ramps")
        make = NavBuild::RampsAndBoxesScene;
    else if (scene.mesh == "floors")
        make = NavBuild::TwoFloorsScene;
    if (make == nullptr)
    {
        std::fprintf(stderr, "unknown mesh '%s' (flat, ramps, floors)\n", scene.mesh.c_str());
        return 2;
    }
    const NavBuild::BakeSettings settings;
    // The same settings supply the mesh parameters, the link radius and the crowd's set-up below,
    // which keeps them in step with the bake.
    const NavBuild::BakeResult bake = NavBuild::BakeTiles(make(), settings);
    if (!bake.error.empty())
    {
        std::fprintf(stderr, "%s: bake failed: %s\n", scene.mesh.c_str(), bake.error.c_str());
        return 1;
    }
    Nav::dtNavMesh* mesh = Nav::dtAllocNavMesh();
    const Nav::dtNavMeshParams params = {bake.tileSize, settings.agentHeight, settings.agentRadius, settings.agentClimb, settings.cellSize};
    if (mesh == nullptr || Nav::dtStatusFailed(mesh->init(&params)))
    {
        std::fprintf(stderr, "mesh init failed\n");
        return 1;
    }
    // Holds the tile bytes until Run returns, which is after the mesh is freed, so the pointers
    // given to addTile stay valid for the mesh's whole life. Should the outer vector grow, moving
    // an inner one keeps its data pointer.
    std::vector<std::vector<unsigned char>> blobs;
    blobs.reserve(bake.tiles.size());
    for (const NavBuild::BakedTile& tile : bake.tiles)
    {
        blobs.push_back(NavBuild::WriteTileBlob(tile.tile));
        if (Nav::dtStatusFailed(mesh->addTile(blobs.back().data(), static_cast<int>(blobs.back().size()), 0, 1, nullptr)))
        {
            std::fprintf(stderr, "tile %d,%d refused\n", tile.tile.x, tile.tile.y);
            return 1;
        }
    }
    for (const LinkSpec& l : scene.links)
    {
        // Starts zeroed, so a field not set below is 0.
        Nav::dtOffMeshConnectionParams p = {};
        Nav::dtVcopy(p.startPos, l.start);
        Nav::dtVcopy(p.endPos, l.end);
        p.radius = settings.agentRadius;
        p.costModifier = -1.0f;
        p.direction = Nav::DT_OFFMESH_CON_BIDIR;
        p.flags = 1;
        p.area = 0;
        if (mesh->addOffMeshConnection(p) == 0)
            std::printf("link (%.2f %.2f %.2f)-(%.2f %.2f %.2f) finds no mesh at an end\n", l.start[0], l.start[1], l.start[2], l.end[0],
                        l.end[1], l.end[2]);
    }

    // Set up as the navigation manager sets its crowd up.
    Nav::dtCrowd* crowd = Nav::dtAllocCrowd();
    if (crowd == nullptr || !crowd->init(4))
    {
        std::fprintf(stderr, "crowd init failed\n");
        return 1;
    }
    InitializeCrowdAvoidanceQualities(*crowd);
    if (!crowd->setNavMesh(mesh, nullptr, settings.agentRadius * 10.0f, 4096))
    {
        std::fprintf(stderr, "crowd set-up failed\n");
        return 1;
    }
    // The worker count stays out of the output: any count prints the same.
    std::printf("mesh %s: %zu tiles, %zu links; %zu agents, %zu obstacles; dt %.4f, %d frames\n", scene.mesh.c_str(), bake.tiles.size(),
                scene.links.size(), scene.agents.size(), scene.obstacles.size(), scene.dt, scene.frames);

    // Runs parallel to scene.agents. An agent that could not be placed keeps its slot, so the
    // others keep their numbers, and the loops below test getAgent for null before using a result.
    std::vector<Nav::dtCrowdHandle> agents(scene.agents.size());
    for (size_t i = 0; i < scene.agents.size(); ++i)
    {
        const AgentSpec& a = scene.agents[i];
        if (!crowd->addAgent(agents[i], a.start, &a.params))
        {
            std::printf("agent %zu: no mesh near (%.2f %.2f %.2f)\n", i, a.start[0], a.start[1], a.start[2]);
            continue;
        }
        // A refused target is only reported; the agent stays in the crowd and is still printed and
        // counted as placed.
        if (!crowd->requestMoveTarget(agents[i], a.target))
            std::printf("agent %zu: no mesh near its target (%.2f %.2f %.2f)\n", i, a.target[0], a.target[1], a.target[2]);
    }
    // A copy, because the scene is const and the positions move on with each frame.
    std::vector<ObstacleSpec> obstacles = scene.obstacles;
    std::vector<Nav::dtCrowdHandle> obstacleHandles(obstacles.size());
    for (size_t i = 0; i < obstacles.size(); ++i)
    {
        ObstacleSpec& o = obstacles[i];
        if (!crowd->AddObstacle(obstacleHandles[i]))
            continue;
        const float yaw = o.yaw * 0.017453292f;
        // The box's axes after the turn, each of length 1 and at right angles to the others. A yaw
        // of 90 gives ax (0, 0, 1) and az (-1, 0, 0), so x turns towards z; ay stays upright.
        const float ax[3] = {std::cos(yaw), 0.0f, std::sin(yaw)};
        const float ay[3] = {0.0f, 1.0f, 0.0f};
        const float az[3] = {-std::sin(yaw), 0.0f, std::cos(yaw)};
        if (o.shape == Nav::DT_CROWD_OBSTACLE_BOX)
            crowd->SetObstacleBox(obstacleHandles[i], o.extents, ax, ay, az);
        else
            crowd->SetObstacleCylinder(obstacleHandles[i], o.extents, ax, ay, az);
        crowd->SetObstaclePositionAndVelocity(obstacleHandles[i], o.position, o.velocity);
    }

    // The smallest distance of any pair so far, as a share of the sum of their radii. The huge
    // start value means that no pair has been measured yet.
    float closest = 1e30f;
    for (int frame = 1; frame <= scene.frames; ++frame)
    {
        // Moving obstacles go on as their owners would move them.
        for (size_t i = 0; i < obstacles.size(); ++i)
        {
            ObstacleSpec& o = obstacles[i];
            // Moves the obstacle by velocity times dt before the crowd's update, so the agents
            // react to where it is in this frame. At 2 units a second and a dt of 0.05 that is 0.1
            // a frame.
            Nav::dtVmad(o.position, o.position, o.velocity, scene.dt);
            crowd->SetObstaclePositionAndVelocity(obstacleHandles[i], o.position, o.velocity);
        }
        crowd->update(scene.dt, nullptr, 0);
        for (size_t i = 0; i < agents.size(); ++i)
        {
            const Nav::dtCrowdAgent* a = crowd->getAgent(agents[i]);
            // Starting at i + 1 takes each pair once. This runs on every frame, printed or not, so
            // the minimum does not depend on the print interval, but its cost grows with the
            // square of the number of agents.
            for (size_t j = i + 1; a != nullptr && j < agents.size(); ++j)
            {
                const Nav::dtCrowdAgent* b = crowd->getAgent(agents[j]);
                // The distance is measured in the ground plane, so agents a storey apart must be
                // left out, or one walking above another would count as a collision. The result is
                // 1 when the two circles touch and less when they overlap: radii of 0.5 at
                // distance 1.2 give 1.2.
                if (b != nullptr && std::fabs(a->position[1] - b->position[1]) < a->params.height)
                    closest = std::fmin(closest, Nav::dtVdist2D(a->position, b->position) / (a->params.radius + b->params.radius));
            }
        }
        // The last frame is printed even off the interval: 10 frames with "print 4" show 4, 8 and
        // 10. ReadScene refuses an interval below 1, so the remainder is defined.
        if (frame % scene.printEvery != 0 && frame != scene.frames)
            continue;
        std::printf("frame %d time %.3f\n", frame, frame * scene.dt);
        for (size_t i = 0; i < agents.size(); ++i)
        {
            const Nav::dtCrowdAgent* a = crowd->getAgent(agents[i]);
            if (a == nullptr)
                continue;
            std::printf("  agent %zu pos (%.3f %.3f %.3f) vel (%.3f %.3f %.3f) %s request %s path %s\n", i, a->position[0], a->position[1],
                        a->position[2], a->actualVelocity[0], a->actualVelocity[1], a->actualVelocity[2], StateName(a->state),
                        RequestName(a->targetState), PathName(a->corridor));
        }
    }
    int arrived = 0;
    // Counts the agents that are in the crowd, so those without a place do not lower the share
    // that arrived.
    int placed = 0;
    for (size_t i = 0; i < agents.size(); ++i)
    {
        const Nav::dtCrowdAgent* a = crowd->getAgent(agents[i]);
        if (a == nullptr)
            continue;
        ++placed;
        // Being near the corridor's target is not enough: its last polygon must also be the one
        // requested. An agent waiting at the end of a path that stops short of its goal is thus
        // not counted. The 0.05 allows for agents that settle just outside their stopping
        // distance.
        if (Nav::dtVdist2D(a->position, a->corridor.getTarget()) <= a->params.stoppingDistance + 0.05f &&
            a->corridor.getLastPoly() == a->targetRef)
            ++arrived;
    }
    // Comparing with 1e29 tells the untouched start value from a real ratio; with no measured
    // pair, 0 is printed.
    std::printf("arrived %d of %d; closest two agents came to %.3f of their radii\n", arrived, placed, closest < 1e29f ? closest : 0.0f);
    // The crowd was given the mesh, so it goes first.
    Nav::dtFreeCrowd(crowd);
    Nav::dtFreeNavMesh(mesh);
    return 0;
}
}  // namespace

// Returns 2 for a bad command line or scene, before any engine part is started, and otherwise what
// Run returns.
int main(int argc, char** argv)
{
    const char* path = nullptr;
    // -1 means that the option was not given, so "-workers 0" can still replace a count from the
    // scene file.
    int workers = -1;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "-workers") == 0 && i + 1 < argc)
            workers = std::atoi(argv[++i]);
        else if (path == nullptr)
            path = argv[i];
        else
            path = nullptr;
    }
    if (path == nullptr)
    {
        std::fprintf(stderr, "usage: vezod-crowd-sim SCENE-FILE [-workers N]\n");
        return 2;
    }
    SceneSpec scene;
    if (!ReadScene(path, scene))
        return 2;
    if (workers >= 0)
        scene.workers = workers;
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // Needs the final worker count, so it comes after the scene and the command line have been
    // merged.
    CreateJobQueue(scene.workers);
    // The hooks stand around the whole of Run, which both makes and frees the mesh and crowd, so
    // allocation and release meet the same hooks. They are cleared before the job queue goes, in
    // reverse order of set-up.
    InstallNavMeshMemoryHooks();
    const int result = Run(scene);
    ClearNavMeshMemoryHooks();
    DestroyJobQueue();
    return result;
}
