// The GPU program of one pass stage: its keyword-selected variants, compiled by
// the device on first use, and the choice of a variant for the keywords enabled
// at draw time.
//
// A sub-program is one variant: the program text as the shader delivers it (with
// the marker that tells the device which kind of program it is), the parameter
// and channel records the device reads, and the device program once compiled.
// A program lists its sub-programs with their keyword sets, remembers the sets
// the device turned out not to run, and caches every request by its keyword set
// (hits and misses alike), so repeated set-ups cost one hash lookup.
//
// Main thread only. Programs are shared by reference count between the builder
// and the render state that holds them; sub-programs are destroyed through the
// device, which on the threaded device defers it to the render thread.
#pragma once

#include <cstdint>
#include <string>

#include <sparsehash/dense_hash_map>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/ThreadSharedObject.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywordSet.h"

class ChannelAssigns;
class GpuProgram;
class GpuProgramParameters;
class Shader;
struct PropertyNamesSet;

namespace Rizuzev
{
    class Pass;

    // What a variant request found: a variant, or a variant the device cannot run.
    enum ShaderSnippetResult : int
    {
        kShaderSnippetFound = 0,
        kShaderSnippetNotSupported = 2
    };

    class SubProgram
    {
    public:
        // The shader name recorded for the device's debug label is the one of the
        // shader being parsed (empty outside a parse).
        SubProgram(const std::string& source, PropertyNamesSet* propertyNames);
        ~SubProgram();
        SubProgram(const SubProgram&) = delete;
        SubProgram& operator=(const SubProgram&) = delete;

        // Compiles through the device unless a GPU program exists. A text the
        // device cannot compile keeps its text and is tried again next time.
        void EnsureCompiled();

        GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
        GpuProgramParameters& GetParameters() { return *m_Parameters; }
        const GpuProgramParameters& GetParameters() const { return *m_Parameters; }
        ChannelAssigns& GetChannels() { return *m_Channels; }
        const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
        void SetKeywords(const ShaderKeywordSet& keywords) { m_Keywords = keywords; }
        const std::string& GetSource() const { return m_Source; }
        const std::string& GetShaderName() const { return m_ShaderName; }
        void SetShaderName(const std::string& name) { m_ShaderName = name; }

    private:
        GpuProgramParameters* m_Parameters;
        ChannelAssigns* m_Channels;
        GpuProgram* m_GpuProgram;
        ShaderKeywordSet m_Keywords;
        std::string m_Source;
        std::string m_ShaderName;
        PropertyNamesSet* m_PropertyNames;   // the owning pass's; not owned
    };

    class Program : public ThreadSharedObject
    {
    public:
        // Only the first two words (keywords 0-63, every built-in one) take part;
        // sets that differ above that hash equally and are told apart by equality.
        struct ShaderKeywordHashFunctor
        {
            size_t operator()(const ShaderKeywordSet& set) const;
        };
        typedef google::dense_hash_map<ShaderKeywordSet, SubProgram*, ShaderKeywordHashFunctor> VariantCache;

        Program(int expectedVariants, ShaderType shaderType);
        ~Program() override;

        // Takes ownership. A sub-program whose compiled program the device
        // refused is not kept: its keyword set is remembered as unsupported.
        void AddSubProgram(SubProgram* subProgram);

        // The variant for the wanted keywords, or null; outKeywords receives the
        // variant's own set. A variant the device cannot run comes back with
        // kShaderSnippetNotSupported and nothing cached, and both sets are
        // excluded from later searches.
        SubProgram* GetMatchingSubProgram(const Shader* shader, const Pass* pass, const ShaderKeywordSet& wanted, ShaderKeywordSet& outKeywords,
                                          ShaderSnippetResult& outResult);
        // What GetMatchingSubProgram would answer when the wanted set is the
        // one it answered last from its cache: true with that variant (null
        // for a remembered miss), else false and nothing is looked up.
        bool FindLastAnswer(const ShaderKeywordSet& wanted, SubProgram*& outAnswer) const
        {
            if (!m_HasLastAnswer || m_LastWanted != wanted)
                return false;
            outAnswer = m_LastAnswer;
            return true;
        }
        // The best variant with the unsupported sets excluded; no cache, no compilation.
        SubProgram* FindBestMatchingSubProgram(const ShaderKeywordSet& wanted) const;
        void MarkVariantAsUnsupported(const ShaderKeywordSet& keywords);
        // Destroys every variant compiled for one of the sets and empties the cache.
        // The order of the remaining variants is not kept.
        void RemoveVariants(const dynamic_array<ShaderKeywordSet>& keywordSets);
        bool IsSupported(const Shader* shader) const;
        void ComputeSupportsShadows();

        int GetSubProgramCount() const { return static_cast<int>(m_SubPrograms.size()); }
        SubProgram* GetSubProgram(int index) const { return m_SubPrograms[index]; }
        const dynamic_array<ShaderKeywordSet>& GetVariantKeywords() const { return m_VariantKeywords; }
        const dynamic_array<ShaderKeywordSet>& GetUnsupportedVariants() const { return m_UnsupportedVariants; }
        dynamic_array<ShaderKeywordSet>& GetUnsupportedVariants() { return m_UnsupportedVariants; }
        size_t GetCachedRequestCount() const { return m_VariantCache.size(); }
        int GetGpuProgramID() const { return m_GpuProgramID; }
        void SetGpuProgramID(int id) { m_GpuProgramID = id; }
        ShaderType GetShaderType() const { return m_ShaderType; }
        bool HasReceivedSubPrograms() const { return m_ReceivedSubPrograms; }
        bool GetSupportsShadows() const { return m_SupportsShadows; }

    private:
        void ResetCache();

        dynamic_array<SubProgram*> m_SubPrograms;
        dynamic_array<ShaderKeywordSet> m_VariantKeywords;
        VariantCache m_VariantCache;
        int m_GpuProgramID;
        ShaderType m_ShaderType;
        dynamic_array<ShaderKeywordSet> m_UnsupportedVariants;
        // The last request answered from the cache, and its answer: consecutive
        // draws nearly always want the same keywords, and this skips the hash
        // and probe of every pass application. Only ever a copy of a cache
        // entry, so it is dropped wherever the cache is.
        ShaderKeywordSet m_LastWanted;
        SubProgram* m_LastAnswer;
        bool m_HasLastAnswer;
        bool m_ReceivedSubPrograms;
        bool m_SupportsShadows;
    };

    // The sub-program reader of the device layer, installed at start-up; kept
    // callable so a test or tool that clears it can put it back.
    void InstallSubProgramReader();
}
