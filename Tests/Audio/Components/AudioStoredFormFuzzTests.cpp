// Every audio class's stored form under hostile bytes: the written form of a
// reset object, mutated by a seeded generator (flipped bits, hostile 32-bit
// words such as NaN, infinities, huge counts and negative sizes, truncation),
// read in both byte orders with the streamed reader and repaired by the
// consistency check. The reads stay within the bytes (the sanitized build
// watches a buffer of exactly their size), a truncation is reported, and the
// repaired values are numbers in their ranges; a second repair changes
// nothing. Also under AddressSanitizer, with the rest of these tests.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Filters/AudioFilter.h"
#include "Runtime/Audio/Filters/AudioReverbFilter.h"
#include "Tests/Player/Support/PlayerTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Each repaired float the check must leave a number, with its range.
struct Checked
{
    // Shows up in the failure text, next to the value that broke its range.
    const char* name;
    // Both limits are inclusive, so a value resting exactly on low or high passes.
    float value, low, high;
};

// Pairs a class with the way to read its floats back after the repair. A class whose list is empty
// still goes through the read, the truncation check and the second repair.
struct StoredClass
{
    int classID;
    // Called after CheckConsistency, with an object of exactly classID, since the functions cast
    // without checking.
    std::function<std::vector<Checked>(Object&)> values;
};

// Works on its own copy, so the caller's bytes stay whole for the next round. The edits pile up on
// one another: a truncation may be followed by a bit flip in what is left.
std::vector<uint8_t> Mutate(std::vector<uint8_t> bytes, std::mt19937& random)
{
    // Each word is hostile in more than one reading: 0x7F800000 is infinity as a float and over
    // two thousand million as a count.
    static const uint32_t kHostileWords[] = {0x7FC00000u, 0xFFC00000u, 0x7F800000u, 0xFF800000u, 0x7F7FFFFFu, 0x7FFFFFFFu,
                                             0x80000000u, 0xFFFFFFFFu, 0x00000000u, 0x40000000u, 0x0000FFFFu};
    // The remainder is 0 to 3, which gives one to four edits.
    const int edits = 1 + int(random() % 4);
    // A truncation can leave nothing. The loop must stop then, because the edits below take a
    // remainder by the size, and a remainder by zero is undefined.
    for (int e = 0; e < edits && !bytes.empty(); ++e)
    {
        switch (random() % 3)
        {
        case 0: bytes[random() % bytes.size()] ^= uint8_t(1u << (random() % 8)); break;
        case 1:
            // With fewer than four bytes left there is no room for a word and the edit is spent
            // without effect; the division below would also give a zero divisor.
            if (bytes.size() >= 4)
            {
                // Picks a whole word counted from the start. With 10 bytes, 10 / 4 = 2, so at is 0
                // or 4 and the last byte written is byte 7 at most.
                size_t at = (random() % (bytes.size() / 4)) * 4;
                uint32_t word = kHostileWords[random() % (sizeof(kHostileWords) / sizeof(kHostileWords[0]))];
                std::memcpy(&bytes[at], &word, 4);
            }
            break;
        // The new size is 0 to size - 1, so at least one byte goes. This is the one edit that
        // changes the length, which lets the test recognize a truncation by size alone.
        default: bytes.resize(random() % bytes.size()); break;
        }
    }
    return bytes;
}

// The caller owns the object and gives it back with DestroySingleObject. Written and read objects
// both start from the reset state, so a read that stops early starts from the same values as the
// written form.
Object* Make(int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    return object;
}

// Returns an empty string when every value is in range, otherwise name=value pairs for the failure
// message.
std::string Violations(const std::vector<Checked>& values)
{
    std::string out;
    // The condition is negated on purpose. A NaN fails both comparisons and so is reported, while
    // the direct form, value < low || value > high, would let it pass.
    for (const Checked& v : values)
        if (!(v.value >= v.low && v.value <= v.high))
            out += std::string(v.name) + "=" + std::to_string(v.value) + " ";
    return out;
}

// The largest finite float. As an upper limit it accepts any finite distance but refuses infinity,
// which compares greater.
const float kHuge = std::numeric_limits<float>::max();

// An unchecked cast: T has to be the class whose ID stands beside the call in the table.
template<class T>
T& As(Object& object)
{
    return static_cast<T&>(object);
}
}  // namespace

// For each class and byte order, a reset object is written once, and every round damages those
// bytes, reads them into a new object, repairs it, checks its floats, and repairs it again to
// compare the two written forms.
TEST(AudioStoredForms, HostileBytesReadInBoundsAndRepairToNumbersInRange)
{
    EnsurePlayerClasses();
    const StoredClass classes[] = {
        {kAudioManagerClassID,
         [](Object& o) {
             AudioManager& m = As<AudioManager>(o);
             return std::vector<Checked>{{"volume", m.m_Volume, 0, 1}, {"rolloff scale", m.m_RolloffScale, 0, 10},
                                         {"doppler", m.m_DopplerFactor, 0, 10}};
         }},
        {kAudioClipClassID, [](Object&) { return std::vector<Checked>{}; }},
        {kAudioListenerClassID, [](Object&) { return std::vector<Checked>{}; }},
        {kAudioSourceClassID,
         [](Object& o) {
             AudioSource& s = As<AudioSource>(o);
             // The lower limit of the max distance is the repaired min distance, so the pair is
             // checked for order too: a min of 5 with a max of 3 is reported although both are
             // valid numbers alone.
             std::vector<Checked> values = {{"volume", s.GetVolume(), 0, 1},
                                            {"pitch", s.GetPitch(), -3, 3},
                                            {"doppler", s.GetDopplerLevel(), 0, 5},
                                            {"min distance", s.GetMinDistance(), 0, kHuge},
                                            {"max distance", s.GetMaxDistance(), s.GetMinDistance(), kHuge},
                                            {"pan", s.GetStereoPan(), -1, 1},
                                            {"priority", float(s.GetPriority()), 0, 256}};
             // Samples the curve at zero, close by, at both repaired limits and very far away. A
             // broken curve or an unlucky pair of distances would show as a NaN or a gain outside
             // 0 to 1.
             for (float distance : {0.0f, 0.5f, s.GetMinDistance(), s.GetMaxDistance(), 1e30f})
                 values.push_back({"attenuation", s.EvaluateAttenuationCurve(distance), 0, 1});
             return values;
         }},
        {kAudioLowPassFilterClassID,
         [](Object& o) {
             AudioLowPassFilter& f = As<AudioLowPassFilter>(o);
             return std::vector<Checked>{{"resonance", f.GetLowpassResonanceQ(), 1, 10}, {"cut-off", f.GetCutoffFrequency(), 10, 22000}};
         }},
        {kAudioHighPassFilterClassID,
         [](Object& o) {
             AudioHighPassFilter& f = As<AudioHighPassFilter>(o);
             return std::vector<Checked>{{"cut-off", f.m_CutoffFrequency, 10, 22000}, {"resonance", f.m_HighpassResonanceQ, 1, 10}};
         }},
        {kAudioEchoFilterClassID,
         [](Object& o) {
             AudioEchoFilter& f = As<AudioEchoFilter>(o);
             // Checked holds floats, hence the cast of the delay.
             return std::vector<Checked>{{"delay", float(f.m_Delay), 10, 5000}, {"decay", f.m_DecayRatio, 0, 1},
                                         {"dry", f.m_DryMix, 0, 1}, {"wet", f.m_WetMix, 0, 1}};
         }},
        {kAudioDistortionFilterClassID,
         [](Object& o) { return std::vector<Checked>{{"level", As<AudioDistortionFilter>(o).m_DistortionLevel, 0, 1}}; }},
        {kAudioChorusFilterClassID,
         [](Object& o) {
             AudioChorusFilter& f = As<AudioChorusFilter>(o);
             return std::vector<Checked>{{"dry", f.m_DryMix, 0, 1},     {"wet 1", f.m_WetMix1, 0, 1}, {"wet 2", f.m_WetMix2, 0, 1},
                                         {"wet 3", f.m_WetMix3, 0, 1},  {"delay", f.m_Delay, 0.1f, 100}, {"rate", f.m_Rate, 0, 20},
                                         {"depth", f.m_Depth, 0, 1}};
         }},
        {kAudioReverbFilterClassID,
         [](Object& o) {
             AudioReverbFilter& f = As<AudioReverbFilter>(o);
             return std::vector<Checked>{{"dry", f.m_DryLevel, -10000, 0},          {"room", f.m_Room, -10000, 0},
                                         {"room HF", f.m_RoomHF, -10000, 0},        {"rolloff", f.m_RoomRolloff, -10000, 0},
                                         {"decay", f.m_DecayTime, 0.1f, 20},        {"decay HF", f.m_DecayHFRatio, 0.1f, 2},
                                         {"reflections", f.m_ReflectionsLevel, -10000, 1000},
                                         {"reverb", f.m_ReverbLevel, -10000, 2000}, {"reverb delay", f.m_ReverbDelay, 0, 0.1f},
                                         {"diffusion", f.m_Diffusion, 0, 100},      {"density", f.m_Density, 0, 100},
                                         {"HF reference", f.m_HFReference, 20, 20000}, {"room LF", f.m_RoomLF, -10000, 0},
                                         {"LF reference", f.m_LFReference, 20, 10000}};
             // The reflections delay is stored unchecked; the unit refuses a NaN.
         }},
        {kAudioReverbZoneClassID,
         [](Object& o) {
             AudioReverbZone& z = As<AudioReverbZone>(o);
             // As with the source, the max distance is held against the zone's own repaired min
             // distance.
             return std::vector<Checked>{{"min distance", z.m_MinDistance, 0, kHuge}, {"max distance", z.m_MaxDistance, z.m_MinDistance, kHuge},
                                         {"decay", z.m_DecayTime, 0.1f, 20},         {"decay HF", z.m_DecayHFRatio, 0.1f, 2},
                                         {"reflections delay", z.m_ReflectionsDelay, 0, 0.3f},
                                         {"reverb delay", z.m_ReverbDelay, 0, 0.1f}, {"HF reference", z.m_HFReference, 1000, 20000},
                                         {"LF reference", z.m_LFReference, 20, 1000}, {"rolloff", z.m_RoomRolloffFactor, 0, 10},
                                         {"diffusion", z.m_Diffusion, 0, 100},       {"density", z.m_Density, 0, 100}};
         }},
    };
    // The seed is fixed and the sequence of mt19937 is set by the standard, so a failing round
    // fails again on the next run. All classes draw from this one generator: a class added or
    // moved in the table changes the bytes that later ones get.
    std::mt19937 random(72073);
    LogCapture quiet;
    for (const StoredClass& stored : classes)
    {
        SCOPED_TRACE(Object::ClassIDToString(stored.classID));
        for (bool bigEndian : {false, true})
        {
            Object* written = Make(stored.classID);
            const std::vector<uint8_t> bytes = WriteStored(*written, bigEndian);
            DestroySingleObject(written);
            int failures = 0;
            // Stops after three failures, so that one broken class does not flood the report. The
            // count starts anew for each byte order.
            for (int round = 0; round < 300 && failures < 3; ++round)
            {
                // Starts from the undamaged bytes each time, so damage does not build up from
                // round to round.
                const std::vector<uint8_t> hostile = Mutate(bytes, random);
                Object* read = Make(stored.classID);
                StreamedReadOutcome outcome = ReadStored(*read, hostile, bigEndian);
                // A shortened form may still be read without running out, since a damaged count
                // can make the read shorter. What must not happen is a read that reports no
                // overrun and yet claims more than it had: 80 bytes consumed of 60 fails, 60 of 60
                // passes.
                if (hostile.size() < bytes.size() && !outcome.outOfBounds && outcome.consumed > hostile.size())
                    ++failures, ADD_FAILURE() << "a truncated read claims " << outcome.consumed << " of " << hostile.size() << " bytes";
                // Runs whatever the read's outcome was, because a half-read object has to be
                // repaired as well.
                read->CheckConsistency();
                std::string bad = Violations(stored.values(*read));
                if (!bad.empty())
                    ++failures, ADD_FAILURE() << "round " << round << ": " << bad;
                // Repaired once is repaired: the check is a fixed point.
                const std::vector<uint8_t> repaired = WriteStored(*read, bigEndian);
                read->CheckConsistency();
                // Comparing written bytes covers the fields missing from the table too, and an
                // unchanged NaN counts as equal, which a comparison of floats would deny.
                if (WriteStored(*read, bigEndian) != repaired)
                    ++failures, ADD_FAILURE() << "round " << round << ": a second check changed the repaired form";
                DestroySingleObject(read);
            }
        }
    }
}
