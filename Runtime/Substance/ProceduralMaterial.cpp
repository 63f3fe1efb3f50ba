/*
 * Holds a material whose textures are generated from named inputs by the substance system.
 * Transfer repairs stored fields, then AwakeFromLoad resolves the archive, images and textures
 * into m_MaterialData and may queue a generation. Setters pass through QueueValue, which hands the
 * value to the system or, without one, stores it through Callback_SetSubstanceInput;
 * RebuildTextures asks for new pixels. m_PendingRebuilds counts open requests and
 * m_CountedLinkRequests the part of them made before the material was linked. A clone shares its
 * source's textures until its first rebuild.
 */
#include "Runtime/Substance/ProceduralMaterial.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Substance/SubstanceArchive.h"
#include "Runtime/Substance/SubstanceSystem.h"
#include "Runtime/Textures/Base/Texture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(ProceduralMaterial, kObjectClassFlagsNone)

namespace
{
// Compares the bytes, so a NaN equals itself and does not count as a change on every set, while
// 0.0 and -0.0 differ.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// The largest size exponent the device can take: stored exponents past it
// would ask for sides of 2^30. Without a device (tools, loading before the
// device is up) the largest side any texture can have stands in, so that
// sound data is never cut to the caps' placeholder values.
int MaxSizeExponent()
{
    const int side = GetGfxDevice() != nullptr && gGraphicsCaps.maxTextureSize > 0 ? gGraphicsCaps.maxTextureSize : Texture2D::kMaxTextureSide;
    // Finds the largest exponent whose power of two fits the side: for 4096 the loop ends at 12,
    // since 2 << 11 is 4096 and still fits while 2 << 12 is 8192. A side of 5000 gives 12 as well.
    int exponent = 0;
    while ((2 << exponent) <= side && exponent < 30)
        ++exponent;
    return exponent;
}

// Regenerates the procedural textures when every texture reloads, and makes a
// renderer's copy of a procedural material as its own run-time clone.
class ProceduralMaterialHost : public ITextureReloadListener, public Vezod::IMaterialSubclassCloner
{
public:
    void ReloadProceduralMaterials(bool unload, bool upload) override { ProceduralMaterial::ReloadAll(unload, upload); }
    // The downcast is unchecked, so the source has to be a procedural material.
    Vezod::Material* CloneForRenderer(Vezod::Material& source) override { return static_cast<ProceduralMaterial&>(source).Clone(); }
};
ProceduralMaterialHost s_Host;
}  // namespace

ProceduralMaterial::ProceduralMaterial(MemLabelId label, ObjectCreationMode mode) : Vezod::Material(label, mode)
{
    if (SubstanceSystem* system = SubstanceSystem::Get())
        m_LoadCounter = system->GetLoadCounter();
}

ProceduralMaterial::~ProceduralMaterial() {}

void ProceduralMaterial::InitializeClass()
{
    SetTextureReloadListener(&s_Host);
    Vezod::SetMaterialSubclassCloner(&s_Host);
}

void ProceduralMaterial::PostInitializeClass()
{
    SubstanceSystem::Initialize();
}

void ProceduralMaterial::CleanupClass()
{
    SubstanceSystem::Shutdown();
    // Each hook is cleared only while it still points at s_Host, so a listener or cloner installed
    // by someone else in the meantime stays in place.
    if (GetTextureReloadListener() == &s_Host)
        SetTextureReloadListener(nullptr);
    if (Vezod::GetMaterialSubclassCloner() == &s_Host)
        Vezod::SetMaterialSubclassCloner(nullptr);
}

TextureFormat ProceduralMaterial::GetSubstanceTextureFormat(int outputFormat, bool)
{
    // Any code other than the two compressed ones, unknown values included, falls back to
    // uncompressed RGBA32.
    return outputFormat == kSubstanceOutputCompressedAlpha ? kTexFormatDXT5 : (outputFormat == kSubstanceOutputCompressed ? kTexFormatDXT1 : kTexFormatRGBA32);
}

// The animated flag wins over the loading behaviour. Otherwise everything but the two on-demand
// behaviours counts, which includes kLoadBakedOnly.
bool ProceduralMaterial::IsLoadTimeGenerated() const
{
    const int behavior = m_MaterialData.m_LoadingBehavior;
    return (m_MaterialData.m_Flags & kProceduralFlagAnimated) != 0 || (behavior != kLoadOnDemand && behavior != kLoadOnDemandCached);
}

void ProceduralMaterial::SetSubstancePackage(SubstanceArchive* archive)
{
    m_SubstancePackage = archive;
}

// A broken material is refused at any time, a baked-only one just while the world plays; outside
// play it may still generate.
bool ProceduralMaterial::CanQueue() const
{
    if ((m_MaterialData.m_Flags & kProceduralFlagBroken) != 0)
        return false;
    return !(IsWorldPlaying() && m_MaterialData.m_LoadingBehavior == kLoadBakedOnly);
}

void ProceduralMaterial::QueueGeneration()
{
    // Without a substance system nothing takes the request: the count is left
    // alone, since nothing would ever lower it.
    SubstanceSystem* system = SubstanceSystem::Get();
    if (system == nullptr)
        return;
    ++m_PendingRebuilds;
    // Without a handle the material is not linked yet, so the request is also noted as waiting on
    // the link. OnLinked later takes exactly these out of the pending count.
    if (GetSubstanceHandle() == nullptr)
        ++m_CountedLinkRequests;
    system->QueueSubstance(this, false);
}

void ProceduralMaterial::LowerPendingRebuilds()
{
    // OnLinked and AwakeFromLoad rewrite the count on their own, so lowering it stops at 0 instead
    // of relying on matched calls.
    if (m_PendingRebuilds > 0)
        --m_PendingRebuilds;
}

void ProceduralMaterial::OnLinked(bool generates)
{
    // Requests made before the link collapse into the one generation that follows it. With 3
    // pending, 2 of them counted as link requests, the result is 2 if the link generates and 1 if
    // it does not.
    m_PendingRebuilds = std::max(0, m_PendingRebuilds - m_CountedLinkRequests) + (generates ? 1 : 0);
    m_CountedLinkRequests = 0;
}

void ProceduralMaterial::SetProceduralProcessorUsage(ProceduralProcessorUsage usage)
{
    if (SubstanceSystem* system = SubstanceSystem::Get())
        system->SetProcessorUsage(usage);
}

ProceduralProcessorUsage ProceduralMaterial::GetProceduralProcessorUsage()
{
    SubstanceSystem* system = SubstanceSystem::Get();
    return system != nullptr ? system->GetProcessorUsage() : kProceduralProcessorUsageOne;
}

void ProceduralMaterial::StopProcessing(bool wait)
{
    SubstanceSystem* system = SubstanceSystem::Get();
    if (system == nullptr)
        return;
    // Clearing comes before waiting, otherwise the caller would sit through work that is about to
    // be discarded.
    system->ClearProcessingQueue();
    if (wait)
        system->WaitFinished(static_cast<LoadProgress*>(nullptr));
}

// ---- Loading ----

void ProceduralMaterial::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_MaterialData.m_Material = GetInstanceID();
    // This has to come first: it fills the texture records that FixAlphaSourcesUIDs walks and sets
    // the broken flag that CanQueue reads below.
    AwakeDependencies(false);
    FixAlphaSourcesUIDs();
    SubstanceSystem* system = SubstanceSystem::Get();
    const int behavior = m_MaterialData.m_LoadingBehavior;
    if (system != nullptr && behavior != kLoadOnDemand && behavior != kLoadOnDemandCached && CanQueue())
    {
        // The counts are assigned, not raised, so waking the material again starts over with one
        // request. It is a link request as well when there is no handle yet.
        m_PendingRebuilds = 1;
        m_CountedLinkRequests = GetSubstanceHandle() == nullptr ? 1 : 0;
        system->QueueSubstance(this, false);
    }
    if (system != nullptr)
        system->NotifySubstanceCreation(this);
}

// Resolves the stored references into the records of m_MaterialData. It gives up at the first
// missing piece it cannot do without and marks the material broken; it sets that flag but does not
// clear it, so a caller that wants a fresh verdict must reset the flag beforehand.
void ProceduralMaterial::AwakeDependencies(bool)
{
    ProceduralMaterialData& data = m_MaterialData;
    if (m_Textures.empty())
    {
        data.m_Flags |= kProceduralFlagBroken;
        return;
    }
    SubstanceArchive* archive = m_SubstancePackage;
    // A reference that no longer resolves is replaced by an empty one, so its dead ID is not kept.
    // The image and texture references below get the same treatment.
    if (archive == nullptr)
        m_SubstancePackage = PPtr<SubstanceArchive>();
    // A baked-only material can do without its archive; for any other behaviour there would be
    // nothing to generate from.
    if (archive == nullptr && data.m_LoadingBehavior != kLoadBakedOnly)
    {
        data.m_Flags |= kProceduralFlagBroken;
        return;
    }
    data.SetArchiveData(archive != nullptr ? archive->GetData() : nullptr);
    size_t imageCount = 0;
    for (SubstanceInput& input : data.m_Inputs)
    {
        if (input.internalType != 5)
            continue;
        Texture2D* texture = input.value.texture;
        if (texture == nullptr)
            input.value.texture = PPtr<Texture2D>();
        // The n-th image input belongs to the n-th entry of m_TextureInputs, an order
        // SetSubstanceTexture relies on. Existing entries are reused and one is appended just when
        // the list runs out, which keeps imageCount a valid index below.
        if (imageCount == data.m_TextureInputs.size())
            data.m_TextureInputs.emplace_back();
        data.m_TextureInputs[imageCount].texture = texture != nullptr ? texture->GetInstanceID() : 0;
        ++imageCount;
    }
    data.m_Textures.resize(m_Textures.size());
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = m_Textures[i];
        if (texture == nullptr)
            m_Textures[i] = PPtr<ProceduralTexture>();
        data.m_Textures[i].CopyFromTexture(texture);
        // A missing texture ends the walk. Of three textures with the second missing, the first
        // has its record and owner, and the third gets neither.
        if (texture == nullptr)
        {
            data.m_Flags |= kProceduralFlagBroken;
            return;
        }
        texture->SetOwner(this);
    }
}

// Completes records that name their alpha source by usage alone. With alphaSource 3 and a record
// of usage 3 whose graph UID is 12, alphaGraphUID becomes 12. The first match wins, and without a
// match the UID stays 0. The texture records must be filled by then.
void ProceduralMaterial::FixAlphaSourcesUIDs()
{
    std::vector<ProceduralTextureData>& records = m_MaterialData.m_Textures;
    for (ProceduralTextureData& record : records)
    {
        if (record.alphaSource == 0 || record.alphaGraphUID != 0)
            continue;
        for (const ProceduralTextureData& other : records)
            if (other.usage == record.alphaSource)
            {
                record.alphaGraphUID = other.graphUID;
                break;
            }
    }
}

// ---- Clones ----

ProceduralMaterial* ProceduralMaterial::Clone()
{
    ProceduralMaterial* clone = static_cast<ProceduralMaterial*>(Object::Produce(kProceduralMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (clone == nullptr)
        return nullptr;
    clone->Reset();
    clone->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    clone->m_SubstancePackage = m_SubstancePackage;
    clone->m_MaterialData.m_PrototypeName = m_MaterialData.m_PrototypeName;
    clone->m_Width = m_Width;
    clone->m_Height = m_Height;
    clone->m_GenerateMipmaps = m_GenerateMipmaps;
    // Copies the references, not the textures: both materials point at the same ones until
    // RebuildClone gives the clone its own.
    clone->m_Textures = m_Textures;
    clone->m_AnimationUpdateRate = m_AnimationUpdateRate;
    clone->m_MaterialData.m_Inputs = m_MaterialData.m_Inputs;
    clone->m_MaterialData.m_LoadingBehavior = m_MaterialData.m_LoadingBehavior;
    const uint32_t dropped = kProceduralFlagCloneNeedsRebuild | kProceduralFlagConstSizeAndSeed | kProceduralFlagClone;
    // Overwriting the flags also removes the broken mark that AwakeFromLoad sets on a clone that
    // has no textures yet; that mark kept the half-built clone out of the queue. If the source
    // itself is broken, the flag is carried over.
    clone->m_MaterialData.m_Flags = (m_MaterialData.m_Flags & ~dropped) | kProceduralFlagCloneNeedsRebuild | kProceduralFlagClone;
    clone->m_MaterialData.SetArchiveData(m_MaterialData.GetArchiveData());
    clone->AwakeDependencies(false);
    return clone;
}

void ProceduralMaterial::RebuildClone()
{
    // Cleared before the early return, so the next RebuildTextures takes the ordinary path even if
    // this call stops here.
    m_MaterialData.m_Flags &= ~static_cast<uint32_t>(kProceduralFlagCloneNeedsRebuild);
    const int behavior = m_MaterialData.m_LoadingBehavior;
    if (IsWorldPlaying() && behavior == kLoadBakedOnly)
        return;
    for (PPtr<ProceduralTexture>& entry : m_Textures)
    {
        ProceduralTexture* source = entry;
        ProceduralTexture* cloned = source != nullptr ? source->Clone(this) : nullptr;
        // A missing source leaves an empty reference, which AwakeDependencies then reports as
        // broken.
        entry = cloned;
    }
    // The clone gets a link of its own, to which its source's values were not applied, so every
    // input is marked for applying, changed or not.
    for (SubstanceInput& input : m_MaterialData.m_Inputs)
        input.flags |= kSubstanceInputForceApply;
    // The records still describe the source's textures, so they are filled again from the new
    // ones, which also makes this material their owner.
    AwakeDependencies(false);
    // The on-demand behaviours do not generate on load, so the flag carries the wish for a
    // generation along with the link request.
    if (behavior == kLoadOnDemand || behavior == kLoadOnDemandCached)
        m_MaterialData.m_Flags |= kProceduralFlagGenerateRequested;
    // The clone is linked on its own and then generated.
    if (SubstanceSystem* system = SubstanceSystem::Get())
        system->QueueLoading(this);
}

// The single entry for asking for new pixels. A clone on its first rebuild goes through
// RebuildClone, which queues a link; any other material goes through QueueGeneration. Without a
// system the clone still receives its own textures.
void ProceduralMaterial::RebuildTextures()
{
    if ((m_MaterialData.m_Flags & kProceduralFlagCloneNeedsRebuild) != 0)
    {
        // The clone still owns its source's textures: it gets its own first,
        // whether or not anything can generate them. The request is counted
        // unless the rebuild stops at once; it waits on the clone's link.
        if (SubstanceSystem::Get() != nullptr && CanQueue())
        {
            ++m_PendingRebuilds;
            ++m_CountedLinkRequests;
        }
        RebuildClone();
        return;
    }
    if (!CanQueue())
        return;
    QueueGeneration();
}

// Waits for this material alone. Without a system there is nothing to wait for and the call
// returns after the request.
void ProceduralMaterial::RebuildTexturesImmediately()
{
    RebuildTextures();
    if (SubstanceSystem* system = SubstanceSystem::Get())
        system->WaitFinished(this);
}

void ProceduralMaterial::ReloadAll(bool unload, bool load)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(kProceduralMaterialClassID, materials, true);
    if (materials.empty())
        return;
    SubstanceSystem* system = SubstanceSystem::Get();
    // Running generations have to end before the textures are unloaded under them. The second wait
    // at the end makes the rebuilt textures ready when the call returns.
    if (system != nullptr)
        system->WaitFinished(static_cast<LoadProgress*>(nullptr));
    for (Object* object : materials)
    {
        ProceduralMaterial& material = *static_cast<ProceduralMaterial*>(object);
        bool rebuild = load;
        if (unload)
        {
            for (const PPtr<ProceduralTexture>& entry : material.m_Textures)
            {
                ProceduralTexture* texture = entry;
                if (texture == nullptr)
                    continue;
                // Textures in these two states are unloaded. A single texture in any other state
                // cancels the rebuild of the whole material, though its remaining textures are
                // still unloaded.
                const int state = texture->GetUploadState();
                if (state == kProceduralUploadBaked || state == kProceduralUploadGenerated)
                {
                    texture->Invalidate();
                    texture->UnloadFromGfxDevice(false);
                }
                else
                    rebuild = false;
            }
            // The records say which textures lack pixels: a generation after the
            // reload computes those, changed inputs or not.
            for (ProceduralTextureData& record : material.m_MaterialData.m_Textures)
                if (const ProceduralTexture* texture = record.GetProceduralTexture())
                    record.hasPixels = texture->GetDataWidth() != 0;
        }
        if (!rebuild)
            continue;
        // Baked pixels are uploaded again as they are; every other behaviour regenerates.
        if (material.m_MaterialData.m_LoadingBehavior == kLoadBakedOnly)
        {
            for (const PPtr<ProceduralTexture>& entry : material.m_Textures)
                if (ProceduralTexture* texture = entry)
                    texture->UploadToGfxDevice();
        }
        else
            material.RebuildTextures();
    }
    if (system != nullptr)
        system->WaitFinished(static_cast<LoadProgress*>(nullptr));
}

// Both sizes are exponents of two, so 10 stands for a side of 1024. The values go straight into
// the input, past the clamp, the changed flag and the queue, so the call by itself starts no
// generation.
void ProceduralMaterial::SetSize(int width, int height)
{
    m_Width = width;
    m_Height = height;
    if (SubstanceInput* input = FindSubstanceInput("$outputsize"))
    {
        input->value.scalar[0] = static_cast<float>(width);
        input->value.scalar[1] = static_cast<float>(height);
    }
}

// Null until substance data is attached and linked; the request counting takes this as the sign
// that a link is still to come.
SubstanceHandle* ProceduralMaterial::GetSubstanceHandle() const
{
    const SubstanceData* data = m_MaterialData.GetSubstanceData();
    return data != nullptr ? data->m_Handle : nullptr;
}

void ProceduralMaterial::SetData(const ProceduralMaterialData& record)
{
    // Saved before CopyFromData replaces the inputs. Values are put back by position, not by name,
    // so both lists must share their order; with 5 old and 3 new inputs the first 3 values
    // survive.
    const std::vector<SubstanceInput> kept = m_MaterialData.m_Inputs;
    m_MaterialData.CopyFromData(record);
    const size_t common = std::min(kept.size(), m_MaterialData.m_Inputs.size());
    for (size_t i = 0; i < common; ++i)
        m_MaterialData.m_Inputs[i].value = kept[i].value;
    m_MaterialData.SyncMaterial(*this);
}

void ProceduralMaterial::Clean()
{
    SubstanceData* data = m_MaterialData.GetSubstanceData();
    SubstanceSystem* system = SubstanceSystem::Get();
    // The removal needs the handle, so it has to happen before the record is cleaned.
    if (data != nullptr && system != nullptr)
        system->RemoveMaterialWithImageInput(data->m_Handle, GetInstanceID());
    m_MaterialData.Clean();
    // The next link starts without these values, so they are all marked to be applied again.
    for (SubstanceInput& input : m_MaterialData.m_Inputs)
        input.flags |= kSubstanceInputForceApply;
}

void ProceduralMaterial::MainThreadCleanup()
{
    Super::MainThreadCleanup();
    Clean();
}

// ---- Inputs ----

SubstanceInput* ProceduralMaterial::FindSubstanceInput(const std::string& name)
{
    // The first input of a given name wins. The result points into the vector, so it goes stale
    // once m_Inputs is replaced, as SetData does.
    for (SubstanceInput& input : m_MaterialData.m_Inputs)
        if (input.name == name)
            return &input;
    return nullptr;
}

const SubstanceInput* ProceduralMaterial::FindSubstanceInput(const std::string& name) const
{
    for (const SubstanceInput& input : m_MaterialData.m_Inputs)
        if (input.name == name)
            return &input;
    return nullptr;
}

std::vector<std::string> ProceduralMaterial::GetSubstanceProperties() const
{
    std::vector<std::string> names;
    for (const SubstanceInput& input : m_MaterialData.m_Inputs)
        names.push_back(input.name);
    return names;
}

float ProceduralMaterial::GetSubstanceFloat(const std::string& name) const
{
    const SubstanceInput* input = FindSubstanceInput(name);
    return input != nullptr ? input->value.scalar[0] : 0.0f;
}

// SetSubstanceBoolean stores 1 or 0, and the threshold halfway between them also reads other
// numbers. An unknown name gives false.
bool ProceduralMaterial::GetSubstanceBoolean(const std::string& name) const
{
    const SubstanceInput* input = FindSubstanceInput(name);
    return input != nullptr && input->value.scalar[0] > 0.5f;
}

Vector4f ProceduralMaterial::GetSubstanceVector(const std::string& name) const
{
    const SubstanceInput* input = FindSubstanceInput(name);
    return input != nullptr ? Vector4f(input->value.scalar[0], input->value.scalar[1], input->value.scalar[2], input->value.scalar[3]) : Vector4f(0, 0, 0, 0);
}

ColorRGBAf ProceduralMaterial::GetSubstanceColor(const std::string& name) const
{
    const SubstanceInput* input = FindSubstanceInput(name);
    return input != nullptr ? ColorRGBAf(input->value.scalar[0], input->value.scalar[1], input->value.scalar[2], input->value.scalar[3])
                            : ColorRGBAf(0, 0, 0, 0);
}

// Returns a position in enumValues, not the stored number: with the values 1, 2 and 4 and a stored
// 4 the result is 2. An unknown name and a number outside the list both give -1. SetSubstanceEnum
// is the inverse.
int ProceduralMaterial::GetSubstanceEnum(const std::string& name) const
{
    const SubstanceInput* input = FindSubstanceInput(name);
    if (input == nullptr)
        return -1;
    const int32_t value = SubstanceFloatToInt(input->value.scalar[0]);
    for (size_t i = 0; i < input->enumValues.size(); ++i)
        if (input->enumValues[i].value == value)
            return static_cast<int>(i);
    return -1;
}

Texture2D* ProceduralMaterial::GetSubstanceTexture(const std::string& name) const
{
    const SubstanceInput* input = FindSubstanceInput(name);
    return input != nullptr && input->internalType == 5 ? static_cast<Texture2D*>(input->value.texture) : nullptr;
}

// Accepts null, so setters can pass on the result of a failed name search unchecked.
void ProceduralMaterial::QueueValue(SubstanceInput* input, SubstanceValue value)
{
    if (input == nullptr)
        return;
    if (SubstanceSystem* system = SubstanceSystem::Get())
        system->QueueInput(this, input, value);
    // Without the system a broken material stores nothing either.
    else if ((m_MaterialData.m_Flags & kProceduralFlagBroken) == 0)
        Callback_SetSubstanceInput(input, value);
}

void ProceduralMaterial::SetSubstanceFloat(const std::string& name, float value)
{
    SubstanceValue v;
    v.scalar[0] = value;
    QueueValue(FindSubstanceInput(name), v);
}

void ProceduralMaterial::SetSubstanceBoolean(const std::string& name, bool value)
{
    SubstanceValue v;
    v.scalar[0] = value ? 1.0f : 0.0f;
    QueueValue(FindSubstanceInput(name), v);
}

void ProceduralMaterial::SetSubstanceVector(const std::string& name, const Vector4f& value)
{
    SubstanceValue v;
    v.scalar[0] = value.x;
    v.scalar[1] = value.y;
    v.scalar[2] = value.z;
    v.scalar[3] = value.w;
    QueueValue(FindSubstanceInput(name), v);
}

void ProceduralMaterial::SetSubstanceColor(const std::string& name, const ColorRGBAf& value)
{
    SubstanceValue v;
    v.scalar[0] = value.r;
    v.scalar[1] = value.g;
    v.scalar[2] = value.b;
    v.scalar[3] = value.a;
    QueueValue(FindSubstanceInput(name), v);
}

void ProceduralMaterial::SetSubstanceEnum(const std::string& name, int index)
{
    SubstanceInput* input = FindSubstanceInput(name);
    // An index outside the list is ignored, not clamped, and the old value stays.
    if (input == nullptr || index < 0 || static_cast<size_t>(index) >= input->enumValues.size())
        return;
    SubstanceValue v;
    v.scalar[0] = static_cast<float>(input->enumValues[static_cast<size_t>(index)].value);
    QueueValue(input, v);
}

void ProceduralMaterial::SetSubstanceTexture(const std::string& name, Texture2D* texture)
{
    // Counts the image inputs ahead of the one sought, which is its index in m_TextureInputs.
    // Among a float, an image, a float and the wanted image, it ends at 1.
    size_t before = 0;
    SubstanceInput* found = nullptr;
    for (SubstanceInput& input : m_MaterialData.m_Inputs)
    {
        if (input.name == name)
        {
            found = &input;
            break;
        }
        if (input.type == kInputTexture)
            ++before;
    }
    if (found == nullptr || found->type != kInputTexture || before >= m_MaterialData.m_TextureInputs.size())
        return;
    // The record changes at once, while the input's own value takes the way through QueueValue.
    m_MaterialData.m_TextureInputs[before].texture = texture != nullptr ? texture->GetInstanceID() : 0;
    SubstanceValue v;
    v.texture = texture;
    QueueValue(found, v);
}

bool ProceduralMaterial::IsSubstancePropertyCached(const std::string& name) const
{
    const SubstanceInput* input = FindSubstanceInput(name);
    return input != nullptr && (input->flags & kSubstanceInputCached) != 0;
}

void ProceduralMaterial::CacheSubstanceProperty(const std::string& name, bool cached)
{
    if (SubstanceInput* input = FindSubstanceInput(name))
        input->flags = cached ? (input->flags | kSubstanceInputCached) : (input->flags & ~static_cast<uint32_t>(kSubstanceInputCached));
}

void ProceduralMaterial::ClearCache()
{
    for (SubstanceInput& input : m_MaterialData.m_Inputs)
        input.flags &= ~static_cast<uint32_t>(kSubstanceInputCached);
    if (SubstanceSystem* system = SubstanceSystem::Get())
        system->QueryClearCache(this);
}

void ProceduralMaterial::Callback_SetSubstanceInput(SubstanceInput* input, SubstanceValue& value)
{
    if (input == nullptr)
        return;
    // Clamping comes before the comparison, so a value beyond the limit is no change if the limit
    // is already stored: with a maximum of 1 and a stored 1, setting 5 marks nothing. The caller's
    // value is altered too.
    ClampSubstanceInputValues(*input, value);
    const int behavior = m_MaterialData.m_LoadingBehavior;
    const bool cached = behavior == kLoadGenerateCached || behavior == kLoadOnDemandCached;
    if (input->type == kInputTexture)
    {
        if (value.texture != input->value.texture)
            input->value.texture = value.texture;
        // An image input counts as changed even if the same texture is set again, unlike a scalar
        // input with equal bits.
        input->flags |= kSubstanceInputChanged;
        if (cached)
            m_MaterialData.m_Flags |= kProceduralFlagInputsChanged;
    }
    else
    {
        // Types without scalars (images, 6, 7, unknown codes) have nothing to
        // compare or copy: the set does nothing.
        const int count = SubstanceScalarCount(input->internalType);
        bool differs = false;
        for (int i = 0; i < count; ++i)
            differs = differs || !SameBits(value.scalar[i], input->value.scalar[i]);
        if (differs)
        {
            for (int i = 0; i < count; ++i)
                input->value.scalar[i] = value.scalar[i];
            input->flags |= kSubstanceInputChanged;
            if (cached)
                m_MaterialData.m_Flags |= kProceduralFlagInputsChanged;
        }
    }
    // While size and seed are constants, setting either one forces a new link, even to the value
    // it already has. The flag goes first, so this happens once; Clean then drops the old link's
    // state and marks every input for applying, and the archive's data is attached afresh before
    // the link is queued.
    if ((m_MaterialData.m_Flags & kProceduralFlagConstSizeAndSeed) != 0 && (input->name == "$outputsize" || input->name == "$randomseed"))
    {
        SubstanceArchive* archive = m_SubstancePackage;
        if (archive != nullptr)
        {
            m_MaterialData.m_Flags &= ~static_cast<uint32_t>(kProceduralFlagConstSizeAndSeed);
            Clean();
            m_MaterialData.SetArchiveData(archive->GetData());
            // Not a counted request: the generation the link asks for is
            // counted when the link comes back.
            if (SubstanceSystem* system = SubstanceSystem::Get())
                system->QueueLoading(this);
        }
    }
}

void ProceduralMaterial::UpdateAnimation(float time)
{
    if (m_AnimationUpdateRate <= 0)
        return;
    // The rate is in milliseconds. With a rate of 40 and a last time of 2.0, a time of 2.03
    // returns here and 2.05 goes on. A time before the last one also goes on, so a restarted clock
    // does not stall the animation, and a NaN returns.
    if (!(time < m_LastAnimationTime) && !(time > m_LastAnimationTime + m_AnimationUpdateRate / 1000.0f))
        return;
    m_LastAnimationTime = time;
    if (SubstanceInput* input = FindSubstanceInput("$time"))
    {
        SubstanceValue v;
        v.scalar[0] = time;
        QueueValue(input, v);
    }
    // Runs even when the graph has no $time input.
    RebuildTextures();
}

// ---- Stored form ----

template<class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Set ahead of the field's transfer as the default for stored data that lacks it.
    if (transfer.IsReading())
        m_GenerateMipmaps = true;
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(2))
    {
        // Data up to version 2 holds one size, which serves for both width and height.
        int maximumSize = m_Width;
        transfer.Transfer(maximumSize, "m_MaximumSize");
        m_Width = m_Height = maximumSize;
    }
    else
    {
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
    }
    if (transfer.IsReading())
    {
        // Out-of-range exponents are reported and cut, not refused: with a limit of 12, a stored
        // 30 x -1 becomes 12 x 0.
        const int limit = MaxSizeExponent();
        if (m_Width < 0 || m_Height < 0 || m_Width > limit || m_Height > limit)
        {
            WarningString(Format("ProceduralMaterial '%s' stores the output size exponents %d x %d; they are clamped to 0..%d (the largest texture side)",
                                 GetName(), m_Width, m_Height, limit)
                              .c_str());
            m_Width = std::max(0, std::min(m_Width, limit));
            m_Height = std::max(0, std::min(m_Height, limit));
        }
    }
    transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
    transfer.Align();
    transfer.Transfer(m_Textures, "m_Textures");
    uint32_t& flags = m_MaterialData.m_Flags;
    transfer.Transfer(flags, "m_Flags");
    if (transfer.IsReading())
    {
        // The behaviour is first derived from the flags and then overwritten by the
        // m_LoadingBehavior field where the data has one, so this must stay between the two
        // transfers. The legacy bit is removed so that it cannot decide again after the next save.
        m_MaterialData.m_LoadingBehavior = (flags & kProceduralFlagLegacyGenerateAtLoad) != 0 ? kLoadGenerate : kLoadOnDemand;
        flags &= ~static_cast<uint32_t>(kProceduralFlagLegacyGenerateAtLoad | kProceduralFlagInputsChanged);
    }
    else
        flags &= ~static_cast<uint32_t>(kProceduralFlagInputsChanged);
    transfer.Transfer(m_MaterialData.m_LoadingBehavior, "m_LoadingBehavior");
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_MaterialData.m_Inputs, "m_Inputs");
    if (transfer.IsReading() && m_MaterialData.m_Inputs.size() > kMaxInputs)
    {
        ErrorString(Format("ProceduralMaterial '%s' stores %zu inputs, more than the %zu a graph can have; the material is broken",
                           GetName(), m_MaterialData.m_Inputs.size(), kMaxInputs)
                        .c_str());
        // Swapping with an empty vector releases the memory as well, which clear() would not.
        // Reading goes on, so the fields that follow are still taken from their places.
        std::vector<SubstanceInput>().swap(m_MaterialData.m_Inputs);
        flags |= kProceduralFlagBroken;
    }
    transfer.Transfer(m_MaterialData.m_PrototypeName, "m_PrototypeName");
    transfer.Align();
    // A material without a prototype name becomes its own prototype; Clone passes the name on, so
    // clones of clones still carry the first one's.
    if (m_MaterialData.m_PrototypeName.empty())
        m_MaterialData.m_PrototypeName = GetName();
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    transfer.Transfer(m_MaterialData.m_Hash, "m_Hash");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(ProceduralMaterial)

void RegisterClass_ProceduralMaterial()
{
    RegisterInitializeClassCallback(kProceduralMaterialClassID, &ProceduralMaterial::RegisterClass, &ProceduralMaterial::InitializeClass,
                                    &ProceduralMaterial::PostInitializeClass, &ProceduralMaterial::CleanupClass);
}

static CoreClassRegistration s_ProceduralMaterialRegistration(kProceduralMaterialClassID, RegisterClass_ProceduralMaterial);
