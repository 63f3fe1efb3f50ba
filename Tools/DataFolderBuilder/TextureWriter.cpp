#include "Tools/DataFolderBuilder/TextureWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Textures/Cubemap/Cubemap.h"
#include "Runtime/Textures/ImageFiles/ImageFileLoading.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Runtime/Textures/Texture3D/Texture3D.h"

namespace
{
std::vector<std::string> SplitColons(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
        parts.push_back(text.substr(start, colon - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The capabilities of a desktop device while textures are made: the builder
// has no device, and the stored form does not depend on one (readers derive
// the device size again), but compression is only honoured where DXT is.
class DesktopCaps
{
public:
    DesktopCaps() : m_Saved(gGraphicsCaps)
    {
        gGraphicsCaps.npot = 2;
        gGraphicsCaps.hasS3TCCompression = true;
        gGraphicsCaps.maxTextureSize = 16384;
    }
    ~DesktopCaps() { gGraphicsCaps = m_Saved; }

private:
    GraphicsCaps m_Saved;
};

template<class T>
T* Produce(int instanceID)
{
    T* texture = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), instanceID, kMemBaseObject, kCreateObjectDefault));
    if (texture != nullptr)
        texture->Reset();
    return texture;
}

Object* Fail(Object* object, const std::string& reason, std::string& error)
{
    if (object != nullptr)
        DestroySingleObject(object);
    error = reason;
    return nullptr;
}

Object* Make2D(const TextureSpec& spec, std::string& error, int instanceID)
{
    Texture2D* texture = Produce<Texture2D>(instanceID);
    if (texture == nullptr)
        return Fail(nullptr, "Texture2D cannot be made", error);
    const int options = spec.mipMaps ? Texture2D::kMipmapMask : 0;
    if (spec.source == "checker" || spec.source == "spot")
    {
        const bool spot = spec.source == "spot";
        if (!texture->InitTexture(spec.size, spec.size, spot ? kTexFormatAlpha8 : kTexFormatARGB32, options))
            return Fail(texture, "the size is out of range", error);
        const float centre = (spec.size - 1) * 0.5f;
        for (int y = 0; y < spec.size; ++y)
            for (int x = 0; x < spec.size; ++x)
            {
                if (spot)
                {
                    // A soft disc: full in the middle, falling smoothly to 0 at the rim.
                    const float distance = std::sqrt((x - centre) * (x - centre) + (y - centre) * (y - centre)) / (centre + 0.5f);
                    const float t = distance >= 1.0f ? 0.0f : 1.0f - distance;
                    texture->SetPixel(0, x, y, ColorRGBAf(1.0f, 1.0f, 1.0f, t * t * (3.0f - 2.0f * t)));
                }
                else
                {
                    const bool dark = ((x * 4 / spec.size) + (y * 4 / spec.size)) % 2 == 0;
                    texture->SetPixel(0, x, y, dark ? ColorRGBAf(0.2f, 0.3f, 0.8f, 1.0f) : ColorRGBAf(1.0f, 0.9f, 0.2f, 1.0f));
                }
            }
        if (spot)
            texture->GetSettings().m_WrapMode = kTexWrapClamp;
    }
    else
    {
        std::ifstream file(spec.source, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (bytes.empty())
            return Fail(texture, "cannot read " + spec.source, error);
        texture->InitTexture(1, 1, kTexFormatARGB32, options);
        // A file that is no picture would load as the error image: refused here.
        if (bytes[0] != 0xFF && bytes[0] != 0x89)
            return Fail(texture, spec.source + " is no PNG or JPEG file", error);
        LoadMemoryBufferIntoTextureInternal(*texture, bytes.data(), bytes.size(), kLoadImageUncompressed, false);
    }
    texture->RebuildMipMap();
    if (spec.compress)
        texture->Compress(true);
    texture->SetName(spec.name.c_str());
    return texture;
}

Object* MakeCube(const TextureSpec& spec, std::string& error, int instanceID)
{
    Cubemap* cube = Produce<Cubemap>(instanceID);
    if (cube == nullptr || !cube->InitTexture(spec.size, spec.size, kTexFormatARGB32, spec.mipMaps ? Texture2D::kMipmapMask : 0, 6))
        return Fail(cube, "cube faces must be power-of-two sizes up to 16384", error);
    const ColorRGBAf colors[6] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 1, 1), ColorRGBAf(0, 1, 0, 1),
                                  ColorRGBAf(1, 0, 1, 1), ColorRGBAf(0, 0, 1, 1), ColorRGBAf(1, 1, 0, 1)};
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < spec.size; ++y)
            for (int x = 0; x < spec.size; ++x)
                cube->SetPixel(face, x, y, colors[face]);
    cube->RebuildMipMap();
    cube->SetName(spec.name.c_str());
    return cube;
}

Object* MakeVolume(const TextureSpec& spec, std::string& error, int instanceID)
{
    Texture3D* volume = Produce<Texture3D>(instanceID);
    if (volume == nullptr || !volume->InitTexture(spec.size, spec.size, spec.size, kTexFormatRGBA32, spec.mipMaps))
        return Fail(volume, "volume sides must be powers of two up to 2048, under 2 GB", error);
    std::vector<ColorRGBA32> texels;
    const int top = std::max(spec.size - 1, 1);
    for (int z = 0; z < spec.size; ++z)
        for (int y = 0; y < spec.size; ++y)
            for (int x = 0; x < spec.size; ++x)
                texels.push_back(ColorRGBA32(static_cast<uint8_t>(x * 255 / top), static_cast<uint8_t>(y * 255 / top),
                                             static_cast<uint8_t>(z * 255 / top), 255));
    volume->SetPixels32(static_cast<int>(texels.size()), texels.data(), 0);
    volume->RebuildMipMap();
    volume->SetName(spec.name.c_str());
    return volume;
}
}  // namespace

bool ParseTextureSpec(const std::string& text, TextureSpec& spec, std::string& error)
{
    const std::vector<std::string> parts = SplitColons(text);
    if (parts.size() < 3 || parts[1].empty() || parts[2].empty())
    {
        error = "a texture needs CLASS:NAME:SOURCE[:SIZE][:mipmaps][:dxt]";
        return false;
    }
    spec.className = parts[0];
    spec.name = parts[1];
    spec.source = parts[2];
    for (size_t i = 3; i < parts.size(); ++i)
    {
        if (parts[i] == "mipmaps")
            spec.mipMaps = true;
        else if (parts[i] == "dxt")
            spec.compress = true;
        else
        {
            char* end = nullptr;
            const long size = std::strtol(parts[i].c_str(), &end, 10);
            if (end == parts[i].c_str() || *end != 0 || size < 1 || size > 16384)
            {
                error = "\"" + parts[i] + "\" is neither a size (1 to 16384), mipmaps nor dxt";
                return false;
            }
            spec.size = static_cast<int>(size);
        }
    }
    const bool known = (spec.className == "Texture2D") || (spec.className == "Cubemap" && spec.source == "faces") ||
                       (spec.className == "Texture3D" && spec.source == "gradient");
    if (!known || (spec.className == "Texture2D" && (spec.source == "faces" || spec.source == "gradient")))
    {
        error = "no " + spec.className + " can be made from \"" + spec.source + "\"";
        return false;
    }
    return true;
}

Object* MakeTexture(const TextureSpec& spec, std::string& error, int instanceID)
{
    DesktopCaps caps;
    if (spec.className == "Texture2D")
        return Make2D(spec, error, instanceID);
    if (spec.className == "Cubemap")
        return MakeCube(spec, error, instanceID);
    if (spec.className == "Texture3D")
        return MakeVolume(spec, error, instanceID);
    error = "no texture class " + spec.className;
    return nullptr;
}
