// Texts in bit streams, Huffman-coded over a fixed table of byte frequencies
// (English text and identifiers are cheap; any byte but NUL is allowed). A text
// goes out as its coded length in bits (a compressed 32-bit count) and the codes
// of its bytes; a reader checks the count against the bits that remain before it
// decodes, so a hostile count cannot make it read or allocate beyond the stream.
//
// maxCharsToWrite counts the terminator, as a C buffer does: a limit of 4096
// writes and reads at most 4095 bytes. Longer texts are cut on writing; a reader
// drops the bytes past its limit but still consumes their bits, so the fields
// after the text stay in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "External/RakNet/BitStream.h"

namespace RakNet
{
class StringCompressor
{
public:
    // The shared coder; the table is built once and never changes, so it may be
    // used from any thread.
    static StringCompressor& Instance();

    // Stops at the first NUL or after maxCharsToWrite - 1 bytes.
    void EncodeString(const char* input, int maxCharsToWrite, BitStream* output) const;
    void EncodeString(const std::string& input, int maxCharsToWrite, BitStream* output) const;
    // False, with output holding an empty text and the stream where it was, when
    // the count passes the remaining bits or the codes end inside a byte's code.
    // output receives at most maxCharsToWrite - 1 bytes and a terminator.
    bool DecodeString(char* output, int maxCharsToWrite, BitStream* input) const;
    bool DecodeString(std::string& output, int maxCharsToWrite, BitStream* input) const;

    // A byte's code, first bit first, and its length (for tests and size estimates).
    const std::vector<bool>& Code(uint8_t byte) const { return m_Codes[byte]; }
    size_t CodeLength(uint8_t byte) const { return m_Codes[byte].size(); }

private:
    StringCompressor();

    struct Node
    {
        int child[2] = {-1, -1};
        int symbol = -1;
    };
    std::vector<Node> m_Nodes;
    int m_Root = -1;
    std::vector<bool> m_Codes[256];
};
}  // namespace RakNet
