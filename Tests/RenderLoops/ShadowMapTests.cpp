// Shadow-map sizes against the formula and its caps worked out here, the
// memory fit with unknown, small and large video memory behind a large
// window, and the per-camera cache's first-entry-wins store.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/RenderLoops/ShadowMaps.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "gtest/gtest.h"

namespace
{
// The initialisers copy the three caps when the object is built and the destructor puts them back
// on any way out of the scope. The caps are global, so a test that changes one must declare this
// first or its values leak into later tests. A test that changes another cap needs a field for it
// here.
struct SavedShadowCaps
{
    float memory = gGraphicsCaps.videoMemoryMB;
    int maxRT = gGraphicsCaps.maxRenderTextureSize;
    int maxCube = gGraphicsCaps.maxCubeMapSize;
    ~SavedShadowCaps()
    {
        gGraphicsCaps.videoMemoryMB = memory;
        gGraphicsCaps.maxRenderTextureSize = maxRT;
        gGraphicsCaps.maxCubeMapSize = maxCube;
    }
};

// Gives 0 for zero or negative input, where the loop alone would leave 1. Exact powers stay as
// they are: 4 gives 4, while 2432 gives 4096. Input must not exceed 2^30, since the next doubling
// overflows int.
int PowerOfTwoAtLeast(double x)
{
    int p = 1;
    while (p < x)
        p *= 2;
    return x <= 0 ? 0 : p;
}
}  // namespace

TEST(ShadowMapSize, FollowsTheViewAndTheLightsSizeOnScreenWithinTheCaps)
{
    SavedShadowCaps saved;
    // Far above the largest expected side, 4096, so that in the table only the video memory
    // decides the cap.
    gGraphicsCaps.maxRenderTextureSize = 16384;
    gGraphicsCaps.maxCubeMapSize = 16384;
    struct Case
    {
        int type;
        float viewW, viewH, fracW, fracH;
        int shift;
        float memory;
    };
    // The memory figures lie on both sides of the 480 MB threshold below, and the tiny views and
    // fractions push the result under the minimum side.
    const Case cases[] = {
        {kLightDirectional, 640, 480, 1, 1, 0, 1024},  {kLightDirectional, 640, 480, 1, 1, 0, 256},
        {kLightDirectional, 320, 200, 1, 1, 2, 1024},  {kLightDirectional, 4, 4, 1, 1, 3, 1024},
        {kLightSpot, 640, 480, 0.3f, 0.5f, 0, 1024},   {kLightSpot, 640, 480, 1.0f, 1.0f, 0, 256},
        {kLightSpot, 640, 480, 0.01f, 0.01f, 1, 1024}, {kLightPoint, 640, 480, 0.4f, 0.9f, 0, 1024},
        {kLightPoint, 1920, 1080, 1.0f, 1.0f, 0, 1024}, {kLightPoint, 1920, 1080, 1.0f, 1.0f, 0, 100},
        {kLightArea, 640, 480, 1, 1, 0, 1024},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.videoMemoryMB = c.memory;
        const bool large = c.memory >= 480;
        int expected;
        if (c.type == kLightDirectional)
        {
            // The longer view side decides. 640 x 480 gives 3.8 * 640 = 2432, rounded up to 4096,
            // which 256 MB cuts to 2048. The shift applies after rounding: 4 x 4 gives 15, then
            // 16, then 16 >> 3 = 2, which the minimum lifts to 32.
            const int g = PowerOfTwoAtLeast(static_cast<int>(3.8 * static_cast<int>(std::max(c.viewW, c.viewH)))) >> c.shift;
            expected = g >= 32 ? std::min(g, large ? 4096 : 2048) : 32;
        }
        else if (c.type == kLightSpot)
        {
            // Each fraction scales its own view side before the larger is taken: 0.3 * 640 = 192
            // and 0.5 * 480 = 240, so 2 * 240 = 480 rounds up to 512.
            const int g = PowerOfTwoAtLeast(static_cast<int>(2 * std::max(c.fracW * c.viewW, c.fracH * c.viewH))) >> c.shift;
            expected = g >= 16 ? std::min(g, large ? 2048 : 1024) : 16;
        }
        else if (c.type == kLightPoint)
        {
            // As for spot lights but without the factor 2: 0.4 * 640 = 256 against 0.9 * 480 =
            // 432, which rounds up to 512.
            const int g = PowerOfTwoAtLeast(static_cast<int>(std::max(c.fracW * c.viewW, c.fracH * c.viewH))) >> c.shift;
            expected = g >= 16 ? std::min(g, large ? 1024 : 512) : 16;
        }
        else
            expected = 128;
        EXPECT_EQ(expected, CalculateShadowMapSize(c.type, c.viewW, c.viewH, c.fracW, c.fracH, c.shift))
            << "type " << c.type << " view " << c.viewW << "x" << c.viewH << " memory " << c.memory;
    }
    // The device's own limit caps too; NaN and negative sizes give the minimum.
    gGraphicsCaps.videoMemoryMB = 1024;
    gGraphicsCaps.maxRenderTextureSize = 1024;
    // 3.8 * 1920 = 7296 rounds up to 8192. The memory cap alone would allow 4096, so the 1024 seen
    // here comes from the device limit.
    EXPECT_EQ(1024, CalculateShadowMapSize(kLightDirectional, 1920, 1080, 1, 1, 0));
    EXPECT_EQ(32, CalculateShadowMapSize(kLightDirectional, NAN, NAN, 1, 1, 0));
    EXPECT_EQ(16, CalculateShadowMapSize(kLightSpot, 640, 480, -1.0f, NAN, 0));
}

TEST(ShadowMapSize, MemoryFitHalvesUntilTheMapFitsAndKnowsNoCapWithoutAFigure)
{
    const RenderTextureFormat shadowMap = static_cast<RenderTextureFormat>(3);
    // A 2560 x 1600 window: colour, depth and a few render textures in use.
    const long long used = 2560LL * 1600 * 8 + 6LL * 1024 * 1024;
    struct Case
    {
        float memoryMB;
        int side;
        bool cube;
    };
    for (const Case& c : {Case{0.0f, 4096, false}, Case{16.0f, 2048, false}, Case{64.0f, 4096, false}, Case{1024.0f, 4096, false},
                          Case{64.0f, 1024, true}})
    {
        int w = c.side, h = c.side;
        // The width and height are changed in place. The memory figure is in megabytes, the amount
        // in use in bytes.
        FitShadowMapToMemory(w, h, shadowMap, c.cube, c.memoryMB, used);
        if (c.memoryMB == 0.0f)
        {
            EXPECT_EQ(c.side, w);
            EXPECT_EQ(c.side, h);
            continue;
        }
        // In kilobytes: 30 percent of what the used memory leaves. That use is 38144 KB, so 64 MB
        // leaves 27392 KB and a budget of 8217 KB, while 16 MB gives a negative budget that no
        // size can meet.
        const long long budget = static_cast<long long>(0.3f * static_cast<float>(static_cast<long long>(c.memoryMB * 1024) - used / 1024));
        const long long estimate = EstimateRenderTextureSize(w, h, 1, shadowMap, kDepthFormat16, c.cube ? kTexDimCUBE : kTexDim2D, false) / 1024;
        if (budget > 0 && w >= 5)
        {
            EXPECT_LT(estimate, budget) << c.memoryMB << " MB";
            // Not halved more than needed.
            if (w < c.side)
            {
                // Doubling both sides undoes the last halving, and that larger map must have
                // failed the fit. An estimate equal to the budget counts as not fitting, the exact
                // opposite of the strict comparison above.
                EXPECT_GE(EstimateRenderTextureSize(w * 2, h * 2, 1, shadowMap, kDepthFormat16, c.cube ? kTexDimCUBE : kTexDim2D, false) / 1024,
                          budget);
            }
        }
        else
            // The window alone takes more than the card has: the map ends too small and is dropped.
            EXPECT_LT(w, 10) << c.memoryMB << " MB";
    }
}

TEST(ShadowMapCache, TheFirstStoreWinsAndLookupsFindOnlyStoredLights)
{
    ShadowMapCache* cache = CreateShadowMapCache();
    // A null light is an ordinary key in this test. Nothing is stored yet, so the lookup must come
    // back empty.
    EXPECT_EQ(nullptr, FindShadowMapInCache(cache, nullptr));
    ShadowCachingData first;
    first.cascadeCount = 2;
    first.splitDistances[1] = 3.0f;
    ShadowCachingData second;
    second.cascadeCount = 4;
    EXPECT_TRUE(StoreShadowMapInCache(cache, first, nullptr));
    EXPECT_FALSE(StoreShadowMapInCache(cache, second, nullptr));
    ShadowCachingData* found = FindShadowMapInCache(cache, nullptr);
    // Fatal, because the pointer is dereferenced next.
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(2, found->cascadeCount);
    EXPECT_EQ(3.0f, found->splitDistances[1]);
    ClearShadowMapCache(cache);
    EXPECT_EQ(nullptr, FindShadowMapInCache(cache, nullptr));
    // After the clear the same key can be stored again, so the earlier refusal came from the entry
    // and not from the key.
    EXPECT_TRUE(StoreShadowMapInCache(cache, second, nullptr));
    DestroyShadowMapCache(cache);
    DestroyShadowMapCache(nullptr);
    EXPECT_FALSE(StoreShadowMapInCache(nullptr, first, nullptr));
}

TEST(ShadowCasterOrder, MaterialKeyFirstTwoSidedLastThenMeshAndNearestFirst)
{
    Matrix4x4f worldToClip;
    worldToClip.SetPerspective(60.0f, 1.0f, 1.0f, 101.0f);
    // Camera space looks down -z: z = -1 is the near plane, -101 the far one.
    const uint32_t nearKey = MakeShadowCasterKey1(7, Vector3f(0, 0, -2), worldToClip);
    const uint32_t farKey = MakeShadowCasterKey1(7, Vector3f(0, 0, -90), worldToClip);
    EXPECT_EQ(7u, nearKey >> 16);
    EXPECT_LT(nearKey & 0x3FFF, farKey & 0x3FFF);
    // Beyond the far plane: the largest depth; in front of the near plane and NaN: 0.
    EXPECT_EQ(16383u, MakeShadowCasterKey1(7, Vector3f(0, 0, -500), worldToClip) & 0xFFFF);
    EXPECT_EQ(0u, MakeShadowCasterKey1(7, Vector3f(0, 0, -0.5f), worldToClip) & 0xFFFF);
    EXPECT_EQ(0u, MakeShadowCasterKey1(7, Vector3f(NAN, 0, -2), worldToClip) & 0xFFFF);

    const uint32_t material = 0x1234u;
    // Listed in the reverse of the expected order, with the third value as the caster's index, so
    // a sorter that does nothing fails.
    std::vector<CompactCasterSortData> entries = {
        {farKey, material | 0x80000000u, 0, 0},  // two-sided, same material
        {farKey, material, 1, 0},
        {nearKey, material, 2, 0},
        {MakeShadowCasterKey1(3, Vector3f(0, 0, -90), worldToClip), material, 3, 0},
        {nearKey, 0x10u, 4, 0},
    };
    std::sort(entries.begin(), entries.end(), CompactShadowCasterKeySorter());
    std::vector<int> order;
    for (const CompactCasterSortData& e : entries)
        order.push_back(e.casterIndex);
    // Material 0x10 is lowest, so 4 leads. Within 0x1234, mesh 3 beats mesh 7 although it is far
    // away, then near (2) precedes far (1). Bit 31 makes entry 0's material key the largest. No
    // two entries tie, so the unstable std::sort has just one valid result.
    EXPECT_EQ((std::vector<int>{4, 3, 2, 1, 0}), order);
}
