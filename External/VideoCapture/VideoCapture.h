// Our camera layer: capture devices over V4L2 (/dev/video* with the capture
// capability), or a fake provider chosen by the environment variable
// VEZOD_FAKE_WEBCAMS, both delivering YUYV or MJPEG frames from one capture
// thread per session (named "cameraQueue") to a sink, and the conversion of
// such frames to BGRA.
//
// VEZOD_FAKE_WEBCAMS lists fake devices separated by ';'. Each is a name
// followed by ','-separated options:
//   size=WxH        frames of that size whatever was asked (default: the size
//                   the session chose)
//   file=PATH       frames from the file: raw YUYV frames of the frame size in
//                   turn, or one JPEG image (a name ending in .jpg) each time
//   frames=N        the device vanishes after N frames (the thread ends and the
//                   session reports it lost)
//   resize=N:WxH    from frame N on, frames of that size
//   front=1         the device faces the user
// Without a file the frames are a pattern: luma rising from left to right and
// moving 4 pixels a frame, chroma changing from top to bottom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace videocapture
{
enum PixelFormat
{
    kPixelFormatYUYV = 0,
    kPixelFormatMJPEG = 1
};

struct FrameSize
{
    int width = 0;
    int height = 0;
};

// A frame rate range in frames per second.
struct RateRange
{
    float minRate = 0;
    float maxRate = 0;
};

struct DeviceInfo
{
    std::string name;
    bool frontFacing = false;
};

// One delivered frame; data stays valid only during the sink's call.
struct Frame
{
    PixelFormat format = kPixelFormatYUYV;
    const uint8_t* data = nullptr;
    size_t size = 0;
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes between YUYV rows
};

class FrameSink
{
public:
    virtual ~FrameSink() {}
    // On the capture thread.
    virtual void OnFrame(const Frame& frame) = 0;
};

// The largest side a frame may have; larger frames are dropped.
const int kMaxFrameSide = 8192;

// The devices in order: the fake ones when VEZOD_FAKE_WEBCAMS is set, else the
// V4L2 capture devices.
std::vector<DeviceInfo> ListDevices();

class Session
{
public:
    virtual ~Session() {}
    // The frame sizes the device offers, in the device's order.
    virtual std::vector<FrameSize> GetFrameSizes() const = 0;
    // The frame rate ranges of a size.
    virtual std::vector<RateRange> GetRateRanges(const FrameSize& size) const = 0;
    // The size and the rate frames are asked for (before Start).
    virtual bool Configure(const FrameSize& size, float rate) = 0;
    // Starts the capture thread delivering to the sink; true when it runs.
    virtual bool Start(FrameSink* sink) = 0;
    // Stops the thread (the device stays open); Start may follow.
    virtual void Pause() = 0;
    // True once the device went away while capturing.
    virtual bool IsLost() const = 0;
};

// Opens the device at the index of ListDevices, or null.
std::unique_ptr<Session> OpenSession(int index);

// Converts a frame into BGRA rows (rowBytes apart). Only the part of the frame
// inside both the frame and the destination is written (a larger frame is
// cropped). bottomUp writes the frame's top row to the destination's last row.
// False when the frame's data is shorter than its size needs or cannot be
// decoded.
bool ConvertToBGRA(const Frame& frame, uint8_t* destination, int width, int height, int rowBytes, bool bottomUp);
}  // namespace videocapture
