#include "Runtime/Core/Strings/CommonStrings.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"

namespace Vezod
{
namespace CommonString
{
// Each name with its terminator, then the terminator of the whole literal, which is
// the common empty string.
constexpr char gStringBuffer[kBufferSize] =
    "AABB\0" "AnimationClip\0" "AnimationCurve\0" "AnimationState\0" "Array\0" "Base\0" "BitField\0"
    "bitset\0" "bool\0" "char\0" "ColorRGBA\0" "Component\0" "data\0" "deque\0" "double\0" "dynamic_array\0"
    "FastPropertyName\0" "first\0" "float\0" "Font\0" "GameObject\0" "Generic Mono\0" "GradientNEW\0"
    "GUID\0" "GUIStyle\0" "int\0" "list\0" "long long\0" "map\0" "Matrix4x4f\0" "MdFour\0" "MonoBehaviour\0"
    "MonoScript\0" "m_ByteSize\0" "m_Curve\0" "m_EditorClassIdentifier\0" "m_EditorHideFlags\0" "m_Enabled\0"
    "m_ExtensionPtr\0" "m_GameObject\0" "m_Index\0" "m_IsArray\0" "m_IsStatic\0" "m_MetaFlag\0" "m_Name\0"
    "m_ObjectHideFlags\0" "m_PrefabInternal\0" "m_PrefabParentObject\0" "m_Script\0" "m_StaticEditorFlags\0"
    "m_Type\0" "m_Version\0" "Object\0" "pair\0" "PPtr<Component>\0" "PPtr<GameObject>\0" "PPtr<Material>\0"
    "PPtr<MonoBehaviour>\0" "PPtr<MonoScript>\0" "PPtr<Object>\0" "PPtr<Prefab>\0" "PPtr<Sprite>\0"
    "PPtr<TextAsset>\0" "PPtr<Texture>\0" "PPtr<Texture2D>\0" "PPtr<Transform>\0" "Prefab\0" "Quaternionf\0"
    "Rectf\0" "RectInt\0" "RectOffset\0" "second\0" "set\0" "short\0" "size\0" "SInt16\0" "SInt32\0"
    "SInt64\0" "SInt8\0" "staticvector\0" "string\0" "TextAsset\0" "TextMesh\0" "Texture\0" "Texture2D\0"
    "Transform\0" "TypelessData\0" "UInt16\0" "UInt32\0" "UInt64\0" "UInt8\0" "unsigned int\0"
    "unsigned long long\0" "unsigned short\0" "vector\0" "Vector2f\0" "Vector3f\0" "Vector4f\0"
    "m_ScriptingClassIdentifier\0";

const char* const BufferBegin = gStringBuffer;
const char* const BufferEnd = gStringBuffer + kBufferSize;

namespace
{
constexpr bool SameText(const char* a, const char* b)
{
    while (*a != 0 && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The buffer's copy of a name, found at compile time. A name missing from the buffer
// forms a pointer past the array's end, which is no constant expression: the build
// stops instead of shipping a literal that points elsewhere.
constexpr const char* Literal(const char* name)
{
    size_t offset = 0;
    while (offset < kBufferSize)
    {
        if (SameText(gStringBuffer + offset, name))
            return gStringBuffer + offset;
        while (gStringBuffer[offset] != 0)
            ++offset;
        ++offset;
    }
    return gStringBuffer + kBufferSize + 1;
}
}

constexpr const char* gLiteral_AABB = Literal("AABB");
constexpr const char* gLiteral_AnimationClip = Literal("AnimationClip");
constexpr const char* gLiteral_AnimationCurve = Literal("AnimationCurve");
constexpr const char* gLiteral_AnimationState = Literal("AnimationState");
constexpr const char* gLiteral_Array = Literal("Array");
constexpr const char* gLiteral_Base = Literal("Base");
constexpr const char* gLiteral_BitField = Literal("BitField");
constexpr const char* gLiteral_bitset = Literal("bitset");
constexpr const char* gLiteral_bool = Literal("bool");
constexpr const char* gLiteral_char = Literal("char");
constexpr const char* gLiteral_ColorRGBA = Literal("ColorRGBA");
constexpr const char* gLiteral_Component = Literal("Component");
constexpr const char* gLiteral_data = Literal("data");
constexpr const char* gLiteral_deque = Literal("deque");
constexpr const char* gLiteral_double = Literal("double");
constexpr const char* gLiteral_dynamic_array = Literal("dynamic_array");
constexpr const char* gLiteral_FastPropertyName = Literal("FastPropertyName");
constexpr const char* gLiteral_first = Literal("first");
constexpr const char* gLiteral_float = Literal("float");
constexpr const char* gLiteral_Font = Literal("Font");
constexpr const char* gLiteral_GameObject = Literal("GameObject");
constexpr const char* gLiteral_Generic_Mono = Literal("Generic Mono");
constexpr const char* gLiteral_GradientNEW = Literal("GradientNEW");
constexpr const char* gLiteral_GUID = Literal("GUID");
constexpr const char* gLiteral_GUIStyle = Literal("GUIStyle");
constexpr const char* gLiteral_int = Literal("int");
constexpr const char* gLiteral_list = Literal("list");
constexpr const char* gLiteral_long_long = Literal("long long");
constexpr const char* gLiteral_map = Literal("map");
constexpr const char* gLiteral_Matrix4x4f = Literal("Matrix4x4f");
constexpr const char* gLiteral_MdFour = Literal("MdFour");
constexpr const char* gLiteral_MonoBehaviour = Literal("MonoBehaviour");
constexpr const char* gLiteral_MonoScript = Literal("MonoScript");
constexpr const char* gLiteral_m_ByteSize = Literal("m_ByteSize");
constexpr const char* gLiteral_m_Curve = Literal("m_Curve");
constexpr const char* gLiteral_m_EditorClassIdentifier = Literal("m_EditorClassIdentifier");
constexpr const char* gLiteral_m_EditorHideFlags = Literal("m_EditorHideFlags");
constexpr const char* gLiteral_m_Enabled = Literal("m_Enabled");
constexpr const char* gLiteral_m_ExtensionPtr = Literal("m_ExtensionPtr");
constexpr const char* gLiteral_m_GameObject = Literal("m_GameObject");
constexpr const char* gLiteral_m_Index = Literal("m_Index");
constexpr const char* gLiteral_m_IsArray = Literal("m_IsArray");
constexpr const char* gLiteral_m_IsStatic = Literal("m_IsStatic");
constexpr const char* gLiteral_m_MetaFlag = Literal("m_MetaFlag");
constexpr const char* gLiteral_m_Name = Literal("m_Name");
constexpr const char* gLiteral_m_ObjectHideFlags = Literal("m_ObjectHideFlags");
constexpr const char* gLiteral_m_PrefabInternal = Literal("m_PrefabInternal");
constexpr const char* gLiteral_m_PrefabParentObject = Literal("m_PrefabParentObject");
constexpr const char* gLiteral_m_Script = Literal("m_Script");
constexpr const char* gLiteral_m_StaticEditorFlags = Literal("m_StaticEditorFlags");
constexpr const char* gLiteral_m_Type = Literal("m_Type");
constexpr const char* gLiteral_m_Version = Literal("m_Version");
constexpr const char* gLiteral_Object = Literal("Object");
constexpr const char* gLiteral_pair = Literal("pair");
constexpr const char* gLiteral_PPtr_Component_ = Literal("PPtr<Component>");
constexpr const char* gLiteral_PPtr_GameObject_ = Literal("PPtr<GameObject>");
constexpr const char* gLiteral_PPtr_Material_ = Literal("PPtr<Material>");
constexpr const char* gLiteral_PPtr_MonoBehaviour_ = Literal("PPtr<MonoBehaviour>");
constexpr const char* gLiteral_PPtr_MonoScript_ = Literal("PPtr<MonoScript>");
constexpr const char* gLiteral_PPtr_Object_ = Literal("PPtr<Object>");
constexpr const char* gLiteral_PPtr_Prefab_ = Literal("PPtr<Prefab>");
constexpr const char* gLiteral_PPtr_Sprite_ = Literal("PPtr<Sprite>");
constexpr const char* gLiteral_PPtr_TextAsset_ = Literal("PPtr<TextAsset>");
constexpr const char* gLiteral_PPtr_Texture_ = Literal("PPtr<Texture>");
constexpr const char* gLiteral_PPtr_Texture2D_ = Literal("PPtr<Texture2D>");
constexpr const char* gLiteral_PPtr_Transform_ = Literal("PPtr<Transform>");
constexpr const char* gLiteral_Prefab = Literal("Prefab");
constexpr const char* gLiteral_Quaternionf = Literal("Quaternionf");
constexpr const char* gLiteral_Rectf = Literal("Rectf");
constexpr const char* gLiteral_RectInt = Literal("RectInt");
constexpr const char* gLiteral_RectOffset = Literal("RectOffset");
constexpr const char* gLiteral_second = Literal("second");
constexpr const char* gLiteral_set = Literal("set");
constexpr const char* gLiteral_short = Literal("short");
constexpr const char* gLiteral_size = Literal("size");
constexpr const char* gLiteral_SInt16 = Literal("SInt16");
constexpr const char* gLiteral_SInt32 = Literal("SInt32");
constexpr const char* gLiteral_SInt64 = Literal("SInt64");
constexpr const char* gLiteral_SInt8 = Literal("SInt8");
constexpr const char* gLiteral_staticvector = Literal("staticvector");
constexpr const char* gLiteral_string = Literal("string");
constexpr const char* gLiteral_TextAsset = Literal("TextAsset");
constexpr const char* gLiteral_TextMesh = Literal("TextMesh");
constexpr const char* gLiteral_Texture = Literal("Texture");
constexpr const char* gLiteral_Texture2D = Literal("Texture2D");
constexpr const char* gLiteral_Transform = Literal("Transform");
constexpr const char* gLiteral_TypelessData = Literal("TypelessData");
constexpr const char* gLiteral_UInt16 = Literal("UInt16");
constexpr const char* gLiteral_UInt32 = Literal("UInt32");
constexpr const char* gLiteral_UInt64 = Literal("UInt64");
constexpr const char* gLiteral_UInt8 = Literal("UInt8");
constexpr const char* gLiteral_unsigned_int = Literal("unsigned int");
constexpr const char* gLiteral_unsigned_long_long = Literal("unsigned long long");
constexpr const char* gLiteral_unsigned_short = Literal("unsigned short");
constexpr const char* gLiteral_vector = Literal("vector");
constexpr const char* gLiteral_Vector2f = Literal("Vector2f");
constexpr const char* gLiteral_Vector3f = Literal("Vector3f");
constexpr const char* gLiteral_Vector4f = Literal("Vector4f");
constexpr const char* gLiteral_m_ScriptingClassIdentifier = Literal("m_ScriptingClassIdentifier");
constexpr const char* gLiteralEmpty = gStringBuffer + kBufferSize - 1;

// Offsets that stored type trees refer to.
static_assert(Literal("AABB") - gStringBuffer == 0, "common string moved");
static_assert(Literal("Array") - gStringBuffer == 49, "common string moved");
static_assert(Literal("Base") - gStringBuffer == 55, "common string moved");
static_assert(Literal("int") - gStringBuffer == 222, "common string moved");
static_assert(Literal("m_Name") - gStringBuffer == 427, "common string moved");
static_assert(Literal("string") - gStringBuffer == 840, "common string moved");
static_assert(Literal("vector") - gStringBuffer == 981, "common string moved");
static_assert(Literal("m_ScriptingClassIdentifier") - gStringBuffer == 1015, "common string moved");
}
}

using namespace Vezod::CommonString;

uint32_t CommonStringHash(const char* text)
{
    uint32_t h = 0;
    for (; *text != 0; ++text)
    {
        h = (h << 4) + (uint32_t)(int32_t)(int8_t)*text;
        uint32_t g = h & 0xF0000000u;
        h ^= g ^ (g >> 24);
    }
    return h;
}

CommonStringTable::CommonStringTable()
{
    for (dynamic_array<Entry>& bucket : m_Buckets)
        bucket.set_memory_label(kMemString);
    // The walk includes the empty string: it starts at the buffer's last byte.
    for (const char* text = BufferBegin; text < BufferEnd; text += strlen(text) + 1)
    {
        uint32_t hash = CommonStringHash(text);
        m_Buckets[hash % kBucketCount].push_back(Entry{hash, text});
    }
    for (dynamic_array<Entry>& bucket : m_Buckets)
    {
        dynamic_array<Entry> exact(kMemString);
        exact.reserve(bucket.size());
        exact.assign(bucket.begin(), bucket.end());
        bucket.swap(exact);
    }
}

const char* CommonStringTable::FindCommonString(const char* text) const
{
    if (text == nullptr)
        return nullptr;
    if (IsInBuffer(text))
        return text;
    uint32_t hash = CommonStringHash(text);
    const dynamic_array<Entry>& bucket = m_Buckets[hash % kBucketCount];
    for (const Entry& entry : bucket)
    {
        if (entry.hash == hash && strcmp(entry.text, text) == 0)
            return entry.text;
    }
    return nullptr;
}

namespace
{
CommonStringTable* gCommonStringTable = nullptr;

void InitializeCommonStringTable(void*) { CommonStringTable::StaticInitialize(); }
void CleanupCommonStringTable(void*) { CommonStringTable::StaticCleanup(); }
RegisterRuntimeInitializeAndCleanup s_CommonStringTableRegistration(InitializeCommonStringTable, CleanupCommonStringTable, 0);
}

void CommonStringTable::StaticInitialize()
{
    if (gCommonStringTable == nullptr)
        gCommonStringTable = VEZOD_NEW_ALIGNED(CommonStringTable, kMemString, 16)();
}

void CommonStringTable::StaticCleanup()
{
    VEZOD_DELETE(gCommonStringTable, kMemString);
}

CommonStringTable& GetCommonStringTable()
{
    // Constant strings are assigned from static constructors too, before the ordered
    // start-up runs; the first such use builds the table (once, even when threads
    // race), and the start-up then finds it built.
    static bool s_Built = (CommonStringTable::StaticInitialize(), true);
    (void)s_Built;
    if (gCommonStringTable == nullptr)
        CommonStringTable::StaticInitialize();  // used again after the cleanup ran
    return *gCommonStringTable;
}
