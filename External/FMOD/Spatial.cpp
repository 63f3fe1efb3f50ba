// 3D: a channel's attenuation, direction and doppler shift (main thread), and
// the gain matrix the mixer applies to its frames (mixer thread).
//
// Conventions: the listener's space is left-handed, right = up x forward; a
// source ahead has azimuth 0, to the right +90 degrees. The speed of sound is
// 340 units per second times the distance factor.
//
// Pan laws, each equal-power:
// - 2D (pan level 0): a mono sound pans with cos and sin of (pan + 1) pi / 4; a
//   stereo sound's pan is a balance (the far side falls linearly); other
//   channel counts go to the output channel of the same index.
// - 3D on two speakers: a mono sound sits at p = sin(azimuth) cos(spread / 2),
//   so a spread of 180 degrees plays it centred and 360 mirrors it; each channel
//   c of an n-channel sound sits at azimuth + spread (c / (n - 1) - 1/2). Either
//   is panned with cos and sin of (p + 1) pi / 4.
// - 3D on four or more speakers: between the two speakers around the direction
//   (quad at +-45 and +-135 degrees; five and more at 0, +-30 and +-110, 7.1 adds
//   +-90 and puts the rear pair at +-150; the LFE channel gets nothing); a mono
//   sound's spread moves power from that pair to every speaker alike, in
//   proportion to spread / 360.
// The pan level blends the 2D and 3D matrices and the 3D attenuation the same
// way: gain = volume (1 + (attenuation - 1) pan level). The doppler ratio is
// blended alike, so a voice played in 2D is never shifted.
#include "External/FMOD/Internal.h"

#include <algorithm>
#include <cmath>

namespace FMOD
{
namespace
{
const double kPi = 3.14159265358979323846;
const float kSpeedOfSound = 340.0f;

float Dot(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

FMOD_VECTOR Cross(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return FMOD_VECTOR{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool Finite(const FMOD_VECTOR& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Speaker azimuths in degrees, in SDL's channel order; NaN for the LFE channel.
const float* SpeakerAngles(int outChannels)
{
    static const float kQuad[] = {-45, 45, -135, 135};
    static const float kFive[] = {-30, 30, 0, -110, 110};
    static const float kSix[] = {-30, 30, 0, NAN, -110, 110};
    static const float kEight[] = {-30, 30, 0, NAN, -150, 150, -90, 90};
    switch (outChannels)
    {
    case 4: return kQuad;
    case 5: return kFive;
    case 6: return kSix;
    case 8: return kEight;
    default: return nullptr;
    }
}

// The angle from a to b, in degrees, folded into [0, 360).
float Clockwise(float from, float to)
{
    float d = std::fmod(to - from, 360.0f);
    return d < 0 ? d + 360.0f : d;
}

// Equal-power gains on a speaker ring for a direction (degrees).
void PanOnRing(float azimuth, int outChannels, float* gains)
{
    const float* angles = SpeakerAngles(outChannels);
    for (int o = 0; o < outChannels; ++o)
        gains[o] = 0.0f;
    if (!angles)
        return;
    // The nearest speaker at or counter-clockwise of the direction, and the
    // nearest clockwise of it.
    int left = -1, right = -1;
    float leftGap = 1e9f, rightGap = 1e9f;
    for (int o = 0; o < outChannels; ++o)
    {
        if (std::isnan(angles[o]))
            continue;
        float ccw = Clockwise(angles[o], azimuth);
        float cw = Clockwise(azimuth, angles[o]);
        if (ccw < leftGap)
        {
            leftGap = ccw;
            left = o;
        }
        if (cw < rightGap)
        {
            rightGap = cw;
            right = o;
        }
    }
    if (left == right || leftGap + rightGap <= 0.0f)
    {
        gains[left] = 1.0f;
        return;
    }
    double t = double(leftGap) / double(leftGap + rightGap);
    gains[left] = float(std::cos(t * kPi / 2));
    gains[right] = float(std::sin(t * kPi / 2));
}

void PanStereo(double position, float* gains)
{
    double angle = (std::min(std::max(position, -1.0), 1.0) + 1.0) * kPi / 4;
    gains[0] = float(std::cos(angle));
    gains[1] = float(std::sin(angle));
}
}

void SystemImpl::UpdateAttenuation(ChannelImpl* channel)
{
    float attenuation = 1.0f, azimuth = 0.0f, doppler = 1.0f;
    if (channel->mode & FMOD_3D)
    {
        FMOD_VECTOR position, velocity, listener, listenerVelocity, forward, up;
        {
            std::lock_guard<std::mutex> guard(lock);
            position = channel->position;
            velocity = channel->velocity;
            listener = listenerPosition;
            listenerVelocity = this->listenerVelocity;
            forward = listenerForward;
            up = listenerUp;
        }
        FMOD_VECTOR d{position.x - listener.x, position.y - listener.y, position.z - listener.z};
        float distance = std::sqrt(Dot(d, d));
        if (!std::isfinite(distance))
            distance = 0.0f;
        // The callback is the engine's (it reads transforms): it runs here, on the
        // main thread, never on the mixer's.
        if (rolloffCallback)
            attenuation = rolloffCallback(channel, distance);
        else
            attenuation = distance <= channel->minDistance ? 1.0f : channel->minDistance / distance;
        if (!(attenuation >= 0.0f))
            attenuation = 0.0f;
        attenuation = std::min(attenuation, 1.0f);
        if (distance > 1e-6f && Finite(d))
        {
            FMOD_VECTOR right = Cross(up, forward);
            float x = Dot(d, right), z = Dot(d, forward);
            azimuth = (x == 0.0f && z == 0.0f) ? 0.0f : std::atan2(x, z);
            // Doppler along the line from the listener to the source: each
            // velocity term stays within 0.9 of the speed of sound, so a teleport
            // never stops or reverses a voice.
            float c = kSpeedOfSound * distanceFactor;
            float level = channel->dopplerLevel * dopplerScale;
            if (level > 0.0f && Finite(velocity) && Finite(listenerVelocity))
            {
                FMOD_VECTOR u{d.x / distance, d.y / distance, d.z / distance};
                float vl = std::min(std::max(level * Dot(listenerVelocity, u), -0.9f * c), 0.9f * c);
                float vs = std::min(std::max(level * Dot(velocity, u), -0.9f * c), 0.9f * c);
                doppler = (c + vl) / (c + vs);
            }
        }
        // A cone narrower than all round fades from inside to outside volume.
        if (channel->coneInside < 360.0f && distance > 1e-6f)
        {
            FMOD_VECTOR o = channel->coneOrientation;
            float length = std::sqrt(Dot(o, o));
            if (length > 1e-6f && std::isfinite(length))
            {
                float cosine = -Dot(d, o) / (distance * length);
                float angle = float(std::acos(std::min(std::max(cosine, -1.0f), 1.0f)) * 360.0 / kPi);
                float gain = 1.0f;
                if (angle > channel->coneOutside)
                    gain = channel->coneOutsideVolume;
                else if (angle > channel->coneInside)
                {
                    float t = (angle - channel->coneInside) / std::max(channel->coneOutside - channel->coneInside, 1e-6f);
                    gain = 1.0f + (channel->coneOutsideVolume - 1.0f) * t;
                }
                attenuation *= gain;
            }
        }
    }
    std::lock_guard<std::mutex> guard(lock);
    channel->attenuation = attenuation;
    channel->azimuth = azimuth;
    channel->doppler = doppler;
}

void ChannelImpl::ComputeMatrix(int inChannels, int outChannels, float matrix[kMatrixInputs][kMatrixOutputs]) const
{
    inChannels = std::min(inChannels, kMatrixInputs);
    outChannels = std::min(outChannels, kMatrixOutputs);
    for (int c = 0; c < inChannels; ++c)
        for (int o = 0; o < outChannels; ++o)
            matrix[c][o] = 0.0f;
    const float level = panLevel;
    const float gain = mute ? 0.0f : volume * (1.0f + (attenuation - 1.0f) * level);

    // 2D.
    float flat[kMatrixInputs][kMatrixOutputs] = {};
    if (outChannels == 1)
    {
        for (int c = 0; c < inChannels; ++c)
            flat[c][0] = 1.0f / float(inChannels);
    }
    else if (inChannels == 1)
    {
        double angle = (double(std::min(std::max(pan, -1.0f), 1.0f)) + 1.0) * (kPi / 4);
        flat[0][0] = float(std::cos(angle));
        flat[0][1] = float(std::sin(angle));
    }
    else if (inChannels == 2)
    {
        float p = std::min(std::max(pan, -1.0f), 1.0f);
        flat[0][0] = p > 0.0f ? 1.0f - p : 1.0f;
        flat[1][1] = p < 0.0f ? 1.0f + p : 1.0f;
    }
    else
    {
        for (int c = 0; c < inChannels; ++c)
            flat[c][c % outChannels] = 1.0f;
    }
    if (level <= 0.0f)
    {
        for (int c = 0; c < inChannels; ++c)
            for (int o = 0; o < outChannels; ++o)
                matrix[c][o] = flat[c][o] * gain;
        return;
    }

    // 3D.
    float spatial[kMatrixInputs][kMatrixOutputs] = {};
    const double spreadRadians = double(spread) * kPi / 180.0;
    for (int c = 0; c < inChannels; ++c)
    {
        double direction = azimuth;
        if (inChannels > 1)
            direction += spreadRadians * (double(c) / double(inChannels - 1) - 0.5);
        if (outChannels == 1)
            spatial[c][0] = 1.0f / float(inChannels);
        else if (outChannels < 4)
        {
            double position = std::sin(direction);
            if (inChannels == 1)
                position *= std::cos(spreadRadians / 2);
            PanStereo(position, spatial[c]);
        }
        else
        {
            PanOnRing(float(direction * 180.0 / kPi), outChannels, spatial[c]);
            if (inChannels == 1 && spread > 0.0f)
            {
                // Power moves from the pair to every speaker alike.
                const float* angles = SpeakerAngles(outChannels);
                int speakers = 0;
                for (int o = 0; o < outChannels; ++o)
                    speakers += std::isnan(angles[o]) ? 0 : 1;
                float share = std::min(spread, 360.0f) / 360.0f;
                for (int o = 0; o < outChannels; ++o)
                {
                    float even = std::isnan(angles[o]) ? 0.0f : 1.0f / float(speakers);
                    spatial[c][o] = std::sqrt((1.0f - share) * spatial[c][o] * spatial[c][o] + share * even);
                }
            }
        }
    }
    for (int c = 0; c < inChannels; ++c)
        for (int o = 0; o < outChannels; ++o)
            matrix[c][o] = ((1.0f - level) * flat[c][o] + level * spatial[c][o]) * gain;
}
}
