#include "Runtime/Objects/Transfer/SafeBinaryRead.h"

#include <link.h>

#include <climits>
#include <cstring>
#include <map>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/CommonStrings.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transfer/TransferMetaFlags.h"

namespace
{
typedef std::pair<const char*, const char*> TypePair;
typedef std::map<TypePair, SafeBinaryRead::ConversionFunction*, CStringPairLess,
                 LabelAllocator<std::pair<const TypePair, SafeBinaryRead::ConversionFunction*>, kMemSerializationId> >
    ConverterMap;
ConverterMap* s_Converters = nullptr;

inline bool IsCommonString(const char* text)
{
    return text >= Vezod::CommonString::BufferBegin && text < Vezod::CommonString::BufferEnd;
}

// Common strings are unique in their buffer, so two of them are equal only when
// they are the same address; anything else compares as text. Field and type
// names are short, and each lookup compares a few.
__attribute__((always_inline)) inline bool NamesEqual(const char* a, const char* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    if (IsCommonString(a) && IsCommonString(b))
        return false;
    // The library's compare takes several bytes a step: field names are
    // compared in full on every match, and most begin alike ("m_").
    return *a == *b && strcmp(a, b) == 0;
}

// Whether child is the only child of parent that has the name; visit is
// called for each child before it, next gives a child's next sibling.
template<class Next, class Visit>
bool OnlyChildNamed(TypeTreeIterator parent, const char* name, TypeTreeIterator child, Next next, Visit visit)
{
    bool found = false;
    for (TypeTreeIterator sibling = parent.Children(); !sibling.IsNull(); sibling = next(sibling))
    {
        if (NamesEqual(sibling.Name(), name))
        {
            if (found || sibling != child)
                return false;
            found = true;
        }
        else if (!found)
            visit(sibling);
    }
    return found;
}

bool Contains(const AllowNameConversions::OldNames* names, const char* name)
{
    return names != nullptr && name != nullptr && names->find(name) != names->end();
}

inline bool HasMeta(const TypeTreeNode& node, uint32_t flag)
{
    return (node.m_MetaFlag & flag) != 0;
}

// A node that occupies exactly its byte size wherever it lies.
inline bool IsFixedSize(const TypeTreeNode& node)
{
    return node.m_ByteSize >= 0 && !HasMeta(node, kMetaAlignAfter) && !HasMeta(node, kMetaChildAligns);
}

size_t Align4(size_t position)
{
    return (position + 3) & ~static_cast<size_t>(3);
}

constexpr int kMaximumWalkDepth = 256;

// The read-only segments of the program and its libraries as loaded when first
// asked: text there (string literals) never changes while they stay loaded.
struct ImmutableRanges
{
    static constexpr int kMaximum = 128;
    uintptr_t begin[kMaximum];
    uintptr_t end[kMaximum];
    int count;
};

int AddImmutableRanges(dl_phdr_info* info, size_t, void* data)
{
    ImmutableRanges& ranges = *static_cast<ImmutableRanges*>(data);
    for (int i = 0; i < info->dlpi_phnum && ranges.count < ImmutableRanges::kMaximum; ++i)
    {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0)
            continue;
        ranges.begin[ranges.count] = info->dlpi_addr + segment.p_vaddr;
        ranges.end[ranges.count] = info->dlpi_addr + segment.p_vaddr + segment.p_memsz;
        ++ranges.count;
    }
    return 0;
}

bool IsImmutableText(const char* text)
{
    static const ImmutableRanges s_Ranges = [] {
        ImmutableRanges ranges;
        ranges.count = 0;
        dl_iterate_phdr(AddImmutableRanges, &ranges);
        return ranges;
    }();
    const uintptr_t address = reinterpret_cast<uintptr_t>(text);
    for (int i = 0; i < s_Ranges.count; ++i)
    {
        if (address >= s_Ranges.begin[i] && address < s_Ranges.end[i])
            return true;
    }
    return false;
}
}

SafeBinaryRead::SafeBinaryRead()
    : m_EarlierLookups(kMemSerialization), m_MemLabel(kMemDefault), m_BaseBytePosition(0), m_BaseByteSize(0), m_StackInfo(kMemSerialization),
      m_PositionInArray(kMemSerialization), m_DidReadLastProperty(false), m_AllowNameConversions(nullptr), m_WalkMemo(kMemSerialization),
      m_WalkGeneration(1), m_MinimumSizeMemo(kMemSerialization), m_Lookups(kMemSerialization), m_Searches(0), m_LookupTree(nullptr),
      m_LookupRevision(0), m_NextSiblings(kMemSerialization), m_CheckedRootName(nullptr), m_CheckedRootNode(0)
{
    m_StackInfo.reserve(64);
    m_PositionInArray.reserve(64);
}

// The cached reader holds no memory of its own; its caller ends it (End) when
// it compares the final position, as with the streamed reader.
SafeBinaryRead::~SafeBinaryRead() {}

CachedReader& SafeBinaryRead::Init(TypeTreeIterator oldBase, size_t bytePosition, size_t byteSize, TransferInstructionFlags flags,
                                   MemLabelId label)
{
    m_OldBaseType = oldBase;
    m_BaseBytePosition = bytePosition;
    m_BaseByteSize = byteSize;
    m_Flags = flags;
    m_UserData = nullptr;
    m_MemLabel = label;
    m_StackInfo.clear();
    m_PositionInArray.clear();
    m_DidReadLastProperty = false;
    m_AllowNameConversions = nullptr;
    // The walks remembered were over other bytes.
    if (++m_WalkGeneration == 0)
    {
        m_WalkMemo.clear_dealloc();
        m_MinimumSizeMemo.clear_dealloc();
        m_WalkGeneration = 1;
    }
    if (m_LookupTree != nullptr && !oldBase.IsNull())
        ForgetLookupsOfOtherTree(oldBase.GetTree());
    return m_Cache;
}

// Two compares whatever the tree's size: a tree changed in place has another
// revision.
void SafeBinaryRead::ForgetLookupsOfOtherTree(const TypeTree* tree)
{
    if (tree == m_LookupTree && tree->GetRevision() == m_LookupRevision)
        return;
    m_LookupTree = nullptr;
    m_Searches = 0;
    m_EarlierLookups.resize_uninitialized(0);
    m_CheckedRootName = nullptr;
}

bool SafeBinaryRead::StartRemembering()
{
    const TypeTree* tree = m_OldBaseType.GetTree();
    if (tree == nullptr)
        return false;
    const TypeTree::Nodes& nodes = tree->GetNodes();
    if (nodes.size() > kMaximumLookupNodes)
        return false;
    // A look-up is read only once it is used (Describe writes every member of
    // it), or in line: two flags mark it empty.
    if (!m_Lookups.resize_uninitialized(2 * nodes.size()))
        return false;
    for (FieldLookup& lookup : m_Lookups)
    {
        lookup.used = 0;
        lookup.inLine = 0;
    }
    // Pre-order: a node's next sibling is the first later node of its level
    // before any of a lower level; one pass with the last node seen per level.
    if (!m_NextSiblings.resize_initialized(nodes.size(), kNoSibling))
        return false;
    uint32_t lastAtLevel[256];
    for (uint32_t& last : lastAtLevel)
        last = kNoSibling;
    int deepest = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const int level = nodes[i].m_Level;
        if (lastAtLevel[level] != kNoSibling)
            m_NextSiblings[lastAtLevel[level]] = static_cast<uint32_t>(i);
        // The subtrees below this level have ended.
        for (int deeper = level + 1; deeper <= deepest; ++deeper)
            lastAtLevel[deeper] = kNoSibling;
        lastAtLevel[level] = static_cast<uint32_t>(i);
        deepest = level;
    }
    // Set up at the first answer to remember: most classes ask in stored
    // order, and an empty table costs their reads one compare.
    m_EarlierLookups.resize_uninitialized(0);
    m_LookupTree = tree;
    m_LookupRevision = tree->GetRevision();
    m_CheckedRootName = nullptr;
    return true;
}

TypeTreeIterator SafeBinaryRead::NextSibling(TypeTreeIterator node) const
{
    if (node.GetTree() == m_LookupTree && m_LookupTree != nullptr && node.GetNodeIndex() < m_NextSiblings.size())
    {
        const uint32_t next = m_NextSiblings[node.GetNodeIndex()];
        return next == kNoSibling ? TypeTreeIterator() : TypeTreeIterator(m_LookupTree, next);
    }
    return node.Next();
}

bool SafeBinaryRead::IsLastChild(TypeTreeIterator node) const
{
    if (node.GetTree() == m_LookupTree && m_LookupTree != nullptr && node.GetNodeIndex() < m_NextSiblings.size())
        return m_NextSiblings[node.GetNodeIndex()] == kNoSibling;
    return node.Next().IsNull();
}

void SafeBinaryRead::Init(SafeBinaryRead& other)
{
    if (other.m_StackInfo.empty() || other.m_Cache.GetCacher() == nullptr)
    {
        Init(TypeTreeIterator(), 0, 0, other.m_Flags, other.m_MemLabel);
        return;
    }
    const StackedInfo& top = other.m_StackInfo.back();
    size_t end = other.EndPosition();
    size_t position = top.bytePosition < end ? top.bytePosition : end;
    Init(top.type, position, end - position, other.m_Flags, other.m_MemLabel);
    m_AllowNameConversions = other.m_AllowNameConversions;
    m_Cache.InitRead(*other.m_Cache.GetCacher(), position, end - position);
}

void SafeBinaryRead::SetVersion(int version)
{
    if (!m_StackInfo.empty())
        m_StackInfo.back().version = version;
}

bool SafeBinaryRead::IsOldVersion(int version) const
{
    return !m_StackInfo.empty() && m_StackInfo.back().type.GetNode()->m_Version == version;
}

bool SafeBinaryRead::IsVersionSmallerOrEqual(int version) const
{
    return !m_StackInfo.empty() && m_StackInfo.back().type.GetNode()->m_Version <= version;
}

bool SafeBinaryRead::IsCurrentVersion() const
{
    return !m_StackInfo.empty() && m_StackInfo.back().type.GetNode()->m_Version == m_StackInfo.back().version;
}

void SafeBinaryRead::OverrideRootTypeName(const char* typeName)
{
    if (!m_StackInfo.empty())
        m_StackInfo.back().currentTypeName = typeName;
}

inline bool SafeBinaryRead::CheckRange(size_t position, uint64_t size)
{
    m_Cache.OutOfBoundsError(position, size);
    return !m_Cache.IsOutOfBounds();
}



bool SafeBinaryRead::Walk(TypeTreeIterator node, size_t& position)
{
    return WalkNode(node, position, 0);
}

// Most fields walked over on the way to the next one are fixed-size: their walk
// is an addition, done here in line.
inline bool SafeBinaryRead::WalkOver(TypeTreeIterator node, size_t& position)
{
    const TypeTreeNode& stored = *node.GetNode();
    if (!IsFixedSize(stored))
        return WalkNode(node, position, 0);
    if (m_Cache.IsOutOfBounds())
        return false;
    position += static_cast<size_t>(stored.m_ByteSize);
    return CheckRange(position, 0);
}

// The last match's end stands for its walk, which it was checked as.
inline bool SafeBinaryRead::WalkOverChild(const StackedInfo& parent, TypeTreeIterator child, size_t& position)
{
    if ((parent.lastEndKnown & kLastEndSet) != 0 && child == parent.cachedIterator && position == parent.cachedBytePosition)
    {
        if (m_Cache.IsOutOfBounds())
            return false;
        position = parent.lastEnd;
        return true;
    }
    return WalkOver(child, position);
}

namespace
{

inline size_t WalkMemoSlot(size_t node, size_t position, size_t size)
{
    return static_cast<size_t>(((static_cast<uint64_t>(node) << 40) ^ position) * 0x9E3779B97F4A7C15ull >> 40) & (size - 1);
}
}  // namespace

// The count's next sibling: remembered for the tree of the look-ups, whose
// arrays are begun, ended and walked over once per element of an enclosing
// array, and searched for otherwise.
TypeTreeIterator SafeBinaryRead::ArrayElement(TypeTreeIterator array) const
{
    const TypeTreeIterator size = array.Children();
    if (size.IsNull())
        return TypeTreeIterator();
    if (size.GetTree() == m_LookupTree && size.GetNodeIndex() < m_NextSiblings.size())
    {
        const uint32_t next = m_NextSiblings[size.GetNodeIndex()];
        return next == kNoSibling ? TypeTreeIterator() : TypeTreeIterator(m_LookupTree, next);
    }
    return size.Next();
}

bool SafeBinaryRead::HasFixedSizeElements(TypeTreeIterator node) const
{
    if (!node.GetNode()->m_IsArray)
        return false;
    const TypeTreeIterator element = ArrayElement(node);
    return !element.IsNull() && IsFixedSize(*element.GetNode());
}

bool SafeBinaryRead::FindWalk(size_t node, size_t position, size_t& end) const
{
    if (m_WalkMemo.empty())
        return false;
    const WalkMemo& memo = m_WalkMemo[WalkMemoSlot(node, position, m_WalkMemo.size())];
    if (memo.generation != m_WalkGeneration || memo.node != node || memo.position != position)
        return false;
    end = memo.end;
    return true;
}

// Apart from RememberWalk, which every structure's end calls, and left by a
// jump: with the allocation in line, or a call that returns to it, it saved
// and restored registers at every call.
__attribute__((noinline)) void SafeBinaryRead::RememberFirstWalk(size_t node, size_t position, size_t end)
{
    if (m_WalkMemo.resize_initialized(kWalkMemoSize, WalkMemo{0, 0, 0, 0}))
        RememberWalk(node, position, end);
}

inline void SafeBinaryRead::RememberWalk(size_t node, size_t position, size_t end)
{
    // Nodes are numbered well below 2^32 (a tree's node count comes from a
    // 32-bit field); others are not remembered.
    if (node > UINT32_MAX)
        return;
    if (m_WalkMemo.empty())
        return RememberFirstWalk(node, position, end);
    m_WalkMemo[WalkMemoSlot(node, position, m_WalkMemo.size())] = WalkMemo{m_WalkGeneration, static_cast<uint32_t>(node), position, end};
}

bool SafeBinaryRead::WalkNode(TypeTreeIterator node, size_t& position, int depth)
{
    // The recursion follows the tree's levels, which are single bytes; the limit
    // only guards against a tree that is not what its levels say.
    if (depth >= kMaximumWalkDepth || m_Cache.IsOutOfBounds())
        return false;
    const TypeTreeNode& stored = *node.GetNode();
    if (stored.m_ByteSize >= 0 && !HasMeta(stored, kMetaChildAligns))
    {
        position += static_cast<size_t>(stored.m_ByteSize);
        if (HasMeta(stored, kMetaAlignAfter))
            position = Align4(position);
        return CheckRange(position, 0);
    }
    // Remembered: walks of the stored tree's structures and of its arrays of
    // variable-size elements. An array of fixed-size elements walks as its
    // count alone, no slower than it is looked up.
    const bool remembered = node.GetTree() == m_OldBaseType.GetTree() && !HasFixedSizeElements(node);
    const size_t start = position;
    if (remembered && FindWalk(node.GetNodeIndex(), start, position))
        return true;
    if (!WalkVariableNode(node, stored, position, depth))
        return false;
    if (remembered)
        RememberWalk(node.GetNodeIndex(), start, position);
    return true;
}

// The element count stored at the position (its range checked by the caller).
// Flattened, as are the other small steps of every object's read below: in a
// unit this size the compiler leaves the cached reader's and the tree's
// accessors out of line otherwise.
__attribute__((flatten)) int32_t SafeBinaryRead::ReadStoredCount(size_t position)
{
    int32_t count = 0;
    m_Cache.SetPosition(position);
    m_Cache.Read(count);
    if (ConvertEndianess())
        SwapEndianBytes(count);
    return count;
}

bool SafeBinaryRead::WalkVariableNode(TypeTreeIterator node, const TypeTreeNode& stored, size_t& position, int depth)
{
    if (stored.m_IsArray)
    {
        if (!CheckRange(position, 4))
            return false;
        const int32_t count = ReadStoredCount(position);
        position += 4;
        TypeTreeIterator element = ArrayElement(node);
        if (count < 0 || (count > 0 && element.IsNull()))
            return CheckRange(position, UINT64_MAX);
        if (count > 0 && IsFixedSize(*element.GetNode()))
        {
            uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(element.GetNode()->m_ByteSize);
            if (!CheckRange(position, bytes))
                return false;
            position += static_cast<size_t>(bytes);
        }
        else
        {
            for (int32_t i = 0; i < count; ++i)
            {
                size_t before = position;
                if (!WalkNode(element, position, depth + 1))
                    return false;
                // A walk depends only on the node, the position and the bytes
                // there: an element that took no bytes is followed by equal ones.
                if (position == before)
                    break;
            }
        }
    }
    else
    {
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        {
            if (!WalkNode(child, position, depth + 1))
                return false;
        }
    }
    if (HasMeta(stored, kMetaAlignAfter))
        position = Align4(position);
    return CheckRange(position, 0);
}

uint64_t SafeBinaryRead::MinimumStoredSize(TypeTreeIterator node, int depth) const
{
    if (node.IsNull() || depth >= kMaximumWalkDepth)
        return 0;
    const TypeTreeNode& stored = *node.GetNode();
    if (stored.m_ByteSize >= 0 && !HasMeta(stored, kMetaChildAligns))
        return static_cast<uint64_t>(stored.m_ByteSize);
    if (stored.m_IsArray)
        return 4;
    uint64_t total = 0;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        total += MinimumStoredSize(child, depth + 1);
    return total;
}

uint64_t SafeBinaryRead::ElementMinimumSize(TypeTreeIterator element)
{
    if (element.IsNull())
        return 0;
    const TypeTreeNode& stored = *element.GetNode();
    // A fixed-size element or an array is answered at once; nodes of other
    // trees, and nodes numbered past 32 bits, are not remembered.
    if ((stored.m_ByteSize >= 0 && !HasMeta(stored, kMetaChildAligns)) || stored.m_IsArray || element.GetTree() != m_OldBaseType.GetTree() ||
        element.GetNodeIndex() > UINT32_MAX)
        return MinimumStoredSize(element, 0);
    const size_t node = element.GetNodeIndex();
    if (m_MinimumSizeMemo.empty() && !m_MinimumSizeMemo.resize_initialized(kMinimumSizeMemoSize, MinimumSizeMemo{0, 0, 0}))
        return MinimumStoredSize(element, 0);
    MinimumSizeMemo& memo = m_MinimumSizeMemo[node & (kMinimumSizeMemoSize - 1)];
    if (memo.generation != m_WalkGeneration || memo.node != node)
        memo = MinimumSizeMemo{m_WalkGeneration, static_cast<uint32_t>(node), MinimumStoredSize(element, 0)};
    return memo.size;
}

bool SafeBinaryRead::FindChild(StackedInfo& parent, const char* name, TypeTreeIterator& child, size_t& position)
{
    // From where the last match of this parent was.
    position = parent.cachedBytePosition;
    for (child = parent.cachedIterator; !child.IsNull(); child = child.Next())
    {
        if (NamesEqual(child.Name(), name))
            return true;
        if (!WalkOverChild(parent, child, position))
            return false;
    }

    // Then from the first child, with the renames allowed for the parent's type.
    const AllowNameConversions::OldNames* local = ::GetAllowNameConversions(m_AllowNameConversions, parent.currentTypeName, name);
    const AllowNameConversions::OldNames* global = ::GetAllowNameConversions(GetGlobalAllowNameConversions(), parent.currentTypeName, name);
    position = parent.bytePosition;
    for (child = parent.type.Children(); !child.IsNull(); child = child.Next())
    {
        const char* storedName = child.Name();
        if (NamesEqual(storedName, name) || Contains(local, storedName) || Contains(global, storedName))
            return true;
        if (!WalkOverChild(parent, child, position))
            return false;
    }
    return false;
}

// LocateElement's walk: every case, as the in-line paths answer theirs.
bool SafeBinaryRead::LocateElementWalking(TypeTreeIterator element, size_t& position)
{
    ArrayPosition* array = TopArrayPosition();
    if (array == nullptr)
        return true;
    const TypeTreeNode& stored = *element.GetNode();
    if (IsFixedSize(stored))
    {
        uint64_t offset = static_cast<uint64_t>(array->index) * static_cast<uint64_t>(stored.m_ByteSize);
        if (!CheckRange(position, offset))
            return false;
        position += static_cast<size_t>(offset);
    }
    else
    {
        int64_t index = 0;
        size_t walked = position;
        if (array->index >= array->cachedIndex)
        {
            index = array->cachedIndex;
            walked = static_cast<size_t>(array->cachedBytePosition);
        }
        for (; index < array->index; ++index)
        {
            if (index == array->endedIndex && walked == array->endedPosition)
            {
                // The walk over it ends where the element ended.
                if (m_Cache.IsOutOfBounds())
                    return false;
                walked = array->elementEnd;
            }
            else if (!Walk(element, walked))
                return false;
        }
        array->cachedIndex = index;
        array->cachedBytePosition = static_cast<int64_t>(walked);
        position = walked;
    }
    ++array->index;
    return true;
}

// Reached from BeginTransfer, which found room for the field.
int SafeBinaryRead::BeginLookedUpElement(const FieldLookup& lookup, const char* typeName, ConversionFunction** converter, size_t position)
{
    StandAtLookedUp(lookup, position);
    if (converter != nullptr)
        *converter = nullptr;
    if (!LocateElement(m_StackInfo.back().cachedIterator, position))
        return kNotFound;
    SetLookedUpField(m_StackInfo.PastTopInRoom(), lookup, typeName, position);
    m_StackInfo.TakePastTop();
    return lookup.result;
}

int SafeBinaryRead::BeginTransferGrowing(const char* name, const char* typeName, ConversionFunction** converter, bool ignoreType)
{
    m_StackInfo.reserve(m_StackInfo.size() + 1);
    return BeginTransfer(name, typeName, converter, ignoreType);
}

int SafeBinaryRead::BeginTransferSearching(const char* name, const char* typeName, ConversionFunction** converter, bool ignoreType)
{
    if (converter != nullptr)
        *converter = nullptr;
    m_DidReadLastProperty = false;

    if (m_StackInfo.empty())
        return BeginRoot(name, typeName, converter);

    if (!m_EarlierLookups.empty())
    {
        FieldLookup* lookup;
        size_t position;
        const int earlier = FindEarlier(name, typeName, ignoreType, lookup, position);
        if (earlier == kInLineNotFound)
            return kNotFound;
        if (earlier == kInLineFound)
        {
            PushLookedUpField(*lookup, typeName, position);
            return lookup->result;
        }
    }

    StackedInfo& parent = m_StackInfo.back();
    const TypeTreeIterator parentType = parent.type;
    const size_t slot = parent.cachedIterator.IsNull() ? SIZE_MAX : 2 * parent.cachedIterator.GetNodeIndex() + (parent.matched ? 1 : 0);
    TypeTreeIterator child;
    size_t position;
    int result = kNotFound;
    const int remembered = m_LookupTree != nullptr ? FindRemembered(parent, name, typeName, ignoreType, child, position, result) : kLookupUnknown;
    if (remembered == kLookupNotFound)
        return kNotFound;
    if (remembered == kLookupUnknown && !FindChild(parent, name, child, position))
        return kNotFound;
    const char* parentTypeName = parent.currentTypeName;
    const TypeTreeIterator searchStart = parent.cachedIterator;
    parent.cachedIterator = child;
    parent.cachedBytePosition = position;
    parent.matched = true;
    parent.lastEndKnown = 0;

    if (parentType.GetNode()->m_IsArray && child != parentType.Children())
    {
        if (!LocateElement(child, position))
            return kNotFound;
    }
    PushField(child, typeName, position,
              parentType.GetNode()->m_IsArray != 0 ? kEndInArray : IsLastChild(child) ? kEndInParentAsLastChild : kEndInParent);

    if (remembered == kLookupUnknown)
    {
        if (ignoreType || NamesEqual(typeName, child.Type()))
            result = IsFixedSize(*child.GetNode()) ? kFastPathMatchesType : kMatchesType;
        else
            result = kNeedConversion;
        if (m_LookupTree != nullptr || (++m_Searches >= kSearchesBeforeRemembering && StartRemembering()))
        {
            if (!searchStart.IsNull() && child.GetNodeIndex() < searchStart.GetNodeIndex())
                RememberEarlier(parentType, parentTypeName, slot, name, typeName, ignoreType, child, result);
            else
                Remember(parentType, slot, name, typeName, ignoreType, child, result);
        }
    }
    if (result == kNeedConversion && converter != nullptr)
        *converter = FindConverter(child.Type(), typeName);
    return result;
}

__attribute__((flatten)) int SafeBinaryRead::BeginRoot(const char* name, const char* typeName, ConversionFunction** converter)
{
    if (converter != nullptr)
        *converter = nullptr;
    m_DidReadLastProperty = false;
    if (m_OldBaseType.IsNull())
        return kNotFound;
    // Every object of a layout is read with the same root name: its text
    // compare is made once while the look-ups hold for the tree.
    if (m_LookupTree == nullptr || name != m_CheckedRootName || m_OldBaseType.GetNodeIndex() != m_CheckedRootNode)
    {
        if (!NamesEqual(name, m_OldBaseType.Name()))
            ErrorString("name != m_OldBaseType.Name ()");
        else if (m_LookupTree != nullptr && name != nullptr && IsImmutableText(name))
        {
            m_CheckedRootName = name;
            m_CheckedRootNode = m_OldBaseType.GetNodeIndex();
        }
    }
    PushField(m_OldBaseType, typeName, m_BaseBytePosition, kEndInParent);
    return kMatchesType;
}

// What FindChild would find, from a look-up remembered for the parent's node and
// the names: the first pass of FindChild, from the parent's last match, reaches
// the child, as no other child has its name, and walks over nothing but the
// fields between the two.
int SafeBinaryRead::FindRemembered(const StackedInfo& parent, const char* name, const char* typeName, bool ignoreType, TypeTreeIterator& child,
                                   size_t& position, int& result)
{
    if (parent.cachedIterator.IsNull() || parent.type.GetTree() != m_LookupTree)
        return kLookupUnknown;
    const size_t last = parent.cachedIterator.GetNodeIndex();
    const FieldLookup& lookup = m_Lookups[2 * last + (parent.matched ? 1 : 0)];
    if (lookup.used == 0 || lookup.name != name || lookup.typeName != typeName || lookup.ignoreType != static_cast<uint8_t>(ignoreType))
        return kLookupUnknown;
    child = TypeTreeIterator(m_LookupTree, lookup.child);
    if (lookup.trusted == 0)
    {
        // The same addresses may hold other text now.
        if (!NamesEqual(child.Name(), name))
            return kLookupUnknown;
        if (!ignoreType && NamesEqual(typeName, child.Type()) != (lookup.result != kNeedConversion))
            return kLookupUnknown;
    }
    if (lookup.child == last)
        position = parent.cachedBytePosition;
    else if (lookup.child > last)
    {
        if (m_Cache.IsOutOfBounds())
            return kLookupUnknown;
        if (lookup.step != kNoLookupOffset || (lookup.stepAfterEnd != kNoLookupOffset && (parent.lastEndKnown & kLastEndSet) != 0))
        {
            // Every field between has a fixed size: the walk over them is one
            // addition, and it stays in range when its end does. The walk
            // over the field the search starts at ends where it ended.
            position = lookup.step != kNoLookupOffset ? parent.cachedBytePosition + lookup.step : parent.lastEnd + lookup.stepAfterEnd;
            if (!m_Cache.Contains(position, 0))
                return kLookupUnknown;
        }
        else
        {
            position = parent.cachedBytePosition;
            for (TypeTreeIterator walked = parent.cachedIterator; walked.GetNodeIndex() != lookup.child; walked = walked.Next())
            {
                if (walked.IsNull())
                    return kLookupUnknown;
                if (!WalkOverChild(parent, walked, position))
                    return kLookupNotFound;
            }
        }
    }
    else
        return kLookupUnknown;
    result = lookup.result;
    return kLookupFound;
}

int SafeBinaryRead::FindEarlier(const char* name, const char* typeName, bool ignoreType, FieldLookup*& found, size_t& position)
{
    if (m_StackInfo.empty())
        return kInLineUnknown;
    StackedInfo& parent = m_StackInfo.back();
    if (parent.cachedIterator.IsNull() || parent.type.GetTree() != m_LookupTree)
        return kInLineUnknown;
    const size_t slot = 2 * parent.cachedIterator.GetNodeIndex() + (parent.matched ? 1 : 0);
    EarlierLookup& earlier = m_EarlierLookups[slot & (kEarlierLookups - 1)];
    FieldLookup& lookup = earlier.lookup;
    if (earlier.slot != slot || lookup.name != name || lookup.typeName != typeName || lookup.ignoreType != static_cast<uint8_t>(ignoreType) ||
        earlier.parentTypeName != parent.currentTypeName || earlier.conversions != m_AllowNameConversions ||
        earlier.renameRevision != GetAllowNameConversionsRevision())
        return kInLineUnknown;
    // The first pass: no field from the last match on has the name, and it
    // fails, as the search does, where a walk over one of them fails.
    m_DidReadLastProperty = false;
    position = parent.cachedBytePosition;
    for (TypeTreeIterator walked = parent.cachedIterator; !walked.IsNull(); walked = walked.Next())
    {
        if (!WalkOverChild(parent, walked, position))
            return kInLineNotFound;
    }
    // The second pass, over the fields before the child.
    if (earlier.step != kNoLookupOffset)
    {
        position = parent.bytePosition + earlier.step;
        if (!m_Cache.Contains(position, 0))
            return kInLineUnknown;
    }
    else
    {
        position = parent.bytePosition;
        for (TypeTreeIterator walked = parent.type.Children(); walked.GetNodeIndex() != lookup.child; walked = walked.Next())
        {
            if (walked.IsNull())
                return kInLineUnknown;
            if (!WalkOverChild(parent, walked, position))
                return kInLineNotFound;
        }
    }
    parent.cachedIterator = TypeTreeIterator(parent.type.GetTree(), lookup.child);
    parent.cachedBytePosition = position;
    parent.matched = true;
    parent.lastEndKnown = 0;
    found = &lookup;
    return kInLineFound;
}

// Only a request answered in line (names of immutable text, compared by
// address later; types that match), a parent that is no array (its elements
// are located by index), and a name exactly one child has: the second pass
// then stops at that child whatever lies before it.
void SafeBinaryRead::RememberEarlier(TypeTreeIterator parent, const char* parentTypeName, size_t slot, const char* name, const char* typeName,
                                     bool ignoreType, TypeTreeIterator child, int result)
{
    if (parent.GetTree() != m_LookupTree || slot == SIZE_MAX || parent.GetNode()->m_IsArray != 0 || child.GetNodeIndex() >= UINT32_MAX ||
        parentTypeName == nullptr || !IsImmutableText(parentTypeName))
        return;
    FieldLookup lookup;
    Describe(lookup, parent, name, typeName, ignoreType, child, result);
    if (lookup.inLine == 0)
        return;
    if (::GetAllowNameConversions(m_AllowNameConversions, parentTypeName, name) != nullptr ||
        ::GetAllowNameConversions(GetGlobalAllowNameConversions(), parentTypeName, name) != nullptr)
        return;
    uint64_t step = 0;
    bool fixedBefore = true;
    if (!OnlyChildNamed(parent, name, child, [this](TypeTreeIterator sibling) { return NextSibling(sibling); }, [&](TypeTreeIterator sibling) {
            const TypeTreeNode& stored = *sibling.GetNode();
            fixedBefore = fixedBefore && IsFixedSize(stored);
            if (fixedBefore)
                step += static_cast<uint64_t>(stored.m_ByteSize);
        }))
        return;
    if (m_EarlierLookups.empty())
    {
        EarlierLookup none{};
        none.slot = kNoEarlierLookup;
        if (!m_EarlierLookups.resize_initialized(kEarlierLookups, none))
            return;
    }
    EarlierLookup& earlier = m_EarlierLookups[slot & (kEarlierLookups - 1)];
    earlier.slot = slot;
    earlier.parentTypeName = parentTypeName;
    earlier.conversions = m_AllowNameConversions;
    earlier.renameRevision = GetAllowNameConversionsRevision();
    earlier.step = fixedBefore && step < kNoLookupOffset ? static_cast<uint32_t>(step) : kNoLookupOffset;
    earlier.lookup = lookup;
}

void SafeBinaryRead::Remember(TypeTreeIterator parent, size_t slot, const char* name, const char* typeName, bool ignoreType, TypeTreeIterator child,
                              int result)
{
    if (parent.GetTree() != m_LookupTree || slot >= m_Lookups.size() || child.GetNodeIndex() >= UINT32_MAX)
        return;
    // Only a name exactly one child has, and that child the one found at or
    // after the search's start: a duplicate is found by where the search
    // starts, a rename by the renames allowed for the parent's type, and
    // neither is remembered.
    const size_t last = slot / 2;
    if (child.GetNodeIndex() < last)
        return;
    uint64_t step = 0;
    uint64_t stepAfterEnd = 0;
    bool fixedBetween = true;
    bool fixedAfterEnd = true;
    if (!OnlyChildNamed(parent, name, child, [this](TypeTreeIterator sibling) { return NextSibling(sibling); }, [&](TypeTreeIterator sibling) {
            if (sibling.GetNodeIndex() < last)
                return;
            const TypeTreeNode& stored = *sibling.GetNode();
            const bool fixed = IsFixedSize(stored);
            if (fixed)
                step += static_cast<uint64_t>(stored.m_ByteSize);
            fixedBetween = fixedBetween && fixed;
            if (sibling.GetNodeIndex() > last)
            {
                if (fixed)
                    stepAfterEnd += static_cast<uint64_t>(stored.m_ByteSize);
                fixedAfterEnd = fixedAfterEnd && fixed;
            }
        }))
        return;
    FieldLookup& lookup = m_Lookups[slot];
    Describe(lookup, parent, name, typeName, ignoreType, child, result);
    lookup.step = fixedBetween && step < kNoLookupOffset ? static_cast<uint32_t>(step) : kNoLookupOffset;
    lookup.stepAfterEnd = child.GetNodeIndex() > last && fixedAfterEnd && stepAfterEnd < kNoLookupOffset ? static_cast<uint32_t>(stepAfterEnd)
                                                                                                        : kNoLookupOffset;
    // A number that aligns after it ends at its aligned end, which no field
    // ending records.
    const TypeTreeNode& start = *TypeTreeIterator(parent.GetTree(), last).GetNode();
    lookup.alignedStart = start.m_ByteSize >= 0 && !HasMeta(start, kMetaChildAligns) && HasMeta(start, kMetaAlignAfter) ? 1 : 0;
    lookup.startSize = start.m_ByteSize >= 0 ? static_cast<uint32_t>(start.m_ByteSize) : 0;
}

// What a look-up holds of the request and the child, wherever the search started.
void SafeBinaryRead::Describe(FieldLookup& lookup, TypeTreeIterator parent, const char* name, const char* typeName, bool ignoreType,
                              TypeTreeIterator child, int result) const
{
    lookup.name = name;
    lookup.typeName = typeName;
    lookup.child = static_cast<uint32_t>(child.GetNodeIndex());
    lookup.step = kNoLookupOffset;
    lookup.stepAfterEnd = kNoLookupOffset;
    lookup.used = 1;
    lookup.ignoreType = static_cast<uint8_t>(ignoreType);
    lookup.trusted = name != nullptr && IsImmutableText(name) && (ignoreType || typeName == nullptr || IsImmutableText(typeName)) ? 1 : 0;
    lookup.result = static_cast<int8_t>(result);
    lookup.inLine = lookup.trusted != 0 && result != kNeedConversion ? 1 : 0;
    lookup.element = parent.GetNode()->m_IsArray != 0 && child != parent.Children() ? 1 : 0;
    const TypeTreeNode& stored = *child.GetNode();
    lookup.plainLeaf = EndsPlain(stored) ? 1 : 0;
    const TypeTreeIterator firstChild = child.Children();
    lookup.firstChild = firstChild.IsNull() || firstChild.GetNodeIndex() >= kNoSibling ? kNoSibling : static_cast<uint32_t>(firstChild.GetNodeIndex());
    lookup.alignedStart = 0;
    lookup.startSize = 0;
    lookup.numberSequence = 0;
    lookup.countedSequence = 0;
    lookup.arrayAligns = 0;
    lookup.fieldAligns = 0;
    lookup.sequenceElement = kNoSibling;
    lookup.elementSize = 0;
    lookup.elementTypeName = nullptr;
    lookup.elementLayout = nullptr;
    lookup.otherLayout = nullptr;
    lookup.arrayElement = kNoSibling;
    lookup.countAtStart = 0;
    lookup.elementMinimum = 0;
    lookup.fixedElementSize = kNoLookupOffset;
    lookup.fixedArrayAligns = 0;
    lookup.matchedEnd = 0;
    if (stored.m_IsArray != 0)
    {
        const TypeTreeIterator element = ArrayElement(child);
        if (!element.IsNull() && IsFixedSize(*element.GetNode()) && static_cast<uint64_t>(element.GetNode()->m_ByteSize) < kNoLookupOffset)
        {
            lookup.fixedElementSize = static_cast<uint32_t>(element.GetNode()->m_ByteSize);
            lookup.fixedArrayAligns = HasMeta(stored, kMetaAlignAfter) ? 1 : 0;
        }
        if (!element.IsNull() && element.GetNodeIndex() < kNoSibling)
            lookup.arrayElement = static_cast<uint32_t>(element.GetNodeIndex());
        lookup.elementMinimum = MinimumStoredSize(element, 0);
        lookup.countAtStart = !firstChild.IsNull() && NamesEqual(firstChild.Name(), "size") && NamesEqual(firstChild.Type(), "int") &&
                                      IsFixedSize(*firstChild.GetNode()) && firstChild.GetNode()->m_ByteSize == 4
                                  ? 1
                                  : 0;
    }
    lookup.parentIsArray = parent.GetNode()->m_IsArray != 0 ? 1 : 0;
    lookup.endPlace = lookup.parentIsArray != 0 ? kEndInArray : IsLastChild(child) ? kEndInParentAsLastChild : kEndInParent;
    if (lookup.endPlace == kEndInParentAsLastChild && stored.m_ByteSize >= 0 && !HasMeta(stored, kMetaChildAligns))
        lookup.matchedEnd = kLastChildFixed;
    if (lookup.plainLeaf == 0 && stored.m_IsArray == 0 && !firstChild.IsNull() && IsLastChild(firstChild))
    {
        const TypeTreeNode& array = *firstChild.GetNode();
        const TypeTreeIterator size = firstChild.Children();
        const TypeTreeIterator element = size.IsNull() || IsLastChild(size) ? TypeTreeIterator() : size.Next();
        if (array.m_IsArray != 0 && NamesEqual(firstChild.Name(), "Array") && !element.IsNull() && NamesEqual(size.Name(), "size") &&
            NamesEqual(size.Type(), "int") && IsFixedSize(*size.GetNode()) && size.GetNode()->m_ByteSize == 4 && NamesEqual(element.Name(), "data"))
        {
            lookup.countedSequence = 1;
            lookup.arrayAligns = HasMeta(array, kMetaAlignAfter) ? 1 : 0;
            lookup.fieldAligns = HasMeta(stored, kMetaAlignAfter) ? 1 : 0;
            if (IsFixedSize(*element.GetNode()) && element.GetNode()->m_ByteSize > 0)
            {
                lookup.numberSequence = 1;
                lookup.sequenceElement = static_cast<uint32_t>(element.GetNodeIndex());
                lookup.elementSize = static_cast<uint32_t>(element.GetNode()->m_ByteSize);
            }
        }
    }
}

bool SafeBinaryRead::MatchElementType(FieldLookup& lookup, const char* elementType)
{
    if (!NamesEqual(elementType, TypeTreeIterator(m_LookupTree, lookup.sequenceElement).Type()))
        return false;
    if (IsImmutableText(elementType))
        lookup.elementTypeName = elementType;
    return true;
}

void SafeBinaryRead::DescribeLayout(TypeTreeIterator root, RecordLayout& layout)
{
    if (root.IsNull())
        return;
    const TypeTree::Nodes& nodes = root.GetTree()->GetNodes();
    const size_t first = root.GetNodeIndex();
    for (size_t i = first; i < nodes.size() && (i == first || nodes[i].m_Level > nodes[first].m_Level); ++i)
    {
        const TypeTreeIterator node(root.GetTree(), i);
        const char* name = node.Name();
        const char* type = node.Type();
        layout.push_back(RecordLayoutNode{name != nullptr ? name : "", type != nullptr ? type : "", nodes[i].m_ByteSize, nodes[i].m_Version,
                                          static_cast<uint8_t>(nodes[i].m_Level - nodes[first].m_Level), nodes[i].m_IsArray,
                                          nodes[i].m_MetaFlag & (kMetaAlignAfter | kMetaChildAligns)});
    }
}

// Compared once for each look-up of a sequence: the answer is kept in it.
bool SafeBinaryRead::MatchElementLayout(FieldLookup& lookup, const RecordLayout& layout)
{
    if (lookup.otherLayout == &layout || layout.empty())
        return false;
    const TypeTree::Nodes& nodes = m_LookupTree->GetNodes();
    const size_t first = lookup.sequenceElement;
    bool same = first + layout.size() <= nodes.size() && (first + layout.size() == nodes.size() || nodes[first + layout.size()].m_Level <= nodes[first].m_Level);
    for (size_t i = 0; same && i < layout.size(); ++i)
    {
        const TypeTreeNode& stored = nodes[first + i];
        const RecordLayoutNode& wanted = layout[i];
        const TypeTreeIterator node(m_LookupTree, first + i);
        same = stored.m_Level == nodes[first].m_Level + wanted.level && stored.m_ByteSize == wanted.byteSize && stored.m_Version == wanted.version &&
               stored.m_IsArray == wanted.isArray && (stored.m_MetaFlag & (kMetaAlignAfter | kMetaChildAligns)) == wanted.alignFlags &&
               node.Name() != nullptr && node.Type() != nullptr && wanted.name == node.Name() && wanted.type == node.Type();
    }
    if (same)
        lookup.elementLayout = &layout;
    else
        lookup.otherLayout = &layout;
    return same;
}

// The end of a number sequence read in one step, as StructureEnd gives it
// over the array's known end. Flattened as EndStructureTransfer is.
__attribute__((flatten)) void SafeBinaryRead::SequenceEnded(const FieldLookup& lookup, size_t position, size_t end)
{
    // The unaligned end lies inside the object's bytes: the count was checked
    // against them.
    if (lookup.arrayAligns != 0)
    {
        end = Align4(end);
        if (!m_Cache.Contains(end, 0))
            return;
    }
    if (lookup.fieldAligns != 0)
    {
        end = Align4(end);
        if (!m_Cache.Contains(end, 0))
            return;
    }
    ChildEnded(m_StackInfo.size() - 1, lookup.endPlace, TypeTreeIterator(m_LookupTree, lookup.child), position, end);
}

// Only a structure's end spares a walk: a fixed-size field walks as an
// addition, arrays end in EndArrayTransfer. Called for a field below the
// root. Most structures end with their last child's end known (handed up by
// the child, or the place of a fixed-size last child) in a parent that stands
// at them: that end is handed on here with a few registers, and every other
// end is left by a jump, before anything changes, to the full end below.
__attribute__((flatten)) void SafeBinaryRead::EndStructureTransfer()
{
    const size_t depth = m_StackInfo.size();
    StackedInfo& field = m_StackInfo[depth - 1];
    const uint8_t known = field.lastEndKnown;
    // Every field below the root is a node of the root's tree.
    if ((known != kLastChildsEnd && known != kLastChildFixed) || m_Cache.IsOutOfBounds())
        return EndStructureTransferInFull();
    size_t end = field.lastEnd;
    if (known == kLastChildFixed)
    {
        const TypeTreeNode& last = *field.cachedIterator.GetNode();
        end = field.cachedBytePosition + static_cast<size_t>(last.m_ByteSize);
        if (HasMeta(last, kMetaAlignAfter))
            end = Align4(end);
    }
    if (HasMeta(*field.type.GetNode(), kMetaAlignAfter))
        end = Align4(end);
    if (end < field.bytePosition || !m_Cache.Contains(end, 0))
        return EndStructureTransferInFull();
    const size_t position = field.bytePosition;
    if (field.endPlace == kEndInArray)
    {
        // An element located by walking: the next one is located from its end.
        ArrayPosition* array = m_PositionInArray.empty() ? nullptr : &m_PositionInArray.back();
        if (array == nullptr || array->depth != depth - 2 || array->cachedIndex == INT32_MAX || static_cast<size_t>(array->cachedBytePosition) != position)
            return EndStructureTransferInFull();
        array->endedIndex = array->cachedIndex;
        array->endedPosition = position;
        array->elementEnd = end;
    }
    else
    {
        StackedInfo& parent = m_StackInfo[depth - 2];
        if (parent.cachedIterator != field.type || parent.cachedBytePosition != position)
            return EndStructureTransferInFull();
        parent.lastEnd = end;
        const bool lastChild = field.endPlace == kEndInParentAsLastChild;
        parent.lastEndKnown = lastChild ? kLastChildsEnd : kLastEndKnown;
        if (!lastChild || parent.plainEnd)
            RememberWalk(field.type.GetNodeIndex(), position, end);
    }
    m_StackInfo.pop_back();
    m_DidReadLastProperty = true;
}

// Flattened: the calls of its steps cost more than the steps themselves.
__attribute__((flatten, noinline)) void SafeBinaryRead::EndStructureTransferInFull()
{
    const size_t depth = m_StackInfo.size();
    const StackedInfo& field = m_StackInfo[depth - 1];
    size_t end;
    if (StructureEnd(field, end))
        ChildEnded(depth - 2, field.endPlace, field.type, field.bytePosition, end);
    m_StackInfo.pop_back();
    m_DidReadLastProperty = true;
}

// Nothing walks over the root.
inline void SafeBinaryRead::FieldEnded(size_t end)
{
    const StackedInfo& field = m_StackInfo.back();
    if (m_StackInfo.size() >= 2)
        ChildEnded(m_StackInfo.size() - 2, field.endPlace, field.type, field.bytePosition, end);
}

inline void SafeBinaryRead::ChildEnded(size_t parentDepth, uint8_t endPlace, TypeTreeIterator child, size_t position, size_t end)
{
    StackedInfo& parent = m_StackInfo[parentDepth];
    if (endPlace == kEndInArray)
    {
        // An element located by walking: the next one is located from its end.
        if (!m_PositionInArray.empty())
        {
            ArrayPosition& array = m_PositionInArray.back();
            if (array.depth == parentDepth && array.cachedIndex != INT32_MAX && static_cast<size_t>(array.cachedBytePosition) == position)
            {
                array.endedIndex = array.cachedIndex;
                array.endedPosition = position;
                array.elementEnd = end;
                return;
            }
        }
    }
    else if (parent.cachedIterator == child && parent.cachedBytePosition == position)
    {
        parent.lastEnd = end;
        const bool lastChild = endPlace == kEndInParentAsLastChild;
        parent.lastEndKnown = lastChild ? kLastChildsEnd : kLastEndKnown;
        if (lastChild && !parent.plainEnd)
            return;
    }
    RememberWalk(child.GetNodeIndex(), position, end);
}

// As FieldEnded for an array of fixed-size elements, whose walk is never
// remembered: its count gives it.
void SafeBinaryRead::FixedArrayEnded(size_t end)
{
    const StackedInfo& field = m_StackInfo.back();
    if (m_StackInfo.size() < 2 || m_Cache.IsOutOfBounds())
        return;
    if (field.endPlace == kEndInArray)
    {
        ChildEnded(m_StackInfo.size() - 2, field.endPlace, field.type, field.bytePosition, end);
        return;
    }
    StackedInfo& parent = m_StackInfo[m_StackInfo.size() - 2];
    if (parent.cachedIterator == field.type && parent.cachedBytePosition == field.bytePosition)
    {
        parent.lastEnd = end;
        parent.lastEndKnown = field.endPlace == kEndInParentAsLastChild ? kLastChildsEnd : kLastEndKnown;
    }
}

// The end of the walk over a node at a position, when it is an addition, the
// count and product of an array of fixed-size elements, or remembered.
bool SafeBinaryRead::KnownEnd(TypeTreeIterator node, size_t position, size_t& end)
{
    const TypeTreeNode& stored = *node.GetNode();
    if (stored.m_ByteSize >= 0 && !HasMeta(stored, kMetaChildAligns))
    {
        end = position + static_cast<size_t>(stored.m_ByteSize);
        if (HasMeta(stored, kMetaAlignAfter))
            end = Align4(end);
        return true;
    }
    if (HasFixedSizeElements(node))
    {
        // Read as a walk reads it; a count that does not fit is left to the walk.
        if (!m_Cache.Contains(position, 4))
            return false;
        const int32_t count = ReadStoredCount(position);
        if (count < 0)
            return false;
        end = position + 4 + static_cast<size_t>(count) * static_cast<size_t>(ArrayElement(node).GetNode()->m_ByteSize);
        if (HasMeta(stored, kMetaAlignAfter))
            end = Align4(end);
        return end >= position && m_Cache.Contains(end, 0);
    }
    return node.GetTree() == m_OldBaseType.GetTree() && FindWalk(node.GetNodeIndex(), position, end);
}

// A structure walks as its children in order, then its alignment: when the
// field's search stands at its last child and that child's end is known, so is
// the field's. Asked only for a field that does not end plain (EndsPlain): a
// structure of variable size or one that aligns its children; arrays end in
// EndArrayTransfer.
bool SafeBinaryRead::StructureEnd(const StackedInfo& field, size_t& end)
{
    const TypeTreeNode& stored = *field.type.GetNode();
    if (field.type.GetTree() != m_OldBaseType.GetTree() || m_Cache.IsOutOfBounds())
        return false;
    end = field.bytePosition;
    if (field.lastEndKnown == kLastChildsEnd)
        end = field.lastEnd;
    else if (field.lastEndKnown == kLastChildFixed)
    {
        // A walk over the last child, which takes a fixed size, is an addition.
        const TypeTreeNode& last = *field.cachedIterator.GetNode();
        end = field.cachedBytePosition + static_cast<size_t>(last.m_ByteSize);
        if (HasMeta(last, kMetaAlignAfter))
            end = Align4(end);
    }
    else if (!field.cachedIterator.IsNull())
    {
        // The last child's end, when its own end gave it, is the field's
        // last end already.
        if (!IsLastChild(field.cachedIterator))
            return false;
        if ((field.lastEndKnown & kLastEndSet) != 0)
            end = field.lastEnd;
        else if (!KnownEnd(field.cachedIterator, field.cachedBytePosition, end))
            return false;
    }
    if (HasMeta(stored, kMetaAlignAfter))
        end = Align4(end);
    return end >= field.bytePosition && m_Cache.Contains(end, 0);
}

// An array of variable-size elements walks as its count, then its elements:
// its end is known once the last element's is.
bool SafeBinaryRead::ArrayEnd(const StackedInfo& field, const ArrayPosition& array, size_t& end)
{
    const TypeTreeNode& stored = *field.type.GetNode();
    int32_t count;
    if (array.variableCountAsWalked != 0)
    {
        if (field.type.GetTree() != m_OldBaseType.GetTree() || m_Cache.IsOutOfBounds())
            return false;
        count = static_cast<int32_t>(array.count);
    }
    else
    {
        if (!stored.m_IsArray || field.type.GetTree() != m_OldBaseType.GetTree() || HasFixedSizeElements(field.type) || m_Cache.IsOutOfBounds() ||
            !m_Cache.Contains(field.bytePosition, 4))
            return false;
        // The count as a walk reads it, which the count the array was read
        // with stands for only when the stored size lies where a walk reads it.
        count = ReadStoredCount(field.bytePosition);
        if (count < 0 || count != array.count)
            return false;
    }
    end = field.bytePosition + 4;
    if (count > 0)
    {
        TypeTreeIterator element = ArrayElement(field.type);
        if (element.IsNull())
            return false;
        if (array.cachedIndex != count - 1)
            return false;
        if (array.endedIndex == array.cachedIndex && array.endedPosition == static_cast<size_t>(array.cachedBytePosition))
            end = array.elementEnd;
        else if (!KnownEnd(element, static_cast<size_t>(array.cachedBytePosition), end))
            return false;
    }
    if (HasMeta(stored, kMetaAlignAfter))
        end = Align4(end);
    return end >= field.bytePosition && m_Cache.Contains(end, 0);
}

bool SafeBinaryRead::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size)
{
    // As BeginTransfer, keeping the look-up that found the array.
    FieldLookup* lookup = nullptr;
    size_t start;
    const int inLine = FindInLine(name, typeName, false, lookup, start);
    if (inLine == kInLineNotFound)
        return false;
    if (inLine == kInLineFound)
        PushLookedUpField(*lookup, typeName, start);
    else
    {
        lookup = nullptr;
        if (BeginTransferSearching(name, typeName, nullptr, false) == kNotFound)
            return false;
    }
    int32_t stored = 0;
    if (lookup != nullptr && lookup->countAtStart != 0)
    {
        // What reading the array's first child "size" does: the search
        // stands at it, and it is read where the array starts.
        StackedInfo& top = m_StackInfo.back();
        top.matched = true;
        top.lastEndKnown = 0;
        if (ConvertEndianess() || !m_Cache.ReadInBlock(top.bytePosition, stored))
            ReadValueAt(stored, top.bytePosition);
        m_DidReadLastProperty = true;
    }
    else
    {
        Transfer(stored, "size");
        if (!m_DidReadLastProperty)
            stored = 0;
    }

    // The count must fit the bytes that follow it: each element takes at least
    // its smallest stored size (one byte for elements that may take none, so no
    // count allocates more elements than there are bytes).
    const StackedInfo& array = m_StackInfo.back();
    TypeTreeIterator element;
    uint64_t minimum;
    if (lookup != nullptr)
    {
        element = lookup->arrayElement == kNoSibling ? TypeTreeIterator() : TypeTreeIterator(m_LookupTree, lookup->arrayElement);
        minimum = lookup->elementMinimum;
    }
    else
    {
        element = ArrayElement(array.type);
        minimum = ElementMinimumSize(element);
    }
    if (minimum == 0)
        minimum = 1;
    // A negative count, or elements without an element node, cannot fit at all.
    uint64_t needed = stored < 0 || (stored > 0 && element.IsNull()) ? UINT64_MAX : 4 + static_cast<uint64_t>(stored) * minimum;
    const bool fits = CheckRange(array.bytePosition, needed);
    if (!fits)
        stored = 0;
    size = stored;
    // A count that fits, read where a walk reads it, gives the end of
    // fixed-size elements as the walk would.
    size_t fixedEnd = 0;
    const bool countAsWalked = fits && lookup != nullptr && lookup->countAtStart != 0;
    if (countAsWalked && lookup->fixedElementSize != kNoLookupOffset)
    {
        // Before its alignment the end lies inside the range the count was
        // checked against (each element takes at least its fixed size).
        size_t end = array.bytePosition + 4 + static_cast<size_t>(stored) * lookup->fixedElementSize;
        if (lookup->fixedArrayAligns != 0)
            end = Align4(end);
        if (lookup->fixedArrayAligns == 0 || m_Cache.Contains(end, 0))
            fixedEnd = end;
    }

    ArrayPosition position;
    position.index = 0;
    position.cachedBytePosition = -1;
    position.cachedIndex = INT32_MAX;
    position.count = stored;
    position.depth = m_StackInfo.size() - 1;
    position.endedIndex = -1;
    position.endedPosition = 0;
    position.elementEnd = 0;
    position.fixedEnd = fixedEnd;
    position.variableCountAsWalked = countAsWalked && lookup->fixedElementSize == kNoLookupOffset ? 1 : 0;
    m_PositionInArray.push_back(position);
    return true;
}

void SafeBinaryRead::EndArrayTransfer()
{
    if (!m_PositionInArray.empty())
    {
        const ArrayPosition& array = m_PositionInArray.back();
        // Arrays of fixed-size elements are never located by walking; an
        // empty array ends after its count, whatever its elements.
        size_t end = array.fixedEnd;
        const bool onTop = !m_StackInfo.empty() && array.depth == m_StackInfo.size() - 1;
        if (onTop && end != 0)
        {
            m_PositionInArray.pop_back();
            FixedArrayEnded(end);
            EndTransfer();
            return;
        }
        const bool ended = onTop && (array.cachedIndex != INT32_MAX || array.count == 0) && ArrayEnd(m_StackInfo.back(), array, end);
        m_PositionInArray.pop_back();
        if (ended)
            FieldEnded(end);
    }
    EndTransfer();
}

void SafeBinaryRead::TransferTypeless(uint32_t& byteSize, const char* name, TransferMetaFlags)
{
    int32_t size = 0;
    if (!BeginArrayTransfer(name, "TypelessData", size))
    {
        byteSize = 0;
        return;
    }
    byteSize = static_cast<uint32_t>(size);
    size_t dataStart = m_StackInfo.back().bytePosition + 4;
    EndArrayTransfer();
    m_Cache.SetPosition(dataStart);
}

void SafeBinaryRead::TransferTypelessData(uint32_t byteSize, void* data, TransferMetaFlags)
{
    if (data != nullptr && byteSize != 0)
        m_Cache.Read(data, byteSize);
}

bool SafeBinaryRead::ReadStoredReference(int& instanceID)
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    Transfer(fileID, "m_FileID");
    bool found = m_DidReadLastProperty;
    Transfer(pathID, "m_PathID");
    if (!found)
        return false;
    instanceID = InstanceIDFromStoredReference(fileID, pathID, m_Flags);
    return true;
}

void SafeBinaryRead::RegisterConverter(const char* storedType, const char* requestedType, ConversionFunction* converter)
{
    if (s_Converters == nullptr)
        s_Converters = VEZOD_NEW(ConverterMap, kMemSerialization)();
    (*s_Converters)[std::make_pair(storedType, requestedType)] = converter;
}

SafeBinaryRead::ConversionFunction* SafeBinaryRead::FindConverter(const char* storedType, const char* requestedType)
{
    if (s_Converters == nullptr || storedType == nullptr || requestedType == nullptr)
        return nullptr;
    auto found = s_Converters->find(std::make_pair(storedType, requestedType));
    return found == s_Converters->end() ? nullptr : found->second;
}

void SafeBinaryRead::CleanupConverterTable()
{
    VEZOD_DELETE(s_Converters, kMemSerialization);
    s_Converters = nullptr;
}
