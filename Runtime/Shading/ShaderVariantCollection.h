// A shader variant collection (class 200): for each shader, the variants
// (pass type and keyword set) to draw once off-screen, so that the device
// compiles and binds their programs before a frame needs them.
//
// The warmed-up flag is set by the first warm-up and cleared by every change;
// it is not stored. A stored collection may list variants in any order and
// twice: they are sorted and de-duplicated as they are read.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shading/ShaderVariantSet.h"

class DynamicVBO;
class Shader;

namespace Rizuzev
{
    class Pass;
}

class ShaderVariantCollection : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(ShaderVariantCollection, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    struct ShaderInfo
    {
        ShaderVariantSet variants;
        static const char* GetTypeString() { return "ShaderInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    typedef std::map<PPtr<Shader>, ShaderInfo> ShaderMap;

    // What WarmupShadersImpl calls for each variant that maps to a pass.
    typedef void WarmupFunction(Shader& shader, int subShaderIndex, Rizuzev::Pass& pass, const ShaderKeywordSet& keywords,
                                DynamicVBO* vbo, void* userData);

    ShaderVariantCollection(MemLabelId label, ObjectCreationMode mode);
    ~ShaderVariantCollection() override;

    // False for a null shader or a pass type outside 0-11; else true when the
    // variant is new.
    bool AddVariant(Shader* shader, int passType, const ShaderKeywordSet& keywords);
    bool RemoveVariant(Shader* shader, int passType, const ShaderKeywordSet& keywords);
    bool ContainsVariant(Shader* shader, int passType, const ShaderKeywordSet& keywords) const;
    bool AddVariant(Shader* shader, int passType, const std::vector<std::string>& keywordNames);
    bool RemoveVariant(Shader* shader, int passType, const std::vector<std::string>& keywordNames);
    bool ContainsVariant(Shader* shader, int passType, const std::vector<std::string>& keywordNames) const;
    void ClearVariants();

    int GetShaderCount() const { return static_cast<int>(m_Shaders.size()); }
    int GetVariantCount() const;
    bool IsWarmedUp() const { return m_WarmedUp; }
    const ShaderMap& GetShaders() const { return m_Shaders; }

    // Draws every variant once, the first time only (until the variants change).
    void WarmupShaders();
    void WarmupShadersImpl(WarmupFunction* function, DynamicVBO* vbo, void* userData);

    // A hidden collection made at run time.
    static ShaderVariantCollection* CreateShaderVariantCollection();

private:
    ShaderMap m_Shaders;
    bool m_WarmedUp;
};

// Draws every variant of every loaded shader once and prints
// "Shader warmup: %i shaders %i combinations %.3fs".
void WarmupAllShaders();
