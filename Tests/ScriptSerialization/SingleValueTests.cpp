// Single values: every type of the field-type table in both byte orders, the
// alignment of 1- and 2-byte values, strings, enums, curves and gradients, and
// an object that checks its own fields after reading.
#include <gtest/gtest.h>

#include "Tests/ScriptSerialization/ScriptSerializationTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace ScriptSerializationTest;

namespace SingleValueTest
{
// The fields of Game.AllValues in declaration order, each stored the way the
// reader expects it, and the text Probe.Dump prints for the value read.
Blob AllValuesBlob(bool bigEndian)
{
    Blob blob(bigEndian);
    blob.U8(1).Align();                        // flag
    blob.U8(200).Align();                      // b
    blob.U8(0xFD).Align();                     // sb = -3
    blob.U16('A').Align();                     // ch
    blob.U16(0xFFFE).Align();                  // s = -2
    blob.U16(65000).Align();                   // us
    blob.I32(-70000);                          // i
    blob.U32(4000000000u);                     // ui
    blob.I64(-5000000000ll);                   // l
    blob.U64(18000000000000000000ull);         // ul
    blob.F32(1.5f);                            // f
    blob.F64(-2.25);                           // d
    blob.Str("h\xc3\xa9llo");                  // text
    blob.F32(1).F32(2);                        // v2
    blob.F32(3).F32(4).F32(5);                 // v3
    blob.F32(6).F32(7).F32(8).F32(9);          // v4
    blob.F32(10).F32(11).F32(12).F32(13);      // rect: x, y, width, height
    blob.F32(0.5f).F32(0).F32(0).F32(-0.5f);   // q
    for (int i = 1; i <= 16; ++i)              // m, stored row by row
        blob.F32(static_cast<float>(i));
    blob.F32(1).F32(2).F32(3).F32(4).F32(5).F32(6);  // bounds: centre, extents
    blob.F32(0.25f).F32(0.5f).F32(0.75f).F32(1);     // color
    blob.Raw({1, 2, 3, 4});                    // c32: four bytes in stream order in both byte orders
    blob.U32(0x80000001u);                     // mask
    blob.U8(200).Align();                      // be
    blob.I32(70000);                           // ie
    return blob;
}

const char* const kAllValuesDump =
    "{flag=true,b=200,sb=-3,ch=c65,s=-2,us=65000,i=-70000,ui=4000000000,l=-5000000000,ul=18000000000000000000,"
    "f=1.5,d=-2.25,text=\"h\\u00E9llo\",v2={x=1,y=2},v3={x=3,y=4,z=5},v4={x=6,y=7,z=8,w=9},"
    "rect={m_XMin=10,m_YMin=11,m_Width=12,m_Height=13},q={x=0.5,y=0,z=0,w=-0.5},"
    // Held column by column: m10 is the first value of the second stored row.
    "m={m00=1,m10=5,m20=9,m30=13,m01=2,m11=6,m21=10,m31=14,m02=3,m12=7,m22=11,m32=15,m03=4,m13=8,m23=12,m33=16},"
    "bounds={m_Center={x=1,y=2,z=3},m_Extents={x=4,y=5,z=6}},color={r=0.25,g=0.5,b=0.75,a=1},"
    "c32={r=1,g=2,b=3,a=4},mask={m_Mask=-2147483647},be=200,ie=70000}";

class SingleValues : public ScriptFixture, public ::testing::WithParamInterface<bool>
{
};
}  // namespace SingleValueTest

using namespace SingleValueTest;

TEST_P(SingleValues, EveryTableTypeReadsIntoTheManagedField)
{
    Held script = NewScript("AllValues");
    Blob blob = AllValuesBlob(GetParam());
    LogCapture capture;
    ReadOutcome outcome = ReadFields(script.Get(), blob.Bytes(), GetParam());
    EXPECT_EQ(kAllValuesDump, Dump(script.Get()));
    EXPECT_EQ(blob.Size(), outcome.position);
    EXPECT_FALSE(outcome.outOfBounds);
    EXPECT_TRUE(capture.Errors().empty());
}


TEST_F(ScriptFixture, OneByteValueIsFollowedByPaddingToFour)
{
    Held script = NewScript("ByteThenInt");
    Blob blob;
    blob.U8(7).Raw({0xAA, 0xBB, 0xCC}).I32(0x01020304);
    ReadOutcome outcome = ReadFields(script.Get(), blob.Bytes());
    EXPECT_EQ("{b=7,i=16909060}", Dump(script.Get()));
    EXPECT_EQ(8u, outcome.position);
}

// Stored text the managed runtime gets as is: UTF-8 and an empty string make
// new strings, text stops at its first zero byte, bytes that are no UTF-8 give
// the empty string; the next field is read in place every time.
TEST_F(ScriptFixture, StringFieldsTakeUtf8UpToTheFirstZeroByte)
{
    struct Case
    {
        std::string stored;
        const char* dumped;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"\xe2\x82\xac", "\"\\u20AC\""},
        {std::string("ab\0cd", 5), "\"ab\""},
        {"\xff\xfe", "\"\""},
        {std::string(3000, 'x'), nullptr},
    };
    for (const Case& c : cases)
    {
        Held script = NewScript("Texts");
        Blob blob;
        blob.Str(c.stored).Str("second").I32(99);
        ReadOutcome outcome = ReadFields(script.Get(), blob.Bytes());
        std::string expected = std::string("{first=") + (c.dumped != nullptr ? c.dumped : "\"" + c.stored + "\"") + ",second=\"second\",after=99}";
        EXPECT_EQ(expected, Dump(script.Get())) << Hex(std::vector<uint8_t>(c.stored.begin(), c.stored.begin() + std::min<size_t>(c.stored.size(), 8)));
        EXPECT_EQ(blob.Size(), outcome.position);
    }
}

// An enum over a 16-bit type has no command: the stored data holds only the
// next field, and the error names the enum, the field and the class, once.
TEST_F(ScriptFixture, EnumOverShortGetsNoCommandAndIsReported)
{
    LogCapture capture;
    // Each read without a cache builds a queue again: the error is logged once.
    for (int value : {1234, 5678})
    {
        Held script = NewScript("ShortEnumHolder");
        Blob blob;
        blob.I32(value);
        ReadOutcome outcome = ReadFields(script.Get(), blob.Bytes());
        EXPECT_EQ("{shortEnum=0,after=" + std::to_string(value) + "}", Dump(script.Get()));
        EXPECT_EQ(4u, outcome.position);
    }
    int reports = 0;
    for (const CapturedLog& entry : capture.Entries())
        reports += entry.message.find("Unsupported enum type 'Game.ShortEnum' used for field 'shortEnum' in class 'ShortEnumHolder'") !=
                           std::string::npos
                       ? 1
                       : 0;
    EXPECT_EQ(1, reports) << capture.Console();
}

namespace SingleValueTest
{
Blob CurvesBlob(bool bigEndian)
{
    Blob blob(bigEndian);
    // curve: two keys, then the wrap modes
    blob.I32(2).F32(0).F32(1).F32(0.5f).F32(-0.5f).F32(2).F32(3).F32(0).F32(0).I32(1).I32(0);
    return blob;
}

void AppendGradient(Blob& blob)
{
    for (int i = 0; i < 8; ++i)
        blob.Raw({static_cast<uint8_t>(0x10 + i), 0x20, 0x30, 0xFF});
    for (int i = 0; i < 8; ++i)
        blob.U16(static_cast<uint16_t>(i * 1000));
    for (int i = 0; i < 8; ++i)
        blob.U16(static_cast<uint16_t>(65535 - i));
    blob.U8(3).U8(2).Align();
}
}  // namespace SingleValueTest

// A null curve or gradient field receives a new object holding the stored
// value; a field that already holds one keeps its object. Keyframes are
// swapped in the swapped twin; the gradient's colour words keep their bytes.
TEST_P(SingleValues, CurvesAndGradientsFillTheirNativeValues)
{
    Held script = NewScript("CurvesAndGradients");
    CallVoid(script.Get(), "Remember");
    Blob blob = CurvesBlob(GetParam());
    AppendGradient(blob);
    // keptCurve: no keys, default wrap modes
    blob.I32(0).I32(2).I32(2);
    blob.I32(77);
    LogCapture capture;
    ReadOutcome outcome = ReadFields(script.Get(), blob.Bytes(), GetParam());
    EXPECT_EQ("{curve=curve[0,1,0.5,-0.5;2,3,0,0] pre=1 post=0,"
              "gradient=gradient colors=3 alphas=2 keys=102030ff,112030ff,122030ff,132030ff,142030ff,152030ff,162030ff,172030ff "
              "ctimes=0,1000,2000,3000,4000,5000,6000,7000 atimes=65535,65534,65533,65532,65531,65530,65529,65528,"
              "keptCurve=curve[] pre=2 post=2,after=77,rememberedCurve=curve[] pre=2 post=2}",
              Dump(script.Get()));
    EXPECT_EQ(blob.Size(), outcome.position);
    EXPECT_TRUE(CallBool(script.Get(), "KeptCurveIsSame"));
    EXPECT_TRUE(capture.Errors().empty()) << capture.Console();
}

// The object checks itself in OnAfterDeserialize and throws on a mismatch,
// which the engine logs; the read goes on.
TEST_F(ScriptFixture, SelfCheckingObjectAcceptsItsDataAndRefusesAChangedValue)
{
    for (int number : {42, 43})
    {
        Held script = NewScript("SelfChecking");
        Blob blob;
        blob.I32(number).Str("h\xc3\xa9llo").F32(1.5f).F32(-2).F32(0.25f);
        blob.I32(3).I32(7).I32(-8).I32(9);
        blob.I32(2).Str("a").Str("bc");
        blob.I32(5).Str("five");
        blob.Raw({1, 2, 3, 4});
        LogCapture capture;
        ReadOutcome outcome = ReadFields(script.Get(), blob.Bytes());
        EXPECT_EQ(blob.Size(), outcome.position);
        if (number == 42)
            EXPECT_TRUE(capture.Errors().empty()) << capture.Console();
        else
            EXPECT_TRUE(capture.Contains("SelfChecking: wrong number")) << capture.Console();
    }
}

INSTANTIATE_TEST_SUITE_P(ByteOrder, SingleValues, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Swapped" : "Native"; });
