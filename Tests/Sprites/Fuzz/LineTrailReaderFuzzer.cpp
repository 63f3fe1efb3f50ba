// Reads arbitrary bytes as the stored fields of a line renderer (positions,
// widths, colours, space) or of a trail renderer (time, widths, five colour
// keys, minimum distance, self-destruction) through the streamed reader in
// both byte orders, with the components' own field transfers. Which of the
// two is read is chosen by the first byte.
//
// Whatever the bytes, the read must stay inside them (the address sanitizer
// watches an allocation of exactly their size) and build no position array
// longer than the bytes could fill. What was read, written back and read
// again, comes back the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Sprites/LineStoredForm.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"
#include "Tests/Serialization/StreamedTransferSupport.h"

namespace
{
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        fprintf(stderr, "LineTrailReaderFuzzer: %s\n", what);
        abort();
    }
}

template<class T>
bool SameBytes(const T& a, const T& b)
{
    return memcmp(&a, &b, sizeof(T)) == 0;
}

struct StoredLine
{
    dynamic_array<Vector3f> positions{kMemTempAlloc};
    LineParameters parameters;
    bool useWorldSpace = true;
    static const char* GetTypeString() { return "LineRenderer"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        LineStoredForm::TransferLineFields(transfer, positions, parameters, useWorldSpace);
    }
    bool Same(const StoredLine& o) const
    {
        if (positions.size() != o.positions.size() || useWorldSpace != o.useWorldSpace || !SameBytes(parameters.startWidth, o.parameters.startWidth) ||
            !SameBytes(parameters.endWidth, o.parameters.endWidth) || !(parameters.m_StartColor == o.parameters.m_StartColor) ||
            !(parameters.m_EndColor == o.parameters.m_EndColor))
            return false;
        return positions.size() == 0 || memcmp(positions.data(), o.positions.data(), positions.size() * sizeof(Vector3f)) == 0;
    }
};

struct StoredTrail
{
    float time = 0, startWidth = 0, endWidth = 0, minVertexDistance = 0;
    TrailGradient colors;
    bool autodestruct = false;
    static const char* GetTypeString() { return "TrailRenderer"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        LineStoredForm::TransferTrailFields(transfer, time, startWidth, endWidth, colors, minVertexDistance, autodestruct);
    }
    bool Same(const StoredTrail& o) const
    {
        return SameBytes(time, o.time) && SameBytes(startWidth, o.startWidth) && SameBytes(endWidth, o.endWidth) &&
               SameBytes(minVertexDistance, o.minVertexDistance) && memcmp(colors.keys, o.colors.keys, sizeof(colors.keys)) == 0 &&
               autodestruct == o.autodestruct;
    }
};

size_t ArrayLength(const StoredLine& line)
{
    return line.positions.size();
}
size_t ArrayLength(const StoredTrail&)
{
    return 0;
}

template<bool kSwap, class Stored>
void ReadArbitraryBytes(const std::vector<uint8_t>& input)
{
    FuzzResetLoggedErrors();
    Stored stored;
    const ReadResult result = ReadFromBytes<kSwap>(input, stored);
    if (!result.outOfBounds)
        Check(result.endPosition <= input.size(), "a read ended past the data without being out of bounds");
    Check(ArrayLength(stored) <= input.size(), "an array longer than the bytes could fill");
    if (result.outOfBounds)
        return;
    const std::vector<uint8_t> written = WriteToBytes<kSwap>(stored);
    Stored again;
    const ReadResult reread = ReadFromBytes<kSwap>(written, again);
    Check(!reread.outOfBounds && reread.endPosition == written.size(), "a stored renderer does not read back whole");
    Check(stored.Same(again), "a stored renderer reads back different");
}

template<bool kSwap, class Stored>
void WriteSeed(const char* folder, const char* name, Stored& seed, uint8_t selector)
{
    std::vector<uint8_t> bytes = WriteToBytes<kSwap>(seed);
    bytes.insert(bytes.begin(), selector);
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}
}  // namespace

// With VEZOD_FUZZ_SEED_DIR set, writes a three-point line and a trail in both
// byte orders there.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        StoredLine line;
        for (float x : {0.0f, 1.0f, 2.0f})
            line.positions.push_back(Vector3f(x, 0, 0));
        line.parameters.m_StartColor = ColorRGBA32(255, 0, 0, 255);
        StoredTrail trail;
        trail.time = 5;
        trail.startWidth = 1;
        trail.minVertexDistance = 0.1f;
        WriteSeed<false>(folder, "line-native", line, 0);
        WriteSeed<true>(folder, "line-swapped", line, 0);
        WriteSeed<false>(folder, "trail-native", trail, 1);
        WriteSeed<true>(folder, "trail-swapped", trail, 1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::vector<uint8_t> input(data + 1, data + size);
    if ((data[0] & 1) == 0)
    {
        ReadArbitraryBytes<false, StoredLine>(input);
        ReadArbitraryBytes<true, StoredLine>(input);
    }
    else
    {
        ReadArbitraryBytes<false, StoredTrail>(input);
        ReadArbitraryBytes<true, StoredTrail>(input);
    }
    return 0;
}
