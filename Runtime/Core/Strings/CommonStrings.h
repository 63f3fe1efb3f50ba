// The fixed buffer of common type and field names, and the hash table over it.
//
// Serialized type trees store names as byte offsets into this buffer, so its
// content and order are part of the file format: never insert, remove or reorder
// a string. The empty string is the buffer's last byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

namespace Vezod
{
namespace CommonString
{
    constexpr size_t kBufferSize = 1043;
    extern const char gStringBuffer[kBufferSize];
    extern const char* const BufferBegin;
    extern const char* const BufferEnd;

    // True when the pointer lies inside the buffer (no hashing, no comparison).
    inline bool IsInBuffer(const char* text) { return text >= BufferBegin && text < BufferEnd; }

    extern const char* const gLiteral_AABB;
    extern const char* const gLiteral_AnimationClip;
    extern const char* const gLiteral_AnimationCurve;
    extern const char* const gLiteral_AnimationState;
    extern const char* const gLiteral_Array;
    extern const char* const gLiteral_Base;
    extern const char* const gLiteral_BitField;
    extern const char* const gLiteral_bitset;
    extern const char* const gLiteral_bool;
    extern const char* const gLiteral_char;
    extern const char* const gLiteral_ColorRGBA;
    extern const char* const gLiteral_Component;
    extern const char* const gLiteral_data;
    extern const char* const gLiteral_deque;
    extern const char* const gLiteral_double;
    extern const char* const gLiteral_dynamic_array;
    extern const char* const gLiteral_FastPropertyName;
    extern const char* const gLiteral_first;
    extern const char* const gLiteral_float;
    extern const char* const gLiteral_Font;
    extern const char* const gLiteral_GameObject;
    extern const char* const gLiteral_Generic_Mono;
    extern const char* const gLiteral_GradientNEW;
    extern const char* const gLiteral_GUID;
    extern const char* const gLiteral_GUIStyle;
    extern const char* const gLiteral_int;
    extern const char* const gLiteral_list;
    extern const char* const gLiteral_long_long;
    extern const char* const gLiteral_map;
    extern const char* const gLiteral_Matrix4x4f;
    extern const char* const gLiteral_MdFour;
    extern const char* const gLiteral_MonoBehaviour;
    extern const char* const gLiteral_MonoScript;
    extern const char* const gLiteral_m_ByteSize;
    extern const char* const gLiteral_m_Curve;
    extern const char* const gLiteral_m_EditorClassIdentifier;
    extern const char* const gLiteral_m_EditorHideFlags;
    extern const char* const gLiteral_m_Enabled;
    extern const char* const gLiteral_m_ExtensionPtr;
    extern const char* const gLiteral_m_GameObject;
    extern const char* const gLiteral_m_Index;
    extern const char* const gLiteral_m_IsArray;
    extern const char* const gLiteral_m_IsStatic;
    extern const char* const gLiteral_m_MetaFlag;
    extern const char* const gLiteral_m_Name;
    extern const char* const gLiteral_m_ObjectHideFlags;
    extern const char* const gLiteral_m_PrefabInternal;
    extern const char* const gLiteral_m_PrefabParentObject;
    extern const char* const gLiteral_m_Script;
    extern const char* const gLiteral_m_StaticEditorFlags;
    extern const char* const gLiteral_m_Type;
    extern const char* const gLiteral_m_Version;
    extern const char* const gLiteral_Object;
    extern const char* const gLiteral_pair;
    extern const char* const gLiteral_PPtr_Component_;
    extern const char* const gLiteral_PPtr_GameObject_;
    extern const char* const gLiteral_PPtr_Material_;
    extern const char* const gLiteral_PPtr_MonoBehaviour_;
    extern const char* const gLiteral_PPtr_MonoScript_;
    extern const char* const gLiteral_PPtr_Object_;
    extern const char* const gLiteral_PPtr_Prefab_;
    extern const char* const gLiteral_PPtr_Sprite_;
    extern const char* const gLiteral_PPtr_TextAsset_;
    extern const char* const gLiteral_PPtr_Texture_;
    extern const char* const gLiteral_PPtr_Texture2D_;
    extern const char* const gLiteral_PPtr_Transform_;
    extern const char* const gLiteral_Prefab;
    extern const char* const gLiteral_Quaternionf;
    extern const char* const gLiteral_Rectf;
    extern const char* const gLiteral_RectInt;
    extern const char* const gLiteral_RectOffset;
    extern const char* const gLiteral_second;
    extern const char* const gLiteral_set;
    extern const char* const gLiteral_short;
    extern const char* const gLiteral_size;
    extern const char* const gLiteral_SInt16;
    extern const char* const gLiteral_SInt32;
    extern const char* const gLiteral_SInt64;
    extern const char* const gLiteral_SInt8;
    extern const char* const gLiteral_staticvector;
    extern const char* const gLiteral_string;
    extern const char* const gLiteral_TextAsset;
    extern const char* const gLiteral_TextMesh;
    extern const char* const gLiteral_Texture;
    extern const char* const gLiteral_Texture2D;
    extern const char* const gLiteral_Transform;
    extern const char* const gLiteral_TypelessData;
    extern const char* const gLiteral_UInt16;
    extern const char* const gLiteral_UInt32;
    extern const char* const gLiteral_UInt64;
    extern const char* const gLiteral_UInt8;
    extern const char* const gLiteral_unsigned_int;
    extern const char* const gLiteral_unsigned_long_long;
    extern const char* const gLiteral_unsigned_short;
    extern const char* const gLiteral_vector;
    extern const char* const gLiteral_Vector2f;
    extern const char* const gLiteral_Vector3f;
    extern const char* const gLiteral_Vector4f;
    extern const char* const gLiteral_m_ScriptingClassIdentifier;
    extern const char* const gLiteralEmpty;
}
}

// The hash of a name as the common string table computes it. Bytes count as signed
// 8-bit values, so names with bytes of 128 and above hash as on the original
// platform (plain char is unsigned on some targets).
uint32_t CommonStringHash(const char* text);

class CommonStringTable
{
public:
    static constexpr int kBucketCount = 19;

    CommonStringTable();

    // The common copy of the text, or null. A pointer into the buffer is returned as is.
    const char* FindCommonString(const char* text) const;

    static void StaticInitialize();
    static void StaticCleanup();

private:
    struct Entry
    {
        uint32_t hash;
        const char* text;
    };
    dynamic_array<Entry> m_Buckets[kBucketCount];
};

// The process-wide table, built on first use when the start-up registration has not
// built it yet.
CommonStringTable& GetCommonStringTable();
