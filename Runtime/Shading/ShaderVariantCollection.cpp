/*
 * Keeps sets of variants per shader and draws them ahead of use with an invisible triangle. Both
 * warm-up entry points open a WarmupScope, which prepares the device and one shared chunk, and
 * send their variants through its Draw. A collection walks its own variants through
 * WarmupShadersImpl and a callback, while WarmupAllShaders walks the loaded shaders directly.
 * Adding, removing or clearing variants drops the warmed-up flag, so that the next WarmupShaders
 * draws again.
 */
#include "Runtime/Shading/ShaderVariantCollection.h"

#include <cstring>
#include <memory>
#include <set>

#include "Platform/Linux/SystemInfo/TimeSinceStartup.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Shading/GpuProgramVariants.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Shading/ShaderState.h"

namespace
{
    // A variant as stored: the keyword names joined by spaces, and the pass type.
    struct StoredVariant
    {
        std::string keywords;
        int32_t passType = 0;

        static const char* GetTypeString() { return "VariantInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(keywords, "keywords");
            transfer.Transfer(passType, "passType");
        }
    };

    ShaderVariantInfo MakeVariant(int passType, const ShaderKeywordSet& keywords)
    {
        ShaderVariantInfo variant;
        variant.passType = passType;
        variant.keywords = keywords;
        return variant;
    }

    // Position, normal, colour, two texture coordinates and tangent: 60 bytes.
    const uint32_t kWarmupChannels = 0x9F;
    const uint32_t kWarmupStride = 60;

    // The device in a frame, a three-vertex chunk of zeros (a triangle without
    // area), a full-screen projection and the pass context's keywords saved.
    class WarmupScope
    {
    public:
        // An early return leaves m_Ready false, and callers must then draw nothing. The destructor
        // still runs and undoes just the steps that were reached.
        WarmupScope()
        {
            if (!IsGfxDevice())
                return;
            m_Device = GetGfxDevice();
            if (!m_Device->IsInsideFrame())
            {
                m_Device->BeginFrame();
                // Set before the state check, so that a frame begun on a device that turns out
                // invalid is still ended by the destructor.
                m_BeganFrame = true;
                if (!m_Device->IsValidState())
                    return;
            }
            if (m_Device->GetRenderer() == kGfxRendererNull)
                return;
            DynamicVBO& vbo = m_Device->GetDynamicVBO();
            if (!vbo.GetChunk(kWarmupStride, 3, 0, kPrimitiveTriangleStrip, &m_Chunk))
                return;
            if (m_Chunk.vbPtr != nullptr)
                memset(m_Chunk.vbPtr, 0, kWarmupStride * 3);
            // The chunk is filled once and released with its 3 vertices and no indices; every Draw
            // of this scope then reuses it.
            vbo.ReleaseChunk(m_Chunk, 3, 0);
            m_Matrices.reset(new DeviceMVPMatricesState(*m_Device));
            LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, *m_Device);
            // The shared pass context must exist before its keywords are read. They are copied
            // here because each Draw overwrites them.
            Rizuzev::ShaderPassContextStaticInitialize();
            m_SavedKeywords = Rizuzev::g_SharedPassContext->GetKeywords();
            m_Ready = true;
        }
        ~WarmupScope()
        {
            // Keywords were saved only if the constructor got to its end; otherwise
            // m_SavedKeywords still has its default value and must not be copied back.
            if (m_Ready)
                Rizuzev::g_SharedPassContext->GetKeywords() = m_SavedKeywords;
            m_Matrices.reset();
            if (m_BeganFrame)
                m_Device->EndFrame();
        }
        bool Ready() const { return m_Ready; }
        // Dereferences m_Device, so call it only once Ready() has answered true.
        DynamicVBO* VBO() { return &m_Device->GetDynamicVBO(); }

        // One pass application and one draw of the chunk.
        void Draw(Shader& shader, Rizuzev::Pass& pass, const ShaderKeywordSet& keywords)
        {
            Rizuzev::ShaderPassContext& context = *Rizuzev::g_SharedPassContext;
            context.GetKeywords() = keywords;
            Rizuzev::IntShader& runtime = *shader.GetRizuzevShader();
            // Property values come from the shader's defaults, as no material is involved. The
            // keywords set above must be in place first, since applying the pass picks the
            // variants from them.
            const ChannelAssigns* channels = pass.ApplyPass(0, &runtime.GetDefaultProperties(), context, &shader, 0);
            if (channels == nullptr)
                return;
            // Only channels that the chunk holds and the variant reads go into the declaration: a
            // source map of 0x103 gives 0x9F & 0x103 = 0x03.
            const uint32_t mask = kWarmupChannels & channels->GetSourceMap();
            VertexDeclaration* declaration = GetMeshVertexFormatManager().GetDefault(kWarmupChannels)->GetVertexDeclaration(mask);
            m_Device->GetDynamicVBO().DrawChunk(m_Chunk, *channels, declaration, kWarmupStride);
        }

    private:
        GfxDevice* m_Device = nullptr;
        bool m_BeganFrame = false;
        bool m_Ready = false;
        DynamicVBOChunkHandle m_Chunk;
        std::unique_ptr<DeviceMVPMatricesState> m_Matrices;
        ShaderKeywordSet m_SavedKeywords;
    };

    // Adapts Draw to the WarmupFunction signature. userData must point to the live WarmupScope;
    // the VBO argument goes unused because the scope reaches the buffer itself.
    void WarmupOneVariant(Shader& shader, int, Rizuzev::Pass& pass, const ShaderKeywordSet& keywords, DynamicVBO*, void* userData)
    {
        static_cast<WarmupScope*>(userData)->Draw(shader, pass, keywords);
    }
}

// Works through a temporary list that holds keywords as names. Writing and remapping fill it from
// the set first; reading starts with it empty, lets the transfer fill it and then rebuilds the
// set.
template<class TransferFunction>
void ShaderVariantCollection::ShaderInfo::Transfer(TransferFunction& transfer)
{
    std::vector<StoredVariant> stored;
    if (transfer.IsWriting() || transfer.IsRemapPPtrTransfer())
    {
        for (const ShaderVariantInfo& variant : variants.Variants())
        {
            StoredVariant s;
            keywords::KeywordSetToString(variant.keywords, s.keywords);
            s.passType = variant.passType;
            stored.push_back(s);
        }
    }
    // Stored as the set it is in memory: a file's type tree names it "set",
    // and a tree that differs from ours sends the file to the slower
    // tolerant reader.
    transfer.TransferWithTypeString(stored, "variants", "set");
    if (transfer.IsReading())
    {
        // Variants go straight into the backing vector, possibly unsorted and repeated, so
        // Normalize must run before the set is searched or changed.
        std::vector<ShaderVariantInfo>& read = variants.StoredVariants();
        read.clear();
        for (const StoredVariant& s : stored)
        {
            ShaderVariantInfo variant;
            keywords::StringToKeywordSet(s.keywords, variant.keywords);
            variant.passType = s.passType;
            read.push_back(variant);
        }
        variants.Normalize();
    }
}

ShaderVariantCollection::ShaderVariantCollection(MemLabelId label, ObjectCreationMode mode) : Super(label, mode), m_WarmedUp(false)
{
}

ShaderVariantCollection::~ShaderVariantCollection() = default;

template<class TransferFunction>
void ShaderVariantCollection::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shaders, "m_Shaders");
}

bool ShaderVariantCollection::AddVariant(Shader* shader, int passType, const ShaderKeywordSet& keywords)
{
    if (shader == nullptr || !IsValidVariantPassType(passType))
        return false;
    // Indexing the map creates the shader's entry on its first variant. A duplicate answers false
    // and leaves the warmed-up flag alone, so adding a known variant again causes no second
    // warm-up.
    if (!m_Shaders[PPtr<Shader>(shader)].variants.Insert(MakeVariant(passType, keywords)))
        return false;
    m_WarmedUp = false;
    return true;
}

bool ShaderVariantCollection::RemoveVariant(Shader* shader, int passType, const ShaderKeywordSet& keywords)
{
    if (shader == nullptr || !IsValidVariantPassType(passType))
        return false;
    // Uses find, not indexing, so that a request for an unknown shader adds no entry. An entry
    // whose last variant goes stays in the map: GetShaderCount still counts it.
    auto found = m_Shaders.find(PPtr<Shader>(shader));
    if (found == m_Shaders.end() || !found->second.variants.Remove(MakeVariant(passType, keywords)))
        return false;
    m_WarmedUp = false;
    return true;
}

bool ShaderVariantCollection::ContainsVariant(Shader* shader, int passType, const ShaderKeywordSet& keywords) const
{
    if (shader == nullptr || !IsValidVariantPassType(passType))
        return false;
    auto found = m_Shaders.find(PPtr<Shader>(shader));
    return found != m_Shaders.end() && found->second.variants.Contains(MakeVariant(passType, keywords));
}

bool ShaderVariantCollection::AddVariant(Shader* shader, int passType, const std::vector<std::string>& keywordNames)
{
    return AddVariant(shader, passType, KeywordNamesToSet(keywordNames));
}

bool ShaderVariantCollection::RemoveVariant(Shader* shader, int passType, const std::vector<std::string>& keywordNames)
{
    return RemoveVariant(shader, passType, KeywordNamesToSet(keywordNames));
}

bool ShaderVariantCollection::ContainsVariant(Shader* shader, int passType, const std::vector<std::string>& keywordNames) const
{
    return ContainsVariant(shader, passType, KeywordNamesToSet(keywordNames));
}

void ShaderVariantCollection::ClearVariants()
{
    m_Shaders.clear();
    m_WarmedUp = false;
}

int ShaderVariantCollection::GetVariantCount() const
{
    int count = 0;
    for (const auto& entry : m_Shaders)
        count += static_cast<int>(entry.second.variants.size());
    return count;
}

// Finds one pass for each variant: the first subshader within the global LOD limit that has a pass
// for the variant's type. With a limit of 200 and subshaders of LOD 300, 150 and 100, the first is
// skipped and the third is tried only if the second has no such pass. Variants without a match are
// passed over silently.
void ShaderVariantCollection::WarmupShadersImpl(WarmupFunction* function, DynamicVBO* vbo, void* userData)
{
    const int maximumLOD = Shader::GetGlobalMaximumShaderLOD();
    for (const auto& entry : m_Shaders)
    {
        Shader* shader = entry.first;
        if (shader == nullptr || shader->GetRizuzevShader() == nullptr)
            continue;
        Rizuzev::IntShader& runtime = *shader->GetRizuzevShader();
        for (const ShaderVariantInfo& variant : entry.second.variants.Variants())
        {
            if (variant.passType > 11)
                continue;
            for (int s = 0; s < runtime.GetSubShaderCount(); ++s)
            {
                Rizuzev::SubShader& subShader = runtime.GetSubShader(s);
                if (subShader.m_LOD > maximumLOD)
                    continue;
                const int passIndex = Rizuzev::FindLightModePass(subShader, static_cast<Rizuzev::ShaderPassType>(variant.passType));
                if (passIndex < 0)
                    continue;
                Rizuzev::Pass& pass = *subShader.GetPass(passIndex);
                if (pass.GetType() == Rizuzev::Pass::kPassNormal)
                    function(*shader, s, pass, variant.keywords, vbo, userData);
                // The search ends at this subshader even when the pass found is not a normal one;
                // the callback then does not run for the variant.
                break;
            }
        }
    }
}

void ShaderVariantCollection::WarmupShaders()
{
    // The flag is set first: a device that cannot draw leaves the collection
    // warmed up as well.
    if (m_WarmedUp)
        return;
    m_WarmedUp = true;
    if (m_Shaders.empty())
        return;
    WarmupScope scope;
    if (!scope.Ready())
        return;
    WarmupShadersImpl(&WarmupOneVariant, scope.VBO(), &scope);
}

ShaderVariantCollection* ShaderVariantCollection::CreateShaderVariantCollection()
{
    ShaderVariantCollection* collection =
        static_cast<ShaderVariantCollection*>(Object::Produce(kShaderVariantCollectionClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (collection == nullptr)
        return nullptr;
    // Nothing is read from a file for this object, so the reset and the awake step are called by
    // hand before it is given out.
    collection->Reset();
    collection->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    collection->SetHideFlags(61);
    return collection;
}

// Unlike WarmupShadersImpl, this applies no LOD limit and goes through all subshaders of a shader,
// using the two sets to skip passes and programs it has already met.
void WarmupAllShaders()
{
    WarmupScope scope;
    if (!scope.Ready())
        return;
    const double start = GetTimeSinceStartup();
    dynamic_array<Object*> shaders(kMemTempAlloc);
    Object::FindObjectsOfType(kShaderClassID, shaders);
    std::set<const Rizuzev::Pass*> seenPasses;
    std::set<const Rizuzev::Program*> seenPrograms;
    int shaderCount = 0, combinations = 0;
    for (Object* object : shaders)
    {
        Shader& shader = static_cast<Shader&>(*object);
        Rizuzev::IntShader* runtime = shader.GetRizuzevShader();
        if (runtime == nullptr)
            continue;
        ++shaderCount;
        for (int s = 0; s < runtime->GetSubShaderCount(); ++s)
        {
            Rizuzev::SubShader& subShader = runtime->GetSubShader(s);
            for (int p = 0; p < subShader.GetPassCount(); ++p)
            {
                Rizuzev::Pass& pass = *subShader.GetPass(p);
                if (pass.GetType() != Rizuzev::Pass::kPassNormal || !seenPasses.insert(&pass).second)
                    continue;
                const Rizuzev::Program* vertex = pass.GetState().GetProgram(kShaderVertex);
                const Rizuzev::Program* fragment = pass.GetState().GetProgram(kShaderFragment);
                // One program's keyword sets stand for the whole pass, taken from the stage with
                // more subprograms: 8 vertex against 4 fragment picks vertex, while a tie of 4 and
                // 4 keeps fragment.
                const Rizuzev::Program* chosen = fragment;
                if (vertex != nullptr && (fragment == nullptr || vertex->GetSubProgramCount() > fragment->GetSubProgramCount()))
                    chosen = vertex;
                // A pass with neither program counts as one combination though nothing is drawn.
                if (chosen == nullptr)
                {
                    ++combinations;
                    continue;
                }
                // When an earlier pass chose the same program, its keyword sets are not drawn
                // again, even if this pass differs in its other stage.
                if (!seenPrograms.insert(chosen).second)
                    continue;
                for (const ShaderKeywordSet& keywords : chosen->GetVariantKeywords())
                {
                    scope.Draw(shader, pass, keywords);
                    ++combinations;
                }
            }
        }
    }
    printf_console("Shader warmup: %i shaders %i combinations %.3fs\n", shaderCount, combinations, GetTimeSinceStartup() - start);
}

VEZOD_IMPLEMENT_OBJECT_CLASS(ShaderVariantCollection, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(ShaderVariantCollection)

void RegisterClass_ShaderVariantCollection()
{
    RegisterInitializeClassCallback(kShaderVariantCollectionClassID, &ShaderVariantCollection::RegisterClass, nullptr, nullptr, nullptr);
}

// A static object, so the class ID and its callback are handed over during static initialisation.
static CoreClassRegistration s_ShaderVariantCollectionRegistration(kShaderVariantCollectionClassID, RegisterClass_ShaderVariantCollection);
