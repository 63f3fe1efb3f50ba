/*
 * Exercises the process-wide graphics device state: the renderer lookups, the stored threading
 * mode, and the main-thread and real device together with the thread that owns the latter. The
 * first two tests need no device. The fixture tests start with none, create one through
 * MakeDevice, and then follow what the real-device accessors return as a separate real device is
 * set, handed over and destroyed.
 */
#include <thread>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"

namespace
{
    // The renderer table as the device layer names it: (value, name, threadable).
    struct RendererRow
    {
        int value;
        const char* name;
        bool threadable;
    };

    // The values run from 0 to 20 without a gap, so 21 is the first one outside the table.
    const RendererRow kRenderers[] = {
        {0, "OpenGL", true},       {1, "Direct3D 9", true},   {2, "Direct3D 11", true}, {3, "PS3", false},
        {4, "Null", false},        {5, "", false},            {6, "Xbox 360", true},    {7, "", false},
        {8, "OpenGL ES 2", false}, {9, "", false},            {10, "", false},          {11, "OpenGL ES 3", false},
        {12, "PS Vita", true},     {13, "PS4", true},         {14, "Xbox One", true},   {15, "PSM", false},
        {16, "Metal", false},      {17, "OpenGL Core", false}, {18, "Direct3D 12", true}, {19, "Nintendo 3DS", false},
        {20, "Wii U", true},
    };
}

TEST(GfxDeviceSetup, RendererNamesAndThreadableMaskFollowTheTable)
{
    for (const RendererRow& row : kRenderers)
    {
        SCOPED_TRACE(row.value);
        EXPECT_STREQ(row.name, GetGfxDeviceTypeName(static_cast<GfxDeviceRenderer>(row.value)));
        EXPECT_EQ(row.threadable, IsThreadableGfxDevice(static_cast<GfxDeviceRenderer>(row.value)));
    }
    // Both sides of the range are tried. 32 matters to a bit mask lookup, because shifting a
    // 32-bit value by 32 is undefined in C++.
    for (int outside : {21, 32, 1000, -1})
    {
        SCOPED_TRACE(outside);
        EXPECT_STREQ("Unknown device type", GetGfxDeviceTypeName(static_cast<GfxDeviceRenderer>(outside)));
        EXPECT_FALSE(IsThreadableGfxDevice(static_cast<GfxDeviceRenderer>(outside)));
    }
}

TEST(GfxDeviceSetup, ThreadingModeIsStored)
{
    // The mode is global, so it is put back at the end. A failed EXPECT does not leave the test,
    // so the restore still runs.
    const GfxThreadingMode saved = GetGfxThreadingMode();
    for (GfxThreadingMode mode : {kGfxThreadingModeThreaded, kGfxThreadingModeNonThreaded, kGfxThreadingModeDirect})
    {
        SetGfxThreadingMode(mode);
        EXPECT_EQ(mode, GetGfxThreadingMode());
    }
    SetGfxThreadingMode(saved);
}

class GfxDeviceAccess : public GfxDeviceTest
{
};

TEST_F(GfxDeviceAccess, EveryThreadOwnsTheDeviceWhileNoSeparateRealDeviceExists)
{
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_EQ(nullptr, GetRealGfxDevice());
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
    bool ownerOnOtherThread = false;
    // The join must come before the check, since the lambda writes a local by reference.
    std::thread([&] { ownerOnOtherThread = IsRealGfxDeviceThreadOwner(); }).join();
    EXPECT_TRUE(ownerOnOtherThread);

    RecordingGfxDevice& device = MakeDevice();
    EXPECT_TRUE(IsGfxDevice());
    EXPECT_EQ(&device, GetGfxDevice());
    EXPECT_EQ(&device, GetUncheckedGfxDevice());
    // Without a separate real device the main-thread device is the real one.
    EXPECT_EQ(&device, GetRealGfxDevice());
    EXPECT_EQ(&device, GetUncheckedRealGfxDevice());
}

TEST_F(GfxDeviceAccess, TheThreadThatSetsTheRealDeviceOwnsItUntilOwnershipMoves)
{
    RecordingGfxDevice& client = MakeDevice();
    RecordingGfxDevice* real = VEZOD_NEW(RecordingGfxDevice, kMemGfxDevice)();
    // The setting thread has ended once join returns, so the test's own thread must not count as
    // the owner.
    std::thread([&] { SetRealGfxDevice(real); }).join();
    EXPECT_EQ(real, GetRealGfxDevice());
    EXPECT_EQ(&client, GetGfxDevice());
    EXPECT_FALSE(IsRealGfxDeviceThreadOwner());

    SetRealGfxDeviceThreadOwnership();
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
    // Starts as true so that only a false written by the other thread can pass.
    bool otherOwns = true;
    std::thread([&] { otherOwns = IsRealGfxDeviceThreadOwner(); }).join();
    EXPECT_FALSE(otherOwns);

    // Destroying it frees it and falls back to the main-thread device.
    DestroyRealGfxDevice();
    EXPECT_EQ(&client, GetRealGfxDevice());
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
}
