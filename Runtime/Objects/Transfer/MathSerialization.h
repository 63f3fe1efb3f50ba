// The stored forms of the core's value types: vectors, quaternions, colours,
// rectangles, bounds and matrices.
//
// The core knows nothing of serialization, so their transfers live here, as
// SerializeTraits of each type; a class that transfers such a field includes
// this header. Gradients and curves declare their Transfer themselves and have
// it defined and instantiated in MathSerialization.cpp.
//
// Type names and member names are those files record. The nodes of vectors,
// quaternions and float colours carry meta flag 0x200000, set by the type's own
// transfer. A 32-bit colour is stored as one "rgba" word whose four bytes are r,
// g, b, a in that order in every file, whatever the file's byte order: the word
// is swapped back around every byte-swapped read or write.
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Objects/Transfer/SerializeTraits.h"
#include "Runtime/Objects/Transfer/SwapEndianBytes.h"
#include "Runtime/Objects/Transfer/TransferMetaFlags.h"

// The flag a math value type's own node carries in type trees.
constexpr TransferMetaFlags kMetaMathValueType = static_cast<TransferMetaFlags>(0x200000);

// A value type stored as its float members in order, with no padding: arrays of
// it move in one copy.
template<class Type>
struct SerializeTraitsFloatMembers : SerializeTraitsBase<Type>
{
    static constexpr bool kIsPlainMemory = true;
    static constexpr size_t kMinimumStreamedSize = sizeof(Type);
};

template<>
struct SerializeTraits<Vector2f> : SerializeTraitsFloatMembers<Vector2f>
{
    static const char* GetTypeString(const void* = nullptr) { return "Vector2f"; }
    template<class TransferFunction>
    static void Transfer(Vector2f& data, TransferFunction& transfer)
    {
        transfer.AddCurrentNodeMetaFlag(kMetaMathValueType);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};

template<>
struct SerializeTraits<Vector3f> : SerializeTraitsFloatMembers<Vector3f>
{
    static const char* GetTypeString(const void* = nullptr) { return "Vector3f"; }
    template<class TransferFunction>
    static void Transfer(Vector3f& data, TransferFunction& transfer)
    {
        transfer.AddCurrentNodeMetaFlag(kMetaMathValueType);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
    }
};

template<>
struct SerializeTraits<Vector4f> : SerializeTraitsFloatMembers<Vector4f>
{
    static const char* GetTypeString(const void* = nullptr) { return "Vector4f"; }
    template<class TransferFunction>
    static void Transfer(Vector4f& data, TransferFunction& transfer)
    {
        transfer.AddCurrentNodeMetaFlag(kMetaMathValueType);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template<>
struct SerializeTraits<Quaternionf> : SerializeTraitsFloatMembers<Quaternionf>
{
    static const char* GetTypeString(const void* = nullptr) { return "Quaternionf"; }
    template<class TransferFunction>
    static void Transfer(Quaternionf& data, TransferFunction& transfer)
    {
        transfer.AddCurrentNodeMetaFlag(kMetaMathValueType);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template<>
struct SerializeTraits<ColorRGBAf> : SerializeTraitsFloatMembers<ColorRGBAf>
{
    static const char* GetTypeString(const void* = nullptr) { return "ColorRGBA"; }
    template<class TransferFunction>
    static void Transfer(ColorRGBAf& data, TransferFunction& transfer)
    {
        transfer.AddCurrentNodeMetaFlag(kMetaMathValueType);
        transfer.Transfer(data.r, "r");
        transfer.Transfer(data.g, "g");
        transfer.Transfer(data.b, "b");
        transfer.Transfer(data.a, "a");
    }
};

template<>
struct SerializeTraits<Rectf> : SerializeTraitsFloatMembers<Rectf>
{
    static const char* GetTypeString(const void* = nullptr) { return "Rectf"; }
    template<class TransferFunction>
    static void Transfer(Rectf& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.width, "width");
        transfer.Transfer(data.height, "height");
    }
};

template<>
struct SerializeTraits<AABB> : SerializeTraitsFloatMembers<AABB>
{
    static const char* GetTypeString(const void* = nullptr) { return "AABB"; }
    template<class TransferFunction>
    static void Transfer(AABB& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.GetCenter(), "m_Center");
        transfer.Transfer(data.GetExtent(), "m_Extent");
    }
};

// Sixteen floats named "e00" to "e33" row by row; the element of row r and
// column k is float 4k + r of the column-major matrix. The stored order is not
// the memory order, so arrays of matrices move element by element.
template<>
struct SerializeTraits<Matrix4x4f> : SerializeTraitsBase<Matrix4x4f>
{
    static constexpr bool kIsPlainMemory = false;
    static constexpr size_t kMinimumStreamedSize = sizeof(Matrix4x4f);
    static const char* GetTypeString(const void* = nullptr) { return "Matrix4x4f"; }
    template<class TransferFunction>
    static void Transfer(Matrix4x4f& data, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(data.Get(row, column), kNames[row * 4 + column]);
    }
};

// Twenty-seven floats named "sh[ 0]" to "sh[26]" (a blank pads one-digit
// indices to two characters): red 0-8, green 9-17, blue 18-26.
template<>
struct SerializeTraits<SphericalHarmonicsL2> : SerializeTraitsFloatMembers<SphericalHarmonicsL2>
{
    static const char* GetTypeString(const void* = nullptr) { return "SphericalHarmonicsL2"; }
    template<class TransferFunction>
    static void Transfer(SphericalHarmonicsL2& data, TransferFunction& transfer)
    {
        static const char* const kNames[27] = {"sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]",
                                               "sh[ 7]", "sh[ 8]", "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]",
                                               "sh[14]", "sh[15]", "sh[16]", "sh[17]", "sh[18]", "sh[19]", "sh[20]",
                                               "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < 27; ++i)
            transfer.Transfer(data.sh[i], kNames[i]);
    }
};

// Version 2: one "rgba" word (meta flag 1) holding the four bytes in stored order.
template<>
struct SerializeTraits<ColorRGBA32> : SerializeTraitsBase<ColorRGBA32>
{
    static constexpr bool kIsPlainMemory = true;
    static constexpr size_t kMinimumStreamedSize = 4;
    static const char* GetTypeString(const void* = nullptr) { return "ColorRGBA"; }
    template<class TransferFunction>
    static void Transfer(ColorRGBA32& data, TransferFunction& transfer)
    {
        static_assert(sizeof(ColorRGBA32) == sizeof(uint32_t), "four bytes, r first");
        transfer.SetVersion(2);
        uint32_t rgba;
        memcpy(&rgba, &data, sizeof(rgba));
        // A byte-swapping writer reverses the word; reversing it first keeps the
        // bytes in their order. A byte-swapping reader is undone the same way.
        if (transfer.IsWriting() && transfer.ConvertEndianess())
            SwapEndianBytes(rgba);
        transfer.Transfer(rgba, "rgba", static_cast<TransferMetaFlags>(0x1));
        if (!transfer.IsReading() || !transfer.DidReadLastProperty())
            return;
        if (transfer.ConvertEndianess())
            SwapEndianBytes(rgba);
        memcpy(&data, &rgba, sizeof(rgba));
    }
};

static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16 && sizeof(Quaternionf) == 16 &&
                  sizeof(ColorRGBAf) == 16 && sizeof(Rectf) == 16 && sizeof(AABB) == 24 && sizeof(Matrix4x4f) == 64 &&
                  sizeof(SphericalHarmonicsL2) == 108,
              "the value types are stored exactly as they lie in memory");
