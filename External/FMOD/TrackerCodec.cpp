// Tracker modules (IT, XM, S3M, MOD) through libopenmpt: rendered as stereo
// float frames at a fixed rate, played once (the sound's own loop mode repeats
// it), for the length the module's song gives.
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>

#include "External/FMOD/Codecs.h"

namespace soundcodec
{
namespace
{
class TrackerDecoder : public FrameDecoder
{
public:
    explicit TrackerDecoder(openmpt_module* module) : m_Module(module)
    {
        const double seconds = openmpt_module_get_duration_seconds(module);
        m_Frames = seconds > 0.0 && std::isfinite(seconds) ? uint64_t(seconds * kTrackerRate) : 0;
    }
    ~TrackerDecoder() override { openmpt_module_destroy(m_Module); }
    // The song's length bounds what a sample and a stream play alike (the
    // renderer would add the last notes' release after it).
    size_t Read(float* out, size_t frames) override
    {
        frames = size_t(std::min<uint64_t>(frames, m_Frames - std::min(m_Position, m_Frames)));
        const size_t got = frames ? openmpt_module_read_interleaved_float_stereo(m_Module, kTrackerRate, frames, out) : 0;
        m_Position += got;
        return got;
    }
    bool Seek(uint64_t frame) override
    {
        openmpt_module_set_position_seconds(m_Module, double(frame) / kTrackerRate);
        m_Position = frame;
        return true;
    }
    int Channels() const override { return 2; }
    int Rate() const override { return kTrackerRate; }
    uint64_t Frames() const override { return m_Frames; }

private:
    openmpt_module* m_Module;
    uint64_t m_Frames;
    uint64_t m_Position = 0;
};
}  // namespace

bool HasTrackerHeader(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size == 0)
        return false;
    return openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_MODULES, bytes, size, size, &openmpt_log_func_silent, nullptr, nullptr, nullptr,
                                     nullptr, nullptr) == OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS;
}

std::unique_ptr<FrameDecoder> CreateTrackerDecoder(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size == 0)
        return nullptr;
    openmpt_module* module =
        openmpt_module_create_from_memory2(bytes, size, &openmpt_log_func_silent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (module == nullptr)
        return nullptr;
    std::unique_ptr<TrackerDecoder> decoder(new TrackerDecoder(module));
    if (decoder->Frames() == 0)
        return nullptr;
    return std::unique_ptr<FrameDecoder>(decoder.release());
}
}  // namespace soundcodec
