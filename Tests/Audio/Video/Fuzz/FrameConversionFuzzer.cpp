// Feeds arbitrary bytes to the camera layer's frame conversion: the first
// bytes choose the format, the frame's size and stride and the destination's
// size; the rest is the frame. The conversion must stay inside both the frame's
// bytes and the destination, whatever they claim.
#include "External/VideoCapture/VideoCapture.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
        return 0;
    videocapture::Frame frame;
    frame.format = (data[0] & 1) ? videocapture::kPixelFormatMJPEG : videocapture::kPixelFormatYUYV;
    frame.width = int(data[1]) * 8 + (data[2] & 7) - 4;
    frame.height = int(data[3]) * 8 + (data[4] & 7) - 4;
    frame.stride = int(data[5]) * 16 - 8;
    const int width = 1 + (data[6] % 96), height = 1 + (data[7] % 96);
    const int rowBytes = width * 4 + (data[8] & 3) * 4;
    frame.data = data + 9;
    frame.size = size - 9;
    // The frame's bytes in a block of their own, so a read past them is caught.
    std::vector<uint8_t> bytes(frame.data, frame.data + frame.size);
    frame.data = bytes.data();
    std::vector<uint8_t> destination(size_t(rowBytes) * size_t(height));
    videocapture::ConvertToBGRA(frame, destination.data(), width, height, rowBytes, (data[0] & 2) != 0);
    return 0;
}
