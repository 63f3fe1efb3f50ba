#include "External/RakNet/StringCompressor.h"

#include <cstring>
#include <queue>

namespace RakNet
{
namespace
{
// Relative frequencies: a blank and the lower-case letters of running text are
// commonest, then capitals, digits and the punctuation of names and paths; every
// other byte is rare but allowed. Both ends build the same tree from this table,
// so it is part of the wire form and must not change.
void FillWeights(uint32_t weights[256])
{
    for (int i = 0; i < 256; ++i)
        weights[i] = 1;
    for (int c = 33; c < 127; ++c)
        weights[c] = 24;
    static const char kLower[] = "etaoinshrdlcumwfgypbvkjxqz";
    static const uint32_t kLowerWeights[] = {1270, 906, 817, 751, 697, 675, 633, 609, 599, 425, 403, 278, 276,
                                             241,  236, 223, 202, 197, 193, 149, 98,  77,  15,  15,  10,  7};
    for (size_t i = 0; i < sizeof(kLowerWeights) / sizeof(kLowerWeights[0]); ++i)
    {
        weights[uint8_t(kLower[i])] = kLowerWeights[i];
        // Capitals begin names and sentences: about a tenth as often.
        weights[uint8_t(kLower[i] - 'a' + 'A')] = kLowerWeights[i] / 10 + 24;
    }
    weights[uint8_t(' ')] = 1800;
    for (int c = '0'; c <= '9'; ++c)
        weights[c] = 120;
    weights[uint8_t('_')] = 160;
    weights[uint8_t('.')] = 150;
    weights[uint8_t(',')] = 90;
    weights[uint8_t('-')] = 70;
    weights[uint8_t('/')] = 60;
    weights[uint8_t(':')] = 50;
    weights[uint8_t('\n')] = 40;
}
}  // namespace

StringCompressor& StringCompressor::Instance()
{
    static StringCompressor compressor;
    return compressor;
}

StringCompressor::StringCompressor()
{
    uint32_t weights[256];
    FillWeights(weights);
    m_Nodes.resize(256);
    for (int i = 0; i < 256; ++i)
        m_Nodes[size_t(i)].symbol = i;
    // Ties go to the older node, so the tree is the same on every build.
    struct Entry
    {
        uint64_t weight;
        int order;
        int node;
        bool operator>(const Entry& other) const { return weight != other.weight ? weight > other.weight : order > other.order; }
    };
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    int order = 0;
    for (int i = 0; i < 256; ++i)
        open.push({weights[i], order++, i});
    while (open.size() > 1)
    {
        const Entry a = open.top();
        open.pop();
        const Entry b = open.top();
        open.pop();
        Node parent;
        parent.child[0] = a.node;
        parent.child[1] = b.node;
        m_Nodes.push_back(parent);
        open.push({a.weight + b.weight, order++, int(m_Nodes.size() - 1)});
    }
    m_Root = open.top().node;
    // Codes by a walk from the root: 0 for the first child, 1 for the second.
    struct Step
    {
        int node;
        std::vector<bool> code;
    };
    std::vector<Step> stack {{m_Root, {}}};
    while (!stack.empty())
    {
        Step step = std::move(stack.back());
        stack.pop_back();
        const Node& node = m_Nodes[size_t(step.node)];
        if (node.symbol >= 0)
        {
            m_Codes[node.symbol] = step.code;
            continue;
        }
        for (int bit = 0; bit < 2; ++bit)
        {
            Step next {node.child[bit], step.code};
            next.code.push_back(bit == 1);
            stack.push_back(std::move(next));
        }
    }
}

void StringCompressor::EncodeString(const char* input, int maxCharsToWrite, BitStream* output) const
{
    if (output == nullptr)
        return;
    size_t length = 0;
    if (input != nullptr && maxCharsToWrite > 1)
        while (length < size_t(maxCharsToWrite - 1) && input[length] != '\0')
            ++length;
    uint32_t bits = 0;
    for (size_t i = 0; i < length; ++i)
        bits += uint32_t(m_Codes[uint8_t(input[i])].size());
    output->WriteCompressed(bits);
    for (size_t i = 0; i < length; ++i)
        for (bool bit : m_Codes[uint8_t(input[i])])
            output->WriteBit(bit);
}

void StringCompressor::EncodeString(const std::string& input, int maxCharsToWrite, BitStream* output) const
{
    // A NUL inside the text ends it, as it would for a C string.
    EncodeString(input.c_str(), maxCharsToWrite, output);
}

bool StringCompressor::DecodeString(std::string& output, int maxCharsToWrite, BitStream* input) const
{
    output.clear();
    if (input == nullptr)
        return false;
    const size_t start = input->GetReadOffset();
    uint32_t bits = 0;
    if (!input->ReadCompressed(bits) || bits > input->GetNumberOfUnreadBits())
    {
        input->SetReadOffset(start);
        return false;
    }
    const size_t limit = maxCharsToWrite > 1 ? size_t(maxCharsToWrite - 1) : 0;
    // A NUL never comes from an encoder: the text ends there, as a C reader would
    // see it, but the bits after it are still taken.
    bool ended = false;
    int node = m_Root;
    for (uint32_t i = 0; i < bits; ++i)
    {
        bool bit = false;
        input->ReadBit(bit);
        node = m_Nodes[size_t(node)].child[bit ? 1 : 0];
        const int symbol = m_Nodes[size_t(node)].symbol;
        if (symbol < 0)
            continue;
        if (symbol == 0)
            ended = true;
        else if (!ended && output.size() < limit)
            output.push_back(char(symbol));
        node = m_Root;
    }
    if (node != m_Root)
    {
        output.clear();
        input->SetReadOffset(start);
        return false;
    }
    return true;
}

bool StringCompressor::DecodeString(char* output, int maxCharsToWrite, BitStream* input) const
{
    if (output == nullptr || maxCharsToWrite <= 0)
        return false;
    std::string text;
    const bool read = DecodeString(text, maxCharsToWrite, input);
    std::memcpy(output, text.data(), text.size());
    output[text.size()] = '\0';
    return read;
}
}  // namespace RakNet
