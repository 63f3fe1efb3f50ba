// Passes, subshaders and the runtime shader without a device: light modes and
// options from tags, the support walk that drops passes, the render-path
// summary, queue names, and the choice of the active subshader and of the
// subshader serving each render path.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Shading/GpuProgramVariants.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Shading/ShaderTags.h"
#include "Tests/Support/LogCapture.h"

using Rizuzev::IntShader;
using Rizuzev::Pass;
using Rizuzev::SubShader;

namespace
{
    // Tag names and tag values are both turned into IDs here, so the same helper fills either side
    // of a tag map.
    int Tag(const char* text) { return shadertag::GetShaderTagID(text); }

    // A normal pass; supported ones get vertex and fragment programs holding one
    // (not yet compiled) variant, unsupported ones have no programs.
    Pass* MakePass(const char* lightMode, bool supported, const char* name = "")
    {
        // The caller gets the pass with one reference, to be released directly or handed over to a
        // subshader.
        Pass* pass = VEZOD_NEW(Pass, kMemShader)(Pass::kPassNormal);
        pass->SetName(name);
        if (lightMode[0])
            pass->GetTags()[Tag("LightMode")] = Tag(lightMode);
        if (supported)
        {
            for (ShaderType stage : {kShaderVertex, kShaderFragment})
            {
                Rizuzev::Program* program = VEZOD_NEW(Rizuzev::Program, kMemShader)(1, stage);
                program->AddSubProgram(VEZOD_NEW(Rizuzev::SubProgram, kMemShader)("!!GLSL\n", &pass->GetPropertyNames()));
                pass->GetState().SetProgram(stage, program, nullptr);
                // Drops the reference held since creation; from here on the pass state keeps the
                // program alive.
                program->Release();
            }
        }
        // Light mode and options are read from the tags at this point, so the tag has to be set
        // before it. Tests that change these tags later call it again.
        pass->SetupPassOptions();
        return pass;
    }

    SubShader* MakeSubShader(std::vector<Pass*> passes, int lod = 0)
    {
        SubShader* subShader = VEZOD_NEW(SubShader, kMemShader)();
        // AddPass takes over the caller's reference rather than adding one: a pass held by a
        // single subshader has a count of 1, and deleting the subshader releases it.
        for (Pass* pass : passes)
            subShader->AddPass(pass);
        subShader->m_LOD = lod;
        return subShader;
    }

    std::vector<int> LightModes(const SubShader& subShader)
    {
        std::vector<int> modes;
        for (int i = 0; i < subShader.GetPassCount(); ++i)
            modes.push_back(subShader.GetPass(i)->GetState().m_LightMode);
        return modes;
    }

    // Gives, for each render path slot, the index of the subshader serving it, or -1 if there is
    // none.
    std::vector<int> Slots(const IntShader& shader)
    {
        std::vector<int> slots;
        for (int slot = 0; slot < Rizuzev::kRenderPathSlotCount; ++slot)
            slots.push_back(shader.GetRenderPathSubShader(slot));
        return slots;
    }
}

TEST(RuntimeShaderQueues, QueueNamesWithOffsets)
{
    const struct
    {
        const char* text;
        bool parses;
        int queue;
    } cases[] = {
        {"Geometry", true, 2000},
        {"transparent", true, 3000},
        {"Transparent+1", true, 3001},
        {"AlphaTest-50", true, 2400},
        {"Overlay 3", true, 4003},
        {"Overlay+7x", true, 4007},
        {"Background", true, 1000},
        // Offsets beyond int are clamped to int, then the sum saturates.
        {"Geometry+99999999999", true, INT_MAX},
        {"Background-99999999999999999999", true, INT_MIN + 1000},
        {"Queue", false, -5},
        {"Geometry+", false, -5},
        {"Geometry+x", false, -5},
        {"", false, -5},
    };
    for (const auto& c : cases)
    {
        // The start value of -5 is no valid result in the table, so finding it again after a
        // failed parse shows that the output was left untouched.
        int queue = -5;
        EXPECT_EQ(c.parses, Rizuzev::ParseQueueAndOffset(c.text, queue)) << c.text;
        EXPECT_EQ(c.queue, queue) << c.text;
    }
}

TEST(RuntimeShaderPasses, LightModesAndOptionsComeFromTheTags)
{
    const struct
    {
        const char* lightMode;
        int expected;
    } cases[] = {{"", 0}, {"forwardbase", 4}, {"ShadowCaster", 8}, {"Meta", 11}, {"PrepassFinal", 7}};
    for (const auto& c : cases)
    {
        Pass* pass = MakePass(c.lightMode, true);
        EXPECT_EQ(c.expected, pass->GetState().m_LightMode) << c.lightMode;
        pass->Release();
    }

    LogCapture log;
    Pass* pass = MakePass("Lightmapped", true);
    // An unknown light mode is logged and treated like a missing one, so the pass ends up with
    // mode 0.
    EXPECT_EQ(0, pass->GetState().m_LightMode);
    EXPECT_TRUE(log.Contains("Invalid lightMode: Lightmapped"));
    EXPECT_EQ(0, pass->GetRequiredOptions());
    pass->GetTags()[Tag("RequireOptions")] = Tag("NeedsSoftVegetation");
    // The new tag has no effect until the options are set up again.
    pass->SetupPassOptions();
    EXPECT_EQ(1, pass->GetRequiredOptions());
    pass->Release();
}

TEST(RuntimeShaderPasses, UnsupportedPassesTakeTheirRenderPathWithThem)
{
    LogCapture console;
    // An unsupported forward base pass also removes the forward add pass; the
    // shadow caster stays and is found again at index 0.
    SubShader* forward = MakeSubShader({MakePass("ForwardBase", false), MakePass("ForwardAdd", true), MakePass("ShadowCaster", true)});
    forward->PostLoad();
    // PostLoad drops nothing, so the shadow caster is still third. The support check on the next
    // line is what removes passes and renumbers the rest.
    EXPECT_EQ(2, forward->GetShadowCasterPassIndex());
    EXPECT_TRUE(forward->IsSubShaderSupported());
    EXPECT_EQ(std::vector<int>{Rizuzev::kPassShadowCaster}, LightModes(*forward));
    EXPECT_EQ(0, forward->GetShadowCasterPassIndex());
    VEZOD_DELETE(forward, kMemShader);

    // An unsupported pass without a light mode, or with a vertex-lit one, sinks
    // the whole subshader.
    for (const char* mode : {"", "Vertex", "VertexLMRGBM"})
    {
        SubShader* sunk = MakeSubShader({MakePass("ForwardBase", true), MakePass(mode, false)});
        EXPECT_FALSE(sunk->IsSubShaderSupported()) << mode;
        VEZOD_DELETE(sunk, kMemShader);
    }

    SubShader* empty = MakeSubShader({});
    EXPECT_FALSE(empty->IsSubShaderSupported());
    // The supported shadow caster goes together with the unsupported Meta pass here, whereas above
    // it outlived the loss of the forward passes. With nothing left, the subshader counts as
    // unsupported.
    SubShader* allGone = MakeSubShader({MakePass("Meta", false), MakePass("ShadowCaster", true)});
    EXPECT_FALSE(allGone->IsSubShaderSupported());
    EXPECT_EQ(0, allGone->GetPassCount());
    EXPECT_NE(std::string::npos, console.Console().find("All passes removed"));
    EXPECT_NE(std::string::npos, console.Console().find("has no vertex shader"));
    VEZOD_DELETE(empty, kMemShader);
    VEZOD_DELETE(allGone, kMemShader);
}

TEST(RuntimeShaderPasses, SubShaderSummary)
{
    SubShader* untagged = MakeSubShader({MakePass("", true), MakePass("", true)});
    untagged->PostLoad();
    // Bits match render path slots: 5 is bit 0 for vertex plus bit 2 for forward, as passes
    // without a light mode serve both.
    EXPECT_EQ(5, untagged->GetRenderPathMask());
    EXPECT_FALSE(untagged->HasLitPasses());
    // Without a Queue tag the subshader reports -1 and leaves the default to the shader.
    EXPECT_EQ(-1, untagged->GetRenderQueue());
    EXPECT_TRUE(untagged->CastsShadows());

    Pass* add = MakePass("ForwardAdd", true);
    add->GetTags()[Tag("ShadowSupport")] = Tag("yes");
    SubShader* lit = MakeSubShader({MakePass("PrepassBase", true), add, MakePass("Deferred", true)});
    lit->GetTags()[Tag("Queue")] = Tag("Transparent+1");
    lit->GetTags()[Tag("ForceNoShadowCasting")] = Tag("True");
    lit->PostLoad();
    // One bit for each of the three paths present: 4 + 8 + 16 = 28.
    EXPECT_EQ((1 << 2) | (1 << 3) | (1 << 4), lit->GetRenderPathMask());
    EXPECT_TRUE(lit->HasLitPasses());
    EXPECT_TRUE(lit->HasForwardAddPass());
    EXPECT_TRUE(lit->SupportsFullForwardShadows());
    EXPECT_EQ(3001, lit->GetRenderQueue());
    EXPECT_FALSE(lit->CastsShadows());
    EXPECT_EQ(-1, lit->GetShadowCasterPassIndex());

    // A copy shares the passes and redoes its summary.
    SubShader* copy = SubShader::CreateFromSubShader(*lit);
    EXPECT_EQ(lit->GetPass(1), copy->GetPass(1));
    // One reference belongs to each subshader, so deleting the copy below must bring the count
    // back to 1.
    EXPECT_EQ(2, add->GetRefCount());
    // The summary is not copied; the mask stays 0 until PostLoad has run on the copy.
    EXPECT_EQ(0, copy->GetRenderPathMask());
    copy->PostLoad();
    EXPECT_EQ(lit->GetRenderPathMask(), copy->GetRenderPathMask());
    dynamic_array<Pass*> named(kMemTempAlloc);
    VEZOD_DELETE(copy, kMemShader);
    EXPECT_EQ(1, add->GetRefCount());

    LogCapture log;
    // PostLoad can be repeated and reads the tags afresh. A queue name it cannot parse is logged
    // and handled as if no queue had been given.
    untagged->GetTags()[Tag("Queue")] = Tag("Later");
    untagged->PostLoad();
    EXPECT_EQ(-1, untagged->GetRenderQueue());
    EXPECT_TRUE(log.Contains("Undefined Queue: 'Later'"));
    VEZOD_DELETE(untagged, kMemShader);
    VEZOD_DELETE(lit, kMemShader);
}

TEST(RuntimeShaderPasses, NamedPassesAreFoundByExactName)
{
    SubShader* subShader = MakeSubShader({MakePass("", true, "BASE"), MakePass("", true, "Base"), MakePass("", true, "BASE")});
    dynamic_array<Pass*> found(kMemTempAlloc);
    subShader->FindNamedPasses("BASE", found);
    ASSERT_EQ(2u, found.size());
    EXPECT_EQ(subShader->GetPass(0), found[0]);
    EXPECT_EQ(subShader->GetPass(2), found[1]);
    // The search adds a reference to each pass it returns, on top of the subshader's own. The
    // caller has to release them, as the loop below does.
    EXPECT_EQ(2, found[0]->GetRefCount());
    for (Pass* pass : found)
        pass->Release();
    VEZOD_DELETE(subShader, kMemShader);
}

TEST(RuntimeShaderChoice, ActiveSubShaderAndRenderPathSlots)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::vector<const char*>, int>> subShaders;   // light modes, LOD
        int maximumLOD;
        int active;
        std::vector<int> slots;
    };
    // A maximum of -1 sets no limit, since subshaders of LOD 0 still qualify. A vertex subshader
    // that comes later fills slot 0 beside an earlier forward one, but in the reverse order the
    // later forward subshader does not get slot 2. If nothing qualifies, the active index is 0 all
    // the same and only the slots show -1.
    const Case cases[] = {
        {"LOD excludes the first", {{{"ForwardBase"}, 300}, {{"Vertex", "ForwardBase"}, 200}}, 250, 1, {1, -1, 1, -1, -1}},
        {"forward then vertex", {{{"ForwardBase"}, 0}, {{"Vertex"}, 0}}, -1, 0, {1, -1, 0, -1, -1}},
        {"vertex then forward", {{{"Vertex"}, 0}, {{"ForwardBase"}, 0}}, -1, 0, {0, -1, -1, -1, -1}},
        {"lightmapped slot is never cleared", {{{"Vertex"}, 0}, {{"VertexLM"}, 0}}, -1, 0, {0, 1, -1, -1, -1}},
        {"untagged serves vertex and forward", {{{""}, 0}}, -1, 0, {0, -1, 0, -1, -1}},
        {"nothing qualifies", {{{"ForwardBase"}, 500}}, 100, 0, {-1, -1, -1, -1, -1}},
        {"only a subshader without passes", {{{}, 0}}, -1, 0, {-1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases)
    {
        IntShader shader;
        for (const auto& sub : c.subShaders)
        {
            std::vector<Pass*> passes;
            for (const char* mode : sub.first)
                passes.push_back(MakePass(mode, true));
            shader.AddSubShader(MakeSubShader(passes, sub.second));
        }
        // The limit is set before PostLoad, so the first choice already takes it into account.
        shader.SetMaximumShaderLOD(c.maximumLOD);
        shader.PostLoad();
        EXPECT_EQ(c.active, shader.GetActiveSubShaderIndex()) << c.what;
        EXPECT_EQ(c.slots, Slots(shader)) << c.what;
    }
}

TEST(RuntimeShaderChoice, TagsQueueAndLODChanges)
{
    IntShader shader;
    SubShader* first = MakeSubShader({MakePass("", true)}, 100);
    SubShader* second = MakeSubShader({MakePass("", true)}, 50);
    first->GetTags()[Tag("Queue")] = Tag("transparent");
    first->GetTags()[Tag("IgnoreProjector")] = Tag("TRUE");
    first->GetTags()[Tag("DisableBatching")] = Tag("LodFading");
    second->GetTags()[Tag("RenderType")] = Tag("Opaque");
    shader.AddSubShader(first);
    shader.AddSubShader(second);
    shader.PostLoad();
    EXPECT_EQ(0, shader.GetActiveSubShaderIndex());
    EXPECT_EQ(3000, shader.GetRenderQueue());
    EXPECT_TRUE(shader.GetIgnoreProjector());
    EXPECT_EQ(2, shader.GetDisableBatching());
    // With false, the search goes past the active subshader and finds the tag on the second one;
    // with true, only the active one is asked.
    EXPECT_EQ(Tag("Opaque"), shader.GetTag(Tag("RenderType"), false));
    EXPECT_EQ(-1, shader.GetTag(Tag("RenderType"), true));
    EXPECT_EQ(3000, shader.GetRenderQueue(1));

    // The same maximum again does not redo the choice: the LOD change made
    // meanwhile is only seen once the maximum changes.
    shader.SetMaximumShaderLOD(80);
    // LOD 100 is above the limit of 80, so the choice moves on to the second subshader with LOD
    // 50.
    EXPECT_EQ(1, shader.GetActiveSubShaderIndex());
    // The second subshader has no Queue tag, and for that the shader answers 2000 instead of -1.
    EXPECT_EQ(2000, shader.GetRenderQueue());
    EXPECT_FALSE(shader.GetIgnoreProjector());
    shader.GetSubShader(0).m_LOD = 10;
    shader.SetMaximumShaderLOD(80);
    EXPECT_EQ(1, shader.GetActiveSubShaderIndex());
    // Now the choice is redone, and the first subshader wins again with its new LOD of 10.
    shader.SetMaximumShaderLOD(81);
    EXPECT_EQ(0, shader.GetActiveSubShaderIndex());
}

TEST(RuntimeShaderChoice, UnsupportedSubShadersAreRemovedInOrder)
{
    LogCapture console;
    IntShader shader;
    shader.AddSubShader(MakeSubShader({MakePass("Vertex", false)}));
    // The LOD values 1 and 3 serve as marks to tell the two survivors apart after the removal.
    shader.AddSubShader(MakeSubShader({MakePass("ForwardBase", true)}, 1));
    shader.AddSubShader(MakeSubShader({}));
    shader.AddSubShader(MakeSubShader({MakePass("ForwardBase", true)}, 3));
    shader.RemoveUnsupportedSubShaders();
    ASSERT_EQ(2, shader.GetSubShaderCount());
    EXPECT_EQ(1, shader.GetSubShader(0).m_LOD);
    EXPECT_EQ(3, shader.GetSubShader(1).m_LOD);
    shader.m_DependencyNames.push_back({"OptimizedShader", "Hidden/Fast"});
    ASSERT_NE(nullptr, shader.GetDependency("OptimizedShader"));
    EXPECT_EQ("Hidden/Fast", *shader.GetDependency("OptimizedShader"));
    // Dependency names are compared with regard to case, and an unknown name gives null.
    EXPECT_EQ(nullptr, shader.GetDependency("optimizedshader"));
}
