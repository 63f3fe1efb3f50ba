/*
 * Decides what the device can run and carries out passes when they are drawn. IsSubShaderSupported
 * has SetupPassOptions turn the LightMode tags into numbers and drops what IsPassSupported
 * refuses; PostLoad reads those numbers for the render path mask, so it has to come later. Passes
 * are reference counted, because subshaders can share them. Grab passes share one global record of
 * borrowed textures, which is emptied by ClearGrabPassFrameState.
 */
#include "Runtime/Shading/ShaderPass.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/MurmurHash.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramParameters.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/Shading/GpuProgramVariants.h"
#include "Runtime/Shading/Language/ParserGlobals.h"
#include "Runtime/Shading/ShaderTags.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace Rizuzev
{
    // Indexed by pass type, so the order must match the enum and the table below. The names are in
    // capitals because only the tag's text is converted before comparing.
    const char* const kPassLightModeTypeNames[kPassTypeCount] = {
        "ALWAYS", "VERTEX", "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD",
        "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED", "META",
    };
    // The render path of each light mode, used as a bit number in the mask: VERTEX is 0, both
    // VERTEXLM modes 1, the forward modes 2, the prepass modes 3 and DEFERRED 4. The modes with 5
    // are those that ContributesToMask keeps out of the mask.
    const int kPassLightModeToRenderPath[kPassTypeCount] = {5, 0, 1, 1, 2, 2, 3, 3, 5, 5, 4, 5};

    namespace
    {
        // Converts a to z only, so the result does not depend on the locale.
        std::string Upper(const std::string& text)
        {
            std::string copy = text;
            for (char& c : copy)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            return copy;
        }

        // The second text must already be in capitals.
        bool EqualsIgnoringCase(const std::string& a, const char* b)
        {
            return Upper(a) == b;
        }

        // Returns a pointer so that an absent tag differs from one whose value is 0. It points
        // into the map and lasts only as long as the entry.
        const int* FindTag(const ShaderTagMap& tags, int tag)
        {
            ShaderTagMap::const_iterator found = tags.find(tag);
            return found != tags.end() ? &found->second : nullptr;
        }

        bool ContributesToMask(int lightMode)
        {
            return (lightMode >= kPassVertex && lightMode <= kPassLightPrePassFinal) || lightMode == kPassDeferred;
        }
    }

    // ---- Pass ----

    namespace
    {
        // Copies the current camera's view into a grab texture and publishes it.
        void ApplyGrabPass(FastPropertyName name);
    }

    // Starts with one reference, which belongs to the creator and passes to the subshader through
    // AddPass.
    Pass::Pass(PassType type) : m_Type(type), m_RefCount(1), m_RequiredOptions(0) {}

    void Pass::Release()
    {
        if (--m_RefCount == 0)
        {
            // The macro gets a local variable, as this itself cannot be assigned to.
            Pass* self = this;
            VEZOD_DELETE(self, kMemShader);
        }
    }

    // Works out the light mode and options from the tags alone, so running it again on a shared
    // pass gives the same result. No LightMode tag means Always; an unknown one is reported and
    // also treated as Always.
    void Pass::SetupPassOptions()
    {
        int lightMode = kPassAlways;
        if (const int* value = FindTag(m_Tags, shadertag::kLightMode))
        {
            const std::string name = shadertag::GetShaderTagName(*value);
            lightMode = -1;
            for (int i = 0; i < kPassTypeCount && lightMode < 0; ++i)
                if (EqualsIgnoringCase(name, kPassLightModeTypeNames[i]))
                    lightMode = i;
            if (lightMode < 0)
            {
                ErrorString(("Invalid lightMode: " + name).c_str());
                lightMode = kPassAlways;
            }
        }
        m_State.m_LightMode = lightMode;
        m_RequiredOptions = 0;
        // Searched for anywhere in the text, in any case, so the tag may list further options.
        if (const int* value = FindTag(m_Tags, shadertag::kRequireOptions))
            if (Upper(shadertag::GetShaderTagName(*value)).find("SOFTVEGETATION") != std::string::npos)
                m_RequiredOptions = 1;
    }

    bool Pass::IsPassSupported() const
    {
        switch (m_Type)
        {
            // A use pass has nothing to draw; the builder puts the passes it names in its place.
            case kPassUse:
                return false;
            // Has no programs to check, so only the means for copying the screen count.
            case kPassGrab:
                return GetGrabPassTextures() != nullptr && GetGrabPassTextures()->RenderTexturesEnabled() &&
                       gGraphicsCaps.npotRT > 0 && gGraphicsCaps.supportsGrabPass;
            default:
                break;
        }
        // Both stages are required. One can be missing because the text had none or because
        // RemoveUnsupportedPrograms took it away.
        if (!m_State.GetProgram(kShaderVertex))
        {
            printf_console("WARNING: Shader ");
            printf_console("Unsupported: '%s' - Pass '%s' has no vertex shader\n", g_LastParsedShaderName.c_str(), m_Name.c_str());
            return false;
        }
        if (!m_State.GetProgram(kShaderFragment))
        {
            printf_console("WARNING: Shader ");
            printf_console("Unsupported: '%s' - Pass '%s' has no fragment shader\n", g_LastParsedShaderName.c_str(), m_Name.c_str());
            return false;
        }
        return m_State.IsShaderStateSupported();
    }

    // Only a normal pass yields channels to draw with; a grab pass does its copy and returns null.
    const ChannelAssigns* Pass::ApplyPass(uint32_t key, const PropertySheet* sheet, ShaderPassContext& context, const Shader* shader, int)
    {
        if (m_Type == kPassNormal)
            return m_State.ApplyShaderState(key, sheet, context, shader, this);
        if (m_Type == kPassGrab)
            ApplyGrabPass(m_GrabTextureName);
        return nullptr;
    }

    // The textures are borrowed from the render buffer manager. The pointers must be dropped when
    // they go back to it.
    GrabPassState s_GrabState;

    VEZOD_INTERFACE_SLOT(IGrabPassTextures, s_GrabPassTextures, GetGrabPassTextures, SetGrabPassTextures);

    namespace
    {
        FastPropertyName DefaultGrabTextureName()
        {
            static FastPropertyName s_Name;
            if (!s_Name.IsValid())
                s_Name.Init("_GrabTexture");
            return s_Name;
        }

        // Takes a buffer from the pool, or returns null if there is no pool or no buffer. The size
        // is that of the active target, else the camera's rectangle rounded to whole pixels, so
        // 799.6 gives 800. The caller has to give the buffer back.
        RenderTexture* TakeGrabTexture(IGrabPassTextures& textures, const CurrentCameraInfo& camera)
        {
            RenderBufferManager* pool = GetRenderBufferManagerPtr();
            if (pool == nullptr)
                return nullptr;
            int width, height;
            if (!textures.GetActiveTargetSize(width, height))
            {
                width = static_cast<int>(camera.pixelRect.width + 0.5f);
                height = static_cast<int>(camera.pixelRect.height + 0.5f);
            }
            RenderTexture* texture = pool->GetTempBuffer(width, height, kDepthFormat24, camera.usingHDR ? kRTFormatDefaultHDR : kRTFormatDefault, 0,
                                                         kRTReadWriteDefault, 1);
            if (texture != nullptr)
                textures.SetName(*texture, "GrabPass Temp");
            return texture;
        }

        void Grab(IGrabPassTextures& textures, const CurrentCameraInfo& camera, RenderTexture& texture)
        {
            const RectInt rect = RectfToRectInt(camera.renderRect);
            textures.GrabPixels(texture, rect.x, rect.y, rect.width, rect.height);
        }

        void ApplyGrabPass(FastPropertyName name)
        {
            IGrabPassTextures* textures = GetGrabPassTextures();
            CurrentCameraInfo camera;
            // Without a camera nothing is copied or published.
            if (textures == nullptr || !GetCurrentCamera(camera))
                return;
            RenderTexture* texture = nullptr;
            if (!name.IsValid())
            {
                // Every unnamed grab copies the screen anew.
                if (s_GrabState.unnamed != nullptr)
                    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
                        pool->ReleaseTempBuffer(s_GrabState.unnamed);
                // Stored even when null, so that the pointer just released does not stay behind.
                s_GrabState.unnamed = texture = TakeGrabTexture(*textures, camera);
                if (texture != nullptr)
                    Grab(*textures, camera, *texture);
            }
            else
            {
                bool found = false;
                // A name that already has a texture is not copied again: later draws see the
                // screen as it was at the first grab. Entries without a texture are passed over,
                // so a name can appear more than once after failed tries.
                for (const std::pair<FastPropertyName, RenderTexture*>& entry : s_GrabState.named)
                    if (entry.first == name && entry.second != nullptr)
                    {
                        texture = entry.second;
                        found = true;
                        break;
                    }
                if (!found)
                {
                    // Recorded also without a texture; the next draw tries again.
                    texture = TakeGrabTexture(*textures, camera);
                    s_GrabState.named.push_back(std::make_pair(name, texture));
                    if (texture != nullptr)
                        Grab(*textures, camera, *texture);
                }
            }
            if (texture == nullptr)
                return;
            // Published on each draw, also when the texture was only reused.
            textures->Publish(*texture, name.IsValid() ? name : DefaultGrabTextureName());
        }
    }

    // Gives the textures back to the pool and forgets them. Without a pool they are only
    // forgotten.
    void ClearGrabPassFrameState()
    {
        RenderBufferManager* pool = GetRenderBufferManagerPtr();
        if (pool != nullptr)
        {
            if (s_GrabState.unnamed != nullptr)
                pool->ReleaseTempBuffer(s_GrabState.unnamed);
            for (const std::pair<FastPropertyName, RenderTexture*>& entry : s_GrabState.named)
                if (entry.second != nullptr)
                    pool->ReleaseTempBuffer(entry.second);
        }
        s_GrabState.unnamed = nullptr;
        s_GrabState.named.clear();
    }

    // Hands nothing back, unlike ClearGrabPassFrameState: it is for when the temporary textures
    // are already gone, and the stored pointers must not be used again.
    void Pass::DidClearAllTempRenderTextures()
    {
        s_GrabState.unnamed = nullptr;
        s_GrabState.named.clear();
    }

    // Hashes the pass address, the keywords and the values of each stage, packed in that order.
    // The first loop picks the variants and adds up their sizes, the second writes the values. As
    // the address takes part, a hash means nothing outside the running process.
    uint32_t Pass::ComputePassValuesHash(const ShaderKeywordSet& keywords, const PropertySheet* sheet, const ShaderPassContext& context,
                                         const Shader* shader)
    {
        const size_t header = sizeof(void*) + sizeof(ShaderKeywordSet);
        GpuProgramParameters* stages[kShaderTypeCount] = {};
        size_t total = header;
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            Program* program = m_State.GetProgram(static_cast<ShaderType>(stage));
            if (!program)
                continue;
            ShaderKeywordSet used;
            ShaderSnippetResult result;
            SubProgram* sub = program->GetMatchingSubProgram(shader, this, keywords, used, result);
            if (!sub)
                continue;
            stages[stage] = &sub->GetParameters();
            // The size of the values is only asked for once the parameters are ready.
            if (!stages[stage]->IsReady())
                stages[stage]->MakeReady();
            // A negative size counts as 0 here and is skipped in the loop below, so the cursor
            // never passes the total.
            total += static_cast<size_t>(std::max(stages[stage]->GetValuesSize(), 0));
        }
        // Up to 1,984 bytes on the stack, more in temporary memory.
        uint8_t local[1984];
        dynamic_array<uint8_t> heap(kMemTempAlloc);
        uint8_t* buffer = local;
        if (total > sizeof(local))
        {
            heap.resize_initialized(total, 0);
            buffer = heap.data();
        }
        // Cleared so that bytes left unwritten are the same each time; stray stack contents would
        // change the hash.
        memset(buffer, 0, total);
        const Pass* self = this;
        memcpy(buffer, &self, sizeof(self));
        // The requested keywords are hashed, not the set that the matching variant reported.
        for (int word = 0; word < ShaderKeywordSet::kWordCount; ++word)
        {
            const uint32_t value = keywords.GetWord(word);
            memcpy(buffer + sizeof(void*) + word * sizeof(uint32_t), &value, sizeof(value));
        }
        uint8_t* cursor = buffer + header;
        for (GpuProgramParameters* params : stages)
        {
            if (!params || params->GetValuesSize() <= 0)
                continue;
            params->PrepareValues(sheet, context, cursor, buffer, nullptr, nullptr);
            cursor += params->GetValuesSize();
        }
        return MurmurHash2A(buffer, static_cast<int>(total), 0x9747b28cu);
    }

    // ---- SubShader ----

    SubShader::SubShader()
        : m_LOD(0)
        , m_Passes(kMemShader)
        , m_RenderPathMask(0)
        , m_HasForwardAddPass(false)
        , m_SupportsFullForwardShadows(false)
        , m_HasLitPasses(false)
        , m_CastsShadows(true)
        , m_ShadowCasterPassIndex(-1)
        , m_RenderQueue(-1)
    {
    }

    // Drops this subshader's references; a pass shared with another subshader lives on.
    SubShader::~SubShader()
    {
        for (Pass* pass : m_Passes)
            pass->Release();
    }

    // Shares the passes, one extra reference each, but has its own list. The render path mask,
    // queue and lit flags are not copied, so the copy needs a PostLoad of its own.
    SubShader* SubShader::CreateFromSubShader(const SubShader& source)
    {
        SubShader* copy = VEZOD_NEW(SubShader, kMemShader)();
        for (Pass* pass : source.m_Passes)
        {
            pass->Retain();
            copy->m_Passes.push_back(pass);
        }
        copy->m_Tags = source.m_Tags;
        copy->m_LOD = source.m_LOD;
        copy->m_CastsShadows = source.m_CastsShadows;
        copy->m_ShadowCasterPassIndex = source.m_ShadowCasterPassIndex;
        return copy;
    }

    // Later passes move down by one, so a loop must not advance after this and stored pass indices
    // go stale.
    void SubShader::RemovePassAt(size_t index)
    {
        m_Passes[index]->Release();
        m_Passes.erase(m_Passes.begin() + index, m_Passes.begin() + index + 1);
    }

    void SubShader::PostLoad()
    {
        m_RenderPathMask = 0;
        m_SupportsFullForwardShadows = false;
        m_HasLitPasses = false;
        bool hasAlways = false;
        for (Pass* pass : m_Passes)
        {
            const int mode = pass->GetState().m_LightMode;
            // For example, a vertex pass sets bit 0 and a forward pass bit 2, giving 1 + 4 = 5; a
            // deferred pass adds 16.
            if (ContributesToMask(mode))
                m_RenderPathMask |= 1 << kPassLightModeToRenderPath[mode];
            // Vertex, forward and prepass modes count as lit; lightmapped vertex modes and
            // deferred alone do not.
            if (m_RenderPathMask & ((1 << 0) | (1 << 2) | (1 << 3)))
                m_HasLitPasses = true;
            if (mode == kPassAlways)
                hasAlways = true;
            if (mode == kPassForwardAdd)
            {
                m_HasForwardAddPass = true;
                // The ShadowSupport tag counts by being there, whatever its value.
                m_SupportsFullForwardShadows |=
                    pass->GetState().GetSupportsFullForwardShadows() || FindTag(pass->GetTags(), shadertag::kShadowSupport) != nullptr;
            }
        }
        // A subshader with Always passes and none that sets a bit is offered to both the vertex
        // path (1) and the forward path (4).
        if (m_RenderPathMask == 0 && hasAlways)
            m_RenderPathMask = 5;
        m_ShadowCasterPassIndex = FindLightModePass(*this, kPassShadowCaster);
        // Only ever switches casting off, so a copy of a subshader that casts none stays that way.
        if (const int* value = FindTag(m_Tags, shadertag::kForceNoShadowCasting))
            if (*value == shadertag::kTrue)
                m_CastsShadows = false;
        // -1 means that the subshader names no queue; an unknown name is reported and leaves it
        // so.
        m_RenderQueue = -1;
        if (const int* value = FindTag(m_Tags, shadertag::kQueue))
        {
            const std::string name = shadertag::GetShaderTagName(*value);
            int queue = -1;
            if (ParseQueueAndOffset(name, queue))
                m_RenderQueue = queue;
            else
                ErrorString(("Undefined Queue: '" + name + "'").c_str());
        }
    }

    // Removes unsupported passes as it goes. It fails if no pass is left or if a pass fails that
    // the subshader cannot do without.
    bool SubShader::IsSubShaderSupported()
    {
        if (m_Passes.size() == 0)
        {
            printf_console("WARNING: Shader ");
            printf_console("Unsupported: '%s' - All passes removed\n", g_LastParsedShaderName.c_str());
            return false;
        }
        bool removed = false;
        std::set<int> droppedSlots;
        size_t i = 0;
        while (i < m_Passes.size())
        {
            Pass* pass = m_Passes[i];
            // Has to come first, as the light mode it sets is read below.
            pass->SetupPassOptions();
            if (pass->IsPassSupported())
            {
                ++i;
                continue;
            }
            // A failing pass without a LightMode, or with one of the vertex modes, makes the whole
            // subshader unsupported. Other modes cost only their render path.
            const int* mode = FindTag(pass->GetTags(), shadertag::kLightMode);
            if (!mode || *mode == shadertag::kVertex || *mode == shadertag::kVertexLM || *mode == shadertag::kVertexLMRGBM)
                return false;
            droppedSlots.insert(kPassLightModeToRenderPath[pass->GetState().m_LightMode]);
            RemovePassAt(i);
            removed = true;
        }
        // A render path is dropped as a whole: if a ForwardAdd pass fails, path 2 is recorded and
        // ForwardBase goes as well. A failing shadow caster records 5 and so takes the Always,
        // ShadowCollector and Meta passes with it.
        if (!droppedSlots.empty())
        {
            i = 0;
            while (i < m_Passes.size())
            {
                if (droppedSlots.count(kPassLightModeToRenderPath[m_Passes[i]->GetState().m_LightMode]))
                    RemovePassAt(i);
                else
                    ++i;
            }
        }
        // Removals shift the indices, so the shadow caster is looked up again.
        if (removed && m_ShadowCasterPassIndex != -1)
            m_ShadowCasterPassIndex = FindLightModePass(*this, kPassShadowCaster);
        if (m_Passes.size() > 0)
            return true;
        printf_console("WARNING: Shader ");
        printf_console("Unsupported: '%s' - All passes removed\n", g_LastParsedShaderName.c_str());
        return false;
    }

    // Matches the exact name and appends to the list. Each pass is retained for the caller, who
    // must hand that reference on or release it.
    void SubShader::FindNamedPasses(const std::string& name, dynamic_array<Pass*>& out) const
    {
        for (Pass* pass : m_Passes)
            if (pass->GetName() == name)
            {
                pass->Retain();
                out.push_back(pass);
            }
    }

    // Goes by the tag text, ignoring case, not by the light mode number. The first match wins; -1
    // means none.
    int FindLightModePass(const SubShader& subShader, ShaderPassType lightMode)
    {
        for (int i = 0; i < subShader.GetPassCount(); ++i)
        {
            const int* value = FindTag(subShader.GetPass(i)->GetTags(), shadertag::kLightMode);
            if (value && EqualsIgnoringCase(shadertag::GetShaderTagName(*value), kPassLightModeTypeNames[lightMode]))
                return i;
        }
        return -1;
    }

    // Reads a queue name in any case with an optional offset: "Geometry+1" gives 2000 + 1 = 2001
    // and "Transparent-100" gives 2900. A bare number is refused. On failure the queue is left
    // untouched.
    bool ParseQueueAndOffset(const std::string& text, int& queue)
    {
        static const struct
        {
            const char* name;
            int value;
        } kQueues[] = {{"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};
        const std::string upper = Upper(text);
        for (const auto& entry : kQueues)
        {
            const size_t length = strlen(entry.name);
            if (upper.compare(0, length, entry.name) != 0)
                continue;
            if (upper.size() == length)
            {
                queue = entry.value;
                return true;
            }
            const char* rest = upper.c_str() + length;
            char* end = nullptr;
            errno = 0;
            // 64 bits, so a number beyond int is clamped rather than wrapped.
            const long long offset = strtoll(rest, &end, 10);
            // No number follows, as in "GeometryLast", so this entry does not match.
            if (end == rest)
                continue;
            // Clamped before adding, because strtoll can return the largest 64-bit value and the
            // sum would overflow. The second clamp brings the sum back into int: an offset of
            // INT_MAX on 2000 ends at INT_MAX.
            const long long clamped = std::min<long long>(std::max<long long>(offset, INT_MIN), INT_MAX);
            const long long sum = static_cast<long long>(entry.value) + clamped;
            queue = static_cast<int>(std::min<long long>(std::max<long long>(sum, INT_MIN), INT_MAX));
            return true;
        }
        return false;
    }
}
