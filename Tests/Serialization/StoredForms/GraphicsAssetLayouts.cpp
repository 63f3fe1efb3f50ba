// The stored forms of the graphics assets: text assets and shaders, the
// shader name map and variant collections, the textures (2D, cube, volume,
// sparse, render and procedural textures), substance archives, meshes and the
// skinned mesh renderer, each
// transcribed from its class's field list.
#include <gtest/gtest.h>

#include "Runtime/Objects/ClassIDs.h"
#include "Tests/Serialization/StoredForms/StoredFormLayout.h"

using namespace StoredForm;

namespace
{
// The name, then the text and the path, each followed by alignment.
std::vector<Field> TextAssetFields(const char* name, const std::string& text)
{
    // The text asset, the program text and the shader build on this list, so a change here moves
    // the stored form of all three. The path is the same fixed string for each of them. Text and
    // path are aligned separately: after a text of 13 bytes that began on a four-byte boundary,
    // three bytes of padding come before the path.
    return NamedObjectFields(name) + std::vector<Field>{String("m_Script", text).Aligned(), String("m_PathName", "Assets/Notes.txt").Aligned()};
}

// The explicit length of 13 is nine characters up to and including the line break, the zero, and
// three for "two". Without it the string would be built from a C string and end at the zero,
// leaving nine characters and no embedded zero to check.
std::vector<Field> TextAssetLayout(Context&)
{
    // Text assets hold any bytes, zeros among them.
    return TextAssetFields("Notes", std::string("line one\n\0two", 13));
}

// A program text stores what a text asset stores.
std::vector<Field> CGProgramFields(Context&)
{
    // The 34 characters of this text are not a multiple of four, so here too the alignment after
    // the text has padding to account for.
    return TextAssetFields("Program", "GLSLPROGRAM void main() {} ENDGLSL");
}

// The name, then the variants: each its target, kernels (the program bytes
// followed by alignment), constant buffers and resolved flag followed by
// alignment.
std::vector<Field> ComputeShaderFields(Context&)
{
    // Textures, buffers and constant buffers share this one record. Only the two names and the
    // first bind point vary; the secondary bind point is -1 in every resource built here.
    auto resource = [](const char* name, const char* generated, int32_t bind) {
        return Struct("data", "ComputeShaderResource",
                      {PropertyName("name", name), PropertyName("generatedName", generated), Leaf("bindPoint", "int", bind), Leaf("secondaryBindPoint", "int", -1)});
    };
    // The blank resource passed as the third argument describes the element, apart from the
    // entries themselves. An empty list such as inBuffers therefore still says what its elements
    // would look like.
    auto resources = [&](const char* field, std::vector<Field> entries) { return Array(field, "vector", resource("", "", 0), entries); };
    auto sampler = [](int32_t packed, int32_t bind) { return Struct("data", "ComputeShaderBuiltinSampler", {Leaf("sampler", "int", packed), Leaf("bindPoint", "int", bind)}); };
    // The lambdas capture one another by reference, so they can be called only while this function
    // runs. The code bytes get a local field because Aligned() is applied to it in place before it
    // goes into the struct.
    auto kernel = [&](const char* name, std::vector<uint8_t> code) {
        Field program = Bytes("code", code);
        program.Aligned();
        // Only the name and the code come from the caller. Even the blank kernel used as the
        // array's element description carries one constant buffer, one texture, one sampler and
        // one output buffer.
        return Struct("data", "ComputeShaderKernel",
                      {PropertyName("name", name), resources("cbs", {resource("Params", "Params", 0)}), resources("textures", {resource("_Input", "_Input", 1)}),
                       Array("builtinSamplers", "vector", sampler(0, 0), {sampler(0x21, 1)}), resources("inBuffers", {}),
                       resources("outBuffers", {resource("_Result", "_Result", 0)}), program});
    };
    // Each parameter has one row of four columns. With four-byte components that is 16 bytes, so
    // the offsets 0 and 16 used below fill the buffer's 32 bytes exactly.
    auto param = [](const char* name, int32_t offset) {
        return Struct("data", "ComputeShaderParam",
                      {PropertyName("name", name), Leaf("type", "int", 0), Leaf("offset", "int", offset), Leaf("arraySize", "int", 0), Leaf("rowCount", "int", 1),
                       Leaf("colCount", "int", 4)});
    };
    // The byte size is taken as given and not added up from the parameters, so whoever adds a
    // parameter must raise it by hand.
    auto buffer = [&](const char* name, int32_t size, std::vector<Field> params) {
        return Struct("data", "ComputeShaderCB",
                      {PropertyName("name", name), Leaf("byteSize", "int", size), Array("params", "vector", param("", 0), params)});
    };
    // The closing flag takes one byte. Its alignment brings a following variant back to a
    // four-byte boundary, so it belongs to each element and not to the array as a whole.
    auto variant = [&](int32_t renderer, std::vector<Field> kernels, std::vector<Field> buffers) {
        return Struct("data", "ComputeShaderVariant",
                      {Leaf("targetRenderer", "int", renderer), Leaf("targetLevel", "int", 2), Array("kernels", "vector", kernel("", {}), kernels),
                       Array("constantBuffers", "vector", buffer("", 0, {}), buffers), Leaf("resourcesResolved", "bool", true).Aligned()});
    };
    // One variant with one kernel and one constant buffer. The blank variant before it, with empty
    // kernel and buffer lists, serves only as the element description.
    return NamedObjectFields("Blur") + std::vector<Field>{Array("variants", "vector", variant(0, {}, {}),
                                                                {variant(17, {kernel("CSMain", {'#', 'v', 'e', 'r', 's', 'i', 'o', 'n'})},
                                                                         {buffer("Params", 32, {param("_Size", 0), param("_Tint", 16)})})})};
}

// The text asset's fields, the shaders it depends on, the baked flag (the
// writer always stores true) and alignment.
std::vector<Field> ShaderFields(Context& context)
{
    // The shader keeps the text asset's path field as well, and its own fields come after it. The
    // dependency is an ID made by the context for the shader class, so it is a set reference and
    // not a null one.
    return TextAssetFields("Lit", "Shader \"Custom/Lit\" { SubShader { Pass { } } }") +
           std::vector<Field>{References("m_Dependencies", "Shader", {context.MakeID(kShaderClassID)}), Leaf("m_ShaderIsBaked", "bool", true).Aligned()};
}

// The script mapper: the shader-to-name map, then the preload flag.
std::vector<Field> ScriptMapperFields(Context& context)
{
    // The shader reference is the key and comes first; the name is the value. The same lambda with
    // ID 0 and an empty name gives the map's element description.
    auto entry = [](int32_t shader, const char* name) { return Struct("data", "pair", {Ref("first", "Shader", shader), String("second", name)}); };
    // Unlike the assets around it, the mapper starts without the named object's fields: the map is
    // the first thing stored. The preload flag has no alignment after it, in contrast to the
    // shader's baked flag.
    return {Struct("m_Shaders", "NameToObjectMap", {Array("m_ObjectToName", "map", entry(0, ""), {entry(context.MakeID(kShaderClassID), "Custom/Lit")})}),
            Leaf("m_PreloadShaders", "bool", true)};
}

// The name, then one entry per shader: the variants, each its sorted
// keywords and its pass type.
std::vector<Field> ShaderVariantCollectionFields(Context& context)
{
    // The keywords are one string and not a list, so several keywords would have to share it.
    auto variant = [](const char* keywords, int32_t passType) {
        return Struct("data", "VariantInfo", {String("keywords", keywords), Leaf("passType", "int", passType)});
    };
    // The struct is named "second" because it is used only as the value half of a map pair, next
    // to the shader reference named "first".
    auto info = [&](std::vector<Field> variants) {
        return Struct("second", "ShaderInfo", {Array("variants", "set", variant("", 0), variants)});
    };
    // The two variants stand in ascending order by keywords and by pass type alike: FOG_LINEAR
    // with 1, then SHADOWS_SCREEN with 4. A sorted set that is read and written again gives them
    // back in this order; listed the other way round, the bytes would differ.
    const Field entry = Struct("data", "pair", {Ref("first", "Shader", context.MakeID(kShaderClassID)), info({variant("FOG_LINEAR", 1), variant("SHADOWS_SCREEN", 4)})});
    return NamedObjectFields("Warm-up") + std::vector<Field>{Array("m_Shaders", "map", Struct("data", "pair", {Ref("first", "Shader", 0), info({})}), {entry})};
}

// The parameters come in stored order, four values of four bytes each, 16 bytes in all. Every
// texture layout here uses this struct, but its place among the other fields differs from class to
// class.
Field TextureSettings(int32_t filter, int32_t aniso, float mipBias, int32_t wrap)
{
    return Struct("m_TextureSettings", "GLTextureSettings",
                  {Leaf("m_FilterMode", "int", filter), Leaf("m_Aniso", "int", aniso), Leaf("m_MipBias", "float", mipBias), Leaf("m_WrapMode", "int", wrap)});
}

// Gives a repeatable pattern in which each byte is 37 more than the last, wrapping at 256: 5, 42,
// 79, 116, 153, 190, 227, 8. As 37 is odd, no value returns within 256 bytes, so in the blocks of
// 64 and 96 bytes used here a shifted or swapped byte shows.
std::vector<uint8_t> Pixels(size_t count)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.push_back(static_cast<uint8_t>(i * 37 + 5));
    return bytes;
}

// Version 2: the sizes, the format, the mip count, two flags and alignment,
// the image count, the dimension, the settings, the usage mode, the colour
// space and the images' bytes. Square RGBA32 images without mips.
std::vector<Field> Texture2DStored(const char* name, int32_t side, int32_t images, int32_t dimension)
{
    // The size of one image, at four bytes a pixel. m_CompleteImageSize stores this figure even
    // when there are several images, while the pixel block holds all of them: side 2 with six
    // images stores 16 as the size and 96 bytes of pixels.
    const int32_t imageSize = side * side * 4;
    // The two flags take two bytes, and the alignment after the second adds two more, so the image
    // count starts on a four-byte boundary. Aligning after the first flag instead would move
    // m_ReadAllowed and everything behind it.
    return NamedObjectFields(name) + std::vector<Field>{
                                         Leaf("m_Width", "int", side),
                                         Leaf("m_Height", "int", side),
                                         Leaf("m_CompleteImageSize", "int", imageSize),
                                         Leaf("m_TextureFormat", "int", 4),
                                         Leaf("m_MipCount", "int", 1),
                                         Leaf("m_IsReadable", "bool", true),
                                         Leaf("m_ReadAllowed", "bool", true).Aligned(),
                                         Leaf("m_ImageCount", "int", images),
                                         Leaf("m_TextureDimension", "int", dimension),
                                         TextureSettings(2, 4, -0.5f, 1),
                                         Leaf("m_LightmapFormat", "int", 0),
                                         Leaf("m_ColorSpace", "int", 1),
                                         Typeless("image data", Pixels(static_cast<size_t>(imageSize * images))),
                                     };
}

std::vector<Field> Texture2DFields(Context&)
{
    // One image of side 4, so 4 * 4 * 4 = 64 bytes of pixels.
    return Texture2DStored("Brick", 4, 1, 2);
}

// The 2D texture's fields with six images, then the source textures (one per
// face) and alignment.
std::vector<Field> CubemapFields(Context& context)
{
    // Made once and used twice, so the first and last faces refer to the same texture. A second
    // MakeID call would stand for a separate reference.
    const int32_t face = context.MakeID(kTexture2DClassID);
    // Six entries, one for each face, with the four in the middle null. This covers set, null and
    // repeated references, and a list that dropped its null entries would come out shorter.
    Field sources = References("m_SourceTextures", "Texture2D", {face, 0, 0, 0, 0, face});
    sources.Aligned();
    // Six images of side 2 give 96 bytes of pixels, and the source textures come after that block.
    // The side, the image count and the dimension are all passed in; nothing derives one from
    // another.
    return Texture2DStored("Sky", 2, 6, 4) + std::vector<Field>{sources};
}

// Version 2: the sizes, the format, the mip count and alignment, the byte
// count, the settings and the voxels.
std::vector<Field> Texture3DFields(Context&)
{
    // 2 * 2 * 4 voxels of four bytes make 64, which appears both as m_DataSize and as the length
    // of the pixel block. A change to a size or to the format has to be carried into both.
    return NamedObjectFields("Fog") + std::vector<Field>{Leaf("m_Width", "int", 2),         Leaf("m_Height", "int", 2),  Leaf("m_Depth", "int", 4),
                                                         Leaf("m_Format", "int", 4),        Leaf("m_MipCount", "int", 1).Aligned(),
                                                         Leaf("m_DataSize", "unsigned int", 64), TextureSettings(1, 1, 0, 1), Typeless("image data", Pixels(64))};
}

// No version: the sizes, the mip count, the format, the colour space, the
// settings.
std::vector<Field> SparseTextureFields(Context&)
{
    // Only the description is stored, with no pixel block at the end. Width and height differ, so
    // exchanging them would show. The settings come last, after the colour space, whereas the 2D
    // texture stores them before it.
    return NamedObjectFields("Terrain") + std::vector<Field>{Leaf("m_Width", "int", 1024), Leaf("m_Height", "int", 512), Leaf("m_MipCount", "int", 4),
                                                             Leaf("m_Format", "int", 4),   Leaf("m_ColorSpace", "int", 1), TextureSettings(1, 2, 0.25f, 0)};
}

// The sizes, the samples, the depth format before the colour format, three
// flags and alignment, the settings.
std::vector<Field> RenderTextureFields(Context&)
{
    // The three flags take three bytes and the alignment adds one. The depth and colour formats
    // hold different values, 1 and 2, so reading them in the wrong order gives a visible
    // difference. No pixels are stored.
    return NamedObjectFields("Mirror") + std::vector<Field>{Leaf("m_Width", "int", 512),     Leaf("m_Height", "int", 256),   Leaf("m_AntiAliasing", "int", 4),
                                                            Leaf("m_DepthFormat", "int", 1), Leaf("m_ColorFormat", "int", 2), Leaf("m_MipMap", "bool", true),
                                                            Leaf("m_GenerateMips", "bool", false), Leaf("m_SRGB", "bool", true).Aligned(),
                                                            TextureSettings(0, 1, 0, 1)};
}

// The texture's name, the material, the output description, two flags and
// alignment, the mip and format settings, the sampling settings, the baked
// pixels followed by alignment, their size and format, the usage mode and the
// colour space.
std::vector<Field> ProceduralTextureFields(Context& context)
{
    // Three bytes, which is not a multiple of four, so the alignment has one byte of padding to
    // add. With four bytes a missing alignment could go unnoticed.
    Field baked = Bytes("m_BakedData", {1, 2, 3});
    baked.Aligned();
    // Some names carry the m_ prefix and others, such as Type, AlphaSource and Format, do not;
    // they are part of the described layout and should not be evened out. The two 64-bit IDs have
    // different, nonzero upper and lower halves (2 and 0x11, 3 and 4), so a value cut to 32 bits
    // or with its halves exchanged would show.
    return NamedObjectFields("Rock_Diffuse") + std::vector<Field>{
                                                   Ref("m_SubstanceMaterial", "ProceduralMaterial", context.MakeID(kProceduralMaterialClassID)),
                                                   Leaf("m_SubstanceTextureUID", "UInt64", 0x0000000200000011ull),
                                                   Leaf("Type", "int", 1),
                                                   Leaf("AlphaSource", "int", 2),
                                                   Leaf("m_AlphaSourceUID", "UInt64", 0x0000000300000004ull),
                                                   Leaf("AlphaSourceIsGrayscale", "bool", false),
                                                   Leaf("m_AlphaSourceIsInverted", "bool", true).Aligned(),
                                                   Leaf("m_Mipmaps", "int", 1),
                                                   Leaf("Format", "int", 3),
                                                   TextureSettings(2, 1, 0, 0),
                                                   baked,
                                                   Struct("m_BakedParameters", "TextureParameters",
                                                          {Leaf("width", "int", 1), Leaf("height", "int", 1), Leaf("mipLevels", "int", 1), Leaf("textureFormat", "int", 4)}),
                                                   Leaf("m_LightmapFormat", "int", 0),
                                                   Leaf("m_ColorSpace", "int", 1),
                                               };
}

// The name, then the package's bytes followed by alignment.
std::vector<Field> SubstanceArchiveFields(Context&)
{
    // Three bytes again, so one byte of padding follows them.
    Field package = Bytes("m_PackageData", {'S', 'B', 'S'});
    package.Aligned();
    return NamedObjectFields("Rock") + std::vector<Field>{package};
}

// The box is stored as its centre and its half size, not as two corners. A box from 0 to 1 along
// an axis has centre 0.5 and extent 0.5.
Field Aabb(const char* name, float cx, float cy, float cz, float ex, float ey, float ez)
{
    return Struct(name, "AABB", {Vector3("m_Center", cx, cy, cz), Vector3("m_Extent", ex, ey, ez)});
}

// The parameter is a reference to an array of exactly 16 floats, so a shorter list or a plain
// pointer does not compile and the loop cannot run past the end.
Field Matrix(const char* name, const float (&rows)[16])
{
    // The first digit is the row and the second the column, and the elements are stored row by
    // row: rows[3] becomes e03 and rows[4] becomes e10.
    static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
    std::vector<Field> fields;
    for (int i = 0; i < 16; ++i)
        fields.push_back(Leaf(kNames[i], "float", rows[i]));
    return Struct(name, "Matrix4x4f", fields);
}

// Each of the four values is stored in one byte, so the arguments must stay within 0 to 255. A
// channel takes four bytes, and a list of them needs no padding in between.
Field Channel(int stream, int offset, int format, int dimension)
{
    return Struct("data", "ChannelInfo",
                  {Leaf("stream", "UInt8", stream), Leaf("offset", "UInt8", offset), Leaf("format", "UInt8", format), Leaf("dimension", "UInt8", dimension)});
}

// All four weights come before all four bone indices; they are not stored in pairs. Only the first
// two of each can be set here, and the rest are zero. The brackets are part of the field names,
// not array fields.
Field Influence(float w0, float w1, int32_t b0, int32_t b1)
{
    return Struct("data", "BoneInfluence",
                  {Leaf("weight[0]", "float", w0), Leaf("weight[1]", "float", w1), Leaf("weight[2]", "float", 0), Leaf("weight[3]", "float", 0),
                   Leaf("boneIndex[0]", "int", b0), Leaf("boneIndex[1]", "int", b1), Leaf("boneIndex[2]", "int", 0), Leaf("boneIndex[3]", "int", 0)});
}

// Takes each float's bytes from a leaf field, so the vertex block holds floats encoded just as the
// layout's float fields are. The leaf is discarded afterwards, which is why its name is empty.
std::vector<uint8_t> FloatBytes(const std::vector<float>& values)
{
    std::vector<uint8_t> bytes;
    for (float value : values)
    {
        const Field leaf = Leaf("", "float", value);
        bytes.insert(bytes.end(), leaf.value.begin(), leaf.value.end());
    }
    return bytes;
}

// Version 8, uncompressed: one triangle of three vertices with positions
// (stream 0) and colours (stream 1), a blend shape of one frame, two bones.
std::vector<Field> MeshFields(Context&)
{
    // Covers the whole triangle: three indices from byte 0 and vertices 0 to 2. Its bounds equal
    // the mesh's own m_LocalAABB below, so moving a vertex means changing both.
    const Field submesh = Struct("data", "SubMesh",
                                 {Leaf("firstByte", "unsigned int", 0), Leaf("indexCount", "unsigned int", 3), Leaf("topology", "int", 0),
                                  Leaf("firstVertex", "unsigned int", 0), Leaf("vertexCount", "unsigned int", 3), Aabb("localAABB", 0.5f, 0.5f, 0, 0.5f, 0.5f, 0)});
    const Field submeshPrototype = Struct("data", "SubMesh",
                                          {Leaf("firstByte", "unsigned int", 0), Leaf("indexCount", "unsigned int", 0), Leaf("topology", "int", 0),
                                           Leaf("firstVertex", "unsigned int", 0), Leaf("vertexCount", "unsigned int", 0), Aabb("localAABB", 0, 0, 0, 0, 0, 0)});
    // Only the vertical offset and the vertex index vary. Normals and tangents are zero, in
    // keeping with the shape flags below, which are false.
    auto shapeVertex = [](float dy, uint32_t index) {
        return Struct("data", "BlendShapeVertex", {Vector3("vertex", 0, dy, 0), Vector3("normal", 0, 0, 0), Vector3("tangent", 0, 0, 0), Leaf("index", "unsigned int", index)});
    };
    auto shape = [](uint32_t first, uint32_t count, bool normals) {
        return Struct("data", "MeshBlendShape",
                      {Leaf("firstVertex", "unsigned int", first), Leaf("vertexCount", "unsigned int", count), Leaf("hasNormals", "bool", normals),
                       Leaf("hasTangents", "bool", false).Aligned()});
    };
    // The name hash is whatever the caller passes; nothing here computes it from the name.
    auto channel = [](const char* name, uint32_t hash, int32_t index, int32_t count) {
        return Struct("data", "MeshBlendShapeChannel",
                      {String("name", name), Leaf("nameHash", "unsigned int", hash), Leaf("frameIndex", "int", index), Leaf("frameCount", "int", count)});
    };
    // The parts refer to each other by index. The channel "Smile" has one frame starting at shape
    // 0, with full weight 100; shape 0 has one vertex starting at entry 0; that entry moves mesh
    // vertex 2 up by 0.25, from (0, 1, 0) to (0, 1.25, 0). A further frame needs its own shape and
    // its own full weight.
    const Field shapes = Struct("m_Shapes", "BlendShapeData",
                                {Array("vertices", "vector", shapeVertex(0, 0), {shapeVertex(0.25f, 2)}), Array("shapes", "vector", shape(0, 0, false), {shape(0, 1, false)}),
                                 Array("channels", "vector", channel("", 0, 0, 0), {channel("Smile", 0x12345678u, 0, 1)}), Floats("fullWeights", {100})});
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Differs from the identity only in e03, which is -1, so the two bind poses can be told apart
    // and an exchange of rows and columns would show.
    const float moved[16] = {1, 0, 0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<Field> channels;
    // Vertex in stream 0; colour in stream 1; the other six absent.
    channels.push_back(Channel(0, 0, 0, 3));
    // An absent channel keeps its place in the list with dimension 0. The position in the list
    // identifies the channel, so leaving one out would turn the colour channel into another.
    channels.push_back(Channel(0, 0, 0, 0));
    // Four components of one byte per vertex, which for three vertices gives the 12 bytes of
    // stream 1.
    channels.push_back(Channel(1, 0, 2, 4));
    for (int i = 0; i < 5; ++i)
        channels.push_back(Channel(0, 0, 0, 0));
    // Stream 0: 36 bytes of positions; stream 1 starts at 48: 12 colour bytes.
    std::vector<uint8_t> block = FloatBytes({0, 0, 0, 1, 0, 0, 0, 1, 0});
    // Fills the gap between the streams with 12 zero bytes: 48 is the next multiple of 16 after
    // 36.
    block.resize(48, 0);
    // Read as red, green, blue and alpha, the vertices are red, green and blue. The last has alpha
    // 0x80, so the three alphas are not all alike. The block ends at 60 bytes.
    for (uint8_t byte : {0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x80})
        block.push_back(byte);
    // The mask 0x5 has bits 0 and 2 set, matching the two entries of the channel list with a
    // nonzero dimension. Mask, list and block must be changed together, as must the vertex count
    // of 3.
    Field vertexData = Struct("m_VertexData", "VertexData",
                              {Leaf("m_CurrentChannels", "unsigned int", 0x5), Leaf("m_VertexCount", "unsigned int", 3),
                               Array("m_Channels", "vector", Channel(0, 0, 0, 0), channels), Typeless("m_DataSize", block)});
    vertexData.Aligned();
    // The mesh is stored uncompressed, yet this struct still takes its place with every vector
    // empty. Leaving it out would shift all the fields behind it.
    const Field compressed = Struct("m_CompressedMesh", "CompressedMesh",
                                    {EmptyPackedVector("m_Vertices", true), EmptyPackedVector("m_UV", true), EmptyPackedVector("m_Normals", true),
                                     EmptyPackedVector("m_Tangents", true), EmptyPackedVector("m_Weights", false), EmptyPackedVector("m_NormalSigns", false),
                                     EmptyPackedVector("m_TangentSigns", false), EmptyPackedVector("m_FloatColors", true), EmptyPackedVector("m_BoneIndices", false),
                                     EmptyPackedVector("m_Triangles", false), Leaf("m_UVInfo", "unsigned int", 0)});
    // The counts depend on one another: three skin entries for three vertices, and two bind poses
    // and two name hashes for the two bones that the influences index as 0 and 1. The root hash
    // repeats the first bone's. The index buffer is three 16-bit indices, 0, 1 and 2, low byte
    // first; its six bytes need two of padding. The compression byte and the three flags fill four
    // bytes together, so the alignment after them adds nothing when they start on a boundary.
    return NamedObjectFields("Triangle") + std::vector<Field>{
                                               Array("m_SubMeshes", "vector", submeshPrototype, {submesh}),
                                               shapes,
                                               Array("m_BindPose", "vector", Matrix("data", identity), {Matrix("data", identity), Matrix("data", moved)}),
                                               Array("m_BoneNameHashes", "vector", Leaf("data", "unsigned int", 0),
                                                     {Leaf("data", "unsigned int", 0xAAAA0001u), Leaf("data", "unsigned int", 0xBBBB0002u)}),
                                               Leaf("m_RootBoneNameHash", "unsigned int", 0xAAAA0001u),
                                               Leaf("m_MeshCompression", "UInt8", 0),
                                               Leaf("m_IsReadable", "bool", true),
                                               Leaf("m_KeepVertices", "bool", false),
                                               Leaf("m_KeepIndices", "bool", true).Aligned(),
                                               AlignedBytes("m_IndexBuffer", {0, 0, 1, 0, 2, 0}),
                                               Array("m_Skin", "vector", Influence(0, 0, 0, 0),
                                                     {Influence(1, 0, 0, 0), Influence(0.5f, 0.5f, 0, 1), Influence(1, 0, 1, 0)}),
                                               vertexData,
                                               compressed,
                                               Aabb("m_LocalAABB", 0.5f, 0.5f, 0, 0.5f, 0.5f, 0),
                                               Leaf("m_MeshUsageFlags", "int", 6),
                                               AlignedBytes("m_BakedConvexCollisionMesh", {}),
                                               AlignedBytes("m_BakedTriangleCollisionMesh", {}),
                                           };
}

// After the renderer's fields: the quality, the off-screen flag, the mesh,
// the bones, the blend-shape weights, the root bone, the bounds and their
// dirty flag.
std::vector<Field> SkinnedMeshRendererFields(Context& context)
{
    // One ID serves as both the first bone and the root bone, so the two references agree; the
    // second bone is null.
    const int32_t bone = context.MakeID(kTransformClassID);
    // No alignment follows m_UpdateWhenOffscreen, so the mesh reference comes directly after that
    // single byte. Adding one would shift every later field by up to three bytes.
    return RendererFields(context) + std::vector<Field>{
                                         Leaf("m_Quality", "int", 2),
                                         Leaf("m_UpdateWhenOffscreen", "bool", true),
                                         Ref("m_Mesh", "Mesh", context.MakeID(kMeshClassID)),
                                         References("m_Bones", "Transform", {bone, 0}),
                                         Floats("m_BlendShapeWeights", {25, 0.5f}),
                                         Ref("m_RootBone", "Transform", bone),
                                         Aabb("m_AABB", 0, 1, 0, 0.5f, 1, 0.5f),
                                         Leaf("m_DirtyAABB", "bool", false),
                                     };
}

// Each row joins a name, a class ID and the function that builds the fields. The functions share
// one signature, which is why those that make no references still take a context. A new layout
// needs both a function and a row here.
const StoredFormClass kGraphicsAssetLayouts[] = {
    {"TextAsset", kTextAssetClassID, TextAssetLayout},
    {"Shader", kShaderClassID, ShaderFields},
    {"CGProgram", kCGProgramClassID, CGProgramFields},
    {"ComputeShader", kComputeShaderClassID, ComputeShaderFields},
    {"ScriptMapper", kScriptMapperClassID, ScriptMapperFields},
    {"ShaderVariantCollection", kShaderVariantCollectionClassID, ShaderVariantCollectionFields},
    {"Texture2D", kTexture2DClassID, Texture2DFields},
    {"Cubemap", kCubemapClassID, CubemapFields},
    {"Texture3D", kTexture3DClassID, Texture3DFields},
    {"SparseTexture", kSparseTextureClassID, SparseTextureFields},
    {"RenderTexture", kRenderTextureClassID, RenderTextureFields},
    {"ProceduralTexture", kProceduralTextureClassID, ProceduralTextureFields},
    {"SubstanceArchive", kSubstanceArchiveClassID, SubstanceArchiveFields},
    // The vertex block and the index bytes keep their order in either byte
    // order, which the table's scalars do not describe.
    {"Mesh", kMeshClassID, MeshFields, nullptr, nullptr, false},
    {"SkinnedMeshRenderer", kSkinnedMeshRendererClassID, SkinnedMeshRendererFields},
};
VEZOD_STORED_FORM_CLASSES(kGraphicsAssetLayouts);
}  // namespace
