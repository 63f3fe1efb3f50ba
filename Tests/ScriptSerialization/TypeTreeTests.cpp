// Type trees of script fields: the nodes each field kind is described by, the
// layout agreement of writer, native reader and tree, and a description that
// leaves the script object as it is.
#include <gtest/gtest.h>

#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Tests/ScriptSerialization/ScriptSerializationTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace ScriptSerializationTest;

// One field of each describer: 1-byte values aligned after, a char flagged,
// the string's array aligned, Color32 and LayerMask at version 2 with their
// flagged words, a reference named after its class with "$", a byte array
// aligned inside and after, vectors flagged, nested objects by class name and
// an array of them by "Generic Mono"; the value fields of the object carry
// offsets (the colour's word is read through a temporary), strings,
// references, arrays and nested objects none.
TEST_F(ScriptFixture, TypeTreeNodesOfEachFieldKind)
{
    Held script = NewScript("Described");
    TypeTree tree;
    BuildScriptTree(script.Get(), tree);
    EXPECT_EQ("Base MonoBehaviour -1 0x8000\n"
              "  b UInt8 1 0x4800 offset\n"
              "  ch UInt16 2 0x2004800 offset\n"
              "  s string -1 0x8800\n"
              "    Array Array -1 0x4800 array\n"
              "      size int 4 0x800\n"
              "      data char 1 0x800\n"
              "  c32 ColorRGBA 4 0x800 v2 offset\n"
              "    rgba unsigned int 4 0x801\n"
              "  mask BitField 4 0x800 v2 offset\n"
              "    m_Bits unsigned int 4 0x400801 offset\n"
              "  go PPtr<$GameObject> 12 0x800\n"
              "    m_FileID int 4 0x801\n"
              "    m_PathID SInt64 8 0x801\n"
              "  bytes vector -1 0xc800\n"
              "    Array Array -1 0x4800 array\n"
              "      size int 4 0x800\n"
              "      data UInt8 1 0x800\n"
              "  v Vector2f 8 0x200800 offset\n"
              "    x float 4 0x200800 offset\n"
              "    y float 4 0x200800 offset\n"
              "  part Part 8 0x800\n"
              "    kept int 4 0x800\n"
              "    added int 4 0x800\n"
              "  parts Part -1 0x800\n"
              "    Array Array -1 0x800 array\n"
              "      size int 4 0x800\n"
              "      data Generic Mono 8 0x800\n"
              "        kept int 4 0x800\n"
              "        added int 4 0x800\n"
              "  last int 4 0x800 offset\n",
              TreeText(tree));
}

// Writer bytes, the native reader's consumption and the tree's layout agree
// for each test class; the tolerant reader loads from them what the native
// reader loads; and the tree does not depend on the values.
TEST_F(ScriptFixture, WriterReaderAndTreeAgreeOnTheLayout)
{
    InitializeStdConverters();
    const char* const classes[] = {"AllValues", "Arrays", "Lists", "NestedCollections", "CurvesAndGradients", "References",
                                   "Layout", "Described", "Rig", "Retyped"};
    for (const char* className : classes)
    {
        Held source = NewScript(className);
        std::vector<uint8_t> bytes = WriteFields(source.Get());
        TypeTree tree;
        BuildScriptTree(source.Get(), tree);
        EXPECT_EQ(bytes.size(), TreeLayoutSize(tree, bytes)) << className;

        Held streamed = NewScript(className);
        LogCapture capture;
        ReadOutcome outcome = ReadFields(streamed.Get(), bytes);
        EXPECT_EQ(bytes.size(), outcome.position) << className;
        Held tolerant = NewScript(className);
        ReadOutcome tolerantOutcome = ReadTolerantly(tolerant.Get(), tree, bytes);
        EXPECT_FALSE(tolerantOutcome.outOfBounds) << className;
        EXPECT_EQ(Dump(streamed.Get()), Dump(tolerant.Get())) << className;

        // Read back, the instances hold other values (arrays filled, nulls
        // replaced): their tree is the same.
        TypeTree again;
        BuildScriptTree(streamed.Get(), again);
        EXPECT_EQ(TreeText(tree), TreeText(again)) << className;
    }
}

// Describing a script makes no objects: null nested objects and lists stay
// null and no constructor runs (one that throws would log).
TEST_F(ScriptFixture, TypeTreeLeavesTheScriptObjectAsItIs)
{
    for (const char* className : {"Rig", "Throwing"})
    {
        Held script = NewScript(className);
        TakeCallbackLog();
        std::string before = Dump(script.Get());
        LogCapture capture;
        TypeTree tree;
        BuildScriptTree(script.Get(), tree);
        EXPECT_EQ(before, Dump(script.Get())) << className;
        EXPECT_TRUE(capture.Console().empty()) << capture.Console();
        EXPECT_EQ("", TakeCallbackLog()) << className;
    }
}
