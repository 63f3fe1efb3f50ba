// Channels: one play of a sound, its parameters and its rendering (source
// reading with loops, the linear resampler, gains and the pan matrix).
#include "External/FMOD/Internal.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace FMOD
{
namespace
{
// Frequencies a channel accepts, as multiples of the output rate: far beyond
// every pitch a game asks for, and safe for the 32.32 resampler.
const float kMaxFrequencyRatio = 16.0f;
}

// Without a sound the channel plays a generator unit, which works in the output's own layout and
// rate, so both queries fall back to the system's values.
int ChannelImpl::SourceChannels() const
{
    return sound ? sound->info.channels : system->OutputChannels();
}

int ChannelImpl::SourceRate() const
{
    return sound ? sound->info.rate : system->sampleRate;
}

// A generator has no length, which is reported as 0.
uint64_t ChannelImpl::SourceFrames() const
{
    return sound ? sound->info.frames : 0;
}

float ChannelImpl::Audibility() const
{
    // panLevel blends the distance attenuation in: at 0 it has no effect, at 1 it counts in full.
    // With volume 0.8, attenuation 0.25 and panLevel 0.5 the gain is 0.8 * (1 - 0.75 * 0.5) = 0.5.
    float gain = mute ? 0.0f : volume * (1.0f + (attenuation - 1.0f) * panLevel);
    // Every group up to the root multiplies in, so one muted ancestor brings the result to 0.
    for (const GroupImpl* g = group; g; g = g->parent)
        gain *= (g->mute ? 0.0f : g->volume) * g->audibilityFactor.load(std::memory_order_relaxed);
    return gain;
}

// The channel's own decoder goes before the one held by the sound. Null means there is nothing to
// decode: ReadSource then copies from the sound's samples in memory.
soundcodec::FrameDecoder* ChannelImpl::Decoder()
{
    if (ownDecoder)
        return ownDecoder.get();
    return sound ? sound->streamDecoder.get() : nullptr;
}

// Moves the play to a source frame. Position, decoder and resampler window must move together:
// frames read ahead from the old place would otherwise be heard first. Clearing sourceDone lets a
// source that had run out deliver again.
void ChannelImpl::SeekSource(uint64_t frame)
{
    sourcePosition = frame;
    if (soundcodec::FrameDecoder* decoder = Decoder())
        decoder->Seek(frame);
    inputFrames = 0;
    phase = 0;
    sourceDone = false;
}

// Reads up to the given number of interleaved frames from sourcePosition on, wrapping at the loop
// end as often as needed. A result below the request means that the source has ended, and callers
// set sourceDone from it. Needs a sound; generators are handled before this is reached.
size_t ChannelImpl::ReadSource(float* out, size_t frames)
{
    const soundcodec::StreamInfo& info = sound->info;
    size_t channels = size_t(info.channels);
    uint64_t total = info.frames;
    bool loop = Looping();
    // The stored loop end is inclusive, the local one exclusive: a loop from 100 to 199 becomes
    // 100 to 200, 100 frames long. A stored end of 0 means that the whole sound loops.
    uint64_t loopEnd = info.loopEnd ? uint64_t(info.loopEnd) + 1 : total;
    uint64_t loopStart = info.loopEnd ? info.loopStart : 0;
    size_t done = 0;
    soundcodec::FrameDecoder* decoder = Decoder();
    // Repeated on each call, ahead of the reads, because the mode can change between blocks
    // through setMode.
    if (decoder)
        decoder->SetLoop(loop, loopStart, loopEnd);
    while (done < frames)
    {
        uint64_t end = loop ? loopEnd : total;
        if (sourcePosition >= end)
        {
            // An empty or reversed loop ends the play here; wrapping to its start would never
            // yield a frame.
            if (!loop || loopEnd <= loopStart)
                break;
            sourcePosition = loopStart;
            if (decoder)
                decoder->Seek(loopStart);
        }
        // Stops each read at the loop or sound end, so that the wrap above happens exactly on the
        // boundary.
        size_t n = size_t(std::min<uint64_t>(frames - done, end - sourcePosition));
        size_t got;
        if (decoder)
            got = decoder->Read(out + done * channels, n);
        else
        {
            std::memcpy(out + done * channels, sound->samples.Data() + sourcePosition * channels, n * channels * sizeof(float));
            got = n;
        }
        done += got;
        sourcePosition += got;
        // Must be tested before the short-read case below, which would take missing bytes for the
        // end of the sound. The full count is returned so that callers do not set sourceDone,
        // while sourcePosition counts only the frames really decoded.
        if (got < n && decoder && decoder->Starving())
        {
            // The stream's bytes have not arrived yet: silence until they do,
            // and the voice plays on.
            std::fill(out + done * channels, out + frames * channels, 0.0f);
            return frames;
        }
        if (got < n)
        {
            // The decoder ended before the length it announced.
            if (!loop)
                break;
            // Counts as having reached the loop end, so the next pass seeks back to loopStart.
            sourcePosition = end;
        }
    }
    return done;
}

// Fills out with up to count interleaved frames at the output's rate and returns how many are
// real. The increment is the source step per output frame in 32.32 fixed point, so 1 << 32 is one
// to one. The integer part selects a frame in the input window; the fraction left over is carried
// to the next block in phase.
size_t ChannelImpl::ProduceFrames(float* out, size_t count, size_t channels, uint64_t increment)
{
    if (dspSource)
    {
        // A generator: its unit makes a block from silence at the output's rate.
        std::vector<float> silence(count * channels, 0.0f);
        // The unit starts from a cleared output, so whatever it leaves unwritten is silent.
        std::fill(out, out + count * channels, 0.0f);
        dspSource->Process(silence.data(), out, unsigned(count), int(channels));
        return count;
    }
    // At one to one there is nothing to interpolate and the source is read straight into the
    // output. The window must be empty: frames already read ahead would be skipped by a direct
    // read. A nonzero phase needs interpolation even at this step.
    if (increment == (uint64_t(1) << 32) && phase == 0 && inputFrames == 0)
    {
        size_t produced = ReadSource(out, count);
        sourceDone = produced < count;
        return produced;
    }
    // The window starts at the frame of the integer position; it must hold the
    // frame after the last one interpolated and the frame the next block starts
    // at. Frames read ahead stay in it for the next block.
    size_t last = size_t((uint64_t(phase) + increment * (count - 1)) >> 32);
    // Example at a step of 1.5 from phase 0 with 4 output frames: the positions are 0, 1.5, 3 and
    // 4.5, so last is 4 and the next block starts at 6.
    size_t advanced = size_t((uint64_t(phase) + increment * count) >> 32);
    // In that example interpolation needs frames up to 5 and the next block needs frame 6, so 7
    // frames are wanted.
    size_t want = std::max(last + 2, advanced + 1);
    // The window carried over holds at most two frames and want is at least two, so this resize
    // cuts none of them.
    input.resize(want * channels);
    if (inputFrames < want)
    {
        size_t got = sourceDone ? 0 : ReadSource(input.data() + inputFrames * channels, want - inputFrames);
        if (got < want - inputFrames)
            sourceDone = true;
        // Counts real frames only. The zeros written behind them give the last real frame a
        // neighbour to interpolate towards, so the sound runs out into silence.
        inputFrames += got;
        std::fill(input.begin() + long(inputFrames * channels), input.end(), 0.0f);
    }
    size_t produced = 0;
    uint64_t position = phase;
    for (size_t i = 0; i < count; ++i, position += increment)
    {
        size_t index = size_t(position >> 32);
        // Past the last real frame there is only padding; stopping here makes produced fall short
        // of count, which tells Render that the sound is over.
        if (index >= inputFrames)
            break;
        // The low 32 bits are the fraction: a position of 1.25 has 0x40000000 there, which gives t
        // = 0.25 between frames 1 and 2.
        float t = float(uint32_t(position)) * (1.0f / 4294967296.0f);
        const float* a = input.data() + index * channels;
        const float* b = a + channels;
        for (size_t c = 0; c < channels; ++c)
            out[i * channels + c] = a[c] + (b[c] - a[c]) * t;
        ++produced;
    }
    // At the end of the source the window may hold fewer frames than the step covers, hence the
    // minimum.
    size_t drop = std::min(advanced, inputFrames);
    input.erase(input.begin(), input.begin() + long(drop * channels));
    inputFrames -= drop;
    phase = uint32_t(position);
    return produced;
}

// Adds one block of this voice to mixInto and, if given, to sendInto scaled by send. With mix
// false it only moves the play position. Returns false once the source has run out, true while the
// voice should go on. Both targets are added to and never cleared here.
bool ChannelImpl::Render(float* mixInto, float* sendInto, float send, size_t count, int outChannels, int outputRate, bool mix, std::vector<float>& scratch)
{
    const size_t channels = size_t(SourceChannels());
    // The step in double: a float ratio would drift by a frame's fraction per
    // ten thousand frames. The doppler shift counts as much as the voice is 3D.
    double shift = 1.0 + (double(doppler) - 1.0) * double(panLevel);
    // Pitch multiplies through all ancestors: two nested groups at 2.0 and 0.5 cancel out.
    for (const GroupImpl* g = group; g; g = g->parent)
        shift *= double(g->pitch.load(std::memory_order_relaxed));
    // setFrequency has already limited the frequency, but doppler and group pitch can push the
    // product out of range again, so the ratio is clamped here too. A 24000 Hz sound on a 48000 Hz
    // output gives 0.5, an increment of 2147483648.
    double ratio = dspSource ? 1.0 : std::min(std::max(double(frequency) * shift, 0.0) / double(outputRate), double(kMaxFrequencyRatio));
    uint64_t increment = uint64_t(ratio * 4294967296.0);
    // A pitch of 0 freezes the voice: nothing is read or mixed, and it stays alive unless its
    // source had already run out.
    if (increment == 0)
        return !sourceDone;

    if (!mix)
    {
        if (dspSource)
            return true;
        // A virtual voice only moves on: the frames it would have consumed are
        // read past (streams keep decoding), none is interpolated.
        uint64_t endPosition = uint64_t(phase) + increment * count;
        // The same fixed-point arithmetic as in ProduceFrames, so a voice that becomes audible
        // again goes on at the right fraction of a frame.
        size_t consumed = size_t(endPosition >> 32);
        phase = uint32_t(endPosition);
        // Frames read ahead earlier come first in the play order, so they are used up before the
        // source is read.
        size_t fromWindow = std::min(consumed, inputFrames);
        input.erase(input.begin(), input.begin() + long(fromWindow * channels));
        inputFrames -= fromWindow;
        size_t rest = consumed - fromWindow;
        // Reading in pieces of at most 4096 frames bounds the scratch buffer, however high the
        // ratio or long the block.
        scratch.resize(std::min<size_t>(rest, 4096) * channels);
        while (rest > 0 && !sourceDone)
        {
            size_t n = std::min<size_t>(rest, 4096);
            size_t got = ReadSource(scratch.data(), n);
            if (got < n)
                sourceDone = true;
            rest -= got;
        }
        // The voice has ended only if the source ran out before the block was covered. With 480
        // frames to pass and 300 left, rest stays at 180 and the result is false. A source that
        // ends exactly on the block is noticed in the next one.
        return !(sourceDone && inputFrames == 0 && rest > 0);
    }

    // Every frame the loops below read is written by ProduceFrames first.
    if (blockFrames.size() < count * channels)
        blockFrames.resize(count * channels);
    // Taken after the resize, which may move the buffer; ProduceFrames writes into it without
    // resizing it.
    const float* frames = blockFrames.data();
    size_t produced = ProduceFrames(blockFrames.data(), count, channels, increment);

    float matrix[kMatrixInputs][kMatrixOutputs];
    ComputeMatrix(int(channels), outChannels, matrix);
    // Outputs and inputs beyond the matrix size are left out of the sums. The strides through the
    // buffers still use the full channel counts.
    const size_t outs = size_t(std::min(outChannels, kMatrixOutputs));
    const size_t ins = std::min(channels, size_t(kMatrixInputs));
    // The common layouts (mono or stereo into a stereo output, no send) in
    // straight loops; the general matrix loop below gives the same sums.
    if (ins == 1 && outs == 2 && outChannels == 2 && !sendInto)
    {
        const float left = matrix[0][0], right = matrix[0][1];
        // Four output samples (two frames) at a time; each sum as in the loop below.
        const __m128 gains = _mm_setr_ps(left, right, left, right);
        size_t i = 0;
        for (; i + 2 <= produced; i += 2)
        {
            // Loads two mono samples as one 64-bit value, which needs no 16-byte alignment; the
            // unpack below turns a, b into a, a, b, b to line up with left, right, left, right.
            const __m128 source = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(frames + i)));
            const __m128 pairs = _mm_unpacklo_ps(source, source);
            _mm_storeu_ps(mixInto + i * 2, _mm_add_ps(_mm_loadu_ps(mixInto + i * 2), _mm_mul_ps(pairs, gains)));
        }
        // Takes the last frame when produced is odd.
        for (; i < produced; ++i)
        {
            mixInto[i * 2] += frames[i] * left;
            mixInto[i * 2 + 1] += frames[i] * right;
        }
    }
    else if (ins == 2 && channels == 2 && outs == 2 && outChannels == 2 && !sendInto)
    {
        // The first letter is the input and the second the output: lr is the gain from the left
        // input to the right output.
        const float ll = matrix[0][0], lr = matrix[0][1], rl = matrix[1][0], rr = matrix[1][1];
        const float* frame = frames;
        // Two frames at a time: each output is (l * gain + r * gain) added to
        // what the buffer holds, the same operations in the same order as below.
        const __m128 fromLeft = _mm_setr_ps(ll, lr, ll, lr);
        const __m128 fromRight = _mm_setr_ps(rl, rr, rl, rr);
        size_t i = 0;
        for (; i + 2 <= produced; i += 2)
        {
            const __m128 v = _mm_loadu_ps(frame + i * 2);
            // Doubles the left samples of both frames, L0 L0 L1 L1; the next line does the same
            // for the right ones, so each output slot has its two inputs ready.
            const __m128 l = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 0, 0));
            const __m128 r = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 1, 1));
            const __m128 sum = _mm_add_ps(_mm_mul_ps(l, fromLeft), _mm_mul_ps(r, fromRight));
            _mm_storeu_ps(mixInto + i * 2, _mm_add_ps(_mm_loadu_ps(mixInto + i * 2), sum));
        }
        for (; i < produced; ++i)
        {
            const float l = frame[i * 2], r = frame[i * 2 + 1];
            mixInto[i * 2] += l * ll + r * rl;
            mixInto[i * 2 + 1] += l * lr + r * rr;
        }
    }
    else
    {
        for (size_t i = 0; i < produced; ++i)
        {
            const float* frame = frames + i * channels;
            for (size_t o = 0; o < outs; ++o)
            {
                float sum = 0.0f;
                for (size_t c = 0; c < ins; ++c)
                    sum += frame[c] * matrix[c][o];
                mixInto[i * size_t(outChannels) + o] += sum;
                // The send gets the signal after the pan matrix, so it follows volume and panning
                // as the main mix does.
                if (sendInto)
                    sendInto[i * size_t(outChannels) + o] += sum * send;
            }
        }
    }
    // A generator has no end of its own and plays until it is stopped.
    return dspSource ? true : produced == count;
}

FMOD_RESULT Channel::stop()
{
    ChannelImpl* self = Impl(this);
    SystemImpl* system = self->system;
    {
        // The lock covers only the bookkeeping and is released before FinishChannel. The mutex is
        // not recursive, so an end callback that called a locking channel method would block if it
        // were still held.
        std::lock_guard<std::mutex> guard(system->lock);
        system->EndChannelLocked(self);
        // Taken out of the ended list because this call finishes the channel itself; an entry left
        // behind would point to a channel that is gone.
        system->endedChannels.erase(std::remove(system->endedChannels.begin(), system->endedChannels.end(), self), system->endedChannels.end());
    }
    // The end callback runs before stop returns; the channel is gone afterwards.
    system->FinishChannel(self);
    return FMOD_OK;
}

// Stores one field under the system lock. The value expression is evaluated with the lock held, so
// it must not call anything that takes the same lock. The lock is released at the end of the
// statement.
#define FMOD_CHANNEL_SET(field, value)                          \
    do {                                                        \
        ChannelImpl* self = Impl(this);                         \
        std::lock_guard<std::mutex> guard(self->system->lock);  \
        self->field = (value);                                  \
    } while (0)

FMOD_RESULT Channel::setPaused(bool paused)
{
    FMOD_CHANNEL_SET(paused, paused);
    return FMOD_OK;
}

FMOD_RESULT Channel::getPaused(bool* paused)
{
    if (!paused)
        return FMOD_ERR_INVALID_PARAM;
    *paused = Impl(this)->paused;
    return FMOD_OK;
}

FMOD_RESULT Channel::setVolume(float volume)
{
    // NaN is refused because std::max would hand it through, and it would then spread into the
    // mix. Negative volumes become 0; there is no upper limit.
    if (std::isnan(volume))
        return FMOD_ERR_INVALID_PARAM;
    FMOD_CHANNEL_SET(volume, std::max(volume, 0.0f));
    return FMOD_OK;
}

FMOD_RESULT Channel::getVolume(float* volume)
{
    if (!volume)
        return FMOD_ERR_INVALID_PARAM;
    *volume = Impl(this)->volume;
    return FMOD_OK;
}

FMOD_RESULT Channel::setFrequency(float frequency)
{
    ChannelImpl* self = Impl(this);
    if (std::isnan(frequency))
        return FMOD_ERR_INVALID_PARAM;
    // With a 48000 Hz output the limit is 768000 Hz. Zero and negative values are raised to 1 Hz,
    // so a channel cannot be halted or reversed this way.
    float limit = float(self->system->sampleRate) * kMaxFrequencyRatio;
    FMOD_CHANNEL_SET(frequency, std::min(std::max(frequency, 1.0f), limit));
    return FMOD_OK;
}

FMOD_RESULT Channel::getFrequency(float* frequency)
{
    if (!frequency)
        return FMOD_ERR_INVALID_PARAM;
    *frequency = Impl(this)->frequency;
    return FMOD_OK;
}

FMOD_RESULT Channel::setPan(float pan)
{
    if (std::isnan(pan))
        return FMOD_ERR_INVALID_PARAM;
    FMOD_CHANNEL_SET(pan, std::min(std::max(pan, -1.0f), 1.0f));
    return FMOD_OK;
}

FMOD_RESULT Channel::setMute(bool mute)
{
    FMOD_CHANNEL_SET(mute, mute);
    return FMOD_OK;
}

FMOD_RESULT Channel::getMute(bool* mute)
{
    if (!mute)
        return FMOD_ERR_INVALID_PARAM;
    *mute = Impl(this)->mute;
    return FMOD_OK;
}

FMOD_RESULT Channel::setPriority(int priority)
{
    // Both ends, 0 and 256, are accepted; other values are refused and not clamped.
    if (priority < 0 || priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    FMOD_CHANNEL_SET(priority, priority);
    return FMOD_OK;
}

FMOD_RESULT Channel::getPriority(int* priority)
{
    if (!priority)
        return FMOD_ERR_INVALID_PARAM;
    *priority = Impl(this)->priority;
    return FMOD_OK;
}

// Seeks by frames or milliseconds; generators have no position to set. The 64-bit product keeps
// long times from overflowing: 1500 ms at 44100 Hz is frame 66150, while a 32-bit product would
// wrap after about 97 seconds.
FMOD_RESULT Channel::setPosition(unsigned int position, FMOD_TIMEUNIT postype)
{
    ChannelImpl* self = Impl(this);
    if (!self->sound)
        return FMOD_ERR_UNSUPPORTED;
    uint64_t frame;
    if (postype == FMOD_TIMEUNIT_PCM)
        frame = position;
    else if (postype == FMOD_TIMEUNIT_MS)
        frame = uint64_t(position) * uint64_t(self->sound->info.rate) / 1000;
    else
        return FMOD_ERR_INVALID_PARAM;
    // The length itself is already out of range: the last valid frame is frames - 1.
    if (frame >= self->sound->info.frames)
        return FMOD_ERR_INVALID_POSITION;
    // Held over the whole seek, so getPosition cannot see the new sourcePosition with the old
    // inputFrames.
    std::lock_guard<std::mutex> guard(self->system->lock);
    self->SeekSource(frame);
    return FMOD_OK;
}

FMOD_RESULT Channel::getPosition(unsigned int* position, FMOD_TIMEUNIT postype)
{
    ChannelImpl* self = Impl(this);
    if (!position)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(self->system->lock);
    // The position heard: frames the resampler read ahead are not yet played.
    uint64_t frame = self->sourcePosition - self->inputFrames;
    // A generator reports 0, whatever unit was asked for.
    if (!self->sound)
    {
        *position = 0;
        return FMOD_OK;
    }
    // Frame 66150 at 44100 Hz reads back as 1500 ms; milliseconds are rounded down. The rate is
    // raised to at least 1 to keep the division defined.
    if (postype == FMOD_TIMEUNIT_PCM)
        *position = unsigned(frame);
    else if (postype == FMOD_TIMEUNIT_MS)
        *position = unsigned(frame * 1000 / uint64_t(std::max(self->sound->info.rate, 1)));
    else
        return FMOD_ERR_INVALID_PARAM;
    return FMOD_OK;
}

FMOD_RESULT Channel::setMode(FMOD_MODE mode)
{
    ChannelImpl* self = Impl(this);
    std::lock_guard<std::mutex> guard(self->system->lock);
    // The new mode is merged with the current one, a read and a write that must happen under one
    // lock.
    self->mode = MergeMode(self->mode, mode);
    return FMOD_OK;
}

FMOD_RESULT Channel::getMode(FMOD_MODE* mode)
{
    if (!mode)
        return FMOD_ERR_INVALID_PARAM;
    *mode = Impl(this)->mode;
    return FMOD_OK;
}

FMOD_RESULT Channel::setChannelGroup(ChannelGroup* channelgroup)
{
    // A null group moves the channel back to the master group, so the call does not leave a
    // channel without one.
    GroupImpl* target = channelgroup ? Impl(channelgroup) : Impl(this)->system->master;
    FMOD_CHANNEL_SET(group, target);
    return FMOD_OK;
}

FMOD_RESULT Channel::getChannelGroup(ChannelGroup** channelgroup)
{
    if (!channelgroup)
        return FMOD_ERR_INVALID_PARAM;
    *channelgroup = Impl(this)->group;
    return FMOD_OK;
}

FMOD_RESULT Channel::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    ChannelImpl* self = Impl(this);
    // The type is used as an array index below, so anything outside the enum's range is refused
    // first.
    if (delaytype < FMOD_DELAYTYPE_END_MS || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(self->system->lock);
    // Kept in two forms: joined to one 64-bit value, and as the two words for getDelay to return
    // unchanged. Words 1 and 5 join to 4294967301. Both forms must be updated together.
    self->delays[delaytype] = (uint64_t(delayhi) << 32) | delaylo;
    self->delayWords[delaytype][0] = delayhi;
    self->delayWords[delaytype][1] = delaylo;
    return FMOD_OK;
}

// Either output may be null if the caller wants only one word.
FMOD_RESULT Channel::getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    ChannelImpl* self = Impl(this);
    if (delaytype < FMOD_DELAYTYPE_END_MS || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    if (delayhi)
        *delayhi = self->delayWords[delaytype][0];
    if (delaylo)
        *delaylo = self->delayWords[delaytype][1];
    return FMOD_OK;
}

FMOD_RESULT Channel::setCallback(FMOD_CHANNEL_CALLBACK callback)
{
    Impl(this)->callback = callback;
    return FMOD_OK;
}

FMOD_RESULT Channel::setUserData(void* userdata)
{
    Impl(this)->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Channel::getUserData(void** userdata)
{
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = Impl(this)->userData;
    return FMOD_OK;
}

FMOD_RESULT Channel::isPlaying(bool* isplaying)
{
    ChannelImpl* self = Impl(this);
    if (!isplaying)
        return FMOD_ERR_INVALID_PARAM;
    // Pausing does not touch ended, so a paused channel still counts as playing.
    std::lock_guard<std::mutex> guard(self->system->lock);
    *isplaying = !self->ended;
    return FMOD_OK;
}

FMOD_RESULT Channel::isVirtual(bool* isvirtual)
{
    ChannelImpl* self = Impl(this);
    if (!isvirtual)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(self->system->lock);
    *isvirtual = self->isVirtual;
    return FMOD_OK;
}

FMOD_RESULT Channel::getCurrentSound(Sound** sound)
{
    if (!sound)
        return FMOD_ERR_INVALID_PARAM;
    *sound = Impl(this)->sound;
    return FMOD_OK;
}

FMOD_RESULT Channel::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    if (!prop)
        return FMOD_ERR_INVALID_PARAM;
    FMOD_CHANNEL_SET(reverb, *prop);
    return FMOD_OK;
}

FMOD_RESULT Channel::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    if (!prop)
        return FMOD_ERR_INVALID_PARAM;
    *prop = Impl(this)->reverb;
    return FMOD_OK;
}

// Works only on channels in 3D mode. A null position or velocity keeps the stored one, so either
// can be updated alone.
FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    ChannelImpl* self = Impl(this);
    if (!(self->mode & FMOD_3D))
        return FMOD_ERR_NEEDS3D;
    {
        std::lock_guard<std::mutex> guard(self->system->lock);
        if (pos)
            self->position = *pos;
        if (vel)
            self->velocity = *vel;
    }
    // Runs after the new position is stored and the lock is released.
    self->system->UpdateAttenuation(self);
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel)
{
    ChannelImpl* self = Impl(this);
    if (pos)
        *pos = self->position;
    if (vel)
        *vel = self->velocity;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DConeOrientation(FMOD_VECTOR* orientation)
{
    ChannelImpl* self = Impl(this);
    if (!orientation)
        return FMOD_ERR_INVALID_PARAM;
    // The vector is stored as given, without being normalised.
    self->coneOrientation = *orientation;
    // Setting it, even unchanged, recomputes the attenuation.
    self->system->UpdateAttenuation(self);
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DConeOrientation(FMOD_VECTOR* orientation)
{
    if (!orientation)
        return FMOD_ERR_INVALID_PARAM;
    *orientation = Impl(this)->coneOrientation;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume)
{
    ChannelImpl* self = Impl(this);
    // Written as negated comparisons so that NaN fails too. The outside angle may equal the inside
    // one but not be smaller: 60 and 40 are refused.
    if (!(insideconeangle >= 0) || !(outsideconeangle >= insideconeangle) || !(outsidevolume >= 0 && outsidevolume <= 1))
        return FMOD_ERR_INVALID_PARAM;
    self->coneInside = insideconeangle;
    self->coneOutside = outsideconeangle;
    self->coneOutsideVolume = outsidevolume;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DDopplerLevel(float level)
{
    if (std::isnan(level))
        return FMOD_ERR_INVALID_PARAM;
    // Levels are clamped to 0 to 5.
    Impl(this)->dopplerLevel = std::min(std::max(level, 0.0f), 5.0f);
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    ChannelImpl* self = Impl(this);
    if (std::isnan(mindistance) || std::isnan(maxdistance))
        return FMOD_ERR_INVALID_PARAM;
    self->minDistance = std::max(mindistance, 0.0f);
    // Uses the minimum just stored, so the order of these two lines matters: the maximum cannot
    // end up below it. Distances 10 and 5 are kept as 10 and 10.
    self->maxDistance = std::max(maxdistance, self->minDistance);
    self->system->UpdateAttenuation(self);
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DMinMaxDistance(float* mindistance, float* maxdistance)
{
    ChannelImpl* self = Impl(this);
    if (mindistance)
        *mindistance = self->minDistance;
    if (maxdistance)
        *maxdistance = self->maxDistance;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DPanLevel(float level)
{
    // Out-of-range levels are clamped, whichever path they come by.
    if (std::isnan(level))
        return FMOD_ERR_INVALID_PARAM;
    // Audibility and Render use this as a blend factor for attenuation and doppler, which relies
    // on the range 0 to 1.
    FMOD_CHANNEL_SET(panLevel, std::min(std::max(level, 0.0f), 1.0f));
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DPanLevel(float* level)
{
    if (!level)
        return FMOD_ERR_INVALID_PARAM;
    *level = Impl(this)->panLevel;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DSpread(float angle)
{
    if (std::isnan(angle))
        return FMOD_ERR_INVALID_PARAM;
    // Spread is clamped to a full circle, 0 to 360.
    FMOD_CHANNEL_SET(spread, std::min(std::max(angle, 0.0f), 360.0f));
    return FMOD_OK;
}
}
