// The reference decoding of a test movie: every picture through the codec's
// own th_decode_* interface, converted to RGB in double precision (BT.601,
// video range), rows top-down.
#pragma once

#include <cstdint>
#include <vector>

struct OracleFrame
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // width x height x 3, top row first
};

std::vector<OracleFrame> DecodeMovieFrames(const std::vector<uint8_t>& movie);
