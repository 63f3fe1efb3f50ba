// Writes small Ogg movies for tests and the demo: Theora colour bars that move
// one step per frame, a Vorbis sine tone, "DURATION" comments, and the odd
// shapes the readers must cope with (other chroma layouts, odd sizes, a second
// audio stream, a stream without its beginning).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace movieenc
{
struct MovieSpec
{
    bool video = true;
    int width = 64;   // displayed size; the coded frame is padded to 16
    int height = 48;
    int frames = 10;
    int fpsNumerator = 10;
    int fpsDenominator = 1;
    // 0 4:2:0, 2 4:2:2, 3 4:4:4 (the codec's pixel formats).
    int pixelFormat = 0;
    int videoQuality = 63;
    int videoBitrate = 0;

    bool audio = true;
    int audioRate = 44100;
    int channels = 2;
    float toneHz = 440.0f;
    float toneAmplitude = 0.5f;
    // Seconds of sound; negative: as long as the video (or 1 s without video).
    double audioSeconds = -1.0;
    float audioQuality = 0.4f;
    // A second Vorbis stream (a different tone) after the first.
    bool secondAudioStream = false;

    // Comment values ("" leaves the comment out).
    std::string theoraDuration;
    std::string vorbisDuration;
};

// The colour of luma sample (x, y) of frame n, and of the chroma samples at
// chroma position (cx, cy) (in luma units for 4:4:4, halved per subsampled axis).
uint8_t BarLuma(int x, int y, int frame);
uint8_t BarCb(int x, int frame);
uint8_t BarCr(int x, int frame);

// The Ogg bytes; empty when an encoder refused the settings (error says why).
std::vector<uint8_t> EncodeMovie(const MovieSpec& spec, std::string* error = nullptr);
}  // namespace movieenc
