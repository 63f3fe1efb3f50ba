#include "Runtime/Shading/GpuProgramVariants.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GpuProgram.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramCreation.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramParameters.h"
#include "Runtime/GraphicsDevice/Programs/SubProgramAccess.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/Shading/Language/ParserGlobals.h"

namespace Rizuzev
{
    namespace
    {
        const int kStartBuckets = 32;

        ShaderKeywordSet EmptyCacheKey()
        {
            // Words 0 and 1 all ones, words 2 and 3 zero: every one of the first
            // 64 keywords at once, which no pass context asks for.
            ShaderKeywordSet key;
            for (int i = 0; i < 64; ++i)
                key.Enable(i);
            return key;
        }

        bool IsNullRenderer()
        {
            GfxDevice* device = GetUncheckedGfxDevice();
            return device != nullptr && device->GetRenderer() == kGfxRendererNull;
        }

        bool Contains(const dynamic_array<ShaderKeywordSet>& sets, const ShaderKeywordSet& set)
        {
            for (const ShaderKeywordSet& entry : sets)
                if (entry == set)
                    return true;
            return false;
        }

        void DestroyThroughDevice(SubProgram* subProgram)
        {
            // The device only drops what it may have bound of it; the object is ours.
            if (GfxDevice* device = GetUncheckedGfxDevice())
                device->DestroySubProgram(subProgram);
            VEZOD_DELETE(subProgram, kMemShader);
        }

        SubProgramFields ReadFields(const SubProgram* subProgram)
        {
            SubProgramFields fields;
            SubProgram* editable = const_cast<SubProgram*>(subProgram);
            fields.program = editable->GetGpuProgram();
            fields.params = &editable->GetParameters();
            return fields;
        }

        struct InstallReaderAtStart
        {
            InstallReaderAtStart() { InstallSubProgramReader(); }
        } s_InstallReaderAtStart;
    }

    void InstallSubProgramReader()
    {
        SetSubProgramReader(&ReadFields);
    }

    // ---- SubProgram ----

    SubProgram::SubProgram(const std::string& source, PropertyNamesSet* propertyNames)
        : m_Parameters(VEZOD_NEW(GpuProgramParameters, kMemShader)())
        , m_Channels(VEZOD_NEW(ChannelAssigns, kMemShader)())
        , m_GpuProgram(nullptr)
        , m_Source(source)
        , m_ShaderName(g_LastParsedShaderName)
        , m_PropertyNames(propertyNames)
    {
    }

    SubProgram::~SubProgram()
    {
        if (m_GpuProgram)
        {
            if (GfxDevice* device = GetUncheckedGfxDevice())
                device->DestroyGpuProgram(m_GpuProgram);
            m_GpuProgram = nullptr;
        }
        VEZOD_DELETE(m_Parameters, kMemShader);
        VEZOD_DELETE(m_Channels, kMemShader);
    }

    void SubProgram::EnsureCompiled()
    {
        if (m_GpuProgram)
            return;
        GfxDevice* device = GetUncheckedGfxDevice();
        if (!device)
            return;
        CreateGpuProgramOutput output;
        output.propertyNames = m_PropertyNames;
        output.shaderName = m_ShaderName.c_str();
        m_GpuProgram = device->CreateGpuProgram(m_Source.c_str(), output);
        device->SetGpuProgramName(m_GpuProgram, m_ShaderName.c_str());
        if (output.params)
            *m_Parameters = *output.params;
        if (output.channelAssigns)
            *m_Channels = *output.channelAssigns;
        if (m_GpuProgram)
        {
            std::string().swap(m_Source);
            std::string().swap(m_ShaderName);
        }
    }

    // ---- Program ----

    size_t Program::ShaderKeywordHashFunctor::operator()(const ShaderKeywordSet& set) const
    {
        const uint64_t k = static_cast<uint64_t>(set.GetWord(0)) | (static_cast<uint64_t>(set.GetWord(1)) << 32);
        const uint64_t t = k + (k << 12) + 0x7ED55D16ull;
        const uint32_t low = static_cast<uint32_t>(t);
        const uint32_t a = low ^ (low >> 19) ^ 0xC761C23Cu;
        return static_cast<uint32_t>(a + (a << 5) + 0x165667B1u);
    }

    Program::Program(int expectedVariants, ShaderType shaderType)
        : ThreadSharedObject(kMemShader)
        , m_SubPrograms(kMemShader)
        , m_VariantKeywords(kMemShader)
        , m_VariantCache(kStartBuckets / 2)
        , m_GpuProgramID(-1)
        , m_ShaderType(shaderType)
        , m_UnsupportedVariants(kMemShader)
        , m_LastAnswer(nullptr)
        , m_HasLastAnswer(false)
        , m_ReceivedSubPrograms(false)
        , m_SupportsShadows(false)
    {
        m_VariantCache.set_empty_key(EmptyCacheKey());
        if (expectedVariants > 0)
        {
            m_SubPrograms.reserve(static_cast<size_t>(expectedVariants));
            m_VariantKeywords.reserve(static_cast<size_t>(expectedVariants));
        }
    }

    Program::~Program()
    {
        for (SubProgram* subProgram : m_SubPrograms)
            DestroyThroughDevice(subProgram);
    }

    void Program::ResetCache()
    {
        VariantCache fresh(kStartBuckets / 2);
        fresh.set_empty_key(EmptyCacheKey());
        m_VariantCache.swap(fresh);
        m_HasLastAnswer = false;
        m_LastAnswer = nullptr;
    }

    void Program::AddSubProgram(SubProgram* subProgram)
    {
        if (!subProgram)
            return;
        m_ReceivedSubPrograms = true;
        GpuProgram* compiled = subProgram->GetGpuProgram();
        if (compiled && !compiled->IsSupported() && !IsNullRenderer())
        {
            m_UnsupportedVariants.push_back(subProgram->GetKeywords());
            DestroyThroughDevice(subProgram);
            return;
        }
        m_SubPrograms.push_back(subProgram);
        m_VariantKeywords.push_back(subProgram->GetKeywords());
    }

    SubProgram* Program::GetMatchingSubProgram(const Shader*, const Pass*, const ShaderKeywordSet& wanted, ShaderKeywordSet& outKeywords,
                                               ShaderSnippetResult& outResult)
    {
        outResult = kShaderSnippetFound;
        if (m_SubPrograms.size() == 0 && m_GpuProgramID == -1)
        {
            outKeywords = wanted;
            return nullptr;
        }

        if (m_HasLastAnswer && m_LastWanted == wanted)
        {
            outKeywords = m_LastAnswer ? m_LastAnswer->GetKeywords() : wanted;
            return m_LastAnswer;
        }
        outKeywords = wanted;
        VariantCache::const_iterator cached = m_VariantCache.find(wanted);
        if (cached != m_VariantCache.end())
        {
            if (cached->second)
                outKeywords = cached->second->GetKeywords();
            m_LastWanted = wanted;
            m_LastAnswer = cached->second;
            m_HasLastAnswer = true;
            return cached->second;
        }

        SubProgram* answer = nullptr;
        const int index = FindBestMatchingShaderKeywordSet(wanted, m_VariantKeywords, &m_UnsupportedVariants);
        if (index >= 0 && static_cast<size_t>(index) < m_SubPrograms.size())
            answer = m_SubPrograms[index];
        if (answer)
        {
            outKeywords = answer->GetKeywords();
            answer->EnsureCompiled();
            GpuProgram* compiled = answer->GetGpuProgram();
            const bool usable = (compiled && compiled->IsSupported()) || IsNullRenderer();
            if (!usable)
            {
                MarkVariantAsUnsupported(wanted);
                MarkVariantAsUnsupported(answer->GetKeywords());
                outResult = kShaderSnippetNotSupported;
                m_ReceivedSubPrograms = true;
                return answer;
            }
        }
        m_VariantCache.insert(std::make_pair(wanted, answer));
        return answer;
    }

    SubProgram* Program::FindBestMatchingSubProgram(const ShaderKeywordSet& wanted) const
    {
        const int index = FindBestMatchingShaderKeywordSet(wanted, m_VariantKeywords, &m_UnsupportedVariants);
        if (index < 0 || static_cast<size_t>(index) >= m_SubPrograms.size())
            return nullptr;
        return m_SubPrograms[index];
    }

    void Program::MarkVariantAsUnsupported(const ShaderKeywordSet& keywords)
    {
        if (!Contains(m_UnsupportedVariants, keywords))
            m_UnsupportedVariants.push_back(keywords);
    }

    void Program::RemoveVariants(const dynamic_array<ShaderKeywordSet>& keywordSets)
    {
        ResetCache();
        for (const ShaderKeywordSet& removed : keywordSets)
        {
            size_t i = 0;
            while (i < m_SubPrograms.size())
            {
                if (m_VariantKeywords[i] != removed)
                {
                    ++i;
                    continue;
                }
                DestroyThroughDevice(m_SubPrograms[i]);
                const size_t last = m_SubPrograms.size() - 1;
                m_SubPrograms[i] = m_SubPrograms[last];
                m_VariantKeywords[i] = m_VariantKeywords[last];
                m_SubPrograms.pop_back();
                m_VariantKeywords.pop_back();
            }
        }
    }

    bool Program::IsSupported(const Shader*) const
    {
        return m_ReceivedSubPrograms && m_SubPrograms.size() > 0;
    }

    void Program::ComputeSupportsShadows()
    {
        m_SupportsShadows = false;
        for (const ShaderKeywordSet& set : m_VariantKeywords)
        {
            if (set.IsEnabled(keywords::kShadowsDepth) || set.IsEnabled(keywords::kShadowsScreen) || set.IsEnabled(keywords::kShadowsCube))
            {
                m_SupportsShadows = true;
                return;
            }
        }
    }
}
