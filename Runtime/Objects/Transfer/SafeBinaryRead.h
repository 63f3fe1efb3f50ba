// The tolerant reader: reads an object whose stored layout differs from the
// class's current one (fields added, removed, reordered, renamed or retyped).
//
// It runs the class's ordinary Transfer. For each field asked for it finds the
// stored field of that name in the stored type tree, computes where its bytes
// lie by walking the stored tree over the data, and reads them there, through a
// registered converter when the stored type differs. Fields that are not stored
// keep the values the object had.
//
// The stored tree and the data both come from a file. Before anything is walked
// or allocated, every element count times the smallest stored size of an
// element, and every position a walk reaches, is checked against the object's
// bytes; data that fails is reported once as corrupted (the cached reader's
// message), and from then on no field is found and every read yields zeros.
//
// Fields are usually asked for in stored order: each parent remembers where its
// last match was, so the next search starts there. Arrays of fixed-size
// elements are located by multiplication, others walk on from the element
// located last.
//
// A reader that has searched for many fields remembers what each search found,
// by where the search started and the requested name and type name: the child, its
// offset from the parent when every field before it has a fixed size, and
// whether the types match. Every later object or element of that layout read
// by the same reader then finds its fields without comparing names or walking.
// The look-ups hold for one stored tree: reading another tree, or the same one
// changed (another revision), forgets them. Names whose text lies in the program's read-only
// image are trusted by address; others are compared again at every use. A
// field asked for before the field found last (a class that reads its fields
// in another order than they were stored) is remembered apart, only while no
// rename can apply to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Objects/Transfer/CachedReader.h"
#include "Runtime/Objects/Transfer/PPtrTransfer.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SerializeTraits.h"
#include "Runtime/Objects/Transfer/SwapEndianBytes.h"
#include "Runtime/Objects/Transfer/TransferBase.h"
#include "Runtime/Objects/Transfer/TransferMetaFlags.h"
#include "Runtime/Objects/Transfer/TypeTree.h"

struct AllowNameConversions;
template<class T> class ImmediatePtr;

// Sequence containers (vector, dynamic_array, list, string) share one stored
// form whatever their type name, so their type is not compared.
template<class T, class = void>
struct IsSequenceTraits : std::false_type
{
};
template<class T>
struct IsSequenceTraits<T, std::void_t<decltype(SerializeTraits<T>::kMaximumCount)>> : std::true_type
{
};

// Records that declare kStoredTypeNotCompared (themselves or through their
// traits) are found by name alone, whatever type name the stored field has:
// the blob records of the animation runtime are read so.
template<class T, class = void>
struct TypeDeclaresNameOnlyMatch : std::false_type
{
};
template<class T>
struct TypeDeclaresNameOnlyMatch<T, std::void_t<decltype(T::kStoredTypeNotCompared)>> : std::bool_constant<T::kStoredTypeNotCompared>
{
};
template<class T, class = void>
struct IsStoredTypeNotCompared : TypeDeclaresNameOnlyMatch<T>
{
};
template<class T>
struct IsStoredTypeNotCompared<T, std::void_t<decltype(SerializeTraits<T>::kStoredTypeNotCompared)>>
    : std::bool_constant<SerializeTraits<T>::kStoredTypeNotCompared>
{
};
template<class T>
constexpr bool kMatchStoredFieldByName = IsSequenceTraits<T>::value || IsStoredTypeNotCompared<T>::value;

// Sequence containers that hold their elements contiguously, elements stored
// as their bytes in memory (numbers other than bool, and records that declare
// so): their transfer is only the elements' array (a string's alignment after
// it is no step of this reader's).
template<class T, class = void>
struct IsPlainSequence : std::false_type
{
};
template<class T>
struct IsPlainSequence<T, std::enable_if_t<IsSequenceTraits<T>::value>>
    : std::bool_constant<SerializeTraits<T>::kIsContinuous && SerializeTraits<typename SerializeTraits<T>::value_type>::kIsPlainMemory &&
                         !std::is_same<typename SerializeTraits<T>::value_type, bool>::value>
{
};

class SafeBinaryRead : public TransferBase
{
public:
    // Reads the stored value at the current field and stores it, converted, at data.
    typedef bool ConversionFunction(void* data, SafeBinaryRead& transfer);

    enum
    {
        kNeedConversion = -1,
        kNotFound = 0,
        kMatchesType = 1,
        kFastPathMatchesType = 2
    };

    struct StackedInfo
    {
        TypeTreeIterator type;
        const char* currentTypeName;
        size_t bytePosition;
        int version;
        // Whether cachedIterator is a match, or still the first child.
        bool matched;
        // Whether the end of the field at cachedIterator is known (lastEnd):
        // it ended, and what was read of it gave its end; kLastChildsEnd
        // when that field is the last child, so that its end is this one's
        // before alignment. kLastChildFixed when that field, found by a
        // look-up, is the last child and takes a fixed size: lastEnd is not
        // set, the end follows from where the field lies.
        uint8_t lastEndKnown;
        // Ending the field is only leaving it (see EndTransfer).
        bool plainEnd;
        // Where the field's end is kept when it ends (FieldEnded).
        uint8_t endPlace;
        TypeTreeIterator cachedIterator;
        size_t cachedBytePosition;
        size_t lastEnd;
    };

    enum
    {
        kLastEndKnown = 1,
        kLastChildsEnd = 2,
        kLastChildFixed = 4,
        // The states in which lastEnd holds the end.
        kLastEndSet = kLastEndKnown | kLastChildsEnd
    };
    // A field's end is given to its parent, and remembered as its walk's
    // unless the field is the parent's last child; an element's is kept in
    // its array's entry.
    enum
    {
        kEndInParent,
        kEndInParentAsLastChild,
        kEndInArray
    };

    // The fields begun and not ended: a count over storage that only grows.
    // Every field's begin and end changes the count; through a container's
    // resize each did so with the container's growth path, and the
    // registers it saves, in line.
    class FieldStack
    {
    public:
        explicit FieldStack(MemLabelId label) : m_Storage(label), m_Size(0) {}
        size_t size() const { return m_Size; }
        bool empty() const { return m_Size == 0; }
        StackedInfo& back() { return m_Storage[m_Size - 1]; }
        const StackedInfo& back() const { return m_Storage[m_Size - 1]; }
        StackedInfo& operator[](size_t index) { return m_Storage[index]; }
        const StackedInfo& operator[](size_t index) const { return m_Storage[index]; }
        void clear() { m_Size = 0; }
        void reserve(size_t count)
        {
            if (count > m_Storage.size())
                GrowTo(count);
        }
        // Whether a field can be pushed without growing the storage.
        bool HasRoom() const { return m_Size < m_Storage.size(); }
        // A field is pushed by writing it, member by member, in the entry past
        // the top, then taking that entry: a pushed copy is built on the
        // stack first, on every field begun.
        StackedInfo& PastTop()
        {
            if (m_Size == m_Storage.size())
                GrowTo(m_Size + 1);
            return m_Storage[m_Size];
        }
        // The same once HasRoom said so.
        StackedInfo& PastTopInRoom() { return m_Storage[m_Size]; }
        void TakePastTop() { ++m_Size; }
        void pop_back() { --m_Size; }

    private:
        // Without memory it aborts, as a push does.
        __attribute__((noinline)) void GrowTo(size_t count)
        {
            while (m_Storage.size() < count)
                m_Storage.push_back(StackedInfo{});
        }
        dynamic_array<StackedInfo> m_Storage;
        size_t m_Size;
    };

    struct ArrayPosition
    {
        int64_t index;
        int64_t cachedBytePosition;
        int64_t cachedIndex;
        // The element count the array was read with.
        int64_t count;
        // The depth of the array's field in the field stack.
        size_t depth;
        // The end of the element at endedIndex, which lies at endedPosition,
        // when that element ended with its end known: the next element starts
        // there, and the last one's end gives the array's.
        int64_t endedIndex;
        size_t endedPosition;
        size_t elementEnd;
        // The array's end, when its elements take a fixed size and its count
        // was read where a walk reads it; else 0.
        size_t fixedEnd;
        // Its elements vary in size and its count, which fit, was read where
        // a walk reads it: the array's own tree node, an array.
        uint8_t variableCountAsWalked;
    };

    SafeBinaryRead();
    ~SafeBinaryRead();
    SafeBinaryRead(const SafeBinaryRead&) = delete;
    SafeBinaryRead& operator=(const SafeBinaryRead&) = delete;

    // Prepares the read of one object whose bytes are [position, position + size)
    // of a source; the caller binds the returned reader to that source and range.
    CachedReader& Init(TypeTreeIterator oldBase, size_t bytePosition, size_t byteSize, TransferInstructionFlags flags, MemLabelId label);
    // A reader for the field the other reader stands in, bound to the same source.
    void Init(SafeBinaryRead& other);

    CachedReader& GetCachedReader() { return m_Cache; }
    MemLabelId GetMemLabel() const { return m_MemLabel; }

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsReadingPPtr() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsWritingPPtr() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    bool ConvertEndianess() const { return HasFlag(m_Flags, kTransferSwapBytes); }

    void SetVersion(int version);
    bool IsOldVersion(int version) const;
    bool IsVersionSmallerOrEqual(int version) const;
    bool IsCurrentVersion() const;
    // Whether the last field asked for was stored.
    bool DidReadLastProperty() const { return m_DidReadLastProperty; }
    void OverrideRootTypeName(const char* typeName);

    // Renames of this read only, consulted before the global registry.
    void SetAllowNameConversions(AllowNameConversions* conversions) { m_AllowNameConversions = conversions; }
    AllowNameConversions* GetAllowNameConversions() const { return m_AllowNameConversions; }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags = kNoTransferFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(&data));
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, TransferMetaFlags = kNoTransferFlags);

    template<class T>
    void TransferBasicData(T& data)
    {
        ReadStoredValue(data);
    }
    void TransferBasicData(bool& data)
    {
        ReadValueAt(data, m_StackInfo.back().bytePosition);
    }
    template<class T>
    void TransferSTLStyleArray(T& data, TransferMetaFlags = kNoTransferFlags);
    template<class T>
    void TransferSTLStyleMap(T& data, TransferMetaFlags = kNoTransferFlags);
    // The stored byte count of typeless data (0 when it is not stored); the
    // cached reader is left just after it for TransferTypelessData.
    void TransferTypeless(uint32_t& byteSize, const char* name, TransferMetaFlags = kNoTransferFlags);
    void TransferTypelessData(uint32_t byteSize, void* data, TransferMetaFlags = kNoTransferFlags);
    void Align() {}

    template<class Reference>
    void TransferPPtr(Reference& reference)
    {
        int instanceID;
        if (ReadStoredReference(instanceID))
            reference.SetInstanceID(instanceID);
    }
    template<class T>
    void TransferPPtr(ImmediatePtr<T>& reference)
    {
        int instanceID;
        if (!ReadStoredReference(instanceID))
            return;
        reference.SetInstanceID(instanceID);
        ResolveImmediateReference(instanceID, m_Flags);
    }

    // The field operations. Only when BeginTransfer answers other than kNotFound
    // must the caller call EndTransfer.
    int BeginTransfer(const char* name, const char* typeName, ConversionFunction** converter, bool ignoreType);
    // In line in every field's read: most ends are only a pop.
    __attribute__((always_inline)) void EndTransfer()
    {
        // A structure's end may spare a later walk (see EndStructureTransfer).
        const size_t depth = m_StackInfo.size();
        if (depth > 1 && !m_StackInfo[depth - 1].plainEnd)
        {
            EndStructureTransfer();
            return;
        }
        if (depth != 0)
            m_StackInfo.pop_back();
        m_DidReadLastProperty = true;
    }
    bool BeginArrayTransfer(const char* name, const char* typeName, int32_t& size);
    void EndArrayTransfer();
    // Advances the position over a stored field; false (reported) when the field
    // reaches beyond the object's bytes.
    bool Walk(TypeTreeIterator node, size_t& position);

    // The stored value of the current field, byte-reversed when swapping; zero
    // when it does not lie inside the object's bytes.
    template<class T>
    void ReadStoredValue(T& value)
    {
        ReadValueAt(value, m_StackInfo.back().bytePosition);
    }
    TypeTreeIterator GetActiveOldType() const { return m_StackInfo.empty() ? TypeTreeIterator() : m_StackInfo.back().type; }
    // The object's bytes from the field found last to the object's end: what
    // a stored size in that field can at most stand for.
    size_t GetBytesLeft() const
    {
        const size_t position = m_StackInfo.empty() ? m_BaseBytePosition : m_StackInfo.back().cachedBytePosition;
        return position < EndPosition() ? EndPosition() - position : 0;
    }

    // The converter registry, shared by every reader. Filled at start-up, read
    // without a lock afterwards.
    static void RegisterConverter(const char* storedType, const char* requestedType, ConversionFunction* converter);
    static ConversionFunction* FindConverter(const char* storedType, const char* requestedType);
    static void CleanupConverterTable();

private:
    template<class T>
    void ReadValueAt(T& value, size_t position)
    {
        m_Cache.SetPosition(position);
        m_Cache.Read(value);
        if (ConvertEndianess())
            SwapEndianBytes(value);
    }
    void ReadValueAt(bool& value, size_t position)
    {
        uint8_t byte = 0;
        ReadValueAt(byte, position);
        value = byte != 0;
    }
    // Walk at a depth of nested walks, which is bounded.
    bool WalkNode(TypeTreeIterator node, size_t& position, int depth);
    bool WalkVariableNode(TypeTreeIterator node, const TypeTreeNode& stored, size_t& position, int depth);
    bool WalkOver(TypeTreeIterator node, size_t& position);
    int32_t ReadStoredCount(size_t position);
    bool FindChild(StackedInfo& parent, const char* name, TypeTreeIterator& child, size_t& position);
    // Moves position from the first element to the element the array entry
    // designates. In line for a fixed-size element, for the first element,
    // and for the element after one whose end is known; the others walk.
    bool LocateElement(TypeTreeIterator element, size_t& position);
    bool LocateElementWalking(TypeTreeIterator element, size_t& position);
    // A structure of variable size, or one that aligns its children, is ended
    // by EndStructureTransfer; arrays end in EndArrayTransfer.
    static bool EndsPlain(const TypeTreeNode& stored) { return stored.m_IsArray != 0 || (stored.m_ByteSize >= 0 && (stored.m_MetaFlag & kMetaChildAligns) == 0); }
    void PushField(TypeTreeIterator type, const char* typeName, size_t position, uint8_t endPlace)
    {
        SetField(m_StackInfo.PastTop(), type, typeName, position, EndsPlain(*type.GetNode()), endPlace, type.Children());
        m_StackInfo.TakePastTop();
    }
    static void SetField(StackedInfo& field, TypeTreeIterator type, const char* typeName, size_t position, bool plainEnd, uint8_t endPlace,
                         TypeTreeIterator firstChild)
    {
        field.type = type;
        field.currentTypeName = typeName;
        field.bytePosition = position;
        field.version = 1;
        field.matched = false;
        field.lastEndKnown = 0;
        field.plainEnd = plainEnd;
        field.endPlace = endPlace;
        field.cachedIterator = firstChild;
        // lastEnd is read only once lastEndKnown says it is set.
        field.cachedBytePosition = position;
    }
    // The same from a look-up, which holds what the child's node says.
    struct FieldLookup;
    void PushLookedUpField(const FieldLookup& lookup, const char* typeName, size_t position);
    void SetLookedUpField(StackedInfo& field, const FieldLookup& lookup, const char* typeName, size_t position) const;
    int BeginTransferSearching(const char* name, const char* typeName, ConversionFunction** converter, bool ignoreType);
    // BeginTransfer's paths that call: an element found by a look-up, which is
    // located by index, and a begin that must grow the field stack first. Out
    // of line, reached by a jump, so that the in-line path saves no registers.
    int BeginLookedUpElement(const FieldLookup& lookup, const char* typeName, ConversionFunction** converter, size_t position);
    int BeginTransferGrowing(const char* name, const char* typeName, ConversionFunction** converter, bool ignoreType);
    // The object's own field, the first asked for.
    int BeginRoot(const char* name, const char* typeName, ConversionFunction** converter);
    void EndStructureTransfer();
    void EndStructureTransferInFull();
    bool ReadStoredReference(int& instanceID);
    // The fewest bytes a value of the stored node can occupy.
    uint64_t MinimumStoredSize(TypeTreeIterator node, int depth) const;
    // The same for an array's element node, remembered for the read: an array
    // of structures nested in another array is begun once for every element
    // of the outer one, and its element's sum is over the whole subtree.
    uint64_t ElementMinimumSize(TypeTreeIterator element);
    bool CheckRange(size_t position, uint64_t size);
    size_t EndPosition() const { return m_BaseBytePosition + m_BaseByteSize; }
    // The array entry of the field on top, or null when the top is no array.
    // In line: every element located asks it.
    ArrayPosition* TopArrayPosition()
    {
        if (m_PositionInArray.empty() || m_StackInfo.empty() || m_PositionInArray.back().depth != m_StackInfo.size() - 1)
            return nullptr;
        return &m_PositionInArray.back();
    }

    template<class T>
    void TransferFastPathElements(T& data, int32_t size);

    // The remembered look-ups (see the top of this file), two for each stored
    // node, made when a search started at that node as the parent's last match
    // or as its first child before any match: a layout read again asks the
    // same field there.
    struct FieldLookup
    {
        const char* name;
        const char* typeName;
        uint32_t child;
        // From the position of the search's start to the child's when every
        // field between them has a fixed size, else kNoLookupOffset; and the
        // same from the end of the field the search starts at.
        uint32_t step;
        uint32_t stepAfterEnd;
        uint8_t used;
        uint8_t ignoreType;
        // Both names are immutable text, so equal addresses mean equal names.
        uint8_t trusted;
        // kFastPathMatchesType, kMatchesType or kNeedConversion.
        int8_t result;
        // Trusted and the types match: BeginTransfer answers it in line when
        // it needs no walk.
        uint8_t inLine;
        // The child is an element of the parent array, located by index.
        uint8_t element;
        // Ending the child's field is only leaving it: it is an array or a
        // field of fixed size that aligns none of its children.
        uint8_t plainLeaf;
        // The child's first child, or kNoSibling.
        uint32_t firstChild;
        // The field the search starts at has a fixed size (startSize) and
        // aligns after it: its end, from which stepAfterEnd counts, is known.
        uint8_t alignedStart;
        uint32_t startSize;
        // The child holds only an "Array" of an int "size" and fixed-size
        // "data" (sequenceElement, of elementSize bytes): a string, a vector
        // of numbers or of records stored as their bytes, which
        // ReadNumberSequence reads in one step.
        // The array and the child may align after them; the parent may be an
        // array, whose elements record no ends.
        uint8_t numberSequence;
        // The same whatever the element: an empty one is read in one step
        // (ReadEmptySequence).
        uint8_t countedSequence;
        uint8_t arrayAligns;
        uint8_t fieldAligns;
        uint8_t parentIsArray;
        // Where the child's end is kept (kEndInParent...).
        uint8_t endPlace;
        uint32_t sequenceElement;
        uint32_t elementSize;
        // A requested element type found equal to the element's, when it is
        // immutable text.
        const char* elementTypeName;
        // For elements that are records: the record layout the stored element
        // was found to have, and one it was found not to have (null for none).
        const void* elementLayout;
        const void* otherLayout;
        // The child is an array: its element node (kNoSibling for none) and
        // the element's smallest stored size; whether its first child is an
        // int "size", the count, which lies where the array starts.
        uint32_t arrayElement;
        uint8_t countAtStart;
        uint64_t elementMinimum;
        // The child is an array whose elements all take fixedElementSize
        // bytes (else kNoLookupOffset), and aligns after it when
        // fixedArrayAligns: its count gives its end.
        uint32_t fixedElementSize;
        uint8_t fixedArrayAligns;
        // What the parent's lastEndKnown is once the child is found:
        // kLastChildFixed when the child is its last child and takes a fixed
        // size (the parent's end then follows from the child's place, with
        // nothing kept as the child is read), else 0.
        uint8_t matchedEnd;
    };
    static constexpr uint32_t kNoLookupOffset = UINT32_MAX;
    // Trees of more nodes are read without.
    static constexpr size_t kMaximumLookupNodes = size_t(1) << 20;
    // Searches made before the table is set up: a reader that reads one small
    // object would spend more on the table than it saves.
    static constexpr uint32_t kSearchesBeforeRemembering = 64;
    enum
    {
        kLookupUnknown,
        kLookupNotFound,
        kLookupFound
    };
    // What FindInLine answers: no in-line look-up (the full search decides),
    // the field found (the parent now stands at it), or not stored.
    enum
    {
        kInLineUnknown,
        kInLineFound,
        kInLineNotFound
    };
    int FindInLine(const char* name, const char* typeName, bool ignoreType, FieldLookup*& found, size_t& position);
    // FindInLine's look-up and position without changing anything (null for
    // none), and what it changes once the field is found there.
    FieldLookup* LocateInLine(const char* name, const char* typeName, bool ignoreType, size_t& position);
    void StandAtLookedUp(const FieldLookup& lookup, size_t position);
    template<class T>
    bool ReadNumberInPlace(T& data, const char* name, const char* typeName);
    // TransferWithTypeString past ReadNumberInPlace; for a number, out of line.
    template<class T>
    void TransferStoredField(T& data, const char* name, const char* typeName);
    template<class T>
    __attribute__((noinline)) void TransferNumberStored(T& data, const char* name, const char* typeName)
    {
        TransferStoredField(data, name, typeName);
    }
    // Reads the field FindInLine found when the look-up says it is a number
    // sequence, with what the full read would leave behind (the parent's end
    // of it, the walk remembered); false, having changed nothing the full read
    // depends on, when the full read must run.
    template<class T>
    bool ReadNumberSequence(T& data, FieldLookup& lookup, size_t position);
    template<class T>
    bool ReadEmptySequence(T& data, const FieldLookup& lookup, size_t position);
    bool MatchElementType(FieldLookup& lookup, const char* elementType);
    // The stored form a record stored as its bytes has by its own transfer:
    // each node of its subtree, in order. A stored element of the same form
    // is read as the record's bytes, as every field of it lies where the
    // record keeps it.
    struct RecordLayoutNode
    {
        std::string name;
        std::string type;
        int32_t byteSize;
        int16_t version;
        uint8_t level;
        uint8_t isArray;
        uint32_t alignFlags;
    };
    typedef std::vector<RecordLayoutNode> RecordLayout;
    template<class Record>
    static const RecordLayout& LayoutOf();
    static void DescribeLayout(TypeTreeIterator root, RecordLayout& layout);
    bool MatchElementLayout(FieldLookup& lookup, const RecordLayout& layout);
    void SequenceEnded(const FieldLookup& lookup, size_t position, size_t end);
    int FindRemembered(const StackedInfo& parent, const char* name, const char* typeName, bool ignoreType, TypeTreeIterator& child,
                       size_t& position, int& result);
    void Remember(TypeTreeIterator parent, size_t slot, const char* name, const char* typeName, bool ignoreType, TypeTreeIterator child, int result);
    bool StartRemembering();
    void ForgetLookupsOfOtherTree(const TypeTree* tree);

    // A field asked for after a later one (the class reads them in another
    // order than they were stored) is found by the search's second pass, from
    // the parent's first child, where renames count: its answer is
    // remembered apart from the look-ups above, by the search's start and the
    // request, only when no rename was allowed for the parent's type and the
    // name, and holds while the rename registries stay as they were (their
    // revision and the read's own registry). The first pass's walk over the
    // fields after the last match is still made: where one of those walks
    // fails, the search ends with nothing found.
    struct EarlierLookup
    {
        size_t slot;
        const char* parentTypeName;
        const AllowNameConversions* conversions;
        uint64_t renameRevision;
        // From the parent's start when every field before the child has a
        // fixed size, else kNoLookupOffset.
        uint32_t step;
        FieldLookup lookup;
    };
    static constexpr size_t kEarlierLookups = 64;
    static constexpr size_t kNoEarlierLookup = SIZE_MAX;
    // As FindInLine, for a request answered so; out of line, as it is asked
    // only when FindInLine has no answer and some answer is remembered.
    int FindEarlier(const char* name, const char* typeName, bool ignoreType, FieldLookup*& found, size_t& position);
    void RememberEarlier(TypeTreeIterator parent, const char* parentTypeName, size_t slot, const char* name, const char* typeName, bool ignoreType,
                         TypeTreeIterator child, int result);
    void Describe(FieldLookup& lookup, TypeTreeIterator parent, const char* name, const char* typeName, bool ignoreType, TypeTreeIterator child,
                  int result) const;
    dynamic_array<EarlierLookup> m_EarlierLookups;

    CachedReader m_Cache;
    MemLabelId m_MemLabel;
    size_t m_BaseBytePosition;
    size_t m_BaseByteSize;
    TypeTreeIterator m_OldBaseType;
    FieldStack m_StackInfo;
    dynamic_array<ArrayPosition> m_PositionInArray;
    bool m_DidReadLastProperty;
    AllowNameConversions* m_AllowNameConversions;

    // Where the walks of variable-size nodes ended, by (node, position), for
    // the read since the last Init (entries of older reads carry an older
    // generation). A field's search walks the field read before it, and an
    // array's walk its elements, which locating them walked already: without
    // this, nested data is walked once more at every level above it. A walk
    // depends only on the node, the position and the bytes there, which do not
    // change during a read. Allocated at the first such walk.
    struct WalkMemo
    {
        uint32_t generation;
        uint32_t node;
        size_t position;
        size_t end;
    };
    static constexpr size_t kWalkMemoSize = 1024;
    bool FindWalk(size_t node, size_t position, size_t& end) const;
    // A read field's end, when what was read of it gives it without walking,
    // stands for its walk's (see FieldEnded).
    bool KnownEnd(TypeTreeIterator node, size_t position, size_t& end);
    bool StructureEnd(const StackedInfo& field, size_t& end);
    bool ArrayEnd(const StackedInfo& field, const ArrayPosition& array, size_t& end);
    // Keeps the end of the field on top, which ended there: an element's in
    // its array's entry; a field's in its parent, its last match; and in the
    // walk memo unless the field is its parent's last child and the parent's
    // own end, which then follows from it, is remembered instead (nothing
    // walks over a last child but a walk over its parent, or a search in the
    // parent, which starts from the parent's last end).
    void FieldEnded(size_t end);
    void FixedArrayEnded(size_t end);
    // The same for a child of the field at parentDepth, the node child at
    // position (a field read in one step is never entered).
    void ChildEnded(size_t parentDepth, uint8_t endPlace, TypeTreeIterator child, size_t position, size_t end);
    // Walks a search over a child of parent; over its last match, whose end
    // is known, in one step.
    bool WalkOverChild(const StackedInfo& parent, TypeTreeIterator child, size_t& position);
    void RememberWalk(size_t node, size_t position, size_t end);
    void RememberFirstWalk(size_t node, size_t position, size_t end);
    dynamic_array<WalkMemo> m_WalkMemo;
    uint32_t m_WalkGeneration;
    // The element sizes ElementMinimumSize remembered, by node, carrying the
    // walks' generation. Allocated at the first array of structures.
    struct MinimumSizeMemo
    {
        uint32_t generation;
        uint32_t node;
        uint64_t size;
    };
    static constexpr size_t kMinimumSizeMemoSize = 256;
    dynamic_array<MinimumSizeMemo> m_MinimumSizeMemo;

    dynamic_array<FieldLookup> m_Lookups;
    uint32_t m_Searches;
    // The tree the look-ups were made in (null while none are remembered) and
    // its revision then: a tree read later at the same address is the same
    // tree only with the same revision.
    const TypeTree* m_LookupTree;
    uint64_t m_LookupRevision;
    // Each node's next sibling in that tree (kNoSibling for none): a node's
    // Next walks over its whole subtree.
    static constexpr uint32_t kNoSibling = UINT32_MAX;
    dynamic_array<uint32_t> m_NextSiblings;
    // A root name, immutable text, found equal to the name of the root node
    // at m_CheckedRootNode of that tree (null for none).
    const char* m_CheckedRootName;
    size_t m_CheckedRootNode;
    bool IsLastChild(TypeTreeIterator node) const;
    // A node's next sibling, from the table for the tree of the look-ups.
    TypeTreeIterator NextSibling(TypeTreeIterator node) const;
    // An array node's element node (its second child), or null.
    TypeTreeIterator ArrayElement(TypeTreeIterator array) const;
    // An array node whose elements all take one fixed size.
    bool HasFixedSizeElements(TypeTreeIterator node) const;
};

// In line in every field's read: as a call, its prologue and return cost as
// much as the look-up's compares.
__attribute__((always_inline)) inline SafeBinaryRead::FieldLookup* SafeBinaryRead::LocateInLine(const char* name, const char* typeName,
                                                                                                bool ignoreType, size_t& position)
{
    if (m_LookupTree == nullptr || m_StackInfo.empty())
        return nullptr;
    StackedInfo& parent = m_StackInfo.back();
    // A parent without children stands at slot 0 or 1, the root's, which
    // no look-up is made for.
    const size_t last = parent.cachedIterator.GetNodeIndex();
    FieldLookup& lookup = m_Lookups[2 * last + (parent.matched ? 1 : 0)];
    if (lookup.inLine == 0 || lookup.name != name || lookup.typeName != typeName || lookup.ignoreType != static_cast<uint8_t>(ignoreType))
        return nullptr;
    position = parent.cachedBytePosition;
    bool located = lookup.child == last;
    if (!located && !m_Cache.IsOutOfBounds())
    {
        if (lookup.step != kNoLookupOffset)
        {
            position += lookup.step;
            located = m_Cache.Contains(position, 0);
        }
        else if (lookup.stepAfterEnd != kNoLookupOffset && ((parent.lastEndKnown & kLastEndSet) != 0 || lookup.alignedStart != 0))
        {
            const size_t end = (parent.lastEndKnown & kLastEndSet) != 0 ? parent.lastEnd : ((position + lookup.startSize + 3) & ~static_cast<size_t>(3));
            position = end + lookup.stepAfterEnd;
            located = m_Cache.Contains(position, 0);
        }
    }
    return located ? &lookup : nullptr;
}

__attribute__((always_inline)) inline bool SafeBinaryRead::LocateElement(TypeTreeIterator element, size_t& position)
{
    ArrayPosition* array = TopArrayPosition();
    if (array == nullptr)
        return true;
    const TypeTreeNode& stored = *element.GetNode();
    if (stored.m_ByteSize >= 0 && (stored.m_MetaFlag & (kMetaAlignAfter | kMetaChildAligns)) == 0)
    {
        const uint64_t offset = static_cast<uint64_t>(array->index) * static_cast<uint64_t>(stored.m_ByteSize);
        m_Cache.OutOfBoundsError(position, offset);
        if (m_Cache.IsOutOfBounds())
            return false;
        position += static_cast<size_t>(offset);
    }
    else if (array->index == 0 && array->cachedIndex == INT32_MAX)
    {
        array->cachedIndex = 0;
        array->cachedBytePosition = static_cast<int64_t>(position);
    }
    else if (array->index == array->cachedIndex + 1 && array->endedIndex == array->cachedIndex &&
             array->endedPosition == static_cast<size_t>(array->cachedBytePosition) && !m_Cache.IsOutOfBounds())
    {
        // The walk over the element before ends where that element ended.
        position = array->elementEnd;
        array->cachedIndex = array->index;
        array->cachedBytePosition = static_cast<int64_t>(position);
    }
    else
        return LocateElementWalking(element, position);
    ++array->index;
    return true;
}

__attribute__((always_inline)) inline void SafeBinaryRead::StandAtLookedUp(const FieldLookup& lookup, size_t position)
{
    StackedInfo& parent = m_StackInfo.back();
    m_DidReadLastProperty = false;
    parent.cachedIterator = TypeTreeIterator(parent.type.GetTree(), lookup.child);
    parent.cachedBytePosition = position;
    parent.matched = true;
    parent.lastEndKnown = lookup.matchedEnd;
}

__attribute__((always_inline)) inline int SafeBinaryRead::FindInLine(const char* name, const char* typeName, bool ignoreType, FieldLookup*& found,
                                                                     size_t& position)
{
    FieldLookup* lookup = LocateInLine(name, typeName, ignoreType, position);
    if (lookup == nullptr)
        return kInLineUnknown;
    StandAtLookedUp(*lookup, position);
    if (lookup->element != 0 && !LocateElement(m_StackInfo.back().cachedIterator, position))
        return kInLineNotFound;
    found = lookup;
    return kInLineFound;
}

// Only a number of its parent's look-ups, read as it is stored from the
// cached reader's locked block: nothing on this path calls, so the transfer
// of every number saves no registers for the full read, which it leaves by a
// jump (with nothing changed) whenever one step would take a slow path.
template<class T>
__attribute__((always_inline)) inline bool SafeBinaryRead::ReadNumberInPlace(T& data, const char* name, const char* typeName)
{
    size_t position;
    const FieldLookup* lookup = LocateInLine(name, typeName, kMatchStoredFieldByName<T>, position);
    if (lookup == nullptr || lookup->element != 0 || lookup->plainLeaf == 0 || ConvertEndianess())
        return false;
    if constexpr (std::is_same<T, bool>::value)
    {
        uint8_t byte;
        if (!m_Cache.ReadInBlock(position, byte))
            return false;
        data = byte != 0;
    }
    else
    {
        T value;
        if (!m_Cache.ReadInBlock(position, value))
            return false;
        data = value;
    }
    StandAtLookedUp(*lookup, position);
    m_DidReadLastProperty = true;
    return true;
}

// In line in every field's begin, as FindInLine is.
__attribute__((always_inline)) inline void SafeBinaryRead::PushLookedUpField(const FieldLookup& lookup, const char* typeName, size_t position)
{
    SetLookedUpField(m_StackInfo.PastTop(), lookup, typeName, position);
    m_StackInfo.TakePastTop();
}

__attribute__((always_inline)) inline void SafeBinaryRead::SetLookedUpField(StackedInfo& field, const FieldLookup& lookup, const char* typeName,
                                                                            size_t position) const
{
    // Look-ups are made for the tree every field of the read is in.
    const TypeTree* tree = m_LookupTree;
    const TypeTreeIterator firstChild = lookup.firstChild == kNoSibling ? TypeTreeIterator() : TypeTreeIterator(tree, lookup.firstChild);
    SetField(field, TypeTreeIterator(tree, lookup.child), typeName, position, lookup.plainLeaf != 0, lookup.endPlace, firstChild);
}

inline int SafeBinaryRead::BeginTransfer(const char* name, const char* typeName, ConversionFunction** converter, bool ignoreType)
{
    // The object's own field is begun once for every object read: by a jump,
    // without the search's saved registers.
    if (m_StackInfo.empty())
        return BeginRoot(name, typeName, converter);
    // Nothing on the path below calls: the other paths are left by a jump
    // before anything changes.
    if (!m_StackInfo.HasRoom())
        return BeginTransferGrowing(name, typeName, converter, ignoreType);
    size_t position;
    const FieldLookup* lookup = LocateInLine(name, typeName, ignoreType, position);
    if (lookup == nullptr)
        return BeginTransferSearching(name, typeName, converter, ignoreType);
    if (lookup->element != 0)
        return BeginLookedUpElement(*lookup, typeName, converter, position);
    // The new entry lies just past the parent, whose address is at hand: taken
    // from the stack after the parent's stores, it would be loaded again.
    StackedInfo* parent = &m_StackInfo.back();
    StandAtLookedUp(*lookup, position);
    if (converter != nullptr)
        *converter = nullptr;
    SetLookedUpField(parent[1], *lookup, typeName, position);
    m_StackInfo.TakePastTop();
    return lookup->result;
}

template<class T>
void SafeBinaryRead::TransferWithTypeString(T& data, const char* name, const char* typeName, TransferMetaFlags)
{
    if constexpr (std::is_arithmetic<T>::value)
    {
        if (!ReadNumberInPlace(data, name, typeName))
            TransferNumberStored(data, name, typeName);
    }
    else
        TransferStoredField(data, name, typeName);
}

template<class T>
void SafeBinaryRead::TransferStoredField(T& data, const char* name, const char* typeName)
{
    if constexpr (std::is_arithmetic<T>::value || IsSequenceTraits<T>::value)
    {
        FieldLookup* lookup;
        size_t position;
        int inLine = FindInLine(name, typeName, kMatchStoredFieldByName<T>, lookup, position);
        if (inLine == kInLineUnknown && !m_EarlierLookups.empty())
            inLine = FindEarlier(name, typeName, kMatchStoredFieldByName<T>, lookup, position);
        if (inLine == kInLineNotFound)
            return;
        if (inLine == kInLineFound)
        {
            if constexpr (std::is_arithmetic<T>::value)
            {
                // A number whose end needs no bookkeeping is read where it
                // lies without entering its field.
                if (lookup->plainLeaf != 0)
                {
                    ReadValueAt(data, position);
                    m_DidReadLastProperty = true;
                    return;
                }
            }
            else if constexpr (IsPlainSequence<T>::value)
            {
                if (lookup->numberSequence != 0 && ReadNumberSequence(data, *lookup, position))
                    return;
            }
            else if (lookup->countedSequence != 0 && ReadEmptySequence(data, *lookup, position))
                return;
            PushLookedUpField(*lookup, typeName, position);
            SerializeTraits<T>::Transfer(data, *this);
            EndTransfer();
            return;
        }
    }
    ConversionFunction* converter = nullptr;
    int result = BeginTransfer(name, typeName, &converter, kMatchStoredFieldByName<T>);
    if (result == kNotFound)
        return;
    if (result > 0)
        SerializeTraits<T>::Transfer(data, *this);
    else if (converter != nullptr)
        converter(&data, *this);
    EndTransfer();
}

// What TransferSTLStyleArray and the field's end do for such a field whose
// count fits and whose elements are copied as they are stored: the count's
// range check, the resize, one copy, and the end of the array and the field
// (the reader left after the count, or, for records, where their last field
// ends, as the full read leaves it).
template<class T>
__attribute__((flatten)) bool SafeBinaryRead::ReadNumberSequence(T& data, FieldLookup& lookup, size_t position)
{
    typedef SerializeTraits<T> Traits;
    typedef typename Traits::value_type Element;
    if (lookup.elementSize != sizeof(Element) || ConvertEndianess())
        return false;
    if constexpr (std::is_arithmetic<Element>::value)
    {
        Element probe = Element();
        const char* elementType = SerializeTraits<Element>::GetTypeString(&probe);
        if (elementType != lookup.elementTypeName && !MatchElementType(lookup, elementType))
            return false;
    }
    else
    {
        const RecordLayout& layout = LayoutOf<Element>();
        if (lookup.elementLayout != &layout && !MatchElementLayout(lookup, layout))
            return false;
    }
    // The count as ReadStoredCount reads it, unswapped, in line: from the
    // locked block (which lies inside the object's bytes), else once it is
    // found inside them.
    int32_t count = 0;
    if (!m_Cache.ReadInBlock(position, count))
    {
        if (m_Cache.IsOutOfBounds() || !m_Cache.Contains(position, 4))
            return false;
        m_Cache.SetPosition(position);
        m_Cache.Read(count);
    }
    const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(Element);
    // The count itself was found inside the object's bytes.
    if (count < 0 || (count != 0 && !m_Cache.Contains(position, 4 + bytes)))
        return false;
    size_t size = static_cast<size_t>(count);
    if (!Traits::ResizeSTLStyleArray(data, size, m_MemLabel))
    {
        Traits::ResizeSTLStyleArray(data, 0, m_MemLabel);
        size = 0;
    }
    if (size != 0)
    {
        m_Cache.Read(Traits::GetData(data), size * sizeof(Element));
        // A record's fields are read one by one, the last where the elements end.
        if constexpr (std::is_arithmetic<Element>::value)
            m_Cache.SetPosition(position + 4);
    }
    m_DidReadLastProperty = true;
    SequenceEnded(lookup, position, position + 4 + static_cast<size_t>(bytes));
    return true;
}

// What the full read of such a field does when its count is zero: the resize
// TransferSTLStyleArray makes, and the end of the array and the field.
template<class T>
bool SafeBinaryRead::ReadEmptySequence(T& data, const FieldLookup& lookup, size_t position)
{
    typedef SerializeTraits<T> Traits;
    // A count of zero reads so in either byte order.
    int32_t count;
    if (!m_Cache.ReadInBlock(position, count) || count != 0)
        return false;
    // Emptying takes no memory, so it does not fail.
    static_cast<void>(Traits::ResizeSTLStyleArray(data, 0, m_MemLabel));
    m_DidReadLastProperty = true;
    SequenceEnded(lookup, position, position + 4);
    return true;
}

template<class Record>
const SafeBinaryRead::RecordLayout& SafeBinaryRead::LayoutOf()
{
    static const RecordLayout s_Layout = [] {
        TypeTree tree(kMemTempAlloc);
        Record record = Record();
        ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &record, sizeof(record));
        proxy.BeginTransfer("data", SerializeTraits<Record>::GetTypeString(&record), nullptr, kNoTransferFlags);
        SerializeTraits<Record>::Transfer(record, proxy);
        proxy.EndTransfer();
        RecordLayout layout;
        DescribeLayout(tree.Root(), layout);
        return layout;
    }();
    return s_Layout;
}

template<class T>
void SafeBinaryRead::TransferSTLStyleArray(T& data, TransferMetaFlags)
{
    typedef SerializeTraits<T> Traits;
    typedef typename Traits::value_type Element;
    int32_t size = static_cast<int32_t>(data.size());
    if (!BeginArrayTransfer("Array", "Array", size))
        return;
    if (!Traits::ResizeSTLStyleArray(data, static_cast<size_t>(size), m_MemLabel))
    {
        Traits::ResizeSTLStyleArray(data, 0, m_MemLabel);
        size = 0;
    }
    if (size != 0)
    {
        Element probe = Element();
        const char* elementType = SerializeTraits<Element>::GetTypeString(&probe);
        // A look-up that found elements of variable size answers what the
        // probe of element 0 would learn: they are read one by one.
        size_t first;
        const FieldLookup* known = LocateInLine("data", elementType, kMatchStoredFieldByName<Element>, first);
        const bool variable = known != nullptr && known->element != 0 && known->result == kMatchesType;
        int result = variable ? kMatchesType : BeginTransfer("data", elementType, nullptr, kMatchStoredFieldByName<Element>);
        if (result == kFastPathMatchesType)
            TransferFastPathElements(data, size);
        else
        {
            if (!variable && result != kNotFound)
                EndTransfer();
            // The probe located element 0; the elements start from it again.
            if (ArrayPosition* array = TopArrayPosition())
                array->index = 0;
            for (Element& element : data)
                Transfer(element, "data");
        }
    }
    EndArrayTransfer();
}

// Elements of fixed size lie at first + index times size. Numbers stored as in
// memory are read in one copy.
template<class T>
void SafeBinaryRead::TransferFastPathElements(T& data, int32_t size)
{
    typedef SerializeTraits<T> Traits;
    typedef typename Traits::value_type Element;
    StackedInfo& element = m_StackInfo.back();
    size_t first = element.bytePosition;
    size_t elementSize = static_cast<size_t>(element.type.GetNode()->m_ByteSize);
    if constexpr (Traits::kIsContinuous && std::is_arithmetic<Element>::value && !std::is_same<Element, bool>::value)
    {
        if (elementSize == sizeof(Element) && !ConvertEndianess())
        {
            m_Cache.SetPosition(first);
            m_Cache.Read(Traits::GetData(data), static_cast<size_t>(size) * sizeof(Element));
            EndTransfer();
            return;
        }
    }
    size_t index = 0;
    for (Element& value : data)
    {
        StackedInfo& top = m_StackInfo.back();
        top.bytePosition = first + index * elementSize;
        top.cachedIterator = top.type.Children();
        top.matched = false;
        top.lastEndKnown = 0;
        top.cachedBytePosition = top.bytePosition;
        SerializeTraits<Element>::Transfer(value, *this);
        ++index;
    }
    EndTransfer();
}

template<class T>
void SafeBinaryRead::TransferSTLStyleMap(T& data, TransferMetaFlags)
{
    typedef typename SerializeTraits<T>::non_const_value_type Entry;
    int32_t size = static_cast<int32_t>(data.size());
    if (!BeginArrayTransfer("Array", "Array", size))
        return;
    data.clear();
    for (int32_t i = 0; i < size && !m_Cache.IsOutOfBounds(); ++i)
    {
        Entry entry = Entry();
        Transfer(entry, "data");
        data.insert(data.end(), std::move(entry));
    }
    EndArrayTransfer();
}

// The standard converters between the basic types (75 pairs).
void InitializeStdConverters();
void CleanupStdConverters();
