// vezod-physics2d-scene: builds the 2D scene a text file describes, runs its
// fixed steps and prints, step by step, the messages delivered and the pose of
// every object with a body.
//
//   vezod-physics2d-scene SCENE-FILE
//
// One statement a line ('#' starts a comment); the body and collider
// statements apply to the object named last:
//   object NAME X Y [ANGLE] [parent NAME]
//   body [mass M] [gravity-scale G] [kinematic]
//   box W H [offset X Y] [trigger]
//   circle R [offset X Y] [trigger]
//   polygon X1 Y1 X2 Y2 X3 Y3 ... [trigger]   (one path)
//   gravity X Y
//   steps N
// Exits 2 on a statement it cannot read, naming its line.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tools/Physics2DScene/Physics2DSceneBuilder.h"

namespace
{
struct SceneReader
{
    explicit SceneReader(Physics2DScene& target) : scene(target) {}

    Physics2DScene& scene;
    std::map<std::string, Vezod::GameObject*> objects;
    std::vector<std::pair<std::string, Vezod::GameObject*>> bodies;
    Vezod::GameObject* current = nullptr;
    std::string currentName;
    int steps = 50;

    // Reads "offset X Y" and "trigger" after a collider's own numbers.
    static bool ReadColliderOptions(std::istringstream& words, Vector2f& offset, bool& trigger)
    {
        for (std::string word; words >> word;)
        {
            if (word == "offset" && (words >> offset.x >> offset.y))
                continue;
            if (word == "trigger")
            {
                trigger = true;
                continue;
            }
            return false;
        }
        return true;
    }

    bool Read(const std::string& line)
    {
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword) || keyword[0] == '#')
            return true;
        if (keyword == "object")
        {
            std::string name;
            Vector3f position(0.0f, 0.0f, 0.0f);
            if (!(words >> name >> position.x >> position.y) || objects.count(name) != 0)
                return false;
            float angle = 0.0f;
            Vezod::GameObject* parent = nullptr;
            for (std::string word; words >> word;)
            {
                std::string parentName;
                if (word == "parent" && (words >> parentName) && objects.count(parentName) != 0)
                    parent = objects[parentName];
                else
                {
                    std::istringstream number(word);
                    if (!(number >> angle))
                        return false;
                }
            }
            current = &scene.MakeObject(name.c_str(), position, parent, angle);
            currentName = name;
            objects[name] = current;
            return true;
        }
        if (keyword == "gravity")
        {
            Vector2f gravity;
            if (!(words >> gravity.x >> gravity.y))
                return false;
            scene.Settings().SetGravity(gravity);
            return true;
        }
        if (keyword == "steps")
            return static_cast<bool>(words >> steps) && steps >= 0 && steps <= 100000;
        if (current == nullptr)
            return false;
        if (keyword == "body")
        {
            Rigidbody2D& body = scene.AddBody(*current);
            bodies.emplace_back(currentName, current);
            for (std::string word; words >> word;)
            {
                float value = 0.0f;
                if (word == "mass" && (words >> value))
                    body.SetMass(value);
                else if (word == "gravity-scale" && (words >> value))
                    body.SetGravityScale(value);
                else if (word == "kinematic")
                    body.SetIsKinematic(true);
                else
                    return false;
            }
            return true;
        }
        Vector2f offset(0.0f, 0.0f);
        bool trigger = false;
        if (keyword == "box")
        {
            Vector2f size;
            if (!(words >> size.x >> size.y) || !ReadColliderOptions(words, offset, trigger))
                return false;
            scene.AddBox(*current, size, offset, trigger);
            return true;
        }
        if (keyword == "circle")
        {
            float radius = 0.0f;
            if (!(words >> radius) || !ReadColliderOptions(words, offset, trigger))
                return false;
            scene.AddCircle(*current, radius, offset, trigger);
            return true;
        }
        if (keyword == "polygon")
        {
            std::vector<Vector2f> path;
            for (std::string word; words >> word;)
            {
                if (word == "trigger")
                {
                    trigger = true;
                    continue;
                }
                Vector2f point;
                std::istringstream x(word);
                if (!(x >> point.x) || !(words >> point.y))
                    return false;
                path.push_back(point);
            }
            if (path.size() < 3)
                return false;
            scene.AddPolygon(*current, {path}, trigger);
            return true;
        }
        return false;
    }
};
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: vezod-physics2d-scene SCENE-FILE\n");
        return 2;
    }
    std::ifstream file(argv[1]);
    if (!file)
    {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    EnsurePhysics2DEngine();
    Physics2DScene scene;
    SceneReader reader(scene);
    int lineNumber = 0;
    for (std::string line; std::getline(file, line);)
    {
        ++lineNumber;
        if (!reader.Read(line))
        {
            std::fprintf(stderr, "%s:%d: cannot read \"%s\"\n", argv[1], lineNumber, line.c_str());
            return 2;
        }
    }
    for (int step = 1; step <= reader.steps; ++step)
    {
        scene.Step();
        std::printf("step %d\n", step);
        for (const std::string& message : scene.TakeMessages())
            std::printf("  %s\n", message.c_str());
        for (const auto& [name, object] : reader.bodies)
        {
            Transform& transform = TransformOf2D(*object);
            const Vector3f position = transform.GetPosition();
            const Quaternionf rotation = transform.GetRotation();
            const float degrees = 2.0f * std::atan2(rotation.z, rotation.w) * 57.29578f;
            std::printf("  %s at %s, %.2f degrees\n", name.c_str(), FormatVector2(Vector2f(position.x, position.y)).c_str(), degrees);
        }
    }
    return 0;
}
