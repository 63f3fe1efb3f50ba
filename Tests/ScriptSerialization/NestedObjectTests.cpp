// Nested objects and callbacks: null class fields filled before reading,
// structs read in place, the callback order of readers and the writer, a deep
// composition chain, and constructors and callbacks that throw.
#include <gtest/gtest.h>

#include <functional>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/ScriptSerialization/ScriptSerializationTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace ScriptSerializationTest;

namespace NestedObjectTest
{
Blob CallbackBlob()
{
    Blob blob;
    blob.I32(1);   // baseValue
    blob.I32(5);   // child.v
    blob.I32(6);   // inline.w
    blob.I32(7);   // own
    return blob;
}
}  // namespace NestedObjectTest

using namespace NestedObjectTest;

// Readers call "OnAfterDeserialize" after all of an object's fields, its
// nested objects' included (which get theirs first); the writer calls
// "OnBeforeSerialize" before any field is written. The null class field is
// filled with a constructed object before it is read; the struct is read in
// place.
TEST_F(ScriptFixture, CallbacksRunAroundEachObjectInReadAndWriteOrder)
{
    TakeCallbackLog();
    Held script = NewScript("CallbackDerived");
    Blob blob = CallbackBlob();
    ReadOutcome outcome = ReadFields(script.Get(), blob.Bytes());
    EXPECT_EQ(blob.Size(), outcome.position);
    EXPECT_EQ("child.after:5 struct.after:6 derived.after:7", TakeCallbackLog());
    EXPECT_EQ("{baseValue=1,child={v=5},inline={w=6},own=7}", Dump(script.Get()));

    std::vector<uint8_t> written = WriteFields(script.Get());
    EXPECT_EQ("base.before child.before:5 struct.before:6", TakeCallbackLog());
    EXPECT_EQ(Hex(blob.Bytes()), Hex(written));
}

// A chain as deep as the queue goes: the class at depth 8 keeps only its value
// fields, and the data holds exactly those.
TEST_F(ScriptFixture, DeepCompositionChainReadsToTheCut)
{
    Held script = NewScript("CycleOnlyHolder");
    // Stored in queue order: A(1){depthA, b: B(2){a: A(3){...}, go, v, n}}.
    Blob stored;
    std::function<void(int)> write = [&](int depth) {
        if (depth == 8)
            stored.F32(8).F32(8).F32(8).I32(8);
        else if (depth % 2 == 1)
        {
            stored.I32(depth);
            write(depth + 1);
        }
        else
        {
            write(depth + 1);
            stored.Ref(0).F32(static_cast<float>(depth)).F32(0).F32(0).I32(depth);
        }
    };
    write(1);
    std::string expected = "a=null,go=null,v={x=8,y=8,z=8},n=8";
    for (int depth = 7; depth >= 1; --depth)
        expected = depth % 2 == 1 ? "{depthA=" + std::to_string(depth) + ",b={" + expected + "}}"
                                  : "a=" + expected + ",go=null,v={x=" + std::to_string(depth) + ",y=0,z=0},n=" + std::to_string(depth);
    LogCapture capture;
    ReadOutcome outcome = ReadFields(script.Get(), stored.Bytes());
    EXPECT_EQ(stored.Size(), outcome.position);
    EXPECT_FALSE(outcome.outOfBounds);
    // The class-typed field at the cut has no command: it stays null.
    EXPECT_EQ("{a=" + expected + "}", Dump(script.Get()));
}

// A constructor that throws is logged and its object used as constructed; a
// callback that throws is logged; neither stops the read.
TEST_F(ScriptFixture, ThrowingConstructorsAndCallbacksAreLoggedAndTheReadGoesOn)
{
    Held script = NewScript("Throwing");
    Blob blob;
    blob.I32(5);                 // nested.value
    blob.I32(2).I32(6).I32(7);   // many: two elements
    blob.I32(8);                 // after
    LogCapture capture;
    ReadOutcome outcome = ReadFields(script.Get(), blob.Bytes());
    EXPECT_EQ(blob.Size(), outcome.position);
    EXPECT_EQ("{nested={value=5},many=List(2/2)[{value=6},{value=7}],after=8}", Dump(script.Get()));
    EXPECT_TRUE(capture.Contains("constructor refuses")) << capture.Console();
    EXPECT_TRUE(capture.Contains("callback refuses")) << capture.Console();
}

// The kinds whose value commands come later still run their queues' callbacks
// by their rules: the type-tree builder calls none; the reference remapper
// calls every "OnBeforeSerialize", and "OnAfterDeserialize" only when it writes
// remapped references back.
TEST_F(ScriptFixture, CallbacksOfTheTypeTreeBuilderAndTheRemapper)
{
    TakeCallbackLog();
    Held script = NewScript("CallbackDerived");
    ReadFields(script.Get(), CallbackBlob().Bytes());
    TakeCallbackLog();
    MonoObject* object = script.Get();
    MonoClass* klass = mono_object_get_class(object);

    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
    TransferScriptingObject(proxy, object, klass, static_cast<SerializationCacheSlot*>(nullptr));
    EXPECT_EQ("", TakeCallbackLog());

    RemapPPtrTransfer remap(kNoTransferInstructionFlags, false);
    TransferScriptingObject(remap, object, klass, static_cast<SerializationCacheSlot*>(nullptr));
    EXPECT_EQ("base.before child.before:5 struct.before:6", TakeCallbackLog());

    RemapPPtrTransfer remapBack(kNoTransferInstructionFlags, true);
    TransferScriptingObject(remapBack, object, klass, static_cast<SerializationCacheSlot*>(nullptr));
    EXPECT_EQ("base.before child.before:5 child.after:5 struct.before:6 struct.after:6 derived.after:7", TakeCallbackLog());
}
