/*
 * Checks that StreamedResource compares its source, offset and size, and that Transfer hands them
 * over in a fixed order with fixed types and flags.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Files/StreamedResource.h"

namespace
{
StreamedResource Make(const char* source, uint64_t offset, uint64_t size)
{
    StreamedResource resource;
    resource.m_Source = source;
    resource.m_Offset = offset;
    resource.m_Size = size;
    return resource;
}

// Records the fields a transfer visits, the way the type-tree builder sees them.
struct FieldRecorder
{
    std::vector<std::string> fields;
    // The overload chosen tells the field's type, so a field of another integer type would fail to
    // compile instead of passing unnoticed.
    void Transfer(std::string&, const char* name, uint32_t flags) { fields.push_back(std::string("string ") + name + " " + std::to_string(flags)); }
    void Transfer(uint64_t&, const char* name, uint32_t flags) { fields.push_back(std::string("UInt64 ") + name + " " + std::to_string(flags)); }
};
}

TEST(StreamedResourceTest, EqualityComparesSourceOffsetAndSize)
{
    struct Case
    {
        StreamedResource other;
        bool equal;
    };
    StreamedResource base = Make("sharedassets0.resource", 4096, 100);
    // Each unequal case changes one field by a small step: 4096 to 4097, 100 to 101, one digit of
    // the name. The last source is the base's without its final letter, so comparing a prefix
    // isn't enough.
    const Case cases[] = {
        {Make("sharedassets0.resource", 4096, 100), true},
        {Make("sharedassets0.resource", 4097, 100), false},
        {Make("sharedassets0.resource", 4096, 101), false},
        {Make("sharedassets1.resource", 4096, 100), false},
        {Make("sharedassets0.resourc", 4096, 100), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.other.m_Source + " " + std::to_string(c.other.m_Offset) + " " + std::to_string(c.other.m_Size));
        EXPECT_EQ(c.equal, base == c.other);
        // Both operand orders are tried, so equality must be symmetric.
        EXPECT_EQ(c.equal, c.other == base);
    }
}

// The field order, names, types and flags are the stored form files rely on.
TEST(StreamedResourceTest, TransfersItsThreeFieldsInStoredOrder)
{
    StreamedResource resource = Make("a", 1, 2);
    FieldRecorder recorder;
    resource.Transfer(recorder);
    EXPECT_EQ((std::vector<std::string>{"string m_Source 1", "UInt64 m_Offset 1", "UInt64 m_Size 1"}), recorder.fields);
}
