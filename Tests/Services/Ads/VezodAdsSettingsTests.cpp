// The ads settings: defaults, the platform bits (only iOS and Android change,
// reads take the platform mod 32), game ids, the stored order, and the calls.
#include <gtest/gtest.h>

#include "Runtime/Services/Generated/ExportVezodAdsBindings.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Services/Ads/VezodAdsSettings.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Services/Ads/SettingsTestSupport.h"

namespace
{
// Checks the ads settings object through its own methods, through binary streams and through the
// script calls. Each test gets a freshly produced and reset object, which needs the class registry
// that the suite sets up once beforehand. The object is not in the manager slot at first, so the
// script calls can be tried both without settings and, once a test fills the slot, with them.
// Teardown empties the slot and destroys the object, so no test sees the state of another.
class VezodAdsSettingsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { settingstest::EnsureClassesRegistered(); }
    void SetUp() override
    {
        // Produce returns a general object that is cast without a check, so the class ID has to be
        // the one of this type.
        m_Settings = static_cast<VezodAdsSettings*>(Object::Produce(kVezodAdsSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Settings, nullptr);
        m_Settings->Reset();
    }
    void TearDown() override
    {
        // The slot is emptied before the object is destroyed, so it never holds a dangling
        // pointer. This also runs after a test that stopped at a failed assertion.
        SetManagerPtrInContext(ManagerContext::kVezodAdsSettings, nullptr);
        DestroySingleObject(m_Settings);
    }
    VezodAdsSettings* m_Settings = nullptr;
};
}  // namespace

TEST_F(VezodAdsSettingsTest, DefaultsEnableEveryPlatformWithEmptyIds)
{
    EXPECT_FALSE(m_Settings->GetEnabled());
    EXPECT_TRUE(m_Settings->GetInitializeOnStartup());
    EXPECT_FALSE(m_Settings->GetTestMode());
    EXPECT_EQ(m_Settings->GetEnabledPlatforms(), 0xFFFFFFFFu);
    // 40 and -1 lie outside the mask's 32 bits and must still read as enabled, since every bit
    // they could wrap to is set.
    for (int platform : {0, 2, 5, 8, 11, 31, 40, -1})
        EXPECT_TRUE(m_Settings->IsPlatformEnabled(platform)) << platform;
    EXPECT_EQ(m_Settings->GetGameId(8), "");
    EXPECT_EQ(m_Settings->GetGameId(11), "");
    EXPECT_EQ(m_Settings->GetClassID(), 292);
}

TEST_F(VezodAdsSettingsTest, OnlyTheTwoPlatformsChangeAndReadsWrapAt32)
{
    m_Settings->SetPlatformEnabled(8, false);
    // Only bit 8 is cleared, which leaves 0xFFFFFEFF.
    EXPECT_EQ(m_Settings->GetEnabledPlatforms(), ~(1u << 8));
    m_Settings->SetPlatformEnabled(5, false);
    m_Settings->SetPlatformEnabled(40, false);
    m_Settings->SetPlatformEnabled(-3, false);
    EXPECT_EQ(m_Settings->GetEnabledPlatforms(), ~(1u << 8));
    EXPECT_TRUE(m_Settings->IsPlatformEnabled(5));
    // 40 mod 32 is 8, so this reads the bit cleared above.
    EXPECT_FALSE(m_Settings->IsPlatformEnabled(40));
    m_Settings->SetPlatformEnabled(11, false);
    m_Settings->SetPlatformEnabled(8, true);
    // Enabling 8 sets its bit again and leaves bit 11 as the only one cleared: 0xFFFFF7FF.
    EXPECT_EQ(m_Settings->GetEnabledPlatforms(), ~(1u << 11));
}

TEST_F(VezodAdsSettingsTest, GameIdsOfOtherPlatformsAreRefused)
{
    m_Settings->SetGameId(8, "ios-game");
    m_Settings->SetGameId(11, "android-game");
    // The capture starts after the two accepted ids are set, so the errors counted below come from
    // the refused get and set alone.
    LogCapture log;
    EXPECT_EQ(m_Settings->GetGameId(2), "Invalid Game Id");
    m_Settings->SetGameId(2, "other");
    // This must stop the test when it fails, because the next lines index both entries.
    ASSERT_EQ(log.Errors().size(), 2u);
    EXPECT_EQ(log.Errors()[0], "Error: Trying to get gameId on unsupported platform");
    EXPECT_EQ(log.Errors()[1], "Error: Trying to set gameId on unsupported platform");
    // The refused set for platform 2 must not spill into either stored id.
    EXPECT_EQ(m_Settings->GetGameId(8), "ios-game");
    EXPECT_EQ(m_Settings->GetGameId(11), "android-game");
    // Reset restores the ids too.
    m_Settings->Reset();
    EXPECT_EQ(m_Settings->GetGameId(11), "");
}

TEST_F(VezodAdsSettingsTest, StreamPutsTheMaskAfterTheFlags)
{
    // Hand-made: three flags, two alignment bytes... one byte to 4, the mask,
    // then each id as a length, its bytes and padding to 4.
    const uint8_t stream[] = {1, 0, 1, 0,  0xFF, 0xFE, 0xFF, 0x7F,  3, 0, 0, 0, 'i', 'o', 's', 0,  5, 0, 0, 0, 'd', 'r', 'o', 'i', 'd', 0, 0, 0};
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(stream, stream + sizeof(stream));
    {
        MemoryCacheReader cacher(bytes);
        StreamedBinaryRead<false> reader;
        reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
        m_Settings->VirtualRedirectTransfer(reader);
        EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
        reader.GetCachedReader().End();
    }
    EXPECT_TRUE(m_Settings->GetEnabled());
    EXPECT_FALSE(m_Settings->GetInitializeOnStartup());
    EXPECT_TRUE(m_Settings->GetTestMode());
    // The mask is stored low byte first: FF FE FF 7F reads as 0x7FFFFEFF, with bits 8 and 31 off.
    // Four different positions in the value make a wrong byte order or offset show up.
    EXPECT_EQ(m_Settings->GetEnabledPlatforms(), 0x7FFFFEFFu);
    EXPECT_EQ(m_Settings->GetGameId(8), "ios");
    EXPECT_EQ(m_Settings->GetGameId(11), "droid");

    dynamic_array<uint8_t> written(kMemTempAlloc);
    {
        MemoryCacheWriter cacher(written);
        StreamedBinaryWrite<false> transfer;
        transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
        m_Settings->VirtualRedirectTransfer(transfer);
        // Writing has to be completed before the size and bytes of the output are compared.
        ASSERT_TRUE(transfer.GetCachedWriter().CompleteWriting());
    }
    // The sizes must match first, since std::equal walks the written length and would run past a
    // shorter array. The 28 bytes are 4 for the flags, 4 for the mask, 8 for "ios" and 12 for
    // "droid", padding included.
    ASSERT_EQ(written.size(), sizeof(stream));
    EXPECT_TRUE(std::equal(written.begin(), written.end(), stream));
}

TEST_F(VezodAdsSettingsTest, ScriptCallsUseTheSettingsInTheirSlot)
{
    // Without settings loaded: the defaults of nothing, and no change.
    EXPECT_FALSE(VezodAdsManager_Get_Custom_PropEnabled());
    // The object's own default for platform 8 is enabled, so false here shows that the call had no
    // settings to ask.
    EXPECT_FALSE(VezodAdsManager_CUSTOM_IsPlatformEnabled(8));
    VezodAdsManager_Set_Custom_PropEnabled(1);

    SetManagerPtrInContext(ManagerContext::kVezodAdsSettings, m_Settings);
    ASSERT_EQ(GetVezodAdsSettingsPtr(), m_Settings);
    // Still false, so the set made while the slot was empty did not reach this object.
    EXPECT_FALSE(VezodAdsManager_Get_Custom_PropEnabled());
    // Any nonzero value counts as true, not just 1.
    VezodAdsManager_Set_Custom_PropEnabled(2);
    EXPECT_TRUE(m_Settings->GetEnabled());
    EXPECT_TRUE(VezodAdsManager_Get_Custom_PropInitializeOnStartup());
    VezodAdsManager_Set_Custom_PropInitializeOnStartup(0);
    EXPECT_FALSE(m_Settings->GetInitializeOnStartup());
    VezodAdsManager_Set_Custom_PropTestMode(1);
    EXPECT_TRUE(VezodAdsManager_Get_Custom_PropTestMode());
    VezodAdsManager_CUSTOM_SetPlatformEnabled(8, 0);
    // 40 wraps to bit 8, just switched off, while 41 wraps to bit 9, which is still on.
    EXPECT_FALSE(VezodAdsManager_CUSTOM_IsPlatformEnabled(40));
    EXPECT_TRUE(VezodAdsManager_CUSTOM_IsPlatformEnabled(41));
}

TEST_F(VezodAdsSettingsTest, TruncatedAndHostileStreamsAreReadWithoutOverrun)
{
    const uint8_t hostile[] = {1, 1, 1, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'x', 'y'};
    // The cuts fall in different places: 2 bytes end within the flags, 9 end one byte into the
    // first id's length, and the full 14 give a length of 0x7FFFFFFF with only two bytes behind
    // it.
    for (size_t size : {size_t(2), size_t(9), sizeof(hostile)})
    {
        SCOPED_TRACE(size);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.assign(hostile, hostile + size);
        MemoryCacheReader cacher(bytes);
        StreamedBinaryRead<false> reader;
        reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
        LogCapture log;
        m_Settings->VirtualRedirectTransfer(reader);
        // Running out of data is reported by the reader's state; the transfer itself returns
        // normally.
        EXPECT_TRUE(reader.GetCachedReader().IsOutOfBounds());
        reader.GetCachedReader().End();
        // No id longer than the stream's bytes.
        EXPECT_LE(m_Settings->GetGameId(8).size(), size);
    }
}
