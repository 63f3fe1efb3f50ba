// The scene's per-pair filter cache against a std::unordered_map: inserts,
// look-ups and erasures of every pair holding a shape, in random orders that
// make long probe runs wrap around the table's end.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <unordered_map>

#include "External/PxBullet/PxBulletInternal.h"
#include "External/PxBullet/PxPairFilterCache.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Tools/PhysicsScene/PhysicsSceneBuilder.h"

using physx::bt::PairFilter;
using physx::bt::PairFilterCache;

TEST(PairFilterCache, AgreesWithAMapThroughInsertsLookUpsAndShapeErasures)
{
    struct Case
    {
        uint32_t shapes;
        uint32_t seed;
    };
    // Few shapes give dense tables with runs across the end; many give growth.
    const Case cases[] = {{6, 1}, {12, 2}, {40, 3}, {200, 4}};
    for (const Case& c : cases)
    {
        PairFilterCache cache;
        std::unordered_map<uint64_t, PairFilter> model;
        std::mt19937 random(c.seed);
        for (int round = 0; round < 2000; ++round)
        {
            const uint32_t a = 1 + random() % c.shapes;
            const uint32_t b = 1 + random() % c.shapes;
            const uint64_t key = PairFilterCache::KeyOf(a, b);
            ASSERT_EQ(key, PairFilterCache::KeyOf(b, a));
            const unsigned operation = random() % 4;
            switch (operation)
            {
                case 0:
                case 1:
                {
                    const PairFilter value{(random() & 1) != 0, static_cast<physx::PxPairFlags>(random() & 0xFFFF)};
                    cache.Insert(key, value);
                    model[key] = value;
                    break;
                }
                case 2:
                {
                    cache.EraseSerial(a);
                    for (auto entry = model.begin(); entry != model.end();)
                        entry = (entry->first >> 32 == a || static_cast<uint32_t>(entry->first) == a) ? model.erase(entry) : std::next(entry);
                    break;
                }
                default:
                    break;
            }
            ASSERT_EQ(model.size(), cache.Size()) << "shapes " << c.shapes << " round " << round;
            if (operation != 2 && round % 8 != 0)
                continue;
            // After every erasure (and now and then): every pair of the model is found with its answer, and no other.
            for (uint32_t x = 1; x <= std::min(c.shapes, 40u); ++x)
            {
                for (uint32_t y = x; y <= std::min(c.shapes, 40u); ++y)
                {
                    const uint64_t probe = PairFilterCache::KeyOf(x, y);
                    auto expected = model.find(probe);
                    const PairFilter* found = cache.Find(probe);
                    if (expected == model.end())
                    {
                        ASSERT_EQ(nullptr, found) << x << "," << y;
                        continue;
                    }
                    ASSERT_NE(nullptr, found) << x << "," << y << " round " << round;
                    EXPECT_EQ(expected->second.collide, found->collide);
                    EXPECT_EQ(expected->second.flags, found->flags);
                }
            }
        }
    }
}

namespace
{
// The cache beside a std::map of what it should hold. Every key ever inserted
// is probed after each operation, so a pair left behind by an erasure, or one
// lost while its serial's list is tidied, shows at the operation that did it.
class CacheAndModel
{
public:
    void Insert(uint32_t a, uint32_t b)
    {
        const uint64_t key = PairFilterCache::KeyOf(a, b);
        const PairFilter value{((a ^ b ^ m_Inserts) & 1) != 0, static_cast<physx::PxPairFlags>((a * 31 + b + m_Inserts) & 0xFFFF)};
        ++m_Inserts;
        m_Cache.Insert(key, value);
        m_Model[key] = value;
        m_Seen.insert(key);
        Check("insert");
    }
    void Erase(uint32_t serial)
    {
        m_Cache.EraseSerial(serial);
        for (auto entry = m_Model.begin(); entry != m_Model.end();)
            entry = (entry->first >> 32 == serial || static_cast<uint32_t>(entry->first) == serial) ? m_Model.erase(entry) : std::next(entry);
        Check("erase of " + std::to_string(serial));
    }
    size_t Size() const { return m_Cache.Size(); }
    bool Failed() const { return m_Failed; }

private:
    void Check(const std::string& what)
    {
        if (m_Failed)
            return;
        ++m_Step;
        if (m_Model.size() != m_Cache.Size())
        {
            ADD_FAILURE() << "after " << what << " (operation " << m_Step << "): " << m_Cache.Size() << " pairs, expected " << m_Model.size();
            m_Failed = true;
            return;
        }
        for (uint64_t key : m_Seen)
        {
            const auto expected = m_Model.find(key);
            const PairFilter* found = m_Cache.Find(key);
            const bool agrees = expected == m_Model.end()
                                    ? found == nullptr
                                    : found != nullptr && found->collide == expected->second.collide && found->flags == expected->second.flags;
            if (!agrees)
            {
                ADD_FAILURE() << "after " << what << " (operation " << m_Step << "): pair " << (key >> 32) << "," << static_cast<uint32_t>(key)
                              << (expected == m_Model.end() ? " is still held" : found == nullptr ? " is missing" : " has another answer");
                m_Failed = true;
                return;
            }
        }
    }

    PairFilterCache m_Cache;
    std::map<uint64_t, PairFilter> m_Model;
    std::set<uint64_t> m_Seen;
    uint32_t m_Inserts = 0;
    size_t m_Step = 0;
    bool m_Failed = false;
};
}  // namespace

TEST(PairFilterCache, AgreesWithAMapThroughSequencesOfShapesLeavingAndComingBack)
{
    struct Case
    {
        const char* name;
        std::function<void(CacheAndModel&)> run;
    };
    const Case cases[] = {
        {"a serial with many pairs leaves, its partners meet each other, then every one leaves",
         [](CacheAndModel& c) {
             for (uint32_t s = 2; s <= 400; ++s)
                 c.Insert(1, s);
             c.Erase(1);
             for (uint32_t s = 2; s < 400; ++s)
                 c.Insert(s, s + 1);
             for (uint32_t s = 400; s >= 2; --s)
                 c.Erase(s);
         }},
        {"partners leave and come back under a serial that stays, many times over",
         [](CacheAndModel& c) {
             for (uint32_t s = 2; s <= 40; ++s)
                 c.Insert(1, s);
             for (int round = 0; round < 30; ++round)
             {
                 for (uint32_t s = 2 + round % 3; s <= 40; s += 3)
                 {
                     c.Erase(s);
                     c.Insert(s, 1);
                     if (round % 2 == 0)
                         c.Insert(s, 1);  // met again: the answer is replaced, not added
                 }
             }
             c.Erase(1);
             for (uint32_t s = 2; s <= 40; ++s)
                 c.Erase(s);
         }},
        {"the table grows while a serial lists pairs that are gone",
         [](CacheAndModel& c) {
             for (uint32_t s = 2; s <= 12; ++s)
                 c.Insert(1, s);
             for (uint32_t s = 2; s <= 12; ++s)
                 c.Erase(s);
             for (uint32_t a = 100; a < 160; ++a)
                 for (uint32_t b = a; b < a + 20; ++b)
                     c.Insert(a, b);
             c.Insert(1, 130);
             c.Erase(1);
             for (uint32_t s = 100; s < 180; ++s)
                 c.Erase(s);
         }},
        {"a serial leaves and comes back with other partners and with its old ones",
         [](CacheAndModel& c) {
             c.Insert(5, 6);
             c.Insert(7, 5);
             c.Insert(5, 5);
             c.Erase(5);
             c.Insert(5, 8);
             c.Insert(6, 5);
             c.Erase(6);
             c.Insert(5, 5);
             c.Erase(7);
             c.Erase(5);
         }},
        {"every shape of a dense scene leaves in a shuffled order",
         [](CacheAndModel& c) {
             std::mt19937 random(7);
             for (int i = 0; i < 1500; ++i)
                 c.Insert(1 + random() % 100, 1 + random() % 100);
             std::vector<uint32_t> order;
             for (uint32_t s = 1; s <= 100; ++s)
                 order.push_back(s);
             std::shuffle(order.begin(), order.end(), random);
             for (uint32_t s : order)
                 c.Erase(s);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CacheAndModel cache;
        c.run(cache);
        EXPECT_FALSE(cache.Failed());
        EXPECT_EQ(0u, cache.Size());
    }
}

// A shape's serial outlives its stay in a scene: an actor taken out, given
// other filter data and put back must be filtered anew, as must a shape whose
// filter data changes in the scene. Layer 9 is set to ignore the floor's, so
// a box whose old answer survived would stay on the floor.
TEST(PairFilterCache, ShapesThatLeaveAndComeBackAreFilteredAnew)
{
    EnsurePhysicsEngine();
    PhysicsScene scene;
    scene.Manager().IgnoreCollision(0, 9, true);
    scene.MakeStaticBox(Vector3f(0, -0.5f, 0), Vector3f(20, 0.5f, 20));
    Rigidbody* bodies[3];
    physx::PxShape* shapes[3];
    for (int i = 0; i < 3; ++i)
    {
        bodies[i] = &scene.MakeBody("box", Vector3f(4.0f * i, 0.5f, 0));
        shapes[i] = &scene.AttachBox(*bodies[i], Vector3f(0.5f, 0.5f, 0.5f));
    }
    auto height = [&](int i) { return bodies[i]->GetActor()->getGlobalPose().p.y; };
    for (int step = 0; step < 10; ++step)
        scene.Step();
    for (int i = 0; i < 3; ++i)
        ASSERT_NEAR(0.5f, height(i), 0.05f) << "box " << i << " rests on the floor";

    auto withLayer = [](physx::PxShape& shape, physx::PxU32 layer) {
        physx::PxFilterData data = shape.getSimulationFilterData();
        data.word0 = layer;
        shape.setSimulationFilterData(data);
    };
    // Box 0 leaves, is moved to the layer that passes through the floor, comes back.
    gPhysicsScene->removeActor(*bodies[0]->GetActor());
    withLayer(*shapes[0], 9);
    gPhysicsScene->addActor(*bodies[0]->GetActor());
    // Box 1 changes layer while in the scene.
    withLayer(*shapes[1], 9);
    // Box 2 leaves and comes back as it was.
    gPhysicsScene->removeActor(*bodies[2]->GetActor());
    gPhysicsScene->addActor(*bodies[2]->GetActor());
    for (int step = 0; step < 30; ++step)
        scene.Step();
    EXPECT_LT(height(0), -1.0f);
    EXPECT_LT(height(1), -1.0f);
    EXPECT_NEAR(0.5f, height(2), 0.05f);

    // Box 0 leaves again, back on the floor's layer, and comes back above it.
    gPhysicsScene->removeActor(*bodies[0]->GetActor());
    withLayer(*shapes[0], 0);
    bodies[0]->GetActor()->setGlobalPose(physx::PxTransform(physx::PxVec3(0, 2.0f, 0)));
    bodies[0]->GetActor()->setLinearVelocity(physx::PxVec3(0, 0, 0));
    gPhysicsScene->addActor(*bodies[0]->GetActor());
    for (int step = 0; step < 60; ++step)
        scene.Step();
    EXPECT_NEAR(0.5f, height(0), 0.05f);
}
