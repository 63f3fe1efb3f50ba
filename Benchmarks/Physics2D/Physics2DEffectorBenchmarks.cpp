// An area effector (a fan) over 500 bodies: its per-step update, which draws
// once, turns its angle and pushes and drags every recorded body, against a
// plain loop applying the same force and drag to the same Box2D bodies.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tools/Physics2DScene/Physics2DSceneBuilder.h"

namespace
{
constexpr int kBodies = 500;
constexpr float kDt = 0.02f;

struct Fan
{
    Physics2DScene scene;
    AreaEffector2D* fan = nullptr;
    std::vector<b2Body*> bodies;

    Fan()
    {
        Vezod::GameObject& zone = scene.MakeObject("Fan", Vector3f(0.0f, 0.0f, 0.0f));
        scene.AddBox(zone, Vector2f(60.0f, 60.0f), Vector2f(0.0f, 0.0f), true).SetUsedByEffector(true);
        std::string error;
        fan = static_cast<AreaEffector2D*>(AddComponent(zone, "AreaEffector2D", &error));
        fan->SetForceAngle(90.0f);
        fan->SetDrag(0.5f);
        for (int i = 0; i < kBodies; ++i)
        {
            Vezod::GameObject& object = scene.MakeObject("Leaf", Vector3f(-25.0f + (i % 25) * 2.0f, -20.0f + (i / 25) * 2.0f, 0.0f));
            Rigidbody2D& body = scene.AddBody(object);
            body.SetGravityScale(0.0f);
            scene.AddCircle(object, 0.2f);
            bodies.push_back(body.GetBody());
        }
        scene.Step();
    }
};

void BM_FanOver500Bodies(benchmark::State& state)
{
    Fan fan;
    if (fan.fan->GetContacts().size() != static_cast<size_t>(kBodies))
        return state.SkipWithError("the fan does not hold every body");
    for (auto _ : state)
        fan.fan->ContactUpdateCallback(kDt);
    state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_FanOver500Bodies);

// Anchor: the same force (strength 10 straight up, no variation) and drag
// applied to the same bodies in a plain loop.
void BM_FanOver500Bodies_Anchor_PlainLoop(benchmark::State& state)
{
    Fan fan;
    const b2Vec2 force(0.0f, 10.0f);
    const float factor = 1.0f / (1.0f + 0.5f * kDt);
    for (auto _ : state)
    {
        for (b2Body* body : fan.bodies)
        {
            body->ApplyForce(force, body->GetWorldCenter(), true);
            body->SetLinearVelocity(factor * body->GetLinearVelocity());
        }
    }
    state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_FanOver500Bodies_Anchor_PlainLoop);
}  // namespace
