// The built-in units: each against a double-precision reference of its
// difference equations, their parameter tables and clamps, and the SFX reverb's
// measured decay time, first reflection and levels.
#include <gtest/gtest.h>

#include "Tests/Audio/FMOD/LayerTestSupport.h"
#include "External/FMOD/Units.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <functional>

using namespace layertest;

namespace
{
// Plays short signals through built-in and custom units on the master channel group and holds what
// comes out against references computed here in double precision, or against the levels and times
// the parameters ask for. The helpers build on one another: StereoSound feeds ThroughUnit,
// ThroughUnit feeds ReverbImpulse, and DecayTime and Energy read the impulse response that gives.
// This one rate is shared by sounds, systems and references, so a delay in milliseconds means the
// same number of frames everywhere and sample n of the output lines up with sample n of the
// reference.
const int kUnitRate = 48000;

// A sound over stereo float frames; at pan 0 in 2D it reaches the output
// unchanged, so a unit on the master group sees exactly these frames.
FMOD::Sound* StereoSound(FMOD::System* system, const std::vector<float>& frames)
{
    return layertest::RawFloatSound(system, frames, 2, kUnitRate, FMOD_2D | FMOD_LOOP_OFF);
}

// Plays the frames through one built-in unit on the master group.
std::vector<float> ThroughUnit(FMOD_DSP_TYPE type, const std::vector<std::pair<int, float>>& parameters, const std::vector<float>& frames,
                               unsigned outFrames)
{
    // The last argument is the block length, 512 frames here. Longer requests to Mix therefore
    // span several blocks, and state that a unit carries from block to block is tested along with
    // its equations.
    TestSystem test(kUnitRate, 64, 128, FMOD_SPEAKERMODE_STEREO, 512);
    FMOD::DSP* unit = nullptr;
    // The checks in this helper are EXPECT rather than ASSERT because a fatal gtest assertion can
    // only be used in a function returning void, and this one returns the samples.
    EXPECT_EQ(test.system->createDSPByType(type, &unit), FMOD_OK);
    for (const auto& p : parameters)
        EXPECT_EQ(unit->setParameter(p.first, p.second), FMOD_OK);
    FMOD::ChannelGroup* master = nullptr;
    test.system->getMasterChannelGroup(&master);
    // The unit is configured and attached before the sound starts, so the very first frame passes
    // through it with its final values. Attaching it later would let early frames by unprocessed
    // and break the comparison with a reference that starts from silence.
    master->addDSP(unit, nullptr);
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, StereoSound(test.system, frames), false, &channel), FMOD_OK);
    // The result is interleaved stereo, two floats per frame. outFrames may exceed the length of
    // the sound, which is how the tail of a reverb is captured after a one-frame input.
    return test.Mix(outFrames);
}

double MaxDifference(const std::vector<float>& out, const std::vector<double>& reference)
{
    // Only the stretch that both vectors cover is compared, so a caller that cares about length
    // has to ask for as many frames as the reference holds.
    double worst = 0.0;
    for (size_t i = 0; i < reference.size() && i < out.size(); ++i)
        worst = std::max(worst, std::fabs(double(out[i]) - reference[i]));
    return worst;
}

// Double-precision references, per channel of interleaved stereo.
std::vector<double> ReferenceBiquad(const std::vector<float>& x, bool highpass, double cutoff, double resonance)
{
    // w is the cutoff as an angle per sample: 800 Hz at 48000 Hz gives about 0.1047, and with
    // resonance 1 alpha is about 0.0739. Resonance scales a Q of 0.7071, so 1 means the flat
    // Butterworth response and larger values raise a peak at the cutoff.
    double w = 2 * M_PI * cutoff / kUnitRate, q = 0.70710678 * resonance, alpha = std::sin(w) / (2 * q), cosw = std::cos(w);
    double a0 = 1 + alpha;
    // Everything is divided by a0 so that the newest output needs no coefficient in the recursion.
    // The low-pass numerator then sums to the same value as its denominator at 0 Hz, a gain of 1,
    // while the high-pass numerator sums to 0 there.
    double b0 = (highpass ? (1 + cosw) : (1 - cosw)) / 2 / a0, b1 = (highpass ? -(1 + cosw) : (1 - cosw)) / a0, b2 = b0;
    double a1 = -2 * cosw / a0, a2 = (1 - alpha) / a0;
    std::vector<double> y(x.size(), 0.0);
    for (int c = 0; c < 2; ++c)
    {
        // History starts at zero for each channel. Carrying it over from the left channel would
        // leak its last samples into the start of the right one.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (size_t n = 0; n < x.size() / 2; ++n)
        {
            double in = x[n * 2 + c];
            double out = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            // The older value has to be moved before the newer one is overwritten; in the opposite
            // order both history slots would hold the current sample.
            x2 = x1;
            x1 = in;
            y2 = y1;
            y1 = out;
            y[n * 2 + c] = out;
        }
    }
    return y;
}

std::vector<double> ReferenceEcho(const std::vector<float>& x, double delayMs, double decay, double dry, double wet)
{
    // The delay is rounded to the nearest whole frame, so 20 ms becomes 960 frames and 10 ms
    // becomes 480. The unit has to round the same way, or the echoes would be a frame apart and
    // miss the tolerance.
    size_t d = size_t(std::lround(delayMs * kUnitRate / 1000.0));
    std::vector<double> line(x.size(), 0.0), y(x.size(), 0.0);
    for (size_t n = 0; n < x.size() / 2; ++n)
        for (int c = 0; c < 2; ++c)
        {
            // Until d frames have gone by nothing has come round yet, and the test on n also keeps
            // the unsigned subtraction from wrapping.
            double delayed = n >= d ? line[(n - d) * 2 + c] : 0.0;
            // The line stores the input plus its own decayed past, so echoes repeat. With 20 ms,
            // decay 0.6 and wet 0.4, an impulse of 1 returns as 0.4 at frame 960, 0.24 at 1920 and
            // 0.144 at 2880. Dry and wet take no part in what is stored.
            line[n * 2 + c] = x[n * 2 + c] + decay * delayed;
            y[n * 2 + c] = dry * x[n * 2 + c] + wet * delayed;
        }
    return y;
}

std::vector<double> ReferenceDistortion(const std::vector<float>& x, double level)
{
    // k sets how hard the curve bends: level 0 gives k = 0 and leaves the signal unchanged, 0.7
    // gives about 4.67. An input of 0.1 then becomes about 0.386 while 1 stays 1, so quiet samples
    // are lifted and full scale is kept. The level must stay below 1, where the divisor reaches
    // zero.
    double k = 2 * level / (1 - level);
    std::vector<double> y(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = (1 + k) * x[i] / (1 + k * std::fabs(double(x[i])));
    return y;
}

std::vector<double> ReferenceChorus(const std::vector<float>& x, double dry, const double wet[3], double delayMs, double rate, double depth,
                                    double feedback)
{
    // The three taps read one shared line under the same sine, shifted by a quarter turn each, so
    // the first and third move in opposite directions.
    const double phases[3] = {0, M_PI / 2, M_PI};
    double delay = delayMs * kUnitRate / 1000.0;
    std::vector<double> line(x.size(), 0.0), y(x.size(), 0.0);
    // Frame numbers are signed because early taps point before the start of the signal; those
    // reads give silence.
    auto at = [&](long frame, int c) { return frame >= 0 ? line[size_t(frame) * 2 + c] : 0.0; };
    for (size_t n = 0; n < x.size() / 2; ++n)
    {
        double taps[3][2];
        for (int k = 0; k < 3; ++k)
        {
            // The distance back swings around the base delay: 15 ms is 720 frames, and a depth of
            // 0.4 moves it between 432 and 1008. It has to stay at least a frame long, as the
            // interpolation below also reads the frame after the one it lands on.
            double back = delay * (1 + depth * std::sin(2 * M_PI * rate / kUnitRate * double(n) + phases[k]));
            double position = double(n) - back;
            // floor, not a cast, keeps the fraction between 0 and 1 for negative positions. At
            // -0.4 it gives frame -1 and t = 0.6, a blend of silence and frame 0; a cast would
            // give frame 0 and t = -0.4, extrapolating from the wrong side.
            long i0 = long(std::floor(position));
            double t = position - double(i0);
            for (int c = 0; c < 2; ++c)
                taps[k][c] = at(i0, c) + (at(i0 + 1, c) - at(i0, c)) * t;
        }
        for (int c = 0; c < 2; ++c)
        {
            // Only the first tap is fed back, while all three are heard. The taps were read before
            // this write, so the current frame never feeds itself.
            line[n * 2 + c] = x[n * 2 + c] + feedback * taps[0][c];
            y[n * 2 + c] = dry * x[n * 2 + c] + wet[0] * taps[0][c] + wet[1] * taps[1][c] + wet[2] * taps[2][c];
        }
    }
    return y;
}

// One unit with its settings written twice: as index and value pairs for the unit, and as
// arguments inside the reference function. The two have to be changed together. Indices missing
// from the pairs stay at the unit's defaults, which the reference must then assume.
struct UnitCase
{
    const char* name;
    FMOD_DSP_TYPE type;
    std::vector<std::pair<int, float>> parameters;
    std::function<std::vector<double>(const std::vector<float>&)> reference;
};

TEST(BuiltinUnits, EachUnitFollowsItsDifferenceEquations)
{
    // These are the values the chorus case sends as parameters 1 to 3. Its reference captures the
    // array by reference, so it has to outlive the table.
    const double wet[3] = {0.6, 0.3, 0.2};
    const std::vector<UnitCase> cases = {
        {"low-pass 800 Hz flat", FMOD_DSP_TYPE_LOWPASS, {{0, 800.0f}, {1, 1.0f}}, [](const std::vector<float>& x) { return ReferenceBiquad(x, false, 800, 1); }},
        {"low-pass 5007.73 Hz resonant", FMOD_DSP_TYPE_LOWPASS, {{0, 5007.73f}, {1, 6.0f}},
         [](const std::vector<float>& x) { return ReferenceBiquad(x, false, 5007.73f, 6); }},
        {"low-pass at the top of its range", FMOD_DSP_TYPE_LOWPASS, {{0, 22000.0f}}, [](const std::vector<float>& x) { return ReferenceBiquad(x, false, 22000, 1); }},
        {"high-pass 300 Hz", FMOD_DSP_TYPE_HIGHPASS, {{0, 300.0f}, {1, 2.0f}}, [](const std::vector<float>& x) { return ReferenceBiquad(x, true, 300, 2); }},
        {"echo 20 ms", FMOD_DSP_TYPE_ECHO, {{0, 20.0f}, {1, 0.6f}, {3, 0.7f}, {4, 0.4f}},
         [](const std::vector<float>& x) { return ReferenceEcho(x, 20, 0.6, 0.7, 0.4); }},
        {"distortion 0.7", FMOD_DSP_TYPE_DISTORTION, {{0, 0.7f}}, [](const std::vector<float>& x) { return ReferenceDistortion(x, 0.7); }},
        {"chorus with feedback", FMOD_DSP_TYPE_CHORUS, {{0, 0.5f}, {1, 0.6f}, {2, 0.3f}, {3, 0.2f}, {4, 15.0f}, {5, 3.0f}, {6, 0.4f}, {7, 0.3f}},
         [&](const std::vector<float>& x) { return ReferenceChorus(x, 0.5, wet, 15, 3, 0.4, 0.3); }},
    };
    // 6000 frames are 125 ms, long enough for the 20 ms echo to come round six times and for the
    // slowest chorus tap to be well past the silent start.
    std::vector<float> input = MakeSignal(6000, 2, kUnitRate, 5);
    for (const UnitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> out = ThroughUnit(c.type, c.parameters, input, 6000);
        // The tolerance leaves room for single-precision arithmetic in the unit against double
        // precision in the reference, while a wrong coefficient or a delay off by a frame would
        // exceed it.
        EXPECT_LT(MaxDifference(out, c.reference(input)), 1e-5);
    }
}

TEST(BuiltinUnits, ParameterTablesClampAndAnswerTheirRanges)
{
    TestSystem test;
    struct Expected
    {
        FMOD_DSP_TYPE type;
        int count;
        const char* name;
    } units[] = {
        {FMOD_DSP_TYPE_LOWPASS, 2, "FMOD Lowpass"}, {FMOD_DSP_TYPE_HIGHPASS, 2, "FMOD Highpass"},       {FMOD_DSP_TYPE_ECHO, 5, "FMOD Echo"},
        {FMOD_DSP_TYPE_DISTORTION, 1, "FMOD Distortion"}, {FMOD_DSP_TYPE_CHORUS, 8, "FMOD Chorus"}, {FMOD_DSP_TYPE_SFXREVERB, 14, "FMOD SFX Reverb"},
    };
    for (const Expected& e : units)
    {
        FMOD::DSP* unit = nullptr;
        ASSERT_EQ(test.system->createDSPByType(e.type, &unit), FMOD_OK);
        int count = 0;
        unit->getNumParameters(&count);
        EXPECT_EQ(count, e.count);
        char name[32];
        unit->getInfo(name, nullptr, nullptr, nullptr, nullptr);
        EXPECT_STREQ(name, e.name);
        FMOD_DSP_TYPE type;
        unit->getType(&type);
        EXPECT_EQ(type, e.type);
        // count is the first index past the end, so this checks the upper edge of the index range.
        // NaN is refused on the next line with the same error, unlike the out-of-range numbers
        // further down, which are accepted and clamped.
        EXPECT_EQ(unit->setParameter(count, 1.0f), FMOD_ERR_INVALID_PARAM);
        EXPECT_EQ(unit->setParameter(0, std::nanf("")), FMOD_ERR_INVALID_PARAM);
        unit->release();
    }
    // Out-of-range values are clamped by the units themselves.
    struct Clamp
    {
        // A value to set and the value that must be read back. The echo delay of 3e9 is also
        // larger than a 32-bit int can hold, so it must be clamped while still a float, before any
        // conversion to a whole number.
        FMOD_DSP_TYPE type;
        int index;
        float given, kept;
    } clamps[] = {
        {FMOD_DSP_TYPE_ECHO, FMOD_DSP_ECHO_DELAY, 3e9f, 5000.0f},   {FMOD_DSP_TYPE_ECHO, FMOD_DSP_ECHO_DELAY, -1.0f, 10.0f},
        {FMOD_DSP_TYPE_LOWPASS, FMOD_DSP_LOWPASS_CUTOFF, 5.0f, 10.0f}, {FMOD_DSP_TYPE_LOWPASS, FMOD_DSP_LOWPASS_RESONANCE, 20.0f, 10.0f},
        {FMOD_DSP_TYPE_CHORUS, FMOD_DSP_CHORUS_DELAY, 0.05f, 0.1f},  {FMOD_DSP_TYPE_SFXREVERB, FMOD_DSP_SFXREVERB_ROOM, 500.0f, 0.0f},
        {FMOD_DSP_TYPE_SFXREVERB, FMOD_DSP_SFXREVERB_LFREFERENCE, 20000.0f, 10000.0f},
    };
    for (const Clamp& c : clamps)
    {
        FMOD::DSP* unit = nullptr;
        test.system->createDSPByType(c.type, &unit);
        EXPECT_EQ(unit->setParameter(c.index, c.given), FMOD_OK);
        float value = 0;
        unit->getParameter(c.index, &value, nullptr, 0);
        // Exact equality is right here: the clamp returns the bound itself, with no arithmetic
        // that could round it.
        EXPECT_EQ(value, c.kept) << c.type << " " << c.index;
        unit->release();
    }
    FMOD::DSP* reverb = nullptr;
    test.system->createDSPByType(FMOD_DSP_TYPE_SFXREVERB, &reverb);
    char name[16], label[16];
    float low = 0, high = 0, value = 0;
    ASSERT_EQ(reverb->getParameterInfo(FMOD_DSP_SFXREVERB_REFLECTIONSDELAY, name, label, nullptr, 0, &low, &high), FMOD_OK);
    EXPECT_STREQ(name, "Reflections Del");  // the kit's 16-byte name field
    EXPECT_EQ(high, 0.3f);
    // A new reverb starts with Room at -10000, at which it gives no output, so the reverb tests
    // that need a response set Room to 0 themselves.
    reverb->getParameter(FMOD_DSP_SFXREVERB_ROOM, &value, nullptr, 0);
    EXPECT_EQ(value, -10000.0f);
    FMOD::DSP* none = nullptr;
    EXPECT_EQ(test.system->createDSPByType(FMOD_DSP_TYPE(11), &none), FMOD_ERR_DSP_NOTFOUND);
    EXPECT_EQ(none, nullptr);
}

// The impulse response of the reverb, one channel.
std::vector<double> ReverbImpulse(const std::vector<std::pair<int, float>>& parameters, double seconds, int channel = 0)
{
    // The input is a single frame with 1 in both channels; everything after it in the output is
    // the unit's own response.
    std::vector<float> impulse(2, 0.0f);
    impulse[0] = impulse[1] = 1.0f;
    // The dry level is turned down first so that the direct sound at frame 0 does not hide the
    // first reflection. The caller's parameters are set after it, so a caller could still override
    // it.
    std::vector<std::pair<int, float>> all = {{FMOD_DSP_SFXREVERB_DRYLEVEL, -10000.0f}};
    all.insert(all.end(), parameters.begin(), parameters.end());
    std::vector<float> out = ThroughUnit(FMOD_DSP_TYPE_SFXREVERB, all, impulse, unsigned(seconds * kUnitRate));
    std::vector<double> response(out.size() / 2);
    for (size_t n = 0; n < response.size(); ++n)
        response[n] = out[n * 2 + size_t(channel)];
    return response;
}

// Reverberation time by the backward-integrated energy (the Schroeder curve),
// extrapolated from its fall between -5 and -25 dB.
double DecayTime(const std::vector<double>& response, size_t from)
{
    // The extra element stays 0 and serves as the energy after the last sample, so the backward
    // sum needs no special case. Entries before from are left at 0 and are not read.
    std::vector<double> energy(response.size() + 1, 0.0);
    for (size_t n = response.size(); n-- > from;)
        energy[n] = energy[n + 1] + response[n] * response[n];
    double total = energy[from];
    size_t a = 0, b = 0;
    for (size_t n = from; n < response.size(); ++n)
    {
        // The floor of 1e-300 keeps the logarithm finite once the remaining energy is zero.
        double db = 10 * std::log10(std::max(energy[n], 1e-300) / total);
        // Zero can stand for not found yet because the curve is at 0 dB at from itself, so a
        // crossing comes at a later index. Only the first crossing of each level counts.
        if (!a && db <= -5)
            a = n;
        if (!b && db <= -25)
        {
            b = n;
            break;
        }
    }
    // The fall between the two marks is 20 dB, so three times its duration is the time for 60 dB.
    // Marks 16000 frames apart are a third of a second and give 1.0 s. A response that never falls
    // 25 dB, silence included, gives 0.
    return b > a ? double(b - a) / kUnitRate * 3.0 : 0.0;
}

// Sums squares over from up to but not including to, so neighbouring ranges share no sample, and a
// range reaching beyond the response is cut at its end.
double Energy(const std::vector<double>& response, size_t from, size_t to)
{
    double sum = 0;
    for (size_t n = from; n < to && n < response.size(); ++n)
        sum += response[n] * response[n];
    return sum;
}

// The units' clamp keeps every bit of the plain min-of-max it stands for: the
// sign of a zero at a zero bound, values on a bound, infinities and subnormals.
TEST(BuiltinUnits, TheClampKeepsTheBitsOfMinOfMax)
{
    const float inf = std::numeric_limits<float>::infinity(), tiny = std::numeric_limits<float>::denorm_min();
    struct Range
    {
        float low, high;
    } ranges[] = {{0.0f, 1.0f}, {-0.0f, 1.0f}, {-1.0f, 0.0f}, {-1.0f, -0.0f}, {10.0f, 22000.0f}, {-10000.0f, 0.0f}, {2.0f, 2.0f}, {0.0f, 0.0f}};
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 10.0f, 22000.0f, 22000.5f, 9.999f, -10000.0f, -10001.0f, tiny, -tiny, inf, -inf, 3e38f, -3e38f};
    // Bits are compared because == treats -0 and +0 as equal. The argument order in the expected
    // expression matters too: std::max returns its first argument on a tie, so -0 against a lower
    // bound of +0 stays -0, and with the arguments swapped it would become +0.
    auto bits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    };
    for (const Range& r : ranges)
        for (float v : values)
            EXPECT_EQ(bits(FMOD::BuiltinUnit::ClampIntoRange(v, r.low, r.high)), bits(std::min(std::max(v, r.low), r.high)))
                << v << " into [" << r.low << ", " << r.high << "]";
}

TEST(SfxReverb, DecayFirstReflectionAndLevelsAreWhatItsParametersSay)
{
    // Both delays are in seconds and add up: reflections start at frame 960, the late part at 0.06
    // s, frame 2880.
    const float reflectionsDelay = 0.02f, reverbDelay = 0.04f;
    struct Case
    {
        // Decay is in seconds, the two levels in hundredths of a decibel: -600 is -6 dB and 400 is
        // 4 dB. The cases cover both levels at, above and below 0 and decays from short to long.
        float decay;
        int reflections, reverb;
    } cases[] = {{1.0f, 0, 0}, {2.5f, -600, 400}, {0.4f, -1200, -300}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.decay);
        // High frequencies decay at the same rate as low ones here, so one decay time describes
        // the whole response. Its length grows with the decay, 1.8 s for a decay of 1 s, because a
        // tail cut early would bend the backward-integrated curve and shorten the measured time.
        std::vector<double> response = ReverbImpulse({{FMOD_DSP_SFXREVERB_ROOM, 0.0f},
                                                      {FMOD_DSP_SFXREVERB_DECAYTIME, c.decay},
                                                      {FMOD_DSP_SFXREVERB_DECAYHFRATIO, 1.0f},
                                                      {FMOD_DSP_SFXREVERB_REFLECTIONSLEVEL, float(c.reflections)},
                                                      {FMOD_DSP_SFXREVERB_REFLECTIONSDELAY, reflectionsDelay},
                                                      {FMOD_DSP_SFXREVERB_REVERBLEVEL, float(c.reverb)},
                                                      {FMOD_DSP_SFXREVERB_REVERBDELAY, reverbDelay}},
                                                     c.decay * 1.6 + 0.2);
        size_t first = 0;
        // Samples below 1e-6 count as silence, so rounding residue is not taken for the first
        // reflection. If nothing is louder, first ends at the response's length and the check
        // below fails.
        while (first < response.size() && std::fabs(response[first]) < 1e-6)
            ++first;
        EXPECT_EQ(first, size_t(std::lround(reflectionsDelay * kUnitRate)));
        size_t lateStart = size_t(std::lround((reflectionsDelay + reverbDelay) * kUnitRate));
        // Early reflections: their gains square-sum to the reflections level.
        double early = 10 * std::log10(Energy(response, first, lateStart));
        EXPECT_NEAR(early, c.reflections / 100.0, 1.0);
        // Late reverberation: the tail of a unit impulse carries the reverb
        // level as an energy, whatever the decay time.
        double expectedLate = std::pow(10.0, c.reverb / 1000.0);
        // Dividing by the expected energy turns the check into a difference in decibels that
        // should be 0. A level of 400 expects 10 to the 0.4, about 2.51, and -300 expects about
        // 0.50.
        EXPECT_NEAR(10 * std::log10(Energy(response, lateStart, response.size()) / expectedLate), 0.0, 1.0);
        EXPECT_NEAR(DecayTime(response, lateStart), c.decay, 0.1 * c.decay);
    }
    // Room lowers both parts alike; at -10000 the reverb is silent.
    std::vector<double> quiet = ReverbImpulse({{FMOD_DSP_SFXREVERB_ROOM, -10000.0f}, {FMOD_DSP_SFXREVERB_REFLECTIONSLEVEL, 0.0f}}, 0.5);
    // Reflections are set to full level, so only Room can be what silences them, and the sum must
    // be exactly zero rather than merely small.
    EXPECT_EQ(Energy(quiet, 0, quiet.size()), 0.0);
}

// High frequencies fall faster by DecayHFRatio: measured in a band around
// HFReference against the decay time below it.
TEST(SfxReverb, HighFrequenciesDecayByTheHFRatio)
{
    // Early reflections are turned off so that the decay is measured on the late part alone. 3.2 s
    // is 1.6 times the 2 s decay, the same margin as in the test above.
    std::vector<double> response = ReverbImpulse({{FMOD_DSP_SFXREVERB_ROOM, 0.0f},
                                                  {FMOD_DSP_SFXREVERB_DECAYTIME, 2.0f},
                                                  {FMOD_DSP_SFXREVERB_DECAYHFRATIO, 0.4f},
                                                  {FMOD_DSP_SFXREVERB_HFREFERENCE, 5000.0f},
                                                  {FMOD_DSP_SFXREVERB_REFLECTIONSLEVEL, -10000.0f}},
                                                 3.2);
    auto band = [&](double centre) {
        // The filter works in place, so each band needs its own copy of the response.
        std::vector<double> filtered = response;
        // A resonant band-pass (constant peak gain) run twice.
        double w = 2 * M_PI * centre / kUnitRate, alpha = std::sin(w) / (2 * 4.0);
        // The middle input coefficient of this band-pass is zero, so the recursion below has no x1
        // term; x1 is still kept because it becomes the next x2.
        double a0 = 1 + alpha, b0 = alpha / a0, b2 = -alpha / a0, a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
        for (int pass = 0; pass < 2; ++pass)
        {
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            for (double& v : filtered)
            {
                double y = b0 * v + b2 * x2 - a1 * y1 - a2 * y2;
                x2 = x1;
                x1 = v;
                y2 = y1;
                y1 = y;
                v = y;
            }
        }
        // The first 60 ms are left out, so that the measurement starts in the running tail and not
        // in its onset.
        return DecayTime(filtered, size_t(0.06 * kUnitRate));
    };
    double low = band(250), high = band(5000);
    EXPECT_NEAR(low, 2.0, 0.3);
    // A decay of 2 s and a ratio of 0.4 put the high band near 0.8 s. Testing the ratio instead of
    // that time keeps an error common to both bands out of this check; the line above bounds the
    // low band separately.
    EXPECT_NEAR(high / low, 0.4, 0.1);
}

// Units configure on the mixer thread from the values set since their last
// block: a change must reach the very next block whichever parameter it is, and
// a value set away and back before a block must leave the unit as it was. The
// echo's line does not depend on its wet level, so each block is checked
// against the reference of the wet level it was mixed with.
TEST(BuiltinUnits, ValuesSetBetweenBlocksReachTheNextBlock)
{
    // The system's block and each call to Mix have this same length, so one call mixes one block
    // and values set between calls fall exactly on a block boundary.
    const unsigned kBlock = 512;
    TestSystem test(kUnitRate, 64, 128, FMOD_SPEAKERMODE_STEREO, kBlock);
    FMOD::DSP* unit = nullptr;
    ASSERT_EQ(test.system->createDSPByType(FMOD_DSP_TYPE_ECHO, &unit), FMOD_OK);
    // A delay of 10 ms is 480 frames, shorter than a block, so the wet signal is already heard in
    // the last 32 frames of the first block and every step has echoes to judge its wet level by.
    for (const auto& p : std::vector<std::pair<int, float>>{{0, 10.0f}, {1, 0.5f}, {3, 0.8f}, {4, 0.4f}})
        ASSERT_EQ(unit->setParameter(p.first, p.second), FMOD_OK);
    FMOD::ChannelGroup* master = nullptr;
    test.system->getMasterChannelGroup(&master);
    master->addDSP(unit, nullptr);
    std::vector<float> input = MakeSignal(kBlock * 4, 2, kUnitRate, 7);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, StereoSound(test.system, input), false, &channel), FMOD_OK);

    struct Step
    {
        const char* name;
        std::vector<std::pair<int, float>> set;  // before the block
        double wet;                              // the block's wet level
        double dry;
    };
    // The steps run on one unit and build on each other, so their order matters: the third sets
    // 0.9 and returns to the 0.1 left by the second. wet and dry give the levels in force after
    // the changes, including those not touched.
    const std::vector<Step> steps = {
        {"as first set", {}, 0.4, 0.8},
        {"the last parameter changed", {{4, 0.1f}}, 0.1, 0.8},
        {"set away and back", {{4, 0.9f}, {4, 0.1f}}, 0.1, 0.8},
        {"two parameters changed", {{3, 0.3f}, {4, 0.7f}}, 0.7, 0.3},
    };
    for (size_t b = 0; b < steps.size(); ++b)
    {
        const Step& step = steps[b];
        SCOPED_TRACE(step.name);
        for (const auto& p : step.set)
            ASSERT_EQ(unit->setParameter(p.first, p.second), FMOD_OK);
        std::vector<float> out = test.Mix(kBlock);
        std::vector<double> reference = ReferenceEcho(input, 10.0, 0.5, step.dry, step.wet);
        double worst = 0.0;
        // The reference is computed over the whole input at this step's levels, and only the
        // samples of block b are taken from it. Block 2 starts at sample 2 * 512 * 2 = 2048.
        for (size_t i = 0; i < out.size(); ++i)
            worst = std::max(worst, std::fabs(double(out[i]) - reference[b * kBlock * 2 + i]));
        EXPECT_LT(worst, 1e-5);
    }
}
// A list of parameters set in one call leaves a unit as the same values set one
// call each would: the same result for each value, the same values for the
// unit's next block and the same output from it, with refused values (NaN, an
// index out of range) among them, values beyond a range, infinities, -0 at a
// bound of 0 and an index given twice (the later value holds).
TEST(BuiltinUnits, AListOfParametersSetsEachAsItsOwnCallWould)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    using List = std::vector<std::pair<int, float>>;
    struct Case
    {
        const char* what;
        FMOD_DSP_TYPE type;
        List list;
    };
    const std::vector<Case> cases = {
        {"echo: every parameter, in range", FMOD_DSP_TYPE_ECHO, {{0, 40.0f}, {1, 0.25f}, {2, 2.0f}, {3, 0.6f}, {4, 0.3f}}},
        {"echo: NaN and values out of range among them", FMOD_DSP_TYPE_ECHO, {{0, 1e6f}, {1, nan}, {3, -0.5f}, {4, 0.7f}, {2, nan}}},
        {"echo: infinities and -0 at a bound of 0", FMOD_DSP_TYPE_ECHO, {{0, -inf}, {1, -0.0f}, {3, inf}, {4, -0.0f}}},
        {"echo: indices out of range, one given twice", FMOD_DSP_TYPE_ECHO, {{-1, 0.5f}, {4, 0.2f}, {5, 0.5f}, {0, 25.0f}, {4, 0.9f}}},
        {"echo: every value refused", FMOD_DSP_TYPE_ECHO, {{0, nan}, {7, 1.0f}}},
        {"low-pass: above and below its ranges", FMOD_DSP_TYPE_LOWPASS, {{1, 0.0f}, {0, 30000.0f}}},
        {"low-pass: one refused, one set", FMOD_DSP_TYPE_LOWPASS, {{1, nan}, {0, 900.0f}}},
        {"SFX reverb: every parameter, some out of range, one NaN", FMOD_DSP_TYPE_SFXREVERB,
         {{FMOD::kReverbDryLevel, -500.0f}, {FMOD::kReverbRoom, -20000.0f}, {FMOD::kReverbRoomHF, -300.0f}, {FMOD::kReverbDecayTime, 0.8f},
          {FMOD::kReverbDecayHFRatio, 5.0f}, {FMOD::kReverbReflectionsLevel, -1200.0f}, {FMOD::kReverbReflectionsDelay, 0.01f},
          {FMOD::kReverbReverbLevel, nan}, {FMOD::kReverbReverbDelay, 0.02f}, {FMOD::kReverbDiffusion, 150.0f},
          {FMOD::kReverbDensity, -1.0f}, {FMOD::kReverbHFReference, 4000.0f}, {FMOD::kReverbRoomLF, -100.0f}, {FMOD::kReverbLFReference, 200.0f}}},
    };
    const unsigned kBlock = 256;
    // The separate calls are the yardstick; the list is tried both with and without a place for
    // its results, since leaving that out must not change what gets set.
    enum Path
    {
        kEachOnItsOwn,
        kOneList,
        kOneListWithoutResults
    };
    struct Seen
    {
        // The first result that is not FMOD_OK, or FMOD_OK if there was none.
        FMOD_RESULT returned = FMOD_OK;
        std::vector<FMOD_RESULT> results;
        std::vector<float> values;  // every parameter after the next block
        std::vector<float> output;  // that block
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each run builds its own system, unit and sound from the same signal, so the way the
        // values are set is the only difference between runs.
        auto run = [&](Path path) {
            Seen seen;
            TestSystem test(kUnitRate, 64, 128, FMOD_SPEAKERMODE_STEREO, kBlock);
            FMOD::DSP* unit = nullptr;
            EXPECT_EQ(test.system->createDSPByType(c.type, &unit), FMOD_OK);
            FMOD::ChannelGroup* master = nullptr;
            test.system->getMasterChannelGroup(&master);
            master->addDSP(unit, nullptr);
            std::vector<float> input = MakeSignal(kBlock * 2, 2, kUnitRate, 11);
            FMOD::Channel* channel = nullptr;
            EXPECT_EQ(test.system->playSound(FMOD_CHANNEL_FREE, StereoSound(test.system, input), false, &channel), FMOD_OK);
            // This block's output is dropped. Mixing it first means the list has to change a unit
            // that is already running with echoes or filter history behind it, not one being
            // configured for the first time.
            test.Mix(kBlock);  // configured from its first values
            std::vector<int> indices;
            std::vector<float> values;
            for (const auto& p : c.list)
            {
                indices.push_back(p.first);
                values.push_back(p.second);
            }
            // -1 is not an FMOD result, so an entry that the list call failed to write would stand
            // out in the comparison.
            seen.results.assign(c.list.size(), FMOD_RESULT(-1));
            if (path == kEachOnItsOwn)
            {
                for (size_t i = 0; i < c.list.size(); ++i)
                {
                    seen.results[i] = unit->setParameter(indices[i], values[i]);
                    // Later calls still go ahead after a failure; only the first failure is kept,
                    // to match the single answer expected from a list call.
                    if (seen.returned == FMOD_OK)
                        seen.returned = seen.results[i];
                }
            }
            else
                seen.returned = unit->setParameters(indices.data(), values.data(), int(c.list.size()), path == kOneList ? seen.results.data() : nullptr);
            seen.output = test.Mix(kBlock);
            int count = 0;
            EXPECT_EQ(unit->getNumParameters(&count), FMOD_OK);
            for (int k = 0; k < count; ++k)
            {
                float value = 0.0f;
                EXPECT_EQ(unit->getParameter(k, &value, nullptr, 0), FMOD_OK);
                seen.values.push_back(value);
            }
            return seen;
        };
        const Seen single = run(kEachOnItsOwn), listed = run(kOneList), unreported = run(kOneListWithoutResults);
        for (const Seen* seen : {&listed, &unreported})
        {
            EXPECT_EQ(seen->returned, single.returned);
            ASSERT_EQ(seen->values.size(), single.values.size());
            // Bit for bit: -0 against +0 and every output sample.
            EXPECT_EQ(std::memcmp(seen->values.data(), single.values.data(), single.values.size() * sizeof(float)), 0);
            ASSERT_EQ(seen->output.size(), single.output.size());
            EXPECT_EQ(std::memcmp(seen->output.data(), single.output.data(), single.output.size() * sizeof(float)), 0);
        }
        // Each value's result is told when one was refused.
        if (single.returned != FMOD_OK)
        {
            // Only the run that passed a results array is compared; in the other one the entries
            // still hold the -1 they were filled with.
            EXPECT_EQ(listed.results, single.results);
        }
    }
}

// A custom unit's list reaches its callback as the same calls, in order, with
// the same clamps and refusals, and answers the first failure.
TEST(CustomUnits, AListOfParametersReachesTheCallbackAsSingleCallsWould)
{
    // Stands in for a custom unit and notes each call that gets through to it. The callback is
    // static, as a C-style function pointer requires, and finds its recorder through the unit's
    // user data. Index 2 is recorded before it is refused, so the log shows that the calls after a
    // refusal still arrive.
    struct Recorder
    {
        std::vector<std::pair<int, float>> calls;
        static FMOD_RESULT F_CALLBACK Set(FMOD_DSP_STATE* state, int index, float value)
        {
            void* data = nullptr;
            state->instance->getUserData(&data);
            static_cast<Recorder*>(data)->calls.emplace_back(index, value);
            return index == 2 ? FMOD_ERR_UNSUPPORTED : FMOD_OK;
        }
    };
    FMOD_DSP_PARAMETERDESC ranges[3] = {};
    ranges[0].min = 0.0f, ranges[0].max = 1.0f;
    ranges[1].min = -10.0f, ranges[1].max = 10.0f;
    ranges[2].min = 0.0f, ranges[2].max = 100.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Read together with the values below: 25 is above the maximum of 10 for index 1, index 0 gets
    // NaN, index 2 is the one the callback refuses, 3 and -1 lie outside the three parameters, -0
    // tests that the sign survives, and -3 is below the minimum of 0.
    const std::vector<int> indices = {1, 0, 2, 3, 1, -1, 0};
    const std::vector<float> values = {25.0f, nan, 50.0f, 1.0f, -0.0f, 1.0f, -3.0f};
    TestSystem test(kUnitRate);
    auto run = [&](bool asList, std::vector<FMOD_RESULT>& results) {
        Recorder recorder;
        // The empty braces zero the description, so callbacks not set below are null.
        // numparameters has to match the length of the ranges array.
        FMOD_DSP_DESCRIPTION description{};
        std::snprintf(description.name, sizeof(description.name), "%s", "Recorder");
        description.numparameters = 3;
        description.paramdesc = ranges;
        description.setparameter = Recorder::Set;
        description.userdata = &recorder;
        FMOD::DSP* unit = nullptr;
        EXPECT_EQ(test.system->createDSP(&description, &unit), FMOD_OK);
        FMOD_RESULT returned = FMOD_OK;
        results.assign(indices.size(), FMOD_RESULT(-1));
        if (asList)
            returned = unit->setParameters(indices.data(), values.data(), int(indices.size()), results.data());
        else
            for (size_t i = 0; i < indices.size(); ++i)
            {
                results[i] = unit->setParameter(indices[i], values[i]);
                if (returned == FMOD_OK)
                    returned = results[i];
            }
        // The unit holds a pointer to the recorder on this function's stack, so it is released
        // before the recorder goes out of scope. The calls are copied into the returned pair.
        unit->release();
        return std::make_pair(returned, recorder.calls);
    };
    std::vector<FMOD_RESULT> singleResults, listResults;
    const auto single = run(false, singleResults), listed = run(true, listResults);
    EXPECT_EQ(single.first, FMOD_ERR_INVALID_PARAM);  // the NaN comes before the callback's refusal
    EXPECT_EQ(listed.first, single.first);
    EXPECT_EQ(listResults, singleResults);
    // This one is fatal because the loop below indexes both lists by the length of the first.
    ASSERT_EQ(listed.second.size(), single.second.size());
    for (size_t i = 0; i < single.second.size(); ++i)
    {
        EXPECT_EQ(listed.second[i].first, single.second[i].first);
        EXPECT_EQ(std::memcmp(&listed.second[i].second, &single.second[i].second, sizeof(float)), 0);
    }
    // Nothing to set is no error; a list without its arrays is one.
    FMOD::DSP* echo = nullptr;
    ASSERT_EQ(test.system->createDSPByType(FMOD_DSP_TYPE_ECHO, &echo), FMOD_OK);
    EXPECT_EQ(echo->setParameters(nullptr, nullptr, 0, nullptr), FMOD_OK);
    // The results array is null in the accepted call above as well, so the error here comes from
    // the missing indices, and in the next call from the missing values.
    EXPECT_EQ(echo->setParameters(nullptr, values.data(), 1, nullptr), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(echo->setParameters(indices.data(), nullptr, 1, nullptr), FMOD_ERR_INVALID_PARAM);
    echo->release();
}
}
