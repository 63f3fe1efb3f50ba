// Passes and subshaders of a runtime shader. A pass is one draw's worth of
// render state and programs, or a grab pass that copies the screen into a
// texture; passes are shared (use-pass statements and fallbacks) and counted.
// A subshader is an ordered list of passes with tags, a level of detail and the
// summary the render loops read: the render paths it serves, forward-add and
// shadow-caster passes, and its queue.
//
// Main thread only; pass reference counts take no locks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Properties/PropertyNamesSet.h"
#include "Runtime/Shading/ShaderState.h"

class ChannelAssigns;
class RenderTexture;
class Shader;

namespace Rizuzev
{
    class PropertySheet;
    class ShaderPassContext;

    enum ShaderPassType : int
    {
        kPassAlways = 0,
        kPassVertex,
        kPassVertexLM,
        kPassVertexLMRGBM,
        kPassForwardBase,
        kPassForwardAdd,
        kPassLightPrePassBase,
        kPassLightPrePassFinal,
        kPassShadowCaster,
        kPassShadowCollector,
        kPassDeferred,
        kPassMeta,
        kPassTypeCount
    };
    extern const char* const kPassLightModeTypeNames[kPassTypeCount];
    // The render path slot (0-4) a light mode serves, 5 for none.
    extern const int kPassLightModeToRenderPath[kPassTypeCount];
    constexpr int kRenderPathSlotCount = 5;

    typedef std::map<int, int> ShaderTagMap;

    class Pass
    {
    public:
        enum PassType : int
        {
            kPassNormal = 0,
            kPassUse = 1,
            kPassGrab = 2
        };

        explicit Pass(PassType type);
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

        void Retain() { ++m_RefCount; }
        // Frees the pass with its last reference.
        void Release();
        int GetRefCount() const { return m_RefCount; }

        // The light mode (stored in the state) and the required options, from the tags.
        void SetupPassOptions();
        bool IsPassSupported() const;
        // Sets the device up for drawing with the pass; the vertex channel
        // assigns, or null (use and grab passes always).
        const ChannelAssigns* ApplyPass(uint32_t key, const PropertySheet* sheet, ShaderPassContext& context, const Shader* shader, int passIndex);
        // A hash of everything the pass's programs would read for the keywords:
        // the pass, the keyword set and the prepared values of every stage.
        uint32_t ComputePassValuesHash(const ShaderKeywordSet& keywords, const PropertySheet* sheet, const ShaderPassContext& context,
                                       const Shader* shader);

        ShaderState& GetState() { return m_State; }
        const ShaderState& GetState() const { return m_State; }
        PassType GetType() const { return m_Type; }
        const std::string& GetName() const { return m_Name; }
        void SetName(const std::string& name) { m_Name = name; }
        ShaderTagMap& GetTags() { return m_Tags; }
        const ShaderTagMap& GetTags() const { return m_Tags; }
        int GetRequiredOptions() const { return m_RequiredOptions; }
        FastPropertyName GetGrabTextureName() const { return m_GrabTextureName; }
        void SetGrabTextureName(FastPropertyName name) { m_GrabTextureName = name; }
        PropertyNamesSet& GetPropertyNames() { return m_PropertyNames; }

        // Forgets every grab texture without giving it back: the temporary
        // render-texture pool was emptied.
        static void DidClearAllTempRenderTextures();

        // Through Release only.
        ~Pass() = default;

    private:
        ShaderState m_State;
        std::string m_Name;
        PassType m_Type;
        int m_RefCount;
        int m_RequiredOptions;
        ShaderTagMap m_Tags;
        FastPropertyName m_GrabTextureName;
        PropertyNamesSet m_PropertyNames;
    };

    class SubShader
    {
    public:
        SubShader();
        ~SubShader();
        SubShader(const SubShader&) = delete;
        SubShader& operator=(const SubShader&) = delete;

        // A copy sharing the passes; its summary is redone by PostLoad.
        static SubShader* CreateFromSubShader(const SubShader& source);

        // Takes over the caller's reference.
        void AddPass(Pass* pass) { m_Passes.push_back(pass); }
        void PostLoad();
        // Drops the passes this device cannot run where the subshader can do
        // without them; false when it cannot be used at all.
        bool IsSubShaderSupported();
        // Appends (retained) every pass named exactly so.
        void FindNamedPasses(const std::string& name, dynamic_array<Pass*>& out) const;

        int GetPassCount() const { return static_cast<int>(m_Passes.size()); }
        Pass* GetPass(int index) const { return m_Passes[index]; }
        ShaderTagMap& GetTags() { return m_Tags; }
        const ShaderTagMap& GetTags() const { return m_Tags; }
        int m_LOD;
        int GetRenderPathMask() const { return m_RenderPathMask; }
        bool HasForwardAddPass() const { return m_HasForwardAddPass; }
        bool SupportsFullForwardShadows() const { return m_SupportsFullForwardShadows; }
        bool HasLitPasses() const { return m_HasLitPasses; }
        bool CastsShadows() const { return m_CastsShadows; }
        int GetShadowCasterPassIndex() const { return m_ShadowCasterPassIndex; }
        int GetRenderQueue() const { return m_RenderQueue; }

    private:
        void RemovePassAt(size_t index);

        dynamic_array<Pass*> m_Passes;
        ShaderTagMap m_Tags;
        int m_RenderPathMask;
        bool m_HasForwardAddPass;
        bool m_SupportsFullForwardShadows;
        bool m_HasLitPasses;
        bool m_CastsShadows;
        int m_ShadowCasterPassIndex;
        int m_RenderQueue;
    };

    // The grab textures of the current render loop: the most recent unnamed
    // grab's, and one per named grab pass applied since the last clear (the
    // first grab of a name is reused by later draws).
    struct GrabPassState
    {
        RenderTexture* unnamed = nullptr;
        dynamic_array<std::pair<FastPropertyName, RenderTexture*> > named;
    };
    extern GrabPassState s_GrabState;
    // What grab passes ask of render textures, whose class this code does not
    // link: GrabPassTextures.cpp (with the material classes) sets it at start-up
    // and clears it at clean-up. Null: grab passes are unsupported and grab
    // nothing.
    class IGrabPassTextures
    {
    public:
        virtual ~IGrabPassTextures() {}
        virtual bool RenderTexturesEnabled() = 0;
        // The active render texture's size; false when the screen is active.
        virtual bool GetActiveTargetSize(int& width, int& height) = 0;
        virtual void SetName(RenderTexture& texture, const char* name) = 0;
        // Copies the rectangle of the current target into the texture.
        virtual void GrabPixels(RenderTexture& texture, int x, int y, int width, int height) = 0;
        // Filters the texture bilinearly and binds it as a global texture.
        virtual void Publish(RenderTexture& texture, FastPropertyName name) = 0;
    };
    IGrabPassTextures* GetGrabPassTextures();
    void SetGrabPassTextures(IGrabPassTextures* textures);
    // Gives every grab texture back to the temporary pool and empties the
    // state; after each render loop.
    void ClearGrabPassFrameState();

    // The first pass whose light mode tag names the light mode, or -1.
    int FindLightModePass(const SubShader& subShader, ShaderPassType lightMode);

    // A queue name ("Background" 1000, "Geometry" 2000, "AlphaTest" 2450,
    // "Transparent" 3000, "Overlay" 4000, any case) with an optional decimal
    // offset ("Transparent+1" is 3001). Offsets beyond int are clamped and the
    // sum saturates. False (queue unchanged) for anything else.
    bool ParseQueueAndOffset(const std::string& text, int& queue);
}
