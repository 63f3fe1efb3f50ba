// The sound layer beside its anchors in the same run:
// - mixing 64 voices of one 1024-frame block against a plain loop over the same
//   buffers and gains;
// - opening a 60 s Ogg Vorbis file as a sample through createSound against
//   decoding it with libvorbisfile's ov_read_float directly;
// - the mixer's share of one core at 48 kHz with 32 real and 64 virtual voices:
//   the time of one 1024-frame block over the 21.33 ms the block lasts;
// - 32 sources in 3D, each through a low-pass and an echo unit, with a reverb
//   zone round the listener, against a plain loop doing the same filtering on
//   the same voices (each voice's attenuated, panned block through a
//   double-precision biquad and an echo line, its reverb send through the same
//   reverb unit); the block time over 21.33 ms is that scene's share of one
//   core;
// - one block of the SFX reverb against a plain eight-line delay network of the
//   same lengths (the reverb adds shelves, early taps and diffusion).
#include <benchmark/benchmark.h>

#include <sndfile.h>
#include <time.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "External/FMOD/Units.h"
#include "External/FMOD/fmod.hpp"
#include "Runtime/Audio/AudioManager.h"
#include "Benchmarks/Support/InTurn.h"

namespace
{
const int kRate = 48000;
const unsigned kBlock = 1024;

FMOD::System* MakeSystem(int realVoices, int virtualVoices)
{
    // The layer's memory goes where the player sends it: to the labelled
    // allocator, which also serves the anchors' containers.
    InstallFMODMemoryCallbacks();
    FMOD::System* system = nullptr;
    FMOD_System_Create(&system);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
    system->setSoftwareFormat(kRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 8, FMOD_DSP_RESAMPLER_LINEAR);
    system->setSoftwareChannels(realVoices);
    system->setDSPBufferSize(kBlock, 4);
    system->init(virtualVoices, FMOD_INIT_NORMAL, nullptr);
    return system;
}

std::vector<float> Noise(size_t samples, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-0.5f, 0.5f);
    std::vector<float> out(samples);
    for (float& s : out)
        s = value(random);
    return out;
}

FMOD::Sound* LoopingMono(FMOD::System* system, const std::vector<float>& frames)
{
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = unsigned(frames.size() * sizeof(float));
    exinfo.numchannels = 1;
    exinfo.defaultfrequency = kRate;
    exinfo.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    FMOD::Sound* sound = nullptr;
    system->createSound(reinterpret_cast<const char*>(frames.data()), FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_CREATESAMPLE | FMOD_2D | FMOD_LOOP_NORMAL, &exinfo, &sound);
    return sound;
}

struct VoiceSet
{
    std::vector<std::vector<float>> sources;
    std::vector<float> volumes, pans;
    explicit VoiceSet(int count)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < count; ++i)
        {
            sources.push_back(Noise(kBlock * 64, uint32_t(i + 1)));
            volumes.push_back(0.1f + 0.9f * unit(random));
            pans.push_back(unit(random) * 2.0f - 1.0f);
        }
    }
};

void BM_Mix64Voices(benchmark::State& state)
{
    VoiceSet voices(64);
    FMOD::System* system = MakeSystem(64, 128);
    for (size_t i = 0; i < voices.sources.size(); ++i)
    {
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, LoopingMono(system, voices.sources[i]), false, &channel);
        channel->setVolume(voices.volumes[i]);
        channel->setPan(voices.pans[i]);
    }
    std::vector<float> out(kBlock * 2);
    for (auto _ : state)
    {
        system->mixForTest(kBlock, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock * 64);
    system->release();
}
BENCHMARK(BM_Mix64Voices)->Unit(benchmark::kMicrosecond);

// The anchor: the same buffers, gains and pan law, mixed by a plain loop.
void PlainLoop(benchmark::State& state, size_t count)
{
    VoiceSet voices{int(count)};
    std::vector<float> left(count), right(count);
    for (size_t i = 0; i < count; ++i)
    {
        double angle = (double(voices.pans[i]) + 1.0) * 0.78539816339744830962;
        left[i] = voices.volumes[i] * float(std::cos(angle));
        right[i] = voices.volumes[i] * float(std::sin(angle));
    }
    std::vector<float> out(kBlock * 2);
    size_t position = 0;
    for (auto _ : state)
    {
        std::fill(out.begin(), out.end(), 0.0f);
        for (size_t v = 0; v < count; ++v)
        {
            const float* s = voices.sources[v].data() + position;
            for (size_t i = 0; i < kBlock; ++i)
            {
                out[i * 2] += s[i] * left[v];
                out[i * 2 + 1] += s[i] * right[v];
            }
        }
        position = (position + kBlock) % (kBlock * 63);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock * int64_t(count));
}

void BM_PlainLoop64Voices(benchmark::State& state)
{
    PlainLoop(state, 64);
}
BENCHMARK(BM_PlainLoop64Voices)->Unit(benchmark::kMicrosecond);

void BM_PlainLoop32Voices(benchmark::State& state)
{
    PlainLoop(state, 32);
}
BENCHMARK(BM_PlainLoop32Voices)->Unit(benchmark::kMicrosecond);

// A stereo Ogg Vorbis file of two tones, written with libsndfile.
std::vector<uint8_t> WriteOgg(int seconds, int rate)
{
    // The process's own name: two runs at once must not write one file.
    std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/audio-bench-" + std::to_string(getpid()) + "-" +
                       std::to_string(seconds) + "s.ogg";
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = rate;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> frames(size_t(rate) * 2);
    for (int second = 0; second < seconds; ++second)
    {
        for (size_t f = 0; f < size_t(rate); ++f)
        {
            double t = second + double(f) / rate;
            frames[f * 2] = float(0.4 * std::sin(2 * M_PI * 440 * t) + 0.1 * std::sin(2 * M_PI * 3100 * t));
            frames[f * 2 + 1] = float(0.4 * std::sin(2 * M_PI * 660 * t));
        }
        sf_writef_float(file, frames.data(), rate);
    }
    sf_close(file);
    std::vector<uint8_t> data;
    FILE* in = std::fopen(path.c_str(), "rb");
    uint8_t buffer[65536];
    size_t got;
    while (in && (got = std::fread(buffer, 1, sizeof(buffer), in)) > 0)
        data.insert(data.end(), buffer, buffer + got);
    if (in)
        std::fclose(in);
    std::remove(path.c_str());
    return data;
}

// Written once each: 60 s at 44.1 kHz, and 10 minutes at the system's rate
// (a stream the mixer plays without resampling).
const std::vector<uint8_t>& SixtySecondOgg()
{
    static std::vector<uint8_t> bytes = WriteOgg(60, 44100);
    return bytes;
}

const std::vector<uint8_t>& TenMinuteOgg()
{
    static std::vector<uint8_t> bytes = WriteOgg(600, kRate);
    return bytes;
}

void BM_DecodeOgg60sThroughCreateSound(benchmark::State& state)
{
    const std::vector<uint8_t>& ogg = SixtySecondOgg();
    FMOD::System* system = MakeSystem(32, 64);
    for (auto _ : state)
    {
        FMOD_CREATESOUNDEXINFO exinfo{};
        exinfo.cbsize = sizeof(exinfo);
        exinfo.length = unsigned(ogg.size());
        FMOD::Sound* sound = nullptr;
        if (system->createSound(reinterpret_cast<const char*>(ogg.data()), FMOD_OPENMEMORY | FMOD_CREATESAMPLE, &exinfo, &sound) != FMOD_OK)
        {
            state.SkipWithError("createSound failed");
            break;
        }
        sound->release();
    }
    system->release();
}
BENCHMARK(BM_DecodeOgg60sThroughCreateSound)->Unit(benchmark::kMillisecond);

struct MemoryOgg
{
    const uint8_t* bytes;
    size_t size, position;
};

void BM_DecodeOgg60sWithVorbisfile(benchmark::State& state)
{
    const std::vector<uint8_t>& ogg = SixtySecondOgg();
    ov_callbacks callbacks = {
        [](void* out, size_t size, size_t count, void* source) -> size_t {
            MemoryOgg* m = static_cast<MemoryOgg*>(source);
            size_t items = std::min(count, (m->size - m->position) / size);
            std::memcpy(out, m->bytes + m->position, items * size);
            m->position += items * size;
            return items;
        },
        [](void* source, ogg_int64_t offset, int whence) -> int {
            MemoryOgg* m = static_cast<MemoryOgg*>(source);
            ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(m->position) : ogg_int64_t(m->size);
            if (base + offset < 0 || base + offset > ogg_int64_t(m->size))
                return -1;
            m->position = size_t(base + offset);
            return 0;
        },
        nullptr,
        [](void* source) -> long { return long(static_cast<MemoryOgg*>(source)->position); }};
    for (auto _ : state)
    {
        MemoryOgg memory{ogg.data(), ogg.size(), 0};
        OggVorbis_File file;
        ov_open_callbacks(&memory, &file, nullptr, 0, callbacks);
        // The same destination as the layer's: interleaved floats of the whole file.
        std::vector<float> out;
        out.reserve(size_t(ov_pcm_total(&file, -1)) * 2);
        while (true)
        {
            float** pcm = nullptr;
            int link = 0;
            long got = ov_read_float(&file, &pcm, 4096, &link);
            if (got <= 0)
                break;
            for (long f = 0; f < got; ++f)
            {
                out.push_back(pcm[0][f]);
                out.push_back(pcm[1][f]);
            }
        }
        benchmark::DoNotOptimize(out.data());
        ov_clear(&file);
    }
}
BENCHMARK(BM_DecodeOgg60sWithVorbisfile)->Unit(benchmark::kMillisecond);

// A 10-minute Vorbis stream played to its end through the mixer, block by
// block, against libvorbisfile decoding the same file into a block-sized
// buffer.
// Plays the stream to its end; the blocks mixed, or -1 when it did not play.
int PlayStreamThroughMixer(FMOD::System* system, const std::vector<uint8_t>& ogg, std::vector<float>& out)
{
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = unsigned(ogg.size());
    FMOD::Sound* sound = nullptr;
    FMOD::Channel* channel = nullptr;
    if (system->createStream(reinterpret_cast<const char*>(ogg.data()), FMOD_OPENMEMORY | FMOD_2D, &exinfo, &sound) != FMOD_OK ||
        system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel) != FMOD_OK)
        return -1;
    int blocks = 0;
    for (bool playing = true; playing && blocks < 40000; ++blocks)
    {
        system->mixForTest(kBlock, out.data());
        if (channel->isPlaying(&playing) != FMOD_OK)
            playing = false;
    }
    benchmark::DoNotOptimize(out.data());
    sound->release();
    return blocks;
}

void BM_Stream10MinOggThroughMixer(benchmark::State& state)
{
    const std::vector<uint8_t>& ogg = TenMinuteOgg();
    FMOD::System* system = MakeSystem(32, 64);
    std::vector<float> out(kBlock * 2);
    for (auto _ : state)
    {
        const int blocks = PlayStreamThroughMixer(system, ogg, out);
        if (blocks < 0)
        {
            state.SkipWithError("the stream did not play");
            break;
        }
        state.counters["blocks"] = blocks;
    }
    system->release();
}
BENCHMARK(BM_Stream10MinOggThroughMixer)->Unit(benchmark::kMillisecond)->Iterations(3);

// Decodes the whole file, interleaved into one block's buffer, block after block;
// the frames decoded.
size_t DecodeWithVorbisfile(const std::vector<uint8_t>& ogg, std::vector<float>& out)
{
    ov_callbacks callbacks = {
        [](void* out, size_t size, size_t count, void* source) -> size_t {
            MemoryOgg* m = static_cast<MemoryOgg*>(source);
            size_t items = std::min(count, (m->size - m->position) / size);
            std::memcpy(out, m->bytes + m->position, items * size);
            m->position += items * size;
            return items;
        },
        [](void* source, ogg_int64_t offset, int whence) -> int {
            MemoryOgg* m = static_cast<MemoryOgg*>(source);
            ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(m->position) : ogg_int64_t(m->size);
            if (base + offset < 0 || base + offset > ogg_int64_t(m->size))
                return -1;
            m->position = size_t(base + offset);
            return 0;
        },
        nullptr,
        [](void* source) -> long { return long(static_cast<MemoryOgg*>(source)->position); }};
    MemoryOgg memory{ogg.data(), ogg.size(), 0};
    OggVorbis_File file;
    if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0)
        return 0;
    size_t filled = 0, total = 0;
    while (true)
    {
        float** pcm = nullptr;
        int link = 0;
        long got = ov_read_float(&file, &pcm, int(kBlock - filled), &link);
        if (got <= 0)
            break;
        for (long f = 0; f < got; ++f)
        {
            out[(filled + size_t(f)) * 2] = pcm[0][f];
            out[(filled + size_t(f)) * 2 + 1] = pcm[1][f];
        }
        filled = (filled + size_t(got)) % kBlock;
        total += size_t(got);
    }
    benchmark::DoNotOptimize(out.data());
    ov_clear(&file);
    return total;
}

void BM_Stream10MinOggWithVorbisfile(benchmark::State& state)
{
    const std::vector<uint8_t>& ogg = TenMinuteOgg();
    std::vector<float> out(kBlock * 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeWithVorbisfile(ogg, out));
}
BENCHMARK(BM_Stream10MinOggWithVorbisfile)->Unit(benchmark::kMillisecond)->Iterations(3);

// The stream through the mixer and libvorbisfile's decoding taken in turn in
// every iteration of one process, so the machine's drift weighs on both alike:
// the counter is the median of the per-iteration ratios of this thread's
// processor time (the not-real-time output mixes on the calling thread).
void BM_Stream10MinOggInTurnWithVorbisfile(benchmark::State& state)
{
    const std::vector<uint8_t>& ogg = TenMinuteOgg();
    FMOD::System* system = MakeSystem(32, 64);
    std::vector<float> out(kBlock * 2);
    std::vector<double> ratios;
    for (auto _ : state)
    {
        const double start = ThreadCpuSeconds();
        const int blocks = PlayStreamThroughMixer(system, ogg, out);
        const double mixed = ThreadCpuSeconds();
        const size_t frames = DecodeWithVorbisfile(ogg, out);
        const double decoded = ThreadCpuSeconds();
        if (blocks < 0 || size_t(blocks) * kBlock < frames)
        {
            state.SkipWithError("the stream did not play to its end");
            break;
        }
        ratios.push_back((mixed - start) / (decoded - mixed));
    }
    state.counters["mixer_over_vorbisfile"] = MedianRatio(ratios);
    system->release();
}
BENCHMARK(BM_Stream10MinOggInTurnWithVorbisfile)->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_MixerShare32Real64Virtual(benchmark::State& state)
{
    VoiceSet voices(96);
    FMOD::System* system = MakeSystem(32, 128);
    for (size_t i = 0; i < voices.sources.size(); ++i)
    {
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, LoopingMono(system, voices.sources[i]), false, &channel);
        channel->setVolume(voices.volumes[i]);
        channel->setPan(voices.pans[i]);
        // Rates that need the resampler, as sounds at other rates do.
        channel->setFrequency(kRate * (0.5f + float(i % 7) * 0.125f));
    }
    std::vector<float> out(kBlock * 2);
    for (auto _ : state)
    {
        system->mixForTest(kBlock, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    int playing = 0, real = 0;
    system->getVoiceCounts(&playing, &real);
    state.counters["real"] = real;
    state.counters["playing"] = playing;
    system->release();
}
BENCHMARK(BM_MixerShare32Real64Virtual)->Unit(benchmark::kMicrosecond);

// 32 sources as the audio source sets them up: each voice in 3D in a group of
// its own holding a low-pass (cut-off 5000 Hz) and an echo (120 ms) unit, on a
// ring of 2 to 20 m round a listener that moves, inside a reverb zone; the
// system's update (the 3D attenuation and reverb blend on the main thread) runs
// once per block, as a frame does.
void BM_Mix32Sources3DLowpassEchoReverbZone(benchmark::State& state)
{
    VoiceSet voices(32);
    FMOD::System* system = MakeSystem(32, 128);
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    for (size_t i = 0; i < voices.sources.size(); ++i)
    {
        FMOD::Sound* sound = LoopingMono(system, voices.sources[i]);
        sound->setMode(FMOD_3D | FMOD_LOOP_NORMAL);
        FMOD::ChannelGroup* group = nullptr;
        system->createChannelGroup("ASrcWetGroup", &group);
        master->addGroup(group);
        FMOD::DSP *lowpass = nullptr, *echo = nullptr;
        system->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &lowpass);
        lowpass->setParameter(FMOD_DSP_LOWPASS_CUTOFF, 5000.0f);
        system->createDSPByType(FMOD_DSP_TYPE_ECHO, &echo);
        echo->setParameter(FMOD_DSP_ECHO_DELAY, 120.0f);
        echo->setParameter(FMOD_DSP_ECHO_WETMIX, 0.3f);
        group->addDSP(lowpass, nullptr);
        group->addDSP(echo, nullptr);
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel);
        channel->setChannelGroup(group);
        channel->setVolume(voices.volumes[i]);
        channel->set3DMinMaxDistance(1.0f, 500.0f);
        double angle = 2.0 * M_PI * double(i) / 32.0, radius = 2.0 + 18.0 * double(i) / 31.0;
        FMOD_VECTOR position = {float(radius * std::sin(angle)), 0.0f, float(radius * std::cos(angle))};
        FMOD_VECTOR velocity = {float(std::cos(angle)), 0.0f, float(-std::sin(angle))};
        channel->set3DAttributes(&position, &velocity);
        channel->setPaused(false);
    }
    FMOD::Reverb* zone = nullptr;
    system->createReverb(&zone);
    FMOD_VECTOR centre = {0.0f, 0.0f, 0.0f};
    zone->set3DAttributes(&centre, 10.0f, 20.0f);
    // A room: decay 0.4 s, reflections at 2 ms, late sound 11 ms after them.
    FMOD_REVERB_PROPERTIES room = {0, 2, 1.0f, -1000, -454, 0, 0.4f, 0.83f, 1.0f, -1646, 0.002f, 53, 0.003f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f};
    zone->setProperties(&room);
    std::vector<float> out(kBlock * 2);
    double time = 0.0;
    for (auto _ : state)
    {
        time += double(kBlock) / kRate;
        FMOD_VECTOR listener = {float(std::sin(time)), 0.0f, 0.0f}, moving = {float(std::cos(time)), 0.0f, 0.0f};
        FMOD_VECTOR forward = {0.0f, 0.0f, 1.0f}, up = {0.0f, 1.0f, 0.0f};
        system->set3DListenerAttributes(0, &listener, &moving, &forward, &up);
        system->update();
        system->mixForTest(kBlock, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // The block time over the 21.33 ms the block lasts (the library prints an
    // inverted rate with a seconds unit: 0.02s reads as 2 % of a core).
    state.counters["share"] = benchmark::Counter(double(kBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock * 32);
    zone->release();
    system->release();
}
BENCHMARK(BM_Mix32Sources3DLowpassEchoReverbZone)->Unit(benchmark::kMicrosecond);

// The anchor of the 3D scene: the same 32 voices, the same filters and the
// same reverb, in plain loops. Each block every voice's gains come from its
// distance to the moving listener (min over distance, equal-power pan from
// the direction), its mono block is spread to stereo, run through a low-pass
// biquad (5000 Hz, the same coefficients in double precision) and an echo
// line (120 ms, decay 0.5, wet 0.3) and summed; a send of every voice at the
// zone's room level goes through the reverb unit, whose output joins the sum.
void BM_PlainLoop32Sources3DLowpassEchoReverb(benchmark::State& state)
{
    VoiceSet voices(32);
    const size_t count = voices.sources.size();
    const double w = 2.0 * M_PI * 5000.0 / kRate, cosw = std::cos(w), alpha = std::sin(w) / (2.0 * 0.70710678);
    const double a0 = 1.0 + alpha, b0 = (1.0 - cosw) / 2.0 / a0, b1 = (1.0 - cosw) / a0, a1 = -2.0 * cosw / a0, a2 = (1.0 - alpha) / a0;
    const size_t delay = size_t(std::lround(120.0 * kRate / 1000.0));
    struct Voice
    {
        double x, z;
        double filter[2][4] = {};
        std::vector<float> line;
        size_t at = 0;
    };
    std::vector<Voice> state3D(count);
    for (size_t i = 0; i < count; ++i)
    {
        const double angle = 2.0 * M_PI * double(i) / 32.0, radius = 2.0 + 18.0 * double(i) / 31.0;
        state3D[i].x = radius * std::sin(angle);
        state3D[i].z = radius * std::cos(angle);
        state3D[i].line.assign(delay * 2, 0.0f);
    }
    std::unique_ptr<FMOD::BuiltinUnit> reverb = FMOD::CreateBuiltinUnit(FMOD_DSP_TYPE_SFXREVERB, kRate, 2);
    reverb->SetParameter(FMOD::kReverbRoom, -1000.0f);
    reverb->SetParameter(FMOD::kReverbDecayTime, 0.4f);
    const float send = std::pow(10.0f, -1000.0f / 2000.0f);
    std::vector<float> out(kBlock * 2), bus(kBlock * 2), wet(kBlock * 2), stereo(kBlock * 2);
    size_t position = 0;
    double time = 0.0;
    for (auto _ : state)
    {
        time += double(kBlock) / kRate;
        const double listener = std::sin(time);
        std::fill(out.begin(), out.end(), 0.0f);
        std::fill(bus.begin(), bus.end(), 0.0f);
        for (size_t v = 0; v < count; ++v)
        {
            Voice& voice = state3D[v];
            const double dx = voice.x - listener, dz = voice.z, distance = std::sqrt(dx * dx + dz * dz);
            const float gain = voices.volumes[v] * float(distance <= 1.0 ? 1.0 : 1.0 / distance);
            const double pan = (dx / std::max(distance, 1e-6) + 1.0) * 0.78539816339744830962;
            const float left = gain * float(std::cos(pan)), right = gain * float(std::sin(pan));
            const float* s = voices.sources[v].data() + position;
            for (unsigned i = 0; i < kBlock; ++i)
            {
                stereo[i * 2] = s[i] * left;
                stereo[i * 2 + 1] = s[i] * right;
            }
            for (int c = 0; c < 2; ++c)
            {
                double* f = voice.filter[c];
                for (unsigned i = 0; i < kBlock; ++i)
                {
                    const double x = stereo[i * 2 + c];
                    const double y = b0 * x + b1 * f[0] + b0 * f[1] - a1 * f[2] - a2 * f[3];
                    f[1] = f[0];
                    f[0] = x;
                    f[3] = f[2];
                    f[2] = y;
                    stereo[i * 2 + c] = float(y);
                }
            }
            for (unsigned i = 0; i < kBlock; ++i)
            {
                float* slot = &voice.line[voice.at * 2];
                for (int c = 0; c < 2; ++c)
                {
                    const float x = stereo[i * 2 + c], delayed = slot[c];
                    slot[c] = x + 0.5f * delayed;
                    const float y = x + 0.3f * delayed;
                    out[i * 2 + c] += y;
                    bus[i * 2 + c] += x * send;
                }
                if (++voice.at >= delay)
                    voice.at = 0;
            }
        }
        reverb->Process(bus.data(), wet.data(), kBlock, 2);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] += wet[i];
        position = (position + kBlock) % (kBlock * 63);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["share"] = benchmark::Counter(double(kBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock * int64_t(count));
}
BENCHMARK(BM_PlainLoop32Sources3DLowpassEchoReverb)->Unit(benchmark::kMicrosecond);

// One 1024-frame stereo block through the SFX reverb unit at a room setting.
void BM_SFXReverbBlock(benchmark::State& state)
{
    std::unique_ptr<FMOD::BuiltinUnit> reverb = FMOD::CreateBuiltinUnit(FMOD_DSP_TYPE_SFXREVERB, kRate, 2);
    reverb->SetParameter(FMOD::kReverbRoom, -1000.0f);
    reverb->SetParameter(FMOD::kReverbDecayTime, 1.5f);
    std::vector<float> in = Noise(kBlock * 2, 11), out(kBlock * 2);
    for (auto _ : state)
    {
        reverb->Process(in.data(), out.data(), kBlock, 2);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
}
BENCHMARK(BM_SFXReverbBlock)->Unit(benchmark::kMicrosecond);

// The anchor: eight delay lines of the reverb's lengths at 48 kHz, in double
// precision as the reverb's are, each through a one-pole low-pass, mixed back
// by a Hadamard matrix (three butterfly stages), fed by both input channels and
// read out alternately to the left and the right.
void BM_PlainDelayNetworkBlock(benchmark::State& state)
{
    const size_t lengths[8] = {1426, 1781, 1974, 2096, 2559, 2877, 3251, 3510};
    std::vector<std::vector<double>> lines;
    for (size_t length : lengths)
        lines.emplace_back(length, 0.0);
    size_t at[8] = {};
    double lowpass[8] = {};
    const double feedback = 0.7 * 0.35355339, damping = 0.3;
    std::vector<float> in = Noise(kBlock * 2, 11), out(kBlock * 2);
    for (auto _ : state)
    {
        for (unsigned f = 0; f < kBlock; ++f)
        {
            double v[8];
            for (int k = 0; k < 8; ++k)
            {
                double read = lines[size_t(k)][at[k]];
                lowpass[k] += damping * (read - lowpass[k]);
                v[k] = lowpass[k];
            }
            for (int span = 1; span < 8; span *= 2)
                for (int k = 0; k < 8; k += 2 * span)
                    for (int j = k; j < k + span; ++j)
                    {
                        double a = v[j], b = v[j + span];
                        v[j] = a + b;
                        v[j + span] = a - b;
                    }
            const double left = in[f * 2], right = in[f * 2 + 1];
            double outLeft = 0.0, outRight = 0.0;
            for (int k = 0; k < 8; ++k)
            {
                lines[size_t(k)][at[k]] = feedback * v[k] + ((k & 1) ? right : left);
                if (++at[k] == lengths[k])
                    at[k] = 0;
                ((k & 1) ? outRight : outLeft) += lowpass[k];
            }
            out[f * 2] = float(left + 0.25 * outLeft);
            out[f * 2 + 1] = float(right + 0.25 * outRight);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
}
BENCHMARK(BM_PlainDelayNetworkBlock)->Unit(benchmark::kMicrosecond);
}
