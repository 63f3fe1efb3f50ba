/*
 * Checks PropertySheet, where names are grouped by type in index ranges while the values sit in
 * one byte buffer in the order they were first set. An index can therefore change when a property
 * is added, but a value offset cannot, and the tests look values up by type and name to get that
 * offset. Texture properties bring three helper vectors and a texture environment that points back
 * to its sheet, so copying must give the new sheet environments of its own. The remaining tests
 * cover blending two sheets, texture placement and lookups at the edges of the type ranges.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"

using Rizuzev::FastPropertyName;
using Rizuzev::PropertySheet;

namespace
{
    FastPropertyName SheetName(const char* text)
    {
        FastPropertyName name;
        name.Init(text);
        return name;
    }

    // Reads a vector by name. A missing name records a failure and yields -9 in each component, so
    // the value is not read at offset -1 and the caller's comparison fails as well.
    Vector4f VectorAt(const PropertySheet& sheet, const char* name)
    {
        const int offset = sheet.FindValueOffset(PropertySheet::kVector, SheetName(name));
        EXPECT_GE(offset, 0) << name;
        return offset >= 0 ? *sheet.GetValueAt<Vector4f>(offset) : Vector4f(-9, -9, -9, -9);
    }
}

TEST(PropertySheet, TypesKeepTheirRangesAndValuesKeepTheirOffsets)
{
    PropertySheet sheet(kMemShader);
    sheet.SetFloat(SheetName("_SheetA"), 1.0f);
    sheet.SetVector(SheetName("_SheetV"), Vector4f(1, 2, 3, 4));
    sheet.SetFloat(SheetName("_SheetB"), 2.0f);
    ASSERT_EQ(sheet.GetPropertyCount(), 3);
    EXPECT_EQ(sheet.GetPropertyName(0), SheetName("_SheetA"));
    // Set last, yet at index 1: a new float goes to the end of the float range and pushes the
    // vector up to index 2.
    EXPECT_EQ(sheet.GetPropertyName(1), SheetName("_SheetB"));
    EXPECT_EQ(sheet.GetTypeBegin(PropertySheet::kVector), 2);
    EXPECT_EQ(sheet.GetValueOffset(0), 0);
    EXPECT_EQ(sheet.GetValueOffset(2), 4);
    // Offsets follow the order of setting: 4 bytes for the first float, 16 for the vector, so the
    // second float starts at 20.
    EXPECT_EQ(sheet.GetValueOffset(1), 20);

    // Overwriting does not add; adding more leaves every offset in place.
    sheet.SetFloat(SheetName("_SheetA"), 5.0f);
    EXPECT_EQ(sheet.GetValueSize(), 24u);
    Matrix4x4f m;
    m.SetIdentity();
    sheet.SetMatrix(SheetName("_SheetM"), m);
    sheet.SetComputeBuffer(SheetName("_SheetBuf"), ComputeBufferID(7));
    EXPECT_EQ(sheet.FindValueOffset(PropertySheet::kFloat, SheetName("_SheetB")), 20);
    EXPECT_EQ(*sheet.GetValueAt<float>(0), 5.0f);
    EXPECT_EQ(sheet.FindValueOffset(PropertySheet::kMatrix, SheetName("_SheetM")), 24);
    // The matrix starts at 24 and takes 64 bytes, so the buffer ID lands at 88.
    EXPECT_EQ(sheet.GetValueAt<ComputeBufferID>(88)->m_ID, 7u);
    // The end is exclusive: two floats, a vector, a matrix and a buffer fill indices 0 to 4.
    EXPECT_EQ(sheet.GetTypeEnd(PropertySheet::kComputeBuffer), 5);
    // A name is looked up within its type only.
    EXPECT_EQ(sheet.FindValueOffset(PropertySheet::kVector, SheetName("_SheetA")), -1);
}

TEST(PropertySheet, TexturePropertiesComeWithTheirThreeVectors)
{
    PropertySheet sheet(kMemShader);
    // One call adds four properties: the texture and the _ST, _TexelSize and _HDR vectors named
    // after it.
    PropertySheet::TextureProperty* property = sheet.GetOrCreateTextureProperty(SheetName("_SheetTex"));
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(sheet.GetPropertyCount(), 4);
    // Vectors come before textures, so the helpers take indices 0 to 2 and the texture comes last.
    EXPECT_EQ(sheet.FindPropertyIndex(SheetName("_SheetTex")), 3);
    EXPECT_EQ(VectorAt(sheet, "_SheetTex_ST"), Vector4f(1, 1, 0, 0));
    EXPECT_EQ(VectorAt(sheet, "_SheetTex_TexelSize"), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(VectorAt(sheet, "_SheetTex_HDR"), Vector4f(1, 0.01f, 0, 0));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sheet.GetPropertyFlags(i), PropertySheet::kTextureAux);
    EXPECT_EQ(property->texEnv->m_Owner, &sheet);
    EXPECT_EQ(property->texEnv->m_RequiredDimension, kTexDimAny);
    // A second call finds the existing property instead of adding another, and nothing was added
    // in between that could move it.
    EXPECT_EQ(sheet.GetOrCreateTextureProperty(SheetName("_SheetTex")), property);
}

TEST(PropertySheet, RenderTargetsBindByIDWithTexelSizeAndUVScale)
{
    PropertySheet sheet(kMemShader);
    sheet.SetTextureScale(SheetName("_SheetRT"), 2.0f, 3.0f);
    // The last two arguments are the part of the texture in use. They multiply the scale set
    // above: 2 * 0.5 = 1 and 3 * 0.25 = 0.75.
    sheet.SetRectTextureID(SheetName("_SheetRT"), TextureID(42), 64, 32, 1.0f / 64, 1.0f / 32, 0.5f, 0.25f);
    const PropertySheet::TextureProperty* property = sheet.GetOrCreateTextureProperty(SheetName("_SheetRT"));
    EXPECT_EQ(property->texEnv->m_BoundTextureID, TextureID(42));
    EXPECT_EQ(property->texEnv->m_Dimension, kTexDim2D);
    EXPECT_EQ(VectorAt(sheet, "_SheetRT_TexelSize"), Vector4f(1.0f / 64, 1.0f / 32, 64, 32));
    EXPECT_EQ(VectorAt(sheet, "_SheetRT_ST"), Vector4f(1.0f, 0.75f, 0, 0));
    // Binding the null ID puts the texel size back to its default, whatever sizes are passed. The
    // scale returns to 2 and 3, so the sheet must keep it apart from the multiplied _ST value.
    sheet.SetRectTextureID(SheetName("_SheetRT"), TextureID(), 0, 0, 0, 0, 1, 1);
    EXPECT_EQ(VectorAt(sheet, "_SheetRT_TexelSize"), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(VectorAt(sheet, "_SheetRT_ST"), Vector4f(2.0f, 3.0f, 0, 0));
}

TEST(PropertySheet, CopiesOwnTheirTextureEnvironments)
{
    // Made on the heap so that the test can release it while the copy is still in use.
    PropertySheet* source = VEZOD_NEW(PropertySheet, kMemShader)(kMemShader);
    source->SetRectTextureID(SheetName("_SheetCopy"), TextureID(5), 4, 4, 0.25f, 0.25f, 1, 1);
    source->SetFloat(SheetName("_SheetCopyF"), 3.0f);
    PropertySheet copy(kMemShader, *source);
    const PropertySheet::TextureProperty* mine = copy.GetOrCreateTextureProperty(SheetName("_SheetCopy"));
    const PropertySheet::TextureProperty* theirs = source->GetOrCreateTextureProperty(SheetName("_SheetCopy"));
    EXPECT_NE(mine->texEnv, theirs->texEnv);
    // The environment's owner has to be the sheet that holds it; a pointer carried over from the
    // source would outlive the source.
    EXPECT_EQ(mine->texEnv->m_Owner, &copy);
    EXPECT_EQ(mine->texEnv->m_BoundTextureID, TextureID(5));
    source->Release();   // the copy stands alone
    EXPECT_EQ(*copy.GetValueAt<float>(copy.FindValueOffset(PropertySheet::kFloat, SheetName("_SheetCopyF"))), 3.0f);
    // The sheet has five properties: the float, the texture and its three vectors.
    EXPECT_EQ(copy.GetMemoryUsage(), 100 + 5 * 4 + 5 * 4 + copy.GetValueSize() + 5);
}

TEST(PropertySheet, CopyFromReplacesEverythingAndReleasesTheOldEnvironments)
{
    PropertySheet source(kMemShader);
    source.SetFloat(SheetName("_CopyF"), 3.0f);
    source.SetRectTextureID(SheetName("_CopyTex"), TextureID(21), 8, 8, 0.125f, 0.125f, 0.5f, 0.5f);
    source.SetOwner(reinterpret_cast<Vezod::Material*>(&source));   // any address: only compared
    PropertySheet* target = VEZOD_NEW(PropertySheet, kMemShader)(kMemShader);
    target->SetRectTextureID(SheetName("_OldTex"), TextureID(5), 4, 4, 0.25f, 0.25f, 1, 1);
    target->SetVector(SheetName("_OldV"), Vector4f(7, 7, 7, 7));

    target->CopyFrom(source);
    // Both sheets held five properties before the copy, so an equal count alone would prove
    // nothing; the names are compared too.
    ASSERT_EQ(source.GetPropertyCount(), target->GetPropertyCount());
    for (int i = 0; i < source.GetPropertyCount(); ++i)
        EXPECT_EQ(source.GetPropertyName(i), target->GetPropertyName(i));
    EXPECT_EQ(-1, target->FindPropertyIndex(SheetName("_OldTex")));
    EXPECT_EQ(source.GetOwner(), target->GetOwner());
    EXPECT_EQ(3.0f, *target->GetValueAt<float>(target->FindValueOffset(PropertySheet::kFloat, SheetName("_CopyF"))));
    // One offset serves both sheets below, because the copy keeps the source's value layout.
    const int tex = target->FindValueOffset(PropertySheet::kTexture, SheetName("_CopyTex"));
    Rizuzev::TexEnv* env = target->GetValueAt<PropertySheet::TextureProperty>(tex)->texEnv;
    EXPECT_NE(source.GetValueAt<PropertySheet::TextureProperty>(tex)->texEnv, env);
    EXPECT_EQ(target, env->m_Owner);
    EXPECT_EQ(TextureID(21), env->m_BoundTextureID);

    target->CopyFrom(*target);   // a copy of itself changes nothing
    // The same pointer as before: copying a sheet onto itself must not release the environments it
    // is about to read.
    EXPECT_EQ(env, target->GetValueAt<PropertySheet::TextureProperty>(tex)->texEnv);
    // The old environment went with the copy (the address sanitizer run reports a
    // leak otherwise), the new one goes with the sheet.
    target->Release();
}

TEST(PropertySheet, LerpBlendsFloatsAndVectorsWithMissingValuesAsZero)
{
    PropertySheet from(kMemShader), to(kMemShader);
    from.SetFloat(SheetName("_LerpA"), 2.0f);
    from.SetFloat(SheetName("_LerpOnlyFrom"), 4.0f);
    from.SetVector(SheetName("_LerpV"), Vector4f(0, 2, 4, 8));
    from.SetMatrix(SheetName("_LerpM"), Matrix4x4f::identity);
    to.SetFloat(SheetName("_LerpA"), 6.0f);
    to.SetFloat(SheetName("_LerpOnlyTo"), 100.0f);
    to.SetVector(SheetName("_LerpV"), Vector4f(4, 2, 0, 0));
    struct Case
    {
        float t, a, onlyFrom;
        Vector4f v;
    };
    // For t = 0.25: 2 + (6 - 2) * 0.25 = 3, and the float missing from `to` fades towards zero, 4
    // + (0 - 4) * 0.25 = 3. The weights are exact in binary, so the results can be compared for
    // equality.
    const Case cases[] = {{0.0f, 2.0f, 4.0f, Vector4f(0, 2, 4, 8)}, {1.0f, 6.0f, 0.0f, Vector4f(4, 2, 0, 0)}, {0.25f, 3.0f, 3.0f, Vector4f(1, 2, 3, 6)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t);
        // A new sheet for each case, so whatever it holds was put there by this one blend.
        PropertySheet out(kMemShader);
        out.LerpProperties(from, to, c.t);
        EXPECT_EQ(c.a, *out.GetValueAt<float>(out.FindValueOffset(PropertySheet::kFloat, SheetName("_LerpA"))));
        EXPECT_EQ(c.onlyFrom, *out.GetValueAt<float>(out.FindValueOffset(PropertySheet::kFloat, SheetName("_LerpOnlyFrom"))));
        EXPECT_EQ(c.v, VectorAt(out, "_LerpV"));
        EXPECT_EQ(-1, out.FindPropertyIndex(SheetName("_LerpOnlyTo")));   // only what `from` has
        EXPECT_EQ(-1, out.FindPropertyIndex(SheetName("_LerpM")));        // matrices are left alone
    }
    // Into `from` itself: values change in place, nothing is added.
    from.LerpProperties(from, to, 0.5f);
    // The two floats, the vector and the matrix; the float that only `to` has is still not added.
    EXPECT_EQ(4, from.GetPropertyCount());
    // Halfway between (0, 2, 4, 8) and (4, 2, 0, 0). Each value is read before it is overwritten,
    // so source and target may be the same sheet.
    EXPECT_EQ(Vector4f(2, 2, 2, 4), VectorAt(from, "_LerpV"));
}

TEST(PropertySheet, IndexedPlacementScalesOnlyTheScaleComponentsAndBadIndicesAreIgnored)
{
    PropertySheet sheet(kMemShader);
    sheet.SetRectTextureID(SheetName("_Indexed"), TextureID(9), 8, 8, 0.125f, 0.125f, 0.5f, 0.25f);
    // The index picks one component of scale x, scale y, offset x, offset y. Only 0 to 3 are
    // valid, so the calls with 4 and -1 change nothing.
    sheet.SetTextureScaleAndOffsetIndexed(SheetName("_Indexed"), 0, 2.0f);
    sheet.SetTextureScaleAndOffsetIndexed(SheetName("_Indexed"), 1, 2.0f);
    sheet.SetTextureScaleAndOffsetIndexed(SheetName("_Indexed"), 3, 0.5f);
    sheet.SetTextureScaleAndOffsetIndexed(SheetName("_Indexed"), 4, 9.0f);
    sheet.SetTextureScaleAndOffsetIndexed(SheetName("_Indexed"), -1, 9.0f);
    // The scales are multiplied by the bound 0.5 and 0.25, giving 2 * 0.5 = 1 and 2 * 0.25 = 0.5;
    // the offset 0.5 goes in as it is.
    EXPECT_EQ(Vector4f(1.0f, 0.5f, 0.0f, 0.5f), VectorAt(sheet, "_Indexed_ST"));
    const int tex = sheet.FindValueOffset(PropertySheet::kTexture, SheetName("_Indexed"));
    // The environment keeps the placement as it was set, before the multiplication.
    EXPECT_EQ(Vector4f(2, 2, 0, 0.5f), sheet.GetValueAt<PropertySheet::TextureProperty>(tex)->texEnv->m_ScaleOffset);

    // Gamma marks outside the sheet do nothing.
    const int count = sheet.GetPropertyCount();
    // The count is one past the last valid index, the nearest one that has to be ignored.
    sheet.MarkPropertyGammaSpace(count);
    sheet.MarkPropertyGammaSpace(-1);
    sheet.MarkPropertyGammaSpace(0);
    // Index 0 is one of the texture's helper vectors: the gamma mark is added to the flag it
    // already has.
    EXPECT_EQ(PropertySheet::kGammaSpace | PropertySheet::kTextureAux, sheet.GetPropertyFlags(0));
}

TEST(PropertySheet, ValuesAreFoundOnlyInTheirOwnTypesRangeWhereverItStartsAndEnds)
{
    // Ranges of any length at any start, so that the names are compared in
    // groups and one by one: each name is found where the sheet's own accessors
    // say it is, and a name of the neighbouring type never.
    for (int count : {1, 3, 4, 5, 7, 8, 9, 16, 17, 33, 64, 65})
    {
        SCOPED_TRACE(count);
        PropertySheet sheet(kMemShader);
        std::vector<FastPropertyName> floats, vectors;
        for (int i = 0; i < count; ++i)
        {
            floats.push_back(SheetName(("_RangeF" + std::to_string(i)).c_str()));
            sheet.SetFloat(floats.back(), static_cast<float>(i));
        }
        // Two more vectors than floats, so the two ranges differ in length as well as in start.
        for (int i = 0; i < count + 2; ++i)
        {
            vectors.push_back(SheetName(("_RangeV" + std::to_string(i)).c_str()));
            sheet.SetVector(vectors.back(), Vector4f(1, 2, 3, 4));
        }
        // The last float's name as a vector too: each type finds its own.
        sheet.SetVector(floats.back(), Vector4f(5, 6, 7, 8));
        // Adds three more vectors at the end of their range and a texture range behind it.
        sheet.GetOrCreateTextureProperty(SheetName("_RangeT"));
        // The same search through the sheet's accessors, entry by entry.
        auto scan = [&](PropertySheet::PropertyType type, FastPropertyName name) {
            // A plain walk over the type's range, as the reference for FindValueOffset; -1 means
            // not found in both.
            for (int i = sheet.GetTypeBegin(type); i < sheet.GetTypeEnd(type); ++i)
                if (sheet.GetPropertyName(i) == name && sheet.GetValueOffset(i) >= 0)
                    return sheet.GetValueOffset(i);
            return -1;
        };
        std::vector<FastPropertyName> names = floats;
        names.insert(names.end(), vectors.begin(), vectors.end());
        names.push_back(SheetName("_RangeT"));
        // Every name is asked for under every type, including types with no properties, so most
        // lookups have to give -1.
        for (int type = PropertySheet::kFloat; type < PropertySheet::kTypeCount; ++type)
            for (FastPropertyName name : names)
                EXPECT_EQ(scan(PropertySheet::PropertyType(type), name), sheet.FindValueOffset(PropertySheet::PropertyType(type), name))
                    << type << " " << name.GetName();
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(sheet.GetValueOffset(i), sheet.FindValueOffset(PropertySheet::kFloat, floats[i])) << i;
        // This vector sits right after the last float, so a search that ran past the end of the
        // float range would meet it first.
        EXPECT_EQ(-1, sheet.FindValueOffset(PropertySheet::kFloat, vectors[0]));
        // The name also exists as a float. Reading 5 shows that the vector range was searched and
        // not the float's value returned.
        EXPECT_EQ(5.0f, sheet.GetValueAt<Vector4f>(sheet.FindValueOffset(PropertySheet::kVector, floats.back()))->x);
    }
}
