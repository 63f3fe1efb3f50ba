// Reads arbitrary bytes as a test class through both streamed readers.
//
// Whatever the bytes, a read must stay inside them (the address sanitizer
// watches an allocation of exactly their size), allocate no more than they can
// fill, report corruption at most once per read, and leave an object whose
// written form reads back without error and writes the same bytes again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "Tests/Serialization/Fuzz/FuzzRuntime.h"
#include "Tests/Serialization/StreamedTransferSupport.h"

namespace
{
struct FuzzSubject
{
    TestSample sample;
    std::vector<std::string> names;
    std::multimap<uint8_t, TestPoint> points;
    std::set<int64_t> ids;
    std::list<TestInner> inners;
    std::vector<std::vector<uint16_t>> nested;
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    bool tail = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(sample, "sample");
        transfer.Transfer(names, "names");
        transfer.Transfer(points, "points");
        transfer.Transfer(ids, "ids");
        transfer.Transfer(inners, "inners");
        transfer.Transfer(nested, "nested");
        transfer.Align();
        transfer.Transfer(bytes, "bytes");
        transfer.Transfer(tail, "tail");
        transfer.Align();
    }
};

FuzzSubject MakeSeed()
{
    FuzzSubject subject;
    subject.sample = MakeTestSample();
    subject.names = {"Main Camera", "", "Directional Light"};
    subject.points.insert({1, {0.5f, -1.0f}});
    subject.points.insert({1, {2.0f, 3.0f}});
    subject.ids = {-1, 10002, 1ll << 40};
    subject.inners.push_back({3.0f, 7});
    subject.nested = {{1, 2, 3}, {}};
    subject.bytes.push_back(0xAB);
    subject.tail = true;
    return subject;
}

void Fail(const char* what, bool swapped)
{
    fprintf(stderr, "StreamedBinaryReadFuzzer: %s (%s order)\n", what, swapped ? "swapped" : "native");
    abort();
}

template<bool kSwap>
void ReadArbitraryBytes(const std::vector<uint8_t>& input)
{
    FuzzResetLoggedErrors();
    FuzzSubject subject;
    ReadResult result = ReadFromBytes<kSwap>(input, subject);
    if (FuzzLoggedErrorCount() > 1)
        Fail("corruption reported more than once", kSwap);
    if (result.outOfBounds != (FuzzLoggedErrorCount() == 1))
        Fail("out-of-bounds state and report disagree", kSwap);
    if (!result.outOfBounds && result.endPosition > input.size())
        Fail("read ended past the data without being out of bounds", kSwap);

    // What was read, however partial, is a valid object: its written form must
    // read back cleanly and write the same bytes again.
    std::vector<uint8_t> written = WriteToBytes<kSwap>(subject);
    FuzzResetLoggedErrors();
    FuzzSubject again;
    ReadResult reread = ReadFromBytes<kSwap>(written, again);
    if (reread.outOfBounds || FuzzLoggedErrorCount() != 0 || reread.endPosition != written.size())
        Fail("a written object did not read back", kSwap);
    if (WriteToBytes<kSwap>(again) != written)
        Fail("a re-read object wrote different bytes", kSwap);
}

template<bool kSwap>
void WriteSeed(const char* folder, const char* name)
{
    FuzzSubject seed = MakeSeed();
    std::vector<uint8_t> bytes = WriteToBytes<kSwap>(seed);
    std::string path = std::string(folder) + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}
}

// With VEZOD_FUZZ_SEED_DIR set, writes the seed object in both byte orders there
// so that the corpus starts from well-formed input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        WriteSeed<false>(folder, "seed-native");
        WriteSeed<true>(folder, "seed-swapped");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> input(data, data + size);
    ReadArbitraryBytes<false>(input);
    ReadArbitraryBytes<true>(input);
    return 0;
}
