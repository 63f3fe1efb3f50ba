/*
 * Turns tag texts into integer IDs through one ordered map, made on first use and seeded with the
 * built-in texts. Each public function takes the lock and then calls the Locked helpers, which
 * take no lock themselves and rely on the caller holding it. A new ID is the map's size at the
 * moment of insertion, so the numbering depends on entries never being removed singly.
 */
#include "Runtime/Shading/ShaderTags.h"

#include <map>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace shadertag
{
    namespace
    {
        struct CaseInsensitiveLess
        {
            bool operator()(const std::string& a, const std::string& b) const { return StrICmp(a.c_str(), b.c_str()) < 0; }
        };
        typedef std::map<std::string, int, CaseInsensitiveLess> TagMap;

        // Array order gives the IDs, so it must match the BuiltinTag enum: "LIGHTMODE" goes in at
        // size 0 and "SHADOWSUPPORT" at size 11.
        const char* const kBuiltinTexts[kBuiltinTagCount] = {"LIGHTMODE", "SHADOWCASTER", "SHADOWCOLLECTOR", "Vertex", "VertexLM", "VertexLMRGBM",
                                                             "true", "QUEUE", "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT"};

        // Materials read their tags while they load, which may be on the loading
        // thread: one lock guards the map. It outlives static destruction.
        struct TagsLockTag;
        Mutex& TagsLock() { return ImmortalMutex<TagsLockTag>(); }
        TagMap* s_ShaderTagIDs = nullptr;   // guarded by TagsLock

        int RegisterLocked(TagMap& tags, const std::string& text)
        {
            // Equal ignoring case: the key keeps its first spelling.
            auto found = tags.lower_bound(text);
            if (found != tags.end() && !tags.key_comp()(text, found->first))
                return found->second;
            // With the twelve built-ins in place, the first new text gets 12 and the next 13; a
            // later "queue" finds "QUEUE" above and gets 7.
            const int id = static_cast<int>(tags.size());
            tags.emplace_hint(found, text, id);
            return id;
        }

        TagMap& TagsLocked()
        {
            if (!s_ShaderTagIDs)
            {
                s_ShaderTagIDs = VEZOD_NEW(TagMap, kMemShader)();
                for (const char* text : kBuiltinTexts)
                    RegisterLocked(*s_ShaderTagIDs, text);
            }
            return *s_ShaderTagIDs;
        }
    }

    void Initialize()
    {
        AutoLock lock(TagsLock());
        TagsLocked();
    }

    void Cleanup()
    {
        AutoLock lock(TagsLock());
        VEZOD_DELETE(s_ShaderTagIDs, kMemShader);
    }

    int GetShaderTagID(const std::string& text)
    {
        AutoLock lock(TagsLock());
        return RegisterLocked(TagsLocked(), text);
    }

    std::string GetShaderTagName(int id)
    {
        AutoLock lock(TagsLock());
        for (const auto& entry : TagsLocked())
            if (entry.second == id)
                return entry.first;
        return "<unknown tag>";
    }
}
