// The reference decoding of a movie: every picture through the codec's own
// th_decode_* interface, converted to RGB in double precision (BT.601, video
// range), rows top-down; the first sound stream through libvorbisfile, each
// float sample rounded to 16 bits as the player queues it.
#pragma once

#include <cstdint>
#include <vector>

struct OracleFrame
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // width x height x 3, top row first
};

std::vector<OracleFrame> DecodeMovieFrames(const std::vector<uint8_t>& movie);

struct OracleSound
{
    int rate = 0, channels = 0;
    std::vector<int16_t> samples;  // interleaved
};

// The 16-bit value of a decoded float sample: value x 32767 + 0.5, less
// 0.99999994 when that is negative, clamped and truncated toward zero.
int16_t OracleSample16(float value);

// Empty (rate 0) when the movie has no sound libvorbisfile can open.
OracleSound DecodeMovieSound(const std::vector<uint8_t>& movie);
