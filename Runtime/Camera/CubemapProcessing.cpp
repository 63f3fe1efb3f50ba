/*
 * Renders into the faces and mip levels of cube render textures by drawing one quad per face. One
 * entry point mixes two cube maps, the other builds a blurred mip chain. Both fill a property
 * block and go through RenderFace, which applies the block and then empties it, so it has to be
 * filled again for each draw. The blur alternates between two textures, odd levels going from p
 * into s and even levels from s into p, and at the end brings the odd levels back into p.
 */
#include "Runtime/Camera/CubemapProcessing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace
{
const int kHiddenFlags = 61;

struct CubeNames
{
    Rizuzev::FastPropertyName mainTex, texel, level, scale, radius, texA, texB, value;
    CubeNames()
    {
        mainTex.Init("_MainTex");
        texel.Init("_Texel");
        level.Init("_Level");
        scale.Init("_Scale");
        radius.Init("_Radius");
        texA.Init("_TexA");
        texB.Init("_TexB");
        value.Init("_value");
    }
};

// The names are set up once, on the first call, and shared by all later draws.
const CubeNames& Names()
{
    static CubeNames s_Names;
    return s_Names;
}

// The cube-map direction of the quad corners (0,0), (1,0), (1,1), (0,1) of
// each face, and a fifth vector that is never drawn.
const float dx_coord[6][5][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}, {0, 0, 0}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {0, 0, 0}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}, {0, 0, 0}},
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}, {0, 0, 0}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {0, 0, 0}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {0, 0, 0}}};

// Asks the script mapper by shader name first and falls back to the built-in resource of that file
// name. Returns null when neither has it.
Shader* FindHiddenShader(const char* name, const char* fileName)
{
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        if (Shader* shader = mapper->FindShader(name))
            return shader;
    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    return resources != nullptr ? resources->GetResource<Shader>(fileName) : nullptr;
}

// Made on first use and kept for the process.
Vezod::Material* HiddenMaterial(PPtr<Vezod::Material>& known, const char* name, const char* fileName)
{
    // A failed shader lookup leaves the stored pointer unset, so the next call tries again.
    if (Vezod::Material* material = known)
        return material;
    Shader* shader = FindHiddenShader(name, fileName);
    if (shader == nullptr)
        return nullptr;
    Vezod::Material* material = Vezod::Material::CreateMaterial(*shader, kHiddenFlags);
    known = PPtr<Vezod::Material>(material);
    return material;
}

PPtr<Vezod::Material> s_BlendMaterial, s_CopyMaterial, s_BlurMaterial;

// A material and its pass 0, set up once per draw with the block's values.
struct MaterialStateCache
{
    Vezod::Material* material = nullptr;
    MaterialPropertyBlock* block = nullptr;
};

// Draws one face of one mip level with pass 0 of the material. The quad's corners carry cube
// directions as texture coordinates, so each pixel gets the interpolated direction it stands for.
void RenderFace(GfxDevice& device, MaterialStateCache& cache, RenderTexture* dest, int mip, int face, float z)
{
    RenderTexture::SetActive(dest, mip, static_cast<CubemapFace>(face));
    if (gGraphicsCaps.preferFullClear)
        device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 0), 1.0f, 0);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
    Shader* shader = cache.material->GetShader();
    Rizuzev::IntShader* runtime = shader != nullptr ? shader->GetRizuzevShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0 || runtime->GetActiveSubShader().GetPassCount() == 0 ||
        Rizuzev::g_SharedPassContext == nullptr)
        return;
    Rizuzev::Pass* pass = runtime->GetActiveSubShader().GetPass(0);
    const ChannelAssigns* channels = cache.material->SetPassFast(pass, *Rizuzev::g_SharedPassContext, shader, 0, false);
    if (channels == nullptr)
        return;
    // Has to follow SetPassFast, since the values go to the program of the pass that was just set.
    device.SetMaterialProperties(*cache.block);
    cache.block->Clear();
    static const float kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    static const int kCornerIndex[4] = {0, 3, 2, 1};  // (0,0), (0,1), (1,1), (1,0) in the table's order
    device.ImmediateBegin(kPrimitiveQuads, channels);
    for (int corner = 0; corner < 4; ++corner)
    {
        // The quad's order differs from the table's: corner 1 at (0,1) takes entry 3, which is
        // (1,-1,1) for face 0.
        const float* d = dx_coord[face][kCornerIndex[corner]];
        device.ImmediateTexCoordAll(d[0], d[1], d[2]);
        device.ImmediateVertex(kCorners[corner][0], kCorners[corner][1], z);
    }
    device.ImmediateEnd();
}

// Rounds down: 256 gives 8, 300 also gives 8, and 1 or less gives 0.
int Log2(int value)
{
    int log = 0;
    while (value > 1)
    {
        value >>= 1;
        ++log;
    }
    return log;
}

// Draws the chosen faces of one mip level at a time. It borrows the device and the block, and
// keeps a depth that falls with each draw across all its calls.
class ConvolutionPass
{
public:
    ConvolutionPass(GfxDevice& device, MaterialPropertyBlock& block) : m_Device(device), m_Block(block) {}

    // Reads sourceLevel of the source and writes level mip of the destination. Each bit of the
    // mask selects a face: 63 draws all six, 5 draws faces 0 and 2.
    void Blur(Vezod::Material* blur, RenderTexture* source, RenderTexture* dest, int mip, int sourceLevel, float texel, int mask)
    {
        for (int face = 0; face < 6; ++face)
        {
            if ((mask & (1 << face)) == 0)
                continue;
            m_Block.AddPropertyTexture(Names().mainTex, kTexDimCUBE, source->GetTextureID());
            m_Block.AddPropertyFloat(Names().texel, texel);
            m_Block.AddPropertyFloat(Names().scale, 1.0f);
            m_Block.AddPropertyFloat(Names().radius, 3.0f);
            m_Block.AddPropertyFloat(Names().level, static_cast<float>(sourceLevel));
            Draw(blur, dest, mip, face);
        }
    }

    void Copy(Vezod::Material* copy, RenderTexture* source, RenderTexture* dest, int mip, float level, int mask)
    {
        for (int face = 0; face < 6; ++face)
        {
            if ((mask & (1 << face)) == 0)
                continue;
            m_Block.AddPropertyTexture(Names().mainTex, kTexDimCUBE, source->GetTextureID());
            m_Block.AddPropertyFloat(Names().level, level);
            Draw(copy, dest, mip, face);
        }
    }

private:
    void Draw(Vezod::Material* material, RenderTexture* dest, int mip, int face)
    {
        MaterialStateCache cache{material, &m_Block};
        RenderFace(m_Device, cache, dest, mip, face, m_Z);
        // Each quad lies one step of 1/65536 lower in z than the one before: the first at
        // 65535/65536, the next at 65534/65536.
        m_Z -= 1.0f / 65536.0f;
    }

    GfxDevice& m_Device;
    MaterialPropertyBlock& m_Block;
    float m_Z = 1.0f - 1.0f / 65536.0f;
};
}  // namespace

// Fills each mip level of dest by mixing the same level of both sources. A null source is passed
// as an empty texture id, while a missing material, device or destination returns false before
// anything is drawn.
bool CubemapGPUBlend(Texture* a, Texture* b, float t, RenderTexture* dest)
{
    Vezod::Material* material = HiddenMaterial(s_BlendMaterial, "Hidden/CubeBlend", "CubeBlend.shader");
    GfxDevice* device = GetUncheckedGfxDevice();
    if (material == nullptr || device == nullptr || dest == nullptr)
        return false;
    MaterialPropertyBlock block;
    MaterialStateCache cache{material, &block};
    float z;
    const uint32_t bits = 0x3F7FFF00u;
    // Copies the bits unchanged; a plain assignment would convert the integer's numeric value
    // instead.
    std::memcpy(&z, &bits, sizeof(z));
    // Width 256 with mip maps gives 9 levels, from 256 down to 1.
    const int mipCount = dest->HasMipMap() ? Log2(dest->GetWidth()) + 1 : 1;
    for (int mip = 0, size = dest->GetWidth(); size > 0 && mip < mipCount; ++mip, size >>= 1)
        for (int face = 0; face < 6; ++face)
        {
            // Every value goes through the block, which the device applies
            // to the pass's program as it stands.
            block.AddPropertyTexture(Names().texA, kTexDimCUBE, a != nullptr ? a->GetTextureID() : TextureID());
            block.AddPropertyTexture(Names().texB, kTexDimCUBE, b != nullptr ? b->GetTextureID() : TextureID());
            block.AddPropertyFloat(Names().value, std::min(1.0f, std::max(0.0f, t)));
            block.AddPropertyFloat(Names().level, static_cast<float>(mip));
            RenderFace(*device, cache, dest, mip, face, z);
        }
    RenderTexture::SetActive(nullptr);
    return true;
}

// Blurs levels firstMip to lastMip, each from the level above it, for the faces in the mask.
// Returns -1 when a texture, material or the device is missing, and otherwise 0 or 1; 1 needs face
// 5 in the mask.
int CubemapGPUConvolution(RenderTexture* p, RenderTexture* s, bool skipCopy, int faceMask, uint32_t firstMip, uint32_t lastMip, bool finish)
{
    if (p == nullptr || s == nullptr)
        return -1;
    Vezod::Material* blur = HiddenMaterial(s_BlurMaterial, "Hidden/CubeBlur", "CubeBlur.shader");
    Vezod::Material* copy = HiddenMaterial(s_CopyMaterial, "Hidden/CubeCopy", "CubeCopy.shader");
    GfxDevice* device = GetUncheckedGfxDevice();
    if (blur == nullptr || copy == nullptr || device == nullptr)
        return -1;
    p->SetFilterMode(kTexFilterNearest);
    s->SetFilterMode(kTexFilterNearest);
    // The quad draws load their own matrices; the saved ones come back when this object goes out
    // of scope.
    DeviceMVPMatricesState savedMatrices(*device);
    // Only a frame begun here is ended here, so a caller already inside a frame keeps it open.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
        device->BeginFrame();
    MaterialPropertyBlock block;
    ConvolutionPass pass(*device, block);
    const int width = p->GetWidth();
    const int log2Width = Log2(width);
    uint32_t first = firstMip;
    bool reachedLast = false;
    if (width >= 2)
    {
        for (uint32_t i = 1;; ++i)
        {
            // The size of the level being written. For width 128 it runs from 64 at level 1 to 1
            // at level 7, and reaching 0 ends the loop.
            const int d = width >> i;
            if (d < 1)
                break;
            const float texel = 1.0f / static_cast<float>(d);
            if (first <= i && i <= lastMip)
            {
                if (i & 1)
                    pass.Blur(blur, p, s, static_cast<int>(i), static_cast<int>(i) - 1, texel, faceMask);
                else
                    pass.Blur(blur, s, p, static_cast<int>(i), static_cast<int>(i) - 1, texel, faceMask);
            }
            // Needed when a run starts at an even level, which reads the odd level before it from
            // s. Starting at 4, level 3 is copied from p to s when i is 3, just before level 4 is
            // blurred.
            if (i < first && first == i + 1 && p != s && (i & 1) != 0 && !skipCopy)
                pass.Copy(copy, p, s, static_cast<int>(first) - 1, static_cast<float>(first - 1), faceMask);
            // Ends up true only when lastMip covers the one-texel level: for width 128, lastMip 7
            // does and lastMip 5 stops at size 4.
            if (i <= lastMip)
                reachedLast = d == 1;
        }
    }
    int result = 0;
    if (reachedLast && finish)
    {
        // Gathers the full chain in s. The odd levels from first on were blurred into s already,
        // so only the earlier and the even ones are copied from p.
        for (int j = 0; j <= log2Width; ++j)
            if (static_cast<uint32_t>(j) < first || (j & 1) == 0)
                pass.Copy(copy, p, s, j, static_cast<float>(j), faceMask);
        // The levels computed below are fractional, so s has to blend between mip levels when it
        // is read.
        s->SetFilterMode(kTexFilterTrilinear);
        for (int t = 1; t <= log2Width; ++t)
        {
            float level;
            if (t == log2Width)
                level = 7.0f;
            else
            {
                // Level t of p is read from a fractional level of s, linear between powers of two
                // of g. With width 16 and t = 1, u is 0.125 and g is 4, so k is 4 and the level is
                // 1; with t = 2, g is about 11.3, k is 5 and the level about 2.41.
                const float u = std::pow(static_cast<float>(t) / static_cast<float>(log2Width), 1.5f);
                const float g = 2.0f * static_cast<float>(width) * u;
                int k = 10;
                while (k > 2 && std::ldexp(1.0f, k - 2) > g)
                    --k;
                const float low = std::ldexp(1.0f, k - 2), high = std::ldexp(1.0f, k - 1);
                level = static_cast<float>(k - 3) + (g - low) / (high - low);
            }
            pass.Copy(copy, s, p, t, level, faceMask);
        }
        // Bit 5 is the last face: mask 63 gives 1, mask 31 gives 0. Until a call returns 1, p
        // keeps the nearest filter set at the start.
        result = (faceMask >> 5) & 1;
        RenderTexture::SetActive(nullptr);
        if (result == 1)
            p->SetFilterMode(kTexFilterTrilinear);
    }
    else if (p == s || width < 2)
    {
        RenderTexture::SetActive(nullptr);
    }
    else
    {
        // The even levels were blurred into p directly, so only the odd levels of this call are
        // copied back from s. With levels 1 to 4 blurred these are 1 and 3.
        for (int i = 1; (width >> i) >= 1; i += 2)
        {
            if (first <= static_cast<uint32_t>(i) && static_cast<uint32_t>(i) <= lastMip)
            {
                pass.Copy(copy, s, p, i, static_cast<float>(i), faceMask);
                result = (width >> i) == 1 ? (faceMask >> 5) & 1 : 0;
            }
        }
        RenderTexture::SetActive(nullptr);
        if (result == 1)
            p->SetFilterMode(kTexFilterTrilinear);
    }
    if (beganFrame)
        device->EndFrame();
    return result;
}
