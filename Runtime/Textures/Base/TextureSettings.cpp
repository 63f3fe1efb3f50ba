/*
 * Holds a texture's sampling settings, bounds them and sends them to the device. The anisotropic
 * limits are shared by all textures and read at each Apply, so after SetAnisoLimits a texture
 * keeps its old level on the device until its settings are applied again.
 */
#include "Runtime/Textures/Base/TextureSettings.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

namespace
{
int gUserMinAniso = 1;
int gUserMaxAniso = 16;
}  // namespace

void TextureSettings::Reset()
{
    *this = TextureSettings();
}

void TextureSettings::CheckConsistency()
{
    // Clamps stored values into the enumerations' ranges: a filter mode of 7 becomes 2 and a wrap
    // mode of -1 becomes 0. The anisotropic level is left alone because GetAniso bounds it on use.
    m_FilterMode = std::min(std::max(m_FilterMode, 0), 2);
    m_WrapMode = std::min(std::max(m_WrapMode, 0), 1);
}

int TextureSettings::GetAniso() const
{
    // Comes before the clamp so that level 0 and nearest filtering opt out even of a forced
    // minimum: with limits 9 and 16, level 0 gives 1 but level 1 gives 9.
    if (m_Aniso == 0 || m_FilterMode == kTexFilterNearest)
        return 1;
    return std::min(std::max(m_Aniso, gUserMinAniso), gUserMaxAniso);
}

void TextureSettings::SetAnisoLimits(int minimum, int maximum)
{
    gUserMinAniso = minimum;
    gUserMaxAniso = maximum;
    // The checks only report; the limits are already stored as given.
    if (gUserMinAniso <= 0)
        ErrorString("gUserMinAniso < 1");
    if (gUserMaxAniso > 16)
        ErrorString("gUserMaxAniso > 16");
}

void TextureSettings::GetAnisoLimits(int& minimum, int& maximum)
{
    minimum = gUserMinAniso;
    maximum = gUserMaxAniso;
}

void TextureSettings::Apply(TextureID texture, TextureDimension dimension, bool hasMipMap, TextureColorSpace colorSpace, bool unused) const
{
    // Without a device nothing is sent, and the values simply wait in the object for a later
    // Apply.
    if (GfxDevice* device = GetGfxDevice())
        Apply(*device, texture, dimension, hasMipMap, colorSpace, unused);
}

void TextureSettings::Apply(GfxDevice& device, TextureID texture, TextureDimension dimension, bool hasMipMap, TextureColorSpace colorSpace,
                            bool) const
{
    // Sends the bounded level from GetAniso rather than m_Aniso, which keeps the texture's own
    // choice intact when the limits change.
    device.SetTextureParams(texture, dimension, static_cast<TextureFilterMode>(m_FilterMode), static_cast<TextureWrapMode>(m_WrapMode), GetAniso(),
                            m_MipBias, hasMipMap, colorSpace);
}

template<class TransferFunction>
void TextureSettings::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order in which the fields are transferred, so moving one
    // changes the streamed binary layout.
    transfer.Transfer(m_FilterMode, "m_FilterMode");
    transfer.Transfer(m_Aniso, "m_Aniso");
    transfer.Transfer(m_MipBias, "m_MipBias");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
}

// The template's body is visible only in this file, so a transfer type used elsewhere needs its
// own instantiation here or linking fails.
template void TextureSettings::Transfer(StreamedBinaryWrite<false>& transfer);
template void TextureSettings::Transfer(StreamedBinaryWrite<true>& transfer);
template void TextureSettings::Transfer(StreamedBinaryRead<false>& transfer);
template void TextureSettings::Transfer(StreamedBinaryRead<true>& transfer);
template void TextureSettings::Transfer(RemapPPtrTransfer& transfer);
template void TextureSettings::Transfer(SafeBinaryRead& transfer);
template void TextureSettings::Transfer(ProxyTransfer& transfer);
