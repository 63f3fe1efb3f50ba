// The capture devices: V4L2 capture devices, or the fake provider when
// VEZOD_FAKE_WEBCAMS is set. Each session runs one capture thread named
// "cameraQueue" that hands frames to its sink.
#include "External/VideoCapture/VideoCapture.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace videocapture
{
namespace
{
// Offered by a fake device whose entry gives no usable size; a device with a size offers only that
// one.
const FrameSize kFakeSizes[] = {{192, 144}, {320, 240}, {480, 360}, {640, 480}, {960, 540}, {1280, 720}};

// Accepts exactly two positive numbers joined by x, each at most kMaxFrameSide, and leaves size
// untouched on failure. The trailing %c is there to catch leftovers: "640x480" converts two items
// and passes, while "640x480p" converts three and is refused.
bool ParseSize(const std::string& text, FrameSize& size)
{
    int w = 0, h = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &extra) != 2 || w <= 0 || h <= 0 || w > kMaxFrameSide || h > kMaxFrameSide)
        return false;
    size.width = w;
    size.height = h;
    return true;
}

// One fake device as the environment describes it.
struct FakeDevice
{
    DeviceInfo info;
    FrameSize size;        // 0 x 0: the configured size
    std::string file;
    // Counted over the whole life of a session, not per Start. A value of 0 makes the device
    // vanish before its first frame.
    long frameLimit = -1;  // frames before it vanishes; -1 never
    // Number of delivered frames after which resize replaces the size; stays -1 unless a resize
    // field parsed completely.
    long resizeAt = -1;
    FrameSize resize;
};

// Parses VEZOD_FAKE_WEBCAMS: devices are separated by semicolons, fields by commas, and the first
// field of a device is its name. For example "Cam A,size=640x480,frames=100;Cam B,front=1" gives
// two devices, the first lost after 100 frames. Unknown keys and sizes that don't parse are
// ignored. Names and values can hold no comma or semicolon, as there is no escaping.
std::vector<FakeDevice> FakeDevices()
{
    std::vector<FakeDevice> devices;
    const char* text = std::getenv("VEZOD_FAKE_WEBCAMS");
    if (text == nullptr)
        return devices;
    std::string all = text;
    size_t start = 0;
    // With <= the loop also visits the empty entry after a trailing semicolon, which is skipped
    // below. It ends because the last entry sets start to one past all.size().
    while (start <= all.size())
    {
        size_t end = all.find(';', start);
        if (end == std::string::npos)
            end = all.size();
        std::string entry = all.substr(start, end - start);
        start = end + 1;
        if (entry.empty())
            continue;
        FakeDevice device;
        size_t at = 0;
        bool first = true;
        while (at <= entry.size())
        {
            size_t comma = entry.find(',', at);
            if (comma == std::string::npos)
                comma = entry.size();
            std::string field = entry.substr(at, comma - at);
            at = comma + 1;
            if (first)
            {
                device.info.name = field;
                first = false;
                continue;
            }
            size_t equals = field.find('=');
            // Without an equals sign, substr(0, npos) takes the whole field as the key and the
            // value is empty.
            std::string key = field.substr(0, equals), value = equals == std::string::npos ? "" : field.substr(equals + 1);
            if (key == "size")
                ParseSize(value, device.size);
            else if (key == "file")
                device.file = value;
            else if (key == "frames")
                device.frameLimit = std::strtol(value.c_str(), nullptr, 10);
            else if (key == "front")
                device.info.frontFacing = value == "1";
            else if (key == "resize")
            {
                // The form is count:size. "resize=50:640x480" delivers frames 0 to 49 at the old
                // size and frame 50 onwards at 640x480.
                size_t colon = value.find(':');
                if (colon != std::string::npos && ParseSize(value.substr(colon + 1), device.resize))
                    device.resizeAt = std::strtol(value.substr(0, colon).c_str(), nullptr, 10);
            }
        }
        devices.push_back(device);
    }
    return devices;
}

// Names the calling thread, so it has to run inside the new thread and not in the code that starts
// it. Linux allows 15 characters for a thread name.
void NameThisThread()
{
    pthread_setname_np(pthread_self(), "cameraQueue");
}

// The capture thread of a session: runs a body until asked to stop.
class CaptureThread
{
public:
    ~CaptureThread() { Stop(); }
    template<class Body>
    void Start(Body body)
    {
        // The old thread must be joined first: assigning to a std::thread that is still joinable
        // ends the process, and clearing the flag early could let the old body miss its stop
        // request.
        Stop();
        m_Stop = false;
        m_Thread = std::thread([this, body] {
            NameThisThread();
            body(m_Stop);
        });
    }
    void Stop()
    {
        // Harmless when no thread was started or it was already joined, so Pause and the
        // destructors can both call it.
        m_Stop = true;
        if (m_Thread.joinable())
            m_Thread.join();
    }

private:
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

// Plays frames from a file or a generated pattern at the configured rate. The capture thread reads
// m_Size, m_Rate and the file bytes without a lock, so they are to be changed only while it is
// stopped. m_Delivered continues across Pause and Start, which keeps the frame limit, the resize
// point and the picture position running on; m_Lost is never cleared.
class FakeSession : public Session
{
public:
    explicit FakeSession(const FakeDevice& device) : m_Device(device)
    {
        if (!device.file.empty())
        {
            // The file is read whole, once, so the frames can point straight into m_FileBytes for
            // as long as the session lives. A file that can't be opened leaves the vector empty.
            std::ifstream in(device.file, std::ios::binary);
            m_FileBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    // Joins the thread before the members that Run uses are destroyed.
    ~FakeSession() override { m_Thread.Stop(); }

    std::vector<FrameSize> GetFrameSizes() const override
    {
        if (m_Device.size.width > 0)
            return {m_Device.size};
        return std::vector<FrameSize>(std::begin(kFakeSizes), std::end(kFakeSizes));
    }
    std::vector<RateRange> GetRateRanges(const FrameSize&) const override { return {{1.0f, 30.0f}}; }
    // Never refuses. The size takes effect only if the device entry fixes none, and a rate outside
    // 1 to 30 becomes 30.
    bool Configure(const FrameSize& size, float rate) override
    {
        // No size: the device keeps its own.
        if (size.width > 0 && size.height > 0)
            m_Size = size;
        m_Rate = rate >= 1.0f && rate <= 30.0f ? rate : 30.0f;
        return true;
    }
    bool Start(FrameSink* sink) override
    {
        if (sink == nullptr || m_Lost)
            return false;
        m_Thread.Start([this, sink](std::atomic<bool>& stop) { Run(sink, stop); });
        return true;
    }
    void Pause() override { m_Thread.Stop(); }
    bool IsLost() const override { return m_Lost.load(); }

private:
    // The resize point takes precedence over the fixed size, which takes precedence over the
    // configured one. Asked again for each frame, so the size can change in the middle of a
    // stream.
    FrameSize CurrentSize() const
    {
        if (m_Device.resizeAt >= 0 && m_Delivered >= m_Device.resizeAt)
            return m_Device.resize;
        return m_Device.size.width > 0 ? m_Device.size : m_Size;
    }

    void Run(FrameSink* sink, std::atomic<bool>& stop)
    {
        // Microseconds per frame: a rate of 30 gives 33333.
        const auto period = std::chrono::microseconds(int64_t(1000000.0 / double(m_Rate)));
        auto next = std::chrono::steady_clock::now();
        std::vector<uint8_t> frameBytes;
        while (!stop.load())
        {
            // Checked before delivering, so a limit of 100 delivers frames 0 to 99 and then marks
            // the device lost. The thread ends here by itself and is joined by a later Stop.
            if (m_Device.frameLimit >= 0 && m_Delivered >= m_Device.frameLimit)
            {
                m_Lost = true;
                return;
            }
            FrameSize size = CurrentSize();
            Frame frame;
            frame.width = size.width;
            frame.height = size.height;
            // YUYV packs two pixels into 4 bytes, so an odd width is rounded up to a full pair:
            // 321 pixels take 161 pairs, or 644 bytes.
            frame.stride = ((size.width + 1) / 2) * 4;
            // Decided by the file name alone, and ".jpg" must be in lower case. The whole file is
            // then handed over as every frame.
            const bool jpeg = m_Device.file.size() > 4 && m_Device.file.compare(m_Device.file.size() - 4, 4, ".jpg") == 0;
            if (jpeg)
            {
                frame.format = kPixelFormatMJPEG;
                frame.data = m_FileBytes.data();
                frame.size = m_FileBytes.size();
            }
            else
            {
                const size_t bytes = size_t(frame.stride) * size_t(size.height);
                if (!m_FileBytes.empty())
                {
                    // A raw file is taken as frames laid end to end and is played in a loop. At
                    // 320x240 a frame has 640 * 240 = 153600 bytes, so a file of 460800 bytes
                    // holds 3 frames and delivery number 4 starts at offset 153600. Bytes after
                    // the last whole frame are not used. The division is redone for each frame
                    // because a resize changes the frame length.
                    const size_t frames = m_FileBytes.size() / bytes;
                    if (frames == 0)
                    {
                        // A file shorter than one frame: delivered as it is (the
                        // conversion refuses it).
                        frame.data = m_FileBytes.data();
                        frame.size = m_FileBytes.size();
                    }
                    else
                    {
                        frame.data = m_FileBytes.data() + (size_t(m_Delivered) % frames) * bytes;
                        frame.size = bytes;
                    }
                }
                else
                {
                    // Reuses one buffer, so the previous frame's data is overwritten here; the
                    // pointer in a Frame is good only during OnFrame.
                    MakePattern(size, frameBytes);
                    frame.data = frameBytes.data();
                    frame.size = frameBytes.size();
                }
            }
            sink->OnFrame(frame);
            ++m_Delivered;
            // Advances from the planned time and not from now, so a slow sink doesn't lower the
            // average rate: late frames follow without a wait until the schedule is met again.
            next += period;
            // Sleeps in slices of at most 5 ms so that a stop request is noticed soon even at 1
            // frame per second.
            while (!stop.load() && std::chrono::steady_clock::now() < next)
                std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(next - std::chrono::steady_clock::now(), std::chrono::milliseconds(5)));
        }
    }

    // Fills a YUYV picture: brightness rises from left to right and moves by 4 pixels per
    // delivered frame, while the two chroma values run against each other from top to bottom. At a
    // width of 320 the motion repeats every 80 frames.
    void MakePattern(const FrameSize& size, std::vector<uint8_t>& bytes) const
    {
        const int pairs = (size.width + 1) / 2;
        bytes.resize(size_t(pairs) * 4 * size_t(size.height));
        const int shift = int((m_Delivered * 4) % size.width);
        for (int y = 0; y < size.height; ++y)
        {
            uint8_t* row = bytes.data() + size_t(y) * size_t(pairs) * 4;
            // Runs from 0 in the top row to 224 in the bottom row, so U goes from 16 to 240 and V
            // from 240 to 16. A single row would divide by zero, hence the test.
            const int chroma = size.height > 1 ? (y * 224) / (size.height - 1) : 0;
            for (int p = 0; p < pairs; ++p)
            {
                const int x0 = (p * 2 + shift) % size.width, x1 = (p * 2 + 1 + shift) % size.width;
                // Byte order is Y0, U, Y1, V. Luma stays within the video range: at a width of
                // 320, x0 = 0 gives 16 and x0 = 319 gives 16 + 218 = 234.
                row[p * 4 + 0] = uint8_t(16 + (x0 * 219) / size.width);
                row[p * 4 + 1] = uint8_t(16 + chroma);
                row[p * 4 + 2] = uint8_t(16 + (x1 * 219) / size.width);
                row[p * 4 + 3] = uint8_t(240 - chroma);
            }
        }
    }

    FakeDevice m_Device;
    std::vector<uint8_t> m_FileBytes;
    FrameSize m_Size{320, 240};
    float m_Rate = 30.0f;
    long m_Delivered = 0;
    std::atomic<bool> m_Lost{false};
    CaptureThread m_Thread;
};

// ---- V4L2

int Ioctl(int fd, unsigned long request, void* argument)
{
    int result;
    do
        result = ioctl(fd, request, argument);
    while (result == -1 && errno == EINTR);
    return result;
}

struct V4L2Device
{
    std::string path;
    DeviceInfo info;
};

// Opens each /dev/video* node just long enough to query it. Nodes that can't be opened or queried,
// or that lack capture or streaming, are left out, so a position in this list is not the number in
// the node's name.
std::vector<V4L2Device> V4L2Devices()
{
    std::vector<V4L2Device> devices;
    std::vector<std::string> paths;
    if (DIR* dir = opendir("/dev"))
    {
        while (dirent* entry = readdir(dir))
            if (std::strncmp(entry->d_name, "video", 5) == 0)
                paths.push_back(std::string("/dev/") + entry->d_name);
        closedir(dir);
    }
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        // Shorter names first puts video2 before video10, which plain text order would reverse.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const std::string& path : paths)
    {
        int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        v4l2_capability caps{};
        if (Ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0)
        {
            // The capabilities field describes the physical device as a whole; device_caps
            // describes just this node. One camera can have several nodes, and those that don't
            // capture video are dropped by this choice.
            uint32_t flags = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
            if ((flags & V4L2_CAP_VIDEO_CAPTURE) && (flags & V4L2_CAP_STREAMING))
            {
                V4L2Device device;
                device.path = path;
                // strnlen keeps the read within the fixed-size card field.
                device.info.name = std::string(reinterpret_cast<const char*>(caps.card), strnlen(reinterpret_cast<const char*>(caps.card), sizeof(caps.card)));
                devices.push_back(device);
            }
        }
        close(fd);
    }
    return devices;
}

// Streams from one V4L2 node through memory-mapped buffers. Configure has to succeed before Start,
// because it alone sets the width, height and stride that the frames carry. The capture thread
// uses m_Buffers without a lock, so the mappings may be released only after it has been joined, as
// Pause does.
class V4L2Session : public Session
{
public:
    // Takes ownership of the descriptor. The outer loop goes over the codes in order of
    // preference, and the test for 0 keeps a later code from replacing one already found. If the
    // device offers neither, m_PixelFormat stays 0, no sizes are listed and Configure fails.
    explicit V4L2Session(int fd) : m_Fd(fd)
    {
        // YUYV is preferred; MJPEG otherwise.
        for (uint32_t code : {uint32_t(V4L2_PIX_FMT_YUYV), uint32_t(V4L2_PIX_FMT_MJPEG)})
        {
            v4l2_fmtdesc description{};
            description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            for (description.index = 0; Ioctl(m_Fd, VIDIOC_ENUM_FMT, &description) == 0; ++description.index)
                if (description.pixelformat == code && m_PixelFormat == 0)
                    m_PixelFormat = code;
        }
    }
    ~V4L2Session() override
    {
        // Joins the thread and unmaps the buffers while the descriptor is still open, as both need
        // it.
        Pause();
        close(m_Fd);
    }

    std::vector<FrameSize> GetFrameSizes() const override
    {
        std::vector<FrameSize> sizes;
        v4l2_frmsizeenum size{};
        size.pixel_format = m_PixelFormat;
        // Sizes given as a range (stepwise or continuous) are not listed, so such a device yields
        // an empty list.
        for (size.index = 0; m_PixelFormat != 0 && Ioctl(m_Fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index)
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE)
                sizes.push_back({int(size.discrete.width), int(size.discrete.height)});
        return sizes;
    }
    std::vector<RateRange> GetRateRanges(const FrameSize& frameSize) const override
    {
        std::vector<RateRange> ranges;
        v4l2_frmivalenum interval{};
        interval.pixel_format = m_PixelFormat;
        interval.width = uint32_t(frameSize.width);
        interval.height = uint32_t(frameSize.height);
        for (interval.index = 0; Ioctl(m_Fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index)
        {
            if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE && interval.discrete.numerator > 0)
            {
                // V4L2 gives seconds per frame, so the fraction is turned over: an interval of
                // 1/30 becomes the range 30 to 30.
                float rate = float(interval.discrete.denominator) / float(interval.discrete.numerator);
                ranges.push_back({rate, rate});
            }
            else if (interval.stepwise.min.numerator > 0 && interval.stepwise.max.numerator > 0)
                ranges.push_back({float(interval.stepwise.max.denominator) / float(interval.stepwise.max.numerator),
                                  float(interval.stepwise.min.denominator) / float(interval.stepwise.min.numerator)});
            // A stepwise or continuous answer describes the whole range in its first entry, so
            // there is nothing further to enumerate.
            if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE)
                break;
        }
        return ranges;
    }
    bool Configure(const FrameSize& size, float rate) override
    {
        if (m_PixelFormat == 0)
            return false;
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // No size: the device keeps its own.
        if (size.width <= 0 || size.height <= 0)
        {
            // Reads the current format, from which a missing width or height is filled in below.
            if (Ioctl(m_Fd, VIDIOC_G_FMT, &format) != 0)
                return false;
        }
        format.fmt.pix.width = size.width > 0 ? uint32_t(size.width) : format.fmt.pix.width;
        format.fmt.pix.height = size.height > 0 ? uint32_t(size.height) : format.fmt.pix.height;
        format.fmt.pix.pixelformat = m_PixelFormat;
        format.fmt.pix.field = V4L2_FIELD_ANY;
        if (Ioctl(m_Fd, VIDIOC_S_FMT, &format) != 0)
            return false;
        // The driver may adjust the request, so the values it wrote back are the ones kept. The
        // stride can exceed two bytes per pixel when rows are padded.
        m_Width = int(format.fmt.pix.width);
        m_Height = int(format.fmt.pix.height);
        m_Stride = int(format.fmt.pix.bytesperline);
        if (rate > 0)
        {
            v4l2_streamparm parameters{};
            parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            // The interval is written in thousandths to keep fractional rates: 15 becomes
            // 1000/15000 and 7.5 becomes 1000/7500. The result is not checked, so a device that
            // refuses the rate is still configured and runs at its own.
            parameters.parm.capture.timeperframe.numerator = 1000;
            parameters.parm.capture.timeperframe.denominator = uint32_t(rate * 1000.0f);
            Ioctl(m_Fd, VIDIOC_S_PARM, &parameters);
        }
        return true;
    }
    bool Start(FrameSink* sink) override
    {
        // MapBuffers also queues the buffers, which gives the driver something to fill once
        // streaming begins. If a later step fails, the mappings stay in m_Buffers until the next
        // MapBuffers, Pause or destruction.
        if (sink == nullptr || m_Lost || !MapBuffers())
            return false;
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Ioctl(m_Fd, VIDIOC_STREAMON, &type) != 0)
            return false;
        m_Thread.Start([this, sink](std::atomic<bool>& stop) { Run(sink, stop); });
        return true;
    }
    void Pause() override
    {
        // The order matters: the thread must be gone before its buffers are unmapped, and
        // streaming must stop before the buffers are released. Works as well on a session that was
        // never started, since the failing calls are ignored.
        m_Thread.Stop();
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        Ioctl(m_Fd, VIDIOC_STREAMOFF, &type);
        UnmapBuffers();
    }
    bool IsLost() const override { return m_Lost.load(); }

private:
    struct Buffer
    {
        void* start = nullptr;
        size_t length = 0;
    };

    bool MapBuffers()
    {
        // Starts from an empty vector so that a position in m_Buffers equals the driver's buffer
        // index, on which Run relies.
        UnmapBuffers();
        v4l2_requestbuffers request{};
        request.count = 4;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (Ioctl(m_Fd, VIDIOC_REQBUFS, &request) != 0 || request.count == 0)
            return false;
        // The driver may grant another number than the 4 asked for and writes it to request.count.
        for (uint32_t i = 0; i < request.count; ++i)
        {
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = i;
            if (Ioctl(m_Fd, VIDIOC_QUERYBUF, &buffer) != 0)
                return false;
            void* start = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_Fd, buffer.m.offset);
            if (start == MAP_FAILED)
                return false;
            m_Buffers.push_back({start, buffer.length});
            if (Ioctl(m_Fd, VIDIOC_QBUF, &buffer) != 0)
                return false;
        }
        return true;
    }
    void UnmapBuffers()
    {
        for (Buffer& buffer : m_Buffers)
            munmap(buffer.start, buffer.length);
        m_Buffers.clear();
        // A request with a count of 0 frees the driver's buffers. It comes after the munmap calls
        // because a driver may refuse to free buffers that are still mapped.
        v4l2_requestbuffers release{};
        release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        release.memory = V4L2_MEMORY_MMAP;
        Ioctl(m_Fd, VIDIOC_REQBUFS, &release);
    }
    // Waits for a filled buffer, lends it to the sink and queues it again. Any exit other than a
    // stop request marks the camera lost, after which Start refuses.
    void Run(FrameSink* sink, std::atomic<bool>& stop)
    {
        while (!stop.load())
        {
            pollfd waiting{m_Fd, POLLIN, 0};
            // The 100 ms timeout bounds how long a stop request can go unnoticed when no frames
            // arrive.
            int ready = poll(&waiting, 1, 100);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0 || (waiting.revents & (POLLERR | POLLHUP | POLLNVAL)))
            {
                m_Lost = true;
                return;
            }
            if (ready == 0)
                continue;
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            if (Ioctl(m_Fd, VIDIOC_DQBUF, &buffer) != 0)
            {
                // The descriptor is non-blocking, so this only means that no buffer is ready yet.
                if (errno == EAGAIN)
                    continue;
                // ENODEV and the like: the camera went away.
                m_Lost = true;
                return;
            }
            if (buffer.index < m_Buffers.size())
            {
                Frame frame;
                frame.format = m_PixelFormat == V4L2_PIX_FMT_MJPEG ? kPixelFormatMJPEG : kPixelFormatYUYV;
                frame.data = static_cast<const uint8_t*>(m_Buffers[buffer.index].start);
                // bytesused is the part actually filled, which for MJPEG varies from frame to
                // frame; the cap keeps the sink within the mapping.
                frame.size = std::min<size_t>(buffer.bytesused, m_Buffers[buffer.index].length);
                frame.width = m_Width;
                frame.height = m_Height;
                frame.stride = m_Stride;
                sink->OnFrame(frame);
            }
            // Must follow OnFrame: once queued, the buffer belongs to the driver again and may be
            // overwritten, so a sink that needs the data later has to copy it.
            Ioctl(m_Fd, VIDIOC_QBUF, &buffer);
        }
    }

    int m_Fd;
    uint32_t m_PixelFormat = 0;
    int m_Width = 0, m_Height = 0, m_Stride = 0;
    std::vector<Buffer> m_Buffers;
    std::atomic<bool> m_Lost{false};
    CaptureThread m_Thread;
};
}  // namespace

std::vector<DeviceInfo> ListDevices()
{
    std::vector<DeviceInfo> list;
    // The variable being set is what counts: when it is empty the list is empty too, and real
    // cameras are not looked for.
    if (std::getenv("VEZOD_FAKE_WEBCAMS") != nullptr)
    {
        for (const FakeDevice& device : FakeDevices())
            list.push_back(device.info);
        return list;
    }
    for (const V4L2Device& device : V4L2Devices())
        list.push_back(device.info);
    return list;
}

// The index is a position in the order ListDevices uses. The devices are enumerated again here, so
// it is matched against those present now. Returns null for an index out of range or a node that
// can't be opened; otherwise the caller owns the session.
std::unique_ptr<Session> OpenSession(int index)
{
    if (index < 0)
        return nullptr;
    if (std::getenv("VEZOD_FAKE_WEBCAMS") != nullptr)
    {
        std::vector<FakeDevice> devices = FakeDevices();
        if (size_t(index) >= devices.size())
            return nullptr;
        return std::unique_ptr<Session>(new FakeSession(devices[size_t(index)]));
    }
    std::vector<V4L2Device> devices = V4L2Devices();
    if (size_t(index) >= devices.size())
        return nullptr;
    // Non-blocking mode is what lets the capture loop get EAGAIN instead of hanging in a dequeue,
    // where it couldn't see a stop request.
    int fd = open(devices[size_t(index)].path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<Session>(new V4L2Session(fd));
}
}  // namespace videocapture
