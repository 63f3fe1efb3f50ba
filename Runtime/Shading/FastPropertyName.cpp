/*
 * Turns property-name strings into 32-bit values and back. Init looks a string up in one
 * process-wide registry and, at first sight, stores a private copy with either a tagged built-in
 * index or the next table position. GetName reverses this, sending tagged values to the built-in
 * name functions and plain ones to the table. Entries are only ever added, so a value stays valid
 * while the process runs, but plain values depend on registration order and can differ between
 * runs.
 */
#include "Runtime/Shading/FastPropertyName.h"

#include <cstring>
#include <map>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"

namespace Rizuzev
{
    namespace
    {
        struct CStringCompare
        {
            // Compares characters; the default order of const char* goes by address and would miss
            // an equal name held in another buffer.
            bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
        };

        // The map owns its key copies (kMemShader); the table points at the same
        // copies, one per plain name, in registration order. Interning happens while
        // shaders parse on the main thread and while serialized names are read on
        // the loading thread, so both sit behind one lock.
        struct Registry
        {
            std::map<const char*, int32_t, CStringCompare> names;
            dynamic_array<const char*> table{kMemDynamicArray};
            Mutex lock;
        };

        Registry& GetRegistry()
        {
            // Never destroyed: names may be asked for by static destructors.
            static Registry* registry = new Registry();
            return *registry;
        }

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
    }

    void FastPropertyName::Init(const char* name)
    {
        if (!name)
        {
            index = kInvalid;
            return;
        }
        Registry& registry = GetRegistry();
        // Held from lookup to insertion, or two threads bringing the same new name could both miss
        // and give it two values.
        AutoLock lock(registry.lock);
        auto found = registry.names.find(name);
        if (found != registry.names.end())
        {
            index = found->second;
            return;
        }
        const size_t length = strlen(name) + 1;
        char* copy = static_cast<char*>(VEZOD_MALLOC(kMemShader, length));
        memcpy(copy, name, length);
        int32_t value = Classify(copy);
        if (value == kInvalid)
        {
            // Size is read before the push, so it equals the copy's position: with 5 plain names
            // stored, the next gets 5. Built-in names enter the map only.
            value = static_cast<int32_t>(registry.table.size());
            registry.table.push_back(copy);
        }
        registry.names.emplace(copy, value);
        index = value;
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
        Registry& registry = GetRegistry();
        AutoLock lock(registry.lock);
        // The pointer outlives the lock because the copies are never freed, even if the table
        // itself reallocates.
        if (static_cast<size_t>(index) < registry.table.size())
            return registry.table[index];
        return "<noninit>";
    }

    int GetFastPropertyIndexByName(const char* name)
    {
        // Asking for an unknown name registers it; null yields kInvalid.
        FastPropertyName interned;
        interned.Init(name);
        return interned.index;
    }

    int GetFastPropertyNameCount()
    {
        Registry& registry = GetRegistry();
        AutoLock lock(registry.lock);
        return static_cast<int>(registry.table.size());
    }
}
