// The shader language front end over a 500 KB text, beside its anchor in the
// same run: PreParseShader (scanning and parsing into the parser tree, then
// destroying it) against a plain loop over the same bytes that counts line
// feeds, both in bytes per second. Two texts: one whose bytes are mostly
// program texts (compiled shader assets look like that), one made of render
// state commands only (a token every few bytes).
#include <benchmark/benchmark.h>

#include <string>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Shading/Language/ParserRecords.h"
#include "Runtime/Shading/Language/ShaderErrors.h"
#include "Runtime/Shading/Language/ShaderParser.h"
#include "Tools/RizuzevDump/SampleShaderText.h"

namespace
{
    constexpr size_t kTextBytes = 500 * 1024;

    const std::string& SampleText(int kind)
    {
        static const std::string s_Texts[2] = {MakeSampleShaderText(kTextBytes, SampleShaderKind::kProgramHeavy),
                                               MakeSampleShaderText(kTextBytes, SampleShaderKind::kTokenDense)};
        return s_Texts[kind];
    }

    void SetLabel(benchmark::State& state, int kind)
    {
        state.SetLabel(kind == 0 ? "program-heavy 500 KB" : "token-dense 500 KB");
    }
}

static void BM_PreParseShader(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const std::string& text = SampleText(kind);
    for (auto _ : state)
    {
        ShaderErrors errors;
        Rizuzev::ParserShader* shader = PreParseShader(text.data(), text.size(), kGfxRendererOpenGL, errors);
        if (!shader || !errors.IsEmpty())
        {
            state.SkipWithError("the sample text did not parse cleanly");
            break;
        }
        VEZOD_DELETE(shader, kMemShader);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    SetLabel(state, kind);
}
BENCHMARK(BM_PreParseShader)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Anchor: the least any reader of the text must do, touch every byte once.
static void BM_CountLinesAnchor(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const std::string& text = SampleText(kind);
    for (auto _ : state)
    {
        int lines = 1;
        for (const char c : text)
            lines += c == '\n';
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    SetLabel(state, kind);
}
BENCHMARK(BM_CountLinesAnchor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
