// The saved properties of a material: textures (with scale and offset), floats
// and colours, each keyed by interned property name, and the moves of values
// between them and a runtime property sheet.
//
// Colours are kept in gamma space; the runtime sheet receives them linearised
// where it marks the property as gamma-space and the project renders in linear
// colour space.
//
// Stored form: the three maps "m_TexEnvs", "m_Floats", "m_Colors" (version 2).
// The streamed writer sorts each map by the names' text (strcmp), so the written
// order does not depend on the order names were interned; the streamed readers
// take a count of zero or less as an empty map and stop at the end of the data
// whatever the count says; of two entries with the same name the first stays.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyNameSerialization.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Textures/Base/Texture.h"

#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"

// The index of the first property of that type and name that has a value
// slot in the sheet, or -1.
int FindPropertyWithValue(const Rizuzev::PropertySheet& sheet, Rizuzev::PropertySheet::PropertyType type, Rizuzev::FastPropertyName name);
// True when the sheet marks the property as gamma-space and the project
// renders in linear colour space: its values are converted on the way in and out.
bool IsLinearisedProperty(const Rizuzev::PropertySheet& sheet, int index);

class VezodPropertySheet
{
public:
    struct VezodTexEnv
    {
        Vector2f m_Scale{1.0f, 1.0f};
        Vector2f m_Offset{0.0f, 0.0f};
        PPtr<Texture> m_Texture;

        static const char* GetTypeString() { return "VezodTexEnv"; }
        // Texture first, then scale, then offset (not the order in memory).
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_Texture, "m_Texture");
            transfer.Transfer(m_Scale, "m_Scale");
            transfer.Transfer(m_Offset, "m_Offset");
        }
    };

    typedef Rizuzev::FastPropertyName Name;
    typedef std::map<Name, VezodTexEnv> TexEnvMap;
    typedef std::map<Name, float> FloatMap;
    typedef std::map<Name, ColorRGBAf> ColorMap;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    static const char* GetTypeString() { return "VezodPropertySheet"; }
    static constexpr int kVersion = 2;

    // Adds the defaults this sheet lacks (floats, vectors other than texture
    // auxiliaries, textures with their environments' scale and offset); present
    // entries keep their values. True when anything was added.
    bool AddNewRizuzevProps(const Rizuzev::PropertySheet& defaults);
    // Writes every saved value the sheet declares into it.
    void AssignDefinedPropertiesTo(Rizuzev::PropertySheet& sheet) const;
    // Adds the other sheet's entries this sheet lacks. True when anything was added.
    bool AddNewSerializedProps(const VezodPropertySheet& other);

    template<class T>
    static void MakeSorted(const std::map<Name, T>& map, std::vector<std::pair<Name, T>>& sorted)
    {
        sorted.clear();
        sorted.reserve(map.size());
        sorted.assign(map.begin(), map.end());
        std::sort(sorted.begin(), sorted.end(),
                  [](const std::pair<Name, T>& a, const std::pair<Name, T>& b) { return strcmp(a.first.GetName(), b.first.GetName()) < 0; });
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kVersion);
        if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        {
            for (auto& entry : m_TexEnvs)
                transfer.Transfer(entry.second.m_Texture, "m_Texture");
        }
        else if constexpr (std::is_same<TransferFunction, StreamedBinaryWrite<false>>::value
                           || std::is_same<TransferFunction, StreamedBinaryWrite<true>>::value)
        {
            WriteSorted(transfer, m_TexEnvs);
            WriteSorted(transfer, m_Floats);
            WriteSorted(transfer, m_Colors);
        }
        else if constexpr (std::is_same<TransferFunction, StreamedBinaryRead<false>>::value
                           || std::is_same<TransferFunction, StreamedBinaryRead<true>>::value)
        {
            ReadStreamed(transfer, m_TexEnvs);
            ReadStreamed(transfer, m_Floats);
            ReadStreamed(transfer, m_Colors);
        }
        else
        {
            transfer.Transfer(m_TexEnvs, "m_TexEnvs");
            transfer.Transfer(m_Floats, "m_Floats");
            transfer.Transfer(m_Colors, "m_Colors");
        }
    }

    // A count as stored (signed), then the entries: what the streamed readers
    // and writers of the saved properties and of a material's tags share.
    template<class Writer, class Entry>
    static void WriteEntries(Writer& transfer, std::vector<Entry>& entries)
    {
        int32_t count = static_cast<int32_t>(entries.size());
        transfer.Transfer(count, "size");
        for (Entry& entry : entries)
            transfer.Transfer(entry, "data");
    }
    // Zero or less reads as empty; reading stops at the end of the data.
    // Entries go in with insert, so of two with the same key the first stays.
    template<class Reader, class Map>
    static void ReadEntries(Reader& transfer, Map& map)
    {
        map.clear();
        int32_t count = 0;
        transfer.Transfer(count, "size");
        for (int32_t i = 0; i < count && !transfer.GetCachedReader().IsOutOfBounds(); ++i)
        {
            std::pair<typename Map::key_type, typename Map::mapped_type> entry;
            transfer.Transfer(entry, "data");
            if (!transfer.GetCachedReader().IsOutOfBounds())
                map.insert(std::move(entry));
        }
    }

private:
    template<class Writer, class T>
    static void WriteSorted(Writer& transfer, const std::map<Name, T>& map)
    {
        std::vector<std::pair<Name, T>> sorted;
        MakeSorted(map, sorted);
        WriteEntries(transfer, sorted);
    }
    template<class Reader, class T>
    static void ReadStreamed(Reader& transfer, std::map<Name, T>& map)
    {
        ReadEntries(transfer, map);
    }
};
