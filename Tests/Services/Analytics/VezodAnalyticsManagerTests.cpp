// The analytics settings: defaults, a reset that keeps the endpoints, the
// stored order, the calls, and the per-installation device identifier.
#include <gtest/gtest.h>

#include "Runtime/Services/Generated/ExportVezodAnalyticsManagerBindings.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Platform/Linux/SystemInfo/SystemInfoLinux.h"
#include "Runtime/Engine/Preferences/PlayerPrefs.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Services/Analytics/VezodAnalyticsManager.h"
#include "Tests/Services/Ads/SettingsTestSupport.h"

namespace
{
// Checks the analytics manager: its flags and endpoints, its stream layout, the script calls and
// the device identifier. Each test works on a freshly produced and reset manager, which the script
// calls reach only after the test has put it into the context slot. The device identifier is
// static and lives in the player preferences instead of the manager, so teardown clears those as
// well as the slot and the object.
class VezodAnalyticsManagerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { settingstest::EnsureClassesRegistered(); }
    void SetUp() override
    {
        m_Manager = static_cast<VezodAnalyticsManager*>(Object::Produce(kVezodAnalyticsManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Manager, nullptr);
        m_Manager->Reset();
    }
    void TearDown() override
    {
        // Emptied before the manager is destroyed, so that the slot never points to a dead object.
        SetManagerPtrInContext(ManagerContext::kVezodAnalyticsManager, nullptr);
        DestroySingleObject(m_Manager);
        // Preferences outlast the manager, so an identifier made by one test would otherwise be
        // found by the next.
        PlayerPrefs::DeleteAll();
    }
    VezodAnalyticsManager* m_Manager = nullptr;
};
}  // namespace

TEST_F(VezodAnalyticsManagerTest, ResetRestoresTheFlagsButKeepsTheEndpoints)
{
    EXPECT_FALSE(m_Manager->GetEnabled());
    EXPECT_TRUE(m_Manager->GetInitializeOnStartup());
    EXPECT_FALSE(m_Manager->GetTestMode());
    EXPECT_EQ(m_Manager->GetClassID(), 303);
    // Each flag is set to the opposite of its default, so a reset that missed one would show.
    m_Manager->SetEnabled(true);
    m_Manager->SetInitializeOnStartup(false);
    m_Manager->SetTestMode(true);
    m_Manager->SetTestEventUrl("http://127.0.0.1:1/events");
    m_Manager->SetTestConfigUrl("http://127.0.0.1:1/config");
    m_Manager->Reset();
    EXPECT_FALSE(m_Manager->GetEnabled());
    EXPECT_TRUE(m_Manager->GetInitializeOnStartup());
    EXPECT_FALSE(m_Manager->GetTestMode());
    // The endpoints hold what was set before the reset, unlike the flags, which are back at off,
    // on, off.
    EXPECT_EQ(m_Manager->GetTestEventUrl(), "http://127.0.0.1:1/events");
    EXPECT_EQ(m_Manager->GetTestConfigUrl(), "http://127.0.0.1:1/config");
}

TEST_F(VezodAnalyticsManagerTest, StreamHoldsTheFlagsThenTheTwoUrls)
{
    // Three flags and one padding byte, then a length of 2 with "ev" and two padding bytes, then a
    // length of 0 with nothing after it: 4 + 8 + 4 = 16 bytes.
    const uint8_t stream[] = {0, 1, 1, 0,  2, 0, 0, 0, 'e', 'v', 0, 0,  0, 0, 0, 0};
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(stream, stream + sizeof(stream));
    {
        MemoryCacheReader cacher(bytes);
        StreamedBinaryRead<false> reader;
        reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
        m_Manager->VirtualRedirectTransfer(reader);
        EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
        reader.GetCachedReader().End();
    }
    EXPECT_FALSE(m_Manager->GetEnabled());
    EXPECT_TRUE(m_Manager->GetInitializeOnStartup());
    EXPECT_TRUE(m_Manager->GetTestMode());
    EXPECT_EQ(m_Manager->GetTestEventUrl(), "ev");
    // A zero length gives an empty string and takes no bytes beyond the length itself.
    EXPECT_EQ(m_Manager->GetTestConfigUrl(), "");
    dynamic_array<uint8_t> written(kMemTempAlloc);
    {
        MemoryCacheWriter cacher(written);
        StreamedBinaryWrite<false> transfer;
        transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
        m_Manager->VirtualRedirectTransfer(transfer);
        ASSERT_TRUE(transfer.GetCachedWriter().CompleteWriting());
    }
    // Checked before std::equal, which trusts the array to be at least as long as the written
    // bytes.
    ASSERT_EQ(written.size(), sizeof(stream));
    EXPECT_TRUE(std::equal(written.begin(), written.end(), stream));
}

TEST_F(VezodAnalyticsManagerTest, ScriptCallsUseTheManagerInItsSlot)
{
    // The manager made in SetUp has this flag on, so false shows that an empty slot answers for
    // itself.
    EXPECT_FALSE(VezodAnalyticsManager_Get_Custom_PropInitializeOnStartup());
    VezodAnalyticsManager_Set_Custom_PropEnabled(1);
    SetManagerPtrInContext(ManagerContext::kVezodAnalyticsManager, m_Manager);
    // The set made before the slot was filled was dropped and not kept for later.
    EXPECT_FALSE(m_Manager->GetEnabled());
    // Any nonzero value switches the flag on.
    VezodAnalyticsManager_Set_Custom_PropEnabled(7);
    EXPECT_TRUE(VezodAnalyticsManager_Get_Custom_PropEnabled());
    VezodAnalyticsManager_Set_Custom_PropInitializeOnStartup(0);
    EXPECT_FALSE(VezodAnalyticsManager_Get_Custom_PropInitializeOnStartup());
    VezodAnalyticsManager_Set_Custom_PropTestMode(1);
    EXPECT_TRUE(VezodAnalyticsManager_Get_Custom_PropTestMode());
    EXPECT_FALSE(VezodAnalyticsManager_Get_Custom_PropVezodAdsTrackingEnabled());
    // With no ads identifier present the result is a null pointer, not an empty string, so callers
    // have to test for it.
    EXPECT_EQ(m_Manager->GetVezodAdsId(), nullptr);
}

TEST_F(VezodAnalyticsManagerTest, DeviceIdentifierIsRandomPerInstallationAndKept)
{
    // Starts without a stored identifier, so the first call has to make one.
    PlayerPrefs::DeleteAll();
    const std::string first = VezodAnalyticsManager::GetDeviceUniqueIdentifier();
    ASSERT_EQ(first.size(), 32u);
    // All 32 characters are lowercase hex digits, which is room for 128 bits.
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The second call must return the stored value and not draw another.
    EXPECT_EQ(VezodAnalyticsManager::GetDeviceUniqueIdentifier(), first);
    // The value must not simply be the machine's own identifier, which would survive a
    // reinstallation.
    EXPECT_NE(first, systeminfo::GetDeviceUniqueIdentifier());
    // A new installation (the preferences gone) gets a new value.
    PlayerPrefs::DeleteAll();
    // With 128 random bits, two draws being equal by chance is too unlikely to matter here.
    EXPECT_NE(VezodAnalyticsManager::GetDeviceUniqueIdentifier(), first);
    // A stored value that is not ours is replaced.
    PlayerPrefs::SetString("VezodAnalyticsDeviceIdentifier", "../../etc");
    // The planted text has 9 characters, so a result of 32 shows that it was not handed back.
    EXPECT_EQ(VezodAnalyticsManager::GetDeviceUniqueIdentifier().size(), 32u);
}
