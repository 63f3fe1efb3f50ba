// The runtime form of a parsed shader: its subshaders (its own, then copies of
// the fallback's), the subshader in use and the one serving each render path,
// and the shader-wide values drawing needs (queue, maximum LOD, projector and
// batching flags, default property values, the properties render states read).
//
// Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Shading/ShaderPass.h"

namespace Rizuzev
{
    class PropertySheet;
    class ShaderPassContext;

    class IntShader
    {
    public:
        IntShader();
        ~IntShader();
        IntShader(const IntShader&) = delete;
        IntShader& operator=(const IntShader&) = delete;

        // Redoes every subshader's summary, the active subshader, the render
        // path slots and the tag-derived values.
        void PostLoad();
        // Re-runs PostLoad only when the value changes.
        void SetMaximumShaderLOD(int lod);
        int GetMaximumShaderLOD() const { return m_MaximumLOD; }
        // Restricted: the active subshader's value; otherwise the first subshader
        // with the tag. -1 when absent.
        int GetTag(int tag, bool activeSubShaderOnly) const;
        int GetRenderQueue(int subShaderIndex) const;
        int GetRenderQueue() const { return m_RenderQueue; }
        const std::string* GetDependency(const std::string& name) const;
        // A copy of the default values; the caller owns it.
        PropertySheet* CreatePropertySheet(MemLabelId label) const;
        void CreateStateBlocksForKey(uint32_t key, const PropertySheet* sheet, const ShaderPassContext& context);
        // Deletes the subshaders this device cannot use (last to first).
        void RemoveUnsupportedSubShaders();
        // Collects the properties the remaining passes' render states read.
        void CollectStateBlockProperties();

        // Takes ownership.
        void AddSubShader(SubShader* subShader) { m_SubShaders.push_back(subShader); }
        int GetSubShaderCount() const { return static_cast<int>(m_SubShaders.size()); }
        SubShader& GetSubShader(int index) const { return *m_SubShaders[index]; }
        int GetActiveSubShaderIndex() const { return m_ActiveSubShaderIndex; }
        SubShader& GetActiveSubShader() const { return *m_SubShaders[m_ActiveSubShaderIndex]; }
        int GetRenderPathSubShader(int slot) const { return m_RenderPathSubShader[slot]; }
        bool GetIgnoreProjector() const { return m_IgnoreProjector; }
        int GetDisableBatching() const { return m_DisableBatching; }
        bool HasLitPasses() const { return m_HasLitPasses; }
        const dynamic_array<int>& GetStateBlockProperties() const { return m_StateBlockProperties; }
        // The sheet of declared defaults (created empty); the shader holds one reference.
        PropertySheet& GetDefaultProperties() { return *m_DefaultProperties; }

        std::string m_CustomEditorName;
        std::string m_FallbackName;
        std::vector<std::pair<std::string, std::string>> m_DependencyNames;

    private:
        dynamic_array<SubShader*> m_SubShaders;
        int m_RenderPathSubShader[kRenderPathSlotCount];
        int m_ActiveSubShaderIndex;
        int m_RenderQueue;
        int m_MaximumLOD;
        bool m_IgnoreProjector;
        int m_DisableBatching;
        bool m_HasLitPasses;
        dynamic_array<int> m_StateBlockProperties;
        PropertySheet* m_DefaultProperties;
    };
}
