// The parameters a compiled GPU program reads, each bound to a shader property
// name, and the packed value buffer that carries their current values to the
// device.
//
// Program reflection fills the record through the adders and makes it ready;
// before a draw, PrepareValues gathers every parameter's value from the material's
// sheet, the pass context and the device's built-in values into one flat buffer
// of exactly GetValuesSize() bytes; the device walks the same record and buffer
// to upload. The threaded client prepares this buffer inside its command stream
// and display lists patch single values in it at recorded offsets, so its layout
// is fixed:
//
//   1. value entries: the global value parameters in list order (sorted by name
//      once ready), then each constant buffer's parameters; no headers;
//        matrix (or array)  int32 16, then 16 floats of a Matrix4x4f  68 bytes
//        one column         the float, then three zero words          16 bytes
//        otherwise          the four floats of a Vector4f             16 bytes
//   2. one 12-byte GfxTextureParam per texture parameter;
//   3. one 4-byte ComputeBufferID per buffer parameter.
//
// Entries are multiples of 4 bytes with no padding: offsets are not 16-byte
// aligned in general, so readers copy values out rather than cast.
//
// A record is filled on the thread that creates the program and is read-only once
// ready. MakeReady writes to it: callers make records ready before sharing them
// with another thread (program creation does).
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"

class GfxDevice;
struct GfxPatchInfo;
struct PropertyNamesSet;

namespace Rizuzev
{
    class PropertySheet;
    class ShaderPassContext;
}

// As reflection reports it; only the uploading device reads it.
enum ShaderParamType : int32_t
{
    kShaderParamFloat = 0,
    kShaderParamInt = 1,
    kShaderParamBool = 2,
    kShaderParamUInt = 5
};

class GpuProgramParameters
{
public:
    enum State : uint32_t
    {
        kStateNew = 0,
        kStateChanged = 1,   // an adder ran since the last MakeReady
        kStateReady = 2
    };

    struct ValueParameter
    {
        Rizuzev::FastPropertyName m_Name;
        int32_t m_Index;        // uniform location, or byte offset in its constant buffer
        int32_t m_ArraySize;    // 1 from the vector and matrix adders
        ShaderParamType m_Type;
        uint8_t m_RowCount;     // vectors: 1
        uint8_t m_ColCount;     // vectors: the component count
        bool m_IsMatrix;
    };

    struct TextureParameter
    {
        Rizuzev::FastPropertyName m_Name;
        int32_t m_Index;          // texture unit
        int32_t m_SamplerIndex;   // -1 for none
        TextureDimension m_Dim;
    };

    struct BufferParameter
    {
        Rizuzev::FastPropertyName m_Name;
        int32_t m_Index;            // binding point
        int32_t m_CounterBinding;   // -1 for none
    };

    struct NameToValueIndex
    {
        Rizuzev::FastPropertyName m_Name;
        int16_t m_CBIndex;      // -1 for the global list
        uint16_t m_ValueIndex;  // position in that list
    };

    struct ConstantBuffer
    {
        Rizuzev::FastPropertyName m_Name;
        dynamic_array<ValueParameter> m_ValueParams{kMemDynamicArray};
        int32_t m_Size = 0;        // bytes, a multiple of 16
        int32_t m_BindIndex = -1;
    };

    // Written by GL core reflection; not part of the value buffer.
    struct ImageParameter
    {
        Rizuzev::FastPropertyName m_Name;
        int32_t m_Unit;
    };
    struct AtomicCounterBuffer
    {
        int32_t m_Binding;
    };

    typedef dynamic_array<ValueParameter> ValueParameterArray;
    typedef std::vector<TextureParameter> TextureParameterList;
    typedef dynamic_array<BufferParameter> BufferParameterArray;
    typedef std::vector<ConstantBuffer> ConstantBufferList;

    static constexpr int kVectorEntryBytes = 16;
    static constexpr int kMatrixEntryBytes = 68;
    static constexpr int kTextureEntryBytes = 12;
    static constexpr int kBufferEntryBytes = 4;

    GpuProgramParameters() = default;

    void AddVectorParam(int index, ShaderParamType type, int componentCount, const char* name, int constantBufferIndex, PropertyNamesSet* names);
    void AddMatrixParam(int index, ShaderParamType type, const char* name, int rowCount, int colCount, int constantBufferIndex,
                        PropertyNamesSet* names);
    void AddTextureParam(int index, int samplerIndex, const char* name, TextureDimension dimension, PropertyNamesSet* names);
    void AddBufferParam(int index, const char* name, PropertyNamesSet* names, int counterBinding);
    // The complete-record forms: no property name is recorded.
    void AddValueParam(const ValueParameter& parameter);
    void AddTextureParam(const TextureParameter& parameter);
    // Adds a constant buffer (size rounded up to 16) and answers its index.
    int AddConstantBuffer(const char* name, int size, int bindIndex);

    void MakeReady();
    bool IsReady() const { return m_State == kStateReady; }
    State GetState() const { return m_State; }

    const ValueParameterArray& GetValueParams();
    const ValueParameterArray& GetValueParamsReady() const { return m_ValueParams; }
    const TextureParameterList& GetTextureParams() const { return m_TextureParams; }
    const BufferParameterArray& GetBufferParams() const { return m_BufferParams; }
    const ConstantBufferList& GetConstantBuffers() const { return m_ConstantBuffers; }
    const dynamic_array<NameToValueIndex>& GetNameIndex() const { return m_NamedParams; }
    dynamic_array<ImageParameter>& GetImageParams() { return m_ImageParams; }
    std::vector<AtomicCounterBuffer>& GetAtomicCounterBuffers() { return m_AtomicCounterBuffers; }
    const BuiltinShaderParamIndices& GetBuiltinParams() const { return m_BuiltinParams; }
    int GetValuesSize() const { return m_ValuesSize; }

    // First parameter of that name (global list or a constant buffer); the
    // constant-buffer index (-1 for the global list) through the pointer.
    const ValueParameter* FindParam(Rizuzev::FastPropertyName name, int* constantBufferIndex = nullptr) const;
    const TextureParameter* FindTextureParam(Rizuzev::FastPropertyName name, TextureDimension dimension) const;

    // Writes the value buffer at destination and answers the position after it.
    // bufferStart is the base of patch offsets (several programs' buffers may lie
    // one after another); with patch info, a texture found nowhere sets
    // *outMissingTexture (never cleared).
    uint8_t* PrepareValues(const Rizuzev::PropertySheet* sheet, const Rizuzev::ShaderPassContext& context, uint8_t* destination,
                           const uint8_t* bufferStart, GfxPatchInfo* patchInfo, bool* outMissingTexture);
    uint8_t* PrepareValueParameters(const ValueParameterArray& parameters, const Rizuzev::PropertySheet* sheet,
                                    const Rizuzev::ShaderPassContext& context, uint8_t* destination, const uint8_t* bufferStart,
                                    GfxPatchInfo* patchInfo) const;
    // Binds the texture section through the device's SetTextures (once, when the
    // program has textures); answers the position after the section.
    const uint8_t* SetTextureParametersOnGfxDevice(const uint8_t* buffer, GfxDevice& device, ShaderType shaderType) const;

    // Bytes a parameter's entry takes in the value buffer.
    static int GetValueEntryBytes(const ValueParameter& parameter)
    {
        return parameter.m_IsMatrix || parameter.m_ArraySize > 1 ? kMatrixEntryBytes : kVectorEntryBytes;
    }

private:
    ValueParameterArray& ListFor(int constantBufferIndex);
    void RecordName(Rizuzev::FastPropertyName name, PropertyNamesSet* names, int bytes);

    ValueParameterArray m_ValueParams{kMemDynamicArray};
    dynamic_array<NameToValueIndex> m_NamedParams{kMemDynamicArray};
    TextureParameterList m_TextureParams;
    BufferParameterArray m_BufferParams{kMemDynamicArray};
    ConstantBufferList m_ConstantBuffers;
    dynamic_array<ImageParameter> m_ImageParams{kMemDynamicArray};
    std::vector<AtomicCounterBuffer> m_AtomicCounterBuffers;
    BuiltinShaderParamIndices m_BuiltinParams;
    int32_t m_ValuesSize = 0;
    State m_State = kStateNew;
};

// Whether a reflected uniform is an array: the flag receives whether the name is
// at least 4 characters and ends in "[0]"; the answer is that flag or a count
// above 1.
bool IsShaderParameterArray(const char* name, int nameLength, int elementCount, bool* outHasIndexSuffix = nullptr);
