/*
 * Checks how an antialiasing level is chosen from the memory a back buffer would need and the
 * video memory there is. The tests set the global gGraphicsCaps and the global VR device, then
 * call the two functions, which read that state. The fixture puts both back, so a test may change
 * them freely.
 */
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceServices.h"
#include "Runtime/GraphicsDevice/Utilities/FSAALevel.h"

namespace fsaaleveltests
{
    // A VR device that refuses antialiasing on the back buffer.
    class NoMSAAVR : public IGfxDeviceVR
    {
    public:
        void BeginFrame(int) override {}
        void EndFrame(int) override {}
        void EndEye(int) override {}
        bool DisableBackBufferMSAA() override { return true; }
        bool CreateEyeTexture(unsigned, RenderSurfaceBase*) override { return false; }
        void ReleaseEyeTexture(RenderSurfaceBase*) override {}
    };

    // Saves the whole caps structure and restores it, since other tests in the process share it.
    // Multisampling is switched on so that a result of 0 comes from the case under test.
    class FSAALevelTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_Saved = gGraphicsCaps;
            gGraphicsCaps.hasMultiSample = true;
        }
        void TearDown() override
        {
            gGraphicsCaps = m_Saved;
            SetGfxDeviceVR(nullptr);
        }

    private:
        GraphicsCaps m_Saved;
    };

    TEST_F(FSAALevelTest, BudgetIsTheSmallestOfThreeLimits)
    {
        // Half of 1024 MB would be 524288 KB, so the fixed cap of 256 MB decides. At 256 MB the
        // half decides: 131072 KB.
        EXPECT_EQ(GetFSAAMemoryBudgetKB(1024.0f), 262144);
        EXPECT_EQ(GetFSAAMemoryBudgetKB(256.0f), 131072);
        // Video memory less 16 MB wins for small cards.
        EXPECT_EQ(GetFSAAMemoryBudgetKB(24.0f), 8192);
    }

    TEST_F(FSAALevelTest, SamplesWithinTheBudget)
    {
        struct Case
        {
            float videoMemoryMB;
            int width, height, requested, expected;
        };
        const Case cases[] = {
            // 1920 x 1080 x (4 + (4 + 4) x 8) needs 137,700 KB.
            {1024.0f, 1920, 1080, 8, 8},
            {256.0f, 1920, 1080, 8, 4},
            // A single sample is no antialiasing.
            {1024.0f, 64, 64, 1, 0},
            // Not even one sample fits: 2 halves to 1, which is none.
            {16.0f, 1920, 1080, 2, 0},
            {16.0f, 1920, 1080, 8, 0},
            // The 64 MB the platform once assumed turned 1080p multisampling off.
            {64.0f, 1920, 1080, 4, 0},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.videoMemoryMB);
            gGraphicsCaps.videoMemoryMB = c.videoMemoryMB;
            EXPECT_EQ(ChooseSuitableFSAALevel(c.width, c.height, 4, 4, 4, c.requested), c.expected);
        }
    }

    TEST_F(FSAALevelTest, NoMultisamplingOrAVRDeviceThatRefusesItGiveNone)
    {
        gGraphicsCaps.videoMemoryMB = 4096.0f;
        // The baseline: 4 samples fit here, so the zeros below come from the VR device and the
        // missing capability, not from the budget.
        EXPECT_EQ(ChooseSuitableFSAALevel(64, 64, 4, 4, 4, 4), 4);
        NoMSAAVR vr;
        SetGfxDeviceVR(&vr);
        EXPECT_EQ(ChooseSuitableFSAALevel(64, 64, 4, 4, 4, 4), 0);
        SetGfxDeviceVR(nullptr);
        gGraphicsCaps.hasMultiSample = false;
        EXPECT_EQ(ChooseSuitableFSAALevel(64, 64, 4, 4, 4, 4), 0);
    }
}
