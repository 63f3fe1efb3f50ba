// The scene's per-pair filter cache against a std::unordered_map: inserts,
// look-ups and erasures of every pair holding a shape, in random orders that
// make long probe runs wrap around the table's end.
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "External/PxBullet/PxPairFilterCache.h"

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
