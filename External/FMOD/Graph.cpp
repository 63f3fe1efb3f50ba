// The unit graph as callers see it (the fixed nodes of every group, the output
// and the system reverb, and the walk the engine makes over them), built-in
// units and their parameters, units played as channels, and the 3D reverbs
// whose blend the system reverb plays.
#include "External/FMOD/Internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace FMOD
{
namespace
{
// Presents each channel group as a chain of units that callers can walk, sets unit parameters, and
// blends the 3D reverbs into the settings of one system reverb. A walk down through getInput goes
// from the output to the master's head, through the group's units from last to first, to its sum
// and on to the heads of its children; getOutput climbs the same links. The links are worked out
// from the group tree at each call, not stored. The tree, the unit lists and the reverb routing
// are guarded by the system lock, which is not recursive, so UpdateReverbBlend, which takes it,
// must be called after the caller's own guard has ended.
void CopyText(char* out, size_t size, const char* text)
{
    // Callers may pass a null buffer for text they do not want.
    if (!out || size == 0)
        return;
    // Text that does not fit is cut and still terminated: a size of 16 keeps 15 characters. A null
    // text gives an empty string.
    std::snprintf(out, size, "%s", text ? text : "");
}

// The position of a unit in its group's chain, or -1.
int ChainIndex(const DSPImpl* unit)
{
    // A unit that was created but not added to a group has no place in a chain. A head or sum does
    // have a group but is not in its unit list, so the search below gives -1 for it too.
    if (!unit->group)
        return -1;
    const std::vector<DSPImpl*>& units = unit->group->units;
    auto found = std::find(units.begin(), units.end(), unit);
    return found == units.end() ? -1 : int(found - units.begin());
}

// The share of a reverb heard at the listener: 1 up to minDistance, falling in a straight line to
// 0 at maxDistance. With distances 10 and 30, a listener 15 away gets (30 - 15) / (30 - 10) =
// 0.75.
float Weight(const ReverbImpl& reverb, const FMOD_VECTOR& listener)
{
    float dx = reverb.position.x - listener.x, dy = reverb.position.y - listener.y, dz = reverb.position.z - listener.z;
    float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A position that is NaN or infinite, or so far off that the squares overflow, leaves the
    // reverb out instead of spreading NaN through the blend.
    if (!std::isfinite(distance))
        return 0.0f;
    // Tested before maxDistance, so a reverb whose two distances are equal still has full weight
    // inside that radius and none outside it.
    if (distance <= reverb.minDistance)
        return 1.0f;
    if (distance >= reverb.maxDistance || reverb.maxDistance <= reverb.minDistance)
        return 0.0f;
    return (reverb.maxDistance - distance) / (reverb.maxDistance - reverb.minDistance);
}
}

// The starting point of a new reverb and the level a blend fades to. The levels set to -10000 are
// the silent end of the scale; the times, ratios and references are ordinary values, since they
// are not faded.
FMOD_REVERB_PROPERTIES ReverbOff()
{
    // Fields not set below stay 0, among them RoomLF and ModulationDepth, so RoomLF fades towards
    // 0 and not towards -10000.
    FMOD_REVERB_PROPERTIES off{};
    off.Environment = -1;
    off.EnvDiffusion = 1.0f;
    off.Room = -10000;
    off.RoomHF = -10000;
    off.DecayTime = 1.0f;
    off.DecayHFRatio = 1.0f;
    off.DecayLFRatio = 1.0f;
    off.Reflections = -10000;
    off.ReflectionsDelay = 0.007f;
    off.Reverb = -10000;
    off.ReverbDelay = 0.011f;
    off.ModulationTime = 0.25f;
    off.HFReference = 5000.0f;
    off.LFReference = 250.0f;
    off.Diffusion = 100.0f;
    off.Density = 100.0f;
    return off;
}

// The group owns its two fixed nodes. The units in its chain and its child groups are not freed
// here.
GroupImpl::~GroupImpl()
{
    delete head;
    delete sum;
}

// Makes a unit without listing it anywhere: the caller adds it to the system's units or hangs it
// on a group. The name must not be null, and one longer than the description's field is cut.
DSPImpl* SystemImpl::CreateNode(DSPImpl::Role role, GroupImpl* group, const char* name)
{
    DSPImpl* node = new DSPImpl();
    node->system = this;
    node->role = role;
    node->group = group;
    // Callbacks are handed the state and not the unit, so this is their way back to the unit.
    node->state.instance = node;
    std::snprintf(node->description.name, sizeof(node->description.name), "%s", name);
    return node;
}

// Makes the group with its two fixed nodes but links it to no parent and no list; that is left to
// the caller. The output's channel count must be settled by now, because it sizes the history: two
// channels take 16384 * 2 = 32768 floats.
GroupImpl* SystemImpl::CreateGroup(const char* name)
{
    GroupImpl* group = new GroupImpl();
    group->system = this;
    group->name = name ? name : "";
    group->head = CreateNode(DSPImpl::kHead, group, "ChannelGroup");
    group->sum = CreateNode(DSPImpl::kSum, group, "ChannelGroup Mixer");
    // From its first block on: a tap read while a sound plays reads that sound,
    // also the first time it is read.
    group->history.assign(kHistoryFrames * size_t(OutputChannels()), 0.0f);
    return group;
}

// The unit whose code this thread is running, or null. Being per thread, it tells a call made from
// inside a unit's callback apart from one made while another thread runs the unit.
thread_local const DSPImpl* t_RunningUnit = nullptr;

// Both buffers hold frames * channels floats and must not overlap, since they are copied with
// memcpy. The result is false for a released unit and for one with neither a built-in part nor a
// read callback; out then holds the untouched input.
bool DSPImpl::Process(float* in, float* out, unsigned frames, int channels)
{
    std::memcpy(out, in, size_t(frames) * size_t(channels) * sizeof(float));
    // Counted before released is read, and release sets released before it
    // reads the count: either this block sees the release and skips the unit,
    // or the release sees this call and waits for it.
    running.fetch_add(1);
    bool ran = false;
    if (!released.load())
    {
        // Kept so that a unit run from inside another unit's callback gives the mark back to the
        // outer one when it is done.
        const DSPImpl* outer = t_RunningUnit;
        t_RunningUnit = this;
        if (builtin)
        {
            builtin->Process(in, out, frames, channels);
            ran = true;
        }
        else if (description.read)
        {
            description.read(&state, in, out, frames, channels, channels);
            ran = true;
        }
        t_RunningUnit = outer;
    }
    // Once the count falls to zero a waiting release may return and the unit may be freed, so
    // nothing of the unit is touched after this line; the result comes from a local.
    running.fetch_sub(1);
    return ran;
}

// Answers for the innermost unit on this thread: while a nested unit runs, the outer one gets
// false.
bool DSPImpl::RunningOnThisThread() const
{
    return t_RunningUnit == this;
}

// Copies what it needs under the lock, then blends without it, so the mixer is not held up by the
// arithmetic. To be called after any change to a reverb's place, distances, properties or active
// state, and without the lock held.
void SystemImpl::UpdateReverbBlend()
{
    FMOD_VECTOR listener;
    std::vector<std::pair<float, FMOD_REVERB_PROPERTIES>> weighed;
    {
        std::lock_guard<std::mutex> guard(lock);
        listener = listenerPosition;
        for (ReverbImpl* reverb : reverbs)
            if (reverb->active)
            {
                float weight = Weight(*reverb, listener);
                // Reverbs out of range are dropped here, so each entry in the list adds to the
                // total and the total is zero just when the list is empty.
                if (weight > 0.0f)
                    weighed.push_back({weight, reverb->properties});
            }
    }
    // Levels blend in millibels towards "off" for the share no reverb covers,
    // so a listener leaving a zone hears it fade; the other fields are the
    // weighted mean of the reverbs that weigh in. Above a total weight of 1 every
    // field is the weighted mean.
    float total = 0.0f;
    for (const auto& entry : weighed)
        total += entry.first;
    // Starts from "off", so fields that are not blended below, such as Environment, keep that
    // value, and with no reverb in range the whole result is "off".
    FMOD_REVERB_PROPERTIES blend = ReverbOff();
    if (total > 0.0f)
    {
        const FMOD_REVERB_PROPERTIES off = ReverbOff();
        // Scales the weights down when they add up to more than 1 and leaves them alone below
        // that, so overlapping zones do not add up to a louder reverb.
        float norm = std::max(total, 1.0f);
        float rest = 1.0f - std::min(total, 1.0f);
        // One reverb of weight 0.25 with Room -1000 gives 0.75 * -10000 + 0.25 * -1000 = -7750.
        // Two of weight 1 with -1000 and -3000 leave no rest and give -2000.
        auto level = [&](int FMOD_REVERB_PROPERTIES::*field) {
            float sum = rest * float(off.*field);
            for (const auto& entry : weighed)
                sum += entry.first / norm * float(entry.second.*field);
            return int(std::lround(sum));
        };
        // Divides by the real total, so a lone reverb of weight 0.25 with a DecayTime of 3 still
        // gives 3: its character stays while its level fades. Called just for a total above zero,
        // which the division needs.
        auto mean = [&](float FMOD_REVERB_PROPERTIES::*field) {
            float sum = 0.0f;
            for (const auto& entry : weighed)
                sum += entry.first * entry.second.*field;
            return sum / total;
        };
        blend.Room = level(&FMOD_REVERB_PROPERTIES::Room);
        blend.RoomHF = level(&FMOD_REVERB_PROPERTIES::RoomHF);
        blend.RoomLF = level(&FMOD_REVERB_PROPERTIES::RoomLF);
        blend.Reflections = level(&FMOD_REVERB_PROPERTIES::Reflections);
        blend.Reverb = level(&FMOD_REVERB_PROPERTIES::Reverb);
        blend.DecayTime = mean(&FMOD_REVERB_PROPERTIES::DecayTime);
        blend.DecayHFRatio = mean(&FMOD_REVERB_PROPERTIES::DecayHFRatio);
        blend.DecayLFRatio = mean(&FMOD_REVERB_PROPERTIES::DecayLFRatio);
        blend.ReflectionsDelay = mean(&FMOD_REVERB_PROPERTIES::ReflectionsDelay);
        blend.ReverbDelay = mean(&FMOD_REVERB_PROPERTIES::ReverbDelay);
        blend.HFReference = mean(&FMOD_REVERB_PROPERTIES::HFReference);
        blend.LFReference = mean(&FMOD_REVERB_PROPERTIES::LFReference);
        blend.Diffusion = mean(&FMOD_REVERB_PROPERTIES::Diffusion);
        blend.Density = mean(&FMOD_REVERB_PROPERTIES::Density);
        blend.EnvDiffusion = mean(&FMOD_REVERB_PROPERTIES::EnvDiffusion);
        blend.ModulationTime = mean(&FMOD_REVERB_PROPERTIES::ModulationTime);
        blend.ModulationDepth = mean(&FMOD_REVERB_PROPERTIES::ModulationDepth);
    }
    // A listener who stays put, or moves where the weights do not change, gives the same bytes,
    // and the unit's parameters are then left alone.
    if (std::memcmp(&blend, &reverbBlend, sizeof(blend)) == 0)
        return;
    reverbBlend = blend;
    BuiltinUnit* unit = systemReverb ? systemReverb->builtin.get() : nullptr;
    if (!unit)
        return;
    // The system reverb is wet only: the dry sound reaches the output through
    // the groups.
    const float values[kReverbParameterCount] = {-10000.0f,
                                                 float(blend.Room),
                                                 float(blend.RoomHF),
                                                 blend.DecayTime,
                                                 blend.DecayHFRatio,
                                                 float(blend.Reflections),
                                                 blend.ReflectionsDelay,
                                                 float(blend.Reverb),
                                                 blend.ReverbDelay,
                                                 blend.Diffusion,
                                                 blend.Density,
                                                 blend.HFReference,
                                                 float(blend.RoomLF),
                                                 blend.LFReference};
    // The place in the array is the parameter's index in the reverb unit, so the values must stay
    // in the order of the unit's parameters. One added to the unit without a value here would be
    // set to 0.
    for (int i = 0; i < kReverbParameterCount; ++i)
        unit->SetParameter(i, values[i]);
    // Set after the parameters, so they are in place before the reverb is switched on. A reverb in
    // range whose blended Room is still -10000 counts as inactive.
    reverbActive.store(total > 0.0f && blend.Room > -10000);
}

// ---------------------------------------------------------------------------
// The system's side

FMOD_RESULT System::createDSPByType(FMOD_DSP_TYPE type, DSP** dsp)
{
    SystemImpl* self = Impl(this);
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // Built before the lock is taken, so the mixer does not wait for it. The unit is made for the
    // rate and channel count the system has now, which is why the system must be initialized
    // first.
    std::unique_ptr<BuiltinUnit> unit = CreateBuiltinUnit(type, self->sampleRate, self->OutputChannels());
    if (!unit)
        return FMOD_ERR_DSP_NOTFOUND;
    // The name is read from the unit before the next line moves the unit away.
    DSPImpl* created = self->CreateNode(DSPImpl::kBuiltin, nullptr, unit->Name());
    created->builtin = std::move(unit);
    std::lock_guard<std::mutex> guard(self->lock);
    self->units.push_back(created);
    *dsp = created;
    return FMOD_OK;
}

FMOD_RESULT System::createReverb(Reverb** reverb)
{
    SystemImpl* self = Impl(this);
    if (!reverb)
        return FMOD_ERR_INVALID_PARAM;
    *reverb = nullptr;
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // A new reverb is inactive, so it changes nothing in the blend and no update is needed until
    // setActive turns it on.
    ReverbImpl* created = new ReverbImpl();
    created->system = self;
    created->properties = ReverbOff();
    std::lock_guard<std::mutex> guard(self->lock);
    self->reverbs.push_back(created);
    *reverb = created;
    return FMOD_OK;
}

FMOD_RESULT System::playDSP(FMOD_CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel)
{
    SystemImpl* self = Impl(this);
    if (channel)
        *channel = nullptr;
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // A caller can ask for a free or a reused channel but not for a channel by number.
    if (!dsp || (channelid != FMOD_CHANNEL_FREE && channelid != FMOD_CHANNEL_REUSE))
        return FMOD_ERR_INVALID_PARAM;
    DSPImpl* unit = Impl(dsp);
    // A group's head and sum, the output and the system reverb are fixed in the graph and cannot
    // be a channel's source.
    if (unit->role != DSPImpl::kCustom && unit->role != DSPImpl::kBuiltin)
        return FMOD_ERR_INVALID_PARAM;
    // A unit is either part of a chain or the source of a channel, so it leaves its group before
    // it is played.
    unit->remove();
    ChannelImpl* created = new ChannelImpl();
    created->system = self;
    created->dspSource = unit;
    created->group = self->master;
    created->paused = paused;
    created->mode = FMOD_LOOP_NORMAL | FMOD_2D;
    created->frequency = float(self->sampleRate);
    std::lock_guard<std::mutex> guard(self->lock);
    // A unit feeds one channel at a time: playing it again ends the channel it had, also when no
    // slot is then found for the new one.
    if (unit->playingChannel)
        self->EndChannelLocked(unit->playingChannel);
    // The slots are a fixed set of voices, and a null entry is a free one. The list is not grown
    // here, so a full one refuses the call.
    auto freeSlot = std::find(self->slots.begin(), self->slots.end(), nullptr);
    if (freeSlot == self->slots.end())
    {
        delete created;
        return FMOD_ERR_CHANNEL_ALLOC;
    }
    *freeSlot = created;
    unit->playingChannel = created;
    if (channel)
        *channel = created;
    return FMOD_OK;
}

FMOD_RESULT System::getReverbBlendForTest(FMOD_REVERB_PROPERTIES* properties)
{
    if (!properties)
        return FMOD_ERR_INVALID_PARAM;
    *properties = Impl(this)->reverbBlend;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getDSPHead(DSP** dsp)
{
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = Impl(this)->head;
    return FMOD_OK;
}

// ---------------------------------------------------------------------------
// Units

FMOD_RESULT DSP::getType(FMOD_DSP_TYPE* type)
{
    if (!type)
        return FMOD_ERR_INVALID_PARAM;
    // Custom units and the fixed nodes without a built-in part report the unknown type.
    DSPImpl* self = Impl(this);
    *type = self->builtin ? self->builtin->Type() : FMOD_DSP_TYPE_UNKNOWN;
    return FMOD_OK;
}

FMOD_RESULT DSP::getSystemObject(System** system)
{
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    *system = Impl(this)->system;
    return FMOD_OK;
}

namespace
{
// A custom unit's parameter: the range of its description, then its callback.
FMOD_RESULT SetCustomParameter(DSPImpl& unit, int index, float value)
{
    // NaN is refused here because it would pass through the clamp below: comparisons with it are
    // false, so neither limit would replace it.
    if (index < 0 || index >= unit.description.numparameters || std::isnan(value))
        return FMOD_ERR_INVALID_PARAM;
    if (unit.description.paramdesc)
    {
        const FMOD_DSP_PARAMETERDESC& desc = unit.description.paramdesc[index];
        // A value out of range is moved to the nearest limit and not refused: with a range of 0 to
        // 1, a value of 1.5 reaches the callback as 1.
        value = std::min(std::max(value, desc.min), desc.max);
    }
    // A unit without the callback accepts the value and does nothing with it.
    return unit.description.setparameter ? unit.description.setparameter(&unit.state, index, value) : FMOD_OK;
}
}

FMOD_RESULT DSP::setParameter(int index, float value)
{
    DSPImpl* self = Impl(this);
    if (self->builtin)
        return self->builtin->SetParameter(index, value) ? FMOD_OK : FMOD_ERR_INVALID_PARAM;
    return SetCustomParameter(*self, index, value);
}

namespace
{
// Out of line, so that a built-in unit's list (the mixer's case) runs in a
// call that saves no registers for the callbacks' loop.
__attribute__((noinline)) FMOD_RESULT SetCustomParameters(DSPImpl& unit, const int* indices, const float* values, int count, FMOD_RESULT* results)
{
    FMOD_RESULT first = FMOD_OK;
    for (int i = 0; i < count; ++i)
    {
        const FMOD_RESULT result = SetCustomParameter(unit, indices[i], values[i]);
        if (results)
            results[i] = result;
        if (first == FMOD_OK)
            first = result;
    }
    return first;
}
}

FMOD_RESULT DSP::setParameters(const int* indices, const float* values, int count, FMOD_RESULT* results)
{
    // An empty list succeeds even with null arrays, so this test comes before the one for null.
    // The results array is then left as it was.
    if (count <= 0)
        return FMOD_OK;
    if (!indices || !values)
        return FMOD_ERR_INVALID_PARAM;
    DSPImpl* self = Impl(this);
    if (!self->builtin)
        return SetCustomParameters(*self, indices, values, count, results);
    // A built-in unit refuses only with FMOD_ERR_INVALID_PARAM.
    return self->builtin->SetParameters(indices, values, count, results) == 0 ? FMOD_OK : FMOD_ERR_INVALID_PARAM;
}

FMOD_RESULT DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    DSPImpl* self = Impl(this);
    // Also the answer for a custom unit that has no getparameter callback, together with an empty
    // text.
    float result = 0.0f;
    if (self->builtin)
    {
        if (index < 0 || index >= self->builtin->ParameterCount())
            return FMOD_ERR_INVALID_PARAM;
        result = self->builtin->GetParameter(index);
    }
    else
    {
        if (index < 0 || index >= self->description.numparameters)
            return FMOD_ERR_INVALID_PARAM;
        // The callback writes its text here and not into the caller's buffer, whose length it is
        // not told; the copy below then cuts the text to valuestrlen.
        char text[32] = {};
        if (self->description.getparameter)
        {
            FMOD_RESULT got = self->description.getparameter(&self->state, index, &result, text);
            if (got != FMOD_OK)
                return got;
        }
        if (valuestr && valuestrlen > 0)
            CopyText(valuestr, size_t(valuestrlen), text);
        if (value)
            *value = result;
        return FMOD_OK;
    }
    if (value)
        *value = result;
    // The number is shown with two decimals and cut to the buffer: -10000 in a buffer of 8 becomes
    // "-10000." and the terminator.
    if (valuestr && valuestrlen > 0)
        std::snprintf(valuestr, size_t(valuestrlen), "%.2f", double(result));
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumParameters(int* numparams)
{
    if (!numparams)
        return FMOD_ERR_INVALID_PARAM;
    // A custom description with a negative count is reported as having none, in line with the
    // index checks, which refuse every index for it.
    DSPImpl* self = Impl(this);
    *numparams = self->builtin ? self->builtin->ParameterCount() : std::max(self->description.numparameters, 0);
    return FMOD_OK;
}

FMOD_RESULT DSP::getParameterInfo(int index, char* name, char* label, char* description, int descriptionlen, float* min, float* max)
{
    DSPImpl* self = Impl(this);
    if (self->builtin)
    {
        if (index < 0 || index >= self->builtin->ParameterCount())
            return FMOD_ERR_INVALID_PARAM;
        const UnitParameter& parameter = self->builtin->Parameter(index);
        // Names and labels fit the kit's 16-byte fields.
        CopyText(name, 16, parameter.name);
        CopyText(label, 16, parameter.label);
        if (description && descriptionlen > 0)
            CopyText(description, size_t(descriptionlen), parameter.description);
        if (min)
            *min = parameter.minimum;
        if (max)
            *max = parameter.maximum;
        return FMOD_OK;
    }
    // A custom unit may have parameters but no descriptions of them; setParameter then works
    // without a range, while this call is refused.
    if (index < 0 || index >= self->description.numparameters || !self->description.paramdesc)
        return FMOD_ERR_INVALID_PARAM;
    const FMOD_DSP_PARAMETERDESC& parameter = self->description.paramdesc[index];
    // The description's fields may fill all 16 bytes without a terminator. The extra zero byte
    // ends them, so that CopyText can treat them as strings.
    char ownName[17] = {}, ownLabel[17] = {};
    std::memcpy(ownName, parameter.name, 16);
    std::memcpy(ownLabel, parameter.label, 16);
    CopyText(name, 16, ownName);
    CopyText(label, 16, ownLabel);
    if (description && descriptionlen > 0)
        CopyText(description, size_t(descriptionlen), parameter.description);
    if (min)
        *min = parameter.min;
    if (max)
        *max = parameter.max;
    return FMOD_OK;
}

// Collects the unit's inputs for its role and then picks one by index. An index past the last is
// refused with input set to null, which getNumInputs relies on to find the end.
FMOD_RESULT DSP::getInput(int index, DSP** input, DSPConnection** inputconnection)
{
    DSPImpl* self = Impl(this);
    SystemImpl* system = self->system;
    if (!input)
        return FMOD_ERR_INVALID_PARAM;
    *input = nullptr;
    if (inputconnection)
        *inputconnection = nullptr;
    std::lock_guard<std::mutex> guard(system->lock);
    std::vector<DSPImpl*> inputs;
    switch (self->role)
    {
    case DSPImpl::kSoundcard:
        // The master's head comes first, so the system reverb, when it joins the output directly,
        // is input 1.
        if (system->master)
            inputs.push_back(system->master->head);
        if (system->reverbConnected && !system->reverbTarget && system->systemReverb)
            inputs.push_back(system->systemReverb);
        break;
    case DSPImpl::kHead:
        // A head has one input: the unit that processes last, or the sum when the chain is empty.
        inputs.push_back(self->group->units.empty() ? self->group->sum : self->group->units.back());
        break;
    case DSPImpl::kSum:
        // The children come first in their order and the system reverb last, so routing the reverb
        // here does not shift the children's indices.
        for (GroupImpl* child : self->group->children)
            inputs.push_back(child->head);
        if (system->reverbConnected && system->reverbTarget == self->group && system->systemReverb)
            inputs.push_back(system->systemReverb);
        break;
    default:
    {
        // For the chain sum, A, B, head: the input of B is A and that of A is the sum. A unit
        // outside a chain has index -1 and no input.
        int at = ChainIndex(self);
        if (at > 0)
            inputs.push_back(self->group->units[size_t(at) - 1]);
        else if (at == 0)
            inputs.push_back(self->group->sum);
        break;
    }
    }
    if (index < 0 || size_t(index) >= inputs.size())
        return FMOD_ERR_INVALID_PARAM;
    *input = inputs[size_t(index)];
    // Heads and chained units have a single input, so the first entry is the one asked for. A
    // connection belongs to the lower unit, as its output. For a sum or the output device the
    // pointer stays null although the call succeeds.
    if (inputconnection && (self->role == DSPImpl::kHead || ChainIndex(self) >= 0))
        *inputconnection = &inputs[0]->output;
    return FMOD_OK;
}

// The mirror of getInput: a link found going down is found again going up. A unit has one output
// at most, so any index but 0 is refused.
FMOD_RESULT DSP::getOutput(int index, DSP** output, DSPConnection** outputconnection)
{
    DSPImpl* self = Impl(this);
    SystemImpl* system = self->system;
    if (!output)
        return FMOD_ERR_INVALID_PARAM;
    *output = nullptr;
    if (outputconnection)
        *outputconnection = nullptr;
    std::lock_guard<std::mutex> guard(system->lock);
    DSPImpl* found = nullptr;
    switch (self->role)
    {
    case DSPImpl::kSoundcard: break;
    case DSPImpl::kHead:
        // The master's head feeds the output, another group's head the sum of its parent. The head
        // of a group without a parent has no output.
        if (self->group == system->master)
            found = system->soundcard;
        else if (self->group->parent)
            found = self->group->parent->sum;
        break;
    case DSPImpl::kSum:
        found = self->group->units.empty() ? self->group->head : self->group->units.front();
        break;
    case DSPImpl::kSystemReverb:
        // While disconnected the reverb has no output, whatever target is still stored.
        if (system->reverbConnected)
            found = system->reverbTarget ? system->reverbTarget->sum : system->soundcard;
        break;
    default:
    {
        int at = ChainIndex(self);
        // The last unit of the chain feeds the head, each one before it the next unit.
        if (at >= 0)
            found = size_t(at) + 1 < self->group->units.size() ? self->group->units[size_t(at) + 1] : self->group->head;
        break;
    }
    }
    if (index != 0 || !found)
        return FMOD_ERR_INVALID_PARAM;
    *output = found;
    if (outputconnection && (self->role == DSPImpl::kSum || ChainIndex(self) >= 0))
        *outputconnection = &self->output;
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumInputs(int* numinputs)
{
    if (!numinputs)
        return FMOD_ERR_INVALID_PARAM;
    int count = 0;
    DSP* input = nullptr;
    // getInput takes the system lock by itself, so this must not be called with the lock held. The
    // lock is dropped between steps, so a change made meanwhile on another thread can show in the
    // count.
    while (getInput(count, &input, nullptr) == FMOD_OK)
        ++count;
    *numinputs = count;
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumOutputs(int* numoutputs)
{
    if (!numoutputs)
        return FMOD_ERR_INVALID_PARAM;
    DSP* output = nullptr;
    *numoutputs = getOutput(0, &output, nullptr) == FMOD_OK ? 1 : 0;
    return FMOD_OK;
}

FMOD_RESULT DSP::disconnectAll(bool inputs, bool outputs)
{
    DSPImpl* self = Impl(this);
    // Only the system reverb's connection can be moved; every other unit's place
    // is its group's chain (addDSP and remove).
    if (self->role != DSPImpl::kSystemReverb)
        return inputs || outputs ? FMOD_ERR_DSP_CONNECTION : FMOD_OK;
    // The reverb's input is the channels' sends, which are no connections of the graph, so the
    // inputs flag changes nothing here. The target is kept, but it has no effect until addInput
    // connects the reverb again.
    if (outputs)
    {
        std::lock_guard<std::mutex> guard(self->system->lock);
        self->system->reverbConnected = false;
    }
    return FMOD_OK;
}

FMOD_RESULT DSP::addInput(DSP* target, DSPConnection** connection)
{
    DSPImpl* self = Impl(this);
    if (connection)
        *connection = nullptr;
    if (target && Impl(target)->role != DSPImpl::kSystemReverb)
    {
        // A dry connection: the target is two places below this unit in its
        // group's chain (the head counts as the place above the last unit).
        DSPImpl* from = Impl(target);
        std::lock_guard<std::mutex> guard(self->system->lock);
        GroupImpl* group = self->group;
        if (!group)
            return FMOD_ERR_DSP_CONNECTION;
        const std::vector<DSPImpl*>& units = group->units;
        // With the units A, B, C: the head counts as place 3, takes B as its target and so goes
        // around C. C, at place 2, takes A and goes around B; B, at place 1, takes the sum and
        // goes around A.
        int at = self->role == DSPImpl::kHead ? int(units.size()) : ChainIndex(self);
        // The lowest unit has just the sum below it, so there is no unit to go around; the same
        // holds for a head with an empty chain.
        if (at < 1 || (self->role != DSPImpl::kHead && self->role != DSPImpl::kCustom && self->role != DSPImpl::kBuiltin))
            return FMOD_ERR_DSP_CONNECTION;
        DSPImpl* expected = at >= 2 ? units[size_t(at) - 2] : group->sum;
        if (from != expected)
            return FMOD_ERR_DSP_CONNECTION;
        DSPImpl* around = units[size_t(at) - 1];
        // The mix is set before the flag, so a mixer that sees the dry path also sees its level.
        // Asking for the same path again resets the level to 1.
        around->dryPath.mix = 1.0f;
        around->hasDryPath = true;
        if (connection)
            *connection = &around->dryPath;
        return FMOD_OK;
    }
    if (!target)
        return FMOD_ERR_DSP_CONNECTION;
    if (self->role != DSPImpl::kSum && self->role != DSPImpl::kSoundcard)
        return FMOD_ERR_DSP_CONNECTION;
    std::lock_guard<std::mutex> guard(self->system->lock);
    // The reverb has one place at a time, so a new target replaces the old one. Null stands for
    // the output, which is why being disconnected needs a flag of its own.
    self->system->reverbTarget = self->role == DSPImpl::kSum ? self->group : nullptr;
    self->system->reverbConnected = true;
    return FMOD_OK;
}

// ---------------------------------------------------------------------------
// 3D reverbs

FMOD_RESULT Reverb::release()
{
    ReverbImpl* self = Impl(this);
    // Kept in a local, because the blend is updated after self is gone.
    SystemImpl* system = self->system;
    {
        std::lock_guard<std::mutex> guard(system->lock);
        // Taken off the list under the lock before it is deleted, so no blend can reach a freed
        // reverb.
        system->reverbs.erase(std::remove(system->reverbs.begin(), system->reverbs.end(), self), system->reverbs.end());
    }
    delete self;
    system->UpdateReverbBlend();
    return FMOD_OK;
}

FMOD_RESULT Reverb::set3DAttributes(const FMOD_VECTOR* position, float mindistance, float maxdistance)
{
    ReverbImpl* self = Impl(this);
    if (std::isnan(mindistance) || std::isnan(maxdistance))
        return FMOD_ERR_INVALID_PARAM;
    {
        std::lock_guard<std::mutex> guard(self->system->lock);
        // Without a position just the distances change.
        if (position)
            self->position = *position;
        // Keeps 0 <= minDistance <= maxDistance, which Weight builds on: distances of -5 and -1
        // are both stored as 0, and 20 with 10 as 20 and 20.
        self->minDistance = std::max(mindistance, 0.0f);
        self->maxDistance = std::max(maxdistance, self->minDistance);
    }
    self->system->UpdateReverbBlend();
    return FMOD_OK;
}

FMOD_RESULT Reverb::get3DAttributes(FMOD_VECTOR* position, float* mindistance, float* maxdistance)
{
    ReverbImpl* self = Impl(this);
    if (position)
        *position = self->position;
    if (mindistance)
        *mindistance = self->minDistance;
    if (maxdistance)
        *maxdistance = self->maxDistance;
    return FMOD_OK;
}

FMOD_RESULT Reverb::setProperties(const FMOD_REVERB_PROPERTIES* properties)
{
    ReverbImpl* self = Impl(this);
    if (!properties)
        return FMOD_ERR_INVALID_PARAM;
    {
        // Replaced under the lock, so a blend made on another thread copies either the old set or
        // the new one, not a mix. The block ends the guard before the update takes the lock again.
        std::lock_guard<std::mutex> guard(self->system->lock);
        self->properties = *properties;
    }
    self->system->UpdateReverbBlend();
    return FMOD_OK;
}

FMOD_RESULT Reverb::getProperties(FMOD_REVERB_PROPERTIES* properties)
{
    if (!properties)
        return FMOD_ERR_INVALID_PARAM;
    *properties = Impl(this)->properties;
    return FMOD_OK;
}

FMOD_RESULT Reverb::setActive(bool active)
{
    ReverbImpl* self = Impl(this);
    {
        std::lock_guard<std::mutex> guard(self->system->lock);
        // An inactive reverb keeps its place and properties, so turning it on again brings back
        // the same zone.
        self->active = active;
    }
    self->system->UpdateReverbBlend();
    return FMOD_OK;
}

FMOD_RESULT Reverb::getActive(bool* active)
{
    if (!active)
        return FMOD_ERR_INVALID_PARAM;
    *active = Impl(this)->active;
    return FMOD_OK;
}
}
