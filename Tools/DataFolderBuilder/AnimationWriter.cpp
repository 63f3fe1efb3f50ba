/*
 * Turns the words of animation statements into specs, and specs into a legacy AnimationClip and
 * the Animation component that plays it. The parsers fill a spec and check it; the makers then
 * rely on those checks, above all on key times that strictly increase. Clip and component are tied
 * only by the clip's instance ID, so both makers must be given the same one.
 */
#include "Tools/DataFolderBuilder/AnimationWriter.h"

#include <cmath>

#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/Core/Math/Quaternion.h"

namespace
{
// Leaves mode alone and returns false when no name matches; the comparison is exact, case
// included.
bool ReadWrapMode(const std::string& word, int& mode)
{
    const struct
    {
        const char* name;
        int mode;
    } modes[] = {{"default", kWrapModeDefault}, {"once", kWrapModeOnce}, {"loop", kWrapModeLoop}, {"pingpong", kWrapModePingPong},
                 {"clamp-forever", kWrapModeClampForever}};
    for (const auto& entry : modes)
        if (word == entry.name)
        {
            mode = entry.mode;
            return true;
        }
    return false;
}

// Straight lines through the values: a key's in-slope is the segment's
// before it, its out-slope the segment's after it.
template<class T>
std::vector<KeyframeTpl<T> > StraightKeys(const std::vector<float>& times, const std::vector<T>& values)
{
    std::vector<KeyframeTpl<T> > keys;
    const size_t count = times.size();
    std::vector<T> slopes;
    // Slopes are per second, one for each gap between keys. The division relies on strictly
    // increasing times, which the parser enforces. Times 0, 2, 3 with values 0, 4, 4 give slopes 2
    // and 0.
    for (size_t i = 0; i + 1 < count; ++i)
        slopes.push_back((values[i + 1] - values[i]) * (1.0f / (times[i + 1] - times[i])));
    for (size_t i = 0; i < count; ++i)
    {
        KeyframeTpl<T> key(times[i], values[i]);
        // A single key has no segment and keeps the slopes its constructor gave it.
        if (!slopes.empty())
        {
            // The ends have a segment on one side only and use it for both slopes. In the example
            // above the middle key gets 2 in and 0 out, the first 2 and 2, the last 0 and 0.
            key.inSlope = slopes[i == 0 ? 0 : i - 1];
            key.outSlope = slopes[i + 1 == count ? i - 1 : i];
        }
        keys.push_back(key);
    }
    return keys;
}
// "event <t> <function> [string <text> | float <value>]".
bool ParseEvent(std::istringstream& words, AnimationClipSpec& spec, std::string& error)
{
    AnimationClipSpec::Event event;
    if (!(words >> event.time >> event.function) || !std::isfinite(event.time))
    {
        error = "animation-clip: an event needs a time and a function name";
        return false;
    }
    // The place to go back to if the next word is not an argument. When the line ends after the
    // function name, the mark is not used.
    const std::streampos mark = words.tellg();
    std::string kind;
    if (words >> kind)
    {
        if (kind == "string")
        {
            if (!(words >> event.text))
            {
                error = "animation-clip: an event's string argument is missing";
                return false;
            }
        }
        else if (kind == "float")
        {
            if (!(words >> event.value) || !std::isfinite(event.value))
            {
                error = "animation-clip: an event's float argument is missing or not a number";
                return false;
            }
        }
        else
        {
            // The next statement word: the event has no argument.
            words.clear();
            // Puts the word back for the caller's loop: in "event 1 Fire compressed", "compressed"
            // is read here first and must still be seen there. The state is cleared first because
            // reading the line's last word sets the end flag.
            words.seekg(mark);
        }
    }
    else
        words.clear();
    spec.events.push_back(event);
    return true;
}
}  // namespace

// Keys, events and "compressed" may be mixed in any order after the path and wrap mode. On false
// the spec may be partly filled, and error says why.
bool ParseAnimationClipStatement(std::istringstream& words, AnimationClipSpec& spec, std::string& error)
{
    std::string wrap;
    if (!(words >> spec.path >> wrap))
    {
        error = "animation-clip needs a path and a wrap mode";
        return false;
    }
    if (!ReadWrapMode(wrap, spec.wrapMode))
    {
        error = "animation-clip: unknown wrap mode \"" + wrap + "\" (default, once, loop, pingpong or clamp-forever)";
        return false;
    }
    std::string word;
    while (words >> word)
    {
        if (word == "compressed")
        {
            spec.compressed = true;
            continue;
        }
        if (word == "event")
        {
            if (!ParseEvent(words, spec, error))
                return false;
            continue;
        }
        AnimationClipSpec::Key key;
        if ((word != "position" && word != "rotation") || !(words >> key.time >> key.value.x >> key.value.y >> key.value.z) ||
            !std::isfinite(key.time) || !std::isfinite(key.value.x) || !std::isfinite(key.value.y) || !std::isfinite(key.value.z))
        {
            error = "animation-clip: bad or unknown key \"" + word + "\" (position or rotation, then a time and three numbers)";
            return false;
        }
        std::vector<AnimationClipSpec::Key>& keys = word == "position" ? spec.positions : spec.rotations;
        // Refuses equal times as well as falling ones, since StraightKeys divides by the gap.
        // Position and rotation keys are checked apart, so each kind may start again at time 0.
        if (!keys.empty() && !(key.time > keys.back().time))
        {
            error = "animation-clip: " + word + " keys must come in increasing time";
            return false;
        }
        keys.push_back(key);
    }
    // Checked once the line is done, as other words may stand between events. Unlike keys, events
    // may share a time.
    for (size_t i = 1; i < spec.events.size(); ++i)
        if (spec.events[i].time < spec.events[i - 1].time)
        {
            error = "animation-clip: events must come in time order";
            return false;
        }
    if (spec.positions.empty() && spec.rotations.empty())
    {
        error = "animation-clip needs at least one key";
        return false;
    }
    return true;
}

bool ParseAnimationStatement(std::istringstream& words, AnimationSpec& spec, std::string& error)
{
    if (!(words >> spec.clipPath))
    {
        error = "animation needs an object and a clip path";
        return false;
    }
    std::string word;
    while (words >> word)
    {
        // A missing number or one other than 0 and 1 fails this test too, and ends in the same
        // error as an unknown word.
        if (word == "culling" && (words >> spec.cullingType) && (spec.cullingType == 0 || spec.cullingType == 1))
            continue;
        error = "animation: bad or unknown setting \"" + word + "\" (culling 0 or 1)";
        return false;
    }
    return true;
}

// Returns null when the object cannot be produced. Reset comes before the setters, so the spec's
// values are the last written.
Object* MakeLegacyClip(const AnimationClipSpec& spec, int instanceID)
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(kAnimationClipClassID, instanceID, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return nullptr;
    clip->Reset();
    // The name is what follows the last slash: "Clips/Walk" gives "Walk". Without a slash, rfind
    // gives npos, and adding 1 wraps it to 0, which takes the whole path.
    clip->SetName(spec.path.substr(spec.path.rfind('/') + 1).c_str());
    clip->SetLegacy(true);
    clip->SetWrapMode(spec.wrapMode);
    if (!spec.positions.empty())
    {
        std::vector<float> times;
        std::vector<Vector3f> values;
        for (const AnimationClipSpec::Key& key : spec.positions)
        {
            times.push_back(key.time);
            values.push_back(key.value);
        }
        const std::vector<KeyframeTpl<Vector3f> > keys = StraightKeys(times, values);
        AnimationClip::Vector3Curve record;
        record.curve.Assign(keys.data(), static_cast<int>(keys.size()));
        clip->GetPositionCurves().push_back(record);
    }
    if (!spec.rotations.empty())
    {
        std::vector<float> times;
        std::vector<Quaternionf> values;
        const float kDegreesToRadians = 3.14159265f / 180.0f;
        for (const AnimationClipSpec::Key& key : spec.rotations)
        {
            // The spec's angles are degrees. q and -q are the same rotation, so the flip below
            // changes the slopes but no key's pose. After a key at 0, a turn of 350 about z gives
            // about (0, 0, 0.087, -0.996); the dot product is negative, and the flipped value
            // makes a turn of 10 back.
            Quaternionf q = EulerToQuaternion(key.value * kDegreesToRadians);
            // Each key on the side of the one before: the straight line
            // between them takes the short way.
            if (!values.empty() && Dot(values.back(), q) < 0.0f)
                q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
            times.push_back(key.time);
            values.push_back(q);
        }
        const std::vector<KeyframeTpl<Quaternionf> > keys = StraightKeys(times, values);
        AnimationClip::QuaternionCurve record;
        record.curve.Assign(keys.data(), static_cast<int>(keys.size()));
        clip->GetRotationCurves().push_back(record);
    }
    clip->SetCompressed(spec.compressed);
    AnimationClip::Events events;
    for (const AnimationClipSpec::Event& entry : spec.events)
    {
        AnimationEvent event;
        event.time = entry.time;
        event.functionName = entry.function;
        // Both arguments are copied; the one that the statement did not give keeps its starting
        // value from the spec.
        event.data = entry.text;
        event.floatParameter = entry.value;
        events.push_back(event);
    }
    clip->GetEvents() = events;
    // Comes last, because the curves and events were written straight into the clip's own
    // containers and the clip must hear of it once they are complete.
    clip->ClipWasModified();
    return clip;
}

// Takes the clip's ID rather than the clip, so the reference is made without the object at hand.
// The clip is set both as the default and as the only entry of the list.
Object* MakeAnimationComponent(const AnimationSpec& spec, int instanceID, int clipInstanceID)
{
    Animation* animation = static_cast<Animation*>(Object::Produce(kAnimationClassID, instanceID, kMemBaseObject, kCreateObjectDefault));
    if (animation == nullptr)
        return nullptr;
    animation->Reset();
    animation->SetClip(PPtr<AnimationClip>(clipInstanceID));
    animation->SetClips(Animation::Animations(1, PPtr<AnimationClip>(clipInstanceID)));
    animation->SetPlayAutomatically(true);
    // The cast relies on ParseAnimationStatement letting only 0 and 1 through.
    animation->SetCullingType(static_cast<Animation::CullingType>(spec.cullingType));
    return animation;
}
