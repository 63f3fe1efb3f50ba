/*
 * Maps tag, layer and sorting-layer names to numbers and back, rebuilding the tables from the
 * built-in defaults on each reset and load. Tags and layers are entered in two separate
 * directions, and a lookup reads just one of them. Sorting layers take their value from their
 * order in a vector, measured from m_DefaultSortingLayerIndex, which has to be found again
 * whenever that order changes. Serialization works on a StoredSettings copy: a write fills it from
 * the manager, a read hands it to LoadStoredSettings.
 */
#include "Runtime/Objects/TagManager.h"

#include <cstdio>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(TagManager, kObjectClassFlagsNone)

void RegisterClass_TagManager()
{
    RegisterInitializeClassCallback(kTagManagerClassID, &TagManager::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_TagManagerRegistration(kTagManagerClassID, RegisterClass_TagManager);

namespace
{
// TagToString and LayerToString return references, so a miss needs a string that outlives the
// call.
const std::string& EmptyString()
{
    static const std::string s_Empty;
    return s_Empty;
}

struct BuiltinName
{
    uint32_t number;
    const char* name;
};

// Registration order matters: a later duplicate would lose.
const BuiltinName kBuiltinTags[] = {
    {0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"}, {5, "MainCamera"}, {7, "GameController"}, {6, "Player"},
};

const BuiltinName kBuiltinLayers[] = {
    {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"},
};

const char* const kDefaultSortingLayerName = "Default";
}  // namespace

// Only makes empty containers. The built-in names and the "Default" sorting layer arrive with
// Reset or LoadStoredSettings; until then StringToTag("Player") gives kUnknownTag.
TagManager::TagManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_StringToTag(VEZOD_NEW(StringToNumber, kMemResource)()),
      m_TagToString(VEZOD_NEW(NumberToString, kMemResource)()),
      m_StringToLayer(VEZOD_NEW(StringToNumber, kMemResource)()),
      m_DefaultSortingLayerIndex(0)
{
}

TagManager::~TagManager()
{
    VEZOD_DELETE(m_StringToTag, kMemResource);
    VEZOD_DELETE(m_TagToString, kMemResource);
    VEZOD_DELETE(m_StringToLayer, kMemResource);
    for (std::string& name : m_LayerNames)
        name.clear();
    m_SortingLayers.clear();
}

void TagManager::Reset()
{
    GlobalGameManager::Reset();
    RegisterDefaultTagsAndLayerMasks();
}

void TagManager::RegisterDefaultTagsAndLayerMasks()
{
    // Registration never overwrites, so everything must be emptied first: an entry left over from
    // an earlier load would beat the default and be logged as a conflict.
    m_StringToTag->clear();
    m_TagToString->clear();
    m_StringToLayer->clear();
    for (std::string& name : m_LayerNames)
        name.clear();

    // The list starts with exactly one entry, unique ID 0 at position 0, which is what the index
    // set below refers to.
    m_SortingLayers.clear();
    SortingLayerEntry defaultLayer;
    defaultLayer.name = kDefaultSortingLayerName;
    defaultLayer.uniqueID = 0;
    m_SortingLayers.push_back(defaultLayer);
    m_DefaultSortingLayerIndex = 0;

    for (const BuiltinName& tag : kBuiltinTags)
        RegisterTag(tag.number, tag.name);
    for (const BuiltinName& layer : kBuiltinLayers)
        RegisterLayer(layer.number, layer.name);
}

void TagManager::LogConflict(const std::string& message) const
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLog, GetInstanceID());
}

// ---------------------------------------------------------------------------
// Tags

void TagManager::RegisterTag(uint32_t tag, const std::string& name)
{
    // insert leaves an existing key alone, so each direction keeps its first entry. Registering
    // 20000 as "Player" logs one conflict and leaves StringToTag("Player") at 6, while
    // TagToString(20000) does give "Player". A repeated empty name is not logged, since several
    // numbers may go unnamed.
    if (!m_StringToTag->insert(StringToNumber::value_type(name, tag)).second && !name.empty())
        LogConflict("Default GameObject Tag: " + name + " already registered");
    // A repeated number is logged even when the new name is empty, unlike the repeated name above.
    if (!m_TagToString->insert(NumberToString::value_type(tag, name)).second)
        LogConflict("Default GameObject Tag for name: " + name + " already registered");
}

uint32_t TagManager::StringToTag(const std::string& name) const
{
    // A miss cannot be reported as 0, because that is the number of "Untagged".
    StringToNumber::const_iterator found = m_StringToTag->find(name);
    return found != m_StringToTag->end() ? found->second : kUnknownTag;
}

const std::string& TagManager::TagToString(uint32_t tag) const
{
    NumberToString::const_iterator found = m_TagToString->find(tag);
    return found != m_TagToString->end() ? found->second : EmptyString();
}

TagManager::NumberToString TagManager::GetTags() const
{
    NumberToString tags;
    for (const NumberToString::value_type& entry : *m_TagToString)
    {
        if (!entry.second.empty())
            tags.insert(entry);
    }
    // The caller gets its own copy, so it may change or keep it without affecting the manager.
    return tags;
}

// ---------------------------------------------------------------------------
// Layers

void TagManager::RegisterLayer(uint32_t layer, const std::string& name)
{
    if (!m_StringToLayer->insert(StringToNumber::value_type(name, layer)).second && !name.empty())
        LogConflict("Default GameObject BitMask: " + name + " already registered");
    // The caller is expected to pass an index below 32; a larger one must not
    // write past the names.
    if (layer >= static_cast<uint32_t>(kLayerCount))
        return;
    // An empty slot counts as free, so indices 3, 6 and 7, which have no built-in name, can still
    // be named by a direct call. A slot that has a name keeps it, and even an empty new name is
    // then logged as a conflict.
    if (m_LayerNames[layer].empty())
        m_LayerNames[layer] = name;
    else
        LogConflict("Default GameObject BitMask for name: " + name + " already registered");
}

int TagManager::StringToLayer(const std::string& name) const
{
    StringToNumber::const_iterator found = m_StringToLayer->find(name);
    // A miss is -1 because 0 is a real layer, "Default".
    return found != m_StringToLayer->end() ? static_cast<int>(found->second) : -1;
}

const std::string& TagManager::LayerToString(uint32_t layer) const
{
    if (layer >= static_cast<uint32_t>(kLayerCount))
    {
        ErrorString("Layer index out of bounds");
        return EmptyString();
    }
    // The reference points into the manager's own array, so a later reset or load changes the
    // string behind it.
    return m_LayerNames[layer];
}

// ---------------------------------------------------------------------------
// Sorting layers

int TagManager::FindSortingLayerPositionByID(int id) const
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        // The cast lets an ID with the top bit set be found by its negative form: a stored
        // 0xFFFFFFFF matches an id of -1.
        if (static_cast<int>(m_SortingLayers[i].uniqueID) == id)
            return static_cast<int>(i);
    }
    return -1;
}

int TagManager::FindSortingLayerPositionByName(const std::string& name) const
{
    // Nothing here keeps names unique; of two entries with the same name, the one earlier in the
    // order is found.
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

std::string TagManager::GetSortingLayerName(int index) const
{
    if (index < 0 || index >= GetSortingLayerCount())
        return std::string();
    return m_SortingLayers[index].name;
}

int TagManager::GetSortingLayerUniqueID(int index) const
{
    // Callers pass a valid index; anything else reads as the default layer
    // rather than past the list.
    if (index < 0 || index >= GetSortingLayerCount())
        return 0;
    return static_cast<int>(m_SortingLayers[index].uniqueID);
}

std::string TagManager::GetSortingLayerNameFromUniqueID(int id) const
{
    // ID 0 is answered without a search, so it reads "Default" whatever name the stored entry
    // carries; GetSortingLayerName returns the stored one.
    if (id == 0)
        return kDefaultSortingLayerName;
    int position = FindSortingLayerPositionByID(id);
    return position >= 0 ? m_SortingLayers[position].name : std::string("<unknown layer>");
}

int TagManager::GetSortingLayerIndexFromValue(int value) const
{
    // A value is an offset from the default layer, and any int may come in, so the sum is made in
    // 64 bits to keep it from overflowing. With the default at position 2 of 5 layers, value -1
    // gives index 1, while value 3 gives 5, which is out of range and becomes 0.
    int64_t index = static_cast<int64_t>(m_DefaultSortingLayerIndex) + value;
    return index >= 0 && index < GetSortingLayerCount() ? static_cast<int>(index) : 0;
}

int TagManager::GetSortingLayerUniqueIDFromValue(int value) const
{
    // Same sum as in GetSortingLayerIndexFromValue, but the 0 for an out-of-range value is a
    // unique ID here, meaning the default layer, and not a position.
    int64_t index = static_cast<int64_t>(m_DefaultSortingLayerIndex) + value;
    if (index < 0 || index >= GetSortingLayerCount())
        return 0;
    return static_cast<int>(m_SortingLayers[static_cast<size_t>(index)].uniqueID);
}

int TagManager::GetSortingLayerUniqueIDFromName(const std::string& name) const
{
    // An empty name means the default layer and is answered before the search, so a stored entry
    // without a name is never matched.
    if (name.empty())
        return 0;
    int position = FindSortingLayerPositionByName(name);
    return position >= 0 ? static_cast<int>(m_SortingLayers[position].uniqueID) : 0;
}

int TagManager::GetSortingLayerValueFromUniqueID(int id) const
{
    if (id == 0)
        return 0;
    int position = FindSortingLayerPositionByID(id);
    // The reverse of GetSortingLayerIndexFromValue: with the default at position 2, the entry at
    // position 0 has value -2. An unknown ID gives 0, just as the default layer does;
    // IsSortingLayerUniqueIDValid tells the two apart.
    return position >= 0 ? position - m_DefaultSortingLayerIndex : 0;
}

int TagManager::GetSortingLayerValueFromName(const std::string& name) const
{
    if (name.empty())
        return 0;
    int position = FindSortingLayerPositionByName(name);
    return position >= 0 ? position - m_DefaultSortingLayerIndex : 0;
}

bool TagManager::IsSortingLayerUniqueIDValid(int id) const
{
    // ID 0 is valid even while the list has no such entry, matching the lookups above that answer
    // it without a search.
    return id == 0 || FindSortingLayerPositionByID(id) >= 0;
}

void TagManager::FindDefaultLayerIndex()
{
    int position = FindSortingLayerPositionByID(0);
    m_DefaultSortingLayerIndex = position >= 0 ? position : 0;
}

void TagManager::AddDefaultLayerIfNeeded()
{
    if (FindSortingLayerPositionByID(0) >= 0)
        return;
    SortingLayerEntry defaultLayer;
    defaultLayer.name = kDefaultSortingLayerName;
    defaultLayer.uniqueID = 0;
    // Inserting at the front moves the other entries up one position, so they get the values 1, 2
    // and so on, and none is negative.
    m_SortingLayers.insert(m_SortingLayers.begin(), defaultLayer);
    m_DefaultSortingLayerIndex = 0;
}

// ---------------------------------------------------------------------------
// Stored form

TagManager::StoredSettings TagManager::GetStoredSettings() const
{
    StoredSettings settings;
    // The map is ordered by number, so the walk starts at the first tag from 20000 up and built-in
    // tags are never written. Only names are stored, so gaps close on the next load: tags 20000
    // and 20002 come back as 20000 and 20001.
    NumberToString::const_iterator it = m_TagToString->lower_bound(kFirstUserTag);
    for (; it != m_TagToString->end() && it->first <= kLastSerializedUserTag; ++it)
        settings.tags.push_back(it->second);
    // All 32 slots go in, unnamed ones too, so that a position in the list is the layer index.
    settings.layers.assign(m_LayerNames, m_LayerNames + kLayerCount);
    settings.sortingLayers = m_SortingLayers;
    return settings;
}

void TagManager::LoadStoredSettings(const StoredSettings& settings)
{
    RegisterDefaultTagsAndLayerMasks();

    if (settings.hasTags)
    {
        // Numbers follow the order of the list. "A", an empty entry and "B" give A 20000 and B
        // 20001. A name that is already taken still uses up its number, so the tags after it do
        // not shift.
        uint32_t next = kFirstUserTag;
        for (const std::string& name : settings.tags)
        {
            if (!name.empty())
                RegisterTag(next++, name);
        }
    }

    // The list is read over the current (default, so empty) user names: a shorter
    // list leaves the missing user layers unnamed and extra entries are ignored.
    // Entries of the built-in indices never override the built-in names.
    if (settings.hasLayers)
    {
        for (size_t i = kFirstUserLayer; i < static_cast<size_t>(kLayerCount); ++i)
            RegisterLayer(static_cast<uint32_t>(i), i < settings.layers.size() ? settings.layers[i] : EmptyString());
    }

    // This discards the default list made above, even when the stored one is empty. The entry of
    // ID 0 is therefore added back if it is missing, and only then is its position looked up,
    // since a stored list may hold it anywhere.
    m_SortingLayers = settings.sortingLayers;
    AddDefaultLayerIfNeeded();
    FindDefaultLayerIndex();
}

// ---------------------------------------------------------------------------
// Serialization

namespace
{
// Recorded in type trees with both name lists; the stored value must not change.
const TransferMetaFlags kNameListMetaFlags = static_cast<TransferMetaFlags>(0x800);

// Whether the field just transferred was in the data: the streamed kinds always
// have every field, the tolerant reader knows.
template<class TransferFunction>
bool WasFieldStored(TransferFunction&) { return true; }
// Being a non-template overload, this one is chosen over the template for a SafeBinaryRead.
bool WasFieldStored(SafeBinaryRead& transfer) { return transfer.DidReadLastProperty(); }

// Version 1 stored no "layers" list but one string field per layer; only the user
// layers that are present count.
template<class TransferFunction>
void TransferVersion1Layers(TransferFunction& transfer, TagManager::StoredSettings& settings)
{
    // Sized to all 32 layers so that indices match the version 2 list; fields that are absent
    // leave their slot empty. hasLayers keeps its initial true, so LoadStoredSettings applies the
    // result.
    settings.layers.assign(TagManager::kLayerCount, std::string());
    for (int i = 0; i < TagManager::kLayerCount; ++i)
    {
        char name[32];
        // Index 3 asks for "Builtin Layer 3" and index 8 for "User Layer 8". The built-in fields
        // are transferred as well, but their values are dropped.
        snprintf(name, sizeof(name), i < static_cast<int>(TagManager::kFirstUserLayer) ? "Builtin Layer %d" : "User Layer %d", i);
        std::string layer;
        transfer.Transfer(layer, name);
        if (i >= static_cast<int>(TagManager::kFirstUserLayer) && WasFieldStored(transfer))
            settings.layers[i] = layer;
    }
}
}  // namespace

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    StoredSettings settings;
    // Only a write takes the current settings. A pass that neither writes nor reads works on empty
    // settings and leaves the manager as it is.
    if (transfer.IsWriting())
        settings = GetStoredSettings();
    transfer.Transfer(settings.tags, "tags", kNameListMetaFlags);
    // Has to follow the tags directly, because it reports on the last field transferred. If the
    // tags were absent, the load skips them and only the built-in ones remain.
    settings.hasTags = WasFieldStored(transfer);
    if (transfer.IsOldVersion(1))
    {
        TransferVersion1Layers(transfer, settings);
    }
    else
    {
        transfer.Transfer(settings.layers, "layers", kNameListMetaFlags);
        settings.hasLayers = WasFieldStored(transfer);
    }
    transfer.Transfer(settings.sortingLayers, "m_SortingLayers");
    if (transfer.IsReading())
        LoadStoredSettings(settings);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(TagManager)

TagManager* GetTagManager()
{
    Object* manager = GetManagerFromContext(ManagerContext::kTagManager);
    // The context hands back a plain Object, so its class is checked before the cast below.
    if (manager == nullptr || !manager->IsDerivedFrom(kTagManagerClassID))
        return nullptr;
    return static_cast<TagManager*>(manager);
}
