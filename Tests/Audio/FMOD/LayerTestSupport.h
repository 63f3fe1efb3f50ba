// Signals, files written with libsndfile, oracle reads through libsndfile and
// libvorbisfile, and a sound system on the not-real-time output, for the sound
// layer's tests.
#pragma once

#include "External/FMOD/fmod.hpp"

#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace layertest
{
// Two tones and a little deterministic noise per channel, within +-0.8.
inline std::vector<float> MakeSignal(size_t frames, int channels, int rate, uint32_t seed = 1)
{
    std::vector<float> out(frames * size_t(channels));
    // Unsigned arithmetic wraps, so a seed gives the same samples on every run, and seed 0 still
    // starts from a usable state of 1.
    uint32_t state = seed * 2654435761u + 1;
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
        {
            // One state runs through all channels in interleaved order, so the noise differs
            // between channels and also changes with the channel count.
            state = state * 1664525u + 1013904223u;
            // The top 24 bits give a value in [0, 1), so the noise stays within +-0.025 and the
            // sum peaks below 0.5 + 0.25 + 0.025 = 0.775.
            double noise = (double(state >> 8) / double(1 << 24) - 0.5) * 0.05;
            double t = double(f) / rate;
            // The first tone rises by 110 Hz per channel (220, 330, 440), which makes swapped
            // channels show up in a comparison.
            out[f * channels + c] = float(0.5 * std::sin(2 * M_PI * (220.0 + 110.0 * c) * t) + 0.25 * std::sin(2 * M_PI * 1375.0 * t) + noise);
        }
    return out;
}

inline bool WriteWithSndfile(const std::string& path, int format, int channels, int rate, const std::vector<float>& samples)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Counts whole frames: 10 samples in 3 channels write 3 frames and drop the last sample.
    sf_count_t frames = sf_count_t(samples.size() / size_t(channels));
    bool ok = sf_writef_float(file, samples.data(), frames) == frames;
    sf_close(file);
    return ok;
}

inline std::vector<float> ReadWithSndfile(const std::string& path, int* channels = nullptr, int* rate = nullptr)
{
    // libsndfile wants the format field zero when it opens a file with a header for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<float> out;
    if (!file)
        return out;
    out.resize(size_t(info.frames) * size_t(info.channels));
    // The header's frame count only sizes the buffer; this cuts it to what was decoded. With 1000
    // stereo frames promised and 990 read, 2000 floats shrink to 1980.
    out.resize(size_t(sf_readf_float(file, out.data(), info.frames)) * size_t(info.channels));
    sf_close(file);
    if (channels)
        *channels = info.channels;
    if (rate)
        *rate = info.samplerate;
    return out;
}

inline std::vector<float> ReadWithVorbisfile(const std::string& path, int* channels = nullptr)
{
    std::vector<float> out;
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0)
        return out;
    int count = ov_info(&file, -1)->channels;
    while (true)
    {
        float** pcm = nullptr;
        int link = 0;
        long got = ov_read_float(&file, &pcm, 4096, &link);
        // A hole is a negative code too, so it is tested before the end check; otherwise one gap
        // in the data would end the read early.
        if (got == OV_HOLE)
            continue;
        if (got <= 0)
            break;
        // The decoder owns the per-channel buffers and reuses them on the next read, so they are
        // copied out, interleaved, before looping.
        for (long f = 0; f < got; ++f)
            for (int c = 0; c < count; ++c)
                out.push_back(pcm[c][f]);
    }
    ov_clear(&file);
    if (channels)
        *channels = count;
    return out;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        uint8_t buffer[65536];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
        std::fclose(file);
    }
    return bytes;
}

inline bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing comes first in the condition so that the file is closed even after a short write; it
    // also flushes, which can fail by itself.
    return std::fclose(file) == 0 && ok;
}

// A sample over raw float frames held in memory, opened with the mode given
// (2D or 3D, loop) besides the memory and raw flags.
inline FMOD::Sound* RawFloatSound(FMOD::System* system, const std::vector<float>& frames, int channels, int rate, FMOD_MODE mode)
{
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    // Length is in bytes, over all channels: 48000 mono floats make 192000. Raw data has no
    // header, so channels, rate and format must be given too.
    exinfo.length = unsigned(frames.size() * sizeof(float));
    exinfo.numchannels = channels;
    exinfo.defaultfrequency = rate;
    exinfo.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    FMOD::Sound* sound = nullptr;
    system->createSound(reinterpret_cast<const char*>(frames.data()), FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_CREATESAMPLE | mode, &exinfo, &sound);
    return sound;
}

// A system that mixes only when asked (the not-real-time output).
struct TestSystem
{
    FMOD::System* system = nullptr;
    int channels = 2;

    explicit TestSystem(int rate = 48000, int realVoices = 64, int virtualVoices = 128, FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_STEREO, unsigned block = 1024)
    {
        FMOD_System_Create(&system);
        system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        system->setSoftwareFormat(rate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 8, FMOD_DSP_RESAMPLER_LINEAR);
        system->setSoftwareChannels(realVoices);
        system->setSpeakerMode(mode);
        system->setDSPBufferSize(block, 4);
        system->init(virtualVoices, FMOD_INIT_NORMAL, nullptr);
        // Asked after init, since the output channel count was passed as 0 above; Mix sizes its
        // buffer from the answer.
        system->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, nullptr);
    }
    ~TestSystem() { system->release(); }

    std::vector<float> Mix(unsigned frames)
    {
        // Interleaved output: in stereo, index 10 is the left sample of frame 5.
        std::vector<float> out(size_t(frames) * size_t(channels));
        system->mixForTest(frames, out.data());
        return out;
    }

    uint64_t Clock()
    {
        unsigned hi = 0, lo = 0;
        system->getDSPClock(&hi, &lo);
        // Widened before the shift, because shifting a 32-bit value by 32 is undefined.
        return (uint64_t(hi) << 32) | lo;
    }
};
}
