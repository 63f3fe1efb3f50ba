/*
 * Turns property names into 32-bit values and back through one registry guarded by one lock. Init
 * builds the registry on first use, then looks the text up in the map; a new text is copied and
 * classified, and only a plain name also gets a place in the table. GetName goes the other way,
 * through the table or the device's built-in names. Functions ending in Locked expect the caller
 * to hold the lock already. Values stay meaningful only until StaticCleanup.
 */
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"

#include <cstring>
#include <map>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Core/Strings/UTF8.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"

namespace Rizuzev
{
    namespace
    {
        // Orders keys by their text; the default order for pointers would compare addresses and
        // miss equal names held in different buffers.
        struct CStringCompare
        {
            bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
        };

        // The map owns its key copies (kMemShader); the table points at the same
        // copies, one per plain name, in registration order, so the text of value n
        // is table[n].
        struct Registry
        {
            std::map<const char*, int32_t, CStringCompare> names;
            dynamic_array<const char*> table{kMemDynamicArray};
        };

        // Interning happens while shaders parse on the main thread and while
        // serialized names are read on the loading thread, so the whole registry
        // sits behind one lock. The lock lives in static storage that is never
        // destroyed: static destructors may still print a name.
        struct RegistryLockTag;
        Mutex& RegistryLock() { return ImmortalMutex<RegistryLockTag>(); }
        // Guarded by RegistryLock; zero-initialised before any constructor runs.
        Registry* s_Registry = nullptr;

        // Puts the table's tag in the top two bits over the index found: built-in matrix 5 becomes
        // 0x80000005, which is negative as an int32_t. kInvalid here means a plain name, not a
        // failure.
        int32_t Classify(const char* name)
        {
            int index = 0;
            if (IsVectorBuiltinParam(name, &index))
                return static_cast<int32_t>(FastPropertyName::kBuiltinVectorTag | static_cast<uint32_t>(index));
            if (IsMatrixBuiltinParam(name, &index))
                return static_cast<int32_t>(FastPropertyName::kBuiltinMatrixTag | static_cast<uint32_t>(index));
            if (IsTexEnvBuiltinParam(name, &index))
                return static_cast<int32_t>(FastPropertyName::kBuiltinTexEnvTag | static_cast<uint32_t>(index));
            return FastPropertyName::kInvalid;
        }

        int32_t InternLocked(Registry& registry, const char* name)
        {
            auto found = registry.names.find(name);
            if (found != registry.names.end())
                return found->second;
            const size_t length = strlen(name) + 1;
            char* copy = static_cast<char*>(VEZOD_MALLOC_ALIGNED(kMemShader, length, 16));
            memcpy(copy, name, length);
            int32_t value = Classify(copy);
            if (value == FastPropertyName::kInvalid)
            {
                // The size before the push is the position the copy takes, so the first name
                // interned, "_MainTex", gets 0 and the next, "_LightPos", gets 1.
                value = static_cast<int32_t>(registry.table.size());
                registry.table.push_back(copy);
            }
            // The key must be the copy: the caller's text may be a stack buffer, as in
            // ScriptingStringToProperty.
            registry.names.emplace(copy, value);
            return value;
        }

        Registry& RegistryLocked()
        {
            if (!s_Registry)
            {
                s_Registry = VEZOD_NEW(Registry, kMemShader)();
                // Goes straight to InternLocked, since Init would take the lock that the caller
                // already holds.
                for (const char* name : CommonPropertyNames::kNames)
                    InternLocked(*s_Registry, name);
            }
            return *s_Registry;
        }

        void StaticInitializeCallback(void*) { CommonPropertyNames::StaticInitialize(); }
        void StaticCleanupCallback(void*) { CommonPropertyNames::StaticCleanup(); }
        RegisterRuntimeInitializeAndCleanup s_PropertyNamesRegistration(StaticInitializeCallback, StaticCleanupCallback, 0);
    }

    void FastPropertyName::Init(const char* name)
    {
        if (!name)
        {
            index = kInvalid;
            return;
        }
        AutoLock lock(RegistryLock());
        index = InternLocked(RegistryLocked(), name);
    }

    void FastPropertyName::InitBy28BitHash(uint32_t hash)
    {
        index = kInvalid;
        AutoLock lock(RegistryLock());
        // Does not build the registry, so before its first use every hash gives -1, even that of a
        // common name.
        if (!s_Registry)
            return;
        // Every key, built-in names included, in ascending strcmp order; a later
        // match overwrites an earlier one.
        for (const auto& entry : s_Registry->names)
            if (GenerateFastPropertyName28BitHash(entry.first) == hash)
                index = entry.second;
    }

    const char* FastPropertyName::GetName() const
    {
        if (index == kInvalid)
            return "<noninit>";
        if (IsBuiltinVector())
            return GetBuiltinVectorParamName(BuiltinIndex());
        if (IsBuiltinMatrix())
            return GetBuiltinMatrixParamName(BuiltinIndex());
        if (IsBuiltinTexEnv())
            return GetBuiltinTexEnvParamName(BuiltinIndex());
        // The table may grow (and move) while another thread interns; the texts
        // themselves never move.
        AutoLock lock(RegistryLock());
        // Tagged values and -1 have returned by now, so the top two bits are clear and the cast
        // cannot turn a negative value into a huge position.
        if (s_Registry && static_cast<size_t>(index) < s_Registry->table.size())
            return s_Registry->table[index];
        return "<noninit>";
    }

    int GetFastPropertyIndexByName(const char* name)
    {
        FastPropertyName interned;
        interned.Init(name);
        return interned.index;
    }

    // Builds the registry if need be, so the common names are counted even before anything else is
    // interned. Built-in names have no table entry and are left out.
    int GetFastPropertyNameCount()
    {
        AutoLock lock(RegistryLock());
        return static_cast<int>(RegistryLocked().table.size());
    }

    uint32_t GenerateFastPropertyName28BitHash(const char* name)
    {
        if (!name)
            name = "";
        return CRCDone(CRCFeed(CRCBegin(), name, strlen(name))) & 0x0FFFFFFFu;
    }

    namespace CommonPropertyNames
    {
        void StaticInitialize()
        {
            // Comes before the registry, because interning the common names asks the built-in
            // lookups about each one.
            InitializeBuiltinShaderParamNames();
            AutoLock lock(RegistryLock());
            RegistryLocked();
        }

        void StaticCleanup()
        {
            {
                AutoLock lock(RegistryLock());
                if (s_Registry)
                {
                    // The map's keys are the only owners of the texts; the table points at the
                    // same copies, so freeing through it as well would free them twice. Destroying
                    // the map afterwards compares no keys, so the freed texts are not read.
                    for (const auto& entry : s_Registry->names)
                        VEZOD_FREE(kMemShader, const_cast<char*>(entry.first));
                    VEZOD_DELETE(s_Registry, kMemShader);
                }
            }
            CleanupBuiltinShaderParamNames();
        }
    }
}

int ScriptingStringToProperty(const uint16_t* characters, int length)
{
    constexpr int kStackBufferSize = 256;
    if (characters == nullptr || length < 0)
        return -1;
    Rizuzev::FastPropertyName name;
    // Strictly less, to leave room for the terminator: 255 characters still fit, 256 take the
    // UTF-8 path. Length 0 is no error and interns the empty text.
    bool ascii = length < kStackBufferSize;
    // Characters below 0x80 are the same single byte in UTF-8, which is why narrowing them gives
    // the name the other path would give.
    for (int i = 0; ascii && i < length; ++i)
        ascii = characters[i] < 0x80;
    if (ascii)
    {
        char narrow[kStackBufferSize];
        for (int i = 0; i < length; ++i)
            narrow[i] = static_cast<char>(characters[i]);
        narrow[length] = '\0';
        name.Init(narrow);
        return name.index;
    }
    std::string utf8;
    ConvertUTF16toUTF8(characters, length, utf8);
    name.Init(utf8.c_str());
    return name.index;
}
