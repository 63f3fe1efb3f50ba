// Video beside its anchors in the same run:
// - one 640 x 480 picture decoded through the legacy decoder interface the
//   movie uses and converted by the video texture's table-driven converter,
//   against th_decode_* with a plain per-pixel conversion loop;
// - the conversion alone, per pixel, table-driven against the plain loop;
// - a ten-minute Ogg Vorbis stream played through the sound layer (mixed at
//   its own rate, so no resampling) against decoding it with libvorbisfile;
// - the same stream read through the layer's decode path the way its voices
//   read it, without the mixer, against libvorbisfile;
// - the mixer's share of one core at 48 kHz while a movie's 44.1 kHz 16-bit
//   sound plays from a user stream: the time of one 1024-frame block over the
//   21.33 ms the block lasts.
#include <benchmark/benchmark.h>

#include <ogg/ogg.h>
#include <theora/theora.h>
#include <theora/theoradec.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "External/FMOD/Internal.h"
#include "External/FMOD/fmod.hpp"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Video/MovieTexture.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Objects/Object.h"
#include "Tools/MovieEncoder/MovieEncoder.h"

namespace
{
const int kWidth = 640, kHeight = 480, kFrames = 12;

struct Packets
{
    std::vector<std::vector<uint8_t>> headers;
    std::vector<std::vector<uint8_t>> frames;
};

const std::vector<uint8_t>& Movie()
{
    static const std::vector<uint8_t> movie = [] {
        movieenc::MovieSpec spec;
        spec.audio = false;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.frames = kFrames;
        spec.videoQuality = 48;
        return movieenc::EncodeMovie(spec);
    }();
    return movie;
}

const Packets& MoviePackets()
{
    static const Packets packets = [] {
        Packets out;
        const std::vector<uint8_t>& movie = Movie();
        ogg_sync_state sync;
        ogg_sync_init(&sync);
        char* buffer = ogg_sync_buffer(&sync, long(movie.size()));
        std::memcpy(buffer, movie.data(), movie.size());
        ogg_sync_wrote(&sync, long(movie.size()));
        ogg_stream_state stream;
        bool started = false;
        ogg_page page;
        while (ogg_sync_pageout(&sync, &page) > 0)
        {
            if (!started)
            {
                ogg_stream_init(&stream, ogg_page_serialno(&page));
                started = true;
            }
            ogg_stream_pagein(&stream, &page);
            ogg_packet packet;
            while (ogg_stream_packetout(&stream, &packet) > 0)
            {
                std::vector<uint8_t> bytes(packet.packet, packet.packet + packet.bytes);
                (out.headers.size() < 3 ? out.headers : out.frames).push_back(bytes);
            }
        }
        ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
        return out;
    }();
    return packets;
}

ogg_packet Packet(const std::vector<uint8_t>& bytes, int64_t number, bool first)
{
    ogg_packet packet = {};
    packet.packet = const_cast<unsigned char*>(bytes.data());
    packet.bytes = long(bytes.size());
    packet.b_o_s = first ? 1 : 0;
    packet.packetno = number;
    packet.granulepos = -1;
    return packet;
}

// A video texture that only converts (no device: sizes of any kind pass).
class BenchVideoTexture : public BaseVideoTexture
{
public:
    BenchVideoTexture() : BaseVideoTexture(kMemBaseObject, kCreateObjectDefault) { gGraphicsCaps.npot = 2; }
    void Update() override {}
};

inline uint8_t ClampPlain(int value)
{
    return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
}

// The plain loop: the same BT.601 integer formula per pixel, with the chroma
// read for every pixel and the clamps as comparisons.
void PlainConvert(const th_ycbcr_buffer planes, int picX, int picY, uint32_t* out)
{
    for (int y = 0; y < kHeight; ++y)
    {
        const uint8_t* luma = planes[0].data + (picY + y) * planes[0].stride + picX;
        const uint8_t* cb = planes[1].data + ((picY + y) / 2) * planes[1].stride + picX / 2;
        const uint8_t* cr = planes[2].data + ((picY + y) / 2) * planes[2].stride + picX / 2;
        uint8_t* row = reinterpret_cast<uint8_t*>(out + size_t(kHeight - 1 - y) * kWidth);
        for (int x = 0; x < kWidth; ++x)
        {
            const int c = 298 * (luma[x] - 16), d = cb[x / 2] - 128, e = cr[x / 2] - 128;
            row[4 * x + 0] = 255;
            row[4 * x + 1] = ClampPlain((c + 409 * e + 128) >> 8);
            row[4 * x + 2] = ClampPlain((c - 100 * d - 208 * e + 128) >> 8);
            row[4 * x + 3] = ClampPlain((c + 516 * d + 128) >> 8);
        }
    }
}

void BM_MovieDecodeAndConvert640x480(benchmark::State& state)
{
    const Packets& packets = MoviePackets();
    BenchVideoTexture texture;
    texture.InitVideoMemory(kWidth, kHeight);
    theora_info info;
    theora_comment comment;
    for (auto _ : state)
    {
        state.PauseTiming();
        theora_info_init(&info);
        theora_comment_init(&comment);
        for (size_t i = 0; i < 3; ++i)
        {
            ogg_packet packet = Packet(packets.headers[i], int64_t(i), i == 0);
            theora_decode_header(&info, &comment, &packet);
        }
        theora_state decoder;
        theora_decode_init(&decoder, &info);
        state.ResumeTiming();
        for (size_t i = 0; i < packets.frames.size(); ++i)
        {
            ogg_packet packet = Packet(packets.frames[i], int64_t(3 + i), false);
            theora_decode_packetin(&decoder, &packet);
            yuv_buffer yuv;
            theora_decode_YUVout(&decoder, &yuv);
            YuvFrame frame;
            frame.y = yuv.y;
            frame.u = yuv.u;
            frame.v = yuv.v;
            frame.width = int(info.frame_width);
            frame.height = int(info.frame_height);
            frame.y_stride = yuv.y_stride;
            frame.uv_stride = yuv.uv_stride;
            frame.offset_x = int(info.offset_x);
            frame.offset_y = int(info.offset_y);
            texture.YuvToRgb(&frame);
        }
        benchmark::DoNotOptimize(texture.GetImageBuffer()[0]);
        state.PauseTiming();
        theora_clear(&decoder);
        theora_comment_clear(&comment);
        theora_info_clear(&info);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(packets.frames.size()));
    texture.MainThreadCleanup();
}
BENCHMARK(BM_MovieDecodeAndConvert640x480)->Unit(benchmark::kMillisecond);

void BM_ThDecodeAndPlainConvert640x480(benchmark::State& state)
{
    const Packets& packets = MoviePackets();
    std::vector<uint32_t> out(size_t(kWidth) * kHeight);
    for (auto _ : state)
    {
        state.PauseTiming();
        th_info info;
        th_comment comment;
        th_setup_info* setup = nullptr;
        th_info_init(&info);
        th_comment_init(&comment);
        for (size_t i = 0; i < 3; ++i)
        {
            ogg_packet packet = Packet(packets.headers[i], int64_t(i), i == 0);
            th_decode_headerin(&info, &comment, &setup, &packet);
        }
        th_dec_ctx* decoder = th_decode_alloc(&info, setup);
        state.ResumeTiming();
        for (size_t i = 0; i < packets.frames.size(); ++i)
        {
            ogg_packet packet = Packet(packets.frames[i], int64_t(3 + i), false);
            th_decode_packetin(decoder, &packet, nullptr);
            th_ycbcr_buffer planes;
            th_decode_ycbcr_out(decoder, planes);
            PlainConvert(planes, int(info.pic_x), int(info.pic_y), out.data());
        }
        benchmark::DoNotOptimize(out[0]);
        state.PauseTiming();
        th_decode_free(decoder);
        th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(packets.frames.size()));
}
BENCHMARK(BM_ThDecodeAndPlainConvert640x480)->Unit(benchmark::kMillisecond);

// One decoded picture, kept for the conversion-only pair.
struct Picture
{
    std::vector<uint8_t> y, u, v;
};

const Picture& FirstPicture()
{
    static const Picture picture = [] {
        Picture out;
        out.y.resize(size_t(kWidth) * kHeight);
        out.u.resize(size_t(kWidth / 2) * (kHeight / 2));
        out.v.resize(out.u.size());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                out.y[size_t(y) * kWidth + x] = uint8_t(16 + (x * 7 + y * 3) % 220);
        for (size_t i = 0; i < out.u.size(); ++i)
        {
            out.u[i] = uint8_t(16 + (i * 13) % 224);
            out.v[i] = uint8_t(16 + (i * 29) % 224);
        }
        return out;
    }();
    return picture;
}

void BM_ConvertTables640x480(benchmark::State& state)
{
    const Picture& picture = FirstPicture();
    BenchVideoTexture texture;
    texture.InitVideoMemory(kWidth, kHeight);
    YuvFrame frame;
    frame.y = picture.y.data();
    frame.u = picture.u.data();
    frame.v = picture.v.data();
    frame.width = kWidth;
    frame.height = kHeight;
    frame.y_stride = kWidth;
    frame.uv_stride = kWidth / 2;
    for (auto _ : state)
    {
        texture.YuvToRgb(&frame);
        benchmark::DoNotOptimize(texture.GetImageBuffer()[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
    texture.MainThreadCleanup();
}
BENCHMARK(BM_ConvertTables640x480)->Unit(benchmark::kMicrosecond);

void BM_ConvertPlainLoop640x480(benchmark::State& state)
{
    const Picture& picture = FirstPicture();
    th_ycbcr_buffer planes;
    planes[0] = {kWidth, kHeight, kWidth, const_cast<unsigned char*>(picture.y.data())};
    planes[1] = {kWidth / 2, kHeight / 2, kWidth / 2, const_cast<unsigned char*>(picture.u.data())};
    planes[2] = {kWidth / 2, kHeight / 2, kWidth / 2, const_cast<unsigned char*>(picture.v.data())};
    std::vector<uint32_t> out(size_t(kWidth) * kHeight);
    for (auto _ : state)
    {
        PlainConvert(planes, 0, 0, out.data());
        benchmark::DoNotOptimize(out[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_ConvertPlainLoop640x480)->Unit(benchmark::kMicrosecond);

// ---- Sound ----

const std::vector<uint8_t>& TenMinutes()
{
    static const std::vector<uint8_t> bytes = [] {
        movieenc::MovieSpec spec;
        spec.video = false;
        spec.audioSeconds = 600.0;
        spec.audioQuality = 0.0f;
        return movieenc::EncodeMovie(spec);
    }();
    return bytes;
}

FMOD::System* MakeSystem(int rate)
{
    InstallFMODMemoryCallbacks();
    FMOD::System* system = nullptr;
    FMOD_System_Create(&system);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
    system->setSoftwareFormat(rate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 8, FMOD_DSP_RESAMPLER_LINEAR);
    system->setDSPBufferSize(1024, 4);
    system->init(32, FMOD_INIT_NORMAL, nullptr);
    return system;
}

void BM_TenMinuteVorbisStreamThroughLayer(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = TenMinutes();
    FMOD::System* system = MakeSystem(44100);
    std::vector<float> block(1024 * 2);
    for (auto _ : state)
    {
        FMOD_CREATESOUNDEXINFO exinfo;
        std::memset(&exinfo, 0, sizeof(exinfo));
        exinfo.cbsize = int(sizeof(exinfo));
        exinfo.length = unsigned(bytes.size());
        FMOD::Sound* sound = nullptr;
        system->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD_OPENMEMORY | FMOD_CREATESTREAM | FMOD_SOFTWARE | FMOD_2D, &exinfo,
                            &sound);
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
        const unsigned blocks = unsigned(600.0 * 44100 / 1024) + 1;
        for (unsigned i = 0; i < blocks; ++i)
            system->mixForTest(1024, block.data());
        benchmark::DoNotOptimize(block[0]);
        sound->release();
    }
    system->release();
}
BENCHMARK(BM_TenMinuteVorbisStreamThroughLayer)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same stream opened by the layer and read the way its voices read decoded
// PCM (the stream's own decoder, 1024 interleaved frames at a time), without
// the mixer: the layer's decode path against libvorbisfile directly.
void BM_TenMinuteVorbisStreamReadThroughLayer(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = TenMinutes();
    FMOD::System* system = MakeSystem(44100);
    std::vector<float> block(1024 * 2);
    uint64_t frames = 0;
    for (auto _ : state)
    {
        FMOD_CREATESOUNDEXINFO exinfo;
        std::memset(&exinfo, 0, sizeof(exinfo));
        exinfo.cbsize = int(sizeof(exinfo));
        exinfo.length = unsigned(bytes.size());
        FMOD::Sound* sound = nullptr;
        system->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD_OPENMEMORY | FMOD_CREATESTREAM | FMOD_SOFTWARE | FMOD_2D, &exinfo,
                            &sound);
        soundcodec::FrameDecoder* decoder = sound != nullptr ? static_cast<FMOD::SoundImpl*>(sound)->streamDecoder.get() : nullptr;
        if (decoder == nullptr)
        {
            state.SkipWithError("the layer opened no stream");
            break;
        }
        frames = 0;
        for (;;)
        {
            const size_t got = decoder->Read(block.data(), 1024);
            if (got == 0)
                break;
            frames += got;
            benchmark::DoNotOptimize(block[0]);
        }
        sound->release();
    }
    state.counters["frames"] = double(frames);
    system->release();
}
BENCHMARK(BM_TenMinuteVorbisStreamReadThroughLayer)->Unit(benchmark::kMillisecond)->Iterations(2);

struct MemoryReader
{
    const std::vector<uint8_t>* bytes;
    size_t position;
};

size_t ReadMemory(void* out, size_t size, size_t count, void* source)
{
    MemoryReader& reader = *static_cast<MemoryReader*>(source);
    const size_t bytes = std::min(size * count, reader.bytes->size() - reader.position);
    std::memcpy(out, reader.bytes->data() + reader.position, bytes);
    reader.position += bytes;
    return size ? bytes / size : 0;
}

void BM_TenMinuteVorbisWithVorbisfile(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = TenMinutes();
    for (auto _ : state)
    {
        MemoryReader reader{&bytes, 0};
        OggVorbis_File vf;
        ov_callbacks callbacks = {&ReadMemory, nullptr, nullptr, nullptr};
        ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks);
        // Interleaved into a block, as a player hands frames on.
        std::vector<float> block(1024 * 2);
        for (;;)
        {
            float** pcm = nullptr;
            int section = 0;
            const long frames = ov_read_float(&vf, &pcm, 1024, &section);
            if (frames <= 0)
                break;
            for (long f = 0; f < frames; ++f)
            {
                block[2 * f] = pcm[0][f];
                block[2 * f + 1] = pcm[1][f];
            }
            benchmark::DoNotOptimize(block[0]);
        }
        ov_clear(&vf);
    }
}
BENCHMARK(BM_TenMinuteVorbisWithVorbisfile)->Unit(benchmark::kMillisecond)->Iterations(2);

// What the layer spends on mixing those ten minutes alone: the same blocks
// with one looping in-memory stereo sample at the output's rate.
void BM_TenMinutesOfMixingOneVoice(benchmark::State& state)
{
    FMOD::System* system = MakeSystem(44100);
    std::vector<float> samples(44100 * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(0.3 * std::sin(double(i / 2) * 0.0627));
    FMOD_CREATESOUNDEXINFO exinfo;
    std::memset(&exinfo, 0, sizeof(exinfo));
    exinfo.cbsize = int(sizeof(exinfo));
    exinfo.length = unsigned(samples.size() * sizeof(float));
    exinfo.numchannels = 2;
    exinfo.defaultfrequency = 44100;
    exinfo.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    FMOD::Sound* sound = nullptr;
    system->createSound(reinterpret_cast<const char*>(samples.data()), FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_CREATESAMPLE | FMOD_SOFTWARE | FMOD_2D | FMOD_LOOP_NORMAL,
                        &exinfo, &sound);
    std::vector<float> block(1024 * 2);
    for (auto _ : state)
    {
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
        const unsigned blocks = unsigned(600.0 * 44100 / 1024) + 1;
        for (unsigned i = 0; i < blocks; ++i)
            system->mixForTest(1024, block.data());
        benchmark::DoNotOptimize(block[0]);
        channel->stop();
    }
    sound->release();
    system->release();
}
BENCHMARK(BM_TenMinutesOfMixingOneVoice)->Unit(benchmark::kMillisecond)->Iterations(2);

// The movie's sound as the clip's queue serves it: 16-bit frames at 44.1 kHz.
struct MovieSound
{
    std::vector<int16_t> samples;
    size_t position = 0;
};
MovieSound s_MovieSound;

FMOD_RESULT F_CALLBACK ServeMovieSound(FMOD::Sound*, void* data, unsigned int bytes)
{
    const size_t count = bytes / 2;
    int16_t* out = static_cast<int16_t*>(data);
    for (size_t i = 0; i < count; ++i)
    {
        out[i] = s_MovieSound.samples[s_MovieSound.position];
        s_MovieSound.position = (s_MovieSound.position + 1) % s_MovieSound.samples.size();
    }
    return FMOD_OK;
}

void BM_MixerShareWhileMovieSoundPlays48k(benchmark::State& state)
{
    s_MovieSound.samples.resize(44100 * 2);
    for (size_t i = 0; i < s_MovieSound.samples.size(); ++i)
        s_MovieSound.samples[i] = int16_t(8000.0 * std::sin(double(i / 2) * 0.0627));
    FMOD::System* system = MakeSystem(48000);
    FMOD_CREATESOUNDEXINFO exinfo;
    std::memset(&exinfo, 0, sizeof(exinfo));
    exinfo.cbsize = int(sizeof(exinfo));
    exinfo.length = 0xFFFFFFFFu;
    exinfo.decodebuffersize = 4096;
    exinfo.format = FMOD_SOUND_FORMAT_PCM16;
    exinfo.defaultfrequency = 44100;
    exinfo.numchannels = 2;
    exinfo.pcmreadcallback = &ServeMovieSound;
    FMOD::Sound* sound = nullptr;
    system->createSound(nullptr, FMOD_OPENUSER | FMOD_CREATESTREAM | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_OFF, &exinfo, &sound);
    FMOD::Channel* channel = nullptr;
    system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
    std::vector<float> block(1024 * 2);
    for (auto _ : state)
    {
        system->mixForTest(1024, block.data());
        benchmark::DoNotOptimize(block[0]);
    }
    state.counters["core_share"] = benchmark::Counter(double(state.iterations()) * 1024.0 / 48000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    sound->release();
    system->release();
}
BENCHMARK(BM_MixerShareWhileMovieSoundPlays48k)->Unit(benchmark::kMicrosecond);
}  // namespace
