/*
 * Synthesizes the pictures and the tone, compresses them with libtheora and libvorbis, and
 * multiplexes the result into one Ogg byte string. EncodeVideo and EncodeAudio each run a complete
 * encoder and leave three things behind: the first page, the remaining header pages, and data
 * pages stamped with a time in seconds. EncodeMovie runs them one after the other, video first,
 * then joins the headers and sorts the data pages by that time. The bar functions are pure
 * functions of position and frame number, so a caller can compute the colour expected at a place
 * without decoding anything.
 */
#include "Tools/MovieEncoder/MovieEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

namespace movieenc
{
namespace
{
// Eight bars in video-range YCbCr: white, yellow, cyan, green, magenta, red,
// blue, black (75 % amplitude).
const uint8_t kBarY[8] = {180, 162, 131, 112, 84, 65, 35, 16};
// The three tables share one index: entry 2 is Y 131, Cb 156, Cr 44, the cyan bar.
const uint8_t kBarCb[8] = {128, 44, 156, 72, 184, 100, 212, 128};
const uint8_t kBarCr[8] = {128, 142, 44, 58, 198, 212, 114, 128};

// Adding 2 * frame moves the pattern left by two luma samples a frame. With width 64 a bar is 8
// wide, so x = 10 in frame 3 gives (10 + 6) / 8 = bar 2. x must not be negative, since the
// remainder, and with it the table index, could be negative too; the callers clamp it.
int BarIndex(int x, int frame, int width)
{
    // Widths under 8 would otherwise make the divisor zero.
    const int bar = std::max(1, width / 8);
    return ((x + 2 * frame) / bar) % 8;
}

// A finished Ogg page with its sort key. It owns a copy of the bytes, because an ogg_page only
// points into the buffers of its stream, which later calls on that stream reuse.
struct Page
{
    double time;
    std::vector<uint8_t> bytes;
};

void Append(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

Page MakePage(const ogg_page& page, double time)
{
    Page result;
    result.time = time;
    Append(result.bytes, page);
    return result;
}

// One Vorbis stream: its headers and its data pages, timed by their granules.
struct AudioStream
{
    // The library state from here to the stream is live only inside EncodeAudio, which clears it
    // before returning; the byte vectors are what EncodeMovie reads afterwards.
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    ogg_page bos;
    std::vector<uint8_t> bosBytes;
    std::vector<uint8_t> headerBytes;
    std::vector<Page> pages;
};

// Feeds the tone to libvorbis in chunks and collects pages until the one marked end of stream
// appears. The serial must differ from that of every other stream in the movie, as readers tell
// the multiplexed streams apart by it.
bool EncodeAudio(const MovieSpec& spec, int serial, float toneHz, double seconds, AudioStream& out, std::string* error)
{
    vorbis_info_init(&out.info);
    if (vorbis_encode_init_vbr(&out.info, spec.channels, spec.audioRate, spec.audioQuality) != 0)
    {
        if (error)
            *error = "the Vorbis encoder refused the channels, rate or quality";
        vorbis_info_clear(&out.info);
        return false;
    }
    vorbis_comment_init(&out.comment);
    if (!spec.vorbisDuration.empty())
        vorbis_comment_add_tag(&out.comment, "DURATION", spec.vorbisDuration.c_str());
    vorbis_analysis_init(&out.dsp, &out.info);
    vorbis_block_init(&out.dsp, &out.block);
    ogg_stream_init(&out.stream, serial);
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&out.dsp, &out.comment, &header, &comments, &codebooks);
    ogg_stream_packetin(&out.stream, &header);
    ogg_page page;
    // Flushing here puts the identification header alone on the first page, as the Ogg mapping of
    // Vorbis demands.
    ogg_stream_flush(&out.stream, &page);
    Append(out.bosBytes, page);
    ogg_stream_packetin(&out.stream, &comments);
    ogg_stream_packetin(&out.stream, &codebooks);
    // Flushing the other two headers closes their last page, so that sound data starts on a fresh
    // one.
    while (ogg_stream_flush(&out.stream, &page) > 0)
        Append(out.headerBytes, page);

    // One second at 44100 Hz makes 44100 samples per channel: 43 chunks of 1024, then one of 68.
    // The next round finds a count of 0 and signals the end.
    const long total = long(std::lround(seconds * spec.audioRate));
    const long chunk = 1024;
    long written = 0;
    bool ended = false;
    while (!ended)
    {
        const long count = std::min(chunk, total - written);
        if (count > 0)
        {
            float** buffer = vorbis_analysis_buffer(&out.dsp, int(count));
            for (long i = 0; i < count; ++i)
            {
                // Time comes from the absolute sample number, not from the chunk, so the sine runs
                // on without a jump at chunk borders.
                const double t = double(written + i) / spec.audioRate;
                const float value = float(spec.toneAmplitude * std::sin(2.0 * M_PI * toneHz * t));
                for (int c = 0; c < spec.channels; ++c)
                    buffer[c][i] = value;
            }
            vorbis_analysis_wrote(&out.dsp, int(count));
            written += count;
        }
        else
            vorbis_analysis_wrote(&out.dsp, 0);
        while (vorbis_analysis_blockout(&out.dsp, &out.block) == 1)
        {
            vorbis_analysis(&out.block, nullptr);
            vorbis_bitrate_addblock(&out.block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&out.dsp, &packet))
            {
                ogg_stream_packetin(&out.stream, &packet);
                // Unlike a flush, this yields a page only when enough data has gathered or the
                // stream ends, so one page usually carries many packets.
                while (ogg_stream_pageout(&out.stream, &page) > 0)
                {
                    const double time = vorbis_granule_time(&out.dsp, ogg_page_granulepos(&page));
                    out.pages.push_back(MakePage(page, time));
                    if (ogg_page_eos(&page))
                        ended = true;
                }
            }
        }
        // The input is over but no page with the end mark has come out: whatever is left is
        // flushed, and the loop ends in either case.
        if (count <= 0 && !ended)
        {
            while (ogg_stream_flush(&out.stream, &page) > 0)
            {
                out.pages.push_back(MakePage(page, vorbis_granule_time(&out.dsp, ogg_page_granulepos(&page))));
                if (ogg_page_eos(&page))
                    ended = true;
            }
            ended = true;
        }
    }
    // The order matters: the block and the analysis state refer to the info, so the info is
    // cleared last.
    ogg_stream_clear(&out.stream);
    vorbis_block_clear(&out.block);
    vorbis_dsp_clear(&out.dsp);
    vorbis_comment_clear(&out.comment);
    vorbis_info_clear(&out.info);
    return true;
}

struct VideoStream
{
    std::vector<uint8_t> bosBytes;
    std::vector<uint8_t> headerBytes;
    std::vector<Page> pages;
};

// Sets up the encoder, writes its headers, then draws and compresses one frame at a time. Nothing
// is left allocated when the settings are refused.
bool EncodeVideo(const MovieSpec& spec, int serial, VideoStream& out, std::string* error)
{
    th_info info;
    th_info_init(&info);
    // Theora codes whole 16 x 16 macroblocks, so sizes are rounded up: 50 becomes 64, while 48
    // stays 48.
    info.frame_width = uint32_t((spec.width + 15) & ~15);
    info.frame_height = uint32_t((spec.height + 15) & ~15);
    info.pic_width = uint32_t(spec.width);
    info.pic_height = uint32_t(spec.height);
    // Even offsets keep the chroma grid on the picture.
    info.pic_x = ((info.frame_width - info.pic_width) / 2) & ~1u;
    // A height of 50 in 64 coded rows gives 14 / 2 = 7, made even as 6, leaving 6 rows of padding
    // on one side and 8 on the other.
    info.pic_y = ((info.frame_height - info.pic_height) / 2) & ~1u;
    info.fps_numerator = uint32_t(spec.fpsNumerator);
    info.fps_denominator = uint32_t(spec.fpsDenominator);
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = th_pixel_fmt(spec.pixelFormat);
    info.target_bitrate = spec.videoBitrate;
    // The quality counts only when no target bitrate is set.
    info.quality = spec.videoBitrate > 0 ? 0 : spec.videoQuality;
    // The low six bits of a granule position count the frames since the last keyframe; the bits
    // above identify that keyframe.
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    if (encoder == nullptr)
    {
        if (error)
            *error = "the Theora encoder refused the frame settings";
        return false;
    }
    th_comment comment;
    th_comment_init(&comment);
    if (!spec.theoraDuration.empty())
    {
        // The library takes its tag as a writable string.
        char tag[] = "DURATION";
        th_comment_add_tag(&comment, tag, const_cast<char*>(spec.theoraDuration.c_str()));
    }
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    ogg_packet packet;
    ogg_page page;
    bool first = true;
    // Each call hands out one header packet, and 0 means none are left. The headers must be
    // drained before the first frame goes in.
    while (th_encode_flushheader(encoder, &comment, &packet) > 0)
    {
        ogg_stream_packetin(&stream, &packet);
        if (first)
        {
            // The first header gets a page of its own, which EncodeMovie places ahead of the other
            // headers of all streams.
            ogg_stream_flush(&stream, &page);
            Append(out.bosBytes, page);
            first = false;
        }
    }
    while (ogg_stream_flush(&stream, &page) > 0)
        Append(out.headerBytes, page);
    th_comment_clear(&comment);

    // These repeat the padding and offsets given to the encoder above and must stay equal to them,
    // because the planes handed over cover the coded frame, not just the picture.
    const int frameWidth = (spec.width + 15) & ~15, frameHeight = (spec.height + 15) & ~15;
    const int picX = ((frameWidth - spec.width) / 2) & ~1, picY = ((frameHeight - spec.height) / 2) & ~1;
    // 4:2:0 halves chroma on both axes, 4:2:2 only horizontally, 4:4:4 on neither. A 64 x 48 frame
    // in 4:2:2 has 32 x 48 chroma planes.
    const int xShift = spec.pixelFormat == TH_PF_444 ? 0 : 1;
    const int yShift = spec.pixelFormat == TH_PF_420 ? 1 : 0;
    const int chromaWidth = frameWidth >> xShift, chromaHeight = frameHeight >> yShift;
    std::vector<uint8_t> luma(size_t(frameWidth) * frameHeight), cb(size_t(chromaWidth) * chromaHeight), cr(cb.size());
    for (int n = 0; n < spec.frames; ++n)
    {
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < frameWidth; ++x)
                luma[size_t(y) * frameWidth + x] = BarLuma(x - picX, y - picY, n);
        for (int y = 0; y < chromaHeight; ++y)
            for (int x = 0; x < chromaWidth; ++x)
            {
                // The chroma column goes back to luma units first: with a shift of 1 and picX 6,
                // column 5 stands for luma x = 10 - 6 = 4.
                const int lumaX = (x << xShift) - picX;
                cb[size_t(y) * chromaWidth + x] = BarCb(lumaX, n);
                cr[size_t(y) * chromaWidth + x] = BarCr(lumaX, n);
            }
        th_ycbcr_buffer planes;
        planes[0] = {frameWidth, frameHeight, frameWidth, luma.data()};
        planes[1] = {chromaWidth, chromaHeight, chromaWidth, cb.data()};
        planes[2] = {chromaWidth, chromaHeight, chromaWidth, cr.data()};
        th_encode_ycbcr_in(encoder, planes);
        const bool last = n + 1 == spec.frames;
        // Packets are drained before the next frame is submitted; the flag on the last frame makes
        // the encoder set the end of stream mark.
        while (th_encode_packetout(encoder, last ? 1 : 0, &packet) > 0)
        {
            ogg_stream_packetin(&stream, &packet);
            // One page per frame keeps the interleave fine-grained.
            while (ogg_stream_flush(&stream, &page) > 0)
                out.pages.push_back(MakePage(page, th_granule_time(encoder, ogg_page_granulepos(&page))));
        }
    }
    ogg_stream_clear(&stream);
    th_encode_free(encoder);
    return true;
}
}  // namespace

uint8_t BarLuma(int x, int y, int frame)
{
    (void)y;
    // The pattern is 64 samples wide whatever the movie's size, so wider pictures repeat the bars.
    return kBarY[BarIndex(std::max(x, 0), frame, 64)];
}

uint8_t BarCb(int x, int frame)
{
    return kBarCb[BarIndex(std::max(x, 0), frame, 64)];
}

uint8_t BarCr(int x, int frame)
{
    return kBarCr[BarIndex(std::max(x, 0), frame, 64)];
}

std::vector<uint8_t> EncodeMovie(const MovieSpec& spec, std::string* error)
{
    VideoStream video;
    std::vector<std::unique_ptr<AudioStream>> audio;
    if (spec.video && !EncodeVideo(spec, 1001, video, error))
        return {};
    // Ten frames at 10 / 1 fps give 1.0 s of sound.
    const double seconds =
        spec.audioSeconds >= 0.0 ? spec.audioSeconds : spec.video ? double(spec.frames) * spec.fpsDenominator / spec.fpsNumerator : 1.0;
    if (spec.audio)
    {
        const int streams = spec.secondAudioStream ? 2 : 1;
        for (int i = 0; i < streams; ++i)
        {
            audio.emplace_back(new AudioStream());
            // The second stream gets the next serial and twice the pitch, 880 Hz beside 440, so
            // the two can be told apart by ear or by test.
            if (!EncodeAudio(spec, 2001 + i, spec.toneHz * float(i + 1), seconds, *audio.back(), error))
                return {};
        }
    }
    // Beginning-of-stream pages first, then the other header pages, then the
    // data pages of all streams in time order.
    std::vector<uint8_t> out = video.bosBytes;
    for (auto& stream : audio)
        out.insert(out.end(), stream->bosBytes.begin(), stream->bosBytes.end());
    out.insert(out.end(), video.headerBytes.begin(), video.headerBytes.end());
    for (auto& stream : audio)
        out.insert(out.end(), stream->headerBytes.begin(), stream->headerBytes.end());
    // Pointers into the page vectors, which must not grow from here until the bytes are copied
    // out.
    std::vector<const Page*> pages;
    for (const Page& page : video.pages)
        pages.push_back(&page);
    for (auto& stream : audio)
        for (const Page& page : stream->pages)
            pages.push_back(&page);
    // Stability keeps pages with equal times in the order collected: video before sound, and each
    // stream's own pages in sequence.
    std::stable_sort(pages.begin(), pages.end(), [](const Page* a, const Page* b) { return a->time < b->time; });
    for (const Page* page : pages)
        out.insert(out.end(), page->bytes.begin(), page->bytes.end());
    return out;
}
}  // namespace movieenc
