/*
 * Checks how texts become property name indices: plain names count up from the current table size,
 * built-in names carry a tag instead, and a null text gives -1. The table is shared by the whole
 * process, so the tests compare with a count read beforehand.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Shading/FastPropertyName.h"

using Rizuzev::FastPropertyName;

namespace
{
    FastPropertyName NameOf(const char* text)
    {
        FastPropertyName name;
        name.Init(text);
        return name;
    }
}

TEST(FastPropertyName, PlainNamesTakeTheNextIndexOnce)
{
    // Read before the first NameOf. Both texts must be new to the process, since one already
    // interned would return its old index.
    const int before = Rizuzev::GetFastPropertyNameCount();
    const FastPropertyName first = NameOf("_FastNameTestA");
    const FastPropertyName second = NameOf("_FastNameTestB");
    EXPECT_EQ(first.index, before);
    EXPECT_EQ(second.index, before + 1);
    EXPECT_EQ(NameOf("_FastNameTestA"), first);
    EXPECT_NE(NameOf("_fastNameTestA"), first);   // case-sensitive
    EXPECT_STREQ(first.GetName(), "_FastNameTestA");
    EXPECT_FALSE(first.IsBuiltin());
}

TEST(FastPropertyName, BuiltinNamesAreTaggedAndTakeNoPlainIndex)
{
    const int before = Rizuzev::GetFastPropertyNameCount();
    const FastPropertyName time = NameOf("_Time");
    EXPECT_EQ(static_cast<uint32_t>(time.index), 0x40000000u + 70);
    EXPECT_TRUE(time.IsBuiltinVector());
    EXPECT_STREQ(time.GetName(), "_Time");
    const FastPropertyName world = NameOf("glstate_matrix_projection");
    EXPECT_TRUE(world.IsBuiltinMatrix());
    EXPECT_EQ(world.BuiltinIndex(), 1);
    EXPECT_TRUE(NameOf("white").IsBuiltinTexEnv());
    EXPECT_EQ(Rizuzev::GetFastPropertyNameCount(), before);
}

TEST(FastPropertyName, UnknownValuesPrintAsNotInitialised)
{
    EXPECT_STREQ(FastPropertyName().GetName(), "<noninit>");
    // One below the 0x40000000 vector tag, so it counts as a plain index, far past the table's
    // end.
    EXPECT_STREQ(FastPropertyName(0x3FFFFFFF).GetName(), "<noninit>");
    FastPropertyName name;
    name.Init(nullptr);
    EXPECT_EQ(name.index, -1);
}

TEST(FastPropertyName, ConcurrentInterningGivesOneValuePerText)
{
    // One inner vector per thread, sized up front, so the threads append without a lock.
    std::vector<std::vector<int>> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < 200; ++i)
                seen[t].push_back(NameOf(("_Concurrent" + std::to_string(i)).c_str()).index);
        });
    for (std::thread& thread : threads)
        thread.join();
    // Thread timing decides which index a text gets, so only agreement between the threads is
    // checked.
    for (int t = 1; t < 4; ++t)
        EXPECT_EQ(seen[t], seen[0]);
}
