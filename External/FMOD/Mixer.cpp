// The mixer (one block: channels into their groups under the lock, then units and
// group volumes over a copy of the tree without it), the outputs (SDL, no sound in
// real time, not real time), channel groups and custom units.
#include "External/FMOD/Internal.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace FMOD
{
namespace
{
struct GroupSnapshot
{
    GroupImpl* group;
    int parent;
    float volume;
    float chain;          // the product of its and its ancestors' volumes
    float sumMix;         // the mix of the connection from its sum into its first unit
    bool history;
    std::vector<DSPImpl*> units;
};

void Flatten(GroupImpl* group, int parent, std::vector<GroupSnapshot>& out)
{
    // Children after their parent in the list and processed from its end, so
    // that a group's sum is complete when its own units run.
    int self = int(out.size());
    float volume = group->mute || group->paused ? 0.0f : group->volume;
    float chain = parent >= 0 ? out[size_t(parent)].chain * volume : volume;
    group->mixIndex = self;
    out.push_back(GroupSnapshot{group, parent, volume, chain, group->sum->output.mix.load(), !group->history.empty(), group->units});
    for (GroupImpl* child : group->children)
        Flatten(child, self, out);
}

SDL_LogOutputFunction g_SdlDefaultLog = nullptr;
void* g_SdlDefaultLogUser = nullptr;

void SdlLog(void* user, int category, SDL_LogPriority priority, const char* message)
{
    if (category != SDL_LOG_CATEGORY_AUDIO)
    {
        if (g_SdlDefaultLog != nullptr)
            g_SdlDefaultLog(g_SdlDefaultLogUser, category, priority, message);
        return;
    }
    (void)user;
    std::fprintf(stderr, "SDL audio: %s\n", message);
}

void SdlCallback(void* user, Uint8* stream, int length)
{
    SystemImpl* system = static_cast<SystemImpl*>(user);
    unsigned frames = unsigned(length) / unsigned(sizeof(float) * system->OutputChannels());
    system->Mix(reinterpret_cast<float*>(stream), frames);
}
}
// A group's chain over its sum, in place. Unit k's input is the output of the
// unit below it at its connection's mix, plus, when that unit has a dry
// connection around it, the output of the unit below that one at the dry mix.
// A bypassed unit passes its input, an inactive one outputs silence.
// The units come from the block's copy of the tree: the main thread may remove
// one from its group meanwhile, so nothing here reads a unit's group.
void SystemImpl::RunChain(const std::vector<DSPImpl*>& units, float sumMix, std::vector<float>& signal, unsigned frames, int channels)
{
    const size_t samples = signal.size();
    // The block's buffers, kept between blocks: allocating four of them for
    // every group of every block cost more than the mixing they hold.
    std::vector<float>& below = chainScratch[0];
    std::vector<float>& current = chainScratch[1];
    std::vector<float>& input = chainScratch[2];
    std::vector<float>& out = chainScratch[3];
    below.assign(signal.begin(), signal.end());
    current.assign(signal.begin(), signal.end());
    input.resize(samples);
    out.resize(samples);
    // The unit below the first is the group's sum.
    const float belowMix = sumMix;
    const double blockSeconds = double(frames) / double(sampleRate);
    for (size_t k = 0; k <= units.size(); ++k)
    {
        // current holds the output of the unit below k, below the one under that.
        const DSPImpl* under = k > 0 ? units[k - 1] : nullptr;
        float mix = under ? under->output.mix.load() : belowMix;
        bool dry = under && under->hasDryPath.load();
        float dryMix = dry ? under->dryPath.mix.load() : 0.0f;
        if (dry)
        {
            for (size_t i = 0; i < samples; ++i)
                input[i] = current[i] * mix + below[i] * dryMix;
        }
        else if (mix == 1.0f)
            std::copy(current.begin(), current.end(), input.begin());
        else
        {
            for (size_t i = 0; i < samples; ++i)
                input[i] = current[i] * mix;
        }
        if (k == units.size())
            break;
        DSPImpl* unit = units[k];
        if (!unit->active.load())
            std::fill(out.begin(), out.end(), 0.0f);
        else if (unit->bypass.load())
            out = input;
        else
        {
            auto began = std::chrono::steady_clock::now();
            if (!unit->Process(input.data(), out.data(), frames, channels))
                out = input;
            double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            unit->cpuUsage.store(unsigned(std::min(65535.0, spent / blockSeconds * 10000.0)));
        }
        below.swap(current);
        current.swap(out);
    }
    signal.swap(input);
}

void SystemImpl::Mix(float* out, unsigned int frames)
{
    unsigned int channels = unsigned(OutputChannels());
    while (frames > 0)
    {
        unsigned int block = std::min(frames, bufferLength);
        // Without a stream thread the user streams are read here, before the
        // block takes the lock.
        if (output == FMOD_OUTPUTTYPE_NOSOUND_NRT)
            FillUserStreams();
        MixBlock(out, block);
        out += size_t(block) * channels;
        frames -= block;
    }
}

void SystemImpl::MixBlock(float* out, unsigned int frames)
{
    const int outChannels = OutputChannels();
    const size_t samples = size_t(frames) * size_t(outChannels);
    std::vector<GroupSnapshot> tree;
    std::vector<float> scratch;
    bool reverb = false;
    GroupImpl* reverbInto = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Where the reverb returns is rewired by the main thread under the lock.
        reverb = reverbActive.load() && systemReverb && reverbConnected;
        reverbInto = reverbTarget;
        blocksStarted.fetch_add(1);
        const uint64_t start = clock.load();
        Flatten(master, -1, tree);
        for (GroupSnapshot& node : tree)
            node.group->buffer.assign(samples, 0.0f);
        if (reverb)
            reverbBus.assign(samples, 0.0f);

        // Rank the channels that sound in this block: the most important (lowest
        // priority value, then loudest) are mixed, the rest only advance.
        std::vector<ChannelImpl*> active;
        for (ChannelImpl* channel : slots)
            if (channel && !channel->paused && !channel->ended)
                active.push_back(channel);
        std::stable_sort(active.begin(), active.end(), [](const ChannelImpl* a, const ChannelImpl* b) {
            if (a->priority != b->priority)
                return a->priority < b->priority;
            return a->Audibility() > b->Audibility();
        });
        int real = 0;
        for (size_t i = 0; i < active.size(); ++i)
        {
            ChannelImpl* channel = active[i];
            // The block's part this channel sounds in: from its start delay to its
            // end or pause delay, each at its exact sample.
            uint64_t begin = start, end = start + frames;
            uint64_t startAt = channel->delays[FMOD_DELAYTYPE_DSPCLOCK_START];
            if (startAt > begin)
                begin = std::min(startAt, end);
            uint64_t endAt = channel->delays[FMOD_DELAYTYPE_DSPCLOCK_END];
            bool endsHere = endAt != 0 && endAt <= end;
            uint64_t pauseAt = channel->delays[FMOD_DELAYTYPE_DSPCLOCK_PAUSE];
            bool pausesHere = pauseAt != 0 && pauseAt <= end && !endsHere;
            uint64_t stop = end;
            if (endsHere)
                stop = std::max(begin, endAt);
            else if (pausesHere)
                stop = std::max(begin, pauseAt);
            bool mixed = int(i) < realChannels;
            channel->isVirtual = !mixed;
            real += mixed ? 1 : 0;
            bool sounding = true;
            if (stop > begin)
            {
                GroupImpl* target = channel->group ? channel->group : master;
                size_t offset = size_t(begin - start) * size_t(outChannels);
                float* into = target->buffer.data() + offset;
                // The reverb send: the channel's own output at its Room level,
                // through the volumes of its groups (but not their units).
                float send = 0.0f;
                if (reverb && channel->reverb.Room > -10000)
                    send = MillibelsToGain(float(channel->reverb.Room)) * tree[size_t(target->mixIndex)].chain;
                float* sendInto = send > 0.0f ? reverbBus.data() + offset : nullptr;
                sounding = channel->Render(into, sendInto, send, size_t(stop - begin), outChannels, sampleRate, mixed, scratch);
            }
            if (!sounding || endsHere)
                EndChannelLocked(channel);
            else if (pausesHere)
            {
                channel->paused = true;
                channel->delays[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] = 0;
            }
        }
        lastPlaying = int(active.size());
        lastReal = real;
        // The clock counts the block with the voices' positions, under the same
        // lock: no reader sees a voice that has played past the clock.
        clock.fetch_add(frames);
    }

    // The system reverb joins its target's sum (or the output) below.
    std::vector<float> wet;
    if (reverb)
    {
        if (!reverbWasActive)
            systemReverb->builtin->Reset();
        wet.resize(samples);
        systemReverb->builtin->Process(reverbBus.data(), wet.data(), frames, outChannels);
    }
    reverbWasActive = reverb;

    // Units and volumes, deepest groups first, without the lock.
    for (size_t n = tree.size(); n-- > 0;)
    {
        GroupSnapshot& node = tree[n];
        std::vector<float>& buffer = node.group->buffer;
        if (reverb && reverbInto == node.group)
            for (size_t i = 0; i < samples; ++i)
                buffer[i] += wet[i];
        if (!node.units.empty())
            RunChain(node.units, node.sumMix, buffer, frames, outChannels);
        if (!node.group->head->active.load())
            std::fill(buffer.begin(), buffer.end(), 0.0f);
        if (node.volume != 1.0f)
            for (float& sample : buffer)
                sample *= node.volume;
        if (node.parent >= 0)
        {
            std::vector<float>& into = tree[size_t(node.parent)].group->buffer;
            for (size_t i = 0; i < samples; ++i)
                into[i] += buffer[i];
        }
    }
    {
        // Each group's buffer holds its output until the next block.
        std::lock_guard<std::mutex> guard(lock);
        for (const GroupSnapshot& node : tree)
            if (node.history)
                RecordHistoryLocked(node.group, node.group->buffer.data(), frames);
    }
    std::memcpy(out, master->buffer.data(), samples * sizeof(float));
    if (reverb && !reverbInto)
        for (size_t i = 0; i < samples; ++i)
            out[i] += wet[i];
    blocksDone.store(blocksStarted.load());
}

void SystemImpl::RecordHistoryLocked(GroupImpl* group, const float* samples, unsigned frames)
{
    const size_t channels = size_t(OutputChannels());
    if (group->history.size() != kHistoryFrames * channels)
        return;
    // Into the ring in at most a few runs, each up to its end.
    size_t left = frames;
    while (left > 0)
    {
        const size_t run = std::min(left, kHistoryFrames - group->historyPosition);
        std::memcpy(&group->history[group->historyPosition * channels], samples, run * channels * sizeof(float));
        samples += run * channels;
        left -= run;
        group->historyPosition = (group->historyPosition + run) % kHistoryFrames;
    }
    group->historyWritten += frames;
}

FMOD_RESULT SystemImpl::StartOutput()
{
    if (output == FMOD_OUTPUTTYPE_NOSOUND_NRT)
        return FMOD_OK;
    if (output == FMOD_OUTPUTTYPE_NOSOUND)
    {
        noSoundRunning = true;
        noSoundThread = std::thread([this] {
            // One block per block time, so the clock advances as with a device.
            std::vector<float> block(size_t(bufferLength) * OutputChannels());
            auto next = std::chrono::steady_clock::now();
            const auto period = std::chrono::nanoseconds(uint64_t(bufferLength) * 1000000000ull / uint64_t(sampleRate));
            while (noSoundRunning.load())
            {
                MixBlock(block.data(), bufferLength);
                next += period;
                std::this_thread::sleep_until(next);
            }
        });
        return FMOD_OK;
    }
    if (!sdlAudio)
    {
        if (!InitSdlAudio())
            return FMOD_ERR_OUTPUT_INIT;
        sdlAudio = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = Uint8(OutputChannels());
    want.samples = Uint16(bufferLength);
    want.callback = SdlCallback;
    want.userdata = this;
    const char* name = nullptr;
    if (driver > 0 && driver < SDL_GetNumAudioDevices(0))
        name = SDL_GetAudioDeviceName(driver, 0);
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    if (device == 0)
        return FMOD_ERR_OUTPUT_INIT;
    sdlDevice = device;
    SDL_PauseAudioDevice(device, 0);
    return FMOD_OK;
}

bool InitSdlAudio()
{
    static std::once_flag logOnce;
    std::call_once(logOnce, [] {
        SDL_LogGetOutputFunction(&g_SdlDefaultLog, &g_SdlDefaultLogUser);
        SDL_LogSetOutputFunction(SdlLog, nullptr);
    });
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void SystemImpl::StopOutput()
{
    if (sdlDevice)
    {
        SDL_CloseAudioDevice(sdlDevice);
        sdlDevice = 0;
    }
    if (noSoundThread.joinable())
    {
        noSoundRunning = false;
        noSoundThread.join();
    }
}

FMOD_RESULT ChannelGroup::release()
{
    GroupImpl* self = Impl(this);
    SystemImpl* system = self->system;
    if (self == system->master)
        return FMOD_ERR_INVALID_HANDLE;
    {
        std::lock_guard<std::mutex> guard(system->lock);
        // Its channels and child groups move to its parent, its units are detached.
        GroupImpl* parent = self->parent ? self->parent : system->master;
        for (ChannelImpl* channel : system->slots)
            if (channel && channel->group == self)
                channel->group = parent;
        for (ChannelImpl* channel : system->endedChannels)
            if (channel->group == self)
                channel->group = parent;
        for (GroupImpl* child : self->children)
        {
            child->parent = parent;
            parent->children.push_back(child);
        }
        if (self->parent)
        {
            auto& siblings = self->parent->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
        }
        for (DSPImpl* unit : self->units)
            unit->group = nullptr;
        system->groups.erase(std::remove(system->groups.begin(), system->groups.end(), self), system->groups.end());
        system->Bury([self] { delete self; });
    }
    if (system->output == FMOD_OUTPUTTYPE_NOSOUND_NRT)
        system->CollectGraveyard(false);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addGroup(ChannelGroup* group)
{
    GroupImpl* self = Impl(this);
    if (!group || group == this)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* child = Impl(group);
    if (child == self->system->master)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(self->system->lock);
    for (GroupImpl* up = self; up; up = up->parent)
        if (up == child)
            return FMOD_ERR_INVALID_PARAM;
    if (child->parent)
    {
        auto& siblings = child->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    }
    child->parent = self;
    self->children.push_back(child);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getParentGroup(ChannelGroup** group)
{
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    *group = Impl(this)->parent;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getNumGroups(int* numgroups)
{
    if (!numgroups)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(Impl(this)->system->lock);
    *numgroups = int(Impl(this)->children.size());
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    GroupImpl* self = Impl(this);
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(self->system->lock);
    if (index < 0 || size_t(index) >= self->children.size())
        return FMOD_ERR_INVALID_PARAM;
    *group = self->children[size_t(index)];
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addDSP(DSP* dsp, void* connection)
{
    GroupImpl* self = Impl(this);
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    if (connection)
        *static_cast<void**>(connection) = nullptr;
    DSPImpl* unit = Impl(dsp);
    std::lock_guard<std::mutex> guard(self->system->lock);
    if (unit->group)
    {
        auto& units = unit->group->units;
        units.erase(std::remove(units.begin(), units.end(), unit), units.end());
    }
    // Each unit goes in at the head, above the ones added before, so units
    // process in the order they were added.
    unit->group = self;
    self->units.push_back(unit);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setVolume(float volume)
{
    GroupImpl* self = Impl(this);
    if (std::isnan(volume))
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(self->system->lock);
    self->volume = std::max(volume, 0.0f);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getVolume(float* volume)
{
    if (!volume)
        return FMOD_ERR_INVALID_PARAM;
    *volume = Impl(this)->volume;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setPitch(float pitch)
{
    GroupImpl* self = Impl(this);
    if (!std::isfinite(pitch))
        return FMOD_ERR_INVALID_PARAM;
    self->pitch.store(std::min(std::max(pitch, 0.0f), 10.0f), std::memory_order_relaxed);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getPitch(float* pitch)
{
    if (!pitch)
        return FMOD_ERR_INVALID_PARAM;
    *pitch = Impl(this)->pitch.load(std::memory_order_relaxed);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setAudibilityFactor(float factor)
{
    GroupImpl* self = Impl(this);
    if (std::isnan(factor))
        return FMOD_ERR_INVALID_PARAM;
    self->audibilityFactor.store(std::min(std::max(factor, 0.0f), 1000.0f), std::memory_order_relaxed);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getAudibilityFactor(float* factor)
{
    if (!factor)
        return FMOD_ERR_INVALID_PARAM;
    *factor = Impl(this)->audibilityFactor.load(std::memory_order_relaxed);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setMute(bool mute)
{
    GroupImpl* self = Impl(this);
    std::lock_guard<std::mutex> guard(self->system->lock);
    self->mute = mute;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setPaused(bool paused)
{
    GroupImpl* self = Impl(this);
    std::lock_guard<std::mutex> guard(self->system->lock);
    self->paused = paused;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getName(char* name, int namelen)
{
    if (!name || namelen <= 0)
        return FMOD_ERR_INVALID_PARAM;
    const std::string& own = Impl(this)->name;
    size_t n = std::min(own.size(), size_t(namelen - 1));
    std::memcpy(name, own.data(), n);
    name[n] = '\0';
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getNumChannels(int* numchannels)
{
    GroupImpl* self = Impl(this);
    if (!numchannels)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(self->system->lock);
    *numchannels = int(std::count_if(self->system->slots.begin(), self->system->slots.end(), [self](ChannelImpl* c) { return c && c->group == self; }));
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getChannel(int index, Channel** channel)
{
    GroupImpl* self = Impl(this);
    if (!channel)
        return FMOD_ERR_INVALID_PARAM;
    *channel = nullptr;
    std::lock_guard<std::mutex> guard(self->system->lock);
    int seen = 0;
    for (ChannelImpl* c : self->system->slots)
        if (c && c->group == self && seen++ == index)
        {
            *channel = c;
            return FMOD_OK;
        }
    return FMOD_ERR_INVALID_PARAM;
}


namespace
{
// The last count samples of one channel of a group's history, oldest first.
// Called with the system lock held.
void ReadHistory(GroupImpl* group, int channels, int channel, size_t count, float* out)
{
    if (group->history.empty())
        group->history.assign(kHistoryFrames * size_t(channels), 0.0f);
    size_t start = (group->historyPosition + kHistoryFrames - count) % kHistoryFrames;
    for (size_t i = 0; i < count; ++i)
        out[i] = group->history[((start + i) % kHistoryFrames) * size_t(channels) + size_t(channel)];
}

// In-place radix-2 transform of size (a power of two) complex values.
void Transform(std::vector<double>& re, std::vector<double>& im)
{
    const size_t size = re.size();
    for (size_t i = 1, j = 0; i < size; ++i)
    {
        size_t bit = size >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
        {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (size_t length = 2; length <= size; length <<= 1)
    {
        double angle = -2.0 * 3.14159265358979323846 / double(length);
        for (size_t i = 0; i < size; i += length)
            for (size_t k = 0; k < length / 2; ++k)
            {
                double wr = std::cos(angle * double(k)), wi = std::sin(angle * double(k));
                size_t a = i + k, b = a + length / 2;
                double xr = re[b] * wr - im[b] * wi, xi = re[b] * wi + im[b] * wr;
                re[b] = re[a] - xr;
                im[b] = im[a] - xi;
                re[a] += xr;
                im[a] += xi;
            }
    }
}

double Window(FMOD_DSP_FFT_WINDOW window, size_t n, size_t size)
{
    const double x = double(n) / double(size - 1), pi = 3.14159265358979323846;
    switch (window)
    {
    case FMOD_DSP_FFT_WINDOW_TRIANGLE: return 1.0 - std::fabs(2.0 * x - 1.0);
    case FMOD_DSP_FFT_WINDOW_HAMMING: return 0.54 - 0.46 * std::cos(2 * pi * x);
    case FMOD_DSP_FFT_WINDOW_HANNING: return 0.5 - 0.5 * std::cos(2 * pi * x);
    case FMOD_DSP_FFT_WINDOW_BLACKMAN: return 0.42 - 0.5 * std::cos(2 * pi * x) + 0.08 * std::cos(4 * pi * x);
    case FMOD_DSP_FFT_WINDOW_BLACKMANHARRIS:
        return 0.35875 - 0.48829 * std::cos(2 * pi * x) + 0.14128 * std::cos(4 * pi * x) - 0.01168 * std::cos(6 * pi * x);
    default: return 1.0;
    }
}
}

FMOD_RESULT ChannelGroup::getWaveData(float* wavearray, int numvalues, int channeloffset)
{
    GroupImpl* self = Impl(this);
    int channels = self->system->OutputChannels();
    if (!wavearray || numvalues <= 0 || size_t(numvalues) > kHistoryFrames || channeloffset < 0 || channeloffset >= channels)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(self->system->lock);
    ReadHistory(self, channels, channeloffset, size_t(numvalues), wavearray);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getSpectrum(float* spectrumarray, int numvalues, int channeloffset, FMOD_DSP_FFT_WINDOW windowtype)
{
    GroupImpl* self = Impl(this);
    int channels = self->system->OutputChannels();
    bool powerOfTwo = numvalues > 0 && (numvalues & (numvalues - 1)) == 0;
    if (!spectrumarray || !powerOfTwo || numvalues < 64 || numvalues > 8192 || channeloffset < 0 || channeloffset >= channels ||
        windowtype < FMOD_DSP_FFT_WINDOW_RECT || windowtype >= FMOD_DSP_FFT_WINDOW_MAX)
        return FMOD_ERR_INVALID_PARAM;
    const size_t size = size_t(numvalues) * 2;
    std::vector<float> samples(size);
    {
        std::lock_guard<std::mutex> guard(self->system->lock);
        ReadHistory(self, channels, channeloffset, size, samples.data());
    }
    std::vector<double> re(size), im(size, 0.0);
    double windowSum = 0.0;
    for (size_t n = 0; n < size; ++n)
    {
        double w = Window(windowtype, n, size);
        re[n] = double(samples[n]) * w;
        windowSum += w;
    }
    Transform(re, im);
    for (int k = 0; k < numvalues; ++k)
        spectrumarray[k] = float(2.0 * std::sqrt(re[size_t(k)] * re[size_t(k)] + im[size_t(k)] * im[size_t(k)]) / windowSum);
    return FMOD_OK;
}

FMOD_RESULT DSP::remove()
{
    DSPImpl* self = Impl(this);
    if (self->role != DSPImpl::kCustom && self->role != DSPImpl::kBuiltin)
        return FMOD_ERR_DSP_CONNECTION;
    std::lock_guard<std::mutex> guard(self->system->lock);
    if (self->group)
    {
        auto& units = self->group->units;
        units.erase(std::remove(units.begin(), units.end(), self), units.end());
        self->group = nullptr;
    }
    self->hasDryPath = false;
    return FMOD_OK;
}

FMOD_RESULT DSP::release()
{
    DSPImpl* self = Impl(this);
    SystemImpl* system = self->system;
    if (self->role != DSPImpl::kCustom && self->role != DSPImpl::kBuiltin)
        return FMOD_ERR_INVALID_HANDLE;
    if (self->released.exchange(true))
        return FMOD_ERR_INVALID_HANDLE;
    remove();
    // A block in progress may be inside the unit's callback: its owner frees
    // what the callback works on once release returns, so the release waits
    // for that call, however long it takes (a block that has not reached the
    // unit yet skips it). A callback that releases its own unit does not wait
    // for itself.
    if (!self->RunningOnThisThread())
        while (self->running.load() > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    {
        std::lock_guard<std::mutex> guard(system->lock);
        // A channel that plays the unit ends with it.
        if (self->playingChannel)
            system->EndChannelLocked(self->playingChannel);
        system->units.erase(std::remove(system->units.begin(), system->units.end(), self), system->units.end());
        // The block in progress may still hold the unit in its copy of the tree.
        system->Bury([self] {
            if (self->description.release)
                self->description.release(&self->state);
            delete self;
        });
    }
    system->CollectGraveyard(false);
    return FMOD_OK;
}

FMOD_RESULT DSP::setBypass(bool bypass)
{
    Impl(this)->bypass = bypass;
    return FMOD_OK;
}

FMOD_RESULT DSP::getBypass(bool* bypass)
{
    if (!bypass)
        return FMOD_ERR_INVALID_PARAM;
    *bypass = Impl(this)->bypass.load();
    return FMOD_OK;
}

FMOD_RESULT DSP::setActive(bool active)
{
    Impl(this)->active = active;
    return FMOD_OK;
}

FMOD_RESULT DSP::getActive(bool* active)
{
    if (!active)
        return FMOD_ERR_INVALID_PARAM;
    *active = Impl(this)->active.load();
    return FMOD_OK;
}

FMOD_RESULT DSP::getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight)
{
    DSPImpl* self = Impl(this);
    if (name)
        std::memcpy(name, self->description.name, sizeof(self->description.name));
    if (version)
        *version = self->description.version;
    if (channels)
        *channels = self->description.channels;
    if (configwidth)
        *configwidth = 0;
    if (configheight)
        *configheight = 0;
    return FMOD_OK;
}

FMOD_RESULT DSP::getCPUUsage(unsigned short* usage)
{
    if (!usage)
        return FMOD_ERR_INVALID_PARAM;
    *usage = static_cast<unsigned short>(Impl(this)->cpuUsage.load());
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::setMix(float volume)
{
    if (!std::isfinite(volume))
        return FMOD_ERR_INVALID_PARAM;
    // Relaxed: the mixer thread reads the level on its own, nothing else is
    // published with it, and an update sets two a wet effect (a locked exchange
    // each under the default order).
    Impl(this)->mix.store(volume, std::memory_order_relaxed);
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::getMix(float* volume)
{
    if (!volume)
        return FMOD_ERR_INVALID_PARAM;
    *volume = Impl(this)->mix.load();
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::getInput(DSP** input)
{
    if (!input)
        return FMOD_ERR_INVALID_PARAM;
    DSPConnectionImpl* self = Impl(this);
    if (!self->dry)
    {
        *input = self->owner;
        return FMOD_OK;
    }
    return self->owner->getInput(0, input, nullptr);
}

FMOD_RESULT DSPConnection::getOutput(DSP** output)
{
    if (!output)
        return FMOD_ERR_INVALID_PARAM;
    return Impl(this)->owner->getOutput(0, output, nullptr);
}

FMOD_RESULT DSP::setUserData(void* userdata)
{
    Impl(this)->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT DSP::getUserData(void** userdata)
{
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = Impl(this)->userData;
    return FMOD_OK;
}
}
