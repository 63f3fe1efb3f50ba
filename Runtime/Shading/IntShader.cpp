#include "Runtime/Shading/IntShader.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Shading/ShaderTags.h"

namespace Rizuzev
{
    namespace
    {
        const int kDefaultQueue = 2000;

        int TagValue(const ShaderTagMap& tags, int tag)
        {
            ShaderTagMap::const_iterator found = tags.find(tag);
            return found != tags.end() ? found->second : -1;
        }
    }

    IntShader::IntShader()
        : m_SubShaders(kMemShader)
        , m_ActiveSubShaderIndex(0)
        , m_RenderQueue(kDefaultQueue)
        , m_MaximumLOD(-1)
        , m_IgnoreProjector(false)
        , m_DisableBatching(0)
        , m_HasLitPasses(false)
        , m_StateBlockProperties(kMemShader)
        , m_DefaultProperties(VEZOD_NEW(PropertySheet, kMemShader)(kMemShader))
    {
        for (int& slot : m_RenderPathSubShader)
            slot = -1;
    }

    IntShader::~IntShader()
    {
        m_DefaultProperties->Release();
        for (SubShader* subShader : m_SubShaders)
            VEZOD_DELETE(subShader, kMemShader);
    }

    void IntShader::PostLoad()
    {
        // Looked up once and kept.
        static const int kDisableBatching = shadertag::GetShaderTagID("DisableBatching");
        static const int kTrueValue = shadertag::GetShaderTagID("true");
        static const int kLodFading = shadertag::GetShaderTagID("LodFading");

        m_HasLitPasses = false;
        for (SubShader* subShader : m_SubShaders)
        {
            subShader->PostLoad();
            m_HasLitPasses |= subShader->HasLitPasses();
        }
        const int maximumLOD = m_MaximumLOD == -1 ? g_GlobalMaximumShaderLOD : m_MaximumLOD;
        int active = -1;
        for (int slot = 0; slot < kRenderPathSlotCount; ++slot)
        {
            m_RenderPathSubShader[slot] = -1;
            for (int i = 0; i < GetSubShaderCount(); ++i)
            {
                const SubShader& subShader = *m_SubShaders[i];
                if (subShader.GetPassCount() == 0 || subShader.m_LOD > maximumLOD)
                    continue;
                if (active == -1)
                    active = i;
                if (subShader.GetRenderPathMask() & (1 << slot))
                {
                    m_RenderPathSubShader[slot] = i;
                    break;
                }
            }
            if (slot == 1 || m_RenderPathSubShader[slot] == -1)
                continue;
            for (int lower = 0; lower < slot; ++lower)
                if (m_RenderPathSubShader[lower] != -1 && m_RenderPathSubShader[lower] < m_RenderPathSubShader[slot])
                {
                    m_RenderPathSubShader[slot] = -1;
                    break;
                }
        }
        m_ActiveSubShaderIndex = active == -1 ? 0 : active;

        m_RenderQueue = kDefaultQueue;
        m_IgnoreProjector = false;
        m_DisableBatching = 0;
        if (m_SubShaders.size() == 0)
            return;
        const ShaderTagMap& tags = GetActiveSubShader().GetTags();
        const int queue = TagValue(tags, shadertag::kQueue);
        if (queue != -1)
        {
            const std::string name = shadertag::GetShaderTagName(queue);
            int parsed = kDefaultQueue;
            if (ParseQueueAndOffset(name, parsed))
                m_RenderQueue = parsed;
            else
                ErrorString(("Undefined Queue: '" + name + "'").c_str());
        }
        m_IgnoreProjector = TagValue(tags, shadertag::kIgnoreProjector) == shadertag::kTrue;
        const int batching = TagValue(tags, kDisableBatching);
        m_DisableBatching = batching == -1 ? 0 : batching == kTrueValue ? 1 : batching == kLodFading ? 2 : 0;
    }

    void IntShader::SetMaximumShaderLOD(int lod)
    {
        if (m_MaximumLOD == lod)
            return;
        m_MaximumLOD = lod;
        PostLoad();
    }

    int IntShader::GetTag(int tag, bool activeSubShaderOnly) const
    {
        if (activeSubShaderOnly)
            return m_SubShaders.size() > 0 ? TagValue(GetActiveSubShader().GetTags(), tag) : -1;
        for (SubShader* subShader : m_SubShaders)
        {
            const int value = TagValue(subShader->GetTags(), tag);
            if (value != -1)
                return value;
        }
        return -1;
    }

    int IntShader::GetRenderQueue(int subShaderIndex) const
    {
        if (subShaderIndex < 0 || subShaderIndex >= GetSubShaderCount())
            return m_RenderQueue;
        const int queue = m_SubShaders[subShaderIndex]->GetRenderQueue();
        return queue == -1 ? m_RenderQueue : queue;
    }

    const std::string* IntShader::GetDependency(const std::string& name) const
    {
        for (const auto& dependency : m_DependencyNames)
            if (dependency.first == name)
                return &dependency.second;
        return nullptr;
    }

    PropertySheet* IntShader::CreatePropertySheet(MemLabelId label) const
    {
        return VEZOD_NEW(PropertySheet, label)(label, *m_DefaultProperties);
    }

    void IntShader::CreateStateBlocksForKey(uint32_t key, const PropertySheet* sheet, const ShaderPassContext& context)
    {
        for (SubShader* subShader : m_SubShaders)
            for (int i = 0; i < subShader->GetPassCount(); ++i)
                subShader->GetPass(i)->GetState().BuildDeviceStates(key, sheet, context);
    }

    void IntShader::RemoveUnsupportedSubShaders()
    {
        for (size_t i = m_SubShaders.size(); i-- > 0;)
        {
            if (m_SubShaders[i]->IsSubShaderSupported())
                continue;
            VEZOD_DELETE(m_SubShaders[i], kMemShader);
            m_SubShaders.erase(m_SubShaders.begin() + i, m_SubShaders.begin() + i + 1);
        }
    }

    void IntShader::CollectStateBlockProperties()
    {
        for (SubShader* subShader : m_SubShaders)
            for (int i = 0; i < subShader->GetPassCount(); ++i)
                subShader->GetPass(i)->GetState().FindPropsAffectingStateBlocks(m_DefaultProperties, m_StateBlockProperties);
    }
}
