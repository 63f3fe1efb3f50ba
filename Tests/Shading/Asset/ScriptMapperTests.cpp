// The shader name map: former names, equal names and the hide-and-don't-save
// rule, re-registration, the look-ups of shaders that are not baked (recorded
// once in the dependency list), and the stored map guarded by the preload flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderNameMap.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Shading/Asset/ShaderAssetTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
    const char* const kNamedProgram = R"(Program "vp" { SubProgram "opengl " { "!!GLSL" } } Program "fp" { SubProgram "opengl " { "!!GLSL" } })";

    std::string Named(const std::string& name, const std::string& rest = std::string())
    {
        return "Shader \"" + name + "\" { SubShader { Pass { Name \"P\" " + kNamedProgram + " } } " + rest + " }";
    }

    class NameMap : public shaderasset::RecordingDeviceTest
    {
    protected:
        void SetUp() override
        {
            RecordingDeviceTest::SetUp();
            m_Mapper = static_cast<ScriptMapper*>(Object::Produce(kScriptMapperClassID, 0, kMemBaseObject, kCreateObjectDefault));
            ASSERT_NE(nullptr, m_Mapper);
            m_Mapper->Reset();
            SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        }
        void TearDown() override
        {
            SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
            if (m_Mapper)
                DestroySingleObject(m_Mapper);
            RecordingDeviceTest::TearDown();
        }

        Shader* Make(const std::string& name) { return m_Files.MakeShader(Named(name)); }

        ScriptMapper* m_Mapper = nullptr;
    };
}

TEST_F(NameMap, FormerNamesAreAskedForOnlyWhenTheNameIsMissing)
{
    Shader* legacy = Make("Legacy Shaders/Diffuse");
    Shader* old = Make("Diffuse");
    Shader* skybox = Make("Skybox/6 Sided");
    m_Mapper->AddShader(*legacy);
    m_Mapper->AddShader(*skybox);
    struct Case
    {
        const char* name;
        Shader* found;
    };
    const Case before[] = {
        {"Diffuse", legacy},                 // former name of a registered one
        {"Legacy Shaders/Diffuse", legacy},  // itself
        {"RenderFX/Skybox", skybox},
        {" Diffuse", legacy},                // the former name with its leading space
        {"diffuse", nullptr},                // exact and case-sensitive
        {"Skybox/Cubemap", nullptr},
    };
    for (const Case& c : before)
        EXPECT_EQ(c.found, m_Mapper->FindShader(c.name)) << c.name;
    // The name itself wins over the table; the table never maps backwards.
    m_Mapper->AddShader(*old);
    EXPECT_EQ(old, m_Mapper->FindShader("Diffuse"));
    m_Mapper->AddShader(*legacy);
    DestroySingleObject(legacy);
    EXPECT_EQ(nullptr, m_Mapper->FindShader("Legacy Shaders/Diffuse")) << "an unloadable entry is skipped";
}

TEST_F(NameMap, LaterEqualNamesWinUnlessHiddenAndNeverSaved)
{
    Shader* made[3] = {Make("Test/Same"), Make("Test/Same"), Make("Test/Same")};
    // The map's order is that of the references (instance IDs), not that of
    // registration: registered last to first here.
    std::sort(made, made + 3, [](Shader* a, Shader* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    Shader* const first = made[0];
    Shader* const second = made[1];
    Shader* const third = made[2];
    m_Mapper->AddBuiltinShader("Test/Same", PPtr<Shader>(third));
    m_Mapper->AddBuiltinShader("Test/Same", PPtr<Shader>(first));
    m_Mapper->AddBuiltinShader("Test/Same", PPtr<Shader>(second));
    EXPECT_EQ(third, m_Mapper->FindShader("Test/Same"));
    third->SetHideFlags(61);
    EXPECT_EQ(second, m_Mapper->FindShader("Test/Same"));
    third->SetHideFlags(13);  // not all of the bits
    EXPECT_EQ(third, m_Mapper->FindShader("Test/Same"));
    // Alone, a hidden one is still the answer.
    first->SetHideFlags(61);
    m_Mapper->AddBuiltinShader("Test/Alone", PPtr<Shader>(first));
    EXPECT_EQ(first, m_Mapper->FindShader("Test/Alone"));

    // Registered again under another name: the old name is gone.
    m_Mapper->AddBuiltinShader("Test/Renamed", PPtr<Shader>(third));
    EXPECT_EQ(second, m_Mapper->FindShader("Test/Same"));
    EXPECT_EQ(third, m_Mapper->FindShader("Test/Renamed"));
    EXPECT_EQ(3u, m_Mapper->GetShaders().GetNameToObject().size());
    EXPECT_EQ(3u, m_Mapper->GetShaders().GetObjectToName().size());
}

TEST_F(NameMap, ShadersThatAreNotBakedRecordWhatTheyFindOnce)
{
    Shader* base = Make("Test/Base");
    m_Mapper->AddShader(*base);
    Shader* user = m_Files.MakeShader(Named("Test/User", "Fallback \"Test/Base\""));
    ASSERT_EQ(2, user->GetRizuzevShader()->GetSubShaderCount()) << "the fallback came through the name map";
    ASSERT_EQ(1u, user->GetDependencies().size());
    EXPECT_EQ(base, static_cast<Shader*>(user->GetDependencies()[0]));
    // Found again: recorded once.
    EXPECT_EQ(base, FindRizuzevShader("Test/Base", user->GetDependencies(), false));
    EXPECT_EQ(1u, user->GetDependencies().size());
    EXPECT_EQ(nullptr, FindRizuzevShader("Test/Missing", user->GetDependencies(), false));
    EXPECT_EQ(1u, user->GetDependencies().size());
    // Baked with an empty list: nothing, without asking the map.
    Shader::Dependencies none;
    EXPECT_EQ(nullptr, FindRizuzevShader("Test/Base", none, true));
    // A shader found that waits to be parsed is parsed first.
    dynamic_array<Shader*> all(kMemTempAlloc);
    Shader::DeleteAllShaders(all);
    ASSERT_TRUE(base->GetNeedsParsing());
    EXPECT_EQ(base, FindRizuzevShader("Test/Base", none, false));
    EXPECT_FALSE(base->GetNeedsParsing());
    EXPECT_NE(nullptr, base->GetRizuzevShader());
}

TEST_F(NameMap, TheStoredMapIsSkippedUnderTheFlagUnlessShadersArePreloaded)
{
    Shader* base = Make("Test/Base");
    m_Mapper->AddShader(*base);
    struct Case
    {
        bool skipFlag, preload, mapStored;
    };
    const Case cases[] = {{false, false, true}, {true, false, false}, {true, true, true}, {false, true, true}};
    for (const Case& c : cases)
    {
        m_Mapper->SetPreloadShaders(c.preload);
        const TransferInstructionFlags flags =
            c.skipFlag ? static_cast<TransferInstructionFlags>(ScriptMapper::kSkipShadersFlag) : kNoTransferInstructionFlags;
        dynamic_array<uint8_t> array(kMemTempAlloc);
        MemoryCacheWriter cacher(array);
        StreamedBinaryWrite<false> writer;
        writer.Init(flags, BuildTargetSelection()).InitWrite(cacher);
        m_Mapper->VirtualRedirectTransfer(writer);
        writer.GetCachedWriter().CompleteWriting();
        // The map: a count, then the reference (4 + 8 bytes) and the name; the
        // flag, the object's last byte.
        const size_t mapBytes = 4 + 12 + 4 + std::string("Test/Base").size() + 3;
        EXPECT_EQ((c.mapStored ? mapBytes : 0) + 1, array.size()) << c.skipFlag << c.preload;

        ScriptMapper* copy = static_cast<ScriptMapper*>(Object::Produce(kScriptMapperClassID, 0, kMemBaseObject, kCreateObjectDefault));
        copy->Reset();
        // The guard reads the preload flag as it is when the map comes, before
        // the stored flag is read: the reading object holds it already.
        copy->SetPreloadShaders(c.preload);
        {
            // Read under the same flags.
            MemoryCacheReader source(array);
            StreamedBinaryRead<false> reader;
            reader.Init(flags, kMemTempAlloc).InitRead(source, 0, array.size());
            copy->VirtualRedirectTransfer(reader);
            reader.GetCachedReader().End();
            ASSERT_FALSE(reader.GetCachedReader().IsOutOfBounds());
        }
        EXPECT_EQ(c.preload, copy->GetPreloadShaders());
        if (c.mapStored)
        {
            EXPECT_EQ(base, copy->FindShader("Test/Base")) << "the name index is rebuilt on reading " << c.skipFlag << c.preload;
            EXPECT_EQ(1u, copy->GetShaders().GetNameToObject().size());
        }
        DestroySingleObject(copy);
    }
}
