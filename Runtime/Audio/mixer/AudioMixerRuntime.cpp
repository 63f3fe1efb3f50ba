/*
 * Builds the FMOD channel groups and units that a mixer constant describes, and drives them from
 * one flat array of float values. CreateAudioMixerMemory allocates the arrays, connects the graph
 * and runs a first update. Snapshot transitions, weighted mixes and exposed properties just write
 * to the memory block; UpdateAudioMixerMemory later blends the values and passes on to FMOD those
 * that differ from the last applied ones. Gains, send levels and the suspend countdown reach the
 * callbacks on the mixer thread as shared words. The constant has to outlive the memory, and
 * DestroyAudioMixerMemory takes its array sizes from it.
 */
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Audio/AudioEffectInternal.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

namespace audio
{
namespace mixer
{
namespace
{
// Marks an exposed parameter without an override and a value that has not been applied yet. No
// finite value equals it, so the first update sends every finite value out.
const float kNotSet = -std::numeric_limits<float>::infinity();

void ReportFMODError(FMOD_RESULT result, int line)
{
    printf_console("FMOD error in %s line %d: code=%s (%d)\n", "Runtime/Audio/mixer/AudioMixerRuntime.cpp", line, FMOD_ErrorString(result), int(result));
}
// Inline, so that the hundreds of calls an update makes test their result in
// place and only a failure pays a call.
inline void ReportFMOD(FMOD_RESULT result, int line)
{
    if (result != FMOD_OK)
        ReportFMODError(result, line);
}
// A macro so that the line reported is the caller's. The call is evaluated once and in every
// build, so calls with side effects can be wrapped.
#define MIXER_CHECK(call) ReportFMOD((call), __LINE__)

template<class T>
T* AllocateZeroed(kinetra::memory::Allocator& allocator, size_t count)
{
    // Null is also the answer to a count of zero, so callers treat it as a failure just where they
    // asked for something. No constructors run; the types must be valid when zero-filled.
    if (count == 0)
        return nullptr;
    void* block = allocator.Allocate(static_cast<unsigned long>(count * sizeof(T)), alignof(T) < 4 ? 4 : alignof(T));
    if (block)
        std::memset(block, 0, count * sizeof(T));
    return static_cast<T*>(block);
}

bool IsSideChainTarget(const AudioMixerConstant& constant, const EffectConstant& effect)
{
    // The two built-in targets are known by type, plugins by the flag in their definition. A
    // plugin that cannot be found is no target, and neither is an FMOD effect.
    if (effect.type == kEffectTypeDuckVolume || effect.type == kEffectTypeReceive)
        return true;
    if (effect.type < kEffectTypeFirstPlugin)
        return false;
    AudioEffectInternalDefinition* definition = FindAudioEffectDefinition(constant, effect.type);
    return definition && (definition->GetFlags() & kVezodAudioEffectFlagSideChainTarget);
}

// The FMOD type reported when a unit could not be made.
int ReportedType(int type)
{
    if (type < 0)
        return 1;
    return type >= kEffectTypeFirstPlugin ? 0 : type;
}

// DecibelsToGain, inline for the update's loops (a call per group and effect
// cost as much as the conversion).
inline float GainOfDecibels(float decibels)
{
    // Written as a negated comparison so that NaN gives silence too, as does anything at or below
    // -80 dB.
    if (!(decibels > -80.0f))
        return 0.0f;
    // Computes 10^(decibels / 20) as a power of two: 0 dB gives 1, -20 dB gives 0.1.
    return FastExp2(kLog2Of10 * 0.05f * decibels);
}

// current = source where it equals the goal, else source + (goal - source) t,
// four at a time: the same single-precision operations in the same order as
// one at a time, so the same bits (the build contracts no multiply-add).
void BlendValues(const float* source, const float* goal, float* current, uint32_t count, float t)
{
    // A finished transition is its goal, whatever it started from (a NaN or
    // an infinity would stay NaN in the blend).
    if (t >= 1.0f)
    {
        // With no values the arrays are null, and memcpy must not be given null pointers.
        if (count)
            std::memcpy(current, goal, count * sizeof(float));
        return;
    }
    // The index carries over into the scalar loop: of ten values, eight go four at a time and the
    // last two singly.
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128 weight = _mm_set1_ps(t);
    for (; i + 4 <= count; i += 4)
    {
        __m128 s = _mm_loadu_ps(source + i), g = _mm_loadu_ps(goal + i);
        __m128 moved = _mm_add_ps(s, _mm_mul_ps(_mm_sub_ps(g, s), weight));
        // Equal lanes take the goal directly. Two equal infinities need this, as their difference
        // would be NaN.
        __m128 same = _mm_cmpeq_ps(s, g);
        // Selects by mask: the goal where the lanes were equal, the blended value elsewhere.
        _mm_storeu_ps(current + i, _mm_or_ps(_mm_and_ps(same, g), _mm_andnot_ps(same, moved)));
    }
#endif
    for (; i < count; ++i)
    {
        float s = source[i], g = goal[i];
        current[i] = s == g ? g : s + (g - s) * t;
    }
}

// flags[i] = 1 where applied[i] and current[i] differ (or either is NaN), else 0.
void FlagChangedValues(const float* applied, const float* current, uint8_t* flags, uint32_t count)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi8(1);
    for (; i + 16 <= count; i += 16)
    {
        __m128i d0 = _mm_castps_si128(_mm_cmpneq_ps(_mm_loadu_ps(applied + i), _mm_loadu_ps(current + i)));
        __m128i d1 = _mm_castps_si128(_mm_cmpneq_ps(_mm_loadu_ps(applied + i + 4), _mm_loadu_ps(current + i + 4)));
        __m128i d2 = _mm_castps_si128(_mm_cmpneq_ps(_mm_loadu_ps(applied + i + 8), _mm_loadu_ps(current + i + 8)));
        __m128i d3 = _mm_castps_si128(_mm_cmpneq_ps(_mm_loadu_ps(applied + i + 12), _mm_loadu_ps(current + i + 12)));
        // Lanes of all ones or all zeros stay so through the saturating packs.
        __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(d0, d1), _mm_packs_epi32(d2, d3));
        // A changed value has left a byte of all ones; the mask reduces it to 1, so that flags can
        // be added up as counts.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(flags + i), _mm_and_si128(bytes, one));
    }
#endif
    // The rest that does not fill a group of sixteen. The negated equality counts NaN as changed,
    // just as the vector comparison does.
    for (; i < count; ++i)
        flags[i] = !(applied[i] == current[i]) ? 1 : 0;
}

// Flags past the last value's, always 0.
const uint32_t kSpareFlags = 8;
// The most values of one list an update gathers before it sets them.
const uint32_t kPushChunk = 64;
// 0, 1, ... kPushChunk - 1: a unit's parameter indices from the first, in order.
struct ParameterIndexList
{
    int at[kPushChunk];
    constexpr ParameterIndexList() : at()
    {
        for (uint32_t i = 0; i < kPushChunk; ++i)
            at[i] = int(i);
    }
};
constexpr ParameterIndexList kParameterIndexList;
// Passed along when a unit's parameters are sent straight from the value array, which is why such
// a run may not be longer than kPushChunk.
const int* const kParameterIndices = kParameterIndexList.at;

float Curve(uint32_t type, float s, float g, float t)
{
    // A finished transition is its goal: from a NaN or infinite start the
    // formulas below would give NaN even at the end, for good.
    if (s == g || (t >= 1.0f && type <= 5))
        return g;
    // From 0 to 10 at t = 0.25: type 0 gives 2.5, type 1 about 1.56, type 2 0.625, type 3 5, type
    // 4 already 10 and type 5 still 0.
    switch (type)
    {
    case 0: return s + (g - s) * t;
    case 1:
    {
        float u = std::max(t, 0.0f);
        return s + (g - s) * (3.0f * u * u - 2.0f * u * u * u);
    }
    case 2: return s + (g - s) * t * t;
    // The clamp keeps the square root from turning a negative progress into NaN.
    case 3: return s + (g - s) * std::sqrt(std::max(t, 0.0f));
    // Jumps to the goal as soon as there is any progress; at t = 0 the start still holds.
    case 4: return t > 1e-9f ? g : s;
    case 5: return t >= 1.0f ? g : s;
    // An unknown type gives 0 at any progress, unless start and goal are equal.
    default: return 0.0f;
    }
}

bool IsAnyChannelPlaying(FMOD::ChannelGroup* group, int depth)
{
    // The depth limit bounds the recursion whatever the graph looks like.
    if (!group || depth > 64)
        return false;
    int channels = 0;
    // A query that fails counts as nothing playing, and the search goes on with the child groups.
    // The first playing channel ends it.
    if (group->getNumChannels(&channels) == FMOD_OK)
        for (int i = 0; i < channels; ++i)
        {
            FMOD::Channel* channel = nullptr;
            bool playing = false;
            if (group->getChannel(i, &channel) == FMOD_OK && channel && channel->isPlaying(&playing) == FMOD_OK && playing)
                return true;
        }
    int groups = 0;
    if (group->getNumGroups(&groups) == FMOD_OK)
        for (int i = 0; i < groups; ++i)
        {
            FMOD::ChannelGroup* child = nullptr;
            if (group->getGroup(i, &child) == FMOD_OK && IsAnyChannelPlaying(child, depth + 1))
                return true;
        }
    return false;
}

// The bypass rule of one effect with a unit.
bool ShouldBypass(const AudioMixerConstant& constant, const EffectMemory& memory, const EffectConstant& effect)
{
    // A level of zero asks for bypass by itself; otherwise the group's switch or the effect's own
    // one does.
    const float w = memory.level;
    bool bypassFlag = w == 0.0f ? true : (constant.groups[effect.groupConstantIndex].bypassEffects || effect.bypass);
    // Of the negative types just a send is ever bypassed, and that at level zero. The switches
    // therefore do not stop ducking, receives or embedded faders, which would otherwise let a
    // group lose its volume.
    return bypassFlag && (effect.type >= 0 || (w == 0.0f && effect.type == kEffectTypeSend));
}

void ApplyBypass(const AudioMixerConstant& constant, EffectMemory& memory, const EffectConstant& effect)
{
    if (!memory.dsp)
        return;
    bool wanted = ShouldBypass(constant, memory, effect);
    bool current = false;
    // Spares the call when the unit is already in the wanted state. If the state cannot be read,
    // it is set anyway.
    if (memory.dsp->getBypass(&current) == FMOD_OK && current == wanted)
        return;
    MIXER_CHECK(memory.dsp->setBypass(wanted));
}

// The group path, root first, each name preceded by "/"; walks at most the
// group count (a checked constant has no cycles).
std::string GroupPath(const AudioMixerConstant& constant, uint32_t group)
{
    std::vector<uint32_t> chain;
    // Climbs from the group to the root, whose parent index is negative, so the chain is in
    // reverse order.
    for (int32_t at = int32_t(group); at >= 0 && chain.size() <= constant.groupCount; at = constant.groups[at].parentConstantIndex)
        chain.push_back(uint32_t(at));
    std::string path;
    for (size_t i = chain.size(); i-- > 0;)
    {
        const char* name = GetNameFromBuffer(constant.groupNameBuffer.Get(), constant.groupNameBufferSize, chain[i]);
        path += "/";
        path += name ? name : "";
    }
    return path;
}

void CollectContaining(const AudioMixerConstant& constant, uint32_t group, const std::string& path, const char* text, std::vector<VezodGUID>& out,
                       int depth)
{
    // Stops the recursion if the parent links should form a loop.
    if (depth > int(constant.groupCount))
        return;
    // Matches against the whole path, so a text found in a parent's name selects the groups below
    // it as well. An empty text is found in any path.
    if (path.find(text) != std::string::npos)
        out.push_back(constant.groupGUIDs[group]);
    // There are no child lists in use here: the children are found by scanning all groups for this
    // parent. The second test keeps a group that names itself as parent from recursing.
    for (uint32_t child = 0; child < constant.groupCount; ++child)
        if (constant.groups[child].parentConstantIndex == int32_t(group) && child != group)
        {
            const char* name = GetNameFromBuffer(constant.groupNameBuffer.Get(), constant.groupNameBufferSize, child);
            CollectContaining(constant, child, path + "/" + (name ? name : ""), text, out, depth + 1);
        }
}
}

float DecibelsToGain(float decibels)
{
    return GainOfDecibels(decibels);
}

// Returns null if there is nothing to build or an array needed for it cannot be allocated. Units
// that FMOD cannot make are reported and left null instead, and the rest of the mixer still works.
// The numbered steps depend on their order: groups before units, side-chain buffers before the
// sends that look them up, connections before the units are switched on.
AudioMixerMemory* CreateAudioMixerMemory(const AudioMixerConstant& constant, FMOD::System* system, kinetra::memory::Allocator& allocator,
                                         int startSnapshot, bool autoSuspend)
{
    // Group 0 is used as the root and snapshot 0 gives the value count, so both must exist.
    if (!system || constant.snapshotCount == 0 || constant.groupCount == 0)
        return nullptr;
    // 1-2.
    startSnapshot = std::min(std::max(startSnapshot, 0), int(constant.snapshotCount) - 1);
    // Zero-filled, so that DestroyAudioMixerMemory can be called on a half-built block and skip
    // what is still null.
    AudioMixerMemory* memory = AllocateZeroed<AudioMixerMemory>(allocator, 1);
    if (!memory)
        return nullptr;
    const uint32_t groups = constant.groupCount, effects = constant.effectCount;
    // Taken from the first snapshot and applied to all of them: the update reads this many values
    // from whichever snapshot is the target.
    memory->numValues = constant.snapshots[0].valueCount;
    memory->faderData = AllocateZeroed<ChannelGroupData>(allocator, groups);
    memory->vuData = AllocateZeroed<ChannelGroupData>(allocator, groups);
    memory->channelGroups = AllocateZeroed<FMOD::ChannelGroup*>(allocator, groups);
    memory->vuFaderDSPs = AllocateZeroed<FMOD::DSP*>(allocator, groups);
    memory->effects = AllocateZeroed<EffectMemory>(allocator, effects);
    memory->groupMuted = AllocateZeroed<uint8_t>(allocator, groups);
    memory->constant = &constant;
    // The effect array may be null if the mixer has no effects; the others have at least one
    // entry.
    if (!memory->faderData || !memory->vuData || !memory->channelGroups || !memory->vuFaderDSPs || !memory->groupMuted || (effects && !memory->effects))
    {
        // No FMOD object exists yet, so no system is passed and none is updated.
        DestroyAudioMixerMemory(memory, constant, nullptr, allocator);
        return nullptr;
    }

    // 3-4.
    MIXER_CHECK(system->createChannelGroup("MuteGroup", &memory->muteGroup));
    // FindChannelGroup returns this group in place of a muted one, so that what is played into it
    // stays silent.
    if (memory->muteGroup)
        MIXER_CHECK(memory->muteGroup->setMute(true));
    // These values, and the block size below, stay in use if the query fails.
    int rate = 48000, channels = 8;
    MIXER_CHECK(system->getSoftwareFormat(&rate, nullptr, &channels, nullptr, nullptr, nullptr));
    unsigned int block = 1024;
    MIXER_CHECK(system->getDSPBufferSize(&block, nullptr));
    channels = std::min(std::max(channels, 1), kMaxMeteredChannels);

    // 5-6.
    for (uint32_t g = 0; g < groups; ++g)
    {
        // Every group starts with its VU fader applying the gain. An embedded fader takes the flag
        // over when it is made below, so that the volume is not applied twice.
        memory->vuData[g].flags |= kChannelGroupApplyGain;
        const char* name = GetNameFromBuffer(constant.groupNameBuffer.Get(), constant.groupNameBufferSize, g);
        MIXER_CHECK(system->createChannelGroup(name ? name : "", &memory->channelGroups[g]));
    }
    // The root starts below the mute group and moves when AssignOutputGroup gives it an output.
    if (memory->muteGroup && memory->channelGroups[0])
        MIXER_CHECK(memory->muteGroup->addGroup(memory->channelGroups[0]));
    for (uint32_t g = 1; g < groups; ++g)
    {
        // The groups have all been created in the loop before, so a parent may come later in the
        // list than its child. The root at index 0 has no parent and is left out.
        FMOD::ChannelGroup* parent = memory->channelGroups[constant.groups[g].parentConstantIndex];
        if (parent && memory->channelGroups[g])
            MIXER_CHECK(parent->addGroup(memory->channelGroups[g]));
    }

    // 7-8. Targets beyond the stored buffer count get none.
    const size_t bufferFloats = size_t(channels) * size_t(block);
    // One block of buffers, cut into pieces of a full DSP block each: stereo with 1024 frames
    // makes 2048 floats per target. If it is null the targets run without a side-chain.
    memory->sideChainBuffers = AllocateZeroed<float>(allocator, size_t(constant.numSideChainBuffers) * bufferFloats);
    uint32_t nextBuffer = 0;
    // A pass of its own, ahead of the units, so that a send finds its target's buffer even if the
    // target comes later in the effect list.
    for (uint32_t e = 0; e < effects; ++e)
        if (IsSideChainTarget(constant, constant.effects[e]) && nextBuffer < constant.numSideChainBuffers && memory->sideChainBuffers)
            memory->effects[e].sideChainBuffer = memory->sideChainBuffers + size_t(nextBuffer++) * bufferFloats;

    // 9.
    for (uint32_t e = 0; e < effects; ++e)
    {
        const EffectConstant& effect = constant.effects[e];
        EffectMemory& em = memory->effects[e];
        FMOD::ChannelGroup* group = memory->channelGroups[effect.groupConstantIndex];
        bool reportMissing = true;
        if (effect.type >= kEffectTypeDuckVolume && effect.type <= kEffectTypeEmbeddedFader)
        {
            const VezodAudioEffectDefinition* definition = nullptr;
            // The send callback reads its level from this record and keeps its ramp there. The
            // record must therefore stay where it is as long as the unit lives.
            void* data = &em;
            float* buffer = em.sideChainBuffer;
            bool make = true;
            switch (effect.type)
            {
            case kEffectTypeDuckVolume: definition = &GetDuckVolumeDefinition(); break;
            case kEffectTypeReceive: definition = &GetReceiveDefinition(); break;
            case kEffectTypeSend:
                definition = &GetSendDefinition();
                // A send without a target, or with a target that got no buffer, has nothing to
                // write to. It gets no unit, and that is not reported as an error.
                make = effect.sendTargetEffectIndex != kNoIndex && memory->effects[effect.sendTargetEffectIndex].sideChainBuffer;
                if (make)
                    em.sideChainBuffer = buffer = memory->effects[effect.sendTargetEffectIndex].sideChainBuffer;
                else
                    reportMissing = false;
                break;
            default:
                definition = &GetEmbeddedFaderDefinition();
                // The fader works on the group's own data instead of the effect record and uses no
                // side-chain.
                data = &memory->faderData[effect.groupConstantIndex];
                buffer = nullptr;
                break;
            }
            if (make)
            {
                AudioEffectInternalDefinition unit(*definition, false);
                em.dsp = unit.CreateDSP(system, data, buffer);
                if (effect.type == kEffectTypeEmbeddedFader)
                {
                    ChannelGroupData& fader = memory->faderData[effect.groupConstantIndex];
                    fader.SetTimeConstants(float(rate));
                    fader.flags |= kChannelGroupApplyGain;
                    // The gain now belongs to the embedded fader, at its place in the effect
                    // chain. The VU fader of this group would apply it a second time.
                    memory->vuData[effect.groupConstantIndex].flags &= ~uint32_t(kChannelGroupApplyGain);
                }
                if (em.dsp)
                {
                    // Kept in bypass while the graph is being connected; the last steps of this
                    // function switch it on.
                    MIXER_CHECK(em.dsp->setBypass(true));
                    if (group)
                        MIXER_CHECK(group->addDSP(em.dsp, nullptr));
                }
            }
        }
        else if (effect.type >= kEffectTypeFirstPlugin)
        {
            AudioEffectInternalDefinition* definition = FindAudioEffectDefinition(constant, effect.type);
            const char* name = GetNameFromBuffer(constant.pluginEffectNameBuffer.Get(), constant.pluginEffectNameBufferSize,
                                                 uint32_t(effect.type - kEffectTypeFirstPlugin));
            const char* message = "Audio effect %s could not be found. Check that the project contains the correct native audio plugin libraries "
                                  "and that the importer settings are set up correctly.";
            if (!definition)
            {
                ErrorString(Format(message, name ? name : "").c_str());
                // The message above already names the missing effect, so the general one at the
                // end of the loop is skipped.
                continue;
            }
            em.dsp = definition->CreateDSP(system, nullptr, em.sideChainBuffer);
            if (!em.dsp)
                ErrorString(Format(message, definition->GetName()).c_str());
            else if (group)
                MIXER_CHECK(group->addDSP(em.dsp, nullptr));
        }
        else
        {
            // Types with no meaning of their own (0, -1, below -5) are plain mixer units.
            FMOD_DSP_TYPE type = effect.type > 0 ? FMOD_DSP_TYPE(effect.type) : FMOD_DSP_TYPE_MIXER;
            FMOD_RESULT result = system->createDSPByType(type, &em.dsp);
            if (result != FMOD_OK || !em.dsp)
            {
                em.dsp = nullptr;
                ErrorString("Could not initialise internal audio effect");
            }
            else if (group)
                MIXER_CHECK(group->addDSP(em.dsp, nullptr));
        }
        if (!em.dsp && reportMissing)
            ErrorString(Format("AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does not seem to support it.\n",
                               ReportedType(effect.type))
                            .c_str());
    }

    // 10. The VU faders get the fader's time constants, so that the master
    // group's silence detection follows its output.
    for (uint32_t g = 0; g < groups; ++g)
    {
        ChannelGroupData& vu = memory->vuData[g];
        // A group whose embedded fader took the gain gets no VU fader unless it is metered.
        if (!(vu.flags & (kChannelGroupApplyGain | kChannelGroupMeasureLevels)))
            continue;
        vu.SetTimeConstants(float(rate));
        AudioEffectInternalDefinition unit(GetVUFaderDefinition(), false);
        memory->vuFaderDSPs[g] = unit.CreateDSP(system, &vu, nullptr);
        if (memory->vuFaderDSPs[g])
        {
            MIXER_CHECK(memory->vuFaderDSPs[g]->setBypass(true));
            if (memory->channelGroups[g])
                MIXER_CHECK(memory->channelGroups[g]->addDSP(memory->vuFaderDSPs[g], nullptr));
        }
    }
    // The master group's VU fader also tracks silence even when an embedded
    // fader applies its gain: it carries the suspend state.
    if (!memory->vuFaderDSPs[0] && autoSuspend)
    {
        ChannelGroupData& vu = memory->vuData[0];
        vu.SetTimeConstants(float(rate));
        AudioEffectInternalDefinition unit(GetVUFaderDefinition(), false);
        memory->vuFaderDSPs[0] = unit.CreateDSP(system, &vu, nullptr);
        if (memory->vuFaderDSPs[0] && memory->channelGroups[0])
            MIXER_CHECK(memory->channelGroups[0]->addDSP(memory->vuFaderDSPs[0], nullptr));
    }

    // 11.
    for (uint32_t e = 0; e < effects; ++e)
    {
        EffectMemory& em = memory->effects[e];
        const EffectConstant& effect = constant.effects[e];
        em.wetConnection = em.dryConnection = nullptr;
        em.level = em.dsp ? 1.0f : 0.0f;
        // Sends, receives and ducking keep the level as a plain number. Other effects need a wet
        // level in the value array to get a dry path.
        if (!em.dsp || effect.type == kEffectTypeDuckVolume || effect.type == kEffectTypeReceive || effect.type == kEffectTypeSend ||
            effect.wetMixLevelIndex == kNoIndex)
            continue;
        FMOD::DSP* feeding = nullptr;
        FMOD::DSP* fed = nullptr;
        // Looks up the neighbours of the effect. A second connection from the unit before it to
        // the unit after it carries the dry signal around it, and the effect's own output
        // connection becomes the wet path.
        MIXER_CHECK(em.dsp->getInput(0, &feeding, nullptr));
        MIXER_CHECK(em.dsp->getOutput(0, &fed, &em.wetConnection));
        if (feeding && fed)
            MIXER_CHECK(fed->addInput(feeding, &em.dryConnection));
    }

    // 12.
    memory->snapshotIndex = startSnapshot;
    const uint32_t values = memory->numValues;
    memory->sourceValues = AllocateZeroed<float>(allocator, values);
    memory->appliedValues = AllocateZeroed<float>(allocator, values);
    memory->currentValues = AllocateZeroed<float>(allocator, values);
    // Eight spare flags, never set, so that the update may read the flags of
    // a unit's parameters eight at a time up to the last value.
    memory->valueChanged = AllocateZeroed<uint8_t>(allocator, values + kSpareFlags);
    memory->weightedMixValues = AllocateZeroed<float>(allocator, values);
    memory->exposedValues = AllocateZeroed<float>(allocator, constant.exposedParameterCount);
    // With no values the arrays are rightly null, so that case must not count as a failed
    // allocation.
    if (values && (!memory->sourceValues || !memory->appliedValues || !memory->currentValues || !memory->valueChanged || !memory->weightedMixValues))
    {
        DestroyAudioMixerMemory(memory, constant, system, allocator);
        return nullptr;
    }
    for (uint32_t i = 0; i < values; ++i)
        memory->appliedValues[i] = kNotSet;
    for (uint32_t i = 0; i < constant.exposedParameterCount && memory->exposedValues; ++i)
        memory->exposedValues[i] = kNotSet;
    // Stands for a finished transition, so the first update takes the start snapshot's values
    // exactly and the source filled in below does not show.
    memory->transitionProgress = 1.0f;
    memory->transitionTime = 0.0f;
    memory->weightedMixActive = false;
    if (values)
        std::memcpy(memory->sourceValues, constant.snapshots[0].values.Get(), values * sizeof(float));

    // The effects whose parameters the update can hand to their unit as they lie.
    for (uint32_t e = 0; e < effects; ++e)
    {
        const EffectConstant& effect = constant.effects[e];
        const uint32_t* slots = effect.parameterIndices.Get();
        // Slots 5, 6, 7 qualify and give 5; slots 5, 7 do not and give kNoIndex, as do more than
        // kPushChunk parameters.
        bool consecutive = slots && effect.parameterCount > 0 && effect.parameterCount <= kPushChunk;
        for (uint32_t k = 1; consecutive && k < effect.parameterCount; ++k)
            consecutive = slots[k] == slots[0] + k;
        memory->effects[e].firstParameterSlot = consecutive ? slots[0] : kNoIndex;
    }

    // 13-15.
    for (uint32_t e = 0; e < effects; ++e)
        if (memory->effects[e].dsp)
            MIXER_CHECK(memory->effects[e].dsp->setBypass(false));
    for (uint32_t g = 0; g < groups; ++g)
        if (memory->vuFaderDSPs[g])
            MIXER_CHECK(memory->vuFaderDSPs[g]->setBypass(false));
    // Set on the root's data alone, which is where the update looks for silence and keeps the
    // countdown.
    if (autoSuspend)
        memory->vuData[0].flags |= kChannelGroupDetectSilence;
    // Applies the start snapshot before the memory is handed out. The high threshold lies above a
    // silence level still at zero, so with auto-suspend and nothing playing the mixer starts
    // suspended.
    UpdateAudioMixerMemory(constant, *memory, 0.0f, system, 10000.0f);
    return memory;
}

// Blends first, then writes the exposed overrides over the result, so that an override wins over
// the snapshot and is not faded. Just what changed is sent to FMOD, and the current values become
// the applied ones after the last of them has gone out; copying earlier would hide changes from
// the passes still to come. elapsed and the transition time are in the same unit: 0.02 of 0.5 adds
// 0.04 to the progress.
void UpdateAudioMixerMemory(const AudioMixerConstant& constant, AudioMixerMemory& memory, float elapsed, FMOD::System* system, float suspendThreshold)
{
    // 1.
    if (memory.transitionTime > 0.0f)
        memory.transitionProgress += elapsed / memory.transitionTime;
    else
        memory.transitionProgress = 1.0f;
    memory.transitionProgress = std::min(1.0f, memory.transitionProgress);
    const float t = memory.transitionProgress;
    const uint32_t values = memory.numValues;
    // The loops run over the value arrays through locals: through the memory
    // block every store into a value would make the compiler load the array
    // pointers again (a float store may alias them where aliasing is not
    // assumed strict), which cost more than the arithmetic.
    const float* const source = memory.sourceValues;
    float* const current = memory.currentValues;

    // 2.
    if (memory.weightedMixActive)
    {
        BlendValues(source, memory.weightedMixValues, current, values, t);
    }
    else if (values)
    {
        const SnapshotConstant& snapshot = constant.snapshots[memory.snapshotIndex];
        const float* target = snapshot.values.Get();
        BlendValues(source, target, current, values, t);
        // These values were blended linearly with the rest and are now overwritten with their own
        // curve. A weighted mix has no curves and stays linear throughout.
        for (uint32_t k = 0; k < snapshot.transitionCount; ++k)
        {
            uint32_t i = snapshot.transitionIndices[k];
            current[i] = Curve(snapshot.transitionTypes[k], source[i], target[i], t);
        }
    }

    // 3.
    for (uint32_t p = 0; p < constant.exposedParameterCount && memory.exposedValues; ++p)
        if (memory.exposedValues[p] > kNotSet)
            current[constant.exposedParameterIndices[p]] = memory.exposedValues[p];

    // 4. A value changed when it differs from the one applied at the last
    // update (NaN always does): one flag of 0 or 1 per value, so that the
    // passes below add flags rather than chain a compare per value.
    uint8_t* const flags = memory.valueChanged;
    FlagChangedValues(memory.appliedValues, current, flags, values);
    auto changed = [flags](uint32_t i) { return uint32_t(flags[i]); };

    // 5. Which values changed follows no pattern a branch could learn, so each
    // pass lists what changed without a branch per value and then sets only
    // those, a chunk of groups or effects at a time. The constant's arrays and
    // the memory's are resolved once: each access through an offset pointer
    // or the memory block costs a load and a test of its own.
    const uint32_t groupCount = constant.groupCount, effectCount = constant.effectCount;
    const GroupConstant* const groups = constant.groups.Get();
    const EffectConstant* const effects = constant.effects.Get();
    FMOD::ChannelGroup* const* const channelGroups = memory.channelGroups;
    ChannelGroupData* const vuData = memory.vuData;
    ChannelGroupData* const faderData = memory.faderData;
    EffectMemory* const effectMemory = memory.effects;
    uint32_t picked[kPushChunk];
    for (uint32_t first = 0; first < groupCount; first += kPushChunk)
    {
        const uint32_t end = std::min(groupCount, first + kPushChunk);
        uint32_t count = 0;
        for (uint32_t g = first; g < end; ++g)
        {
            // Stores the candidate in any case and moves on just when it changed, so an unchanged
            // one is overwritten by the next. Flags 0, 1, 0, 1 for groups 0 to 3 leave 1 and 3 in
            // the list. The count never passes the number of groups looked at, so a chunk always
            // fits.
            picked[count] = g;
            count += changed(groups[g].volumeIndex);
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t g = picked[i];
            FMOD::ChannelGroup* channelGroup = channelGroups[g];
            float gain = GainOfDecibels(current[groups[g].volumeIndex]);
            // Writes the gain to whichever unit applies it. The callback ramps to it within its
            // next block, so a change between updates makes no step.
            if (vuData[g].flags & kChannelGroupApplyGain)
            {
                StoreShared(vuData[g].targetGain, gain);
                if (channelGroup)
                    MIXER_CHECK(channelGroup->setAudibilityFactor(gain));
            }
            if (faderData[g].flags & kChannelGroupApplyGain)
            {
                StoreShared(faderData[g].targetGain, gain);
                if (channelGroup)
                    MIXER_CHECK(channelGroup->setAudibilityFactor(gain));
            }
        }
        // The list is reused for the pitch, which changes independently of the volume.
        count = 0;
        for (uint32_t g = first; g < end; ++g)
        {
            picked[count] = g;
            count += changed(groups[g].pitchIndex);
        }
        for (uint32_t i = 0; i < count; ++i)
            if (FMOD::ChannelGroup* channelGroup = channelGroups[picked[i]])
                channelGroup->setPitch(current[groups[picked[i]].pitchIndex]);
    }

    // 6. The dry path around an effect that follows another with a dry path
    // carries that effect's whole output, so its compensation is 1: exact when
    // the previous effect is fully wet or bypassed.
    for (uint32_t first = 0; first < effectCount; first += kPushChunk)
    {
        const uint32_t end = std::min(effectCount, first + kPushChunk);
        uint32_t count = 0;
        for (uint32_t e = first; e < end; ++e)
        {
            const uint32_t wet = effects[e].wetMixLevelIndex;
            picked[count] = e;
            // The test also keeps kNoIndex from being used as an index into the flags.
            if (effectMemory[e].dsp && wet != kNoIndex)
                count += changed(wet);
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            const EffectConstant& effect = effects[picked[i]];
            EffectMemory& em = effectMemory[picked[i]];
            // Stored as a shared word because a send reads it on the mixer thread. A send has no
            // connections to set below; the level itself is its gain.
            StoreShared(em.level, GainOfDecibels(current[effect.wetMixLevelIndex]));
            if (em.wetConnection)
                em.wetConnection->setMix(em.level);
            if (em.dryConnection)
                em.dryConnection->setMix((1.0f - em.level) * 1.0f);
            // Has to follow the new level, since an effect is bypassed when its level is exactly
            // zero.
            ApplyBypass(constant, em, effect);
        }
    }
    // A unit's changed parameters reach it in one call (a chunk at a time),
    // which sets each as its own call would. When they all changed and lie in
    // consecutive slots (a transition), the values go as they lie; otherwise
    // every parameter is written to the list and only a changed one kept.
    int indices[kPushChunk];
    float pushed[kPushChunk];
    FMOD_RESULT results[kPushChunk];
    auto push = [&results](FMOD::DSP* dsp, const int* listIndices, const float* listValues, int listed) {
        // The single results are looked at just when the call as a whole reports a failure.
        if (dsp->setParameters(listIndices, listValues, listed, results) != FMOD_OK)
            for (int i = 0; i < listed; ++i)
                MIXER_CHECK(results[i]);
    };
    for (uint32_t e = 0; e < effectCount; ++e)
    {
        FMOD::DSP* const dsp = effectMemory[e].dsp;
        if (!dsp)
            continue;
        const uint32_t count = effects[e].parameterCount;
        const uint32_t firstSlot = effectMemory[e].firstParameterSlot;
        if (firstSlot != kNoIndex && count <= kSpareFlags)
        {
            // The unit's flags as one word, parameter k's in byte k (the
            // build is little-endian; in bounds, as the spare flags follow the
            // last value's), the bytes past the unit's count masked off.
            uint64_t word = 0;
            std::memcpy(&word, flags + firstSlot, sizeof(word));
            // A shift by 64 bits is undefined, so eight parameters need a case of their own. Three
            // give the mask 0xFFFFFF.
            const uint64_t mask = count == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * count)) - 1;
            word &= mask;
            // All flags set: for three parameters the word is 0x010101. The values can then be
            // read directly from the current array without being copied.
            if (word == (UINT64_C(0x0101010101010101) & mask))
            {
                push(dsp, kParameterIndices, current + firstSlot, int(count));
                continue;
            }
            // Nothing changed. A word that is neither full nor empty goes on to the list below.
            if (word == 0)
                continue;
        }
        else if (firstSlot != kNoIndex)
        {
            // Longer runs, of 9 to 64 parameters, do not fit one word, so their flags are added up
            // instead.
            uint32_t listed = 0;
            for (uint32_t k = 0; k < count; ++k)
                listed += changed(firstSlot + k);
            if (listed == count)
            {
                push(dsp, kParameterIndices, current + firstSlot, int(count));
                continue;
            }
            if (listed == 0)
                continue;
        }
        const uint32_t* const slots = effects[e].parameterIndices.Get();
        for (uint32_t first = 0; first < count; first += kPushChunk)
        {
            const uint32_t end = std::min(count, first + kPushChunk);
            int listed = 0;
            for (uint32_t k = first; k < end; ++k)
            {
                const uint32_t slot = slots[k];
                // The same list without a branch as for the groups. The index sent is the
                // parameter's number within its unit, while the value comes from its slot in the
                // mixer's array.
                indices[listed] = int(k);
                pushed[listed] = current[slot];
                listed += int(changed(slot));
            }
            if (listed > 0)
                push(dsp, indices, pushed, listed);
        }
    }

    // 7.
    if (values)
        std::memcpy(memory.appliedValues, memory.currentValues, values * sizeof(float));

    // 8. With no channel anywhere in the system none plays in the mixer's
    // groups: one count then spares the walk of every group's channels (two
    // locked calls a group), which cost more than the rest of the update.
    int channelsInSystem = 1;
    // If the number is unknown, one is assumed, so that the groups are searched and a playing
    // mixer is not put to sleep by mistake.
    if (system == nullptr || system->getChannelsPlaying(&channelsInSystem) != FMOD_OK)
        channelsInSystem = 1;
    if (channelsInSystem > 0 && IsAnyChannelPlaying(memory.channelGroups[0], 0))
        SetSuspended(memory, false);
    else
    {
        ChannelGroupData& vu = memory.vuData[0];
        // Suspends when the smoothed power lies below the threshold and the countdown has run out.
        // The countdown keeps a mixer awake for a while after its last channel, which leaves time
        // for echoes and tails.
        if ((vu.flags & kChannelGroupDetectSilence) && suspendThreshold > LoadShared(vu.silenceLevel) &&
            LoadShared(vu.suspendCountdown) == 0)
        {
            // Marks the mixer as suspended: as long as this value stands, later updates do not
            // pass the test again and the fader does not count it down.
            StoreShared(vu.suspendCountdown, -1);
            FMOD::DSP* head = nullptr;
            if (memory.channelGroups[0] && memory.channelGroups[0]->getDSPHead(&head) == FMOD_OK && head)
                MIXER_CHECK(head->setActive(false));
        }
    }
}

// Also takes a block that was only partly built, so arrays and entries are tested for null. The
// units go before the memory because their callbacks hold pointers into faderData, vuData, effects
// and the side-chain buffers.
void DestroyAudioMixerMemory(AudioMixerMemory* memory, const AudioMixerConstant& constant, FMOD::System* system, kinetra::memory::Allocator& allocator)
{
    if (!memory)
        return;
    for (uint32_t e = 0; memory->effects && e < constant.effectCount; ++e)
        if (memory->effects[e].dsp)
            MIXER_CHECK(memory->effects[e].dsp->release());
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        if (memory->vuFaderDSPs && memory->vuFaderDSPs[g])
            MIXER_CHECK(memory->vuFaderDSPs[g]->release());
        if (memory->channelGroups && memory->channelGroups[g])
            MIXER_CHECK(memory->channelGroups[g]->release());
    }
    if (memory->muteGroup)
        MIXER_CHECK(memory->muteGroup->release());
    if (system)
        MIXER_CHECK(system->update());
    void* blocks[] = {memory->groupMuted, memory->vuData, memory->faderData, memory->channelGroups, memory->vuFaderDSPs, memory->effects,
                      memory->sourceValues, memory->currentValues, memory->appliedValues, memory->valueChanged, memory->weightedMixValues,
                      memory->exposedValues, memory->sideChainBuffers};
    for (void* block : blocks)
        allocator.Deallocate(block);
    // Last, as the pointers to the other blocks are read from it.
    allocator.Deallocate(memory);
}

int GetSnapshotIndex(const AudioMixerConstant& constant, const char* name)
{
    // Names are stored as hashes, so the given name is hashed the same way and the first equal
    // hash wins. Without a match the result is -1.
    uint32_t hash = MixerNameHash(name);
    for (uint32_t s = 0; s < constant.snapshotCount; ++s)
        if (constant.snapshots[s].nameHash == hash)
            return int(s);
    return -1;
}

bool ValidateSnapshotIndex(const AudioMixerConstant& constant, int index)
{
    return index >= 0 && uint32_t(index) < constant.snapshotCount;
}

void TransitionToSnapshot(AudioMixerMemory& memory, int index, float seconds)
{
    // An invalid index falls back to the first snapshot instead of being refused.
    if (!memory.constant || !ValidateSnapshotIndex(*memory.constant, index))
        index = 0;
    // Asking again for the snapshot already in progress does not restart it: the progress is kept
    // and just the time changes, so the rest runs at the new pace.
    if (index != memory.snapshotIndex || memory.weightedMixActive)
    {
        // Starts from the values as they are now. A transition interrupted halfway therefore goes
        // on from there without a jump.
        if (memory.numValues)
            std::memcpy(memory.sourceValues, memory.currentValues, memory.numValues * sizeof(float));
        memory.transitionProgress = 0.0f;
        memory.weightedMixActive = false;
        memory.snapshotIndex = index;
    }
    // A time of zero or less makes the next update finish the transition at once.
    memory.transitionTime = seconds;
}

void SetWeightedMix(const AudioMixerConstant& constant, AudioMixerMemory& memory, const int* indices, const float* weights, int count, float seconds)
{
    const uint32_t values = memory.numValues;
    if (values)
        std::memset(memory.weightedMixValues, 0, values * sizeof(float));
    float sum = 0.0f;
    // Negative weights count as zero. The division by the sum below makes the proportions matter,
    // not the size: 1 and 3 become 0.25 and 0.75.
    for (int i = 0; i < count; ++i)
        sum += std::max(weights[i], 0.0f);
    for (int i = 0; i < count && sum > 0.0f; ++i)
    {
        if (!ValidateSnapshotIndex(constant, indices[i]))
            continue;
        float w = std::max(weights[i], 0.0f) / sum;
        const float* v = constant.snapshots[indices[i]].values.Get();
        // The stored values themselves are averaged, which for volumes means decibels: -20 and 0
        // at equal weight give -10 dB. If no weight is positive, the goal stays zero throughout.
        for (uint32_t k = 0; k < values; ++k)
            memory.weightedMixValues[k] += v[k] * w;
    }
    if (values)
        std::memcpy(memory.sourceValues, memory.currentValues, values * sizeof(float));
    memory.transitionProgress = 0.0f;
    // Makes the update blend towards these values instead of a snapshot, until
    // TransitionToSnapshot clears it.
    memory.weightedMixActive = true;
    memory.transitionTime = seconds;
}

int GetExposedPropertyIndex(const AudioMixerConstant& constant, const char* name)
{
    uint32_t hash = MixerNameHash(name);
    for (uint32_t p = 0; p < constant.exposedParameterCount; ++p)
        if (constant.exposedParameterNames[p] == hash)
            return int(p);
    return -1;
}

void SetExposedProperty(AudioMixerMemory& memory, int index, float value)
{
    // Only stored here; the unit receives it at the next update. An index out of range is ignored.
    if (memory.constant && index >= 0 && uint32_t(index) < memory.constant->exposedParameterCount)
        memory.exposedValues[index] = value;
}

void ClearExposedProperty(AudioMixerMemory& memory, int index)
{
    // The parameter goes back to what the snapshot or mix gives at the next update, without a
    // fade.
    SetExposedProperty(memory, index, kNotSet);
}

float GetExposedPropertyValue(const AudioMixerConstant& constant, const AudioMixerMemory& memory, int index)
{
    if (index < 0 || uint32_t(index) >= constant.exposedParameterCount)
        return kNotSet;
    // The value in effect, whether it comes from a snapshot or an override. An override set since
    // the last update is not visible yet.
    return memory.currentValues[constant.exposedParameterIndices[index]];
}

bool CopyExposedParameterValues(const AudioMixerConstant& constant, const AudioMixerMemory& memory, float* destination, int count)
{
    // The count must match exactly, so that a set of values saved for another mixer layout is not
    // copied in part.
    if (count < 0 || uint32_t(count) != constant.exposedParameterCount)
        return false;
    // Copies the overrides, not the values in effect: a parameter without one comes out as minus
    // infinity. SetExposedParameterValues takes the same form, so a copied set can be put back
    // with its gaps.
    if (count)
        std::memcpy(destination, memory.exposedValues, size_t(count) * sizeof(float));
    return true;
}

bool SetExposedParameterValues(const AudioMixerConstant& constant, const float* source, int count, AudioMixerMemory& memory)
{
    if (count < 0 || uint32_t(count) != constant.exposedParameterCount)
        return false;
    if (count)
        std::memcpy(memory.exposedValues, source, size_t(count) * sizeof(float));
    return true;
}

void ClearExposedParameterValues(const AudioMixerConstant& constant, AudioMixerMemory& memory)
{
    for (uint32_t p = 0; p < constant.exposedParameterCount; ++p)
        memory.exposedValues[p] = kNotSet;
}

float GetLiveValue(const AudioMixerMemory& memory, uint32_t index)
{
    return index < memory.numValues ? memory.currentValues[index] : 0.0f;
}

int FindGroupIndex(const AudioMixerConstant& constant, const VezodGUID& guid)
{
    for (uint32_t g = 0; g < constant.groupCount; ++g)
        if (constant.groupGUIDs[g] == guid)
            return int(g);
    return -1;
}

int FindEffectIndex(const AudioMixerConstant& constant, const VezodGUID& guid)
{
    for (uint32_t e = 0; e < constant.effectCount; ++e)
        if (constant.effectGUIDs[e] == guid)
            return int(e);
    return -1;
}

std::string GetGroupNameFromGUID(const AudioMixerConstant& constant, const VezodGUID& guid)
{
    int g = FindGroupIndex(constant, guid);
    const char* name = g < 0 ? nullptr : GetNameFromBuffer(constant.groupNameBuffer.Get(), constant.groupNameBufferSize, uint32_t(g));
    return name ? name : "";
}

std::string GetGroupPathFromGUID(const AudioMixerConstant& constant, const VezodGUID& guid)
{
    int g = FindGroupIndex(constant, guid);
    return g < 0 ? std::string() : GroupPath(constant, uint32_t(g));
}

void GetGroupGUIDsContainingSubString(const AudioMixerConstant& constant, const char* text, std::vector<VezodGUID>& out)
{
    // Cleared before the first return, so the caller never sees results of an earlier search.
    out.clear();
    if (constant.groupCount == 0)
        return;
    const char* root = GetNameFromBuffer(constant.groupNameBuffer.Get(), constant.groupNameBufferSize, 0);
    // Starts at the root with its name as the path. A null text is treated as empty and therefore
    // selects each group the walk reaches.
    CollectContaining(constant, 0, std::string("/") + (root ? root : ""), text ? text : "", out, 0);
}

FMOD::ChannelGroup* FindChannelGroup(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const VezodGUID& guid)
{
    int g = FindGroupIndex(constant, guid);
    if (g < 0)
        return nullptr;
    // The mute is applied by redirection: whoever asks for a muted group's channel group is given
    // the silent one. An unknown GUID gives null.
    return memory.groupMuted[g] ? memory.muteGroup : memory.channelGroups[g];
}

void AssignOutputGroup(const AudioMixerConstant&, AudioMixerMemory& memory, FMOD::ChannelGroup* output)
{
    // A null output leaves the root where it is.
    if (output && memory.channelGroups[0])
        MIXER_CHECK(output->addGroup(memory.channelGroups[0]));
}

void SetResultingMuteState(const AudioMixerConstant& constant, AudioMixerMemory& memory, int groupIndex, bool muted)
{
    if (groupIndex < 0 || uint32_t(groupIndex) >= constant.groupCount)
        return;
    memory.groupMuted[groupIndex] = muted ? 1 : 0;
    for (uint32_t e = 0; e < constant.effectCount; ++e)
    {
        // Touches the effects of this one group and not those of its children. Negative types, the
        // mixer's own units, are left out.
        if (constant.effects[e].groupConstantIndex != uint32_t(groupIndex) || constant.effects[e].type < 0)
            continue;
        // A unit without a state record has no flags to set.
        AudioEffectInternalState* record = GetAudioEffectState(memory.effects[e].dsp);
        if (!record)
            continue;
        if (muted)
            AudioEffectStateSetFlags(record->state, kVezodAudioEffectStateIsMuted);
        else
            AudioEffectStateClearFlags(record->state, kVezodAudioEffectStateIsMuted);
    }
}

void UpdateBypass(const AudioMixerConstant& constant, AudioMixerMemory& memory)
{
    // The update reconsiders the bypass just for effects whose wet level changed. After a change
    // of a bypass switch in the constant this pass is what applies it.
    for (uint32_t e = 0; e < constant.effectCount; ++e)
        ApplyBypass(constant, memory.effects[e], constant.effects[e]);
}

AudioEffectInternalDefinition* FindAudioEffectDefinition(const AudioMixerConstant& constant, int type)
{
    if (type < kEffectTypeFirstPlugin)
        return nullptr;
    // Plugin types count up from kEffectTypeFirstPlugin, so the difference is the position of the
    // name in the buffer.
    const char* name = GetNameFromBuffer(constant.pluginEffectNameBuffer.Get(), constant.pluginEffectNameBufferSize, uint32_t(type - kEffectTypeFirstPlugin));
    return name ? GetAudioEffectDefinition(name) : nullptr;
}

bool GetFloatBuffer(const AudioMixerConstant& constant, AudioMixerMemory& memory, const VezodGUID& effect, const char* name, float* buffer, int count)
{
    int e = FindEffectIndex(constant, effect);
    if (e < 0)
        return false;
    AudioEffectInternalState* record = GetAudioEffectState(memory.effects[e].dsp);
    // Effects without such a callback have nothing to report, which the caller sees as false.
    if (!record || !record->description || !record->description->definition.getFloatBuffer)
        return false;
    return record->description->definition.getFloatBuffer(&record->state, name, buffer, count) == 0;
}

float GetCPUUsage(const AudioMixerConstant& constant, AudioMixerMemory& memory, const VezodGUID& effect)
{
    int e = FindEffectIndex(constant, effect);
    if (e < 0 || !memory.effects[e].dsp)
        return 0.0f;
    // Stays zero if the query fails, since its result is not looked at.
    unsigned short usage = 0;
    memory.effects[e].dsp->getCPUUsage(&usage);
    return float(usage);
}

void SetSuspended(AudioMixerMemory& memory, bool suspend)
{
    FMOD::DSP* head = nullptr;
    if (!memory.channelGroups[0] || memory.channelGroups[0]->getDSPHead(&head) != FMOD_OK || !head)
        return;
    bool active = false;
    // Waking a mixer that is already awake renews its countdown. The update does this whenever a
    // channel is playing, so the time to suspension is counted from the last update that saw one.
    if (!suspend && head->getActive(&active) == FMOD_OK && active)
    {
        FMOD::System* system = nullptr;
        int rate = 48000;
        if (head->getSystemObject(&system) == FMOD_OK && system)
            system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        // The sample rate as a number of frames is one second.
        StoreShared(memory.vuData[0].suspendCountdown, rate);
    }
    head->setActive(!suspend);
}

bool IsSuspended(const AudioMixerMemory& memory)
{
    FMOD::DSP* head = nullptr;
    if (!memory.channelGroups[0] || memory.channelGroups[0]->getDSPHead(&head) != FMOD_OK || !head)
        return false;
    bool active = false;
    // An error while reading the state counts as suspended, whereas a missing group or head above
    // counts as running.
    return head->getActive(&active) != FMOD_OK || !active;
}

int GetGroupVUInfo(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const VezodGUID& group, bool fader, VUInfo& info)
{
    // An unknown group returns 0 and leaves info untouched.
    int g = FindGroupIndex(constant, group);
    if (g < 0)
        return 0;
    AudioManager* manager = GetAudioManagerPtr();
    int speakers = manager ? manager->GetSpeakerCount() : 2;
    // Uses the embedded fader's meters if they are asked for and the group has such a fader,
    // otherwise those of the VU fader.
    const ChannelGroupData& data = fader && (memory.faderData[g].flags & kChannelGroupApplyGain) ? memory.faderData[g] : memory.vuData[g];
    // The fader callbacks do not refresh their meters in a suspended mixer, so silence is reported
    // instead of the last levels.
    if (IsSuspended(memory))
    {
        for (int k = 0; k < 9; ++k)
            info.level[k] = info.peak[k] = -80.0f;
        return speakers;
    }
    // 10^-4, the amplitude of -80 dB. Levels below it, zero included, are set to -80 without
    // taking a logarithm.
    static const float floor = FastExp2(kLog2Of10 * -4.0f);
    for (int k = 0; k < 9; ++k)
    {
        // Indices 0 to 7 are the channels and 8 the maximum over them. An amplitude of 0.5 is
        // shown as about -6 dB.
        float level = data.GetMeasuredVULevel(k), peak = data.GetMeasuredPeakLevel(k);
        info.level[k] = level < floor ? -80.0f : 20.0f * std::log10(level);
        info.peak[k] = peak < floor ? -80.0f : 20.0f * std::log10(peak);
    }
    return speakers;
}
}
}
