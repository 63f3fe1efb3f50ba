// How each type is transferred: the bridge between a field and the transfer kinds.
//
// transfer.Transfer(field, name) runs SerializeTraits<Type>::Transfer. Basic
// types become TransferBasicData, strings and sequence containers
// TransferSTLStyleArray, sets and maps TransferSTLStyleMap, and every other
// class runs its own templated Transfer member.
//
// Besides the type name the traits tell the readers two facts they rely on:
// - kIsPlainMemory: the stored bytes of a value are exactly its bytes in memory
//   (native layout, no padding, no pointers, every bit pattern valid), so arrays
//   of it are read and written in one copy. A class declares it with
//   `static constexpr bool AllowTransferOptimization() { return true; }`.
// - kStoredPrefixBytes: not 0 when the stored bytes of a value are exactly the
//   first kStoredPrefixBytes of its bytes in memory and the rest is padding
//   (a record of 4-byte fields rounded up to its vector alignment), so the
//   streamed reader takes arrays of it in one copy and spreads the records
//   out. A class declares it with `static constexpr size_t kStoredBytes = N;`.
// - kMinimumStreamedSize: the fewest stored bytes of one value. Element counts
//   read from data are checked against the bytes remaining with it before
//   anything is allocated, so a hostile count cannot allocate more than the
//   data could fill. A class of unknown size counts as one byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

template<class T, class = void>
struct DeclaresPlainMemory : std::false_type
{
};
template<class T>
struct DeclaresPlainMemory<T, std::void_t<decltype(T::AllowTransferOptimization())>>
    : std::bool_constant<T::AllowTransferOptimization()>
{
};

template<class T, class = void>
struct DeclaredStoredBytes : std::integral_constant<size_t, 0>
{
};
template<class T>
struct DeclaredStoredBytes<T, std::void_t<decltype(T::kStoredBytes)>> : std::integral_constant<size_t, T::kStoredBytes>
{
    static_assert(T::kStoredBytes > 0 && T::kStoredBytes < sizeof(T) && std::is_trivially_copyable<T>::value,
                  "a stored prefix is a padded record's bytes before its padding");
};

template<class T>
struct SerializeTraitsBase
{
    typedef T value_type;
    static constexpr bool kIsPlainMemory = false;
    static constexpr size_t kStoredPrefixBytes = 0;
    static constexpr size_t kMinimumStreamedSize = 1;
};

// Any class with a templated Transfer member.
template<class T>
struct SerializeTraits : SerializeTraitsBase<T>
{
    static constexpr bool kIsPlainMemory = DeclaresPlainMemory<T>::value;
    static constexpr size_t kStoredPrefixBytes = DeclaredStoredBytes<T>::value;
    static constexpr size_t kMinimumStreamedSize = kIsPlainMemory ? sizeof(T) : (kStoredPrefixBytes != 0 ? kStoredPrefixBytes : 1);
    static const char* GetTypeString(const void* = nullptr) { return T::GetTypeString(); }

    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

#define VEZOD_SERIALIZE_BASIC_TYPE(Type, TypeName)                                  \
    template<>                                                                      \
    struct SerializeTraits<Type> : SerializeTraitsBase<Type>                        \
    {                                                                               \
        static constexpr bool kIsPlainMemory = true;                                \
        static constexpr size_t kMinimumStreamedSize = sizeof(Type);                \
        static const char* GetTypeString(const void* = nullptr) { return TypeName; } \
        template<class TransferFunction>                                            \
        static void Transfer(Type& data, TransferFunction& transfer)                \
        {                                                                           \
            transfer.TransferBasicData(data);                                       \
        }                                                                           \
    };

VEZOD_SERIALIZE_BASIC_TYPE(char, "char")
VEZOD_SERIALIZE_BASIC_TYPE(signed char, "SInt8")
VEZOD_SERIALIZE_BASIC_TYPE(unsigned char, "UInt8")
VEZOD_SERIALIZE_BASIC_TYPE(short, "SInt16")
VEZOD_SERIALIZE_BASIC_TYPE(unsigned short, "UInt16")
VEZOD_SERIALIZE_BASIC_TYPE(int, "int")
VEZOD_SERIALIZE_BASIC_TYPE(unsigned int, "unsigned int")
VEZOD_SERIALIZE_BASIC_TYPE(long, "SInt64")
VEZOD_SERIALIZE_BASIC_TYPE(unsigned long, "UInt64")
VEZOD_SERIALIZE_BASIC_TYPE(long long, "SInt64")
VEZOD_SERIALIZE_BASIC_TYPE(unsigned long long, "UInt64")
VEZOD_SERIALIZE_BASIC_TYPE(float, "float")
VEZOD_SERIALIZE_BASIC_TYPE(double, "double")

#undef VEZOD_SERIALIZE_BASIC_TYPE

static_assert(sizeof(long) == 8, "long is the 64-bit basic type here");

// A stored bool is one byte. It is not plain memory: a byte other than 0 or 1
// is no valid bool, so readers convert each byte rather than copy arrays of them.
template<>
struct SerializeTraits<bool> : SerializeTraitsBase<bool>
{
    static constexpr size_t kMinimumStreamedSize = 1;
    static const char* GetTypeString(const void* = nullptr) { return "bool"; }
    template<class TransferFunction>
    static void Transfer(bool& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

// The operations TransferSTLStyleArray needs of a sequence container. A
// container (or adapter) whose elements are contiguous sets kIsContinuous and
// provides GetData, so plain elements move in one copy.
template<class Container, class Element>
struct SerializeTraitsArrayBase : SerializeTraitsBase<Container>
{
    typedef Element value_type;
    static constexpr size_t kMinimumStreamedSize = 4;
    static constexpr bool kIsContinuous = false;
    // The most elements a stored count may ask for.
    static constexpr uint64_t kMaximumCount = UINT32_MAX;
    static const char* GetTypeString(const void* = nullptr) { return "vector"; }

    template<class TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

// An array's contents kept in a resource image: a container that can borrow the
// bytes does so; the others get a copy.
template<class Traits, class Container>
inline bool AssignArrayCopy(Container& data, const void* elements, size_t count, MemLabelId label)
{
    if (!Traits::ResizeSTLStyleArray(data, count, label))
        return false;
    if (count > 0)
        memcpy(static_cast<void*>(Traits::GetData(data)), elements, count * sizeof(*Traits::GetData(data)));
    return true;
}

template<class T, class Allocator>
struct SerializeTraits<std::vector<T, Allocator>> : SerializeTraitsArrayBase<std::vector<T, Allocator>, T>
{
    typedef std::vector<T, Allocator> Container;
    static_assert(!std::is_same<T, bool>::value, "std::vector<bool> has no element storage to transfer");
    static constexpr bool kIsContinuous = true;
    static T* GetData(Container& data) { return data.data(); }
    static bool ResizeSTLStyleArray(Container& data, size_t count, MemLabelId)
    {
        data.resize(count);
        return true;
    }
    static bool AssignExternal(Container& data, T* elements, size_t count, MemLabelId label)
    {
        return AssignArrayCopy<SerializeTraits>(data, elements, count, label);
    }
};

template<class T, size_t Align>
struct SerializeTraits<dynamic_array<T, Align>> : SerializeTraitsArrayBase<dynamic_array<T, Align>, T>
{
    typedef dynamic_array<T, Align> Container;
    static constexpr bool kIsContinuous = true;
    static T* GetData(Container& data) { return data.data(); }
    // An array that holds no storage yet takes the reader's label (the label of
    // the object being read). False when the memory cannot be had.
    static bool ResizeSTLStyleArray(Container& data, size_t count, MemLabelId label)
    {
        if (data.capacity() == 0 && data.owns_data())
            data.set_memory_label(label);
        if constexpr (SerializeTraits<T>::kIsPlainMemory)
            return data.resize_uninitialized(count);
        else
            return data.resize_initialized(count);
    }
    // Borrows the bytes: the capacity's top bit marks them as not owned.
    static bool AssignExternal(Container& data, T* elements, size_t count, MemLabelId)
    {
        data.assign_external(elements, elements + count);
        return true;
    }
};

template<class T, class Allocator>
struct SerializeTraits<std::list<T, Allocator>> : SerializeTraitsArrayBase<std::list<T, Allocator>, T>
{
    typedef std::list<T, Allocator> Container;
    static bool ResizeSTLStyleArray(Container& data, size_t count, MemLabelId)
    {
        data.resize(count);
        return true;
    }
};

// A string is an array of chars followed by alignment to 4.
template<class CharTraits, class Allocator>
struct SerializeTraits<std::basic_string<char, CharTraits, Allocator>>
    : SerializeTraitsArrayBase<std::basic_string<char, CharTraits, Allocator>, char>
{
    typedef std::basic_string<char, CharTraits, Allocator> Container;
    static constexpr bool kIsContinuous = true;
    static constexpr uint64_t kMaximumCount = 1073741820;
    static const char* GetTypeString(const void* = nullptr) { return "string"; }
    static char* GetData(Container& data) { return &data[0]; }
    static bool ResizeSTLStyleArray(Container& data, size_t count, MemLabelId)
    {
        data.resize(count);
        return true;
    }
    static bool AssignExternal(Container& data, char* elements, size_t count, MemLabelId)
    {
        data.assign(elements, count);
        return true;
    }

    template<class TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
        transfer.Align();
    }
};

// A container whose own field ends with alignment to 4 after its elements, as
// a string's does: the alignment belongs to the container's "Array" node, not
// to the field after it, which is where the type trees of such fields carry
// the flag. Class code names the wrapper and transfers it under the field's
// name: `AlignedArray<Container> aligned{m_Data}; transfer.Transfer(aligned, "m_Data");`
template<class Container>
struct AlignedArray
{
    Container& elements;
};

template<class Container>
struct SerializeTraits<AlignedArray<Container>> : SerializeTraitsBase<AlignedArray<Container>>
{
    static constexpr size_t kMinimumStreamedSize = 4;
    static const char* GetTypeString(const void* = nullptr) { return SerializeTraits<Container>::GetTypeString(); }

    template<class TransferFunction>
    static void Transfer(AlignedArray<Container>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.elements);
        transfer.Align();
    }
};

template<class First, class Second>
struct SerializeTraits<std::pair<First, Second>> : SerializeTraitsBase<std::pair<First, Second>>
{
    typedef typename std::remove_const<First>::type FirstType;
    static constexpr size_t kMinimumStreamedSize =
        SerializeTraits<FirstType>::kMinimumStreamedSize + SerializeTraits<Second>::kMinimumStreamedSize;
    static const char* GetTypeString(const void* = nullptr) { return "pair"; }

    // The pair of a map entry has a const key; only writers see it (readers fill
    // a pair with a mutable key and insert it), so the key is never modified.
    template<class TransferFunction>
    static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(const_cast<FirstType&>(data.first), "first");
        transfer.Transfer(data.second, "second");
    }
};

// Sets and maps: stored like arrays; readers insert each entry, so an entry
// whose key is already present does not replace it (multimaps keep both).
template<class Container, class Entry>
struct SerializeTraitsMapBase : SerializeTraitsBase<Container>
{
    // What readers fill before inserting: a map's entry with a mutable key.
    typedef Entry non_const_value_type;
    static constexpr size_t kMinimumStreamedSize = 4;

    template<class TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

template<class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::map<Key, Value, Compare, Allocator>>
    : SerializeTraitsMapBase<std::map<Key, Value, Compare, Allocator>, std::pair<Key, Value>>
{
    static const char* GetTypeString(const void* = nullptr) { return "map"; }
};

template<class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::multimap<Key, Value, Compare, Allocator>>
    : SerializeTraitsMapBase<std::multimap<Key, Value, Compare, Allocator>, std::pair<Key, Value>>
{
    static const char* GetTypeString(const void* = nullptr) { return "map"; }
};

template<class Key, class Compare, class Allocator>
struct SerializeTraits<std::set<Key, Compare, Allocator>> : SerializeTraitsMapBase<std::set<Key, Compare, Allocator>, Key>
{
    static const char* GetTypeString(const void* = nullptr) { return "set"; }
};

template<class Key, class Compare, class Allocator>
struct SerializeTraits<std::multiset<Key, Compare, Allocator>>
    : SerializeTraitsMapBase<std::multiset<Key, Compare, Allocator>, Key>
{
    static const char* GetTypeString(const void* = nullptr) { return "set"; }
};
