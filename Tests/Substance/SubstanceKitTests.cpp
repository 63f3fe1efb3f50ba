// Our procedural-material engine layer: the package format round trip and its
// refusals (cut at every length, hostile counts, sources that point forward),
// the rendered pixels against the reference loops (exact for raw outputs, DXT
// after decoding with libsquish within the codec's error), and the engine calls
// a generation makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <squish.h>

#include "External/Substance/SubstanceKit.h"
#include "Tests/Substance/SubstanceTestGraph.h"

using namespace substance;

namespace
{
void Poke(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// Offset of the first input's record (after header and graph name).
size_t FirstInputOffset()
{
    return 16 + 4 + 6 + 4;
}
}  // namespace

TEST(SubstancePackage, RoundTripsEveryField)
{
    const std::vector<uint8_t> bytes = substancetest::MakePackageBytes();
    Package package;
    std::string error;
    ASSERT_TRUE(ParsePackage(bytes.data(), bytes.size(), package, error)) << error;
    ASSERT_EQ(1u, package.graphs.size());
    const Graph& graph = package.graphs[0];
    EXPECT_EQ("Bricks", graph.name);
    ASSERT_EQ(3u, graph.inputs.size());
    EXPECT_EQ("tint", graph.inputs[2].name);
    EXPECT_EQ(3u, graph.inputs[2].internalType);
    EXPECT_EQ(0.5f, graph.inputs[2].defaultValue[1]);
    ASSERT_EQ(7u, graph.nodes.size());
    EXPECT_EQ(4u, graph.nodes[1].bindings.size());
    EXPECT_EQ(2, graph.nodes[4].sources[1]);
    ASSERT_EQ(3u, graph.outputs.size());
    EXPECT_EQ(substancetest::kNormalUID, graph.outputs[1].uid);
    EXPECT_EQ(kOutputDXT5, graph.outputs[1].format);
    EXPECT_EQ(bytes, WritePackage(package));
}

TEST(SubstancePackage, RefusesEveryCutAndHostileField)
{
    const std::vector<uint8_t> bytes = substancetest::MakePackageBytes();
    Package package;
    std::string error;
    // Every shorter length (the declared length is patched to match, so the
    // records themselves run out).
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + length);
        if (cut.size() >= 12)
            Poke(cut, 8, static_cast<uint32_t>(cut.size()));
        EXPECT_FALSE(ParsePackage(cut.data(), cut.size(), package, error)) << length;
        EXPECT_TRUE(package.graphs.empty());
    }
    struct Case
    {
        const char* what;
        size_t offset;
        uint32_t value;
        const char* message;
    };
    const size_t nodeCountOffset = [&] {
        // Walk the three inputs: name length + name + 32 bytes each.
        size_t at = FirstInputOffset();
        for (int i = 0; i < 3; ++i)
        {
            uint32_t length;
            std::memcpy(&length, bytes.data() + at, 4);
            at += 4 + length + 32;
        }
        return at;
    }();
    const size_t firstNode = nodeCountOffset + 4;
    const Case cases[] = {
        {"version", 4, 2, "unsupported package version"},
        {"length", 8, static_cast<uint32_t>(bytes.size() + 1), "length does not match"},
        {"graph count", 12, 0xFFFFFFFFu, "graph count above the limit"},
        {"graph count past the bytes", 12, 60, "graph count larger than the package"},
        {"input count", FirstInputOffset() - 4, 100000, "input count above the limit"},
        {"node count", nodeCountOffset, 0x80000000u, "node count above the limit"},
        {"node kind", firstNode, 99, "unknown node kind"},
        {"source pointing forward", firstNode + 4 + 32, 0, "node source out of order"},
        {"negative source", firstNode + 4 + 32, 0xFFFFFFF0u, "node source out of order"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bad = bytes;
        Poke(bad, c.offset, c.value);
        EXPECT_FALSE(ParsePackage(bad.data(), bad.size(), package, error)) << c.what;
        EXPECT_NE(std::string::npos, error.find(c.message)) << c.what << ": " << error;
    }
}

TEST(SubstanceRender, RawOutputsMatchTheReferenceExactly)
{
    const Graph graph = substancetest::MakeGraph();
    for (uint32_t seed : {7u, 12345u})
    {
        InputValues values = InputValues::Defaults(graph);
        values.scalars[1 * 4] = static_cast<float>(seed);
        RenderedTexture texture;
        ASSERT_TRUE(RenderOutput(graph, values, 0, texture));
        EXPECT_EQ(16, texture.width);
        EXPECT_EQ(16, texture.height);
        EXPECT_EQ(5, texture.mipCount);
        const float tint[4] = {0.9f, 0.5f, 0.2f, 1.0f};
        const std::vector<uint8_t> reference = substancetest::ReferenceDiffuse(16, 16, seed, tint);
        ASSERT_GE(texture.bytes.size(), reference.size());
        EXPECT_EQ(reference, std::vector<uint8_t>(texture.bytes.begin(), texture.bytes.begin() + reference.size())) << seed;
        // 16 + 8 + 4 + 2 + 1 squared texels, four bytes each.
        EXPECT_EQ((256u + 64 + 16 + 4 + 1) * 4, texture.bytes.size());
    }
    // The size follows "$outputsize", its exponents clamped.
    InputValues values = InputValues::Defaults(graph);
    values.scalars[0] = 3;
    values.scalars[1] = 30;
    int width = 0, height = 0;
    OutputSize(graph, values, width, height);
    EXPECT_EQ(8, width);
    EXPECT_EQ(1 << kMaxSizeExponent, height);
}

TEST(SubstanceRender, CompressedOutputsDecodeToTheReferenceWithinTheCodecError)
{
    const Graph graph = substancetest::MakeGraph();
    const InputValues values = InputValues::Defaults(graph);
    struct Case
    {
        uint32_t output;
        int flags;
        bool normal;
        int mips;
    };
    for (const Case& c : {Case{1, squish::kDxt5, true, 5}, Case{2, squish::kDxt1, false, 1}})
    {
        RenderedTexture texture;
        ASSERT_TRUE(RenderOutput(graph, values, c.output, texture));
        EXPECT_EQ(c.mips, texture.mipCount);
        const float tint[4] = {0.9f, 0.5f, 0.2f, 1.0f};
        const std::vector<uint8_t> reference = c.normal ? substancetest::ReferenceNormal(16, 16, 7) : substancetest::ReferenceDiffuse(16, 16, 7, tint);
        std::vector<uint8_t> decoded(16 * 16 * 4);
        squish::DecompressImage(decoded.data(), 16, 16, texture.bytes.data(), c.flags);
        // The codec's own error on the reference picture: libsquish compressing
        // and decoding the reference loops' pixels.
        std::vector<uint8_t> referenceBlocks(static_cast<size_t>(squish::GetStorageRequirements(16, 16, c.flags)));
        squish::CompressImage(reference.data(), 16, 16, referenceBlocks.data(), c.flags);
        std::vector<uint8_t> referenceDecoded(16 * 16 * 4);
        squish::DecompressImage(referenceDecoded.data(), 16, 16, referenceBlocks.data(), c.flags);
        auto rms = [&](const std::vector<uint8_t>& picture) {
            double squared = 0;
            for (size_t i = 0; i < picture.size(); ++i)
                squared += (picture[i] - reference[i]) * (picture[i] - reference[i]);
            return std::sqrt(squared / picture.size());
        };
        EXPECT_LT(rms(decoded), 16.0) << c.output;
        EXPECT_EQ(referenceDecoded, decoded) << c.output;
        size_t chain = 0;
        for (int level = 0, side = 16; level < c.mips; ++level, side /= 2)
            chain += static_cast<size_t>(squish::GetStorageRequirements(side, side, c.flags));
        EXPECT_EQ(chain, texture.bytes.size());
    }
}

TEST(SubstanceKit, AGenerationPushesInputsAndHandsBackTheOutputsItComputed)
{
    SubstanceContext* context = nullptr;
    ASSERT_EQ(0, substanceContextInitImpl(&context, nullptr, 0x10004, 0));
    static std::vector<unsigned> s_Completed;
    s_Completed.clear();
    ASSERT_EQ(0, substanceContextSetCallback(context, kSubstanceCallbackOutputCompleted,
                                             reinterpret_cast<void*>(+[](SubstanceHandle*, unsigned index, size_t) { s_Completed.push_back(index); })));
    const std::vector<uint8_t> bytes = substancetest::MakePackageBytes();
    SubstanceHandle* handle = nullptr;
    ASSERT_EQ(0, substanceHandleInit(&handle, context, bytes.data(), bytes.size(), nullptr));
    // A bad package and a bad input are refused with codes.
    SubstanceHandle* none = nullptr;
    EXPECT_EQ(kSubstanceInvalidData, substanceHandleInit(&none, context, bytes.data(), bytes.size() - 1, nullptr));
    const float green[4] = {0, 1, 0, 1};
    EXPECT_EQ(kSubstanceOutOfRange, substanceHandlePushSetInput(handle, 0, 2, 0, green, 0));  // wrong type
    EXPECT_EQ(0, substanceHandlePushSetInput(handle, 0, 2, 3, green, 0));
    const int32_t size[4] = {3, 2, 0, 0};
    EXPECT_EQ(0, substanceHandlePushSetInput(handle, 0, 0, 8, size, 0));
    const uint32_t uid = substancetest::kDiffuseUID;
    EXPECT_EQ(0, substanceHandlePushOutputs(handle, 2, &uid, 1, 0));
    EXPECT_EQ(0, substanceHandleStart(handle, 0));
    EXPECT_EQ(std::vector<unsigned>{0}, s_Completed);
    SubstanceTexture_ texture{};
    EXPECT_EQ(kSubstanceNotReady, substanceHandleGetOutputs(handle, 2, substancetest::kNormalUID, 1, &texture));
    ASSERT_EQ(0, substanceHandleGetOutputs(handle, 2, uid, 1, &texture));
    EXPECT_EQ(8, texture.level0Width);
    EXPECT_EQ(4, texture.level0Height);
    EXPECT_EQ(4, texture.mipmapCount);
    const std::vector<uint8_t> reference = substancetest::ReferenceDiffuse(8, 4, 7, green);
    EXPECT_EQ(0, std::memcmp(reference.data(), texture.buffer, reference.size()));
    substanceContextMemoryFree(context, texture.buffer);
    // Taken once: a second read finds nothing.
    EXPECT_EQ(kSubstanceNotReady, substanceHandleGetOutputs(handle, 2, uid, 1, &texture));
    EXPECT_EQ(0, substanceHandleRelease(handle));
    EXPECT_EQ(0, substanceContextRelease(context));
}
