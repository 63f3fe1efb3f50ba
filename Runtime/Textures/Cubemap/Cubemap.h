// A texture of six square faces sampled by direction (class 89): skies,
// reflection probes, environment lighting. Its faces are the six images of the
// Texture2D storage (face order +X, -X, +Y, -Y, +Z, -Z, as the device's cube
// upload takes them); it replaces the size rules, the upload, the mip rebuild,
// and adds the seam fix-up and the list of the 2D textures it was made from.
#pragma once

#include <vector>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

class Cubemap : public Texture2D
{
    VEZOD_DECLARE_OBJECT_CLASS(Cubemap, Texture2D)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    Cubemap(MemLabelId label, ObjectCreationMode mode);
    ~Cubemap() override;

    TextureDimension GetDimension() const override { return kTexDimCUBE; }
    // Power-of-two square faces; the image count is always 6.
    bool InitTexture(int width, int height, TextureFormat format, int options = kMipmapMask, int imageCount = 6, int mipCount = -1,
                     intptr_t nativeTexture = 0) override;
    void UploadTexture(bool fromScratch) override;
    void RebuildMipMap() override;

    // Blends the faces' seams at every level (through linear float faces),
    // fixUpWidth texels deep; 0 does nothing. The caller uploads afterwards.
    void FixupEdges(int fixUpWidth);

    // Face 0 to 5; others are ignored (set) or answer null (get).
    void SetSourceTexture(int face, PPtr<Texture2D> texture);
    PPtr<Texture2D> GetSourceTexture(int face) const;

private:
    std::vector<PPtr<Texture2D> > m_SourceTextures;
};
