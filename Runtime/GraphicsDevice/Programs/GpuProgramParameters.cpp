/*
 * Collects the parameters of a GPU program, keeps a running total of the bytes their values need,
 * and packs the current values into one flat buffer. The adders append to per-kind lists and grow
 * the total; adding a value or texture parameter also marks the record changed. MakeReady then
 * sorts the value lists and rebuilds the name index that FindParam searches. PrepareValues walks
 * the same lists in the same order to write the buffer, so list order, entry sizes and total must
 * stay in step. SetTextureParametersOnGfxDevice later reads back the texture section by that
 * layout.
 */
#include "Runtime/GraphicsDevice/Programs/GpuProgramParameters.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/GraphicsDevice/Programs/GfxPatchInfo.h"
#include "Runtime/GraphicsDevice/Properties/PropertyNamesSet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPropertyLookups.h"
#include "Runtime/GraphicsDevice/Shaders/TexEnv.h"

using Rizuzev::FastPropertyName;
namespace shaderprops = Rizuzev::shaderprops;

namespace
{
    FastPropertyName Intern(const char* name)
    {
        FastPropertyName interned;
        interned.Init(name);
        return interned;
    }

    // Orders by the interned index, not by the letters of the name, so the resulting order is not
    // alphabetical.
    bool ByName(const GpuProgramParameters::ValueParameter& a, const GpuProgramParameters::ValueParameter& b)
    {
        return a.m_Name.index < b.m_Name.index;
    }

    // The GL core / ES device keeps its buffer list as a table indexed by binding.
    bool BuffersIndexedByBinding()
    {
        // Without a device the answer is false, and AddBufferParam then appends instead of filling
        // a table.
        GfxDevice* device = GetUncheckedGfxDevice();
        if (!device)
            return false;
        const GfxDeviceRenderer renderer = device->GetRenderer();
        return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
    }

    // Decides whether a written value also gets a patch record. Global and built-in values do, and
    // so does a name found nowhere; a value found at any other kind of location stays as written.
    bool PatchesLocation(const shaderprops::PropertyLocation& location)
    {
        return location.kind == shaderprops::kLocationGlobal || location.kind == shaderprops::kLocationBuiltin ||
               location.kind == shaderprops::kLocationNotFound;
    }

    // Both pointers must lie in the same buffer, with position not before bufferStart, since the
    // difference is converted to an unsigned number.
    uint32_t OffsetFrom(const uint8_t* position, const uint8_t* bufferStart)
    {
        return static_cast<uint32_t>(position - bufferStart);
    }
}

// Any negative index means the global list. The upper bound is not tested here: the vector and
// matrix adders reject an index past the last constant buffer before they call this.
GpuProgramParameters::ValueParameterArray& GpuProgramParameters::ListFor(int constantBufferIndex)
{
    if (constantBufferIndex < 0)
        return m_ValueParams;
    return m_ConstantBuffers[constantBufferIndex].m_ValueParams;
}

// Adds a name to the caller's set, if there is one. Built-in names are left out, and the set's
// byte count grows only when insert_one answers true.
void GpuProgramParameters::RecordName(FastPropertyName name, PropertyNamesSet* names, int bytes)
{
    if (!names || name.IsBuiltin())
        return;
    if (names->insert_one(name))
        names->valuesSize += static_cast<uint32_t>(bytes);
}

int GpuProgramParameters::AddConstantBuffer(const char* name, int size, int bindIndex)
{
    ConstantBuffer buffer;
    buffer.m_Name = Intern(name);
    // Rounds up to the next multiple of 16: 20 becomes 35 & ~15 = 32, while 32 stays 32. A
    // negative size counts as 0.
    buffer.m_Size = (std::max(size, 0) + 15) & ~15;
    buffer.m_BindIndex = bindIndex;
    m_ConstantBuffers.push_back(buffer);
    // The index stays valid because buffers are only ever appended. Name index entries and the
    // constantBufferIndex arguments of the adders refer to buffers by it.
    return static_cast<int>(m_ConstantBuffers.size()) - 1;
}

void GpuProgramParameters::AddVectorParam(int index, ShaderParamType type, int componentCount, const char* name, int constantBufferIndex,
                                          PropertyNamesSet* names)
{
    // Tested before anything is changed, so a refused parameter leaves the lists, the byte total
    // and the name set as they were. Negative indices pass, as they select the global list.
    if (constantBufferIndex >= static_cast<int>(m_ConstantBuffers.size()))
    {
        ErrorString("GpuProgramParameters: vector parameter for a constant buffer that does not exist");
        return;
    }
    ValueParameter parameter;
    parameter.m_Name = Intern(name);
    parameter.m_Index = index;
    parameter.m_ArraySize = 1;
    parameter.m_Type = type;
    parameter.m_RowCount = 1;
    parameter.m_ColCount = static_cast<uint8_t>(componentCount);
    parameter.m_IsMatrix = false;
    ListFor(constantBufferIndex).push_back(parameter);
    // GetValuesSize() reports this total as the size of the value buffer, so it must grow by
    // exactly what PrepareValueParameters will write for the entry.
    m_ValuesSize += kVectorEntryBytes;
    // Appending breaks the sorted order and leaves the name index out of date, so the next
    // MakeReady has to redo both.
    m_State = kStateChanged;
    RecordName(parameter.m_Name, names, kVectorEntryBytes);
}

void GpuProgramParameters::AddMatrixParam(int index, ShaderParamType type, const char* name, int rowCount, int colCount, int constantBufferIndex,
                                          PropertyNamesSet* names)
{
    if (constantBufferIndex >= static_cast<int>(m_ConstantBuffers.size()))
    {
        ErrorString("GpuProgramParameters: matrix parameter for a constant buffer that does not exist");
        return;
    }
    // Stays 0 for a matrix in the global list. Otherwise it combines the buffer's size, shifted
    // into the upper 16 bits, with its name index: size 64 and name index 5 give 0x00400005.
    int constantBufferID = 0;
    if (constantBufferIndex >= 0)
    {
        const ConstantBuffer& buffer = m_ConstantBuffers[constantBufferIndex];
        constantBufferID = static_cast<int>(static_cast<uint32_t>(buffer.m_Size) << 16 | static_cast<uint32_t>(buffer.m_Name.index));
    }
    // The six per-object matrices are set by the device before each draw; they take
    // no place in the value buffer.
    if (m_BuiltinParams.CheckMatrixParam(name, index, rowCount, colCount, constantBufferID))
        return;
    ValueParameter parameter;
    parameter.m_Name = Intern(name);
    parameter.m_Index = index;
    parameter.m_ArraySize = 1;
    parameter.m_Type = type;
    parameter.m_RowCount = static_cast<uint8_t>(rowCount);
    parameter.m_ColCount = static_cast<uint8_t>(colCount);
    parameter.m_IsMatrix = true;
    ListFor(constantBufferIndex).push_back(parameter);
    m_ValuesSize += kMatrixEntryBytes;
    m_State = kStateChanged;
    RecordName(parameter.m_Name, names, kMatrixEntryBytes);
}

// Texture parameters keep the order in which they were added; MakeReady does not sort them. That
// order is also the order of the entries in the value buffer and of those handed to SetTextures.
void GpuProgramParameters::AddTextureParam(int index, int samplerIndex, const char* name, TextureDimension dimension, PropertyNamesSet* names)
{
    TextureParameter parameter;
    parameter.m_Name = Intern(name);
    parameter.m_Index = index;
    parameter.m_SamplerIndex = samplerIndex;
    parameter.m_Dim = dimension;
    m_TextureParams.push_back(parameter);
    m_ValuesSize += kTextureEntryBytes;
    m_State = kStateChanged;
    RecordName(parameter.m_Name, names, kTextureEntryBytes);
}

void GpuProgramParameters::AddBufferParam(int index, const char* name, PropertyNamesSet* names, int counterBinding)
{
    BufferParameter parameter;
    parameter.m_Name = Intern(name);
    parameter.m_Index = index;
    parameter.m_CounterBinding = counterBinding;
    if (BuffersIndexedByBinding())
    {
        // Binding points come from the driver's reflection; a negative one has no
        // slot in the table.
        if (index < 0)
        {
            ErrorString("GpuProgramParameters: buffer parameter with a negative binding");
            return;
        }
        // Grows the table until the slot exists. With an empty table, binding 3 appends four
        // fillers and adds 16 bytes, then slot 3 is overwritten. A binding already inside the
        // table adds no bytes, and a second parameter on the same binding replaces the first.
        while (m_BufferParams.size() < static_cast<size_t>(index) + 1)
        {
            m_BufferParams.push_back(BufferParameter{FastPropertyName(), 0, -1});
            m_ValuesSize += kBufferEntryBytes;
        }
        m_BufferParams[index] = parameter;
    }
    else
    {
        m_BufferParams.push_back(parameter);
        m_ValuesSize += kBufferEntryBytes;
    }
    RecordName(parameter.m_Name, names, kBufferEntryBytes);
}

void GpuProgramParameters::AddValueParam(const ValueParameter& parameter)
{
    m_ValueParams.push_back(parameter);
    // A complete record may be a vector, a matrix or an array, so the entry size is worked out
    // from the record rather than fixed as in the other adders.
    m_ValuesSize += GetValueEntryBytes(parameter);
    m_State = kStateChanged;
}

void GpuProgramParameters::AddTextureParam(const TextureParameter& parameter)
{
    m_TextureParams.push_back(parameter);
    m_ValuesSize += kTextureEntryBytes;
    m_State = kStateChanged;
}

// Sorts the global list and each constant buffer's list, then rebuilds the name index from them. A
// record that is not marked changed skips the work and just becomes ready. Sorting moves entries,
// so parameter pointers and value buffer offsets obtained earlier may no longer match.
void GpuProgramParameters::MakeReady()
{
    if (m_State == kStateChanged)
    {
        m_NamedParams.resize_uninitialized(0);
        std::sort(m_ValueParams.begin(), m_ValueParams.end(), ByName);
        // Positions are recorded only after the list is sorted; taken earlier, they would point at
        // the wrong parameters.
        for (size_t i = 0; i < m_ValueParams.size(); ++i)
            m_NamedParams.push_back(NameToValueIndex{m_ValueParams[i].m_Name, -1, static_cast<uint16_t>(i)});
        for (size_t b = 0; b < m_ConstantBuffers.size(); ++b)
        {
            ValueParameterArray& list = m_ConstantBuffers[b].m_ValueParams;
            std::sort(list.begin(), list.end(), ByName);
            for (size_t i = 0; i < list.size(); ++i)
                m_NamedParams.push_back(NameToValueIndex{list[i].m_Name, static_cast<int16_t>(b), static_cast<uint16_t>(i)});
        }
        // The sort must be stable: entries with equal names keep the order in which they were
        // pushed, global list first, then constant buffers by index. FindParam therefore answers
        // the global parameter when a constant buffer has one of the same name.
        std::stable_sort(m_NamedParams.begin(), m_NamedParams.end(),
                         [](const NameToValueIndex& a, const NameToValueIndex& b) { return a.m_Name.index < b.m_Name.index; });
    }
    m_State = kStateReady;
}

const GpuProgramParameters::ValueParameterArray& GpuProgramParameters::GetValueParams()
{
    if (m_State == kStateChanged)
        MakeReady();
    return m_ValueParams;
}

// Searches the index built by the last MakeReady, so parameters added since then are not found.
// The pointer leads into the parameter lists and holds only until they are next changed. When
// nothing matches, constantBufferIndex is left untouched.
const GpuProgramParameters::ValueParameter* GpuProgramParameters::FindParam(FastPropertyName name, int* constantBufferIndex) const
{
    for (const NameToValueIndex& entry : m_NamedParams)
    {
        if (entry.m_Name != name)
            continue;
        if (constantBufferIndex)
            *constantBufferIndex = entry.m_CBIndex;
        if (entry.m_CBIndex < 0)
            return &m_ValueParams[entry.m_ValueIndex];
        return &m_ConstantBuffers[entry.m_CBIndex].m_ValueParams[entry.m_ValueIndex];
    }
    return nullptr;
}

// Name and dimension must both match, so one name can stand for several textures of different
// dimensions. It reads the list directly and works before MakeReady too.
const GpuProgramParameters::TextureParameter* GpuProgramParameters::FindTextureParam(FastPropertyName name, TextureDimension dimension) const
{
    for (const TextureParameter& parameter : m_TextureParams)
    {
        if (parameter.m_Name == name && parameter.m_Dim == dimension)
            return &parameter;
    }
    return nullptr;
}

uint8_t* GpuProgramParameters::PrepareValueParameters(const ValueParameterArray& parameters, const Rizuzev::PropertySheet* sheet,
                                                      const Rizuzev::ShaderPassContext& context, uint8_t* destination, const uint8_t* bufferStart,
                                                      GfxPatchInfo* patchInfo) const
{
    for (const ValueParameter& parameter : parameters)
    {
        shaderprops::PropertyLocation location;
        // This condition must agree with GetValueEntryBytes, which sized the buffer. An array also
        // takes this branch and carries one matrix's worth of data, 16 floats, whatever its array
        // size.
        if (parameter.m_IsMatrix || parameter.m_ArraySize > 1)
        {
            const Matrix4x4f& value = shaderprops::GetMatrix(sheet, context, parameter.m_Name, location);
            const int32_t count = 16;
            memcpy(destination, &count, sizeof(count));
            memcpy(destination + 4, value.GetPtr(), 64);
            // The patch points past the 4-byte count to the floats themselves: for an entry at
            // offset 32 it is recorded at 36.
            if (patchInfo && PatchesLocation(location))
                patchInfo->AddPatch(kGfxPatchMatrix, location.index, parameter.m_Name.index, OffsetFrom(destination + 4, bufferStart));
            destination += kMatrixEntryBytes;
        }
        else if (parameter.m_ColCount == 1)
        {
            // The three zeros fill the entry to 16 bytes, the same as a vector's, so the following
            // offsets do not depend on the component count.
            const float words[4] = {shaderprops::GetFloat(sheet, context, parameter.m_Name, location), 0.0f, 0.0f, 0.0f};
            memcpy(destination, words, sizeof(words));
            if (patchInfo && PatchesLocation(location))
                patchInfo->AddPatch(kGfxPatchFloat, location.index, parameter.m_Name.index, OffsetFrom(destination, bufferStart));
            destination += kVectorEntryBytes;
        }
        else
        {
            const Vector4f& value = shaderprops::GetVector(sheet, context, parameter.m_Name, location);
            memcpy(destination, value.GetPtr(), 16);
            if (patchInfo && PatchesLocation(location))
                patchInfo->AddPatch(kGfxPatchVector, location.index, parameter.m_Name.index, OffsetFrom(destination, bufferStart));
            destination += kVectorEntryBytes;
        }
    }
    return destination;
}

// Destination must have room for GetValuesSize() bytes; nothing here checks it. Two vectors, one
// matrix and one texture take 16 + 16 + 68 + 12 = 112 bytes, with the texture section starting at
// offset 100.
uint8_t* GpuProgramParameters::PrepareValues(const Rizuzev::PropertySheet* sheet, const Rizuzev::ShaderPassContext& context, uint8_t* destination,
                                             const uint8_t* bufferStart, GfxPatchInfo* patchInfo, bool* outMissingTexture)
{
    // Sorting has to come before the first write, because the list order decides where each value
    // lies. On a ready record this step writes nothing to it.
    if (m_State == kStateChanged)
        MakeReady();
    destination = PrepareValueParameters(m_ValueParams, sheet, context, destination, bufferStart, patchInfo);
    for (const ConstantBuffer& buffer : m_ConstantBuffers)
        destination = PrepareValueParameters(buffer.m_ValueParams, sheet, context, destination, bufferStart, patchInfo);

    for (const TextureParameter& parameter : m_TextureParams)
    {
        if (patchInfo)
        {
            // The entry is written where it lies in the buffer: its patch offset is
            // that place.
            const bool found = patchInfo->AddPatchableTexEnv(parameter.m_Name, parameter.m_Index, parameter.m_SamplerIndex, parameter.m_Dim,
                                                             reinterpret_cast<GfxTextureParam*>(destination), nullptr, bufferStart, sheet, context);
            if (!found && outMissingTexture)
                *outMissingTexture = true;
        }
        else
        {
            // Without patch info the entry is built in a local variable and copied, as destination
            // is only a byte position. This path never touches outMissingTexture.
            GfxTextureParam entry;
            shaderprops::PropertyLocation location;
            Rizuzev::TexEnv* environment = shaderprops::GetTexEnv(sheet, context, parameter.m_Name, parameter.m_Dim, location);
            environment->PrepareData(parameter.m_Index, parameter.m_SamplerIndex, &entry);
            memcpy(destination, &entry, sizeof(entry));
        }
        destination += kTextureEntryBytes;
    }

    // Filler slots are written too, 4 bytes each, so in a table indexed by binding the buffer for
    // binding n lies 4 * n bytes into this section.
    for (const BufferParameter& parameter : m_BufferParams)
    {
        shaderprops::PropertyLocation location;
        const ComputeBufferID buffer = shaderprops::GetComputeBuffer(sheet, context, parameter.m_Name, location);
        memcpy(destination, &buffer, sizeof(buffer));
        if (patchInfo && PatchesLocation(location))
            patchInfo->AddPatch(kGfxPatchBuffer, location.index, parameter.m_Name.index, OffsetFrom(destination, bufferStart));
        destination += kBufferEntryBytes;
    }
    return destination;
}

// Buffer must point at the start of the texture section, past all value entries. With no textures
// the device is not called and the same position comes back.
const uint8_t* GpuProgramParameters::SetTextureParametersOnGfxDevice(const uint8_t* buffer, GfxDevice& device, ShaderType shaderType) const
{
    const int count = static_cast<int>(m_TextureParams.size());
    if (count > 0)
    {
        // The section is not 4-byte aligned for the entry type in general; entries
        // are copied out before the device reads them.
        GfxTextureParam stackEntries[16];
        // Declared outside the branch so that its memory lasts until SetTextures has run. Up to 16
        // entries use the stack array; from 17 on this one is sized and used. Either way the
        // entries are gone after this block, so they serve only for the duration of the call.
        dynamic_array<GfxTextureParam> heapEntries(kMemTempAlloc);
        GfxTextureParam* entries = stackEntries;
        if (count > 16)
        {
            heapEntries.resize_uninitialized(count);
            entries = heapEntries.data();
        }
        memcpy(entries, buffer, static_cast<size_t>(count) * kTextureEntryBytes);
        device.SetTextures(shaderType, count, entries);
    }
    return buffer + static_cast<size_t>(count) * kTextureEntryBytes;
}

bool IsShaderParameterArray(const char* name, int nameLength, int elementCount, bool* outHasIndexSuffix)
{
    // The length test comes first and keeps the start of the comparison inside the name.
    // "_Weights[0]" has length 11, so its last three characters are compared and it counts as an
    // array even with an element count of 1; a bare "[0]" is too short to match.
    const bool suffix = nameLength >= 4 && strncmp(name + nameLength - 3, "[0]", 3) == 0;
    if (outHasIndexSuffix)
        *outHasIndexSuffix = suffix;
    return suffix || elementCount > 1;
}
