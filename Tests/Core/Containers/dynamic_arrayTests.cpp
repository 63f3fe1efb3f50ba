/*
 * Checks that a growable array keeps its contents and memory label as it grows, is edited or is
 * moved, and that storage borrowed from a caller is copied before the first change. Borrowed and
 * owned storage share one interface, so a mutating call has to tell them apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"

TEST(DynamicArray, GrowsKeepsContentsAndLabel)
{
    dynamic_array<int> values(kMemTexture);
    for (int i = 0; i < 1000; ++i)
        values.push_back(i);
    ASSERT_EQ(values.size(), 1000u);
    EXPECT_GE(values.capacity(), 1000u);
    EXPECT_EQ(values.label(), kMemTexture);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(values[i], i);
    EXPECT_EQ((uintptr_t)values.data() % 16, 0u);
}

TEST(DynamicArray, PushBackOfOwnElementSurvivesGrowth)
{
    dynamic_array<std::string> names;
    names.push_back("first");
    // The argument refers to the array's own storage, so a push that reallocates must copy the
    // element before the old storage goes away.
    for (int i = 0; i < 20; ++i)
        names.push_back(names[0]);
    for (const std::string& n : names)
        EXPECT_EQ(n, "first");
}

TEST(DynamicArray, ExternalStorageIsCopiedBeforeItChanges)
{
    int storage[3] = {1, 2, 3};
    dynamic_array<int> values;
    values.assign_external(storage, storage + 3);
    EXPECT_FALSE(values.owns_data());
    EXPECT_EQ(values.data(), storage);
    values.push_back(4);
    EXPECT_TRUE(values.owns_data());
    EXPECT_NE(values.data(), storage);
    values[0] = 10;
    EXPECT_EQ(storage[0], 1);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[3], 4);

    dynamic_array<int> erased;
    erased.assign_external(storage, storage + 3);
    // Removing the first element shifts 2 and 3 down, which would overwrite storage if done in
    // place.
    erased.erase(erased.begin());
    EXPECT_EQ(storage[0], 1);  // the caller's storage is never written
    ASSERT_EQ(erased.size(), 2u);
    EXPECT_EQ(erased[0], 2);
}

TEST(DynamicArray, EraseInsertAndResize)
{
    dynamic_array<int> values;
    for (int i = 0; i < 5; ++i)
        values.push_back(i);
    values.erase(values.begin() + 1, values.begin() + 3);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 3);
    EXPECT_EQ(values[2], 4);
    values.insert(values.begin() + 1, 7);
    EXPECT_EQ(values[1], 7);
    EXPECT_EQ(values[2], 3);
    // The array 0, 7, 3, 4 grows to six elements, and the two new ones are set to 9.
    values.resize_initialized(6, 9);
    EXPECT_EQ(values[5], 9);
    dynamic_array<int> copy(values);
    EXPECT_EQ(copy.size(), values.size());
    dynamic_array<int> moved(std::move(copy));
    EXPECT_EQ(moved.size(), 6u);
    EXPECT_EQ(copy.size(), 0u);
}
