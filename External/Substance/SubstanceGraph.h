// Our packed-assembly format for procedural graphs, its reader and writer, and
// the evaluation of one graph into pixels.
//
// A package holds one or more graphs. A graph has typed inputs (floats and
// integers of one to four components, images), a list of nodes evaluated in
// order (each node may read only nodes before it, so a graph can never loop)
// and outputs that name a node by index and carry a UID. Layout, little
// endian:
//
//   "VSBP", version u32 (1 or 2), total length u32 (the whole package, header
//   included), graph count u32; then per graph:
//     name (u32 length, bytes);
//     input count u32; per input: name, internal type u32 (0-3 floats, 4 int,
//       5 image, 8-10 ints), UID u32, default f32[4], minimum f32, maximum f32,
//       and in version 2 flags u32 (bit 0: a constant of the link, which the
//       engine does not list among its inputs);
//     node count u32; per node: kind u32, params f32[8], sources i32[3] (node
//       indices or -1), binding count u32, per binding: param u32, input u32,
//       component u32 (the param takes that component of the input's value);
//     output count u32; per output: UID u32, node u32, usage u32, format u32
//       (0 RGBA 8 bits, 1 DXT1, 2 DXT5), mipmaps u32 (0 full chain, else the
//       number of levels; version 1 knows 0 and 1 only), and in version 2 kind
//       u32 (0 the node's pixels, 1 a channel shuffle) with, for a shuffle,
//       levels u32 (0 or 1) and four destination channels, each source node
//       u32, source channel u32, low f32, high f32.
//
// Archives hold version 1 packages; the linker writes version 2 (linked data).
// Input UIDs and output UIDs are each unique within a package (outputs are
// chosen by UID). Every count, index and length is checked against the
// package length and the limits below; a package that breaks any of them is
// refused with a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace substance
{
enum NodeKind : uint32_t
{
    kNodeColor = 0,            // params 0-3: the colour
    kNodeGradient = 1,         // from source 0 to source 1 along x (param 0 = 0) or y (1)
    kNodeNoise = 2,            // value noise: param 0 seed, param 1 cells per side (1-256)
    kNodeBlend = 3,            // sources 0, 1, mask 2 (red); param 0: 0 mix, 1 multiply, 2 add
    kNodeLevels = 4,           // source 0 remapped from [param 0, param 1] to [0, 1], rgb
    kNodeNormalFromHeight = 5, // source 0's red as height, param 0 intensity
    kNodeImageInput = 6,       // image input number param 0, nearest sample; param 1 the
                               // pixel layout asked for it (ImageLayout), 0 otherwise
    kNodeKindCount = 7
};

enum OutputFormat : uint32_t
{
    kOutputRGBA8 = 0,
    kOutputDXT1 = 1,
    kOutputDXT5 = 2
};

// The layouts an image node can ask its input's pixels in: channels and bits.
enum ImageLayout : uint32_t
{
    kImageRGBA8 = 0,
    kImageRGB8 = 8,
    kImageGray8 = 12,
    kImageRGBA16 = 16,
    kImageRGB16 = 24,
    kImageGray16 = 28
};
bool IsImageLayout(uint32_t layout);
int ImageLayoutChannels(uint32_t layout);
int ImageLayoutBytesPerChannel(uint32_t layout);

enum OutputKind : uint32_t
{
    kOutputNode = 0,
    kOutputShuffle = 1
};

constexpr uint32_t kPackageVersion = 1;
constexpr uint32_t kLinkedPackageVersion = 2;
constexpr uint32_t kInputConstant = 0x1;
constexpr uint32_t kMaxMipmaps = 16;
constexpr uint32_t kMaxGraphs = 64;
// Linked data holds a copy of a graph per material of a batch.
constexpr uint32_t kMaxLinkedGraphs = 1024;
constexpr uint32_t kMaxInputs = 256;
constexpr uint32_t kMaxNodes = 1024;
constexpr uint32_t kMaxOutputs = 64;
constexpr uint32_t kMaxBindings = 8;
constexpr uint32_t kMaxNameLength = 1024;
constexpr int kMaxSizeExponent = 12;
constexpr int kNodeParams = 8;
constexpr int kNodeSources = 3;

struct Input
{
    std::string name;
    uint32_t internalType = 0;
    uint32_t uid = 0;
    float defaultValue[4] = {0, 0, 0, 0};
    float minimum = 0;
    float maximum = 1;
    uint32_t flags = 0;
    bool IsConstant() const { return (flags & kInputConstant) != 0; }
};

struct Binding
{
    uint32_t param = 0;
    uint32_t input = 0;
    uint32_t component = 0;
};

struct Node
{
    uint32_t kind = kNodeColor;
    float params[kNodeParams] = {0, 0, 0, 0, 0, 0, 0, 0};
    int32_t sources[kNodeSources] = {-1, -1, -1};
    std::vector<Binding> bindings;
};

// One destination channel of a shuffled output: a channel of a node's pixels,
// remapped from [0, 1] to [low, high] when the output's levels are on.
struct ShuffleChannel
{
    uint32_t node = 0;
    uint32_t channel = 0;
    float low = 0.0f;
    float high = 1.0f;
};

struct Output
{
    Output() = default;
    Output(uint32_t uid_, uint32_t node_, uint32_t usage_, uint32_t format_, uint32_t mipmaps_)
        : uid(uid_), node(node_), usage(usage_), format(format_), mipmaps(mipmaps_)
    {
    }

    uint32_t uid = 0;
    uint32_t node = 0;
    uint32_t usage = 0;
    uint32_t format = kOutputRGBA8;
    uint32_t mipmaps = 0;
    uint32_t kind = kOutputNode;
    uint32_t levels = 0;
    ShuffleChannel shuffle[4];
    // The last node the output reads.
    uint32_t LastNode() const;
};

struct Graph
{
    std::string name;
    std::vector<Input> inputs;
    std::vector<Node> nodes;
    std::vector<Output> outputs;
    // The input of that name, or -1.
    int FindInput(const std::string& inputName) const;
};

struct Package
{
    uint32_t version = kPackageVersion;
    std::vector<Graph> graphs;
};

// False with the reason in `error` when the bytes are not a whole, consistent
// package; `package` is then left empty.
bool ParsePackage(const uint8_t* data, size_t size, Package& package, std::string& error);
std::vector<uint8_t> WritePackage(const Package& package);

// One image input's pixels, width x height in one of the image layouts (rows
// one after the other, 16-bit channels in native order).
struct ImageInputPixels
{
    int width = 0;
    int height = 0;
    uint32_t layout = kImageRGBA8;
    const void* pixels = nullptr;
    // The texel as RGBA floats in 0..1 (grey layouts give r = g = b, a = 1).
    void Sample(int x, int y, float out[4]) const;
};

// The values a graph is evaluated with: four scalars per input (the graph's
// defaults until set), and the image of each image input in input order.
struct InputValues
{
    std::vector<float> scalars;  // 4 per input
    std::vector<ImageInputPixels> images;
    static InputValues Defaults(const Graph& graph);
};

// Output side of "$outputsize" (2^exponent, the exponent clamped to 0..12);
// 256 when the graph has no such input.
void OutputSize(const Graph& graph, const InputValues& values, int& width, int& height);

// Level 0 of an output as RGBA floats (width x height x 4), evaluated node by
// node. False when the output names no node.
bool EvaluateOutput(const Graph& graph, const InputValues& values, uint32_t outputIndex, int width, int height, std::vector<float>& rgba);
// The image layout the graph's first image node reading image input number
// `image` asks for (RGBA 8 bits when no node does).
uint32_t RequestedImageLayout(const Graph& graph, size_t image);

// An output's pixels in its format: every level of the chain (full when the
// output asks for mipmaps) one after the other, RGBA 8 bits or DXT blocks.
struct RenderedTexture
{
    int width = 0;
    int height = 0;
    int mipCount = 0;
    uint32_t format = kOutputRGBA8;
    std::vector<uint8_t> bytes;
};
bool RenderOutput(const Graph& graph, const InputValues& values, uint32_t outputIndex, RenderedTexture& texture);
// The byte count RenderOutput gives for an output at a size (all its levels).
size_t RenderedSize(const Output& output, int width, int height);
// The levels of an output at a size: its mip count, at most the full chain.
int OutputMipCount(const Output& output, int width, int height);

// Float to a byte the way outputs store it: clamp to 0..1, times 255, plus 0.5, truncated.
uint8_t ToByte(float value);
// The next level of an RGBA 8-bit image: each texel the rounded mean of its 2 x 2
// source block (a side of 1 stays 1).
std::vector<uint8_t> DownsampleRGBA8(const std::vector<uint8_t>& level, int width, int height);
// Value noise at (u, v) in cells, tiling every `cells` cells.
float ValueNoise(float u, float v, int cells, uint32_t seed);
uint32_t LatticeHash(int x, int y, uint32_t seed);
}  // namespace substance
