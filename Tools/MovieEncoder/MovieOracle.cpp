/*
 * Decodes a movie held in memory with the codec libraries directly, to give reference pictures and
 * samples. The two decoders are independent: DecodeMovieSound lets libvorbisfile read the bytes
 * through a callback, while DecodeMovieFrames takes the Ogg pages apart itself and follows the
 * first Theora stream. Neither keeps state between calls.
 */
#include "Tools/MovieEncoder/MovieOracle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/vorbisfile.h>

namespace
{
// Rounds halves up and limits to a byte: 127.5 gives 128, -3 gives 0, 300 gives 255.
uint8_t ClampByte(double value)
{
    return uint8_t(std::min(255.0, std::max(0.0, std::floor(value + 0.5))));
}

// A read cursor over bytes it does not own. The position never exceeds the size, so the
// subtraction in ReadMemory cannot wrap.
struct MemoryFile
{
    const std::vector<uint8_t>* bytes;
    size_t position;
};

// Follows the fread contract libvorbisfile expects: it returns whole items read, and 0 at the end
// of the data.
size_t ReadMemory(void* out, size_t size, size_t count, void* source)
{
    MemoryFile& file = *static_cast<MemoryFile*>(source);
    const size_t bytes = std::min(size * count, file.bytes->size() - file.position);
    std::memcpy(out, file.bytes->data() + file.position, bytes);
    file.position += bytes;
    return size ? bytes / size : 0;
}
}  // namespace

int16_t OracleSample16(float value)
{
    // In single precision, as the player computes it.
    float scaled = value * 32767.0f + 0.5f;
    // The shift makes the truncation below round negative values to the nearest step: -1.0 becomes
    // -32766.5, then about -32767.5, and ends as -32767.
    if (scaled < 0.0f)
        scaled -= 0.99999994f;
    // Clamping comes before the cast, as converting a float outside the int16 range is undefined.
    // An input of 1.0 scales to 32767.5 and is held at 32767.
    return int16_t(std::trunc(std::min(32767.0f, std::max(-32768.0f, scaled))));
}

OracleSound DecodeMovieSound(const std::vector<uint8_t>& movie)
{
    OracleSound sound;
    MemoryFile file{&movie, 0};
    OggVorbis_File vf;
    // Without a seek callback libvorbisfile treats the source as a plain forward stream; without a
    // close callback the bytes stay with the caller.
    ov_callbacks callbacks = {&ReadMemory, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0)
        return sound;
    const vorbis_info* info = ov_info(&vf, -1);
    sound.rate = int(info->rate);
    sound.channels = info->channels;
    for (;;)
    {
        float** pcm = nullptr;
        int section = 0;
        // Returns at most 1024 frames, one array per channel, which the loop below interleaves.
        // Zero marks the end and a negative value an error; both stop the decoding.
        const long frames = ov_read_float(&vf, &pcm, 1024, &section);
        if (frames <= 0)
            break;
        for (long i = 0; i < frames; ++i)
            for (int c = 0; c < sound.channels; ++c)
                sound.samples.push_back(OracleSample16(pcm[c][i]));
    }
    ov_clear(&vf);
    return sound;
}

std::vector<OracleFrame> DecodeMovieFrames(const std::vector<uint8_t>& movie)
{
    std::vector<OracleFrame> frames;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // The whole movie goes into the sync buffer at once, so the page loop never has to supply more
    // data.
    char* buffer = ogg_sync_buffer(&sync, long(movie.size()));
    std::memcpy(buffer, movie.data(), movie.size());
    ogg_sync_wrote(&sync, long(movie.size()));
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_info_init(&info);
    th_comment_init(&comment);
    ogg_stream_state stream;
    bool haveStream = false;
    th_dec_ctx* decoder = nullptr;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) > 0)
    {
        if (ogg_page_bos(&page) && !haveStream)
        {
            // Each first page is tried in a temporary stream until one turns out to hold a Theora
            // header.
            ogg_stream_state test;
            ogg_stream_init(&test, ogg_page_serialno(&page));
            ogg_stream_pagein(&test, &page);
            ogg_packet packet;
            // Peeking leaves the packet queued, so it is taken off separately once it has been
            // accepted.
            if (ogg_stream_packetpeek(&test, &packet) == 1 && th_decode_headerin(&info, &comment, &setup, &packet) > 0)
            {
                ogg_stream_packetout(&test, &packet);
                // The struct copy hands the buffers over to the outer stream; for that reason the
                // temporary one is cleared only in the other branch.
                stream = test;
                haveStream = true;
            }
            else
                ogg_stream_clear(&test);
            continue;
        }
        if (!haveStream || ogg_page_serialno(&page) != stream.serialno)
            continue;
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&stream, &packet) > 0)
        {
            if (decoder == nullptr)
            {
                // A positive result means another header was consumed. Zero means the first
                // picture packet: the decoder is then created, and the same packet goes on to be
                // decoded below, or picture 0 would be lost.
                const int result = th_decode_headerin(&info, &comment, &setup, &packet);
                if (result > 0)
                    continue;
                decoder = th_decode_alloc(&info, setup);
            }
            // Only negative results are skipped. A packet that repeats the previous frame returns
            // a positive code and still adds a picture, which keeps indices in step with frames.
            if (decoder == nullptr || th_decode_packetin(decoder, &packet, nullptr) < 0)
                continue;
            th_ycbcr_buffer planes;
            th_decode_ycbcr_out(decoder, planes);
            OracleFrame frame;
            frame.width = int(info.pic_width);
            frame.height = int(info.pic_height);
            frame.rgb.resize(size_t(frame.width) * frame.height * 3);
            for (int y = 0; y < frame.height; ++y)
                for (int x = 0; x < frame.width; ++x)
                {
                    // The planes cover the padded frame; the offsets select the displayed picture
                    // within it.
                    const int px = int(info.pic_x) + x, py = int(info.pic_y) + y;
                    const double Y = planes[0].data[py * planes[0].stride + px];
                    // Chroma is read at half position on both axes, without interpolation: luma
                    // (7, 5) uses chroma sample (3, 2).
                    const double U = planes[1].data[(py / 2) * planes[1].stride + px / 2];
                    const double V = planes[2].data[(py / 2) * planes[2].stride + px / 2];
                    // Stretches video range to full range: 16 maps to 0 and 235 to 255. The white
                    // bar, Y 180 with neutral chroma, gives 190.96 and is stored as 191.
                    const double l = 1.164383 * (Y - 16.0);
                    uint8_t* out = &frame.rgb[(size_t(y) * frame.width + x) * 3];
                    out[0] = ClampByte(l + 1.596027 * (V - 128.0));
                    out[1] = ClampByte(l - 0.391762 * (U - 128.0) - 0.812968 * (V - 128.0));
                    out[2] = ClampByte(l + 2.017232 * (U - 128.0));
                }
            frames.push_back(std::move(frame));
        }
    }
    if (decoder)
        th_decode_free(decoder);
    // The setup is still null when no setup header was read, which th_setup_free accepts.
    th_setup_free(setup);
    if (haveStream)
        ogg_stream_clear(&stream);
    th_comment_clear(&comment);
    th_info_clear(&info);
    ogg_sync_clear(&sync);
    return frames;
}
