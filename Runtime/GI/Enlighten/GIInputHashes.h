// Digests of everything that shapes a realtime-GI input, so that the runtime
// manager sends a light, the environment or a material again only when it
// changed: 128-bit SpookyHash values folded from zero (both halves 0), values
// in their in-memory form (little-endian), floats quantised to thousandths
// where noise must not count. Digests live in memory only.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"

class Light;
class Texture2D;
namespace Vezod
{
class Material;
}

// trunc(v x 1000 + 0.5) toward zero as a 32-bit integer, written out so that
// no value is undefined: beyond the range it saturates, and NaN gives
// -2147483648 (the value x86's conversion gives).
inline int32_t QuantiseFloat(float value)
{
    const float x = value * 1000.0f + 0.5f;
    if (x != x)
        return INT32_MIN;
    // 2^31 is exact in float; every float below it truncates into range.
    if (x >= 2147483648.0f)
        return INT32_MAX;
    if (x <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(x);
}
// QuantiseFloat of each of count values.
void QuantiseFloats(const float* values, int32_t* out, size_t count);

// Folds the bytes into the digest: SpookyHash with the digest's halves as seeds.
void FoldIntoHash(Hash128& digest, const void* bytes, size_t length);
template<class T>
void FoldValue(Hash128& digest, const T& value)
{
    FoldIntoHash(digest, &value, sizeof(T));
}

Hash128 CombineHashes(const Hash128& a, const Hash128& b, const Hash128& c);
Hash128 CombineHashes(const Hash128& a, const Hash128& b, const Hash128& c, const Hash128& d);
Hash128 CombineHashes(const Hash128& a, const Hash128& b, const Hash128& c, const Hash128& d, const Hash128& e);
Hash128 CombineHashes(const Hash128& a, const Hash128& b, const Hash128& c, const Hash128& d, const Hash128& e, const Hash128& f);
Hash128 CombineHashesOrderDependent(const std::vector<Hash128>& hashes);
// The 16 elements in storage order, quantised, as 64 bytes.
Hash128 QuantisedMatrixHash(const Matrix4x4f& matrix);
Hash128 QuantisedVectorHash(const Vector3f& vector);
// First halves as unsigned 64-bit numbers, then second halves.
bool SortByHash(const Hash128& a, const Hash128& b);

// A texture with its scale and offset, as a material property holds them.
struct TextureST
{
    Texture2D* texture = nullptr;
    Vector2f scale = Vector2f(1.0f, 1.0f);
    Vector2f offset = Vector2f(0.0f, 0.0f);

    TextureST() {}
    explicit TextureST(Texture2D* t) : texture(t) {}
    TextureST(Vezod::Material& material, const char* name) { Init(material, Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName(name))); }
    TextureST(Vezod::Material& material, Rizuzev::FastPropertyName name) { Init(material, name); }
    // The defaults when the material lacks the property; a texture that is
    // not a Texture2D gives none.
    void Init(Vezod::Material& material, Rizuzev::FastPropertyName name);
};
Hash128 ComputeHash(const TextureST& texture);

namespace gi
{
// Every saved property: per property name then value (textures by scale and
// offset only), the property digests sorted, folded with the GI flags and the
// keyword text. Null gives zero.
Hash128 ComputeAllPropsHash(const Vezod::Material* material);
// The same over the properties the material's meta pass reads; zero without
// a meta pass.
Hash128 ComputeMetaPassHash(const Vezod::Material* material);
}  // namespace gi

// The skybox material's properties and the sun's direction.
Hash128 ComputeSkyboxHash(const Vezod::Material* material);
Hash128 ComputeEnvironmentHashFromSkybox();
Hash128 ComputeAmbientProbeHash();
Hash128 ComputeSkyboxProbeHash();
// The ambient settings of the render settings: zero when nothing lights.
Hash128 ComputeEnvironmentLightingHash();
// What a light's digest covers, packed in the order it takes them: type,
// quantised placement (a directional light's position left out), range, spot
// angle, colour, intensity, bounce intensity, shadow type and 4 + 4 + 8 zero
// bytes. Equal fields give equal digests.
struct LightDigestFields
{
    int32_t type;
    int32_t placement[16];
    float range, spotAngle, colour[4], intensity, bounce;
    int32_t shadows;
    uint8_t zeros[16];
};
static_assert(sizeof(LightDigestFields) == 120, "the digest covers 120 packed bytes");
void GetLightDigestFields(const Light& light, LightDigestFields& fields);
Hash128 ComputeHashForLight(const LightDigestFields& fields);
Hash128 ComputeHashForLight(const Light& light);
