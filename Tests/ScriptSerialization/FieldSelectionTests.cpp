// Field selection and queue building: the ordered selection rules, the types
// that get no command, base classes, the depth limit, callbacks at the ends of
// a class's commands and the remapper's pruning.
#include <gtest/gtest.h>

#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Tests/ScriptSerialization/ScriptSerializationTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace ScriptSerializationTest;

namespace FieldSelectionTest
{
int CountContaining(const LogCapture& capture, const std::string& text)
{
    int count = 0;
    for (const CapturedLog& entry : capture.Entries())
        count += entry.message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

const char* const kDepthError = "Serialization depth limit exceeded at 'Game::CycleB'. There may be an object composition cycle";
}  // namespace FieldSelectionTest

using namespace FieldSelectionTest;

// Which fields a class's queue holds, in order. Refused: private without the
// attribute, protected, internal, static, readonly, constant, not serialized,
// delegates and events, dictionaries and other generic instances, lists of
// lists, jagged arrays, lists of generic instances, classes not marked
// serializable, abstract classes, the core library's object, pointers. Kept:
// public and attributed fields, engine-object references, the script's own
// class (it is an engine object).
TEST_F(ScriptFixture, SelectionRulesPickTheSerializedFields)
{
    struct Case
    {
        const char* className;
        const char* queue;
    };
    const Case cases[] = {
        {"Selection", "pub,serialized,self,engineObject,last"},
        {"PrivateVariables", "hidden,alsoHidden"},
        // Base-class fields first; the engine's script base holds none.
        {"DerivedScript", "baseField,middleField,derivedField"},
        {"NoFields", ""},
        {"Item", "id,name"},
        // A class holding a field of its own (non-engine) class loses that field.
        {"Node", "value"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.queue, DescribeBuiltQueue<StreamedBinaryRead<false>>(ScriptClass(c.className))) << c.className;
}

// The chain A holds B holds A... is cut at depth 8: the class there keeps its
// value fields (a Vector3 and an int) but no class-typed field, an engine
// reference included, and the error is logged once for the whole cache of five
// queues.
TEST_F(ScriptFixture, CompositionCycleIsCutAtDepthEightAndReportedOnce)
{
    LogCapture capture;
    SerializationCacheSlot slot(ScriptClass("CycleOnlyHolder"));
    std::string queue = DescribeCachedQueue<StreamedBinaryRead<false>>(slot);
    std::string expected = "v,n";
    for (int depth = 7; depth >= 1; --depth)
        expected = depth % 2 == 1 ? "depthA,b{" + expected + "}" : "a{" + expected + "},go,v,n";
    expected = "a{" + expected + "}";
    EXPECT_EQ(expected, queue);
    EXPECT_EQ(1, CountContaining(capture, kDepthError)) << capture.Console();
    // Every cached kind was built, the error still once.
    EXPECT_NE("<none>", DescribeCachedQueue<SafeBinaryRead>(slot));
    EXPECT_EQ(1, CountContaining(capture, kDepthError));
}

// The elements of a list of nested objects start with a flag of their own, so
// their depth error is reported apart from the field's.
TEST_F(ScriptFixture, DepthErrorInsideListElementsIsReportedApart)
{
    LogCapture capture;
    std::string queue = DescribeBuiltQueue<StreamedBinaryRead<false>>(ScriptClass("CycleHolder"));
    EXPECT_EQ(0u, queue.find("a{depthA,b{")) << queue;
    EXPECT_NE(std::string::npos, queue.find(",list[{depthA,b{")) << queue;
    EXPECT_EQ(2, CountContaining(capture, kDepthError)) << capture.Console();
}

// One pair of callbacks per class, at the start and end of its own commands;
// nested objects and structs carry theirs inside their ranges, a derived class
// that implements the interface again gets no second pair.
TEST_F(ScriptFixture, CallbacksFrameEachClassesCommands)
{
    EXPECT_EQ("before,baseValue,child{before,v,after},inline{before,w,after},own,after",
              DescribeBuiltQueue<StreamedBinaryRead<false>>(ScriptClass("CallbackDerived")));
    EXPECT_EQ("before,after", DescribeBuiltQueue<StreamedBinaryRead<false>>(ScriptClass("CallbackEmpty")));
}

// The remapper keeps only what can hold an engine reference: nested objects
// and collections of them only when their own queue is not empty.
TEST_F(ScriptFixture, RemapperQueueKeepsOnlyReferenceHolders)
{
    EXPECT_EQ("target,holder{target},holders[{target}]", DescribeBuiltQueue<RemapPPtrTransfer>(ScriptClass("ReferencesOnly")));
    EXPECT_EQ("", DescribeBuiltQueue<RemapPPtrTransfer>(ScriptClass("Item")));
    EXPECT_EQ("number,text,target,plain{id,name},holder{n,target},holders[{n,target}],plainItems[{id,name}],numbers[]",
              DescribeBuiltQueue<StreamedBinaryRead<false>>(ScriptClass("ReferencesOnly")));
}

// The element types of arrays and lists: values and references get one
// command, nested classes and structs the command and the element queue.
TEST_F(ScriptFixture, CollectionsOfValuesAndOfNestedObjects)
{
    EXPECT_EQ("items[{id,name}],pairs[{a,s}],pairList[{a,s}],outer{tag,inner{numbers[],label}},after",
              DescribeBuiltQueue<StreamedBinaryRead<false>>(ScriptClass("NestedCollections")));
    EXPECT_EQ("go,tr,any,gos[],trs[],after", DescribeBuiltQueue<StreamedBinaryRead<false>>(ScriptClass("References")));
}
