// Compiled program blobs: every field of a complete blob, the sampler word's
// forms, and blobs that end early or carry counts their bytes cannot hold.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/Shading/Language/GpuProgramBlob.h"
#include "Runtime/Shading/Language/ParserRecords.h"

using namespace Rizuzev;

namespace
{
    // Writes blob items in the reader's little-endian layout.
    class BlobBuilder
    {
    public:
        // Appends the value low byte first, so 0x0C02B50A becomes the bytes 0A B5 02 0C whatever
        // the host's byte order. Returning the builder lets a blob be written as one chain in
        // reading order.
        BlobBuilder& Word(uint32_t value)
        {
            for (int shift = 0; shift < 32; shift += 8)
                m_Bytes.push_back(static_cast<unsigned char>(value >> shift));
            return *this;
        }
        // A string is its length word followed by the bare characters, with no terminator and no
        // padding: "g" takes five bytes, and the words after it may start at an odd offset.
        BlobBuilder& Text(const std::string& text)
        {
            Word(static_cast<uint32_t>(text.size()));
            m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
            return *this;
        }
        // Six words, 24 bytes in all. The caller must write keywordCount strings straight after
        // it, because the count is not tied to what follows; the refusal tests use that to lie
        // about it.
        BlobBuilder& Header(uint32_t keywordCount)
        {
            return Word(0x0C02B50A).Word(1).Word(2).Word(3).Word(4).Word(keywordCount);
        }
        // The matrix flag decides which list the parameter lands in. A vector's dimension is taken
        // from the columns: 1 row by 4 columns reads back as dimension 4. The word before the
        // index holds a value that no check expects back.
        BlobBuilder& Parameter(const std::string& name, uint32_t type, uint32_t rows, uint32_t columns, bool matrix, uint32_t index)
        {
            return Text(name).Word(type).Word(rows).Word(columns).Word(matrix ? 1 : 0).Word(0xDEADBEEF).Word(index);
        }
        // The meaning of extra depends on the kind: for kind 0, a texture, it is the packed
        // dimension and sampler word, while the other kinds here pass 0.
        BlobBuilder& Resource(const std::string& name, uint32_t kind, uint32_t index, uint32_t extra)
        {
            return Text(name).Word(kind).Word(index).Word(extra);
        }
        const std::vector<unsigned char>& Bytes() const { return m_Bytes; }

    private:
        std::vector<unsigned char> m_Bytes;
    };

    // The size is separate from the vector so that a test can offer just the front of a blob; it
    // must not exceed bytes.size(). The returned pointer is owned here, and a refused blob gives
    // an empty one.
    std::unique_ptr<ParserSubProgram> LoadBlob(const std::vector<unsigned char>& bytes, size_t size)
    {
        return std::unique_ptr<ParserSubProgram>(LoadGpuProgramFromData(bytes.data(), bytes.data() + size));
    }

    // The order of the writes is the layout itself, and each count must match the items written
    // after it. Two tests share this blob, one for its contents and one for its cut-off forms.
    std::vector<unsigned char> CompleteBlob()
    {
        BlobBuilder blob;
        blob.Header(2).Text("BLOB_TEST_KEYWORD").Text("LIGHTMAP_ON");
        blob.Text("!!GLSL\nvoid main() {}\n");
        blob.Word(0x80);                                      // used-channel mask
        blob.Word(2).Word(0).Word(0).Word(3).Word(5);         // two bindings, unchecked
        blob.Word(2);                                         // parameter groups
        blob.Text("$Globals").Word(0).Word(2);                // the sub-program's own, despite its name
        blob.Parameter("_Color", 0, 1, 4, false, 0).Parameter("_Object", 0, 4, 4, true, 1);
        blob.Text("PerDraw").Word(52).Word(1);
        blob.Parameter("_InBuffer", 1, 1, 2, false, 16);
        blob.Word(6);                                         // resources
        // 0xFFFFFF02 is dimension 2 without a sampler, and 0x00000304 is dimension 4 with sampler
        // 3.
        blob.Resource("_MainTex", 0, 0, 0xFFFFFF02).Resource("_Cube", 0, 1, 0x00000304);
        // 0xFFFFFEFF lies just below the "no sampler" range, so it still names a sampler,
        // 0xFFFFFE. Kind 7 is accepted, but "_Other" shows up in none of the resource lists
        // checked below.
        blob.Resource("_Edge", 0, 2, 0xFFFFFEFF).Resource("PerDraw", 1, 3, 0).Resource("_Buffer", 2, 4, 0).Resource("_Other", 7, 5, 0);
        return blob.Bytes();
    }
}

TEST(RizuzevGpuProgramBlob, ACompleteBlob)
{
    const std::vector<unsigned char> bytes = CompleteBlob();
    std::unique_ptr<ParserSubProgram> sp = LoadBlob(bytes, bytes.size());
    ASSERT_TRUE(sp);
    EXPECT_EQ(sp->programText, "!!GLSL\nvoid main() {}\n");
    EXPECT_EQ(sp->keywords.Count(), 2);
    EXPECT_TRUE(sp->keywords.IsEnabled(keywords::kLightmapOn));
    EXPECT_TRUE(sp->keywords.IsEnabled(keywords::Create("BLOB_TEST_KEYWORD")));
    EXPECT_EQ(sp->channels.m_Channels[0], 0);
    // The pair (3, 5) reads as source channel 3 feeding component 5.
    EXPECT_EQ(sp->channels.m_Channels[5], 3);
    EXPECT_EQ(sp->channels.m_BoundComponents, (1u << 0) | (1u << 5));
    // The mask stored in the blob is kept and the bound sources 0 and 3 are added to it: 0x80 |
    // 0x01 | 0x08 = 0x89.
    EXPECT_EQ(sp->channels.m_UsedChannels, 0x80u | (1u << 0) | (1u << 3));

    ASSERT_EQ(sp->vectorParams.size(), 1u);
    EXPECT_EQ(sp->vectorParams[0].name, "_Color");
    EXPECT_EQ(sp->vectorParams[0].dimension, 4);
    ASSERT_EQ(sp->matrixParams.size(), 1u);
    EXPECT_EQ(sp->matrixParams[0].name, "_Object");
    EXPECT_EQ(sp->matrixParams[0].rowCount, 4);
    EXPECT_EQ(sp->matrixParams[0].index, 1);
    ASSERT_EQ(sp->constantBuffers.size(), 1u);
    EXPECT_EQ(sp->constantBuffers[0].name, "PerDraw");
    EXPECT_EQ(sp->constantBuffers[0].size, 52);
    ASSERT_EQ(sp->constantBuffers[0].vectorParams.size(), 1u);
    EXPECT_EQ(sp->constantBuffers[0].vectorParams[0].type, kShaderParamInt);
    EXPECT_EQ(sp->constantBuffers[0].vectorParams[0].dimension, 2);
    EXPECT_EQ(sp->constantBuffers[0].vectorParams[0].index, 16);

    // The sampler word: dimension in the low byte, the sampler above it, none from 0xFFFFFF00.
    ASSERT_EQ(sp->textureParams.size(), 3u);
    const struct
    {
        const char* name;
        int index;
        int dimension;
        int sampler;
    } textures[] = {{"_MainTex", 0, 2, -1}, {"_Cube", 1, 4, 3}, {"_Edge", 2, 0xFF, 0xFFFFFE}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(sp->textureParams[i].name, textures[i].name);
        EXPECT_EQ(sp->textureParams[i].index, textures[i].index);
        EXPECT_EQ(sp->textureParams[i].dimension, textures[i].dimension) << textures[i].name;
        EXPECT_EQ(sp->textureParams[i].samplerIndex, textures[i].sampler) << textures[i].name;
    }
    ASSERT_EQ(sp->constantBufferBindings.size(), 1u);
    EXPECT_EQ(sp->constantBufferBindings[0].name, "PerDraw");
    EXPECT_EQ(sp->constantBufferBindings[0].index, 3);
    ASSERT_EQ(sp->bufferParams.size(), 1u);
    EXPECT_EQ(sp->bufferParams[0].index, 4);
}

TEST(RizuzevGpuProgramBlob, EveryShorterBlobIsRefused)
{
    const std::vector<unsigned char> bytes = CompleteBlob();
    // Stops one short of the full size, so cuts fall both between fields and inside them. Even the
    // longest one leaves the last resource's final word a byte short.
    for (size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(LoadBlob(bytes, size)) << size << " of " << bytes.size() << " bytes";
    // Bytes after the last resource are not read.
    std::vector<unsigned char> longer = bytes;
    longer.resize(bytes.size() + 7, 0xAB);
    EXPECT_TRUE(LoadBlob(longer, longer.size()));
}

TEST(RizuzevGpuProgramBlob, SmallestBlobs)
{
    BlobBuilder header;
    header.Header(0);
    std::vector<unsigned char> bytes = header.Bytes();
    // One byte short of the six header words, so the keyword count itself is incomplete.
    EXPECT_FALSE(LoadBlob(bytes, 23));
    // 24 bytes with no keywords: the program code is missing.
    EXPECT_FALSE(LoadBlob(bytes, 24));
    BlobBuilder smallest;
    // The empty text is a lone zero length. The four zeros are the channel mask and the counts of
    // bindings, parameter groups and resources, which makes 44 bytes in all.
    smallest.Header(0).Text("").Word(0).Word(0).Word(0).Word(0);
    bytes = smallest.Bytes();
    std::unique_ptr<ParserSubProgram> sp = LoadBlob(bytes, bytes.size());
    ASSERT_TRUE(sp);
    EXPECT_EQ(sp->programText, "");
    EXPECT_EQ(sp->keywords.Count(), 0);
    // Changes the first byte from 0x0A to 0x0B and leaves the rest intact, so the refusal can come
    // from the leading word alone.
    bytes[0] ^= 1;
    EXPECT_FALSE(LoadBlob(bytes, bytes.size()));
    EXPECT_EQ(LoadGpuProgramFromData(nullptr, nullptr), nullptr);
}

TEST(RizuzevGpuProgramBlob, CountsTheBytesCannotHoldAreRefused)
{
    // The largest 32-bit count also catches wrapped arithmetic: offset 28 plus this length is 27
    // in 32 bits, which would look as if it fitted.
    const uint32_t kHuge = 0xFFFFFFFFu;
    std::vector<std::vector<unsigned char>> blobs;
    // Real items follow some of the huge counts, so the first reads succeed and the reader has to
    // notice the end of the bytes later on.
    blobs.push_back(BlobBuilder().Header(kHuge).Text("A").Text("B").Bytes());
    blobs.push_back(BlobBuilder().Header(0).Word(kHuge).Bytes());                                   // a string's length
    blobs.push_back(BlobBuilder().Header(0).Text("x").Word(0).Word(kHuge).Word(0).Word(0).Bytes()); // bindings
    blobs.push_back(BlobBuilder().Header(0).Text("x").Word(0).Word(0).Word(kHuge).Text("g").Word(0).Word(0).Bytes());
    // Here the group count is honest and the parameter count inside the group is the huge one.
    blobs.push_back(BlobBuilder().Header(0).Text("x").Word(0).Word(0).Word(1).Text("g").Word(0).Word(kHuge).Bytes());
    blobs.push_back(BlobBuilder().Header(0).Text("x").Word(0).Word(0).Word(0).Word(kHuge).Resource("t", 0, 0, 0).Bytes());
    for (size_t i = 0; i < blobs.size(); ++i)
        EXPECT_FALSE(LoadBlob(blobs[i], blobs[i].size())) << "blob " << i;
}
