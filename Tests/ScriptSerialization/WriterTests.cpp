// The streamed writer: it produces exactly the bytes the native-order reader
// consumes, and writes null collections, strings, curves and elements as their
// empty or default values without changing the instance.
#include <gtest/gtest.h>

#include <thread>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/ScriptSerialization/ScriptingFieldAccess.h"
#include "Tests/ScriptSerialization/ScriptSerializationTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace ScriptSerializationTest;

// Read from the encoder's bytes, written back: the same bytes.
TEST_F(ScriptFixture, WriterReproducesTheBytesTheReaderConsumed)
{
    struct Case
    {
        const char* className;
        Blob blob;
    };
    Blob arrays;
    arrays.I32(3).Raw({1, 2, 3}).Align();
    arrays.I32(1).U16(7).Align();
    arrays.I32(1).U8(1).Align();
    arrays.I32(2).I32(256).I32(-1);
    arrays.I32(1).I64(-3);
    arrays.I32(2).Str("a").Str("");
    arrays.I32(1).Raw({1, 2, 3, 4});
    arrays.I32(1);
    for (int i = 1; i <= 16; ++i)
        arrays.F32(static_cast<float>(i));
    arrays.I32(1).F32(1).F32(2).F32(3);
    arrays.I32(77);
    Blob nested;
    nested.I32(1).I32(1).Str("one");
    nested.I32(1).I32(-1).Str("p");
    nested.I32(1).I32(99).Str("listed");
    nested.U8(0x7F).Align().I32(2).I32(4).I32(5).Str("in");
    nested.I32(123);
    Blob curves;
    curves.I32(1).F32(0).F32(1).F32(2).F32(3).I32(1).I32(0);
    for (int i = 0; i < 8; ++i)
        curves.Raw({static_cast<uint8_t>(i), 1, 2, 3});
    for (int i = 0; i < 16; ++i)
        curves.U16(static_cast<uint16_t>(i));
    curves.U8(2).U8(3).Align();
    curves.I32(0).I32(2).I32(2).I32(5);
    const Case cases[] = {{"Arrays", arrays}, {"NestedCollections", nested}, {"CurvesAndGradients", curves}};
    for (const Case& c : cases)
    {
        Held script = NewScript(c.className);
        LogCapture capture;
        ASSERT_FALSE(ReadFields(script.Get(), c.blob.Bytes()).outOfBounds) << c.className;
        EXPECT_EQ(Hex(c.blob.Bytes()), Hex(WriteFields(script.Get()))) << c.className;
        EXPECT_TRUE(capture.Errors().empty()) << capture.Console();
    }
}

// Nulls are written as empty or default values and stay null: arrays and
// lists as a count of 0, strings as empty, a null string element as empty, a
// null engine-object element as instance ID 0, a null curve as a default curve.
TEST_F(ScriptFixture, WriterWritesNullsAsEmptyValuesAndLeavesThemNull)
{
    Held arrays = NewScript("Arrays");
    Blob expected;
    for (int i = 0; i < 9; ++i)
        expected.I32(0);
    expected.I32(0);
    EXPECT_EQ(Hex(expected.Bytes()), Hex(WriteFields(arrays.Get())));
    EXPECT_EQ("{bytes=null,shorts=null,flags=null,ints=null,longs=null,texts=null,colors=null,matrices=null,points=null,after=0}",
              Dump(arrays.Get()));

    Held lists = NewScript("Lists");
    Blob listBytes;
    listBytes.I32(0).I32(0).I32(0).I32(0);
    EXPECT_EQ(Hex(listBytes.Bytes()), Hex(WriteFields(lists.Get())));
    EXPECT_EQ(0u, Dump(lists.Get()).find("{ints=null,names=null,items=null,after=0"));

    // A string array holding a null and a reference array holding a null.
    Held texts = NewScript("Arrays");
    Blob read;
    read.I32(0).I32(0).I32(0).I32(0).I32(0);
    read.I32(2).Str("x").Str("y");
    for (int i = 0; i < 3; ++i)
        read.I32(0);
    read.I32(0);
    ReadFields(texts.Get(), read.Bytes());
    MonoObject* object = texts.Get();
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), "texts");
    MonoArray* array = nullptr;
    mono_field_get_value(object, field, &array);
    ASSERT_NE(nullptr, array);
    StoreScriptingArrayElement(array, 0, nullptr);
    Blob written;
    written.I32(0).I32(0).I32(0).I32(0).I32(0);
    written.I32(2).Str("").Str("y");
    for (int i = 0; i < 3; ++i)
        written.I32(0);
    written.I32(0);
    EXPECT_EQ(Hex(written.Bytes()), Hex(WriteFields(object)));

    Held curves = NewScript("CurvesAndGradients");
    std::vector<uint8_t> curveBytes = WriteFields(curves.Get());
    Blob defaultCurve;
    defaultCurve.I32(0).I32(2).I32(2);
    ASSERT_GE(curveBytes.size(), 12u);
    EXPECT_EQ(Hex(defaultCurve.Bytes()), Hex(std::vector<uint8_t>(curveBytes.begin(), curveBytes.begin() + 12)));
    EXPECT_EQ(0u, Dump(curves.Get()).find("{curve=null,gradient=null,"));
}

// Writing fills a null nested-object field with a constructed object before it
// is written, as reading does.
TEST_F(ScriptFixture, WriterFillsNullNestedObjectFields)
{
    TakeCallbackLog();
    Held script = NewScript("CallbackDerived");
    EXPECT_EQ("{baseValue=0,child=null,inline={w=0},own=0}", Dump(script.Get()));
    Blob expected;
    expected.I32(0).I32(0).I32(0).I32(0);
    EXPECT_EQ(Hex(expected.Bytes()), Hex(WriteFields(script.Get())));
    EXPECT_EQ("{baseValue=0,child={v=0},inline={w=0},own=0}", Dump(script.Get()));
    EXPECT_EQ("base.before child.before:0 struct.before:0", TakeCallbackLog());
}

// OnBeforeSerialize runs before any field is written: what it changes is
// written; one that throws is logged and the fields are written as it left
// them.
TEST_F(ScriptFixture, WriterRunsOnBeforeSerializeFirst)
{
    Held changing = NewScript("ChangingBeforeSave");
    Blob expected;
    expected.I32(2).Str("changed");
    EXPECT_EQ(Hex(expected.Bytes()), Hex(WriteFields(changing.Get())));

    Held throwing = NewScript("ThrowingBeforeSave");
    LogCapture capture;
    Blob three;
    three.I32(3);
    EXPECT_EQ(Hex(three.Bytes()), Hex(WriteFields(throwing.Get())));
    EXPECT_TRUE(capture.Contains("refuses to save")) << capture.Console();
}

// Script fields are written on the main thread only: elsewhere the writer
// says so and writes nothing (OnBeforeSerialize does not run either).
TEST_F(ScriptFixture, WriterRefusesOtherThreads)
{
    Held script = NewScript("ChangingBeforeSave");
    // Taken here: the other thread is not attached to the managed runtime,
    // and the check comes before any call into it.
    MonoObject* instance = script.Get();
    MonoClass* klass = script.Class();
    LogCapture capture;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    std::thread writer([&] {
        MemoryCacheWriter cacher(bytes);
        StreamedBinaryWrite<false> transfer;
        transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
        TransferScriptingObject(transfer, instance, klass, static_cast<void**>(nullptr));
        transfer.GetCachedWriter().CompleteWriting();
    });
    writer.join();
    EXPECT_EQ(0u, bytes.size());
    EXPECT_TRUE(capture.Contains("Script fields can only be written on the main thread")) << capture.Console();
    EXPECT_EQ("{value=1,text=\"a\"}", Dump(script.Get()));
}
