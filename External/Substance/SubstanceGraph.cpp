#include "External/Substance/SubstanceGraph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include <squish.h>

namespace substance
{
namespace
{
const char kMagic[4] = {'V', 'S', 'B', 'P'};

// Reads fields off the package, every read checked against the end; the first
// failure sticks and names what was being read.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    bool U32(uint32_t& value, const char* what)
    {
        if (!Need(4, what))
            return false;
        std::memcpy(&value, m_Data + m_Offset, 4);
        m_Offset += 4;
        return true;
    }
    bool I32(int32_t& value, const char* what)
    {
        uint32_t raw = 0;
        if (!U32(raw, what))
            return false;
        std::memcpy(&value, &raw, 4);
        return true;
    }
    bool F32(float& value, const char* what)
    {
        uint32_t raw = 0;
        if (!U32(raw, what))
            return false;
        std::memcpy(&value, &raw, 4);
        return true;
    }
    bool String(std::string& value, const char* what)
    {
        uint32_t length = 0;
        if (!U32(length, what))
            return false;
        if (length > kMaxNameLength)
            return Fail(std::string(what) + ": name longer than the limit");
        if (!Need(length, what))
            return false;
        value.assign(reinterpret_cast<const char*>(m_Data + m_Offset), length);
        m_Offset += length;
        return true;
    }
    // A count that must not exceed the limit, nor promise more records of at
    // least `minimumRecord` bytes than the bytes left can hold.
    bool Count(uint32_t& count, uint32_t limit, size_t minimumRecord, const char* what)
    {
        if (!U32(count, what))
            return false;
        if (count > limit)
            return Fail(std::string(what) + " above the limit");
        if (static_cast<uint64_t>(count) * minimumRecord > m_Size - m_Offset)
            return Fail(std::string(what) + " larger than the package");
        return true;
    }
    bool Fail(const std::string& message)
    {
        if (m_Error.empty())
            m_Error = message;
        return false;
    }
    size_t Offset() const { return m_Offset; }
    const std::string& Error() const { return m_Error; }

private:
    bool Need(size_t bytes, const char* what)
    {
        if (bytes > m_Size - m_Offset)
            return Fail(std::string("package cut short in ") + what);
        return true;
    }

    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Offset = 0;
    std::string m_Error;
};

class Writer
{
public:
    void U32(uint32_t value)
    {
        uint8_t bytes[4];
        std::memcpy(bytes, &value, 4);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + 4);
    }
    void I32(int32_t value)
    {
        uint32_t raw;
        std::memcpy(&raw, &value, 4);
        U32(raw);
    }
    void F32(float value)
    {
        uint32_t raw;
        std::memcpy(&raw, &value, 4);
        U32(raw);
    }
    void String(const std::string& value)
    {
        U32(static_cast<uint32_t>(value.size()));
        m_Bytes.insert(m_Bytes.end(), value.begin(), value.end());
    }
    std::vector<uint8_t>& Bytes() { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

bool IsKnownInternalType(uint32_t type)
{
    return type <= 5 || (type >= 8 && type <= 10);
}

bool ReadGraph(Reader& reader, Graph& graph, uint32_t version)
{
    const bool linked = version >= kLinkedPackageVersion;
    if (!reader.String(graph.name, "graph name"))
        return false;
    uint32_t inputCount = 0;
    if (!reader.Count(inputCount, kMaxInputs, linked ? 40 : 36, "input count"))
        return false;
    graph.inputs.resize(inputCount);
    for (Input& input : graph.inputs)
    {
        if (!reader.String(input.name, "input name") || !reader.U32(input.internalType, "input type") || !reader.U32(input.uid, "input UID"))
            return false;
        for (float& value : input.defaultValue)
            if (!reader.F32(value, "input default"))
                return false;
        if (!reader.F32(input.minimum, "input minimum") || !reader.F32(input.maximum, "input maximum"))
            return false;
        if (linked && !reader.U32(input.flags, "input flags"))
            return false;
        if (!IsKnownInternalType(input.internalType))
            return reader.Fail("input '" + input.name + "' has an unknown type");
        if ((input.flags & ~kInputConstant) != 0)
            return reader.Fail("input '" + input.name + "' has unknown flags");
    }
    uint32_t nodeCount = 0;
    if (!reader.Count(nodeCount, kMaxNodes, 4 + 4 * kNodeParams + 4 * kNodeSources + 4, "node count"))
        return false;
    graph.nodes.resize(nodeCount);
    for (uint32_t index = 0; index < nodeCount; ++index)
    {
        Node& node = graph.nodes[index];
        if (!reader.U32(node.kind, "node kind"))
            return false;
        for (float& param : node.params)
            if (!reader.F32(param, "node parameter"))
                return false;
        for (int32_t& source : node.sources)
        {
            if (!reader.I32(source, "node source"))
                return false;
            // Sources point backwards only: no graph can loop or reach outside.
            if (source < -1 || source >= static_cast<int32_t>(index))
                return reader.Fail("node source out of order");
        }
        if (node.kind >= kNodeKindCount)
            return reader.Fail("unknown node kind");
        uint32_t bindingCount = 0;
        if (!reader.Count(bindingCount, kMaxBindings, 12, "binding count"))
            return false;
        node.bindings.resize(bindingCount);
        for (Binding& binding : node.bindings)
        {
            if (!reader.U32(binding.param, "binding parameter") || !reader.U32(binding.input, "binding input") ||
                !reader.U32(binding.component, "binding component"))
                return false;
            if (binding.param >= static_cast<uint32_t>(kNodeParams) || binding.input >= inputCount || binding.component >= 4)
                return reader.Fail("binding out of range");
        }
    }
    uint32_t outputCount = 0;
    if (!reader.Count(outputCount, kMaxOutputs, linked ? 24 : 20, "output count"))
        return false;
    graph.outputs.resize(outputCount);
    for (Output& output : graph.outputs)
    {
        if (!reader.U32(output.uid, "output UID") || !reader.U32(output.node, "output node") || !reader.U32(output.usage, "output usage") ||
            !reader.U32(output.format, "output format") || !reader.U32(output.mipmaps, "output mipmaps"))
            return false;
        if (output.node >= nodeCount || output.format > kOutputDXT5 || output.mipmaps > (linked ? kMaxMipmaps : 1u))
            return reader.Fail("output out of range");
        if (!linked)
            continue;
        if (!reader.U32(output.kind, "output kind"))
            return false;
        if (output.kind > kOutputShuffle)
            return reader.Fail("unknown output kind");
        if (output.kind != kOutputShuffle)
            continue;
        if (!reader.U32(output.levels, "shuffle levels"))
            return false;
        for (ShuffleChannel& channel : output.shuffle)
            if (!reader.U32(channel.node, "shuffle node") || !reader.U32(channel.channel, "shuffle channel") || !reader.F32(channel.low, "shuffle level") ||
                !reader.F32(channel.high, "shuffle level"))
                return false;
        if (output.levels > 1)
            return reader.Fail("shuffle levels out of range");
        for (const ShuffleChannel& channel : output.shuffle)
            if (channel.node >= nodeCount || channel.channel >= 4)
                return reader.Fail("shuffle channel out of range");
    }
    return true;
}

// Input UIDs, and output UIDs, each name one record of the package.
bool UniqueUIDs(const Package& package, std::string& error)
{
    std::set<uint32_t> inputs, outputs;
    for (const Graph& graph : package.graphs)
    {
        for (const Input& input : graph.inputs)
            if (!inputs.insert(input.uid).second)
            {
                error = "input UID " + std::to_string(input.uid) + " appears twice";
                return false;
            }
        for (const Output& output : graph.outputs)
            if (!outputs.insert(output.uid).second)
            {
                error = "output UID " + std::to_string(output.uid) + " appears twice";
                return false;
            }
    }
    return true;
}

// A parameter as a whole number in lo..hi; NaN gives lo (a float outside the
// int range must never reach a conversion).
int ParamToInt(float value, int lo, int hi)
{
    if (!(value >= static_cast<float>(lo)))
        return lo;
    if (value >= static_cast<float>(hi))
        return hi;
    return static_cast<int>(value);
}

float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

int WrapIndex(int value, int period)
{
    const int wrapped = value % period;
    return wrapped < 0 ? wrapped + period : wrapped;
}

// Source values of a node, opaque black when the node has none.
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<float> texels;
    const float* At(int x, int y) const { return &texels[(static_cast<size_t>(y) * width + x) * 4]; }
};
const float kOpaqueBlack[4] = {0, 0, 0, 1};

const float* Source(const std::vector<Image>& images, const Node& node, int which, int x, int y)
{
    const int index = node.sources[which];
    return index < 0 ? kOpaqueBlack : images[static_cast<size_t>(index)].At(x, y);
}

void EvaluateNode(const Graph& graph, const InputValues& values, const std::vector<Image>& images, size_t nodeIndex, Image& out)
{
    Node node = graph.nodes[nodeIndex];
    for (const Binding& binding : node.bindings)
        node.params[binding.param] = values.scalars[binding.input * 4 + binding.component];
    const int width = out.width, height = out.height;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            float* texel = &out.texels[(static_cast<size_t>(y) * width + x) * 4];
            switch (node.kind)
            {
                case kNodeColor:
                    for (int c = 0; c < 4; ++c)
                        texel[c] = node.params[c];
                    break;
                case kNodeGradient:
                {
                    const float t = node.params[0] >= 0.5f ? (y + 0.5f) / height : (x + 0.5f) / width;
                    const float* a = Source(images, node, 0, x, y);
                    const float* b = Source(images, node, 1, x, y);
                    for (int c = 0; c < 4; ++c)
                        texel[c] = a[c] + (b[c] - a[c]) * t;
                    break;
                }
                case kNodeNoise:
                {
                    const int cells = ParamToInt(node.params[1], 1, 256);
                    const float seedValue = node.params[0];
                    const uint32_t seed = std::isfinite(seedValue) && seedValue > -2147483648.0f && seedValue < 2147483648.0f
                                              ? static_cast<uint32_t>(static_cast<int32_t>(seedValue))
                                              : 0u;
                    const float n = ValueNoise((x + 0.5f) / width * cells, (y + 0.5f) / height * cells, cells, seed);
                    texel[0] = texel[1] = texel[2] = n;
                    texel[3] = 1.0f;
                    break;
                }
                case kNodeBlend:
                {
                    const float* a = Source(images, node, 0, x, y);
                    const float* b = Source(images, node, 1, x, y);
                    const float m = Source(images, node, 2, x, y)[0];
                    const int mode = ParamToInt(node.params[0], 0, 2);
                    for (int c = 0; c < 4; ++c)
                        texel[c] = mode == 1 ? a[c] * b[c] : (mode == 2 ? a[c] + b[c] : a[c] + (b[c] - a[c]) * m);
                    break;
                }
                case kNodeLevels:
                {
                    const float* a = Source(images, node, 0, x, y);
                    const float low = node.params[0], high = node.params[1];
                    for (int c = 0; c < 3; ++c)
                        texel[c] = high == low ? (a[c] >= low ? 1.0f : 0.0f) : Clamp01((a[c] - low) / (high - low));
                    texel[3] = a[3];
                    break;
                }
                case kNodeNormalFromHeight:
                {
                    const float k = node.params[0];
                    auto heightAt = [&](int sx, int sy) { return Source(images, node, 0, WrapIndex(sx, width), WrapIndex(sy, height))[0]; };
                    const float nx = -(heightAt(x + 1, y) - heightAt(x - 1, y)) * k;
                    const float ny = -(heightAt(x, y + 1) - heightAt(x, y - 1)) * k;
                    const float length = std::sqrt(nx * nx + ny * ny + 1.0f);
                    texel[0] = nx / length * 0.5f + 0.5f;
                    texel[1] = ny / length * 0.5f + 0.5f;
                    texel[2] = 1.0f / length * 0.5f + 0.5f;
                    texel[3] = 1.0f;
                    break;
                }
                case kNodeImageInput:
                {
                    const float which = node.params[0];
                    const size_t index = which >= 0.0f && which < 1024.0f ? static_cast<size_t>(which) : values.images.size();
                    if (index >= values.images.size() || values.images[index].pixels == nullptr || values.images[index].width <= 0 ||
                        values.images[index].height <= 0)
                    {
                        texel[0] = texel[1] = texel[2] = texel[3] = 0.0f;
                        break;
                    }
                    const ImageInputPixels& image = values.images[index];
                    const int sx = static_cast<int>(static_cast<int64_t>(x) * image.width / width);
                    const int sy = static_cast<int>(static_cast<int64_t>(y) * image.height / height);
                    image.Sample(sx, sy, texel);
                    break;
                }
                default:
                    break;
            }
        }
    }
}

// Row by row: each node's row kept in a small buffer, so that a graph whose
// nodes read only the texel they write (all but normal-from-height) is
// evaluated without an image per node. Constant colours take one texel read
// at every position (a stride of 0). Every formula is the per-node one above,
// in the same order, so both ways give the same bits.
struct RowSource
{
    const float* base;
    size_t stride;
    const float* At(int x) const { return base + static_cast<size_t>(x) * stride; }
};

bool IsRowEvaluable(const Graph& graph, size_t last)
{
    for (size_t i = 0; i <= last; ++i)
        if (graph.nodes[i].kind == kNodeNormalFromHeight)
            return false;
    return true;
}

class RowEvaluator
{
public:
    RowEvaluator(const Graph& graph, const InputValues& values, size_t last, int width, int height)
        : m_Values(values), m_Width(width), m_Height(height), m_Nodes(graph.nodes.begin(), graph.nodes.begin() + static_cast<std::ptrdiff_t>(last) + 1),
          m_Rows(last + 1), m_Constant(last + 1, false)
    {
        for (Node& node : m_Nodes)
            for (const Binding& binding : node.bindings)
                node.params[binding.param] = values.scalars[binding.input * 4 + binding.component];
        for (size_t i = 0; i <= last; ++i)
        {
            const Node& node = m_Nodes[i];
            if (node.kind == kNodeColor)
            {
                m_Constant[i] = true;
                m_Rows[i].assign(node.params, node.params + 4);
            }
            else
                m_Rows[i].assign(static_cast<size_t>(width) * 4, 0.0f);
        }
    }

    // Every node's row y; the last node's row is then Row(last).
    void Evaluate(int y)
    {
        for (size_t i = 0; i < m_Nodes.size(); ++i)
            if (!m_Constant[i])
                EvaluateRow(i, y);
    }
    RowSource Row(size_t node) const { return {m_Rows[node].data(), m_Constant[node] ? 0u : 4u}; }

private:
    RowSource Source(const Node& node, int which) const
    {
        const int index = node.sources[which];
        return index < 0 ? RowSource{kOpaqueBlack, 0} : Row(static_cast<size_t>(index));
    }

    void EvaluateRow(size_t index, int y)
    {
        const Node& node = m_Nodes[index];
        float* out = m_Rows[index].data();
        const int width = m_Width, height = m_Height;
        switch (node.kind)
        {
            case kNodeGradient:
            {
                const RowSource a = Source(node, 0), b = Source(node, 1);
                const bool alongY = node.params[0] >= 0.5f;
                const float rowT = (y + 0.5f) / height;
                for (int x = 0; x < width; ++x)
                {
                    const float t = alongY ? rowT : (x + 0.5f) / width;
                    const float* pa = a.At(x);
                    const float* pb = b.At(x);
                    float* texel = out + static_cast<size_t>(x) * 4;
                    for (int c = 0; c < 4; ++c)
                        texel[c] = pa[c] + (pb[c] - pa[c]) * t;
                }
                break;
            }
            case kNodeNoise:
            {
                const int cells = ParamToInt(node.params[1], 1, 256);
                const float seedValue = node.params[0];
                const uint32_t seed = std::isfinite(seedValue) && seedValue > -2147483648.0f && seedValue < 2147483648.0f
                                          ? static_cast<uint32_t>(static_cast<int32_t>(seedValue))
                                          : 0u;
                // ValueNoise's steps, with the lattice values of a cell kept
                // while the row crosses it.
                const float v = (y + 0.5f) / height * cells;
                const int iy = static_cast<int>(std::floor(v));
                const float fy = v - iy;
                const float sy = fy * fy * (3.0f - 2.0f * fy);
                auto corner = [&](int cx, int cy) { return (LatticeHash(WrapIndex(cx, cells), WrapIndex(cy, cells), seed) & 0xFFFFFFu) / 16777216.0f; };
                int cell = INT32_MIN;
                float a = 0, b = 0, c = 0, d = 0;
                for (int x = 0; x < width; ++x)
                {
                    const float u = (x + 0.5f) / width * cells;
                    const int ix = static_cast<int>(std::floor(u));
                    if (ix != cell)
                    {
                        cell = ix;
                        a = corner(ix, iy);
                        b = corner(ix + 1, iy);
                        c = corner(ix, iy + 1);
                        d = corner(ix + 1, iy + 1);
                    }
                    const float fx = u - ix;
                    const float sx = fx * fx * (3.0f - 2.0f * fx);
                    const float top = a + (b - a) * sx;
                    const float bottom = c + (d - c) * sx;
                    float* texel = out + static_cast<size_t>(x) * 4;
                    texel[0] = texel[1] = texel[2] = top + (bottom - top) * sy;
                    texel[3] = 1.0f;
                }
                break;
            }
            case kNodeBlend:
            {
                const RowSource a = Source(node, 0), b = Source(node, 1), m = Source(node, 2);
                const int mode = ParamToInt(node.params[0], 0, 2);
                for (int x = 0; x < width; ++x)
                {
                    const float* pa = a.At(x);
                    const float* pb = b.At(x);
                    float* texel = out + static_cast<size_t>(x) * 4;
                    if (mode == 1)
                        for (int c = 0; c < 4; ++c)
                            texel[c] = pa[c] * pb[c];
                    else if (mode == 2)
                        for (int c = 0; c < 4; ++c)
                            texel[c] = pa[c] + pb[c];
                    else
                    {
                        const float mask = m.At(x)[0];
                        for (int c = 0; c < 4; ++c)
                            texel[c] = pa[c] + (pb[c] - pa[c]) * mask;
                    }
                }
                break;
            }
            case kNodeLevels:
            {
                const RowSource a = Source(node, 0);
                const float low = node.params[0], high = node.params[1], range = high - low;
                const bool step = high == low;
                for (int x = 0; x < width; ++x)
                {
                    const float* pa = a.At(x);
                    float* texel = out + static_cast<size_t>(x) * 4;
                    for (int c = 0; c < 3; ++c)
                        texel[c] = step ? (pa[c] >= low ? 1.0f : 0.0f) : Clamp01((pa[c] - low) / range);
                    texel[3] = pa[3];
                }
                break;
            }
            case kNodeImageInput:
            {
                const float which = node.params[0];
                const size_t image = which >= 0.0f && which < 1024.0f ? static_cast<size_t>(which) : m_Values.images.size();
                if (image >= m_Values.images.size() || m_Values.images[image].pixels == nullptr || m_Values.images[image].width <= 0 ||
                    m_Values.images[image].height <= 0)
                {
                    std::fill(out, out + static_cast<size_t>(width) * 4, 0.0f);
                    break;
                }
                const ImageInputPixels& pixels = m_Values.images[image];
                const int sy = static_cast<int>(static_cast<int64_t>(y) * pixels.height / height);
                for (int x = 0; x < width; ++x)
                    pixels.Sample(static_cast<int>(static_cast<int64_t>(x) * pixels.width / width), sy, out + static_cast<size_t>(x) * 4);
                break;
            }
            default:
                break;
        }
    }

    const InputValues& m_Values;
    int m_Width;
    int m_Height;
    std::vector<Node> m_Nodes;
    std::vector<std::vector<float>> m_Rows;
    std::vector<bool> m_Constant;
};

// Level 0 of an output as bytes, row by row where the graph allows it.
bool EvaluateLevel0(const Graph& graph, const InputValues& values, uint32_t outputIndex, int width, int height, std::vector<uint8_t>& level)
{
    if (outputIndex >= graph.outputs.size() || width < 1 || height < 1 || values.scalars.size() < graph.inputs.size() * 4)
        return false;
    const Output& output = graph.outputs[outputIndex];
    const size_t last = output.LastNode();
    if (last >= graph.nodes.size() || !IsRowEvaluable(graph, last))
    {
        std::vector<float> rgba;
        if (!EvaluateOutput(graph, values, outputIndex, width, height, rgba))
            return false;
        level.resize(rgba.size());
        for (size_t i = 0; i < rgba.size(); ++i)
            level[i] = ToByte(rgba[i]);
        return true;
    }
    RowEvaluator rows(graph, values, last, width, height);
    level.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
    {
        rows.Evaluate(y);
        uint8_t* out = level.data() + static_cast<size_t>(y) * width * 4;
        if (output.kind != kOutputShuffle)
        {
            const RowSource row = rows.Row(last);
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c)
                    out[x * 4 + c] = ToByte(row.At(x)[c]);
            continue;
        }
        for (int c = 0; c < 4; ++c)
        {
            const ShuffleChannel& channel = output.shuffle[c];
            const RowSource row = rows.Row(channel.node);
            for (int x = 0; x < width; ++x)
            {
                const float value = row.At(x)[channel.channel];
                out[x * 4 + c] = ToByte(output.levels != 0 ? channel.low + (channel.high - channel.low) * value : value);
            }
        }
    }
    return true;
}
}  // namespace

int Graph::FindInput(const std::string& inputName) const
{
    for (size_t i = 0; i < inputs.size(); ++i)
        if (inputs[i].name == inputName)
            return static_cast<int>(i);
    return -1;
}

bool ParsePackage(const uint8_t* data, size_t size, Package& package, std::string& error)
{
    package.graphs.clear();
    Reader reader(data, size);
    if (data == nullptr || size < 16 || std::memcmp(data, kMagic, 4) != 0)
    {
        error = "not a substance package";
        return false;
    }
    uint32_t magic = 0, version = 0, length = 0, graphCount = 0;
    reader.U32(magic, "header");
    if (!reader.U32(version, "header") || !reader.U32(length, "header"))
        return false;
    if (version != kPackageVersion && version != kLinkedPackageVersion)
    {
        error = "unsupported package version " + std::to_string(version);
        return false;
    }
    if (length != size)
    {
        error = "package length does not match its bytes";
        return false;
    }
    Package parsed;
    parsed.version = version;
    bool ok = reader.Count(graphCount, version >= kLinkedPackageVersion ? kMaxLinkedGraphs : kMaxGraphs, 16, "graph count");
    if (ok)
    {
        parsed.graphs.resize(graphCount);
        for (Graph& graph : parsed.graphs)
            if (!(ok = ReadGraph(reader, graph, version)))
                break;
    }
    if (ok && reader.Offset() != size)
        ok = reader.Fail("bytes after the last graph");
    if (!ok)
    {
        error = reader.Error();
        return false;
    }
    if (!UniqueUIDs(parsed, error))
        return false;
    package = std::move(parsed);
    return true;
}

std::vector<uint8_t> WritePackage(const Package& package)
{
    Writer writer;
    for (char c : kMagic)
        writer.Bytes().push_back(static_cast<uint8_t>(c));
    const bool linked = package.version >= kLinkedPackageVersion;
    writer.U32(linked ? kLinkedPackageVersion : kPackageVersion);
    writer.U32(0);  // the length, patched below
    writer.U32(static_cast<uint32_t>(package.graphs.size()));
    for (const Graph& graph : package.graphs)
    {
        writer.String(graph.name);
        writer.U32(static_cast<uint32_t>(graph.inputs.size()));
        for (const Input& input : graph.inputs)
        {
            writer.String(input.name);
            writer.U32(input.internalType);
            writer.U32(input.uid);
            for (float value : input.defaultValue)
                writer.F32(value);
            writer.F32(input.minimum);
            writer.F32(input.maximum);
            if (linked)
                writer.U32(input.flags);
        }
        writer.U32(static_cast<uint32_t>(graph.nodes.size()));
        for (const Node& node : graph.nodes)
        {
            writer.U32(node.kind);
            for (float param : node.params)
                writer.F32(param);
            for (int32_t source : node.sources)
                writer.I32(source);
            writer.U32(static_cast<uint32_t>(node.bindings.size()));
            for (const Binding& binding : node.bindings)
            {
                writer.U32(binding.param);
                writer.U32(binding.input);
                writer.U32(binding.component);
            }
        }
        writer.U32(static_cast<uint32_t>(graph.outputs.size()));
        for (const Output& output : graph.outputs)
        {
            writer.U32(output.uid);
            writer.U32(output.node);
            writer.U32(output.usage);
            writer.U32(output.format);
            writer.U32(output.mipmaps);
            if (!linked)
                continue;
            writer.U32(output.kind);
            if (output.kind != kOutputShuffle)
                continue;
            writer.U32(output.levels);
            for (const ShuffleChannel& channel : output.shuffle)
            {
                writer.U32(channel.node);
                writer.U32(channel.channel);
                writer.F32(channel.low);
                writer.F32(channel.high);
            }
        }
    }
    std::vector<uint8_t>& bytes = writer.Bytes();
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    std::memcpy(bytes.data() + 8, &length, 4);
    return bytes;
}

InputValues InputValues::Defaults(const Graph& graph)
{
    InputValues values;
    values.scalars.resize(graph.inputs.size() * 4);
    for (size_t i = 0; i < graph.inputs.size(); ++i)
        std::copy(graph.inputs[i].defaultValue, graph.inputs[i].defaultValue + 4, values.scalars.begin() + i * 4);
    return values;
}

void OutputSize(const Graph& graph, const InputValues& values, int& width, int& height)
{
    width = height = 256;
    const int index = graph.FindInput("$outputsize");
    if (index < 0 || values.scalars.size() < static_cast<size_t>(index) * 4 + 2)
        return;
    auto side = [](float exponent) {
        const int e = std::isfinite(exponent) ? static_cast<int>(std::max(0.0f, std::min(exponent, static_cast<float>(kMaxSizeExponent)))) : 8;
        return 1 << e;
    };
    width = side(values.scalars[index * 4]);
    height = side(values.scalars[index * 4 + 1]);
}

uint32_t LatticeHash(int x, int y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return h;
}

float ValueNoise(float u, float v, int cells, uint32_t seed)
{
    const int ix = static_cast<int>(std::floor(u)), iy = static_cast<int>(std::floor(v));
    const float fx = u - ix, fy = v - iy;
    const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    auto corner = [&](int cx, int cy) { return (LatticeHash(WrapIndex(cx, cells), WrapIndex(cy, cells), seed) & 0xFFFFFFu) / 16777216.0f; };
    const float top = corner(ix, iy) + (corner(ix + 1, iy) - corner(ix, iy)) * sx;
    const float bottom = corner(ix, iy + 1) + (corner(ix + 1, iy + 1) - corner(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

uint32_t Output::LastNode() const
{
    if (kind != kOutputShuffle)
        return node;
    uint32_t last = 0;
    for (const ShuffleChannel& channel : shuffle)
        last = std::max(last, channel.node);
    return last;
}

bool EvaluateOutput(const Graph& graph, const InputValues& values, uint32_t outputIndex, int width, int height, std::vector<float>& rgba)
{
    if (outputIndex >= graph.outputs.size() || width < 1 || height < 1 || values.scalars.size() < graph.inputs.size() * 4)
        return false;
    const Output& output = graph.outputs[outputIndex];
    const size_t last = output.LastNode();
    if (last >= graph.nodes.size() || (output.kind != kOutputShuffle && output.node >= graph.nodes.size()))
        return false;
    std::vector<Image> images(last + 1);
    for (size_t i = 0; i <= last; ++i)
    {
        images[i].width = width;
        images[i].height = height;
        images[i].texels.assign(static_cast<size_t>(width) * height * 4, 0.0f);
        EvaluateNode(graph, values, images, i, images[i]);
    }
    if (output.kind != kOutputShuffle)
    {
        rgba = std::move(images[last].texels);
        return true;
    }
    rgba.assign(static_cast<size_t>(width) * height * 4, 0.0f);
    const size_t texels = static_cast<size_t>(width) * height;
    for (int c = 0; c < 4; ++c)
    {
        const ShuffleChannel& channel = output.shuffle[c];
        const std::vector<float>& source = images[channel.node].texels;
        for (size_t t = 0; t < texels; ++t)
        {
            const float value = source[t * 4 + channel.channel];
            rgba[t * 4 + c] = output.levels != 0 ? channel.low + (channel.high - channel.low) * value : value;
        }
    }
    return true;
}

uint32_t RequestedImageLayout(const Graph& graph, size_t image)
{
    for (const Node& node : graph.nodes)
        if (node.kind == kNodeImageInput && node.params[0] >= 0.0f && node.params[0] < 1024.0f && static_cast<size_t>(node.params[0]) == image)
        {
            const float layout = node.params[1];
            const uint32_t asked = layout >= 0.0f && layout < 64.0f ? static_cast<uint32_t>(layout) : 0u;
            return IsImageLayout(asked) ? asked : kImageRGBA8;
        }
    return kImageRGBA8;
}

bool IsImageLayout(uint32_t layout)
{
    return layout == kImageRGBA8 || layout == kImageRGB8 || layout == kImageGray8 || layout == kImageRGBA16 || layout == kImageRGB16 ||
           layout == kImageGray16;
}

int ImageLayoutChannels(uint32_t layout)
{
    return (layout & 0xC) == 0xC ? 1 : ((layout & 0x8) != 0 ? 3 : 4);
}

int ImageLayoutBytesPerChannel(uint32_t layout)
{
    return (layout & 0x10) != 0 ? 2 : 1;
}

void ImageInputPixels::Sample(int x, int y, float out[4]) const
{
    const int channels = ImageLayoutChannels(layout);
    const bool wide = ImageLayoutBytesPerChannel(layout) == 2;
    const size_t at = (static_cast<size_t>(y) * width + x) * channels;
    float values[4] = {0, 0, 0, 1};
    for (int c = 0; c < channels; ++c)
    {
        if (wide)
        {
            uint16_t v;
            std::memcpy(&v, static_cast<const uint8_t*>(pixels) + (at + c) * 2, 2);
            values[c] = v / 65535.0f;
        }
        else
            values[c] = static_cast<const uint8_t*>(pixels)[at + c] / 255.0f;
    }
    if (channels == 1)
        values[1] = values[2] = values[0];
    std::copy(values, values + 4, out);
}

uint8_t ToByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

std::vector<uint8_t> DownsampleRGBA8(const std::vector<uint8_t>& level, int width, int height)
{
    const int nextWidth = std::max(1, width / 2), nextHeight = std::max(1, height / 2);
    std::vector<uint8_t> next(static_cast<size_t>(nextWidth) * nextHeight * 4);
    for (int y = 0; y < nextHeight; ++y)
        for (int x = 0; x < nextWidth; ++x)
            for (int c = 0; c < 4; ++c)
            {
                const int x0 = std::min(x * 2, width - 1), x1 = std::min(x * 2 + 1, width - 1);
                const int y0 = std::min(y * 2, height - 1), y1 = std::min(y * 2 + 1, height - 1);
                auto at = [&](int sx, int sy) { return level[(static_cast<size_t>(sy) * width + sx) * 4 + c]; };
                next[(static_cast<size_t>(y) * nextWidth + x) * 4 + c] = static_cast<uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
            }
    return next;
}

int OutputMipCount(const Output& output, int width, int height)
{
    int full = 1;
    for (int side = std::max(width, height); side > 1; side /= 2)
        ++full;
    return output.mipmaps == 0 ? full : std::min(full, static_cast<int>(output.mipmaps));
}

size_t RenderedSize(const Output& output, int width, int height)
{
    size_t bytes = 0;
    const int mipCount = OutputMipCount(output, width, height);
    for (int mip = 0; mip < mipCount; ++mip)
    {
        const size_t w = static_cast<size_t>(std::max(1, width >> mip)), h = static_cast<size_t>(std::max(1, height >> mip));
        bytes += output.format == kOutputRGBA8 ? w * h * 4 : ((w + 3) / 4) * ((h + 3) / 4) * (output.format == kOutputDXT1 ? 8 : 16);
    }
    return bytes;
}

bool RenderOutput(const Graph& graph, const InputValues& values, uint32_t outputIndex, RenderedTexture& texture)
{
    int width = 0, height = 0;
    OutputSize(graph, values, width, height);
    std::vector<uint8_t> level;
    if (!EvaluateLevel0(graph, values, outputIndex, width, height, level))
        return false;
    const Output& output = graph.outputs[outputIndex];
    const int mipCount = OutputMipCount(output, width, height);
    texture.width = width;
    texture.height = height;
    texture.mipCount = mipCount;
    texture.format = output.format;
    texture.bytes.clear();
    texture.bytes.reserve(RenderedSize(output, width, height));
    int levelWidth = width, levelHeight = height;
    if (mipCount == 1 && output.format == kOutputRGBA8)
    {
        texture.bytes = std::move(level);
        return true;
    }
    for (int mip = 0; mip < mipCount; ++mip)
    {
        if (output.format == kOutputRGBA8)
            texture.bytes.insert(texture.bytes.end(), level.begin(), level.end());
        else
        {
            const int flags = output.format == kOutputDXT1 ? squish::kDxt1 : squish::kDxt5;
            std::vector<uint8_t> blocks(static_cast<size_t>(squish::GetStorageRequirements(levelWidth, levelHeight, flags)));
            squish::CompressImage(level.data(), levelWidth, levelHeight, blocks.data(), flags);
            texture.bytes.insert(texture.bytes.end(), blocks.begin(), blocks.end());
        }
        if (mip + 1 < mipCount)
        {
            level = DownsampleRGBA8(level, levelWidth, levelHeight);
            levelWidth = std::max(1, levelWidth / 2);
            levelHeight = std::max(1, levelHeight / 2);
        }
    }
    return true;
}
}  // namespace substance
