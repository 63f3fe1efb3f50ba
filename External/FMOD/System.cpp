// The system: configuration, bring-up and shut-down, update, and the creation of
// sounds, channels, groups and units.
#include "External/FMOD/Internal.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace FMOD
{
FMOD_OUTPUTTYPE DefaultOutput();

// The output type is settled at construction, so getOutput, getNumDrivers and getDriverInfo have
// an answer before init.
SystemImpl::SystemImpl() : output(DefaultOutput()) {}

// SDL's audio subsystem is handed back only when sdlAudio records that it was brought up. SDL
// counts its users, so an unpaired quit would take away a reference held by someone else.
SystemImpl::~SystemImpl()
{
    if (sdlAudio)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SystemImpl::OutputChannels() const
{
    // Indexed by the speaker mode's value: mode 3 gives 4 channels and mode 6 gives 8. A value
    // outside 0 to 6 falls back to stereo, so buffer sizes built on this are never zero.
    static const int kSpeakers[] = {2, 1, 2, 4, 5, 6, 8};
    return speakerMode >= 0 && speakerMode <= 6 ? kSpeakers[speakerMode] : 2;
}

// Takes no lock, although CollectGraveyard edits the same list under the system's lock, so the
// caller must already hold it. The stamp is the number of blocks started so far: with 7 started
// and 6 done, the release waits until blocksDone reaches 7.
void SystemImpl::Bury(std::function<void()> release)
{
    // Whatever a block in progress copied stays valid until it is done.
    graveyard.emplace_back(blocksStarted.load(), std::move(release));
}

// Runs the buried releases whose blocks are done, or the whole list when all is set. They are
// moved out under the lock and run after it is dropped, because the mutex is not recursive and a
// release that took it would deadlock.
void SystemImpl::CollectGraveyard(bool all)
{
    // Read once, before the lock: a block that finishes after this read only holds its releases
    // back until the next call and never frees them early.
    uint64_t done = blocksDone.load();
    std::vector<std::function<void()>> due;
    {
        std::lock_guard<std::mutex> guard(lock);
        for (size_t i = 0; i < graveyard.size();)
        {
            // With 6 blocks done, an entry stamped 6 goes and one stamped 7 stays. After an erase
            // the next entry has moved to index i, which is why i advances only in the other
            // branch.
            if (all || graveyard[i].first <= done)
            {
                due.push_back(std::move(graveyard[i].second));
                graveyard.erase(graveyard.begin() + i);
            }
            else
                ++i;
        }
    }
    for (auto& release : due)
        release();
}
}

using namespace FMOD;

// The new system is only configurable at first; creating or playing sounds needs init. The caller
// owns it and ends it with System::release.
FMOD_RESULT FMOD_System_Create(System** system)
{
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    *system = new SystemImpl();
    return FMOD_OK;
}

namespace FMOD
{
// Closes first, since close frees the channels, sounds, groups and units and joins the threads
// that use this object. The caller's pointer is dead afterwards.
FMOD_RESULT System::release()
{
    SystemImpl* self = Impl(this);
    close();
    delete self;
    return FMOD_OK;
}

FMOD_RESULT System::setOutput(FMOD_OUTPUTTYPE output)
{
    SystemImpl* self = Impl(this);
    // init picks its threads and its output by this value, so it is frozen while the system runs;
    // after close it can be changed again.
    if (self->initialized)
        return FMOD_ERR_INITIALIZED;
    if (output != FMOD_OUTPUTTYPE_AUTODETECT && output != FMOD_OUTPUTTYPE_NOSOUND && output != FMOD_OUTPUTTYPE_SDL && output != FMOD_OUTPUTTYPE_NOSOUND_NRT)
        return FMOD_ERR_INVALID_PARAM;
    self->output = output;
    return FMOD_OK;
}

FMOD_RESULT System::getOutput(FMOD_OUTPUTTYPE* output)
{
    if (!output)
        return FMOD_ERR_INVALID_PARAM;
    *output = Impl(this)->output;
    return FMOD_OK;
}

// Can be called before init. With a silent output there is one driver and SDL is not touched. If
// SDL's audio cannot start, the answer is zero drivers and FMOD_OK, not an error.
FMOD_RESULT System::getNumDrivers(int* numdrivers)
{
    SystemImpl* self = Impl(this);
    if (!numdrivers)
        return FMOD_ERR_INVALID_PARAM;
    if (self->output == FMOD_OUTPUTTYPE_NOSOUND || self->output == FMOD_OUTPUTTYPE_NOSOUND_NRT)
    {
        *numdrivers = 1;
        return FMOD_OK;
    }
    // SDL is brought up on the first question and stays up. The flag keeps later calls from
    // starting it again and tells the destructor to quit it.
    if (!self->sdlAudio)
    {
        if (!InitSdlAudio())
        {
            *numdrivers = 0;
            return FMOD_OK;
        }
        self->sdlAudio = true;
    }
    *numdrivers = std::max(0, SDL_GetNumAudioDevices(0));
    return FMOD_OK;
}

FMOD_RESULT System::getDriver(int* driver)
{
    if (!driver)
        return FMOD_ERR_INVALID_PARAM;
    *driver = Impl(this)->driver;
    return FMOD_OK;
}

FMOD_RESULT System::setDriver(int driver)
{
    SystemImpl* self = Impl(this);
    int count = 0;
    getNumDrivers(&count);
    // The upper bound applies only when a count is known, since a count of 0 can also mean that
    // SDL could not list its devices. With 3 devices, -1 to 2 pass and 3 is refused; -1 asks for
    // the default and is stored as 0.
    if (driver < -1 || (count > 0 && driver >= count))
        return FMOD_ERR_INVALID_PARAM;
    self->driver = driver < 0 ? 0 : driver;
    return FMOD_OK;
}

FMOD_RESULT System::getDriverCaps(int id, FMOD_CAPS* caps, int* controlpaneloutputrate, FMOD_SPEAKERMODE* controlpanelspeakermode)
{
    if (id < 0)
        return FMOD_ERR_INVALID_PARAM;
    // SDL reports no rate or channel count for its dummy and disk drivers; the
    // layer answers the stereo output it opens by default.
    if (caps)
        *caps = FMOD_CAPS_OUTPUT_MULTICHANNEL;
    if (controlpaneloutputrate)
        *controlpaneloutputrate = 48000;
    if (controlpanelspeakermode)
        *controlpanelspeakermode = FMOD_SPEAKERMODE_STEREO;
    return FMOD_OK;
}

// The text names the audio backend in use, not one device: beyond the sign check the id plays no
// part, so two ids get the same name.
FMOD_RESULT System::getDriverInfo(int id, char* name, int namelen, void*)
{
    SystemImpl* self = Impl(this);
    if (id < 0 || !name || namelen <= 0)
        return FMOD_ERR_INVALID_PARAM;
    const char* text = "sdl";
    if (self->output == FMOD_OUTPUTTYPE_NOSOUND)
        text = "no sound";
    else if (self->output == FMOD_OUTPUTTYPE_NOSOUND_NRT)
        text = "no sound, not real time";
    else if (self->sdlAudio && SDL_GetCurrentAudioDriver())
        text = SDL_GetCurrentAudioDriver();
    // Cuts the text to fit and still terminates it: a namelen of 3 turns "no sound" into "no". The
    // check above keeps a negative length from becoming a huge size_t here.
    std::snprintf(name, size_t(namelen), "%s", text);
    return FMOD_OK;
}

FMOD_RESULT System::setSpeakerMode(FMOD_SPEAKERMODE speakermode)
{
    SystemImpl* self = Impl(this);
    if (self->initialized)
        return FMOD_ERR_INITIALIZED;
    // Keeps the stored mode inside the table that OutputChannels indexes.
    if (speakermode < FMOD_SPEAKERMODE_RAW || speakermode > FMOD_SPEAKERMODE_7POINT1)
        return FMOD_ERR_INVALID_PARAM;
    self->speakerMode = speakermode;
    return FMOD_OK;
}

FMOD_RESULT System::getSpeakerMode(FMOD_SPEAKERMODE* speakermode)
{
    if (!speakermode)
        return FMOD_ERR_INVALID_PARAM;
    *speakermode = Impl(this)->speakerMode;
    return FMOD_OK;
}

FMOD_RESULT System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    SystemImpl* self = Impl(this);
    if (self->initialized)
        return FMOD_ERR_INITIALIZED;
    if (bufferlength < 64 || bufferlength > 8192 || numbuffers < 2 || numbuffers > 16)
        return FMOD_ERR_INVALID_PARAM;
    self->bufferLength = bufferlength;
    self->numBuffers = numbuffers;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    SystemImpl* self = Impl(this);
    if (bufferlength)
        *bufferlength = self->bufferLength;
    if (numbuffers)
        *numbuffers = self->numBuffers;
    return FMOD_OK;
}

FMOD_RESULT System::setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int numoutputchannels, int maxinputchannels, FMOD_DSP_RESAMPLER resamplemethod)
{
    SystemImpl* self = Impl(this);
    if (self->initialized)
        return FMOD_ERR_INITIALIZED;
    if (samplerate < 8000 || samplerate > 192000 || numoutputchannels < 0 || numoutputchannels > 8 || maxinputchannels < 0 || maxinputchannels > 16)
        return FMOD_ERR_INVALID_PARAM;
    self->sampleRate = samplerate;
    self->format = format;
    self->resampler = resamplemethod;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels, int* maxinputchannels, FMOD_DSP_RESAMPLER* resamplemethod, int* bits)
{
    SystemImpl* self = Impl(this);
    if (samplerate)
        *samplerate = self->sampleRate;
    if (format)
        *format = self->format;
    // The channel count follows the speaker mode, so setSpeakerMode is the call that changes this
    // answer.
    if (numoutputchannels)
        *numoutputchannels = self->OutputChannels();
    if (maxinputchannels)
        *maxinputchannels = 16;
    if (resamplemethod)
        *resamplemethod = self->resampler;
    // The mix is made of 32-bit floats, whatever sample format was stored.
    if (bits)
        *bits = 32;
    return FMOD_OK;
}

FMOD_RESULT System::setSoftwareChannels(int numsoftwarechannels)
{
    SystemImpl* self = Impl(this);
    if (self->initialized)
        return FMOD_ERR_INITIALIZED;
    if (numsoftwarechannels < 0 || numsoftwarechannels > 4095)
        return FMOD_ERR_INVALID_PARAM;
    self->realChannels = numsoftwarechannels;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareChannels(int* numsoftwarechannels)
{
    if (!numsoftwarechannels)
        return FMOD_ERR_INVALID_PARAM;
    *numsoftwarechannels = Impl(this)->realChannels;
    return FMOD_OK;
}

FMOD_RESULT System::setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose, FMOD_FILE_READCALLBACK userread, FMOD_FILE_SEEKCALLBACK userseek, void*, void*, int)
{
    SystemImpl* self = Impl(this);
    // The four callbacks come as a set: all given, or all null to clear them. The negations turn
    // each pointer into a truth value, so an open callback without a seek callback is refused.
    if (!useropen != !userclose || !useropen != !userread || !useropen != !userseek)
        return FMOD_ERR_INVALID_PARAM;
    self->fileOpen = useropen;
    self->fileClose = userclose;
    self->fileRead = userread;
    self->fileSeek = userseek;
    return FMOD_OK;
}

FMOD_RESULT System::setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT filebuffersizetype)
{
    SystemImpl* self = Impl(this);
    if (filebuffersize == 0 || (filebuffersizetype != FMOD_TIMEUNIT_MS && filebuffersizetype != FMOD_TIMEUNIT_PCM && filebuffersizetype != FMOD_TIMEUNIT_PCMBYTES && filebuffersizetype != FMOD_TIMEUNIT_RAWBYTES))
        return FMOD_ERR_INVALID_PARAM;
    self->streamBufferSize = filebuffersize;
    self->streamBufferUnit = filebuffersizetype;
    return FMOD_OK;
}

FMOD_RESULT System::getStreamBufferSize(unsigned int* filebuffersize, FMOD_TIMEUNIT* filebuffersizetype)
{
    SystemImpl* self = Impl(this);
    if (filebuffersize)
        *filebuffersize = self->streamBufferSize;
    if (filebuffersizetype)
        *filebuffersizetype = self->streamBufferUnit;
    return FMOD_OK;
}

FMOD_RESULT System::setCallback(FMOD_SYSTEM_CALLBACK callback)
{
    Impl(this)->systemCallback = callback;
    return FMOD_OK;
}

// A null callback brings back the built-in minDistance / distance curve. UpdateAttenuation calls
// it from update with the system's lock released, and clamps its result to between 0 and 1.
FMOD_RESULT System::set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback)
{
    Impl(this)->rolloffCallback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    SystemImpl* self = Impl(this);
    // Written as negated comparisons so that NaN fails too. The distance factor must be above zero
    // because it scales the speed of sound, which the doppler ratio divides by; a factor of 2
    // gives 680 units per second.
    if (!(dopplerscale >= 0) || !(distancefactor > 0) || !(rolloffscale >= 0))
        return FMOD_ERR_INVALID_PARAM;
    self->dopplerScale = dopplerscale;
    self->distanceFactor = distancefactor;
    self->rolloffScale = rolloffscale;
    return FMOD_OK;
}

FMOD_RESULT System::get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale)
{
    SystemImpl* self = Impl(this);
    if (dopplerscale)
        *dopplerscale = self->dopplerScale;
    if (distancefactor)
        *distancefactor = self->distanceFactor;
    if (rolloffscale)
        *rolloffscale = self->rolloffScale;
    return FMOD_OK;
}

FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel, const FMOD_VECTOR* forward, const FMOD_VECTOR* up)
{
    SystemImpl* self = Impl(this);
    // There is a single listener, so index 0 is the only valid one.
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    // UpdateAttenuation copies these vectors under the same lock, so it never sees one half
    // written. A null argument leaves its vector as it was.
    std::lock_guard<std::mutex> guard(self->lock);
    if (pos)
        self->listenerPosition = *pos;
    if (vel)
        self->listenerVelocity = *vel;
    // Forward and up are stored as given, and their unscaled cross product serves as the right
    // vector. Azimuths hold only for unit vectors at right angles: with an up of length 2, a
    // source at 45 degrees would read as atan2(2, 1), about 63.
    if (forward)
        self->listenerForward = *forward;
    if (up)
        self->listenerUp = *up;
    return FMOD_OK;
}

FMOD_RESULT System::get3DListenerAttributes(int listener, FMOD_VECTOR* pos, FMOD_VECTOR* vel, FMOD_VECTOR* forward, FMOD_VECTOR* up)
{
    SystemImpl* self = Impl(this);
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    if (pos)
        *pos = self->listenerPosition;
    if (vel)
        *vel = self->listenerVelocity;
    if (forward)
        *forward = self->listenerForward;
    if (up)
        *up = self->listenerUp;
    return FMOD_OK;
}

// Builds the fixed parts of the graph, then starts the threads, then the output. On failure
// everything is undone through close, so the caller can change the settings and try again.
FMOD_RESULT System::init(int maxchannels, FMOD_INITFLAGS, void*)
{
    SystemImpl* self = Impl(this);
    if (self->initialized)
        return FMOD_ERR_INITIALIZED;
    if (maxchannels < 1 || maxchannels > 4095)
        return FMOD_ERR_INVALID_PARAM;
    self->maxChannels = maxchannels;
    // One slot per channel that can play at once, null meaning free. The vector keeps this size
    // until close; playSound steals a slot when none is free.
    self->slots.assign(size_t(maxchannels), nullptr);
    self->master = self->CreateGroup("FMOD master group");
    self->soundcard = self->CreateNode(DSPImpl::kSoundcard, nullptr, "Soundcard");
    self->systemReverb = self->CreateNode(DSPImpl::kSystemReverb, nullptr, "SFX Reverb");
    // The reverb is built for one sample rate and channel count, one reason why both are fixed
    // once the system is initialized.
    self->systemReverb->builtin = CreateBuiltinUnit(FMOD_DSP_TYPE_SFXREVERB, self->sampleRate, self->OutputChannels());
    self->reverbTarget = nullptr;
    self->reverbConnected = true;
    self->reverbActive = false;
    self->reverbWasActive = false;
    self->reverbBlend = ReverbOff();
    self->clock = 0;
    // close leaves this true, so it must be reset before the thread starts, or a second init would
    // launch a loader already told to stop.
    self->loaderStop = false;
    self->loaderThread = std::thread([self] { self->LoaderMain(); });
    // The output that is not real time advances only as mixForTest is called, so no stream thread
    // runs beside it.
    if (self->output != FMOD_OUTPUTTYPE_NOSOUND_NRT)
        self->StartStreamThread();
    // Set before StartOutput because close returns at once on an uninitialized system: if the
    // output failed with this still false, the threads and nodes made above would be left behind.
    self->initialized = true;
    FMOD_RESULT result = self->StartOutput();
    if (result != FMOD_OK)
    {
        close();
        return result;
    }
    // The baseline that update compares with, so the devices present at start-up are not reported
    // as a change.
    getNumDrivers(&self->lastDeviceCount);
    return FMOD_OK;
}

// Does nothing on a system that is not initialized, so release can call it at any time. The
// threads stop first and the data they read is deleted after that; swapping the two would leave a
// running thread with dangling pointers.
FMOD_RESULT System::close()
{
    SystemImpl* self = Impl(this);
    if (!self->initialized)
        return FMOD_OK;
    self->StopRecordings(nullptr);
    self->StopOutput();
    self->StopStreamThread();
    {
        // The flag is set under the lock that guards the queue, so the loader cannot test it, miss
        // the change and then sleep through the wake-up below. Queued loads are marked cancelled.
        std::lock_guard<std::mutex> guard(self->loaderLock);
        self->loaderStop = true;
        for (SoundImpl* queued : self->loaderQueue)
            queued->cancelled = true;
    }
    self->loaderWake.notify_all();
    if (self->loaderThread.joinable())
        self->loaderThread.join();
    // The loader has been joined, so its queue needs no lock any more. The sounds in it are not
    // deleted here: createSound also put them in the sounds list, which is freed below.
    self->loaderQueue.clear();
    // Channels end without callbacks: their owners are being torn down with the system.
    for (ChannelImpl*& channel : self->slots)
    {
        delete channel;
        channel = nullptr;
    }
    for (ChannelImpl* channel : self->endedChannels)
        delete channel;
    self->endedChannels.clear();
    // Sounds go after the channels that point to them. Sub-sounds are freed through their parent,
    // as createSound lists only the sound it made.
    for (SoundImpl* sound : self->sounds)
    {
        for (SoundImpl* sub : sound->subSounds)
            delete sub;
        delete sound;
    }
    self->sounds.clear();
    // The output has stopped, so a stamp still waiting for a block might never come due; all
    // releases run now.
    self->CollectGraveyard(true);
    for (DSPImpl* unit : self->units)
    {
        // The counterpart of the create callback in createDSP. It runs before the delete because
        // the state it receives lives inside the unit.
        if (unit->description.release)
            unit->description.release(&unit->state);
        delete unit;
    }
    self->units.clear();
    for (GroupImpl* group : self->groups)
        delete group;
    self->groups.clear();
    // The master group is not in the groups list, which holds what createChannelGroup made, so it
    // is deleted on its own.
    delete self->master;
    self->master = nullptr;
    for (ReverbImpl* reverb : self->reverbs)
        delete reverb;
    self->reverbs.clear();
    delete self->systemReverb;
    self->systemReverb = nullptr;
    delete self->soundcard;
    self->soundcard = nullptr;
    self->reverbTarget = nullptr;
    self->slots.clear();
    // Cleared last: from here the configuration setters and init are accepted again.
    self->initialized = false;
    return FMOD_OK;
}

// The regular tick on the main thread. It refreshes the 3D values the mixer reads, delivers end
// callbacks and frees what the mixer no longer uses; without it ended channels and buried releases
// pile up.
FMOD_RESULT System::update()
{
    SystemImpl* self = Impl(this);
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // End callbacks of channels that finished, were stolen or ended by a new play
    // of their stream.
    std::vector<ChannelImpl*> ended;
    std::vector<ChannelImpl*> live;
    {
        std::lock_guard<std::mutex> guard(self->lock);
        // The swap hands the ended channels to this call, so each is finished once. A channel that
        // ends during the callbacks below lands in the emptied list and waits for the next update.
        ended.swap(self->endedChannels);
        for (ChannelImpl* channel : self->slots)
            if (channel)
                live.push_back(channel);
    }
    // Attenuation first: an end callback may free any channel of the list.
    for (ChannelImpl* channel : live)
        self->UpdateAttenuation(channel);
    // The listener may have moved through the 3D reverbs.
    self->UpdateReverbBlend();
    // The lock is not held here, so a callback may call playSound, which takes it.
    for (ChannelImpl* channel : ended)
        self->FinishChannel(channel);
    self->CollectGraveyard(false);
    if (self->sdlAudio && self->systemCallback)
    {
        int count = std::max(0, SDL_GetNumAudioDevices(0));
        // A negative stored count means none is known yet, and nothing is reported. A change that
        // happens while no callback is set is reported by the first update after one is set, since
        // the count is refreshed only in this branch.
        if (self->lastDeviceCount >= 0 && count != self->lastDeviceCount)
        {
            // Stored before the call, so an update made from inside the callback does not report
            // the same change again.
            self->lastDeviceCount = count;
            self->systemCallback(this, FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr);
        }
        self->lastDeviceCount = count;
    }
    return FMOD_OK;
}

FMOD_RESULT System::createStream(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    return createSound(name_or_data, mode | FMOD_CREATESTREAM, exinfo, sound);
}

// Clears the result first, so every later failure leaves the caller with null. A blocking call
// loads here and lists the sound only once it is usable; a non-blocking one lists it at once and
// leaves the loading to the loader thread.
FMOD_RESULT System::createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    SystemImpl* self = Impl(this);
    if (!sound)
        return FMOD_ERR_INVALID_PARAM;
    *sound = nullptr;
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // The size check refuses a structure laid out differently from this one, whose fields would be
    // read at the wrong offsets.
    if (exinfo && exinfo->cbsize != int(sizeof(FMOD_CREATESOUNDEXINFO)))
        return FMOD_ERR_INVALID_PARAM;
    if (!name_or_data && !(mode & FMOD_OPENUSER))
        return FMOD_ERR_INVALID_PARAM;
    // Memory and user-made sounds have no file to take a length from, so the caller must give one.
    if ((mode & (FMOD_OPENMEMORY | FMOD_OPENUSER)) && (!exinfo || exinfo->length == 0))
        return FMOD_ERR_INVALID_PARAM;

    SoundImpl* created = new SoundImpl();
    created->system = self;
    created->mode = mode;
    if (exinfo)
    {
        created->exinfo = *exinfo;
        created->hasExinfo = true;
        created->userData = exinfo->userdata;
    }
    if (mode & FMOD_OPENMEMORY)
    {
        // The caller may free its bytes once createSound returns.
        if (!created->bytes.Resize(exinfo->length))
        {
            delete created;
            return FMOD_ERR_MEMORY;
        }
        std::memcpy(created->bytes.Data(), name_or_data, exinfo->length);
    }
    else if (name_or_data && !(mode & FMOD_OPENUSER))
    {
        // The name goes into one field or the other, depending on whether the caller brought an
        // open callback for this sound alone; the callbacks from setFileSystem play no part in
        // this choice.
        if (exinfo && exinfo->useropen)
            created->userFileName = name_or_data;
        else
            created->name = name_or_data;
    }

    if (mode & FMOD_NONBLOCKING)
    {
        {
            std::lock_guard<std::mutex> guard(self->lock);
            // Listed before it is queued, so close can find and free it however far the load has
            // come.
            self->sounds.push_back(created);
        }
        self->QueueLoad(created);
        *sound = created;
        // This only says that the load is queued. Its outcome shows in openState: playSound
        // answers FMOD_ERR_NOTREADY until then, or the stored result if the load failed.
        return FMOD_OK;
    }
    // Runs without the system's lock, so a slow load does not block the threads that need it.
    FMOD_RESULT result = created->Load();
    if (result != FMOD_OK)
    {
        // A load can fail after making some sub-sounds. The sound is on no list yet, so close
        // would not find them and they are freed here.
        for (SoundImpl* sub : created->subSounds)
            delete sub;
        delete created;
        return result;
    }
    {
        std::lock_guard<std::mutex> guard(self->lock);
        self->sounds.push_back(created);
    }
    *sound = created;
    return FMOD_OK;
}

FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** channelgroup)
{
    SystemImpl* self = Impl(this);
    if (!channelgroup)
        return FMOD_ERR_INVALID_PARAM;
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    GroupImpl* group = self->CreateGroup(name);
    std::lock_guard<std::mutex> guard(self->lock);
    // New groups hang below the master group until addGroup moves them.
    group->parent = self->master;
    // Two lists with two purposes: children forms the tree under the master, while groups records
    // what close must delete.
    self->master->children.push_back(group);
    self->groups.push_back(group);
    *channelgroup = group;
    return FMOD_OK;
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** channelgroup)
{
    SystemImpl* self = Impl(this);
    if (!channelgroup)
        return FMOD_ERR_INVALID_PARAM;
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    *channelgroup = self->master;
    return FMOD_OK;
}

FMOD_RESULT System::createDSP(FMOD_DSP_DESCRIPTION* description, DSP** dsp)
{
    SystemImpl* self = Impl(this);
    if (!description || !dsp)
        return FMOD_ERR_INVALID_PARAM;
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    DSPImpl* unit = new DSPImpl();
    unit->system = self;
    unit->description = *description;
    // The copied name may fill its array with no terminator, so the last byte is forced to zero.
    unit->description.name[sizeof(unit->description.name) - 1] = '\0';
    // Set before create runs, so the callback can find its unit through the state.
    unit->state.instance = unit;
    unit->userData = description->userdata;
    if (unit->description.create)
    {
        // Called without the lock, so it may call back into the system. If it fails, its error is
        // passed on and the unit is deleted without its release callback.
        FMOD_RESULT result = unit->description.create(&unit->state);
        if (result != FMOD_OK)
        {
            delete unit;
            return result;
        }
    }
    std::lock_guard<std::mutex> guard(self->lock);
    self->units.push_back(unit);
    *dsp = unit;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    SystemImpl* self = Impl(this);
    // Loaded once, so the two halves belong to the same value: 4294967298 comes back as hi 1 and
    // lo 2.
    uint64_t clock = self->clock.load();
    if (hi)
        *hi = unsigned(clock >> 32);
    if (lo)
        *lo = unsigned(clock);
    return FMOD_OK;
}

// Counts the occupied slots, so a paused channel counts as playing.
FMOD_RESULT System::getChannelsPlaying(int* channels)
{
    SystemImpl* self = Impl(this);
    if (!channels)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(self->lock);
    *channels = int(std::count_if(self->slots.begin(), self->slots.end(), [](ChannelImpl* c) { return c != nullptr; }));
    return FMOD_OK;
}

FMOD_RESULT System::getCPUUsage(float* dsp, float* stream, float* geometry, float* update, float* total)
{
    for (float* value : {dsp, stream, geometry, update, total})
        if (value)
            *value = 0.0f;
    return FMOD_OK;
}

FMOD_RESULT System::mixForTest(unsigned int frames, float* out)
{
    SystemImpl* self = Impl(this);
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // Here the caller's thread does the mixer's work, so this is limited to the output that is not
    // driven in real time.
    if (self->output != FMOD_OUTPUTTYPE_NOSOUND_NRT)
        return FMOD_ERR_UNSUPPORTED;
    if (out)
        self->Mix(out, frames);
    else
    {
        // Without a buffer the block is still mixed and then dropped, so time moves on. The size
        // is frames times channels, 3072 floats for 512 frames on six speakers; a caller's own
        // buffer must be as large.
        std::vector<float> scratch(size_t(frames) * self->OutputChannels());
        self->Mix(scratch.data(), frames);
    }
    return FMOD_OK;
}

FMOD_RESULT System::getVoiceCounts(int* playing, int* real)
{
    SystemImpl* self = Impl(this);
    std::lock_guard<std::mutex> guard(self->lock);
    if (playing)
        *playing = self->lastPlaying;
    if (real)
        *real = self->lastReal;
    return FMOD_OK;
}

// Prepares the channel outside the lock, then claims the stream and a slot under it. Both accepted
// channel indexes take the same path.
FMOD_RESULT System::playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel)
{
    SystemImpl* self = Impl(this);
    if (channel)
        *channel = nullptr;
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    if (!sound || (channelid != FMOD_CHANNEL_FREE && channelid != FMOD_CHANNEL_REUSE))
        return FMOD_ERR_INVALID_PARAM;
    SoundImpl* played = Impl(sound);
    if (played->openState.load() != FMOD_OPENSTATE_READY)
        return played->openState.load() == FMOD_OPENSTATE_ERROR ? played->openResult : FMOD_ERR_NOTREADY;
    // Without channels of its own the sound has nothing to play, and one of its sub-sounds must be
    // played instead.
    if (played->info.channels <= 0)
        return FMOD_ERR_SUBSOUNDS;

    ChannelImpl* created = new ChannelImpl();
    created->system = self;
    created->sound = played;
    created->group = self->master;
    created->paused = paused;
    created->mode = played->mode;
    created->frequency = played->defaultFrequency;
    created->priority = played->defaultPriority;
    // A mode that names both 2D and 3D plays in 2D.
    created->panLevel = (played->mode & FMOD_3D) && !(played->mode & FMOD_2D) ? 1.0f : 0.0f;
    if ((played->mode & FMOD_CREATECOMPRESSEDSAMPLE) && !played->IsStream())
    {
        // Each channel gets its own decoder, so several can play the same compressed sample at
        // different positions. It is made before the lock is taken.
        created->ownDecoder = played->CreateDecoder();
        if (!created->ownDecoder)
        {
            delete created;
            return FMOD_ERR_FORMAT;
        }
    }

    std::lock_guard<std::mutex> guard(self->lock);
    if (played->IsStream())
    {
        // A stream has one decoder and so plays once at a time: a new play ends the old one.
        if (played->streamChannel)
            self->EndChannelLocked(played->streamChannel);
        if (played->streamDecoder)
            played->streamDecoder->Seek(0);
        // Must follow the ending of the old channel, which clears streamChannel and tells the user
        // stream it has stopped; the other way round, the new play would be marked as stopped.
        played->streamChannel = created;
        if (played->userStream)
            played->userStream->SetPlaying(true);
    }
    // If this play just ended the stream's old channel, that slot is empty by now and can be taken
    // here.
    auto freeSlot = std::find(self->slots.begin(), self->slots.end(), nullptr);
    if (freeSlot == self->slots.end())
    {
        // Take the least important channel (highest priority value, then the
        // quietest) when it is not more important than the new one.
        ChannelImpl* victim = nullptr;
        // Among priorities 50, 128 and 200 the 200 is chosen. Equal priorities go by the lower
        // audibility, and on a full tie the earlier slot is kept because the comparisons are
        // strict.
        for (ChannelImpl* candidate : self->slots)
            if (!victim || candidate->priority > victim->priority ||
                (candidate->priority == victim->priority && candidate->Audibility() < victim->Audibility()))
                victim = candidate;
        // A new sound of priority 100 cannot push out a victim of 50, but it can replace one of
        // 100 or more.
        if (!victim || victim->priority < created->priority)
        {
            // Takes back the claim made above; otherwise the sound would keep a pointer to the
            // channel deleted below.
            if (played->streamChannel == created)
            {
                played->streamChannel = nullptr;
                if (played->userStream)
                    played->userStream->SetPlaying(false);
            }
            delete created;
            return FMOD_ERR_CHANNEL_ALLOC;
        }
        // Empties the victim's slot, so the second search succeeds. The victim itself lives on in
        // endedChannels until the next update runs its end callback.
        self->EndChannelLocked(victim);
        freeSlot = std::find(self->slots.begin(), self->slots.end(), nullptr);
    }
    *freeSlot = created;
    if (channel)
        *channel = created;
    return FMOD_OK;
}

// The caller holds the lock, so no callback is made here: the channel leaves its slot and moves to
// endedChannels, to be finished later. The ended flag makes a second call harmless; queued twice,
// the channel would be deleted twice.
void SystemImpl::EndChannelLocked(ChannelImpl* channel)
{
    if (channel->ended)
        return;
    channel->ended = true;
    auto slot = std::find(slots.begin(), slots.end(), channel);
    if (slot != slots.end())
        *slot = nullptr;
    // The link is cleared only if it still names this channel, so a newer play of the same stream
    // is left alone.
    if (channel->sound && channel->sound->streamChannel == channel)
    {
        channel->sound->streamChannel = nullptr;
        if (channel->sound->userStream)
            channel->sound->userStream->SetPlaying(false);
    }
    if (channel->dspSource && channel->dspSource->playingChannel == channel)
        channel->dspSource->playingChannel = nullptr;
    endedChannels.push_back(channel);
}

// Call it without the lock and once per channel, after the channel has left both slots and
// endedChannels. The channel is still valid during its callback; every pointer to it is dead
// afterwards.
void SystemImpl::FinishChannel(ChannelImpl* channel)
{
    if (channel->callback)
        channel->callback(channel, FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
    delete channel;
}

// Ends and finishes, before it returns, every channel that plays this sound or a direct sub-sound
// of it. Unlike other endings, these do not wait for the next update.
void SystemImpl::StopChannelsOf(SoundImpl* sound)
{
    std::vector<ChannelImpl*> stopped;
    {
        std::lock_guard<std::mutex> guard(lock);
        for (ChannelImpl* channel : slots)
            if (channel && (channel->sound == sound || (channel->sound && channel->sound->parent == sound)))
                stopped.push_back(channel);
        for (ChannelImpl* channel : stopped)
        {
            EndChannelLocked(channel);
            // EndChannelLocked has just put this channel at the back of the list. It is taken off
            // again because it is finished below; left there, the next update would delete it a
            // second time.
            endedChannels.pop_back();
        }
        // Channels that ended earlier but still wait for update point to the sound too, so they
        // are taken along.
        for (size_t i = 0; i < endedChannels.size();)
        {
            ChannelImpl* channel = endedChannels[i];
            if (channel->sound == sound || (channel->sound && channel->sound->parent == sound))
            {
                stopped.push_back(channel);
                endedChannels.erase(endedChannels.begin() + i);
            }
            else
                ++i;
        }
    }
    // Finished only after the lock is released, since the end callbacks may call back into the
    // system.
    for (ChannelImpl* channel : stopped)
        FinishChannel(channel);
}
}
