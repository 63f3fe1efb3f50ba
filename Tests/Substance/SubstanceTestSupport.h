// What the procedural-material tests share: a fixture over a recording device
// that makes archives of the tests' graph, baked textures and materials,
// stores objects in every transfer kind, and the helpers of their checks.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Substance/SubstanceArchive.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Substance/SubstanceTestGraph.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Textures/Support/TextureTestSupport.h"

namespace substancetest
{
// Each byte goes in by an xor and then a multiply that wraps at 64 bits, so the order of the bytes
// matters as well as their values. Empty input leaves the starting value.
inline std::string DeviceHash(const std::vector<uint8_t>& bytes)
{
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    // The cast gives %llx the type it reads, since uint64_t may be a plain unsigned long. Zero
    // padding keeps the text at 17 characters.
    return Format("#%016llx", static_cast<unsigned long long>(hash));
}

// Level 0 and the mips of a square RGBA 8-bit picture, each level from the one
// above by the reference loops' rounded 2 x 2 average.
inline std::vector<uint8_t> Chain(const std::vector<uint8_t>& level0, int side)
{
    std::vector<uint8_t> chain = level0, level = level0;
    // s is the side of the level being read, so the loop ends once the 1 x 1 level is appended. A
    // side of 16 adds levels of 8, 4, 2 and 1, in bytes 1024 + 256 + 64 + 16 + 4 = 1364; a side of
    // 1 returns level 0 alone.
    for (int s = side; s > 1; s /= 2)
    {
        level = ReferenceHalf(level, s);
        chain.insert(chain.end(), level.begin(), level.end());
    }
    return chain;
}

// Remapping that changes nothing and notes every reference it was shown.
struct VisitedReferences : InstanceIDRemapFunctor
{
    std::vector<int> ids;
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags) override
    {
        // Ids stay in visiting order and repeats are kept, so a test can compare the exact
        // sequence.
        ids.push_back(oldInstanceID);
        return oldInstanceID;
    }
};

// Counts messages, not occurrences: a message that holds the text twice adds one, and an empty
// text matches every message.
inline size_t CountContaining(const LogCapture& log, const std::string& text)
{
    size_t count = 0;
    for (const CapturedLog& entry : log.Entries())
        count += entry.message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

class SubstanceClassTest : public TextureClassTest
{
protected:
    // T must be the class registered under its own class ID, because the produced object is cast
    // without a check. Reset runs before the name is set, and the instance ID is noted in m_Made.
    template<class T>
    T* Make(const char* name)
    {
        T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        object->Reset();
        object->SetName(name);
        m_Made.push_back(object->GetInstanceID());
        return object;
    }

    // A baked texture: the diffuse output rendered by our layer at 16 x 16.
    ProceduralTexture* MakeBakedTexture(std::vector<uint8_t>* pixels = nullptr)
    {
        const substance::Graph graph = substancetest::MakeGraph();
        substance::RenderedTexture rendered;
        // A failed render is reported but does not stop the helper, which still returns a texture.
        EXPECT_TRUE(substance::RenderOutput(graph, substance::InputValues::Defaults(graph), 0, rendered));
        ProceduralTexture* texture = Make<ProceduralTexture>("Bricks_Diffuse");
        texture->GetTextureRecord().outputFormat = kSubstanceOutputRawAlpha;
        // The output's UID fills the upper 32 bits and 5 the lower ones. It is widened before the
        // shift because shifting a 32-bit value by 32 is undefined.
        texture->GetTextureRecord().SetSubstanceTextureUID((uint64_t(substancetest::kDiffuseUID) << 32) | 5);
        texture->GetTextureRecord().usage = 1;
        if (pixels != nullptr)
            *pixels = rendered.bytes;
        texture->SetBakedData(rendered.bytes, ProceduralTexture::TextureParameters(16, 16, rendered.mipCount, kTexFormatRGBA32));
        return texture;
    }

    SubstanceArchive* MakeArchive()
    {
        SubstanceArchive* archive = Make<SubstanceArchive>("Bricks.sbsar");
        const std::vector<uint8_t> bytes = substancetest::MakePackageBytes();
        // The package bytes go in before the awake call, so the archive already holds its data
        // when it wakes.
        archive->SetPackageData(bytes.data(), bytes.size());
        archive->AwakeFromLoad(kDidLoadFromDisk);
        return archive;
    }

    // Links both ways: each texture is pointed at the material and the material lists the textures
    // in the given order. The textures must not be null, as each is dereferenced; an empty list
    // gives a material without textures.
    ProceduralMaterial* MakeMaterial(const std::vector<ProceduralTexture*>& textures, SubstanceArchive* archive, int behavior, uint32_t flags = 0)
    {
        ProceduralMaterial* material = Make<ProceduralMaterial>("Bricks");
        std::vector<PPtr<ProceduralTexture>> references;
        for (ProceduralTexture* texture : textures)
        {
            references.push_back(texture);
            texture->SetSubstanceMaterial(material);
        }
        material->SetTextures(references);
        material->SetSubstancePackage(archive);
        material->SetLoadingBehavior(behavior);
        material->SetProceduralFlags(flags);
        material->SetPrototypeName("Bricks");
        return material;
    }

    static SubstanceInput Input(const char* name, int type, int internalType, float minimum, float maximum, bool ranged)
    {
        SubstanceInput input;
        input.name = name;
        input.type = type;
        input.internalType = internalType;
        input.minimum = minimum;
        input.maximum = maximum;
        // The limits are stored in either case; only this flag tells whether the input has a
        // range.
        input.flags = ranged ? static_cast<uint32_t>(kSubstanceInputHasRange) : 0u;
        return input;
    }

    // Writes in both byte orders, reads through every reader, and writes again.
    template<class T>
    std::vector<int> ExpectEqualBytesAfterEveryRead(T& written)
    {
        // Taken before anything else, as the baseline for both the tolerant read and the remapping
        // at the end.
        const StoredObject stored = StoreObject(written);
        for (int swapped = 0; swapped < 2; ++swapped)
        {
            const std::vector<uint8_t> bytes = texturestore::Write(written, swapped != 0);
            T* read = Make<T>("read");
            EXPECT_TRUE(texturestore::ReadStreamed(*read, bytes, swapped != 0)) << swapped;
            EXPECT_EQ(bytes, texturestore::Write(*read, swapped != 0)) << swapped;
        }
        T* tolerant = Make<T>("tolerant");
        EXPECT_TRUE(ReadTolerantly(*tolerant, stored));
        EXPECT_EQ(stored.bytes, StoreObject(*tolerant).bytes);
        // Reference remapping visits the same fields and changes nothing here.
        VisitedReferences visited;
        // The remapping runs on the written object itself, and the ids it visited are returned for
        // the caller to check against the references it expects.
        RemapPPtrTransfer remap(kNoTransferInstructionFlags, true);
        remap.SetGenerateIDFunctor(&visited);
        written.VirtualRedirectTransfer(remap);
        EXPECT_EQ(stored.bytes, StoreObject(written).bytes);
        return visited.ids;
    }
};
}  // namespace substancetest
