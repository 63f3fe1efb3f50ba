/*
 * Resolves a shader property name to a value and fills a PropertyLocation with the place it came
 * from. Built-in names go to the current device's tables; other names go through the material
 * sheet and then the global one, and a constant default ends the search, so the value lookups need
 * no failure result. Texture lookups also test whether the environment found can be bound, and
 * move on to the next source when it cannot. A location recorded this way can come back later as a
 * patch record, which ReadGlobalPatchValue turns into the global sheet's value at that moment.
 */
#include "Runtime/GraphicsDevice/Properties/ShaderPropertyLookups.h"

#include <cstring>

#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Threaded/DisplayListContext.h"

namespace Rizuzev
{
    namespace shaderprops
    {
        namespace
        {
            // GetVector returns a reference, so its default has to be an object that outlives the
            // call.
            const Vector4f kDefaultVector(0.0f, 0.0f, 0.0f, 0.0f);
            const ComputeBufferID kDefaultComputeBufferID;

            const Matrix4x4f& IdentityMatrix()
            {
                // Built on first use and then shared, so callers can hold a reference to it; the
                // language runs the initialiser once even when threads race here.
                static const Matrix4x4f identity = [] {
                    Matrix4x4f m;
                    m.SetIdentity();
                    return m;
                }();
                return identity;
            }

            // Built-in values live in the main-thread device (the recording client
            // when threaded). Index ranges are checked: a tagged name can come from a
            // serialized property name.
            const BuiltinShaderParamValues* BuiltinValues()
            {
                // There may be no device yet; the null result makes callers answer with their
                // default.
                GfxDevice* device = GetUncheckedGfxDevice();
                return device ? &device->GetBuiltinParamValues() : nullptr;
            }

            // Searches the material sheet, then the global sheet; a found value sets
            // the location.
            template<class T>
            const T* FindInSheets(const PropertySheet* sheet, const ShaderPassContext& context, PropertySheet::PropertyType type, FastPropertyName name,
                                  PropertyLocation& location)
            {
                // A null sheet counts as "not found" and leads straight to the global sheet;
                // GetGlobalFloat relies on this.
                int offset = sheet ? sheet->FindValueOffset(type, name) : -1;
                if (offset >= 0)
                {
                    location.index = offset;
                    location.kind = kLocationMaterial;
                    return sheet->GetValueAt<T>(offset);
                }
                const PropertySheet& global = context.GetProperties();
                offset = global.FindValueOffset(type, name);
                if (offset >= 0)
                {
                    location.index = offset;
                    location.kind = kLocationGlobal;
                    return global.GetValueAt<T>(offset);
                }
                // Both fields are written on each path, so nothing from an earlier lookup with the
                // same location object is left behind.
                location.index = -1;
                location.kind = kLocationNotFound;
                return nullptr;
            }

            // True means the location is already filled in and the caller should return its
            // default at once.
            bool Invalid(FastPropertyName name, PropertyLocation& location)
            {
                if (name.IsValid())
                    return false;
                location.index = -1;
                location.kind = kLocationInvalid;
                return true;
            }

            // Called before the index is checked against the table, so a vector or matrix lookup
            // that falls back to its default for lack of a device or table entry still reports
            // kLocationBuiltin.
            void SetBuiltinLocation(FastPropertyName name, PropertyLocation& location)
            {
                location.index = name.BuiltinIndex();
                location.kind = kLocationBuiltin;
            }

            // An environment counts only when it holds a texture of the wanted dimension. One with
            // m_Dimension 3 passes for a request of 3 or kTexDimAny and is refused for 2; one
            // without a texture is refused even for kTexDimAny.
            bool Accepted(const TexEnv* environment, TextureDimension dimension)
            {
                return environment && environment->m_TextureID.IsValid() && (environment->m_Dimension == dimension || dimension == kTexDimAny);
            }

            TexEnv* BuiltinTexEnv(int index)
            {
                GfxDevice* device = GetUncheckedGfxDevice();
                if (!device || index < 0 || index >= kShaderTexEnvCount)
                    return nullptr;
                // This points at the device's own entry, not a copy, so a change made through it
                // changes the built-in value.
                return &device->GetBuiltinParamValues().GetWritableTexEnvParam(index);
            }

            TexEnv* DefaultTexEnv(TextureDimension dimension)
            {
                // A dimension outside the enum's range would index past the six entries, so it is
                // mapped to kTexDimNone: a request of 7 gets that entry, while 5 keeps its own.
                const int d = dimension >= kTexDimNone && dimension <= kTexDimAny ? dimension : kTexDimNone;
                return &g_DefaultTexEnvs[d];
            }
        }

        // The result refers to the sheet's or device's storage where the value was found, so read
        // or copy it before that storage changes.
        const Vector4f& GetVector(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name, PropertyLocation& location)
        {
            if (Invalid(name, location))
                return kDefaultVector;
            if (name.IsBuiltin())
            {
                SetBuiltinLocation(name, location);
                const BuiltinShaderParamValues* values = BuiltinValues();
                const int index = name.BuiltinIndex();
                if (!values || index >= kShaderVecCount)
                    return kDefaultVector;
                return values->GetVectorParam(static_cast<BuiltinShaderVectorParam>(index));
            }
            const Vector4f* found = FindInSheets<Vector4f>(sheet, context, PropertySheet::kVector, name, location);
            return found ? *found : kDefaultVector;
        }

        namespace detail
        {
            float GetFloatOfSpecialName(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name, PropertyLocation& location)
            {
                if (Invalid(name, location))
                    return 0.0f;
                // Built-in scalars have no table of their own here: a built-in float is the x
                // component of the built-in vector with the same index. GetVector also fills in
                // the location.
                return GetVector(sheet, context, name, location).x;
            }

            float GetGlobalFloat(const ShaderPassContext& context, FastPropertyName name, PropertyLocation& location)
            {
                // The null sheet skips the material search, which GetFloat has already done
                // without success.
                const float* found = FindInSheets<float>(nullptr, context, PropertySheet::kFloat, name, location);
                return found ? *found : 0.0f;
            }
        }

        // Takes the same path as GetVector, with the identity matrix as the default.
        const Matrix4x4f& GetMatrix(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name, PropertyLocation& location)
        {
            if (Invalid(name, location))
                return IdentityMatrix();
            if (name.IsBuiltin())
            {
                SetBuiltinLocation(name, location);
                const BuiltinShaderParamValues* values = BuiltinValues();
                const int index = name.BuiltinIndex();
                if (!values || index >= kShaderMatCount)
                    return IdentityMatrix();
                return values->GetMatrixParam(static_cast<BuiltinShaderMatrixParam>(index));
            }
            const Matrix4x4f* found = FindInSheets<Matrix4x4f>(sheet, context, PropertySheet::kMatrix, name, location);
            return found ? *found : IdentityMatrix();
        }

        ComputeBufferID GetComputeBuffer(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name,
                                         PropertyLocation& location)
        {
            if (Invalid(name, location))
                return kDefaultComputeBufferID;
            // Compute buffers have no built-in values, and a stored 0 does not count.
            const PropertySheet* sheets[2] = {sheet, &context.GetProperties()};
            // FindInSheets does not fit here because it stops at the first entry with the name.
            // This loop goes on to the global sheet when the material's entry exists but holds an
            // invalid ID, so an unset material buffer does not hide a global one.
            for (int k = 0; k < 2; ++k)
            {
                if (!sheets[k])
                    continue;
                const int offset = sheets[k]->FindValueOffset(PropertySheet::kComputeBuffer, name);
                if (offset >= 0 && sheets[k]->GetValueAt<ComputeBufferID>(offset)->IsValid())
                {
                    location.index = offset;
                    location.kind = k == 0 ? kLocationMaterial : kLocationGlobal;
                    return *sheets[k]->GetValueAt<ComputeBufferID>(offset);
                }
            }
            location.index = -1;
            location.kind = kLocationNotFound;
            return kDefaultComputeBufferID;
        }

        namespace detail
        {
            TexEnv* GetTexEnvOfBuiltinOrInvalidName(FastPropertyName name, TextureDimension dimension, PropertyLocation& location)
            {
                if (name.IsBuiltin())
                {
                    SetBuiltinLocation(name, location);
                    TexEnv* builtin = BuiltinTexEnv(name.BuiltinIndex());
                    if (Accepted(builtin, dimension))
                        return builtin;
                }
                // Replaces the built-in location set above when its environment was refused, since
                // the default environment has no index a caller could record. An invalid name ends
                // as not found too, not as kLocationInvalid.
                location.index = -1;
                location.kind = kLocationNotFound;
                return DefaultTexEnv(dimension);
            }

            // Tries the material's environment, then the built-in one which that environment
            // names, then the global sheet, then the default. Each step writes its location before
            // testing the environment, and a refusal lets the next step overwrite it.
            TexEnv* GetTexEnvBeyondMaterial(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name,
                                            TextureDimension dimension, int materialOffset, PropertyLocation& location)
            {
                if (materialOffset >= 0)
                {
                    location.index = materialOffset;
                    location.kind = kLocationMaterial;
                    TexEnv* environment = sheet->GetValueAt<PropertySheet::TextureProperty>(materialOffset)->texEnv;
                    if (Accepted(environment, dimension))
                        return environment;
                    // A material entry without a usable texture can still refer to a built-in one
                    // through its environment's own name, which may differ from the name looked
                    // up. With no environment the name is kInvalid and this step is passed over.
                    const FastPropertyName ownName(environment ? environment->m_Name : FastPropertyName::kInvalid);
                    if (ownName.IsBuiltin())
                    {
                        SetBuiltinLocation(ownName, location);
                        TexEnv* builtin = BuiltinTexEnv(ownName.BuiltinIndex());
                        if (Accepted(builtin, dimension))
                            return builtin;
                    }
                }
                const PropertySheet& global = context.GetProperties();
                // Searches by the requested name again, not by the environment's own name.
                const int globalOffset = global.FindValueOffset(PropertySheet::kTexture, name);
                if (globalOffset >= 0)
                {
                    location.index = globalOffset;
                    location.kind = kLocationGlobal;
                    TexEnv* environment = global.GetValueAt<PropertySheet::TextureProperty>(globalOffset)->texEnv;
                    if (Accepted(environment, dimension))
                        return environment;
                }
                location.index = -1;
                location.kind = kLocationNotFound;
                return DefaultTexEnv(dimension);
            }
        }

        namespace
        {
            // Indexed by GfxPatchKind, so the order must follow that enum. The texture entry only
            // keeps the positions aligned: ReadGlobalPatchValue handles textures before it uses
            // this table.
            const PropertySheet::PropertyType kPatchSheetTypes[kGfxPatchKindCount] = {PropertySheet::kFloat, PropertySheet::kVector, PropertySheet::kMatrix,
                                                                                       PropertySheet::kTexture, PropertySheet::kComputeBuffer};

            // An offset is used only when the bytes it names lie inside the sheet's
            // values: a record may outlive a sheet that was replaced by a smaller one.
            bool OffsetFits(const PropertySheet& sheet, int offset, size_t bytes)
            {
                // The sign is tested first because a negative offset would become huge in the
                // cast, and the sum is made in 64 bits so it cannot wrap. With 64 bytes of values,
                // a 16-byte vector fits at offset 48 (48 + 16 = 64) but not at 52 (68).
                return offset >= 0 && static_cast<uint64_t>(offset) + bytes <= sheet.GetValueSize();
            }
        }

        // The buffer must have room for a GfxTextureParam for textures, or for
        // kGfxPatchValueSizes[kind] bytes for other kinds. It is written only just before
        // returning true, so on false its contents are unchanged.
        bool ReadGlobalPatchValue(const ShaderPassContext& context, GfxPatchKind kind, const GfxPatch& patch, void* value)
        {
            // The kind indexes two tables below, so it is checked before either is read.
            if (kind < 0 || kind >= kGfxPatchKindCount)
                return false;
            const PropertySheet& global = context.GetProperties();
            if (kind == kGfxPatchTexture)
            {
                // Textures are not searched by name: one found nowhere when recording
                // kept no list.
                if (!OffsetFits(global, patch.locationIndex, sizeof(PropertySheet::TextureProperty)) ||
                    patch.locationIndex % alignof(PropertySheet::TextureProperty) != 0)
                    return false;
                // Reads the bytes as a TextureProperty and follows its pointer, which is why the
                // offset had to pass both the range and the alignment test; with an alignment of
                // 8, offset 12 is refused.
                TexEnv* environment = global.GetValueAt<PropertySheet::TextureProperty>(patch.locationIndex)->texEnv;
                if (!environment)
                    return false;
                GfxTextureParam entry;
                // The parameter is built from the environment as it is now, so a texture changed
                // since recording is picked up; the texture and sampler indices come from the
                // record.
                environment->PrepareData(patch.textureIndex, patch.samplerIndex, &entry);
                memcpy(value, &entry, sizeof(entry));
                return true;
            }
            const size_t bytes = kGfxPatchValueSizes[kind];
            // The sheet only appends values, so an offset taken at recording time
            // still names the same property.
            int offset = patch.locationIndex;
            // A negative offset means the value had no place in the sheet when recorded; it may
            // have been added since. If the name is still missing, the offset stays negative and
            // OffsetFits refuses it.
            if (offset < 0)
                offset = global.FindValueOffset(kPatchSheetTypes[kind], FastPropertyName(patch.name));
            if (!OffsetFits(global, offset, bytes))
                return false;
            // Offsets count bytes from the start of the sheet's values, and copying bytes asks no
            // alignment of the destination.
            memcpy(value, global.GetValueData() + offset, bytes);
            return true;
        }

        void InstallDisplayListPatchLookup()
        {
            // The lookup receives the context as an argument and keeps no state, so one
            // installation serves whichever context a replay passes.
            SetGfxPatchSheetLookup(ReadGlobalPatchValue);
        }
    }
}
