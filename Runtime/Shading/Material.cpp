/*
 * Keeps a material's values in two forms, the saved properties that are stored with it and a
 * runtime property sheet built from the shader on demand, and applies shader passes with that
 * sheet. Colour, float and texture setters write both forms. Changes raise m_PassesDirty or
 * m_HashesDirty, and the next SetPassFast settles them by dropping recorded display lists and
 * recomputing hashes. Materials that recorded a pass are linked into one process-wide list, so
 * that a single call can release all recordings. InitializeClass creates that list and installs
 * the hosts through which shaders, texture environments and renderers reach these methods.
 */
#include "Runtime/Shading/Material.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/TexEnv.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GarbageCollectSharedAssets.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/MaterialServices.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Shading/ShaderState.h"
#include "Runtime/Shading/ShaderTags.h"
#include "Runtime/Textures/Base/Texture.h"

namespace
{
    using Rizuzev::PropertySheet;


    // GetMatrix returns a reference, so its fallback needs an object that outlives the call; this
    // one is built at first use and shared.
    const Matrix4x4f& IdentityMatrix()
    {
        static const Matrix4x4f s_Identity = [] {
            Matrix4x4f m;
            m.SetIdentity();
            return m;
        }();
        return s_Identity;
    }

    // A texture environment whose UV scale changed marks its material's passes.
    class MaterialTexEnvHost : public Rizuzev::ITexEnvMaterialHost
    {
    public:
        void MarkPassesDirty(Vezod::Material& material) override { material.MarkPropertiesChanged(); }
    };
    MaterialTexEnvHost s_MaterialTexEnvHost;

    // What the shader assets ask of the loaded materials.
    class MaterialShaderHost : public IShaderMaterialHost
    {
    public:
        void ResetAllMaterialsCachedPasses() override { Vezod::Material::ResetAllMaterialsCachedPasses(); }
        // A null shader selects every material here. The sheet release below reads the shader's
        // instance ID and therefore needs a real shader.
        void InvalidateStateHashes(Shader* shader) override { Vezod::Material::InvalidateStateHashesOfMaterialsWith(shader); }
        void ReleasePropertySheets(Shader* shader) override { Vezod::Material::ReleasePropertySheetsOfMaterialsWith(shader); }
    };
    MaterialShaderHost s_ShaderMaterialHost;

    // What renderers ask of the materials they keep by reference.
    class MaterialClassServices : public IMaterialServices
    {
    public:
        Object* GetInstantiatedMaterial(Object* material, const Object& owner, bool allowInEditMode) override
        {
            // An object that is null or not a material is passed on as null, which makes
            // GetInstantiatedMaterial start from the default diffuse material.
            Vezod::Material* source = material != nullptr && material->IsDerivedFrom(kMaterialClassID) ? static_cast<Vezod::Material*>(material) : nullptr;
            return Vezod::Material::GetInstantiatedMaterial(source, owner, allowInEditMode);
        }
        Object* GetDefaultDiffuseMaterial() override { return Vezod::Material::GetDefaultDiffuseMaterial(); }
        bool HasProperty(Object& material, Rizuzev::FastPropertyName name) override
        {
            // The class test has to come before the cast, which checks nothing itself. An object
            // of another class has no properties here and reads as 0 or (0, 0, 0, 0) in the two
            // getters below.
            return material.IsDerivedFrom(kMaterialClassID) && static_cast<Vezod::Material&>(material).HasProperty(name);
        }
        float GetFloat(Object& material, Rizuzev::FastPropertyName name) override
        {
            return material.IsDerivedFrom(kMaterialClassID) ? static_cast<Vezod::Material&>(material).GetFloat(name) : 0.0f;
        }
        ColorRGBAf GetColor(Object& material, Rizuzev::FastPropertyName name) override
        {
            return material.IsDerivedFrom(kMaterialClassID) ? static_cast<Vezod::Material&>(material).GetColor(name) : ColorRGBAf(0, 0, 0, 0);
        }
    };
    MaterialClassServices s_MaterialServices;
}

namespace Vezod
{
    // Both defaults are created at the first request and reused. CleanupClass forgets the pointers
    // without destroying the objects.
    Material* Material::s_DefaultMaterial = nullptr;
    Material* Material::s_DefaultDiffuseMaterial = nullptr;
    // Head of a circular, doubly linked list of materials. The head is a bare node, and the loops
    // over the list stop at it before they would read its owner.
    MaterialListNode* Material::s_AllCachedMaterials = nullptr;

    // Filled by the code that can clone procedural materials. GetInstantiatedMaterial makes a
    // plain material while it is empty.
    VEZOD_INTERFACE_SLOT(IMaterialSubclassCloner, s_SubclassCloner, GetMaterialSubclassCloner, SetMaterialSubclassCloner);

    // A new material has no sheet, which GetBuiltPropertySheet builds at the first access, and
    // queue -1, which leaves the queue to the shader.
    Material::Material(MemLabelId label, ObjectCreationMode mode)
        : Super(label, mode),
          m_PropertySheet(nullptr),
          m_PassesDirty(false),
          m_CachedPassKeys(kMemDynamicArray),
          m_CachedPasses(kMemDynamicArray),
          m_CustomRenderQueue(-1),
          m_OwnerInstanceID(0),
          m_ShadowCasterHash(0),
          m_StateKeyHash(0),
          m_LightmapFlags(kMaterialGIDefault),
          m_HashesDirty(false)
    {
        // The list links nodes, not materials, so a node needs this pointer to lead back to the
        // material that contains it.
        m_CachedListNode.owner = this;
    }

    // Releases the recordings and the sheet but does not unlink the list node. MainThreadCleanup
    // does that and must have run for a linked material, or the list would keep a pointer into
    // freed memory.
    Material::~Material()
    {
        ThreadedCleanup();
    }

    // Has to run before the first material records a pass: AddToAllCachedMaterials does nothing
    // while the list head is missing.
    void Material::InitializeClass()
    {
        if (s_AllCachedMaterials == nullptr)
        {
            s_AllCachedMaterials = VEZOD_NEW(MaterialListNode, kMemShader)();
            // An empty list is a head linked to itself, so inserting and removing nodes need no
            // special case at the ends.
            s_AllCachedMaterials->previous = s_AllCachedMaterials;
            s_AllCachedMaterials->next = s_AllCachedMaterials;
        }
        SetShaderMaterialHost(&s_ShaderMaterialHost);
        Rizuzev::SetTexEnvMaterialHost(&s_MaterialTexEnvHost);
        SetMaterialServices(&s_MaterialServices);
        // The collector calls this for a material it reaches; without it, the shader and the
        // textures held by the material would not be marked on the material's behalf.
        SetGarbageCollectorMarkFunction(kMaterialClassID, [](Object& object, bool, GarbageCollectorThreadState& threadState) {
            static_cast<const Material&>(object).MarkDependencies(threadState);
        });
    }

    void Material::CleanupClass()
    {
        s_DefaultMaterial = nullptr;
        s_DefaultDiffuseMaterial = nullptr;
        if (s_AllCachedMaterials != nullptr)
        {
            // Each removal brings the next material up to the head, until the head links to itself
            // again. The other nodes are members of their materials, so only the head is freed.
            while (s_AllCachedMaterials->next != s_AllCachedMaterials)
                s_AllCachedMaterials->next->owner->RemoveFromAllCachedMaterials();
            VEZOD_DELETE(s_AllCachedMaterials, kMemShader);
        }
        // The slot is emptied only if it still holds the host from this file; a host that someone
        // else installed since then stays. The services slot below follows the same rule.
        if (GetShaderMaterialHost() == &s_ShaderMaterialHost)
            SetShaderMaterialHost(nullptr);
        Rizuzev::SetTexEnvMaterialHost(nullptr);
        if (GetMaterialServices() == &s_MaterialServices)
            SetMaterialServices(nullptr);
        SetGarbageCollectorMarkFunction(kMaterialClassID, nullptr);
    }

    // ---- Shader ----

    Shader* Material::GetReferencedShader() const
    {
        // The reference as it was set, without a fallback. Hashes and tags use this one, while
        // sheet building, the render queue and pass set-up go through GetShader.
        return m_Shader;
    }

    // Falls back to the default shader when none is referenced. The result can still be null if
    // there is no default, so callers test it.
    Shader* Material::GetShader() const
    {
        Shader* shader = GetReferencedShader();
        return shader != nullptr ? shader : Shader::GetDefault();
    }

    bool Material::HasRuntimeShader() const
    {
        // Asks about the material's own shader: a material that merely falls back to the default
        // shader answers false.
        Shader* shader = GetReferencedShader();
        return shader != nullptr && shader->GetRizuzevShader() != nullptr;
    }

    bool Material::ShaderHasErrors() const
    {
        Shader* shader = GetReferencedShader();
        // A missing shader counts as an error, the same as an unsupported one.
        return shader == nullptr || !shader->IsSupported();
    }

    void Material::SetShader(Shader* shader)
    {
        if (shader == nullptr)
        {
            m_Shader = PPtr<Shader>();
            return;
        }
        // The reference must be in place before BuildProperties, which looks the shader up through
        // GetShader.
        m_Shader = shader;
        BuildProperties();
        Rizuzev::IntShader* runtime = shader->GetRizuzevShader();
        // Replaces any queue set earlier: a material with custom queue 3000 that receives a shader
        // with queue 2000 ends with 2000. A shader without a runtime form leaves -1.
        m_CustomRenderQueue = runtime != nullptr ? runtime->GetRenderQueue() : -1;
        // Recordings made with the former shader must not be replayed. They are released at once,
        // so the flag has nothing left to announce.
        ReleaseAllCachedPasses();
        m_PassesDirty = false;
    }

    void Material::Reset()
    {
        Super::Reset();
        // Resetting clears the values but keeps the shader the material refers to.
        ResetWithShader(GetReferencedShader());
    }

    // Empties queue, saved values and sheet, then builds again from the given shader. The keyword
    // string survives, and the keyword set is read back from it.
    void Material::ResetWithShader(Shader* shader)
    {
        m_CustomRenderQueue = -1;
        DropPropertySheet();
        // The old recordings are not released here; the flag makes the next SetPassFast do it
        // before it looks for one.
        m_PassesDirty = true;
        m_SavedProperties = VezodPropertySheet();
        if (shader != nullptr)
            m_Shader = shader;
        else
        {
            m_Shader = PPtr<Shader>();
            // With neither a shader nor a default there is nothing to build from, so the material
            // stays without a sheet. With a default, the code below builds from that one although
            // the reference is null.
            if (Shader::GetDefault() == nullptr)
                return;
        }
        BuildShaderKeywordSet();
        BuildProperties();
    }

    // ---- The runtime sheet ----

    void Material::DropPropertySheet()
    {
        // A null pointer is the mark for "not built", which GetBuiltPropertySheet and SetPassFast
        // test, so it has to be reset together with the release.
        if (m_PropertySheet != nullptr)
        {
            m_PropertySheet->Release();
            m_PropertySheet = nullptr;
        }
    }

    // Takes over the caller's sheet and lets go of the former one. The former is released first,
    // so the argument must not be the sheet that is already installed. Null just empties the slot.
    void Material::InstallPropertySheet(Rizuzev::PropertySheet* sheet)
    {
        DropPropertySheet();
        m_PropertySheet = sheet;
        if (sheet != nullptr)
            sheet->SetOwner(this);
    }

    // Builds the sheet in a fixed order: create it from the shader, add the shader's properties to
    // the saved ones, copy the saved values over the sheet, and compute the hashes from the
    // result.
    void Material::BuildProperties()
    {
        // Dropping comes before the tests, so a shader without a runtime form leaves the material
        // without a sheet, not with one made for another shader.
        DropPropertySheet();
        Shader* shader = GetShader();
        if (shader == nullptr || shader->GetRizuzevShader() == nullptr)
            return;
        InstallPropertySheet(shader->CreatePropertySheet());
        m_SavedProperties.AddNewRizuzevProps(shader->GetRizuzevShader()->GetDefaultProperties());
        // This is how stored values reach the sheet. What was set in the old sheet without a saved
        // entry does not come back.
        if (m_PropertySheet != nullptr)
            m_SavedProperties.AssignDefinedPropertiesTo(*m_PropertySheet);
        UpdateHashes();
    }

    // Returns null when GetShader finds no shader or one without a runtime form. Nothing remembers
    // the failure, so the next call tries again.
    Rizuzev::PropertySheet* Material::GetBuiltPropertySheet()
    {
        if (m_PropertySheet == nullptr)
            BuildProperties();
        return m_PropertySheet;
    }

    // The saved properties stay, and the next access rebuilds the sheet from them and the shader.
    void Material::ClearProperties()
    {
        DropPropertySheet();
        m_PassesDirty = true;
    }

    void Material::AddDefaultShaderPropertiesToSavedProperties()
    {
        // A sheet that exists was made by BuildProperties or copied from another material, and
        // BuildProperties adds the same defaults, so only a material without a sheet needs the
        // work.
        if (m_PropertySheet != nullptr)
            return;
        Shader* shader = GetReferencedShader();
        if (shader != nullptr && shader->GetRizuzevShader() != nullptr)
            m_SavedProperties.AddNewRizuzevProps(shader->GetRizuzevShader()->GetDefaultProperties());
    }

    bool Material::HasProperty(Name name)
    {
        // The sheet is built if necessary, so asking may do real work. The answer does not depend
        // on the property's type, unlike the getters, which look for a value of one type.
        Rizuzev::PropertySheet* sheet = GetBuiltPropertySheet();
        return sheet != nullptr && sheet->FindPropertyIndex(name) >= 0;
    }

    // Common first step of the setters. A recorded display list replays the values it was recorded
    // with, so the passes are marked here; otherwise the change would not be seen until something
    // else released the list.
    Rizuzev::PropertySheet* Material::PrepareToSet()
    {
        Rizuzev::PropertySheet* sheet = GetBuiltPropertySheet();
        m_PassesDirty = true;
        return sheet;
    }

    // ---- Values ----

    void Material::SetColor(Name name, const ColorRGBAf& color)
    {
        auto saved = m_SavedProperties.m_Colors.find(name);
        // Setters update a saved entry but do not create one. A value whose name has no entry
        // lives in the sheet alone and is lost when the sheet is rebuilt.
        if (saved != m_SavedProperties.m_Colors.end())
            saved->second = color;
        if (Rizuzev::PropertySheet* sheet = PrepareToSet())
        {
            const int index = FindPropertyWithValue(*sheet, PropertySheet::kVector, name);
            if (index >= 0)
            {
                ColorRGBAf stored = color;
                // The saved entry keeps the colour as given, while the sheet holds the linear
                // value for properties that need it. Alpha is copied unchanged, and GetColor
                // reverses exactly this step.
                if (IsLinearisedProperty(*sheet, index))
                    stored = ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
                *sheet->GetValueAt<Vector4f>(sheet->GetValueOffset(index)) = Vector4f(stored.r, stored.g, stored.b, stored.a);
            }
            else
                sheet->SetVector(name, Vector4f(color.r, color.g, color.b, color.a));
        }
        UpdateHashesOnPropertyChange(name);
    }

    void Material::SetColorIndexed(Name name, int channel, float value)
    {
        // Only channels 0 to 3 exist in a colour. For any other, the call returns before it
        // touches values or flags.
        if (channel < 0 || channel > 3)
            return;
        auto saved = m_SavedProperties.m_Colors.find(name);
        if (saved != m_SavedProperties.m_Colors.end())
            saved->second[channel] = value;
        if (Rizuzev::PropertySheet* sheet = PrepareToSet())
        {
            const int index = FindPropertyWithValue(*sheet, PropertySheet::kVector, name);
            if (index >= 0)
            {
                // Alpha is never converted: GetColor reads it back as stored.
                const float stored = channel != 3 && IsLinearisedProperty(*sheet, index) ? GammaToLinearSpace(value) : value;
                sheet->GetValueAt<Vector4f>(sheet->GetValueOffset(index))->GetPtr()[channel] = stored;
            }
            else
            {
                // A name the sheet does not hold as a vector starts from zeros: channel 1 with
                // value 0.5 stores (0, 0.5, 0, 0).
                Vector4f v(0, 0, 0, 0);
                v.GetPtr()[channel] = value;
                sheet->SetVector(name, v);
            }
        }
        UpdateHashesOnPropertyChange(name);
    }

    ColorRGBAf Material::GetColor(Name name)
    {
        Rizuzev::PropertySheet* sheet = GetBuiltPropertySheet();
        if (sheet == nullptr)
            return ColorRGBAf(0, 0, 0, 0);
        // A property that exists with another type is not found here and reads as (0, 0, 0, 0),
        // like a missing one.
        const int index = FindPropertyWithValue(*sheet, PropertySheet::kVector, name);
        if (index < 0)
            return ColorRGBAf(0, 0, 0, 0);
        const Vector4f& v = *sheet->GetValueAt<Vector4f>(sheet->GetValueOffset(index));
        // Undoes the conversion of the setters, so a colour set through SetColor reads back as it
        // was given, apart from rounding.
        if (IsLinearisedProperty(*sheet, index))
            return ColorRGBAf(LinearToGammaSpace(v.x), LinearToGammaSpace(v.y), LinearToGammaSpace(v.z), v.w);
        return ColorRGBAf(v.x, v.y, v.z, v.w);
    }

    void Material::SetFloat(Name name, float value)
    {
        auto saved = m_SavedProperties.m_Floats.find(name);
        if (saved != m_SavedProperties.m_Floats.end())
            saved->second = value;
        if (Rizuzev::PropertySheet* sheet = PrepareToSet())
        {
            const int index = FindPropertyWithValue(*sheet, PropertySheet::kFloat, name);
            // The converted value goes to the sheet, while the saved entry above keeps the number
            // as it was passed in.
            if (index >= 0)
                *sheet->GetValueAt<float>(sheet->GetValueOffset(index)) = IsLinearisedProperty(*sheet, index) ? GammaToLinearSpace(value) : value;
            else
                sheet->SetFloat(name, value);
        }
        UpdateHashesOnPropertyChange(name);
    }

    float Material::GetFloat(Name name)
    {
        Rizuzev::PropertySheet* sheet = GetBuiltPropertySheet();
        if (sheet == nullptr)
            return 0.0f;
        const int index = FindPropertyWithValue(*sheet, PropertySheet::kFloat, name);
        // A missing float reads as 0, which a caller cannot tell from a stored 0 without asking
        // HasProperty.
        if (index < 0)
            return 0.0f;
        const float v = *sheet->GetValueAt<float>(sheet->GetValueOffset(index));
        return IsLinearisedProperty(*sheet, index) ? LinearToGammaSpace(v) : v;
    }

    void Material::SetMatrix(Name name, const Matrix4x4f& value)
    {
        // Matrices have no saved entry here: the value lives in the sheet, is not stored with the
        // material and is gone after the sheet is dropped.
        if (Rizuzev::PropertySheet* sheet = PrepareToSet())
            sheet->SetMatrix(name, value);
        UpdateHashesOnPropertyChange(name);
    }

    // The reference points into the sheet or to the shared identity matrix. Copy the value if it
    // has to survive a later change to the material, because dropping the sheet frees the storage.
    const Matrix4x4f& Material::GetMatrix(Name name)
    {
        Rizuzev::PropertySheet* sheet = GetBuiltPropertySheet();
        if (sheet == nullptr)
            return IdentityMatrix();
        const int index = FindPropertyWithValue(*sheet, PropertySheet::kMatrix, name);
        return index >= 0 ? *sheet->GetValueAt<Matrix4x4f>(sheet->GetValueOffset(index)) : IdentityMatrix();
    }

    void Material::SetTexture(Name name, Texture* texture)
    {
        auto saved = m_SavedProperties.m_TexEnvs.find(name);
        if (saved != m_SavedProperties.m_TexEnvs.end())
            saved->second.m_Texture = texture;
        // Without a runtime shader of its own, the material keeps the texture in the saved entry
        // and does not build a sheet from the default shader for it.
        if (HasRuntimeShader())
        {
            if (Rizuzev::PropertySheet* sheet = PrepareToSet())
                sheet->SetTexture(name, texture);
        }
        UpdateHashesOnPropertyChange(name);
    }

    Texture* Material::GetTexture(Name name) const
    {
        // Answers from the saved entries, not from the sheet, so it works without building one. A
        // texture set under a name that has no saved entry reads back as null.
        auto saved = m_SavedProperties.m_TexEnvs.find(name);
        return saved != m_SavedProperties.m_TexEnvs.end() ? static_cast<Texture*>(saved->second.m_Texture) : nullptr;
    }

    void Material::SetTextureOffset(Name name, const Vector2f& offset)
    {
        auto saved = m_SavedProperties.m_TexEnvs.find(name);
        if (saved != m_SavedProperties.m_TexEnvs.end())
            saved->second.m_Offset = offset;
        if (Rizuzev::PropertySheet* sheet = PrepareToSet())
            sheet->SetTextureOffset(name, offset.x, offset.y);
        UpdateHashesOnPropertyChange(name);
    }

    void Material::SetTextureScale(Name name, const Vector2f& scale)
    {
        auto saved = m_SavedProperties.m_TexEnvs.find(name);
        if (saved != m_SavedProperties.m_TexEnvs.end())
            saved->second.m_Scale = scale;
        if (Rizuzev::PropertySheet* sheet = PrepareToSet())
            sheet->SetTextureScale(name, scale.x, scale.y);
        UpdateHashesOnPropertyChange(name);
    }

    void Material::SetTextureScaleAndOffsetIndexed(Name name, int index, float value)
    {
        auto saved = m_SavedProperties.m_TexEnvs.find(name);
        if (saved != m_SavedProperties.m_TexEnvs.end() && index >= 0 && index < 4)
        {
            // Indices run scale x, scale y, offset x, offset y. Index 3 picks the offset, as 3 is
            // not below 2, and y, as 3 % 2 is 1; index 0 picks the scale's x.
            Vector2f& pair = index < 2 ? saved->second.m_Scale : saved->second.m_Offset;
            (index % 2 == 0 ? pair.x : pair.y) = value;
        }
        if (Rizuzev::PropertySheet* sheet = PrepareToSet())
            sheet->SetTextureScaleAndOffsetIndexed(name, index, value);
        UpdateHashesOnPropertyChange(name);
    }

    // Reads the sheet first, then the saved entry, and ends with (0, 0), which leaves the texture
    // unshifted.
    Vector2f Material::GetTextureOffset(Name name)
    {
        if (Rizuzev::PropertySheet* sheet = GetBuiltPropertySheet())
        {
            const int index = FindPropertyWithValue(*sheet, PropertySheet::kTexture, name);
            if (index >= 0)
            {
                const PropertySheet::TextureProperty& texture = *sheet->GetValueAt<PropertySheet::TextureProperty>(sheet->GetValueOffset(index));
                // One vector holds both pairs, scale in x and y and offset in z and w: scale (2,
                // 2) with offset (0.5, 0) is (2, 2, 0.5, 0). A texture property without an
                // environment falls through to the saved entry.
                if (texture.texEnv != nullptr)
                    return Vector2f(texture.texEnv->m_ScaleOffset.z, texture.texEnv->m_ScaleOffset.w);
            }
        }
        auto saved = m_SavedProperties.m_TexEnvs.find(name);
        return saved != m_SavedProperties.m_TexEnvs.end() ? saved->second.m_Offset : Vector2f(0, 0);
    }

    // Same search order as GetTextureOffset, but the last resort is (1, 1), since a scale of 0
    // would collapse the texture to one point.
    Vector2f Material::GetTextureScale(Name name)
    {
        if (Rizuzev::PropertySheet* sheet = GetBuiltPropertySheet())
        {
            const int index = FindPropertyWithValue(*sheet, PropertySheet::kTexture, name);
            if (index >= 0)
            {
                const PropertySheet::TextureProperty& texture = *sheet->GetValueAt<PropertySheet::TextureProperty>(sheet->GetValueOffset(index));
                if (texture.texEnv != nullptr)
                    return Vector2f(texture.texEnv->m_ScaleOffset.x, texture.texEnv->m_ScaleOffset.y);
            }
        }
        auto saved = m_SavedProperties.m_TexEnvs.find(name);
        return saved != m_SavedProperties.m_TexEnvs.end() ? saved->second.m_Scale : Vector2f(1, 1);
    }

    void Material::SetComputeBuffer(Name name, ComputeBufferID buffer)
    {
        // Like a matrix, a buffer has no saved entry and has to be set again after the sheet is
        // rebuilt.
        if (Rizuzev::PropertySheet* sheet = PrepareToSet())
            sheet->SetComputeBuffer(name, buffer);
    }

    // ---- Keywords ----

    void Material::UpdateKeywordString()
    {
        // The set is what passes use and the string is what gets stored, so every change to the
        // set must come through here to keep the two in step. The shadow caster hash covers the
        // keywords, hence the flag.
        keywords::KeywordSetToString(m_ShaderKeywordSet, m_ShaderKeywords);
        m_HashesDirty = true;
    }

    void Material::EnableKeyword(const std::string& name)
    {
        const int index = keywords::Create(name.c_str());
        // A name that yields no index is ignored, and a keyword that is already on returns early,
        // which saves rewriting the string and recomputing the hashes.
        if (index == keywords::kInvalidKeyword || m_ShaderKeywordSet.IsEnabled(index))
            return;
        m_ShaderKeywordSet.Enable(index);
        UpdateKeywordString();
    }

    void Material::DisableKeyword(const std::string& name)
    {
        const int index = keywords::Create(name.c_str());
        if (index == keywords::kInvalidKeyword || !m_ShaderKeywordSet.IsEnabled(index))
            return;
        m_ShaderKeywordSet.Disable(index);
        UpdateKeywordString();
    }

    bool Material::IsKeywordEnabled(const char* name) const
    {
        return m_ShaderKeywordSet.IsEnabled(keywords::Create(name));
    }

    void Material::SetShaderKeywords(const ShaderKeywordSet& set)
    {
        // An equal set changes nothing, so the string and the hashes stay valid.
        if (set == m_ShaderKeywordSet)
            return;
        m_ShaderKeywordSet = set;
        UpdateKeywordString();
    }

    void Material::SetShaderKeywords(const std::string& text)
    {
        // The text is turned into a set first. The stored string is then written from that set, so
        // it may differ in form from the text passed in.
        ShaderKeywordSet set;
        keywords::StringToKeywordSet(text, set);
        SetShaderKeywords(set);
    }

    void Material::GetShaderKeywordNames(std::vector<std::string>& names) const
    {
        keywords::KeywordSetToKeywordNames(m_ShaderKeywordSet, names);
    }

    void Material::SetShaderKeywordNames(const std::vector<std::string>& names)
    {
        // Joins the names into one text and takes the path above, so both ways of setting keywords
        // obey the same rules.
        std::string text;
        keywords::KeywordNamesToString(names, text);
        SetShaderKeywords(text);
    }

    void Material::DidModifyShaderKeywordSet()
    {
        // For callers that changed the set directly: until this runs, the stored string and the
        // hashes still describe the old set.
        UpdateKeywordString();
    }

    // The opposite direction of UpdateKeywordString, used after a load or a reset, when the string
    // is the source. The hashes are not flagged because both callers go on to BuildProperties.
    void Material::BuildShaderKeywordSet()
    {
        keywords::StringToKeywordSet(m_ShaderKeywords, m_ShaderKeywordSet);
    }

    // ---- Queue and tags ----

    int Material::GetActualRenderQueue() const
    {
        // A value of 0 or more wins over the shader; -1 means none was set. Custom queue 3000
        // gives 3000, while -1 with a shader at 2450 gives 2450, and 2000 is the answer without a
        // runtime shader.
        if (m_CustomRenderQueue >= 0)
            return m_CustomRenderQueue;
        Shader* shader = GetShader();
        Rizuzev::IntShader* runtime = shader != nullptr ? shader->GetRizuzevShader() : nullptr;
        return runtime != nullptr ? runtime->GetRenderQueue() : 2000;
    }

    int Material::GetOverrideTag(int tag) const
    {
        // Tag values are IDs from 0 upwards, which leaves -1 free to say that the tag is not
        // overridden.
        auto found = m_OverrideTags.find(tag);
        return found != m_OverrideTags.end() ? found->second : -1;
    }

    // The material's own tags come first, then those of the shader it refers to. The default
    // shader is not consulted, and -1 means that neither has the tag.
    int Material::GetTag(int tag, bool currentSubShaderOnly) const
    {
        const int overridden = GetOverrideTag(tag);
        if (overridden >= 0)
            return overridden;
        Shader* shader = GetReferencedShader();
        Rizuzev::IntShader* runtime = shader != nullptr ? shader->GetRizuzevShader() : nullptr;
        return runtime != nullptr ? runtime->GetTag(tag, currentSubShaderOnly) : -1;
    }

    std::string Material::GetTag(const std::string& tag, bool currentSubShaderOnly, const std::string& defaultValue) const
    {
        const int value = GetTag(shadertag::GetShaderTagID(tag), currentSubShaderOnly);
        // The lookup works on IDs; the name is fetched only for a value that was found.
        return value < 0 ? defaultValue : shadertag::GetShaderTagName(value);
    }

    void Material::SetOverrideTag(const std::string& tag, const std::string& value)
    {
        // An empty value becomes -1, which the overload below takes as a request to remove the
        // override.
        SetOverrideTag(shadertag::GetShaderTagID(tag), value.empty() ? -1 : shadertag::GetShaderTagID(value));
    }

    void Material::SetOverrideTag(int tag, int value)
    {
        // Negative values are never stored, so GetTag can take any value of 0 or more as a real
        // override.
        if (value < 0)
            m_OverrideTags.erase(tag);
        else
            m_OverrideTags[tag] = value;
    }

    // ---- Hashes ----

    void Material::UpdateHashes()
    {
        // The fields are zeroed and the flag is cleared before the tests, so a material without a
        // shader or a sheet ends with both hashes at 0 and is not computed again at every pass
        // set-up.
        m_ShadowCasterHash = 0;
        m_StateKeyHash = 0;
        m_HashesDirty = false;
        Shader* shader = GetReferencedShader();
        if (shader == nullptr || m_PropertySheet == nullptr || shader->GetRizuzevShader() == nullptr)
            return;
        // The shared context must exist before the reference to it is formed on the next line.
        Rizuzev::ShaderPassContextStaticInitialize();
        Rizuzev::ShaderPassContext& context = *Rizuzev::g_SharedPassContext;
        // The caster pass is optional; without one, the hash stays 0.
        if (Rizuzev::Pass* caster = shader->GetShadowCasterPass())
            m_ShadowCasterHash = caster->ComputePassValuesHash(m_ShaderKeywordSet, m_PropertySheet, context, shader);
        Rizuzev::IntShader& runtime = *shader->GetRizuzevShader();
        m_StateKeyHash = Rizuzev::ComputeStateBlockValuesHash(runtime.GetStateBlockProperties(), m_PropertySheet, context);
        // SetPassFast passes this key to ApplyPass, so the state blocks for the new values are
        // created as soon as the key is known.
        runtime.CreateStateBlocksForKey(m_StateKeyHash, m_PropertySheet, context);
    }

    // Only flags the hashes, so several setters in a row cost one computation at the next pass
    // set-up. Without a sheet there is nothing to flag, because BuildProperties computes the
    // hashes when it makes one.
    void Material::UpdateHashesOnPropertyChange(Name name)
    {
        Shader* shader = GetReferencedShader();
        if (shader == nullptr || m_PropertySheet == nullptr || shader->GetRizuzevShader() == nullptr)
            return;
        if (Rizuzev::Pass* caster = shader->GetShadowCasterPass())
        {
            // Only names that feed one of the two hashes matter: those used by the caster pass
            // here, and those used by the state blocks below. Setting any other property keeps the
            // hashes.
            if (caster->GetPropertyNames().contains(name))
            {
                m_HashesDirty = true;
                return;
            }
        }
        for (int property : shader->GetRizuzevShader()->GetStateBlockProperties())
        {
            if (property == name.index)
            {
                m_HashesDirty = true;
                return;
            }
        }
    }

    // Covers the shader, the keywords and the saved textures, floats and colours. Values held by
    // the sheet alone, the queue, the tags and the lightmap flags do not change the result.
    uint32_t Material::ComputeCRC() const
    {
        uint32_t crc = CRCBegin();
        const int32_t shaderID = m_Shader.GetInstanceID();
        crc = CRCFeed(crc, &shaderID, 4);
        for (int word = 0; word < ShaderKeywordSet::kWordCount; ++word)
        {
            const uint32_t bits = m_ShaderKeywordSet.GetWord(word);
            crc = CRCFeed(crc, &bits, 4);
        }
        for (const auto& entry : m_SavedProperties.m_TexEnvs)
        {
            const int32_t nameValue = entry.first.index;
            const int32_t textureID = entry.second.m_Texture.GetInstanceID();
            crc = CRCFeed(crc, &nameValue, 4);
            // The sizes are raw bytes: two floats for a scale or an offset make 8, and the four of
            // a colour make 16. A change to these types must change the counts as well.
            crc = CRCFeed(crc, &entry.second.m_Scale, 8);
            crc = CRCFeed(crc, &entry.second.m_Offset, 8);
            crc = CRCFeed(crc, &textureID, 4);
        }
        for (const auto& entry : m_SavedProperties.m_Floats)
        {
            const int32_t nameValue = entry.first.index;
            crc = CRCFeed(crc, &nameValue, 4);
            crc = CRCFeed(crc, &entry.second, 4);
        }
        for (const auto& entry : m_SavedProperties.m_Colors)
        {
            const int32_t nameValue = entry.first.index;
            crc = CRCFeed(crc, &nameValue, 4);
            crc = CRCFeed(crc, &entry.second, 16);
        }
        return CRCDone(crc);
    }

    // ---- Copies and creation ----

    void Material::CopySettingsFromOther(const Material& other)
    {
        if (&other == this)
            return;
        // String and set are copied together, so they agree in the copy too. Shader, saved values
        // and sheet are left to the caller.
        m_ShaderKeywords = other.m_ShaderKeywords;
        m_ShaderKeywordSet = other.m_ShaderKeywordSet;
        m_CustomRenderQueue = other.m_CustomRenderQueue;
        m_OverrideTags = other.m_OverrideTags;
        m_LightmapFlags = other.m_LightmapFlags;
    }

    // Copies values and settings but not the shader reference. The other material is not const
    // because its sheet may have to be built first.
    void Material::CopyPropertiesFromMaterial(Material& other)
    {
        if (&other == this)
            return;
        m_SavedProperties = other.m_SavedProperties;
        DropPropertySheet();
        if (Rizuzev::PropertySheet* source = other.GetBuiltPropertySheet())
            InstallPropertySheet(VEZOD_NEW(Rizuzev::PropertySheet, kMemShader)(kMemShader, *source));
        m_PassesDirty = true;
        CopySettingsFromOther(other);
        // The sheet and the keywords were both replaced, so the old hashes no longer describe
        // them.
        m_HashesDirty = true;
    }

    Material* Material::NewMaterial(int hideFlags)
    {
        Material* material = static_cast<Material*>(Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (material == nullptr)
            return nullptr;
        // A produced object needs Reset and then AwakeFromLoad before use. Without a shader so
        // far, the sheet is built from the default shader if there is one.
        material->Reset();
        material->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        material->SetHideFlags(hideFlags);
        return material;
    }

    Material* Material::CreateMaterial(Shader& shader, int hideFlags, bool)
    {
        Material* material = NewMaterial(hideFlags);
        if (material == nullptr)
            return nullptr;
        material->SetName(shader.GetName());
        // NewMaterial built a sheet before the shader was known, so BuildProperties has to run
        // again once the reference is set. The queue stays -1 and follows the shader.
        material->m_Shader = &shader;
        material->BuildProperties();
        return material;
    }

    Material* Material::CreateMaterial(const Material& source, int hideFlags, bool)
    {
        Material* material = NewMaterial(hideFlags);
        if (material == nullptr)
            return nullptr;
        material->SetName(source.GetName());
        material->m_Shader = source.m_Shader;
        // The source's values must be in the saved properties before BuildProperties copies them
        // into the new sheet.
        material->m_SavedProperties.AddNewSerializedProps(source.m_SavedProperties);
        material->BuildProperties();
        material->CopySettingsFromOther(source);
        return material;
    }

    Material* Material::CreateMaterialFromString(const char* source, int hideFlags, bool unused)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (shader == nullptr)
            return nullptr;
        // The shader is fully set up before CreateMaterial, which builds the sheet from its
        // runtime form. The caller receives only the material and reaches the shader through it.
        shader->Reset();
        shader->SetHideFlags(hideFlags);
        shader->SetScript(source != nullptr ? source : "", false);
        shader->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return CreateMaterial(*shader, hideFlags, unused);
    }

    Material* Material::GetDefault()
    {
        // If creation fails, the pointer stays null and the next call tries again.
        if (s_DefaultMaterial == nullptr)
        {
            s_DefaultMaterial = NewMaterial(0);
            if (s_DefaultMaterial != nullptr)
                s_DefaultMaterial->SetHideFlags(61);
        }
        return s_DefaultMaterial;
    }

    Material* Material::GetDefaultDiffuseMaterial()
    {
        if (s_DefaultDiffuseMaterial == nullptr)
        {
            ScriptMapper* mapper = GetScriptMapperPtr();
            // Prefers the shader named "Standard" and takes the default shader if the mapper or
            // that shader is missing. The result is null while neither can be found.
            Shader* shader = mapper != nullptr ? mapper->FindShader("Standard") : nullptr;
            if (shader == nullptr)
                shader = Shader::GetDefault();
            if (shader != nullptr)
                s_DefaultDiffuseMaterial = CreateMaterial(*shader, 61);
        }
        return s_DefaultDiffuseMaterial;
    }

    // Gives a renderer a material of its own. The source is left in place, and the caller has to
    // keep the returned copy, which carries the owner's instance ID.
    Material* Material::GetInstantiatedMaterial(Material* material, const Object& owner, bool allowInEditMode)
    {
        if (material == nullptr)
            material = GetDefaultDiffuseMaterial();
        if (material == nullptr)
            return nullptr;
        // The material already belongs to this owner, so repeated calls return the same object and
        // do not pile up copies.
        if (material->m_OwnerInstanceID == owner.GetInstanceID())
            return material;
        // This only reports the problem; the copy is still made.
        if (!allowInEditMode && !IsWorldPlaying())
            DebugStringToFile("Instantiating material due to calling renderer.material during edit mode. This will leak materials into the scene. "
                              "You most likely want to use renderer.sharedMaterial instead.",
                              0, __FILE__, __LINE__, kError, owner.GetInstanceID());
        // Builds the source's sheet and hashes now if they are missing, so the copy starts with
        // both and needs no build of its own.
        material->GetBuiltPropertySheet();
        IMaterialSubclassCloner* cloner = GetMaterialSubclassCloner();
        // Procedural materials go through the cloner, if one is installed, so that the copy can be
        // of their own class; everything else becomes a plain material.
        Material* copy = material->GetClassID() == kProceduralMaterialClassID && cloner != nullptr ? cloner->CloneForRenderer(*material) : NewMaterial(0);
        if (copy == nullptr)
            return nullptr;
        copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
        copy->m_Shader = material->m_Shader;
        copy->m_OwnerInstanceID = owner.GetInstanceID();
        if (material->m_PropertySheet != nullptr)
            copy->InstallPropertySheet(VEZOD_NEW(Rizuzev::PropertySheet, kMemShader)(kMemShader, *material->m_PropertySheet));
        else
            copy->DropPropertySheet();
        copy->CopySettingsFromOther(*material);
        copy->m_SavedProperties = material->m_SavedProperties;
        // Hashes depend on the shader, keywords and values, all of which were copied, so they hold
        // for the copy too. The dirty flag comes along in case the source's hashes were already
        // out of date.
        copy->m_ShadowCasterHash = material->m_ShadowCasterHash;
        copy->m_StateKeyHash = material->m_StateKeyHash;
        copy->m_HashesDirty = material->m_HashesDirty;
        return copy;
    }

    void Material::MarkDependencies(GarbageCollectorThreadState& threadState) const
    {
        // Works with instance IDs, so the shader and textures need not be resolved while marking.
        MarkInstanceIDAsRoot(m_Shader.GetInstanceID(), threadState);
        for (const auto& entry : m_SavedProperties.m_TexEnvs)
            MarkInstanceIDAsRoot(entry.second.m_Texture.GetInstanceID(), threadState);
    }

    // ---- Life cycle ----

    void Material::AwakeFromLoad(AwakeFromLoadMode mode)
    {
        Super::AwakeFromLoad(mode);
        // The keyword set comes from the loaded string and must be ready before BuildProperties,
        // because the shadow caster hash includes the keywords.
        BuildShaderKeywordSet();
        DropPropertySheet();
        m_PassesDirty = true;
        BuildProperties();
    }

    void Material::MainThreadCleanup()
    {
        // Unlinks the node before the base class cleans up, so that no walk over the list meets a
        // material that is going away.
        RemoveFromAllCachedMaterials();
        Super::MainThreadCleanup();
    }

    void Material::ThreadedCleanup()
    {
        // Both releases can be repeated without harm, which matters because the destructor calls
        // this method too.
        ReleaseAllCachedPasses();
        m_PassesDirty = false;
        DropPropertySheet();
    }

    size_t Material::GetRuntimeMemorySize() const
    {
        return Super::GetRuntimeMemorySize() + (m_PropertySheet != nullptr ? m_PropertySheet->GetMemoryUsage() : 0);
    }

    // ---- Pass set-up ----

    void Material::ReleaseAllCachedPasses()
    {
        // Empties the records but keeps them, along with the array of keys, so a pass still finds
        // its record at the same index.
        for (CachedShaderPass& pass : m_CachedPasses)
            pass.ReleaseAll();
    }

    void Material::InvalidateDisplayLists()
    {
        // After this there is nothing old to replay, so the pending flag is cleared as well. The
        // node may stay linked, which a later reset handles.
        ReleaseAllCachedPasses();
        m_PassesDirty = false;
    }

    void Material::AddToAllCachedMaterials()
    {
        // A set previous pointer means the node is already linked; inserting it again would cut
        // off the part of the list between the head and the node.
        if (s_AllCachedMaterials == nullptr || m_CachedListNode.previous != nullptr)
            return;
        MaterialListNode* head = s_AllCachedMaterials;
        m_CachedListNode.previous = head;
        m_CachedListNode.next = head->next;
        // The old first node must be reached through head->next before the next line overwrites
        // that pointer. Adding B to head, A gives head, B, A.
        head->next->previous = &m_CachedListNode;
        head->next = &m_CachedListNode;
    }

    void Material::RemoveFromAllCachedMaterials()
    {
        if (m_CachedListNode.previous == nullptr)
            return;
        m_CachedListNode.previous->next = m_CachedListNode.next;
        m_CachedListNode.next->previous = m_CachedListNode.previous;
        // Null links mark the node as not linked, so a second removal returns at once and the
        // material can be added again.
        m_CachedListNode.previous = nullptr;
        m_CachedListNode.next = nullptr;
    }

    int Material::CountCachedMaterials()
    {
        int count = 0;
        if (s_AllCachedMaterials != nullptr)
        {
            for (MaterialListNode* node = s_AllCachedMaterials->next; node != s_AllCachedMaterials; node = node->next)
                ++count;
        }
        return count;
    }

    void Material::InvalidateStateHashesOfMaterialsWith(Shader* shader)
    {
        dynamic_array<Object*> materials(kMemTempAlloc);
        Object::FindObjectsOfType(kMaterialClassID, materials);
        for (Object* object : materials)
        {
            Material& material = static_cast<Material&>(*object);
            // Comparing instance IDs avoids resolving the material's reference. The work is only
            // flagged, and each material recomputes its hashes when it is next used.
            if (shader == nullptr || material.m_Shader.GetInstanceID() == shader->GetInstanceID())
                material.m_HashesDirty = true;
        }
    }

    void Material::ReleasePropertySheetsOfMaterialsWith(Shader* shader)
    {
        dynamic_array<Object*> materials(kMemTempAlloc);
        Object::FindObjectsOfType(kMaterialClassID, materials);
        for (Object* object : materials)
        {
            Material& material = static_cast<Material&>(*object);
            if (material.m_Shader.GetInstanceID() == shader->GetInstanceID())
            {
                // The next access builds a new sheet from the saved properties, and the flag makes
                // the next pass set-up discard recordings that used the old sheet.
                material.DropPropertySheet();
                material.m_PassesDirty = true;
            }
        }
    }

    void Material::ResetAllMaterialsCachedPasses()
    {
        if (s_AllCachedMaterials == nullptr)
            return;
        // The loop advances only because the last step unlinks the first node; leaving that out
        // would make it run forever.
        while (s_AllCachedMaterials->next != s_AllCachedMaterials)
        {
            Material& material = *s_AllCachedMaterials->next->owner;
            material.ReleaseAllCachedPasses();
            material.m_PassesDirty = false;
            material.RemoveFromAllCachedMaterials();
        }
    }

    // Same steps as above for every material whatever its shader. The saved properties remain, so
    // the sheets can be rebuilt.
    void Material::ReleaseAllMaterialsPropertySheets()
    {
        dynamic_array<Object*> materials(kMemTempAlloc);
        Object::FindObjectsOfType(kMaterialClassID, materials);
        for (Object* object : materials)
        {
            Material& material = static_cast<Material&>(*object);
            material.DropPropertySheet();
            material.m_PassesDirty = true;
        }
    }

    // Applies one pass with this material's values. The order matters: join the keywords, bring
    // sheet, hashes and recordings up to date, then replay a recording or apply the pass and
    // perhaps record it.
    const ChannelAssigns* Material::SetPassFast(Rizuzev::Pass* pass, Rizuzev::ShaderPassContext& context, Shader* shader, int passIndex,
                                                bool enableCaching)
    {
        // A copy by value, put back on both ways out so that the material's keywords do not leak
        // into the next draw.
        const ShaderKeywordSet saved = context.GetKeywords();
        ShaderKeywordSet combined = saved;
        // The union also serves as the cache key: with A on in the context and B in the material,
        // the entry is for A and B, and the same pass without A gets another entry.
        combined |= m_ShaderKeywordSet;
        context.GetKeywords() = combined;

        if (m_PropertySheet == nullptr)
            BuildProperties();
        // The hashes are computed from the sheet and ApplyPass uses the state key, so this has to
        // follow the build and precede the pass.
        if (m_HashesDirty)
            UpdateHashes();
        if (m_PassesDirty)
        {
            // Has to happen before the lookup below, which would otherwise find a list recorded
            // with old values.
            ReleaseAllCachedPasses();
            m_PassesDirty = false;
        }
        GfxDevice& device = *GetGfxDevice();
        device.AddSetPassStat();

        CachedShaderPass* record = nullptr;
        bool recording = false;
        if (enableCaching)
        {
            size_t index = 0;
            while (index < m_CachedPassKeys.size() && m_CachedPassKeys[index] != pass)
                ++index;
            if (index == m_CachedPassKeys.size())
            {
                // Keys and records are parallel arrays, so both must grow together. The linear
                // search suits the small number of passes of a shader.
                m_CachedPassKeys.push_back(pass);
                m_CachedPasses.emplace_back();
            }
            record = &m_CachedPasses[index];
            if (CachedShaderEntry* hit = record->FindEntry(combined))
            {
                // The list replays what the pass set when it was recorded, so ApplyPass is skipped
                // altogether.
                hit->m_DisplayList->Call(context);
                const ChannelAssigns* channels = hit->m_Channels;
                context.GetKeywords() = saved;
                return channels;
            }
            // Grab passes and passes with undeclared state properties are applied afresh every
            // time; all others may be recorded if the device agrees.
            if (pass->GetType() != Rizuzev::Pass::kPassGrab && !pass->GetState().HasUndeclaredStateProperties())
                recording = device.BeginRecording();
        }

        const ChannelAssigns* result = pass->ApplyPass(m_StateKeyHash, m_PropertySheet, context, shader, passIndex);

        if (recording)
        {
            GfxDisplayList* list = nullptr;
            // An entry is made only when recording ended well and gave a list. Otherwise the
            // result is still returned, and the next call tries to record again.
            if (device.EndRecording(&list, context) && list != nullptr)
            {
                CachedShaderEntry entry;
                entry.m_DisplayList = list;
                entry.m_Channels = result;
                entry.m_Keywords = combined;
                // The record pointer is set here, because recording can be true only when caching
                // was enabled.
                record->InsertEntry(entry);
                // From now on the material holds a recording, so ResetAllMaterialsCachedPasses has
                // to be able to find it.
                AddToAllCachedMaterials();
            }
        }
        context.GetKeywords() = saved;
        return result;
    }

    const ChannelAssigns* Material::SetPassSlow(int passIndex, Rizuzev::ShaderPassContext& context, int subShaderIndex, bool enableCaching)
    {
        Shader* shader = GetShader();
        Rizuzev::IntShader* runtime = shader != nullptr ? shader->GetRizuzevShader() : nullptr;
        // Both indices are checked here because SetPassFast takes the pass as given. Null tells
        // the caller that nothing was set.
        if (runtime == nullptr || subShaderIndex < 0 || subShaderIndex >= runtime->GetSubShaderCount())
            return nullptr;
        Rizuzev::SubShader& subShader = runtime->GetSubShader(subShaderIndex);
        if (passIndex < 0 || passIndex >= subShader.GetPassCount())
            return nullptr;
        return SetPassFast(subShader.GetPass(passIndex), context, shader, passIndex, enableCaching);
    }

    int Material::GetPassCount() const
    {
        Shader* shader = GetShader();
        Rizuzev::IntShader* runtime = shader != nullptr ? shader->GetRizuzevShader() : nullptr;
        // Counts the passes of the active sub-shader, not of all of them. The count test comes
        // first because GetActiveSubShader needs at least one.
        return runtime != nullptr && runtime->GetSubShaderCount() > 0 ? runtime->GetActiveSubShader().GetPassCount() : 0;
    }

    // ---- Stored form ----

    template<class TransferFunction>
    void Material::TransferTags(TransferFunction& transfer)
    {
        // Tags are stored by name, because IDs belong to the tag table of the running program. The
        // map also puts them in name order, whatever their IDs are.
        typedef std::map<std::string, std::string> TagNames;
        TagNames names;
        constexpr bool kStreamedRead = std::is_same<TransferFunction, StreamedBinaryRead<false>>::value
                                       || std::is_same<TransferFunction, StreamedBinaryRead<true>>::value;
        if (transfer.IsWriting())
        {
            for (const auto& entry : m_OverrideTags)
                names[shadertag::GetShaderTagName(entry.first)] = shadertag::GetShaderTagName(entry.second);
        }
        if constexpr (kStreamedRead)
            VezodPropertySheet::ReadEntries(transfer, names);
        else if constexpr (std::is_same<TransferFunction, StreamedBinaryWrite<false>>::value
                           || std::is_same<TransferFunction, StreamedBinaryWrite<true>>::value)
        {
            // The pairs go into a vector because WriteEntries takes them in that form; the name
            // order of the map is kept.
            std::vector<std::pair<std::string, std::string>> entries(names.begin(), names.end());
            VezodPropertySheet::WriteEntries(transfer, entries);
        }
        else
        {
            if (std::is_same<TransferFunction, ProxyTransfer>::value)
                names[""] = "";
            transfer.Transfer(names, "stringTagMap");
        }
        if (transfer.IsReading())
        {
            // A tag that folds onto one already read takes the later value.
            m_OverrideTags.clear();
            for (const auto& entry : names)
                m_OverrideTags[shadertag::GetShaderTagID(entry.first)] = shadertag::GetShaderTagID(entry.second);
        }
    }

    template<class TransferFunction>
    void Material::Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kVersion);
        // Has to precede the transfer of the saved properties, so that the written data also holds
        // the shader's properties for a material whose sheet was never built.
        if constexpr (std::is_same<TransferFunction, StreamedBinaryWrite<false>>::value
                      || std::is_same<TransferFunction, StreamedBinaryWrite<true>>::value)
            AddDefaultShaderPropertiesToSavedProperties();
        Super::Transfer(transfer);
        transfer.Transfer(m_Shader, "m_Shader");
        if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        {
            // Remapping deals with references to other objects, which here are the shader and the
            // textures in the saved properties, so the plain values are skipped.
            transfer.Transfer(m_SavedProperties, "m_SavedProperties");
            return;
        }
        else
        {
            transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
            // The enum travels as a 32-bit number. The local is filled before the call, so a
            // transfer that writes sends the current flags and one that does not read leaves them
            // as they were.
            uint32_t flags = m_LightmapFlags;
            transfer.Transfer(flags, "m_LightmapFlags");
            m_LightmapFlags = static_cast<MaterialGlobalIlluminationFlags>(flags);
            transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
            // The order of these calls is the order in the binary data; moving one changes the
            // layout that existing data has.
            TransferTags(transfer);
            transfer.Transfer(m_SavedProperties, "m_SavedProperties");
        }
    }

    VEZOD_IMPLEMENT_OBJECT_CLASS(Material, kObjectClassFlagsNone)
    VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Material)
}

void RegisterClass_Material()
{
    // Hands the class its set-up and clean-up functions, so the list and the hosts exist between
    // those two calls.
    RegisterInitializeClassCallback(kMaterialClassID, &Vezod::Material::RegisterClass, &Vezod::Material::InitializeClass, nullptr,
                                    &Vezod::Material::CleanupClass);
}

// Constructed during static initialisation, which makes the class known without a call from
// elsewhere.
static CoreClassRegistration s_MaterialRegistration(kMaterialClassID, RegisterClass_Material);
