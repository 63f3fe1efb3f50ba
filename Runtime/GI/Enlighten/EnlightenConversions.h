// Conversions between the engine's value types and the realtime-GI kit's:
// hashes and instance IDs to GUIDs, vectors and matrices, wide strings.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "External/Enlighten/Geo.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Misc/Hash128.h"

inline Hash128 GuidToHash128(const Geo::GeoGuid& guid)
{
    Hash128 h;
    memcpy(h.hashData.bytes, &guid, 16);
    return h;
}

inline Geo::GeoGuid Hash128ToGuid(const Hash128& hash)
{
    Geo::GeoGuid g;
    memcpy(&g, hash.hashData.bytes, 16);
    return g;
}

// The magnitude goes into word 2 and the sign into word 3, so IDs of the same
// magnitude and opposite sign stay apart.
inline Geo::GeoGuid InstanceIdToGuid(int32_t id)
{
    uint32_t words[4] = {0, 0, 0, 0};
    // The magnitude of the most negative ID does not fit an int; as an
    // unsigned value it is exact.
    words[2] = id < 0 ? 0u - uint32_t(id) : uint32_t(id);
    words[3] = id < 0 ? 0xFFFFFFFFu : 0u;
    Geo::GeoGuid g;
    memcpy(&g, words, 16);
    return g;
}

inline int32_t GuidToInstanceId(const Geo::GeoGuid& guid)
{
    uint32_t w2 = guid.Word(2);
    return guid.Word(3) != 0 ? int32_t(0u - w2) : int32_t(w2);
}

inline Geo::v128 Vector3fToV128(const Vector3f& v, float w) { return Geo::VConstruct(v.x, v.y, v.z, w); }
inline Vector3f V128ToVector3f(const Geo::v128& v) { return Vector3f(v.x, v.y, v.z); }
inline Vector4f V128ToVector4f(const Geo::v128& v) { return Vector4f(v.x, v.y, v.z, v.w); }

// The kit's vector k becomes column k: the 16 floats keep their order.
inline Matrix4x4f EnlightenToVezodMatrix(const Geo::Matrix& m)
{
    Matrix4x4f out;
    memcpy(out.GetPtr(), &m, sizeof(float) * 16);
    return out;
}

inline Geo::GeoString<wchar_t> StringToWideString(const std::string& text) { return Geo::GeoString<wchar_t>::FromUtf8(text.c_str()); }
