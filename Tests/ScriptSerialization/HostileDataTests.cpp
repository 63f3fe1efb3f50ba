// Data that cannot be what it claims: counts of 0x7FFFFFFF and 0xFFFFFFFF in
// front of every counted layout, and blobs cut at every byte. Reads are made
// from an allocation of exactly the stored bytes, so the address sanitizer
// sees any read beyond them; nothing may be sized from a count the data cannot
// hold.
#include <gtest/gtest.h>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/ResourceImage.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Tests/ScriptSerialization/ScriptSerializationTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace ScriptSerializationTest;

namespace HostileDataTest
{
struct HostileCase
{
    const char* className;
    // Stored before the hostile count (the fields ahead of the counted one).
    int fieldsBefore;
    // What the counted field reads as.
    const char* dumpPrefix;
};

std::string Name(uint32_t count)
{
    return count == 0x7FFFFFFFu ? "0x7FFFFFFF" : "0xFFFFFFFF";
}
}  // namespace HostileDataTest

using namespace HostileDataTest;

// Each counted layout with a hostile count and a few bytes behind it: the
// count is refused before anything is sized, the field becomes an empty
// collection, and the reader reports reading past the end.
TEST_F(ScriptFixture, HostileCountsAreRefusedBeforeAnythingIsSized)
{
    const HostileCase cases[] = {
        {"Arrays", 0, "{bytes=[],"},                 // 1-byte elements, block read
        {"Floats", 0, "{values=[]}"},                // 4-byte elements, block read
        {"Arrays", 5, "{bytes=[],shorts=[],flags=[],ints=[],longs=[],texts=[],"},  // string elements
        {"Arrays", 7, "{bytes=[],shorts=[],flags=[],ints=[],longs=[],texts=[],colors=[],matrices=[],"},  // one by one
        {"NestedCollections", 0, "{items=[],"},      // nested class elements
        {"NestedCollections", 1, "{items=[],pairs=[],"},  // struct elements
        {"Lists", 0, "{ints=List(0/0)[],"},          // a list
        {"Texts", 0, "{first=\"\","},                // a string's byte count
        {"CurvesAndGradients", 0, "{curve=curve[] pre="},  // a curve's keys
        {"StyleArrays", 0, "{styles=[],"},           // style elements
        {"StyleArrays", 1, "{styles=[],offsets=[],"},  // offset elements
        {"StyleArrays", 2, "{styles=[],offsets=[],style=<style \"\" refs=0,0,0,0,0,0,0,0,0 normalText=0/0"},  // a style's name
    };
    for (uint32_t count : {0x7FFFFFFFu, 0xFFFFFFFFu})
    {
        for (const HostileCase& c : cases)
        {
            for (bool bigEndian : {false, true})
            {
                SCOPED_TRACE(std::string(c.className) + " count " + Name(count) + (bigEndian ? " swapped" : " native"));
                Held script = NewScript(c.className);
                Blob blob(bigEndian);
                for (int i = 0; i < c.fieldsBefore; ++i)
                    blob.I32(0);
                blob.U32(count).I32(1).I32(2).I32(3);
                LogCapture capture;
                ReadOutcome outcome = ReadFields(script.Get(), blob.Bytes(), bigEndian);
                EXPECT_TRUE(outcome.outOfBounds);
                std::string dump = Dump(script.Get());
                EXPECT_EQ(0u, dump.find(c.dumpPrefix)) << dump.substr(0, 200);
            }
        }
    }
}

// A blob of strings, arrays, nested classes and structs cut at every length:
// every cut is reported, none reads beyond the data.
TEST_F(ScriptFixture, TruncatedBlobsAreReportedAtEveryCut)
{
    Blob blob;
    blob.I32(2).I32(1).Str("one").I32(2).Str("two");
    blob.I32(2).I32(-1).Str("p").I32(-2).Str("q");
    blob.I32(1).I32(99).Str("listed");
    blob.U8(0x7F).Align().I32(3).I32(4).I32(5).I32(6).Str("in");
    blob.I32(123);
    const std::vector<uint8_t>& whole = blob.Bytes();
    LogCapture capture;
    for (size_t size = 0; size < whole.size(); ++size)
    {
        Held script = NewScript("NestedCollections");
        ReadOutcome outcome = ReadFields(script.Get(), std::vector<uint8_t>(whole.begin(), whole.begin() + size));
        EXPECT_TRUE(outcome.outOfBounds) << size;
    }
    Held complete = NewScript("NestedCollections");
    EXPECT_FALSE(ReadFields(complete.Get(), whole).outOfBounds);
}

// Script fields never take their elements from a resource image: with one
// active, the field's count and offset are passed over, the field is not read
// and stays as it was, the image is switched off and an error names the field.
TEST_F(ScriptFixture, ActiveResourceImageIsAReadErrorForTheField)
{
    Held script = NewScript("Floats");
    Blob blob;
    blob.I32(2).U32(0);
    std::vector<uint8_t> imageBytes(8, 0x41);
    ResourceImage image(imageBytes.data(), static_cast<uint32_t>(imageBytes.size()), "data.res");
    ResourceImageGroup group;
    group.resourceImages[kResourceImageRes] = &image;

    std::vector<uint8_t> bytes = blob.Bytes();
    dynamic_array<uint8_t> array(kMemTempAlloc);
    array.assign_external(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader cacher(array);
    StreamedBinaryRead<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    transfer.GetCachedReader().InitResourceImages(group);
    transfer.GetCachedReader().SetActiveResourceImage(kResourceImageRes);
    LogCapture capture;
    TransferScriptingObject(transfer, script.Get(), script.Class(), static_cast<SerializationCacheSlot*>(nullptr));
    EXPECT_EQ(8u, transfer.GetCachedReader().End());
    EXPECT_EQ(nullptr, transfer.GetCachedReader().GetActiveResourceImage());
    EXPECT_EQ("{values=null}", Dump(script.Get()));
    EXPECT_TRUE(capture.Contains("The script field 'values' cannot take its elements from a resource image")) << capture.Console();
}
