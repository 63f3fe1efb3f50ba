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
//   edge X1 Y1 X2 Y2 ...                     (an open strip)
//   velocity VX VY                           (the body's, at the start)
//   move X Y                                 (a MovePosition before the first step)
//   constant-force FX FY [torque T]
//   hinge [anchor X Y] [connected NAME] [connected-anchor X Y] [motor SPEED FORCE] [limits LOW HIGH]
//   wheel connected NAME [anchor X Y] [motor SPEED TORQUE]
//   gravity X Y
//   steps N
//   ray X Y DX DY DISTANCE                   (after the last step: every hit)
//   circle-cast X Y RADIUS DX DY DISTANCE    (after the last step: every hit)
// Each step also prints every hinge's angle and every wheel's speed.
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
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tools/Physics2DScene/Physics2DSceneBuilder.h"

namespace
{
// Turns statements into scene objects one line at a time. Read creates objects, bodies, colliders
// and joints in `scene` as soon as it meets them, so a name has to be declared above the line that
// refers to it. What has to wait is only stored: main applies `moves` before the first step, walks
// `bodies` and `joints` after each step, and runs `queries` after the last. The pointers are
// borrowed; nothing here frees them.
struct SceneReader
{
    explicit SceneReader(Physics2DScene& target) : scene(target) {}

    Physics2DScene& scene;
    // Serves `parent` and `connected`. A second `object` line with a known name is refused, so an
    // entry is never replaced by another object.
    std::map<std::string, Vezod::GameObject*> objects;
    // A vector, unlike the map above, keeps the order of the statements, and the poses are printed
    // in that order.
    std::vector<std::pair<std::string, Vezod::GameObject*>> bodies;
    std::vector<std::pair<std::string, Joint2D*>> joints;
    std::vector<std::pair<Rigidbody2D*, Vector2f>> moves;
    struct Query
    {
        bool cast;
        Vector2f origin, direction;
        float radius, distance;
    };
    std::vector<Query> queries;
    // Null until the first `object` line; `currentName` changes together with it and labels the
    // entries in `bodies` and `joints`.
    Vezod::GameObject* current = nullptr;
    std::string currentName;
    int steps = 50;

    // Reads "offset X Y" and "trigger" after a collider's own numbers.
    static bool ReadColliderOptions(std::istringstream& words, Vector2f& offset, bool& trigger)
    {
        // Each pass takes one option word, so `trigger offset 1 0` and `offset 1 0 trigger` mean
        // the same. An `offset` that lacks a number fails its own test, matches nothing below and
        // ends in false.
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

    // Answers false for a line it cannot read, but does not undo what that line has already built:
    // `body mass 2 foo` has added a body of mass 2 by the time `foo` is refused. The caller
    // therefore has to stop at the first false, as main does.
    bool Read(const std::string& line)
    {
        std::istringstream words(line);
        std::string keyword;
        // Blank lines and comments count as read. A '#' matters only at the start of the first
        // word: in `box 1 1 # big` it reaches ReadColliderOptions as an option and the line is
        // refused.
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
            // The angle and the parent may come in either order: `object Arm 1 0 30 parent Body`
            // and `object Arm 1 0 parent Body 30` both give 30 degrees under Body.
            for (std::string word; words >> word;)
            {
                std::string parentName;
                if (word == "parent" && (words >> parentName) && objects.count(parentName) != 0)
                    parent = objects[parentName];
                else
                {
                    // Anything that is not a valid `parent NAME` has to be the angle. An unknown
                    // parent also lands here, and as the word `parent` is no number, the line is
                    // refused.
                    std::istringstream number(word);
                    if (!(number >> angle))
                        return false;
                }
            }
            current = &scene.MakeObject(name.c_str(), position, parent, angle);
            currentName = name;
            // Entered only after the options are read, so an object cannot name itself as its
            // parent.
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
        // 0 is allowed: main then runs no step and goes straight to the queries. A missing number
        // fails the stream and refuses the line.
        if (keyword == "steps")
            return static_cast<bool>(words >> steps) && steps >= 0 && steps <= 100000;
        if (keyword == "ray" || keyword == "circle-cast")
        {
            // The radius starts at 0 and only a circle-cast reads one, so in a ray's line the
            // third number is already the direction's x.
            Query query{keyword == "circle-cast", Vector2f(0, 0), Vector2f(0, 0), 0.0f, 0.0f};
            if (!(words >> query.origin.x >> query.origin.y))
                return false;
            if (query.cast && !(words >> query.radius))
                return false;
            if (!(words >> query.direction.x >> query.direction.y >> query.distance))
                return false;
            queries.push_back(query);
            return true;
        }
        // The statements above concern the whole scene and may come before any object; those below
        // need one to act on.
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
        // Looked up afresh for each statement, so `velocity`, `move`, `hinge` and `wheel` work
        // only below the object's `body` line; without a body this is null and they are refused.
        Rigidbody2D* own = static_cast<Rigidbody2D*>(current->QueryComponentExactTypeImplementation(kRigidbody2DClassID));
        if (keyword == "velocity" || keyword == "move")
        {
            Vector2f value;
            if (own == nullptr || !(words >> value.x >> value.y))
                return false;
            // The velocity is set at once, while a move is kept until the whole file has been
            // read.
            if (keyword == "velocity")
                own->SetVelocity(value);
            else
                moves.emplace_back(own, value);
            return true;
        }
        if (keyword == "edge")
        {
            std::vector<Vector2f> points;
            for (Vector2f point; words >> point.x >> point.y;)
                points.push_back(point);
            if (points.size() < 2)
                return false;
            scene.AddEdge(*current, points);
            return true;
        }
        if (keyword == "constant-force")
        {
            std::string error;
            ConstantForce2D& force = *static_cast<ConstantForce2D*>(AddComponent(*current, "ConstantForce2D", &error));
            Vector2f value;
            if (!(words >> value.x >> value.y))
                return false;
            force.SetForce(value);
            std::string word;
            float torque = 0.0f;
            // The torque is optional: with no further word the test stops at once and the torque
            // stays 0. Any other word, or `torque` without a number, refuses the line.
            if (words >> word && !(word == "torque" && (words >> torque)))
                return false;
            force.SetTorque(torque);
            return true;
        }
        if (keyword == "hinge" || keyword == "wheel")
        {
            if (own == nullptr)
                return false;
            std::string error;
            AnchoredJoint2D& joint = *static_cast<AnchoredJoint2D*>(AddComponent(*current, keyword == "hinge" ? "HingeJoint2D" : "WheelJoint2D", &error));
            // Each branch tests the word and reads its numbers in one condition, so an option with
            // a missing number falls through to the final else. `connected` also needs the named
            // object to have its body already, because the joint is given the body and not the
            // object.
            for (std::string word; words >> word;)
            {
                Vector2f value;
                std::string name;
                if (word == "anchor" && (words >> value.x >> value.y))
                    joint.SetAnchor(value);
                else if (word == "connected-anchor" && (words >> value.x >> value.y))
                    joint.SetConnectedAnchor(value);
                else if (word == "connected" && (words >> name) && objects.count(name) != 0 &&
                         objects[name]->QueryComponentExactTypeImplementation(kRigidbody2DClassID) != nullptr)
                    joint.SetConnectedBody(static_cast<Rigidbody2D*>(objects[name]->QueryComponentExactTypeImplementation(kRigidbody2DClassID)));
                else if (word == "motor" && (words >> value.x >> value.y))
                {
                    // Both joints share this struct: the second number is FORCE for a hinge and
                    // TORQUE for a wheel, and goes into the same field.
                    JointMotor2D motor;
                    motor.m_MotorSpeed = value.x;
                    motor.m_MaximumMotorForce = value.y;
                    if (keyword == "hinge")
                        static_cast<HingeJoint2D&>(joint).SetMotor(motor);
                    else
                        static_cast<WheelJoint2D&>(joint).SetMotor(motor);
                }
                else if (word == "limits" && keyword == "hinge" && (words >> value.x >> value.y))
                {
                    // Reached for a hinge only; `limits` on a wheel falls to the else below and
                    // refuses the line.
                    JointAngleLimits2D limits;
                    limits.m_LowerAngle = value.x;
                    limits.m_UpperAngle = value.y;
                    static_cast<HingeJoint2D&>(joint).SetLimits(limits);
                }
                else
                    return false;
            }
            joints.emplace_back(currentName, &joint);
            return true;
        }
        // Defaults for the colliders below; the polygon uses only `trigger`, as its points already
        // place it.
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
                // The word was taken as text so that `trigger` could be recognised, so x is parsed
                // from that text and y from the line itself. `0 0 2 0 0 1 trigger` gives the
                // points (0, 0), (2, 0) and (0, 1), then sets the flag.
                std::istringstream x(word);
                if (!(x >> point.x) || !(words >> point.y))
                    return false;
                path.push_back(point);
            }
            if (path.size() < 3)
                return false;
            // The inner braces make a list of one path, since AddPolygon takes several.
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
    // The thread, the memory manager and the registered initialisers come before the engine, and
    // the engine before the first scene, whose objects need the registered classes and the 2D
    // world.
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    EnsurePhysics2DEngine();
    // Declared before the reader, which holds a reference to it, so it is also destroyed after the
    // reader.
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
    // Done once the file is complete, so the colliders and joints written below a `move` line
    // exist by now. Moves run in file order.
    for (const auto& [body, target] : reader.moves)
        body->MovePosition(target);
    for (int step = 1; step <= reader.steps; ++step)
    {
        scene.Step();
        std::printf("step %d\n", step);
        // TakeMessages empties the log, so each step prints only what arrived since the last call.
        for (const std::string& message : scene.TakeMessages())
            std::printf("  %s\n", message.c_str());
        for (const auto& [name, object] : reader.bodies)
        {
            Transform& transform = TransformOf2D(*object);
            const Vector3f position = transform.GetPosition();
            const Quaternionf rotation = transform.GetRotation();
            // A turn by a about z is the quaternion (0, 0, sin(a/2), cos(a/2)), so atan2 gives
            // half the angle; 57.29578 turns radians into degrees. For 90 degrees z and w are both
            // 0.7071, atan2 gives 45 degrees, and twice that is 90. The result can lie anywhere
            // from -360 to 360, since q and -q are the same pose but read 360 degrees apart.
            const float degrees = 2.0f * std::atan2(rotation.z, rotation.w) * 57.29578f;
            std::printf("  %s at %s, %.2f degrees\n", name.c_str(), FormatVector2(Vector2f(position.x, position.y)).c_str(), degrees);
        }
        for (const auto& [name, joint] : reader.joints)
        {
            // The list holds base pointers, so the cast finds out which joint it is and thus which
            // value to print.
            if (HingeJoint2D* hinge = dynamic_cast<HingeJoint2D*>(joint))
                std::printf("  %s hinge at %.2f degrees\n", name.c_str(), hinge->GetJointAngle());
            else if (WheelJoint2D* wheel = dynamic_cast<WheelJoint2D*>(joint))
                std::printf("  %s wheel turning %.1f degrees/s\n", name.c_str(), wheel->GetJointSpeed());
        }
    }
    for (const SceneReader::Query& query : reader.queries)
    {
        // A fresh array for each query, so the count printed below belongs to this query alone.
        dynamic_array<RaycastHit2D> hits;
        if (query.cast)
            scene.Manager().CircleCastAll(query.origin, query.radius, query.direction, query.distance, -1, -INFINITY, INFINITY, hits);
        else
            scene.Manager().RaycastAll(query.origin, query.direction, query.distance, -1, -INFINITY, INFINITY, false, hits);
        std::printf("%s from %s: %d hits\n", query.cast ? "circle-cast" : "ray", FormatVector2(query.origin).c_str(), static_cast<int>(hits.size()));
        for (const RaycastHit2D& hit : hits)
            std::printf("  %s at %s, normal %s, distance %.2f\n", hit.collider->GetGameObject().GetName(), FormatVector2(hit.point).c_str(),
                        FormatVector2(hit.normal).c_str(), hit.distance);
    }
    return 0;
}
