// Recording: SDL capture devices write into user sounds. The capture callback
// runs on SDL's device thread and writes the sound's frames under the system
// lock, as the mixer reads them under it.
#include "External/FMOD/Internal.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace FMOD
{
namespace
{
// Runs with interleaved float frames, the format recordStart asks SDL for. Take a sound of 1500
// frames and calls of 1024: the second call finds room for 476. A one-shot recording copies those
// and stops at position 1500; a looping one puts the other 548 at the start and ends at position
// 548.
void SDLCALL CaptureCallback(void* user, Uint8* stream, int length)
{
    SystemImpl::Recording* recording = static_cast<SystemImpl::Recording*>(user);
    if (!recording->running.load() || length <= 0)
        return;
    SoundImpl* sound = recording->sound;
    const size_t channels = size_t(recording->channels);
    // Bytes become whole frames: 8192 bytes of stereo floats are 8192 / (4 * 2) = 1024 frames.
    size_t frames = size_t(length) / (sizeof(float) * channels);
    const float* in = reinterpret_cast<const float*>(stream);
    std::lock_guard<std::mutex> guard(recording->system->lock);
    const uint64_t total = sound->info.frames;
    uint64_t position = recording->position.load();
    // CloseRecording clears the flag without taking the lock, so it is tested again here, after
    // the wait for the lock and before each copy.
    while (frames > 0 && recording->running.load())
    {
        if (position >= total)
        {
            if (!recording->loop)
            {
                recording->running = false;
                break;
            }
            position = 0;
        }
        size_t n = size_t(std::min<uint64_t>(frames, total - position));
        std::memcpy(sound->samples.Data() + position * channels, in, n * channels * sizeof(float));
        in += n * channels;
        frames -= n;
        position += n;
        if (position >= total && !recording->loop)
            recording->running = false;
    }
    // A looping recording that ends exactly on the last frame stores 0, so the reported position
    // stays inside the sound. A one-shot recording keeps the total as its final position.
    recording->position = position >= total && recording->loop ? 0 : position;
}

// The pointer stays owned by the system's list and is valid until that entry is erased; null means
// the driver has no entry. recordStart keeps at most one entry per driver, so the first match is
// the only one.
SystemImpl::Recording* FindRecording(SystemImpl* system, int id)
{
    for (auto& recording : system->recordings)
        if (recording->driver == id)
            return recording.get();
    return nullptr;
}

// Has to run before the entry is erased, because the SDL device holds the raw Recording pointer as
// its user data. Clearing the flag first lets a callback in progress leave at its next test.
void CloseRecording(std::unique_ptr<SystemImpl::Recording>& recording)
{
    recording->running = false;
    // Closing waits for a callback in progress; the lock is not held here.
    if (recording->device)
        SDL_CloseAudioDevice(recording->device);
    recording->device = 0;
}
}  // namespace

bool SystemImpl::EnsureSdlAudio()
{
    if (!sdlAudio)
    {
        if (!InitSdlAudio())
            return false;
        sdlAudio = true;
    }
    return true;
}

// A null sound closes all recordings, otherwise only those that write into the given one. Call it
// without the system lock: closing waits for a callback that itself takes that lock.
void SystemImpl::StopRecordings(SoundImpl* sound)
{
    for (size_t i = 0; i < recordings.size();)
    {
        if (sound == nullptr || recordings[i]->sound == sound)
        {
            CloseRecording(recordings[i]);
            // The erase moves the next entry into slot i, so i is not advanced.
            recordings.erase(recordings.begin() + long(i));
        }
        else
            ++i;
    }
}

FMOD_RESULT System::getRecordNumDrivers(int* numdrivers)
{
    SystemImpl* self = Impl(this);
    if (!numdrivers)
        return FMOD_ERR_INVALID_PARAM;
    *numdrivers = 0;
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // When SDL audio cannot start, the answer is zero drivers and not an error.
    if (!self->EnsureSdlAudio())
        return FMOD_OK;
    *numdrivers = std::max(0, SDL_GetNumAudioDevices(1));
    return FMOD_OK;
}

FMOD_RESULT System::getRecordDriverInfo(int id, char* name, int namelen, void*)
{
    SystemImpl* self = Impl(this);
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // SDL may answer -1 for the device count; a non-negative id is then at or above it and is
    // refused too.
    if (!name || namelen <= 0 || !self->EnsureSdlAudio() || id < 0 || id >= SDL_GetNumAudioDevices(1))
        return FMOD_ERR_INVALID_PARAM;
    const char* text = SDL_GetAudioDeviceName(id, 1);
    // A name longer than the buffer is cut, and the text is still terminated.
    std::snprintf(name, size_t(namelen), "%s", text ? text : "");
    return FMOD_OK;
}

FMOD_RESULT System::getRecordDriverCaps(int id, FMOD_CAPS* caps, int* minfrequency, int* maxfrequency)
{
    SystemImpl* self = Impl(this);
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    if (!self->EnsureSdlAudio() || id < 0 || id >= SDL_GetNumAudioDevices(1))
        return FMOD_ERR_INVALID_PARAM;
    if (caps)
        *caps = FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT;
    // This is the range Load accepts for user sounds, not the device's own; SDL converts between
    // the two.
    if (minfrequency)
        *minfrequency = soundcodec::kMinRate;
    if (maxfrequency)
        *maxfrequency = soundcodec::kMaxRate;
    return FMOD_OK;
}

FMOD_RESULT System::recordStart(int id, Sound* sound, bool loop)
{
    SystemImpl* self = Impl(this);
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    SoundImpl* target = Impl(sound);
    // Only a user sound without a read callback qualifies. Load gives it a float buffer of its
    // full length, which the capture callback fills in place and never resizes.
    if (!target || !(target->mode & FMOD_OPENUSER) || target->exinfo.pcmreadcallback || target->openState.load() != FMOD_OPENSTATE_READY ||
        target->info.frames == 0)
        return FMOD_ERR_INVALID_PARAM;
    if (!self->EnsureSdlAudio() || id < 0 || id >= SDL_GetNumAudioDevices(1))
        return FMOD_ERR_INVALID_PARAM;
    // A device records into one sound at a time: a new start replaces the old.
    for (size_t i = 0; i < self->recordings.size(); ++i)
        if (self->recordings[i]->driver == id)
        {
            // The old recording ends before the new device is opened, so if that open fails the
            // driver is left with no recording.
            CloseRecording(self->recordings[i]);
            self->recordings.erase(self->recordings.begin() + long(i));
            break;
        }
    std::unique_ptr<SystemImpl::Recording> recording(new SystemImpl::Recording());
    recording->system = self;
    recording->driver = id;
    recording->sound = target;
    recording->loop = loop;
    recording->channels = target->info.channels;
    {
        // The recording starts over an empty sound.
        std::lock_guard<std::mutex> guard(self->lock);
        std::fill(target->samples.Data(), target->samples.Data() + target->samples.Size(), 0.0f);
    }
    SDL_AudioSpec want{}, have{};
    want.freq = target->info.rate;
    want.format = AUDIO_F32SYS;
    want.channels = Uint8(target->info.channels);
    want.samples = 1024;
    want.callback = CaptureCallback;
    // The pointer survives the move into the list: the vector holds unique_ptrs, so growing or
    // erasing moves the owners and not the Recording.
    want.userdata = recording.get();
    // The callback drops its input while this is false, so it is set before the device exists.
    recording->running = true;
    // The final 0 allows no changes, so SDL converts to the sound's rate, channel count and float
    // format and the obtained spec needs no check. A new device starts paused; it delivers nothing
    // until it is unpaused below, when the entry is already listed.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(SDL_GetAudioDeviceName(id, 1), 1, &want, &have, 0);
    if (device == 0)
        return FMOD_ERR_OUTPUT_INIT;
    recording->device = device;
    self->recordings.push_back(std::move(recording));
    SDL_PauseAudioDevice(device, 0);
    return FMOD_OK;
}

// Stopping a driver that has no recording succeeds and does nothing.
FMOD_RESULT System::recordStop(int id)
{
    SystemImpl* self = Impl(this);
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    for (size_t i = 0; i < self->recordings.size(); ++i)
        if (self->recordings[i]->driver == id)
        {
            CloseRecording(self->recordings[i]);
            self->recordings.erase(self->recordings.begin() + long(i));
            break;
        }
    return FMOD_OK;
}

FMOD_RESULT System::getRecordPosition(int id, unsigned int* position)
{
    SystemImpl* self = Impl(this);
    if (!position)
        return FMOD_ERR_INVALID_PARAM;
    *position = 0;
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    if (SystemImpl::Recording* recording = FindRecording(self, id))
        *position = unsigned(std::min<uint64_t>(recording->position.load(), 0xFFFFFFFFu));
    return FMOD_OK;
}

FMOD_RESULT System::isRecording(int id, bool* recording)
{
    SystemImpl* self = Impl(this);
    if (!recording)
        return FMOD_ERR_INVALID_PARAM;
    *recording = false;
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // A one-shot recording that has filled its sound stays listed until it is stopped or replaced,
    // so the flag and not the entry's presence gives the answer.
    if (SystemImpl::Recording* found = FindRecording(self, id))
        *recording = found->running.load();
    return FMOD_OK;
}
}  // namespace FMOD
