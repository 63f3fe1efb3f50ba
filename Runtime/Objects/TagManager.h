// Tags, layers and sorting layers: the names of three small vocabularies.
//
// Game objects store only numbers (a tag number, a layer index 0-31); this
// manager turns names into numbers and back. Sorting layers are an ordered list
// whose "value" is the position relative to the entry of unique ID 0
// ("Default"), so layers drawn before it have negative values.
//
// The name maps are deliberately independent: registering a name that is taken
// keeps the old entry in that direction only, so a name can be known under one
// number in one direction and another number in the other. Stored project
// settings rely on that first-wins behaviour, so it is kept.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/LabelAllocator.h"

class TagManager : public GlobalGameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

    static constexpr int kLayerCount = 32;
    static constexpr uint32_t kFirstUserTag = 20000;
    // The serialized tag list holds the user tags up to this number.
    static constexpr uint32_t kLastSerializedUserTag = 30000;
    static constexpr uint32_t kFirstUserLayer = 8;
    static constexpr uint32_t kUnknownTag = 0xFFFFFFFFu;

    struct SortingLayerEntry
    {
        std::string name;
        // Stored unsigned, compared as signed.
        uint32_t uniqueID = 0;

        static const char* GetTypeString() { return "SortingLayerEntry"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(name, "name");
            transfer.Transfer(uniqueID, "uniqueID");
        }
    };

    typedef std::map<std::string, uint32_t, std::less<std::string>,
                     LabelAllocator<std::pair<const std::string, uint32_t>, kMemResourceId> >
        StringToNumber;
    typedef std::map<uint32_t, std::string, std::less<uint32_t>,
                     LabelAllocator<std::pair<const uint32_t, std::string>, kMemResourceId> >
        NumberToString;

    TagManager(MemLabelId label, ObjectCreationMode mode);
    ~TagManager() override;

    void Reset() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    void Update() {}

    void RegisterDefaultTagsAndLayerMasks();

    // Tags.
    void RegisterTag(uint32_t tag, const std::string& name);
    uint32_t StringToTag(const std::string& name) const;
    const std::string& TagToString(uint32_t tag) const;
    // Every registered tag whose name is not empty.
    NumberToString GetTags() const;

    // Layers. The caller passes an index below 32.
    void RegisterLayer(uint32_t layer, const std::string& name);
    int StringToLayer(const std::string& name) const;
    // An index of 32 or more logs an error and gives the empty name.
    const std::string& LayerToString(uint32_t layer) const;

    // Sorting layers.
    int GetSortingLayerCount() const { return static_cast<int>(m_SortingLayers.size()); }
    std::string GetSortingLayerName(int index) const;
    // The index must be valid.
    int GetSortingLayerUniqueID(int index) const;
    std::string GetSortingLayerNameFromUniqueID(int id) const;
    int GetSortingLayerUniqueIDFromValue(int value) const;
    int GetSortingLayerUniqueIDFromName(const std::string& name) const;
    int GetSortingLayerIndexFromValue(int value) const;
    int GetSortingLayerValueFromUniqueID(int id) const;
    int GetSortingLayerValueFromName(const std::string& name) const;
    bool IsSortingLayerUniqueIDValid(int id) const;
    void FindDefaultLayerIndex();
    void AddDefaultLayerIfNeeded();
    const std::vector<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    int GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }

    // The stored settings, as the serialized form holds them.
    struct StoredSettings
    {
        // User tag names; an empty one takes no number.
        std::vector<std::string> tags;
        // Layer names by index; entries below index 8 are ignored on load.
        std::vector<std::string> layers;
        std::vector<SortingLayerEntry> sortingLayers;
        bool hasTags = true;
        bool hasLayers = true;
    };
    // What a write stores: user tags 20000-30000 in ascending number, all 32
    // layer names, the sorting layers as they stand.
    StoredSettings GetStoredSettings() const;
    // Every read: the defaults first, so built-in names always win, then the
    // stored user tags, user layers and sorting layers.
    void LoadStoredSettings(const StoredSettings& settings);

private:
    int FindSortingLayerPositionByID(int id) const;
    int FindSortingLayerPositionByName(const std::string& name) const;
    void LogConflict(const std::string& message) const;

    StringToNumber* m_StringToTag;
    NumberToString* m_TagToString;
    StringToNumber* m_StringToLayer;
    std::string m_LayerNames[kLayerCount];
    std::vector<SortingLayerEntry> m_SortingLayers;
    int m_DefaultSortingLayerIndex;
};

// The manager in context slot 2; null before the global managers are loaded.
TagManager* GetTagManager();
