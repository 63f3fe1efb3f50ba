/*
 * Checks how GraphicsSettings is stored and read in both byte orders, and how it resets and looks
 * up shaders in memory. The parameterised tests fill a scoped manager either from hand-built bytes
 * or from a struct that has one setting less, then compare modes and list sizes. The first of them
 * also writes the manager back and expects identical bytes. The last test sets fields directly and
 * needs no byte order.
 */
#include "Runtime/Camera/GraphicsSettings.h"

#include <gtest/gtest.h>

#include "Tests/Player/Support/PlayerTestSupport.h"

namespace
{
// Written field by field from the stored layout of version 4: per setting the
// mode, then the reference; then the two lists.
std::vector<uint8_t> HandWrittenGraphicsSettings(bool bigEndian)
{
    StoredFields stored(bigEndian);
    stored.I32(3).Ref(0, 0);
    stored.I32(1).Ref(0, 0);
    stored.I32(7).Ref(0, 0);
    // A list is its element count followed by that many references, so the 2 here needs two Ref
    // calls; zero references still count as elements.
    stored.I32(2).Ref(0, 0).Ref(0, 0);
    stored.I32(1).Ref(0, 0);
    return stored.Bytes();
}

// An older layout without the light pre-pass setting.
struct GraphicsSettingsWithoutLegacyDeferred
{
    BuiltinShaderSettings deferred, reflections;
    std::vector<PPtr<Shader>> always;
    std::vector<PPtr<ShaderVariantCollection>> preloaded;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Same version number as the full layout, so the absent setting is the only difference the
        // reader has to cope with.
        transfer.SetVersion(4);
        transfer.Transfer(deferred, "m_Deferred");
        transfer.Transfer(reflections, "m_DeferredReflections");
        transfer.Transfer(always, "m_AlwaysIncludedShaders");
        transfer.Transfer(preloaded, "m_PreloadedShaders");
    }
};

class GraphicsSettingsStoredForm : public BothByteOrders
{
};
}  // namespace

TEST_P(GraphicsSettingsStoredForm, ModesAndListsReadAndWriteBackTheSameBytes)
{
    const bool bigEndian = GetParam();
    const std::vector<uint8_t> bytes = HandWrittenGraphicsSettings(bigEndian);
    ScopedManager<GraphicsSettings> settings;
    const StreamedReadOutcome outcome = ReadStored(*settings, bytes, bigEndian);
    ASSERT_FALSE(outcome.outOfBounds);
    // Reading every byte shows that no trailing field was skipped, which the size checks alone
    // would not.
    EXPECT_EQ(bytes.size(), outcome.consumed);
    EXPECT_EQ(3, settings->m_Deferred.m_Mode);
    EXPECT_EQ(1, settings->m_DeferredReflections.m_Mode);
    EXPECT_EQ(7, settings->m_LegacyDeferred.m_Mode);
    EXPECT_EQ(2u, settings->m_AlwaysIncludedShaders.size());
    EXPECT_EQ(1u, settings->m_PreloadedShaders.size());
    EXPECT_EQ(bytes, WriteStored(*settings, bigEndian));
    // Truncated data stops at the end of the bytes.
    const std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + 10);
    // The five integers alone take 20 bytes, so 10 bytes must run out before the lists.
    ScopedManager<GraphicsSettings> partial;
    EXPECT_TRUE(ReadStored(*partial, truncated, bigEndian).outOfBounds);
}

TEST_P(GraphicsSettingsStoredForm, DataWithoutTheLegacyDeferredSettingKeepsItsDefaults)
{
    GraphicsSettingsWithoutLegacyDeferred old;
    old.deferred.m_Mode = 5;
    old.always.resize(3);
    ScopedManager<GraphicsSettings> settings;
    ReadOlderLayout(*settings, old, "GraphicsSettings", GetParam());
    EXPECT_EQ(5, settings->m_Deferred.m_Mode);
    EXPECT_EQ(1, settings->m_LegacyDeferred.m_Mode);
    EXPECT_EQ(0, settings->m_LegacyDeferred.m_Shader.GetInstanceID());
    EXPECT_EQ(3u, settings->m_AlwaysIncludedShaders.size());
}

// Bool() yields false and true, so each TEST_P above runs once per byte order.
INSTANTIATE_TEST_SUITE_P(Player, GraphicsSettingsStoredForm, ::testing::Bool(), ByteOrderName);

TEST(GraphicsSettings, SmartResetKeepsReferencesAndAlwaysIncludedLooksUpIDs)
{
    ScopedManager<GraphicsSettings> settings;
    settings->m_Deferred.m_Mode = 4;
    settings->m_Deferred.m_Shader = PPtr<Shader>(1234);
    // Starts at 0, and the deferred mode at 4, so neither can equal the expected 1 unless
    // SmartReset changes it.
    settings->m_LegacyDeferred.m_Mode = 0;
    settings->m_AlwaysIncludedShaders = {PPtr<Shader>(10), PPtr<Shader>(20)};
    settings->SmartReset();
    EXPECT_EQ(1, settings->m_Deferred.m_Mode);
    EXPECT_EQ(1, settings->m_LegacyDeferred.m_Mode);
    EXPECT_EQ(1234, settings->m_Deferred.m_Shader.GetInstanceID());
    EXPECT_TRUE(settings->IsAlwaysIncludedShader(PPtr<Shader>(20)));
    EXPECT_FALSE(settings->IsAlwaysIncludedShader(PPtr<Shader>(30)));
    // References to nothing: no material, no warm-up, no message.
    Vezod::Material* slot = nullptr;
    settings->m_Deferred.CreateMaterialIfNeeded(&slot, 2);
    EXPECT_EQ(nullptr, slot);
    // Covers two kinds of entry without an object: ID 0, and an ID for which this test creates
    // nothing.
    settings->m_PreloadedShaders = {PPtr<ShaderVariantCollection>(0), PPtr<ShaderVariantCollection>(999)};
    settings->WarmupPreloadedShaders();
}
