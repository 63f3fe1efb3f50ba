// Our sound layer: the system, sounds, channels, channel groups and units that the
// audio subsystem calls, implemented with our own float mixer, our decoders (WAV,
// IMA ADPCM, our sound bank container) and libvorbisfile, and output through SDL2.
//
// Values that the engine's stored data or logs depend on (result codes, mode bits,
// sound types and formats, speaker modes) are fixed here once; everything else
// (the mixer's inner working, threads, the bank container) is ours.
//
// Threads: every call is made on the engine's main thread except the memory and
// file callbacks (any thread) and a unit's read callback (the mixer thread: the SDL
// audio callback, our no-sound thread, or the caller of System::mixForTest). The end
// callback of a channel and the system callback run on the main thread, inside
// System::update and Channel::stop.
#pragma once

#include <cstdint>

#define F_CALLBACK

typedef int FMOD_RESULT;
typedef unsigned int FMOD_MODE;
typedef unsigned int FMOD_CAPS;
typedef unsigned int FMOD_INITFLAGS;
typedef unsigned int FMOD_TIMEUNIT;
typedef unsigned int FMOD_MEMORY_TYPE;
typedef unsigned int FMOD_DEBUGLEVEL;

// Results. 0 to 95 have a text (FMOD_ErrorString); the numbers are fixed because the
// engine logs and compares them.
enum
{
    FMOD_OK = 0,
    FMOD_ERR_BADCOMMAND = 1,
    FMOD_ERR_CHANNEL_ALLOC = 2,
    FMOD_ERR_CHANNEL_STOLEN = 3,
    FMOD_ERR_DSP_CONNECTION = 6,
    FMOD_ERR_DSP_FORMAT = 7,
    FMOD_ERR_DSP_NOTFOUND = 8,
    FMOD_ERR_DSP_RUNNING = 9,
    FMOD_ERR_FILE_BAD = 19,
    FMOD_ERR_FILE_COULDNOTSEEK = 20,
    FMOD_ERR_FILE_EOF = 22,
    FMOD_ERR_FILE_NOTFOUND = 23,
    FMOD_ERR_FORMAT = 25,
    FMOD_ERR_INITIALIZATION = 31,
    FMOD_ERR_INITIALIZED = 32,
    FMOD_ERR_INTERNAL = 33,
    FMOD_ERR_INVALID_HANDLE = 36,
    FMOD_ERR_INVALID_PARAM = 37,
    FMOD_ERR_INVALID_POSITION = 38,
    FMOD_ERR_INVALID_SPEAKER = 39,
    FMOD_ERR_MEMORY = 43,
    FMOD_ERR_NEEDS3D = 45,
    FMOD_ERR_NOTREADY = 46,
    FMOD_ERR_OUTPUT_CREATEBUFFER = 56,
    FMOD_ERR_OUTPUT_DRIVERCALL = 57,
    FMOD_ERR_OUTPUT_FORMAT = 58,
    FMOD_ERR_OUTPUT_INIT = 59,
    FMOD_ERR_SUBSOUNDS = 67,
    FMOD_ERR_TOOMANYCHANNELS = 72,
    FMOD_ERR_UNINITIALIZED = 79,
    FMOD_ERR_UNSUPPORTED = 80,
    FMOD_ERR_VERSION = 83,
    FMOD_RESULT_TEXT_COUNT = 96
};

// The text of a result; "Unknown error." above the last known code.
const char* FMOD_ErrorString(FMOD_RESULT result);

// Mode bits. 0x2 to 0x10000 are the values the engine's clips compute; the loop-off,
// 2D and ignore-tags bits are ours.
enum : unsigned int
{
    FMOD_DEFAULT = 0x0,
    FMOD_LOOP_OFF = 0x1,
    FMOD_LOOP_NORMAL = 0x2,
    FMOD_LOOP_BIDI = 0x4,
    FMOD_2D = 0x8,
    FMOD_3D = 0x10,
    FMOD_HARDWARE = 0x20,
    FMOD_SOFTWARE = 0x40,
    FMOD_CREATESTREAM = 0x80,
    FMOD_CREATESAMPLE = 0x100,
    FMOD_CREATECOMPRESSEDSAMPLE = 0x200,
    FMOD_OPENUSER = 0x400,
    FMOD_OPENMEMORY = 0x800,
    FMOD_OPENRAW = 0x1000,
    FMOD_OPENONLY = 0x2000,
    FMOD_ACCURATETIME = 0x4000,
    FMOD_MPEGSEARCH = 0x8000,
    FMOD_NONBLOCKING = 0x10000,
    FMOD_IGNORETAGS = 0x2000000
};

enum FMOD_SOUND_TYPE
{
    FMOD_SOUND_TYPE_UNKNOWN = 0,
    FMOD_SOUND_TYPE_FSB = 8,       // our sound bank container (see BankFormat.h)
    FMOD_SOUND_TYPE_IT = 10,
    FMOD_SOUND_TYPE_MOD = 12,
    FMOD_SOUND_TYPE_MPEG = 13,
    FMOD_SOUND_TYPE_OGGVORBIS = 14,
    FMOD_SOUND_TYPE_RAW = 16,
    FMOD_SOUND_TYPE_S3M = 17,
    FMOD_SOUND_TYPE_USER = 19,
    FMOD_SOUND_TYPE_WAV = 20,
    FMOD_SOUND_TYPE_XM = 21
};

enum FMOD_SOUND_FORMAT
{
    FMOD_SOUND_FORMAT_NONE = 0,
    FMOD_SOUND_FORMAT_PCM8 = 1,
    FMOD_SOUND_FORMAT_PCM16 = 2,
    FMOD_SOUND_FORMAT_PCM24 = 3,
    FMOD_SOUND_FORMAT_PCM32 = 4,
    FMOD_SOUND_FORMAT_PCMFLOAT = 5,
    // Ours: the encoded forms our decoders read.
    FMOD_SOUND_FORMAT_IMAADPCM = 6,
    FMOD_SOUND_FORMAT_VORBIS = 7
};

// The unit types the engine asks for by number; every other number is refused.
enum FMOD_DSP_TYPE
{
    FMOD_DSP_TYPE_UNKNOWN = 0,
    FMOD_DSP_TYPE_MIXER = 1,
    FMOD_DSP_TYPE_LOWPASS = 3,
    FMOD_DSP_TYPE_HIGHPASS = 5,
    FMOD_DSP_TYPE_ECHO = 6,
    FMOD_DSP_TYPE_DISTORTION = 8,
    FMOD_DSP_TYPE_CHORUS = 12,
    FMOD_DSP_TYPE_SFXREVERB = 17,
    FMOD_DSP_TYPE_FORCEINT = 65536
};

// Parameter indices of the built-in units. Every unit clamps what it is given to
// its range; getParameterInfo tells the ranges and defaults.
enum
{
    FMOD_DSP_LOWPASS_CUTOFF = 0,      // hertz, 10 to 22000 (and below half the rate), 5000
    FMOD_DSP_LOWPASS_RESONANCE = 1,   // 1 to 10, 1 (1 is maximally flat)
    FMOD_DSP_HIGHPASS_CUTOFF = 0,
    FMOD_DSP_HIGHPASS_RESONANCE = 1,
    FMOD_DSP_ECHO_DELAY = 0,          // milliseconds, 10 to 5000, 500
    FMOD_DSP_ECHO_DECAYRATIO = 1,     // 0 to 1, 0.5
    FMOD_DSP_ECHO_MAXCHANNELS = 2,    // 0 to 16, 0 (every channel is echoed)
    FMOD_DSP_ECHO_DRYMIX = 3,         // 0 to 1, 1
    FMOD_DSP_ECHO_WETMIX = 4,         // 0 to 1, 1
    FMOD_DSP_DISTORTION_LEVEL = 0,    // 0 to 1, 0.5
    FMOD_DSP_CHORUS_DRYMIX = 0,       // 0 to 1, 0.5
    FMOD_DSP_CHORUS_WETMIX1 = 1,      // 0 to 1, 0.5 each
    FMOD_DSP_CHORUS_WETMIX2 = 2,
    FMOD_DSP_CHORUS_WETMIX3 = 3,
    FMOD_DSP_CHORUS_DELAY = 4,        // milliseconds, 0.1 to 100, 40
    FMOD_DSP_CHORUS_RATE = 5,         // hertz, 0 to 20, 0.8
    FMOD_DSP_CHORUS_DEPTH = 6,        // 0 to 1, 0.03
    FMOD_DSP_CHORUS_FEEDBACK = 7,     // 0 to 1, 0
    FMOD_DSP_SFXREVERB_DRYLEVEL = 0,  // millibels, -10000 to 0, 0
    FMOD_DSP_SFXREVERB_ROOM = 1,      // millibels, -10000 to 0, -10000
    FMOD_DSP_SFXREVERB_ROOMHF = 2,    // millibels, -10000 to 0, 0
    FMOD_DSP_SFXREVERB_DECAYTIME = 3, // seconds, 0.1 to 20, 1
    FMOD_DSP_SFXREVERB_DECAYHFRATIO = 4,       // 0.1 to 2, 0.5
    FMOD_DSP_SFXREVERB_REFLECTIONSLEVEL = 5,   // millibels, -10000 to 1000, -10000
    FMOD_DSP_SFXREVERB_REFLECTIONSDELAY = 6,   // seconds, 0 to 0.3, 0.02
    FMOD_DSP_SFXREVERB_REVERBLEVEL = 7,        // millibels, -10000 to 2000, 0
    FMOD_DSP_SFXREVERB_REVERBDELAY = 8,        // seconds, 0 to 0.1, 0.04
    FMOD_DSP_SFXREVERB_DIFFUSION = 9,          // percent, 0 to 100, 100
    FMOD_DSP_SFXREVERB_DENSITY = 10,           // percent, 0 to 100, 100
    FMOD_DSP_SFXREVERB_HFREFERENCE = 11,       // hertz, 20 to 20000, 5000
    FMOD_DSP_SFXREVERB_ROOMLF = 12,            // millibels, -10000 to 0, 0
    FMOD_DSP_SFXREVERB_LFREFERENCE = 13        // hertz, 20 to 10000, 250
};

// Windows of ChannelGroup::getSpectrum.
enum FMOD_DSP_FFT_WINDOW
{
    FMOD_DSP_FFT_WINDOW_RECT = 0,
    FMOD_DSP_FFT_WINDOW_TRIANGLE,
    FMOD_DSP_FFT_WINDOW_HAMMING,
    FMOD_DSP_FFT_WINDOW_HANNING,
    FMOD_DSP_FFT_WINDOW_BLACKMAN,
    FMOD_DSP_FFT_WINDOW_BLACKMANHARRIS,
    FMOD_DSP_FFT_WINDOW_MAX
};

enum FMOD_OUTPUTTYPE
{
    FMOD_OUTPUTTYPE_AUTODETECT = 0,
    FMOD_OUTPUTTYPE_NOSOUND = 2,
    // Ours: SDL2 audio (the default) and the test output, which mixes only inside
    // System::mixForTest.
    FMOD_OUTPUTTYPE_SDL = 30,
    FMOD_OUTPUTTYPE_NOSOUND_NRT = 31
};

enum FMOD_SPEAKERMODE
{
    FMOD_SPEAKERMODE_RAW = 0,
    FMOD_SPEAKERMODE_MONO = 1,
    FMOD_SPEAKERMODE_STEREO = 2,
    FMOD_SPEAKERMODE_QUAD = 3,
    FMOD_SPEAKERMODE_SURROUND = 4,
    FMOD_SPEAKERMODE_5POINT1 = 5,
    FMOD_SPEAKERMODE_7POINT1 = 6
};

enum FMOD_DSP_RESAMPLER
{
    FMOD_DSP_RESAMPLER_NOINTERP = 0,
    FMOD_DSP_RESAMPLER_LINEAR = 1
};

enum FMOD_OPENSTATE
{
    FMOD_OPENSTATE_READY = 0,
    FMOD_OPENSTATE_LOADING = 1,
    FMOD_OPENSTATE_ERROR = 2,
    FMOD_OPENSTATE_CONNECTING = 3,
    FMOD_OPENSTATE_BUFFERING = 4,
    FMOD_OPENSTATE_SEEKING = 5
};

enum : unsigned int
{
    FMOD_TIMEUNIT_MS = 0x1,
    FMOD_TIMEUNIT_PCM = 0x2,
    FMOD_TIMEUNIT_PCMBYTES = 0x4,
    FMOD_TIMEUNIT_RAWBYTES = 0x8
};

enum FMOD_DELAYTYPE
{
    FMOD_DELAYTYPE_END_MS = 0,
    FMOD_DELAYTYPE_DSPCLOCK_START = 1,
    FMOD_DELAYTYPE_DSPCLOCK_END = 2,
    FMOD_DELAYTYPE_DSPCLOCK_PAUSE = 3,
    FMOD_DELAYTYPE_MAX = 4
};

enum FMOD_CHANNELINDEX
{
    FMOD_CHANNEL_FREE = -1,
    FMOD_CHANNEL_REUSE = -2
};

enum FMOD_CHANNEL_CALLBACKTYPE
{
    FMOD_CHANNEL_CALLBACKTYPE_END = 0,
    FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE = 1,
    FMOD_CHANNEL_CALLBACKTYPE_SYNCPOINT = 2,
    FMOD_CHANNEL_CALLBACKTYPE_OCCLUSION = 3
};

enum FMOD_SYSTEM_CALLBACKTYPE
{
    FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED = 0,
    FMOD_SYSTEM_CALLBACKTYPE_MEMORYALLOCATIONFAILED = 2
};

enum : unsigned int
{
    FMOD_INIT_NORMAL = 0x0
};

enum : unsigned int
{
    FMOD_CAPS_NONE = 0x0,
    FMOD_CAPS_OUTPUT_MULTICHANNEL = 0x2,
    // The sample formats a device delivers (the record caps).
    FMOD_CAPS_OUTPUT_FORMAT_PCM8 = 0x8,
    FMOD_CAPS_OUTPUT_FORMAT_PCM16 = 0x10,
    FMOD_CAPS_OUTPUT_FORMAT_PCM24 = 0x20,
    FMOD_CAPS_OUTPUT_FORMAT_PCM32 = 0x40,
    FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT = 0x80
};

// Memory types of the allocation callbacks.
enum : unsigned int
{
    FMOD_MEMORY_STREAM_FILE = 0x1,
    FMOD_MEMORY_STREAM_DECODE = 0x2,
    FMOD_MEMORY_SAMPLEDATA = 0x4,
    FMOD_MEMORY_DSP_OUTPUTBUFFER = 0x8,
    FMOD_MEMORY_NORMAL = 0x10,
    FMOD_MEMORY_ALL = 0xFFFFFFFF
};

struct FMOD_VECTOR
{
    float x, y, z;
};

// A 3D reverb's properties: twenty 32-bit fields, no pointers, so the same 80
// bytes on every platform. Levels are millibels, times seconds, references
// hertz, diffusion and density percent.
struct FMOD_REVERB_PROPERTIES
{
    int Instance;
    int Environment;
    float EnvDiffusion;
    int Room;
    int RoomHF;
    int RoomLF;
    float DecayTime;
    float DecayHFRatio;
    float DecayLFRatio;
    int Reflections;
    float ReflectionsDelay;
    int Reverb;
    float ReverbDelay;
    float ModulationTime;
    float ModulationDepth;
    float HFReference;
    float LFReference;
    float Diffusion;
    float Density;
    unsigned int Flags;
};
static_assert(sizeof(FMOD_REVERB_PROPERTIES) == 80, "the reverb record is twenty 32-bit fields");

// Every field is used as given; our channels keep Room (the send to the system
// reverb in millibels) and pass the rest back unchanged.
struct FMOD_REVERB_CHANNELPROPERTIES
{
    int Direct;
    int Room;
    unsigned int Flags;
    void* ConnectionPoint;
};

namespace FMOD
{
class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection;
class Reverb;
}

typedef FMOD_RESULT (F_CALLBACK* FMOD_FILE_OPENCALLBACK)(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
typedef FMOD_RESULT (F_CALLBACK* FMOD_FILE_CLOSECALLBACK)(void* handle, void* userdata);
typedef FMOD_RESULT (F_CALLBACK* FMOD_FILE_READCALLBACK)(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
typedef FMOD_RESULT (F_CALLBACK* FMOD_FILE_SEEKCALLBACK)(void* handle, unsigned int pos, void* userdata);
typedef void* (F_CALLBACK* FMOD_MEMORY_ALLOCCALLBACK)(unsigned int size, FMOD_MEMORY_TYPE type, const char* sourcestr);
typedef void* (F_CALLBACK* FMOD_MEMORY_REALLOCCALLBACK)(void* ptr, unsigned int size, FMOD_MEMORY_TYPE type, const char* sourcestr);
typedef void (F_CALLBACK* FMOD_MEMORY_FREECALLBACK)(void* ptr, FMOD_MEMORY_TYPE type, const char* sourcestr);
typedef FMOD_RESULT (F_CALLBACK* FMOD_CHANNEL_CALLBACK)(FMOD::Channel* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* commanddata1, void* commanddata2);
typedef FMOD_RESULT (F_CALLBACK* FMOD_SYSTEM_CALLBACK)(FMOD::System* system, FMOD_SYSTEM_CALLBACKTYPE type, void* commanddata1, void* commanddata2);
typedef float (F_CALLBACK* FMOD_3D_ROLLOFFCALLBACK)(FMOD::Channel* channel, float distance);
typedef FMOD_RESULT (F_CALLBACK* FMOD_SOUND_PCMREADCALLBACK)(FMOD::Sound* sound, void* data, unsigned int datalen);
typedef FMOD_RESULT (F_CALLBACK* FMOD_SOUND_PCMSETPOSCALLBACK)(FMOD::Sound* sound, int subsound, unsigned int position, FMOD_TIMEUNIT postype);

// Extra information for System::createSound. cbsize must be sizeof of this record.
struct FMOD_CREATESOUNDEXINFO
{
    int cbsize;
    unsigned int length;              // bytes of the file to read (0: to its end); for OPENUSER the sound's bytes
    unsigned int fileoffset;          // where the data starts in the file
    int numchannels;                  // OPENUSER, OPENRAW
    int defaultfrequency;             // OPENUSER, OPENRAW
    FMOD_SOUND_FORMAT format;         // OPENUSER, OPENRAW
    unsigned int decodebuffersize;
    int initialsubsound;
    int numsubsounds;
    int* inclusionlist;
    int inclusionlistnum;
    FMOD_SOUND_PCMREADCALLBACK pcmreadcallback;
    FMOD_SOUND_PCMSETPOSCALLBACK pcmsetposcallback;
    void* nonblockcallback;
    const char* dlsname;
    const char* encryptionkey;
    int maxpolyphony;
    void* userdata;                   // Sound::getUserData answers it until setUserData
    FMOD_SOUND_TYPE suggestedsoundtype;
    FMOD_FILE_OPENCALLBACK useropen;
    FMOD_FILE_CLOSECALLBACK userclose;
    FMOD_FILE_READCALLBACK userread;
    FMOD_FILE_SEEKCALLBACK userseek;
};

// A unit's processing state, handed to its callbacks.
struct FMOD_DSP_STATE
{
    FMOD::DSP* instance;
    void* plugindata;
    unsigned short speakermask;
};

typedef FMOD_RESULT (F_CALLBACK* FMOD_DSP_CREATECALLBACK)(FMOD_DSP_STATE* dsp_state);
typedef FMOD_RESULT (F_CALLBACK* FMOD_DSP_RELEASECALLBACK)(FMOD_DSP_STATE* dsp_state);
typedef FMOD_RESULT (F_CALLBACK* FMOD_DSP_RESETCALLBACK)(FMOD_DSP_STATE* dsp_state);
typedef FMOD_RESULT (F_CALLBACK* FMOD_DSP_READCALLBACK)(FMOD_DSP_STATE* dsp_state, float* inbuffer, float* outbuffer, unsigned int length, int inchannels, int outchannels);

typedef FMOD_RESULT (F_CALLBACK* FMOD_DSP_SETPOSITIONCALLBACK)(FMOD_DSP_STATE* dsp_state, unsigned int position);
typedef FMOD_RESULT (F_CALLBACK* FMOD_DSP_SETPARAMCALLBACK)(FMOD_DSP_STATE* dsp_state, int index, float value);
typedef FMOD_RESULT (F_CALLBACK* FMOD_DSP_GETPARAMCALLBACK)(FMOD_DSP_STATE* dsp_state, int index, float* value, char* valuestr);

// A parameter of a custom unit.
struct FMOD_DSP_PARAMETERDESC
{
    float min;
    float max;
    float defaultval;
    char name[16];
    char label[16];
    const char* description;
};

// A custom unit: name, callbacks, parameters and the user data DSP::getUserData
// answers. Its read callback gets the unit's input and an output already holding
// that input, so a callback that writes nothing passes the sound on.
struct FMOD_DSP_DESCRIPTION
{
    char name[32];
    unsigned int version;
    int channels;
    FMOD_DSP_CREATECALLBACK create;
    FMOD_DSP_RELEASECALLBACK release;
    FMOD_DSP_RESETCALLBACK reset;
    FMOD_DSP_READCALLBACK read;
    FMOD_DSP_SETPOSITIONCALLBACK setposition;   // kept; our units have no position to set
    int numparameters;
    FMOD_DSP_PARAMETERDESC* paramdesc;
    FMOD_DSP_SETPARAMCALLBACK setparameter;
    FMOD_DSP_GETPARAMCALLBACK getparameter;
    void* userdata;
};

FMOD_RESULT FMOD_Memory_Initialize(void* poolmem, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc, FMOD_MEMORY_REALLOCCALLBACK userrealloc, FMOD_MEMORY_FREECALLBACK userfree, FMOD_MEMORY_TYPE memtypeflags);
FMOD_RESULT FMOD_Memory_GetStats(int* currentalloced, int* maxalloced, bool blocking);
FMOD_RESULT FMOD_Debug_SetLevel(FMOD_DEBUGLEVEL level);
FMOD_RESULT FMOD_Debug_GetLevel(FMOD_DEBUGLEVEL* level);
FMOD_RESULT FMOD_System_Create(FMOD::System** system);
// Ours, for tests: the output a system created from now on starts with
// (FMOD_OUTPUTTYPE_AUTODETECT, the SDL output, unless set).
void FMOD_SetDefaultOutput(FMOD_OUTPUTTYPE output);

namespace FMOD
{
// The one sound system of a process (more are allowed; each has its own mixer).
class System
{
public:
    FMOD_RESULT release();

    // Configuration before init.
    FMOD_RESULT setOutput(FMOD_OUTPUTTYPE output);
    FMOD_RESULT getOutput(FMOD_OUTPUTTYPE* output);
    FMOD_RESULT getNumDrivers(int* numdrivers);
    FMOD_RESULT getDriver(int* driver);
    FMOD_RESULT setDriver(int driver);
    FMOD_RESULT getDriverCaps(int id, FMOD_CAPS* caps, int* controlpaneloutputrate, FMOD_SPEAKERMODE* controlpanelspeakermode);
    // The output's name: SDL's audio driver ("disk", "dummy", "alsa", ...) once
    // the output runs, "no sound" for the silent output.
    FMOD_RESULT getDriverInfo(int id, char* name, int namelen, void* guid);
    FMOD_RESULT setSpeakerMode(FMOD_SPEAKERMODE speakermode);
    FMOD_RESULT getSpeakerMode(FMOD_SPEAKERMODE* speakermode);
    FMOD_RESULT setDSPBufferSize(unsigned int bufferlength, int numbuffers);
    FMOD_RESULT getDSPBufferSize(unsigned int* bufferlength, int* numbuffers);
    FMOD_RESULT setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int numoutputchannels, int maxinputchannels, FMOD_DSP_RESAMPLER resamplemethod);
    FMOD_RESULT getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels, int* maxinputchannels, FMOD_DSP_RESAMPLER* resamplemethod, int* bits);
    FMOD_RESULT setSoftwareChannels(int numsoftwarechannels);
    FMOD_RESULT getSoftwareChannels(int* numsoftwarechannels);
    FMOD_RESULT setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose, FMOD_FILE_READCALLBACK userread, FMOD_FILE_SEEKCALLBACK userseek, void* userasyncread, void* userasynccancel, int blockalign);
    FMOD_RESULT setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT filebuffersizetype);
    FMOD_RESULT getStreamBufferSize(unsigned int* filebuffersize, FMOD_TIMEUNIT* filebuffersizetype);
    FMOD_RESULT setCallback(FMOD_SYSTEM_CALLBACK callback);
    FMOD_RESULT set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback);
    FMOD_RESULT set3DSettings(float dopplerscale, float distancefactor, float rolloffscale);
    FMOD_RESULT get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale);
    FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel, const FMOD_VECTOR* forward, const FMOD_VECTOR* up);
    FMOD_RESULT get3DListenerAttributes(int listener, FMOD_VECTOR* pos, FMOD_VECTOR* vel, FMOD_VECTOR* forward, FMOD_VECTOR* up);

    // Starts the output; maxchannels is the number of virtual voices (1 to 4095).
    FMOD_RESULT init(int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata);
    // Stops the output and frees every sound, channel, group and unit; the object stays.
    FMOD_RESULT close();
    // Main-thread work: end callbacks of finished channels, 3D attenuation, the
    // device list.
    FMOD_RESULT update();

    FMOD_RESULT createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
    FMOD_RESULT createStream(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
    FMOD_RESULT createChannelGroup(const char* name, ChannelGroup** channelgroup);
    FMOD_RESULT getMasterChannelGroup(ChannelGroup** channelgroup);
    FMOD_RESULT createDSP(FMOD_DSP_DESCRIPTION* description, DSP** dsp);
    // A built-in unit; FMOD_ERR_DSP_NOTFOUND for a type the layer does not make.
    FMOD_RESULT createDSPByType(FMOD_DSP_TYPE type, DSP** dsp);
    // A 3D reverb: the system reverb plays the blend of the active ones, weighed
    // by the listener's position (1 within a reverb's minimum distance, falling
    // linearly to 0 at its maximum).
    FMOD_RESULT createReverb(Reverb** reverb);
    FMOD_RESULT playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel);
    // A channel whose source is the unit: its read callback generates a block at
    // the output's rate and channel count from silence. The unit must not be in
    // a group.
    FMOD_RESULT playDSP(FMOD_CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel);
    FMOD_RESULT getDSPClock(unsigned int* hi, unsigned int* lo);
    FMOD_RESULT getChannelsPlaying(int* channels);
    FMOD_RESULT getCPUUsage(float* dsp, float* stream, float* geometry, float* update, float* total);

    // Recording from SDL's capture devices, in SDL's order (the dummy driver has
    // one, silent; the disk driver's reads the raw file SDL_DISKAUDIOFILEIN
    // names). A device delivers 32-bit float frames, so its caps are float PCM;
    // the rates are the layer's own range. recordStart writes into a user sound
    // (one made with FMOD_OPENUSER and no read callback) from its start,
    // converting to the sound's rate and channel count, and wraps with loop or
    // stops at its end. The position is in sample frames within the sound.
    FMOD_RESULT getRecordNumDrivers(int* numdrivers);
    FMOD_RESULT getRecordDriverInfo(int id, char* name, int namelen, void* guid);
    FMOD_RESULT getRecordDriverCaps(int id, FMOD_CAPS* caps, int* minfrequency, int* maxfrequency);
    FMOD_RESULT recordStart(int id, Sound* sound, bool loop);
    FMOD_RESULT recordStop(int id);
    FMOD_RESULT getRecordPosition(int id, unsigned int* position);
    FMOD_RESULT isRecording(int id, bool* recording);

    // Test output only (FMOD_OUTPUTTYPE_NOSOUND_NRT): mixes frames into out
    // (interleaved, the output's channel count); out may be null.
    FMOD_RESULT mixForTest(unsigned int frames, float* out);
    // Test queries: voices that are playing and how many of them were mixed in the
    // last block.
    FMOD_RESULT getVoiceCounts(int* playing, int* real);
    // Test query: the properties the system reverb plays now (Room -10000 when
    // no reverb weighs in).
    FMOD_RESULT getReverbBlendForTest(FMOD_REVERB_PROPERTIES* properties);
};

class Sound
{
public:
    FMOD_RESULT release();
    FMOD_RESULT getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving);
    FMOD_RESULT getNumSubSounds(int* numsubsounds);
    FMOD_RESULT getSubSound(int index, Sound** subsound);
    FMOD_RESULT getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype);
    FMOD_RESULT getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits);
    FMOD_RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);
    FMOD_RESULT setMode(FMOD_MODE mode);
    FMOD_RESULT getMode(FMOD_MODE* mode);
    FMOD_RESULT setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend, FMOD_TIMEUNIT loopendtype);
    FMOD_RESULT getLoopPoints(unsigned int* loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int* loopend, FMOD_TIMEUNIT loopendtype);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);
    FMOD_RESULT getMemoryInfo(unsigned int memorybits, unsigned int event_memorybits, unsigned int* memoryused, void* memoryused_details);
    FMOD_RESULT getMusicNumChannels(int* numchannels);
    // The bytes of a decoded sample in the format getFormat reports, from a byte
    // offset (below the sample's size) for a length (cut to the size); a range
    // past the end continues from the start in the second region. The regions
    // stay valid until unlock, which writes them back.
    FMOD_RESULT lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1, unsigned int* len2);
    FMOD_RESULT unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2);
};

// A Channel pointer stays valid until its end callback has run (or, without a
// callback, until the System::update after it ended); then it is freed.
class Channel
{
public:
    FMOD_RESULT stop();
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setFrequency(float frequency);
    FMOD_RESULT getFrequency(float* frequency);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT getMute(bool* mute);
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT getPriority(int* priority);
    FMOD_RESULT setPosition(unsigned int position, FMOD_TIMEUNIT postype);
    FMOD_RESULT getPosition(unsigned int* position, FMOD_TIMEUNIT postype);
    FMOD_RESULT setMode(FMOD_MODE mode);
    FMOD_RESULT getMode(FMOD_MODE* mode);
    FMOD_RESULT setChannelGroup(ChannelGroup* channelgroup);
    FMOD_RESULT getChannelGroup(ChannelGroup** channelgroup);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo);
    FMOD_RESULT getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo);
    FMOD_RESULT setCallback(FMOD_CHANNEL_CALLBACK callback);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);
    FMOD_RESULT isPlaying(bool* isplaying);
    FMOD_RESULT isVirtual(bool* isvirtual);
    FMOD_RESULT getCurrentSound(Sound** sound);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* prop);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* prop);
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel);
    FMOD_RESULT set3DConeOrientation(FMOD_VECTOR* orientation);
    FMOD_RESULT get3DConeOrientation(FMOD_VECTOR* orientation);
    FMOD_RESULT set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume);
    FMOD_RESULT set3DDopplerLevel(float level);
    FMOD_RESULT set3DMinMaxDistance(float mindistance, float maxdistance);
    FMOD_RESULT get3DMinMaxDistance(float* mindistance, float* maxdistance);
    FMOD_RESULT set3DPanLevel(float level);
    FMOD_RESULT get3DPanLevel(float* level);
    FMOD_RESULT set3DSpread(float angle);
};

class ChannelGroup
{
public:
    FMOD_RESULT release();
    FMOD_RESULT addGroup(ChannelGroup* group);
    FMOD_RESULT getParentGroup(ChannelGroup** group);
    FMOD_RESULT getNumGroups(int* numgroups);
    FMOD_RESULT getGroup(int index, ChannelGroup** group);
    FMOD_RESULT addDSP(DSP* dsp, void* connection);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getName(char* name, int namelen);
    FMOD_RESULT getNumChannels(int* numchannels);
    // The index-th channel that plays into the group (in voice order).
    FMOD_RESULT getChannel(int index, Channel** channel);
    // The group's top unit ("ChannelGroup"): its units hang below it, the last
    // added first, and below them the group's sum of its channels and child
    // groups.
    FMOD_RESULT getDSPHead(DSP** dsp);
    // The pitch of every channel below the group (the product of the groups'
    // pitches times the channel's own frequency); 0 to 10, 1 by default.
    FMOD_RESULT setPitch(float pitch);
    FMOD_RESULT getPitch(float* pitch);
    // How audible the group's channels count when voices are chosen to be mixed
    // (a factor of their audibility, 0 to 1000, 1 by default); the signal is
    // not changed by it.
    FMOD_RESULT setAudibilityFactor(float factor);
    FMOD_RESULT getAudibilityFactor(float* factor);
    // The group's output: the last numvalues samples of one channel (up to
    // 16384), oldest first. The history starts with the first request; samples
    // not yet mixed read 0.
    FMOD_RESULT getWaveData(float* wavearray, int numvalues, int channeloffset);
    // Magnitudes of numvalues bins (a power of two, 64 to 8192) over the last
    // 2 x numvalues samples of one channel, windowed; a full-scale sine at a
    // bin's centre reads 1 there with the rectangular window.
    FMOD_RESULT getSpectrum(float* spectrumarray, int numvalues, int channeloffset, FMOD_DSP_FFT_WINDOW windowtype);
};

class DSP
{
public:
    FMOD_RESULT release();
    FMOD_RESULT remove();
    FMOD_RESULT setBypass(bool bypass);
    FMOD_RESULT getBypass(bool* bypass);
    FMOD_RESULT setActive(bool active);
    FMOD_RESULT getActive(bool* active);
    FMOD_RESULT getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight);
    FMOD_RESULT getType(FMOD_DSP_TYPE* type);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);
    FMOD_RESULT getSystemObject(System** system);
    // Parameters: a built-in unit clamps to its range; a custom unit gets its
    // own callbacks. FMOD_ERR_INVALID_PARAM for an index out of range.
    FMOD_RESULT setParameter(int index, float value);
    // Sets count parameters in one call, indices[i] to values[i], each exactly
    // as setParameter would (the same clamp, the same refusals, the same value
    // for the unit's next block); a refused one leaves its parameter as it was
    // and the others are still set. FMOD_OK when every one was set, else the
    // first refusal's result, and results, when given, then holds each one's.
    FMOD_RESULT setParameters(const int* indices, const float* values, int count, FMOD_RESULT* results);
    FMOD_RESULT getParameter(int index, float* value, char* valuestr, int valuestrlen);
    FMOD_RESULT getNumParameters(int* numparams);
    FMOD_RESULT getParameterInfo(int index, char* name, char* label, char* description, int descriptionlen, float* min, float* max);
    // The graph around the master group, as the system reverb's routing needs it:
    // the master group's head has the output "Soundcard", whose inputs are that
    // head and "SFX Reverb"; a unit's input 0 is the unit below it. addInput
    // takes only the system reverb as input (connecting it into a group's sum or
    // back into "Soundcard").
    FMOD_RESULT getInput(int index, DSP** input, DSPConnection** inputconnection);
    FMOD_RESULT getOutput(int index, DSP** output, DSPConnection** outputconnection);
    FMOD_RESULT getNumInputs(int* numinputs);
    FMOD_RESULT getNumOutputs(int* numoutputs);
    FMOD_RESULT disconnectAll(bool inputs, bool outputs);
    // Besides the system reverb, a unit in a group's chain takes as input the
    // unit two places below it (or the group's sum below its first unit): a dry
    // connection around the unit between them, which then feeds the unit
    // above as the sum of its own output and that connection. getOutput's
    // connection of a unit in a chain is the one from it to the unit above.
    FMOD_RESULT addInput(DSP* target, DSPConnection** connection);
    // The share of one block's real time the unit took to process its last
    // block, in hundredths of a percent (saturating at 65535).
    FMOD_RESULT getCPUUsage(unsigned short* usage);
};

// A connection between two units: its mix level scales what it carries
// (1 by default; any finite value).
class DSPConnection
{
public:
    FMOD_RESULT setMix(float volume);
    FMOD_RESULT getMix(float* volume);
    FMOD_RESULT getInput(DSP** input);
    FMOD_RESULT getOutput(DSP** output);
};

class Reverb
{
public:
    FMOD_RESULT release();
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, float mindistance, float maxdistance);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* position, float* mindistance, float* maxdistance);
    FMOD_RESULT setProperties(const FMOD_REVERB_PROPERTIES* properties);
    FMOD_RESULT getProperties(FMOD_REVERB_PROPERTIES* properties);
    FMOD_RESULT setActive(bool active);
    FMOD_RESULT getActive(bool* active);
};
}
