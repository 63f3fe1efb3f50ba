// Variant choice of a stage program on both GL devices: the scoring, the cache
// (hits and remembered misses), variants the device rejects, variant removal,
// and keyword sets that differ only above the hashed 64 bits.
#include <vector>

#include "Runtime/GraphicsDevice/Device/GpuProgram.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Properties/PropertyNamesSet.h"
#include "Runtime/Shading/GpuProgramVariants.h"
#include "Tests/Shading/GL/ShaderGLTestSupport.h"

using namespace shadergl;

namespace
{
    // Runs each test on a live device from DeviceTest. Tests build variants with Variant(), hand
    // them to a program from MakeProgram() and query it through Ask(); the fixture keeps the
    // programs until TearDown, so a failed ASSERT still ends in their release.
    class GpuProgramVariantsGL : public DeviceTest
    {
    protected:
        void TearDown() override
        {
            // Programs go before the base class destroys the device, because their variants may
            // hold GPU programs compiled on it. Only programs are released here: a variant is
            // handed over with AddSubProgram and the tests don't release it themselves.
            for (Rizuzev::Program* program : m_Programs)
                program->Release();
            DeviceTest::TearDown();
        }

        // The text suits the renderer under test. Nothing is compiled here, so a broken variant
        // can be built and added without an error; its fragment stage fails when the variant is
        // first chosen or EnsureCompiled is called.
        Rizuzev::SubProgram* Variant(std::initializer_list<int> keywords, const char* colour, bool broken = false)
        {
            Rizuzev::SubProgram* sub = VEZOD_NEW(Rizuzev::SubProgram, kMemShader)(Program(colour, broken), &m_Names);
            sub->SetKeywords(Keywords(keywords));
            return sub;
        }

        Rizuzev::Program& MakeProgram()
        {
            // The vector holds pointers, so a reference returned earlier stays valid when a second
            // program is added, as in AMissIsRememberedAsNull.
            m_Programs.push_back(VEZOD_NEW(Rizuzev::Program, kMemShader)(2, kShaderFragment));
            return *m_Programs.back();
        }

        // Both leading pointers are null, which leaves the variants added by the test as the
        // candidates. The call writes `used` and `result`; several callers fill them beforehand
        // with values that differ from the expected ones, so an output left unwritten fails the
        // test.
        Rizuzev::SubProgram* Ask(Rizuzev::Program& program, const ShaderKeywordSet& wanted, ShaderKeywordSet& used, Rizuzev::ShaderSnippetResult& result)
        {
            return program.GetMatchingSubProgram(nullptr, nullptr, wanted, used, result);
        }

        // Variants receive the address of this set. As a member it is destroyed after TearDown has
        // run, so it outlives the programs released there.
        PropertyNamesSet m_Names;
        std::vector<Rizuzev::Program*> m_Programs;
    };
}

TEST_P(GpuProgramVariantsGL, ChoosesByScoreAndAnswersRepeatsFromTheCache)
{
    Rizuzev::Program& program = MakeProgram();
    Rizuzev::SubProgram* plain = Variant({}, "1.0, 0.0, 0.0, 1.0");
    Rizuzev::SubProgram* lightmap = Variant({keywords::kLightmapOn}, "0.0, 1.0, 0.0, 1.0");
    program.AddSubProgram(plain);
    program.AddSubProgram(lightmap);
    ASSERT_TRUE(program.IsSupported(nullptr));

    struct Case
    {
        // `wanted` is the request, `used` the keywords of the variant that answers it. They differ
        // when a request names a keyword no variant has: {kFogExp} is answered by the plain
        // variant with {}.
        ShaderKeywordSet wanted;
        Rizuzev::SubProgram* expected;
        ShaderKeywordSet used;
    };
    const Case cases[] = {
        // Score 1 against 0: the lightmap variant; the used set is the variant's.
        {Keywords({keywords::kLightmapOn, keywords::kShadowsScreen}), lightmap, Keywords({keywords::kLightmapOn})},
        // Score 0 against -16.
        {Keywords({}), plain, Keywords({})},
        {Keywords({keywords::kFogExp}), plain, Keywords({})},
    };
    for (const Case& c : cases)
    {
        // kHDROn is in none of the expected sets, so a stale `used` can't pass for an answer.
        ShaderKeywordSet used = Keywords({keywords::kHDROn});
        Rizuzev::ShaderSnippetResult result = Rizuzev::kShaderSnippetNotSupported;
        EXPECT_EQ(c.expected, Ask(program, c.wanted, used, result));
        EXPECT_EQ(Rizuzev::kShaderSnippetFound, result);
        EXPECT_EQ(c.used, used);
        // Compiled on first choice: the text and name are gone, the program runs.
        ASSERT_NE(nullptr, c.expected->GetGpuProgram());
        EXPECT_TRUE(c.expected->GetGpuProgram()->IsSupported());
        EXPECT_TRUE(c.expected->GetSource().empty());
    }
    // Entries are counted by request, not by variant: three different wanted sets make three
    // entries although the plain variant answers two of them.
    EXPECT_EQ(3u, program.GetCachedRequestCount());

    // Excluding the lightmap variant now changes nothing for a cached request:
    // the cache answers without matching again; a new request is matched.
    program.MarkVariantAsUnsupported(Keywords({keywords::kLightmapOn}));
    ShaderKeywordSet used;
    Rizuzev::ShaderSnippetResult result;
    EXPECT_EQ(lightmap, Ask(program, Keywords({keywords::kLightmapOn, keywords::kShadowsScreen}), used, result));
    EXPECT_EQ(Keywords({keywords::kLightmapOn}), used);
    // {kLightmapOn} alone was not requested before, so it is matched now. The excluded lightmap
    // variant is passed over despite being the exact match, and the answer becomes the fourth
    // entry.
    EXPECT_EQ(plain, Ask(program, Keywords({keywords::kLightmapOn}), used, result));
    EXPECT_EQ(4u, program.GetCachedRequestCount());
}

TEST_P(GpuProgramVariantsGL, AMissIsRememberedAsNull)
{
    Rizuzev::Program& program = MakeProgram();
    program.AddSubProgram(Variant({keywords::kLightmapOn}, "0.0, 1.0, 0.0, 1.0"));
    // The only variant is excluded before the first request, so matching has no candidate left.
    program.MarkVariantAsUnsupported(Keywords({keywords::kLightmapOn}));
    // The first pass matches and stores the null; the second finds it stored. The count of 1 after
    // both shows that a null entry counts as a hit and isn't added again.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        ShaderKeywordSet used;
        Rizuzev::ShaderSnippetResult result = Rizuzev::kShaderSnippetNotSupported;
        EXPECT_EQ(nullptr, Ask(program, Keywords({keywords::kLightmapOn}), used, result));
        // A miss also reports kShaderSnippetFound, with the requested set in `used`. A caller
        // therefore has to check the pointer, not just the result.
        EXPECT_EQ(Rizuzev::kShaderSnippetFound, result);
        EXPECT_EQ(Keywords({keywords::kLightmapOn}), used);
        EXPECT_EQ(1u, program.GetCachedRequestCount());
    }
    // A program with no variants and no identifier answers null without caching.
    Rizuzev::Program& empty = MakeProgram();
    ShaderKeywordSet used;
    Rizuzev::ShaderSnippetResult result;
    EXPECT_EQ(nullptr, Ask(empty, Keywords({}), used, result));
    EXPECT_EQ(0u, empty.GetCachedRequestCount());
    EXPECT_FALSE(empty.IsSupported(nullptr));
}

TEST_P(GpuProgramVariantsGL, AVariantTheDeviceRejectsIsReportedOnceThenAvoided)
{
    Rizuzev::Program& program = MakeProgram();
    Rizuzev::SubProgram* plain = Variant({}, "1.0, 0.0, 0.0, 1.0");
    Rizuzev::SubProgram* broken = Variant({keywords::kLightmapOn}, "0.0, 1.0, 0.0, 1.0", true);
    program.AddSubProgram(plain);
    program.AddSubProgram(broken);

    // The extra kShadowsScreen makes the request differ from the broken variant's own keywords, so
    // the two sets recorded as unsupported can be told apart below. The broken variant still wins
    // the match, 1 against 0.
    const ShaderKeywordSet wanted = Keywords({keywords::kLightmapOn, keywords::kShadowsScreen});
    ShaderKeywordSet used;
    Rizuzev::ShaderSnippetResult result = Rizuzev::kShaderSnippetFound;
    {
        LogCapture log;
        // The choice triggers the compile, which fails. The rejected variant is still returned for
        // this one request, and the result is what tells the caller that it can't be used.
        EXPECT_EQ(broken, Ask(program, wanted, used, result));
        EXPECT_TRUE(!log.Entries().empty() || !log.Console().empty()) << "the compile failure is reported";
    }
    EXPECT_EQ(Rizuzev::kShaderSnippetNotSupported, result);
    // The failure isn't cached. A stored entry would keep handing out the broken variant instead
    // of letting the next request reach the plain one.
    EXPECT_EQ(0u, program.GetCachedRequestCount());
    const std::vector<ShaderKeywordSet> unsupported(program.GetUnsupportedVariants().begin(), program.GetUnsupportedVariants().end());
    // Order matters in this comparison: the requested set is recorded first, then the variant's
    // own keywords.
    EXPECT_EQ((std::vector<ShaderKeywordSet>{wanted, Keywords({keywords::kLightmapOn})}), unsupported);

    // The request itself is now on the unsupported list, yet it gets an answer: the list rules out
    // variants with those keywords, not requests for them. The broken variant is skipped and the
    // plain one, with {}, remains.
    EXPECT_EQ(plain, Ask(program, wanted, used, result));
    EXPECT_EQ(Rizuzev::kShaderSnippetFound, result);
    EXPECT_EQ(Keywords({}), used);
    EXPECT_EQ(1u, program.GetCachedRequestCount());
    // Marking twice keeps one entry.
    program.MarkVariantAsUnsupported(wanted);
    EXPECT_EQ(2u, program.GetUnsupportedVariants().size());
}

TEST_P(GpuProgramVariantsGL, ACompiledVariantTheDeviceRefusedIsNotKept)
{
    Rizuzev::Program& program = MakeProgram();
    Rizuzev::SubProgram* broken = Variant({keywords::kLightmapOn}, "0.0, 1.0, 0.0, 1.0", true);
    {
        LogCapture quiet;
        // Compiling before AddSubProgram is the point of this test: the program meets a variant
        // whose failure is already known. The capture holds back the expected compile errors.
        broken->EnsureCompiled();
    }
    // A failed compile still leaves a GPU program object, so a null check alone doesn't detect it;
    // IsSupported() does.
    ASSERT_NE(nullptr, broken->GetGpuProgram());
    ASSERT_FALSE(broken->GetGpuProgram()->IsSupported());
    program.AddSubProgram(broken);
    // This tells a program that was given variants but kept none from one that was never given a
    // variant. The count is 0 in both cases.
    EXPECT_TRUE(program.HasReceivedSubPrograms());
    EXPECT_EQ(0, program.GetSubProgramCount());
    EXPECT_FALSE(program.IsSupported(nullptr));
    ASSERT_EQ(1u, program.GetUnsupportedVariants().size());
    EXPECT_EQ(Keywords({keywords::kLightmapOn}), program.GetUnsupportedVariants()[0]);
}

TEST_P(GpuProgramVariantsGL, RemovedVariantsAreMatchedAfresh)
{
    Rizuzev::Program& program = MakeProgram();
    Rizuzev::SubProgram* plain = Variant({}, "1.0, 0.0, 0.0, 1.0");
    Rizuzev::SubProgram* fog = Variant({keywords::kFogLinear}, "0.0, 0.0, 1.0, 1.0");
    program.AddSubProgram(plain);
    program.AddSubProgram(Variant({keywords::kLightmapOn}, "0.0, 1.0, 0.0, 1.0"));
    program.AddSubProgram(fog);
    ShaderKeywordSet used;
    Rizuzev::ShaderSnippetResult result;
    const ShaderKeywordSet wanted = Keywords({keywords::kLightmapOn});
    // Fills the cache with the lightmap variant, so that the removal below has an entry to drop.
    // If it survived, the same request would be answered with a variant the program no longer has.
    ASSERT_NE(plain, Ask(program, wanted, used, result));

    dynamic_array<ShaderKeywordSet> removed(kMemTempAlloc);
    removed.push_back(Keywords({keywords::kLightmapOn}));
    program.RemoveVariants(removed);
    EXPECT_EQ(0u, program.GetCachedRequestCount());
    // The last variant moved into the removed one's place.
    ASSERT_EQ(2, program.GetSubProgramCount());
    EXPECT_EQ(plain, program.GetSubProgram(0));
    EXPECT_EQ(fog, program.GetSubProgram(1));
    // The keyword list has to move in step with the variants: index 1 must describe the fog
    // variant now found at index 1.
    EXPECT_EQ(Keywords({keywords::kFogLinear}), program.GetVariantKeywords()[1]);
    // With its exact match gone, the request falls to the plain variant, since the fog variant
    // carries a keyword that wasn't asked for.
    EXPECT_EQ(plain, Ask(program, wanted, used, result));
    EXPECT_EQ(fog, Ask(program, Keywords({keywords::kFogLinear}), used, result));
}

TEST_P(GpuProgramVariantsGL, SetsDifferingAboveTheHashedBitsAreDistinctEntries)
{
    // Keyword 70 lies above bits 0-63, the part of the set that is hashed.
    const int high = 70;
    const ShaderKeywordSet low = Keywords({keywords::kLightmapOn});
    const ShaderKeywordSet withHigh = Keywords({keywords::kLightmapOn, high});
    Rizuzev::Program::ShaderKeywordHashFunctor hash;
    // Confirms the collision the rest of the test depends on. With different hashes, the lookups
    // below would not show that entries are compared by the full set.
    EXPECT_EQ(hash(low), hash(withHigh));

    Rizuzev::Program& program = MakeProgram();
    Rizuzev::SubProgram* lowVariant = Variant({keywords::kLightmapOn}, "1.0, 0.0, 0.0, 1.0");
    Rizuzev::SubProgram* highVariant = Variant({keywords::kLightmapOn, high}, "0.0, 1.0, 0.0, 1.0");
    program.AddSubProgram(lowVariant);
    program.AddSubProgram(highVariant);
    ShaderKeywordSet used;
    Rizuzev::ShaderSnippetResult result;
    EXPECT_EQ(lowVariant, Ask(program, low, used, result));
    EXPECT_EQ(highVariant, Ask(program, withHigh, used, result));
    // Asks for the first set again once both colliding entries exist; a lookup that compared
    // hashes alone could return the other variant here.
    EXPECT_EQ(lowVariant, Ask(program, low, used, result));
    EXPECT_EQ(2u, program.GetCachedRequestCount());
}

// Draws repeat one request many times in a row and then switch: every answer,
// repeated or not, is the one a first request would get, sets equal in the
// hashed bits are not taken for one another, and removing the variant a
// repeated request was answered with makes the next request match afresh.
TEST_P(GpuProgramVariantsGL, RepeatedAndAlternatingRequestsGetTheirOwnVariant)
{
    const int high = 70;
    Rizuzev::Program& program = MakeProgram();
    Rizuzev::SubProgram* plain = Variant({}, "1.0, 0.0, 0.0, 1.0");
    Rizuzev::SubProgram* lightmap = Variant({keywords::kLightmapOn}, "0.0, 1.0, 0.0, 1.0");
    Rizuzev::SubProgram* highVariant = Variant({keywords::kLightmapOn, high}, "0.0, 0.0, 1.0, 1.0");
    program.AddSubProgram(plain);
    program.AddSubProgram(lightmap);
    program.AddSubProgram(highVariant);

    const ShaderKeywordSet none = Keywords({}), low = Keywords({keywords::kLightmapOn}), withHigh = Keywords({keywords::kLightmapOn, high});
    struct Step
    {
        ShaderKeywordSet wanted;
        Rizuzev::SubProgram* expected;
    };
    // Twelve steps over three sets: runs of the same request, direct switches between the two sets
    // with equal hashes in both directions, and returns to a set after a different one. The last
    // step asks for `low`, which sets up the removal below.
    const Step steps[] = {{low, lightmap},     {low, lightmap}, {low, lightmap},      {withHigh, highVariant}, {withHigh, highVariant},
                          {low, lightmap},     {none, plain},   {none, plain},        {low, lightmap},         {withHigh, highVariant},
                          {none, plain},       {low, lightmap}};
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
    {
        // Refilled at each step, so a repeated request must write its outputs too and not just
        // return the right pointer.
        ShaderKeywordSet used = Keywords({keywords::kHDROn});
        Rizuzev::ShaderSnippetResult result = Rizuzev::kShaderSnippetNotSupported;
        EXPECT_EQ(steps[i].expected, Ask(program, steps[i].wanted, used, result)) << "step " << i;
        EXPECT_EQ(Rizuzev::kShaderSnippetFound, result) << "step " << i;
        EXPECT_EQ(steps[i].expected->GetKeywords(), used) << "step " << i;
    }
    EXPECT_EQ(3u, program.GetCachedRequestCount());

    // The last answer was the lightmap variant, given twice in a row: removing
    // it leaves the plain one as the best match.
    ShaderKeywordSet used;
    Rizuzev::ShaderSnippetResult result;
    ASSERT_EQ(lightmap, Ask(program, low, used, result));
    dynamic_array<ShaderKeywordSet> removed(kMemTempAlloc);
    removed.push_back(low);
    program.RemoveVariants(removed);
    // Of the two variants left, the high one also contains `low`'s keyword but adds the
    // unrequested keyword 70, so the plain one wins.
    EXPECT_EQ(plain, Ask(program, low, used, result));
    EXPECT_EQ(none, used);
    // The repeat after the removal must give the fresh answer as well, not the lightmap variant
    // remembered from before.
    EXPECT_EQ(plain, Ask(program, low, used, result));
}

// The value reaches the fixture through GetParam(), which selects the renderer and the GLSL
// dialect of the program texts. The tests below use plain TEST because they need no device.
INSTANTIATE_TEST_SUITE_P(BothDevices, GpuProgramVariantsGL, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), RendererName);

TEST(GpuProgramVariants, KeywordHashMixesTheLow64Bits)
{
    // Values worked out apart from the code. The mix keeps only the low 32 bits
    // of k + (k << 12), so word 1 (keywords 32-63) never reaches the hash either:
    // {33} hashes like {}; equality still tells them apart.
    const struct
    {
        std::vector<int> keywords;
        // In the last case keyword 40 sits in word 1 and 100 lies above the hashed bits, so {1,
        // 40, 100} hashes as {1} would.
        uint32_t expected;
    } cases[] = {
        {{}, 0x069D16A1u},
        {{0}, 0x069F26C2u},
        {{33}, 0x069D16A1u},
        {{1, 40, 100}, 0x06A1386Fu},
    };
    Rizuzev::Program::ShaderKeywordHashFunctor hash;
    for (const auto& c : cases)
    {
        ShaderKeywordSet set;
        for (int k : c.keywords)
            set.Enable(k);
        EXPECT_EQ(c.expected, static_cast<uint32_t>(hash(set))) << c.keywords.size();
    }
}

TEST(GpuProgramVariants, ShadowSupportComesFromTheShadowKeywords)
{
    const struct
    {
        int keyword;
        // kShadowsSoft on its own does not count as shadow support; the depth, screen and cube
        // keywords do.
        bool shadows;
    } cases[] = {{keywords::kShadowsDepth, true}, {keywords::kShadowsScreen, true}, {keywords::kShadowsCube, true},
                 {keywords::kShadowsOff, false}, {keywords::kShadowsSoft, false}};
    for (const auto& c : cases)
    {
        Rizuzev::Program* program = VEZOD_NEW(Rizuzev::Program, kMemShader)(1, kShaderVertex);
        Rizuzev::SubProgram* sub = VEZOD_NEW(Rizuzev::SubProgram, kMemShader)("", nullptr);
        sub->SetKeywords(Keywords({c.keyword}));
        program->AddSubProgram(sub);
        // Called after the variant is added, because the flag is worked out from the keywords of
        // the variants the program holds.
        program->ComputeSupportsShadows();
        EXPECT_EQ(c.shadows, program->GetSupportsShadows()) << c.keyword;
        // Released inside the loop, as there is no fixture here to do it at the end.
        program->Release();
    }
}
