// Our procedural-material engine layer: the package format round trip and its
// refusals (cut at every length, hostile counts, sources that point forward),
// the rendered pixels against the reference loops (exact for raw outputs, DXT
// after decoding with libsquish within the codec's error), the engine calls
// a generation makes (image inputs through the lock callback, the memory
// budget), and the linker: merged graphs, renewed UIDs, constants, shuffled
// outputs and the selection, each checked by rendering what it linked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <squish.h>

#include "External/Substance/SubstanceKit.h"
#include "Tests/Substance/SubstanceTestGraph.h"

using namespace substance;

namespace
{
// Overwrites four bytes in place, in the host's byte order. Nothing checks the range, so the
// caller must keep at + 4 within the vector; the loop over cut packages tests for 12 bytes before
// it pokes offset 8 for that reason.
void Poke(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// Offset of the first input's record (after header and graph name).
size_t FirstInputOffset()
{
    // 16 header bytes (the tests below poke the version at 4, the length at 8 and the graph count
    // at 12), the 4-byte name length, the 6 letters of "Bricks" and the 4-byte input count: 30.
    // The input count itself therefore sits at 26, which the hostile cases reach as this offset
    // minus 4. Another graph name in the shared test graph would move all of this.
    return 16 + 4 + 6 + 4;
}
}  // namespace

// Checks a sample of fields after parsing, then writes the package back. The expectations name the
// values that later tests lean on, such as seven nodes, three inputs and the normal output as
// number 1.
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
    // Sources are signed node indices, and 2 is a valid one here because it lies before node 4.
    EXPECT_EQ(2, graph.nodes[4].sources[1]);
    ASSERT_EQ(3u, graph.outputs.size());
    EXPECT_EQ(substancetest::kNormalUID, graph.outputs[1].uid);
    EXPECT_EQ(kOutputDXT5, graph.outputs[1].format);
    // Writing what was parsed must give the same bytes again. This covers the fields that no
    // expectation above names: one that is lost or altered on the way in or out changes the bytes.
    EXPECT_EQ(bytes, WritePackage(package));
}

// Two kinds of damage to one good package: cutting it at each length, and overwriting one 32-bit
// field at a time. The offsets are computed from the record layout, so a change to the format has
// to be followed here.
TEST(SubstancePackage, RefusesEveryCutAndHostileField)
{
    const std::vector<uint8_t> bytes = substancetest::MakePackageBytes();
    Package package;
    std::string error;
    // Every shorter length (the declared length is patched to match, so the
    // records themselves run out).
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        // Length 0 gives an empty vector, whose data() may be null, so the parser has to judge the
        // size before it reads.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + length);
        // Below 12 bytes the length field at 8 to 11 is not complete and there is nothing to
        // patch. From 12 on, without the patch, the parser could refuse on the length mismatch
        // alone and the record checks would not be reached.
        if (cut.size() >= 12)
            Poke(cut, 8, static_cast<uint32_t>(cut.size()));
        EXPECT_FALSE(ParsePackage(cut.data(), cut.size(), package, error)) << length;
        // A refusal must leave no half-read graphs in the package, even when the cut falls near
        // the end and most records had parsed.
        EXPECT_TRUE(package.graphs.empty());
    }
    struct Case
    {
        const char* what;
        size_t offset;
        uint32_t value;
        const char* message;
    };
    // Found by walking because the input names differ in length. "tint", for example, takes 4 + 4
    // + 32 = 40 bytes. The walk reads the unspoiled bytes, so the lengths it adds up are valid.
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
    // The node records follow their 4-byte count, and a record begins with the node's kind. The
    // first source lies 4 + 32 bytes into the record.
    const size_t firstNode = nodeCountOffset + 4;
    // The two graph counts aim at different checks: 0xFFFFFFFF is over the fixed limit, while 60
    // is within it but more than the remaining bytes can hold. The forward source makes node 0
    // read node 0, so a source must be strictly below its own node's index. 0xFFFFFFF0 is -16 in a
    // signed field.
    const Case cases[] = {
        {"version", 4, 3, "unsupported package version"},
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
        // A fresh copy for each case, so that one spoiled field alone causes the refusal.
        std::vector<uint8_t> bad = bytes;
        Poke(bad, c.offset, c.value);
        EXPECT_FALSE(ParsePackage(bad.data(), bad.size(), package, error)) << c.what;
        // Matching the message shows that the intended check refused the package, and not a later
        // one that happened to trip over the same damage.
        EXPECT_NE(std::string::npos, error.find(c.message)) << c.what << ": " << error;
    }
}

// Output 0 is stored as plain RGBA8, so its bytes can be compared with no tolerance, the whole mip
// chain included.
TEST(SubstanceRender, RawOutputsMatchTheReferenceExactly)
{
    const Graph graph = substancetest::MakeGraph();
    // 7 is the graph's default seed, as the tests that render with defaults show. 12345 proves
    // that a changed value reaches the nodes.
    for (uint32_t seed : {7u, 12345u})
    {
        InputValues values = InputValues::Defaults(graph);
        // Scalars are stored four to an input, whatever the input's own width, so input 1 starts
        // at index 4.
        values.scalars[1 * 4] = static_cast<float>(seed);
        RenderedTexture texture;
        ASSERT_TRUE(RenderOutput(graph, values, 0, texture));
        EXPECT_EQ(16, texture.width);
        EXPECT_EQ(16, texture.height);
        EXPECT_EQ(5, texture.mipCount);
        // Must equal the default of the graph's "tint" input: the test sets only the seed, and the
        // reference loops get their colour from here.
        const float tint[4] = {0.9f, 0.5f, 0.2f, 1.0f};
        // Level 0 from the reference loops, each mip from the one above by the
        // rounded 2 x 2 average: 16 + 8 + 4 + 2 + 1 squared texels.
        std::vector<uint8_t> level = substancetest::ReferenceDiffuse(16, 16, seed, tint), chain = level;
        // The side passed to ReferenceHalf is that of the level being read, not of the one being
        // made. Sides 16, 8, 4 and 2 are halved, which gives the four levels below level 0.
        for (int side = 16; side > 1; side /= 2)
        {
            level = substancetest::ReferenceHalf(level, side);
            chain.insert(chain.end(), level.begin(), level.end());
        }
        // Checks the reference chain itself: 341 texels of 4 bytes make 1364 bytes. A wrong loop
        // above would show here before the pixels are compared.
        EXPECT_EQ((256u + 64 + 16 + 4 + 1) * 4, chain.size());
        EXPECT_EQ(chain, texture.bytes) << seed;
    }
    // The size follows "$outputsize", its exponents clamped.
    InputValues values = InputValues::Defaults(graph);
    // The input holds exponents of two: 3 gives 1 << 3 = 8, and 30 is held at kMaxSizeExponent.
    // The two sides are clamped separately, so the small width stays as asked.
    values.scalars[0] = 3;
    values.scalars[1] = 30;
    int width = 0, height = 0;
    OutputSize(graph, values, width, height);
    EXPECT_EQ(8, width);
    EXPECT_EQ(1 << kMaxSizeExponent, height);
}

// A levels node remaps red, green and blue and passes alpha through, row by
// row and node by node alike (a normal-from-height node anywhere before the
// output makes the whole graph go node by node).
TEST(SubstanceRender, LevelsPassAlphaThroughUnchanged)
{
    using namespace substance;
    // The same colour and levels pair is evaluated on both paths and has to meet the same
    // expectations. The only difference between the graphs is an extra node that nothing reads.
    for (const bool nodeByNode : {false, true})
    {
        SCOPED_TRACE(nodeByNode ? "node by node" : "row by row");
        Graph graph;
        Input size;
        size.name = "$outputsize";
        size.internalType = 8;
        size.defaultValue[0] = size.defaultValue[1] = 2;  // 4 x 4
        size.maximum = 12;
        graph.inputs = {size};
        Node grey;
        grey.kind = kNodeColor;
        grey.params[0] = grey.params[1] = grey.params[2] = 0.5f;
        grey.params[3] = 0.4f;
        Node levels;
        levels.kind = kNodeLevels;
        levels.params[0] = 0.1f;
        levels.params[1] = 0.9f;
        // The extra node goes in front, which moves the grey node from index 0 to 1. The source
        // has to follow it, or levels would read the normal node instead.
        levels.sources[0] = nodeByNode ? 1 : 0;
        if (nodeByNode)
        {
            Node normal;
            normal.kind = kNodeNormalFromHeight;
            graph.nodes = {normal, grey, levels};
        }
        else
            graph.nodes = {grey, levels};
        // The first two values are the output's UID and its node. Taking the last node shows the
        // levels result in both graphs, at index 1 or at index 2.
        graph.outputs = {{1, uint32_t(graph.nodes.size() - 1), 1, kOutputRGBA8, 1}};
        const InputValues values = InputValues::Defaults(graph);
        std::vector<float> rgba;
        ASSERT_TRUE(EvaluateOutput(graph, values, 0, 4, 4, rgba));
        // Red goes through a subtraction and a division, so the last bits may differ and the
        // comparison allows for that. Alpha is only copied, so it must be equal to the bit. Had it
        // been remapped too, it would be (0.4 - 0.1) / 0.8 = 0.375.
        EXPECT_FLOAT_EQ(0.5f, rgba[0]);
        EXPECT_EQ(0.4f, rgba[3]);
        RenderedTexture texture;
        ASSERT_TRUE(RenderOutput(graph, values, 0, texture));
        // 4 x 4 texels of 4 bytes with no further mip level, so the loop below covers the whole
        // buffer.
        ASSERT_EQ(64u, texture.bytes.size());
        for (size_t texel = 0; texel < 16; ++texel)
        {
            // (0.5 - 0.1) / 0.8 = 0.5 gives 128; alpha 0.4 gives 102.
            EXPECT_EQ(128, texture.bytes[texel * 4]);
            EXPECT_EQ(102, texture.bytes[texel * 4 + 3]);
        }
    }
}

// Each byte of the next level is its 2 x 2 block's average rounded to
// nearest, halves up; a side of 1 stays 1.
TEST(SubstanceRender, MipLevelsRoundTheBlockAverage)
{
    struct Case
    {
        int width, height;
        std::vector<uint8_t> reds;  // the level's red bytes, row by row
        std::vector<uint8_t> expected;
    };
    // In the last case the rows are 0 4 8 9 and 1 1 9 9. The left block sums to 6, average 1.5,
    // and gives 2; the right one sums to 35, average 8.75, and gives 9. The case of 255s sums to
    // 1019, so the sum has to be held in more than a byte.
    const Case cases[] = {
        {2, 2, {1, 2, 3, 5}, {3}},        // 2.75
        {2, 2, {1, 1, 1, 2}, {1}},        // 1.25
        {2, 2, {0, 0, 1, 1}, {1}},        // 0.5, up
        {2, 2, {255, 255, 255, 254}, {255}},
        {1, 2, {10, 13}, {12}},           // 11.5, up: the column is read twice
        {4, 2, {0, 4, 8, 9, 1, 1, 9, 9}, {2, 9}},
    };
    for (const Case& c : cases)
    {
        // Only the red bytes are filled and compared; the other three channels stay 0. The vector
        // still needs four bytes a texel, since that is the layout the function reads.
        std::vector<uint8_t> level(c.reds.size() * 4, 0);
        for (size_t i = 0; i < c.reds.size(); ++i)
            level[i * 4] = c.reds[i];
        const std::vector<uint8_t> next = substance::DownsampleRGBA8(level, c.width, c.height);
        ASSERT_EQ(c.expected.size() * 4, next.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(c.expected[i], next[i * 4]) << c.width << "x" << c.height << " texel " << i;
    }
}

// DXT loses detail, so the decoded output cannot equal the reference loops. It is held to two
// measures instead: a coarse bound on the error, and equality with what libsquish makes of the
// reference pixels by itself.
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
    // Output 1 is the normal map, with a full chain of five levels from 16 down to 1; output 2 is
    // the diffuse picture with one level. The flags have to agree with the format stored in the
    // test graph, or the blocks would be decoded as the wrong kind.
    for (const Case& c : {Case{1, squish::kDxt5, true, 5}, Case{2, squish::kDxt1, false, 1}})
    {
        RenderedTexture texture;
        ASSERT_TRUE(RenderOutput(graph, values, c.output, texture));
        EXPECT_EQ(c.mips, texture.mipCount);
        const float tint[4] = {0.9f, 0.5f, 0.2f, 1.0f};
        const std::vector<uint8_t> reference = c.normal ? substancetest::ReferenceNormal(16, 16, 7) : substancetest::ReferenceDiffuse(16, 16, 7, tint);
        std::vector<uint8_t> decoded(16 * 16 * 4);
        // Decodes level 0 only. It lies at the start of the bytes, and any smaller levels follow
        // it.
        squish::DecompressImage(decoded.data(), 16, 16, texture.bytes.data(), c.flags);
        // The codec's own error on the reference picture: libsquish compressing
        // and decoding the reference loops' pixels.
        std::vector<uint8_t> referenceBlocks(static_cast<size_t>(squish::GetStorageRequirements(16, 16, c.flags)));
        squish::CompressImage(reference.data(), 16, 16, referenceBlocks.data(), c.flags);
        std::vector<uint8_t> referenceDecoded(16 * 16 * 4);
        squish::DecompressImage(referenceDecoded.data(), 16, 16, referenceBlocks.data(), c.flags);
        // Root mean square difference from the reference, in byte steps, over all four channels.
        // The bytes are promoted to int before the subtraction, so a negative difference does not
        // wrap.
        auto rms = [&](const std::vector<uint8_t>& picture) {
            double squared = 0;
            for (size_t i = 0; i < picture.size(); ++i)
                squared += (picture[i] - reference[i]) * (picture[i] - reference[i]);
            return std::sqrt(squared / picture.size());
        };
        EXPECT_LT(rms(decoded), 16.0) << c.output;
        // This is the strict check; the bound above mainly tells how far off a failing picture is.
        // It also ties the renderer to the fit that libsquish uses for the bare format flag, since
        // another fit could choose other blocks for the same pixels.
        EXPECT_EQ(referenceDecoded, decoded) << c.output;
        size_t chain = 0;
        // A level smaller than 4 x 4 still takes one whole block. For DXT5 the sides 16, 8, 4, 2
        // and 1 need 16 + 4 + 1 + 1 + 1 = 23 blocks of 16 bytes, 368 in all. The single DXT1 level
        // takes 16 blocks of 8 bytes, 128.
        for (int level = 0, side = 16; level < c.mips; ++level, side /= 2)
            chain += static_cast<size_t>(squish::GetStorageRequirements(side, side, c.flags));
        EXPECT_EQ(chain, texture.bytes.size());
    }
}

// Walks one generation in the order the engine needs: callback, handle, inputs, outputs, start,
// then reading the result. Wrong calls are mixed in between, and they must not disturb the right
// ones.
TEST(SubstanceKit, AGenerationPushesInputsAndHandsBackTheOutputsItComputed)
{
    SubstanceContext* context = nullptr;
    ASSERT_EQ(0, substanceContextInitImpl(&context, nullptr, 0x10004, 0));
    // Static because the callback is a plain function pointer and its lambda cannot capture. A
    // static outlives one run of the test, so it is cleared before use.
    static std::vector<unsigned> s_Completed;
    s_Completed.clear();
    // The unary plus turns the lambda into a function pointer, which the cast to void* needs. The
    // cast hides the signature from the compiler, so the parameters here must be kept in step with
    // the engine's callback type by hand.
    ASSERT_EQ(0, substanceContextSetCallback(context, kSubstanceCallbackOutputCompleted,
                                             reinterpret_cast<void*>(+[](SubstanceHandle*, unsigned index, size_t) { s_Completed.push_back(index); })));
    const std::vector<uint8_t> bytes = substancetest::MakePackageBytes();
    SubstanceHandle* handle = nullptr;
    ASSERT_EQ(0, substanceHandleInit(&handle, context, bytes.data(), bytes.size(), nullptr));
    // A bad package and a bad input are refused with codes.
    SubstanceHandle* none = nullptr;
    // One byte less than the length the package declares is enough to refuse it.
    EXPECT_EQ(kSubstanceInvalidData, substanceHandleInit(&none, context, bytes.data(), bytes.size() - 1, nullptr));
    const float green[4] = {0, 1, 0, 1};
    // Input 2 is the tint, whose type is 3. The type passed must be the input's own, and the next
    // line sends the same value with the right one.
    EXPECT_EQ(kSubstanceOutOfRange, substanceHandlePushSetInput(handle, 0, 2, 0, green, 0));  // wrong type
    EXPECT_EQ(0, substanceHandlePushSetInput(handle, 0, 2, 3, green, 0));
    // Exponents again: 2^3 = 8 wide and 2^2 = 4 high.
    const int32_t size[4] = {3, 2, 0, 0};
    EXPECT_EQ(0, substanceHandlePushSetInput(handle, 0, 0, 8, size, 0));
    const uint32_t uid = substancetest::kDiffuseUID;
    EXPECT_EQ(0, substanceHandlePushOutputs(handle, 2, &uid, 1, 0));
    EXPECT_EQ(0, substanceHandleStart(handle, 0));
    // The graph has three outputs, but only the one pushed is computed and reported, by its index
    // and not its UID.
    EXPECT_EQ(std::vector<unsigned>{0}, s_Completed);
    SubstanceTexture_ texture{};
    // The normal output was not pushed, so asking for it fails, while the diffuse result stays
    // available for the next line.
    EXPECT_EQ(kSubstanceNotReady, substanceHandleGetOutputs(handle, 2, substancetest::kNormalUID, 1, &texture));
    ASSERT_EQ(0, substanceHandleGetOutputs(handle, 2, uid, 1, &texture));
    EXPECT_EQ(8, texture.level0Width);
    EXPECT_EQ(4, texture.level0Height);
    // 8 x 4, 4 x 2, 2 x 1 and 1 x 1: the chain runs until both sides are 1.
    EXPECT_EQ(4, texture.mipmapCount);
    const std::vector<uint8_t> reference = substancetest::ReferenceDiffuse(8, 4, 7, green);
    // Compares level 0 only, 8 x 4 x 4 = 128 bytes; the smaller levels follow in the same buffer.
    // The seed was not pushed, so its default of 7 applies.
    EXPECT_EQ(0, std::memcmp(reference.data(), texture.buffer, reference.size()));
    // The pixels belong to the caller once they are handed out, and they go back through the
    // context, so this has to come before the context is released.
    substanceContextMemoryFree(context, texture.buffer);
    // Taken once: a second read finds nothing.
    EXPECT_EQ(kSubstanceNotReady, substanceHandleGetOutputs(handle, 2, uid, 1, &texture));
    EXPECT_EQ(0, substanceHandleRelease(handle));
    EXPECT_EQ(0, substanceContextRelease(context));
}

// ---- Linked packages ----

namespace
{
// A graph whose one output shows image input number 0 as its node asks for it.
Graph ImageGraph(uint32_t layout)
{
    Graph graph;
    graph.name = "Picture";
    Input size;
    size.name = "$outputsize";
    size.internalType = 8;
    size.uid = 1;
    size.defaultValue[0] = size.defaultValue[1] = 2;  // 4 x 4
    Input picture;
    picture.name = "picture";
    picture.internalType = 5;
    picture.uid = 2;
    graph.inputs = {size, picture};
    Node image;
    image.kind = kNodeImageInput;
    // The layout the node asks for is kept as a float among its parameters. The image test below
    // sees it again as the pixel format of the lock request.
    image.params[1] = static_cast<float>(layout);
    graph.nodes = {image};
    graph.outputs = {{50, 0, 1, kOutputRGBA8, 1}};
    return graph;
}

// Writes a copy in the linked version, which leaves the caller's package as it was. The test below
// reads constant flags and shuffled outputs back from this form.
std::vector<uint8_t> LinkedBytes(const Package& package)
{
    Package linked = package;
    linked.version = kLinkedPackageVersion;
    return WritePackage(linked);
}
}  // namespace

// Adds a constant input and a shuffled output to the plain test graph, checks that both survive a
// round trip, then spoils one field at a time. The spoiling is done on the structures before
// writing, so no byte offsets are needed here.
TEST(SubstancePackage, LinkedPackagesRoundTripAndRefuseHostileFields)
{
    Package package;
    package.graphs.push_back(substancetest::MakeGraph());
    Graph& graph = package.graphs[0];
    graph.inputs[0].flags = kInputConstant;
    Output shuffled;
    shuffled.uid = 900;
    shuffled.kind = kOutputShuffle;
    shuffled.levels = 1;
    shuffled.mipmaps = 3;
    // A channel names a node, one of that node's channels and the two ends of its level range.
    // Only channels 0 and 3 are set, and the other two keep their defaults.
    shuffled.shuffle[0] = {5, 3, 1.0f, 0.0f};
    shuffled.shuffle[3] = {6, 0, 0.0f, 1.0f};
    graph.outputs.push_back(shuffled);
    const std::vector<uint8_t> bytes = LinkedBytes(package);
    Package read;
    std::string error;
    ASSERT_TRUE(ParsePackage(bytes.data(), bytes.size(), read, error)) << error;
    EXPECT_EQ(kLinkedPackageVersion, read.version);
    EXPECT_TRUE(read.graphs[0].inputs[0].IsConstant());
    EXPECT_EQ(kOutputShuffle, read.graphs[0].outputs[3].kind);
    // Channel 0 names node 5 and channel 3 names node 6; the higher of the two is expected.
    EXPECT_EQ(6u, read.graphs[0].outputs[3].LastNode());
    EXPECT_EQ(bytes, WritePackage(read));

    struct Case
    {
        const char* what;
        void (*spoil)(Package&);
        const char* message;
    };
    // Nodes run from 0 to 6, so 7 is the first one past the end, and it is put into a channel the
    // test never set to show that such channels are checked too. The last case works because
    // ImageGraph numbers its size input 1, as the test graph does.
    const Case cases[] = {
        {"shuffle node past the nodes", [](Package& p) { p.graphs[0].outputs[3].shuffle[2].node = 7; }, "shuffle channel out of range"},
        {"shuffle channel 4", [](Package& p) { p.graphs[0].outputs[3].shuffle[1].channel = 4; }, "shuffle channel out of range"},
        {"levels 2", [](Package& p) { p.graphs[0].outputs[3].levels = 2; }, "shuffle levels out of range"},
        {"output kind 2", [](Package& p) { p.graphs[0].outputs[3].kind = 2; }, "unknown output kind"},
        {"17 mip levels", [](Package& p) { p.graphs[0].outputs[3].mipmaps = 17; }, "output out of range"},
        {"unknown input flag", [](Package& p) { p.graphs[0].inputs[1].flags = 2; }, "unknown flags"},
        {"two outputs of one UID", [](Package& p) { p.graphs[0].outputs[3].uid = substancetest::kNormalUID; }, "output UID 102 appears twice"},
        {"an input UID in two graphs", [](Package& p) { p.graphs.push_back(ImageGraph(0)); }, "input UID 1 appears twice"},
    };
    for (const Case& c : cases)
    {
        Package bad = package;
        c.spoil(bad);
        const std::vector<uint8_t> spoiled = LinkedBytes(bad);
        EXPECT_FALSE(ParsePackage(spoiled.data(), spoiled.size(), read, error)) << c.what;
        EXPECT_NE(std::string::npos, error.find(c.message)) << c.what << ": " << error;
    }
}

namespace
{
// The equality operator lets the tests compare a whole list of collisions at once, which also
// fixes their order.
struct Collision
{
    SubstanceLinkerUIDCollisionType type;
    unsigned previous;
    unsigned renewed;
    bool operator==(const Collision& other) const { return type == other.type && previous == other.previous && renewed == other.renewed; }
};
// Filled by the linker callback, which cannot capture. A new Linker clears it, so two of them at
// the same time would mix their notes.
std::vector<Collision> s_Collisions;

// A linker context and handle that note the UID collisions of every push.
struct Linker
{
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* handle = nullptr;
    Linker()
    {
        s_Collisions.clear();
        // EXPECT rather than ASSERT here and in the other helpers: a failing ASSERT returns from
        // the function, which does not compile in a constructor or in a function that returns a
        // value.
        EXPECT_EQ(0, substanceLinkerContextInit(&context, 0x10001, 0x13));
        EXPECT_EQ(0, substanceLinkerContextSetCallback(context, kSubstanceLinkerCallbackUIDCollision,
                                                       reinterpret_cast<void*>(+[](SubstanceLinkerHandle*, SubstanceLinkerUIDCollisionType type,
                                                                                   unsigned previous, unsigned renewed) {
                                                           s_Collisions.push_back({type, previous, renewed});
                                                       })));
        EXPECT_EQ(0, substanceLinkerHandleInit(&handle, context));
    }
    // The handle was made from the context, so it is released first.
    ~Linker()
    {
        substanceLinkerHandleRelease(handle);
        substanceLinkerContextRelease(context);
    }
    // Passes the code on instead of checking it, because some tests expect a push to be refused.
    int Push(const std::vector<uint8_t>& bytes) { return substanceLinkerHandlePushAssemblyMemory(handle, reinterpret_cast<const char*>(bytes.data()), bytes.size()); }
    // An output copying the channels of a graph output, in RGBA order.
    unsigned Copy(uint32_t source, unsigned format = kSubstanceLinkerFormatRGBA8)
    {
        SubstanceLinkerShuffle shuffle{};
        // The range from 0 to 1 leaves a channel as it is. The source is the UID a graph output
        // has in the link, so for a graph pushed second it is the renewed one, such as 104.
        for (uint32_t c = 0; c < 4; ++c)
            shuffle.channels[c] = {source, c, 0.0f, 1.0f};
        unsigned uid = 0;
        EXPECT_EQ(0, substanceLinkerHandleCreateOutput(handle, &uid, format, 1, 2, &shuffle));
        return uid;
    }
    std::vector<uint8_t> Link()
    {
        const unsigned char* data = nullptr;
        size_t size = 0;
        EXPECT_EQ(0, substanceLinkerHandleLink(handle, &data, &size));
        // The bytes are copied out at once, so the result can be used after the Linker is gone. If
        // linking gave no data, the result is empty.
        return data != nullptr ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
    }
};

// An engine handle on linked bytes, with its level-0 pixels by output UID.
struct Engine
{
    SubstanceContext* context = nullptr;
    SubstanceHandle* handle = nullptr;
    // The bytes may be a temporary, as in Engine engine(linker.Link()), so the struct keeps no
    // reference to them.
    explicit Engine(const std::vector<uint8_t>& linked)
    {
        EXPECT_EQ(0, substanceContextInitImpl(&context, nullptr, 0x10004, 0));
        EXPECT_EQ(0, substanceHandleInit(&handle, context, linked.data(), linked.size(), nullptr));
    }
    ~Engine()
    {
        substanceHandleRelease(handle);
        substanceContextRelease(context);
    }
    std::vector<uint32_t> InputUIDs()
    {
        std::vector<uint32_t> uids;
        SubstanceInputDesc desc{};
        // There is no count to go by: the walk ends at the first index the engine refuses.
        for (unsigned i = 0; substanceHandleGetInputDesc(handle, i, &desc) == 0; ++i)
            uids.push_back(desc.inputId);
        return uids;
    }
    // Runs one generation for a single output and returns its level 0. If nothing can be read, the
    // result is empty and the width is left untouched.
    std::vector<uint8_t> Render(uint32_t uid, int* width = nullptr)
    {
        EXPECT_EQ(0, substanceHandlePushOutputs(handle, 2, &uid, 1, 0));
        EXPECT_EQ(0, substanceHandleStart(handle, 0));
        SubstanceTexture_ texture{};
        if (substanceHandleGetOutputs(handle, 2, uid, 1, &texture) != 0)
            return {};
        if (width != nullptr)
            *width = texture.level0Width;
        const uint8_t* pixels = static_cast<const uint8_t*>(texture.buffer);
        // Four bytes a texel, so this suits RGBA8 outputs only. The copy has to be made before the
        // engine's buffer is freed below.
        std::vector<uint8_t> level(pixels, pixels + size_t(texture.level0Width) * texture.level0Height * 4);
        substanceContextMemoryFree(context, texture.buffer);
        return level;
    }
};
}  // namespace

// The linked package holds the same graph twice. Giving only the second copy new values and
// rendering both shows that they share no inputs.
TEST(SubstanceLinker, OneGraphLinkedTwiceRenewsTheSecondCopysUIDsAndBothRenderTheirOwnValues)
{
    const std::vector<uint8_t> bytes = substancetest::MakePackageBytes();
    Linker linker;
    ASSERT_EQ(0, linker.Push(bytes));
    EXPECT_TRUE(s_Collisions.empty());
    ASSERT_EQ(0, linker.Push(bytes));
    // Inputs 1-3 and outputs 101-103 were all taken: each gets the next free UID.
    const std::vector<Collision> expected = {{Substance_Linker_UIDCollision_Input, 1, 4},    {Substance_Linker_UIDCollision_Input, 2, 5},
                                             {Substance_Linker_UIDCollision_Input, 3, 6},    {Substance_Linker_UIDCollision_Output, 101, 104},
                                             {Substance_Linker_UIDCollision_Output, 102, 105}, {Substance_Linker_UIDCollision_Output, 103, 106}};
    EXPECT_EQ(expected, s_Collisions);
    // 101 still means the first copy's diffuse output, and 104 is what the second copy's became.
    // Created outputs draw from the same UIDs, so they continue after 106 with 107 and 108.
    const unsigned first = linker.Copy(substancetest::kDiffuseUID), second = linker.Copy(104);
    EXPECT_EQ(107u, first);
    EXPECT_EQ(108u, second);
    // Drops the six graph outputs. The two created ones stay, as the output count further down
    // confirms.
    ASSERT_EQ(0, substanceLinkerHandleSelectOutputs(linker.handle, Substance_Linker_Select_UnselectAll, 0));
    const std::vector<uint8_t> linked = linker.Link();

    Engine engine(linked);
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4, 5, 6}), engine.InputUIDs());
    unsigned inputs = 0, outputs = 0;
    ASSERT_EQ(0, substanceHandleGetCounts(engine.handle, &inputs, &outputs));
    EXPECT_EQ(2u, outputs);  // only the created ones
    const float green[4] = {0, 1, 0, 1};
    // Indices run on through both copies: 0 to 2 are the first one's size, seed and tint, 3 to 5
    // the second one's. Index 5 is therefore the second tint and index 4 the second seed.
    ASSERT_EQ(0, substanceHandlePushSetInput(engine.handle, 0, 5, 3, green, 0));
    const int32_t seed[4] = {99, 0, 0, 0};
    ASSERT_EQ(0, substanceHandlePushSetInput(engine.handle, 0, 4, 4, seed, 0));
    const float tint[4] = {0.9f, 0.5f, 0.2f, 1.0f};
    // The first copy must still show the defaults, although the second copy's values were pushed
    // before either was rendered.
    EXPECT_EQ(substancetest::ReferenceDiffuse(16, 16, 7, tint), engine.Render(first));
    EXPECT_EQ(substancetest::ReferenceDiffuse(16, 16, 99, green), engine.Render(second));
}

// Two graphs that arrive in one push with distinct UIDs are linked without renewing any. The
// picture graph's inputs are numbered 10 and 11 because ImageGraph's own 1 and 2 are taken by the
// bricks.
TEST(SubstanceLinker, TwoGraphsOfOneAssemblyKeepTheirUIDsAndConstantsLeaveTheInputList)
{
    Package package;
    package.graphs = {substancetest::MakeGraph(), ImageGraph(kImageRGBA8)};
    package.graphs[1].inputs[0].uid = 10;
    package.graphs[1].inputs[1].uid = 11;
    const std::vector<uint8_t> bytes = WritePackage(package);
    Linker linker;
    ASSERT_EQ(0, linker.Push(bytes));
    EXPECT_TRUE(s_Collisions.empty());
    const unsigned bricks = linker.Copy(substancetest::kDiffuseUID);
    const int32_t size[4] = {3, 2, 0, 0};
    // The input is named by UID, not by index: 1 is the bricks' size, fixed here at 8 x 4. The
    // output was created earlier and still has to follow the constant.
    ASSERT_EQ(0, substanceLinkerConstifyInput(linker.handle, 1, size));
    EXPECT_EQ(kSubstanceOutOfRange, substanceLinkerConstifyInput(linker.handle, 77, size));
    // Keeping a graph output by selection: the picture graph stays with it.
    ASSERT_EQ(0, substanceLinkerHandleSelectOutputs(linker.handle, Substance_Linker_Select_UnselectAll, 0));
    ASSERT_EQ(0, substanceLinkerHandleSelectOutputs(linker.handle, Substance_Linker_Select_Select, 50));
    EXPECT_EQ(kSubstanceOutOfRange, substanceLinkerHandleSelectOutputs(linker.handle, Substance_Linker_Select_Select, 4242));
    // 3 is not a selection mode, so the call is refused although output 50 exists.
    EXPECT_EQ(kSubstanceInvalidArgument, substanceLinkerHandleSelectOutputs(linker.handle, 3, 50));
    Engine engine(linker.Link());
    // The constant has no description: the first input is now "$randomseed".
    EXPECT_EQ((std::vector<uint32_t>{2, 3, 10, 11}), engine.InputUIDs());
    int width = 0;
    const float tint[4] = {0.9f, 0.5f, 0.2f, 1.0f};
    // The constant is gone from the input list but still drives the graph: the picture comes out 8
    // x 4 instead of the default 16 x 16.
    EXPECT_EQ(substancetest::ReferenceDiffuse(8, 4, 7, tint), engine.Render(bricks, &width));
    EXPECT_EQ(8, width);
    SubstanceOutputDesc desc{};
    ASSERT_EQ(0, substanceHandleGetOutputDesc(engine.handle, 1, &desc));
    EXPECT_EQ(50u, desc.outputId);
}

// Builds one output from two graph outputs, with one of its channels inverted, and compares it
// channel by channel with the reference loops. In between, creations that must fail are tried on
// the same handle.
TEST(SubstanceLinker, ShuffledOutputsPutAlphaFirstAndInvertAndRefuseWhatTheyCannotBuild)
{
    const std::vector<uint8_t> bytes = substancetest::MakePackageBytes();
    Linker linker;
    ASSERT_EQ(0, linker.Push(bytes));
    // Alpha first from the normal map's red (a grey alpha source), inverted;
    // then the diffuse's red, green and blue.
    SubstanceLinkerShuffle shuffle{};
    // The last two values are the ends of the range: 1 to 0 maps a value v to 1 - v.
    shuffle.channels[0] = {substancetest::kNormalUID, 0, 1.0f, 0.0f};
    for (uint32_t c = 1; c < 4; ++c)
        shuffle.channels[c] = {substancetest::kDiffuseUID, c - 1, 0.0f, 1.0f};
    // Switches the ranges on. Copy leaves this at 0, since it wants the channels unchanged.
    shuffle.useLevels = 1;
    unsigned uid = 0;
    ASSERT_EQ(0, substanceLinkerHandleCreateOutput(linker.handle, &uid, kSubstanceLinkerFormatRGBA8, 1, 2, &shuffle));

    struct Refusal
    {
        const char* what;
        void (*spoil)(SubstanceLinkerShuffle&, unsigned&, unsigned&);
        int code;
    };
    // UID 104 is the output created just above, the first free one after 101 to 103. Only outputs
    // of the pushed graphs can be sources, so a created one is refused just like an unknown UID.
    const Refusal refusals[] = {
        {"a PVRTC format code", [](SubstanceLinkerShuffle&, unsigned& format, unsigned&) { format = 7; }, kSubstanceInvalidArgument},
        {"17 mip levels", [](SubstanceLinkerShuffle&, unsigned&, unsigned& mips) { mips = 17; }, kSubstanceInvalidArgument},
        {"an unknown source", [](SubstanceLinkerShuffle& s, unsigned&, unsigned&) { s.channels[2].outputUID = 4242; }, kSubstanceOutOfRange},
        {"channel 4", [](SubstanceLinkerShuffle& s, unsigned&, unsigned&) { s.channels[1].channel = 4; }, kSubstanceOutOfRange},
        {"a created output as source", [](SubstanceLinkerShuffle& s, unsigned&, unsigned&) { s.channels[0].outputUID = 104; }, kSubstanceOutOfRange},
    };
    for (const Refusal& r : refusals)
    {
        // Starts from the shuffle that was accepted, so the one spoiled value is what gets
        // refused.
        SubstanceLinkerShuffle bad = shuffle;
        unsigned format = kSubstanceLinkerFormatRGBA8, mips = 1, made = 0;
        r.spoil(bad, format, mips);
        EXPECT_EQ(r.code, substanceLinkerHandleCreateOutput(linker.handle, &made, format, mips, 2, &bad)) << r.what;
    }
    Engine engine(linker.Link());
    const std::vector<uint8_t> pixels = engine.Render(uid);
    const float tint[4] = {0.9f, 0.5f, 0.2f, 1.0f};
    const std::vector<uint8_t> diffuse = substancetest::ReferenceDiffuse(16, 16, 7, tint), normal = substancetest::ReferenceNormal(16, 16, 7);
    // Has to stop the test on a mismatch, because the loop below indexes all three pictures by the
    // same texel.
    ASSERT_EQ(diffuse.size(), pixels.size());
    int worst = 0;
    for (size_t t = 0; t < pixels.size() / 4; ++t)
    {
        // The inverted level runs from 1 down to 0 over the source's range.
        worst = std::max(worst, std::abs(int(pixels[t * 4]) - (255 - normal[t * 4])));
        for (int c = 1; c < 4; ++c)
            EXPECT_EQ(diffuse[t * 4 + c - 1], pixels[t * 4 + c]) << t;
    }
    // The renderer can invert before rounding, while the test inverts a byte already rounded. A
    // value of 0.5 is stored as 128, so the test expects 255 - 128 = 127, yet 1 - 0.5 rounds to
    // 128 again. One step is allowed for that; the copied channels above must match exactly.
    EXPECT_LE(worst, 1);
}

// A refused push must leave the link as it was, both when it is still empty and when it is full.
TEST(SubstanceLinker, PushesThatDoNotParseOrOverflowTheLinkAddNothing)
{
    const std::vector<uint8_t> bytes = substancetest::MakePackageBytes();
    Linker linker;
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 3);
    EXPECT_EQ(kSubstanceInvalidData, linker.Push(cut));
    const unsigned char* data = nullptr;
    size_t size = 0;
    // The only push so far was refused, so there is nothing to link.
    EXPECT_EQ(kSubstanceInvalidData, substanceLinkerHandleLink(linker.handle, &data, &size));
    // 1024 graphs fill the link; a 1025th is refused.
    for (uint32_t i = 0; i < kMaxLinkedGraphs; ++i)
        ASSERT_EQ(0, linker.Push(bytes)) << i;
    EXPECT_EQ(kSubstanceOutOfRange, linker.Push(bytes));
    // The first push meets no taken UID; the other 1023 renew three inputs and three outputs
    // apiece, 6138 in all. Had the refused push renewed its UIDs before the limit was checked,
    // there would be six more.
    EXPECT_EQ(size_t((kMaxLinkedGraphs - 1) * 6), s_Collisions.size());
}

// ---- Image inputs, budgets ----

namespace
{
// Stands in for a player's image. The engine is given the address of the record, and the record
// points into the pixels, so the whole struct has to outlive the generation.
struct PictureInput
{
    SubstanceTextureInput_ record{};
    std::vector<uint8_t> pixels;
    SubstanceTextureInput_ lastRequest{};
    int locks = 0, unlocks = 0;
};
// How the two image callbacks find the current picture, since they cannot capture. It must be set
// before the generation starts.
PictureInput* s_Picture = nullptr;

// What a player does when asked for a picture: 2 x 2 source texels
// (10, 20, 30, 255), (200, 100, 50, 255) ... widened to the layout asked.
void FillPicture(SubstanceHandle*, size_t, unsigned, SubstanceTextureInput_**, const SubstanceTextureInput_* requested)
{
    PictureInput& input = *s_Picture;
    ++input.locks;
    // Copied by value, so the test can look at the request after the generation has ended.
    input.lastRequest = *requested;
    const uint32_t layout = requested->pixelFormat;
    const int channels = ImageLayoutChannels(layout), bytes = ImageLayoutBytesPerChannel(layout);
    const int width = requested->level0Width, height = requested->level0Height;
    // Sized here once for the layout asked. The record takes the vector's address at the end, so
    // nothing may resize it after that.
    input.pixels.assign(size_t(width) * height * channels * bytes, 0);
    for (int t = 0; t < width * height; ++t)
    {
        // With 16 texels, t stays below 16 and the three values stay within a byte: 10 to 25, 100
        // to 115 and 200 down to 185. No two texels are alike, so a shifted or swapped read shows.
        const uint8_t rgb[3] = {uint8_t(10 + t), uint8_t(100 + t), uint8_t(200 - t)};
        for (int c = 0; c < channels; ++c)
        {
            // For one channel the average is cut to a whole number: (10 + 100 + 200) / 3 = 103. A
            // fourth channel is set to full alpha.
            const uint16_t v = channels == 1 ? uint16_t((rgb[0] + rgb[1] + rgb[2]) / 3) : (c < 3 ? rgb[c] : 255);
            if (bytes == 2)
            {
                // Multiplying by 257 repeats the byte in both halves: 10 becomes 0x0A0A and 255
                // becomes 65535. Scaled back to 8 bits this is the same byte again, so the wide
                // layouts can be checked as exactly as the narrow ones.
                const uint16_t wide = uint16_t(v * 257);
                std::memcpy(&input.pixels[(size_t(t) * channels + c) * 2], &wide, 2);
            }
            else
                input.pixels[size_t(t) * channels + c] = uint8_t(v);
        }
    }
    input.record.mTexture = {input.pixels.data(), uint16_t(width), uint16_t(height), uint8_t(layout), 0, 1};
}
}  // namespace

TEST(SubstanceKit, ImageInputsAreAskedForInTheNodesLayoutAndReadAfterTheLock)
{
    for (uint32_t layout : {uint32_t(kImageRGBA8), uint32_t(kImageGray8), uint32_t(kImageRGBA16), uint32_t(kImageRGB16), uint32_t(kImageGray16)})
    {
        Package package;
        package.graphs = {ImageGraph(layout)};
        const std::vector<uint8_t> bytes = WritePackage(package);
        PictureInput picture;
        s_Picture = &picture;
        SubstanceContext* context = nullptr;
        ASSERT_EQ(0, substanceContextInitImpl(&context, nullptr, 0x10004, 0));
        ASSERT_EQ(0, substanceContextSetCallback(context, kSubstanceCallbackInputImageLock, reinterpret_cast<void*>(&FillPicture)));
        ASSERT_EQ(0, substanceContextSetCallback(context, kSubstanceCallbackInputImageUnlock,
                                                 reinterpret_cast<void*>(+[](SubstanceHandle*, size_t, unsigned) { ++s_Picture->unlocks; })));
        SubstanceHandle* handle = nullptr;
        ASSERT_EQ(0, substanceHandleInit(&handle, context, bytes.data(), bytes.size(), nullptr));
        // The record is still empty when it is pushed. The lock callback fills it during the start
        // below, so the engine has to read it after that call and not here.
        ASSERT_EQ(0, substanceHandlePushSetInput(handle, 0, 1, 5, &picture.record, 0));
        const uint32_t uid = 50;
        ASSERT_EQ(0, substanceHandlePushOutputs(handle, 2, &uid, 1, 0));
        ASSERT_EQ(0, substanceHandleStart(handle, 0));
        // One generation asks for the picture once and gives it back once.
        EXPECT_EQ(1, picture.locks);
        EXPECT_EQ(1, picture.unlocks);
        EXPECT_EQ(layout, picture.lastRequest.pixelFormat);
        EXPECT_EQ(4u, picture.lastRequest.level0Width);
        SubstanceTexture_ texture{};
        ASSERT_EQ(0, substanceHandleGetOutputs(handle, 2, uid, 1, &texture));
        const uint8_t* out = static_cast<const uint8_t*>(texture.buffer);
        for (int t = 0; t < 16; ++t)
        {
            const int rgb[3] = {10 + t, 100 + t, 200 - t};
            // Must use the same whole-number division as FillPicture, or the grey layouts would be
            // off by one.
            const int grey = (rgb[0] + rgb[1] + rgb[2]) / 3;
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(ImageLayoutChannels(layout) == 1 ? grey : rgb[c], out[t * 4 + c]) << layout << " texel " << t;
            // Holds for the layouts without an alpha channel too: they have to come out opaque.
            EXPECT_EQ(255, out[t * 4 + 3]);
        }
        substanceContextMemoryFree(context, texture.buffer);
        substanceHandleRelease(handle);
        substanceContextRelease(context);
    }
}

namespace
{
// The two ends of the budget callback: it installs s_NextBudget and notes here that it was asked.
// The length of the list tells how often the engine called.
std::vector<uint32_t> s_RaisedTo;
uint32_t s_NextBudget = 0;
}  // namespace

// Runs the same output twice under a budget that is too small. The first time the callback lifts
// the limit while the start is still running; the second time it sets the same small budget again.
TEST(SubstanceKit, AnOutputPastTheBudgetAsksForMoreAndFailsWhenNoneComes)
{
    const std::vector<uint8_t> bytes = substancetest::MakePackageBytes();
    SubstanceContext* context = nullptr;
    ASSERT_EQ(0, substanceContextInitImpl(&context, nullptr, 0x10004, 0));
    ASSERT_EQ(0, substanceContextSetCallback(context, kSubstanceCallbackOutOfMemory, reinterpret_cast<void*>(+[](SubstanceHandle* h, int) {
                                                 uint8_t record[kSubstanceHardResourcesSize] = {};
                                                 std::memcpy(record + kSubstanceHardResourcesBudget, &s_NextBudget, 4);
                                                 s_RaisedTo.push_back(s_NextBudget);
                                                 substanceHandleSwitchHard(h, 0, record, nullptr, 0);
                                             })));
    SubstanceHandle* handle = nullptr;
    ASSERT_EQ(0, substanceHandleInit(&handle, context, bytes.data(), bytes.size(), nullptr));
    uint8_t record[kSubstanceHardResourcesSize] = {};
    // The value only has to come back unchanged from substanceHandleGetHardResources, which shows
    // that the record is kept whole and not just its budget.
    record[kSubstanceHardResourcesCores] = 9;
    // Too little for this output, whose 16 x 16 texels and mips alone take 1364 bytes.
    const uint32_t small = 100;
    std::memcpy(record + kSubstanceHardResourcesBudget, &small, 4);
    ASSERT_EQ(0, substanceHandleSwitchHard(handle, 0, record, nullptr, 0));
    uint8_t kept[kSubstanceHardResourcesSize] = {};
    ASSERT_EQ(0, substanceHandleGetHardResources(handle, kept));
    EXPECT_EQ(0, std::memcmp(record, kept, sizeof(record)));
    const uint32_t uid = substancetest::kDiffuseUID;
    // The callback raises the budget to no limit: the output is computed.
    s_RaisedTo.clear();
    s_NextBudget = 0;
    ASSERT_EQ(0, substanceHandlePushOutputs(handle, 2, &uid, 1, 0));
    EXPECT_EQ(0, substanceHandleStart(handle, 0));
    // One entry: the engine asked once, then carried on under the new budget within the same
    // start.
    EXPECT_EQ(std::vector<uint32_t>{0}, s_RaisedTo);
    SubstanceTexture_ texture{};
    ASSERT_EQ(0, substanceHandleGetOutputs(handle, 2, uid, 1, &texture));
    substanceContextMemoryFree(context, texture.buffer);
    // A callback that leaves the budget as it was: out of memory, nothing computed.
    ASSERT_EQ(0, substanceHandleSwitchHard(handle, 0, record, nullptr, 0));
    s_RaisedTo.clear();
    s_NextBudget = small;
    ASSERT_EQ(0, substanceHandlePushOutputs(handle, 2, &uid, 1, 0));
    EXPECT_EQ(kSubstanceOutOfMemory, substanceHandleStart(handle, 0));
    // The engine asks once more but does not keep asking when the answer changes nothing;
    // otherwise the start would never return.
    EXPECT_EQ(std::vector<uint32_t>{small}, s_RaisedTo);
    EXPECT_EQ(kSubstanceNotReady, substanceHandleGetOutputs(handle, 2, uid, 1, &texture));
    substanceHandleRelease(handle);
    substanceContextRelease(context);
}
