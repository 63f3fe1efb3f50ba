// The listener's spectrum of 1024 values (the last 2048 output samples,
// windowed and transformed in double) from the sound layer, against a plain
// radix-2 FFT loop over the same number of samples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <vector>

#include "External/FMOD/fmod.hpp"

namespace
{
// Keeps one FMOD system with 4096 frames already mixed, from which the first benchmark reads a
// spectrum again and again without mixing more. The anchor transforms its own sine with a
// bit-reversal pass, butterfly passes and a magnitude pass, and shares no state with the system.
struct SpectrumSystem
{
    FMOD::System* system = nullptr;
    FMOD::ChannelGroup* master = nullptr;
    SpectrumSystem()
    {
        FMOD_System_Create(&system);
        system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        system->setSoftwareFormat(48000, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 8, FMOD_DSP_RESAMPLER_LINEAR);
        system->init(64, FMOD_INIT_NORMAL, nullptr);
        system->getMasterChannelGroup(&master);
        std::vector<float> scratch(2048);
        master->getWaveData(scratch.data(), 16, 0);
        // 4096 frames are twice the 2048 samples a 1024-value spectrum looks back on.
        system->mixForTest(4096, nullptr);
    }
};

void BM_GetSpectrumData1024(benchmark::State& state)
{
    // Built on the first call and kept, since the library may call the function several times
    // while it settles on an iteration count.
    static SpectrumSystem world;
    std::vector<float> spectrum(1024);
    for (auto _ : state)
    {
        world.master->getSpectrum(spectrum.data(), 1024, 0, FMOD_DSP_FFT_WINDOW_HANNING);
        benchmark::DoNotOptimize(spectrum.data());
    }
}
BENCHMARK(BM_GetSpectrumData1024);

// Anchor: a plain iterative FFT of 2048 windowed samples and the magnitudes.
void BM_GetSpectrumData1024_Anchor_PlainFFT(benchmark::State& state)
{
    const size_t n = 2048;
    std::vector<float> samples(n);
    for (size_t i = 0; i < n; ++i)
        samples[i] = float(std::sin(0.05 * double(i)));
    std::vector<std::complex<double>> data(n);
    std::vector<float> spectrum(1024);
    for (auto _ : state)
    {
        // The Hann window is 0 at i = 0 and 1 at i = 1024.
        for (size_t i = 0; i < n; ++i)
            data[i] = std::complex<double>(samples[i] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n))), 0.0);
        // Reorders the input by reversed index bits, which the in-place butterflies need: index 1
        // trades places with 1024. Testing i < j swaps a pair once, not back again.
        for (size_t i = 1, j = 0; i < n; ++i)
        {
            size_t bit = n >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap(data[i], data[j]);
        }
        for (size_t length = 2; length <= n; length <<= 1)
        {
            // The turn between neighbouring factors for this length; w is built up by repeated
            // multiplication, not by a sine per step.
            const std::complex<double> step = std::polar(1.0, -2 * M_PI / double(length));
            for (size_t i = 0; i < n; i += length)
            {
                std::complex<double> w(1.0, 0.0);
                for (size_t k = 0; k < length / 2; ++k, w *= step)
                {
                    std::complex<double> u = data[i + k], v = data[i + k + length / 2] * w;
                    data[i + k] = u + v;
                    data[i + k + length / 2] = u - v;
                }
            }
        }
        // The window halves a sine's peak. Amplitude 1 exactly on a bin gives a magnitude of 512,
        // and 2 * 512 / 1024 = 1.
        for (size_t k = 0; k < 1024; ++k)
            spectrum[k] = float(2.0 * std::abs(data[k]) / double(n / 2));
        benchmark::DoNotOptimize(spectrum.data());
    }
}
BENCHMARK(BM_GetSpectrumData1024_Anchor_PlainFFT);
}  // namespace
