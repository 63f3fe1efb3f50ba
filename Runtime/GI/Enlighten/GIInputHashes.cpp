/*
 * Builds the 128-bit digests by which changes in lights, materials, the skybox and the ambient
 * settings are noticed. Bytes are folded through FoldIntoHash, which seeds the hash with the
 * digest so far, so the order and the split of the folds are part of the result. Material digests
 * feed the skybox digest, which feeds the environment digest and, in skybox mode, the ambient one.
 * Placement and the sun's direction are quantised first, while colours, ranges and intensities go
 * in as raw floats. A zero digest stands for an absent input, such as a null material or an
 * environment that gives no light.
 */
#include "Runtime/GI/Enlighten/GIInputHashes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Core/Misc/SpookyHash.h"
#include "Runtime/GI/Enlighten/EnlightenSceneObjects.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

// The vector loop and the scalar loop must give the same integer for the same float, since the
// build and the index decide which one handles a value. 0.0016 becomes 1.6 + 0.5 = 2.1 and so 2;
// -0.002 becomes -2 + 0.5 = -1.5 and so -1.
void QuantiseFloats(const float* values, int32_t* out, size_t count)
{
    size_t i = 0;
#if defined(__SSE2__)
    // Four at a time: the truncation gives -2147483648 for NaN and for every
    // value out of range, so only those at or above 2^31 are corrected.
    const __m128 scale = _mm_set1_ps(1000.0f), half = _mm_set1_ps(0.5f), top = _mm_set1_ps(2147483648.0f);
    const __m128i largest = _mm_set1_epi32(INT32_MAX);
    for (; i + 4 <= count; i += 4)
    {
        // The loads and stores are the unaligned kind, so neither array needs 16-byte alignment.
        const __m128 x = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(values + i), scale), half);
        const __m128i truncated = _mm_cvttps_epi32(x);
        const __m128i above = _mm_castps_si128(_mm_cmpge_ps(x, top));
        // Where the mask is set, INT32_MAX replaces the truncated value: 3000000 scales to 3e9,
        // past 2^31, and is stored as 2147483647. NaN fails the comparison and keeps its
        // -2147483648.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_andnot_si128(above, truncated), _mm_and_si128(above, largest)));
    }
#endif
    // Handles the last 0 to 3 values, or the whole array without SSE2.
    for (; i < count; ++i)
        out[i] = QuantiseFloat(values[i]);
}

void FoldIntoHash(Hash128& digest, const void* bytes, size_t length)
{
    // SpookyHash reads its seeds from these two variables and writes the result back into them.
    uint64_t a = digest.hashData.u64[0], b = digest.hashData.u64[1];
    SpookyHash::Hash128(bytes, length, &a, &b);
    digest.hashData.u64[0] = a;
    digest.hashData.u64[1] = b;
}

namespace
{
// The first digest is the starting seed and is not hashed itself; the others are folded in
// argument order. The list holds pointers to the caller's arguments, which outlive the call.
Hash128 Fold(Hash128 first, std::initializer_list<const Hash128*> rest)
{
    for (const Hash128* h : rest)
        FoldValue(first, *h);
    return first;
}
}  // namespace

Hash128 CombineHashes(const Hash128& a, const Hash128& b, const Hash128& c) { return Fold(a, {&b, &c}); }
Hash128 CombineHashes(const Hash128& a, const Hash128& b, const Hash128& c, const Hash128& d) { return Fold(a, {&b, &c, &d}); }
Hash128 CombineHashes(const Hash128& a, const Hash128& b, const Hash128& c, const Hash128& d, const Hash128& e)
{
    return Fold(a, {&b, &c, &d, &e});
}
Hash128 CombineHashes(const Hash128& a, const Hash128& b, const Hash128& c, const Hash128& d, const Hash128& e, const Hash128& f)
{
    return Fold(a, {&b, &c, &d, &e, &f});
}

// Starts from zero and folds the first element too, so {a, b, c} here does not match
// CombineHashes(a, b, c). An empty list gives the zero digest.
Hash128 CombineHashesOrderDependent(const std::vector<Hash128>& hashes)
{
    Hash128 digest;
    for (const Hash128& h : hashes)
        FoldValue(digest, h);
    return digest;
}

// Noise is absorbed unless it crosses a rounding step: 1.0001 and 1.0002 scale to 1000.6 and
// 1000.7, and both become 1000.
Hash128 QuantisedMatrixHash(const Matrix4x4f& matrix)
{
    int32_t q[16];
    QuantiseFloats(matrix.GetPtr(), q, 16);
    Hash128 digest;
    FoldIntoHash(digest, q, sizeof(q));
    return digest;
}

Hash128 QuantisedVectorHash(const Vector3f& vector)
{
    const int32_t q[3] = {QuantiseFloat(vector.x), QuantiseFloat(vector.y), QuantiseFloat(vector.z)};
    Hash128 digest;
    FoldIntoHash(digest, q, sizeof(q));
    return digest;
}

// A strict ordering, as std::sort requires: equal digests compare false both ways.
bool SortByHash(const Hash128& a, const Hash128& b)
{
    if (a.hashData.u64[0] != b.hashData.u64[0])
        return a.hashData.u64[0] < b.hashData.u64[0];
    return a.hashData.u64[1] < b.hashData.u64[1];
}

// The reset comes first so that a reused object does not keep values from an earlier material.
void TextureST::Init(Vezod::Material& material, Rizuzev::FastPropertyName name)
{
    *this = TextureST();
    const VezodPropertySheet::TexEnvMap& textures = material.GetSavedProperties().m_TexEnvs;
    if (textures.find(name) == textures.end())
        return;
    Texture* t = material.GetTexture(name);
    // Another kind of texture leaves the pointer null, yet its scale and offset are still taken
    // below.
    texture = t && t->GetClassID() == kTexture2DClassID ? static_cast<Texture2D*>(t) : nullptr;
    scale = material.GetTextureScale(name);
    offset = material.GetTextureOffset(name);
}

// The texture pointer is not covered, so different textures with equal scale and offset give equal
// digests.
Hash128 ComputeHash(const TextureST& texture)
{
    Hash128 digest;
    FoldValue(digest, texture.scale);
    FoldValue(digest, texture.offset);
    return digest;
}

namespace
{
// Hashes the characters of the name without the terminator, not the FastPropertyName value itself.
// A null name folds nothing.
void FoldName(Hash128& digest, Rizuzev::FastPropertyName name)
{
    const char* text = name.GetName();
    if (text)
        FoldIntoHash(digest, text, strlen(text));
}

// The property digests of the saved properties that pass the filter, sorted,
// folded with the material's GI flags and keyword text.
template<class Filter>
Hash128 PropertiesHash(const Vezod::Material& material, Filter keep)
{
    const VezodPropertySheet& saved = material.GetSavedProperties();
    std::vector<Hash128> digests;
    // A property's digest starts from zero, so it does not depend on the properties visited before
    // it.
    for (const auto& entry : saved.m_TexEnvs)
        if (keep(entry.first))
        {
            Hash128 d;
            FoldName(d, entry.first);
            FoldValue(d, entry.second.m_Scale);
            FoldValue(d, entry.second.m_Offset);
            digests.push_back(d);
        }
    for (const auto& entry : saved.m_Floats)
        if (keep(entry.first))
        {
            Hash128 d;
            FoldName(d, entry.first);
            FoldValue(d, entry.second);
            digests.push_back(d);
        }
    for (const auto& entry : saved.m_Colors)
        if (keep(entry.first))
        {
            Hash128 d;
            FoldName(d, entry.first);
            // Copied into a plain array so that exactly 16 bytes go in, in r, g, b, a order.
            const float rgba[4] = {entry.second.r, entry.second.g, entry.second.b, entry.second.a};
            FoldValue(d, rgba);
            digests.push_back(d);
        }
    // Makes the result independent of the order in which the maps are walked.
    std::sort(digests.begin(), digests.end(), SortByHash);
    Hash128 digest;
    if (!digests.empty())
        FoldIntoHash(digest, digests.data(), digests.size() * sizeof(Hash128));
    // Folded even when no property passed the filter, so the digest still follows the flags and
    // keywords.
    const uint32_t flags = material.GetGlobalIlluminationFlags();
    FoldValue(digest, flags);
    const std::string& keywords = material.GetShaderKeywords();
    FoldIntoHash(digest, keywords.data(), keywords.size());
    return digest;
}

int32_t LinearFlag() { return GetActiveColorSpace() == kLinearColorSpace ? 1 : 0; }

// The setting is a plain Object, so its class is checked before the cast; anything but a material
// counts as no skybox.
Vezod::Material* SkyboxMaterial(const RenderSettings& settings)
{
    Object* sky = settings.GetSkyboxMaterial();
    return sky && sky->IsDerivedFrom(kMaterialClassID) ? static_cast<Vezod::Material*>(sky) : nullptr;
}

// The sun's local -z axis in world space. Any missing link, from the render settings to the
// transform, gives (0, 0, -1), the same as an unrotated sun.
Vector3f SunDirection()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    Light* sun = settings ? settings->GetSun() : nullptr;
    Vezod::GameObject* go = sun ? sun->GetGameObjectPtr() : nullptr;
    Transform* transform = go ? QueryTransform(*go) : nullptr;
    return transform ? transform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f)) : Vector3f(0.0f, 0.0f, -1.0f);
}
}  // namespace

namespace gi
{
Hash128 ComputeAllPropsHash(const Vezod::Material* material)
{
    if (!material)
        return Hash128();
    return PropertiesHash(*material, [](Rizuzev::FastPropertyName) { return true; });
}

Hash128 ComputeMetaPassHash(const Vezod::Material* material)
{
    if (!material)
        return Hash128();
    Rizuzev::Pass* pass = nullptr;
    int index = -1;
    GetMetaShaderPass(*material, pass, index);
    if (!pass)
        return Hash128();
    const PropertyNamesSet& names = pass->GetPropertyNames();
    // Capturing the set by reference is enough because the filter runs before this function
    // returns.
    return PropertiesHash(*material, [&](Rizuzev::FastPropertyName name) { return names.contains(name); });
}
}  // namespace gi

Hash128 ComputeSkyboxHash(const Vezod::Material* material)
{
    Hash128 digest = gi::ComputeAllPropsHash(material);
    // With a null material the digest starts from zero, and the sun's direction still counts.
    FoldValue(digest, QuantisedVectorHash(SunDirection()));
    return digest;
}

Hash128 ComputeEnvironmentHashFromSkybox()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    Hash128 digest = ComputeSkyboxHash(settings ? SkyboxMaterial(*settings) : nullptr);
    FoldValue(digest, LinearFlag());
    return digest;
}

Hash128 ComputeAmbientProbeHash() { return ComputeEnvironmentHashFromSkybox(); }

Hash128 ComputeSkyboxProbeHash()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    Vezod::Material* sky = settings ? SkyboxMaterial(*settings) : nullptr;
    if (!sky)
        return Hash128();
    Hash128 resolution;
    // The cast fixes the fold at four bytes, whatever type the getter returns.
    FoldValue(resolution, int32_t(settings->GetDefaultReflectionResolution()));
    Hash128 digest = ComputeSkyboxHash(sky);
    FoldValue(digest, resolution);
    return digest;
}

Hash128 ComputeEnvironmentLightingHash()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    if (!settings)
        return Hash128();
    const float i = settings->GetAmbientIntensity();
    // NaN is not above 0 either: nothing lights.
    if (!(i > 0.0f))
        return Hash128();
    // Skybox mode without a usable skybox material falls through to the flat colour at the end.
    if (settings->GetAmbientMode() == RenderSettings::kAmbientSkybox && SkyboxMaterial(*settings))
    {
        Hash128 digest = ComputeEnvironmentHashFromSkybox();
        FoldValue(digest, i);
        return digest;
    }
    // Colours are hashed after scaling, so 0.5 at intensity 2 and 1.0 at intensity 1 give the same
    // digest.
    auto scaled = [i](const ColorRGBAf& c) { return ColorRGBAf(c.r * i, c.g * i, c.b * i, c.a * i); };
    auto fold = [](Hash128& digest, const ColorRGBAf& c) {
        const float rgba[4] = {c.r, c.g, c.b, c.a};
        FoldValue(digest, rgba);
    };
    if (settings->GetAmbientMode() == RenderSettings::kAmbientTrilight)
    {
        Hash128 digest;
        fold(digest, scaled(settings->GetAmbientSkyColor()));
        fold(digest, scaled(settings->GetAmbientEquatorColor()));
        fold(digest, scaled(settings->GetAmbientGroundColor()));
        FoldValue(digest, LinearFlag());
        return digest;
    }
    const ColorRGBAf k = scaled(settings->GetAmbientSkyColor());
    // A black flat colour counts as no light, whatever its alpha.
    if (k.r == 0.0f && k.g == 0.0f && k.b == 0.0f)
        return Hash128();
    Hash128 digest;
    fold(digest, k);
    return digest;
}

void GetLightDigestFields(const Light& light, LightDigestFields& fields)
{
    fields.type = int32_t(light.GetType());
    QuantiseFloats(light.GetWorldToLocalMatrix().GetPtr(), fields.placement, 16);
    // A directional light's position does not light anything differently.
    if (light.GetType() == kLightDirectional)
    {
        fields.placement[12] = fields.placement[13] = fields.placement[14] = 0;
        // Element 15 gets what a matrix element of 1 quantises to: 1000.5 truncated, 1000.
        fields.placement[15] = QuantiseFloat(1.0f);
    }
    // From here on the floats stay unquantised, so even a tiny change in range, colour or
    // intensity changes the bytes.
    fields.range = light.GetRange();
    fields.spotAngle = light.GetSpotAngle();
    const ColorRGBAf& color = light.GetColor();
    fields.colour[0] = color.r;
    fields.colour[1] = color.g;
    fields.colour[2] = color.b;
    fields.colour[3] = color.a;
    fields.intensity = light.GetIntensity();
    fields.bounce = light.GetBounceIntensity();
    fields.shadows = int32_t(light.GetShadowSettings().m_Type);
    memset(fields.zeros, 0, sizeof(fields.zeros));
}

// Hashes the struct's raw bytes, so the members must all be set first. 4 + 64 + 32 + 4 + 16 = 120
// leaves no padding; a new field needs a value in GetLightDigestFields and a new size in the
// assert.
Hash128 ComputeHashForLight(const LightDigestFields& fields)
{
    Hash128 digest;
    FoldIntoHash(digest, &fields, sizeof(fields));
    return digest;
}

Hash128 ComputeHashForLight(const Light& light)
{
    LightDigestFields fields;
    GetLightDigestFields(light, fields);
    return ComputeHashForLight(fields);
}
