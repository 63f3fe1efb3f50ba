// The command functions of script serialization, as templates over the
// transfer kind K and a bool that selects the single value of one field (false)
// or all elements of an array or list (true). Included only by the files that
// instantiate one kind's commands, so each kind compiles in its own unit.
//
// The streamed readers (native order and byte-swapped) and the streamed writer
// move values in queue order. The tolerant reader finds every field by name in
// the stored tree and writes a managed field only when it was read (or
// converted); the type-tree builder describes fields without reading them; the
// reference remapper hands references to the remap functor and stores answers
// back only when the remap writes back. Neither the tree builder nor a remap
// without write-back changes the script object: null nested objects, lists and
// arrays stay null and no script constructor runs.
#pragma once

#include <cstring>
#include <type_traits>
#include <vector>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Objects/BitField.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTreeUtility.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/ScriptSerialization/LinearCollectionField.h"
#include "Runtime/ScriptSerialization/MonoPPtr.h"
#include "Runtime/ScriptSerialization/ScriptingFieldAccess.h"
#include "Runtime/ScriptSerialization/SerializationCommandQueueBuilder.h"

namespace ScriptCommands
{
// What the commands do per kind.
template<class K>
struct KindTraits
{
    static constexpr bool kStreamedRead = false;
    static constexpr bool kStreamedWrite = false;
};
template<bool kSwap>
struct KindTraits<StreamedBinaryRead<kSwap>>
{
    static constexpr bool kStreamedRead = true;
    static constexpr bool kStreamedWrite = false;
};
template<>
struct KindTraits<StreamedBinaryWrite<false>>
{
    static constexpr bool kStreamedRead = false;
    static constexpr bool kStreamedWrite = true;
};
template<class K>
constexpr bool kIsSafeRead = std::is_same<K, SafeBinaryRead>::value;
template<class K>
constexpr bool kIsProxy = std::is_same<K, ProxyTransfer>::value;
template<class K>
constexpr bool kIsRemap = std::is_same<K, RemapPPtrTransfer>::value;

template<class K>
K& TransferOf(RuntimeSerializationCommandInfo& info)
{
    return *static_cast<K*>(info.transfer);
}

template<class T>
T& FieldValue(RuntimeSerializationCommandInfo& info, const StaticTransferFieldInfo& field)
{
    return *reinterpret_cast<T*>(ScriptingFieldAddress(info.instance, field.offset));
}

// ---------------------------------------------------------------------------
// Staged elements: the fewest stored bytes of one (hostile counts are checked
// against it before anything is sized), and whether an array of them is one
// block of stored bytes in native order.

template<class T>
struct StagedElement
{
    static constexpr size_t kMinimumStreamedSize = SerializeTraits<T>::kMinimumStreamedSize;
    static constexpr bool kBulk = SerializeTraits<T>::kIsPlainMemory;
};
// Stored row by row while held column by column: never one block.
template<>
struct StagedElement<Matrix4x4f>
{
    static constexpr size_t kMinimumStreamedSize = sizeof(Matrix4x4f);
    static constexpr bool kBulk = false;
};
template<>
struct StagedElement<MonoPPtr>
{
    static constexpr size_t kMinimumStreamedSize = 12;
    static constexpr bool kBulk = false;
};
template<>
struct StagedElement<AnimationCurveTpl<float>>
{
    static constexpr size_t kMinimumStreamedSize = 12;
    static constexpr bool kBulk = false;
};
template<>
struct StagedElement<GradientNEW>
{
    static constexpr size_t kMinimumStreamedSize = 66;
    static constexpr bool kBulk = false;
};
// Four ints, but held by reference in managed arrays: read one by one.
template<>
struct StagedElement<RectOffset>
{
    static constexpr size_t kMinimumStreamedSize = 16;
    static constexpr bool kBulk = false;
};
template<>
struct StagedElement<GUIStyle>
{
    static constexpr size_t kMinimumStreamedSize = kGUIStyleMinimumStoredSize;
    static constexpr bool kBulk = false;
};

template<class T>
using StagingVector = std::vector<T, LabelAllocator<T, kMemTempAllocId>>;

// Resizes leaving the capacity equal to the size: staging never keeps a growth
// margin.
template<class T>
void resize_trimmed(StagingVector<T>& vector, size_t count)
{
    if (count == vector.size())
        return;
    if (count < vector.size())
    {
        StagingVector<T> trimmed(vector.begin(), vector.begin() + count);
        vector.swap(trimmed);
        return;
    }
    if (vector.capacity() == count)
    {
        vector.resize(count);
        return;
    }
    StagingVector<T> grown;
    grown.reserve(count);
    grown.assign(vector.begin(), vector.end());
    grown.resize(count);
    vector.swap(grown);
}

// The element count of a staged array, bounded by the bytes left in the data;
// 0 (and the reader out of bounds, reported once) when they cannot hold it.
template<class K>
uint32_t ReadBoundedCount(K& transfer, size_t minimumElementSize)
{
    uint32_t count = 0;
    transfer.TransferBasicData(count);
    uint64_t bytes = count > static_cast<uint32_t>(INT32_MAX) ? UINT64_MAX : static_cast<uint64_t>(count) * minimumElementSize;
    return transfer.GetCachedReader().CheckReadRange(bytes) ? count : 0;
}

// Script fields never take their data from a resource image; when one is
// active the field is not read (its count and offset are passed over).
template<class K>
bool RefuseResourceImage(K& transfer, const char* fieldName)
{
    CachedReader& reader = transfer.GetCachedReader();
    if (reader.GetActiveResourceImage() == nullptr)
        return false;
    uint32_t count = 0;
    uint32_t offset = 0;
    transfer.TransferBasicData(count);
    transfer.TransferBasicData(offset);
    reader.ClearActiveResourceImage();
    ReportResourceImageScriptField(fieldName);
    return true;
}

template<class K, class T>
bool ReadStagedArray(K& transfer, StagingVector<T>& buffer, const char* fieldName)
{
    if (RefuseResourceImage(transfer, fieldName))
        return false;
    uint32_t count = ReadBoundedCount(transfer, StagedElement<T>::kMinimumStreamedSize);
    resize_trimmed(buffer, count);
    if constexpr (StagedElement<T>::kBulk && !K::ConvertEndianess())
    {
        if (count > 0)
            transfer.ReadDirect(buffer.data(), static_cast<size_t>(count) * sizeof(T));
    }
    else
    {
        for (T& element : buffer)
            transfer.Transfer(element, "data");
    }
    return true;
}

template<class T>
void WriteStagedArray(StreamedBinaryWrite<false>& transfer, StagingVector<T>& buffer)
{
    int32_t count = static_cast<int32_t>(buffer.size());
    transfer.TransferBasicData(count);
    if constexpr (StagedElement<T>::kBulk)
    {
        if (count > 0)
            transfer.GetCachedWriter().Write(buffer.data(), static_cast<size_t>(count) * sizeof(T));
    }
    else
    {
        for (T& element : buffer)
            transfer.Transfer(element, "data");
    }
}

// ---------------------------------------------------------------------------
// The tolerant reader's values: each opens its stored node by name.

// Numbers are requested with their exact type (a changed stored type goes
// through the converter table); compound values with any type, so a changed
// compound is read member by member, each member found by name.
template<class T>
void SafeReadValue(SafeBinaryRead& transfer, T& value, const char* name)
{
    SafeBinaryRead::ConversionFunction* converter = nullptr;
    int result = transfer.BeginTransfer(name, SerializeTraits<T>::GetTypeString(&value), &converter, !std::is_arithmetic<T>::value);
    if (result == SafeBinaryRead::kNotFound)
        return;
    if (result > 0)
        SerializeTraits<T>::Transfer(value, transfer);
    else if (converter != nullptr)
        converter(&value, transfer);
    transfer.EndTransfer();
}

// A layer mask written before the mask grew to 32 layers (node version 1) that
// has bit 5 set meant "everything above too".
inline void SafeReadValue(SafeBinaryRead& transfer, BitField& value, const char* name)
{
    if (transfer.BeginTransfer(name, "BitField", nullptr, true) == SafeBinaryRead::kNotFound)
        return;
    bool oldVersion = transfer.IsOldVersion(1);
    transfer.SetVersion(2);
    SafeReadValue(transfer, value.m_Bits, "m_Bits");
    if (oldVersion && (value.m_Bits & 0x20u) != 0)
        value.m_Bits |= 0xFFFF0000u;
    transfer.EndTransfer();
}

// A reference: the stored type names the class it was saved with, which need
// not be today's, so any type is accepted.
inline void SafeReadValue(SafeBinaryRead& transfer, MonoPPtr& value, const char* name)
{
    if (transfer.BeginTransfer(name, "PPtr<$>", nullptr, true) == SafeBinaryRead::kNotFound)
        return;
    value.SetInstanceID(0);
    transfer.TransferPPtr(value);
    transfer.EndTransfer();
}

// A string stored as something else opens and closes: the field becomes empty.
inline void SafeReadValue(SafeBinaryRead& transfer, ScriptingTempString& value, const char* name)
{
    SafeBinaryRead::ConversionFunction* converter = nullptr;
    int result = transfer.BeginTransfer(name, "string", &converter, false);
    if (result == SafeBinaryRead::kNotFound)
        return;
    if (result > 0)
        SerializeTraits<ScriptingTempString>::Transfer(value, transfer);
    transfer.EndTransfer();
}

// Elements whose type changed since they were stored may take more memory
// staged than they took stored (bytes read as ints, two-component vectors
// read as three). Real changes grow an element a few times at most; a stored
// array whose staged elements would take more than this many times the bytes
// left in the object (beyond a small allowance) is refused rather than sized,
// so no count in the data can make the staging allocate without bound.
constexpr uint64_t kMaximumStagedGrowth = 16;
constexpr uint64_t kStagedAllowance = 64 * 1024;
inline bool StagedSizeFitsStoredBytes(const CachedReader& reader, uint64_t stagedBytes)
{
    size_t end = reader.GetEndPosition();
    size_t position = reader.GetPosition();
    uint64_t left = position < end ? end - position : 0;
    return stagedBytes <= left * kMaximumStagedGrowth || stagedBytes <= kStagedAllowance;
}

// The node the type-tree builder makes for one staged element, made once per
// element type: stored elements described exactly so are today's layout.
template<class T>
const TypeTree& StagedElementTree()
{
    static const TypeTree s_Tree = [] {
        TypeTree tree;
        ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
        T element = T();
        proxy.Transfer(element, "data");
        return tree;
    }();
    return s_Tree;
}

// Whether the stored elements of the open "Array" node are exactly the staged
// type's bytes: plain elements, stored with today's names, types, sizes and
// versions, in this machine's byte order. Anything else (an older version, a
// changed member, swapped bytes) is found and converted element by element.
template<class T>
bool StoredElementsAreStagedBytes(SafeBinaryRead& transfer)
{
    if constexpr (!StagedElement<T>::kBulk)
        return false;
    else
    {
        if (transfer.ConvertEndianess())
            return false;
        TypeTreeIterator array = transfer.GetActiveOldType();
        TypeTreeIterator element = array.IsNull() || array.Children().IsNull() ? TypeTreeIterator() : array.Children().Next();
        if (element.IsNull() || element.GetNode()->m_ByteSize != static_cast<int32_t>(sizeof(T)))
            return false;
        return IsStreamedBinaryCompatible(element, StagedElementTree<T>().Root());
    }
}

// The stored "Array" of an open collection node into the staging vector; left
// empty when the stored field is no array. The reader has bounded the count by
// the stored elements' smallest size. Elements stored exactly as staged are
// read in one block; others are found and converted one by one (elements of a
// fixed stored size positioned by arithmetic in the reader), compound ones
// member by member.
template<class T>
void SafeReadStagedArray(SafeBinaryRead& transfer, StagingVector<T>& buffer)
{
    int32_t count = 0;
    if (!transfer.BeginArrayTransfer("Array", "Array", count))
        return;
    if (count < 0 || !StagedSizeFitsStoredBytes(transfer.GetCachedReader(), static_cast<uint64_t>(count) * sizeof(T)))
        count = 0;
    resize_trimmed(buffer, static_cast<size_t>(count));
    bool copied = false;
    if constexpr (StagedElement<T>::kBulk)
    {
        if (count > 0 && StoredElementsAreStagedBytes<T>(transfer) &&
            transfer.BeginTransfer("data", SerializeTraits<T>::GetTypeString(&buffer[0]), nullptr, true) != SafeBinaryRead::kNotFound)
        {
            // The first byte positions the reader at the first element; the
            // rest of the block follows it.
            uint8_t* bytes = reinterpret_cast<uint8_t*>(buffer.data());
            transfer.ReadStoredValue(bytes[0]);
            transfer.GetCachedReader().Read(bytes + 1, static_cast<size_t>(count) * sizeof(T) - 1);
            transfer.EndTransfer();
            copied = true;
        }
    }
    if (!copied)
    {
        for (T& element : buffer)
            SafeReadValue(transfer, element, "data");
    }
    transfer.EndArrayTransfer();
}

// ---------------------------------------------------------------------------
// The type-tree builder's nodes.

// A reference node: "PPtr<$Name>" with the file and path identifiers.
inline void ProxyReference(ProxyTransfer& transfer, const char* name, MonoClass* klass, TransferMetaFlags metaFlags)
{
    MonoPPtr reference(0, klass);
    std::string typeName = CalculateMonoPPtrTypeString(klass);
    transfer.BeginTransfer(name, typeName.c_str(), reinterpret_cast<char*>(&reference), metaFlags);
    int32_t fileID = 0;
    int64_t pathID = 0;
    transfer.Transfer(fileID, "m_FileID", static_cast<TransferMetaFlags>(0x1));
    transfer.Transfer(pathID, "m_PathID", static_cast<TransferMetaFlags>(0x1));
    transfer.EndTransfer();
}

template<class T>
void ProxyElement(ProxyTransfer& transfer, MonoClass*)
{
    T element = T();
    transfer.Transfer(element, "data");
}
template<>
inline void ProxyElement<MonoPPtr>(ProxyTransfer& transfer, MonoClass* elementClass)
{
    ProxyReference(transfer, "data", elementClass, kNoTransferFlags);
}

// A collection is described by one element, whatever it holds.
template<class T>
void ProxyCollection(ProxyTransfer& transfer, const StaticTransferFieldInfo& field)
{
    char placeholder = 0;
    transfer.BeginTransfer(field.name, "vector", &placeholder, field.metaFlags);
    int32_t size = 0;
    transfer.BeginArrayTransfer("Array", "Array", size, kNoTransferFlags);
    ProxyElement<T>(transfer, field.elementClass);
    transfer.EndArrayTransfer();
    // Byte arrays are aligned once by their reader and once more as every
    // 1- and 2-byte array is.
    if (std::is_same<T, unsigned char>::value)
        transfer.Align();
    transfer.EndTransfer();
}

// ---------------------------------------------------------------------------
// The remapper's references.

// The replacement of one instance ID: the functor's answer with write-back,
// the ID itself without.
inline int RemapInstanceID(RemapPPtrTransfer& transfer, int instanceID)
{
    InstanceIDRemapFunctor* functor = transfer.GetGenerateIDFunctor();
    if (functor == nullptr)
        return instanceID;
    int answer = functor->GenerateInstanceID(instanceID, transfer.GetMetaFlags());
    return transfer.IsReadingPPtr() ? answer : instanceID;
}

inline void RemapStagedElement(RemapPPtrTransfer& transfer, MonoPPtr& reference)
{
    reference.SetInstanceID(RemapInstanceID(transfer, reference.GetInstanceID()));
}
// A style's eight backgrounds, then its font.
inline void RemapStagedElement(RemapPPtrTransfer& transfer, GUIStyle& style)
{
    style.Transfer(transfer);
}

// Pushes a command's meta flags for the span of one command.
struct RemapMetaFlagScope
{
    RemapMetaFlagScope(RemapPPtrTransfer& t, TransferMetaFlags flags) : transfer(t), pushed(flags != kNoTransferFlags)
    {
        if (pushed)
            transfer.PushMetaFlag(flags);
    }
    ~RemapMetaFlagScope()
    {
        if (pushed)
            transfer.PopMetaFlag();
    }
    RemapMetaFlagScope(const RemapMetaFlagScope&) = delete;
    RemapMetaFlagScope& operator=(const RemapMetaFlagScope&) = delete;
    RemapPPtrTransfer& transfer;
    bool pushed;
};

// ---------------------------------------------------------------------------
// Element converters between a staging vector and a managed array.

template<class T>
struct Converter_Primitive
{
    typedef T NativeType;
    // The reader of unsigned 8-bit arrays aligns once itself after the elements.
    static constexpr bool kAlignAfterElements = std::is_same<T, unsigned char>::value;

    // Raw bytes: the managed elements lie exactly as the native values.
    void NativeToScripting(const StagingVector<T>& buffer, MonoArray* array) const
    {
        if (!buffer.empty())
            memcpy(ScriptingArrayElementAddress(array, 0, sizeof(T)), buffer.data(), buffer.size() * sizeof(T));
    }
    void ScriptingToNative(MonoArray* array, StagingVector<T>& buffer) const
    {
        if (!buffer.empty())
            memcpy(buffer.data(), ScriptingArrayElementAddress(array, 0, sizeof(T)), buffer.size() * sizeof(T));
    }
};

struct Converter_String
{
    typedef ScriptingTempString NativeType;
    static constexpr bool kAlignAfterElements = false;

    void NativeToScripting(const StagingVector<NativeType>& buffer, MonoArray* array) const
    {
        for (size_t i = 0; i < buffer.size(); ++i)
            StoreScriptingArrayElement(array, static_cast<int>(i), NewScriptingStringFromText(buffer[i].c_str()));
    }
    void ScriptingToNative(MonoArray* array, StagingVector<NativeType>& buffer) const
    {
        for (size_t i = 0; i < buffer.size(); ++i)
        {
            if (MonoObject* text = LoadScriptingArrayElement(array, static_cast<int>(i)))
                ScriptingStringToNative(text, buffer[i]);
        }
    }
};

struct Converter_VezodEngineObject
{
    typedef MonoPPtr NativeType;
    static constexpr bool kAlignAfterElements = false;

    MonoClass* elementClass;
    TransferInstructionFlags flags;
    // Always null: references read as null need no stand-in object here.
    void* nullWrapperData;
    const char* fieldName;

    void NativeToScripting(const StagingVector<NativeType>& buffer, MonoArray* array) const
    {
        for (size_t i = 0; i < buffer.size(); ++i)
            StoreScriptingArrayElement(array, static_cast<int>(i),
                                       ScriptFieldReferenceToObject(buffer[i].GetInstanceID(), elementClass, flags, fieldName));
    }
    void ScriptingToNative(MonoArray* array, StagingVector<NativeType>& buffer) const
    {
        for (size_t i = 0; i < buffer.size(); ++i)
        {
            if (MonoObject* wrapper = LoadScriptingArrayElement(array, static_cast<int>(i)))
                buffer[i].SetInstanceID(InstanceIDOfScriptingReference(wrapper));
        }
    }
};

template<class T>
struct Converter_SimpleNativeClass
{
    typedef T NativeType;
    static constexpr bool kAlignAfterElements = false;

    // The class of the objects made for null elements.
    MonoClass* scriptingClass;

    // Null elements get new objects; existing elements keep their identity and
    // only their native values change.
    void NativeToScripting(const StagingVector<T>& buffer, MonoArray* array) const
    {
        for (size_t i = 0; i < buffer.size(); ++i)
        {
            int index = static_cast<int>(i);
            MonoObject* element = LoadScriptingArrayElement(array, index);
            if (element == nullptr)
            {
                element = NewScriptingObjectConstructed(scriptingClass);
                if (element == nullptr)
                    continue;
                StoreScriptingArrayElement(array, index, element);
            }
            if (T* native = static_cast<T*>(NativeObjectOfScriptingWrapper(element)))
                *native = buffer[i];
        }
    }
    void ScriptingToNative(MonoArray* array, StagingVector<T>& buffer) const
    {
        for (size_t i = 0; i < buffer.size(); ++i)
        {
            if (MonoObject* element = LoadScriptingArrayElement(array, static_cast<int>(i)))
            {
                if (T* native = static_cast<T*>(NativeObjectOfScriptingWrapper(element)))
                    buffer[i] = *native;
            }
        }
    }
};

// The staging vector of one element function and its converter.
template<class Converter>
struct NativeBuffer
{
    typedef typename Converter::NativeType NativeType;

    explicit NativeBuffer(const Converter& c) : converter(c) {}

    // Moves the staged elements into the array: the existing array when its
    // count equals the staged count (it is written in place), else a new one.
    void ProcessAfterReading(ArrayInfo& info, MonoClass* elementClass)
    {
        int count = static_cast<int>(buffer.size());
        if (info.array == nullptr || info.count != count || ScriptingArrayLength(info.array) < count)
        {
            info.array = NewScriptingArray(elementClass, count);
            info.count = info.array != nullptr ? count : -1;
            if (info.array == nullptr)
                return;
        }
        converter.NativeToScripting(buffer, info.array);
    }
    // Stages the count elements of the array; null elements stay default.
    void SetupForWriting(const ArrayInfo& info)
    {
        buffer.resize(info.count > 0 ? static_cast<size_t>(info.count) : 0);
        if (info.array != nullptr && !buffer.empty())
            converter.ScriptingToNative(info.array, buffer);
    }

    StagingVector<NativeType> buffer;
    Converter converter;
};

// After a read has assigned every element: styles refresh what their managed
// side derives from the native value, once per element, all elements first.
template<class Converter>
void AfterReadingElements(const Converter&, const ArrayInfo&)
{
}
inline void AfterReadingElements(const Converter_SimpleNativeClass<GUIStyle>&, const ArrayInfo& info)
{
    if (info.array == nullptr)
        return;
    for (int i = 0; i < info.count; ++i)
        InvokeGUIStyleAfterDeserialize(LoadScriptingArrayElement(info.array, i));
}

template<class Converter>
struct IsPrimitiveConverter : std::false_type
{
};
template<class T>
struct IsPrimitiveConverter<Converter_Primitive<T>> : std::true_type
{
};

// The native-order read of plain elements: the stored bytes are exactly the
// managed array's, so they go in one block read straight into the array (the
// one of the stored length, else a new one) instead of through a staging
// vector and a second copy.
template<class T>
void ReadPlainArrayInPlace(StreamedBinaryRead<false>& transfer, ArrayInfo& info, MonoClass* elementClass)
{
    int32_t count = static_cast<int32_t>(ReadBoundedCount(transfer, sizeof(T)));
    if (info.array == nullptr || info.count != count || ScriptingArrayLength(info.array) < count)
    {
        MonoArray* array = NewScriptingArray(elementClass, count);
        if (array == nullptr)
            return;
        info = {array, count};
    }
    if (count > 0)
        transfer.ReadDirect(ScriptingArrayElementAddress(info.array, 0, sizeof(T)), static_cast<size_t>(count) * sizeof(T));
}

template<class K, class Converter>
void TransferField_Array(const StaticTransferFieldInfo& field, RuntimeSerializationCommandInfo& info, const Converter& converter)
{
    K& transfer = TransferOf<K>(info);
    if constexpr (std::is_same<K, StreamedBinaryRead<false>>::value && IsPrimitiveConverter<Converter>::value)
    {
        typedef typename Converter::NativeType T;
        if constexpr (StagedElement<T>::kBulk)
        {
            if (RefuseResourceImage(transfer, field.name))
                return;
            ReadPlainArrayInPlace<T>(transfer, *info.arrayInfo, field.elementClass);
            if constexpr (Converter::kAlignAfterElements)
                transfer.Align();
            return;
        }
    }
    if constexpr (KindTraits<K>::kStreamedRead)
    {
        NativeBuffer<Converter> buffer(converter);
        if (!ReadStagedArray(transfer, buffer.buffer, field.name))
            return;
        if constexpr (Converter::kAlignAfterElements)
            transfer.Align();
        buffer.ProcessAfterReading(*info.arrayInfo, field.elementClass);
        AfterReadingElements(buffer.converter, *info.arrayInfo);
    }
    else if constexpr (KindTraits<K>::kStreamedWrite)
    {
        NativeBuffer<Converter> buffer(converter);
        buffer.SetupForWriting(*info.arrayInfo);
        WriteStagedArray(transfer, buffer.buffer);
        if constexpr (Converter::kAlignAfterElements)
            transfer.Align();
    }
    else if constexpr (kIsSafeRead<K>)
    {
        if (transfer.BeginTransfer(field.name, "vector", nullptr, true) == SafeBinaryRead::kNotFound)
            return;
        NativeBuffer<Converter> buffer(converter);
        SafeReadStagedArray(transfer, buffer.buffer);
        transfer.EndTransfer();
        if (transfer.DidReadLastProperty())
        {
            buffer.ProcessAfterReading(*info.arrayInfo, field.elementClass);
            AfterReadingElements(buffer.converter, *info.arrayInfo);
        }
    }
    else if constexpr (kIsProxy<K>)
        ProxyCollection<typename Converter::NativeType>(transfer, field);
    else if constexpr (kIsRemap<K> && (std::is_same<typename Converter::NativeType, MonoPPtr>::value ||
                                       std::is_same<typename Converter::NativeType, GUIStyle>::value))
    {
        // References, and the backgrounds and fonts of styles, element by
        // element; with write-back the remapped elements replace the array's
        // (null style elements get new styles, which then refresh their
        // managed side).
        ArrayInfo& array = *info.arrayInfo;
        if (array.array == nullptr || array.count <= 0)
            return;
        NativeBuffer<Converter> buffer(converter);
        buffer.SetupForWriting(array);
        {
            RemapMetaFlagScope scope(transfer, field.metaFlags);
            for (typename Converter::NativeType& element : buffer.buffer)
                RemapStagedElement(transfer, element);
        }
        // Without write-back the walk only collects: the array is left as it is.
        if (!transfer.IsReadingPPtr())
            return;
        buffer.ProcessAfterReading(array, field.elementClass);
        AfterReadingElements(buffer.converter, array);
    }
}

// ---------------------------------------------------------------------------
// Single values and their element functions.

template<class T, class K, bool kArray>
void Transfer_Builtin(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    const StaticTransferFieldInfo& field = arguments.fieldInfo;
    if constexpr (kArray)
        TransferField_Array<K>(field, info, Converter_Primitive<T>());
    else if constexpr (KindTraits<K>::kStreamedRead || KindTraits<K>::kStreamedWrite)
        TransferOf<K>(info).Transfer(FieldValue<T>(info, field), field.name, field.metaFlags);
    else if constexpr (kIsSafeRead<K>)
        SafeReadValue(TransferOf<K>(info), FieldValue<T>(info, field), field.name);
    else if constexpr (kIsProxy<K>)
    {
        // The field's own address gives the node its offset in the object; an
        // element described without an instance uses a temporary.
        if (info.instance.data != nullptr)
            TransferOf<K>(info).Transfer(FieldValue<T>(info, field), field.name, field.metaFlags);
        else
        {
            T value = T();
            TransferOf<K>(info).Transfer(value, field.name, field.metaFlags);
        }
    }
}

// The 1- and 2-byte values: the stream is aligned to 4 after the value, or
// after the whole array.
template<class T, class K, bool kArray>
void Transfer_Builtin_Align(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    Transfer_Builtin<T, K, kArray>(arguments, info);
    if constexpr (KindTraits<K>::kStreamedRead || KindTraits<K>::kStreamedWrite || kIsProxy<K>)
        TransferOf<K>(info).Align();
}

template<class K, bool kArray>
void Transfer_String(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    const StaticTransferFieldInfo& field = arguments.fieldInfo;
    if constexpr (kArray)
        TransferField_Array<K>(field, info, Converter_String());
    else if constexpr (KindTraits<K>::kStreamedRead)
    {
        K& transfer = TransferOf<K>(info);
        if (RefuseResourceImage(transfer, field.name))
            return;
        ScriptingTempString text;
        transfer.Transfer(text, field.name);
        // Always a new string object, an empty one included.
        StoreScriptingReference(ScriptingFieldAddress(info.instance, field.offset), NewScriptingStringFromText(text.c_str()));
    }
    else if constexpr (KindTraits<K>::kStreamedWrite)
    {
        ScriptingTempString text;
        ScriptingStringToNative(LoadScriptingReference(ScriptingFieldAddress(info.instance, field.offset)), text);
        TransferOf<K>(info).Transfer(text, field.name, field.metaFlags);
    }
    else if constexpr (kIsSafeRead<K>)
    {
        K& transfer = TransferOf<K>(info);
        ScriptingTempString text;
        SafeReadValue(transfer, text, field.name);
        if (transfer.DidReadLastProperty())
            StoreScriptingReference(ScriptingFieldAddress(info.instance, field.offset), NewScriptingStringFromText(text.c_str()));
    }
    else if constexpr (kIsProxy<K>)
    {
        ScriptingTempString text;
        TransferOf<K>(info).Transfer(text, field.name, field.metaFlags);
    }
}

template<class K, bool kArray>
void Transfer_VezodEngineObject(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    const StaticTransferFieldInfo& field = arguments.fieldInfo;
    if constexpr (kArray)
    {
        Converter_VezodEngineObject converter = {field.elementClass, TransferOf<K>(info).GetFlags(), nullptr, field.name};
        TransferField_Array<K>(field, info, converter);
    }
    else if constexpr (KindTraits<K>::kStreamedRead)
    {
        K& transfer = TransferOf<K>(info);
        MonoPPtr reference(0, field.elementClass);
        transfer.Transfer(reference, field.name);
        MonoObject* object = ScriptFieldReferenceToObject(reference.GetInstanceID(), field.elementClass, transfer.GetFlags(), field.name);
        StoreScriptingReference(ScriptingFieldAddress(info.instance, field.offset), object);
    }
    else if constexpr (KindTraits<K>::kStreamedWrite)
    {
        MonoObject* wrapper = LoadScriptingReference(ScriptingFieldAddress(info.instance, field.offset));
        MonoPPtr reference(InstanceIDOfScriptingReference(wrapper), field.elementClass);
        TransferOf<K>(info).Transfer(reference, field.name, field.metaFlags);
    }
    else if constexpr (kIsSafeRead<K>)
    {
        K& transfer = TransferOf<K>(info);
        MonoPPtr reference(0, field.elementClass);
        SafeReadValue(transfer, reference, field.name);
        if (transfer.DidReadLastProperty())
            StoreScriptingReference(ScriptingFieldAddress(info.instance, field.offset),
                                    ScriptFieldReferenceToObject(reference.GetInstanceID(), field.elementClass, transfer.GetFlags(), field.name));
    }
    else if constexpr (kIsProxy<K>)
        ProxyReference(TransferOf<K>(info), field.name, field.elementClass, field.metaFlags);
    else if constexpr (kIsRemap<K>)
    {
        if (info.instance.data == nullptr)
            return;
        K& transfer = TransferOf<K>(info);
        char* address = ScriptingFieldAddress(info.instance, field.offset);
        int instanceID = InstanceIDOfScriptingReference(LoadScriptingReference(address));
        int remapped;
        {
            RemapMetaFlagScope scope(transfer, field.metaFlags);
            remapped = RemapInstanceID(transfer, instanceID);
        }
        // Without write-back the walk only collects: the field keeps its wrapper.
        if (transfer.IsReadingPPtr())
            StoreScriptingReference(address, ScriptFieldReferenceToObject(remapped, field.elementClass, transfer.GetFlags(), field.name));
    }
}

// Curves keep their keys in a counted array; the other native classes do not.
template<class T>
constexpr bool kNativeClassHasArrays = std::is_same<T, AnimationCurveTpl<float>>::value;

// The read value into the field's managed object (made when the field is null).
// A style then refreshes what its managed side derives from the native value.
template<class T>
void AssignNativeClassField(RuntimeSerializationCommandInfo& info, const StaticTransferFieldInfo& field, const T& value)
{
    char* address = ScriptingFieldAddress(info.instance, field.offset);
    MonoObject* wrapper = LoadScriptingReference(address);
    if (wrapper == nullptr)
        wrapper = NewScriptingObjectConstructed(field.elementClass);
    if (wrapper == nullptr)
        return;
    if (T* native = static_cast<T*>(NativeObjectOfScriptingWrapper(wrapper)))
        *native = value;
    StoreScriptingReference(address, wrapper);
    if constexpr (std::is_same<T, GUIStyle>::value)
        InvokeGUIStyleAfterDeserialize(wrapper);
}

template<class K, class T, bool kArray>
void Transfer_SimpleNativeClass(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    const StaticTransferFieldInfo& field = arguments.fieldInfo;
    if constexpr (kArray)
        TransferField_Array<K>(field, info, Converter_SimpleNativeClass<T>{field.elementClass});
    else if constexpr (KindTraits<K>::kStreamedRead)
    {
        K& transfer = TransferOf<K>(info);
        if (kNativeClassHasArrays<T> && RefuseResourceImage(transfer, field.name))
            return;
        T value;
        transfer.Transfer(value, field.name);
        AssignNativeClassField(info, field, value);
    }
    else if constexpr (kIsSafeRead<K>)
    {
        K& transfer = TransferOf<K>(info);
        T value;
        SafeReadValue(transfer, value, field.name);
        // An absent field keeps its managed object as it is.
        if (transfer.DidReadLastProperty())
            AssignNativeClassField(info, field, value);
    }
    else if constexpr (kIsProxy<K>)
    {
        // Described from a default value, never from the field's object.
        T value;
        TransferOf<K>(info).Transfer(value, field.name, field.metaFlags);
    }
    else if constexpr (KindTraits<K>::kStreamedWrite)
    {
        // A null field is written as a constructed wrapper's default value and
        // stays null.
        MonoObject* wrapper = LoadScriptingReference(ScriptingFieldAddress(info.instance, field.offset));
        if (wrapper == nullptr)
            wrapper = NewScriptingObjectConstructed(field.elementClass);
        T value;
        if (T* native = static_cast<T*>(NativeObjectOfScriptingWrapper(wrapper)))
            value = *native;
        TransferOf<K>(info).Transfer(value, field.name, field.metaFlags);
    }
    else if constexpr (kIsRemap<K> && std::is_same<T, GUIStyle>::value)
    {
        // Only styles hold references. The functor is asked about the style's
        // nine references (a null field's as a default style's); with
        // write-back the remapped style replaces the field's native value, a
        // null field getting a new style. Without it the field is left as it is.
        if (info.instance.data == nullptr)
            return;
        K& transfer = TransferOf<K>(info);
        char* address = ScriptingFieldAddress(info.instance, field.offset);
        MonoObject* wrapper = LoadScriptingReference(address);
        GUIStyle style;
        if (wrapper != nullptr)
        {
            if (GUIStyle* native = static_cast<GUIStyle*>(NativeObjectOfScriptingWrapper(wrapper)))
                style = *native;
        }
        {
            RemapMetaFlagScope scope(transfer, field.metaFlags);
            RemapStagedElement(transfer, style);
        }
        if (transfer.IsReadingPPtr())
            AssignNativeClassField(info, field, style);
    }
}

// ---------------------------------------------------------------------------
// Nested objects.

// Runs the element class's commands over one element; the cursor starts again
// at the first command for every element.
inline void RunElementCommands(RuntimeSerializationCommandInfo& info, const SerializationCommandCursor& elementCommands,
                               const GeneralMonoObject& element)
{
    SerializationCommandCursor cursor = elementCommands;
    cursor.next = cursor.begin;
    cursor.remaining = cursor.total;
    RuntimeSerializationCommandInfo elementInfo = {element, &cursor, info.transfer, nullptr};
    RunSerializationCommands(elementInfo);
}

// Element i of an array of nested objects: a struct in place, or the element
// object (a new constructed one, stored, for a null element).
inline GeneralMonoObject SetupManagedObjectElement(MonoArray* array, int index, MonoClass* elementClass, bool isValueType, int elementSize)
{
    if (isValueType)
        return {false, ScriptingArrayElementAddress(array, index, elementSize), elementClass};
    MonoObject* element = LoadScriptingArrayElement(array, index);
    if (element == nullptr)
    {
        element = NewScriptingObjectConstructed(elementClass);
        if (element != nullptr)
            StoreScriptingArrayElement(array, index, element);
    }
    return {true, element, elementClass};
}

// Whether the kind may make objects for null nested fields and elements: the
// readers and the writer do, a remap with write-back does; the tree builder
// and a remap that only collects leave the script object as it is.
template<class K>
bool MakesNestedObjects(K& transfer)
{
    if constexpr (kIsProxy<K>)
        return false;
    else if constexpr (kIsRemap<K>)
        return transfer.IsReadingPPtr();
    else
        return true;
}

// The element i of an array of nested objects for a kind that makes no
// objects: a struct in place, a class element only when it exists.
inline GeneralMonoObject ExistingManagedObjectElement(MonoArray* array, int index, MonoClass* elementClass, bool isValueType, int elementSize)
{
    if (isValueType)
        return {false, ScriptingArrayElementAddress(array, index, elementSize), elementClass};
    return {true, LoadScriptingArrayElement(array, index), elementClass};
}

template<class K, bool kArray>
void Transfer_ManagedObject(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    const StaticTransferFieldInfo& field = arguments.fieldInfo;
    constexpr int kValueType = 17;
    K& transfer = TransferOf<K>(info);
    if constexpr (!kArray)
    {
        // The nested storage is found (and, by the kinds that make objects, a
        // null class-typed field filled with a constructed object) before the
        // kind does anything else.
        bool makes = MakesNestedObjects(transfer);
        bool isValueType = field.elementTypeCode == kValueType;
        GeneralMonoObject nested;
        if (info.instance.data == nullptr)
            nested = isValueType || !makes ? GeneralMonoObject{true, nullptr, field.fieldClass}
                                           : GeneralMonoObject{true, NewScriptingObjectUnconstructed(field.fieldClass), field.fieldClass};
        else if (isValueType)
            nested = {false, ScriptingFieldAddress(info.instance, field.offset), field.fieldClass};
        else if (makes)
            nested = GetOrCreateObjectStoredInField(info.instance, field.offset, field.fieldClass, true);
        else
            nested = {true, LoadScriptingReference(ScriptingFieldAddress(info.instance, field.offset)), field.fieldClass};
        SerializationCommandCursor cursor = TakeNestedCommands(info, arguments.nestedCommandCount);
        RuntimeSerializationCommandInfo nestedInfo = {nested, &cursor, info.transfer, nullptr};
        if constexpr (kIsProxy<K>)
        {
            // A struct stored inline has its offset in the object; a nested class
            // object lies elsewhere and gets none.
            char placeholder = 0;
            char* address = isValueType && nested.data != nullptr ? static_cast<char*>(nested.data) : &placeholder;
            transfer.BeginTransfer(field.name, field.typeName, address, field.metaFlags);
            RunSerializationCommands(nestedInfo);
            transfer.EndTransfer();
            return;
        }
        if (nested.data == nullptr)
        {
            if (makes)
                ReportMissingNestedObject(field.name);
            return;
        }
        if constexpr (kIsSafeRead<K>)
        {
            if (transfer.BeginTransfer(field.name, field.typeName, nullptr, true) == SafeBinaryRead::kNotFound)
                return;
            RunSerializationCommands(nestedInfo);
            transfer.EndTransfer();
        }
        else if constexpr (kIsRemap<K>)
        {
            RemapMetaFlagScope scope(transfer, field.metaFlags);
            RunSerializationCommands(nestedInfo);
        }
        else
            RunSerializationCommands(nestedInfo);
    }
    else
    {
        SerializationCommandCursor elements = TakeNestedCommands(info, arguments.nestedCommandCount);
        ArrayInfo& array = *info.arrayInfo;
        if constexpr (kIsProxy<K>)
        {
            // One element describes the collection, from no instance.
            char placeholder = 0;
            int32_t size = 0;
            transfer.BeginTransfer(field.name, field.elementTypeName, &placeholder, field.metaFlags);
            transfer.BeginArrayTransfer("Array", "Array", size, kNoTransferFlags);
            transfer.BeginTransfer("data", "Generic Mono", &placeholder, kNoTransferFlags);
            RunElementCommands(info, elements, GeneralMonoObject{true, nullptr, nullptr});
            transfer.EndTransfer();
            transfer.EndArrayTransfer();
            transfer.EndTransfer();
            return;
        }
        else if constexpr (kIsSafeRead<K>)
        {
            if (transfer.BeginTransfer(field.name, field.elementTypeName, nullptr, true) == SafeBinaryRead::kNotFound)
                return;
            int32_t count = 0;
            if (!transfer.BeginArrayTransfer("Array", "Array", count))
            {
                transfer.EndTransfer();
                return;
            }
            // A nested element is stored in at least one byte, and its
            // managed element may not take without bound more than that.
            CachedReader& reader = transfer.GetCachedReader();
            size_t end = reader.GetEndPosition();
            size_t position = reader.GetPosition();
            int elementSize = ScriptingClassArrayElementSize(field.elementClass);
            if (count < 0 || position > end || static_cast<uint64_t>(count) > end - position ||
                !StagedSizeFitsStoredBytes(reader, static_cast<uint64_t>(count) * static_cast<uint64_t>(elementSize > 0 ? elementSize : 1)))
                count = 0;
            if (array.array == nullptr || array.count != count)
            {
                array.array = NewScriptingArray(field.elementClass, count);
                array.count = array.array != nullptr ? count : -1;
            }
            if (array.array != nullptr)
            {
                const char* elementTypeName = field.elementTypeName != nullptr ? field.elementTypeName : "Generic Mono";
                bool isValueType = ScriptingClassIsValueType(field.elementClass);
                for (int i = 0; i < count; ++i)
                {
                    GeneralMonoObject element = SetupManagedObjectElement(array.array, i, field.elementClass, isValueType, elementSize);
                    if (transfer.BeginTransfer("data", elementTypeName, nullptr, true) == SafeBinaryRead::kNotFound)
                        continue;
                    if (element.data != nullptr)
                        RunElementCommands(info, elements, element);
                    transfer.EndTransfer();
                }
            }
            transfer.EndArrayTransfer();
            transfer.EndTransfer();
        }
        else if constexpr (kIsRemap<K>)
        {
            if (array.array == nullptr || array.count <= 0)
                return;
            bool makes = MakesNestedObjects(transfer);
            bool isValueType = ScriptingClassIsValueType(field.elementClass);
            int elementSize = ScriptingClassArrayElementSize(field.elementClass);
            RemapMetaFlagScope scope(transfer, field.metaFlags);
            for (int i = 0; i < array.count; ++i)
            {
                GeneralMonoObject element = makes ? SetupManagedObjectElement(array.array, i, field.elementClass, isValueType, elementSize)
                                                  : ExistingManagedObjectElement(array.array, i, field.elementClass, isValueType, elementSize);
                if (element.data != nullptr)
                    RunElementCommands(info, elements, element);
            }
        }
        else
        {
            int32_t count;
            if constexpr (KindTraits<K>::kStreamedRead)
            {
                // A nested element is stored in at least one byte: a count the
                // remaining data cannot hold is refused before an array is made.
                count = static_cast<int32_t>(ReadBoundedCount(transfer, 1));
                if (count != array.count)
                {
                    array.array = NewScriptingArray(field.elementClass, count);
                    array.count = array.array != nullptr ? count : -1;
                }
            }
            else
            {
                count = array.count > 0 ? array.count : 0;
                transfer.TransferBasicData(count);
            }
            if (array.array == nullptr)
                return;
            bool isValueType = ScriptingClassIsValueType(field.elementClass);
            int elementSize = ScriptingClassArrayElementSize(field.elementClass);
            for (int i = 0; i < count; ++i)
            {
                GeneralMonoObject element = SetupManagedObjectElement(array.array, i, field.elementClass, isValueType, elementSize);
                if (element.data != nullptr)
                    RunElementCommands(info, elements, element);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Collections and callbacks.

template<class K>
void TransferField_LinearCollection(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    const StaticTransferFieldInfo& field = arguments.fieldInfo;
    ArrayInfo array = {nullptr, -1};
    RuntimeSerializationCommandInfo elementInfo = info;
    elementInfo.arrayInfo = &array;
    if constexpr (kIsProxy<K>)
    {
        // Described by its element type alone; the element function still
        // consumes the element class's commands.
        field.elementFunction(arguments, elementInfo);
    }
    else
    {
        constexpr bool kReads = KindTraits<K>::kStreamedRead || kIsSafeRead<K>;
        bool writesBack = kReads;
        if constexpr (kIsRemap<K>)
            writesBack = TransferOf<K>(info).IsReadingPPtr();
        LinearCollectionField collection(info.instance, field);
        if (info.instance.data != nullptr)
            array = collection.GetArray();
        // A null collection is written as an empty one and stays null; a remap
        // that writes back leaves an empty one in it.
        if ((KindTraits<K>::kStreamedWrite || (kIsRemap<K> && writesBack)) && array.count == -1)
            array = {NewScriptingArray(field.elementClass, 0), 0};
        field.elementFunction(arguments, elementInfo);
        if (writesBack && array.count != -1 && info.instance.data != nullptr)
            collection.SetArray(array);
    }
}

template<class K>
void InvokeMethod(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    K& transfer = TransferOf<K>(info);
    bool call;
    if constexpr (K::IsRemapPPtrTransfer())
        call = arguments.isBeforeSerialize || (arguments.isAfterDeserialize && transfer.IsReadingPPtr());
    else if (transfer.IsReading())
        call = arguments.isAfterDeserialize;
    else if (transfer.IsWriting())
        call = arguments.isBeforeSerialize;
    else
        call = false;
    if (call && info.instance.data != nullptr)
        InvokeSerializationCallback(arguments.method, info.instance.data);
}

// ---------------------------------------------------------------------------
// The command table of a kind.

template<class K, class T>
void SetBuiltin(SerializationCommandTable& table, int row)
{
    table.single[row] = &Transfer_Builtin<T, K, false>;
    table.element[row] = &Transfer_Builtin<T, K, true>;
}
template<class K, class T>
void SetBuiltinAlign(SerializationCommandTable& table, int row)
{
    table.single[row] = &Transfer_Builtin_Align<T, K, false>;
    table.element[row] = &Transfer_Builtin_Align<T, K, true>;
}
template<class K, class T>
void SetNativeClass(SerializationCommandTable& table, int row)
{
    table.single[row] = &Transfer_SimpleNativeClass<K, T, false>;
    table.element[row] = &Transfer_SimpleNativeClass<K, T, true>;
}

template<class K>
SerializationCommandTable MakeSerializationCommandTable()
{
    SerializationCommandTable table = {};
    SetBuiltinAlign<K, signed char>(table, kScriptFieldSInt8);
    SetBuiltinAlign<K, unsigned char>(table, kScriptFieldUInt8);
    SetBuiltinAlign<K, short>(table, kScriptFieldSInt16);
    SetBuiltinAlign<K, unsigned short>(table, kScriptFieldUInt16);
    SetBuiltin<K, int>(table, kScriptFieldInt32);
    SetBuiltin<K, unsigned int>(table, kScriptFieldUInt32);
    SetBuiltin<K, long long>(table, kScriptFieldInt64);
    SetBuiltin<K, unsigned long long>(table, kScriptFieldUInt64);
    SetBuiltin<K, float>(table, kScriptFieldFloat);
    SetBuiltin<K, double>(table, kScriptFieldDouble);
    table.single[kScriptFieldString] = &Transfer_String<K, false>;
    table.element[kScriptFieldString] = &Transfer_String<K, true>;
    SetBuiltin<K, Vector3f>(table, kScriptFieldVector3);
    SetBuiltin<K, Vector2f>(table, kScriptFieldVector2);
    SetBuiltin<K, Vector4f>(table, kScriptFieldVector4);
    SetBuiltin<K, Rectf>(table, kScriptFieldRect);
    SetBuiltin<K, Quaternionf>(table, kScriptFieldQuaternion);
    SetBuiltin<K, Matrix4x4f>(table, kScriptFieldMatrix4x4);
    SetBuiltin<K, AABB>(table, kScriptFieldBounds);
    SetBuiltin<K, ColorRGBAf>(table, kScriptFieldColor);
    SetBuiltin<K, ColorRGBA32>(table, kScriptFieldColor32);
    SetBuiltin<K, BitField>(table, kScriptFieldLayerMask);
    SetNativeClass<K, AnimationCurveTpl<float>>(table, kScriptFieldAnimationCurve);
    SetNativeClass<K, GradientNEW>(table, kScriptFieldGradient);
    SetNativeClass<K, RectOffset>(table, kScriptFieldRectOffset);
    SetNativeClass<K, GUIStyle>(table, kScriptFieldGUIStyle);
    table.single[kScriptFieldEngineObject] = &Transfer_VezodEngineObject<K, false>;
    table.element[kScriptFieldEngineObject] = &Transfer_VezodEngineObject<K, true>;
    table.managedObject = &Transfer_ManagedObject<K, false>;
    table.managedObjectElements = &Transfer_ManagedObject<K, true>;
    table.linearCollection = &TransferField_LinearCollection<K>;
    table.invokeMethod = &InvokeMethod<K>;
    return table;
}
}  // namespace ScriptCommands

// Defines SerializationCommandTableFor<Kind>() in the file that includes this.
#define VEZOD_DEFINE_SCRIPT_COMMAND_TABLE(Kind)                                              \
    template<>                                                                               \
    const SerializationCommandTable& SerializationCommandTableFor<Kind>()                    \
    {                                                                                        \
        static const SerializationCommandTable s_Table = ScriptCommands::MakeSerializationCommandTable<Kind>(); \
        return s_Table;                                                                      \
    }
