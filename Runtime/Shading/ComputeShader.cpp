/*
 * Turns the stored variants of a compute shader into device programs and constant buffers,
 * collects parameter values and runs kernels. A build picks the variant for the device, creates
 * its programs, checks the limits, fills a slot table per kernel and lays out one shared array of
 * constant values. The Set methods mostly write into those tables and that array, and a dispatch
 * hands them to the device. m_RuntimeVariant is the gate: it is set late in a successful build and
 * cleared on destruction, and while it is negative the Set methods and dispatches do nothing.
 */
#include "Runtime/Shading/ComputeShader.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyNameSerialization.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Shading/ComputeBuffer.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(ComputeShader, kObjectClassFlagsNone)

// ---- Stored records ----

template<class TransferFunction>
void ComputeShaderParam::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(type, "type");
    transfer.Transfer(offset, "offset");
    transfer.Transfer(arraySize, "arraySize");
    transfer.Transfer(rowCount, "rowCount");
    transfer.Transfer(colCount, "colCount");
}

template<class TransferFunction>
void ComputeShaderCB::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(byteSize, "byteSize");
    transfer.Transfer(params, "params");
}

template<class TransferFunction>
void ComputeShaderResource::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(generatedName, "generatedName");
    transfer.Transfer(bindPoint, "bindPoint");
    transfer.Transfer(secondaryBindPoint, "secondaryBindPoint");
}

template<class TransferFunction>
void ComputeShaderBuiltinSampler::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(sampler, "sampler");
    transfer.Transfer(bindPoint, "bindPoint");
}

template<class TransferFunction>
void ComputeShaderKernel::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(cbs, "cbs");
    transfer.Transfer(textures, "textures");
    transfer.Transfer(builtinSamplers, "builtinSamplers");
    transfer.Transfer(inBuffers, "inBuffers");
    transfer.Transfer(outBuffers, "outBuffers");
    // Large binary data, hidden from inspection.
    transfer.Transfer(code, "code", static_cast<TransferMetaFlags>(1));
    // The code can have a length that is no multiple of the stream's alignment, so the data after
    // it is brought back to an aligned position.
    transfer.Align();
}

template<class TransferFunction>
void ComputeShaderVariant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(targetRenderer, "targetRenderer");
    transfer.Transfer(targetLevel, "targetLevel");
    transfer.Transfer(kernels, "kernels");
    // Stored once per variant and shared by its kernels. A kernel's own cbs list holds just names
    // and bind points, which CreateRuntimeData matches to these by name.
    transfer.Transfer(constantBuffers, "constantBuffers");
    transfer.Transfer(resourcesResolved, "resourcesResolved");
    transfer.Align();
}

template<class TransferFunction>
void ComputeShader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The variants are the stored state of this class; kernel states, constant values and device
    // handles are rebuilt from them.
    transfer.Transfer(m_Variants, "variants");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(ComputeShader)

void RegisterClass_ComputeShader()
{
    RegisterInitializeClassCallback(kComputeShaderClassID, &ComputeShader::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_ComputeShaderRegistration(kComputeShaderClassID, RegisterClass_ComputeShader);

// ---- Limits of the binding tables ----

namespace
{
    // For these renderers variants are told apart by feature level as well, and the stored
    // constant buffers are discarded at build time.
    bool IsGLRenderer(int renderer)
    {
        return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
    }

    // Without a device this gives the null renderer, so a variant lookup still has something
    // definite to match.
    GfxDeviceRenderer CurrentRenderer()
    {
        const GfxDevice* device = GetGfxDevice();
        return device ? device->GetRenderer() : kGfxRendererNull;
    }

    // Levels 0 and 5 lie in neither range, so a variant with such a level can be found by an exact
    // match but never as a fallback.
    bool IsGLESLevel(int level) { return level >= 1 && level <= 4; }
    bool IsCoreLevel(int level) { return level >= 6 && level <= 13; }

    // The result is both the verdict and the word for the message: null means the count fits.
    const char* CheckResourceCount(size_t count, const char* kind)
    {
        return count > static_cast<size_t>(ComputeShader::kMaxKernelResources) ? kind : nullptr;
    }

    // Why the variant's data cannot fill the 16-slot tables and one byte array,
    // or empty when it can. Counts, sizes and offsets come from files and from the
    // device's reflection: each indexes or sizes memory later.
    std::string CheckVariantLimits(const ComputeShaderVariant& variant)
    {
        // The buffer's index later picks an entry of m_CBSizes and m_CBOffsets and a bit of the
        // dirty mask, so the count must be bounded before any of them is filled.
        if (variant.constantBuffers.size() > static_cast<size_t>(ComputeShader::kMaxConstantBuffers))
            return Format("%zu constant buffers, more than %d", variant.constantBuffers.size(), ComputeShader::kMaxConstantBuffers);
        // Summed in 64 bits, because a wrapped sum could pass the test below: three buffers of
        // 2147483647 bytes make 6442450941, which in 32 bits would be 2147483645.
        uint64_t total = 0;
        for (const ComputeShaderCB& buffer : variant.constantBuffers)
        {
            if (buffer.byteSize < 0)
                return Format("constant buffer '%s' has the size %d", buffer.name.GetName(), buffer.byteSize);
            total += static_cast<uint64_t>(buffer.byteSize);
            // Negative values alone are refused here. Whether a parameter lies within its buffer
            // is tested by SetValueParam at each write.
            for (const ComputeShaderParam& param : buffer.params)
                if (param.offset < 0 || param.arraySize < 0 || param.rowCount < 0 || param.colCount < 0)
                    return Format("parameter '%s' of constant buffer '%s' has a negative offset or size", param.name.GetName(), buffer.name.GetName());
        }
        if (total > 0x7FFFFFFFu)
            return Format("its constant buffers add up to %llu bytes", static_cast<unsigned long long>(total));
        for (const ComputeShaderKernel& kernel : variant.kernels)
        {
            // The first list that is too long gives the message. The cbs list needs no limit,
            // since its entries take their slot from the matching buffer of the variant and not
            // from their own position.
            const char* kind = CheckResourceCount(kernel.textures.size(), "textures");
            if (!kind)
                kind = CheckResourceCount(kernel.builtinSamplers.size(), "built-in samplers");
            if (!kind)
                kind = CheckResourceCount(kernel.inBuffers.size(), "input buffers");
            if (!kind)
                kind = CheckResourceCount(kernel.outBuffers.size(), "output buffers");
            if (kind)
                return Format("kernel '%s' has more than %d %s", kernel.name.GetName(), ComputeShader::kMaxKernelResources, kind);
        }
        return std::string();
    }

    int FindResource(const std::vector<ComputeShaderResource>& list, Rizuzev::FastPropertyName name)
    {
        // The result indexes the slot arrays directly, so the search stops at their end even if
        // the list is longer. The first match wins.
        for (size_t j = 0; j < list.size() && j < static_cast<size_t>(ComputeShaderKernelState::kSlots); ++j)
            if (list[j].name == name)
                return static_cast<int>(j);
        return -1;
    }
}

ComputeShaderKernelState::ComputeShaderKernelState()
{
    for (int j = 0; j < kSlots; ++j)
    {
        // Marks a constant buffer the kernel does not use. This table is handed over for all
        // buffers of the variant, so unused entries need a mark; the other tables are passed with
        // the kernel's own counts.
        cbBindPoints[j] = -1;
        textureBindPoints[j] = 0;
        textureDims[j] = kTexDim2D;
        samplers[j] = 0;
        inBufferBindPoints[j] = 0;
        inBufferSecondaryBindPoints[j] = -1;
        outBindPoints[j] = 0;
        outSecondaryBindPoints[j] = -1;
        outTextureDims[j] = kTexDim2D;
    }
}

// ---- The object ----

ComputeShader::ComputeShader(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_CBData(kMemShader) {}

ComputeShader::~ComputeShader()
{
    // The device objects went with MainThreadCleanup; no device call here (the
    // destructor may run on another thread).
    ThreadedCleanup();
}

void ComputeShader::MainThreadCleanup()
{
    // Runs while device calls are still allowed; the CPU-side tables stay until later.
    DestroyRuntimeDataMainThread();
    Super::MainThreadCleanup();
}

void ComputeShader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // CreateRuntimeData returns before its own cleanup when there is no device. Destroying here as
    // well ensures that no state built from the previous variants survives a load.
    DestroyRuntimeData();
    CreateRuntimeData();
}

void ComputeShader::UnloadFromGfxDevice()
{
    DestroyRuntimeData();
}

// ---- Variants ----

size_t ComputeShader::GetCompatibleVariant(GfxDeviceRenderer renderer, int level)
{
    // Tells a lookup for the running device, which may fall back to a lower level, from one for a
    // named renderer, which may not.
    bool fromDevice = false;
    if (renderer == kCurrentDeviceRenderer)
    {
        renderer = CurrentRenderer();
        fromDevice = true;
        if (IsGLRenderer(renderer))
            level = gGraphicsCaps.gles.featureLevel;
    }
    // Outside GL the level plays no part in the match: the first variant of the renderer is taken.
    if (!IsGLRenderer(renderer))
    {
        for (size_t i = 0; i < m_Variants.size(); ++i)
            if (m_Variants[i].targetRenderer == renderer)
                return i;
    }
    else if (!fromDevice)
    {
        // A named GL renderer must match in both renderer and level; a near miss is not used and
        // ends in the empty variant below.
        for (size_t i = 0; i < m_Variants.size(); ++i)
            if (m_Variants[i].targetRenderer == renderer && m_Variants[i].targetLevel == level)
                return i;
    }
    else
    {
        // The exact level, else the highest lower level of the device's family
        // (ES levels never serve a core device, nor the reverse).
        const bool es = IsGLESLevel(level);
        int fallback = -1;
        int fallbackLevel = -1;
        for (size_t i = 0; i < m_Variants.size(); ++i)
        {
            const ComputeShaderVariant& variant = m_Variants[i];
            if (variant.targetRenderer != renderer)
                continue;
            // An exact match ends the search even if a fallback was noted earlier in the list.
            if (variant.targetLevel == level)
                return i;
            const bool inFamily = es ? IsGLESLevel(variant.targetLevel) : IsCoreLevel(variant.targetLevel);
            // On a device of level 10 with variants for 7, 9 and 12, the one for 9 is kept: 12
            // asks for more than the device has, and 7 is lower than the best so far. Stored order
            // does not matter, except that the first of equal levels stays.
            if (inFamily && variant.targetLevel < level && variant.targetLevel > fallbackLevel)
            {
                fallback = static_cast<int>(i);
                fallbackLevel = variant.targetLevel;
            }
        }
        if (fallback >= 0)
            return static_cast<size_t>(fallback);
    }
    // No code for this device: later lookups find this empty variant.
    ComputeShaderVariant empty;
    // The key values are filled in so that the same request matches this entry next time instead
    // of adding another.
    empty.targetRenderer = renderer;
    empty.targetLevel = level;
    // Adding may move the elements, so a reference from GetKernels or GetConstantBuffers must not
    // be held across a lookup that can end here.
    m_Variants.push_back(empty);
    return m_Variants.size() - 1;
}

const std::vector<ComputeShaderKernel>& ComputeShader::GetKernels(GfxDeviceRenderer renderer, int level)
{
    // The lookup has a valid index for every request, adding a variant if it must, so the result
    // needs no check; a device without code simply gets an empty list.
    return m_Variants[GetCompatibleVariant(renderer, level)].kernels;
}

const std::vector<ComputeShaderCB>& ComputeShader::GetConstantBuffers(GfxDeviceRenderer renderer, int level)
{
    return m_Variants[GetCompatibleVariant(renderer, level)].constantBuffers;
}

bool ComputeShader::HasStaticallyResolvedResources(GfxDeviceRenderer renderer, int level)
{
    return m_Variants[GetCompatibleVariant(renderer, level)].resourcesResolved;
}

ComputeShaderVariant* ComputeShader::RuntimeVariant()
{
    // An index is kept instead of a pointer because m_Variants can grow and move. The pointer
    // returned here is meant for use within the calling method.
    if (m_RuntimeVariant < 0 || static_cast<size_t>(m_RuntimeVariant) >= m_Variants.size())
        return nullptr;
    return &m_Variants[m_RuntimeVariant];
}

// The result counts within the variant's kernel list, whose order m_KernelStates follows. A result
// of -1 passed on as an unsigned kernel index becomes 4294967295 and fails the range tests of the
// Set methods and of the dispatch.
int ComputeShader::FindKernel(Rizuzev::FastPropertyName name)
{
    const std::vector<ComputeShaderKernel>& kernels = GetKernels();
    for (size_t i = 0; i < kernels.size(); ++i)
        if (kernels[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// ---- Runtime data ----

void ComputeShader::CreateRuntimeData()
{
    GfxDevice* device = GetGfxDevice();
    if (!device)
        return;
    // Clears what an earlier build left, so the steps below start from no kernel states, no
    // constant buffers and a closed gate.
    DestroyRuntimeData();
    const size_t variantIndex = GetCompatibleVariant(kCurrentDeviceRenderer, 0);
    // Taken after the lookup, which may have grown the list; no other lookup follows while this
    // reference is in use.
    ComputeShaderVariant& variant = m_Variants[variantIndex];
    // The GL devices rebuild the constant buffers from the programs.
    if (IsGLRenderer(device->GetRenderer()))
        variant.constantBuffers.clear();

    // The vector was emptied above, so each state is newly constructed and holds the default bind
    // points; no binding of an earlier build carries over.
    m_KernelStates.resize(variant.kernels.size());
    for (size_t i = 0; i < variant.kernels.size(); ++i)
    {
        ComputeShaderKernel& kernel = variant.kernels[i];
        ComputeShaderKernelState& state = m_KernelStates[i];
        state.program = device->CreateComputeProgram(kernel.code.data(), kernel.code.size());
        // Each kernel is resolved against the same constant buffer list, so what one kernel adds
        // is there for the next. The uniforms collected in the state are those SetValueParam sends
        // straight to the program.
        device->ResolveComputeProgramResources(state.program, kernel, variant.constantBuffers, state.uniforms, variant.resourcesResolved);
    }

    // Checked after the device had its say: it may have added buffers and resources.
    const std::string refused = CheckVariantLimits(variant);
    if (!refused.empty())
    {
        ErrorString(Format("ComputeShader '%s': the variant for renderer %d, level %d is refused: %s; its kernels will not run", GetName(),
                           variant.targetRenderer, variant.targetLevel, refused.c_str())
                        .c_str());
        // The programs are all there is to undo: the constant buffer count is still 0 and the gate
        // still closed from the cleanup at the start.
        for (ComputeShaderKernelState& state : m_KernelStates)
            device->DestroyComputeProgram(state.program);
        m_KernelStates.clear();
        return;
    }

    for (size_t i = 0; i < variant.kernels.size(); ++i)
    {
        const ComputeShaderKernel& kernel = variant.kernels[i];
        ComputeShaderKernelState& state = m_KernelStates[i];
        // The slot is the buffer's index in the variant, not in the kernel's list. If the variant
        // has buffers A, B and C and the kernel uses just C at bind point 0, entry 2 becomes 0 and
        // entries 0 and 1 stay -1. A name the variant does not have is skipped.
        for (const ComputeShaderResource& cb : kernel.cbs)
            for (size_t m = 0; m < variant.constantBuffers.size(); ++m)
                if (variant.constantBuffers[m].name == cb.name)
                {
                    state.cbBindPoints[m] = cb.bindPoint;
                    break;
                }
        // The limit check above has capped these four lists, so the loops write into the slot
        // arrays without a bound of their own.
        for (size_t j = 0; j < kernel.textures.size(); ++j)
            state.textureBindPoints[j] = kernel.textures[j].bindPoint;
        // The sampler goes into the upper 16 bits and the bind point into the lower: sampler 3 at
        // bind point 2 gives 0x00030002. The bind point must therefore fit in 16 bits.
        for (size_t j = 0; j < kernel.builtinSamplers.size(); ++j)
            state.samplers[j] = static_cast<uint32_t>(kernel.builtinSamplers[j].sampler) << 16 | static_cast<uint32_t>(kernel.builtinSamplers[j].bindPoint);
        for (size_t j = 0; j < kernel.inBuffers.size(); ++j)
        {
            state.inBufferBindPoints[j] = kernel.inBuffers[j].bindPoint;
            state.inBufferSecondaryBindPoints[j] = kernel.inBuffers[j].secondaryBindPoint;
        }
        for (size_t j = 0; j < kernel.outBuffers.size(); ++j)
        {
            // Starts without the texture flag, so an output counts as a buffer until
            // SetTextureParam binds a texture to it.
            state.outBindPoints[j] = static_cast<uint32_t>(kernel.outBuffers[j].bindPoint);
            state.outSecondaryBindPoints[j] = kernel.outBuffers[j].secondaryBindPoint;
        }
    }

    // The constant buffers back to back in one zeroed array (sizes were checked above).
    uint32_t total = 0;
    // Sizes of 64, 16 and 32 bytes give the offsets 0, 64 and 80 and a total of 112. The order is
    // that of the variant's list, so one index serves sizes, offsets, handles, bind points and
    // dirty bits alike.
    m_CBCount = static_cast<int>(variant.constantBuffers.size());
    for (int i = 0; i < m_CBCount; ++i)
    {
        m_CBSizes[i] = static_cast<uint32_t>(variant.constantBuffers[i].byteSize);
        m_CBOffsets[i] = total;
        total += m_CBSizes[i];
    }
    // Zero filling gives a parameter that is never set a defined value in this array.
    if (!m_CBData.resize_initialized(total, 0))
    {
        ErrorString(Format("ComputeShader '%s': no memory for %u bytes of constant buffers; its kernels will not run", GetName(), total).c_str());
        DestroyRuntimeData();
        return;
    }
    m_CBDirtyMask = 0;
    // Opens the gate now that programs, slot tables and the value array are in place; the failure
    // paths above leave it at -1.
    m_RuntimeVariant = static_cast<int>(variantIndex);
    device->CreateComputeConstantBuffers(static_cast<unsigned>(m_CBCount), m_CBSizes, m_CBHandles);
}

// Releases the device objects but keeps the kernel states and the buffer count, which is still
// needed to say how many handles to destroy. Handles are reset even without a device, so none
// outlives the object it named.
void ComputeShader::DestroyRuntimeDataMainThread()
{
    GfxDevice* device = GetGfxDevice();
    for (ComputeShaderKernelState& state : m_KernelStates)
    {
        if (device)
            device->DestroyComputeProgram(state.program);
        state.program.Reset();
        state.uniforms.clear();
    }
    if (device && m_CBCount > 0)
        device->DestroyComputeConstantBuffers(static_cast<unsigned>(m_CBCount), m_CBHandles);
    for (ConstantBufferHandle& handle : m_CBHandles)
        handle.Reset();
}

// Frees CPU memory and makes no device call, so it does not need the main thread. Once it has run,
// the programs and handle count are forgotten, so the device objects must have been released
// before.
void ComputeShader::DestroyRuntimeDataWorkerThread()
{
    m_KernelStates.clear();
    // Clearing alone would keep the vector's capacity allocated.
    m_KernelStates.shrink_to_fit();
    m_CBData.clear_dealloc();
    m_CBCount = 0;
    m_CBDirtyMask = 0;
    m_RuntimeVariant = -1;
}

void ComputeShader::DestroyRuntimeData()
{
    // The order matters: the first call walks the kernel states and reads m_CBCount, and the
    // second wipes both.
    DestroyRuntimeDataMainThread();
    DestroyRuntimeDataWorkerThread();
}

// ---- Values, resources, dispatch ----

void ComputeShader::SetValueParam(Rizuzev::FastPropertyName name, int byteCount, const void* data)
{
    // Constant buffers are searched first. The uniforms of the kernels are tried if no buffer has
    // a parameter of this name, so a name found in a buffer never reaches them, even when its
    // value is dropped.
    ComputeShaderVariant* variant = RuntimeVariant();
    if (!variant || byteCount < 0 || (byteCount > 0 && !data))
        return;
    for (size_t i = 0; i < variant->constantBuffers.size(); ++i)
    {
        const ComputeShaderCB& buffer = variant->constantBuffers[i];
        for (const ComputeShaderParam& param : buffer.params)
        {
            if (param.name != name)
                continue;
            // The first parameter of the name decides; one that does not fit is dropped whole.
            const int64_t end = static_cast<int64_t>(param.offset) + byteCount;
            // With a buffer of 64 bytes and a parameter at offset 48, 16 bytes end at 64 and fit,
            // while 20 bytes would end at 68 and are dropped. The end is computed in 64 bits
            // because offset plus count can exceed an int.
            if (static_cast<int>(i) >= m_CBCount || param.offset < 0 || param.offset >= buffer.byteSize || end > buffer.byteSize)
                return;
            if (byteCount > 0)
                memcpy(m_CBData.data() + m_CBOffsets[i] + param.offset, data, static_cast<size_t>(byteCount));
            // Bit i stands for buffer i, so a write to buffer 2 sets the value 4. The data stays
            // on the CPU side until a dispatch.
            m_CBDirtyMask |= 1u << i;
            return;
        }
    }
    GfxDevice* device = GetGfxDevice();
    if (!device)
        return;
    // Unlike constant buffer values, these go to the device at once, to each kernel that has the
    // uniform, since each program keeps its own.
    for (ComputeShaderKernelState& state : m_KernelStates)
        for (const ComputeShaderParam& uniform : state.uniforms)
            if (uniform.name == name)
                device->SetComputeUniform(state.program, uniform, static_cast<size_t>(byteCount), data);
}

void ComputeShader::SetTextureParam(unsigned kernelIndex, Rizuzev::FastPropertyName name, TextureID texture, TextureDimension dimension)
{
    ComputeShaderVariant* variant = RuntimeVariant();
    if (!variant || kernelIndex >= m_KernelStates.size())
        return;
    const ComputeShaderKernel& kernel = variant->kernels[kernelIndex];
    ComputeShaderKernelState& state = m_KernelStates[kernelIndex];
    // There is no early exit: each texture slot of this name gets the texture, whereas for outputs
    // the first match is used.
    for (size_t j = 0; j < kernel.textures.size() && j < static_cast<size_t>(ComputeShaderKernelState::kSlots); ++j)
        if (kernel.textures[j].name == name)
        {
            state.textureIDs[j] = texture;
            state.textureDims[j] = dimension;
        }
    // A name is looked up among the outputs too, as a kernel can write to a texture.
    const int out = FindResource(kernel.outBuffers, name);
    if (out >= 0)
    {
        state.outTextureIDs[out] = texture;
        state.outTextureDims[out] = dimension;
        // The flag shares a word with the bind point. A buffer ID set earlier stays in its own
        // table, and the flag tells which of the two is meant.
        state.outBindPoints[out] |= ComputeShaderKernelState::kOutputIsTexture;
    }
}

void ComputeShader::SetBufferParam(unsigned kernelIndex, Rizuzev::FastPropertyName name, ComputeBufferID buffer)
{
    ComputeShaderVariant* variant = RuntimeVariant();
    if (!variant || kernelIndex >= m_KernelStates.size())
        return;
    const ComputeShaderKernel& kernel = variant->kernels[kernelIndex];
    ComputeShaderKernelState& state = m_KernelStates[kernelIndex];
    const int in = FindResource(kernel.inBuffers, name);
    // Inputs and outputs are searched independently, so a name present in both lists is bound in
    // both; a name in neither is ignored.
    if (in >= 0)
        state.inBufferIDs[in] = buffer;
    const int out = FindResource(kernel.outBuffers, name);
    if (out >= 0)
    {
        state.outBufferIDs[out] = buffer;
        // Takes back the flag of an earlier SetTextureParam and leaves the bind point bits as they
        // were, so the latest call decides the kind of output.
        state.outBindPoints[out] &= ~ComputeShaderKernelState::kOutputIsTexture;
    }
}

void ComputeShader::DispatchComputeShader(unsigned kernelIndex, int threadGroupsX, int threadGroupsY, int threadGroupsZ)
{
    // Tested first and reported, while a shader without runtime data or an unknown kernel index is
    // passed over silently.
    if (!gGraphicsCaps.supportsComputeShaders)
    {
        ErrorString("Platform does not support compute shaders");
        return;
    }
    ComputeShaderVariant* variant = RuntimeVariant();
    GfxDevice* device = GetGfxDevice();
    if (!variant || !device || kernelIndex >= m_KernelStates.size())
        return;
    const ComputeShaderKernel& kernel = variant->kernels[kernelIndex];
    ComputeShaderKernelState& state = m_KernelStates[kernelIndex];
    // Values set since the last dispatch are handed over here, before the kernel runs, so of
    // several writes to one parameter the last counts. If the mask is 5, for buffers 0 and 2, and
    // the kernel uses just buffer 0, the mask is 4 afterwards.
    device->UpdateComputeConstantBuffers(static_cast<unsigned>(m_CBCount), m_CBHandles, m_CBDirtyMask, m_CBData.size(), m_CBData.data(), m_CBSizes,
                                         m_CBOffsets, state.cbBindPoints);
    // The counts come from the kernel's lists, so table entries past them keep their defaults
    // without effect. An output slot passes both its buffer and its texture ID, with the flag in
    // its bind point to tell them apart.
    device->UpdateComputeResources(static_cast<unsigned>(kernel.textures.size()), state.textureIDs, state.textureDims, state.textureBindPoints,
                                   static_cast<unsigned>(kernel.builtinSamplers.size()), state.samplers,
                                   static_cast<unsigned>(kernel.inBuffers.size()), state.inBufferIDs, state.inBufferBindPoints,
                                   state.inBufferSecondaryBindPoints, static_cast<unsigned>(kernel.outBuffers.size()), state.outBufferIDs,
                                   state.outTextureIDs, state.outTextureDims, state.outBindPoints, state.outSecondaryBindPoints);
    device->DispatchComputeProgram(state.program, static_cast<unsigned>(threadGroupsX), static_cast<unsigned>(threadGroupsY),
                                   static_cast<unsigned>(threadGroupsZ));
    // Buffers this kernel does not use stay dirty for the next kernel that does.
    for (int i = 0; i < m_CBCount; ++i)
        if (state.cbBindPoints[i] >= 0)
            m_CBDirtyMask &= ~(1u << i);
}

// ---- Device reset ----

void ComputeShader::UnloadAllFromGfxDevice()
{
    // The shader objects and their variants remain, and CreateAllRuntimeData builds from those
    // again.
    dynamic_array<Object*> shaders(kMemTempAlloc);
    Object::FindObjectsOfType(kComputeShaderClassID, shaders);
    for (Object* shader : shaders)
        static_cast<ComputeShader*>(shader)->UnloadFromGfxDevice();
}

// Each shader is built as if newly loaded: constant values are zero again, and textures and
// buffers bound before the reset must be set once more.
void ComputeShader::CreateAllRuntimeData()
{
    dynamic_array<Object*> shaders(kMemTempAlloc);
    Object::FindObjectsOfType(kComputeShaderClassID, shaders);
    for (Object* shader : shaders)
        static_cast<ComputeShader*>(shader)->CreateRuntimeData();
}
