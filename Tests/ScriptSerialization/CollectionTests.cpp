// Arrays and lists: the counted layouts and their padding, element staging
// and conversion, array and list reuse, nested objects as elements, and the
// block read of plain elements in native order.
#include <gtest/gtest.h>

#include <algorithm>

#include "Tests/ScriptSerialization/ScriptSerializationTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace ScriptSerializationTest;

namespace CollectionTest
{
class Collections : public ScriptFixture, public ::testing::WithParamInterface<bool>
{
};

}  // namespace CollectionTest

using namespace CollectionTest;

TEST_P(Collections, ArraysOfEveryStagedKindKeepTheirLayout)
{
    Held script = NewScript("Arrays");
    Blob blob(GetParam());
    blob.I32(5).Raw({1, 2, 3, 4, 5}).Raw({0, 0, 0});        // bytes: 4 + 5 + 3
    blob.I32(3).U16(1).U16(0xFFFF).U16(300).Raw({0, 0});    // shorts: 4 + 6 + 2
    blob.I32(2).U8(1).U8(0).Raw({0, 0});                    // flags read like bytes
    blob.I32(2).I32(256).I32(-1);                           // ints
    blob.I32(1).I64(0x0102030405060708ll);                  // longs
    blob.I32(2).Str("a").Str(std::string("b\0c", 3));       // texts: a zero byte ends the text
    blob.I32(2).Raw({1, 2, 3, 4}).Raw({5, 6, 7, 8});        // colors keep their byte order
    blob.I32(1);                                            // matrices, stored row by row
    for (int i = 1; i <= 16; ++i)
        blob.F32(static_cast<float>(i));
    blob.I32(2).F32(1).F32(2).F32(3).F32(-4).F32(-5).F32(-6);  // points
    blob.I32(31337);                                        // after
    LogCapture capture;
    ReadOutcome outcome = ReadFields(script.Get(), blob.Bytes(), GetParam());
    EXPECT_EQ("{bytes=[1,2,3,4,5],shorts=[1,-1,300],flags=[true,false],ints=[256,-1],longs=[72623859790382856],"
              "texts=[\"a\",\"b\"],colors=[{r=1,g=2,b=3,a=4},{r=5,g=6,b=7,a=8}],"
              "matrices=[{m00=1,m10=5,m20=9,m30=13,m01=2,m11=6,m21=10,m31=14,m02=3,m12=7,m22=11,m32=15,m03=4,m13=8,m23=12,m33=16}],"
              "points=[{x=1,y=2,z=3},{x=-4,y=-5,z=-6}],after=31337}",
              Dump(script.Get()));
    EXPECT_EQ(blob.Size(), outcome.position);
    EXPECT_FALSE(outcome.outOfBounds);
    EXPECT_TRUE(capture.Errors().empty()) << capture.Console();
}

// A thousand floats (one block in native order, one by one swapped) and an
// empty array, which reads as an array of length 0 rather than null.
TEST_P(Collections, FloatArrayReadsWholeAndEmptyArrayIsNotNull)
{
    Held script = NewScript("Floats");
    Blob blob(GetParam());
    blob.I32(1000);
    for (int i = 0; i < 1000; ++i)
        blob.F32(static_cast<float>(i) * 0.5f - 7.0f);
    ReadOutcome outcome = ReadFields(script.Get(), blob.Bytes(), GetParam());
    std::string dump = Dump(script.Get());
    EXPECT_EQ(4004u, outcome.position);
    EXPECT_NE(std::string::npos, dump.find("{values=[-7,-6.5,-6,-5.5")) << dump.substr(0, 60);
    EXPECT_NE(std::string::npos, dump.find(",492,492.5]}")) << dump.substr(dump.size() - 40);
    EXPECT_EQ(std::count(dump.begin(), dump.end(), ',') + 1, 1000);

    Blob empty(GetParam());
    empty.I32(0);
    Held fresh = NewScript("Floats");
    outcome = ReadFields(fresh.Get(), empty.Bytes(), GetParam());
    EXPECT_EQ("{values=[]}", Dump(fresh.Get()));
    EXPECT_EQ(4u, outcome.position);
}

INSTANTIATE_TEST_SUITE_P(ByteOrder, Collections, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Swapped" : "Native"; });

// An array whose length equals the stored count is written in place; any other
// length gives a new array. Element objects of an array kept in place keep
// their identity; null elements get new constructed objects.
TEST_F(ScriptFixture, ArraysOfTheStoredLengthAreReused)
{
    Held script = NewScript("ArrayReuse");
    Blob first;
    first.I32(3).I32(1).I32(2).I32(3);
    first.I32(2).I32(10).Str("ten").I32(20).Str("twenty");
    ReadFields(script.Get(), first.Bytes());
    EXPECT_EQ("{numbers=[1,2,3],items=[{id=10,name=\"ten\"},{id=20,name=\"twenty\"}],rememberedNumbers=null,rememberedItems=null,"
              "rememberedFirst=null}",
              Dump(script.Get()));
    CallVoid(script.Get(), "Remember");

    Blob same;
    same.I32(3).I32(4).I32(5).I32(6);
    same.I32(2).I32(11).Str("eleven").I32(21).Str("");
    ReadFields(script.Get(), same.Bytes());
    EXPECT_TRUE(CallBool(script.Get(), "NumbersSame"));
    EXPECT_TRUE(CallBool(script.Get(), "ItemsSame"));
    EXPECT_TRUE(CallBool(script.Get(), "FirstItemSame"));
    EXPECT_EQ("{numbers=[4,5,6],items=[{id=11,name=\"eleven\"},{id=21,name=\"\"}],rememberedNumbers=[4,5,6],"
              "rememberedItems=[{id=11,name=\"eleven\"},{id=21,name=\"\"}],rememberedFirst={id=11,name=\"eleven\"}}",
              Dump(script.Get()));

    Blob other;
    other.I32(1).I32(7);
    other.I32(1).I32(12).Str("twelve");
    ReadFields(script.Get(), other.Bytes());
    EXPECT_FALSE(CallBool(script.Get(), "NumbersSame"));
    EXPECT_FALSE(CallBool(script.Get(), "ItemsSame"));
    EXPECT_FALSE(CallBool(script.Get(), "FirstItemSame"));
    // The old arrays are left as they were.
    EXPECT_EQ("{numbers=[7],items=[{id=12,name=\"twelve\"}],rememberedNumbers=[4,5,6],"
              "rememberedItems=[{id=11,name=\"eleven\"},{id=21,name=\"\"}],rememberedFirst={id=11,name=\"eleven\"}}",
              Dump(script.Get()));
}

// A list of count 3 over a backing array of 8 keeps that array for a stored
// count of 3 (elements past the count untouched); any other count gives a
// backing array of exactly that length. The version never changes. A null list
// becomes a new list.
TEST_F(ScriptFixture, ListsKeepTheirBackingArrayForTheSameCount)
{
    struct Case
    {
        int stored;
        const char* ints;
        const char* tail;
    };
    const Case cases[] = {
        {3, "List(3/8)[1,2,3]", "1,2,3,203,204,205,206,207"},
        {5, "List(5/5)[1,2,3,4,5]", "1,2,3,4,5"},
        {0, "List(0/0)[]", ""},
    };
    for (const Case& c : cases)
    {
        Held script = NewScript("Lists");
        MonoObject* object = script.Get();
        // 3 items in a list of capacity 8; the elements past the count are left
        // from earlier additions.
        CallVoid(object, "MakeInts", 3, 8);
        int version = CallInt(object, "Version");
        Blob blob;
        blob.I32(c.stored);
        for (int i = 1; i <= c.stored; ++i)
            blob.I32(i);
        blob.I32(0);        // names: a null list becomes an empty one
        blob.I32(0);        // items
        blob.I32(-9);       // after
        ReadOutcome outcome = ReadFields(object, blob.Bytes());
        EXPECT_EQ(blob.Size(), outcome.position);
        std::string dump = Dump(object);
        EXPECT_NE(std::string::npos, dump.find(std::string("{ints=") + c.ints + ",names=List(0/0)[],items=List(0/0)[],after=-9"))
            << dump;
        // The list object itself is never replaced.
        EXPECT_TRUE(CallBool(object, "IntsSame"));
        EXPECT_EQ(c.tail, CallString(object, "Tail"));
        EXPECT_EQ(version, CallInt(object, "Version"));
    }
}

// Class and struct elements, a list of structs, and a struct holding a struct
// that holds an array: inside raw struct data the runtime's field offsets
// count an object header that is not there.
TEST_F(ScriptFixture, NestedObjectsAsElementsAndInsideStructs)
{
    Held script = NewScript("NestedCollections");
    Blob blob;
    blob.I32(2).I32(1).Str("one").I32(2).Str("two");               // items
    blob.I32(2).I32(-1).Str("p").I32(-2).Str("q");                 // pairs
    blob.I32(1).I32(99).Str("listed");                             // pairList
    blob.U8(0x7F).Align().I32(3).I32(4).I32(5).I32(6).Str("in");   // outer: tag, inner.numbers, inner.label
    blob.I32(123);                                                 // after
    LogCapture capture;
    ReadOutcome outcome = ReadFields(script.Get(), blob.Bytes());
    EXPECT_EQ("{items=[{id=1,name=\"one\"},{id=2,name=\"two\"}],pairs=[{a=-1,s=\"p\"},{a=-2,s=\"q\"}],"
              "pairList=List(1/1)[{a=99,s=\"listed\"}],outer={tag=127,inner={numbers=[4,5,6],label=\"in\"}},after=123}",
              Dump(script.Get()));
    EXPECT_EQ(blob.Size(), outcome.position);
    EXPECT_TRUE(capture.Errors().empty()) << capture.Console();
}

// Arrays of curves and gradients: null elements get new objects holding the
// stored values; an array of the stored length keeps its element objects.
TEST_F(ScriptFixture, CurveAndGradientArraysFillOrKeepTheirElements)
{
    Held script = NewScript("CurveArrays");
    auto blobWith = [](int firstValue, int curveCount) {
        Blob blob;
        blob.I32(curveCount);
        for (int i = 0; i < curveCount; ++i)
            blob.I32(1).F32(0).F32(static_cast<float>(firstValue + i)).F32(0).F32(0).I32(1).I32(0);
        blob.I32(1);
        for (int i = 0; i < 8; ++i)
            blob.Raw({0xAA, static_cast<uint8_t>(i), 0, 0xFF});
        for (int i = 0; i < 16; ++i)
            blob.U16(static_cast<uint16_t>(i));
        blob.U8(3).U8(2).Align();
        return blob;
    };
    LogCapture capture;
    Blob first = blobWith(3, 2);
    ReadOutcome outcome = ReadFields(script.Get(), first.Bytes());
    EXPECT_EQ(first.Size(), outcome.position);
    EXPECT_EQ("{curves=[curve[0,3,0,0] pre=1 post=0,curve[0,4,0,0] pre=1 post=0],"
              "gradients=[gradient colors=3 alphas=2 keys=aa0000ff,aa0100ff,aa0200ff,aa0300ff,aa0400ff,aa0500ff,aa0600ff,aa0700ff "
              "ctimes=0,1,2,3,4,5,6,7 atimes=8,9,10,11,12,13,14,15],rememberedFirst=null}",
              Dump(script.Get()));
    CallVoid(script.Get(), "Remember");
    ReadFields(script.Get(), blobWith(10, 2).Bytes());
    EXPECT_TRUE(CallBool(script.Get(), "FirstSame"));
    EXPECT_EQ(0u, Dump(script.Get()).find("{curves=[curve[0,10,0,0] pre=1 post=0,curve[0,11,0,0] pre=1 post=0],"));
    ReadFields(script.Get(), blobWith(20, 1).Bytes());
    EXPECT_FALSE(CallBool(script.Get(), "FirstSame"));
    EXPECT_TRUE(capture.Errors().empty()) << capture.Console();
}
