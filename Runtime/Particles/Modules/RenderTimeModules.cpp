// The render-time modules: size and colour over lifetime and by speed, and
// the texture sheet. They scale (or write) the per-draw copies of the start
// values; the particles' own arrays are never written, so a particle drawn
// twice looks the same both times.
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Particles/Modules/ModuleCurveEvaluation.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemUtils.h"

namespace
{
// Each ID is added to a particle's random seed before a value is drawn from the sum. The same
// particle thus gets the same value on every draw, while distinct IDs give each module its own.
// Changing an ID changes how seeded effects look.
constexpr uint32_t kSizeCurveID = 0x8D2C8431u;
constexpr uint32_t kSizeBySpeedCurveID = 0xF3857F6Fu;
constexpr uint32_t kColorCurveID = 0x591BC05Cu;
constexpr uint32_t kColorBySpeedCurveID = 0x40EB95E4u;
constexpr uint32_t kUVFrameCurveID = 0x13740583u;
constexpr uint32_t kUVRowCurveID = 0xAF502044u;

uint32_t Pack(const ColorRGBA32& c)
{
    // The byte order does not matter here: BlendPacked treats the four channels alike and Unpack
    // reverses this same copy.
    uint32_t v;
    std::memcpy(&v, &c, 4);
    return v;
}

ColorRGBA32 Unpack(uint32_t v)
{
    ColorRGBA32 c;
    std::memcpy(&c, &v, 4);
    return c;
}

// Each channel of a moves b / 256 of the way to e, two channels per multiply.
uint32_t BlendPacked(uint32_t a, uint32_t e, uint32_t b)
{
    // The differences may wrap below zero, yet each channel's sum ends in 0 to 255, so no borrow
    // reaches its neighbour. With a = 200, e = 100, b = 128 the product is -12800, which after the
    // shift and mask gives 200 - 50 = 150. A b of 255 stops just short of e: 0 towards 255 gives
    // 254.
    const uint32_t hi = ((a & 0xFF00FF00u) + ((((e >> 8) & 0x00FF00FFu) - ((a & 0xFF00FF00u) >> 8)) * b)) & 0xFF00FF00u;
    const uint32_t lo = ((a & 0x00FF00FFu) + ((((e & 0x00FF00FFu) - (a & 0x00FF00FFu)) * b) >> 8)) & 0x00FF00FFu;
    return hi | lo;
}

// Each channel of x scaled by (g + 1) / 256: white leaves x unchanged.
ColorRGBA32 Modulate(const ColorRGBA32& x, const ColorRGBA32& g)
{
    // Adding 1 makes 255 an exact 256 / 256. For example x = 200 with g = 127 gives 200 * 128 /
    // 256 = 100, and g = 0 gives 0.
    return ColorRGBA32(static_cast<uint8_t>((x.r * (g.r + 1u)) >> 8), static_cast<uint8_t>((x.g * (g.g + 1u)) >> 8),
                       static_cast<uint8_t>((x.b * (g.b + 1u)) >> 8), static_cast<uint8_t>((x.a * (g.a + 1u)) >> 8));
}

float SpeedTime(const ParticleSystemParticles& particles, size_t i, const Vector2f& mapping)
{
    // The animated velocity counts too, so motion from the velocity curves also drives the
    // by-speed modules. The mapping is a scale in x and an offset in y. A NaN comes out as 0
    // because of the argument order in std::max.
    const float s = Magnitude(particles.velocity[i] + particles.animatedVelocity[i]) * mapping.x + mapping.y;
    return std::min(1.0f, std::max(0.0f, s));
}

// The colour modules' common loop: time from timeOf, the random byte from
// the particle's stream, one gradient mode for the whole range.
template<class TimeOf>
void ColorUpdate(const MinMaxGradient& gradient, const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t from, size_t to,
                 uint32_t curveID, TimeOf timeOf)
{
    // Baked once per call on the stack, so the const module is not written and the loop does not
    // repeat the work.
    OptimizedMinMaxGradient baked;
    gradient.InitializeOptimized(baked);
    const int state = gradient.minMaxState;
    for (size_t i = from; i < to; ++i)
    {
        const float s = timeOf(i);
        // The byte depends only on the seed and the ID, so a particle keeps its place between the
        // two gradients or colours and does not flicker from frame to frame.
        const uint32_t b = RandomByte(particles.randomSeed[i] + curveID);
        ColorRGBA32 g;
        if (state == kMMGGradient)
            g = EvaluateBakedGradient(baked.max, s);
        else if (state == kMMGTwoGradients)
            g = EvaluateRandomGradient(baked, s, b);
        else if (state == kMMGTwoColors)
            g = Unpack(BlendPacked(Pack(gradient.minColor), Pack(gradient.maxColor), b));
        else
            g = gradient.maxColor;
        // Multiplies into what the array already holds, so the two colour modules can run one
        // after the other. A module can only darken or fade a colour, never brighten it.
        colors[i] = Modulate(colors[i], g);
    }
}

template<class TimeOf>
void SizeUpdate(const MinMaxCurve& curve, const ParticleSystemParticles& particles, float* sizes, size_t from, size_t to, uint32_t curveID,
                TimeOf timeOf)
{
    const ParticleSystemCurveEvalMode mode = SingleEvalMode(curve);
    // A plain scalar needs neither time nor random, so the whole range shares one factor.
    if (mode == kEMScalar)
    {
        const float factor = std::max(curve.scalar, 0.0f);
        for (size_t i = from; i < to; ++i)
            sizes[i] *= factor;
        return;
    }
    for (size_t i = from; i < to; ++i)
    {
        const float r = Random01(particles.randomSeed[i] + curveID);
        // A curve that dips below zero gives size 0 instead of a negative, mirrored size.
        sizes[i] *= std::max(EvaluateWithMode(mode, curve, timeOf(i), r), 0.0f);
    }
}
}  // namespace

ColorRGBA32 EvaluateBakedGradient(const OptimizedGradient& gradient, float t)
{
    const uint32_t n = std::min<uint32_t>(gradient.count, 16u);
    if (n < 2)
        return ColorRGBA32(255, 255, 255, 255);
    // The negated test also sends NaN to the first key.
    const float clamped = t >= 0.0f ? std::min(t, 1.0f) : 0.0f;
    // Time becomes 16-bit fixed point to match the key times: t = 0.5 gives 32768.
    uint32_t q = static_cast<uint32_t>(clamped * 65535.0f + 0.5f);
    // Times before the first key or after the last take that key's colour. It also keeps the
    // unsigned subtraction below from wrapping.
    q = std::min(gradient.times[n - 1], std::max(q, gradient.times[0]));
    uint32_t k = 0;
    while (k + 1 < n && gradient.times[k + 1] < q)
        ++k;
    if (k + 1 >= n)
        k = n - 2;
    // The stored multiplier replaces a division per particle. For a segment 32768 long, a
    // multiplier of 512 turns a q halfway along, 16384, into b = 128.
    const uint32_t b = ((q - gradient.times[k]) * gradient.multipliers[k + 1]) >> 16;
    return Unpack(BlendPacked(Pack(gradient.colors[k]), Pack(gradient.colors[k + 1]), b));
}

ColorRGBA32 EvaluateRandomGradient(const OptimizedMinMaxGradient& gradient, float t, uint32_t b)
{
    return Unpack(BlendPacked(Pack(EvaluateBakedGradient(gradient.min, t)), Pack(EvaluateBakedGradient(gradient.max, t)), b));
}

void SizeModule::Update(const ParticleSystemParticles& particles, float* sizes, size_t from, size_t to) const
{
    SizeUpdate(curve, particles, sizes, from, to, kSizeCurveID, [&](size_t i) { return particles.agePercent[i] * 0.01f; });
}

void SizeBySpeedModule::Update(const ParticleSystemParticles& particles, float* sizes, size_t from, size_t to) const
{
    // The mapping divides out the width of the range, which CheckConsistency keeps from being zero
    // or reversed, so that must run after the range is edited.
    const Vector2f mapping = CalculateInverseLerpOffsetScale(range);
    SizeUpdate(curve, particles, sizes, from, to, kSizeBySpeedCurveID, [&](size_t i) { return SpeedTime(particles, i, mapping); });
}

void SizeBySpeedModule::CheckConsistency()
{
    // The lower end gives way and the upper stays as set: (5, 3) becomes (2.999, 3).
    range.x = std::min(range.x, range.y - 0.001f);
}

void ColorModule::Update(const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t from, size_t to) const
{
    ColorUpdate(gradient, particles, colors, from, to, kColorCurveID, [&](size_t i) { return particles.agePercent[i] * 0.01f; });
}

void ColorBySpeedModule::Update(const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t from, size_t to) const
{
    const Vector2f mapping = CalculateInverseLerpOffsetScale(range);
    ColorUpdate(gradient, particles, colors, from, to, kColorBySpeedCurveID, [&](size_t i) { return SpeedTime(particles, i, mapping); });
}

void ColorBySpeedModule::CheckConsistency()
{
    range.x = std::min(range.x, range.y - 0.001f);
}

void UVModule::Update(const ParticleSystemParticles& particles, float* sheetIndex, size_t from, size_t to) const
{
    // An unknown type leaves sheetIndex as the caller filled it.
    if (animationType != 0 && animationType != 1)
        return;
    // Sixty-four bits: two hostile tile counts must not wrap to a small sheet.
    const int64_t tiles = static_cast<int64_t>(tilesX) * static_cast<int64_t>(tilesY);
    // This equals 1 / tilesY: a sheet of 4 by 2 tiles gives 1 / 8 * 4 = 0.5. It needs both counts
    // to be at least 1, as CheckConsistency makes them.
    const float rowHeight = (1.0f / static_cast<float>(tiles)) * static_cast<float>(tilesX);
    for (size_t i = from; i < to; ++i)
    {
        const float frame = Evaluate(frameOverTime, particles.agePercent[i] * 0.01f, Random01(particles.randomSeed[i] + kUVFrameCurveID));
        // Keeps only the fraction, so the animation repeats: a frame of 0.75 with 2 cycles gives
        // 0.5.
        const float u = frame * cycles - std::floor(frame * cycles);
        if (animationType == 0)
        {
            sheetIndex[i] = u;
            continue;
        }
        // The random row comes from the seed alone, so a particle stays in one row for its whole
        // life.
        const float row = randomRow ? std::floor(Random01(particles.randomSeed[i] + kUVRowCurveID) * static_cast<float>(tilesY))
                                    : std::floor(static_cast<float>(tilesY) * (static_cast<float>(rowIndex) * rowHeight));
        // Runs from the row's start to its end. In a sheet with two rows, row 1 at u = 0.5 gives
        // 0.5 * 0.5 + 1.0 * 0.5 = 0.75.
        sheetIndex[i] = row * rowHeight * (1.0f - u) + (row * rowHeight + rowHeight) * u;
    }
}

void UVModule::CheckConsistency()
{
    animationType = std::min(1, std::max(0, animationType));
    tilesX = std::max(1, tilesX);
    tilesY = std::max(1, tilesY);
    // Truncation toward zero of a float outside int's range is undefined: such
    // a count, like NaN, is treated as not above 1.
    const float whole = std::trunc(cycles);
    // Only whole cycles are kept: 2.7 becomes 2 and 0.5 becomes 1.
    cycles = whole > 1.0f && whole < static_cast<float>(std::numeric_limits<int32_t>::max()) ? whole : 1.0f;
    // Must follow the clamp of tilesY, which sets the last valid row.
    rowIndex = std::min(tilesY - 1, std::max(0, rowIndex));
    frameOverTime.scalar = frameOverTime.scalar >= 0.0f ? std::min(frameOverTime.scalar, 1.0f) : 0.0f;
    // Comes after the scalar is clamped, so the rebuilt form is made from the final value.
    frameOverTime.RebuildOptimized();
}
