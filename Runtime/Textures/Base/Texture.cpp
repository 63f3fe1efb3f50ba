/*
 * Implements what all texture kinds share: the lifetime of the device ID, the sampling setters and
 * the process-wide quality state. A setter stores a changed value and calls ApplySettings, which
 * passes the settings on to the device. Changing the master limit can upload loaded textures
 * again, while changing the anisotropic mode or limits only applies their settings again.
 * InitializeClass must run before IDs can be registered, since it creates the map that
 * FindTextureByID searches; MainThreadCleanup removes a texture from that map before giving up its
 * ID.
 */
#include "Runtime/Textures/Base/Texture.h"

#include <cmath>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Texture, kObjectClassAbstract)

VEZOD_INTERFACE_SLOT(ITextureReloadListener, s_ReloadListener, GetTextureReloadListener, SetTextureReloadListener);
VEZOD_INTERFACE_SLOT(ITextureSpriteReloadListener, s_SpriteReloadListener, GetTextureSpriteReloadListener, SetTextureSpriteReloadListener);

namespace
{
int gTextureBaseLevel = 0;
// Starts in mode 1, where each texture's own level counts, bounded by the maximum below.
int gAnisoSetting = 1;
// Used in mode 2 only; the maximum below applies in modes 1 and 2.
int gForceAnisoMinLevel = 9;
int gAnisoMaxLevel = 16;

typedef std::map<TextureID, Texture*> TextureIDMap;
// Null until InitializeClass creates it; registering does nothing then and lookups find nothing.
// It does not own the textures it points to.
TextureIDMap* s_TextureIDMap = nullptr;

// Every loaded texture except procedural ones, whose own subsystem reloads them.
void CollectReloadableTextures(dynamic_array<Object*>& textures)
{
    Object::FindObjectsOfType(kTextureClassID, textures);
    size_t kept = 0;
    // Compacts in place: kept never passes the read position, so no unread element is overwritten.
    // With A, P, B where P is procedural, the array becomes A, B, B with kept at 2, and the resize
    // cuts the tail.
    for (Object* texture : textures)
    {
        if (texture->GetClassID() != kProceduralTextureClassID)
            textures[kept++] = texture;
    }
    textures.resize_uninitialized(kept);
}

void RunReloadHooks(bool unload, bool upload)
{
    // Either listener may be absent. Procedural materials get the flags and go first; sprites get
    // no flags and are told last, after the textures have their new state.
    if (s_ReloadListener != nullptr)
        s_ReloadListener->ReloadProceduralMaterials(unload, upload);
    if (s_SpriteReloadListener != nullptr)
        s_SpriteReloadListener->ReloadSprites();
}

// Where an applied quality level's anisotropic mode and texture quality go.
class QualityTextureSettings : public IQualityTextureSettings
{
public:
    void SetAnisoLimit(int mode) override { Texture::SetAnisoLimit(mode); }
    void SetMasterTextureLimit(int limit, bool reload) override { Texture::SetMasterTextureLimit(limit, reload); }
};
QualityTextureSettings s_QualityTextureSettings;
}  // namespace

Texture::Texture(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_UsageMode(kTexUsageDefault), m_ColorSpace(kTexColorSpaceLinear), m_RefCount(0), m_TexelSizeX(1.0f),
      m_TexelSizeY(1.0f), m_MipCount(1)
{
    m_TextureSettings.Reset();
    // Tools and early loads produce textures before any device exists: their
    // ID is made at the first upload instead.
    if (GfxDevice* device = GetUncheckedRealGfxDevice())
        m_TexID = device->CreateTextureID();
}

Texture::~Texture() {}

// Safe to call repeatedly: an existing ID is kept. Without a device the result is still invalid,
// so callers cannot take a valid ID for granted.
TextureID Texture::EnsureTextureID()
{
    if (!m_TexID.IsValid())
    {
        if (GfxDevice* device = GetUncheckedRealGfxDevice())
            m_TexID = device->CreateTextureID();
    }
    return m_TexID;
}

void Texture::MainThreadCleanup()
{
    // Must come first, while m_TexID still holds the key the map entry was stored under. Clearing
    // the ID afterwards means a second call finds nothing left to free.
    UnregisterTextureID(m_TexID);
    if (m_TexID.IsValid())
    {
        if (GfxDevice* device = GetUncheckedRealGfxDevice())
            device->FreeTextureID(m_TexID);
    }
    m_TexID = TextureID();
    Super::MainThreadCleanup();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    Super::Reset();
    m_UsageMode = kTexUsageDefault;
    m_ColorSpace = kTexColorSpaceLinear;
}

TextureColorSpace Texture::GetActiveTextureColorSpace() const
{
    return GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : kTexColorSpaceLinear;
}

void Texture::ApplySettings()
{
    // Dimension and mip presence come from virtual calls, so each kind reports its own. The colour
    // space is the active one, not the stored one, so it depends on the project's rendering mode
    // at the time of the call.
    m_TextureSettings.Apply(GetTextureID(), GetDimension(), HasMipMap(), GetActiveTextureColorSpace(), false);
}

// The setters store before applying because ApplySettings reads the members. Setting the same
// value twice reaches the device once.
void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    // NaN compares unequal to everything, itself included, so it always applies.
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

// The usage mode is not among the values the base ApplySettings sends, but that method is virtual,
// so a kind that overrides it can react to the change.
void Texture::SetUsageMode(TextureUsageMode mode)
{
    if (m_UsageMode == mode)
        return;
    m_UsageMode = mode;
    ApplySettings();
}

void Texture::SetStoredColorSpace(TextureColorSpace space)
{
    if (m_ColorSpace == space)
        return;
    m_ColorSpace = space;
    ApplySettings();
}

void Texture::Release()
{
    // Tests the count before the decrement: after two Retain calls, the first Release goes from 2
    // to 1 and the second, from 1 to 0, destroys the object. A texture that was never retained
    // starts at 0, so Release does not destroy it.
    if (m_RefCount-- == 1)
        DestroySingleObject(this);
}

void* Texture::GetNativeTexturePtr() const
{
    // Without a device the result is null here and 0 in GetNativeTextureID.
    GfxDevice* device = GetGfxDevice();
    return device != nullptr ? device->GetNativeTexturePointer(m_TexID) : nullptr;
}

intptr_t Texture::GetNativeTextureID() const
{
    GfxDevice* device = GetGfxDevice();
    return device != nullptr ? device->GetNativeTextureID(m_TexID) : 0;
}

// ---- Process-wide state ----

void Texture::SetMasterTextureLimit(int level, bool reload)
{
    // An unchanged level returns even when reload is true; ReloadAll is the way to force a reload.
    if (level == gTextureBaseLevel)
        return;
    // Stored before any upload, so the uploads below already see the new limit. Without reload,
    // loaded textures stay as they are until something else uploads them.
    gTextureBaseLevel = level;
    if (!reload)
        return;
    // A change of the limit re-uploads every texture: costly, but it happens
    // only when the quality level or a script changes it.
    dynamic_array<Object*> textures(kMemTempAlloc);
    CollectReloadableTextures(textures);
    for (Object* object : textures)
    {
        Texture* texture = static_cast<Texture*>(object);
        texture->UnloadFromGfxDevice(false);
        texture->UploadToGfxDevice();
    }
    RunReloadHooks(true, true);
}

int Texture::GetMasterTextureLimit()
{
    return gTextureBaseLevel;
}

void Texture::ReloadAll(bool unload, bool upload, bool forceUnloadAll)
{
    dynamic_array<Object*> textures(kMemTempAlloc);
    CollectReloadableTextures(textures);
    for (Object* object : textures)
    {
        // Each texture finishes both steps before the next one starts. The hooks run once after
        // the loop, whichever flags are set.
        Texture* texture = static_cast<Texture*>(object);
        if (unload)
            texture->UnloadFromGfxDevice(forceUnloadAll);
        if (upload)
            texture->UploadToGfxDevice();
    }
    RunReloadHooks(unload, upload);
}

void Texture::SetAnisoLimit(int mode)
{
    SetAnisoLimitEnumImpl(mode, false);
}

int Texture::GetAnisoLimit()
{
    return gAnisoSetting;
}

void Texture::SetGlobalAnisoLimits(int forcedMinimum, int globalMaximum)
{
    // The defaults are filled in before the comparison, so passing -1 and -1 while 9 and 16 are in
    // force returns without touching any texture.
    if (forcedMinimum == -1)
        forcedMinimum = 9;
    if (globalMaximum == -1)
        globalMaximum = 16;
    if (forcedMinimum == gForceAnisoMinLevel && globalMaximum == gAnisoMaxLevel)
        return;
    gForceAnisoMinLevel = forcedMinimum;
    gAnisoMaxLevel = globalMaximum;
    // The mode itself has not changed, so without force the call would return early and the new
    // limits would never take effect.
    SetAnisoLimitEnumImpl(gAnisoSetting, true);
}

void Texture::SetAnisoLimitEnumImpl(int mode, bool force)
{
    if (mode == gAnisoSetting && !force)
        return;
    gAnisoSetting = mode;
    // With limits 9 and 16, a filtered texture of level 4 samples at 9 in mode 2, at 1 in mode 0
    // and at 4 in mode 1. Any other mode value behaves like 1.
    if (mode == 2)
        TextureSettings::SetAnisoLimits(gForceAnisoMinLevel, gAnisoMaxLevel);
    else if (mode == 0)
        TextureSettings::SetAnisoLimits(1, 1);
    else
        TextureSettings::SetAnisoLimits(1, gAnisoMaxLevel);
    dynamic_array<Object*> textures(kMemTempAlloc);
    // Procedural textures are included here, unlike in a reload, because only sampling parameters
    // are sent again. The limits must be set before this loop, since every ApplySettings reads
    // them.
    Object::FindObjectsOfType(kTextureClassID, textures);
    for (Object* texture : textures)
        static_cast<Texture*>(texture)->ApplySettings();
}

// ---- The ID map ----

void Texture::RegisterTextureID(TextureID id)
{
    // Invalid IDs are kept out, as textures without a device ID would otherwise compete for the
    // same key.
    if (s_TextureIDMap != nullptr && id.IsValid())
        s_TextureIDMap->insert(std::make_pair(id, this));
}

void Texture::UnregisterTextureID(TextureID id)
{
    if (s_TextureIDMap == nullptr)
        return;
    TextureIDMap::iterator found = s_TextureIDMap->find(id);
    // Only this texture's own entry: another texture may have kept the key.
    if (found != s_TextureIDMap->end() && found->second == this)
        s_TextureIDMap->erase(found);
}

Texture* Texture::FindTextureByID(TextureID id)
{
    if (s_TextureIDMap == nullptr)
        return nullptr;
    TextureIDMap::const_iterator found = s_TextureIDMap->find(id);
    return found != s_TextureIDMap->end() ? found->second : nullptr;
}

void Texture::InitializeClass()
{
    // A repeated call keeps the existing map and its entries.
    if (s_TextureIDMap == nullptr)
        s_TextureIDMap = VEZOD_NEW(TextureIDMap, kMemTexture)();
    SetIQualityTextureSettings(&s_QualityTextureSettings);
}

void Texture::CleanupClass()
{
    // Withdraws the receiver only if it is still this file's own; one installed by someone else
    // stays in place.
    if (GetIQualityTextureSettings() == &s_QualityTextureSettings)
        SetIQualityTextureSettings(nullptr);
    VEZOD_DELETE(s_TextureIDMap, kMemTexture);
}

template<class TransferFunction>
void Texture::Transfer(TransferFunction& transfer)
{
    // Only the base class data is transferred here; neither the sampling settings nor the colour
    // space is part of it.
    Super::Transfer(transfer);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Texture)

void RegisterClass_Texture()
{
    RegisterInitializeClassCallback(kTextureClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr, &Texture::CleanupClass);
}

static CoreClassRegistration s_TextureRegistration(kTextureClassID, RegisterClass_Texture);
