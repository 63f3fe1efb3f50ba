// Checksums, hashes and decompression against the libraries they are measured by,
// in one run: zlib's crc32, XXH3, LZ4_decompress_safe called directly, and the xz
// command for LZMA (a whole process, so it includes start-up and file reading).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lz4.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>
#include <xxhash.h>
#include <zlib.h>

#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Core/Misc/Compressor.h"
#include "Runtime/Core/Misc/MurmurHash.h"
#include "Runtime/Core/Misc/SpookyHash.h"

namespace
{
typedef std::vector<unsigned char> Bytes;

// Text-like data, compressible about 3:1 by LZ4.
const Bytes& Sample()
{
    // The lambda runs once, on the first call, and every benchmark then reads the same bytes. The
    // seed is fixed and words are picked with a plain modulo, not a library distribution, so the
    // data is the same on each run.
    static Bytes data = [] {
        static const char* const kWords[] = {"vertex ", "shader ", "texture ", "mesh ", "light ", "camera ", "0.25 ", "\n"};
        std::mt19937 random(1);
        Bytes bytes;
        // The last pass can overshoot: from 4194303 bytes, an 8-letter word and a random byte give
        // 4194312. The resize below therefore only cuts and never pads with zeros.
        while (bytes.size() < (4u << 20))
        {
            const char* word = kWords[random() % 8];
            bytes.insert(bytes.end(), word, word + strlen(word));
            if (random() % 5 == 0)
                bytes.push_back((unsigned char)random());
        }
        bytes.resize(4u << 20);
        return bytes;
    }();
    return data;
}

void CRC32Ours(benchmark::State& state)
{
    const Bytes& data = Sample();
    // The argument is how many leading bytes of the sample to read, so it must not exceed 4 MiB.
    // The largest one registered, 4 << 20, is exactly the whole sample.
    size_t size = (size_t)state.range(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(CRCDone(CRCFeed(CRCBegin(), data.data(), size)));
    // Both factors are widened to 64 bits first, as iterations times 4 MiB soon passes 32 bits.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)size);
}

void CRC32Zlib(benchmark::State& state)
{
    const Bytes& data = Sample();
    size_t size = (size_t)state.range(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, data.data(), (uInt)size));
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)size);
}

// Taking the callable as a template parameter gives each hash its own copy of the loop, so the
// compiler can inline the lambda and no function pointer call is added to the short inputs.
template<class Hash>
void HashBench(benchmark::State& state, Hash hash)
{
    const Bytes& data = Sample();
    int size = (int)state.range(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(hash(data.data(), size));
    state.SetBytesProcessed((int64_t)state.iterations() * size);
}

void SpookyHash128(benchmark::State& state)
{
    HashBench(state, [](const void* p, int n) {
        // Hash128 reads a and b as seeds and writes the result over them, so they are set to zero
        // inside the lambda; kept outside, each pass would start from the previous hash.
        uint64_t a = 0, b = 0;
        SpookyHash::Hash128(p, (size_t)n, &a, &b);
        return a ^ b;
    });
}
void Murmur2A(benchmark::State& state) { HashBench(state, [](const void* p, int n) { return MurmurHash2A(p, n, 0); }); }
void Murmur64A(benchmark::State& state) { HashBench(state, [](const void* p, int n) { return MurmurHash64A(p, n, 0); }); }
void Murmur3x64(benchmark::State& state)
{
    HashBench(state, [](const void* p, int n) {
        uint64_t out[2];
        MurmurHash3_x64_128(p, n, 0, out);
        return out[0];
    });
}
void XXH3_64(benchmark::State& state) { HashBench(state, [](const void* p, int n) { return XXH3_64bits(p, (size_t)n); }); }
void XXH3_128(benchmark::State& state)
{
    HashBench(state, [](const void* p, int n) { return XXH3_128bits(p, (size_t)n).low64; });
}

struct Lz4Block
{
    Bytes compressed;
    // The uncompressed length. A raw LZ4 block does not record it, so it travels beside the bytes
    // and sizes the output buffers.
    size_t size;
};

const Lz4Block& CompressedSample()
{
    static Lz4Block block = [] {
        const Bytes& data = Sample();
        Lz4Block made;
        made.size = data.size();
        // With room for the worst case the compressor cannot run out of space, so n is a real
        // length and the second resize trims the buffer to it.
        made.compressed.resize((size_t)LZ4_compressBound((int)data.size()));
        int n = LZ4_compress_default((const char*)data.data(), (char*)made.compressed.data(), (int)data.size(), (int)made.compressed.size());
        made.compressed.resize((size_t)n);
        return made;
    }();
    return block;
}

void Lz4DecodeFrontEnd(benchmark::State& state)
{
    const Lz4Block& block = CompressedSample();
    Bytes out(block.size);
    Lz4Decompressor decompressor;
    const Decompressor& front = decompressor;
    for (auto _ : state)
    {
        // Set again on each pass, so nothing a call may write to them carries into the next one.
        uint32_t sourceSize = (uint32_t)block.compressed.size(), size = (uint32_t)out.size();
        benchmark::DoNotOptimize(front.DecompressMemory(block.compressed.data(), sourceSize, out.data(), size));
    }
    // Counts decompressed bytes, as the library row does, so the two rates compare directly.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)block.size);
}

void Lz4DecodeLibrary(benchmark::State& state)
{
    const Lz4Block& block = CompressedSample();
    Bytes out(block.size);
    for (auto _ : state)
        benchmark::DoNotOptimize(LZ4_decompress_safe((const char*)block.compressed.data(), (char*)out.data(),
                                                     (int)block.compressed.size(), (int)out.size()));
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)block.size);
}

std::string TempPath(const char* name)
{
    // An empty TMPDIR counts as unset. With neither, process 4321 gets "/tmp/bench.raw-4321"; the
    // process id keeps runs at the same time apart.
    const char* folder = getenv("TMPDIR");
    return std::string(folder != nullptr && folder[0] != 0 ? folder : "/tmp") + "/" + name + "-" + std::to_string(getpid());
}

// The .lzma file made by xz, and the block form the front end reads (5 property
// bytes, the data after the 8-byte size field).
struct LzmaFixture
{
    std::string file;
    // Stays empty when the fixture could not be made, which is what LzmaDecodeFrontEnd tests.
    Bytes block;
};

const LzmaFixture& LzmaSample()
{
    static LzmaFixture fixture = [] {
        LzmaFixture made;
        std::string raw = TempPath("bench.raw");
        made.file = TempPath("bench.lzma");
        FILE* out = fopen(raw.c_str(), "wb");
        if (out != nullptr)
        {
            // The fclose has to come before xz starts: it flushes the buffered tail, without which
            // xz would compress a shortened file.
            fwrite(Sample().data(), 1, Sample().size(), out);
            fclose(out);
        }
        std::string command = "xz --format=lzma -6 -c < '" + raw + "' > '" + made.file + "'";
        if (system(command.c_str()) != 0)
            return made;
        unlink(raw.c_str());
        // atexit takes a plain function pointer, so the lambda cannot capture the path and reads
        // this static instead. The string is built before the handler is registered, so the
        // handler runs before the string is destroyed. The file itself must last until exit
        // because LzmaDecodeXzProcess reads it on each pass.
        static std::string s_File = made.file;
        atexit([] { unlink(s_File.c_str()); });
        FILE* in = fopen(made.file.c_str(), "rb");
        Bytes file;
        unsigned char chunk[65536];
        size_t n;
        while (in != nullptr && (n = fread(chunk, 1, sizeof(chunk), in)) > 0)
            file.insert(file.end(), chunk, chunk + n);
        if (in != nullptr)
            fclose(in);
        // The header is 5 property bytes and 8 size bytes. A 1013-byte file gives a 1005-byte
        // block: bytes 0 to 4, then 13 to 1012.
        if (file.size() > 13)
        {
            made.block.assign(file.begin(), file.begin() + 5);
            made.block.insert(made.block.end(), file.begin() + 13, file.end());
        }
        return made;
    }();
    return fixture;
}

void LzmaDecodeFrontEnd(benchmark::State& state)
{
    const LzmaFixture& fixture = LzmaSample();
    if (fixture.block.empty())
    {
        state.SkipWithError("xz is missing");
        return;
    }
    // The block has lost its size field, so the output length comes from the sample it was made
    // from.
    Bytes out(Sample().size());
    LzmaDecompressor decompressor;
    for (auto _ : state)
    {
        uint32_t sourceSize = (uint32_t)fixture.block.size(), size = (uint32_t)out.size();
        benchmark::DoNotOptimize(decompressor.DecompressMemory(fixture.block.data(), sourceSize, out.data(), size));
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)out.size());
}

void LzmaDecodeXzProcess(benchmark::State& state)
{
    const LzmaFixture& fixture = LzmaSample();
    std::string command = "xz -dc '" + fixture.file + "' > /dev/null";
    for (auto _ : state)
        benchmark::DoNotOptimize(system(command.c_str()));
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)Sample().size());
}
}

BENCHMARK(CRC32Ours)->Arg(64)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(CRC32Zlib)->Arg(64)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(SpookyHash128)->Arg(16)->Arg(256)->Arg(64 << 10);
BENCHMARK(Murmur2A)->Arg(16)->Arg(256)->Arg(64 << 10);
BENCHMARK(Murmur64A)->Arg(16)->Arg(256)->Arg(64 << 10);
BENCHMARK(Murmur3x64)->Arg(16)->Arg(256)->Arg(64 << 10);
BENCHMARK(XXH3_64)->Arg(16)->Arg(256)->Arg(64 << 10);
BENCHMARK(XXH3_128)->Arg(16)->Arg(256)->Arg(64 << 10);
BENCHMARK(Lz4DecodeFrontEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(Lz4DecodeLibrary)->Unit(benchmark::kMicrosecond);
BENCHMARK(LzmaDecodeFrontEnd)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time is needed here because the decoding happens in a child process, whose work the
// benchmark's own CPU time would miss. The front end row uses it too, so both rates rest on the
// same clock.
BENCHMARK(LzmaDecodeXzProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
