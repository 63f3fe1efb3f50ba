// Making the built-in textures and binding them to the device.
#include "Runtime/Textures/BuiltinTextures.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Cubemap/Cubemap.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Runtime/Textures/Texture3D/Texture3D.h"

namespace builtintex
{
    // Follows 1 / (1 + 25x) up to 0.64, then fades the same curve linearly to 0 at x = 1. For
    // example x = 0 gives 1 and x = 0.5 gives 1 / 13.5, about 0.074.
    float AttenuateNormalized(float x)
    {
        // The fade starts at the float just above 0.64, so the attenuation
        // texture keeps its stored values.
        const float attenuation = 1.0f / (1.0f + 25.0f * x);
        if (x < 0.64000005f)
            return attenuation;
        // Past 1 the fade factor below would turn negative, so the result is held at 0.
        if (x > 1.0f)
            return 0.0f;
        // The factor is 1 where the fade starts and 0 at x = 1, so the curve has no jump at either
        // end. At x = 0.82 it is about 0.5, which halves 1 / 21.5 to about 0.023.
        return attenuation * ((x - 0.64000005f) / -0.35999995f + 1.0f);
    }

    namespace
    {
        // Hidden, unsaved, not editable: the flags every built-in object carries.
        const int kBuiltinHideFlags = 61;

        // Instance IDs of the generated textures, 0 until made.
        int gWhiteTex, gBlackTex, gBlackCube, gAttenuationTex, gHaloTex, gDitherMask2DTex, gDitherMask3DTex;
        int s_RandomRotationTex, s_NormalMapTex, s_RedTex, s_GrayTex, s_GrayRampTex, s_NHxRoughnessTex;
        int s_Default2DTex, s_Default3DTex, s_DefaultCubeTex;
        bool s_TexturesGenerated = false;

        // The xorshift-128 generator seeded with 0: each word after the first is
        // 1812433253 times the previous plus 1.
        uint32_t gRandomSeed[4] = {0u, 1u, 0x6C078966u, 0x714ACB3Fu};

        // Advances the shared state by one step. The seed is constant and FillRandomRotation is
        // the one caller, so the rotation texture comes out the same on every run; another caller
        // drawing numbers earlier would change it.
        uint32_t NextRandom()
        {
            // Takes the oldest word before the shift below overwrites it. With the starting state
            // that word is 0, so t is 0 and the first result depends on the last word alone.
            const uint32_t t = gRandomSeed[0] ^ (gRandomSeed[0] << 11);
            gRandomSeed[0] = gRandomSeed[1];
            gRandomSeed[1] = gRandomSeed[2];
            gRandomSeed[2] = gRandomSeed[3];
            gRandomSeed[3] = gRandomSeed[3] ^ (gRandomSeed[3] >> 19) ^ t ^ (t >> 8);
            return gRandomSeed[3];
        }

        // Rounds to the nearest byte: 0.5 becomes 128. The clamp comes first because a value
        // outside 0 to 1 would not fit the byte.
        uint8_t UnitToByte(float v)
        {
            v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
            return static_cast<uint8_t>(static_cast<int>(v * 255.0f + 0.5f));
        }

        // Gives an object that is reset, awakened, flagged and named but has no pixel storage yet;
        // each caller follows with InitTexture. T must be the class its own class ID stands for,
        // since the cast is unchecked.
        template<class T>
        T* Produce(const char* name)
        {
            T* texture = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            texture->Reset();
            texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
            texture->SetHideFlags(kBuiltinHideFlags);
            texture->SetName(name);
            return texture;
        }

        // Writes exactly one pixel. A fill must match the pixel size of the format given to
        // Make2D: one that writes four bytes into a one-byte format would run into the following
        // pixels and past the end of the image.
        typedef void (*Fill2D)(uint8_t* pixel, int x, int y, int width, int height);

        // A 2D texture of one image whose pixels (bytesPerPixel each, row by row
        // from the top) the fill writes; uploaded with its mip chain rebuilt when
        // it has one.
        Texture2D* Make2D(const char* name, int width, int height, TextureFormat format, TextureColorSpace space, bool mipmaps, Fill2D fill)
        {
            Texture2D* texture = Produce<Texture2D>(name);
            texture->InitTexture(width, height, format, mipmaps ? Texture2D::kMipmapMask : 0, 1, -1, 0);
            texture->SetStoredColorSpaceNoDirtyNoApply(space);
            texture->GetSettings().m_Aniso = 0;
            uint8_t* data = texture->GetRawImageData(0);
            const int bytes = GetBytesFromTextureFormat(format);
            // Rows are packed without padding. In the 256-wide ramp with four bytes per pixel, x =
            // 3 and y = 1 land at byte (256 + 3) * 4 = 1036.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    fill(data + (static_cast<size_t>(y) * width + x) * bytes, x, y, width, height);
            if (mipmaps)
                texture->UpdateImageData();
            else
                texture->UpdateImageDataDontTouchMipmap();
            return texture;
        }

        void Clamp(Texture* texture)
        {
            texture->GetSettings().m_WrapMode = kTexWrapClamp;
            texture->ApplySettings();
        }

        // The colour is a template argument because Fill2D is a plain function pointer and has no
        // room for extra data. It always writes four bytes, so it suits four-byte formats only.
        template<uint8_t R, uint8_t G, uint8_t B, uint8_t A>
        void FillColor(uint8_t* p, int, int, int, int)
        {
            p[0] = R;
            p[1] = G;
            p[2] = B;
            p[3] = A;
        }

        // Stores the rotation matrix (cos, -sin, sin, cos), each entry moved from -1..1 to 0..1.
        // An angle of 0 gives the bytes 255, 128, 128, 255. A reader has to undo the mapping with
        // 2v - 1.
        void FillRandomRotation(uint8_t* p, int, int, int, int)
        {
            // The low 23 bits divided by 2 to the power 23 give a fraction from 0 up to but not
            // including 1, which is then scaled to a full turn in radians.
            const float angle = static_cast<float>(NextRandom() & 0x7FFFFFu) * (1.0f / 8388608.0f) * 6.28318530718f;
            const float co = cosf(angle), si = sinf(angle);
            p[0] = UnitToByte(0.5f * co + 0.5f);
            p[1] = UnitToByte(0.5f - 0.5f * si);
            p[2] = UnitToByte(0.5f * si + 0.5f);
            p[3] = p[0];
        }

        // The column number is the grey value, which works because the ramp is 256 texels wide; in
        // a wider texture the cast would wrap back to 0.
        void FillGrayRamp(uint8_t* p, int x, int, int, int)
        {
            p[0] = p[1] = p[2] = p[3] = static_cast<uint8_t>(x);
        }

        // Falls from full at the centre to 0 at the unit circle, by one minus the squared
        // distance. The half-texel shift makes the image symmetric: at width 64, columns 0 and 63
        // give u of about -0.984 and 0.984. Corners have d near 1.94, which is cut to 1 so they
        // store 0 and not a negative number.
        void FillHalo(uint8_t* p, int x, int y, int width, int height)
        {
            const float u = (x - width / 2 + 0.5f) / (width / 2);
            const float v = (y - height / 2 + 0.5f) / (height / 2);
            const float d = u * u + v * v;
            p[0] = static_cast<uint8_t>(static_cast<int>((1.0f - (d < 1.0f ? d : 1.0f)) * 255.0f + 0.5f));
        }

        // Expects a value already within 0 to 1, as it does not clamp. The flag must agree with
        // the texture's format, because it decides whether one or two bytes are written: 0.5 is
        // stored as 128 or as 32768. The two-byte form goes through memcpy in the machine's own
        // byte order and needs no alignment.
        void StoreLookup(uint8_t* p, float value, bool sixteenBit)
        {
            if (sixteenBit)
            {
                const uint16_t v = static_cast<uint16_t>(static_cast<int>(value * 65535.0f + 0.5f));
                memcpy(p, &v, sizeof(v));
            }
            else
                p[0] = static_cast<uint8_t>(static_cast<int>(value * 255.0f + 0.5f));
        }

        // The divisor 1024 repeats the width passed to Make2D for this texture, so the two must
        // change together. Texel 512 stands for x = 0.5 and stores 19 in the eight-bit form.
        template<bool kSixteenBit>
        void FillAttenuation(uint8_t* p, int x, int, int, int)
        {
            StoreLookup(p, AttenuateNormalized(x / 1024.0f), kSixteenBit);
        }

        // Tabulates a normalised power lobe: the column sets the base, the row sets the exponent.
        // Row 0 has an exponent near 3 million, the last of 64 rows about 1.1, so the lobe widens
        // steadily down the texture.
        template<bool kSixteenBit>
        void FillNHxRoughness(uint8_t* p, int x, int y, int width, int height)
        {
            // The half subtracted from the height keeps r below 1: the last of 64 rows gives 63 /
            // 63.5, about 0.992.
            const float r = y / (height - 0.5f);
            // The argument of the logarithm stays between about 0.038 and 0.998. It never reaches
            // 1, where the logarithm would be 0 and the division would fail.
            const float e = 10.0f / log2f((1.0f - r) * 0.968f + 0.03f);
            const float n = e * e * 0.25f;
            // Divides by 16 to the power 2.2, about 446, to fit the large peaks into 0 to 1. In
            // the last column the base is 1, so v is (n + 2) / 2800, and exponents above roughly
            // 2800 are cut to 1 by the next line. In column 0 the base is 0 and so is the result.
            float v = (n + 2.0f) / (2.0f * 3.14159265359f) * powf(powf(x / static_cast<float>(width - 1), 0.25f), n) / powf(16.0f, 2.2f);
            v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
            // The standard linear-to-sRGB curve, which spends more of the stored steps on small
            // values. The texture itself is marked linear, so a shader reads the encoded number as
            // it is and must decode it.
            if (v <= 0.0f)
                v = 0.0f;
            else if (v <= 0.0031308f)
                v = 12.92f * v;
            else if (v < 1.0f)
                v = 1.055f * powf(v, 0.41666f) - 0.055f;
            else
                v = 1.0f;
            // Fades the last column out over the first rows, where the lobe is narrowest. With 64
            // rows this covers y = 0 to 3, with factors 0, 0.31, 0.63 and 0.94, so row 0 ends in 0
            // and not in a lone bright texel.
            if (r <= 0.05f && x == width - 1)
                v *= r / 0.05f;
            StoreLookup(p, v, kSixteenBit);
        }

        // A one-format cube map of size x size texels per face, every texel the
        // same four bytes.
        Cubemap* MakeCube(const char* name, int size, const uint8_t rgba[4])
        {
            Cubemap* cube = Produce<Cubemap>(name);
            cube->InitTexture(size, size, kTexFormatRGBA32, 0, 6);
            cube->SetStoredColorSpaceNoDirtyNoApply(kTexColorSpaceSRGB);
            for (int face = 0; face < 6; ++face)
            {
                uint8_t* data = cube->GetRawImageData(face);
                for (int i = 0; i < size * size; ++i)
                    memcpy(data + i * 4, rgba, 4);
            }
            cube->UpdateImageDataDontTouchMipmap();
            Clamp(cube);
            return cube;
        }

        // Only sets up the storage. The caller writes the texels through GetData and then calls
        // UpdateImageData.
        Texture3D* Make3D(const char* name, int width, int height, int depth, TextureFormat format)
        {
            Texture3D* texture = Produce<Texture3D>(name);
            texture->InitTexture(width, height, depth, format, false);
            return texture;
        }

        // 16 tiles of 4 x 4 bytes; tile k has k of its bytes set for k up to 7
        // and k + 1 for k from 8, which skips the level of 8 set bytes.
        void FillDitherLevels(uint8_t bytes[256])
        {
            static const uint8_t kPattern[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
            for (int i = 0; i < 8; ++i)
                for (int j = 0; j < 16; ++j)
                {
                    // A byte is set once i has passed its pattern value. As i stops at 7, the
                    // entries 7 and 9 are never set in the first eight tiles.
                    const uint8_t value = kPattern[j] < i ? 255 : 0;
                    bytes[i * 16 + j] = value;
                    // The later tiles are the earlier ones inverted, in reverse order. For i = 3,
                    // tile 3 has 3 bytes set and tile 12 the other 13; for i = 0, tile 0 is empty
                    // and tile 15 full.
                    bytes[(15 - i) * 16 + j] = static_cast<uint8_t>(255 - value);
                }
        }

        // Nearest filtering keeps neighbouring levels from blending. At one byte per texel, 4 x 4
        // x 16 is exactly the 256 bytes FillDitherLevels makes.
        Texture3D* MakePointSampled3D(const char* name)
        {
            Texture3D* mask = Make3D(name, 4, 4, 16, kTexFormatAlpha8);
            mask->GetSettings().m_Aniso = 0;
            mask->GetSettings().m_FilterMode = kTexFilterNearest;
            mask->ApplySettings();
            return mask;
        }

        // Both masks hold the same 256 bytes: the 2D one stacks the 16 tiles in a column 64 texels
        // high, the 3D one gives each tile its own slice. Changing either size means changing the
        // levels array as well.
        void GenerateDitherTextures()
        {
            Texture2D* mask2D = Produce<Texture2D>("VezodDitherMask2D");
            mask2D->InitTexture(4, 64, kTexFormatAlpha8, 0, 1, -1, 0);
            mask2D->GetSettings().m_Aniso = 0;
            mask2D->GetSettings().m_FilterMode = kTexFilterNearest;
            mask2D->ApplySettings();
            uint8_t levels[256];
            FillDitherLevels(levels);
            memcpy(mask2D->GetRawImageData(0), levels, sizeof(levels));
            gDitherMask2DTex = mask2D->GetInstanceID();
            // Without 3D texture support the ID stays 0, and Resolve then returns null for the 3D
            // mask.
            if (gGraphicsCaps.has3DTextures)
            {
                Texture3D* mask3D = MakePointSampled3D("VezodDitherMask3D");
                memcpy(mask3D->GetData(), levels, sizeof(levels));
                mask3D->UpdateImageData(false);
                gDitherMask3DTex = mask3D->GetInstanceID();
            }
            mask2D->UpdateImageDataDontTouchMipmap();
        }

        template<class T>
        T* Resolve(int instanceID)
        {
            return instanceID != 0 ? static_cast<T*>(PPtr<T>(instanceID)) : nullptr;
        }

        // A texture that was not made yields a default TextureID, so callers can store the result
        // without a test.
        TextureID DeviceID(int instanceID)
        {
            Texture* texture = Resolve<Texture>(instanceID);
            return texture ? texture->GetTextureID() : TextureID();
        }

        // Holds the address of the ID and not its value, because the table is set up while the IDs
        // are still 0. FindBuiltinTexture reads the current value at each lookup.
        struct NamedTexture
        {
            const char* name;
            const int* id;
        };
        const NamedTexture kNamedTextures[] = {
            {"VezodNormalMap", &s_NormalMapTex},     {"VezodWhite", &gWhiteTex},
            {"VezodBlack", &gBlackTex},              {"VezodRandomRotation", &s_RandomRotationTex},
            {"VezodRed", &s_RedTex},                 {"VezodGrey", &s_GrayTex},
            {"VezodGrayscaleRamp", &s_GrayRampTex},  {"VezodHalo", &gHaloTex},
            {"VezodAttenuation", &gAttenuationTex},  {"VezodBlackCube", &gBlackCube},
            {"VezodDefault2D", &s_Default2DTex},     {"VezodDefault3D", &s_Default3DTex},
            {"VezodDefaultCube", &s_DefaultCubeTex}, {"VezodDitherMask2D", &gDitherMask2DTex},
            {"VezodDitherMask3D", &gDitherMask3DTex}, {"VezodNHxRoughness", &s_NHxRoughnessTex},
        };
    }

    // Does its work on the first call only. The graphics caps must be filled in before that, since
    // they decide the lookup format and whether 3D textures are made, and a later call will not
    // revise the choice.
    void GenerateBuiltinTextures()
    {
        if (s_TexturesGenerated)
            return;
        s_TexturesGenerated = true;
        // This one flag picks both the format and the fill variant of the two lookup textures,
        // which must agree on the bytes per texel.
        const bool sixteenBit = gGraphicsCaps.supportsTextureFormat[kTexFormatAlpha16];
        const TextureFormat lookupFormat = sixteenBit ? kTexFormatAlpha16 : kTexFormatAlpha8;

        // Read back as 2v - 1, the bytes 127, 127, 255 give x and y close to 0 and z = 1, a flat
        // surface. It is marked linear so that these numbers reach the shader unconverted.
        s_NormalMapTex = Make2D("VezodNormalMap", 4, 4, kTexFormatRGBA32, kTexColorSpaceLinear, false, FillColor<127, 127, 255, 127>)->GetInstanceID();
        gWhiteTex = Make2D("VezodWhite", 4, 4, kTexFormatRGBA32, kTexColorSpaceSRGB, false, FillColor<255, 255, 255, 255>)->GetInstanceID();
        gBlackTex = Make2D("VezodBlack", 4, 4, kTexFormatRGBA32, kTexColorSpaceSRGB, false, FillColor<0, 0, 0, 0>)->GetInstanceID();
        s_RandomRotationTex = Make2D("VezodRandomRotation", 16, 16, kTexFormatRGBA32, kTexColorSpaceLinear, false, FillRandomRotation)->GetInstanceID();
        s_RedTex = Make2D("VezodRed", 4, 4, kTexFormatRGBA32, kTexColorSpaceSRGB, true, FillColor<255, 0, 0, 0>)->GetInstanceID();
        s_GrayTex = Make2D("VezodGrey", 4, 4, kTexFormatRGBA32, kTexColorSpaceSRGB, false, FillColor<127, 127, 127, 127>)->GetInstanceID();
        Texture2D* ramp = Make2D("VezodGrayscaleRamp", 256, 2, kTexFormatRGBA32, kTexColorSpaceLinear, false, FillGrayRamp);
        Clamp(ramp);
        s_GrayRampTex = ramp->GetInstanceID();
        Texture2D* halo = Make2D("VezodHalo", 64, 64, kTexFormatAlpha8, kTexColorSpaceLinear, false, FillHalo);
        Clamp(halo);
        gHaloTex = halo->GetInstanceID();
        Texture2D* attenuation =
            Make2D("VezodAttenuation", 1024, 1, lookupFormat, kTexColorSpaceLinear, false, sixteenBit ? FillAttenuation<true> : FillAttenuation<false>);
        Clamp(attenuation);
        gAttenuationTex = attenuation->GetInstanceID();

        static const uint8_t kBlack[4] = {0, 0, 0, 0};
        static const uint8_t kMidGrey[4] = {128, 128, 128, 128};
        gBlackCube = MakeCube("VezodBlackCube", 1, kBlack)->GetInstanceID();
        s_Default2DTex = Make2D("VezodDefault2D", 16, 16, kTexFormatRGBA32, kTexColorSpaceSRGB, false, FillColor<128, 128, 128, 128>)->GetInstanceID();
        if (gGraphicsCaps.has3DTextures)
        {
            Texture3D* default3D = Make3D("VezodDefault3D", 1, 1, 1, kTexFormatRGBA32);
            default3D->SetStoredColorSpaceNoDirtyNoApply(kTexColorSpaceSRGB);
            memcpy(default3D->GetData(), kMidGrey, 4);
            default3D->UpdateImageData(false);
            s_Default3DTex = default3D->GetInstanceID();
        }
        s_DefaultCubeTex = MakeCube("VezodDefaultCube", 1, kMidGrey)->GetInstanceID();
        GenerateDitherTextures();
        Texture2D* nhx = Make2D("VezodNHxRoughness", 256, 64, lookupFormat, kTexColorSpaceLinear, false,
                                sixteenBit ? FillNHxRoughness<true> : FillNHxRoughness<false>);
        Clamp(nhx);
        s_NHxRoughnessTex = nhx->GetInstanceID();

        gDefaultTextures[kTexDim2D] = DeviceID(s_Default2DTex);
        gDefaultTextures[kTexDim3D] = DeviceID(s_Default3DTex);
        gDefaultTextures[kTexDimCUBE] = DeviceID(s_DefaultCubeTex);
        // Copies the 2D entry, so it has to come after that entry is set.
        gDefaultTextures[kTexDimAny] = gDefaultTextures[kTexDim2D];
        gBlackTextureID = DeviceID(gBlackTex);
        ReinitBuiltinTextures();
    }

    // Can be called again to restore the starting bindings on the current device, and does nothing
    // when there is none. A position in the table is the texture environment's index, so the order
    // of entries matters: index 15, for example, is the 3D dither mask.
    void ReinitBuiltinTextures()
    {
        GfxDevice* device = GetUncheckedGfxDevice();
        if (!device)
            return;
        // The texture each built-in texture environment starts with, by index;
        // 20 to 23 (the second reflection probe and the planar reflections) are
        // left to their users.
        const int* const kBindings[20] = {
            &gWhiteTex,        &gBlackTex,        &s_RedTex,         &s_GrayTex,         &s_GrayTex,
            &s_GrayRampTex,    &s_GrayRampTex,    &s_NormalMapTex,   &gBlackCube,        &gBlackTex,
            &gBlackTex,        &gBlackTex,        &gBlackTex,        &gBlackTex,         &gBlackTex,
            &gDitherMask3DTex, &gDitherMask2DTex, &s_RandomRotationTex, &s_NHxRoughnessTex, &gBlackCube,
        };
        BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
        // An ID of 0 resolves to null, and InitFromTexture then clears that environment. The null
        // pointers and -1 values mean that no texel size or decode values are written anywhere.
        for (int index = 0; index < 20; ++index)
            values.GetWritableTexEnvParam(index).InitFromTexture(Resolve<Texture>(*kBindings[index]), nullptr, -1, nullptr, -1);
    }

    TextureID GetBlackCubeTextureID() { return DeviceID(gBlackCube); }
    Texture2D* GetWhiteTexture() { return Resolve<Texture2D>(gWhiteTex); }
    Texture2D* GetBlackTexture() { return Resolve<Texture2D>(gBlackTex); }
    Texture2D* GetDitherMaskTexture2D() { return Resolve<Texture2D>(gDitherMask2DTex); }
    Texture3D* GetDitherMaskTexture3D() { return Resolve<Texture3D>(gDitherMask3DTex); }
    Texture2D* GetAttenuationTexture() { return Resolve<Texture2D>(gAttenuationTex); }
    Texture2D* GetHaloTexture() { return Resolve<Texture2D>(gHaloTex); }
    Cubemap* GetBlackCube() { return Resolve<Cubemap>(gBlackCube); }

    // Compares names exactly, including case, and needs a non-null name. Null comes back for an
    // unknown name and also for a known texture that was not made, such as VezodDefault3D on a
    // device without 3D textures.
    Texture* FindBuiltinTexture(const char* name)
    {
        for (const NamedTexture& entry : kNamedTextures)
            if (strcmp(entry.name, name) == 0)
                return Resolve<Texture>(*entry.id);
        return nullptr;
    }
}
