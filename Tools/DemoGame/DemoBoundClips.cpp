/*
 * Reads a bound-clip statement into a DemoBoundClip and turns that description into an
 * AnimationClip. The parser collects one Turn per rotation, with its angles still in degrees. The
 * maker converts each Turn into two quaternions, spreads them over four two-frame curves and adds
 * one transform binding. FillBoundClip then takes curves and bindings together, so both lists must
 * be filled in the same order.
 */
#include "Tools/DemoGame/DemoBoundClips.h"

#include <cmath>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/GenericBinding.h"
#include "Runtime/Animator/GenericAnimationBindingCache.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Tools/AnimTool/BoundClip.h"

bool ParseBoundClipStatement(std::istringstream& words, DemoBoundClip& clip, std::string& error)
{
    std::string wrap, word;
    if (!(words >> clip.path >> wrap) || (wrap != "once" && wrap != "loop"))
    {
        error = "bound-clip needs a path, then once or loop";
        return false;
    }
    clip.loop = wrap == "loop";
    while (words >> word)
    {
        DemoBoundClip::Turn turn;
        // A sum is finite only if none of its six terms is infinite or NaN, so one test covers
        // every angle.
        if (word != "rotation" || !(words >> turn.path >> turn.from.x >> turn.from.y >> turn.from.z >> turn.to.x >> turn.to.y >> turn.to.z) ||
            !std::isfinite(turn.from.x + turn.from.y + turn.from.z + turn.to.x + turn.to.y + turn.to.z))
        {
            error = "bound-clip: bad or unknown \"" + word + "\" (rotation, a bone path and two sets of three angles)";
            return false;
        }
        clip.turns.push_back(turn);
    }
    if (clip.turns.empty())
    {
        error = "bound-clip needs at least one rotation";
        return false;
    }
    return true;
}

Object* MakeBoundClipObject(const DemoBoundClip& spec, int instanceID, std::string& error)
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(kAnimationClipClassID, instanceID, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
    {
        error = "the clip class is not registered";
        return nullptr;
    }
    clip->Reset();
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path becomes the
    // name; "Clips/turn" gives "turn".
    clip->SetName(spec.path.substr(spec.path.rfind('/') + 1).c_str());
    clip->SetLegacy(false);
    // A rotation's binding reads four curves in a row: x, y, z and w.
    std::vector<animtool::DenseCurve> dense;
    std::vector<VezodEngine::Animation::GenericBinding> bindings;
    const float kDegreesToRadians = 3.14159265f / 180.0f;
    for (const DemoBoundClip::Turn& turn : spec.turns)
    {
        const Quaternionf from = EulerToQuaternion(turn.from * kDegreesToRadians);
        Quaternionf to = EulerToQuaternion(turn.to * kDegreesToRadians);
        // The short way between the two frames.
        if (Dot(from, to) < 0.0f)
            to = Quaternionf(-to.x, -to.y, -to.z, -to.w);
        // Turn i owns curves 4i to 4i + 3, which matches binding i.
        dense.push_back({from.x, to.x});
        dense.push_back({from.y, to.y});
        dense.push_back({from.z, to.z});
        dense.push_back({from.w, to.w});
        VezodEngine::Animation::GenericBinding binding;
        VezodEngine::Animation::CreateTransformBinding(turn.path, VezodEngine::Animation::kBindTransformRotation, binding);
        bindings.push_back(binding);
    }
    if (!animtool::FillBoundClip(*clip, dense, {}, bindings, error, {}, spec.loop))
        return nullptr;
    return clip;
}
